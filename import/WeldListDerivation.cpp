#include "import/WeldListDerivation.h"

#include "import/DefinitionDerivation.h"

namespace kestrium {

using derivation::firstChild;
using derivation::firstWith;
using derivation::number;

void WeldListDerivation::derive(xml::Element& wdf) {
    const xml::Element controls = firstChild(wdf, "WELD-INFO-CONTROLS");
    xml::Element list = wdf.appendChild("WELD-LIST");
    list.setAttribute("MAPTO", Variant("WeldList"));
    xml::Element data = list.appendChild("DATA");
    if (controls) {
        data.setAttribute("ACTIVE-LIST", Variant("UserDefined"));
        const xml::Element start = firstWith(wdf.children("WELD-INFO-CONTROLS"), "START-POSITION");
        const double startX = start ? number(start.attributeText("START-POSITION")) : 0;
        for (xml::Element section : wdf.children("WELD-INFO-DATA-ITEMS"))
            for (xml::Element line : section.children("DATA"))
                if (line.hasAttribute("ATTRIBUTE-NAME"))
                    line.setAttribute("ATTRIBUTE-NAME_1", Variant(number(line.attributeText("ATTRIBUTE-NAME_1")) - startX));
    } else {
        data.setAttribute("ACTIVE-LIST", Variant(firstChild(wdf, "WELD-BOX-HEADINGS") ? "Variable" : "Fixed"));
    }
    if (xml::Element titles = firstChild(wdf, "WELD-SUMMARY-TITLES"))
        titles.appendChild("DATA").setAttribute("SHOWTITLES", Variant("True"));
    if (xml::Element headings = firstChild(wdf, "WELD-SUMMARY-COLUMN-HEADINGS"))
        headings.appendChild("DATA").setAttribute("SHOWHEADERS", Variant("True"));
}

}  // namespace kestrium
