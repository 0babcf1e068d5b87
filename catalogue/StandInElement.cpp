/*
 * Holds a copy of one XML element in its own document between reading and writing.
 */
#include "catalogue/StandInElement.h"

namespace kestrium {

void StandInElement::read(const xml::Element& element) {
    // Without this, a second read would append beside the first element.
    kept_.clear();
    kept_.documentNode().appendCopy(element);
}

void StandInElement::write(xml::Element& element) const {
    xml::Element source = kept_.root();
    if (!source) return;
    for (const auto& [name, value] : source.attributes()) element.setAttribute(name, Variant(value));
    for (const auto& child : source.childNodes()) element.appendCopy(child);
}

}  // namespace kestrium
