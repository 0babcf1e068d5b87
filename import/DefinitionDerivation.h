// Small look-ups that the material-list and welding derivations share over a definition file's
// recorded sections.
#pragma once

#include "kestrium/platform/Xml.h"

#include <string>
#include <vector>

namespace kestrium::derivation {

// The first child section of that name, or no node.
xml::Element firstChild(const xml::Element& parent, const char* name);
// The DATA elements of the sections that carry the attribute, in document order.
std::vector<xml::Element> linesWith(const std::vector<xml::Element>& sections, const char* attribute);
// The first of them, or no node.
xml::Element firstWith(const std::vector<xml::Element>& sections, const char* attribute);
// A position read from a definition file: the number at the start of the text, full stop as the
// decimal separator whatever the locale, 0 when none. Fractions are kept: the export writes
// fractional offsets, and a whole number would move the column on the way back.
double number(const std::string& text);

}  // namespace kestrium::derivation
