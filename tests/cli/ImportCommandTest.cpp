// kestrium merge and kestrium import, run as a new user would: a fragment that sets one drawing
// control and replaces a collection is merged and saved; refused lines are logged and the rest is
// saved (exit 3); an import that cannot run a step exits 1, saves nothing and says where the log
// is; a log path that names a file the library keeps is refused before anything runs; the style's
// own Import called by name keeps what the import command keeps; an import killed at any step
// leaves the old style or the new one with its template.
#include "cli/HostRunner.h"
#include "import/clsImport.h"
#include "kestrium/platform/Text.h"
#include "support/TestInstall.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

class ImportCommandTest : public ::testing::Test {
protected:
    ImportCommandTest() {
        install.writeCatalogue(test::insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer",
                                                .MinValue = 1, .MaxValue = 1000}));
        std::filesystem::create_directories(iso());
        writeBytes(iso() + "/ProjectList.xml", R"(<TALVORIN-PROJECTLIST><PROJECT Name="Refinery" Directory="ref">)"
                                               R"(<STYLE Name="Standard"/></PROJECT></TALVORIN-PROJECTLIST>)");
        writeBytes(iso() + "/ref/Refinery_Data.xml",
                   "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>");
        writeBytes(iso() + "/ref/Standard/Standard.xml",
                   R"(<STYLE StyleState="0"><DRAWING><CONTROLS IsoScale="100"/><LAYERS><LAYER Name="OLD" LayerNumber="9" )"
                   R"(LayerColour="1"/></LAYERS></DRAWING><SUPPLEMENTARY>)"
                   R"(<DATA-FILES><FILE FileType="OLD" FilePath="/old"/></DATA-FILES><REPORT-FILES/><EQUIPMENT-TRIM/>)"
                   R"(<INSTRUMENT-SKEYS/><TITLE-TEXTS/><DFTABLE-ATTRIBUTES/></SUPPLEMENTARY></STYLE>)");
        EXPECT_EQ(test::runCommand({"dirs", "add", "Plant", iso()}).status, 0);
    }

    std::string iso() const { return install.dir() / "iso"; }

    // A catalogue whose DXF output goes with .dxf templates, a keyword map that takes a legacy
    // style's DRAWING-FRAME line, and a legacy option-switch style beside the template Legacy.dxf
    // that the line names; the legacy style file's path.
    std::string writeLegacyStyleWithTemplate() const {
        install.writeCatalogue(test::insertSql({.AttributeName = "Drawing.Controls.OutputFormat", .ValidValues = "PLOT\\DXF",
                                                .OptionSwitch = 71, .Position = "123", .ValueMapping = "4\\1"}) +
                               test::insertSql({.AttributeName = "DrawingFrame.TemplateFormat", .ValidValues = "NONE\\DXF",
                                                .OptionSwitch = 71, .Position = "456", .ValueMapping = "0\\11"}) +
                               "INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES (11, 1, 'dxf');");
        writeBytes(install.dataFolder() + "/ImportSettings.xml",
                   R"(<IMPORT-SETTINGS><FILES><KEYWORD IDF="-128" PCF="DRAWING-FRAME" MAPTO="DrawingFrame.TemplateFile"/>)"
                   R"(</FILES></IMPORT-SETTINGS>)");
        const std::string legacy = install.dir() / "legacy";
        writeBytes(legacy + "/Legacy.dxf", "legacy frame");
        writeBytes(legacy + "/Std.opt", "OPTION-SWITCHES\r\n1      0\r\n71 011001\r\n-128 Legacy.dxf\r\n");
        return legacy + "/Std.opt";
    }

    test::TestInstall install;
};

TEST_F(ImportCommandTest, MergeSetsAControlReplacesACollectionAndSaves) {
    const std::string fragment = install.dir() / "frag.xml";
    const std::string log = install.dir() / "merge.log";
    writeBytes(fragment, R"(<StyleFragment><Properties Drawing.Controls.IsoScale="50"/><Collections>)"
                         R"(<Collection Object="Supplementary.DataFiles"><Member FileType="FONT-FILE" FilePath="/f.fif"/>)"
                         R"(</Collection></Collections></StyleFragment>)");
    auto run = test::runCommand({"merge", "Plant/Refinery/Standard", fragment, "--log", log});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Properties: 1 set, 0 not changed\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Log: " + log + "\n"), std::string::npos);
    EXPECT_NE(readBytes(log).find("Object [Drawing.Controls] Property [IsoScale] set to '50'"), std::string::npos);

    run = test::runCommand({"get", "Plant/Refinery/Standard", "Drawing.Controls.IsoScale"});
    EXPECT_EQ(run.out, "Drawing.Controls.IsoScale = 50\n");
    run = test::runCommand({"get", "Plant/Refinery/Standard", "Supplementary.DataFiles(1).FileType"});
    EXPECT_EQ(run.out, "Supplementary.DataFiles(1).FileType = \"FONT-FILE\"\n");
}

// A new user's first merge: one drawing control and the layers, as the fragment format describes
// them; the old layer goes, the two new ones stay after the style is saved and read again.
TEST_F(ImportCommandTest, MergeOfOneControlAndTheLayers) {
    const std::string fragment = install.dir() / "layers.xml";
    const std::string log = install.dir() / "layers.log";
    writeBytes(fragment, R"(<?xml version="1.0"?>
<StyleFragment>
  <Properties Drawing.Controls.IsoScale="75"/>
  <Collections>
    <Collection Object="Drawing.Layers">
      <Member Name="PIPES" LayerNumber="1" LayerColour="3"/>
      <Member Name="TEXT" LayerNumber="2" LayerColour="7"/>
    </Collection>
  </Collections>
</StyleFragment>
)");
    auto run = test::runCommand({"merge", "Plant/Refinery/Standard", fragment, "--log", log});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = readBytes(log);
    EXPECT_EQ(text.substr(text.find("\r\n") + 2),
              "\r\n[Setting Properties]\r\n"
              "Object [Drawing.Controls] Property [IsoScale] set to '75'\r\n"
              "[Property Setting completed]\r\n"
              "\r\n[Importing Collections]\r\n"
              "Importing collection Drawing.Layers\r\n"
              "Existing members removed\r\n"
              "New Layer added with properties Name=PIPES LayerNumber=1 LayerColour=3\r\n"
              "New Layer added with properties Name=TEXT LayerNumber=2 LayerColour=7\r\n"
              "\r\n[Collection Import Completed]\r\n"
              "\r\n[Import Style Fragment complete]\r\n");

    EXPECT_EQ(test::runCommand({"get", "Plant/Refinery/Standard", "Drawing.Controls.IsoScale"}).out,
              "Drawing.Controls.IsoScale = 75\n");
    EXPECT_EQ(test::runCommand({"get", "Plant/Refinery/Standard", "Drawing.Layers(1).Name"}).out,
              "Drawing.Layers(1).Name = \"PIPES\"\n");
    EXPECT_EQ(test::runCommand({"get", "Plant/Refinery/Standard", "Drawing.Layers(2).LayerColour"}).out,
              "Drawing.Layers(2).LayerColour = 7\n");
    EXPECT_NE(test::runCommand({"get", "Plant/Refinery/Standard", "Drawing.Layers(3).Name"}).status, 0);
}

TEST_F(ImportCommandTest, FailedImportExitsOneAndPointsAtTheLog) {
    const std::string before = readBytes(iso() + "/ref/Standard/Standard.xml");
    const std::string log = install.dir() / "import.log";
    auto run = test::runCommand({"import", "Plant/Refinery/Standard", install.dir() / "missing.opt", "--log", log});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Failed to read xml Settings file; nothing was saved. The log: " + log), std::string::npos)
        << run.err;
    EXPECT_EQ(readBytes(log), "Failed to read xml Settings file\r\n");  // this installation has no keyword map
    EXPECT_EQ(readBytes(iso() + "/ref/Standard/Standard.xml"), before);
}

// Memory that runs out inside the import or the merge, or while the style is saved, ends the
// command with exit status 1 and a message that says so; the style file stays as it was.
TEST_F(ImportCommandTest, MemoryThatRunsOutEndsAnImportOrAMergeAndSavesNothing) {
    struct Case {
        const char* name;
        const char* command;
        const char* failingFile;
        std::string err;
    };
    const std::string log = install.dir() / "run.log";
    const Case cases[] = {
        {"import, writing its working document", "import", "/Style.xml",
         "Error : Out of memory; nothing was saved. The log: " + log},
        {"import, saving the style", "import", "/Standard.xml", "Error 0x00000007 (Kestrium)\nOut of memory\n"},
        {"merge, saving the style", "merge", "/Standard.xml", "Error 0x00000007 (Kestrium)\nOut of memory\n"},
    };
    writeBytes(install.dataFolder() + "/ImportSettings.xml",
               R"(<M><FILES><KEYWORD PCF="OPTION-SWITCHES-LONG"/></FILES></M>)");
    const std::string legacy = install.dir() / "legacy";
    writeBytes(legacy + "/Std.opl", "1 0\r\n");
    writeBytes(legacy + "/Std.fls", "OPTION-SWITCHES-LONG Std.opl\r\n");
    writeBytes(legacy + "/frag.xml", R"(<StyleFragment><Properties Drawing.Controls.IsoScale="50"/></StyleFragment>)");
    const auto before = test::treeSnapshot(iso() + "/ref/Standard");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = legacy + (std::string(c.command) == "merge" ? "/frag.xml" : "/Std.fls");
        test::ScopedWriteFault fault(Step::FileWrite, 1, 0, c.failingFile);
        auto run = test::runCommand({c.command, "Plant/Refinery/Standard", file, "--log", log});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(fault.reached(), 1);
        EXPECT_EQ(test::treeSnapshot(iso() + "/ref/Standard"), before);
    }
}

TEST_F(ImportCommandTest, ImportShowsEachDefinitionStepWithItsCounts) {
    writeBytes(install.dataFolder() + "/ImportSettings.xml",
               R"(<M><FILES><KEYWORD PCF="OPTION-SWITCHES-LONG"/><KEYWORD PCF="DRAWING-DEFINITION"/></FILES>)"
               R"(<DDF><SECTION-HEADING TEXT="LAYER-NAMES-COLOURS" MAPTO="Drawing.Layers.Collection"/>)"
               R"(<MAP DDF="NUMBER" KS="Layer.LayerNumber"/><MAP DDF="NAME" KS="Layer.Name" VALUEACTIONS="STRIPQUOTES"/></DDF></M>)");
    const std::string legacy = install.dir() / "legacy";
    std::filesystem::create_directories(legacy);
    writeBytes(legacy + "/Std.opl", "1 0\r\n");
    writeBytes(legacy + "/Std.ddf", "LAYER-NAMES-COLOURS\r\n1 'Pipe'\r\n2 'Text'\r\n");
    writeBytes(legacy + "/Std.fls", "OPTION-SWITCHES-LONG Std.opl\r\nDRAWING-DEFINITION Std.ddf\r\n");
    auto run = test::runCommand({"import", "Plant/Refinery/Standard", legacy + "/Std.fls", "--log", install.dir() / "i.log"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("Drawing definition: reading\nDrawing definition: done (1 sections, 2 lines read; "
                           "4 settings set, 2 members added, 0 errors)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Material list definition: done (0 sections, 0 lines read; 0 settings set, 0 members added, "
                           "0 errors)\n"),
              std::string::npos)
        << run.out;
}

TEST_F(ImportCommandTest, ImportShowsTheTextStepsWithTheirCountsAndSaves) {
    install.writeCatalogue("INSERT INTO AtextDefaults (VORTANTextID, DefaultText) VALUES (-201, 'ERECTION MATERIALS');"
                           "INSERT INTO AttMapValidation (VortanAttributeName, TextID, DrawingFrame, User) VALUES "
                           "('DRAWING-NUMBER', -8, 1, 0);");
    writeBytes(install.dataFolder() + "/ImportSettings.xml",
               R"(<IMPORT-SETTINGS><FILES><KEYWORD IDF="OPTION-SWITCHES" PCF="OPTION-SWITCHES-LONG"/></FILES></IMPORT-SETTINGS>)");
    const std::string legacy = install.dir() / "Old.opt";
    writeBytes(legacy, "OPTION-SWITCHES\r\n1      0\r\n-201  SITE ITEMS\r\n-250  NOT IN THE CATALOGUE\r\n"
                       "-8   745  12      3      5 0 0 0 0 0 0 0 2001 0 0 0 0\r\n");
    auto run = test::runCommand({"import", "Plant/Refinery/Standard", legacy, "--log", install.dir() / "import.log"});
    ASSERT_EQ(run.status, 3) << run.err;  // one text was refused; the rest is saved
    EXPECT_NE(run.out.find("Alternative texts: done with errors (1 added, 1 failed)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Positioned texts: done (1 frame texts and 0 table texts added, 0 failed)\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(test::runCommand({"get", "Plant/Refinery/Standard", "AlternativeTexts(1).AlternateText"}).out,
              "AlternativeTexts(1).AlternateText = \"SITE ITEMS\"\n");
    EXPECT_EQ(test::runCommand({"get", "Plant/Refinery/Standard", "DrawingFrame.Attributes(1).Colour"}).out,
              "DrawingFrame.Attributes(1).Colour = 2\n");
}

// A legacy file list with a drawing definition, alternative and positioned texts; each case puts
// one line the import must refuse beside lines it takes.
class ImportRefusalTest : public ImportCommandTest {
protected:
    ImportRefusalTest() {
        install.writeCatalogue("INSERT INTO AtextDefaults (VORTANTextID, DefaultText) VALUES (-201, 'ERECTION MATERIALS');"
                               "INSERT INTO AttMapValidation (VortanAttributeName, TextID, DrawingFrame, User) VALUES "
                               "('DRAWING-NUMBER', -8, 1, 0);");
        writeBytes(install.dataFolder() + "/ImportSettings.xml",
                   R"(<M><FILES><KEYWORD PCF="OPTION-SWITCHES-LONG"/><KEYWORD PCF="DRAWING-DEFINITION"/>)"
                   R"(<KEYWORD PCF="ALTERNATIVE-TEXT"/><KEYWORD PCF="POSITIONED-TEXT"/></FILES>)"
                   R"(<DDF><SECTION-HEADING TEXT="LAYER-NAMES-COLOURS" MAPTO="Drawing.Layers.Collection"/>)"
                   R"(<KEYWORD TEXT="COLOUR"/><MAP DDF="NUMBER" KS="Layer.LayerNumber"/>)"
                   R"(<MAP DDF="NAME" KS="Layer.Name" VALUEACTIONS="STRIPQUOTES"/><MAP DDF="COLOUR" KS="Layer.LayerColour"/>)"
                   R"(</DDF></M>)");
        std::filesystem::create_directories(legacy());
        writeBytes(legacy() + "/Std.opl", "1 0\r\n");
        writeBytes(legacy() + "/Std.fls", "OPTION-SWITCHES-LONG Std.opl\r\nDRAWING-DEFINITION Std.ddf\r\n"
                                          "ALTERNATIVE-TEXT Std.alt\r\nPOSITIONED-TEXT Std.pos\r\n");
        writeLegacy(kGoodDdf, kGoodAlt, kGoodPos);
    }

    static constexpr const char* kGoodDdf = "LAYER-NAMES-COLOURS\r\n1 'Pipe' COLOUR 3\r\n";
    static constexpr const char* kGoodAlt = "-201  SITE ITEMS\r\n";
    static constexpr const char* kGoodPos = "-8   745  12      3      5 0 0 0 0 0 0 0 2001 0 0 0 0\r\n";

    std::string legacy() const { return install.dir() / "legacy"; }
    std::string stylePath() const { return iso() + "/ref/Standard/Standard.xml"; }
    std::string oplPath() const { return iso() + "/ref/Standard/Standard.opl"; }

    void writeLegacy(const std::string& ddf, const std::string& alt, const std::string& pos) const {
        writeBytes(legacy() + "/Std.ddf", ddf);
        writeBytes(legacy() + "/Std.alt", alt);
        writeBytes(legacy() + "/Std.pos", pos);
    }

    std::string get(const std::string& id) const {
        return test::runCommand({"get", "Plant/Refinery/Standard", id}).out;
    }

    // The last line of a log, without its line end.
    static std::string lastLine(const std::string& log) {
        const std::string text = log.substr(0, log.size() - 2);
        return text.substr(text.rfind("\r\n") + 2);
    }
};

// Each refused line is logged and counted; everything else the files hold is applied and saved,
// and the host says so in the words of the log's last line and exits 3.
TEST_F(ImportRefusalTest, RefusedLinesAreLoggedAndTheRestIsSavedWithExitStatusThree) {
    struct Case {
        const char* what;
        std::string ddf, alt, pos;
        const char* logged;
    };
    const Case cases[] = {
        {"an alternative text without a default", kGoodDdf, std::string(kGoodAlt) + "-250  NOT IN THE CATALOGUE\r\n",
         kGoodPos, "\t*** Error adding ATEXT -250 = NOT IN THE CATALOGUE : ( "},
        {"a .pos number beyond 32 bits", kGoodDdf, kGoodAlt,
         std::string(kGoodPos) + "-8   99999999999  12  3  5 0 0 0 0 0 0 0 0 0 0 0 0\r\n",
         "\t*** Error reading POS ( Overflow ) : line 2 skipped"},
        {"a refused layer colour", std::string(kGoodDdf) + "2 'Text' COLOUR 99999\r\n", kGoodAlt, kGoodPos,
         "\t\t*** Error setting Layer.LayerColour to 99999 ( "},
    };
    const std::string log = install.dir() / "import.log";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = readBytes(stylePath());
        writeLegacy(c.ddf, c.alt, c.pos);
        const auto run = test::runCommand({"import", "Plant/Refinery/Standard", legacy() + "/Std.fls", "--log", log});
        EXPECT_EQ(run.status, 3) << run.err << run.out;
        const std::string text = readBytes(log);
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        EXPECT_EQ(lastLine(text), "[Import completed with 1 refused line]");
        EXPECT_EQ(run.err, "Import completed with 1 refused line; everything else was saved. The log lists them: " + log + "\n");

        // The rest of the style is saved: the taken layer, text and frame text are in the file.
        EXPECT_NE(readBytes(stylePath()), before);
        EXPECT_EQ(get("Drawing.Layers(2).Name"), "Drawing.Layers(2).Name = \"Pipe\"\n");
        EXPECT_EQ(get("Drawing.Layers(2).LayerColour"), "Drawing.Layers(2).LayerColour = 3\n");
        EXPECT_NE(readBytes(stylePath()).find("SITE ITEMS"), std::string::npos);
        EXPECT_NE(readBytes(stylePath()).find("DRAWING-NUMBER"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(oplPath())) << "the saved import writes its switches";
        std::filesystem::remove(oplPath());
        writeBytes(stylePath(), before);
    }
}

TEST_F(ImportRefusalTest, ImportWithoutRefusalsSavesAndExitsZero) {
    const std::string log = install.dir() / "import.log";
    const auto run = test::runCommand({"import", "Plant/Refinery/Standard", legacy() + "/Std.fls", "--log", log});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(lastLine(readBytes(log)), "[Import completed]");
    EXPECT_NE(run.out.find("\nImport completed\n"), std::string::npos) << run.out;
}

// One import opens the keyword map once and each legacy file once, whatever the style names it
// for: the style file of an option-switch style holds its texts too, and is still read once.
TEST_F(ImportRefusalTest, AnImportOpensTheKeywordMapAndEachLegacyFileOnce) {
    writeBytes(legacy() + "/Std.opt", "OPTION-SWITCHES\r\n1      0\r\n-201  SITE ITEMS\r\n"
                                      "-8   745  12      3      5 0 0 0 0 0 0 0 2001 0 0 0 0\r\n");
    struct Case {
        const char* file;
        std::vector<std::string> opened;  // each opened exactly once
    };
    const Case cases[] = {
        {"Std.opt", {"Std.opt"}},
        {"Std.fls", {"Std.fls", "Std.opl", "Std.ddf", "Std.alt", "Std.pos"}},
    };
    const std::string log = install.dir() / "import.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watcher, 0);
        std::map<int, std::string> watched;
        for (const std::string& name : c.opened)
            watched[::inotify_add_watch(watcher, (legacy() + "/" + name).c_str(), IN_OPEN)] = name;
        watched[::inotify_add_watch(watcher, (install.dataFolder() + "/ImportSettings.xml").c_str(), IN_OPEN)] =
            "ImportSettings.xml";
        const auto run = test::runCommand({"import", "Plant/Refinery/Standard", legacy() + "/" + c.file, "--log", log});
        EXPECT_EQ(run.status, 0) << run.err;
        std::map<std::string, int> opens;
        alignas(struct inotify_event) char buffer[65536];
        for (ssize_t got; (got = ::read(watcher, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(at);
                ++opens[watched[event->wd]];
                at += sizeof(struct inotify_event) + event->len;
            }
        ::close(watcher);
        for (const auto& [wd, name] : watched) EXPECT_EQ(opens[name], 1) << name;
        std::filesystem::remove(oplPath());
    }
}

// A definition file that cannot be read is a step that could not run: nothing is saved, not the
// style file and not its option switches, though the steps around it were applied in memory.
TEST_F(ImportRefusalTest, UnreadableDefinitionFileExitsOneAndLeavesTheStyleFolderAsItWas) {
    std::string unreadable = legacy() + "/Std.ddf";
    if (::geteuid() == 0) {
        // Root reads any file whatever its mode; this one fails to read at its first byte.
        unreadable = "/proc/self/mem";
        writeBytes(legacy() + "/Std.fls", "OPTION-SWITCHES-LONG Std.opl\r\nDRAWING-DEFINITION " + unreadable +
                                              "\r\nALTERNATIVE-TEXT Std.alt\r\nPOSITIONED-TEXT Std.pos\r\n");
    } else {
        std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    }
    writeBytes(oplPath(), "earlier switches");
    const std::string before = readBytes(stylePath());
    const std::string log = install.dir() / "import.log";
    const auto run = test::runCommand({"import", "Plant/Refinery/Standard", legacy() + "/Std.fls", "--log", log});
    EXPECT_EQ(run.status, 1);
    const std::string text = readBytes(log);
    EXPECT_NE(text.find("Error reading DDF :"), std::string::npos) << text;
    EXPECT_NE(text.find(" *** Error : ReadDDF failed : Skipped Import of DDF data\r\n"), std::string::npos) << text;
    EXPECT_EQ(lastLine(text), "[Import did not complete: Drawing definition could not run]");
    EXPECT_NE(run.err.find("Import did not complete: Drawing definition could not run; nothing was saved. The log: " + log),
              std::string::npos)
        << run.err;
    EXPECT_EQ(readBytes(stylePath()), before);
    EXPECT_EQ(readBytes(oplPath()), "earlier switches");
}

// Legacy styles as a user's hand writes them: what is no legacy style, or is not there, is refused
// with a message that names the file, and nothing is saved; what the generator's files hold
// beside a path, before a section or behind a byte-order mark comes back, and a line of keywords
// that no section takes is refused. Each message the host prints is
// the README's, word for word (FILE and LOG stand for the paths there).
class LegacyStyleCommandTest : public ImportRefusalTest {
protected:
    LegacyStyleCommandTest() {
        writeBytes(install.dataFolder() + "/ImportSettings.xml",
                   R"(<M><FILES><KEYWORD IDF="OPTION-SWITCHES" PCF="OPTION-SWITCHES-LONG"/><KEYWORD PCF="DRAWING-DEFINITION"/>)"
                   R"(<KEYWORD IDF="ALTERNATIVE-TEXT" PCF="ALTERNATIVE-TEXT"/><KEYWORD PCF="POSITIONED-TEXT"/>)"
                   R"(<KEYWORD PCF="PERSONAL-VORTAN-START" MAPTO="Supplementary.AuxiliaryPrograms.StartProgram" )"
                   R"(TRAILINGNUMBER="StartTimeout"/><KEYWORD PCF="PERSONAL-VORTAN-ON-ERROR" )"
                   R"(MAPTO="Supplementary.AuxiliaryPrograms.StopOnError" WORD="STOP"/>)"
                   R"(<KEYWORD PCF="MESSAGE" MAPTO="Supplementary.ReportFiles.Collection" REDIRECT="MESSAGES"/></FILES>)"
                   R"(<DDF><SECTION-HEADING TEXT="LAYER-NAMES-COLOURS" MAPTO="Drawing.Layers.Collection"/>)"
                   R"(<KEYWORD TEXT="COLOUR"/><MAP DDF="NUMBER" KS="Layer.LayerNumber"/>)"
                   R"(<MAP DDF="NAME" KS="Layer.Name" VALUEACTIONS="STRIPQUOTES"/><MAP DDF="COLOUR" KS="Layer.LayerColour"/>)"
                   R"(</DDF></M>)");
    }

    static std::string utf16(const std::string& text) {
        std::string bytes = "\xFF\xFE";
        for (const char c : text) bytes += std::string{c, '\0'};
        return bytes;
    }

    static std::string readme() { return readBytes(KESTRIUM_README); }
};

TEST_F(LegacyStyleCommandTest, WhatIsNoLegacyStyleIsRefusedAndWhatTheFilesHoldComesBack) {
    struct Case {
        const char* what;
        const char* command;             // "import" or "merge"
        std::string file;                // the file named on the command line, in the legacy folder
        std::string content;             // written there unless empty
        std::map<std::string, std::string> others;  // further files of the legacy folder
        int status;
        std::string message;             // what stderr says, as the README gives it ("": nothing)
        std::string named;               // the file FILE stands for ("": the command's)
        std::map<std::string, std::string> settings;  // what `get` then prints for the style
        std::map<std::string, std::string> setFirst = {};  // set on the style before the import
    };
    const std::string goodFiles = "OPTION-SWITCHES-LONG Std.opl\r\nDRAWING-DEFINITION Std.ddf\r\nALTERNATIVE-TEXT Std.alt\r\n"
                                  "POSITIONED-TEXT Std.pos\r\n";
    const std::string elsewhere = install.dir() / "opt";  // a folder of this system, not there yet
    const Case cases[] = {
        {"a word in an option-switch file", "import", "Junk.opt", "hi", {}, 1,
         "FILE does not contain any option switch information. The Style is invalid; nothing was saved. The log: LOG", "", {}},
        {"a file list whose switch file is a document", "import", "Odd.fls", "OPTION-SWITCHES-LONG Odd.opl\r\n",
         {{"Odd.opl", utf16("Dear colleague,\r\nplease find the switches attached.\r\n")}}, 1,
         "FILE does not contain any option switch information. The Style is invalid; nothing was saved. The log: LOG",
         "Odd.opl", {}},
        {"a legacy style file that is not there", "import", "Missing.opt", "", {}, 1,
         "StyleFile FILE does not exist; nothing was saved. The log: LOG", "", {}},
        {"a fragment that is not there", "merge", "Missing.xml", "", {}, 1,
         "Import Style Fragment did not complete: StyleFile FILE does not exist; nothing was saved. The log: LOG", "", {}},
        {"an option-switch style saved as UTF-16", "import", "Wide.opt",
         utf16("OPTION-SWITCHES\r\n1      0\r\n-201  SITE ITEMS\r\n"), {}, 0, "", "",
         {{"AlternativeTexts(1).AlternateText", "\"SITE ITEMS\""}}},
        {"a title line before the drawing definition's first section", "import", "Std.fls", goodFiles,
         {{"Std.ddf", "PLANT 7 DRAWING DEFINITION\r\n" + std::string(kGoodDdf)}}, 0, "", "",
         {{"Drawing.Layers(2).Name", "\"Pipe\""}}},
        {"a keyword line before the drawing definition's first section", "import", "Std.fls", goodFiles,
         {{"Std.ddf", "COLOUR 5\r\n1 'Title' COLOUR 5\r\n" + std::string(kGoodDdf)}}, 3,
         "Import completed with 2 refused lines; everything else was saved. The log lists them: LOG", "",
         {{"Drawing.Layers(2).Name", "\"Pipe\""}, {"Drawing.Layers.Count", "2"}}},
        {"a misspelt first heading", "import", "Std.fls", goodFiles,
         {{"Std.ddf", "LAYER-NAMES-COLORS\r\n1 'Pipe' COLOUR 3\r\n2 'Text' COLOUR 4\r\n"}}, 3,
         "Import completed with 2 refused lines; everything else was saved. The log lists them: LOG", "",
         {{"Drawing.Layers.Count", "1"}}},
        {"a file list and its definition behind UTF-8 byte-order marks", "import", "Std.fls", "\xEF\xBB\xBF" + goodFiles,
         {{"Std.ddf", "\xEF\xBB\xBF" + std::string(kGoodDdf)}}, 0, "", "", {{"Drawing.Layers(2).Name", "\"Pipe\""}}},
        {"a drawing definition named with a leading slash", "import", "Std.fls",
         "OPTION-SWITCHES-LONG Std.opl\r\nDRAWING-DEFINITION /defs/Std.ddf\r\n",
         {{"defs/Std.ddf", "LAYER-NAMES-COLOURS\r\n1 'Defs' COLOUR 3\r\n"}}, 0, "", "",
         {{"Drawing.Layers(2).Name", "\"Defs\""}}},
        {"a file of another kind", "import", "Notes.txt", "OPTION-SWITCHES\r\n1      0\r\n", {}, 1,
         "Error processing FILE: not a legacy style file (.opt, .idf, .fls, .def or .dat); nothing was saved. The log: LOG",
         "", {}},
        {"a note given the extension of a definition-file style", "import", "Note.def", "Dear colleague,\r\nhello\r\n", {},
         1,
         "Error processing FILE: not a legacy style file: no line of it is the VORTAN_OPTIONS_BLOCK heading; nothing was "
         "saved. The log: LOG",
         "", {}},
        {"a start line without a time-out and no on-error line", "import", "Std.fls",
         goodFiles + "PERSONAL-VORTAN-START  start.sh\r\n", {}, 0, "", "",
         {{"Supplementary.AuxiliaryPrograms.StartProgram", "\"" + legacy() + "/start.sh\""},
          {"Supplementary.AuxiliaryPrograms.StartTimeout", "30"},
          {"Supplementary.AuxiliaryPrograms.StopOnError", "True"}},
         {{"Supplementary.AuxiliaryPrograms.StartTimeout", "30"}, {"Supplementary.AuxiliaryPrograms.StopOnError", "True"}}},
        {"colours beyond what the setting holds", "import", "Std.fls", goodFiles,
         {{"Std.pos", std::string(kGoodPos) + "-8   745  12  3  5 0 0 0 0 0 0 0 32768000 0 0 0 0\r\n"
                                              "-8   745  12  3  5 0 0 0 0 0 0 0 99999999 0 0 0 0\r\n"}},
         3, "Import completed with 2 refused lines; everything else was saved. The log lists them: LOG", "",
         {{"DrawingFrame.Attributes(1).Colour", "2"}}},
        {"a start program with its time-out, and a copied style's message file", "import", "Std.fls",
         goodFiles + "PERSONAL-VORTAN-START  " + elsewhere + "/start.sh 360\r\nMESSAGE  " + elsewhere +
             "/Odd/Messages/Userlist.mes\r\n",
         {}, 0, "", "",
         {{"Supplementary.AuxiliaryPrograms.StartProgram", "\"" + elsewhere + "/start.sh\""},
          {"Supplementary.AuxiliaryPrograms.StartTimeout", "360"},
          {"Supplementary.AuxiliaryPrograms.StopOnError", "False"},
          {"Supplementary.ReportFiles.Count", "0"}}},
    };
    const std::string log = install.dir() / "import.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeLegacy(kGoodDdf, kGoodAlt, kGoodPos);
        for (const auto& [name, content] : c.others) writeBytes(legacy() + "/" + name, content);
        const std::string file = legacy() + "/" + c.file;
        if (!c.content.empty()) writeBytes(file, c.content);
        const std::string before = readBytes(stylePath());
        for (const auto& [id, value] : c.setFirst)
            ASSERT_EQ(test::runCommand({"set", "Plant/Refinery/Standard", id, value}).status, 0) << id;
        const auto run = test::runCommand({c.command, "Plant/Refinery/Standard", file, "--log", log});
        EXPECT_EQ(run.status, c.status) << run.err << run.out;
        EXPECT_NE(readme().find(c.message), std::string::npos) << "the README does not give: " << c.message;
        const std::string named = legacy() + "/" + (c.named.empty() ? c.file : c.named);
        const std::string printed = text::replaceAll(text::replaceAll(c.message, "FILE", named), "LOG", log);
        EXPECT_EQ(run.err, c.message.empty() ? "" : (c.status == 1 ? "Error 0x00000001 (Kestrium.Host)\n" : "") + printed + "\n");
        if (c.status == 0) {
            EXPECT_TRUE(run.out.ends_with("\nImport completed\n")) << run.out;
        }
        if (c.status == 1) {
            EXPECT_EQ(readBytes(stylePath()), before) << "nothing is saved";
            EXPECT_FALSE(std::filesystem::exists(oplPath()));
        }
        for (const auto& [id, value] : c.settings) EXPECT_EQ(get(id), id + " = " + value + "\n");
        std::filesystem::remove(oplPath());
        writeBytes(stylePath(), before);
    }
}

// The object model's import, called by name as any host may (`kestrium call STYLE Import FILE
// LOG`), keeps what the import command keeps: the template it copied stays, the style saved after
// the call names it, the log's last line says the import completed, and the style exports.
TEST_F(ImportCommandTest, TheStylesImportCalledByNameKeepsItsTemplateAndEndsItsLog) {
    const std::string legacyStyle = writeLegacyStyleWithTemplate();
    const std::string log = install.dir() / "import.log";
    const auto run = test::runCommand({"call", "Plant/Refinery/Standard", "Import", legacyStyle, log});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("\nImport = True\n")) << run.out;
    const std::string text = readBytes(log);
    EXPECT_TRUE(text.ends_with("\r\n[Import completed]\r\n")) << text;
    EXPECT_EQ(readBytes(iso() + "/ref/Standard/Legacy.dxf"), "legacy frame");
    EXPECT_NE(readBytes(iso() + "/ref/Standard/Standard.xml").find(R"(TemplateFile="$STYLE$\Legacy.dxf")"), std::string::npos);
    EXPECT_EQ(test::runCommand({"get", "Plant/Refinery/Standard", "DrawingFrame.TemplateFile"}).out,
              "DrawingFrame.TemplateFile = \"$STYLE$\\Legacy.dxf\"\n");
    const auto exported = test::runCommand({"export", "Plant/Refinery/Standard"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(readBytes(iso() + "/ref/Standard/Legacy.dxf"), "legacy frame");
}

// A process killed at any step of `kestrium import` of a legacy style with a template leaves the
// style folder so that the next command that reads the style finds the whole old state or the
// whole new one (the new style naming its template, and the template), byte for byte, with no
// journal, batch name or lock file left, and the template it reports is the one of that state.
TEST_F(ImportCommandTest, AKillAtAnyStepOfTheImportLeavesTheOldStyleOrTheNewOneWithItsTemplate) {
    const std::string legacyStyle = writeLegacyStyleWithTemplate();
    const std::string folder = iso() + "/ref/Standard";
    // No option-switch file follows the save: the style folder holds the style and its template.
    writeBytes(folder + "/Standard.xml",
               text::replaceAll(readBytes(folder + "/Standard.xml"), "<STYLE StyleState=\"0\">",
                                "<STYLE StyleState=\"0\" ExportBehaviour=\"NEVER EXPORT\">"));
    const std::string saved = install.dir() / "old-state";
    std::filesystem::copy(folder, saved, std::filesystem::copy_options::recursive);
    const auto restore = [&] {
        std::filesystem::remove_all(folder);
        std::filesystem::copy(saved, folder, std::filesystem::copy_options::recursive);
    };
    const auto importCommand = [&] {
        const auto run = test::runCommand({"import", "Plant/Refinery/Standard", legacyStyle, "--log", install.dir() / "import.log"});
        if (run.status != 0) throw std::runtime_error(run.err);
    };
    const auto templateFile = [] {
        return test::runCommand({"get", "Plant/Refinery/Standard", "DrawingFrame.TemplateFile"}).out;
    };
    const auto oldState = test::treeSnapshot(folder);
    const std::string oldTemplate = templateFile();
    ASSERT_EQ(test::treeSnapshot(folder), oldState) << "a reading changes nothing";
    ASSERT_EQ(test::inChildProcess(importCommand), 0);
    const auto newState = test::treeSnapshot(folder);
    ASSERT_EQ(newState.size(), 2u);
    ASSERT_TRUE(newState.contains("Legacy.dxf"));
    ASSERT_NE(newState.at("Standard.xml").find(R"(TemplateFile="$STYLE$\Legacy.dxf")"), std::string::npos);
    int olds = 0;
    int news = 0;
    const std::set<std::string> kinds = test::endAtEachStep(restore, importCommand, [&](const std::string& step) {
        const std::string reported = templateFile();
        const auto after = test::treeSnapshot(folder);
        if (after == oldState) {
            ++olds;
            EXPECT_EQ(reported, oldTemplate);
            return;
        }
        ++news;
        EXPECT_EQ(after, newState) << "ended at " << step;
        EXPECT_EQ(reported, "DrawingFrame.TemplateFile = \"$STYLE$\\Legacy.dxf\"\n");
    });
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
    for (const char* reached : {"batch journal", "batch sync", "batch remove", "file write", "batch rename"})
        EXPECT_TRUE(kinds.contains(reached)) << reached;
}

// An error at any step of writing files during an import with a template and its save (the
// working document, the style file, the template's copy, the option-switch file, the journal, its
// renames, links, removals and syncs) is told as what it is: the command ends with status 0 and
// every file right, or with status 1 or 3, the failing file and the system's reason in its message
// or its log, and the style folder as it was.
TEST_F(ImportCommandTest, AnErrorAtAnyFileSystemStepOfAnImportIsToldAndLeavesTheOldStyleOrTheNew) {
    const std::string legacyStyle = writeLegacyStyleWithTemplate();
    const std::string folder = iso() + "/ref/Standard";
    const std::string log = install.dir() / "import.log";
    const std::string saved = install.dir() / "old-state";
    std::filesystem::copy(folder, saved, std::filesystem::copy_options::recursive);
    const auto restore = [&] {
        std::filesystem::remove_all(folder);
        std::filesystem::copy(saved, folder, std::filesystem::copy_options::recursive);
    };
    const auto importCommand = [&] { return test::runCommand({"import", "Plant/Refinery/Standard", legacyStyle, "--log", log}); };
    const auto oldState = test::treeSnapshot(folder);
    ASSERT_EQ(importCommand().status, 0);
    const auto newState = test::treeSnapshot(folder);
    ASSERT_TRUE(newState.contains("Legacy.dxf"));
    test::failStepsInTurn(
        5, restore, importCommand,
        [&](const test::TestInstall::HostRun& run, const test::FailedStep& failed) {
            const std::string told = run.err + (std::filesystem::exists(log) ? readBytes(log) : std::string());
            // A probe answered with a refusal is the folder's "no", which the import answers as
            // it answers a folder that may not be written (the template pointed at where it lies,
            // or the save refused): whatever it did is whole once the next command has run.
            if (failed.step.starts_with("batch probe") && failed.error == EACCES) {
                EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 3) << run.err;
                EXPECT_EQ(test::runCommand({"style", "Plant/Refinery/Standard"}).status, 0);
                EXPECT_FALSE(test::treeSnapshot(folder).contains(".kestrium/journal"));
                return;
            }
            if (run.status == 0) {
                // The change went through; only tidying up after it failed, or the option-switch
                // file, which the next export writes: said in a warning. The next command
                // finishes the tidying, and finds the new style with its template.
                EXPECT_NE(run.err.find("Warning: "), std::string::npos) << failed.step << "\n" << run.err;
                EXPECT_NE(run.err.find(failed.words), std::string::npos) << failed.step << "\n" << run.err;
                EXPECT_EQ(test::runCommand({"style", "Plant/Refinery/Standard"}).status, 0);
                auto expected = newState;
                if (run.err.find("Warning: The option-switch file was not written") != std::string::npos)
                    expected.erase("Standard.opl");
                EXPECT_EQ(test::treeSnapshot(folder), expected) << failed.step;
                return;
            }
            EXPECT_TRUE(run.status == 1 || run.status == 3) << failed.step << "\n" << run.err;
            EXPECT_NE(told.find(failed.words), std::string::npos) << failed.step << "\n" << told;
            EXPECT_NE(told.find(failed.path), std::string::npos) << failed.step << "\n" << told;
            // A failure after the save committed leaves the rest of it to the next command. A
            // look that failed where the import keeps a refused line (status 3) is logged, and
            // the rest of the style saved.
            EXPECT_EQ(test::runCommand({"style", "Plant/Refinery/Standard"}).status, 0);
            const auto found = test::treeSnapshot(folder);
            if (run.status == 3) {
                EXPECT_FALSE(found.contains(".kestrium/journal")) << failed.step;
            } else {
                EXPECT_TRUE(found == oldState || found == newState) << failed.step;
            }
        },
        [&](const test::TestInstall::HostRun& run) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(test::treeSnapshot(folder), newState);
        });
}

// A log never replaces a file the library keeps, nor any other file that is not an earlier log:
// the library refuses the command before anything runs, saying why, and every file stays as it was.
TEST_F(ImportCommandTest, LogPathThatNamesAKeptFileIsRefusedBeforeAnythingRuns) {
    const std::string fragment = install.dir() / "frag.xml";
    writeBytes(fragment, R"(<StyleFragment><Properties Drawing.Controls.IsoScale="50"/></StyleFragment>)");
    writeBytes(iso() + "/ref/Standard/Standard.opl", "switches");
    writeBytes(install.dir() / "notes.txt", "my notes");
    std::filesystem::create_directories(install.dir() / "folder.log");
    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {iso() + "/ref/Standard/Standard.xml", "a .xml file may be one that the library keeps"},
        {iso() + "/ProjectList.xml", "a .xml file may be one that the library keeps"},
        {iso() + "/ref/Refinery_Data.xml", "a .xml file may be one that the library keeps"},
        {iso() + "/ref/Standard/Standard.opl", "a .opl file may be one that the library keeps"},
        {iso() + "/ref/Standard/vortan.fls", "a .fls file may be one that the library keeps"},
        {iso() + "/ref/Standard/new.ddf", "a .ddf file may be one that the library keeps"},
        {install.dir() / "notes.txt", "the file exists and is not an earlier import log"},
        {install.dir() / "folder.log", "it is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const bool existed = std::filesystem::is_regular_file(c.path);
        const std::string before = existed ? readBytes(c.path) : std::string();
        const std::string style = readBytes(iso() + "/ref/Standard/Standard.xml");
        for (const char* command : {"merge", "import"}) {
            const auto run = test::runCommand({command, "Plant/Refinery/Standard", fragment, "--log", c.path});
            EXPECT_EQ(run.status, 1) << command;
            EXPECT_EQ(run.out, "") << command;
            EXPECT_NE(run.err.find("The log may not be written to " + c.path + ": " + c.why), std::string::npos)
                << command << ": " << run.err;
        }
        EXPECT_EQ(std::filesystem::is_regular_file(c.path), existed);
        if (existed) {
            EXPECT_EQ(readBytes(c.path), before);
        }
        EXPECT_EQ(readBytes(iso() + "/ref/Standard/Standard.xml"), style);
    }
    EXPECT_EQ(test::runCommand({"projects", "Plant"}).status, 0);
}

// A log is written as a new file or over an earlier log: an empty file, or one that begins with
// one of the log's own first lines.
TEST_F(ImportCommandTest, LogReplacesOnlyAnEarlierLog) {
    const std::string fragment = install.dir() / "frag.xml";
    writeBytes(fragment, R"(<StyleFragment><Properties Drawing.Controls.IsoScale="50"/></StyleFragment>)");
    const std::string log = install.dir() / "merge.log";
    const char* earlier[] = {"", "[Import started at 01/02/2026 10:00:00 ]\r\n[Import completed]\r\n",
                             "[Import Style Fragment started at 01/02/2026 10:00:00 ]\r\n", "StyleFile not set\r\n"};
    for (const char* text : earlier) {
        SCOPED_TRACE(text);
        writeBytes(log, text);
        const auto run = test::runCommand({"merge", "Plant/Refinery/Standard", fragment, "--log", log});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readBytes(log).rfind("[Import Style Fragment started at ", 0), 0u);
    }
    std::filesystem::remove(log);
    EXPECT_EQ(test::runCommand({"merge", "Plant/Refinery/Standard", fragment, "--log", log}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(log));
    // The library refuses the same paths for a host that calls it directly.
    EXPECT_EQ(clsImport::refusedLogPath(iso() + "/ProjectList.xml"),
              "The log may not be written to " + iso() + "/ProjectList.xml: a .xml file may be one that the library keeps");
    EXPECT_EQ(clsImport::refusedLogPath(log), "");
}

// An earlier log is only what an import or a merge wrote: an empty file, one whose first line is
// exactly a log's first line, or a failed precondition's one line alone. Anything else is a
// user's file and is refused before anything runs: exit 1, the file and the style untouched.
TEST_F(ImportCommandTest, LogReplacesOnlyWhatAnImportWrote) {
    writeBytes(install.dataFolder() + "/ImportSettings.xml",
               R"(<IMPORT-SETTINGS><FILES><KEYWORD IDF="OPTION-SWITCHES" PCF="OPTION-SWITCHES-LONG"/></FILES></IMPORT-SETTINGS>)");
    const std::string legacy = install.dir() / "Old.opt";
    writeBytes(legacy, "OPTION-SWITCHES\r\n1      0\r\n");
    const std::string log = install.dir() / "import.log";
    struct Case {
        const char* text;
        bool earlierLog;
    };
    const Case cases[] = {
        {"", true},
        {"[Import started at 01/02/2026 10:00:00 ]\r\n\r\n[Import completed]\r\n", true},
        {"[Import Style Fragment started at 01/02/2026 10:00:00 ]\n", true},
        {"StyleFile not set\r\n", true},
        {"\r\nmy notes\r\n", false},
        {"\n", false},
        {"[Import started at yesterday ]\r\n", false},
        {"[Import started at 01/02/2026 10:00:00 ] my notes\r\n", false},
        {"[Import started at 01/02/2026 10:00:00 ]", false},  // a line of its own, ended
        {"StyleFile not set\r\nmy notes\r\n", false},
        {"StyleFile not settled\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeBytes(log, c.text);
        const std::string style = readBytes(iso() + "/ref/Standard/Standard.xml");
        const auto run = test::runCommand({"import", "Plant/Refinery/Standard", legacy, "--log", log});
        if (c.earlierLog) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(readBytes(log).rfind("[Import started at ", 0), 0u);
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("The log may not be written to " + log + ": the file exists and is not an earlier import log"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(readBytes(log), c.text);
        EXPECT_EQ(readBytes(iso() + "/ref/Standard/Standard.xml"), style);
    }
}

// The log never names a file the import reads: the legacy style file, or any file it names,
// whatever the file's name looks like, under another name (a hard link) or through a link, and
// also when the named file is missing (the log would be read in its place next time).
TEST_F(ImportCommandTest, LogNeverNamesAFileTheImportReads) {
    writeBytes(install.dataFolder() + "/ImportSettings.xml",
               R"(<IMPORT-SETTINGS><FILES><KEYWORD IDF="OPTION-SWITCHES" PCF="OPTION-SWITCHES-LONG"/>)"
               R"(<KEYWORD IDF="DRAWING-DEFINITION" PCF="DRAWING-DEFINITION"/><KEYWORD IDF="TEXTS" PCF="ALTERNATIVE-TEXT"/>)"
               R"(<KEYWORD IDF="TITLES" PCF="POSITIONED-TEXT"/><KEYWORD IDF="-128" PCF="DRAWING-FRAME"/></FILES></IMPORT-SETTINGS>)");
    const std::string legacy = install.dir() / "legacy";
    const std::string logs = install.dir() / "logs";
    std::filesystem::create_directories(logs);
    writeBytes(legacy + "/Std.opt", "OPTION-SWITCHES\r\n1      0\r\nDRAWING-DEFINITION layers.txt\r\n"
                                    "TEXTS texts.log\r\nTITLES missing.log\r\n-128 alias.dxf\r\n");
    writeBytes(legacy + "/layers.txt", "LAYER-NAMES-COLOURS\r\n");
    // A texts file that looks like an earlier log is still the import's to read.
    writeBytes(legacy + "/texts.log", "[Import started at 01/02/2026 10:00:00 ]\r\n");
    writeBytes(logs + "/frame.log", "");
    std::filesystem::create_symlink(logs + "/frame.log", legacy + "/alias.dxf");
    std::filesystem::create_hard_link(legacy + "/Std.opt", logs + "/hard.log");
    std::filesystem::create_symlink(legacy + "/layers.txt", logs + "/soft.log");
    std::filesystem::create_symlink(legacy, logs + "/via");
    const std::string readsIt = "the import reads it: the legacy style names it";
    struct Case {
        std::string log;
        const char* why;
    };
    const Case cases[] = {
        {legacy + "/Std.opt", "it is the file the import reads"},
        {logs + "/hard.log", "it is the file the import reads"},
        {logs + "/via/Std.opt", "it is the file the import reads"},
        {legacy + "/layers.txt", readsIt.c_str()},
        {legacy + "/texts.log", readsIt.c_str()},
        {legacy + "/missing.log", readsIt.c_str()},
        {legacy + "/MISSING.LOG", readsIt.c_str()},
        {logs + "/frame.log", readsIt.c_str()},  // what a link the legacy style names leads to
        {logs + "/soft.log", "it is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        const auto legacyBefore = test::folderTree(legacy);
        const auto logsBefore = test::folderTree(logs);
        const std::string style = readBytes(iso() + "/ref/Standard/Standard.xml");
        const auto run = test::runCommand({"import", "Plant/Refinery/Standard", legacy + "/Std.opt", "--log", c.log});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("The log may not be written to " + c.log + ": " + c.why), std::string::npos) << run.err;
        EXPECT_EQ(test::folderTree(legacy), legacyBefore);
        EXPECT_EQ(test::folderTree(logs), logsBefore);
        EXPECT_EQ(readBytes(iso() + "/ref/Standard/Standard.xml"), style);
    }
    // The library refuses it too, to a host that imports through the object model.
    EXPECT_EQ(clsImport::refusedLogPath(legacy + "/layers.txt", legacy + "/Std.opt"),
              "The log may not be written to " + legacy + "/layers.txt: " + readsIt);
    EXPECT_EQ(clsImport::refusedLogPath(logs + "/new.log", legacy + "/Std.opt"), "");
}

}  // namespace
}  // namespace kestrium
