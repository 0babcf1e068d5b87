// Runs a command of the host in this process, as the program would run it: a fresh apartment for
// each command (the program starts with one), its output and errors caught as texts.
#pragma once

#include "cli/Cli.h"
#include "support/TestInstall.h"

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrium::test {

inline TestInstall::HostRun runCommand(const std::vector<std::string>& arguments) {
    resetApartment();
    std::ostringstream out;
    std::ostringstream err;
    TestInstall::HostRun run;
    run.status = cli::run(arguments, out, err);
    run.out = out.str();
    run.err = err.str();
    resetApartment();
    return run;
}

// Runs a command as runCommand does, in a forked child after `before` (which may become another
// user, or set a hook that ends the child), what it said handed back through the files `said`.status,
// .out and .err; where the child ended before the command returned, status -1 and what ended it.
inline TestInstall::HostRun runCommandInChild(const std::vector<std::string>& arguments, const std::string& said,
                                              const std::function<void()>& before = {}) {
    for (const char* part : {".status", ".out", ".err"}) std::filesystem::remove(said + part);
    const int status = inChildProcess([&] {
        if (before) before();
        const auto run = runCommand(arguments);
        writeBytes(said + ".out", run.out);
        writeBytes(said + ".err", run.err);
        writeBytes(said + ".status", std::to_string(run.status));
    });
    TestInstall::HostRun run;
    if (status != 0 || !std::filesystem::exists(said + ".status")) {
        run.err = "the child ended with status " + std::to_string(status) + " before the command returned";
        return run;
    }
    run.status = std::stoi(readBytes(said + ".status"));
    run.out = readBytes(said + ".out");
    run.err = readBytes(said + ".err");
    return run;
}

// Runs a command as runCommand does, in a child process that has become the user `user` (and the
// group of that number), which root alone can make; its status and texts come back through files
// in `scratch`, a folder that user may write. Status -1 where the child could not run it.
inline TestInstall::HostRun runCommandAs(uid_t user, const std::vector<std::string>& arguments,
                                         const std::string& scratch) {
    TestInstall::HostRun run;
    const int status = inChildProcess([&] {
        if (::setgid(user) != 0 || ::setuid(user) != 0) throw std::runtime_error("cannot become the user");
        const auto inChild = runCommand(arguments);
        writeBytes(scratch + "/status", std::to_string(inChild.status));
        writeBytes(scratch + "/out", inChild.out);
        writeBytes(scratch + "/err", inChild.err);
    });
    if (status != 0) return run;
    run.status = std::stoi(readBytes(scratch + "/status"));
    run.out = readBytes(scratch + "/out");
    run.err = readBytes(scratch + "/err");
    return run;
}

// An isometric directory at `iso` with the project "Refinery" (folder "ref") and its one style
// "Standard", whose file holds `style`, registered under `name` in the installation the
// environment points at.
inline void addDirectoryWithOneStyle(const std::string& name, const std::string& iso, const std::string& style) {
    writeBytes(iso + "/ProjectList.xml", R"(<TALVORIN-PROJECTLIST><PROJECT Name="Refinery" Directory="ref">)"
                                         R"(<STYLE Name="Standard"/></PROJECT></TALVORIN-PROJECTLIST>)");
    writeBytes(iso + "/ref/Refinery_Data.xml",
               "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>");
    writeBytes(iso + "/ref/Standard/Standard.xml", style);
    const auto added = runCommand({"dirs", "add", name, iso});
    EXPECT_EQ(added.status, 0) << added.err;
}

}  // namespace kestrium::test
