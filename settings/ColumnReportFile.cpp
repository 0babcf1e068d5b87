/*
 * Backs a report file setting that owns text columns and writes its share of the export. One
 * method gives the optional title and heading blocks, the other the file, heading, delimiter and
 * column lines. Both add to the ExportLines they are handed, so the order of the calls is the
 * order of the output.
 */
#include "kestrium/ColumnReportFile.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/platform/Text.h"

namespace kestrium {

ColumnReportFile::ColumnReportFile(const Kind& kind)
    : ColumnOwner<TextColumn>(kind.className, kind.objectPath, kind.domain, kind.withoutColumns),
      FileSetting(FileEntry::List::Report, kind.objectPath),
      className_(kind.className),
      noColumns_(kind.noColumns) {
    append_ = kind.append;
}

std::shared_ptr<TextColumn> ColumnReportFile::Add(const std::string& strSummaryAtt, int16_t iStart,
                                                  const std::string& strJustification) {
    return columns_.add(strSummaryAtt, iStart, std::nullopt, strJustification);
}

// ---- Export ----

void ColumnReportFile::exportTitlesAndHeadings(ExportLines& lines, Keyword titles, Keyword headings) const {
    // A keyword marked onCurrentLine is set on the line at the present count; the others are
    // appended.
    auto keyword = [&](const Keyword& word) {
        if (word.onCurrentLine)
            lines.setLine(lines.count(), word.text);
        else
            lines.append(word.text);
    };
    if (showTitles_) {
        keyword(titles);
        Globals::AddTextLines(titleText_, lines, true);
    }
    if (showHeaders_) {
        keyword(headings);
        Globals::AddTextLines(headerLines_, lines, false);
    }
}

// With Columns::Required an empty list raises before any line is written. Otherwise it ends the
// section after the headings, without the DATA-ITEMS keyword or a delimiter line.
void ColumnReportFile::exportColumnSection(ExportLines& lines, const std::string& keyword, Columns columns) const {
    if (!Enabled()) return;
    if (columns == Columns::Required) requireColumns();
    lines.append(keyword + "-FILE");
    lines.append(keyword + "-COLUMN-HEADINGS");
    Globals::AddTextLines(headerLines_, lines, false);
    if (columns == Columns::Required)
        lines.storeThenAdvance(keyword + "-DATA-ITEMS");
    else if (columns_.empty())
        return;
    else
        lines.append(keyword + "-DATA-ITEMS");
    if (delimited()) lines.append(delimiterLine());
    columns_.exportLines(lines);
}

// Case and outer blanks of the format do not matter, but a DELIMITED format with an empty
// delimiter counts as not delimited.
bool ColumnReportFile::delimited() const {
    return text::upper(text::trim(fileFormat_)) == "DELIMITED" && !delimiter_.empty();
}

void ColumnReportFile::requireColumns() const {
    if (columns_.empty()) raiseMessage(noColumns_, className_);
}

}  // namespace kestrium
