// The importer: its preconditions and the validation switch, object access by attribute ID, the
// keyword map's switch lookups, a legacy option-switch style imported with its log, file
// references and the template copy, and the style fragment merge.
#include "import/clsImport.h"

#include "catalogue/Globals.h"
#include "kestrium/settings/ObjectWalker.h"
#include "import/ImportTestBase.h"
#include "kestrium/Check.h"
#include "kestrium/DataFiles.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/Style.h"
#include "kestrium/Supplementary.h"
#include "kestrium/TitleTexts.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

constexpr const char* kKeywordMap = R"(<IMPORT-SETTINGS>
  <FILES>
    <KEYWORD IDF="OPTION-SWITCHES" PCF="OPTION-SWITCHES-LONG"/>
    <KEYWORD IDF="DRAWINGS" PCF="DRAWINGS" MAPTO="Drawing.Controls.PlotFilePath" REDIRECT="DRAWINGS"/>
    <KEYWORD IDF="REPEAT-FILE" PCF="REPEAT-FILE" MAPTO="Supplementary.ReportFiles.Collection" REDIRECT="REPORTS"/>
    <KEYWORD IDF="FONT-FILE" PCF="FONT-FILE" MAPTO="Supplementary.DataFiles.Collection"/>
    <KEYWORD IDF="-128" PCF="DRAWING-FRAME" MAPTO="Supplementary.DataFiles.Collection"/>
    <KEYWORD IDF="-133" PCF="KEPT-AS-WRITTEN"/>
    <KEYWORD IDF="PERSONAL-VORTAN-START" PCF="PERSONAL-VORTAN-START" MAPTO="Supplementary.AuxiliaryPrograms.StartProgram" TRAILINGNUMBER="StartTimeout"/>
    <KEYWORD IDF="PERSONAL-VORTAN-ON-ERROR" PCF="PERSONAL-VORTAN-ON-ERROR" MAPTO="Supplementary.AuxiliaryPrograms.StopOnError" WORD="STOP"/>
    <KEYWORD IDF="MESSAGE" PCF="MESSAGE" MAPTO="Supplementary.ReportFiles.Collection" REDIRECT="MESSAGES"/>
  </FILES>
  <SWITCH-REVERSE-LOOKUP>
    <LOOKUP OS="30" POS="10,2">
      <WHEN MINVALUE="1" MAXVALUE="3"><USE FOR="Drawing.Controls.IsoScale" VALUE="7"/></WHEN>
      <OTHERWISE/>
    </LOOKUP>
  </SWITCH-REVERSE-LOOKUP>
</IMPORT-SETTINGS>)";

class ImportTest : public test::ImportTestBase {
protected:
    ImportTest()
        : ImportTestBase(test::insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer",
                                          .CanValidate = false, .OptionSwitch = 30, .Position = "2"}) +
                             test::insertSql({.AttributeName = "Drawing.Controls.OverwritePlotFile",
                                              .DataType = "Boolean", .ValidValues = "False\\True",
                                              .OptionSwitch = 30, .Position = "1", .ValueMapping = "0\\1"}) +
                             test::insertSql({.AttributeName = "MaterialList.FixedLayout.TextWidth", .DataType = "Single"}) +
                             test::insertSql({.AttributeName = "MaterialList.FixedLayout.MLType"}) +
                             "INSERT INTO DefinitionList (AppliesTo, DefinitionType) VALUES ('PIPE', 'Standard');"
                             "INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES (11, 1, 'dwg');",
                         kKeywordMap) {}
};

TEST_F(ImportTest, PreconditionsFailWithOneLineAndLeaveTheValidationSwitch) {
    globalCheck()->setValidationEnabled(true);
    EXPECT_FALSE(importer(legacy + "/missing.opt").Import());
    EXPECT_EQ(readBytes(logPath), "StyleFile not set\r\n");
    EXPECT_TRUE(globalCheck()->ValidationEnabled());

    clsImport noLog;
    noLog.setTargetStyle(style);
    EXPECT_FALSE(noLog.Import());
    EXPECT_EQ(state(), kExportAndSavePending);

    writeBytes(legacy + "/a.opt", "");
    auto& noTarget = importer(legacy + "/a.opt");
    noTarget.setTargetStyle(nullptr);
    EXPECT_FALSE(noTarget.Import());
    EXPECT_EQ(readBytes(logPath), "TargetStyle not set\r\n");

    std::filesystem::remove(install.dataFolder() + "/ImportSettings.xml");
    EXPECT_FALSE(importer(legacy + "/a.opt").Import());
    EXPECT_EQ(readBytes(logPath), "Failed to read xml Settings file\r\n");
}

TEST_F(ImportTest, FailedImportGivesTheValidationSwitchBack) {
    globalCheck()->setValidationEnabled(true);
    writeBytes(legacy + "/a.fls", "DRAWINGS plots\r\n");  // a file list without option switches
    EXPECT_FALSE(importer(legacy + "/a.fls").Import());
    EXPECT_TRUE(globalCheck()->ValidationEnabled());
    const std::string body = logBody();
    EXPECT_NE(body.find(" does not contain any option switch information. The Style is invalid\r\nError : ReadOS failed\r\n"),
              std::string::npos)
        << body;
}

// A file in which no line sets a switch is no legacy style: every setting would be decoded from 0
// and the style lose what it has. The import stops at the switches with the words its log has for
// a style without them, and the host is told them; a file saved as UTF-16 is read as such.
TEST_F(ImportTest, AFileInWhichNoLineSetsASwitchIsNoLegacyStyle) {
    std::string wide = "\xFF\xFE";
    for (const char c : std::string("OPTION-SWITCHES\r\n30      31\r\n")) wide += std::string{c, '\0'};
    writeBytes(legacy + "/hi.txt", "hi");
    struct Case {
        const char* what;
        const char* file;
        std::string content;
        const char* named;  // the file said to hold no switch; nullptr: the import runs
    };
    const Case cases[] = {
        {"a word", "Junk.opt", "hi", "Junk.opt"},
        {"an empty file", "Empty.idf", "", "Empty.idf"},
        {"a switch number without a value", "Bare.opt", "OPTION-SWITCHES\r\n21\r\n", "Bare.opt"},
        {"switch numbers outside 1 to 140", "Beyond.opt", "0  5\r\n141  5\r\n-3  5\r\n", "Beyond.opt"},
        {"values behind a comment mark", "Comment.opt", "! 30 31\r\n30 ! 31\r\n", "Comment.opt"},
        {"a file list whose switch file holds none", "List.fls", "OPTION-SWITCHES-LONG  hi.txt\r\n", "hi.txt"},
        {"the switches saved as UTF-16", "Wide.opt", wide, nullptr},
        {"one switch among words", "Few.opt", "hi\r\n30 31 \r\nthere\r\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(legacy + "/" + c.file, c.content);
        const auto target = styleNamed("Std");
        const auto controls = ObjectWalker::objectAt(target, "Drawing.Controls").object;
        const int32_t scaleBefore = controls->getProperty("IsoScale").toLong();
        auto& i = importer(legacy + "/" + c.file, target);
        const bool imported = i.Import();
        const std::string log = readBytes(logPath);
        if (!c.named) {
            EXPECT_TRUE(imported) << log;
            EXPECT_EQ(controls->getProperty("IsoScale").toLong(), 7) << log;  // digits 3 through the lookup
            continue;
        }
        const std::string reason =
            legacy + "/" + c.named + " does not contain any option switch information. The Style is invalid";
        EXPECT_FALSE(imported);
        EXPECT_NE(log.find(reason + "\r\nError : ReadOS failed\r\n"), std::string::npos) << log;
        EXPECT_EQ(i.outcome(), reason);
        EXPECT_EQ(log.find("[OS "), std::string::npos) << "no setting was decoded";
        EXPECT_EQ(controls->getProperty("IsoScale").toLong(), scaleBefore);
    }
}

// A definition-file style begins its switch block with its heading. A file without it (a note, a
// program given the extension by mistake) is no legacy style: without the check every setting
// would be decoded from switches of 0. It is refused before a setting is touched, as is one that
// cannot be read or whose block runs past its end, each with the reason.
TEST_F(ImportTest, ADefinitionFileStyleWithoutItsOptionsHeadingIsNoLegacyStyle) {
    std::string binary = std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10);
    for (int n = 0; n < 40; ++n) binary += std::string("\0\x90\xFF\n\x01\x02 3 4\r", 12);
    std::string block = "VORTAN_OPTIONS_BLOCK\r\nheader\r\n";
    for (int n = 0; n < 10; ++n) block += "1 2 3 4 5 6 7 8 9 10 11 12 13 14\r\n";
    const std::string unreadable = legacy + "/Locked.def";
    if (::geteuid() == 0) {
        // Root reads any file whatever its mode; this one fails to read at its first byte.
        std::filesystem::create_symlink("/proc/self/mem", unreadable);
    } else {
        writeBytes(unreadable, block);
        std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    }
    struct Case {
        const char* what;
        const char* file;
        std::string content;  // written unless empty
        std::string reason;   // what follows "Error processing FILE: "
    };
    const std::string noHeading = "not a legacy style file: no line of it is the VORTAN_OPTIONS_BLOCK heading";
    const Case cases[] = {
        {"a short text file", "Note.def", "hello\r\nthere\r\n", noHeading},
        {"a program given the extension", "Program.def", binary, noHeading},
        {"the other extension", "Old.dat", "FILES\r\n" + block.substr(block.find("header")), noHeading},
        {"the heading behind a comment", "Comment.def", "! VORTAN_OPTIONS_BLOCK\r\n" + block.substr(block.find("header")),
         noHeading},
        {"a switch block that runs past the end", "Short.def", "VORTAN_OPTIONS_BLOCK\r\nheader\r\n1 2 3\r\n",
         "Subscript out of range: line 4"},
        {"a file that cannot be read", "Locked.def", "", "the file cannot be read: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = legacy + "/" + c.file;
        if (!c.content.empty()) writeBytes(file, c.content);
        const auto target = styleNamed("Std");
        const auto controls = ObjectWalker::objectAt(target, "Drawing.Controls").object;
        const int32_t scaleBefore = controls->getProperty("IsoScale").toLong();
        auto& i = importer(file, target);
        EXPECT_FALSE(i.Import());
        const std::string log = readBytes(logPath);
        EXPECT_NE(log.find("\r\nError processing " + file + "\r\n" + c.reason), std::string::npos) << log;
        EXPECT_TRUE(i.outcome().starts_with("Error processing " + file + ": " + c.reason)) << i.outcome();
        EXPECT_EQ(log.find("File not found"), std::string::npos) << log;
        EXPECT_EQ(log.find("[OS "), std::string::npos) << "no setting was decoded";
        EXPECT_EQ(controls->getProperty("IsoScale").toLong(), scaleBefore);
    }
}

// Many Windows editors save UTF-8 behind a byte-order mark; every kind of legacy style is read
// behind it, so that a first line that is a switch, a keyword or a heading is still one.
TEST_F(ImportTest, EveryKindOfLegacyStyleIsReadBehindAUtf8Mark) {
    const std::string mark = "\xEF\xBB\xBF";
    std::string block = mark + "VORTAN_OPTIONS_BLOCK\r\nswitches\r\n";
    for (int line = 0; line < 10; ++line) {
        for (int n = 1; n <= 14; ++n) block += (line * 14 + n == 30 ? "31 " : "0 ");
        block += "\r\n";
    }
    block += "FILES\r\n";
    for (int line = 0; line < 15; ++line) block += "-\r\n";
    struct Case {
        const char* file;
        std::string content;
        std::map<std::string, std::string> others;
    };
    const Case cases[] = {
        {"Mark.opt", mark + "30  31\r\n", {}},
        {"Mark.fls", mark + "OPTION-SWITCHES-LONG  Mark.opl\r\n", {{"Mark.opl", mark + "30  31\r\n"}}},
        {"Mark.def", block, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeBytes(legacy + "/" + c.file, c.content);
        for (const auto& [name, content] : c.others) writeBytes(legacy + "/" + name, content);
        const auto target = styleNamed("Std");
        const auto controls = ObjectWalker::objectAt(target, "Drawing.Controls").object;
        controls->setProperty("IsoScale", Variant(int16_t{1}));
        auto& i = importer(legacy + "/" + c.file, target);
        ASSERT_TRUE(i.Import()) << readBytes(logPath);
        EXPECT_EQ(controls->getProperty("IsoScale").toLong(), 7) << readBytes(logPath);  // digits 3 through the lookup
        // The log is Windows-1252: a mark read as its three letters would stand there as its bytes.
        EXPECT_EQ(readBytes(logPath).find(mark), std::string::npos) << "no mark read as letters";
    }
}

// The import's log keeps its precondition's one line, which an earlier log may begin with; the
// host is told which file is not there. The merge's log names it too.
TEST_F(ImportTest, ALegacyFileThatIsNotThereIsNamed) {
    std::filesystem::create_directories(legacy + "/Folder.opt");
    struct Case {
        std::string file;
        std::string outcome;
    };
    const Case cases[] = {
        {legacy + "/Missing.opt", "StyleFile " + legacy + "/Missing.opt does not exist"},
        {legacy + "/Folder.opt", "StyleFile " + legacy + "/Folder.opt is not a file"},
        {legacy + "/Missing.def", "StyleFile " + legacy + "/Missing.def does not exist"},
        {"", "StyleFile not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto& i = importer(c.file);
        EXPECT_FALSE(i.Import());
        EXPECT_EQ(readBytes(logPath), "StyleFile not set\r\n");
        EXPECT_EQ(i.outcome(), c.outcome);
        EXPECT_EQ(clsImport::refusedLogPath(logPath), "") << "an earlier log";
    }
    const std::string fragment = legacy + "/Missing.xml";
    auto& merge = importer(fragment);
    EXPECT_FALSE(merge.ImportStyleFragment());
    EXPECT_EQ(merge.outcome(), "Import Style Fragment did not complete: StyleFile " + fragment + " does not exist");
    EXPECT_EQ(logBody(), "Error loading Style data from " + fragment + "\r\nStyleFile " + fragment +
                             " does not exist\r\n\r\n\r\n[" + merge.outcome() + "]\r\n");
}

// The export writes the start program's time-out after its path, and the stop-on-error choice as
// a word instead of a path: each comes back as the setting it was written from. What a line does
// not give (no time-out, no on-error line) stays as it was.
TEST_F(ImportTest, WhatTheFileListWritesBesideAPathComesBackAsItsOwnSetting) {
    writeBytes(legacy + "/start.sh", "");
    writeBytes(legacy + "/my prog 2", "");
    const std::string elsewhere = install.dir() / "bin";  // this system's, not there yet
    struct Case {
        const char* what;
        std::string lines;
        bool stopBefore;
        std::string program;
        int timeout;
        bool stop;
        int refused;
    };
    const Case cases[] = {
        {"path and time-out", "PERSONAL-VORTAN-START  start.sh 360\r\nPERSONAL-VORTAN-ON-ERROR  STOP\r\n", false,
         legacy + "/start.sh", 360, true, 0},
        {"path alone: time-out and stop-on-error stay", "PERSONAL-VORTAN-START  start.sh\r\n", true,
         legacy + "/start.sh", 5, true, 0},
        {"path alone, stop-on-error off before", "PERSONAL-VORTAN-START  start.sh\r\n", false, legacy + "/start.sh", 5,
         false, 0},
        {"a path with blanks", "PERSONAL-VORTAN-START  " + elsewhere + "/run it.sh  30\r\n", true,
         elsewhere + "/run it.sh", 30, true, 0},
        {"a file whose name ends in a number", "PERSONAL-VORTAN-START  my prog 2\r\n", false, legacy + "/my prog 2", 5,
         false, 0},
        {"a number alone is a path", "PERSONAL-VORTAN-START  360\r\n", false, legacy + "/360", 5, false, 0},
        {"a time-out the setting cannot hold", "PERSONAL-VORTAN-START  start.sh 99999\r\n", true, legacy + "/start.sh", 5,
         true, 1},
        {"another word than STOP", "PERSONAL-VORTAN-ON-ERROR  CONTINUE\r\n", true, "/before", 5, false, 0},
        {"STOP in any case", "PERSONAL-VORTAN-ON-ERROR  stop\r\n", false, "/before", 5, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(legacy + "/Std.opt", "OPTION-SWITCHES\r\n30  31\r\n" + c.lines);
        const auto target = styleNamed("Std");
        const auto programs = ObjectWalker::objectAt(target, "Supplementary.AuxiliaryPrograms").object;
        programs->setProperty("StartProgram", Variant(std::string("/before")));
        programs->setProperty("StartTimeout", Variant(int16_t{5}));
        programs->setProperty("StopOnError", Variant(c.stopBefore));
        auto& i = importer(legacy + "/Std.opt", target);
        ASSERT_TRUE(i.Import()) << readBytes(logPath);
        EXPECT_EQ(programs->getProperty("StartProgram").toString(), c.program);
        EXPECT_EQ(programs->getProperty("StartTimeout").toLong(), c.timeout);
        EXPECT_EQ(programs->getProperty("StopOnError").toBoolean(), c.stop);
        EXPECT_EQ(i.refusedLines(), c.refused) << readBytes(logPath);
        if (c.refused != 0) {
            EXPECT_NE(readBytes(logPath).find("\t*** Error setting Supplementary.AuxiliaryPrograms.StartTimeout to 99999 ( "),
                      std::string::npos)
                << readBytes(logPath);
        }
    }
}

// The message file a legacy style names is where the generator writes that style's messages,
// whatever it is called (a copied style keeps its original's): the imported style keeps its own,
// the one its report files name or, without one, the one in its own folder that the export names.
TEST_F(ImportTest, TheLegacyStylesMessageFileIsNotTakenOver) {
    struct Case {
        const char* what;
        std::string message;
        const char* own;  // the style's own message file before the import; nullptr: none
    };
    const std::string plant = install.dir() / "plant";  // this system's, not there yet
    const Case cases[] = {
        {"in the legacy style's folder", legacy + "/Messages/legacy.mes", nullptr},
        {"kept from the style it was copied from", plant + "/Userlist/Messages/Userlist.mes", nullptr},
        {"a shared one", install.dir() / "srv/messages/site.mes", nullptr},
        {"beside a message file of the style's own", plant + "/Odd/Messages/Userlist.mes", "/plant/Std/own.mes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(legacy + "/Std.opt", "OPTION-SWITCHES\r\n30  31\r\nMESSAGE  " + c.message + "\r\n");
        const auto target = styleNamed("Std");
        const auto reports = target->Supplementary()->ReportFiles();
        if (c.own) reports->Add("MESSAGE", c.own);
        ASSERT_TRUE(importer(legacy + "/Std.opt", target).Import()) << readBytes(logPath);
        ASSERT_EQ(reports->Count(), c.own ? 1 : 0);
        if (c.own) {
            EXPECT_EQ(reports->invoke("Item", {Variant(1)}).toObject()->getProperty("FilePath").toString(), c.own);
        }
        EXPECT_NE(readBytes(logPath).find("\tMessage file ( " + c.message + " ) is the legacy style's own : not taken over\r\n"),
                  std::string::npos)
            << readBytes(logPath);
    }
}

TEST_F(ImportTest, ObjectAccessWalksTheStyleAndLogsWhatItCannotFind) {
    auto& i = importer(legacy + "/a.opt");
    bool collection = true;
    EXPECT_EQ(i.GetObjectByPath("", collection), style);
    EXPECT_FALSE(collection);
    EXPECT_EQ(i.GetObjectByPath("Supplementary.DataFiles.Collection", collection), style->Supplementary()->DataFiles());
    EXPECT_TRUE(collection);
    EXPECT_EQ(i.GetObjectByPath("Drawing.NoSuchPart", collection), nullptr);

    const ObjectRef controls = i.GetObjectByPath("Drawing.Controls", collection);
    EXPECT_EQ(i.SetObjectProperty(controls, "isoscale", Variant("4")), "");
    EXPECT_EQ(controls->getProperty("IsoScale").toLong(), 4);
    EXPECT_NE(i.SetObjectProperty(controls, "NoSuchSetting", Variant("1")), "");
    // A companion value reaches the format whatever object is given.
    EXPECT_EQ(i.SetObjectProperty(style, "cutpieceenclosurels", Variant("7")), "");
    EXPECT_EQ(ObjectWalker::objectAt(style, "Drawing.Format").object->getProperty("CutPieceEnclosureLS").toString(), "7");

    const auto member = style->Supplementary()->DataFiles()->invoke("GetMemberObject").toObject();
    EXPECT_TRUE(i.AddMember(style->Supplementary()->DataFiles(), member));
    EXPECT_TRUE(i.AddMember(style->Supplementary()->DataFiles(), member));  // already there: still accepted
}

TEST_F(ImportTest, SwitchDigitsAndReverseLookupCompareWholePositions) {
    EXPECT_EQ(clsImport::GetSwitchDigits("1234", 2, 2), 3);
    EXPECT_EQ(clsImport::GetSwitchDigits("1234", 1, 3), 234);
    EXPECT_EQ(clsImport::GetSwitchDigits("1234", 0, 0), 1234);
    EXPECT_EQ(clsImport::GetSwitchDigits("5", 3, 3), 0);

    auto& i = importer(legacy + "/a.opt");
    EXPECT_EQ(i.ReverseLookup(30, "2", 2, "Drawing.Controls.IsoScale"), 7);
    EXPECT_EQ(i.ReverseLookup(30, "2", 4, "Drawing.Controls.IsoScale"), 4);   // OTHERWISE without USE
    EXPECT_EQ(i.ReverseLookup(30, "1", 2, "Drawing.Controls.IsoScale"), 2);   // "10" does not serve position 1
    EXPECT_EQ(i.ReverseLookup(30, "10", 2, "Drawing.Controls.IsoScale"), 7);
    EXPECT_EQ(i.ReverseLookup(31, "2", 2, "Drawing.Controls.IsoScale"), 2);
}

// The key is a class name and a property; a class with a two-letter prefix (MLFixedLayout for the
// object path MaterialList.FixedLayout) still finds its catalogue row.
TEST_F(ImportTest, LocaliseDecimalWritesTheLocaleSeparatorForSingleSettingsOnly) {
    auto& i = importer(legacy + "/a.opt");
    struct Case {
        const char* separator;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {",", "MLFixedLayout.TextWidth", "2,5"},
        {",", "MLFixedLayout.MLType", "2.5"},      // a text setting keeps its full stop
        {",", "MLNoSuch.Setting", "2.5"},          // no catalogue row
        {",", "ML", "2.5"},                        // nothing after the prefix
        {",", "MLx'.Text\" OR 1=1 --", "2.5"},  // quotes and operators are part of the value compared
        {".", "MLFixedLayout.TextWidth", "2.5"},
    };
    for (const auto& c : cases) {
        test::ScopedLocale locale(c.separator);
        apartment().setDecimalSeparator("");  // the separator is taken once per apartment
        EXPECT_EQ(i.LocaliseDecimal(c.key, Variant(std::string("2.5"))), c.expected) << c.key << " with " << c.separator;
    }
    test::ScopedLocale comma(",");
    apartment().setDecimalSeparator("");
    EXPECT_EQ(i.LocaliseDecimal("MLFixedLayout.TextWidth", Variant(std::string("1.25.3"))), "1,25,3");  // every full stop
}

// The key without its prefix may stand anywhere in a catalogue name, even inside a part of it
// ("SubQtext.Qheight" holds "Qtext.Qheight"), and the first such name in catalogue order decides.
class DecimalKeyTest : public test::ImportTestBase {
protected:
    DecimalKeyTest()
        : ImportTestBase(test::insertSql({.AttributeName = "Aa.Qzone.QwidthX", .DataType = "String"}) +
                             test::insertSql({.AttributeName = "Bb.Qzone.Qwidth", .DataType = "Single"}) +
                             test::insertSql({.AttributeName = "Frame.SubQtext.Qheight", .DataType = "Single"}) +
                             test::insertSql({.AttributeName = "Qlayout.Qsize", .DataType = "Single"}) +
                             test::insertSql({.AttributeName = "Qlayout.Qsizes.Name", .DataType = "String"}),
                         kKeywordMap) {}
};

TEST_F(DecimalKeyTest, LocaliseDecimalTakesTheFirstCatalogueNameThatHoldsTheKey) {
    auto& i = importer(legacy + "/a.opt");
    test::ScopedLocale comma(",");
    apartment().setDecimalSeparator("");
    const std::pair<const char*, const char*> cases[] = {
        {"XXQzone.Qwidth", "2.5"},     // the text setting comes first
        {"XXQtext.Qheight", "2,5"},    // inside a part
        {"XXQlayout.Qsize", "2,5"},    // a name's first part
        {"XXQlayout.Qsizes", "2.5"},   // the longer part only
        {"XXQzone.Qwid", "2.5"},       // the first of the names that hold it
        {"XXQheight", "2,5"},          // no full stop: the first name that holds it
        {"XXQnone.Qsize", "2.5"},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(i.LocaliseDecimal(key, Variant(std::string("2.5"))), expected) << key;
}

// A leading "/" is the generator's old mark of a name in the legacy style's folder, and begins an
// absolute path on this system: it stays where the value names something that exists, or names
// nothing in the legacy folder while its first folder is one of this system's (a folder the
// generator creates when it runs); otherwise one "/" goes.
TEST_F(ImportTest, LegacyLinesKeepThePathsAsWritten) {
    writeBytes(legacy + "/defs/y.ddf", "");
    writeBytes(legacy + "/x.ddf", "");
    const std::string elsewhere = install.dir() / "plant";  // this system's, not there yet
    struct Case {
        std::string line;
        const char* keyword;
        std::string value;
    };
    const Case cases[] = {
        {"repeat-file  plots/Repeat.txt ! a comment", "REPEAT-FILE", "plots/Repeat.txt"},
        {"/DRAWINGS /Out", "DRAWINGS", "Out"},
        {"DRAWING-DEFINITION /defs/y.ddf", "DRAWING-DEFINITION", "defs/y.ddf"},
        {"DRAWING-DEFINITION " + legacy + "/x.ddf", "DRAWING-DEFINITION", legacy + "/x.ddf"},
        {"DRAWINGS   " + elsewhere + "/Std/Drawings/", "DRAWINGS", elsewhere + "/Std/Drawings/"},
        {"DRAWINGS   /no-such-top-folder-of-kestrium/Std/Drawings/", "DRAWINGS", "no-such-top-folder-of-kestrium/Std/Drawings/"},
        {"DRAWINGS //Out", "DRAWINGS", "/Out"},
        {"\tFONT-FILE", "FONT-FILE", ""},
        {"! only a comment", "", ""},
    };
    for (const auto& c : cases) {
        const auto [keyword, value] = clsImport::SplitLine(c.line, legacy);
        EXPECT_EQ(keyword, c.keyword) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
    EXPECT_EQ(clsImport::ResolvePath("/base/style", "sub/File.txt"), "/base/style/sub/File.txt");
    EXPECT_EQ(clsImport::ResolvePath("/base/style", "..\\Other\\"), "/base/Other/");
    EXPECT_EQ(clsImport::ResolvePath("/base/style", "/abs/x.txt"), "/abs/x.txt");
    EXPECT_EQ(clsImport::GetQuotedText("x = '  name.ddf ' rest"), "name.ddf");
    EXPECT_EQ(clsImport::GetQuotedText("x = ''"), "");
}

// A small option-switch style: the switches stand in the file itself, beside the file keywords.
constexpr const char* kOptFixture =
    "! Legacy option-switch style written for this test\r\n"
    "OPTION-SWITCHES\r\n"
    "30      31     ! overwrite on (pos 1), iso scale 3 (pos 2)\r\n"
    "DRAWINGS  output/plots/\r\n"
    "REPEAT-FILE  OUTPUT/REPORTS/Repeat.txt\r\n"
    "-133 Keep\\As\\Written\r\n"
    "UNKNOWN-KEYWORD whatever\r\n";

// The format fills switch 73 itself (the part-number spaces and shape of the first kind of
// additional enclosure in digits 1-2 and 5, of the second kind in digits 3-4, the weld enclosure's
// spaces in digits 6-7); the import reads them back from there, and digits of 0 change nothing.
TEST_F(ImportTest, AdditionalEnclosuresComeBackFromTheDigitsTheFormatFills) {
    struct Case {
        const char* switch73;
        const char* style;
        int spaces;
        bool weldEnclosure;
        int weldSpaces;
    };
    for (const Case& c : {Case{"1010009", "TYPE1 ROUND", 9, true, 10}, Case{"20007", "TYPE1 DIAMOND", 7, false, 0},
                          Case{"1200", "TYPE2", 12, false, 0}, Case{"0", "", 0, false, 0}}) {
        SCOPED_TRACE(c.switch73);
        writeBytes(legacy + "/Std.opt", std::string("OPTION-SWITCHES\r\n73  ") + c.switch73 + "\r\n");
        const auto target = styleNamed("Std");
        ASSERT_TRUE(importer(legacy + "/Std.opt", target).Import()) << readBytes(logPath);
        const auto format = ObjectWalker::objectAt(target, "Drawing.Format").object;
        EXPECT_EQ(format->getProperty("AdditionalEnclosureStyle").toString(), c.style);
        EXPECT_EQ(format->getProperty("PartNoSpaces").toLong(), c.spaces);
        EXPECT_EQ(format->getProperty("PartNoVisible").toBoolean(), c.spaces != 0);
        EXPECT_EQ(format->getProperty("AdditionalWeldEnclosure").toBoolean(), c.weldEnclosure);
        EXPECT_EQ(format->getProperty("AdditionalWeldEnclSpaces").toLong(), c.weldSpaces);
    }
}

TEST_F(ImportTest, OptionSwitchStyleImportsItsSettingsFilesAndLog) {
    globalCheck()->setValidationEnabled(true);
    writeBytes(legacy + "/Std.opt", kOptFixture);
    std::vector<std::string> progress;
    auto& i = importer(legacy + "/Std.opt");
    i.setProgress([&](const std::string& text) { progress.push_back(text); });
    ASSERT_TRUE(i.Import()) << readBytes(logPath);
    EXPECT_TRUE(globalCheck()->ValidationEnabled());

    const auto controls = ObjectWalker::objectAt(style, "Drawing.Controls").object;
    EXPECT_EQ(controls->getProperty("IsoScale").toLong(), 7);  // digits 3 through the lookup
    EXPECT_TRUE(controls->getProperty("OverwritePlotFile").toBoolean());
    EXPECT_EQ(controls->getProperty("PlotFilePath").toString(), "$STYLE$\\Drawings\\");
    const auto reports = style->Supplementary()->ReportFiles();
    ASSERT_EQ(reports->Count(), 1);
    EXPECT_EQ(reports->invoke("Item", {Variant(1)}).toObject()->getProperty("FilePath").toString(),
              "$STYLE$\\Reports\\Repeat.txt");

    const std::string file = legacy + "/Std.opt";
    EXPECT_EQ(logBody(), "\r\n"
                         " +++ Reading " + file + " +++\r\n"
                         "\tPath modified : " + legacy + "/output/plots/ to : $STYLE$\\Drawings\\\r\n"
                         "\tDrawing.Controls.PlotFilePath set to $STYLE$\\Drawings\\\r\n"
                         "\tPath modified : " + legacy + "/OUTPUT/REPORTS/Repeat.txt to : $STYLE$\\Reports\\Repeat.txt\r\n"
                         "\tAdded REPEAT-FILE ( $STYLE$\\Reports\\Repeat.txt ) to ReportFiles\r\n"
                         "\r\n"
                         " +++ Reading Option Switches +++\r\n"
                         "\t[OS 30 pos 1 = 1 ] Drawing.Controls.OverwritePlotFile set to True\r\n"
                         "\t[OS 30 pos 2 = 3 ] Drawing.Controls.IsoScale set to 7\r\n"
                         "\r\n"
                         "\t==== Post Processing Option Switch related values ====\r\n"
                         "\t[OS 53 pos 1 = 0 ]\r\n"
                         "\t[OS 53 pos 4 = 0 ]\r\n"
                         "\t[OS 54 pos 1 = 0 ]\r\n"
                         "\tDrawing.Welds.WeldTypes = \r\n"
                         "\tDrawing.Welds.ShowWelds = True\r\n"
                         "\tDrawing.Welds.ShowWeldNumbers = True\r\n"
                         "\r\n"
                         "\t==== Option Switch comparison ====\r\n"
                         "\t(Style settings are imported then exported to new options file)\r\n"
                         "\r\n"
                         "\t[OS 25] : In = 0 Out = 20\r\n"
                         "\t[OS 30] : In = 31 Out = 71\r\n"
                         "\t[OS 40] : In = 0 Out = 2\r\n"
                         "\t[OS 42] : In = 0 Out = 3\r\n"
                         "\t[OS 65] : In = 0 Out = 3\r\n"
                         "\t[OS 138] : In = 0 Out = 1000\r\n"
                         "\r\n"
                         " +++ Reading Drawing Definition File +++\r\n"
                         "No DDF specified in " + file + "\r\n"
                         "\r\n"
                         " +++ Reading Material List Definition File +++\r\n"
                         "No MLD specified in " + file + "\r\n"
                         "\r\n"
                         " +++ Reading Welding Definition File +++\r\n"
                         "No WDF specified in " + file + "\r\n"
                         "\r\n"
                         " +++ Reading Alternative Text Data +++\r\n"
                         "\r\n"
                         " +++ Reading Frame Text Positioning Data +++\r\n"
                         "\r\n"
                         "[Import completed]\r\n");
    EXPECT_TRUE(fs::fileExists(clsImport::PrivateFolder() + "/Style.xml"));
    struct stat info {};
    ASSERT_EQ(::stat(clsImport::PrivateFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(progress.empty());
}

// The generator reads the option-switch file beside the style file: it changes only when the style
// file takes the imported settings, never by the import itself, a save that is refused or an
// import that is read over. (An import whose later step fails is saved by no host: see the
// host's tests.)
TEST_F(ImportTest, OptionSwitchFileIsWrittenOnlyWhenTheImportedStyleIsSaved) {
    const std::string opl = styleFolder("Std") + "/Std.opl";
    writeBytes(opl, "earlier switches");
    writeBytes(legacy + "/Std.opt", kOptFixture);
    std::string name;

    ASSERT_TRUE(importer(legacy + "/Std.opt").Import()) << readBytes(logPath);
    EXPECT_EQ(readBytes(opl), "earlier switches") << "the import itself writes no generator file";

    // The save is refused because someone else saved the style meanwhile: still nothing.
    const std::string theirs = readBytes(stylePath("Std")) + "\n";
    writeBytes(stylePath("Std"), theirs);
    EXPECT_THROW(style->WriteStyle(name), ComError);
    EXPECT_EQ(readBytes(stylePath("Std")), theirs);
    EXPECT_EQ(readBytes(opl), "earlier switches");

    // Reading the style again drops what the import did, its switch file with it.
    style->ReadStyle();
    style->WriteStyle(name);
    EXPECT_EQ(readBytes(opl), "earlier switches");

    // The saved import writes the switches the saved style gives (switch 30: 71, as compared).
    ASSERT_TRUE(importer(legacy + "/Std.opt").Import()) << readBytes(logPath);
    style->WriteStyle(name);
    EXPECT_NE(readBytes(opl).find("71"), std::string::npos) << readBytes(opl);
    EXPECT_EQ(state(), kExportPending) << "the saved file still asks for an export";
}

TEST_F(ImportTest, TemplateNeverReplacesTheStyleFileOrItsGeneratorFiles) {
    writeBytes(install.dataFolder() + "/ImportSettings.xml",
               R"(<M><FILES><KEYWORD IDF="OPTION-SWITCHES" PCF="OPTION-SWITCHES-LONG"/>
                  <KEYWORD IDF="-128" PCF="DRAWING-FRAME" MAPTO="Drawing.Controls.PlotFilePath"/></FILES></M>)");
    const std::string before = readBytes(stylePath("Std"));
    const auto controls = ObjectWalker::objectAt(style, "Drawing.Controls").object;
    const std::string plotPath = controls->getProperty("PlotFilePath").toString();
    writeBytes(legacy + "/Std.xml", "<not-a-style/>");
    writeBytes(legacy + "/Std.opt", "-128 Std.xml\r\n1 0\r\n");
    EXPECT_TRUE(importer(legacy + "/Std.opt").Import());
    EXPECT_EQ(readBytes(stylePath("Std")), before);
    // Not a template at all: neither copied over the style file nor pointed at.
    EXPECT_NE(logBody().find("\tDrawing Frame ( " + legacy + "/Std.xml ) not copied: its extension is not that of a "
                             "template format of the catalogue; template left as it was"),
              std::string::npos)
        << logBody();
    EXPECT_EQ(controls->getProperty("PlotFilePath").toString(), plotPath);

    writeBytes(legacy + "/Frame.dwg", "frame");
    writeBytes(legacy + "/Std.opt", "-128 " + legacy + "/Frame.dwg\r\n1 0\r\n");
    EXPECT_TRUE(importer(legacy + "/Std.opt").Import());
    EXPECT_FALSE(fs::fileExists(styleFolder("Std") + "/Frame.dwg")) << "the template lands with the save";
    std::string name;
    style->WriteStyle(name);
    ASSERT_TRUE(fs::fileExists(styleFolder("Std") + "/Frame.dwg")) << logBody();
    EXPECT_EQ(readBytes(styleFolder("Std") + "/Frame.dwg"), "frame");
    EXPECT_EQ(ObjectWalker::objectAt(style, "Drawing.Controls").object->getProperty("PlotFilePath").toString(),
              "$STYLE$\\Frame.dwg");
}

constexpr const char* kFragment = R"(<StyleFragment>
  <Properties Drawing.Controls.IsoScale="5" Drawing.NoSuchPart.X="1" ExportBehaviour="NEVER EXPORT"/>
  <Collections>
    <Collection Object="Supplementary.DataFiles">
      <Member FileType="FONT-FILE" FilePath="/fonts/a.fif"/>
      <Member FileType="PIPELINE-ATTRIBUTE-FILE" FilePath="/data/p.att"/>
    </Collection>
    <Collection/>
  </Collections>
</StyleFragment>)";

TEST_F(ImportTest, FragmentSetsPropertiesAndReplacesCollections) {
    globalCheck()->setValidationEnabled(true);
    style->Supplementary()->DataFiles()->Add("OLD-FILE", "/old");
    writeBytes(legacy + "/f.xml", kFragment);
    // The unknown object and the nameless collection are refused lines; the rest is applied.
    EXPECT_TRUE(importer(legacy + "/f.xml").ImportStyleFragment());
    EXPECT_EQ(imp->refusedLines(), 2);
    EXPECT_EQ(imp->outcome(), "Import Style Fragment complete with 2 refused lines");
    EXPECT_TRUE(globalCheck()->ValidationEnabled());
    EXPECT_EQ(ObjectWalker::objectAt(style, "Drawing.Controls").object->getProperty("IsoScale").toLong(), 5);
    EXPECT_EQ(style->ExportBehaviour(), "NEVER EXPORT");
    EXPECT_EQ(style->Supplementary()->DataFiles()->Count(), 2);
    EXPECT_EQ(logBody(), "\r\n[Setting Properties]\r\n"
                         "Object [Drawing.Controls] Property [IsoScale] set to '5'\r\n"
                         "*** Error getting object Drawing.NoSuchPart\r\n"
                         "Object [Drawing.NoSuchPart] Property [X] not changed\r\n"
                         "Object [] Property [ExportBehaviour] set to 'NEVER EXPORT'\r\n"
                         "[Property Setting completed]\r\n"
                         "\r\n[Importing Collections]\r\n"
                         "Importing collection Supplementary.DataFiles\r\n"
                         "Existing members removed\r\n"
                         "New VORTANFile added with properties FileType=FONT-FILE FilePath=/fonts/a.fif\r\n"
                         "New VORTANFile added with properties FileType=PIPELINE-ATTRIBUTE-FILE FilePath=/data/p.att\r\n"
                         "Unexpected error in ImportCollection\r\nCollection Name not defined\r\n"
                         "\r\n[Collection Import Completed]\r\n"
                         "\r\n[Import Style Fragment complete with 2 refused lines]\r\n");
}

// Memory that runs out in the middle of an import or a merge (played by the progress report of a
// step, which runs inside it) ends the call with its own error line, "Out of memory", as the log's
// last line and the outcome; nothing of the style's folder changes.
TEST_F(ImportTest, MemoryThatRunsOutEndsAnImportOrAMergeWithItsOwnError) {
    struct Case {
        const char* name;
        bool fragment;
        const char* failingStep;
    };
    const Case cases[] = {
        {"import, at the style file", false, "Style file: reading"},
        {"import, at the drawing definition", false, "Drawing definition: reading"},
        {"import, at the positioned texts", false, "Positioned texts: reading"},
        {"merge, at the properties", true, "Properties: setting"},
        {"merge, at the collections", true, "Collections: replacing"},
    };
    writeBytes(legacy + "/Std.opt", kOptFixture);
    writeBytes(legacy + "/f.xml", kFragment);
    const auto before = test::treeSnapshot(styleFolder("Std"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& i = importer(legacy + (c.fragment ? "/f.xml" : "/Std.opt"));
        i.setProgress([&](const std::string& text) {
            if (text == c.failingStep) throw std::bad_alloc();
        });
        EXPECT_FALSE(c.fragment ? i.ImportStyleFragment() : i.Import());
        EXPECT_EQ(i.outcome(), "Error : Out of memory");
        EXPECT_TRUE(readBytes(logPath).ends_with("\r\nError : Out of memory\r\n")) << readBytes(logPath);
        EXPECT_EQ(test::treeSnapshot(styleFolder("Std")), before);
    }
}

TEST_F(ImportTest, FragmentMemberThatFailsKeepsTheCollection) {
    style->Supplementary()->DataFiles()->Add("OLD-FILE", "/old");
    const int32_t before = style->Supplementary()->DataFiles()->Count();
    writeBytes(legacy + "/f.xml", R"(<StyleFragment><Collections><Collection Object="Supplementary.DataFiles">
        <Member FileType="NEW" FilePath="/new"/><Member NoSuchProperty="1"/></Collection></Collections></StyleFragment>)");
    EXPECT_TRUE(importer(legacy + "/f.xml").ImportStyleFragment());
    EXPECT_EQ(imp->refusedLines(), 1);
    ASSERT_EQ(style->Supplementary()->DataFiles()->Count(), before);
    EXPECT_NE(logBody().find("Collection Supplementary.DataFiles kept as it was: member 2 could not be built"),
              std::string::npos);
}

// The companion values are set by the importer's own steps only; a fragment names public
// properties.
TEST_F(ImportTest, FragmentCannotSetTheHiddenCompanionValues) {
    const auto format = ObjectWalker::objectAt(style, "Drawing.Format").object;
    const std::string before = format->getProperty("CutPieceEnclosureLS").toString();
    writeBytes(legacy + "/f.xml", R"(<StyleFragment><Properties Drawing.Format.CutPieceEnclosureLS="CIRCLE"/></StyleFragment>)");
    EXPECT_TRUE(importer(legacy + "/f.xml").ImportStyleFragment());
    EXPECT_EQ(format->getProperty("CutPieceEnclosureLS").toString(), before);
    EXPECT_NE(logBody().find("Object [Drawing.Format] Property [CutPieceEnclosureLS] not changed\r\n"), std::string::npos)
        << logBody();
}

// A member that every setter took but the collection refuses (a definition of a kind the
// catalogue does not list) gives the collection its earlier members back.
TEST_F(ImportTest, CollectionThatRefusesANewMemberGetsItsEarlierMembersBack) {
    const auto merge = [&](const std::string& members) {
        writeBytes(legacy + "/f.xml", "<StyleFragment><Collections><Collection Object=\"Drawing.Definitions\">" + members +
                                          "</Collection></Collections></StyleFragment>");
        return importer(legacy + "/f.xml").ImportStyleFragment();
    };
    ASSERT_TRUE(merge(R"(<Member AppliesTo="PIPE" DScale="40"/>)"));
    const auto definitions = ObjectWalker::objectAt(style, "Drawing.Definitions").object;
    ASSERT_EQ(definitions->invoke("Count").toLong(), 1) << logBody();

    EXPECT_TRUE(merge(R"(<Member AppliesTo="PIPE" DScale="60"/><Member AppliesTo="NOT-LISTED" DScale="70"/>)"));
    EXPECT_EQ(imp->refusedLines(), 1);
    ASSERT_EQ(definitions->invoke("Count").toLong(), 1);
    EXPECT_EQ(definitions->invoke("Item", {Variant(1)}).toObject()->getProperty("DScale").toDouble(), 40);
    const std::string body = logBody();
    EXPECT_NE(body.find("New Definition added with properties AppliesTo=PIPE DScale=60\r\n"
                        "Error adding new Member to Definitions collection : "),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("\r\nCollection Drawing.Definitions restored to its earlier members\r\n"), std::string::npos) << body;
}

// A fragment may name more title texts than the title block holds: the collection refuses the
// first one past the limit, saying so in the log, and keeps the texts it had.
TEST_F(ImportTest, FragmentWithMoreTitleTextsThanTheFileHoldsLeavesTheListAsItWas) {
    style->Supplementary()->TitleTexts()->Add("Kept");
    std::string members;
    for (int i = 1; i <= 10000; ++i) members += "<Member TText=\"T" + std::to_string(i) + "\"/>";
    writeBytes(legacy + "/f.xml", "<StyleFragment><Collections><Collection Object=\"Supplementary.TitleTexts\">" +
                                      members + "</Collection></Collections></StyleFragment>");
    // The collection kept as it was is a refused line; the merge itself ran.
    EXPECT_TRUE(importer(legacy + "/f.xml").ImportStyleFragment());
    EXPECT_EQ(imp->refusedLines(), 1);
    auto titles = style->Supplementary()->TitleTexts();
    ASSERT_EQ(titles->Count(), 1);
    EXPECT_EQ(titles->Item(Variant(int32_t(1)))->get<std::string>("TText"), "Kept");
    const std::string body = logBody();
    EXPECT_NE(body.find("New TitleText added with properties TText=T39\r\n"
                        "Error adding new Member to TitleTexts collection : Subscript out of range: 39 title texts "
                        "already; the .tib file holds at most 39\r\n"),
              std::string::npos)
        << body.substr(0, 2000);
}

TEST_F(ImportTest, FragmentErrorsAndTheTemplateCoupling) {
    writeBytes(legacy + "/bad.xml", "<StyleFragment>");
    EXPECT_FALSE(importer(legacy + "/bad.xml").ImportStyleFragment());
    EXPECT_EQ(logBody().rfind("Error loading Style data from " + legacy + "/bad.xml\r\n", 0), 0u);
    writeBytes(legacy + "/other.xml", "<Other/>");
    EXPECT_FALSE(importer(legacy + "/other.xml").ImportStyleFragment());
    EXPECT_EQ(logBody(), "Error : " + legacy + "/other.xml is not a Style Fragment file\r\nImport aborted\r\n"
                         "\r\n[Import Style Fragment did not complete: " + legacy + "/other.xml is not a Style Fragment file]\r\n");
    EXPECT_EQ(imp->outcome(), "Import Style Fragment did not complete: " + legacy + "/other.xml is not a Style Fragment file");

    // Nobody asked for a template's fragment: it may not change how the style is exported.
    writeBytes(legacy + "/f.xml", kFragment);
    style->setExportBehaviour("EXPORT WHEN CHANGED");
    EXPECT_TRUE(clsImport::ImportTemplateFragment(style, legacy + "/f.xml"));
    EXPECT_EQ(style->ExportBehaviour(), "EXPORT WHEN CHANGED");
    const std::string log = readBytes(clsImport::PrivateFolder() + "/ImportTemplateFileFragment.log");
    EXPECT_NE(log.find("Object [] Property [ExportBehaviour] not changed (a template fragment may not set it)"),
              std::string::npos);
}

// A fresh style appends to its material summary; a legacy style that names the file without
// "-APPEND" writes it afresh, and so does the imported style: its entry is the plain one.
class ImportAppendModeTest : public test::ImportTestBase {
protected:
    ImportAppendModeTest()
        : ImportTestBase("INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile, DataFile, ReportFile) VALUES "
                         "('MaterialList.SummaryFile', 'MATERIAL-CONTROL-FILE', 0, 0, 1), "
                         "('MaterialList.SummaryFile', 'MATERIAL-CONTROL-FILE-APPEND', 1, 0, 1);",
                         R"(<IMPORT-SETTINGS><FILES>
                              <KEYWORD IDF="OPTION-SWITCHES" PCF="OPTION-SWITCHES-LONG"/>
                              <KEYWORD IDF="MATERIAL-CONTROL-FILE" PCF="MATERIAL-CONTROL-FILE" MAPTO="MaterialList.SummaryFile.Path"/>
                              <KEYWORD IDF="MATERIAL-CONTROL-FILE-APPEND" PCF="MATERIAL-CONTROL-FILE-APPEND" MAPTO="MaterialList.SummaryFile.Path"/>
                            </FILES><SWITCH-REVERSE-LOOKUP/></IMPORT-SETTINGS>)") {}
};

TEST_F(ImportAppendModeTest, TheFileListKeywordSetsTheAppendModeEitherWay) {
    for (const auto& [keyword, appends] : {std::pair{"MATERIAL-CONTROL-FILE", false}, {"MATERIAL-CONTROL-FILE-APPEND", true}}) {
        SCOPED_TRACE(keyword);
        const auto summary = ObjectWalker::objectAt(style, "MaterialList.SummaryFile").object;
        summary->setProperty("Append", Variant(!appends));
        const std::string report = install.dir() / "reports/material.txt";
        writeBytes(legacy + "/Std.opt", std::string("OPTION-SWITCHES\r\n1      0\r\n") + keyword + "  " + report + "\r\n");
        ASSERT_TRUE(importer(legacy + "/Std.opt").Import()) << readBytes(logPath);
        EXPECT_EQ(summary->getProperty("Append").toBoolean(), appends);
        EXPECT_EQ(summary->getProperty("Path").toString(), report);
        EXPECT_TRUE(summary->getProperty("Enabled").toBoolean());
        const auto reports = style->Supplementary()->ReportFiles();
        ASSERT_EQ(reports->Count(), 1);
        EXPECT_EQ(reports->invoke("Item", {Variant(1)}).toObject()->getProperty("FileType").toString(), keyword);
        EXPECT_NE(logBody().find(std::string("\tMaterialList.SummaryFile.Append set to ") + (appends ? "True" : "False")),
                  std::string::npos)
            << logBody();
    }
}

}  // namespace
}  // namespace kestrium
