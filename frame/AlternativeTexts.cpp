#include "kestrium/AlternativeTexts.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/platform/Text.h"

#include <algorithm>

namespace kestrium {
namespace {

constexpr const char* kAlternativeTextsClass = "AlternativeTexts";
constexpr const char* kMemberElement = "ATEXT";
// The generator's text numbers lie above this.
constexpr int16_t kLowestNumber = -1000;

constexpr const char* kAlternativeTextsHeader[] = {"ATEXT  ", " NO.  ALTERNATIVE TEXT", "----- ----------------", ""};
// The header's lines; the count then stands on the line of the first text, and ends one past the
// last, so the file holds this many lines besides one per text.
constexpr int64_t kLinesBesideTexts = 5;
constexpr const char* kMembers = "alternative texts";

}  // namespace

// A removal changes what the .alt file holds, so it marks the style for export like an addition.
AlternativeTexts::AlternativeTexts()
    : SettingsCollection(kAlternativeTextsClass, CollectionPolicy{.className = kAlternativeTextsClass,
                                                  .removeMarksChanged = true,
                                                  .limit = {.most = ExportLines::kCapacity - kLinesBesideTexts,
                                                            .what = kMembers,
                                                            .holder = "the .alt file"}}) {}

const ClassInfo& AlternativeTexts::classInfo() const {
    static const SettingsClass info = SettingsClass::build<AlternativeTexts>(kAlternativeTextsClass, [](auto& c) {
        c.method("GetVORTANDefault", &AlternativeTexts::GetVORTANDefault);
        c.collection(&AlternativeTexts::list_, {.element = kMemberElement, .members = MemberReading::Whole},
                     &AlternativeTexts::Add);
    });
    return info;
}

std::string AlternativeTexts::GetVORTANDefault(int16_t number) const {
    try {
        return AText::defaultTextOf(number).value_or("");
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        return {};  // before the start-up the catalogue knows no wording
    }
}

std::shared_ptr<AText> AlternativeTexts::Add(int16_t number, const std::string& text) {
    if (!AText::defaultTextOf(number)) raiseMessage(22061, kAlternativeTextsClass);
    list_.requireRoom();
    auto member = list_.GetMemberObject();
    member->set("VORTANTextID", number);
    member->set("AlternateText", text);
    return list_.append(member);
}

// ---- The .alt lines ----

void AlternativeTexts::ExportATexts(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    if (list_.empty()) return;
    // The file's limits are named in the message's detail; nothing is stored for a list that
    // cannot be written whole.
    const auto reason = lines.shortage(
        {.members = static_cast<int64_t>(list_.size()), .what = kMembers, .before = kLinesBesideTexts});
    if (reason) raiseMessage(22064, kAlternativeTextsClass, *reason);
    std::vector<std::shared_ptr<AText>> texts = list_.NewEnum();
    for (const auto& member : texts) {
        if (member->VORTANTextID() <= kLowestNumber) {
            raiseMessage(22064, kAlternativeTextsClass,
                         "alternative text number " + text::formatInteger(member->VORTANTextID()) +
                             "; the generator's text numbers lie above " + text::formatInteger(kLowestNumber));
        }
    }
    try {
        const int16_t start = lines.count();
        for (int i = 0; i < 4; ++i) lines.setLine(start + 1 + i, kAlternativeTextsHeader[i]);
        lines.setCount(static_cast<int16_t>(start + kLinesBesideTexts));
        std::stable_sort(texts.begin(), texts.end(),
                         [](const auto& a, const auto& b) { return a->VORTANTextID() > b->VORTANTextID(); });
        for (const auto& member : texts)
            lines.storeThenAdvance(
                text::trimRight(text::formatInteger(member->VORTANTextID()) + "  " + member->AlternateText()));
    } catch (const ComError&) {
        raiseMessage(22064, kAlternativeTextsClass);
    }
}

}  // namespace kestrium
