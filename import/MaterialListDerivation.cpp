/*
 * Turns a parsed material list definition into derived attributes by adding sections and lines to
 * the same records the parse filled. The controls section that is present, STYLE3 before STYLE4,
 * decides whether the list is user-defined; its start lines then fix the number of sections and
 * the origin from which offsets are taken. Columns and control positions are overwritten in place
 * with distances from that origin, so the derivation must run once per set of records: a second
 * run would subtract the start again. The cut list is derived last, from its own controls and its
 * own start, and does not depend on the main list's outcome.
 */
#include "import/MaterialListDerivation.h"

#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "import/DefinitionDerivation.h"
#include "kestrium/platform/Text.h"

#include <vector>

namespace kestrium {
namespace {

using derivation::firstChild;
using derivation::firstWith;
using derivation::linesWith;
using derivation::number;

// Attribute that carries the reason a section is left out; its presence is the mark.
constexpr const char* kSkipped = "SKIPPED";

// An empty section is passed over, so callers may hand in the result of a lookup that found
// nothing.
void skip(DefinitionRecords::Section section, const std::string& reason) {
    if (section) section.setAttribute(kSkipped, Variant(reason));
}

// The section element of the layout the start lines give, with its one DATA element.
DefinitionRecords::Line sectionData(DefinitionRecords& mld, size_t starts) {
    // Both tables are indexed by the number of start lines, which is why the three-section layout
    // sits at index 0: it also stands for no start line and for more than two.
    static const char* const names[] = {"THREE-SECTION", "ONE-SECTION", "TWO-SECTION"};
    static const char* const paths[] = {"MaterialList.UserDefined.ThreeSection", "MaterialList.UserDefined.OneSection",
                                        "MaterialList.UserDefined.TwoSection"};
    // One start line gives index 1 and two give index 2; 0, 3 or 7 start lines all give index 0,
    // the three-section layout.
    const size_t layout = starts == 1 || starts == 2 ? starts : 0;
    DefinitionRecords::Section section = mld.appendChild(names[layout]);
    section.setAttribute("MAPTO", Variant(paths[layout]));
    return section.appendChild();
}

// Fills the layout's DATA line with numbered attributes, CONTENT1, DOWN1, MAX1, YOFFSET2 and so
// on. Lines are paired by position: the k-th SECTION-CONTENT, the k-th MAXIMUM-ENTRIES and the
// k-th start line describe section k + 1, so their order in the records matters.
void deriveSections(DefinitionRecords& mld, const DefinitionRecords::Section& controls,
                    const std::vector<DefinitionRecords::Line>& starts,
                    double sy) {
    const size_t count = starts.size();
    const std::string name = controls.localName();
    // One section reads its lines from the controls section; more gather them from every section
    // of that name, should the file repeat it.
    std::vector<DefinitionRecords::Section> sources = {controls};
    if (count != 1) sources = mld.children(name);
    const auto contents = linesWith(sources, "SECTION-CONTENT");
    const auto maxima = linesWith(sources, "MAXIMUM-ENTRIES");
    DefinitionRecords::Line data = sectionData(mld, count);
    // Must agree with the layout sectionData picks and with ACTIVE-SECTION in derive: no start
    // line at all still means three sections.
    const size_t sections = count == 1 ? 1 : count == 2 ? 2 : 3;
    // A definition with fewer content lines than sections leaves the remaining attributes unset;
    // surplus content lines are ignored.
    for (size_t k = 0; k < sections && k < contents.size(); ++k) {
        const std::string index = std::to_string(k + 1);
        std::string content;
        bool down = false;
        const bool directed = MaterialListDerivation::splitContent(contents[k].attributeText("SECTION-CONTENT"), content, down);
        // In a three-section list only the first section carries a direction; with one or two
        // sections each of them does.
        const bool hasDirection = sections < 3 || k == 0;
        if (hasDirection) {
            // Where a direction is expected but the text names none, neither CONTENT nor DOWN is
            // written for this section, and the loop goes on with the next one.
            if (!directed) continue;
            data.setAttribute("CONTENT" + index, Variant(content));
            data.setAttribute("DOWN" + index, Variant(down ? "True" : "False"));
        } else {
            // For sections two and three of three a direction word is cut off if there is one, but
            // no DOWN attribute is written; without one the whole text is the content.
            data.setAttribute("CONTENT" + index,
                              Variant(directed ? content : contents[k].attributeText("SECTION-CONTENT")));
        }
    }
    for (size_t k = 0; k < sections && k < maxima.size(); ++k)
        data.setAttribute("MAX" + std::to_string(k + 1), Variant(maxima[k].attributeText("MAXIMUM-ENTRIES")));
    // Starts at the second section because the first one is the origin. With the list's start at Y
    // 500 and the second start line at Y 300, YOFFSET2 is 200, so a section further down has a
    // positive offset.
    for (size_t k = 1; k < sections; ++k) {
        // A section without a start line of its own takes Y as 0, which makes its offset equal to
        // sy.
        const double y = k < starts.size() ? number(starts[k].attributeText("START-POSITION_1")) : 0;
        data.setAttribute("YOFFSET" + std::to_string(k + 1), Variant(sy - y));
    }
}

// A spool table's position relative to the list's start, on the section's first start line.
void deriveSpoolOffset(DefinitionRecords& mld, const char* sectionName, const char* prefix, double sx, double sy) {
    const DefinitionRecords::Section section = firstChild(mld, sectionName);
    const DefinitionRecords::Line line = firstWith(mld.children(sectionName), "START-POSITION");
    if (!line) return;
    // X alone cannot place the table, so the section is marked and neither offset is written.
    if (!line.hasAttribute("START-POSITION_1")) {
        skip(section, "its START-POSITION has no Y");
        return;
    }
    DefinitionRecords::Line target = line;
    // Here the list's start is subtracted from the table's position, the opposite sign to YOFFSET
    // above. With prefix HOFFSET, a table at X 130 and a list start at X 100 give HOFFSETX 30.
    target.setAttribute(std::string(prefix) + "X", Variant(number(line.attributeText("START-POSITION")) - sx));
    target.setAttribute(std::string(prefix) + "Y", Variant(number(line.attributeText("START-POSITION_1")) - sy));
}

// Positions the controls give from the page's origin, kept by the list relative to its start.
void relativeControls(const DefinitionRecords::Section& controls, double startX) {
    // These attributes hold X positions, so only the start's X is taken off them.
    static const char* const positions[] = {"GROUP-POSITION", "CATEGORY-POSITION", "ACCUMULATED-PIPE-POSITION",
                                            "ACCUMULATED-PIPE-QUANTITY", "ACCUMULATED-PIPE-DESC"};
    for (DefinitionRecords::Line line : controls.lines())
        for (const char* position : positions)
            if (line.hasAttribute(position))
                line.setAttribute(position, Variant(number(line.attributeText(position)) - startX));
}

// Shifts the column position, held in ATTRIBUTE-NAME_1, on each line that names an attribute, in
// every section of the given name. It replaces the parsed value: a column at 150 with the start at
// 100 becomes 50.
void relativeColumns(DefinitionRecords& mld, const std::string& sectionName, double startX) {
    for (const DefinitionRecords::Section& section : mld.children(sectionName))
        for (DefinitionRecords::Line line : section.lines())
            if (line.hasAttribute("ATTRIBUTE-NAME"))
                line.setAttribute("ATTRIBUTE-NAME_1", Variant(number(line.attributeText("ATTRIBUTE-NAME_1")) - startX));
}

// Records that an optional section is present by adding a line with the flag set to "True".
// Without the section nothing is written, so absence shows as a missing attribute and not as
// "False".
void mark(DefinitionRecords& mld, const char* sectionName, const char* attribute) {
    if (DefinitionRecords::Section section = firstChild(mld, sectionName))
        section.appendChild().setAttribute(attribute, Variant("True"));
}

// Reduces the cut list's controls to one layout word from three facts: whether a maximum is given,
// which direction comes first, and whether TABLE-LAYOUT says HORIZONTAL. The result also steers
// deriveCutList, which tests how it begins.
std::string cutListLayout(const DefinitionRecords::Section& controls) {
    const bool maximum = static_cast<bool>(firstWith({controls}, "MAXIMUM-ENTRIES"));
    bool vertical = true;
    // The first line that holds a non-empty direction decides, and later ones are not looked at.
    // If one line holds both, horizontal wins because it is tested first; if no line holds either,
    // the table counts as vertical.
    for (const DefinitionRecords::Line& line : controls.lines()) {
        if (!line.attributeText("HORIZONTAL-TABLE-DIRECTION").empty()) {
            vertical = false;
            break;
        }
        if (!line.attributeText("VERTICAL-TABLE-DIRECTION").empty()) break;
    }
    const DefinitionRecords::Line layoutLine = firstWith({controls}, "TABLE-LAYOUT");
    const bool horizontal = layoutLine && layoutLine.attributeText("TABLE-LAYOUT") == "HORIZONTAL";
    // The layout words the cut list takes and writes back: a horizontal table of several columns
    // is the one that leads with its horizontal direction and has no single maximum.
    if (maximum) return vertical ? "VERTICAL" : "HORIZONTAL";
    // TABLE-LAYOUT matters only past this point, for a vertical table without a maximum.
    if (!vertical) return "HORIZONTAL MULTIPLE";
    return horizontal ? "VERTICAL MULTIPLE ACROSS/DOWN" : "VERTICAL MULTIPLE";
}

// Adds the CUT-LIST section and, when the definition has cut list controls, completes them and
// makes the column positions relative. The report and part identification sections after that are
// handled whether or not there are controls.
void deriveCutList(DefinitionRecords& mld) {
    DefinitionRecords::Section cutList = mld.appendChild("CUT-LIST");
    cutList.setAttribute("MAPTO", Variant("MaterialList.CutList"));
    DefinitionRecords::Line data = cutList.appendChild();
    DefinitionRecords::Section controls = firstChild(mld, "CUT-LIST-CONTROLS");
    if (!controls) {
        data.setAttribute("ACTIVE-LIST", Variant("Fixed"));
    } else {
        data.setAttribute("ACTIVE-LIST", Variant("UserDefined"));
        data.setAttribute("VISIBLE", Variant("True"));
        const std::string layout = cutListLayout(controls);
        DefinitionRecords::Line derived = controls.appendChild();
        derived.setAttribute("KS-LAYOUT", Variant(layout));
        // The generator's file names the overflow only when it is refused.
        if (!firstWith({controls}, "CUT-LIST-OVERFLOW")) derived.setAttribute("CUT-LIST-OVERFLOW", Variant("YES"));
        const DefinitionRecords::Line start = firstWith({controls}, "START-POSITION");
        // The prefix test covers both "HORIZONTAL" and "HORIZONTAL MULTIPLE". "VERTICAL MULTIPLE
        // ACROSS/DOWN" falls to the next branch, which measures across from the start's X.
        if (start && layout.starts_with("HORIZONTAL")) {
            // A horizontal table measures its columns down from the start's Y.
            const double startY = number(start.attributeText("START-POSITION_1"));
            // The value is subtracted from the start, not the other way round, so that distances
            // down the page come out positive: start Y 400 and a column at 380 give 20.
            for (const DefinitionRecords::Section& section : mld.children("CUT-LIST-DATA-ITEMS"))
                for (DefinitionRecords::Line line : section.lines())
                    if (line.hasAttribute("ATTRIBUTE-NAME"))
                        line.setAttribute("ATTRIBUTE-NAME_1", Variant(startY - number(line.attributeText("ATTRIBUTE-NAME_1"))));
        } else if (start) {
            relativeColumns(mld, "CUT-LIST-DATA-ITEMS", number(start.attributeText("START-POSITION")));
        } else {
            // Without a start neither the table nor its columns can be placed; the rest of the
            // list still imports.
            skip(controls, "the cut list has no START-POSITION");
            for (const DefinitionRecords::Section& items : mld.children("CUT-LIST-DATA-ITEMS"))
                skip(items, "the cut list has no START-POSITION");
        }
    }
    mark(mld, "CUT-PIPE-REPORT", "USERDEFINED");
    mark(mld, "CUT-PIPE-REPORT-TITLE-HEADINGS", "SHOWTITLES");
    mark(mld, "CUT-PIPE-REPORT-COLUMN-HEADINGS", "SHOWHEADERS");
    // Unlike the marks above, this one is written with either value: an identification section
    // without a start position says "False" outright.
    if (DefinitionRecords::Section unique = firstChild(mld, "UNIQUE-PART-IDENTIFICATION")) {
        const bool plotted = static_cast<bool>(firstWith({unique}, "START-POSITION"));
        unique.appendChild().setAttribute("PLOTTABLE", Variant(plotted ? "True" : "False"));
    }
}

}  // namespace

// Looks only at the text after the last hyphen, ignoring case and surrounding blanks.
// "BOLT-NUT-DOWN" gives "BOLT-NUT" and down; "BOLT-NUT" returns false because NUT is no direction.
// On false both outputs are left as they were, so a caller must not read them as a result.
bool MaterialListDerivation::splitContent(const std::string& value, std::string& content, bool& down) {
    const size_t hyphen = value.rfind('-');
    if (hyphen == std::string::npos) return false;
    const std::string direction = text::upper(text::trim(value.substr(hyphen + 1)));
    if (direction != "DOWN" && direction != "UP") return false;
    content = value.substr(0, hyphen);
    down = direction == "DOWN";
    return true;
}

void MaterialListDerivation::derive(DefinitionRecords& mld) {
    DefinitionRecords::Section list = mld.appendChild("MATERIAL-LIST");
    list.setAttribute("MAPTO", Variant("MaterialList"));
    DefinitionRecords::Section controls = firstChild(mld, "STYLE3-CONTROLS");
    // Also true when neither style is present, but it is read only in the branch where controls
    // were found.
    const bool style4 = !controls;
    if (!controls) controls = firstChild(mld, "STYLE4-CONTROLS");
    DefinitionRecords::Line data = list.appendChild();
    if (!controls) {
        // Without controls the list is not user-defined, and the style 2 column headings alone
        // tell a variable list from a fixed one.
        data.setAttribute("ACTIVE-LIST", Variant(firstChild(mld, "STYLE2-COLUMN-HEADINGS") ? "Variable" : "Fixed"));
        data.setAttribute("VISIBLE", Variant("True"));
    } else {
        const DefinitionRecords::Line font = firstWith({controls}, "TEXT-FONT");
        // A controls section without a TEXT-FONT line gets the description of font number 0.
        const int16_t fontNumber = font ? text::toInteger(number(font.attributeText("TEXT-FONT"))) : int16_t{0};
        data.setAttribute("TEXT-FONT", Variant(fontHandler()->FontDescription(fontNumber)));
        data.setAttribute("ACTIVE-LIST", Variant("UserDefined"));
        data.setAttribute("VISIBLE", Variant("True"));

        if (DefinitionRecords::Line group = firstWith({controls}, "GROUP-POSITION"))
            group.setAttribute("SHOW-GROUP-HEADINGS", Variant("True"));
        // The multiple is given in the controls but is also needed with the spool identifiers, so
        // it is copied to their first line.
        if (const DefinitionRecords::Line multiple = firstWith({controls}, "TEXT-HEIGHT-MULTIPLE")) {
            const DefinitionRecords::Section spool = firstChild(mld, "STYLE4-SPOOL-IDENTIFIERS");
            if (DefinitionRecords::Line first = spool.firstLine())
                first.setAttribute("TEXT-HEIGHT-MULTIPLE", Variant(multiple.attributeText("TEXT-HEIGHT-MULTIPLE")));
        }
        // The number of these lines selects the layout, and the first of them is the origin for
        // every relative position below.
        const auto starts = linesWith({controls}, "START-POSITION");
        const std::string startX = starts.empty() ? std::string() : starts[0].attributeText("START-POSITION");
        const std::string startY = starts.empty() ? std::string() : starts[0].attributeText("START-POSITION_1");
        DefinitionRecords::Line summary = controls.appendChild();
        // Anything but one or two start lines counts as three, in step with sectionData.
        summary.setAttribute("ACTIVE-SECTION", Variant(starts.size() == 1 ? "1" : starts.size() == 2 ? "2" : "3"));
        // START-X and START-Y keep the text as the file gave it; the numbers parsed below serve
        // only the subtractions.
        summary.setAttribute("START-X", Variant(startX));
        summary.setAttribute("START-Y", Variant(startY));
        // The generator writes the remarks box only for a list that shows it.
        if (firstChild(mld, "REMARKS-POSITION")) summary.setAttribute("SHOW-REMARKS", Variant("True"));
        const double sx = number(startX);
        const double sy = number(startY);
        deriveSections(mld, controls, starts, sy);
        if (style4) {
            deriveSpoolOffset(mld, "STYLE4-SPOOL-IDENTIFIERS", "HOFFSET", sx, sy);
            deriveSpoolOffset(mld, "STYLE4-SPOOL-QUANTITIES", "DOFFSET", sx, sy);
        }
        // Both calls overwrite absolute positions, so code that needs a position measured from the
        // page's origin has to come before them.
        relativeColumns(mld, style4 ? "STYLE4-DATA-ITEMS" : "STYLE3-DATA-ITEMS", sx);
        relativeControls(controls, sx);
    }
    // The generator writes the summary file's section only for a user-defined file.
    mark(mld, "MATERIAL-CONTROL-FILE", "USERDEFINED");
    mark(mld, "PRINTED-M_C-TITLES", "SHOWTITLES");
    mark(mld, "PRINTED-M_C-COLUMN-HEADINGS", "SHOWHEADERS");
    deriveCutList(mld);
}

}  // namespace kestrium
