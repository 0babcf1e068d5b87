// A started object model with one project "Plant" (folder "plant") of the isometric directory
// "Iso", for the style tests: each test writes the style entries and style files it needs, then
// starts. The catalogue holds the file-list keywords of the file-bearing objects the tests use and
// the value lists of the style's root attributes.
#pragma once

#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "repository/RepositoryFixture.h"

#include <string>

namespace kestrium::test {

// A SUPPLEMENTARY element holding only the six elements a reading requires.
inline constexpr const char* kMinimalSupplementary =
    "<SUPPLEMENTARY><DATA-FILES/><REPORT-FILES/><EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/><TITLE-TEXTS/>"
    "<DFTABLE-ATTRIBUTES/></SUPPLEMENTARY>";

// A style file with the given root attributes (as written, e.g. `StyleState="3"`) and content.
inline std::string styleFile(const std::string& rootAttributes, const std::string& content = kMinimalSupplementary) {
    const std::string start = rootAttributes.empty() ? "<STYLE>" : "<STYLE " + rootAttributes + ">";
    return start + content + "</STYLE>";
}

class StyleTestBase : public RepositoryTest {
protected:
    StyleTestBase() { install.writeCatalogue(catalogueRows()); }

    std::string plantFolder() const { return projectFolder("plant"); }
    std::string styleFolder(const std::string& name) const { return plantFolder() + "/" + name; }
    std::string stylePath(const std::string& name) const { return styleFolder(name) + "/" + name + ".xml"; }

    // The project list with "Plant" and the given STYLE entries, and the project's data file.
    void writePlant(const std::string& styleEntries, const std::string& data = kEmptyData) const {
        writeProjectList(projectEntry("Plant", "plant", styleEntries));
        writeProject("plant", "Plant", data);
    }
    void writeStyle(const std::string& name, const std::string& text) const { writeBytes(stylePath(name), text); }

    std::shared_ptr<Styles> startStyles() { return start()->Item(Variant("Plant"))->Styles(); }
    // Starts with one style of that name and file, and returns it.
    std::shared_ptr<Style> startWithStyle(const std::string& name, const std::string& text) {
        writePlant("<STYLE Name=\"" + name + "\"/>");
        writeStyle(name, text);
        return startStyles()->Item(Variant(name));
    }

    static int32_t state() { return globalCheck()->StyleState(); }
    static void setState(int32_t value) { globalCheck()->setStyleState(value); }

    static std::string catalogueRows() {
        return "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
               "('Supplementary.Fonts', 'FONT-FILE', 0), ('Style.OptionSwitchOverride', 'OPTION-SWITCH-OVERRIDE', 0), "
               "('Supplementary.BendingReport', 'BENDING-REPORT', 0), "
               "('Supplementary.BendingReport', 'BENDING-REPORT-APPEND', 1), "
               "('Supplementary.RepeatFile', 'REPEAT-FILE', 0), ('Style.Messages', 'MESSAGE', 0);" +
               insertSql({.AttributeName = "ExportBehaviour",
                          .ValidValues = "EXPORT WHEN CHANGED\\ALWAYS EXPORT\\NEVER EXPORT"}) +
               insertSql({.AttributeName = "StyleType", .ValidValues = "ISOMETRIC\\SPOOL"});
    }
};

}  // namespace kestrium::test
