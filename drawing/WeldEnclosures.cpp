/*
 * Manages the enclosures drawn round weld attributes and writes them as one block of the drawing
 * definition file. The attribute map is the shared state: Add uses it to test a name, the factory
 * hands it to new members, and export uses it to turn the host's name into the generator's. It
 * must therefore be set before Add is called or a list with members is exported; an empty list
 * exports without it.
 */
#include "kestrium/WeldEnclosures.h"

#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/AttributeMap.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kWeldEnclosuresPath = "Drawing.Welds.WeldEnclosures";
constexpr const char* kWeldEnclosuresDomain = "WeldEnclosures";

// "TopRight" is written "TOP-RIGHT" and "BottomLeft" "BOTTOM-LEFT".
std::string positionWord(const std::string& specialPosition) {
    // Upper case comes first, so the endings match in any letter case. A word with neither ending,
    // such as "Top", just becomes "TOP".
    std::string word = text::upper(specialPosition);
    if (word.empty()) return word;
    if (text::right(word, 5) == "RIGHT") word = text::left(word, text::length(word) - 5) + "-RIGHT";
    if (text::right(word, 4) == "LEFT") word = text::left(word, text::length(word) - 4) + "-LEFT";
    return word;
}

}  // namespace

WeldEnclosures::WeldEnclosures()
    : SettingsCollection(kWeldEnclosuresPath, CollectionPolicy{.className = "WeldEnclosures", .removeMarksChanged = true}, [this] {
          // The factory reads map_ when it is called, so a member gets the map the list holds at
          // that time, before Add gives it an attribute name.
          auto member = std::make_shared<WeldEnclosure>();
          member->SetAttributeMap(map_);
          return member;
      }) {}

const ClassInfo& WeldEnclosures::classInfo() const {
    static const SettingsClass info = SettingsClass::build<WeldEnclosures>(
        "WeldEnclosures", [](auto& c) { c.collection(&WeldEnclosures::list_,
                                       {.element = "WELD-ENCLOSURE",
                                        .members = MemberReading::Whole,
                                        .emptyingMarksChanged = true,
                                        .needsElement = true},
                                       &WeldEnclosures::Add, {2}); });
    return info;
}

std::string WeldEnclosures::vortanName(const std::string& host) const {
    // Without a map no name can be translated, so this raises instead of passing the host's name
    // through.
    if (!map_) raiseRuntime(RuntimeError::ObjectNotSet, "AttributeMap");
    std::string vortan = map_->GetVortanAttribute(host);
    // A name the map doesn't know is returned unchanged, so a caller may also pass a name that is
    // already the generator's.
    return vortan.empty() ? host : vortan;
}

// The name is tested before anything is made; the member's own setters then validate, and a
// setter's error leaves the list as it was.
std::shared_ptr<WeldEnclosure> WeldEnclosures::Add(const std::string& strWEAtt, const std::string& strEnclosureType,
                                                   const std::string& strSpecialPosition, int16_t iNonSpecialPosition,
                                                   int16_t iWidth, const std::string& strCategory,
                                                   bool bForceAllWeldsAsSpecial) {
    // Empty text and position 0 stand for defaults here: "All", "Top" and 1. Width has no such
    // default; a 0 is passed on and later leaves WIDTH out of the line.
    const std::string category = strCategory.empty() ? "All" : strCategory;
    const std::string specialPosition = strSpecialPosition.empty() ? "Top" : strSpecialPosition;
    const int16_t nonSpecialPosition = iNonSpecialPosition == 0 ? int16_t(1) : iNonSpecialPosition;
    if (!map_->IsValidVortanAttribute(vortanName(strWEAtt), kWeldEnclosuresDomain)) raiseMessage(22019, TypeName());

    auto member = list_.GetMemberObject();
    member->setAttributeName(strWEAtt);
    member->set<int16_t>("NonSpecialPosition", nonSpecialPosition);
    member->set<std::string>("SpecialPosition", specialPosition);
    member->set<int16_t>("Width", iWidth);
    member->set<std::string>("EnclosureType", strEnclosureType);
    member->set<std::string>("Category", category);
    member->set<bool>("ForceAllWeldsAsSpecial", bForceAllWeldsAsSpecial);
    return list_.append(member);
}

// ---- Drawing definition file ----

void WeldEnclosures::ExportDDF(ExportLines& lines) const {
    if (list_.empty()) return;
    // Room is asked for once for the whole block: four enclosures need 1 + 4 + 1 = 6 lines, the
    // last for the closing advance.
    lines.requireRoom({.members = static_cast<int64_t>(list_.size()), .what = "weld enclosures", .before = 1, .after = 1});
    lines.append("WELD-ATTRIBUTE-ENCLOSURES");
    for (const auto& entry : list_) lines.append(exportLine(*entry.value));
    lines.advance();
}

// A type that starts with "Special" (any letter case) is the special kind: its shape is the rest
// of the type and its position a word; any other type is the shape itself, placed by number.
std::string WeldEnclosures::exportLine(const WeldEnclosure& member) const {
    const std::string type = member.EnclosureType();
    // "SpecialTriangle" at "TopRight" on WELD-NUMBER, width 12, category "All" and the force flag
    // set gives "MESSAGE-TRIANGLE-SPECIAL WELD-NUMBER TOP-RIGHT WIDTH 12  STANDARD". "Diamond" at
    // position 3 starts "MESSAGE-DIAMOND" and has "POSITION 3" instead of the word.
    const bool special = text::upper(text::left(type, 7)) == "SPECIAL";
    const std::string keyword =
        special ? "MESSAGE-" + text::upper(text::mid(type, 8)) + "-SPECIAL" : "MESSAGE-" + text::upper(type);
    const std::string vortan = vortanName(member.AttributeName());

    std::string line = keyword + " " + vortan;
    if (special)
        line.append(" ").append(positionWord(member.SpecialPosition()));
    else if (member.NonSpecialPosition() != 0)
        line += " POSITION " + text::formatInteger(member.NonSpecialPosition());
    if (member.Width() != 0) line += " WIDTH " + text::formatInteger(member.Width());
    const std::string category = text::upper(member.Category());
    if (category != "ALL") line += " " + category;
    // The test uses the translated name, so it holds whatever the host calls the attribute. The
    // flag has no effect on other attributes or on plain shapes.
    if (vortan == "WELD-NUMBER" && special && member.ForceAllWeldsAsSpecial()) line += "  STANDARD";
    return line;
}

}  // namespace kestrium
