/*
 * Adds a WELD-LIST section to the welding records and sets the active layout by which sections
 * exist, shifting user-defined columns in place. It must run once per set of records: a second run
 * would subtract the start position again.
 */
#include "import/WeldListDerivation.h"

#include "import/DefinitionDerivation.h"

namespace kestrium {

using derivation::firstChild;
using derivation::firstWith;
using derivation::number;

void WeldListDerivation::derive(DefinitionRecords& wdf) {
    const DefinitionRecords::Section controls = firstChild(wdf, "WELD-INFO-CONTROLS");
    DefinitionRecords::Section list = wdf.appendChild("WELD-LIST");
    list.setAttribute("MAPTO", Variant("WeldList"));
    DefinitionRecords::Line data = list.appendChild();
    if (controls) {
        data.setAttribute("ACTIVE-LIST", Variant("UserDefined"));
        const DefinitionRecords::Line start = firstWith(wdf.children("WELD-INFO-CONTROLS"), "START-POSITION");
        // The first START-POSITION in any controls section counts; without one the offset is 0.
        // With a start of 50, a column at 80 becomes 30.
        const double startX = start ? number(start.attributeText("START-POSITION")) : 0;
        for (const DefinitionRecords::Section& section : wdf.children("WELD-INFO-DATA-ITEMS"))
            for (DefinitionRecords::Line line : section.lines())
                if (line.hasAttribute("ATTRIBUTE-NAME"))
                    line.setAttribute("ATTRIBUTE-NAME_1", Variant(number(line.attributeText("ATTRIBUTE-NAME_1")) - startX));
    } else {
        // Headings matter only when there are no controls sections, which take precedence.
        data.setAttribute("ACTIVE-LIST", Variant(firstChild(wdf, "WELD-BOX-HEADINGS") ? "Variable" : "Fixed"));
    }
    // An absent section gets no flag at all, not a "False".
    if (DefinitionRecords::Section titles = firstChild(wdf, "WELD-SUMMARY-TITLES"))
        titles.appendChild().setAttribute("SHOWTITLES", Variant("True"));
    if (DefinitionRecords::Section headings = firstChild(wdf, "WELD-SUMMARY-COLUMN-HEADINGS"))
        headings.appendChild().setAttribute("SHOWHEADERS", Variant("True"));
}

}  // namespace kestrium
