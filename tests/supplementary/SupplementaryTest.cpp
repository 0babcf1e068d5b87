// The supplementary section: its children and their object paths, the SUPPLEMENTARY element read
// and written in its fixed order, the elements whose absence fails a reading, and the export
// fan-outs' context.
#include "kestrium/Supplementary.h"

#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/DataFiles.h"
#include "kestrium/BendingSimulator.h"
#include "kestrium/DetailSketches.h"
#include "kestrium/DwgInfoFile.h"
#include "kestrium/SiteWeldFile.h"
#include "kestrium/SpoolInformation.h"
#include "kestrium/Traceability.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/VORTANFile.h"
#include "repository/StyleFixture.h"

#include <vector>

namespace kestrium {
namespace {

// The elements of SUPPLEMENTARY in the order they are written.
const std::vector<std::string> kElementOrder = {
    "DATA-FILES",      "REPORT-FILES",       "CENTRE-OF-GRAVITY", "EQUIPMENT-TRIM", "REPEAT-FILE",
    "DETAIL-SKETCHES", "INSTRUMENT-SKEYS",   "TITLE-TEXTS",       "AUXILIARY-PROGRAMS", "PIPE-BENDING",
    "DFTABLE-ATTRIBUTES", "SITE-WELD-FILE",  "DWG-INFO-FILE",     "ADDITIONAL-DATA", "TRACEABILITY",
    "SpoolINformation", "SpoolAttributes",   "PipelineAtts",      "HeatTreatment",  "BendingReport",
    "ReferencePlanes", "Fonts"};

// The elements whose absence makes ReadXML fail. AMissingRequiredElementFailsTheReading leaves
// them out one at a time, and the shorter tests build their input from them, so an element that
// becomes required must be added here or those inputs no longer read.
const char* const kRequired[] = {"DATA-FILES", "REPORT-FILES", "DFTABLE-ATTRIBUTES"};

// Builds the required elements as empty tags in the order of kRequired, leaving out the one named
// by left. A name that matches none of them leaves nothing out. For example, "REPORT-FILES" gives
// <DATA-FILES/><DFTABLE-ATTRIBUTES/>.
std::string requiredElementsWithout(const std::string& left) {
    std::string content;
    for (const char* name : kRequired)
        if (name != left) content.append("<").append(name).append("/>");
    return content;
}

// The element a new child of class T writes, as a section without settings of its own holds it.
template <class T>
std::string fresh(const char* element) {
    // The child gets a new attribute map before it writes, just as ChildrenKeepTheirElementsAsRead
    // gives the section one before it reads. Both sides of that comparison are then written under
    // the same conditions.
    auto child = std::make_shared<T>();
    child->SetAttributeMap(std::make_shared<AttributeMap>());
    return test::writtenElement(element, [&](xml::Element& e) { child->WriteXML(e); });
}

class SupplementaryTest : public ::testing::Test {
protected:
    // The section pointer is looked up when the callback runs, so a test that puts a new
    // Supplementary into the member first reads into that one.
    void read(const std::string& xml) {
        test::readElement(xml, [&](const xml::Element& e) { section->ReadXML(e); });
    }
    std::string written() const {
        return test::writtenElement("SUPPLEMENTARY", [&](xml::Element& e) { section->WriteXML(e); });
    }
    // Lists the direct children of the root in document order. Elements nested deeper are left
    // out, so the result can be compared with kElementOrder as it stands.
    static std::vector<std::string> childNames(const std::string& xml) {
        std::vector<std::string> names;
        test::readElement(xml, [&](const xml::Element& e) {
            for (const auto& child : e.children()) names.push_back(child.name());
        });
        return names;
    }

    // Members are built in the order they are declared: root needs install, and both exist before
    // the section does. They are destroyed in the reverse order, so keep this sequence when adding
    // members.
    test::TestInstall install;
    std::shared_ptr<Kestrium> root = install.startObjectModel();
    std::shared_ptr<Supplementary> section = std::make_shared<Supplementary>();
};

// Each row holds the property a child is fetched by, its class name and its object path. The names
// need not agree: TableAttributes returns a DFTableAttributes, yet its path follows the property
// name and not the class.
TEST_F(SupplementaryTest, ChildrenCarryTheirClassesAndObjectPaths) {
    struct Case {
        const char* property;
        const char* typeName;
        const char* objectPath;
    };
    const Case cases[] = {
        {"AdditionalData", "AdditionalData", ""},
        {"AuxiliaryPrograms", "AuxiliaryPrograms", "Supplementary.AuxiliaryPrograms"},
        {"BendingReport", "BendingReport", "Supplementary.BendingReport"},
        {"CentreOfGravity", "CentreOfGravity", "Supplementary.CentreOfGravity"},
        {"DetailSketches", "DetailSketches", "Supplementary.DetailSketches"},
        {"DwgInfoFile", "DwgInfoFile", "Supplementary.DwgInfoFile"},
        {"EquipmentTrim", "EquipmentTrim", "Supplementary.EquipmentTrim"},
        {"Fonts", "Fonts", "Supplementary.Fonts"},
        {"HeatTreatment", "HeatTreatment", "Supplementary.HeatTreatment"},
        {"InstrumentSKEYS", "InstrumentSKEYS", "Supplementary.InstrumentSKEYS"},
        {"BendingSimulator", "BendingSimulator", "Supplementary.BendingSimulator"},
        {"PipeLineAtts", "PipeLineAtts", "Supplementary.PipeLineAtts"},
        {"ReferencePlanes", "ReferencePlanes", "Supplementary.ReferencePlanes"},
        {"RepeatFile", "RepeatFile", "Supplementary.RepeatFile"},
        {"SiteWeldFile", "SiteWeldFile", "Supplementary.SiteWeldFile"},
        {"SpoolAttributes", "SpoolAttributes", "Supplementary.SpoolAttributes"},
        {"SpoolInformation", "SpoolInformation", "Supplementary.SpoolInformation"},
        {"TableAttributes", "DFTableAttributes", "Supplementary.TableAttributes"},
        {"TitleTexts", "TitleTexts", "Supplementary.TitleTexts"},
        {"Traceability", "Traceability", "Supplementary.Traceability"},
    };
    for (const auto& c : cases) {
        auto child = section->getProperty(c.property).as<SettingsObject>();
        // Stops the test here when a property gives no settings object, because the next lines
        // call through the pointer.
        ASSERT_TRUE(child) << c.property;
        EXPECT_EQ(child->TypeName(), c.typeName) << c.property;
        EXPECT_EQ(child->ObjectPath(), c.objectPath) << c.property;
        // Compares object identity, not content: a property that built a new child on each call
        // would pass the two checks above and fail this one.
        EXPECT_EQ(section->getProperty(c.property).toObject(), child) << "the same object each time";
    }
    // These two are compared with their typed accessors instead, which shows that late-bound and
    // direct access reach the same object.
    EXPECT_EQ(section->getProperty("DataFiles").toObject(), section->DataFiles());
    EXPECT_EQ(section->getProperty("ReportFiles").toObject(), section->ReportFiles());
}

// Six elements are read in a scrambled order, and all 22 come back in kElementOrder. The reading
// therefore goes by element name and not by position, and children that had no element in the
// input still write one.
TEST_F(SupplementaryTest, AllElementsAreWrittenInTheirOrderWhateverWasRead) {
    read("<SUPPLEMENTARY><TITLE-TEXTS/><DFTABLE-ATTRIBUTES/><INSTRUMENT-SKEYS/><EQUIPMENT-TRIM/>"
         "<REPORT-FILES/><DATA-FILES/></SUPPLEMENTARY>");
    // Comparing whole vectors catches a missing, an extra and a misplaced element alike.
    EXPECT_EQ(childNames(written()), kElementOrder);
}

// A full round trip compared byte for byte. The input must therefore already have the written
// form: elements in kElementOrder, attributes in the order each child writes them, and escapes
// such as &amp; in place. Changing the order of attributes in a child's WriteXML means changing
// this text too.
TEST_F(SupplementaryTest, ChildrenKeepTheirElementsAsRead) {
    // Each child in its own written form (those with columns as a new one writes itself).
    const std::string text =
        R"(<SUPPLEMENTARY><DATA-FILES><VORTAN-FILE FileType="FONT-FILE" FilePath="/f.fif" Enabled="True"/></DATA-FILES>)"
        R"(<REPORT-FILES/><CENTRE-OF-GRAVITY Enabled="True" ForWetPipe="SPOOL" ForDryPipe="DRAWING")"
        R"( ShowInsulationWeight="False" ShowWetWeight="True" PerPipeLine="True"/>)"
        R"(<EQUIPMENT-TRIM DataFile="A" MaterialFile="B" PartNos="C"/>)"
        R"(<REPEAT-FILE ComponentInfo="FULL" SpoolID="INCLUDE" MatList="True" WeldNos="False" ByPass="True")"
        R"( SplitPoints="False" StartPoint="True" Content="SPOOLS"/>)" + fresh<DetailSketches>("DETAIL-SKETCHES") +
        R"(<INSTRUMENT-SKEYS><INSTRUMENT-SKEY ISKEYText="PG"/></INSTRUMENT-SKEYS>)"
        R"(<TITLE-TEXTS><TITLE-TEXT TText="Plant &amp; Co"/></TITLE-TEXTS>)"
        R"(<AUXILIARY-PROGRAMS StartProgram="/p" StartTimeout="30" StopOnError="True" EndProgram="/e"/>)" + fresh<BendingSimulator>("PIPE-BENDING") +
        R"(<DFTABLE-ATTRIBUTES/>)" + fresh<SiteWeldFile>("SITE-WELD-FILE") + fresh<DwgInfoFile>("DWG-INFO-FILE") +
        R"(<ADDITIONAL-DATA Enabled="True" DDFLines="x"/>)" +
        fresh<Traceability>("TRACEABILITY") + fresh<SpoolInformation>("SpoolINformation") +
        R"(<SpoolAttributes ReferenceIDLocation="R">)"
        R"(<ENCLOSURES><ENCLOSURE AttributeName="ATTRIBUTE1" EnclosureType="BOX"/></ENCLOSURES></SpoolAttributes>)"
        R"(<PipelineAtts Text="P"/><HeatTreatment Text="H"/><BendingReport Append="True" ReportContents="SUMMARY"/>)"
        R"(<ReferencePlanes LocationPtStyle="L" CoordStyleAtLocationPts="C" CoordStyle="S"/><Fonts/></SUPPLEMENTARY>)";
    // Set before the reading, so that the children with columns have a map to work with, as those
    // built by fresh() do.
    section->SetAttributeMap(std::make_shared<AttributeMap>());
    read(text);
    EXPECT_EQ(written(), text);
}

// The first TITLE-TEXTS wins: the second one neither replaces its texts nor adds to them.
TEST_F(SupplementaryTest, AnElementThatOccursTwiceIsReadOnce) {
    read("<SUPPLEMENTARY>" + requiredElementsWithout("") +
         R"(<TITLE-TEXTS><TITLE-TEXT TText="First"/></TITLE-TEXTS>)"
         R"(<TITLE-TEXTS><TITLE-TEXT TText="Second"/></TITLE-TEXTS></SUPPLEMENTARY>)");
    EXPECT_NE(written().find(R"(<TITLE-TEXT TText="First"/>)"), std::string::npos);
    // Searching for the bare word rules out the second text anywhere in the output, whatever
    // element might carry it.
    EXPECT_EQ(written().find("Second"), std::string::npos);
}

// A style saved with the usual spelling must not lose its spool information at the next save.
TEST_F(SupplementaryTest, SpoolInformationIsReadUnderEitherSpellingAndWrittenUnderItsOwn) {
    for (const char* name : {"SpoolINformation", "SpoolInformation"}) {
        // A new section for each spelling, so that the second pass cannot succeed on the value the
        // first one read.
        section = std::make_shared<Supplementary>();
        section->SetAttributeMap(std::make_shared<AttributeMap>());
        read("<SUPPLEMENTARY>" + requiredElementsWithout("") + "<" + name + R"( HeaderLines="SPOOL"><COLUMNS/></)" +
             name + "></SUPPLEMENTARY>");
        EXPECT_EQ(section->SpoolInformation()->get<std::string>("HeaderLines"), "SPOOL") << name;
        // The pattern stops after the closing quote of HeaderLines, so further attributes may
        // follow it. Both passes expect the same element name, whichever spelling was read.
        EXPECT_NE(written().find(R"(<SpoolINformation HeaderLines="SPOOL")"), std::string::npos) << name;
    }
}

// The input carries both an attribute and a child element, so that content of either kind would
// show up if it were kept.
TEST_F(SupplementaryTest, FontsElementIsNeverReadAndWrittenEmpty) {
    read("<SUPPLEMENTARY>" + requiredElementsWithout("") + R"(<Fonts Path="x"><Font/></Fonts></SUPPLEMENTARY>)");
    // Matches only an element with neither attributes nor children.
    EXPECT_NE(written().find("<Fonts/>"), std::string::npos);
}

// An empty DATA-FILES element leaves the list empty. A style without any SUPPLEMENTARY is
// different: there the list gets one entry for the font file, as the last test here shows.
TEST_F(SupplementaryTest, OnlyTheThreeRequiredElementsAreEnough) {
    read("<SUPPLEMENTARY>" + requiredElementsWithout("") + "</SUPPLEMENTARY>");
    EXPECT_EQ(section->DataFiles()->Count(), 0);
}

TEST_F(SupplementaryTest, AMissingRequiredElementFailsTheReading) {
    for (const char* missing : kRequired) {
        // Each pass needs a section that has read nothing before. The local variable hides the
        // function template fresh inside this loop.
        auto fresh = std::make_shared<Supplementary>();
        const std::string xml = "<SUPPLEMENTARY>" + requiredElementsWithout(missing) + "</SUPPLEMENTARY>";
        test::readElement(xml, [&](const xml::Element& e) {
            // The error is caught inside the callback, while the element is still there to be
            // read, and is handed back so that its number can be compared.
            auto error = test::expectComError([&] { fresh->ReadXML(e); });
            EXPECT_EQ(error.number(), static_cast<int32_t>(RuntimeError::ObjectNotSet)) << missing;
        });
    }
}

// Each fan-out appends the section's name to the context it finds. The material list step is the
// exception and leaves the name out, so an error raised there is reported without it.
TEST_F(SupplementaryTest, FanOutsNameTheSectionInTheContextExceptTheMaterialList) {
    ExportLines lines;
    SwitchArray switches = makeSwitchArray();
    struct Case {
        const char* step;
        std::function<void()> run;
        // The start of the context expected after the step, not the whole of it.
        const char* context;
    };
    const Case cases[] = {
        {"OPL", [&] { section->AddOptionSwitches(switches); }, "OPL Style.Supplementary"},
        {"DDF", [&] { section->ExportDDF(lines); }, "DDF Style.Supplementary"},
        {"MLD", [&] { section->ExportMLD(lines); }, "MLD Style"},
        {"WDF", [&] { section->ExportWDF(lines); }, "WDF Style.Supplementary"},
        {"SIN", [&] { section->ExportSIN(lines); }, "SIN Style.Supplementary"},
        {"TIB", [&] { section->ExportTIB(lines); }, "TIB Style.Supplementary"},
    };
    // The children extend the context further with their own names.
    for (const auto& c : cases) {
        // The context stays extended after a step, so each case sets its own starting point.
        // Otherwise the names of one case would run on into the next.
        apartment().setContext(std::string(c.step) + " Style");
        c.run();
        // Only as many characters as the expected text has are compared, since the children's own
        // names may follow.
        EXPECT_EQ(apartment().context().substr(0, std::string(c.context).size()), c.context);
        // The comparison above is not enough for this step: "MLD Style.Supplementary" also begins
        // with "MLD Style". Only the search proves that the name is absent.
        if (std::string(c.step) == "MLD") {
            EXPECT_EQ(apartment().context().find("Supplementary"), std::string::npos);
        }
    }
    // A new section writes only the detail sketches' two blocks, which are always there.
    EXPECT_EQ(lines.count(), 10);
    EXPECT_EQ(lines.line(1), "DETAIL-SKETCH");
    // The option switches of a new section leave the array as makeSwitchArray() builds it, so an
    // untouched section changes no option.
    EXPECT_EQ(switches, makeSwitchArray());
}

// ---- Within a style ----

class SupplementaryInStyleTest : public test::StyleTestBase {};

// The same omission as in AMissingRequiredElementFailsTheReading, seen one level up: a caller of
// ReadStyle gets message 22100 from Kestrium.Style and not the section's own ObjectNotSet.
TEST_F(SupplementaryInStyleTest, AMissingRequiredElementFailsTheStyleWith22100) {
    auto style = startWithStyle("Std", test::styleFile("", "<SUPPLEMENTARY>" + requiredElementsWithout("REPORT-FILES") +
                                                              "</SUPPLEMENTARY>"));
    test::expectMessageError([&] { style->ReadStyle(); }, 22100, "Kestrium.Style", "Style Database Invalid");
}

// Leaving out the whole section is allowed, whereas a section that is present but lacks a required
// element fails the style.
TEST_F(SupplementaryInStyleTest, AStyleWithoutTheSectionReadsWithDefaultsAndTheFontFile) {
    auto style = startWithStyle("Std", "<STYLE><DRAWING/></STYLE>");
    // Must be set before ReadStyle, because the default entry's path is built from it: "/fonts"
    // becomes "/fonts/Fontstd.fif".
    apartment().setFontPath("/fonts");
    style->ReadStyle();
    auto data = style->Supplementary()->DataFiles();
    // Stops the test unless there is exactly one entry, because the next line reads the first.
    ASSERT_EQ(data->Count(), 1);
    EXPECT_EQ(data->Item(Variant(int32_t(1)))->FilePath(), "/fonts/Fontstd.fif");
    EXPECT_EQ(style->Supplementary()->ReportFiles()->Count(), 0);
}

}  // namespace
}  // namespace kestrium
