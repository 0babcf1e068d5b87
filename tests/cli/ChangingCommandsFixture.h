// An installation for the commands that change a style folder's files: a catalogue with generator
// files to export, a frame template format and a setting to set, a keyword map that takes a legacy
// style's DRAWING-FRAME line, and a legacy option-switch style beside the template it names.
#pragma once

#include "cli/HostRunner.h"
#include "support/TestInstall.h"

#include <string>

namespace kestrium::test {

class ChangingCommandsTest : public ::testing::Test {
protected:
    ChangingCommandsTest() {
        install.writeCatalogue(
            "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
            "('Style.OptionSwitchesLong', 'OPTION-SWITCHES-LONG', 0), "
            "('Style.DrawingDefinition', 'DRAWING-DEFINITION', 0), ('Style.PositionedText', 'POSITIONED-TEXT', 0);"
            "INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES (11, 1, 'dxf');" +
            insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer", .MinValue = 1, .MaxValue = 1000}) +
            insertSql({.AttributeName = "Drawing.Controls.OutputFormat", .ValidValues = "PLOT\\DXF", .OptionSwitch = 71,
                       .Position = "123", .ValueMapping = "4\\1"}) +
            insertSql({.AttributeName = "DrawingFrame.TemplateFormat", .ValidValues = "NONE\\DXF", .OptionSwitch = 71,
                       .Position = "456", .ValueMapping = "0\\11"}));
        writeBytes(install.dataFolder() + "/ImportSettings.xml",
                   R"(<IMPORT-SETTINGS><FILES><KEYWORD IDF="-128" PCF="DRAWING-FRAME" MAPTO="DrawingFrame.TemplateFile"/>)"
                   R"(</FILES></IMPORT-SETTINGS>)");
        writeBytes(legacyFolder() + "/Legacy.dxf", "legacy frame");
        writeBytes(legacyStyle(), "OPTION-SWITCHES\r\n1      0\r\n71 011001\r\n-128 Legacy.dxf\r\n");
    }

    std::string legacyFolder() const { return install.dir() / "legacy"; }
    // The legacy style, whose DRAWING-FRAME line names Legacy.dxf beside it.
    std::string legacyStyle() const { return legacyFolder() + "/Std.opt"; }

    // An isometric directory at `folder` with the project Refinery (folder "ref") and its style
    // Standard, whose export is pending, registered as `name`.
    void addDirectory(const std::string& name, const std::string& folder) const {
        writeBytes(folder + "/ProjectList.xml", R"(<TALVORIN-PROJECTLIST><PROJECT Name="Refinery" Directory="ref">)"
                                                R"(<STYLE Name="Standard"/></PROJECT></TALVORIN-PROJECTLIST>)");
        writeBytes(folder + "/ref/Refinery_Data.xml",
                   "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>");
        writeBytes(folder + "/ref/Standard/Standard.xml",
                   R"(<STYLE StyleState="2" ExportBehaviour="EXPORT WHEN CHANGED"><DRAWING><CONTROLS IsoScale="100"/>)"
                   R"(<LAYERS><LAYER Name="OLD" LayerNumber="9" LayerColour="1"/></LAYERS></DRAWING><SUPPLEMENTARY>)"
                   R"(<DATA-FILES/><REPORT-FILES/><EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/><TITLE-TEXTS/>)"
                   R"(<DFTABLE-ATTRIBUTES/></SUPPLEMENTARY></STYLE>)");
        const auto added = runCommand({"dirs", "add", name, folder});
        EXPECT_EQ(added.status, 0) << added.err;
    }

    TestInstall install;
};

}  // namespace kestrium::test
