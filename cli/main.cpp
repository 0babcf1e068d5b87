// kestrium: the command-line host of the configuration library.
#include "Cli.h"

#include <iostream>

int main(int argc, char** argv) {
    return kestrium::cli::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
