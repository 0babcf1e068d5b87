// Runs a command of the host in this process, as the program would run it: a fresh apartment for
// each command (the program starts with one), its output and errors caught as texts.
#pragma once

#include "cli/Cli.h"
#include "support/TestInstall.h"

#include <sstream>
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

}  // namespace kestrium::test
