// The weld summary file of a style: a report file the generator writes with one record per weld,
// optionally after a title block and a block of column headings, in a fixed or delimited format,
// with an ordered list of text columns of the domain "WeldListSummary" (the SUMMARY-FILE element;
// the WELD-SUMMARY sections of the welding definition file). Whether the file is written, and
// where, is the style's report-file entry of "WeldList.SummaryFile" for the append mode: Enabled
// and Path show and change that entry.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/ColumnList.h"
#include "kestrium/settings/FileEntry.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/TextColumn.h"

#include <memory>
#include <string>

namespace kestrium {

class ReportFiles;

class KESTRIUM_API WLSummaryFile : public SettingsObject {
public:
    WLSummaryFile();

    // Enabled, Path, Append, FileFormat, Delimiter, HeaderLines, ShowHeaders, TitleText,
    // ShowTitles, then the column list (GetMemberObject, AddMemberObject, Add, Remove, Count,
    // Item; positions only). Only FileFormat and Delimiter are validated, and only when they
    // change. Enabled and Path live in the report-file entry, not in the element.
    const ClassInfo& classInfo() const override;

    // A new column for the host attribute at `iStart`: 22019 when the attribute is not valid for
    // weld summaries.
    std::shared_ptr<TextColumn> Add(const std::string& strWLAtt, int16_t iStart, const std::string& strJustification);
    const ColumnList<TextColumn>& columns() const { return columns_; }

    // Internal.
    // The report-file list of the style that owns this summary file, which keeps its entry.
    void setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles);
    // The settings each on its own, then the columns of the COLUMNS child (none without it).
    void ReadXML(const xml::Element& element) override;
    void WriteXML(xml::Element& element) const override;
    // When the entry is enabled: the title and heading blocks as asked, WELD-SUMMARY-DATA-ITEMS,
    // the delimiter for the delimited format and the column lines; 22120 without columns.
    void ExportWDF(ExportLines& lines) const override;
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override { columns_.setMap(map); }

private:
    bool Enabled() const;
    void setEnabled(bool value);
    std::string Path() const;
    void setPath(const std::string& value);
    void setAppend(bool value);
    void setFileFormat(const std::string& value);
    void setDelimiter(const std::string& value);

    std::string headerLines_;
    std::string titleText_;
    bool append_ = false;
    bool showHeaders_ = false;
    bool showTitles_ = false;
    std::string fileFormat_;
    std::string delimiter_;
    FileEntry file_;
    ColumnList<TextColumn> columns_;
};

}  // namespace kestrium
