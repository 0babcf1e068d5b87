#include "import/DrawingDefinitionDerivation.h"

#include "import/DefinitionDerivation.h"
#include "kestrium/platform/Text.h"

#include <string>

namespace kestrium {
namespace {

constexpr const char* kSymbolWord = "SYMBOL-INFORMATION";

// The pipe-bending options as the file names them: each stands in the file only when refused.
constexpr const char* kBendingOptions[] = {
    "ALLOW-ADDITIONAL-ADJACENT-MATERIAL", "ALLOW-ADDITIONAL-MATERIAL-AT-ENDS", "ALLOW-MACHINE-CHANGE",
    "ALLOW-BENDER-CHANGE",                "ALLOW-HAND-CHANGE",                 "INCLUDE-BEND-STRETCHING",
    "INCLUDE-BEND-SPRINGBACK",            "INCLUDE-WELD-SHRINKAGE",            "USE-MACHINE-PRIORITY",
    "USE-BENDER-PRIORITY",                "MACHINE-OVER-BENDER-PRIORITY",      "CUT-AND-WELD-CUT-PIECE",
    "REJECT-IF-MANUFACTURER-INVALID",     "DO-CLASH-CHECKING"};

// "SKEY key TEXT 'text'" from the values the parser recorded in line order (SYMBOL-INFORMATION,
// SYMBOL-INFORMATION_1 ...); the quoted text keeps its blanks.
std::string symbolEntry(const DefinitionRecords::Line& line) {
    std::string entry = line.attributeText(kSymbolWord);
    for (int repeat = 1;; ++repeat) {
        std::string name(kSymbolWord);
        name.append("_").append(std::to_string(repeat));
        if (!line.hasAttribute(name)) break;
        entry.append(" ").append(line.attributeText(name));
    }
    return entry;
}

void deriveSymbols(DefinitionRecords& ddf) {
    bool first = true;
    for (DefinitionRecords::Section section : ddf.children("SYMBOL-KEYS")) {
        // The generator writes the section only for a visible table.
        if (first) section.appendChild().setAttribute("SYMBOL-TABLE-VISIBLE", Variant("True"));
        first = false;
        for (DefinitionRecords::Line line : section.lines())
            if (line.hasAttribute(kSymbolWord)) line.setAttribute("SYMBOL-ENTRY", Variant(symbolEntry(line)));
    }
}

// A weld enclosure line leaves out what the member then takes as Add gives it: every category, a
// plain enclosure placed on top, a special one at position 1.
void deriveWeldEnclosures(DefinitionRecords& ddf) {
    for (const DefinitionRecords::Section& section : ddf.children("WELD-ATTRIBUTE-ENCLOSURES"))
        for (DefinitionRecords::Line line : section.lines()) {
            if (!line.hasAttribute("CATEGORY")) line.setAttribute("CATEGORY", Variant("ALL"));
            const bool special = line.hasAttribute("SPECIAL-ENCLOSURE");
            if (special && !line.hasAttribute("POSITION")) line.setAttribute("POSITION", Variant("1"));
            if (!special) line.setAttribute("SPECIAL-POSITION", Variant("TOP"));
        }
}

void deriveBending(DefinitionRecords& ddf) {
    DefinitionRecords::Section section = derivation::firstChild(ddf, "PIPE-BENDING-PARAMETERS");
    if (!section) return;
    DefinitionRecords::Line data = section.appendChild();
    data.setAttribute("BENDING-ENABLED", Variant("True"));
    for (const char* option : kBendingOptions)
        if (!derivation::firstWith(ddf.children("PIPE-BENDING-PARAMETERS"), option)) data.setAttribute(option, Variant("YES"));
}

}  // namespace

void DrawingDefinitionDerivation::derive(DefinitionRecords& ddf) {
    deriveSymbols(ddf);
    deriveWeldEnclosures(ddf);
    deriveBending(ddf);
}

}  // namespace kestrium
