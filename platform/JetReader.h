// The reading process of a Jet file: the program kestrium-jet-reader, installed beside the library,
// which starts it for each reading (see JetFile). It opens the file with libmdb, sends its
// table list and the rows of every table over descriptor 3 in the frames of JetFrame.h, and ends;
// what libmdb prints goes to its standard error, which the library reads. libmdb finds pages,
// tables, columns and the fields of each row; the values themselves are decoded here from the row
// bytes, with every length and offset taken from the file checked against the page first.
//
// The program is started afresh, not forked from the host: it holds none of the host's memory or
// locks, so no lock that another thread of the host held at the moment of the start can stall it.
#pragma once

namespace kestrium::db {

class JetReader {
public:
    // The program's main. Its arguments: the file's path, its page size, its page count, and, for
    // a test's fault, the step ("open", "table" or "row"), the count of that step at which the
    // fault strikes, what it does ("crash", "abort", "stall" or "repeat") and the text that it
    // writes to standard error first (see JetFile::Fault). Never returns.
    [[noreturn]] static void run(int argc, char** argv);
};

}  // namespace kestrium::db
