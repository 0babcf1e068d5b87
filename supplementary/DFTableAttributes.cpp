#include "kestrium/DFTableAttributes.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"

namespace kestrium {
namespace {

constexpr const char* kClass = "DFTableAttributes";
constexpr const char* kMemberElement = "DFTABLE-ATTRIBUTE";
constexpr size_t kAddRequired = 10;
constexpr size_t kAddArguments = 17;

}  // namespace

DFTableAttributes::DFTableAttributes()
    : SettingsCollection("Supplementary.TableAttributes", CollectionPolicy{.className = kClass}, [this] {
          auto member = std::make_shared<DFTableAttribute>();
          member->SetAttributeMap(map_);
          return member;
      }) {}

const ClassInfo& DFTableAttributes::classInfo() const {
    static const SettingsClass info = SettingsClass::build<DFTableAttributes>(kClass, [](auto& c) {
        c.collection(&DFTableAttributes::list_, [](Dispatch& self, const std::vector<Variant>& a) -> Variant {
            if (a.size() < kAddRequired || a.size() > kAddArguments) raiseRuntime(RuntimeError::InvalidArgument);
            auto single = [&](size_t i) { return VariantCast<float>::from(a[i]); };
            return Variant(static_cast<DFTableAttributes&>(self).add(
                VariantCast<std::string>::from(a[0]), single(1), single(2), single(3), single(4), single(5), single(6),
                VariantCast<int16_t>::from(a[7]), VariantCast<int16_t>::from(a[8]), VariantCast<std::string>::from(a[9]),
                DFAttribute::lookFrom(a, kAddRequired)));
        }, parametersOf(&DFTableAttributes::Add, kAddRequired));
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
    DFAttribute::frameAttribute(map_, strAttribute, 22019, kClass);
    auto member = list_.GetMemberObject();
    member->set("AttributeName", strAttribute);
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

// ---- Style file ----

void DFTableAttributes::ReadXML(const xml::Element& element) {
    list_.clear();
    if (!element) raiseRuntime(RuntimeError::ObjectNotSet, kClass);
    list_.readMembers(element, kMemberElement);
}

void DFTableAttributes::WriteXML(xml::Element& element) const { list_.writeMembers(element, kMemberElement); }

// ---- Positioned texts ----

void DFTableAttributes::ExportPOS(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    lines.requireRoom({.members = static_cast<int64_t>(list_.size()), .what = "table attributes"});
    for (const auto& member : list_.NewEnum()) lines.storeThenAdvance(member->PositionedTextLine());
}

}  // namespace kestrium
