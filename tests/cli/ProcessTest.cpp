// The built program itself: its exit statuses and what it prints on standard error, which only a
// real process shows.
#include "support/TestInstall.h"

#include <filesystem>

namespace kestrium {
namespace {

TEST(HostProcess, ExitStatusSaysDoneFailedOrNotUnderstood) {
    test::TestInstall install;
    install.writeCatalogue();

    auto run = install.runHost({"validate", "Drawing.Controls.IsoScale", "5"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("valid", 0), 0u) << run.out;

    run = install.runHost({"projects", "Nowhere"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Error 0x", 0), 0u) << run.err;

    for (const std::vector<std::string>& words : {std::vector<std::string>{"switch", "abc"},
                                                  std::vector<std::string>{"frobnicate"},
                                                  std::vector<std::string>{"get"}}) {
        run = install.runHost(words);
        EXPECT_EQ(run.status, 2) << words[0];
        EXPECT_EQ(run.out, "") << words[0];
        EXPECT_NE(run.err.find("Usage:"), std::string::npos) << run.err;
    }

    run = install.runHost({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage:"), std::string::npos);
}

TEST(HostProcess, ANameBeginningWithAHyphenFollowsTheEndOfOptions) {
    test::TestInstall install;
    install.writeCatalogue();
    const std::string folder = install.dir() / "draft";
    auto run = install.runHost({"dirs", "add", "--", "-draft", folder});
    EXPECT_EQ(run.status, 0) << run.err;
    run = install.runHost({"dirs"});
    EXPECT_NE(run.out.find("-draft"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::exists(folder + "/ProjectList.xml"));
}

}  // namespace
}  // namespace kestrium
