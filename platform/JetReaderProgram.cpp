// The program that reads a Jet file for the library (see JetReader).
#include "platform/JetReader.h"

int main(int argc, char** argv) { kestrium::db::JetReader::run(argc, argv); }
