/*
 * Registers the settings of a user-laid-out material list and exports them as option switches and
 * as a sequence of text blocks. ExportMLD drives the sequence: controls, the active section, the
 * spool table and the remarks box if wanted, and finally the columns. The section, spool and
 * remarks settings live in child objects, while the start position held here is the origin for all
 * of them except the remarks box. The blocks share one line buffer and its current position, so
 * their order matters.
 */
#include "kestrium/MLUserDefined.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/MLOneSection.h"
#include "kestrium/MLRemarks.h"
#include "kestrium/MLSpoolTable.h"
#include "kestrium/MLThreeSection.h"
#include "kestrium/MLTwoSection.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kMLUserDefinedPath = "MaterialList.UserDefined";
constexpr const char* kMLUserDefinedClass = "MLUserDefined";
// Raised by ExportMLD when the active section is not 1, 2 or 3.
constexpr int kNoActiveSection = 22131;
// An enabled spool table adds 4 at digit 3 of this switch.
constexpr int16_t kSpoolSwitch = 23;

std::string yesNo(bool value) { return value ? "YES" : "NO"; }
std::string plain(const Variant& value) { return value.toString(); }

}  // namespace

// The five children are created with the object, because the exports use the spool table, remarks
// box and sections without a null test.
MLUserDefined::MLUserDefined()
    : XYColumnTable(kMLUserDefinedClass, kMLUserDefinedPath, "MaterialListStyles"),
      oneSection_(std::make_shared<MLOneSection>()),
      twoSection_(std::make_shared<MLTwoSection>()),
      threeSection_(std::make_shared<MLThreeSection>()),
      remarksBox_(std::make_shared<MLRemarks>()),
      spoolTable_(std::make_shared<MLSpoolTable>()) {}

MLUserDefined::~MLUserDefined() = default;

// In the interface's order; its table of operations keeps the accumulated-pipe settings last.
// The style file holds MLType after ShowRemarks when read, before it when written.
const ClassInfo& MLUserDefined::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLUserDefined>(kMLUserDefinedClass, [](auto& c) {
        using C = MLUserDefined;
        constexpr bool no = false;
        constexpr ReadAs leading = ReadAs::LeadingSingle;
        c.children(ChildSearch::FirstDirectChild, ChildErrors::Contained);
        c.setting("ActiveSection", &C::activeSection_, {.write = 1});
        c.setting("DefaultDescriptionWidth", &C::defaultDescriptionWidth_, {.write = 9});
        rows(c, {{Row::DrawingLayer, 7}});
        c.setting("DrawingColour", &C::drawingColour_, {.write = 8});
        c.setting("MLType", &C::mlType_, {.write = 2, .read = 3});
        c.setting("ShowRemarks", &C::showRemarks_, {.write = 3, .read = 2, .validated = no});
        rows(c, {{Row::StartX, 10}, {Row::StartY, 11}});
        c.setting("ShowGroupHeadings", &C::showGroupHeadings_, {.write = 13, .validated = no});
        c.setting("GroupHeadingX", &C::groupHeadingX_, {.write = 12, .readAs = leading});
        c.setting("GroupUnderline", &C::groupUnderline_, {.write = 14, .validated = no});
        c.setting("ShowCategoryHeadings", &C::showCategoryHeadings_, {.write = 16, .validated = no});
        c.setting("CategoryHeadingX", &C::categoryHeadingX_, {.write = 15, .readAs = leading});
        c.setting("CategoryUnderline", &C::categoryUnderline_, {.write = 17, .validated = no});
        rows(c, {{Row::TextFont, 18}, {Row::TextHeight, 4}, {Row::TextWeight, 5}, {Row::TextWidthFactor, 19},
                 {Row::VerticalSpacing, 6}});
        // The children are numbered 1 to 5 on their own, apart from the write numbers of the
        // settings, which run from 1 to 23.
        c.child("OneSection", &C::oneSection_, {.element = "ONE-SECTION", .position = 1});
        c.child("TwoSection", &C::twoSection_, {.element = "TWO-SECTION", .position = 2});
        c.child("ThreeSection", &C::threeSection_, {.element = "THREE-SECTION", .position = 3});
        c.child("RemarksBox", &C::remarksBox_, {.element = "REMARKS", .position = 4});
        c.child("SpoolTable", &C::spoolTable_, {.element = "SPOOL-TABLE", .position = 5});
        declareColumns(c, &C::Add);
        c.setting("ShowAccumulatedPipeData", &C::showAccumulatedPipeData_, {.write = 20, .validated = no});
        c.setting("AccumulatedPipePosition", &C::accumulatedPipePosition_, {.write = 21});
        c.setting("AccumulatedPipeQuantity", &C::accumulatedPipeQuantity_, {.write = 22});
        c.setting("AccumulatedPipeDesc", &C::accumulatedPipeDesc_, {.write = 23});
    });
    return info;
}

// ---- Style file ----

// The file keeps COLUMNS between the attributes and the child elements.
void MLUserDefined::writeXml(xml::XmlWriter& out) const {
    writeAttributes(out);
    columns_.write(out);
    writeContent(out);
}

// ---- Export ----

void MLUserDefined::AddOptionSwitches(SwitchArray& switches) const {
    addSwitches<"MLType">(*this, switches);
    // ExportMLD uses the same test to choose its STYLE4 keywords, so the switch and the text lines
    // agree on the style.
    if (spoolTable_->Enabled()) OptionSwitch::SetDigits(switches, 4, kSpoolSwitch, 3, 0);
}

void MLUserDefined::ExportMLD(ExportLines& lines, const std::string& listFont) const {
    Globals::SetContext("+.", *this);
    // The prefix is chosen once and used for both the controls and the data items, which keeps the
    // two headings in the same style.
    const std::string style = spoolTable_->Enabled() ? "STYLE4-" : "STYLE3-";
    lines.append(style + "CONTROLS");
    exportControls(lines, listFont);

    // The pointer is set in the three valid cases; the default case raises, so the call below is
    // not reached with a null section.
    const MLListSection* section = nullptr;
    switch (activeSection_) {
    case 1: section = oneSection_.get(); break;
    case 2: section = twoSection_.get(); break;
    case 3: section = threeSection_.get(); break;
    default: raiseMessage(kNoActiveSection, kMLUserDefinedClass);
    }
    // append leaves the position on the line it wrote. This advance moves off the last control
    // line before the blocks that store at the current line.
    lines.advance();
    section->ExportMLD(lines, startX_, startY_);
    if (spoolTable_->Enabled()) exportSpoolBlock(lines);
    if (showRemarks_) remarksBox_->ExportMLD(lines);
    // Without columns the export ends here, and no data-items heading is written.
    if (columns_.empty()) return;

    lines.append(style + "DATA-ITEMS");
    // exportDataItems stores at the current line first, so without this step the first column
    // would land on the heading.
    lines.advance();
    exportDataItems(lines);
}

// The keywords keep their blanks: the generator reads the values from fixed columns.
void MLUserDefined::exportControls(ExportLines& lines, const std::string& listFont) const {
    // Heading and pipe positions are held relative to the start X, and the sum is converted as a
    // StartX value. With StartX 10 and a group heading at 5, the value converted is 15.
    auto fromStart = [&](float offset, int16_t decimals = 2) {
        return unitText(Variant(offset + startX_), "StartX", decimals);
    };
    lines.append("VERTICAL-SPACING   " + unitText(Variant(verticalSpacing_), "VerticalSpacing"));
    lines.append("TEXT-HEIGHT        " + unitText(Variant(textHeight_), "TextHeight"));
    // As in the lines below for width factor, layer and colour, zero means not set and leaves the
    // line out.
    if (textWeight_ != 0) lines.append("TEXT-THICKNESS     " + plain(Variant(textWeight_)));
    // The layout's own font goes first, then the font the caller passes for the list. With both
    // empty no font line is written.
    if (!textFont_.empty())
        lines.append("TEXT-FONT  " + plain(Variant(fontHandler()->FontNumber(textFont_))));
    else if (!listFont.empty())
        lines.append("TEXT-FONT          " + plain(Variant(fontHandler()->FontNumber(listFont))));
    if (textWidthFactor_ != 0) lines.append("TEXT-WIDTH-FACTOR  " + plain(Variant(textWidthFactor_)));
    if (drawingLayer_ != 0) lines.append("DRAWING-LAYER      " + plain(Variant(drawingLayer_)));
    if (drawingColour_ != 0) lines.append("DRAWING-COLOUR      " + plain(Variant(drawingColour_)));
    if (showGroupHeadings_)
        lines.append("GROUP-POSITION     " + fromStart(groupHeadingX_) + (groupUnderline_ ? " UNDERLINE" : ""));
    if (showCategoryHeadings_)
        lines.append("CATEGORY-POSITION     " + fromStart(categoryHeadingX_) + (categoryUnderline_ ? " UNDERLINE" : ""));
    if (showAccumulatedPipeData_) {
        // The three pipe positions are written without decimals, whereas the heading positions
        // above use the default of two.
        lines.append("ACCUMULATED-PIPE-POSITION " + fromStart(static_cast<float>(accumulatedPipePosition_), 0));
        lines.append("ACCUMULATED-PIPE-QUANTITY " + fromStart(static_cast<float>(accumulatedPipeQuantity_), 0));
        lines.append("ACCUMULATED-PIPE-DESC " + fromStart(static_cast<float>(accumulatedPipeDesc_), 0));
    }
}

// Written from the line after the section blocks on; the count names the line after the block.
void MLUserDefined::exportSpoolBlock(ExportLines& lines) const {
    const MLSpoolTable& spool = *spoolTable_;
    // Header and data offsets are both measured from the list's start position, so moving the list
    // moves the spool table with it.
    auto position = [&](float x, float y) {
        return unitText(Variant(x + startX_), "StartX") + " " + unitText(Variant(y + startY_), "StartY");
    };
    lines.storeThenAdvance("TEXT-HEIGHT-MULTIPLE " + plain(Variant(spool.TextHeightMultiple())));
    // The same overflow flag is written twice, here for the material list and again below for the
    // spool identifiers.
    lines.storeThenAdvance("MATERIAL-LIST-OVERFLOW " + yesNo(spool.TableOverflow()));
    lines.advance();
    lines.storeThenAdvance("STYLE4-SPOOL-IDENTIFIERS");
    lines.storeThenAdvance("START-POSITION " + position(spool.HeaderOffsetX(), spool.HeaderOffsetY()));
    // This is a distance between columns, not a position, so the start X is not added.
    lines.storeThenAdvance("COLUMN-OFFSET " + unitText(Variant(spool.ColumnOffset()), "SpoolTable.ColumnOffset"));
    lines.storeThenAdvance("NUMBER-OF-SPOOL-COLUMNS " + plain(Variant(spool.NoColumns())));
    lines.storeThenAdvance("SPOOL-OVERFLOW " + yesNo(spool.TableOverflow()));
    // A spool text height of zero takes over the layout's own height, converted under that
    // setting's name.
    lines.storeThenAdvance("TEXT-HEIGHT " + (spool.TextHeight() != 0
                                                 ? unitText(Variant(spool.TextHeight()), "SpoolTable.TextHeight")
                                                 : unitText(Variant(textHeight_), "TextHeight")));
    // Weight and layer are written only above zero, so a negative value is left out like a zero.
    if (spool.TextWeight() > 0) lines.storeThenAdvance("TEXT-THICKNESS " + plain(Variant(spool.TextWeight())));
    if (spool.DrawingLayer() > 0) lines.storeThenAdvance("DRAWING-LAYER " + plain(Variant(spool.DrawingLayer())));
    lines.advance();
    lines.storeThenAdvance("STYLE4-SPOOL-QUANTITIES");
    lines.storeThenAdvance("START-POSITION " + position(spool.DataOffsetX(), spool.DataOffsetY()));
    lines.storeThenAdvance("OUTPUT-LINES-TUBE-QTY " + plain(Variant(spool.OutputLinesTube())));
}

// A column without a width of its own that shows the description gets the layout's default
// description width.
void MLUserDefined::exportDataItems(ExportLines& lines) const {
    // The heading has been written by the caller, so room is asked for the column lines alone,
    // before the first is stored: 12 columns need 12 lines.
    lines.requireRoom({.members = static_cast<int64_t>(columns_.size()), .what = "columns"});
    for (const auto& column : orderedColumns()) {
        // The column's offset counts from the start X: with StartX 10 and an offset of 25 the
        // column goes to 35.
        std::string line = dataItem(*column, column->Offset() + startX_);
        // A width of its own wins, even for the description column; a column with a width of 30
        // gets two blanks and 30 at the end of its line. Other columns without a width get nothing
        // added.
        if (column->MaxChars() != 0)
            line += "  " + plain(Variant(column->MaxChars()));
        else if (text::upper(columns_.codeOf(*column)) == "DESCRIPTION")
            line += "  " + plain(Variant(defaultDescriptionWidth_));
        lines.storeThenAdvance(text::trimRight(line));
    }
}

}  // namespace kestrium
