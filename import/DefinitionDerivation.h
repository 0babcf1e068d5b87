// Small look-ups that the material-list and welding derivations share over a definition file's
// recorded sections.
#pragma once

#include "import/DefinitionRecords.h"

#include <string>
#include <vector>

namespace kestrium::derivation {

// The first child section of that name, or no node.
DefinitionRecords::Section firstChild(DefinitionRecords& file, const char* name);
// The lines of the sections that carry the attribute, in order.
std::vector<DefinitionRecords::Line> linesWith(const std::vector<DefinitionRecords::Section>& sections,
                                               const char* attribute);
// The first of them, or no line.
DefinitionRecords::Line firstWith(const std::vector<DefinitionRecords::Section>& sections, const char* attribute);
// A position read from a definition file: the number at the start of the text, full stop as the
// decimal separator whatever the locale, 0 when none. Fractions are kept: the export writes
// fractional offsets, and a whole number would move the column on the way back.
double number(const std::string& text);

}  // namespace kestrium::derivation
