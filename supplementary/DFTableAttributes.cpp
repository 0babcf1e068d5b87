/*
 * Keeps the list of table attributes and writes one positioned-text line for each. Members arrive
 * through Add, called by a host or by the collection reader registered in classInfo; both forms of
 * Add end in the private-style add, which sets a fresh member value by value and lists it last.
 * Members share the attribute map of the collection. ExportPOS leaves the make-up of each line to
 * the member.
 */
#include "kestrium/DFTableAttributes.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"

namespace kestrium {
namespace {

constexpr const char* kDFTableAttributesClass = "DFTableAttributes";
constexpr const char* kDFTableAttributesMemberElement = "DFTABLE-ATTRIBUTE";
// Counts the leading arguments of Add that must be given, strAttribute to strDirection. The seven
// after them may be left out.
constexpr size_t kDFTableAttributesAddRequired = 10;

}  // namespace

// A new member takes the map that the collection holds at the moment the member is made.
DFTableAttributes::DFTableAttributes()
    : SettingsCollection("Supplementary.TableAttributes", CollectionPolicy{.className = kDFTableAttributesClass}, [this] {
          auto member = std::make_shared<DFTableAttribute>();
          member->SetAttributeMap(map_);
          return member;
      }) {}

const ClassInfo& DFTableAttributes::classInfo() const {
    static const SettingsClass info = SettingsClass::build<DFTableAttributes>(kDFTableAttributesClass, [](auto& c) {
        // The default given here belongs to the eleventh argument, the justification, and is taken
        // from a fresh Look so that both places agree.
        c.collection(&DFTableAttributes::list_, {.element = kDFTableAttributesMemberElement, .needsElement = true, .listedAsAdded = true},
                     &DFTableAttributes::Add, {kDFTableAttributesAddRequired, {Variant(DFAttribute::Look{}.justification)}});
    });
    return info;
}

std::shared_ptr<DFTableAttribute> DFTableAttributes::Add(const std::string& strAttribute, float sXpos, float sYPos,
                                                         float sCharWidth, float sCharHeight, float sXSpacing,
                                                         float sYSpacing, int16_t iColumnsNumber, int16_t iLinesNumber,
                                                         const std::string& strDirection,
                                                         const std::string& strJustification, int16_t iRotationAngle,
                                                         int16_t iLayer, int16_t iTextWeight, const std::string& strFont,
                                                         int16_t iBarCode, int16_t iTruncationLength) {
    // The braces fill a Look by position, so the order of these seven values must follow the order
    // of its fields.
    return add(strAttribute, sXpos, sYPos, sCharWidth, sCharHeight, sXSpacing, sYSpacing, iColumnsNumber, iLinesNumber,
               strDirection, {strJustification, iRotationAngle, iLayer, iTextWeight, strFont, iBarCode, iTruncationLength});
}

// The member is set the way a host would set it (the host name, each value through its setter)
// and listed only when every setter has taken its value.
std::shared_ptr<DFTableAttribute> DFTableAttributes::add(const std::string& strAttribute, float sXpos, float sYPos,
                                                         float sCharWidth, float sCharHeight, float sXSpacing,
                                                         float sYSpacing, int16_t iColumnsNumber, int16_t iLinesNumber,
                                                         const std::string& strDirection,
                                                         const DFAttribute::Look& look) {
    // Comes before a member is made, so an error raised here leaves the list untouched.
    DFAttribute::frameAttribute(map_, strAttribute, 22019, kDFTableAttributesClass);
    auto member = list_.GetMemberObject();
    member->set("AttributeName", strAttribute);
    // The member takes position and character size to whole numbers, halves to even: 12.5 is held
    // as 12 and 13.5 as 14. The spacings set further down keep their fractions.
    member->set("XPos", sXpos);
    member->set("YPos", sYPos);
    member->set("CharWidth", sCharWidth);
    member->set("CharHeight", sCharHeight);
    member->set("XSpacing", sXSpacing);
    member->set("YSpacing", sYSpacing);
    member->set("ColumnsNumber", iColumnsNumber);
    member->set("LinesNumber", iLinesNumber);
    member->set("Direction", strDirection);
    DFAttribute::applyLook(*member, look);
    return list_.append(member);
}

// ---- Positioned texts ----

void DFTableAttributes::ExportPOS(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    // Room is asked for all members at once, before the first line is stored, so a refusal does
    // not leave half a list behind.
    lines.requireRoom({.members = static_cast<int64_t>(list_.size()), .what = "table attributes"});
    for (const auto& member : list_.NewEnum()) lines.storeThenAdvance(member->PositionedTextLine());
}

}  // namespace kestrium
