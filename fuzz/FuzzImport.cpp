/*
 * Sets up a throwaway installation on disk once per process, then runs each fuzz input through the
 * importer against one loaded style. The constructor makes the folders, points the environment at
 * them, writes the catalogue and the XML files, and only then opens the model, which has to find
 * all of it in place. import and merge both empty the legacy folder, write the input there, read
 * the style afresh and hand it to the importer. A failed set-up aborts the process; import and
 * merge catch nothing, so an exception from them reaches the fuzz target.
 */
#include "FuzzImport.h"

#include "import/clsImport.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kestrium {
namespace {

// The settings that the option-switch step decodes, a few of each kind, and the tables the
// import steps look things up in.
constexpr const char* kCatalogueRows = R"SQL(
INSERT INTO Validation (AttributeName, DataType, ValidValues, MinValue, MaxValue, CanValidate, OptionSwitch, Position, ValueMapping, Factor) VALUES
 ('ExportBehaviour', NULL, 'EXPORT WHEN CHANGED\ALWAYS EXPORT\NEVER EXPORT', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 ('StyleType', NULL, 'ISOMETRIC\SPOOL', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 ('Drawing.Controls.OverwritePlotFile', 'Boolean', 'False\True', NULL, NULL, NULL, 7, '1', '0\1', NULL),
 ('Drawing.Controls.IsoScale', 'Integer', NULL, 1, 1000, NULL, 8, '14', NULL, NULL),
 ('Drawing.Controls.Units', NULL, 'MM\MM INCH BORES\FT-IN INCH BORES', NULL, NULL, NULL, 9, '1', '0\1\2', NULL),
 ('Drawing.Controls.MinAngleOffset', 'Single', NULL, 0, 10, NULL, 10, '13', NULL, 100),
 ('Drawing.Controls.OutputFormat', NULL, 'PLOT FILE\DXF\DGN\DWG\POSTSCRIPT', NULL, NULL, NULL, 71, '123', '4\1\2\3\5', NULL),
 ('DrawingFrame.TemplateFormat', NULL, 'NONE\DXF\DGN\DWG', NULL, NULL, NULL, 71, '456', '0\11\12\13', NULL),
 ('Drawing.Welds.WeldTypes', NULL, 'ALL\FABRICATION ONLY\ERECTION ONLY\OFFSHORE ONLY\ALL - IMPLIED ERECT AS FAB', NULL, NULL, NULL, 54, '1', '0\1\2\3\4', NULL);
INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES (11, 1, 'dxf'), (12, 2, 'dgn'), (13, 3, 'dwg');
INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES
 ('Supplementary.Fonts', 'FONT-FILE', 0), ('DrawingFrame', 'DRAWING-FRAME', 0), ('Supplementary.RepeatFile', 'REPEAT-FILE', 0),
 ('Supplementary.BendingReport', 'BENDING-REPORT', 0), ('Supplementary.BendingReport', 'BENDING-REPORT-APPEND', 1);
INSERT INTO AtextDefaults (VORTANTextID, DefaultText) VALUES (-201, 'FAB'), (-202, 'ERECT');
INSERT INTO AttMapValidation (VortanAttributeName, TextID, DrawingFrame, User) VALUES ('ATTRIBUTE1', -601, 1, 1);
INSERT INTO DefinitionList (AppliesTo, DefinitionType) VALUES ('PIPE', 'Standard');
)SQL";

// Aborts instead of throwing, so a broken set-up ends the run with its reason on stderr and no
// input is tested against half an installation.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz set-up: %s\n", what.c_str());
    std::abort();
}

// Creates the database file and runs the schema and the rows as one script. The schema has to come
// first, because the INSERT statements need its tables.
void writeCatalogue(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail("cannot create " + path);
    const std::string script = fs::readFile(KESTRIUM_SCHEMA_SQL) + "\n" + kCatalogueRows;
    char* error = nullptr;
    const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
    // Copied before sqlite3_free releases SQLite's own buffer. The pointer stays null when the
    // script succeeds, hence the test. The result code is looked at only after the handle is
    // closed.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) fail("catalogue SQL: " + message);
}

}  // namespace

// The set-up is built at the first call, so the first input pays for it. The destructor runs at
// normal process exit; after an abort the temporary folder stays behind.
FuzzImport& FuzzImport::instance() {
    static FuzzImport setUp;
    return setUp;
}

FuzzImport::FuzzImport() {
    // In memory where the system has a folder for it: every save syncs its file and folder.
    std::string pattern = fs::folderExists("/dev/shm") ? "/dev/shm/kestrium-fuzz-XXXXXX" : "/tmp/kestrium-fuzz-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and pattern
    // holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) fail("no temporary folder");
    root_ = pattern;
    legacy_ = root_ + "/legacy";
    try {
        // The legacy folder is made here as well, so that clearLegacy has a folder to delete at
        // the first input.
        for (const char* folder : {"component/Data", "allusers/Application Data/Morvane", "temp", "iso/plant/Std", "legacy"})
            fs::createFolders(root_ + "/" + folder);
        ::setenv("KESTRIUM_COMPONENT_DIR", (root_ + "/component").c_str(), 1);
        ::setenv("KESTRIUM_REGISTRY", (root_ + "/registry.ini").c_str(), 1);
        ::setenv("ALLUSERSPROFILE", (root_ + "/allusers").c_str(), 1);
        ::unsetenv("USERPROFILE");
        ::setenv("TEMP", (root_ + "/temp").c_str(), 1);
        // An SQLite database in spite of the .mdb ending.
        writeCatalogue(root_ + "/component/Data/SysConfig.mdb");
        fs::writeFileAtomic(root_ + "/component/Data/ImportSettings.xml", fs::readFile(KESTRIUM_IMPORT_SETTINGS));
        // The files from here on form a chain: this list leads to the directory "Iso" at
        // root_/iso, the project list there leads to "Plant" in the folder plant, and its style
        // "Std" lies in plant/Std/Std.xml. The names have to match the Item look-ups below, or the
        // set-up fails.
        fs::writeFileAtomic(root_ + "/allusers/Application Data/Morvane/IsoDirList.xml",
                            "<TALVORIN-ISODIRLIST><ISODIR><NAME>Iso</NAME><PATH>" + root_ +
                                "/iso</PATH></ISODIR></TALVORIN-ISODIRLIST>");
        fs::writeFileAtomic(root_ + "/iso/ProjectList.xml",
                            R"(<TALVORIN-PROJECTLIST><PROJECT Name="Plant" Directory="plant"><STYLE Name="Std"/></PROJECT></TALVORIN-PROJECTLIST>)");
        fs::writeFileAtomic(root_ + "/iso/plant/Plant_Data.xml",
                            R"(<PROJECT-DATA><ProjectAppList Source="Morvane"/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>)");
        fs::writeFileAtomic(root_ + "/iso/plant/Std/Std.xml",
                            "<STYLE><SUPPLEMENTARY><DATA-FILES/><REPORT-FILES/><EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/>"
                            "<TITLE-TEXTS/><DFTABLE-ATTRIBUTES/></SUPPLEMENTARY></STYLE>");
        // The style is looked up once and kept for the whole process; later inputs re-read this
        // same object instead of opening the model again.
        model_ = std::make_shared<Kestrium>();
        style_ = model_->IsometricDirs()->Item(Variant("Iso"))->Projects()->Item(Variant("Plant"))->Styles()->Item(
            Variant("Std"));
    } catch (const ComError& error) {
        fail(error.description());
    }
}

// Lets go of the style and then the model before their folder is deleted.
FuzzImport::~FuzzImport() {
    style_.reset();
    model_.reset();
    try {
        fs::deleteFolder(root_, true);
    } catch (const ComError&) {
        // A run's folder left behind in the temporary folder costs nothing; a destructor must not throw.
    }
}

// Deletes the whole folder, not just the files last written, so that a file name in one input
// cannot lead to a file left by an earlier one.
void FuzzImport::clearLegacy() const {
    fs::deleteFolder(legacy_, true);
    fs::createFolder(legacy_);
}

// Returns the one shared object, not a copy. Each call therefore also resets the style for anyone
// who still holds it from an earlier call.
std::shared_ptr<Style> FuzzImport::freshStyle() {
    style_->ReadStyle();
    return style_;
}

// Cuts the input into files at the "=== " lines, writes them and imports the first one. With the
// extensions def and dat, the input "A", "=== x.opt", "B" on three lines gives Fuzz.def holding
// "A" and x.opt holding "B", and Fuzz.def is imported. The extensions must not be empty, since the
// default name uses the first.
void FuzzImport::import(std::string_view input, const std::vector<std::string>& extensions) {
    clearLegacy();
    std::string name = "Fuzz." + extensions.front();
    std::string styleFile;
    std::string content;
    bool first = true;
    // A name the folder cannot take (a save writes "<name>.radXXXXX.tmp" beside it first) is
    // dropped like one of several levels: the input tests the importer, not the file system.
    const size_t longestName = fs::maxNameLength(legacy_) - fs::kSaveNameExtra;
    // Ends the file being collected. The first flag falls even when the name is dropped, so a
    // later file never takes the place of the style file.
    const auto flush = [&] {
        if (fs::isSingleLevelName(name) && name.size() <= longestName) {
            fs::writeFileAtomic(fs::join(legacy_, name), content);
            if (first) styleFile = name;
        }
        first = false;
        content.clear();
    };
    size_t at = 0;
    // For "=== a.dat" and a newline, end is 9, the name is the 5 characters from position 4, and
    // reading goes on at 10. If the extension is not an accepted one, at stays 0 and the loop
    // below meets the same line as a separator, which leaves the default style file empty.
    if (input.starts_with("=== ")) {
        const size_t end = input.find('\n');
        const std::string named(input.substr(4, end == std::string_view::npos ? std::string_view::npos : end - 4));
        for (const auto& extension : extensions)
            if (fs::extension(named) == extension) name = named;
        if (name == named) at = end == std::string_view::npos ? input.size() : end + 1;
    }
    while (at < input.size()) {
        size_t end = input.find('\n', at);
        // The end lies past the newline, so the content keeps its line endings byte for byte; a
        // last line without one runs to the end of the input.
        end = end == std::string_view::npos ? input.size() : end + 1;
        const std::string_view line = input.substr(at, end - at);
        if (line.starts_with("=== ")) {
            flush();
            name = std::string(line.substr(4));
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        } else {
            content += line;
        }
        at = end;
    }
    // The last file has no separator after it. For an empty input this writes an empty style file,
    // which is still imported.
    flush();
    // The style file's name was dropped, so there is nothing to import, even if further files were
    // written.
    if (styleFile.empty()) return;
    clsImport importer;
    importer.setTargetStyle(freshStyle());
    importer.setLogFile(root_ + "/temp/import.log");
    importer.setStyleFile(fs::join(legacy_, styleFile));
    (void)importer.Import();
}

// Runs the same fragment through both ways of merging. The style is read again between them, so
// the second merge does not start from the result of the first.
void FuzzImport::merge(std::string_view input) {
    clearLegacy();
    const std::string path = fs::join(legacy_, "Fuzz.xml");
    fs::writeFileAtomic(path, input);
    {
        // The enclosing block ends this importer before the style it worked on is read again for
        // the template merge.
        clsImport importer;
        importer.setTargetStyle(freshStyle());
        importer.setLogFile(root_ + "/temp/merge.log");
        importer.setStyleFile(path);
        (void)importer.ImportStyleFragment();
    }
    (void)clsImport::ImportTemplateFragment(freshStyle(), path);
}

}  // namespace kestrium
