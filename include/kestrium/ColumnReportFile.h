// What the report files that the generator writes as tables of attributes have in common (the
// material and cut pipe summary files, the weld summary file, and the drawing cross-reference,
// spool information, site weld and traceability files): an ordered list of text columns, each
// naming a generator attribute valid in the file's domain, and the file's Enabled flag and Path,
// which are not held here but are the file's entry, for the file's append mode, in the report
// files of the style that owns the file, so that the style's file list names the file.
//
// The format, heading and title settings are held here too; each file declares, in its own row
// table and at its own positions, the rows its element carries (see `row`), then adds its own
// settings, its Add when it differs and its export section.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/ColumnOwner.h"
#include "kestrium/settings/FileEntry.h"
#include "kestrium/TextColumn.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class ExportLines;
class FileEntryList;

class KESTRIUM_API ColumnReportFile : public ColumnOwner<TextColumn> {
public:
    // A new column for the host attribute (22019 when it maps to no generator attribute valid in
    // the domain) with its start and justification; appended, and the change state 3.
    std::shared_ptr<TextColumn> Add(const std::string& strSummaryAtt, int16_t iStart, const std::string& strJustification);

    // The report-file entry of the current append mode; without an owning style's report files
    // they raise the runtime's object error. The Lets always mark the change state 3.
    bool Enabled() const;
    void setEnabled(bool value);
    std::string Path() const;
    void setPath(const std::string& value);

    // Internal.
    // The report files of the style that owns the file: the entry belongs to that style, not to
    // whichever style was read last.
    void setReportFiles(const std::shared_ptr<FileEntryList>& reportFiles);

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

    // The settings held here, and the column collection (GetMemberObject, AddMemberObject, the
    // class's Add, Remove, Count, Item; positions only). Enabled and Path have no attribute in the
    // element; Append, HeaderLines and the heading and title settings are not validated;
    // FileFormat and Delimiter ask the catalogue only for a value that differs from the stored one.
    enum class Row { Enabled, Path, Append, FileFormat, Delimiter, HeaderLines, ShowHeaders, TitleText, ShowTitles, Columns };
    // Declares one of them in the derived class's row table, at the given write and read
    // positions (none for Enabled, Path and the columns).
    template <class C>
    static void row(SettingsBuilder<C>& c, Row which, int write = 0, int read = 0);
    // Enabled and Path, then FileFormat, Delimiter and HeaderLines each at one position for both
    // orders (0 leaves it out of the class).
    template <class C>
    static void declareFileRows(SettingsBuilder<C>& c, int fileFormat, int delimiter, int headerLines);

    // A block keyword: appended, or written on the line the count stands on (an empty line left
    // before it).
    struct Keyword {
        const char* text;
        bool onCurrentLine = false;
    };
    // The title block (the keyword, then TitleText's lines, an empty one marked) when ShowTitles,
    // then the heading block (the keyword, then HeaderLines' lines) when ShowHeaders.
    void exportTitlesAndHeadings(ExportLines& lines, Keyword titles, Keyword headings) const;
    // The section's lines from the headings on: KEYWORD-FILE, KEYWORD-COLUMN-HEADINGS, the heading
    // lines and the empty line after them. The DATA-ITEMS line and the delimiter line differ by
    // file and are written by the derived class.
    void exportHeadings(ExportLines& lines, const std::string& keyword) const;
    // A delimited file with a delimiter gets the delimiter line after its data-items keyword.
    bool delimited() const;
    std::string delimiterLine() const { return "'DELIMITER-CHARACTER' " + delimiter_; }
    // A file the user enabled but gave no column is refused with an error rather than left out
    // quietly, so that the export tells them the report will not be made.
    void requireColumns() const;

    const char* className_;
    bool append_;
    std::string fileFormat_;
    std::string delimiter_;
    std::string headerLines_;
    bool showHeaders_ = false;
    std::string titleText_;
    bool showTitles_ = false;

private:
    // The member pointers of this base, typed for the derived class's rows.
    template <class C, class T>
    static T C::*field(T ColumnReportFile::*member) {
        return static_cast<T C::*>(member);
    }

    // The path moves to the entry of the new mode and keeps its Enabled flag: a file switched off
    // stays off when it changes mode.
    void setAppend(bool value);
    void setFileFormat(const std::string& value) { storeChanged("FileFormat", fileFormat_, value); }
    void setDelimiter(const std::string& value) { storeChanged("Delimiter", delimiter_, value); }

    int noColumns_;
    FileEntry entry_;
};

template <class C>
void ColumnReportFile::row(SettingsBuilder<C>& c, Row which, int write, int read) {
    using B = ColumnReportFile;
    auto unvalidated = [&]<class T>(const char* name, T B::*member) {
        c.setting(name, field<C>(member), {.write = write, .read = read, .validated = false});
    };
    auto ownSetter = [&]<class T, class S>(const char* name, T B::*member, S B::*setter, bool validated) {
        c.setting(name, field<C>(member), {.write = write, .read = read, .validated = validated}, field<C>(setter));
    };
    switch (which) {
    case Row::Enabled:
        c.setting("Enabled", &C::Enabled, &C::setEnabled, {.inElement = InElement::NoAttribute, .validated = false});
        break;
    case Row::Path:
        c.setting("Path", &C::Path, &C::setPath, {.inElement = InElement::NoAttribute, .validated = false});
        break;
    case Row::Append: ownSetter("Append", &B::append_, &B::setAppend, false); break;
    case Row::FileFormat: ownSetter("FileFormat", &B::fileFormat_, &B::setFileFormat, true); break;
    case Row::Delimiter: ownSetter("Delimiter", &B::delimiter_, &B::setDelimiter, true); break;
    case Row::HeaderLines: unvalidated("HeaderLines", &B::headerLines_); break;
    case Row::ShowHeaders: unvalidated("ShowHeaders", &B::showHeaders_); break;
    case Row::TitleText: unvalidated("TitleText", &B::titleText_); break;
    case Row::ShowTitles: unvalidated("ShowTitles", &B::showTitles_); break;
    case Row::Columns: declareColumns(c, &C::Add); break;
    }
}

template <class C>
void ColumnReportFile::declareFileRows(SettingsBuilder<C>& c, int fileFormat, int delimiter, int headerLines) {
    row(c, Row::Enabled);
    row(c, Row::Path);
    if (fileFormat) row(c, Row::FileFormat, fileFormat, fileFormat);
    if (delimiter) row(c, Row::Delimiter, delimiter, delimiter);
    if (headerLines) row(c, Row::HeaderLines, headerLines, headerLines);
}

}  // namespace kestrium
