/*
 * Describes the traceability report file and exports it in up to two blocks: the part
 * identification with its optional table layout, then the file's data columns. The identifier type
 * governs both, since without one the export ends before either is begun. Positions and sizes go
 * out through factoredText, which applies the factor belonging to each setting.
 */
#include "kestrium/Traceability.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

// One constant serves the constructor and classInfo(), so the two class names cannot drift apart.
constexpr const char* kTraceabilityClass = "Traceability";

}  // namespace

Traceability::Traceability()
    : ColumnReportFile({.className = kTraceabilityClass, .objectPath = "Supplementary.Traceability", .domain = "TraceabilityFile"}) {}

const ClassInfo& Traceability::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Traceability>(kTraceabilityClass, [](auto& c) {
        using T = Traceability;
        constexpr bool no = false;
        constexpr auto leading = ReadAs::LeadingSingle;
        declareFileRows(c, 0, 0, 0);
        c.setting("UniquePartNumber", &T::uniquePartNumber_, {.write = 1, .validated = no});
        c.setting("IdentifierSuffix", &T::identifierSuffix_, {.write = 2, .validated = no});
        c.setting("PlotUniquePtNoTable", &T::plotUniquePtNoTable_, {.write = 3, .validated = no});
        c.setting("ContinuousDown", &T::continuousDown_, {.write = 4, .validated = no});
        c.setting("StartX", &T::startX_, {.write = 5, .readAs = leading, .validated = no});
        c.setting("StartY", &T::startY_, {.write = 6, .readAs = leading, .validated = no});
        c.setting("VerticalSpacing", &T::verticalSpacing_, {.write = 7, .readAs = leading, .validated = no});
        // TextHeight and MaxEntries trade places between writing and reading: TextHeight is
        // written at 8 and read at 11, MaxEntries the other way round. Change the numbers of both
        // rows together.
        c.setting("TextHeight", &T::textHeight_, {.write = 8, .read = 11, .readAs = leading, .validated = no});
        c.setting("MaxEntries", &T::maxEntries_, {.write = 11, .read = 8, .validated = no});
        c.setting("TableOverflow", &T::tableOverflow_, {.write = 9, .validated = no});
        c.setting("DrawingLayer", &T::drawingLayer_, {.write = 10, .validated = no});
        declareColumns(c, &Traceability::Add);
    });
    return info;
}

// The setting name forms the attribute ID by which the factor is found, so it must be spelt as in
// classInfo().
std::string Traceability::factoredText(const char* setting, float value) const {
    return Globals::ApplyFactor(Variant(value), attributeId(setting), 2).toString();
}

void Traceability::ExportMLD(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    // Trimming and upper-casing come before the test, so " off " counts as OFF and a text of
    // blanks counts as empty.
    const std::string type = text::upper(text::trim(uniquePartNumber_));
    if (type.empty() || type == "OFF") return;
    lines.append("UNIQUE-PART-IDENTIFICATION");
    lines.append("IDENTIFIER-TYPE " + type);
    if (!identifierSuffix_.empty()) lines.append("IDENTIFIER-SUFFIX " + text::upper(text::trim(identifierSuffix_)));
    // The table layout depends on this flag alone, not on whether the file is enabled. The entry
    // count and the layer go out as they are, without a factor.
    if (plotUniquePtNoTable_) {
        lines.append(continuousDown_ ? "CONTINUOUS-DOWN" : "CONTINUOUS-UP");
        lines.append("START-POSITION " + factoredText("StartX", startX_) + " " + factoredText("StartY", startY_));
        lines.append("VERTICAL-SPACING " + factoredText("VerticalSpacing", verticalSpacing_));
        lines.append("TEXT-HEIGHT " + factoredText("TextHeight", textHeight_));
        lines.append("MAXIMUM-ENTRIES " + std::to_string(maxEntries_));
        lines.append(tableOverflow_ ? "TABLE-OVERFLOW YES" : "TABLE-OVERFLOW NO");
        lines.append("DRAWING-LAYER " + std::to_string(drawingLayer_));
    }
    // The enabled flag matters only from here on: a disabled file has already exported its part
    // identification above.
    if (columns_.empty() || !Enabled()) return;
    lines.advance();
    lines.append("TRACEABILITY-FILE");
    lines.append("TRACEABILITY-DATA-ITEMS");
    columns_.exportLines(lines);
}

}  // namespace kestrium
