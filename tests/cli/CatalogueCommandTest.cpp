// The catalogue as a whole through the command-line host: the format `info` names, the catalogue
// error a site meets with a Jet file that is no catalogue, and `catalogue export`. What the
// start-up says of each kind of bad file is tested with the root object.
#include "cli/HostRunner.h"
#include "support/TestInstall.h"

#include <filesystem>

namespace kestrium {
namespace {

using test::insertSql;
using test::TestInstall;

using Result = TestInstall::HostRun;

// What the start-up prints before the reason it could not read the catalogue.
constexpr const char* kCatalogueError =
    "Error 0x80045681 (Kestrium)\nError creating Kestrium\nError initialising Kestrium from sysconfig.mdb\n";

class CatalogueCommandTest : public ::testing::Test {
protected:
    Result run(const std::vector<std::string>& arguments) const { return test::runCommand(arguments); }

    // The catalogue folder named by the registry stand-in, as a site sets it up.
    std::string siteFolder() const { return install.dir() / "site"; }
    std::string siteCatalogue() const { return siteFolder() + "/SysConfig.mdb"; }
    void pointRegistryAtSite() const {
        std::filesystem::create_directories(siteFolder());
        install.writeRegistry("SysConfigPath=" + siteFolder() + "\n");
    }

    TestInstall install;
};

TEST_F(CatalogueCommandTest, InfoNamesTheFormatTheCatalogueWasReadFrom) {
    install.writeCatalogue();
    Result info = run({"info"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Catalogue:          " + install.catalogueFile() + "\n"
                            "Catalogue format:   SQLite\n"),
              std::string::npos)
        << info.out;
}

// The program itself, as a site runs it against a Jet catalogue of another application: the file
// is read, and the start-up names the table it lacks and exits with status 1.
TEST_F(CatalogueCommandTest, InfoReadsAJetCatalogueAndNamesWhatItLacks) {
    pointRegistryAtSite();
    test::copyJetFixture("nwind.mdb", siteCatalogue());
    Result info = install.runHost({"--registry", install.registryFile(), "info"});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.out, "");
    EXPECT_EQ(info.err, std::string(kCatalogueError) + "no such table: Validation (Select * from Validation)\n");
}

TEST_F(CatalogueCommandTest, ExportWritesAnSqliteFileThatServesAsTheCatalogue) {
    install.writeCatalogue(insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer",
                                      .MinValue = 1, .MaxValue = 1000}));
    const std::string exported = install.dir() / "converted.sqlite";
    Result written = run({"catalogue", "export", exported});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "Catalogue " + install.catalogueFile() + " (SQLite) written to " + exported + "\n");

    // The file written, put in place as a site's catalogue, answers as the original did.
    pointRegistryAtSite();
    std::filesystem::copy_file(exported, siteCatalogue());
    Result valid = run({"validate", "Drawing.Controls.IsoScale", "1000"});
    EXPECT_EQ(valid.status, 0) << valid.err;
    Result invalid = run({"validate", "Drawing.Controls.IsoScale", "1001"});
    EXPECT_EQ(invalid.status, 1);
    EXPECT_EQ(invalid.err,
              "Error 0x800455F0 (Kestrium.Check)\nOption or attribute value Invalid Drawing.Controls.IsoScale: 1001\n"
              "Valid values: from 1 to 1000; \"kestrium check Drawing.Controls.IsoScale\" tells more.\n");

    // An existing file is never replaced.
    Result again = run({"catalogue", "export", exported});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "Error 0x0000003A (Kestrium)\nFile already exists: " + exported + "\n");
}

}  // namespace
}  // namespace kestrium
