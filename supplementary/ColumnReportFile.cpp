/*
 * Common base for report files that carry a column list, heading text and an entry in the
 * report-file list. Enabled and Path are not kept here: they go to the entry, which setReportFiles
 * attaches to the list of the owning style. Reading and writing handle the plain settings first
 * and the columns after them. Derived reports use exportHeadings, delimited and requireColumns for
 * their export.
 */
#include "kestrium/ColumnReportFile.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr int kNoColumns = 22120;

}  // namespace

ColumnReportFile::ColumnReportFile(const char* className, const char* objectPath, std::string domain)
    : SettingsObject(objectPath), className_(className), columns_(className, std::move(domain)),
      entry_(FileEntry::List::Report, objectPath) {
    columns_.setOwnerPath(objectPath);
}

// ---- Settings ----

void ColumnReportFile::setFileFormat(const std::string& value) {
    if (!differs(fileFormat_, value)) return;
    store("FileFormat", fileFormat_, value);
}

void ColumnReportFile::setDelimiter(const std::string& value) {
    if (!differs(delimiter_, value)) return;
    store("Delimiter", delimiter_, value);
}

// The entry belongs to the style that owns this section, not to whichever style was read last.
void ColumnReportFile::setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles) { entry_.attach(reportFiles); }

bool ColumnReportFile::Enabled() const { return entry_.enabled(); }
void ColumnReportFile::setEnabled(bool value) { entry_.setEnabled(value); }
std::string ColumnReportFile::Path() const { return entry_.path(); }
void ColumnReportFile::setPath(const std::string& value) { entry_.setPath(value); }

// ---- Style file ----

void ColumnReportFile::ReadXML(const xml::Element& element) {
    // A missing element leaves everything as it was, whereas an element without COLUMNS empties
    // the column list below. Only a list that held something is marked as changed.
    if (!element) return;
    SettingsObject::ReadXML(element);
    if (element.child("COLUMNS")) {
        columns_.read(element);
    } else if (!columns_.empty()) {
        columns_.clear();
        markChanged();
    }
}

void ColumnReportFile::WriteXML(xml::Element& element) const {
    SettingsObject::WriteXML(element);
    columns_.write(element);
}

// ---- Export ----

void ColumnReportFile::exportHeadings(ExportLines& lines, const std::string& keyword) const {
    // A keyword of ABC gives the lines ABC-FILE and ABC-COLUMN-HEADINGS, followed by the header
    // text.
    lines.append(keyword + "-FILE");
    lines.append(keyword + "-COLUMN-HEADINGS");
    Globals::AddTextLines(headerLines_, lines, false);
}

// The format is compared without regard to case or outer blanks, but the delimiter is not trimmed,
// so a single blank counts as one. Without a delimiter the report is not treated as delimited.
bool ColumnReportFile::delimited() const {
    return text::upper(text::trim(fileFormat_)) == "DELIMITED" && !delimiter_.empty();
}

void ColumnReportFile::requireColumns() const {
    if (columns_.empty()) raiseMessage(kNoColumns, className_);
}

}  // namespace kestrium
