// What a person at a shell is told when a command is refused or a word is wrong, as he sees it
// through the host: each refusal names the path and the cause after the library's own text, every
// number in the one documented form, a mistyped name in one clear line, the mistyped word itself,
// and an export says what its file list leaves out.
#include "cli/HostRunner.h"
#include "kestrium/platform/Text.h"
#include "repository/StyleFixture.h"
#include "support/TestInstall.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace kestrium {
namespace {

namespace stdfs = std::filesystem;
using test::readBytes;
using test::writeBytes;

// The user a refusal for want of write access is shown to where the tests run as root, whom no
// folder's bits refuse: he owns the whole installation, as the user running the tests would.
constexpr uid_t kBoundUser = 65534;

const std::string kRefusedStyle =
    R"(<STYLE StyleState="0" StyleType="SPOOL" ExportBehaviour="ALWAYS EXPORT"><DRAWING Visible="True">)"
    R"(<CONTROLS IsoScale="100"/></DRAWING>)" + std::string(test::kMinimalSupplementary) + "</STYLE>";

class RefusalMessagesTest : public ::testing::Test {
protected:
    RefusalMessagesTest() {
        install.writeCatalogue(test::insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer",
                                                .MinValue = 1, .MaxValue = 1000}) +
                               "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
                               "('Style.OptionSwitchesLong', 'OPTION-SWITCHES-LONG', 0), "
                               "('Style.DrawingDefinition', 'DRAWING-DEFINITION', 0), "
                               "('Style.PositionedText', 'POSITIONED-TEXT', 0);");
        test::addDirectoryWithOneStyle("Sample", iso(), kRefusedStyle);
    }

    std::string iso() const { return install.dir() / "iso"; }
    std::string styleFolder() const { return iso() + "/ref/Standard"; }
    std::string listFile() const { return install.appDataFolder() + "/IsoDirList.xml"; }

    // Runs the command as a user whom the bits of the installation's files and folders bind: this
    // user, or, for root, a user who owns the installation.
    test::TestInstall::HostRun runBound(const std::vector<std::string>& arguments) const {
        if (::geteuid() != 0) return test::runCommand(arguments);
        const std::string scratch = install.dir() / "scratch";
        stdfs::create_directories(scratch);
        for (const auto& entry : stdfs::recursive_directory_iterator(install.dir().path()))
            EXPECT_EQ(::lchown(entry.path().c_str(), kBoundUser, kBoundUser), 0) << entry.path();
        EXPECT_EQ(::lchown(install.dir().path().c_str(), kBoundUser, kBoundUser), 0);
        return test::runCommandAs(kBoundUser, arguments, scratch);
    }

    test::TestInstall install;
};

// Each refusal: what to make read-only, missing or unreadable, the command, and the whole of
// standard error: the library's number (0x80040000 plus the message number, also for the two
// messages the object model raises with the bare number), its source and text, and then the line
// that names the path and the cause. Nothing is changed by the refused command.
TEST_F(RefusalMessagesTest, EachRefusalNamesThePathAndTheCause) {
    const std::string denied = " does not let this user make files in it: Permission denied.\n";
    const std::string styleFile = styleFolder() + "/Standard.xml";
    const std::string plainFile = install.dir() / "plain";
    writeBytes(plainFile, "not a folder");
    const std::string locked = install.dir() / "locked";
    stdfs::create_directories(locked);
    const std::string lockFile = styleFile + ".lock";
    struct Case {
        const char* what;
        std::string readOnly;  // made read-only for the command, then writable again ("": nothing)
        std::vector<std::string> arguments;
        std::string err;
        std::string spoilt = {};  // a file given `content` for the command, then restored
        std::string content = {};
    };
    const std::string projectList = iso() + "/ProjectList.xml";
    const std::string startUp = "Error 0x80045681 (Kestrium)\nError creating Kestrium\n";
    const Case cases[] = {
        {"a set in a read-only style folder, its file writable", styleFolder(),
         {"set", "Sample/Refinery/Standard", "Drawing.Controls.IsoScale", "200"},
         "Error 0x80045680 (Kestrium.Style)\nNo write access to style xml file\nThe folder " + styleFolder() + denied},
        {"a set of a read-only style file", styleFile,
         {"set", "Sample/Refinery/Standard", "Drawing.Controls.IsoScale", "200"},
         "Error 0x80045680 (Kestrium.Style)\nNo write access to style xml file\nThe file " + styleFile +
             " is read-only.\n"},
        {"a copy of a style in a read-only project folder", iso() + "/ref",
         {"styles", "copy", "Sample/Refinery/Standard", "Copy"},
         "Error 0x8004562B (Kestrium.Styles)\nNo write access to ProjectList.xml file\nThe folder " + iso() +
             "/ref does not let this user make files in it: Permission denied. So the project Refinery is "
             "read-only.\n"},
        {"a directory added with a read-only application-data folder", install.appDataFolder(),
         {"dirs", "add", "Yard", install.dir() / "yard"},
         "Error 0x8004561F (Kestrium.IsometricDirs)\nNo write access to IsoDirList.xml file\nThe folder " +
             install.appDataFolder() + denied},
        {"a directory added with a read-only directory list", listFile(),
         {"dirs", "add", "Yard", install.dir() / "yard"},
         "Error 0x8004561F (Kestrium.IsometricDirs)\nNo write access to IsoDirList.xml file\nThe file " + listFile() +
             " is read-only.\n"},
        {"a directory whose parent folder does not exist", "",
         {"dirs", "add", "Draft", install.dir() / "srv/iso/draft"},
         "Error 0x80045618 (Kestrium.IsometricDirs)\nPath to Isometric Directory invalid or inaccessible\nIts parent "
         "folder " + install.dir() / "srv/iso" + " does not exist (its first missing level is " +
             install.dir() / "srv" + "); make it first, or name a folder whose parent exists.\n"},
        {"a directory whose folder's parent may not be written", locked,
         {"dirs", "add", "Yard", locked + "/iso"},
         "Error 0x00000046 (Kestrium)\nPermission denied: " + locked + "/iso\nThe folder " + locked + denied},
        {"a copy of a style in a read-only style folder, which its lock is made in", styleFolder(),
         {"styles", "copy", "Sample/Refinery/Standard", "Copy"},
         "Error 0x00000046 (Kestrium)\nPermission denied: " + lockFile + "\nThe copy takes the lock of the style it "
         "copies (" + lockFile + "), so that no change of that style runs meanwhile. The folder " + styleFolder() +
             denied},
        {"a directory whose parent is a file", "",
         {"dirs", "add", "Draft", plainFile + "/draft"},
         "Error 0x80045618 (Kestrium.IsometricDirs)\nPath to Isometric Directory invalid or inaccessible\nIts parent " +
             plainFile + " is a file, not a folder.\n"},
        {"an empty style file", "",
         {"get", "Sample/Refinery/Standard", "Drawing.Controls.IsoScale"},
         "Error 0x80045654 (Kestrium.Style)\nStyle Database Invalid\n[" + styleFile + "]\nNo document element found, "
         "line 1\nThe file " + styleFile + " is empty.\n",
         styleFile, ""},
        {"a style file that is not XML", "",
         {"style", "Sample/Refinery/Standard"},
         "Error 0x80045654 (Kestrium.Style)\nStyle Database Invalid\n[" + styleFile + "]\nNo document element found, "
         "line 2\nThe file " + styleFile + " is not XML: it begins with \"root:x:0:0:root:/root:/b\".\n",
         styleFile, "root:x:0:0:root:/root:/bin/bash\n"},
        {"an empty project list", "",
         {"styles", "Sample/Refinery"},
         startUp + "Isometric Directory corrupted\nError parsing ProjectList.xml file[" + projectList +
             "]\nNo document element found\nThe file " + projectList + " is empty.\n",
         projectList, ""},
        {"a directory list that is not XML", "",
         {"dirs"},
         startUp + "Error parsing IsoDirList.xml file\nNo document element found\nThe file " + listFile() +
             " is not XML: it begins with \"hello\".\n",
         listFile(), "hello\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string styleBefore = readBytes(styleFile);
        const std::string listBefore = readBytes(listFile());
        const std::string spoiltBefore = c.spoilt.empty() ? "" : readBytes(c.spoilt);
        if (!c.spoilt.empty()) writeBytes(c.spoilt, c.content);
        if (!c.readOnly.empty()) stdfs::permissions(c.readOnly, stdfs::perms::owner_write, stdfs::perm_options::remove);
        const auto run = runBound(c.arguments);
        if (!c.readOnly.empty()) stdfs::permissions(c.readOnly, stdfs::perms::owner_write, stdfs::perm_options::add);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(run.err, c.err);
        if (!c.spoilt.empty()) {
            EXPECT_EQ(readBytes(c.spoilt), c.content);
            writeBytes(c.spoilt, spoiltBefore);
        }
        EXPECT_EQ(readBytes(styleFile), styleBefore);
        EXPECT_EQ(readBytes(listFile()), listBefore);
        EXPECT_FALSE(stdfs::exists(iso() + "/ref/Copy"));
        EXPECT_FALSE(stdfs::exists(install.dir() / "yard"));
        EXPECT_FALSE(stdfs::exists(locked + "/iso"));
    }
}

// A style whose own file is gone, or stands as a folder, is told with the file's path and what
// stands there.
TEST_F(RefusalMessagesTest, AStyleFileThatIsGoneOrAFolderIsNamed) {
    const std::string styleFile = styleFolder() + "/Standard.xml";
    const std::string invalid = "Error 0x80045654 (Kestrium.Style)\nStyle Database Invalid\n[" + styleFile + "]\n";
    const std::string kept = readBytes(styleFile);
    stdfs::remove(styleFile);
    auto run = test::runCommand({"style", "Sample/Refinery/Standard"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, invalid + "The style file is missing.\n");
    stdfs::create_directory(styleFile);
    run = test::runCommand({"get", "Sample/Refinery/Standard", "Drawing.Controls.IsoScale"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, invalid + "The style file is a folder, not a file.\n");
    EXPECT_TRUE(stdfs::is_empty(styleFile));
}

// An application-data folder named by --appdata that cannot be made, or in which the start-up
// cannot make its folder, is refused with the level that stands in the way and why; nothing is
// written elsewhere (the library's own folder, where the start-up would otherwise settle), and a
// later run with it is refused alike, never shown a list that another one left.
TEST_F(RefusalMessagesTest, AnApplicationDataFolderThatCannotBeMadeIsRefusedAndNothingIsWrittenElsewhere) {
    const std::string plainFile = install.dir() / "plain";
    writeBytes(plainFile, "not a folder");
    const std::string locked = install.dir() / "locked";
    stdfs::create_directories(locked + "/made");
    const std::string refused = "Error 0x80045681 (Kestrium.Host)\nError creating Kestrium\nThe application-data folder ";
    const std::string denied = " does not let this user make files in it: Permission denied.\n";
    struct Case {
        const char* what;
        std::string appdata;
        std::string err;
    };
    const Case cases[] = {
        {"its parent is a file", plainFile + "/sub",
         refused + plainFile + "/sub cannot be used. What stands at " + plainFile + " is a file, not a folder.\n"},
        {"it is a file", plainFile,
         refused + plainFile + " cannot be used. What stands at " + plainFile + " is a file, not a folder.\n"},
        {"its parent may not be written", locked + "/sub",
         refused + locked + "/sub cannot be used. The folder " + locked + denied},
        {"it is there, but may not be written", locked + "/made",
         refused + locked + "/made cannot be used. The folder " + locked + "/made" + denied},
    };
    const std::string listBefore = readBytes(listFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--appdata", c.appdata, "dirs", "add", "Yard", install.dir() / "yard"},
              {"--appdata", c.appdata, "dirs"}}) {
            stdfs::permissions(locked + "/made", stdfs::perms::owner_write, stdfs::perm_options::remove);
            stdfs::permissions(locked, stdfs::perms::owner_write, stdfs::perm_options::remove);
            const auto run = runBound(arguments);
            stdfs::permissions(locked, stdfs::perms::owner_write, stdfs::perm_options::add);
            stdfs::permissions(locked + "/made", stdfs::perms::owner_write, stdfs::perm_options::add);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.err);
        }
        EXPECT_FALSE(stdfs::exists(install.componentFolder() + "/Application Data"));
        EXPECT_FALSE(stdfs::exists(install.dir() / "yard"));
        EXPECT_FALSE(stdfs::exists(locked + "/sub"));
        EXPECT_TRUE(stdfs::is_empty(locked + "/made"));
        EXPECT_EQ(readBytes(listFile()), listBefore);
    }
}

// A name that names nothing gets the host's one clear line, which says what was looked for and
// where (for a directory, the directory list it read, so the application-data folder); a word
// where a command's command belongs is named itself.
TEST_F(RefusalMessagesTest, AMistypedNameOrWordIsNamedInOneClearLine) {
    const std::string noDirectory = "Error 0x8004560F (Kestrium.Host)\nNo isometric directory is named \"Yard\" in the "
                                    "directory list " + listFile() + "; \"kestrium dirs\" lists them, and --appdata "
                                    "names another application-data folder.\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;  // the whole of standard error, or its start where the usage follows
    };
    const Case cases[] = {
        {{"style", "Sample/Refinery/Main"}, 1,
         "Error 0x8004560F (Kestrium.Host)\nNo style is named \"Main\" in Sample/Refinery; \"kestrium styles "
         "Sample/Refinery\" lists them.\n"},
        {{"styles", "Sample/Plant"}, 1,
         "Error 0x8004560F (Kestrium.Host)\nNo project is named \"Plant\" in Sample; \"kestrium projects Sample\" "
         "lists them.\n"},
        {{"styles", "Yard/Refinery"}, 1, noDirectory},
        {{"projects", "Yard"}, 1, noDirectory},
        {{"dirs", "remove", "Yard"}, 1, noDirectory},
        {{"styles", "frob", "Sample/Refinery"}, 2,
         "\"frob\" is not a command of kestrium styles; its commands are: add, copy, remove.\n"},
        {{"projects", "frob", "Sample"}, 2,
         "\"frob\" is not a command of kestrium projects; its commands are: add, copy, remove.\n"},
    };
    for (const Case& c : cases) {
        const auto run = test::runCommand(c.arguments);
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        if (c.status == 2) {
            EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
        } else {
            EXPECT_EQ(run.err, c.err);
        }
    }
}

// A global option given twice (an alias's, then one on the line) takes the last, as the README and
// the help say; every command's help shows the global options.
TEST_F(RefusalMessagesTest, TheLastOfAGlobalOptionGivenTwiceCountsAndEveryHelpShowsThem) {
    const std::string elsewhere = install.dir() / "elsewhere";
    auto run = test::runCommand({"--appdata", elsewhere, "--appdata", install.appDataBase(), "dirs"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Sample"), std::string::npos) << run.out;
    EXPECT_FALSE(stdfs::exists(elsewhere));
    run = test::runCommand({"--appdata", install.appDataBase(), "--appdata", elsewhere, "dirs"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("Sample"), std::string::npos) << run.out;

    const std::string readme = readBytes(KESTRIUM_README);
    EXPECT_NE(readme.find("every command's `--help` shows them; given twice (an alias's and one on the\nline), the "
                          "last one counts."),
              std::string::npos);
    const std::string globals = "Global options, given before the command:\n  --appdata DIR    Base folder of the "
                                "application data";
    for (const std::vector<std::string>& help :
         {std::vector<std::string>{"--help"}, {"set", "--help"}, {"styles", "add", "--help"}, {"dirs", "--help"}}) {
        run = test::runCommand(help);
        SCOPED_TRACE(help.front());
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("given twice, the last one counts"), std::string::npos) << run.out;
        if (help.size() > 1) {
            EXPECT_NE(run.out.find(globals), std::string::npos) << run.out;
        } else {
            // The top-level help names the options' values as every command's help does.
            EXPECT_NE(run.out.find("--appdata DIR "), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("--registry FILE "), std::string::npos) << run.out;
            EXPECT_EQ(run.out.find("TEXT"), std::string::npos) << run.out;
        }
    }
}

// A report file (the message file among them) whose folder is missing is left out of the file
// list, as the generator could not write it; the export says which entries and which folder, and
// lists them once the folder is there.
TEST_F(RefusalMessagesTest, AnExportSaysWhatItsFileListLeavesOutAndWhy) {
    writeBytes(styleFolder() + "/Standard.xml",
               R"(<STYLE StyleState="0" StyleType="SPOOL" ExportBehaviour="ALWAYS EXPORT"><SUPPLEMENTARY><DATA-FILES/>)"
               R"(<REPORT-FILES><VORTAN-FILE FileType="MESSAGE" FilePath="$STYLE$/Messages/Standard.mes" Enabled="True"/>)"
               R"(<VORTAN-FILE FileType="REPEAT-FILE" FilePath="$STYLE$/Reports/Repeat.txt" Enabled="True"/>)"
               R"(<VORTAN-FILE FileType="BENDING-REPORT" FilePath="$STYLE$/Reports/Bending.txt" Enabled="False"/>)"
               R"(<VORTAN-FILE FileType="WELD-SUMMARY-FILE" FilePath="$STYLE$\Reports\Welds.txt" Enabled="True"/>)"
               R"(</REPORT-FILES><EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/><TITLE-TEXTS/><DFTABLE-ATTRIBUTES/>)"
               R"(</SUPPLEMENTARY></STYLE>)");
    auto run = test::runCommand({"export", "Sample/Refinery/Standard"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The second as the README gives it, STYLE standing for the style folder.
    const std::string reports = "vortan.fls leaves out REPEAT-FILE, WELD-SUMMARY-FILE: the folder STYLE/Reports that "
                                "the generator writes them into does not exist; make it and export again.";
    EXPECT_NE(readBytes(KESTRIUM_README).find(reports), std::string::npos);
    EXPECT_EQ(run.err, "Warning: vortan.fls leaves out MESSAGE: the folder " + styleFolder() +
                           "/Messages that the generator writes it into does not exist; make it and export again.\n"
                           "Warning: " + text::replaceAll(reports, "STYLE", styleFolder()) + "\n");
    const std::string without = readBytes(styleFolder() + "/vortan.fls");
    EXPECT_EQ(without.find("REPEAT-FILE"), std::string::npos) << without;

    stdfs::create_directories(styleFolder() + "/Messages");
    stdfs::create_directories(styleFolder() + "/Reports");
    run = test::runCommand({"export", "Sample/Refinery/Standard"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string with = readBytes(styleFolder() + "/vortan.fls");
    for (const char* entry : {"MESSAGE ", "REPEAT-FILE ", "WELD-SUMMARY-FILE "})
        EXPECT_NE(with.find(entry), std::string::npos) << entry << "\n" << with;
    EXPECT_EQ(with.find("BENDING-REPORT"), std::string::npos) << with;
}

}  // namespace
}  // namespace kestrium
