#include "kestrium/DFAttributes.h"

#include "catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kClass = "DFAttributes";
constexpr const char* kMemberElement = "DFATTRIBUTE";

// The optional argument at `index`, or its default when the caller left it out.
template <class T>
T optionalArgument(const std::vector<Variant>& arguments, size_t index, T fallback) {
    if (index >= arguments.size() || arguments[index].isEmpty()) return fallback;
    return VariantCast<T>::from(arguments[index]);
}

}  // namespace

DFAttributes::DFAttributes()
    : SettingsObject("DrawingFrame.Attributes"),
      list_(CollectionPolicy{.className = kClass, .addMemberMarksChanged = true}, [this] {
          auto member = std::make_shared<DFAttribute>();
          member->SetAttributeMap(map_);
          return member;
      }) {}

const ClassInfo& DFAttributes::classInfo() const {
    static const SettingsClass info = SettingsClass::build<DFAttributes>(kClass, [](auto& c) {
        c.collection(&DFAttributes::list_, [](Dispatch& self, const std::vector<Variant>& a) -> Variant {
            if (a.size() < 5 || a.size() > 12) raiseRuntime(RuntimeError::InvalidArgument);
            return Variant(static_cast<DFAttributes&>(self).Add(
                VariantCast<std::string>::from(a[0]), VariantCast<float>::from(a[1]), VariantCast<float>::from(a[2]),
                VariantCast<float>::from(a[3]), VariantCast<float>::from(a[4]),
                optionalArgument<std::string>(a, 5, "Left"), optionalArgument<int16_t>(a, 6, 0),
                optionalArgument<int16_t>(a, 7, 0), optionalArgument<int16_t>(a, 8, 0),
                optionalArgument<std::string>(a, 9, ""), optionalArgument<int16_t>(a, 10, 0),
                optionalArgument<int16_t>(a, 11, 0)));
        });
    });
    return info;
}

std::shared_ptr<DFAttribute> DFAttributes::Add(const std::string& strAttribute, float sXpos, float sYPos,
                                               float sCharWidth, float sCharHeight, const std::string& strJustification,
                                               int16_t iRotationAngle, int16_t iLayer, int16_t iTextWeight,
                                               const std::string& strFont, int16_t iBarCode, int16_t iTruncationLength) {
    DFAttribute::frameAttribute(map_, strAttribute, 22019, kClass);
    auto member = list_.GetMemberObject();
    member->setAttributeName(strAttribute);
    member->set("XPos", sXpos);
    member->set("YPos", sYPos);
    member->set("CharWidth", sCharWidth);
    member->set("CharHeight", sCharHeight);
    member->set("Justification", strJustification);
    member->set("RotationAngle", iRotationAngle);
    member->set("Layer", iLayer);
    member->set("TextWeight", iTextWeight);
    member->set("Font", strFont);
    member->set("Barcode", iBarCode);
    member->set("TruncationLength", iTruncationLength);
    return list_.append(member);
}

// ---- Style file ----

void DFAttributes::ReadXML(const xml::Element& element) {
    for (int32_t n = list_.Count(); n > 0; --n) list_.Remove(Variant(int32_t(1)));
    if (!element) raiseRuntime(RuntimeError::ObjectNotSet, kClass);
    for (const xml::Element& child : element.children(kMemberElement)) {
        auto member = list_.GetMemberObject();
        member->ReadXML(child);
        list_.AddMemberObject(member);
    }
}

void DFAttributes::WriteXML(xml::Element& element) const {
    for (const auto& member : list_.NewEnum()) {
        xml::Element child = element.appendChild(kMemberElement);
        member->WriteXML(child);
    }
}

// ---- Positioned texts ----

void DFAttributes::ExportPOS(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    const std::string path = ObjectPath() + ".DFAttribute.";
    for (const auto& member : list_.NewEnum()) {
        DFAttribute::Placement placement{
            .x = DFAttribute::wholeScaled(member->XPos(), path + "XPos"),
            .y = DFAttribute::wholeScaled(member->YPos(), path + "YPos"),
            .width = DFAttribute::wholeScaled(member->CharWidth(), path + "CharWidth"),
            .height = DFAttribute::wholeScaled(member->CharHeight(), path + "CharHeight"),
            .table = " 0 0 0 0 0",
            .rotation = text::formatInteger(member->get<int16_t>("RotationAngle")),
        };
        lines.storeThenAdvance(member->PositionedTextLine(placement));
    }
}

}  // namespace kestrium
