// Files far larger than any the program writes are refused from their size, before a byte of them
// is read: each named with its size, under the error its kind of file gives where it cannot be used.
// The files are sparse (truncate), so that they cost no disk; read, they would cost gigabytes.
#include "cli/HostRunner.h"
#include "platform/FileReading.h"
#include "repository/StyleFixture.h"
#include "support/TestInstall.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrium {
namespace {

namespace stdfs = std::filesystem;
using test::readBytes;
using test::writeBytes;

const std::string kBoundTestStyle = std::string(R"(<STYLE StyleState="0" StyleType="SPOOL" ExportBehaviour="ALWAYS EXPORT">)") +
                           test::kMinimalSupplementary + "</STYLE>";
// Over every bound: the reading's and the journal's.
constexpr uint64_t kHuge = (uint64_t{4} << 30) + 1;

TEST(ReadBoundTest, AFileOverTheBoundIsRefusedAtOnceNamingItAndItsSize) {
    struct Case {
        std::string what;
        std::string file;             // below the installation's folder
        std::vector<std::string> removed;  // files taken away first (the target of a pending file)
        std::vector<std::string> command;
        int status;
        std::vector<std::string> said;  // besides the file's size
    };
    const std::string size = std::to_string(kHuge) + " bytes";
    const Case cases[] = {
        {"the list of projects", "iso/ProjectList.xml", {}, {"projects", "Plant"}, 1, {"ProjectList.xml]"}},
        {"the list of directories", "allusers/Application Data/Morvane/IsoDirList.xml", {}, {"dirs"}, 1,
         {"IsoDirList.xml is "}},
        {"a project's data file", "iso/ref/Refinery_Data.xml", {}, {"projects", "Plant"}, 0,
         {"Warning: The data file of the project Refinery is not used: "}},
        {"a style file", "iso/ref/Standard/Standard.xml", {}, {"get", "Plant/Refinery/Standard", "ExportBehaviour"}, 1,
         {"Style Database Invalid", "Standard.xml is "}},
        {"a list's pending file", "iso/ProjectList.xml.new", {"iso/ProjectList.xml"}, {"projects", "Plant"}, 1,
         {"ProjectList.xml"}},
        {"a style's pending file", "iso/ref/Standard/.kestrium/Standard.xml.new", {"iso/ref/Standard/Standard.xml"},
         {"get", "Plant/Refinery/Standard", "ExportBehaviour"}, 1, {"Style Database Invalid", "Standard.xml"}},
        {"a journal", "iso/ref/Standard/.kestrium/journal", {}, {"set", "Plant/Refinery/Standard", "ExportBehaviour", "NEVER EXPORT"}, 1,
         {"journal", "larger (" + std::to_string(kHuge) + " bytes) than any journal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestInstall install;
        install.writeCatalogue();
        const std::string iso = install.dir() / "iso";
        test::addDirectoryWithOneStyle("Plant", iso, kBoundTestStyle);
        for (const std::string& removed : c.removed) stdfs::remove(install.dir() / removed);
        const std::string file = install.dir() / c.file;
        stdfs::create_directories(stdfs::path(file).parent_path());
        writeBytes(file, "");
        ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(kHuge)), 0);

        const auto run = test::runCommand(c.command);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        if (c.what != "a journal") {
            EXPECT_NE(run.err.find(" is " + size + ", larger than the " + std::to_string(fs::kLargestReadWhole >> 20) + " MiB"), std::string::npos) << run.err;
        }
        for (const std::string& said : c.said) EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
        // Nothing is made of it: not read, not copied aside, not replaced.
        const std::string placed = c.removed.empty() ? file : install.dir() / c.removed.front();
        EXPECT_EQ(stdfs::file_size(stdfs::exists(placed) ? placed : file), kHuge);
        EXPECT_FALSE(stdfs::exists(iso + "/ref/Refinery_BadData.xml"));
    }
}

}  // namespace
}  // namespace kestrium
