#include "kestrium/XYColumn.h"

namespace kestrium {

const ClassInfo& XYColumn::classInfo() const {
    static const ClassInfo info = ClassInfo::build<XYColumn>("XYColumn", [](auto& c) {
        c.property("AttributeName", &XYColumn::AttributeName, &XYColumn::setAttributeName);
        c.property("Offset", &XYColumn::Offset, &XYColumn::setOffset);
        c.property("MaxChars", &XYColumn::MaxChars, &XYColumn::setMaxChars);
    });
    return info;
}

bool XYColumn::ReadXML(const xml::Element& element) {
    // Offsets are read with a full stop whatever the locale; a text without a number gives 0.
    readAttributes(*this, element,
                   {{"Start", "Offset", ReadAs::LeadingSingle},
                    {"Offset", "Offset", ReadAs::LeadingSingle},
                    {"Width", "MaxChars", ReadAs::Integer},
                    {"MaxChars", "MaxChars", ReadAs::Integer},
                    {"AttributeName", "AttributeName", ReadAs::Text}});
    return false;
}

bool XYColumn::WriteXML(xml::Element& element) {
    writeAttributes(*this, element, {"Offset", "MaxChars"});
    // The file keeps the generator's name, not the host's that the property shows.
    element.setAttribute("AttributeName", vortanAttribute());
    return false;
}

}  // namespace kestrium
