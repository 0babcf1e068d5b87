#include "kestrium/WLUserDefined.h"

#include "catalogue/ExportLines.h"
#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "platform/Text.h"

#include <vector>

namespace kestrium {
namespace {

constexpr const char* kObjectPath = "WeldList.UserDefined";

// A number at the start of the text with a full stop, as the style file writes positions.
constexpr RowOptions position(int write, int read) { return {.write = write, .read = read, .readAs = ReadAs::LeadingSingle}; }

std::string factoredText(float value, const std::string& attributeId) {
    return Globals::ApplyFactor(Variant(value), attributeId, 2).toString();
}

// The offset rounded half to even, as the generator's 16-bit comparison takes it; beyond 16 bits
// the export fails with overflow.
int16_t roundedOffset(float offset) { return Variant(offset).toInteger(); }

// The order the generator expects: one output position at a time, the first unwritten column
// is overtaken by every later unwritten column whose offset lies below the candidate's rounded
// offset. Whole offsets come out ascending and equal ones in list order.
std::vector<std::shared_ptr<XYColumn>> byOffset(const ColumnList<XYColumn>& columns) {
    std::vector<std::shared_ptr<XYColumn>> pending;
    for (const auto& entry : columns) pending.push_back(entry.value);
    std::vector<std::shared_ptr<XYColumn>> ordered;
    std::vector<bool> written(pending.size(), false);
    for (size_t output = 0; output < pending.size(); ++output) {
        size_t candidate = 0;
        while (written[candidate]) ++candidate;
        int16_t least = roundedOffset(pending[candidate]->Offset());
        for (size_t i = 0; i < pending.size(); ++i) {
            if (written[i] || !(pending[i]->Offset() < static_cast<float>(least))) continue;
            candidate = i;
            least = roundedOffset(pending[i]->Offset());
        }
        written[candidate] = true;
        ordered.push_back(pending[candidate]);
    }
    return ordered;
}

}  // namespace

WLUserDefined::WLUserDefined() : SettingsObject(kObjectPath), columns_("WLUserDefined", kObjectPath, "WeldListStyles") {}

// In the interface's order; its table of operations keeps TextFont and TextWidthFactor last.
const ClassInfo& WLUserDefined::classInfo() const {
    static const SettingsClass info = SettingsClass::build<WLUserDefined>("WLUserDefined", [](auto& c) {
        c.setting("DrawingLayer", &WLUserDefined::drawingLayer_, {.write = 8, .read = 8});
        c.setting("DrawingColour", &WLUserDefined::drawingColour_, {.write = 9, .read = 9});
        c.setting("ListDown", &WLUserDefined::listDown_, {.write = 1, .read = 1, .validated = false});
        c.setting("MaxEntries", &WLUserDefined::maxEntries_, {.write = 6, .read = 6});
        c.setting("StartX", &WLUserDefined::startX_, position(2, 2));
        c.setting("StartY", &WLUserDefined::startY_, position(3, 3));
        c.setting("TextFont", &WLUserDefined::textFont_, {.write = 10, .read = 10});
        c.setting("TextHeight", &WLUserDefined::textHeight_, position(4, 4));
        c.setting("TextWeight", &WLUserDefined::textWeight_, {.write = 5, .read = 5});
        c.setting("TextWidthFactor", &WLUserDefined::textWidthFactor_, {.write = 11, .read = 11});
        c.setting("VerticalSpacing", &WLUserDefined::verticalSpacing_, position(7, 7));
        c.collection(&WLUserDefined::columns_, &WLUserDefined::Add);
    });
    return info;
}

std::shared_ptr<XYColumn> WLUserDefined::Add(const std::string& strWLAtt, int16_t iStart, int16_t iWidth) {
    auto column = columns_.columnFor(strWLAtt);
    column->set<float>("Offset", static_cast<float>(iStart));
    column->set<int16_t>("MaxChars", iWidth);
    return columns_.append(column);
}

void WLUserDefined::ReadXML(const xml::Element& element) {
    if (element) SettingsObject::ReadXML(element);
    columns_.read(element, "XY-COLUMN");
}

void WLUserDefined::WriteXML(xml::Element& element) const {
    SettingsObject::WriteXML(element);
    columns_.write(element, "XY-COLUMN");
}

// The keywords keep their trailing blanks: the generator reads their values from fixed columns.
void WLUserDefined::ExportWDF(ExportLines& lines) const {
    const std::string path = std::string(kObjectPath) + ".";
    lines.append("WELD-INFO-CONTROLS");
    lines.append(listDown_ ? "CONTINUOUS-DOWN" : "CONTINUOUS-UP");
    lines.append("START-POSITION " + factoredText(startX_, path + "StartX") + "  " + factoredText(startY_, path + "StartY"));
    lines.append("VERTICAL-SPACING   " + factoredText(verticalSpacing_, path + "VerticalSpacing"));
    lines.append("TEXT-HEIGHT        " + factoredText(textHeight_, path + "TextHeight"));
    lines.append("MAXIMUM-ENTRIES    " + std::to_string(maxEntries_));
    if (textWeight_ > 0) lines.append("TEXT-THICKNESS     " + std::to_string(textWeight_));
    if (!textFont_.empty()) lines.append("TEXT-FONT  " + std::to_string(fontHandler()->FontNumber(textFont_)));
    if (textWidthFactor_ != 0) lines.append("TEXT-WIDTH-FACTOR  " + std::to_string(textWidthFactor_));
    if (drawingLayer_ > 0) lines.append("DRAWING-LAYER      " + std::to_string(drawingLayer_));
    if (drawingColour_ > 1) lines.append("DRAWING-COLOUR     " + std::to_string(drawingColour_));
    if (columns_.empty()) return;

    lines.advance();
    lines.append("WELD-INFO-DATA-ITEMS");
    lines.advance();
    const std::string offsetId = path + "XYColumn.Offset";
    for (const auto& column : byOffset(columns_)) {
        std::string line = "'";
        line.append(columns_.codeOf(*column)).append("'  ").append(factoredText(column->Offset() + startX_, offsetId));
        if (column->MaxChars() != 0) line += "  " + std::to_string(column->MaxChars());
        lines.storeThenAdvance(text::trimRight(line));
    }
}

}  // namespace kestrium
