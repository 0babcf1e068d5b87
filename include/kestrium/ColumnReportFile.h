// What the supplementary report files that the generator writes as tables of attributes have in
// common: an ordered list of text columns (each naming a generator attribute valid in the file's
// domain) and the file's Enabled flag and Path, which are not held here but are the file's entry
// in the report files of the style that owns the section, so that the style's file list names
// the file. The drawing cross-reference, spool information, site weld and traceability files
// derive from it and add their own settings, Add and export section.
//
// The format settings (HeaderLines, FileFormat, Delimiter) are held here for the three files that
// write column headings; a derived class publishes only those its element carries.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/FileEntry.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/settings/TextColumnList.h"
#include "kestrium/TextColumn.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

class AttributeMap;
class ExportLines;
class ReportFiles;

class KESTRIUM_API ColumnReportFile : public SettingsObject {
public:
    std::vector<std::shared_ptr<TextColumn>> NewEnum() const { return columns_.NewEnum(); }
    int32_t Count() const { return columns_.Count(); }

    // The report-file entry (append mode False); without an owning style's report files they
    // raise the runtime's object error. The Lets always mark the change state 3.
    bool Enabled() const;
    void setEnabled(bool value);
    std::string Path() const;
    void setPath(const std::string& value);

    // Internal.
    // The report files of the style that owns the section.
    void setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles);
    // The rows, then the columns. An element without COLUMNS gives an empty list and keeps the
    // settings read: one missing optional element must not make the whole style unreadable.
    void ReadXML(const xml::Element& element) override;
    void WriteXML(xml::Element& element) const override;
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) override { columns_.setMap(map); }

protected:
    ColumnReportFile(const char* className, const char* objectPath, std::string domain);

    // The member pointers of this base, typed for the derived class's rows.
    template <class C, class T>
    static T C::*field(T ColumnReportFile::*member) {
        return static_cast<T C::*>(member);
    }
    // Enabled and Path (no attribute of the element), then FileFormat, Delimiter and HeaderLines
    // at the given write/read positions (0 leaves a setting out of the class).
    template <class C>
    static void declareFileRows(SettingsBuilder<C>& c, int fileFormat, int delimiter, int headerLines);

    // FileFormat and Delimiter ask the catalogue only for a value that differs from the stored one.
    void setFileFormat(const std::string& value);
    void setDelimiter(const std::string& value);
    // Any value that differs is stored (letter case and blanks included).
    void setHeaderLines(const std::string& value) { storeUnvalidated(headerLines_, value); }

    // The section's lines from the headings on: KEYWORD-FILE, KEYWORD-COLUMN-HEADINGS, the heading
    // lines and the empty line after them. The DATA-ITEMS line and the delimiter line differ by
    // file and are written by the derived class.
    void exportHeadings(ExportLines& lines, const std::string& keyword) const;
    bool delimited() const;
    std::string delimiterLine() const { return "'DELIMITER-CHARACTER' " + delimiter_; }
    // A file the user enabled but gave no column is refused with an error rather than left out
    // quietly, so that the export tells them the report will not be made.
    void requireColumns() const;

    const char* className_;
    std::string fileFormat_;
    std::string delimiter_;
    std::string headerLines_;
    TextColumnList columns_;

private:
    FileEntry entry_;
};

template <class C>
void ColumnReportFile::declareFileRows(SettingsBuilder<C>& c, int fileFormat, int delimiter, int headerLines) {
    constexpr bool no = false;
    c.setting("Enabled", &C::Enabled, &C::setEnabled, {.inElement = InElement::NoAttribute, .validated = no});
    c.setting("Path", &C::Path, &C::setPath, {.inElement = InElement::NoAttribute, .validated = no});
    if (fileFormat)
        c.setting("FileFormat", field<C>(&ColumnReportFile::fileFormat_), {.write = fileFormat, .read = fileFormat},
                  field<C>(&ColumnReportFile::setFileFormat));
    if (delimiter)
        c.setting("Delimiter", field<C>(&ColumnReportFile::delimiter_), {.write = delimiter, .read = delimiter},
                  field<C>(&ColumnReportFile::setDelimiter));
    if (headerLines)
        c.setting("HeaderLines", field<C>(&ColumnReportFile::headerLines_),
                  {.write = headerLines, .read = headerLines, .validated = no}, field<C>(&ColumnReportFile::setHeaderLines));
}

}  // namespace kestrium
