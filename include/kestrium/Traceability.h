// The unique-part identification of a style's material-list definition file (identifier type and
// suffix, and an optional table of unique part numbers plotted on the drawing) and the
// traceability report file, whose records the user lays out in text columns (domain
// "TraceabilityFile"). Its TRACEABILITY element holds both; Enabled and Path of the report file are
// the file's entry in the style's report files. No setting asks the catalogue.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/ColumnReportFile.h"

#include <cstdint>
#include <string>

namespace kestrium {

class KESTRIUM_API Traceability : public ColumnReportFile {
public:
    Traceability();

    // Enabled, Path and the 11 settings as rows, then the column collection (errors under
    // "Kestrium.Traceability", positions only).
    const ClassInfo& classInfo() const override;

    // Internal.
    // UNIQUE-PART-IDENTIFICATION with the identifier and, when plotted, the table's seven lines;
    // then TRACEABILITY-FILE with the column lines when the file is enabled and has columns.
    // Nothing at all when the identifier type is empty or OFF.
    void ExportMLD(ExportLines& lines) const override;

private:
    // A distance times the catalogue's unit factor of its setting, two decimals.
    std::string factoredText(const char* setting, float value) const;

    std::string uniquePartNumber_;
    std::string identifierSuffix_;
    bool plotUniquePtNoTable_ = false;
    bool continuousDown_ = false;
    float startX_ = 0;
    float startY_ = 0;
    float verticalSpacing_ = 0;
    float textHeight_ = 0;
    int16_t maxEntries_ = 0;
    bool tableOverflow_ = false;
    int16_t drawingLayer_ = 0;
};

}  // namespace kestrium
