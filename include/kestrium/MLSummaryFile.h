// The material summary file: a report of the drawing's material that the generator writes in
// columns the user chooses (the SUMMARY-FILE element under MATERIAL-LIST, its columns in COLUMNS,
// whose attributes must be valid in the domain "MaterialListSummary"), and its
// MATERIAL-CONTROL-FILE section of the material-list definition file.
//
// Enabled and Path are not held here: they are the summary file's entry in the report files of
// the style that owns the material list, so that the style's file list names the file. The entry
// is found by this object's path and Append. FileFormat and Delimiter ask the catalogue only for a
// value that differs from the stored one; the other settings are not validated.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/settings/TextColumnList.h"
#include "kestrium/TextColumn.h"
#include "kestrium/settings/FileEntry.h"
#include "kestrium/ReportFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

class AttributeMap;
class ReportFiles;

class KESTRIUM_API MLSummaryFile : public SettingsObject {
public:
    MLSummaryFile();

    // The 13 settings as rows (Enabled and Path without an attribute of the element), then the
    // column collection (errors under "Kestrium.MLSummaryFile", positions only).
    const ClassInfo& classInfo() const override;

    // A new column for the host attribute (22019 when it maps to no generator attribute valid in
    // the domain) with its start and justification; appended, and the change state 3.
    std::shared_ptr<TextColumn> Add(const std::string& strSummaryAtt, int16_t iStart, const std::string& strJustification);
    std::vector<std::shared_ptr<TextColumn>> NewEnum() const { return columns_.NewEnum(); }
    int32_t Count() const { return columns_.Count(); }

    // The report-file entry; without an owning style's report files they raise the runtime's
    // object error. The Lets always mark the change state 3.
    bool Enabled() const;
    void setEnabled(bool value);
    std::string Path() const;
    void setPath(const std::string& value);

    // Internal.
    // The report files of the style that owns the material list.
    void setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles);
    // Every attribute on its own, then the columns.
    void ReadXML(const xml::Element& element) override;
    void WriteXML(xml::Element& element) const override;
    // UserDefined, and digit 1 of switch 65 set to 3 when bolts are left out.
    void AddOptionSwitches(SwitchArray& switches) const override;
    // MATERIAL-CONTROL-FILE with the headings, titles, data items and column lines, when the file
    // is enabled and user-defined; 22130 when it has no column (after the lines before the data
    // items were written).
    void ExportMLD(ExportLines& lines) const override;
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override { columns_.setMap(map); }

private:
    void setAppend(bool value);
    void setFileFormat(const std::string& value);
    void setDelimiter(const std::string& value);

    bool append_ = true;
    std::string fileFormat_;
    std::string delimiter_;
    bool showHeaders_ = false;
    std::string headerLines_;
    std::string materialHeadings_;
    bool includeBolts_ = false;
    bool individualEntries_ = false;
    std::string titleText_;
    bool showTitles_ = false;
    bool userDefined_ = false;
    TextColumnList columns_;
    FileEntry entry_;
};

}  // namespace kestrium
