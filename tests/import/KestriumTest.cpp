/*
 * Tests of how a Kestrium root starts up: making the root does no loading, and its first call,
 * such as IsometricDirs(), Startup() or ExportCatalogue(), looks for the registry file and the
 * catalogue and loads the tables. A test therefore puts the files, registry values and environment
 * variables in place before that first call. Success is checked through apartment(), the state
 * which the start-up fills and which outlives the root, or through the summary the root returns.
 * Failure is checked as a ComError with the start-up number and a description that begins with
 * "Error creating Kestrium" and goes on with the cause. Where one test starts up several times
 * with different files, it resets the apartment between the rounds.
 */
#include "kestrium/Kestrium.h"

#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/IsometricDirs.h"
#include "support/TestInstall.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrium {
namespace {

using test::expectComError;
using test::TestInstall;

// The sum is 0x80045681, too large for int32_t, so it is made in unsigned arithmetic and then
// cast. The result is the negative number -2147199359, which is the form error.number() is
// compared in.
constexpr int32_t kStartupError = static_cast<int32_t>(0x80040000u + 22145);

class KestriumStartup : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for every test, so each one has its own TestInstall
    // and arranges its files there.
    TestInstall install;
};

TEST_F(KestriumStartup, MissingCatalogueIsReportedAndAReadAfterItIsPutInPlaceSucceeds) {
    // The root is made outside expectComError on purpose: the constructor must not fail without a
    // catalogue, only the first read may.
    auto root = std::make_shared<Kestrium>();
    auto error = expectComError([&] { root->IsometricDirs(); });
    EXPECT_EQ(error.number(), kStartupError);
    EXPECT_EQ(error.source(), "Kestrium");
    EXPECT_EQ(error.description(), "Error creating Kestrium\r\nInstallation problem : sysconfig.mdb not found\r\n"
                                   "DB = " + install.dataFolder() + "/SysConfig.mdb");

    // The same root is used again, so a failed start-up must not be remembered: the next read has
    // to look for the catalogue afresh.
    install.writeCatalogue();
    EXPECT_NE(root->IsometricDirs(), nullptr);
}

TEST_F(KestriumStartup, NamesDifferingOnlyInCaseMakeTheCatalogueUnusable) {
    // Attribute names are indexed without regard to case, so these two rows claim the same key and
    // the load fails instead of letting one hide the other.
    install.writeCatalogue(
        "INSERT INTO Validation (AttributeName) VALUES ('Drawing.Visible');"
        "INSERT INTO Validation (AttributeName) VALUES ('DRAWING.VISIBLE');");
    auto error = expectComError([] { std::make_shared<Kestrium>()->IsometricDirs(); });
    EXPECT_EQ(error.number(), kStartupError);
    // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
    // check. The text after the two fixed lines is left open and printed if the check fails.
    EXPECT_EQ(error.description().rfind("Error creating Kestrium\r\nError initialising Kestrium from sysconfig.mdb\r\n", 0),
              0u)
        << error.description();
}

TEST_F(KestriumStartup, UnreadableCatalogueIsReportedWithTheEnginesText) {
    // The file exists under the catalogue's name, so the start-up gets past the "not found" check
    // and fails while reading.
    test::writeBytes(install.catalogueFile(), "not a database at all");
    auto error = expectComError([] { std::make_shared<Kestrium>()->IsometricDirs(); });
    EXPECT_EQ(error.number(), kStartupError);
    EXPECT_NE(error.description().find("Error initialising Kestrium from sysconfig.mdb\r\n"), std::string::npos);
}

// A site's catalogue may be a Jet database; the start-up reads it like an SQLite one, so a Jet
// file of another application fails for the table it lacks.
TEST_F(KestriumStartup, JetFileWithoutTheCatalogueTablesNamesTheMissingTable) {
    // SysConfig.mdb is the name for both kinds of catalogue; the tests' own is an SQLite file
    // under it. What the file holds, not its extension, decides how it is read.
    test::copyJetFixture("nwind.mdb", install.catalogueFile());
    auto error = expectComError([] { std::make_shared<Kestrium>()->IsometricDirs(); });
    EXPECT_EQ(error.number(), kStartupError);
    EXPECT_EQ(error.source(), "Kestrium");
    EXPECT_EQ(error.description(), "Error creating Kestrium\r\nError initialising Kestrium from sysconfig.mdb\r\n"
                                   "no such table: Validation (Select * from Validation)");
}

TEST_F(KestriumStartup, CatalogueFilesThatCannotBeReadAreReportedWithTheReason) {
    const std::string path = install.catalogueFile();
    const std::string jet4 = test::readJetFixture("DateTestDatabase.mdb");
    std::string laterVersion = jet4;
    // The byte at 0x14 of the header is the version code that the expected message quotes. The
    // rest stays a genuine Jet 4 file, so this byte alone causes the refusal.
    laterVersion[0x14] = '\x03';
    std::string randomBytes;
    // A fixed seed gives the same 5000 bytes on every run, so a failure can be repeated. The
    // product wraps at 32 bits, which is defined for unsigned values, and the top byte is taken
    // because the low bits of such a generator repeat quickly. The first state is 7 * 1103515245 +
    // 12345, which wraps to 3429651764, and its top byte is 204.
    for (uint32_t state = 7; randomBytes.size() < 5000;) {
        state = state * 1103515245u + 12345u;
        randomBytes += static_cast<char>(state >> 24);
    }
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    // The lengths choose which check speaks. 10000 bytes are two 4096-byte pages and 1808 bytes
    // over, so the size alone gives the file away. 710 pages of 2048 bytes are a whole number of
    // pages, so that file gets further and fails when page 713 is wanted, at offset 713 * 2048 =
    // 1460224, past the cut.
    const Case cases[] = {
        {"empty", "", path + " is not a catalogue database the engine can read"},
        {"random bytes", randomBytes, path + " is not a catalogue database the engine can read"},
        {"truncated Jet file", jet4.substr(0, 10000),
         path + " is a Jet 4 database cut short: 10000 bytes are not a whole number of its 4096-byte pages"},
        {"later version", laterVersion,
         path + " is a database of a later format (version code 3); only Jet 3 and Jet 4 databases are read"},
        // What libmdb says of the damage comes with the reason, never on the host's stderr.
        {"Jet file cut at a page boundary", test::readJetFixture("nwind.mdb").substr(0, 710 * 2048),
         path + " is damaged or cut short: its list of tables holds 106 rows by its definition, but 88 can be read "
                "(libmdb: offset 1460224 is beyond EOF; error: reading page 713 failed.)"},
    };
    for (const auto& c : cases) {
        test::writeBytes(path, c.bytes);
        // Clears what the previous case left in the apartment, so that the new file is judged by a
        // start-up of its own.
        test::resetApartment();
        ::testing::internal::CaptureStderr();
        auto error = expectComError([] { std::make_shared<Kestrium>()->IsometricDirs(); });
        // Fetching the text also ends the capture. GoogleTest allows one stderr capture at a time,
        // so this has to run in every round before the next capture begins.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(error.number(), kStartupError) << c.name;
        EXPECT_EQ(error.description(),
                  "Error creating Kestrium\r\nError initialising Kestrium from sysconfig.mdb\r\n" + c.reason)
            << c.name;
    }
}

// The host turns validation on through the root it holds; every Check, the object model's own
// included, then tests what is stored, and the root's reading says what they use.
TEST_F(KestriumStartup, TheRootSetsTheValidationSwitchThatEveryCheckShares) {
    auto root = install.startObjectModel(
        test::insertSql({.AttributeName = "Level", .DataType = "Integer", .MinValue = 0, .MaxValue = 9}));
    // Made by the host itself and not obtained from the root, to show that the switch is shared
    // and not held by one object.
    const auto hostCheck = std::make_shared<Check>();
    // The third round shows that the switch can be turned on again after being off. The value 99
    // lies outside the range 0 to 9, so it is refused while the switch is on and accepted while it
    // is off.
    for (const bool on : {true, false, true}) {
        root->setValidateDBOnRead(on);
        EXPECT_EQ(root->ValidateDBOnRead(), on);
        EXPECT_EQ(hostCheck->ValidateDBOnRead(), on);
        EXPECT_EQ(globalCheck()->ValidationEnabled(), on);
        if (on)
            test::expectMessageError([&] { hostCheck->bValidate("Level", Variant(int16_t{99})); }, 22000,
                                     "Kestrium.Check", "Option or attribute value Invalid Level: 99");
        else
            EXPECT_TRUE(hostCheck->bValidate("Level", Variant(int16_t{99})));
    }
    // The other direction: a change made through a Check is seen by the root.
    hostCheck->setValidateDBOnRead(false);
    EXPECT_FALSE(root->ValidateDBOnRead());
}

// The folders are taken with one separator at their end, whether the setting gives one or not, so
// that the catalogue's path has one separator before its name.
TEST_F(KestriumStartup, RegistryValuesAreHonouredWithOneSeparatorBeforeTheFile) {
    auto other = install.dir() / "cfg";
    test::createCatalogue(other + "/SysConfig.mdb");
    for (const std::string end : {"", "/"}) {
        // The paths and tables stay in the apartment after the temporary root has ended, so
        // without a reset the second round could see the values of the first.
        test::resetApartment();
        install.writeRegistry("SysConfigPath=" + other + end + "\nFontPath=/fonts" + end + "\n");
        std::make_shared<Kestrium>()->IsometricDirs();
        EXPECT_EQ(apartment().catalogueFile(), other + "/SysConfig.mdb");
        EXPECT_EQ(apartment().fontPath(), "/fonts/");
    }
}

TEST_F(KestriumStartup, WithoutRegistryTheComponentDataFolderIsUsed) {
    install.writeCatalogue();
    std::make_shared<Kestrium>()->IsometricDirs();
    EXPECT_EQ(apartment().catalogueFile(), install.dataFolder() + "/SysConfig.mdb");
    // The default is the data folder just as it is, with no separator added, unlike a FontPath
    // from the registry, which gains one.
    EXPECT_EQ(apartment().fontPath(), install.dataFolder());
}

// A registry file that cannot be read fails the start-up with its reason: going on with the
// component's own catalogue would pass for the site's.
TEST_F(KestriumStartup, ARegistryFileThatCannotBeReadFailsTheStartUp) {
    // A good catalogue is in place, so the registry file is the only thing that can fail here.
    install.writeCatalogue();
    // On Linux this file opens normally, but reading it from offset 0 fails with EIO because
    // nothing is mapped at that address. Unlike a file without read permission, it fails for the
    // superuser too.
    std::filesystem::create_symlink("/proc/self/mem", install.registryFile());
    auto error = expectComError([] { std::make_shared<Kestrium>()->IsometricDirs(); });
    EXPECT_EQ(error.number(), kStartupError);
    EXPECT_EQ(error.description(), "Error creating Kestrium\r\nPath/File access error: " + install.registryFile() + " " +
                                       test::lastingErrorText(EIO));
}

TEST_F(KestriumStartup, EmptyRegistryValueIsNotReplacedByTheDefault) {
    // With this catalogue in the default folder, falling back to the default would succeed and
    // expectComError would notice. The empty value gets its separator like any other, which gives
    // /SysConfig.mdb.
    install.writeCatalogue();
    install.writeRegistry("SysConfigPath=\n");
    auto error = expectComError([] { std::make_shared<Kestrium>()->IsometricDirs(); });
    EXPECT_EQ(error.description(),
              "Error creating Kestrium\r\nInstallation problem : sysconfig.mdb not found\r\nDB = /SysConfig.mdb");
}

TEST_F(KestriumStartup, ApplicationDataFolderIsCreatedUnderTheBase) {
    install.writeCatalogue();
    std::make_shared<Kestrium>()->IsometricDirs();
    EXPECT_EQ(apartment().appDataPath(), install.appDataFolder());
    EXPECT_TRUE(std::filesystem::is_directory(install.appDataFolder()));
}

TEST_F(KestriumStartup, WithoutAllUsersProfileTheUsersProfileSiblingIsTheBase) {
    install.writeCatalogue();
    std::filesystem::create_directories(install.dir() / "Users/All Users");
    test::ScopedEnv allUsers("ALLUSERSPROFILE", std::nullopt);
    // Only the parent of this path counts: "All Users" is looked for beside "ann", and the "ann"
    // folder itself is never created.
    test::ScopedEnv profile("USERPROFILE", install.dir() / "Users/ann");
    std::make_shared<Kestrium>()->IsometricDirs();
    EXPECT_EQ(apartment().appDataPath(), install.dir() / "Users/All Users/Application Data/Morvane");
    EXPECT_TRUE(std::filesystem::is_directory(apartment().appDataPath()));
}

TEST_F(KestriumStartup, MissingBaseFolderFallsBackToTheComponentFolder) {
    install.writeCatalogue();
    test::ScopedEnv allUsers("ALLUSERSPROFILE", install.dir() / "no-such-folder");
    std::make_shared<Kestrium>()->IsometricDirs();
    EXPECT_EQ(apartment().appDataPath(), install.componentFolder() + "/Application Data/Morvane");
    // A base folder that does not exist is passed over, not created; the start-up makes only its
    // own folders below a base that is there.
    EXPECT_FALSE(std::filesystem::exists(install.dir() / "no-such-folder"));
}

TEST_F(KestriumStartup, SecondReadReturnsTheSameCollectionWithoutTouchingFiles) {
    install.writeCatalogue();
    auto root = std::make_shared<Kestrium>();
    auto first = root->IsometricDirs();
    // With the file gone, a second start-up would report the catalogue as not found. The
    // comparison below is of pointers, so the very same collection must come back.
    std::filesystem::remove(install.catalogueFile());
    EXPECT_EQ(root->IsometricDirs(), first);
}

TEST_F(KestriumStartup, CatalogueTablesAreLoadedAndIndexedWithoutRegardToCase) {
    install.writeCatalogue(
        "INSERT INTO Validation (AttributeName) VALUES ('Drawing.Controls.OutputFormat');"
        "INSERT INTO AttMapValidation (VortanAttributeName) VALUES ('ATTRIBUTE1');");
    std::make_shared<Kestrium>()->IsometricDirs();
    auto& state = apartment();
    EXPECT_EQ(state.rows(CatalogueTable::Validation).RecordCount(), 1u);
    EXPECT_TRUE(state.knowsAttribute("drawing.controls.outputformat"));
    EXPECT_NE(state.attributeMapRow("attribute1"), nullptr);
    // A table without rows is loaded as an empty one; it is not an error.
    EXPECT_EQ(state.rows(CatalogueTable::Formats).RecordCount(), 0u);
}

// What a host shows of the start-up, read through the root alone.
TEST_F(KestriumStartup, SummarySaysWhereTheCatalogueWasFoundAndWhatEachTableHolds) {
    install.writeCatalogue(
        "INSERT INTO Validation (AttributeName) VALUES ('Drawing.Controls.OutputFormat');"
        "INSERT INTO Validation (AttributeName) VALUES ('Drawing.Controls.IsoScale');"
        "INSERT INTO AttMapValidation (VortanAttributeName) VALUES ('ATTRIBUTE1');");
    const StartupSummary summary = std::make_shared<Kestrium>()->Startup();
    EXPECT_EQ(summary.componentFolder, install.componentFolder());
    EXPECT_EQ(summary.catalogueFile, install.catalogueFile());
    EXPECT_EQ(summary.catalogueFormat, "SQLite");
    EXPECT_FALSE(summary.copiedIntoMemory);
    // The vectors are compared element by element, so the order of the tables is checked along
    // with their row counts.
    const std::vector<std::pair<std::string, size_t>> rows{{"Validation", 2},     {"AtextDefaults", 0},
                                                           {"DefinitionList", 0}, {"AttMapValidation", 1},
                                                           {"SupplementaryFiles", 0}, {"Formats", 0}};
    EXPECT_EQ(summary.tableRows, rows);
    EXPECT_EQ(summary.appDataPath, install.appDataFolder());
    EXPECT_EQ(summary.fontPath, install.dataFolder());
}

TEST_F(KestriumStartup, CatalogueExportWritesWhatWasReadAndNeverReplacesAFile) {
    install.writeCatalogue("INSERT INTO Validation (AttributeName) VALUES ('Drawing.Controls.OutputFormat');");
    auto root = std::make_shared<Kestrium>();
    const std::string target = install.dir() / "copy.db";
    // No read comes before this call, so the export has to start the object model itself. It
    // returns the same kind of summary as Startup().
    EXPECT_EQ(root->ExportCatalogue(target).catalogueFile, install.catalogueFile());
    EXPECT_TRUE(std::filesystem::is_regular_file(target));
    const auto size = std::filesystem::file_size(target);
    expectComError([&] { root->ExportCatalogue(target); });
    // An unchanged size shows that the refused export did not truncate or rewrite the file before
    // it failed.
    EXPECT_EQ(std::filesystem::file_size(target), size);
}

TEST_F(KestriumStartup, SummaryOfAFailedStartUpIsTheStartUpError) {
    auto error = expectComError([] { std::make_shared<Kestrium>()->Startup(); });
    EXPECT_EQ(error.number(), kStartupError);
}

TEST_F(KestriumStartup, EndOfTheRootClosesTheCatalogueConnection) {
    install.writeCatalogue();
    {
        auto root = std::make_shared<Kestrium>();
        root->IsometricDirs();
        // Without this check the one after the block would also pass if the connection had never
        // been opened.
        ASSERT_TRUE(apartment().catalogueOpen());
    }
    EXPECT_FALSE(apartment().catalogueOpen());
    // Only the connection goes with the root; the rows already loaded can still be read.
    EXPECT_TRUE(apartment().table(CatalogueTable::Validation));
}

// A host may keep the root in a static variable, which ends after the main thread's own state at
// exit; the root then ends without touching the ended state (the sanitizers would stop the child).
struct RootHolder {
    std::shared_ptr<Kestrium> root;
};

TEST_F(KestriumStartup, RootInAStaticVariableEndsCleanlyAtExit) {
    install.writeCatalogue();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has to leave through std::exit: _exit would skip the destructors under test, and
    // returning would run the remaining tests a second time in the child.
    if (child == 0) {
        // Constructed when control first reaches this line, so it exists in the child alone and
        // the parent has no such root to end.
        static RootHolder holder;
        holder.root = std::make_shared<Kestrium>();
        holder.root->IsometricDirs();
        std::exit(0);  // ends the thread state, then the static
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A crash while the child ends shows up as a signal instead of an exit status, so this is
    // checked before the status is read.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kestrium
