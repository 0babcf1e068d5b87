/*
 * Writes the variable weld list into the welding definition file: an optional heading block, then
 * one line for each column in ascending start position. The heading is a single setting whose
 * lines are separated by backslashes. The two blocks share the current position in the line
 * buffer: the heading part must leave it on a free line, because the data keyword is stored there
 * without moving first.
 */
#include "kestrium/WLVariableLayout.h"

#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/platform/Text.h"

#include <vector>

namespace kestrium {
namespace {

constexpr const char* kWLVariableLayoutPath = "WeldList.VariableLayout";

// The generator takes at most 50 heading lines.
constexpr size_t kMaxHeadingPieces = 50;

// The columns in ascending Start; equal starts keep their list order.
std::vector<std::shared_ptr<TextColumn>> byStart(const ColumnList<TextColumn>& columns) {
    std::vector<std::shared_ptr<TextColumn>> ordered;
    for (const auto& entry : columns) ordered.push_back(entry.value);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a->Start() < b->Start(); });
    return ordered;
}

}  // namespace

WLVariableLayout::WLVariableLayout()
    : ColumnOwner("WLVariableLayout", kWLVariableLayoutPath, "WeldListStyles") {}

const ClassInfo& WLVariableLayout::classInfo() const {
    static const SettingsClass info = SettingsClass::build<WLVariableLayout>("WLVariableLayout", [](auto& c) {
        c.setting("HeaderLines", &WLVariableLayout::headerLines_, {.write = 1, .validated = false});
        c.collection(&WLVariableLayout::columns_, &WLVariableLayout::Add);
    });
    return info;
}

std::shared_ptr<TextColumn> WLVariableLayout::Add(const std::string& strWLAtt, int16_t iStart, int16_t iWidth,
                                                  const std::string& strJustification) {
    return columns_.add(strWLAtt, iStart, iWidth, strJustification);
}

void WLVariableLayout::ExportWDF(ExportLines& lines) const {
    if (headerLines_.empty()) {
        lines.advance();
    } else {
        // Two backslashes in a row give an empty piece, and fifty backslashes give 51 pieces. The
        // limit is checked before anything is appended, so a heading that is too long leaves the
        // lines untouched.
        const std::vector<std::string> pieces = text::split(headerLines_, "\\");
        if (pieces.size() > kMaxHeadingPieces) {
            raiseRuntime(RuntimeError::SubscriptOutOfRange,
                         "HeaderLines: " + ExportLines::limitText(static_cast<int64_t>(pieces.size()), "heading lines",
                                                                  kMaxHeadingPieces, "the heading"));
        }
        lines.append("WELD-BOX-HEADINGS");
        // An empty heading line is marked, except the last, which the generator takes as it is.
        for (size_t i = 0; i + 1 < pieces.size(); ++i) lines.append(pieces[i].empty() ? "'Blank'" : pieces[i]);
        lines.append(pieces.back());
        // The first move leaves a blank line after the heading; the second reaches the line that
        // takes the data keyword.
        lines.advance();
        lines.advance();
    }
    if (columns_.empty()) return;
    lines.requireRoom({.members = static_cast<int64_t>(columns_.size()), .what = "columns", .before = 1});
    lines.storeThenAdvance("WELD-BOX-DATA-ITEMS");
    for (const auto& column : byStart(columns_)) {
        std::string line = "'";
        line.append(columns_.codeOf(*column)).append("'  ").append(std::to_string(column->Start())).append("  ");
        // Only the first letter counts, in upper case: start 5, "r" and width 6 give 'SIZE'  5  R
        // 6. With neither justification nor width the line would end in two blanks, which
        // trimRight removes.
        if (!column->Justification().empty()) line += text::upper(text::left(column->Justification(), 1));
        if (column->MaxChars() != 0) line += "  " + std::to_string(column->MaxChars());
        lines.storeThenAdvance(text::trimRight(line));
    }
}

}  // namespace kestrium
