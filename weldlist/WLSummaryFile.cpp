#include "kestrium/WLSummaryFile.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "settings/ColumnLines.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kObjectPath = "WeldList.SummaryFile";

}  // namespace

WLSummaryFile::WLSummaryFile()
    : SettingsObject(kObjectPath),
      file_(FileEntry::List::Report, kObjectPath),
      columns_("WLSummaryFile", kObjectPath, "WeldListSummary") {}

const ClassInfo& WLSummaryFile::classInfo() const {
    static const SettingsClass info = SettingsClass::build<WLSummaryFile>("WLSummaryFile", [](auto& c) {
        c.setting("Enabled", &WLSummaryFile::Enabled, &WLSummaryFile::setEnabled, {.inElement = InElement::NoAttribute, .validated = false});
        c.setting("Path", &WLSummaryFile::Path, &WLSummaryFile::setPath, {.inElement = InElement::NoAttribute, .validated = false});
        c.setting("Append", &WLSummaryFile::append_, {.write = 3, .read = 3, .validated = false},
                  &WLSummaryFile::setAppend);
        c.setting("FileFormat", &WLSummaryFile::fileFormat_, {.write = 6, .read = 6}, &WLSummaryFile::setFileFormat);
        c.setting("Delimiter", &WLSummaryFile::delimiter_, {.write = 7, .read = 7}, &WLSummaryFile::setDelimiter);
        c.setting("HeaderLines", &WLSummaryFile::headerLines_, {.write = 5, .read = 4, .validated = false});
        c.setting("ShowHeaders", &WLSummaryFile::showHeaders_, {.write = 2, .read = 2, .validated = false});
        c.setting("TitleText", &WLSummaryFile::titleText_, {.write = 4, .read = 5, .validated = false});
        c.setting("ShowTitles", &WLSummaryFile::showTitles_, {.write = 1, .read = 1, .validated = false});
        c.collection(&WLSummaryFile::columns_, &WLSummaryFile::Add);
    });
    return info;
}

std::shared_ptr<TextColumn> WLSummaryFile::Add(const std::string& strWLAtt, int16_t iStart,
                                               const std::string& strJustification) {
    auto column = columns_.columnFor(strWLAtt);
    column->set<int16_t>("Start", iStart);
    column->set<std::string>("Justification", strJustification);
    return columns_.append(column);
}

// ---- The report-file entry ----

void WLSummaryFile::setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles) { file_.attach(reportFiles); }

bool WLSummaryFile::Enabled() const { return file_.enabled(append_); }
void WLSummaryFile::setEnabled(bool value) { file_.setEnabled(value, append_); }
std::string WLSummaryFile::Path() const { return file_.path(append_); }
void WLSummaryFile::setPath(const std::string& value) { file_.setPath(value, append_); }

// The path moves to the entry of the new mode and keeps its Enabled flag: a summary file switched
// off stays off when it changes mode.
void WLSummaryFile::setAppend(bool value) {
    if (value == append_) return;
    file_.moveTo(append_, value);
    append_ = value;
    markChanged();
}

// An unchanged format or delimiter is not checked again.
void WLSummaryFile::setFileFormat(const std::string& value) {
    if (!differs(fileFormat_, value)) return;
    store("FileFormat", fileFormat_, value);
}

void WLSummaryFile::setDelimiter(const std::string& value) {
    if (!differs(delimiter_, value)) return;
    store("Delimiter", delimiter_, value);
}

// ---- Style file ----

void WLSummaryFile::ReadXML(const xml::Element& element) {
    if (element) SettingsObject::ReadXML(element);
    columns_.read(element, "TEXT-COLUMN");
}

void WLSummaryFile::WriteXML(xml::Element& element) const {
    SettingsObject::WriteXML(element);
    columns_.write(element, "TEXT-COLUMN");
}

// ---- Welding definition file ----

void WLSummaryFile::ExportWDF(ExportLines& lines) const {
    if (!Enabled()) return;
    lines.advance();
    if (showTitles_) {
        lines.setLine(lines.count(), "WELD-SUMMARY-TITLES");
        Globals::AddTextLines(titleText_, lines, true);
    }
    if (showHeaders_) {
        lines.append("WELD-SUMMARY-COLUMN-HEADINGS");
        Globals::AddTextLines(headerLines_, lines, false);
    }
    if (columns_.empty()) raiseMessage(22120, "WLSummaryFile");
    lines.storeThenAdvance("WELD-SUMMARY-DATA-ITEMS");
    if (text::upper(text::trim(fileFormat_)) == "DELIMITED" && !delimiter_.empty())
        lines.append("'DELIMITER-CHARACTER' " + delimiter_);
    AddColumnLines(columns_.list(), columns_.map(), lines);
}

}  // namespace kestrium
