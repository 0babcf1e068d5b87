#include "kestrium/MLSummaryFile.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kObjectPath = "MaterialList.SummaryFile";
constexpr const char* kClass = "MLSummaryFile";
constexpr int kNoColumns = 22130;
// Digit 1 of this switch says whether the summary leaves bolts out.
constexpr int16_t kBoltSwitch = 65;

}  // namespace

MLSummaryFile::MLSummaryFile()
    : SettingsObject(kObjectPath), columns_(kClass, "MaterialListSummary"), entry_(FileEntry::List::Report, kObjectPath) {
    columns_.setOwnerPath(kObjectPath);
}

const ClassInfo& MLSummaryFile::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLSummaryFile>(kClass, [](auto& c) {
        constexpr bool no = false;
        c.setting("Enabled", &MLSummaryFile::Enabled, &MLSummaryFile::setEnabled, {.inElement = InElement::NoAttribute, .validated = no});
        c.setting("Append", &MLSummaryFile::append_, {.write = 8, .read = 8, .validated = no}, &MLSummaryFile::setAppend);
        c.setting("FileFormat", &MLSummaryFile::fileFormat_, {.write = 10, .read = 10}, &MLSummaryFile::setFileFormat);
        c.setting("Delimiter", &MLSummaryFile::delimiter_, {.write = 11, .read = 11}, &MLSummaryFile::setDelimiter);
        c.setting("ShowHeaders", &MLSummaryFile::showHeaders_, {.write = 3, .read = 2, .validated = no});
        c.setting("HeaderLines", &MLSummaryFile::headerLines_, {.write = 1, .read = 5, .validated = no});
        c.setting("MaterialHeadings", &MLSummaryFile::materialHeadings_, {.write = 9, .read = 9, .validated = no});
        c.setting("IncludeBolts", &MLSummaryFile::includeBolts_, {.write = 4, .read = 3, .validated = no});
        c.setting("IndividualEntries", &MLSummaryFile::individualEntries_, {.write = 5, .read = 4, .validated = no});
        c.setting("Path", &MLSummaryFile::Path, &MLSummaryFile::setPath, {.inElement = InElement::NoAttribute, .validated = no});
        c.setting("TitleText", &MLSummaryFile::titleText_, {.write = 6, .read = 6, .validated = no});
        c.setting("ShowTitles", &MLSummaryFile::showTitles_, {.write = 2, .read = 1, .validated = no});
        c.setting("UserDefined", &MLSummaryFile::userDefined_, {.write = 7, .read = 7, .validated = no});
        c.collection(&MLSummaryFile::columns_, &MLSummaryFile::Add);
    });
    return info;
}

// ---- Settings ----

void MLSummaryFile::setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles) { entry_.attach(reportFiles); }

void MLSummaryFile::setFileFormat(const std::string& value) { storeChanged("FileFormat", fileFormat_, value); }
void MLSummaryFile::setDelimiter(const std::string& value) { storeChanged("Delimiter", delimiter_, value); }

// The entry belongs to the style that owns this material list, not to whichever style was read
// last: a host that reads a second style keeps editing the first one's summary file.
bool MLSummaryFile::Enabled() const { return entry_.enabled(append_); }

void MLSummaryFile::setEnabled(bool value) {
    entry_.setEnabled(value, append_);
}

std::string MLSummaryFile::Path() const { return entry_.path(append_); }

// The entry follows the mode, as the cut pipe report's does, so that the path set under one mode
// is still the file's after the mode changes (an import sets the path before the mode).
void MLSummaryFile::setAppend(bool value) {
    if (value == append_) return;
    entry_.moveTo(append_, value);
    append_ = value;
    markChanged();
}

void MLSummaryFile::setPath(const std::string& value) {
    entry_.setPath(value, append_);
}

std::shared_ptr<TextColumn> MLSummaryFile::Add(const std::string& strSummaryAtt, int16_t iStart,
                                               const std::string& strJustification) {
    return columns_.add(strSummaryAtt, iStart, std::nullopt, strJustification);
}

// ---- Style file ----

void MLSummaryFile::ReadXML(const xml::Element& element) {
    SettingsObject::ReadXML(element);
    columns_.read(element);
}

void MLSummaryFile::WriteXML(xml::Element& element) const {
    SettingsObject::WriteXML(element);
    columns_.write(element);
}

// ---- Export ----

void MLSummaryFile::AddOptionSwitches(SwitchArray& switches) const {
    addSwitches<"UserDefined">(*this, switches);
    if (includeBolts_) return;
    OptionSwitch::SetDigits(switches, 0, kBoltSwitch, 1, 0);
    OptionSwitch::SetDigits(switches, 3, kBoltSwitch, 1, 0);
}

void MLSummaryFile::ExportMLD(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    if (!userDefined_ || !Enabled()) return;
    lines.append("MATERIAL-CONTROL-FILE");
    if (!materialHeadings_.empty()) lines.append("MATERIAL-HEADINGS    " + text::upper(materialHeadings_));
    if (showTitles_) {
        lines.append("PRINTED-M/C-TITLES");
        Globals::AddTextLines(titleText_, lines, true);
    }
    if (showHeaders_) {
        lines.append("PRINTED-M/C-COLUMN-HEADINGS");
        Globals::AddTextLines(headerLines_, lines, false);
    }
    // The user asked for a file the generator cannot lay out; telling them beats an empty file.
    if (columns_.empty()) raiseMessage(kNoColumns, kClass);
    lines.append("PRINTED-M/C-DATA-ITEMS");
    if (individualEntries_) lines.append("'INDIVIDUAL-ENTRIES'");
    if (text::upper(text::trim(fileFormat_)) == "DELIMITED" && !delimiter_.empty())
        lines.append("'DELIMITER-CHARACTER' " + delimiter_);
    columns_.exportLines(lines);
}

}  // namespace kestrium
