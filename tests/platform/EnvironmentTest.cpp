/*
 * Checks how environment variables are read, which fallbacks stand in for USERNAME and TEMP, and
 * how the component folder is found or overridden. Each test arranges the process environment with
 * ScopedEnv objects, so what a lookup sees depends on which of them are alive at that point.
 */
#include "platform/Environment.h"

#include "platform/FileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace kestrium {
namespace {

using test::ScopedEnv;
using test::TempDir;

TEST(Environment, ReadsVariablesAsTheyAre) {
    ScopedEnv set("KESTRIUM_TEST_VALUE", " spaced value ");
    EXPECT_EQ(env::get("KESTRIUM_TEST_VALUE"), " spaced value ");
    // Hides the value set above while that object is still alive. A missing variable reads as an
    // empty string, not as an error.
    ScopedEnv unset("KESTRIUM_TEST_VALUE", std::nullopt);
    EXPECT_EQ(env::get("KESTRIUM_TEST_VALUE"), "");
}

TEST(Environment, UserNameFallsBackToUser) {
    ScopedEnv user("USER", "linuxuser");
    {
        ScopedEnv name("USERNAME", "winuser");
        EXPECT_EQ(env::get("USERNAME"), "winuser");
    }
    // An empty USERNAME falls back to USER just as a missing one does.
    for (std::optional<std::string> absent : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv name("USERNAME", absent);
        EXPECT_EQ(env::get("USERNAME"), "linuxuser");
    }
    ScopedEnv name("USERNAME", std::nullopt);
    ScopedEnv noUser("USER", std::nullopt);
    EXPECT_EQ(env::get("USERNAME"), "");
}

TEST(Environment, TempFallsBackToTmpdirThenTmp) {
    struct Case {
        std::optional<std::string> temp;
        std::optional<std::string> tmpdir;
        const char* expected;
    };
    // TEMP wins over TMPDIR, and "/tmp" is the last resort. In both variables an empty value
    // counts as missing.
    const Case cases[] = {
        {"/w/temp", "/w/tmpdir", "/w/temp"},
        {std::nullopt, "/w/tmpdir", "/w/tmpdir"},
        {"", "/w/tmpdir", "/w/tmpdir"},
        {std::nullopt, std::nullopt, "/tmp"},
        {"", "", "/tmp"},
    };
    for (const Case& c : cases) {
        ScopedEnv temp("TEMP", c.temp);
        ScopedEnv tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(env::get("TEMP"), c.expected);
    }
}

TEST(Environment, ComponentFolderCanBeOverridden) {
    TempDir dir;
    // The trailing slash is there to be dropped: the folder comes back without it.
    ScopedEnv folder("KESTRIUM_COMPONENT_DIR", dir.path() + "/component/");
    EXPECT_EQ(env::componentFolder(), dir / "component");
}

TEST(Environment, ComponentFolderHoldsTheLibrary) {
    // An empty override counts as none, so the library's own folder is found.
    ScopedEnv folder("KESTRIUM_COMPONENT_DIR", "");
    std::string found = env::componentFolder();
    // Must stop the test here, since front() and back() are undefined on an empty string.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), '/');
    EXPECT_NE(found.back(), '/');
    EXPECT_TRUE(fs::fileExists(fs::join(found, "libkestrium.so"))) << found;
}

// The library's folder is found once, but the variable that overrides it counts on every call.
TEST(Environment, ComponentFolderFollowsTheVariableOnEveryCall) {
    std::string library;
    {
        // Asked first without the override, so that the library's folder is already known when the
        // variable is set below.
        ScopedEnv unset("KESTRIUM_COMPONENT_DIR", std::nullopt);
        library = env::componentFolder();
    }
    TempDir dir;
    {
        ScopedEnv folder("KESTRIUM_COMPONENT_DIR", dir.path());
        EXPECT_EQ(env::componentFolder(), dir.path());
    }
    // With the override gone the first answer must return, which shows that the overriding folder
    // was not remembered.
    ScopedEnv unset("KESTRIUM_COMPONENT_DIR", std::nullopt);
    EXPECT_EQ(env::componentFolder(), library);
    EXPECT_NE(library, dir.path());
}

}  // namespace
}  // namespace kestrium
