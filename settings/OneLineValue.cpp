/*
 * Keeps line breaks out of settings that must fit on one line. requireOneLine lets pass values
 * that are not strings and texts without a break, and only then asks isMultiLineSetting whether
 * the ID may hold a block. IDs are compared without regard to case.
 */
#include "settings/OneLineValue.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/platform/Text.h"

#include <array>

namespace kestrium {
namespace {

// Properties that hold a block of lines wherever they appear, and whole attribute IDs of the
// definition blocks, which are called plain "Text".
constexpr std::array<std::string_view, 3> kBlockProperties{"SymbolList", "HeaderLines", "TitleText"};
constexpr std::array<std::string_view, 2> kBlockSettings{"Supplementary.PipeLineAtts.Text",
                                                         "Supplementary.HeatTreatment.Text"};

std::string_view propertyOf(std::string_view attributeId) {
    const size_t dot = attributeId.rfind('.');
    return dot == std::string_view::npos ? attributeId : attributeId.substr(dot + 1);
}

}  // namespace

bool isMultiLineSetting(std::string_view attributeId) {
    // The first list is matched against the last part of the ID, so "A.HeaderLines" passes under
    // any owner. "Text" is too common a name for that, so the second list wants the whole ID.
    for (std::string_view property : kBlockProperties)
        if (text::iequals(propertyOf(attributeId), property)) return true;
    for (std::string_view setting : kBlockSettings)
        if (text::iequals(attributeId, setting)) return true;
    return false;
}

void requireOneLine(std::string_view attributeId, const Variant& value) {
    if (!value.isString()) return;
    const std::string text = value.toString();
    if (!text::holdsLineBreak(text) || isMultiLineSetting(attributeId)) return;
    raiseMessage(22000, "Check", std::string(attributeId) + ": " + text::escapeControls(text));
}

}  // namespace kestrium
