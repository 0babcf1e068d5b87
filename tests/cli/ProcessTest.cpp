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

    // A usage mistake shows the usage of the command it was meant for, under the program's name.
    const struct {
        std::vector<std::string> words;
        const char* usage;
    } mistakes[] = {
        {{"switch", "abc"}, "Usage: kestrium switch [OPTIONS] N"},
        {{"frobnicate"}, "Usage: kestrium [OPTIONS] SUBCOMMAND"},
        {{"get"}, "Usage: kestrium get [OPTIONS] DIR/PROJECT/STYLE [ATTRIBUTE-ID]"},
        {{"styles"}, "Usage: kestrium styles [OPTIONS] [DIR/PROJECT] [SUBCOMMAND]"},
    };
    for (const auto& mistake : mistakes) {
        run = install.runHost(mistake.words);
        EXPECT_EQ(run.status, 2) << mistake.words[0];
        EXPECT_EQ(run.out, "") << mistake.words[0];
        EXPECT_NE(run.err.find(mistake.usage), std::string::npos) << run.err;
    }

    run = install.runHost({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("kestrium: ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Usage: kestrium [OPTIONS] SUBCOMMAND"), std::string::npos) << run.out;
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
