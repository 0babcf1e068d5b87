// What the report files that the generator writes as tables of attributes have in common (the
// material and cut pipe summary files, the weld summary file, and the drawing cross-reference,
// spool information, site weld and traceability files): an ordered list of text columns, each
// naming a generator attribute valid in the file's domain, and the file's Enabled flag and Path,
// which are not held here but are the file's entry, for the file's append mode, in the report
// files of the style that owns the file, so that the style's file list names the file.
//
// The format, heading and title settings are held here too; each file declares, in its own row
// table and at its own positions, its file entry and the rows its element carries (RowGroup::rows),
// then adds its own settings, its Add when it differs and its export section.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/ColumnOwner.h"
#include "kestrium/settings/FileSetting.h"
#include "kestrium/settings/RowGroup.h"
#include "kestrium/TextColumn.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class ExportLines;

// The rows of a report file. HeaderLines and the heading and title settings are not validated;
// FileFormat and Delimiter ask the catalogue only for a value that differs from the stored one.
enum class ReportFileRow { FileFormat, Delimiter, HeaderLines, ShowHeaders, TitleText, ShowTitles };

class KESTRIUM_API ColumnReportFile : public ColumnOwner<TextColumn>,
                                      public FileSetting,
                                      public RowGroup<ColumnReportFile, ReportFileRow> {
public:
    using Row = ReportFileRow;

    // A new column for the host attribute (22019 when it maps to no generator attribute valid in
    // the domain) with its start and justification; appended, and the change state 3.
    std::shared_ptr<TextColumn> Add(const std::string& strSummaryAtt, int16_t iStart, const std::string& strJustification);

    // Declares one of the rows in the derived class's row table at the given positions.
    template <class C>
    static void row(SettingsBuilder<C>& c, Row which, RowOptions at);

protected:
    // What differs between the files beyond their rows and their export.
    struct Kind {
        const char* className;   // the source of the file's errors
        const char* objectPath;  // also the key of its report-file entry
        const char* domain;      // the attribute domain of its columns
        bool append = false;     // the append mode a new file starts in
        int noColumns = 22120;   // the message of an enabled file without columns
        WithoutColumns withoutColumns = WithoutColumns::Empty;
    };
    explicit ColumnReportFile(const Kind& kind);

    // The file entry without Append, then FileFormat, Delimiter and HeaderLines each at one
    // position for both orders (0 leaves it out of the class).
    template <class C>
    static void declareFileRows(SettingsBuilder<C>& c, int fileFormat, int delimiter, int headerLines);
    // The whole row table of a file with no settings of its own: the file rows above, then the
    // columns, added with the class's Add.
    template <class C>
    static const ClassInfo& fileRowsClassInfo(const char* className, int fileFormat, int delimiter, int headerLines);

    // A block keyword: appended, or written on the line the count stands on (an empty line left
    // before it).
    struct Keyword {
        const char* text;
        bool onCurrentLine = false;
    };
    // The title block (the keyword, then TitleText's lines, an empty one marked) when ShowTitles,
    // then the heading block (the keyword, then HeaderLines' lines) when ShowHeaders.
    void exportTitlesAndHeadings(ExportLines& lines, Keyword titles, Keyword headings) const;
    // Whether an enabled file must have a column (Required) or may end after its headings.
    enum class Columns { Required, Optional };
    // The section of a file that lists its columns after its headings, when the file is enabled:
    // KEYWORD-FILE, KEYWORD-COLUMN-HEADINGS and the heading lines, then KEYWORD-DATA-ITEMS, the
    // delimiter line when delimited and the column lines. Required: a file without columns is
    // refused, and the data-items keyword takes the empty line the headings end on, the next line
    // staying empty. Optional: a file without columns ends after its headings, and the keyword is
    // appended after the empty line.
    void exportColumnSection(ExportLines& lines, const std::string& keyword, Columns columns) const;
    // A delimited file with a delimiter gets the delimiter line after its data-items keyword.
    bool delimited() const;
    std::string delimiterLine() const { return "'DELIMITER-CHARACTER' " + delimiter_; }
    // A file the user enabled but gave no column is refused with an error rather than left out
    // quietly, so that the export tells them the report will not be made.
    void requireColumns() const;

    const char* className_;
    std::string fileFormat_;
    std::string delimiter_;
    std::string headerLines_;
    bool showHeaders_ = false;
    std::string titleText_;
    bool showTitles_ = false;

private:
    void setFileFormat(const std::string& value) { storeChanged("FileFormat", fileFormat_, value); }
    void setDelimiter(const std::string& value) { storeChanged("Delimiter", delimiter_, value); }

    int noColumns_;
};

template <class C>
void ColumnReportFile::row(SettingsBuilder<C>& c, Row which, RowOptions at) {
    using B = ColumnReportFile;
    RowOptions unvalidated = at;
    unvalidated.validated = false;
    switch (which) {
    case Row::FileFormat: c.setting("FileFormat", field<C>(&B::fileFormat_), at, field<C>(&B::setFileFormat)); break;
    case Row::Delimiter: c.setting("Delimiter", field<C>(&B::delimiter_), at, field<C>(&B::setDelimiter)); break;
    case Row::HeaderLines: declare(c, "HeaderLines", &B::headerLines_, unvalidated); break;
    case Row::ShowHeaders: declare(c, "ShowHeaders", &B::showHeaders_, unvalidated); break;
    case Row::TitleText: declare(c, "TitleText", &B::titleText_, unvalidated); break;
    case Row::ShowTitles: declare(c, "ShowTitles", &B::showTitles_, unvalidated); break;
    }
}

template <class C>
void ColumnReportFile::declareFileRows(SettingsBuilder<C>& c, int fileFormat, int delimiter, int headerLines) {
    c.fileEntry({.list = FileEntry::List::Report});
    for (const At& at : {At{Row::FileFormat, fileFormat}, At{Row::Delimiter, delimiter}, At{Row::HeaderLines, headerLines}})
        if (at.write) rows(c, {at});
}

template <class C>
const ClassInfo& ColumnReportFile::fileRowsClassInfo(const char* className, int fileFormat, int delimiter, int headerLines) {
    static const SettingsClass info = SettingsClass::build<C>(className, [&](auto& c) {
        declareFileRows(c, fileFormat, delimiter, headerLines);
        declareColumns(c, &C::Add);
    });
    return info;
}

}  // namespace kestrium
