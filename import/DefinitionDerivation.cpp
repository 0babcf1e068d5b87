/*
 * Both scans take the sections in the order given and each section's lines from first to last, so
 * firstWith returns the line that linesWith would put first.
 */
#include "import/DefinitionDerivation.h"

#include "kestrium/platform/Text.h"

namespace kestrium::derivation {

DefinitionRecords::Section firstChild(DefinitionRecords& file, const char* name) { return file.child(name); }

std::vector<DefinitionRecords::Line> linesWith(const std::vector<DefinitionRecords::Section>& sections,
                                               const char* attribute) {
    std::vector<DefinitionRecords::Line> lines;
    for (const DefinitionRecords::Section& section : sections)
        for (size_t k = 0; k < section.lineCount(); ++k)
            if (section.line(k).hasAttribute(attribute)) lines.push_back(section.line(k));
    return lines;
}

// Stops at the first match without building a list. A default-built Line is the answer when
// nothing matches, also for an empty list of sections.
DefinitionRecords::Line firstWith(const std::vector<DefinitionRecords::Section>& sections, const char* attribute) {
    for (const DefinitionRecords::Section& section : sections)
        for (size_t k = 0; k < section.lineCount(); ++k)
            if (section.line(k).hasAttribute(attribute)) return section.line(k);
    return {};
}

double number(const std::string& value) { return text::valueOf(value); }

}  // namespace kestrium::derivation
