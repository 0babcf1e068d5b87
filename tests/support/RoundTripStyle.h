// What a round trip through the generator's files needs: a catalogue in which every setting that
// the option-switch file carries has a place of its own, a style filled with values other than
// its defaults, and every setting of a style listed by attribute ID so that two styles can be
// compared setting by setting.
//
// The catalogue packs the settings into the switches in the order of switchedSettings(), a digit
// group each (one digit for a list or a Boolean, as many as the largest code needs for a number),
// leaving out the switches whose digits the sections or the export fill themselves. The drawing's
// output format and the frame's template format keep their shared switch 71, which the catalogue
// service reads back by that number.
#pragma once

#include <map>
#include <span>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {
class Style;
}

namespace kestrium::test {

class TestInstall;

// A setting that the option-switch file carries: its attribute ID, catalogue data type, value
// list ("" for a number; "Load FontList" for a font), unit factor and range (0, 0: none).
struct SwitchedSetting {
    const char* id;
    const char* dataType;
    const char* validValues;
    double factor;
    double minValue;
    double maxValue;
};
const std::vector<SwitchedSetting>& switchedSettings();

// Where the round-trip catalogue puts a setting: switch number and position text ("3", "24").
struct SwitchPlace {
    int switchNumber = 0;
    std::string position;
    int width = 1;
};
// The place of every switched setting, by attribute ID.
const std::map<std::string, SwitchPlace>& switchPlaces();

// The file-list keyword of every file-bearing object and the output format of each frame template
// format, as a catalogue that an import of the generator's files needs holds them.
std::string fileListCatalogueRows();
// The catalogue rows of the round trip: the Validation rows of the switched settings with their
// places, the style's root lists, and the file-list keywords of every file-bearing object.
std::string roundTripCatalogueRows();
// Writes the catalogue, the font file and the shipped keyword map into the installation.
void prepareRoundTripInstall(const TestInstall& install);
// Copies the keyword map that ships with the library (data/ImportSettings.xml) into the
// installation's Data folder: what an import of the generator's files finds there.
void installShippedKeywordMap(const TestInstall& install);

// Validation rows giving the frame and table texts' positions and spacings in hundredths and their
// character sizes in tenths of a millimetre (the unit factors 100 and 10).
std::string textUnitRows();

// How a style is filled before it is exported.
enum class FillProfile {
    Typical,  // what a site's standard style sets: a handful of realistic choices, files in lists
    Userlist, // the typical choices with a user-defined material list in two sections and a
              // cut-list table with its cut pipe report
    Every     // every switched setting away from its default, plus data and report files
};
// Fills the style's settings (validation off while it runs; the switch is given back).
void fillStyle(const std::shared_ptr<Style>& style, FillProfile profile);

// Every setting of the style by attribute ID, with its value as text; members of a collection as
// "Path.List(n).Setting", n counted from 1.
std::map<std::string, std::string> settingValues(const std::shared_ptr<Style>& style);

// The attribute IDs whose values differ between two listings (either side missing counts).
std::vector<std::string> differingSettings(const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after);

// Whether an attribute ID matches a pattern in which "*" stands for any run of characters.
bool matchesPattern(const std::string& pattern, const std::string& attributeId);

// Settings whose values a round trip's files do not bring back, and why.
struct NotCarried {
    const char* pattern;  // attribute IDs, "*" for any run of characters
    const char* reason;
};
// Whether an attribute ID matches one of the list's patterns.
bool listedAsNotCarried(std::span<const NotCarried> list, const std::string& attributeId);

}  // namespace kestrium::test
