/*
 * Describes one text column to the object model and moves its four properties to and from XML.
 */
#include "kestrium/TextColumn.h"

namespace kestrium {

const ClassInfo& TextColumn::classInfo() const {
    static const ClassInfo info = ClassInfo::build<TextColumn>("TextColumn", [](auto& c) {
        c.property("AttributeName", &TextColumn::AttributeName, &TextColumn::setAttributeName);
        c.property("Justification", &TextColumn::Justification, &TextColumn::setJustification);
        c.property("Start", &TextColumn::Start, &TextColumn::setStart);
        c.property("MaxChars", &TextColumn::MaxChars, &TextColumn::setMaxChars);
    });
    return info;
}

bool TextColumn::ReadXML(const xml::Element& element) {
    // Order matters: "Width" is the legacy name for MaxChars and is read first, so with Width 10
    // and MaxChars 12 the column ends at 12. A missing attribute is skipped, which lets either
    // name stand alone.
    readAttributes(*this, element,
                   {{"Start", "Start", ReadAs::Integer},
                    {"Width", "MaxChars", ReadAs::Integer},
                    {"MaxChars", "MaxChars", ReadAs::Integer},
                    {"Justification", "Justification", ReadAs::Text},
                    {"AttributeName", "AttributeName", ReadAs::Text}});
    // The result is false even when all attributes were read, so it tells nothing about success.
    return false;
}

bool TextColumn::WriteXML(xml::Element& element) {
    writeAttributes(*this, element, {"Start", "MaxChars", "Justification"});
    // The file keeps the generator's name, not the host's that the property shows.
    element.setAttribute("AttributeName", vortanAttribute());
    return false;
}

}  // namespace kestrium
