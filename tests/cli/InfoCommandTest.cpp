// The info command of the command-line host: beside the font folder it says whether the font file
// could be read, with how many fonts, or why not.
#include "cli/HostRunner.h"
#include "support/TestInstall.h"

#include <filesystem>

namespace kestrium {
namespace {

class InfoCommandTest : public ::testing::Test {
protected:
    InfoCommandTest() { install.writeCatalogue(); }

    // The line that follows the font folder's.
    std::string fontFileLine() const {
        const auto run = test::runCommand({"info"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string folderLine = "Font folder:        " + install.dataFolder() + "\n";
        const size_t at = run.out.find(folderLine);
        if (at == std::string::npos) return "(no font folder in: " + run.out + ")";
        const size_t start = at + folderLine.size();
        return run.out.substr(start, run.out.find('\n', start) - start);
    }

    std::string fontFile() const { return install.dataFolder() + "/Fontstd.fif"; }

    test::TestInstall install;
};

TEST_F(InfoCommandTest, FontFileThatWasReadShowsItsFonts) {
    test::writeBytes(fontFile(), "VORTAN-FONT 1\r\nDESCRIPTION Simplex\r\nVORTAN-FONT 2\r\nDESCRIPTION Duplex\r\n");
    EXPECT_EQ(fontFileLine(), "Font file:          " + fontFile() + ", read: 2 fonts");
    test::writeBytes(fontFile(), "VORTAN-FONT 1\r\nDESCRIPTION Simplex\r\n");
    EXPECT_EQ(fontFileLine(), "Font file:          " + fontFile() + ", read: 1 font");
}

TEST_F(InfoCommandTest, FontFileThatCannotBeReadIsShownWithWhy) {
    for (const auto& kind : test::unreadableFontFiles()) {
        SCOPED_TRACE(kind.failure);
        std::filesystem::remove_all(fontFile());
        kind.make(fontFile());
        const test::ScopedFontFileFault fault(kind);
        EXPECT_EQ(fontFileLine(), "Font file:          " + fontFile() + " " + kind.failure);
    }
}

// A catalogue folder written with a separator at its end is named with one separator before the
// file, where it is found and where it is missing.
TEST_F(InfoCommandTest, TheCatalogueIsNamedWithOneSeparatorBeforeItsFile) {
    const std::string folder = install.dir() / "cat";
    install.writeRegistry("SysConfigPath=" + folder + "/\n");
    auto run = test::runCommand({"info"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("DB = " + folder + "/SysConfig.mdb\n"), std::string::npos) << run.err;

    test::createCatalogue(folder + "/SysConfig.mdb");
    run = test::runCommand({"info"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(folder + "/SysConfig.mdb"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("//"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kestrium
