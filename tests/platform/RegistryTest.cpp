#include "platform/Registry.h"

#include "support/TestSupport.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

namespace kestrium {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::writeBytes;

// A registry file in a temporary folder, named by KESTRIUM_REGISTRY for the test's scope.
class RegistryFile {
public:
    explicit RegistryFile(std::string_view content) : variable_("KESTRIUM_REGISTRY", dir_ / "kestrium.ini") {
        writeBytes(dir_ / "kestrium.ini", content);
    }

private:
    TempDir dir_;
    ScopedEnv variable_;
};

TEST(Registry, ReadsValuesOfTheKestriumSection) {
    RegistryFile file(
        "; machine settings\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
        "SysConfigPath=/wrong\r\n"
        "[hkey_local_machine\\SOFTWARE\\morvane\\kestrium]\r\n"
        "# catalogue folder\r\n"
        "  SysConfigPath = /opt/site catalogue/ \r\n"
        "FontPath=\r\n"
        "Equation=a=b\r\n"
        "no equals sign\r\n"
        "[Another]\r\n"
        "Later=/not/ours\r\n");
    auto key = Registry::openKestriumKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->queryValue("SysConfigPath"), " /opt/site catalogue/ ");
    EXPECT_EQ(key->queryValue("sysconfigpath"), " /opt/site catalogue/ ");
    EXPECT_EQ(key->queryValue("FontPath"), "");
    EXPECT_EQ(key->queryValue("Equation"), "a=b");
    EXPECT_FALSE(key->queryValue("Later"));
    EXPECT_FALSE(key->queryValue("Missing"));
}

TEST(Registry, SectionMayComeBackAndLastValueWins) {
    RegistryFile file(
        "\xEF\xBB\xBF[HKEY_LOCAL_MACHINE\\Software\\Morvane\\Kestrium]\n"
        "FontPath=/first\n"
        "[Other]\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Morvane\\Kestrium]\n"
        "FontPath=/second\n");
    auto key = Registry::openKestriumKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->queryValue("FontPath"), "/second");
}

TEST(Registry, EmptySectionStillOpens) {
    RegistryFile file("[HKEY_LOCAL_MACHINE\\Software\\Morvane\\Kestrium]\n");
    auto key = Registry::openKestriumKey();
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->queryValue("SysConfigPath"));
}

TEST(Registry, KeyDoesNotOpenWithoutSectionOrFile) {
    {
        RegistryFile file("[HKEY_LOCAL_MACHINE\\Software\\Morvane]\nSysConfigPath=/x\n");
        EXPECT_FALSE(Registry::openKestriumKey());
    }
    {
        RegistryFile file("");
        EXPECT_FALSE(Registry::openKestriumKey());
    }
    TempDir dir;
    ScopedEnv missing("KESTRIUM_REGISTRY", dir / "none.ini");
    EXPECT_FALSE(Registry::openKestriumKey());
    ScopedEnv folder("KESTRIUM_REGISTRY", dir.path());
    EXPECT_FALSE(Registry::openKestriumKey());
}

// A file that is there but cannot be read has not said that the key is missing: taking it so would
// start on the component's own catalogue instead of the site's. (/proc/self/mem is a file whose
// reading fails at its start, as a damaged disk would fail it, whoever reads it.)
TEST(Registry, AFileThatCannotBeReadRaisesItsError) {
    TempDir dir;
    const std::string path = dir / "kestrium.ini";
    std::filesystem::create_symlink("/proc/self/mem", path);
    ScopedEnv variable("KESTRIUM_REGISTRY", path);
    const ComError error = test::expectComError([] { Registry::openKestriumKey(); });
    EXPECT_EQ(error.number(), static_cast<int32_t>(RuntimeError::PathFileAccess));
    // Tried again for the command's window of passing errors, which the message says.
    EXPECT_EQ(error.description(), "Path/File access error: " + path + " " + test::lastingErrorText(EIO));
}

}  // namespace
}  // namespace kestrium
