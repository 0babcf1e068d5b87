#include "kestrium/WLSummaryFile.h"

#include "catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/Check.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/Style.h"
#include "kestrium/Supplementary.h"
#include "platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kObjectPath = "WeldList.SummaryFile";

}  // namespace

WLSummaryFile::WLSummaryFile()
    : SettingsObject(kObjectPath), columns_("WLSummaryFile", kObjectPath, "WeldListSummary") {}

const ClassInfo& WLSummaryFile::classInfo() const {
    static const SettingsClass info = SettingsClass::build<WLSummaryFile>("WLSummaryFile", [](auto& c) {
        c.setting("Enabled", &WLSummaryFile::Enabled, &WLSummaryFile::setEnabled, {.validated = false});
        c.setting("Path", &WLSummaryFile::Path, &WLSummaryFile::setPath, {.validated = false});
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

std::shared_ptr<ReportFiles> WLSummaryFile::reportFiles() const {
    if (auto owned = reportFiles_.lock()) return owned;
    auto style = globalCheck()->CurrentStyle();
    if (!style) raiseRuntime(RuntimeError::ObjectNotSet, "Style");
    return style->Supplementary()->ReportFiles();
}

bool WLSummaryFile::Enabled() const { return reportFiles()->GetFileEnabled(kObjectPath, append_); }

void WLSummaryFile::setEnabled(bool value) {
    reportFiles()->SetFileEnabled(value, kObjectPath, append_);
    markChanged();
}

std::string WLSummaryFile::Path() const { return reportFiles()->GetFilePath(kObjectPath, append_); }

void WLSummaryFile::setPath(const std::string& value) {
    reportFiles()->SetFilePath(value, kObjectPath, append_);
    markChanged();
}

// The path moves to the entry of the new mode and keeps its Enabled flag: a summary file switched
// off stays off when it changes mode.
void WLSummaryFile::setAppend(bool value) {
    if (value == append_) return;
    auto files = reportFiles();
    const std::string path = files->GetFilePath(kObjectPath, append_);
    const bool hadEntry = files->HasEntry(kObjectPath, append_);
    const bool enabled = files->GetFileEnabled(kObjectPath, append_);
    files->RemoveFile(kObjectPath, append_);
    files->SetFile(kObjectPath, path, value);
    if (hadEntry) files->SetFileEnabled(enabled, kObjectPath, value);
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
    Globals::AddColumnLines(columns_.list(), columns_.map(), lines);
}

}  // namespace kestrium
