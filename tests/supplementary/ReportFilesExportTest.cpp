// The supplementary sections of the drawing, welding and material-list definition files: the
// column report files, the detail sketches, the pipe-bending parameters and the traceability
// section, byte for byte against golden files; the report files' reading cases and their entries
// kept with the style that owns them.
#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/BendingSimulator.h"
#include "kestrium/Controls.h"
#include "kestrium/DetailSketches.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/DwgInfoFile.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/SiteWeldFile.h"
#include "kestrium/SpoolInformation.h"
#include "kestrium/Supplementary.h"
#include "kestrium/Traceability.h"
#include "kestrium/platform/ComError.h"
#include "repository/StyleFixture.h"
#include "support/GoldenLines.h"


namespace kestrium {
namespace {

std::string golden(const std::string& name) { return test::goldenBytes(name); }

// Lines first to last, each ending CR LF, as the file holds them.
std::string bytesOf(const ExportLines& lines, int first, int last) {
    // Line numbers start at 1 and both ends are included, so 1 to count() takes the whole array.
    // If last is below first the result is empty.
    std::string bytes;
    for (int line = first; line <= last; ++line) bytes += lines.line(line) + "\r\n";
    return bytes;
}

const char* const kFileRows =
    "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
    "('Supplementary.DwgInfoFile', 'DRAWING-CROSS-REF-FILE', 0), "
    "('Supplementary.SpoolInformation', 'SPOOL-INFORMATION-FILE', 0), "
    "('Supplementary.SiteWeldFile', 'SITE-WELD-INFORMATION-FILE', 0), "
    "('Supplementary.Traceability', 'TRACEABILITY-FILE', 0), "
    "('Supplementary.DetailSketches', 'DETAIL-SKETCHES', 0);";

class ReportFilesExportTest : public ::testing::Test {
protected:
    template <class T>
    std::shared_ptr<T> owned() {
        // The map and the file list are attached before the object is handed out, so a test can
        // enable the file and add columns straight away. Two objects made in one test share the
        // same list.
        auto file = std::make_shared<T>();
        file->SetAttributeMap(map);
        file->AttachFileList(reportFiles);
        return file;
    }

    test::TestInstall install;
    // Members are initialised in the order they are declared, so the installation exists before
    // the object model starts on it.
    std::shared_ptr<Kestrium> root = install.startObjectModel(kFileRows);
    std::shared_ptr<AttributeMap> map = std::make_shared<AttributeMap>();
    std::shared_ptr<ReportFiles> reportFiles = std::make_shared<ReportFiles>();
};

TEST_F(ReportFilesExportTest, ColumnReportSectionsMatchTheirGoldenFiles) {
    auto siteWelds = owned<SiteWeldFile>();
    siteWelds->set<bool>("Enabled", true);
    // The header has an empty line in its middle, which has to keep its place among the header
    // lines.
    siteWelds->set<std::string>("HeaderLines", "WELD  SIZE\r\n\r\n----");
    // Padding and lower case are deliberate here: the format must still be recognised as
    // delimited.
    siteWelds->set<std::string>("FileFormat", " delimited ");
    siteWelds->set<std::string>("Delimiter", ",");
    // The size column starts at 12 but is added before the number column that starts at 1, so the
    // order of adding differs from the order of the start positions.
    siteWelds->Add("WELD-SIZE", 12, 8, "Right");
    siteWelds->Add("WELD-NUMBER", 1, 10, "Left");
    ExportLines weldLines;
    weldLines.setCount(3);
    siteWelds->ExportWDF(weldLines);
    EXPECT_EQ(bytesOf(weldLines, 4, weldLines.count()), golden("site-weld.wdf"));

    auto drawings = owned<DwgInfoFile>();
    drawings->set<bool>("Enabled", true);
    drawings->set<std::string>("HeaderLines", "DRAWING");
    drawings->Add("DRAWING-NUMBER", 1, 20, "Left");
    ExportLines drawingLines;
    drawings->ExportDDF(drawingLines);
    EXPECT_EQ(bytesOf(drawingLines, 1, drawingLines.count()), golden("drawing-cross-ref.ddf"));

    auto spools = owned<SpoolInformation>();
    spools->set<bool>("Enabled", true);
    spools->set<std::string>("HeaderLines", "SPOOL");
    // Spool information without columns is not refused, unlike the site-weld and drawing files: it
    // writes its keyword, the headings keyword, the header line and an empty line.
    ExportLines emptySpool;
    spools->ExportDDF(emptySpool);
    EXPECT_EQ(bytesOf(emptySpool, 1, emptySpool.count()), "SPOOL-INFORMATION-FILE\r\nSPOOL-INFORMATION-COLUMN-HEADINGS\r\nSPOOL\r\n\r\n");
    spools->set<std::string>("FileFormat", "DELIMITED");
    spools->set<std::string>("Delimiter", ";");
    // A spool column takes a start and a justification but no width, unlike the weld and drawing
    // columns above.
    spools->Add("SPOOL-IDENTIFIER", 1, "Left");
    ExportLines spoolLines;
    spools->ExportDDF(spoolLines);
    EXPECT_EQ(bytesOf(spoolLines, 1, spoolLines.count()), golden("spool-information.ddf"));
}

TEST_F(ReportFilesExportTest, DisabledFilesWriteNothingAndEnabledFilesWithoutColumnsAreRefused) {
    auto siteWelds = owned<SiteWeldFile>();
    auto drawings = owned<DwgInfoFile>();
    // Both files have a column, so being disabled is the only reason left for them to write
    // nothing.
    siteWelds->Add("WELD-NUMBER", 1, 10, "Left");
    drawings->Add("DRAWING-NUMBER", 1, 20, "Left");
    ExportLines lines;
    siteWelds->ExportWDF(lines);
    drawings->ExportDDF(lines);
    EXPECT_EQ(lines.count(), 0);

    // An enabled file the generator cannot lay out must not pass for a written one.
    for (SettingsObject* file : {static_cast<SettingsObject*>(siteWelds.get()), static_cast<SettingsObject*>(drawings.get())}) {
        file->set<bool>("Enabled", true);
        // The loop holds plain SettingsObject pointers, so Remove is called by name. Position 1 is
        // the only column, and taking it out leaves an enabled file with none.
        file->invoke("Remove", {Variant(int32_t(1))});
        try {
            // Site welds export to the WDF and drawings to the DDF, so both calls are made for
            // each object. The failure below is reached only if neither of them throws.
            file->ExportWDF(lines);
            file->ExportDDF(lines);
            ADD_FAILURE() << file->ObjectPath() << " exported without columns";
        } catch (const ComError& error) {
            EXPECT_EQ(error.number(), kObjectErrorBase + 22120);
            EXPECT_EQ(error.description(), "Summary File requested but no columns specified");
        }
        // The refusal must come before any line is added, or a partial section would be left in
        // the array.
        EXPECT_EQ(lines.count(), 0);
    }
}

TEST_F(ReportFilesExportTest, AnElementWithoutColumnsKeepsItsSettingsAndAnEmptyList) {
    auto spools = owned<SpoolInformation>();
    // This column is there to be lost: the element read next has no columns, and the count of 0
    // shows that reading replaces the list instead of adding to it.
    spools->Add("SPOOL-IDENTIFIER", 1, "Left");
    test::readElement("<SpoolINformation HeaderLines=\"H\" FileFormat=\"DELIMITED\" Delimiter=\";\"/>",
                      [&](const xml::Element& e) { spools->ReadXML(e); });
    EXPECT_EQ(spools->Count(), 0);
    EXPECT_EQ(spools->get<std::string>("HeaderLines"), "H");
    EXPECT_EQ(spools->get<std::string>("Delimiter"), ";");

    auto trace = owned<Traceability>();
    // The start position carries a unit, and the number in front of it is what gets stored: 12.5mm
    // reads as 12.5.
    test::readElement("<TRACEABILITY UniquePartNumber=\"SERIAL\" StartX=\"12.5mm\"/>",
                      [&](const xml::Element& e) { trace->ReadXML(e); });
    EXPECT_EQ(trace->get<std::string>("UniquePartNumber"), "SERIAL");
    EXPECT_EQ(trace->get<float>("StartX"), 12.5f);
}

TEST_F(ReportFilesExportTest, TextSettingsStoreEveryValueThatDiffers) {
    auto spools = owned<SpoolInformation>();
    auto trace = owned<Traceability>();
    spools->set<std::string>("HeaderLines", "Spool");
    // The new text differs from the old only in case and a trailing space. A comparison that
    // ignored either would treat it as unchanged and keep the old value.
    spools->set<std::string>("HeaderLines", "SPOOL ");
    EXPECT_EQ(spools->get<std::string>("HeaderLines"), "SPOOL ");
    trace->set<std::string>("UniquePartNumber", "serial");
    trace->set<std::string>("UniquePartNumber", " SERIAL");
    EXPECT_EQ(trace->get<std::string>("UniquePartNumber"), " SERIAL");
}

TEST_F(ReportFilesExportTest, TraceabilitySectionMatchesItsGoldenFile) {
    auto trace = owned<Traceability>();
    ExportLines lines;
    // The value off, even with spaces round it, stops the section although the object is enabled
    // and has a column.
    trace->set<std::string>("UniquePartNumber", " off ");
    trace->set<bool>("Enabled", true);
    trace->Add("ITEM-CODE", 1, "Left");
    trace->ExportMLD(lines);
    EXPECT_EQ(lines.count(), 0);

    trace->set<std::string>("UniquePartNumber", " serial ");
    // A suffix of blanks and the negative MaxEntries below are unusual values, and the golden file
    // fixes what is written for them.
    trace->set<std::string>("IdentifierSuffix", "  ");
    trace->set<bool>("PlotUniquePtNoTable", true);
    trace->set<float>("StartX", 10);
    trace->set<float>("StartY", 20.5f);
    trace->set<float>("VerticalSpacing", 4);
    trace->set<float>("TextHeight", 2.5f);
    trace->set<int16_t>("MaxEntries", -3);
    trace->set<int16_t>("DrawingLayer", 7);
    lines.setCount(40);
    trace->ExportMLD(lines);
    EXPECT_EQ(bytesOf(lines, 41, lines.count()), golden("traceability.mld"));
}

TEST_F(ReportFilesExportTest, DetailSketchesAndPipeBendingMatchTheirGoldenFiles) {
    auto controls = std::make_shared<Controls>();
    auto frame = std::make_shared<DrawingFrame>();
    auto sketches = std::make_shared<DetailSketches>();
    // The sketches are given the drawing's controls and frame before any size is set. Both are
    // fresh objects here, so the sizes go out under their default settings.
    sketches->setDrawing(controls, frame);
    sketches->set<float>("SketchHeight", 100);
    sketches->set<float>("SketchWidth", 60);
    sketches->set<float>("NoteHeight", 50);
    sketches->set<float>("NoteWidth", 30);
    sketches->set<std::string>("FileFormat", "CEL");
    sketches->set<float>("LabelX", 5);
    sketches->set<float>("LabelY", 5);
    sketches->set<std::string>("LabelType", "CIRCLE");
    sketches->set<int16_t>("TextWeight", 2);
    sketches->set<std::string>("SketchPosition", "local");
    // NoteFormat was not set in this test, yet it must read CEL like the sketch format set above.
    EXPECT_EQ(sketches->get<std::string>("NoteFormat"), "CEL");
    ExportLines sketchLines;
    sketchLines.setCount(40);
    sketches->ExportDDF(sketchLines);
    // Forty lines were there already, so the sketch section is twelve lines long, from 41 to 52.
    EXPECT_EQ(sketchLines.count(), 52);
    EXPECT_EQ(bytesOf(sketchLines, 41, 52), golden("detail-sketches.ddf"));

    auto bending = std::make_shared<BendingSimulator>();
    bending->set<bool>("Enabled", true);
    bending->set<int16_t>("MachineSelectionFactor", 5);
    bending->set<std::string>("NominatedBender", "B1");
    for (const char* name : {"AllowBenderChange", "IncludeWeldShrinkage", "UseMachinePriority", "UseBenderPriority",
                             "MachineOverBenderPriority", "CutAndWeldCutPiece", "RejectInvalidManufacturer",
                             "DoClashChecking"})
        bending->set<bool>(name, true);
    bending->set<int16_t>("TemplateLength", 300);
    ExportLines lines;
    lines.setCount(40);
    bending->ExportDDF(lines);
    EXPECT_EQ(lines.count(), 56);
    EXPECT_EQ(bytesOf(lines, 40, 55), golden("pipe-bending.ddf"));
}

}  // namespace
}  // namespace kestrium
