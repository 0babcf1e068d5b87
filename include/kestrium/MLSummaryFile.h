// The material summary file: a report of the drawing's material that the generator writes in
// columns the user chooses (the SUMMARY-FILE element under MATERIAL-LIST, its columns in COLUMNS,
// whose attributes must be valid in the domain "MaterialListSummary"), and its
// MATERIAL-CONTROL-FILE section of the material-list definition file.
//
// Enabled and Path are not held here: they are the summary file's entry in the report files of
// the style that owns the material list, so that the style's file list names the file. The entry
// is found by this object's path and Append, and follows Append as the cut pipe report's does, so
// that the path set under one mode is still the file's after the mode changes (an import sets the
// path before the mode). FileFormat and Delimiter ask the catalogue only for a value that differs
// from the stored one; the other settings are not validated.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/ColumnReportFile.h"

#include <string>

namespace kestrium {

class KESTRIUM_API MLSummaryFile : public ColumnReportFile {
public:
    MLSummaryFile();

    // The 13 settings as rows (Enabled and Path without an attribute of the element), then the
    // column collection (errors under "Kestrium.MLSummaryFile", positions only).
    const ClassInfo& classInfo() const override;

    // Internal.
    // UserDefined, and digit 1 of switch 65 set to 3 when bolts are left out.
    void AddOptionSwitches(SwitchArray& switches) const override;
    // MATERIAL-CONTROL-FILE with the headings, titles, data items and column lines, when the file
    // is enabled and user-defined; 22130 when it has no column (after the lines before the data
    // items were written).
    void ExportMLD(ExportLines& lines) const override;

private:
    std::string materialHeadings_;
    bool includeBolts_ = false;
    bool individualEntries_ = false;
    bool userDefined_ = false;
};

}  // namespace kestrium
