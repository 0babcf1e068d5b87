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
