// The cut pipe report: a report file about the cut pipe in columns the user chooses (the
// SUMMARY-FILE element under CUT-LIST, its columns in COLUMNS, whose attributes must be valid in
// "CutListSummary"), and its CUT-PIPE-REPORT section of the .mld file. The sibling of the material
// summary file; it adds no option switches.
//
// Enabled and Path are the report's entry in the report files of the style that owns the cut
// list, found by this object's path and Append. Changing Append moves the entry to the other mode
// with its path and its Enabled. FileFormat and Delimiter ask the catalogue only for a value that
// differs from the stored one; the other settings are not validated.
#pragma once

#include "kestrium/Export.h"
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

class KESTRIUM_API CLSummaryFile : public SettingsObject {
public:
    CLSummaryFile();

    const ClassInfo& classInfo() const override;

    std::shared_ptr<TextColumn> Add(const std::string& strSummaryAtt, int16_t iStart, const std::string& strJustification);
    std::vector<std::shared_ptr<TextColumn>> NewEnum() const { return columns_.NewEnum(); }
    int32_t Count() const { return columns_.Count(); }

    bool Enabled() const;
    void setEnabled(bool value);
    std::string Path() const;
    void setPath(const std::string& value);

    // Internal.
    void setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles);
    // Every attribute on its own; the columns are replaced by the element's (none without one).
    void ReadXML(const xml::Element& element) override;
    void WriteXML(xml::Element& element) const override;
    // CUT-PIPE-REPORT with its titles, headings, data items and column lines, when the report is
    // enabled and user-defined; 22130 when it has no column.
    void ExportMLD(ExportLines& lines) const override;
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override { columns_.setMap(map); }

private:
    void setAppend(bool value);
    void setFileFormat(const std::string& value) { storeChanged("FileFormat", fileFormat_, value); }
    void setDelimiter(const std::string& value) { storeChanged("Delimiter", delimiter_, value); }

    bool append_ = false;
    std::string headerLines_;
    bool showHeaders_ = false;
    std::string titleText_;
    bool showTitles_ = false;
    bool userDefined_ = false;
    std::string fileFormat_;
    std::string delimiter_;
    TextColumnList columns_;
    FileEntry entry_;
};

}  // namespace kestrium
