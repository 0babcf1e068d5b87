// Keeps a section's XML element exactly as it was read and writes it back unchanged, for settings
// sections whose own code does not exist yet: a style read and saved in between loses nothing.
#pragma once

#include "platform/Xml.h"

namespace kestrium {

class StandInElement {
public:
    // Keeps a copy of the element (the last one read wins).
    void read(const xml::Element& element);
    // Copies the kept attributes and child nodes into the given (new, empty) element.
    void write(xml::Element& element) const;
    bool empty() const { return !kept_.root(); }

private:
    xml::Document kept_;
};

}  // namespace kestrium
