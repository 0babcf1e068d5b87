// The export command of the command-line host, run as a new user would run it: the built program
// against a whole installation in a temporary folder with one isometric directory.
#include "cli/HostRunner.h"
#include "repository/StyleFixture.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileBatch.h"
#include "kestrium/platform/Text.h"
#include "support/TestInstall.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

using test::kMinimalSupplementary;

class ExportCommandTest : public ::testing::Test {
protected:
    ExportCommandTest() {
        install.writeCatalogue("INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
                               "('Style.OptionSwitchesLong', 'OPTION-SWITCHES-LONG', 0), "
                               "('Style.DrawingDefinition', 'DRAWING-DEFINITION', 0), "
                               "('Style.PositionedText', 'POSITIONED-TEXT', 0);");
        std::filesystem::create_directories(iso());
        writeBytes(iso() + "/ProjectList.xml", R"(<TALVORIN-PROJECTLIST><PROJECT Name="Refinery" Directory="ref">)"
                                               R"(<STYLE Name="Standard"/></PROJECT></TALVORIN-PROJECTLIST>)");
        writeBytes(iso() + "/ref/Refinery_Data.xml",
                   "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>");
        EXPECT_EQ(test::runCommand({"dirs", "add", "Plant", iso()}).status, 0);
    }

    std::string iso() const { return install.dir() / "iso"; }
    std::string folder() const { return iso() + "/ref/Standard"; }
    std::string file(const std::string& name) const { return folder() + "/" + name; }
    void writeStyle(const std::string& state, const std::string& behaviour) const {
        writeBytes(file("Standard.xml"), "<STYLE StyleState=\"" + state + "\" StyleType=\"SPOOL\" ExportBehaviour=\"" +
                                             behaviour + "\">" + kMinimalSupplementary + "</STYLE>");
    }
    std::string size(const std::string& name) const { return std::to_string(readBytes(file(name)).size()); }

    // What the command prints after a successful export of a style without settings of its own;
    // `recorded` follows the files when the style file records the export.
    std::string exportedListing(const std::string& state, const std::string& recorded = {}) const {
        const std::string fls = size("vortan.fls");
        return "Exported style Standard to " + folder() + ":\n" +
               "  File          Bytes\n"
               "  Standard.opl  3460\n"
               "  Standard.ddf  " + size("Standard.ddf") + "\n"
               "  Standard.pos  128\n"
               "  Standard.mld  2\n"
               "  vortan.fls    " + fls + "\n" +
               "  v-tan.fls     " + size("v-tan.fls") + "\n" + recorded + "State: " + state + "\n";
    }

    // What a run that succeeds prints.
    std::string output(const std::vector<std::string>& arguments) const {
        auto run = test::runCommand(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }

    test::TestInstall install;
};

TEST_F(ExportCommandTest, PendingExportWritesTheFilesListsThemAndRecordsIt) {
    writeStyle("2", "EXPORT WHEN CHANGED");
    const std::string out = output({"export", "Plant/Refinery/standard"});
    EXPECT_EQ(out, exportedListing("Unchanged", "Recorded the export in " + file("Standard.xml") + "\n"));
    EXPECT_EQ(readBytes(file("v-tan.fls")), readBytes(file("vortan.fls")));
    const std::string styleFile = readBytes(file("Standard.xml"));
    EXPECT_NE(styleFile.find(R"(StyleState="0")"), std::string::npos) << styleFile;
    EXPECT_NE(styleFile.find(R"(ExportBehaviour="EXPORT WHEN CHANGED")"), std::string::npos) << styleFile;
    EXPECT_EQ(output({"export", "Plant/Refinery/Standard"}),
              "Nothing exported: style Standard has no export pending (state: Unchanged) and its export "
              "behaviour is \"EXPORT WHEN CHANGED\", not \"ALWAYS EXPORT\".\n"
              "Use --always to export it anyway.\n");
}

TEST_F(ExportCommandTest, StyleFileThatCannotBeWrittenStillSaysTheExportIsPending) {
    writeStyle("2", "EXPORT WHEN CHANGED");
    writeBytes(iso() + "/ref/Refinery_Data.xml", "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/>"
                                                 "<ProjectAccess AccessRights=\"ReadOnly\"/></PROJECT-DATA>");
    const std::string styleBefore = readBytes(file("Standard.xml"));
    const std::string out = output({"export", "Plant/Refinery/Standard"});
    EXPECT_EQ(out, exportedListing("Unchanged",
                                   "The style file cannot be written, so it still says an export is pending.\n"));
    EXPECT_EQ(readBytes(file("Standard.xml")), styleBefore);
}

TEST_F(ExportCommandTest, NothingIsExportedWithoutAPendingExportUnlessAlways) {
    writeStyle("0", "EXPORT WHEN CHANGED");
    EXPECT_EQ(output({"export", "Plant/Refinery/Standard"}),
              "Nothing exported: style Standard has no export pending (state: Unchanged) and its export "
              "behaviour is \"EXPORT WHEN CHANGED\", not \"ALWAYS EXPORT\".\n"
              "Use --always to export it anyway.\n");
    EXPECT_FALSE(std::filesystem::exists(file("Standard.opl")));

    const std::string styleBefore = readBytes(file("Standard.xml"));
    const std::string out = output({"export", "Plant/Refinery/Standard", "--always"});
    EXPECT_EQ(out, exportedListing("Unchanged"));
    EXPECT_EQ(readBytes(file("Standard.xml")), styleBefore) << "--always is for this run only";
}

TEST_F(ExportCommandTest, NeverExportIsSaidPlainly) {
    writeStyle("2", "NEVER EXPORT");
    EXPECT_EQ(output({"export", "Plant/Refinery/Standard"}),
              "Nothing exported: style Standard has an export pending, but its export behaviour is "
              "\"NEVER EXPORT\".\nUse --always to export it anyway.\n");
}

TEST_F(ExportCommandTest, FailedExportPrintsTheErrorWithItsContext) {
    writeStyle("2", "EXPORT WHEN CHANGED");
    std::filesystem::create_directories(file("Standard.wdf/inside"));
    auto run = test::runCommand({"export", "Plant/Refinery/Standard"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error 0x8004567C (Kestrium.Style)\nPermission denied: " + file("Standard.wdf") +
                           " (is a folder)\nContext : WDF Style.MLCutList\n");
}

// Memory that runs out, while the export writes its files or while the style file then records
// the export, ends the command with the message and status of any failure.
TEST_F(ExportCommandTest, MemoryThatRunsOutEndsTheCommandAndChangesNothing) {
    struct Case {
        const char* name;
        const char* failingFile;
        std::string err;
    };
    const Case cases[] = {
        {"while the export writes", "Standard.ddf", "Error 0x8004567C (Kestrium.Style)\nOut of memory\nContext : Style\n"},
        {"while the export is recorded", "Standard.xml", "Error 0x00000007 (Kestrium)\nOut of memory\n"},
    };
    writeStyle("2", "EXPORT WHEN CHANGED");
    ASSERT_EQ(test::runCommand({"export", "Plant/Refinery/Standard"}).status, 0);
    writeStyle("2", "EXPORT WHEN CHANGED");
    const auto before = test::treeSnapshot(folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedWriteFault fault(Step::FileWrite, 1, 0, c.failingFile);
        auto run = test::runCommand({"export", "Plant/Refinery/Standard"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(fault.reached(), 1);
        // The earlier export wrote the same generator files, so a failed one must leave the
        // folder exactly as that one left it; the style file still says an export is pending.
        EXPECT_EQ(test::treeSnapshot(folder()), before);
    }
}

// Read-only generator files, and files under another spelling of their name, as a copy from a
// share that ignores case leaves them: the export replaces every one, each keeps its permission
// bits, and no second spelling stays beside the file the generator is to read.
TEST_F(ExportCommandTest, ReadOnlyFilesAreReplacedAndKeepTheirBitsAndOtherSpellingsGo) {
    writeStyle("2", "EXPORT WHEN CHANGED");
    const std::pair<const char*, unsigned> earlier[] = {
        {"STANDARD.OPL", 0444}, {"Standard.ddf", 0440}, {"vortan.fls", 0444}, {"VORTAN.FLS", 0644}, {"v-tan.fls", 0400}};
    for (const auto& [name, bits] : earlier) {
        writeBytes(file(name), "earlier\r\n");
        std::filesystem::permissions(file(name), std::filesystem::perms(bits));
    }
    const std::string out = output({"export", "Plant/Refinery/Standard"});
    EXPECT_EQ(out, exportedListing("Unchanged", "Recorded the export in " + file("Standard.xml") + "\n"));
    const std::pair<const char*, unsigned> left[] = {
        {"Standard.opl", 0444}, {"Standard.ddf", 0440}, {"vortan.fls", 0444}, {"v-tan.fls", 0400}};
    for (const auto& [name, bits] : left) {
        EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(file(name)).permissions()), bits) << name;
        EXPECT_NE(readBytes(file(name)), "earlier\r\n") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(file("STANDARD.OPL")));
    EXPECT_FALSE(std::filesystem::exists(file("VORTAN.FLS")));
    EXPECT_EQ(readBytes(file("v-tan.fls")), readBytes(file("vortan.fls")));
}

// The host's export killed at each step of its replacement of the files: the next command, which
// only shows the style, finds the earlier files or the new ones, nothing else beside them; and a
// style file that says nothing is pending only ever stands beside the new files.
TEST_F(ExportCommandTest, AKilledExportLeavesTheNextCommandTheOldFilesOrTheNew) {
    test::TempDir notes;
    writeBytes(notes / "step", "");
    auto writeEarlier = [&] {
        std::filesystem::remove_all(folder());
        writeStyle("2", "EXPORT WHEN CHANGED");
        for (const char* name : {"Standard.opl", "STANDARD.DDF", "Standard.alt", "vortan.fls", "v-tan.fls"})
            writeBytes(file(name), std::string("earlier ") + name + "\r\n");
    };
    auto withoutStyleFile = [&] {
        auto tree = test::treeSnapshot(folder());
        tree.erase("Standard.xml");
        return tree;
    };
    writeEarlier();
    const auto before = withoutStyleFile();
    const std::string pending = readBytes(file("Standard.xml"));
    ASSERT_EQ(test::runCommand({"export", "Plant/Refinery/Standard"}).status, 0);
    const auto after = withoutStyleFile();
    const std::string recorded = readBytes(file("Standard.xml"));
    int olds = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        writeEarlier();
        const int status = test::inChildProcess([&] {
            test::endProcessAtStep(nth, notes / "step");
            test::runCommand({"export", "Plant/Refinery/Standard"});
        });
        ASSERT_EQ(status, test::kEndedAtStep);
        // The record of the export in the style file is a save of its own, past the files.
        if (readBytes(notes / "step").find("Standard.xml") != std::string::npos) break;
        const auto shown = test::runCommand({"style", "Plant/Refinery/Standard"});
        EXPECT_EQ(shown.status, 0) << shown.err;
        const auto found = withoutStyleFile();
        olds += found == before;
        if (found != before) {
            EXPECT_EQ(found, after) << "killed at " << readBytes(notes / "step");
        }
        const std::string styleFile = readBytes(file("Standard.xml"));
        EXPECT_TRUE(styleFile == pending || (styleFile == recorded && found == after));
    }
    EXPECT_GT(olds, 0);
}

// The export replaces the files and records them in the style file under one holding of the style's
// lock: a change of the style that another user starts meanwhile waits for both, and then goes
// through on top of the record, so the export never finds its record refused.
TEST_F(ExportCommandTest, AChangeStartedWhileTheExportRunsWaitsForItsRecord) {
    writeStyle("2", "EXPORT WHEN CHANGED");
    std::thread other;
    test::TestInstall::HostRun changed;
    FaultPoint::setHook([&](Step step, const std::string& target) {
        if (step == Step::Rename && target.ends_with("Standard.opl") && !other.joinable()) {
            other = std::thread([&] { changed = test::runCommand({"set", "Plant/Refinery/Standard", "ExportBehaviour", "ALWAYS EXPORT"}); });
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return 0;
    });
    const auto exported = test::runCommand({"export", "Plant/Refinery/Standard"});
    FaultPoint::setHook({});
    ASSERT_TRUE(other.joinable());
    other.join();
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("Recorded the export in " + file("Standard.xml")), std::string::npos) << exported.out;
    EXPECT_EQ(changed.status, 0) << changed.err;
    const std::string styleFile = readBytes(file("Standard.xml"));
    EXPECT_NE(styleFile.find(R"(ExportBehaviour="ALWAYS EXPORT")"), std::string::npos) << styleFile;
}

// An error at any step of writing files (making, writing, syncing, renaming, linking, removing) is
// told as what it is, with the file and the system's reason: the export ends with status 0 and
// every file right, or with status 1 and the earlier files as they were (or, when only the record
// in the style file failed, the new files with the style file still saying the export is pending).
TEST_F(ExportCommandTest, AnErrorAtAnyFileSystemStepIsReportedAndLeavesTheOldFilesOrTheNew) {
    auto writeEarlier = [&] {
        std::filesystem::remove_all(folder());
        writeStyle("2", "EXPORT WHEN CHANGED");
        for (const char* name : {"Standard.opl", "STANDARD.DDF", "Standard.alt", "vortan.fls", "v-tan.fls"})
            writeBytes(file(name), std::string("earlier ") + name + "\r\n");
    };
    auto files = [&] {
        auto tree = test::treeSnapshot(folder());
        tree.erase("Standard.xml");
        return tree;
    };
    writeEarlier();
    const auto before = files();
    const std::string pending = readBytes(file("Standard.xml"));
    ASSERT_EQ(test::runCommand({"export", "Plant/Refinery/Standard"}).status, 0);
    const auto after = files();
    test::failStepsInTurn(
        20, writeEarlier, [] { return test::runCommand({"export", "Plant/Refinery/Standard"}); },
        [&](const test::TestInstall::HostRun& run, const test::FailedStep& failed) {
            // A probe answered with a refusal is the folder's "no": the export refuses, or
            // (the record's probe) leaves the style file saying the export is pending.
            const bool refusal = failed.step.starts_with("batch probe") && failed.error == EACCES;
            if (refusal && run.status == 0) {
                EXPECT_NE(run.out.find("The style file cannot be written, so it still says an export is pending."),
                          std::string::npos)
                    << run.out;
                EXPECT_EQ(files(), after);
                return;
            }
            if (refusal) {
                EXPECT_EQ(run.status, 1);
                const bool notRecorded = run.err.find("could not record the export") != std::string::npos;
                EXPECT_TRUE(notRecorded || run.err.find("Style folder not writable: " + folder()) != std::string::npos)
                    << run.err;
                EXPECT_EQ(files(), notRecorded ? after : before);
                return;
            }
            if (run.status == 0) {
                // The files went through; only tidying up after them failed, which is said, and
                // the next command finishes it.
                EXPECT_NE(run.err.find("Warning: "), std::string::npos) << failed.step;
                EXPECT_NE(run.err.find(failed.words), std::string::npos) << run.err;
                EXPECT_EQ(test::runCommand({"style", "Plant/Refinery/Standard"}).status, 0);
                EXPECT_EQ(files(), after) << failed.step;
                return;
            }
            EXPECT_EQ(run.status, 1) << failed.step;
            EXPECT_NE(run.err.find(failed.words), std::string::npos) << failed.step << "\n" << run.err;
            EXPECT_NE(run.err.find(failed.path), std::string::npos) << failed.step << "\n" << run.err;
            // A failure after the commit leaves the change to the next command, which finishes it.
            const bool recordFailed = run.err.find("could not record the export") != std::string::npos;
            EXPECT_EQ(test::runCommand({"style", "Plant/Refinery/Standard"}).status, 0);
            const auto found = files();
            EXPECT_TRUE(found == before || found == after) << failed.step;
            if (recordFailed) {
                EXPECT_EQ(found, after) << failed.step;
            }
            EXPECT_EQ(readBytes(file("Standard.xml")), pending);
        },
        [&](const test::TestInstall::HostRun& run) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(files(), after);
        });
}

// An old generator file that the export cannot open to judge what it holds is told with the
// system's reason, never as a refusal: here the process has one descriptor left as the export
// looks at its old files, so the first takes it and the next finds none. Nothing is changed.
TEST_F(ExportCommandTest, AnOldGeneratorFileThatCannotBeOpenedIsToldWithTheSystemsReason) {
    writeStyle("2", "EXPORT WHEN CHANGED");
    for (const char* name : {"Standard.opl", "Standard.ddf", "Standard.pos", "Standard.mld", "vortan.fls", "v-tan.fls"})
        writeBytes(file(name), std::string("earlier ") + name + "\r\n");
    const auto before = test::treeSnapshot(folder());
    const test::TempDir scratch;
    const int status = test::inChildProcess([&] {
        // The error is made while no descriptor is left, when a sanitizer that checks its type
        // could not look at memory: that check is made once here, beforehand.
        try {
            fs::raiseFileError(EMFILE, folder());
        } catch (const ComError& error) {
            (void)describeError(error);
        }
        auto limited = std::make_shared<bool>(false);
        // The batch lists the style folder just before it opens the old files.
        FaultPoint::setHook([this, limited](Step step, const std::string& path) {
            if (step != Step::List || path != folder() || *limited) return 0;
            *limited = true;
            const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ::close(lowestFree);
            struct rlimit descriptors {};
            ::getrlimit(RLIMIT_NOFILE, &descriptors);
            descriptors.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
            if (::setrlimit(RLIMIT_NOFILE, &descriptors) != 0) throw std::runtime_error("cannot limit the descriptors");
            return 0;
        });
        const auto run = test::runCommand({"export", "Plant/Refinery/Standard"});
        FaultPoint::setHook({});
        writeBytes(scratch / "said", std::to_string(run.status) + "\n" + run.out + run.err);
        if (!*limited) throw std::runtime_error("the export never listed its folder");
    });
    ASSERT_EQ(status, 0);
    const std::string said = readBytes(scratch / "said");
    EXPECT_TRUE(said.starts_with("1\n")) << said;
    EXPECT_NE(said.find(folder() + "/Standard.ddf (Too many open files)"), std::string::npos) << said;
    EXPECT_EQ(said.find("Permission denied"), std::string::npos) << said;
    EXPECT_EQ(test::treeSnapshot(folder()), before);
}

// A font file that cannot be read leaves every font number 0, as the generator has it without one:
// the export succeeds and writes its files as ever, and warns on the error stream which font file
// it could not read and why. A style that names no font is exported without a word of it.
TEST_F(ExportCommandTest, AFontFileThatCannotBeReadIsNamedInAWarning) {
    writeBytes(file("Standard.xml"), "<STYLE StyleState=\"2\" StyleType=\"SPOOL\" ExportBehaviour=\"ALWAYS EXPORT\">"
                                     "<SUPPLEMENTARY><DATA-FILES/><REPORT-FILES/><EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/>"
                                     "<TITLE-TEXTS/><DFTABLE-ATTRIBUTES/><DETAIL-SKETCHES TextFont=\"Simplex\"/>"
                                     "</SUPPLEMENTARY></STYLE>");
    const std::string fontFile = install.dataFolder() + "/Fontstd.fif";
    const auto fontLine = [&] {
        for (const std::string& line : text::split(readBytes(file("Standard.ddf")), "\r\n"))
            if (line.starts_with("TEXT-FONT")) return line;
        return std::string("(none)");
    };
    for (const auto& kind : test::unreadableFontFiles()) {
        SCOPED_TRACE(kind.failure);
        std::filesystem::remove_all(fontFile);
        kind.make(fontFile);
        const test::ScopedFontFileFault fault(kind);
        const auto run = test::runCommand({"export", "Plant/Refinery/Standard"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "Warning: Font file " + fontFile + " " + kind.failure +
                               ": every font was exported as number 0.\n");
        EXPECT_NE(run.out.find("  Standard.ddf  "), std::string::npos) << run.out;
        EXPECT_EQ(fontLine(), "TEXT-FONT        0");
    }

    // The program itself ends with status 0 and the warning on its error stream.
    std::filesystem::remove_all(fontFile);
    const auto process = install.runHost({"export", "Plant/Refinery/Standard"});
    EXPECT_EQ(process.status, 0);
    EXPECT_EQ(process.err, "Warning: Font file " + fontFile + " does not exist: every font was exported as number 0.\n");

    writeBytes(fontFile, "VORTAN-FONT 3\r\nDESCRIPTION Simplex\r\n");
    const auto readable = test::runCommand({"export", "Plant/Refinery/Standard"});
    EXPECT_EQ(readable.status, 0);
    EXPECT_EQ(readable.err, "");
    EXPECT_EQ(fontLine(), "TEXT-FONT        3");

    std::filesystem::remove_all(fontFile);
    writeStyle("2", "ALWAYS EXPORT");
    const auto withoutFonts = test::runCommand({"export", "Plant/Refinery/Standard"});
    EXPECT_EQ(withoutFonts.status, 0);
    EXPECT_EQ(withoutFonts.err, "");
}

}  // namespace
}  // namespace kestrium
