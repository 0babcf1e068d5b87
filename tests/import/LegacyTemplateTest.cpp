// The drawing-frame template of a legacy style and the fragments beside templates: which file an
// import copies into the style folder and with what permissions, a template merge that would
// start another, and what a merge that nobody asked for may set, whatever path names it.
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
#include "kestrium/Supplementary.h"

#include <sys/stat.h>

#include <filesystem>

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
    std::string templateFile() const { return style->DrawingFrame()->TemplateFile(); }
    static unsigned modeOf(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 01000000;
    }
    std::string mergeLog() const { return readBytes(clsImport::PrivateFolder() + "/ImportTemplateFileFragment.log"); }
};

TEST_F(LegacyTemplateTest, HostileFrameNamesAreLoggedAndSkippedAndTheTemplateStays) {
    // A private file beside the legacy style's folder, not in it.
    const std::string outside = install.dir() / "private";
    stdfs::create_directories(outside);
    writeBytes(outside + "/secret.dxf", "secret");
    ::chmod((outside + "/secret.dxf").c_str(), 0600);
    stdfs::create_directories(legacy + "/deep/er");
    stdfs::create_symlink(outside + "/secret.dxf", legacy + "/link.dxf");
    ASSERT_EQ(::mkfifo((legacy + "/pipe.dxf").c_str(), 0644), 0);
    stdfs::create_directories(legacy + "/folder.dxf");
    writeBytes(legacy + "/notes.txt", "notes");

    struct Case {
        std::string name;    // as the DRAWING-FRAME line writes it
        std::string reason;  // the log's reason
    };
    const std::string tree = stdfs::canonical(legacy).string();
    const std::string outsideTree = "it lies outside the legacy style's folder " + tree;
    const Case cases[] = {
        {outside + "/secret.dxf", outsideTree},
        {"/proc/self/environ", outsideTree},
        {"../private/secret.dxf", outsideTree},
        {"deep/er/../../../private/secret.dxf", outsideTree},
        {"link.dxf", outsideTree},
        {"pipe.dxf", "it is not a regular file"},
        {"folder.dxf", "it is not a regular file"},
        {"notes.txt", "its extension is not that of a template format of the catalogue"},
    };
    // The style's own template, which every refused name leaves in place.
    writeBytes(styleFolder("Std") + "/Kept.dxf", "frame");
    style->DrawingFrame()->set<std::string>("TemplateFile", "$STYLE$\\Kept.dxf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused reference is a refused line: the rest of the import goes on.
        EXPECT_TRUE(importFrame(c.name));
        EXPECT_EQ(templateFile(), "$STYLE$\\Kept.dxf");
        const std::string body = logBody();
        EXPECT_NE(body.find(" ) not copied: " + c.reason + "; template left as it was\r\n"), std::string::npos) << body;
        EXPECT_EQ(body.find("DrawingFrame.TemplateFile set to"), std::string::npos) << body;
    }
    for (const char* copied : {"secret.dxf", "environ", "link.dxf", "pipe.dxf", "folder.dxf", "notes.txt"})
        EXPECT_FALSE(stdfs::exists(styleFolder("Std") + "/" + copied)) << copied;
}

// The copy is never more widely readable than the style's own file, however open the source is.
TEST_F(LegacyTemplateTest, ACopiedTemplateTakesNoWiderPermissionsThanTheStyleFile) {
    ::chmod(stylePath("Std").c_str(), 0640);
    stdfs::create_directories(legacy + "/frames");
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
        EXPECT_TRUE(importFrame(std::string("frames/") + c.name)) << logBody();
        EXPECT_EQ(templateFile(), std::string("$STYLE$\\") + c.name) << logBody();
        EXPECT_EQ(readBytes(styleFolder("Std") + "/" + c.name), "frame");
        EXPECT_EQ(modeOf(styleFolder("Std") + "/" + c.name), c.copyMode);
    }
    // A link that stays inside the legacy style's folder is followed; the copy bears the link's name.
    stdfs::create_symlink("frames/Private.dxf", legacy + "/Linked.dxf");
    EXPECT_TRUE(importFrame("Linked.dxf")) << logBody();
    EXPECT_EQ(readBytes(styleFolder("Std") + "/Linked.dxf"), "frame");
    EXPECT_FALSE(stdfs::is_symlink(styleFolder("Std") + "/Linked.dxf"));
    // Any letter case of a known extension.
    writeBytes(legacy + "/Upper.DXF", "frame");
    EXPECT_TRUE(importFrame("Upper.DXF")) << logBody();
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
    EXPECT_EQ(clsImport::RunningTemplateMerge(), "");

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
