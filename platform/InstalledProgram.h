// A program installed with the library, which the library starts for a part of its work that runs
// in a process of its own (the reading of a Jet file: kestrium-jet-reader). It lies in the
// library's programs folder (libexec/kestrium in an installed copy, libexec in the build tree) and
// is found from the library's own file: never by searching PATH, nor through a variable of the
// environment, which the user who started the process (not necessarily the one whose program
// it is) may set to run a program of his choice in it. A program that someone other than its owner
// could change is refused in the same spirit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

class InstalledProgram {
public:
    // The file that holds the library's code, as an absolute path with links resolved: the shared
    // library, or the program (or shared object) that the static archive was linked into, with
    // `isProgram` true for a program. Empty when it cannot be told (no /proc for a program).
    struct LibraryFile {
        std::string path;
        bool isProgram = false;
    };
    static const LibraryFile& libraryFile();

    // Where the program `name` is looked for, in order. A library (or a program that linked the
    // static archive) that lies in the build folder itself takes the build tree's programs folder
    // alone; any other, the programs folder relative to its own folder, then the one of the install
    // prefix it was built for. So an installed copy never takes the build tree's program, which
    // anyone who may write there could replace, and the build tree never takes an older installed
    // one.
    static std::vector<std::string> candidates(std::string_view name);
    static std::vector<std::string> candidates(std::string_view name, const LibraryFile& library);

    // The program found: its path (links resolved) when one of the candidates is there and may be
    // run; else an empty path and what is wrong, as a clause that follows the program's name
    // ("kestrium-jet-reader is not installed: ...", "/x/kestrium-jet-reader is a folder, ...").
    struct Found {
        std::string path;
        std::string problem;
    };
    // The first candidate that is there, checked: a regular file, owned by this process's user or
    // by root, that no one else may write, in a folder that no one else may write either.
    static Found locate(const std::vector<std::string>& candidates);
};

}  // namespace kestrium
