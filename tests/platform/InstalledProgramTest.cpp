#include "platform/InstalledProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrium {
namespace {

namespace stdfs = std::filesystem;

// Where the library looks for a program of its own, by where its file lies: an installed copy in
// the programs folder of the prefix it lies in, wherever that prefix is, and then in the one it was
// built for; a library or program of the build folder in the build tree's alone. An installed copy,
// even one installed inside the build tree, never takes the build tree's program.
TEST(InstalledProgramTest, LooksBesideTheLibraryAndInTheBuildTreeOnlyFromIt) {
    const std::string name = "kestrium-jet-reader";
    const stdfs::path build = stdfs::canonical(KESTRIUM_TEST_BUILD_DIR);
    const std::string built = (build / "libexec" / name).string();
    const std::string installed = (stdfs::path(KESTRIUM_TEST_INSTALLED_LIBEXECDIR) / "kestrium" / name).string();
    auto inPrefix = [&](const stdfs::path& prefix) {
        return (prefix / KESTRIUM_TEST_LIBEXECDIR / "kestrium" / name).lexically_normal().string();
    };
    const stdfs::path elsewhere = "/opt/elsewhere";
    const stdfs::path insideBuild = build / "install-test/prefix";
    struct Case {
        const char* name;
        stdfs::path library;
        bool isProgram;
        std::vector<std::string> candidates;
    };
    const std::vector<Case> cases = {
        {"the build folder's library", build / "libkestrium.so", false, {built}},
        {"a program of the build folder that linked the archive", build / "test-platform", true, {built}},
        {"a library installed elsewhere", elsewhere / KESTRIUM_TEST_LIBDIR / "libkestrium.so.0", false,
         {inPrefix(elsewhere), installed}},
        {"a program installed elsewhere that linked the archive", elsewhere / KESTRIUM_TEST_BINDIR / "host", true,
         {inPrefix(elsewhere), installed}},
        {"a copy installed inside the build tree", insideBuild / KESTRIUM_TEST_LIBDIR / "libkestrium.so", false,
         {inPrefix(insideBuild), installed}},
        {"the library in the prefix it was built for",
         stdfs::path(KESTRIUM_TEST_INSTALLED_LIBDIR) / "libkestrium.so", false, {installed}},
        {"a library whose file is not known", "", false, {installed}},
    };
    for (const auto& c : cases) {
        const InstalledProgram::LibraryFile library{c.library.string(), c.isProgram};
        EXPECT_EQ(InstalledProgram::candidates(name, library), c.candidates) << c.name;
    }
}

// This program linked the static archive: the library's file is the program's own, found from the
// system whatever its arguments said, and its reading program is the one built beside it.
TEST(InstalledProgramTest, TakesTheProgramsFileForTheStaticArchive) {
    const InstalledProgram::LibraryFile& library = InstalledProgram::libraryFile();
    EXPECT_TRUE(library.isProgram);
    EXPECT_EQ(library.path, stdfs::canonical("/proc/self/exe").string());
    const InstalledProgram::Found found = InstalledProgram::locate(InstalledProgram::candidates("kestrium-jet-reader"));
    EXPECT_EQ(found.path, stdfs::canonical(KESTRIUM_JET_READER).string()) << found.problem;
}

}  // namespace
}  // namespace kestrium
