#include "kestrium/CLSummaryFile.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kObjectPath = "MaterialList.CutList.SummaryFile";
constexpr const char* kClass = "CLSummaryFile";
constexpr int kNoColumns = 22130;

}  // namespace

CLSummaryFile::CLSummaryFile()
    : SettingsObject(kObjectPath), columns_(kClass, "CutListSummary"), entry_(FileEntry::List::Report, kObjectPath) {
    columns_.setOwnerPath(kObjectPath);
}

const ClassInfo& CLSummaryFile::classInfo() const {
    static const SettingsClass info = SettingsClass::build<CLSummaryFile>(kClass, [](auto& c) {
        using C = CLSummaryFile;
        constexpr bool no = false;
        c.setting("Enabled", &C::Enabled, &C::setEnabled, {.inElement = InElement::NoAttribute, .validated = no});
        c.setting("Append", &C::append_, {.write = 6, .read = 6, .validated = no}, &C::setAppend);
        c.setting("HeaderLines", &C::headerLines_, {.write = 1, .read = 3, .validated = no});
        c.setting("ShowHeaders", &C::showHeaders_, {.write = 3, .read = 2, .validated = no});
        c.setting("Path", &C::Path, &C::setPath, {.inElement = InElement::NoAttribute, .validated = no});
        c.setting("TitleText", &C::titleText_, {.write = 4, .read = 4, .validated = no});
        c.setting("ShowTitles", &C::showTitles_, {.write = 2, .read = 1, .validated = no});
        c.setting("UserDefined", &C::userDefined_, {.write = 5, .read = 5, .validated = no});
        c.collection(&C::columns_, &C::Add);
        c.setting("FileFormat", &C::fileFormat_, {.write = 7, .read = 7}, &C::setFileFormat);
        c.setting("Delimiter", &C::delimiter_, {.write = 8, .read = 8}, &C::setDelimiter);
    });
    return info;
}

// ---- Settings ----

void CLSummaryFile::setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles) { entry_.attach(reportFiles); }

// The entry belongs to the style that owns this cut list, not to whichever style was read last.
bool CLSummaryFile::Enabled() const { return entry_.enabled(append_); }

void CLSummaryFile::setEnabled(bool value) {
    entry_.setEnabled(value, append_);
}

std::string CLSummaryFile::Path() const { return entry_.path(append_); }

void CLSummaryFile::setPath(const std::string& value) {
    entry_.setPath(value, append_);
}

void CLSummaryFile::setAppend(bool value) {
    if (value == append_) return;
    entry_.moveTo(append_, value);
    append_ = value;
    markChanged();
}

std::shared_ptr<TextColumn> CLSummaryFile::Add(const std::string& strSummaryAtt, int16_t iStart,
                                               const std::string& strJustification) {
    return columns_.add(strSummaryAtt, iStart, std::nullopt, strJustification);
}

// ---- Style file ----

void CLSummaryFile::ReadXML(const xml::Element& element) {
    SettingsObject::ReadXML(element);
    columns_.read(element);
}

void CLSummaryFile::WriteXML(xml::Element& element) const {
    SettingsObject::WriteXML(element);
    columns_.write(element);
}

// ---- Export ----

// The title and heading keywords take the line after the one before without a blank line; with
// neither, one empty line stands before the data items.
void CLSummaryFile::ExportMLD(ExportLines& lines) const {
    if (!userDefined_ || !Enabled()) return;
    lines.append("CUT-PIPE-REPORT");
    lines.advance();
    if (showTitles_) {
        lines.setLine(lines.count(), "CUT-PIPE-REPORT-TITLE-HEADINGS");
        Globals::AddTextLines(titleText_, lines, true);
    }
    if (showHeaders_) {
        lines.setLine(lines.count(), "CUT-PIPE-REPORT-COLUMN-HEADINGS");
        Globals::AddTextLines(headerLines_, lines, false);
    }
    // The user asked for a report the generator cannot lay out; telling them beats an empty file.
    if (columns_.empty()) raiseMessage(kNoColumns, kClass);
    lines.append("CUT-PIPE-REPORT-DATA-ITEMS");
    if (text::upper(text::trim(fileFormat_)) == "DELIMITED" && !delimiter_.empty())
        lines.append("'DELIMITER-CHARACTER' " + delimiter_);
    columns_.exportLines(lines);
}

}  // namespace kestrium
