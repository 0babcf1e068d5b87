/*
 * Keeps the texts of the drawing frame as a list and writes them as positioned-text lines. New
 * members come from one factory that hands them the collection's attribute map, then receive name,
 * position, size and look before they are appended. Export asks for room for the whole list first
 * and then lets each member build its own line.
 */
#include "kestrium/DFAttributes.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kDFAttributesClass = "DFAttributes";
constexpr const char* kDFAttributesMemberElement = "DFATTRIBUTE";
// Add's text, position and character size; the look of the text may follow.
constexpr size_t kAddRequired = 5;

}  // namespace

DFAttributes::DFAttributes()
    : SettingsCollection("DrawingFrame.Attributes", CollectionPolicy{.className = kDFAttributesClass, .addMemberMarksChanged = true}, [this] {
          // The map is handed over at creation because setting or reading the attribute name
          // raises without it. It is read from the collection each time a member is made, not once
          // at construction.
          auto member = std::make_shared<DFAttribute>();
          member->SetAttributeMap(map_);
          return member;
      }) {}

const ClassInfo& DFAttributes::classInfo() const {
    static const SettingsClass info = SettingsClass::build<DFAttributes>(kDFAttributesClass, [](auto& c) {
        // Reading empties the list member by member, as Remove does, and lists each member read
        // through AddMemberObject; both mark the change state.
        c.collection(&DFAttributes::list_,
                     {.element = kDFAttributesMemberElement, .emptyingMarksChanged = true, .needsElement = true, .listedAsAdded = true},
                     &DFAttributes::Add, {kAddRequired, {Variant(DFAttribute::Look{}.justification)}});
    });
    return info;
}

std::shared_ptr<DFAttribute> DFAttributes::Add(const std::string& strAttribute, float sXpos, float sYPos,
                                               float sCharWidth, float sCharHeight, const std::string& strJustification,
                                               int16_t iRotationAngle, int16_t iLayer, int16_t iTextWeight,
                                               const std::string& strFont, int16_t iBarCode, int16_t iTruncationLength) {
    // The braces fill Look by position. Several neighbours are int16_t, so a changed field order
    // in Look would swap values without a compile error.
    return add(strAttribute, sXpos, sYPos, sCharWidth, sCharHeight,
               {strJustification, iRotationAngle, iLayer, iTextWeight, strFont, iBarCode, iTruncationLength});
}

std::shared_ptr<DFAttribute> DFAttributes::add(const std::string& strAttribute, float sXpos, float sYPos,
                                               float sCharWidth, float sCharHeight, const DFAttribute::Look& look) {
    // Called for its check alone, the result is dropped. A bad name thus raises 22019 in the
    // collection's name before a member is made; setAttributeName below would raise 22102 instead.
    DFAttribute::frameAttribute(map_, strAttribute, 22019, kDFAttributesClass);
    auto member = list_.GetMemberObject();
    member->setAttributeName(strAttribute);
    member->set("XPos", sXpos);
    member->set("YPos", sYPos);
    member->set("CharWidth", sCharWidth);
    member->set("CharHeight", sCharHeight);
    DFAttribute::applyLook(*member, look);
    // Appended last, so a value that raises on the way does not leave a half-filled text in the
    // list.
    return list_.append(member);
}

// ---- Positioned texts ----

void DFAttributes::ExportPOS(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    // Asked before the first line is stored, so a list that does not fit is refused whole rather
    // than cut off. One line per member is enough, since a member without a usable catalogue row
    // still hands on one, an empty one.
    lines.requireRoom({.members = static_cast<int64_t>(list_.size()), .what = "drawing frame attributes"});
    for (const auto& member : list_.NewEnum()) {
        DFAttribute::Placement placement = member->placement(member->ObjectPath() + ".");
        // Five zeros stand in the table part, with the leading blank that PositionedTextLine does
        // not add.
        placement.table = " 0 0 0 0 0";
        placement.rotation = text::formatInteger(member->get<int16_t>("RotationAngle"));
        lines.storeThenAdvance(member->PositionedTextLine(placement));
    }
}

}  // namespace kestrium
