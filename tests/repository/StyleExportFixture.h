// A started object model with the style "Std" of the project "Plant", for the export tests: the
// catalogue adds the file-list keywords of the style's own files to the style tests' rows, and
// helpers read what an export left in the style folder.
#pragma once

#include "kestrium/platform/Text.h"
#include "repository/StyleFixture.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kestrium::test {

class StyleExportTestBase : public StyleTestBase {
protected:
    StyleExportTestBase() { install.writeCatalogue(catalogueRows() + exportRows()); }

    // Keywords of the style's own files, told apart from their object paths on purpose.
    static std::string exportRows() {
        return "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
               "('Style.OptionSwitchesLong', 'OPTION-SWITCHES', 0), ('Style.DrawingDefinition', 'DRAW-DEF', 0), "
               "('Style.AlternativeText', 'ALT-TEXT', 0), ('Style.PositionedText', 'POS-TEXT', 0), "
               "('Style.MaterialListDefinition', 'ML-DEF', 0), ('Style.WeldingDefinition', 'WELD-DEF', 0), "
               "('Style.TitleBlock', 'TITLE-BLOCK', 0), ('Style.SpecialInstruments', 'SPEC-INST', 0), "
               "('Supplementary.PipeLineAtts', 'PIPELINE-ATTRIBUTE-FILE', 0), ('Drawing.Controls', 'DRAWINGS', 0);";
    }

    // Starts with "Std" and reads it.
    std::shared_ptr<Style> readStd(const std::string& rootAttributes = R"(ExportBehaviour="ALWAYS EXPORT")",
                                   const std::string& content = kMinimalSupplementary) {
        auto style = startWithStyle("Std", styleFile(rootAttributes, content));
        style->ReadStyle();
        return style;
    }

    // A SUPPLEMENTARY element whose lists hold the given VORTAN-FILE elements.
    static std::string supplementaryWith(const std::string& dataFiles, const std::string& reportFiles = {}) {
        return "<SUPPLEMENTARY><DATA-FILES>" + dataFiles + "</DATA-FILES><REPORT-FILES>" + reportFiles +
               "</REPORT-FILES><EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/><TITLE-TEXTS/><DFTABLE-ATTRIBUTES/>"
               "</SUPPLEMENTARY>";
    }
    static std::string fileEntry(const std::string& type, const std::string& path, bool enabled = true) {
        return "<VORTAN-FILE FileType=\"" + type + "\" FilePath=\"" + path + "\" Enabled=\"" +
               (enabled ? "True" : "False") + "\"/>";
    }

    std::string stdFile(const std::string& name) const { return styleFolder("Std") + "/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(stdFile(name)); }
    // The lines of a generator file without their CR LF; the file must end with one.
    std::vector<std::string> linesOf(const std::string& name) const {
        const std::string bytes = readBytes(stdFile(name));
        EXPECT_TRUE(bytes.ends_with("\r\n")) << name;
        auto lines = text::split(bytes, "\r\n");
        if (!lines.empty()) lines.pop_back();
        return lines;
    }
};

}  // namespace kestrium::test
