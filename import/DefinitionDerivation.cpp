#include "import/DefinitionDerivation.h"

#include "kestrium/platform/Text.h"

namespace kestrium::derivation {

xml::Element firstChild(const xml::Element& parent, const char* name) { return parent.child(name); }

std::vector<xml::Element> linesWith(const std::vector<xml::Element>& sections, const char* attribute) {
    std::vector<xml::Element> lines;
    for (const xml::Element& section : sections)
        for (const xml::Element& line : section.children("DATA"))
            if (line.hasAttribute(attribute)) lines.push_back(line);
    return lines;
}

xml::Element firstWith(const std::vector<xml::Element>& sections, const char* attribute) {
    const auto lines = linesWith(sections, attribute);
    return lines.empty() ? xml::Element() : lines.front();
}

double number(const std::string& value) { return text::valueOf(value); }

}  // namespace kestrium::derivation
