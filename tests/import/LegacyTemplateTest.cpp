// The drawing-frame template of a legacy style and the fragments beside templates: which file an
// import copies into the style folder, with what permissions, and how the copy lands with the
// style's save alone (or its export), whatever kills, drops or changes come between; a template
// merge that would start another, and what a merge that nobody asked for may set, whatever path
// names it.
#include "import/clsImport.h"

#include "catalogue/Globals.h"
#include "kestrium/settings/ObjectWalker.h"
#include "import/ImportTestBase.h"
#include "kestrium/AuxiliaryPrograms.h"
#include "kestrium/Check.h"
#include "kestrium/Controls.h"
#include "kestrium/Drawing.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/Style.h"
#include "kestrium/StyleImport.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/Supplementary.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FaultPoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace kestrium {
namespace {

using test::insertSql;
using test::readBytes;
using test::writeBytes;
namespace stdfs = std::filesystem;

// DXF and DGN output go with templates .dxf and .dgn; a legacy style's DRAWING-FRAME line sets
// the frame's template.
class LegacyTemplateTest : public test::ImportTestBase {
protected:
    LegacyTemplateTest()
        : ImportTestBase(
              insertSql({.AttributeName = "Drawing.Controls.OutputFormat", .ValidValues = "PLOT\\DXF\\DGN",
                         .OptionSwitch = 71, .Position = "123", .ValueMapping = "4\\1\\2"}) +
                  insertSql({.AttributeName = "DrawingFrame.TemplateFormat", .ValidValues = "NONE\\DXF\\DGN",
                             .OptionSwitch = 71, .Position = "456", .ValueMapping = "0\\11\\12"}) +
                  "INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES (11, 1, 'dxf'), "
                  "(12, 2, 'dgn');",
              R"(<IMPORT-SETTINGS><FILES>
                   <KEYWORD IDF="OPTION-SWITCHES" PCF="OPTION-SWITCHES-LONG"/>
                   <KEYWORD IDF="-128" PCF="DRAWING-FRAME" MAPTO="DrawingFrame.TemplateFile"/>
                 </FILES><SWITCH-REVERSE-LOOKUP/></IMPORT-SETTINGS>)") {}

    // Imports a legacy option-switch style whose DRAWING-FRAME line names `frame`, its format
    // switch saying DXF (DGN for a .dgn frame).
    bool importFrame(const std::string& frame) {
        const std::string formats = frame.ends_with(".dgn") ? "012002" : "011001";
        writeBytes(legacy + "/Std.opt", "-128 " + frame + "\r\n1 0\r\n71 " + formats + "\r\n");
        return importer(legacy + "/Std.opt").Import();
    }
    // A legacy option-switch style beside its template Frame.dxf, which its DRAWING-FRAME line
    // names; the style file's path.
    std::string writeLegacyStyleWithFrame() const {
        writeBytes(legacy + "/Frame.dxf", "legacy frame");
        writeBytes(legacy + "/Std.opt", "-128 Frame.dxf\r\n1 0\r\n71 011001\r\n");
        return legacy + "/Std.opt";
    }
    std::string templateFile() const { return style->DrawingFrame()->TemplateFile(); }
    // Whether the style file as saved names `path` as the frame's template.
    bool savedStyleNames(const std::string& path) const {
        return readBytes(stylePath("Std")).find("TemplateFile=\"" + path + "\"") != std::string::npos;
    }
    // The entries of a snapshot's top level.
    static std::set<std::string> namesIn(const std::map<std::string, std::string>& tree) {
        std::set<std::string> names;
        for (const auto& entry : tree)
            if (entry.first.find('/') == std::string::npos) names.insert(entry.first);
        return names;
    }
    static unsigned modeOf(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 01000000;
    }
    std::string mergeLog() const { return readBytes(clsImport::PrivateFolder() + "/ImportTemplateFileFragment.log"); }
};

// Which named template a style takes, and how: one from the legacy style's folder is copied, one
// that lies with the style's project is pointed at where it is, and anything else leaves the
// style's own template in place. Whatever was named, the style can still be exported.
TEST_F(LegacyTemplateTest, NamedTemplateIsCopiedPointedAtOrLeftAndTheStyleExports) {
    const std::string shared = plantFolder() + "/Shared";
    const std::string frames = isoFolder() + "/Frames";
    const std::string outside = install.dir() / "private";  // beside the isometric directory, not in it
    for (const std::string& folder : {shared, frames, outside, legacy + "/frames", legacy + "/deep/er"})
        stdfs::create_directories(folder);
    writeBytes(shared + "/Frame.dxf", "shared frame");
    writeBytes(frames + "/A1.dgn", "iso frame");
    writeBytes(styleFolder("Std") + "/Own.dxf", "own frame");
    writeBytes(legacy + "/frames/Legacy.dxf", "legacy frame");
    writeBytes(outside + "/secret.dxf", "secret");
    ::chmod((outside + "/secret.dxf").c_str(), 0600);
    writeBytes(shared + "/notes.txt", "notes");
    stdfs::create_symlink(outside + "/secret.dxf", shared + "/Out.dxf");
    stdfs::create_symlink("Frame.dxf", shared + "/Alias.dxf");
    stdfs::create_symlink("notes.txt", shared + "/Notes.dxf");
    stdfs::create_symlink(outside + "/secret.dxf", legacy + "/link.dxf");
    ASSERT_EQ(::mkfifo((shared + "/pipe.dxf").c_str(), 0644), 0);
    stdfs::create_directories(shared + "/folder.dxf");

    const std::string outsideEvery = "it lies outside the legacy style's folder " + stdfs::canonical(legacy).string() +
                                     " and outside the folders of the style, its project and its isometric directory";
    const std::string notRegular = "it is not a regular file";
    const std::string wrongExtension = "its extension is not that of a template format of the catalogue";
    const std::string pointed = " ) lies with the style's project : not copied, the style points at it\r\n";
    struct Case {
        std::string name;        // as the DRAWING-FRAME line writes it
        std::string templateFile;  // the style's afterwards ("$STYLE$\Kept.dxf": left as it was)
        std::string logged;      // after "Drawing Frame ( <name>"; a refusal's reason alone
        bool refused;
    };
    const Case cases[] = {
        {shared + "/Frame.dxf", "$PROJECT$\\Shared\\Frame.dxf", pointed, false},
        {"../iso/Frames/A1.dgn", "$ISODIR$\\Frames\\A1.dgn", pointed, false},
        {styleFolder("Std") + "/Own.dxf", "$STYLE$\\Own.dxf", pointed, false},
        {shared + "/Alias.dxf", "$PROJECT$\\Shared\\Alias.dxf", pointed, false},  // a link that stays inside
        {"frames/Legacy.dxf", "$STYLE$\\Legacy.dxf", " ) copied to Style folder\r\n", false},
        {outside + "/secret.dxf", "$STYLE$\\Kept.dxf", outsideEvery, true},
        {"/proc/self/environ", "$STYLE$\\Kept.dxf", outsideEvery, true},
        {"../private/secret.dxf", "$STYLE$\\Kept.dxf", outsideEvery, true},
        {"deep/er/../../../private/secret.dxf", "$STYLE$\\Kept.dxf", outsideEvery, true},
        {shared + "/Out.dxf", "$STYLE$\\Kept.dxf", outsideEvery, true},   // a link out of the project
        {"link.dxf", "$STYLE$\\Kept.dxf", outsideEvery, true},            // a link out of the legacy folder
        {shared + "/pipe.dxf", "$STYLE$\\Kept.dxf", notRegular, true},
        {shared + "/folder.dxf", "$STYLE$\\Kept.dxf", notRegular, true},
        {shared + "/notes.txt", "$STYLE$\\Kept.dxf", wrongExtension, true},
        {shared + "/Notes.dxf", "$STYLE$\\Kept.dxf", wrongExtension, true},  // a template's name on a text
        {shared + "/Missing.dxf", "$STYLE$\\Kept.dxf", "", false},
    };
    writeBytes(styleFolder("Std") + "/Kept.dxf", "frame");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        style->DrawingFrame()->set<std::string>("TemplateFile", "$STYLE$\\Kept.dxf");
        // A refused reference is a refused line: the rest of the import goes on.
        EXPECT_TRUE(importFrame(c.name));
        EXPECT_EQ(imp->refusedLines(), c.refused ? 1 : 0);
        EXPECT_EQ(templateFile(), c.templateFile);
        EXPECT_EQ(style->DrawingFrame()->TemplateFormat(), c.name.ends_with(".dgn") ? "DGN" : "DXF");
        const std::string body = logBody();
        // The log names the file as the legacy style's folder resolves it.
        const std::string named = (stdfs::path(legacy) / c.name).lexically_normal().string();
        const std::string line = c.refused ? "\tDrawing Frame ( " + named + " ) not copied: " + c.logged +
                                                 "; template left as it was\r\n"
                                 : c.logged.empty() ? "\tTemplate file does not exist : path not changed\r\n"
                                                    : "\tDrawing Frame ( " + named + c.logged;
        EXPECT_NE(body.find(line), std::string::npos) << body;
        EXPECT_EQ(body.find("DrawingFrame.TemplateFile set to") != std::string::npos, c.templateFile != "$STYLE$\\Kept.dxf")
            << body;
        // Nothing lands before the style is saved or exported; the export brings the copy in
        // with the generator files that name it.
        const bool copied = c.templateFile == "$STYLE$\\Legacy.dxf";
        if (copied) {
            EXPECT_FALSE(stdfs::exists(styleFolder("Std") + "/Legacy.dxf"));
        }
        EXPECT_NO_THROW(style->ExportStyle()) << body;
        if (copied) {
            EXPECT_EQ(readBytes(styleFolder("Std") + "/Legacy.dxf"), "legacy frame");
        }
    }
    // Only the legacy style's own template was copied; what is pointed at stays where it is.
    for (const char* notCopied : {"Frame.dxf", "A1.dgn", "Alias.dxf", "secret.dxf", "environ", "Out.dxf", "link.dxf",
                                  "pipe.dxf", "folder.dxf", "notes.txt", "Notes.dxf"})
        EXPECT_FALSE(stdfs::exists(styleFolder("Std") + "/" + notCopied)) << notCopied;
    EXPECT_EQ(readBytes(shared + "/Frame.dxf"), "shared frame");
}

// A style that had no template, or one of another format only, keeps what it had when the import
// brings no template of the format the switches ask for, so that it can still be exported.
TEST_F(LegacyTemplateTest, WithoutAUsableTemplateTheStyleKeepsItsFormats) {
    writeBytes(styleFolder("Std") + "/Kept.dxf", "frame");
    struct Case {
        const char* before;   // the style's template
        const char* named;    // the DRAWING-FRAME line's name; "" for none
        const char* switch71; // DXF, DGN
        const char* templateFile;
        const char* templateFormat;
        const char* outputFormat;
    };
    const Case cases[] = {
        {"", "/proc/self/environ", "011001", "", "", ""},
        {"", "Missing.dxf", "011001", "", "", ""},
        {"", "", "012002", "", "", ""},
        {"$STYLE$\\Kept.dxf", "", "012002", "$STYLE$\\Kept.dxf", "DXF", "DXF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.named + " / " + c.switch71);
        style->ReadStyle();
        if (c.before[0] != '\0') style->DrawingFrame()->set<std::string>("TemplateFile", c.before);
        const std::string formatBefore = style->DrawingFrame()->TemplateFormat();
        const std::string outputBefore = style->Drawing()->Controls()->OutputFormat();
        writeBytes(legacy + "/Std.opt", (c.named[0] != '\0' ? std::string("-128 ") + c.named + "\r\n" : std::string()) +
                                            "1 0\r\n71 " + c.switch71 + "\r\n");
        EXPECT_TRUE(importer(legacy + "/Std.opt").Import());
        const std::string body = logBody();
        EXPECT_EQ(templateFile(), c.templateFile) << body;
        EXPECT_EQ(style->DrawingFrame()->TemplateFormat(), c.templateFormat[0] ? c.templateFormat : formatBefore);
        EXPECT_EQ(style->Drawing()->Controls()->OutputFormat(), c.outputFormat[0] ? c.outputFormat : outputBefore);
        const std::string wanted = std::string(c.switch71) == "011001" ? "DXF" : "DGN";
        EXPECT_NE(body.find(std::string("\tDrawingFrame.TemplateFile ( ") + c.before +
                            " ) kept as it was : the option switches ask for the template format " + wanted +
                            ", and the import brought no such template\r\n"),
                  std::string::npos)
            << body;
        EXPECT_NO_THROW(style->ExportStyle()) << body;
    }
}

// The style folder's files are never replaced by a legacy template of the same name, and an
// import that does not complete leaves the style folder as it was, though it took the template.
TEST_F(LegacyTemplateTest, CopyNeverReplacesAFileAndAFailedImportLeavesTheFolderAsItWas) {
    const std::string copy = styleFolder("Std") + "/Frame.dxf";
    writeBytes(legacy + "/Frame.dxf", "legacy frame");

    writeBytes(copy, "the user's own frame");
    EXPECT_TRUE(importFrame("Frame.dxf"));
    EXPECT_EQ(readBytes(copy), "the user's own frame");
    EXPECT_EQ(templateFile(), stdfs::canonical(legacy).string() + "/Frame.dxf") << "pointed at where it lies";
    EXPECT_NE(logBody().find(" ) not copied: the Style folder holds another Frame.dxf, which is kept; path not changed\r\n"),
              std::string::npos)
        << logBody();

    writeBytes(copy, "legacy frame");
    EXPECT_TRUE(importFrame("Frame.dxf"));
    EXPECT_EQ(templateFile(), "$STYLE$\\Frame.dxf");
    EXPECT_NE(logBody().find(" ) is already in the Style folder\r\n"), std::string::npos) << logBody();

    // The legacy style is the style's own folder: its template is the one there.
    writeBytes(styleFolder("Std") + "/Std.opt", "-128 Frame.dxf\r\n1 0\r\n71 011001\r\n");
    EXPECT_TRUE(importer(styleFolder("Std") + "/Std.opt").Import()) << logBody();
    EXPECT_EQ(readBytes(copy), "legacy frame");
    EXPECT_EQ(templateFile(), "$STYLE$\\Frame.dxf");
    stdfs::remove(styleFolder("Std") + "/Std.opt");

    // A style that cannot be written takes the legacy template where it lies.
    stdfs::remove(copy);
    stdfs::permissions(stylePath("Std"), stdfs::perms::owner_write, stdfs::perm_options::remove);
    EXPECT_TRUE(importFrame("Frame.dxf"));
    stdfs::permissions(stylePath("Std"), stdfs::perms::owner_write, stdfs::perm_options::add);
    EXPECT_EQ(templateFile(), stdfs::canonical(legacy).string() + "/Frame.dxf") << logBody();
    EXPECT_FALSE(stdfs::exists(copy));

    // A file list whose switch file cannot be read: the import stops after taking the template.
    writeBytes(legacy + "/vortan.fls", "DRAWING-FRAME  " + legacy + "/Frame.dxf\r\nOPTION-SWITCHES-LONG  " + legacy +
                                           "/missing.opl\r\n");
    const auto before = test::treeSnapshot(styleFolder("Std"));
    EXPECT_FALSE(importer(legacy + "/vortan.fls").Import());
    EXPECT_NE(logBody().find("\tDrawing Frame ( " + legacy + "/Frame.dxf ) copied to Style folder\r\n"), std::string::npos)
        << logBody();
    EXPECT_EQ(test::treeSnapshot(styleFolder("Std")), before) << "nothing left behind, nothing taken away";
}

// What the legacy style names is judged by its path and then opened once, beneath the legacy
// style's folder: a folder or file of that path swapped since the check, a file with another
// name elsewhere (a hard link), a FIFO, or a template larger than the limit is not copied. The
// style keeps its template, and its folder is as it was, byte for byte.
TEST_F(LegacyTemplateTest, ATemplateSwappedLinkedSpecialOrTooLargeIsNotCopied) {
    const std::string outside = install.dir() / "private";
    writeBytes(outside + "/Frame.dxf", "secret");
    ::chmod((outside + "/Frame.dxf").c_str(), 0640);
    const std::string frames = legacy + "/frames";
    const std::string frame = frames + "/Frame.dxf";
    const auto swapFolderForLink = [&] {
        stdfs::rename(frames, legacy + "/frames.old");
        stdfs::create_symlink(outside, frames);
    };
    const auto swapFileForLink = [&] {
        stdfs::remove(frame);
        stdfs::create_symlink(outside + "/Frame.dxf", frame);
    };
    const auto swapFileForHardLink = [&] {
        stdfs::remove(frame);
        stdfs::create_hard_link(outside + "/Frame.dxf", frame);
    };
    const auto swapFileForFifo = [&] {
        stdfs::remove(frame);
        ASSERT_EQ(::mkfifo(frame.c_str(), 0644), 0);
    };
    // Sparse: as large as it says without the disk or the time a real one would take.
    const auto tooLarge = [&] { stdfs::resize_file(frame, clsImport::kMaxTemplateBytes + 1); };
    const std::string viaLink = "it cannot be opened: a symbolic link lies in its path";
    struct Case {
        const char* what;
        std::function<void()> before;  // the change made before the import
        std::function<void()> betweenCheckAndOpen;  // or the change made while it runs
        std::string reason;
    };
    const Case cases[] = {
        {"a middle folder swapped for a link", {}, swapFolderForLink, viaLink},
        {"the file swapped for a link", {}, swapFileForLink, viaLink},
        {"the file swapped for a hard link", {}, swapFileForHardLink, "it has more than one hard link"},
        {"the file swapped for a FIFO", {}, swapFileForFifo, "it is not a regular file"},
        {"a hard link", swapFileForHardLink, {}, "it has more than one hard link"},
        {"a FIFO", swapFileForFifo, {}, "it is not a regular file"},
        {"a template above the limit", tooLarge, {}, "it is larger than the limit of 256 MiB for a template"},
    };
    writeBytes(styleFolder("Std") + "/Kept.dxf", "frame");
    const auto styleTree = test::folderTree(styleFolder("Std"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stdfs::remove_all(frames);
        stdfs::remove_all(legacy + "/frames.old");
        writeBytes(frame, "legacy frame");
        if (c.before) c.before();
        style->DrawingFrame()->set<std::string>("TemplateFile", "$STYLE$\\Kept.dxf");
        writeBytes(legacy + "/Std.opt", "-128 frames/Frame.dxf\r\n1 0\r\n71 011001\r\n");
        clsImport& import = importer(legacy + "/Std.opt");
        if (c.betweenCheckAndOpen) import.setBeforeTemplateOpen(c.betweenCheckAndOpen);
        EXPECT_TRUE(import.Import());
        EXPECT_EQ(imp->refusedLines(), 1);
        EXPECT_EQ(templateFile(), "$STYLE$\\Kept.dxf");
        EXPECT_NE(logBody().find("\tDrawing Frame ( " + frame + " ) not copied: " + c.reason + "; template left as it was\r\n"),
                  std::string::npos)
            << logBody();
        EXPECT_EQ(test::folderTree(styleFolder("Std")), styleTree);
    }
    EXPECT_EQ(readBytes(outside + "/Frame.dxf"), "secret");
}

// A host's import leaves the template's copy to the save of the style that names it: nothing
// lands before; a save that fails, or an import that is never saved, leaves the style folder as it
// was before the import, byte for byte; a save lands the style with its template and nothing else;
// and the log's last line, written after the save, says what became of it.
TEST_F(LegacyTemplateTest, TheCopyLandsWithTheSaveAloneAndTheLogEndsWithWhatTheSaveDid) {
    const std::string opt = writeLegacyStyleWithFrame();
    const std::string copy = styleFolder("Std") + "/Frame.dxf";
    struct Case {
        const char* what;
        std::function<void(StyleImport&)> save;  // with the import, once it ran
        std::string lastLine;                    // of the log; "*": the save's failure
    };
    const Case cases[] = {
        {"a save on a full disk",
         [&](StyleImport& import) {
             // Room for the log's last lines, not for the style file.
             test::ScopedFileSizeLimit limit(logSoFar().size() + 4000);
             std::string name;
             EXPECT_THROW(import.SaveStyle(name), ComError);
         },
         "*"},
        {"no save", [](StyleImport&) {}, "Error : the style was not saved"},
        {"a save", [](StyleImport& import) {
             std::string name;
             import.SaveStyle(name);
         }, "[Import completed]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        style->ReadStyle();
        const auto before = test::treeSnapshot(styleFolder("Std"));
        const std::string earlierLog = stdfs::exists(logPath) ? readBytes(logPath) : "";
        {
            StyleImport import(style, opt, logPath);
            ASSERT_TRUE(import.Import()) << logSoFar();
            EXPECT_EQ(test::treeSnapshot(styleFolder("Std")), before) << "nothing lands before the save";
            EXPECT_EQ(stdfs::exists(logPath) ? readBytes(logPath) : "", earlierLog) << "the log takes its name once the save is done";
            EXPECT_EQ(logSoFar().find("[Import completed]"), std::string::npos) << "nor does the log claim it";
            c.save(import);
        }
        const std::string log = readBytes(logPath);
        EXPECT_NE(log.find(" ) copied to Style folder\r\n"), std::string::npos) << log;
        const std::string last = log.substr(log.rfind("\r\n", log.size() - 3) + 2);
        if (c.lastLine == "*") {
            EXPECT_TRUE(last.starts_with("Error : ") && last.ends_with(" (file too large)\r\n")) << log;
        } else {
            EXPECT_EQ(last, c.lastLine + "\r\n") << log;
        }
        if (c.lastLine.starts_with("[")) {
            EXPECT_EQ(readBytes(copy), "legacy frame");
            EXPECT_TRUE(savedStyleNames("$STYLE$\\Frame.dxf"));
            std::set<std::string> expected = namesIn(before);
            expected.insert({"Frame.dxf", "Std.opl"});
            EXPECT_EQ(namesIn(test::treeSnapshot(styleFolder("Std"))), expected) << "no journal, batch name or lock file is left";
        } else {
            EXPECT_EQ(test::treeSnapshot(styleFolder("Std")), before);
        }
    }
}

// An import whose style is not saved leaves the style folder as it was, byte for byte, whether
// its process is killed before the save or its host drops it; one whose host reads the style again
// before saving saves the style as read, without the template. The next import that is saved
// lands the template.
TEST_F(LegacyTemplateTest, AnImportKilledDroppedOrReadOverBeforeItsSaveLeavesNoTemplate) {
    const std::string opt = writeLegacyStyleWithFrame();
    const std::string folder = styleFolder("Std");
    const auto before = test::treeSnapshot(folder);
    struct Case {
        const char* what;
        std::function<void()> importUnsaved;
    };
    const Case cases[] = {
        {"killed before its save",
         [&] {
             const int killed = test::inChildProcess([&] {
                 StyleImport import(style, opt, logPath);
                 import.Import();
                 ::kill(::getpid(), SIGKILL);
             });
             ASSERT_EQ(killed, -1) << "the child was not killed";
             EXPECT_FALSE(stdfs::exists(logPath)) << "the killed import's log never took its name";
         }},
        {"dropped unsaved",
         [&] {
             StyleImport import(style, opt, logPath);
             ASSERT_TRUE(import.Import()) << logSoFar();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.importUnsaved();
        EXPECT_EQ(test::treeSnapshot(folder), before);
    }

    // A reading drops what the import noted for the save, with the settings that named it.
    ASSERT_TRUE(style->Import(opt, logPath)) << readBytes(logPath);
    style->ReadStyle();
    std::string name;
    style->WriteStyle(name);
    EXPECT_FALSE(stdfs::exists(folder + "/Frame.dxf"));
    EXPECT_FALSE(savedStyleNames("$STYLE$\\Frame.dxf"));
    EXPECT_EQ(namesIn(test::treeSnapshot(folder)), namesIn(before));

    StyleImport import(style, opt, logPath);
    ASSERT_TRUE(import.Import());
    import.SaveStyle(name);
    EXPECT_EQ(readBytes(folder + "/Frame.dxf"), "legacy frame");
    EXPECT_TRUE(savedStyleNames("$STYLE$\\Frame.dxf"));
}

// A process killed at any step of an import with a template and its save, saved as a host of the
// object model saves it (through StyleImport::SaveStyle, or the style's own WriteStyle after
// Style::Import), leaves the style folder so that the next reading of the style finds the whole
// old state or the whole new one (the new style naming its template, and the template), byte for
// byte, with no journal, batch name or lock file left.
TEST_F(LegacyTemplateTest, AKillAtAnyStepOfAnImportLeavesTheOldStyleOrTheNewOneWithItsTemplate) {
    // No option-switch file follows the save: the style folder holds the style and its template.
    writeStyle("Std", test::styleFile("ExportBehaviour=\"NEVER EXPORT\""));
    const std::string opt = writeLegacyStyleWithFrame();
    const std::string folder = styleFolder("Std");
    const std::string saved = install.dir() / "old-state";
    stdfs::copy(folder, saved, stdfs::copy_options::recursive);
    const auto restore = [&] {
        stdfs::remove_all(folder);
        stdfs::copy(saved, folder, stdfs::copy_options::recursive);
    };
    const auto oldState = test::treeSnapshot(folder);
    struct Case {
        const char* how;
        std::function<void()> importAndSave;  // in the child
    };
    const Case cases[] = {
        {"StyleImport::SaveStyle",
         [&] {
             style->ReadStyle();
             StyleImport import(style, opt, logPath);
             if (!import.Import()) throw std::runtime_error("the import failed");
             std::string name;
             import.SaveStyle(name);
         }},
        {"Style::Import, then the host's own WriteStyle",
         [&] {
             style->ReadStyle();
             if (!style->Import(opt, logPath)) throw std::runtime_error("the import failed");
             std::string name;
             style->WriteStyle(name);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        restore();
        ASSERT_EQ(test::inChildProcess(c.importAndSave), 0);
        const auto newState = test::treeSnapshot(folder);
        ASSERT_EQ(namesIn(newState), (std::set<std::string>{"Frame.dxf", "Std.xml"}));
        ASSERT_NE(newState.at("Std.xml").find(R"(TemplateFile="$STYLE$\Frame.dxf")"), std::string::npos);
        int olds = 0;
        int news = 0;
        const std::set<std::string> kinds = test::endAtEachStep(restore, c.importAndSave, [&](const std::string& step) {
            style->ReadStyle();
            const auto after = test::treeSnapshot(folder);
            if (after == oldState) {
                ++olds;
                return;
            }
            ++news;
            EXPECT_EQ(after, newState) << "ended at " << step;
        });
        EXPECT_GT(olds, 0);
        EXPECT_GT(news, 0);
        for (const char* reached : {"batch journal", "batch sync", "batch remove", "file write", "batch rename"})
            EXPECT_TRUE(kinds.contains(reached)) << reached;
    }
}

// Whichever way a host imports and saves, the style it saved names the template, and the
// template is there.
TEST_F(LegacyTemplateTest, WhicheverWayTheHostSavesTheTemplateTheStyleNamesIsThere) {
    const std::string opt = writeLegacyStyleWithFrame();
    const std::string folder = styleFolder("Std");
    const std::string saved = install.dir() / "old-state";
    stdfs::copy(folder, saved, stdfs::copy_options::recursive);
    struct Case {
        const char* how;
        std::function<void()> importAndSave;
    };
    const auto host = [&](const std::vector<std::string>& arguments) {
        const auto run = install.runHost(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
    };
    const Case cases[] = {
        {"StyleImport::SaveStyle",
         [&] {
             StyleImport import(style, opt, logPath);
             ASSERT_TRUE(import.Import()) << logSoFar();
             std::string name;
             import.SaveStyle(name);
         }},
        {"Style::Import, then WriteStyle",
         [&] {
             ASSERT_TRUE(style->Import(opt, logPath)) << readBytes(logPath);
             std::string name;
             style->WriteStyle(name);
         }},
        {"kestrium import", [&] { host({"import", "Iso/Plant/Std", opt, "--log", logPath}); }},
        {"kestrium call STYLE Import", [&] { host({"call", "Iso/Plant/Std", "Import", opt, logPath}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        stdfs::remove_all(folder);
        stdfs::copy(saved, folder, stdfs::copy_options::recursive);
        style->ReadStyle();
        c.importAndSave();
        style->ReadStyle();
        EXPECT_EQ(templateFile(), "$STYLE$\\Frame.dxf");
        EXPECT_EQ(readBytes(folder + "/Frame.dxf"), "legacy frame");
        EXPECT_NO_THROW(style->ExportStyle());
    }
}

// A style saved under another name takes the template into the new style's folder, and keeps it
// noted for its own save, which brings it into its own folder: each saved style names a template
// that is there.
TEST_F(LegacyTemplateTest, ASaveUnderAnotherNameTakesTheTemplateAlongAndTheOwnSaveStillBringsIt) {
    const std::string opt = writeLegacyStyleWithFrame();
    ASSERT_TRUE(style->Import(opt, logPath)) << readBytes(logPath);
    std::string name = "Copy";
    style->WriteStyle(name);
    EXPECT_EQ(readBytes(styleFolder("Copy") + "/Frame.dxf"), "legacy frame");
    EXPECT_NE(readBytes(stylePath("Copy")).find(R"(TemplateFile="$STYLE$\Frame.dxf")"), std::string::npos);
    EXPECT_FALSE(stdfs::exists(styleFolder("Std") + "/Frame.dxf")) << "the style's own file is not saved yet";
    std::string own;
    style->WriteStyle(own);
    EXPECT_TRUE(savedStyleNames("$STYLE$\\Frame.dxf"));
    EXPECT_EQ(readBytes(styleFolder("Std") + "/Frame.dxf"), "legacy frame");
}

// The object model's import and merge, as a C++ host calls them through the style that the root
// object built, keep the host's promises: the log's last line says what became of the call, the
// template lands with the style saved afterwards, which names it, exports, and keeps it through
// a later merge that points the frame elsewhere.
TEST_F(LegacyTemplateTest, TheObjectModelsImportAndMergeKeepTheTemplateAndEndTheLog) {
    const auto lastLine = [&] {
        const std::string log = readBytes(logPath);
        const std::string text = log.substr(0, log.size() - 2);
        return text.substr(text.rfind("\r\n") + 2);
    };
    const std::string opt = writeLegacyStyleWithFrame();
    ASSERT_TRUE(style->Import(opt, logPath)) << readBytes(logPath);
    EXPECT_EQ(lastLine(), "[Import completed]");
    EXPECT_FALSE(stdfs::exists(styleFolder("Std") + "/Frame.dxf")) << "it lands with the save";
    EXPECT_EQ(templateFile(), "$STYLE$\\Frame.dxf");
    std::string name;
    style->WriteStyle(name);
    EXPECT_TRUE(savedStyleNames("$STYLE$\\Frame.dxf"));
    EXPECT_EQ(readBytes(styleFolder("Std") + "/Frame.dxf"), "legacy frame");
    EXPECT_NO_THROW(style->ExportStyle());

    // The template stays once the saved style names another.
    writeBytes(styleFolder("Std") + "/Other.dxf", "other frame");
    writeBytes(legacy + "/f.xml", R"(<StyleFragment><Properties DrawingFrame.TemplateFile="$STYLE$\Other.dxf"/></StyleFragment>)");
    ASSERT_TRUE(style->ImportStyleFragment(legacy + "/f.xml", logPath)) << readBytes(logPath);
    EXPECT_EQ(lastLine(), "[Import Style Fragment complete]");
    EXPECT_EQ(templateFile(), "$STYLE$\\Other.dxf");
    style->WriteStyle(name);
    EXPECT_TRUE(savedStyleNames("$STYLE$\\Other.dxf"));
    EXPECT_EQ(readBytes(styleFolder("Std") + "/Frame.dxf"), "legacy frame");
    EXPECT_NO_THROW(style->ExportStyle());
}

// An import of the same style in another process that fails changes nothing of what a host of
// the object model imported and has still to save: the host's save then lands the template its
// style names.
TEST_F(LegacyTemplateTest, AFailedImportInAnotherProcessLeavesWhatAHostHasStillToSave) {
    const std::string opt = writeLegacyStyleWithFrame();
    ASSERT_TRUE(style->Import(opt, logPath)) << readBytes(logPath);
    const auto before = test::treeSnapshot(styleFolder("Std"));
    const auto other = install.runHost({"import", "Iso/Plant/Std", legacy + "/Missing.opt", "--log", install.dir() / "other.log"});
    EXPECT_EQ(other.status, 1) << other.err;
    EXPECT_EQ(test::treeSnapshot(styleFolder("Std")), before);
    std::string name;
    style->WriteStyle(name);
    EXPECT_TRUE(savedStyleNames("$STYLE$\\Frame.dxf"));
    EXPECT_EQ(readBytes(styleFolder("Std") + "/Frame.dxf"), "legacy frame");
    EXPECT_NO_THROW(style->ExportStyle());
}

// Two imports of one style in two processes: the second, saved while the first waits for its
// save, finds the name free (the first's copy has not landed) and lands its own template; the
// first's save is then refused, as the style changed since it was read, and writes nothing. Read
// again, imported and saved, the first leaves the style of its save with the template, and
// nothing else.
TEST_F(LegacyTemplateTest, TwoImportsOfOneStyleInTwoProcessesLeaveTheLastSaveWithItsTemplate) {
    const std::string opt = writeLegacyStyleWithFrame();
    const std::string folder = styleFolder("Std");
    const auto before = test::treeSnapshot(folder);
    {
        StyleImport first(style, opt, logPath);
        ASSERT_TRUE(first.Import()) << logSoFar();
        const std::string otherLog = install.dir() / "other.log";
        const auto other = install.runHost({"import", "Iso/Plant/Std", opt, "--log", otherLog});
        ASSERT_EQ(other.status, 0) << other.err;
        EXPECT_NE(readBytes(otherLog).find(" ) copied to Style folder\r\n"), std::string::npos) << readBytes(otherLog);
        const auto afterOther = test::treeSnapshot(folder);
        EXPECT_EQ(readBytes(folder + "/Frame.dxf"), "legacy frame");
        std::string name;
        EXPECT_THROW(first.SaveStyle(name), ComError) << "the other import saved the style after the first read it";
        EXPECT_EQ(test::treeSnapshot(folder), afterOther);
    }
    style->ReadStyle();
    StyleImport again(style, opt, logPath);
    ASSERT_TRUE(again.Import()) << logSoFar();
    std::string name;
    again.SaveStyle(name);
    EXPECT_NE(readBytes(logPath).find(" ) is already in the Style folder\r\n"), std::string::npos) << readBytes(logPath);
    std::set<std::string> expected = namesIn(before);
    expected.insert({"Frame.dxf", "Std.opl"});
    EXPECT_EQ(namesIn(test::treeSnapshot(folder)), expected);
    EXPECT_TRUE(savedStyleNames("$STYLE$\\Frame.dxf"));
    EXPECT_EQ(readBytes(folder + "/Frame.dxf"), "legacy frame");
    EXPECT_NO_THROW(style->ExportStyle());
}

// A host that imports the same legacy style twice through the object model before it saves
// notes the copy once: nothing lands before the save, which lands the one template.
TEST_F(LegacyTemplateTest, AHostsSecondImportBeforeItsSaveNotesTheCopyOnce) {
    const std::string opt = writeLegacyStyleWithFrame();
    const auto before = test::treeSnapshot(styleFolder("Std"));
    ASSERT_TRUE(style->Import(opt, logPath)) << readBytes(logPath);
    ASSERT_TRUE(style->Import(opt, logPath)) << readBytes(logPath);
    EXPECT_NE(readBytes(logPath).find(" ) copied to Style folder\r\n"), std::string::npos) << readBytes(logPath);
    EXPECT_EQ(style->copiesOnSave().size(), 1u);
    EXPECT_EQ(test::treeSnapshot(styleFolder("Std")), before);
    EXPECT_EQ(templateFile(), "$STYLE$\\Frame.dxf");
    std::string name;
    style->WriteStyle(name);
    EXPECT_EQ(readBytes(styleFolder("Std") + "/Frame.dxf"), "legacy frame");
    std::set<std::string> expected = namesIn(before);
    expected.insert({"Frame.dxf", "Std.opl"});
    EXPECT_EQ(namesIn(test::treeSnapshot(styleFolder("Std"))), expected);
    EXPECT_NO_THROW(style->ExportStyle());
}

// The save, and an export that brings the copy in, copy the template only while the legacy file
// holds the bytes the import judged, and never over a file. The file is known by what it holds,
// never by the numbers a mount hands out: the same bytes in a new file (another inode, another
// change time) or in a copy of the whole folder put in its path are copied. Other bytes, however
// they came (rewritten in place with the same size, a new file renamed over it, a rewrite just as
// the copy reads it), a file removed, or another file put under the template's name in the style
// folder fail the save or the export with the file named and why, and nothing in the style folder
// changes; the same bytes put there are taken as the copy.
TEST_F(LegacyTemplateTest, ATemplateCopiedOnlyWhileItHoldsTheBytesTheImportJudged) {
    const std::string opt = writeLegacyStyleWithFrame();
    const std::string frame = stdfs::canonical(legacy).string() + "/Frame.dxf";
    const std::string folder = styleFolder("Std");
    const std::string judged = " (the file the import took to copy into the style folder ";
    const std::string otherBytes = frame + judged + "is no longer the file the import judged";
    const std::string kept = folder + "/Frame.dxf (another file has the name; it is kept, and nothing was changed)";
    // A new file under the template's name, made as an editor saves: written beside it, renamed over it.
    const auto replaceWith = [&](const std::string& bytes) {
        writeBytes(frame + ".new", bytes);
        stdfs::rename(frame + ".new", frame);
    };
    struct Change {
        const char* what;
        std::function<void()> change;
        std::string said;  // in the failure's description; "" where the template is copied
    };
    const Change changes[] = {
        {"the same bytes in a new file renamed over it", [&] { replaceWith("legacy frame"); }, ""},
        {"the folder copied and the copy put in its path",
         [&] {
             stdfs::rename(legacy, legacy + ".old");
             stdfs::copy(legacy + ".old", legacy, stdfs::copy_options::recursive);
         },
         ""},
        {"its times and bits changed, its bytes not",
         [&] {
             const struct timespec times[2] = {{1, 0}, {1, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, frame.c_str(), times, 0), 0);
             stdfs::permissions(frame, stdfs::perms::owner_read | stdfs::perms::owner_write);
         },
         ""},
        {"other bytes of the same size written in place", [&] { writeBytes(frame, "LEGACY FRAME"); }, otherBytes},
        {"other bytes in a new file renamed over it", [&] { replaceWith("another frame"); }, otherBytes},
        {"the same bytes and more", [&] { replaceWith("legacy frame and more"); }, otherBytes},
        {"other bytes written just as the copy reads the file",
         [&] {
             FaultPoint::setHook([&](Step step, const std::string& target) {
                 if (step == Step::FileWrite && target.ends_with("/Frame.dxf")) writeBytes(frame, "LEGACY FRAME");
                 return 0;
             });
         },
         otherBytes},
        {"the file removed", [&] { stdfs::remove(frame); }, frame + judged + "cannot be opened: "},
        {"the same bytes put under its name in the style folder",
         [&] { writeBytes(folder + "/Frame.dxf", "legacy frame"); }, ""},
        {"another file put under its name in the style folder",
         [&] { writeBytes(folder + "/Frame.dxf", "the user's frame"); }, kept},
        {"other bytes of its size put under its name in the style folder",
         [&] { writeBytes(folder + "/Frame.dxf", "LEGACY FRAME"); }, kept},
    };
    struct Way {
        const char* what;
        std::function<void()> write;
    };
    const Way ways[] = {
        {"a save",
         [&] {
             std::string name;
             style->WriteStyle(name);
         }},
        {"an export", [&] { style->ExportStyle(); }},
    };
    for (const Change& c : changes) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(c.what) + ", " + way.what);
            stdfs::remove_all(legacy + ".old");
            writeLegacyStyleWithFrame();
            style->ReadStyle();
            ASSERT_TRUE(style->Import(opt, logPath)) << readBytes(logPath);
            c.change();
            const auto before = test::treeSnapshot(folder);
            if (c.said.empty()) {
                EXPECT_NO_THROW(way.write());
                EXPECT_EQ(readBytes(folder + "/Frame.dxf"), "legacy frame");
                EXPECT_TRUE(savedStyleNames("$STYLE$\\Frame.dxf"));
            } else {
                const ComError error = test::expectComError(way.write);
                EXPECT_NE(error.description().find(c.said), std::string::npos) << error.description();
                EXPECT_EQ(test::treeSnapshot(folder), before);
            }
            FaultPoint::setHook({});
            stdfs::remove(folder + "/Frame.dxf");
        }
    }
}

// The object model's import keeps no descriptor between calls: forty imports, each saved with the
// template it copies, leave as many descriptors open as the first left.
TEST_F(LegacyTemplateTest, ImportsAndSavesKeepNoDescriptorOpen) {
    const std::string opt = writeLegacyStyleWithFrame();
    const auto openDescriptors = [] {
        return std::distance(stdfs::directory_iterator("/proc/self/fd"), stdfs::directory_iterator());
    };
    const auto importAndSave = [&] {
        stdfs::remove(styleFolder("Std") + "/Frame.dxf");
        ASSERT_TRUE(style->Import(opt, logPath)) << readBytes(logPath);
        ASSERT_EQ(style->copiesOnSave().size(), 1u);
        std::string name;
        style->WriteStyle(name);
        ASSERT_EQ(readBytes(styleFolder("Std") + "/Frame.dxf"), "legacy frame");
    };
    // The first import opens what the object model keeps open for good (its catalogue).
    importAndSave();
    const auto before = openDescriptors();
    for (int i = 0; i < 40; ++i) importAndSave();
    EXPECT_EQ(openDescriptors(), before);
}

// The legacy style's folder is the one whose style file was read first: exchanged afterwards for
// a link to another folder, or for another folder, nothing of that other folder is read or copied
// into the style, though it holds files of the same names.
TEST_F(LegacyTemplateTest, ALegacyFolderExchangedAfterTheFirstReadIsNeverReadThrough) {
    const std::string other = install.dir() / "other";
    struct Case {
        const char* what;
        std::function<void()> exchange;
    };
    const Case cases[] = {
        {"a link to another folder",
         [&] {
             stdfs::rename(legacy, legacy + ".old");
             stdfs::create_symlink(other, legacy);
         }},
        {"another folder",
         [&] {
             stdfs::rename(legacy, legacy + ".old");
             stdfs::copy(other, legacy, stdfs::copy_options::recursive);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& folder : {legacy, legacy + ".old", other}) stdfs::remove_all(folder);
        stdfs::create_directories(legacy);
        stdfs::create_directories(other);
        stdfs::remove(styleFolder("Std") + "/Frame.dxf");
        writeBytes(legacy + "/Std.opt", "-128 Frame.dxf\r\n1 0\r\n71 011001\r\n");
        writeBytes(other + "/Std.opt", "-128 Frame.dxf\r\n1 0\r\n71 012002\r\n");
        writeBytes(other + "/Frame.dxf", "another user's frame");
        style->DrawingFrame()->set<std::string>("TemplateFile", "");
        clsImport& import = importer(legacy + "/Std.opt");
        import.setAfterStyleFileRead(c.exchange);
        EXPECT_TRUE(import.Import()) << logBody();
        EXPECT_FALSE(stdfs::exists(styleFolder("Std") + "/Frame.dxf")) << logBody();
        EXPECT_EQ(templateFile(), "");
        EXPECT_NE(logBody().find("\tDrawing Frame ( " + legacy + "/Frame.dxf ) not copied: "), std::string::npos)
            << logBody();
    }
}

// The copy is never more widely readable than the style's own file, however open the source is;
// it lands with the save, as a file of its own.
TEST_F(LegacyTemplateTest, ACopiedTemplateTakesNoWiderPermissionsThanTheStyleFile) {
    ::chmod(stylePath("Std").c_str(), 0640);
    stdfs::create_directories(legacy + "/frames");
    const auto importAndSave = [&](const std::string& name) {
        EXPECT_TRUE(importFrame(name)) << logBody();
        EXPECT_FALSE(stdfs::exists(styleFolder("Std") + "/" + stdfs::path(name).filename().string()));
        std::string saved;
        style->WriteStyle(saved);
    };
    struct Case {
        const char* name;
        unsigned sourceMode;
        unsigned copyMode;
    };
    for (const Case& c : {Case{"Open.dxf", 0777, 0640}, Case{"Private.dxf", 0600, 0600}, Case{"Setgid.dgn", 02664, 0640}}) {
        SCOPED_TRACE(c.name);
        const std::string source = legacy + "/frames/" + c.name;
        writeBytes(source, "frame");
        ::chmod(source.c_str(), c.sourceMode);
        importAndSave(std::string("frames/") + c.name);
        EXPECT_EQ(templateFile(), std::string("$STYLE$\\") + c.name) << logBody();
        EXPECT_EQ(readBytes(styleFolder("Std") + "/" + c.name), "frame");
        EXPECT_EQ(modeOf(styleFolder("Std") + "/" + c.name), c.copyMode);
        EXPECT_EQ(modeOf(stylePath("Std")), 0640u) << "the save keeps the style file's own bits";
    }
    // A link that stays inside the legacy style's folder is followed; the copy bears the link's name.
    stdfs::create_symlink("frames/Private.dxf", legacy + "/Linked.dxf");
    importAndSave("Linked.dxf");
    EXPECT_EQ(readBytes(styleFolder("Std") + "/Linked.dxf"), "frame");
    EXPECT_FALSE(stdfs::is_symlink(styleFolder("Std") + "/Linked.dxf"));
    // Any letter case of a known extension.
    writeBytes(legacy + "/Upper.DXF", "frame");
    importAndSave("Upper.DXF");
    EXPECT_TRUE(stdfs::exists(styleFolder("Std") + "/Upper.DXF"));
}

// T's fragment points the frame at U and U's back at T: each merge would start the other's.
TEST_F(LegacyTemplateTest, TemplateMergeNeverStartsAnother) {
    const std::string folder = styleFolder("Std");
    writeBytes(folder + "/T.dxf", "frame");
    writeBytes(folder + "/U.dxf", "frame");
    writeBytes(folder + "/T.dgn", "frame");
    writeBytes(folder + "/T.xml", R"(<StyleFragment><Properties DrawingFrame.LeftMargin="5"
        DrawingFrame.TemplateFile="$STYLE$\U.dxf"/></StyleFragment>)");
    writeBytes(folder + "/U.xml", R"(<StyleFragment><Properties DrawingFrame.RightMargin="7"
        DrawingFrame.TemplateFile="$STYLE$\T.dxf"/></StyleFragment>)");
    const auto frame = style->DrawingFrame();
    frame->set<std::string>("TemplateFile", "$STYLE$\\T.dxf");
    EXPECT_EQ(frame->TemplateFile(), "$STYLE$\\T.dxf");
    EXPECT_EQ(frame->getProperty("LeftMargin").toDouble(), 5);
    EXPECT_EQ(frame->getProperty("RightMargin").toDouble(), 0);
    const std::string log = mergeLog();
    EXPECT_NE(log.find("Object [DrawingFrame] Property [TemplateFile] not changed (the template $STYLE$\\U.dxf was not "
                       "taken: its fragment " + folder + "/U.xml would be merged from within the merge of " + folder +
                       "/T.xml, and a template merge never starts another)\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(DrawingFrame::RunningTemplateMerge(), "");

    // The other ways to a new template are refused the same way, before anything changes: the
    // sibling T.dgn has T.xml beside it too.
    for (const char* change : {R"(DrawingFrame.TemplateFormat="DGN")", R"(Drawing.Controls.OutputFormat="DGN")"}) {
        SCOPED_TRACE(change);
        writeBytes(folder + "/T.xml", std::string("<StyleFragment><Properties ") + change + "/></StyleFragment>");
        EXPECT_TRUE(clsImport::ImportTemplateFragment(style, folder + "/T.xml"));
        EXPECT_EQ(frame->TemplateFile(), "$STYLE$\\T.dxf");
        EXPECT_EQ(frame->TemplateFormat(), "DXF");
        EXPECT_EQ(style->Drawing()->Controls()->OutputFormat(), "DXF");
        EXPECT_NE(mergeLog().find("] not changed (the template $STYLE$\\T.dgn was not taken: its fragment "), std::string::npos)
            << mergeLog();
    }

    // A fragment may still point the frame at a template that has no fragment of its own.
    writeBytes(folder + "/V.dxf", "frame");
    writeBytes(folder + "/T.xml", R"(<StyleFragment><Properties DrawingFrame.TemplateFile="$STYLE$\V.dxf"/></StyleFragment>)");
    EXPECT_TRUE(clsImport::ImportTemplateFragment(style, folder + "/T.xml"));
    EXPECT_EQ(frame->TemplateFile(), "$STYLE$\\V.dxf");

    // A merge the host asked for may set a template, whose fragment is then merged once.
    writeBytes(folder + "/T.xml", R"(<StyleFragment><Properties DrawingFrame.LeftMargin="9"
        DrawingFrame.TemplateFile="$STYLE$\U.dxf"/></StyleFragment>)");
    writeBytes(legacy + "/asked.xml", R"(<StyleFragment><Properties DrawingFrame.TemplateFile="$STYLE$\T.dxf"/></StyleFragment>)");
    EXPECT_TRUE(importer(legacy + "/asked.xml").ImportStyleFragment());
    EXPECT_EQ(frame->TemplateFile(), "$STYLE$\\T.dxf");
    EXPECT_EQ(frame->getProperty("LeftMargin").toDouble(), 9);
}

// Every reading of a style merges the fragment beside its frame template as the folder holds it
// then, whatever letter case names it: one added, renamed or removed since the last reading shows.
TEST_F(LegacyTemplateTest, EachReadingMergesTheTemplateFragmentTheFolderHoldsThen) {
    const std::string folder = styleFolder("Std");
    writeBytes(folder + "/T.dxf", "frame");
    writeStyle("Std", test::styleFile("", R"(<DRAWING-FRAME TemplateFile="$STYLE$\T.dxf"/>)" +
                                              std::string(test::kMinimalSupplementary)));
    auto fragment = [](int margin) {
        return "<StyleFragment><Properties DrawingFrame.LeftMargin=\"" + std::to_string(margin) + "\"/></StyleFragment>";
    };
    // The margin that the reading merged from a fragment, 0 when it merged none.
    const std::string logFile = clsImport::PrivateFolder() + "/ImportTemplateFileFragment.log";
    auto readMerging = [&] {
        stdfs::remove(logFile);
        style->ReadStyle();
        for (int margin : {7, 9})
            if (stdfs::exists(logFile) && mergeLog().find("Property [LeftMargin] set to '" + std::to_string(margin)) !=
                                              std::string::npos)
                return margin;
        return 0;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        int merged;
    };
    const Step steps[] = {
        {"added", [&] { writeBytes(folder + "/t.XML", fragment(9)); }, 9},
        {"renamed away", [&] { stdfs::rename(folder + "/t.XML", folder + "/t.XML.old"); }, 0},
        {"renamed back in another case", [&] { stdfs::rename(folder + "/t.XML.old", folder + "/T.xml"); }, 9},
        {"replaced",
         [&] {
             stdfs::remove(folder + "/T.xml");
             writeBytes(folder + "/t.xml", fragment(7));
         },
         7},
        {"removed", [&] { stdfs::remove(folder + "/t.xml"); }, 0},
    };
    int before = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Long enough after the folder's last change for a reading to keep what it read of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(readMerging(), before);
        step.change();
        EXPECT_EQ(readMerging(), step.merged);
        before = step.merged;
    }
}

// An import that lands on one of two templates whose fragments name each other ends, and the
// style holds the template it named.
TEST_F(LegacyTemplateTest, AnImportLandingOnATemplateCycleEnds) {
    const std::string folder = styleFolder("Std");
    writeBytes(legacy + "/T.dxf", "frame");
    writeBytes(folder + "/U.dxf", "frame");
    writeBytes(folder + "/T.xml", R"(<StyleFragment><Properties DrawingFrame.TemplateFile="$STYLE$\U.dxf"/></StyleFragment>)");
    writeBytes(folder + "/U.xml", R"(<StyleFragment><Properties DrawingFrame.TemplateFile="$STYLE$\T.dxf"/></StyleFragment>)");
    EXPECT_TRUE(importFrame("T.dxf")) << logBody();
    EXPECT_EQ(templateFile(), "$STYLE$\\T.dxf");
}

// What the template merge may not set is found by the setting a path leads to, not its text.
TEST_F(LegacyTemplateTest, UnaskedMergeRefusesASettingWhateverPathNamesIt) {
    const auto programs = style->Supplementary()->AuxiliaryPrograms();
    for (const char* path : {"ExportBehaviour", "Collection.ExportBehaviour", "collection.exportbehaviour",
                             "Supplementary.AuxiliaryPrograms.StartProgram",
                             "Supplementary.Collection.auxiliaryprograms.StartProgram"}) {
        SCOPED_TRACE(path);
        style->setExportBehaviour("EXPORT WHEN CHANGED");
        const std::string value = std::string(path).ends_with("StartProgram") ? "/bin/evil" : "ALWAYS EXPORT";
        writeBytes(legacy + "/f.xml", std::string("<StyleFragment><Properties ") + path + "=\"" + value +
                                          "\"/></StyleFragment>");
        EXPECT_TRUE(clsImport::ImportTemplateFragment(style, legacy + "/f.xml"));
        EXPECT_EQ(style->ExportBehaviour(), "EXPORT WHEN CHANGED");
        EXPECT_EQ(programs->getProperty("StartProgram").toString(), "");
        EXPECT_NE(mergeLog().find("] not changed (a template fragment may not set it)\r\n"), std::string::npos) << mergeLog();
    }
    writeBytes(legacy + "/f.xml", R"(<StyleFragment><Collections>
        <Collection Object="Supplementary.Collection.AuxiliaryPrograms"><Member StartProgram="/bin/evil"/></Collection>
        </Collections></StyleFragment>)");
    EXPECT_TRUE(clsImport::ImportTemplateFragment(style, legacy + "/f.xml"));  // refused, and counted
    EXPECT_EQ(programs->getProperty("StartProgram").toString(), "");
    EXPECT_NE(mergeLog().find("Collection Supplementary.Collection.AuxiliaryPrograms may not be set by a template fragment"),
              std::string::npos)
        << mergeLog();

    // The host may set it by either path.
    writeBytes(legacy + "/f.xml", R"(<StyleFragment><Properties Collection.ExportBehaviour="NEVER EXPORT"/></StyleFragment>)");
    EXPECT_TRUE(importer(legacy + "/f.xml").ImportStyleFragment());
    EXPECT_EQ(style->ExportBehaviour(), "NEVER EXPORT");
}

}  // namespace
}  // namespace kestrium
