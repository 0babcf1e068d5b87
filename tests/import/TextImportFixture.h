// The alternative-text and positioned-text imports: a catalogue with a few text numbers, frame
// attributes and a font, positions with the unit factor 100 and sizes with 10, a keyword map that finds
// the two files, and the legacy fixtures kept beside the tests (fixtures/Texts.*).
#pragma once

#include "import/ImportTestBase.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Xml.h"
#include "support/RoundTripStyle.h"

#include <filesystem>
#include <string>

namespace kestrium::test {

inline constexpr const char* kTextKeywordMap = R"(<IMPORT-SETTINGS>
  <FILES>
    <KEYWORD IDF="OPTION-SWITCHES" PCF="OPTION-SWITCHES-LONG"/>
    <KEYWORD IDF="-123" PCF="ALTERNATIVE-TEXT"/>
    <KEYWORD IDF="ALTERNATIVE-TEXT" PCF="ALTERNATIVE-TEXT"/>
    <KEYWORD IDF="-124" PCF="POSITIONED-TEXT"/>
    <KEYWORD IDF="POSITIONED-TEXT" PCF="POSITIONED-TEXT"/>
  </FILES>
</IMPORT-SETTINGS>)";

inline std::string textCatalogueRows() {
    const std::string rows =
        "INSERT INTO AtextDefaults (VORTANTextID, DefaultText) VALUES (-201, 'ERECTION MATERIALS'), "
        "(-210, 'SUPPORT'), (-599, 'LAST'), (-800, 'SECOND RANGE');"
        "INSERT INTO AttMapValidation (VortanAttributeName, TextID, DrawingFrame, User) VALUES "
        "('PIPELINE-REFERENCE', -6, 1, 0), ('DRAWING-NUMBER', -8, 1, 0), ('SHEET-NUMBER', -9, 1, 0), "
        "('REVISION', -12, 1, 0), ('PIECE-NUMBER', -41, 0, 0), ('ATTRIBUTE1', -601, 1, 1);";
    return rows + textUnitRows();
}

class TextImportTest : public ImportTestBase {
protected:
    TextImportTest() : ImportTestBase(textCatalogueRows(), kTextKeywordMap, {"Fresh"}) {
        writeBytes(install.dataFolder() + "/Fontstd.fif", "VORTAN-FONT 2\r\nDESCRIPTION Simplex\r\n");
    }

    // An element of the working document as the last import saved it: the texts' elements are
    // made as it is written, not held.
    static std::string savedWorkingElement(const std::string& name) {
        xml::Document saved;
        if (!saved.load(fs::join(clsImport::PrivateFolder(), "Style.xml"))) return "no working document was saved";
        return saved.root().child(name).xml();
    }

    // An expected result kept beside the tests (golden/).
    static std::string golden(const std::string& name) { return readBytes(std::string(KESTRIUM_GOLDEN_DIR) + "/" + name); }

    // A legacy file of fixtures/ copied into the legacy folder; its path there.
    std::string legacyFixture(const std::string& name) const {
        const std::string path = legacy + "/" + name;
        writeBytes(path, readBytes((std::filesystem::path(__FILE__).parent_path() / "fixtures" / name).string()));
        return path;
    }

    // The log from the line `heading` on, the legacy folder shown as "LEGACY".
    std::string logFrom(const std::string& heading) const {
        std::string text = logBody();
        const size_t start = text.find(heading);
        if (start == std::string::npos) return "heading not found in:\r\n" + text;
        text.erase(0, start);
        for (size_t at = text.find(legacy); at != std::string::npos; at = text.find(legacy, at))
            text.replace(at, legacy.size(), "LEGACY");
        return text;
    }
};

}  // namespace kestrium::test
