#include "kestrium/catalogue/OptionSwitch.h"

#include "catalogue/Globals.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"

#include <cmath>
#include <cstdlib>

namespace kestrium {
namespace {

constexpr const char* kSwitchListSeparator = "\\";

int32_t& element(SwitchArray& switches, int switchNumber) {
    if (switchNumber < 0 || static_cast<size_t>(switchNumber) >= switches.size())
        raiseRuntime(RuntimeError::SubscriptOutOfRange);
    return switches[static_cast<size_t>(switchNumber)];
}

int32_t element(const SwitchArray& switches, int switchNumber) {
    return element(const_cast<SwitchArray&>(switches), switchNumber);
}

// Product and sum in 64 bits, then the runtime's overflow check for a 32-bit result.
int32_t checkedLong(int64_t value) { return text::toLong(static_cast<double>(value)); }

// The magnitude's decimal digits, left-padded with "0" to at least `width` characters.
std::string paddedDigits(int32_t value, int width) {
    std::string digits = std::to_string(std::llabs(static_cast<long long>(value)));
    if (width > static_cast<int>(digits.size())) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

// A list entry that must be a number: the runtime's conversion, 13 for an empty or other text.
double numberOf(const std::string& entry) { return Variant(entry).toDouble(); }

std::string withoutTrailingSeparator(const std::string& list) {
    if (!list.empty() && list.back() == '\\') return list.substr(0, list.size() - 1);
    return list;
}

// The setting's switch number and the Validation row it came from; 0 when it is in no switch.
int16_t switchOf(const std::string& attributeID, db::Recordset*& row) {
    row = &validationRow(attributeID);
    return row->field("OptionSwitch").toInteger();
}

}  // namespace

void OptionSwitch::AddValue(const std::string& attributeID, const Variant& value, SwitchArray& switches) {
    try {
        db::Recordset* row = nullptr;
        const int16_t switchNumber = switchOf(attributeID, row);
        if (switchNumber == 0) return;
        const int32_t code = EncodeValue(value, textOrEmpty(row->field("Position")),
                                         textOrEmpty(row->field("ValidValues")),
                                         textOrEmpty(row->field("ValueMapping")));
        int32_t& slot = element(switches, switchNumber);
        slot = checkedLong(static_cast<int64_t>(slot) + code);
    } catch (const ComError& error) {
        // An option-switch file written without the settings of a catalogue it could not read
        // would pass for a good one.
        if (catalogueUnreadable(error)) throw;
        // A setting that cannot be placed adds nothing.
    }
}

int32_t OptionSwitch::EncodeValue(const Variant& value, const std::string& position, const std::string& validValues,
                                  const std::string& valueMapping) {
    const int64_t multiplier = PositionMultiplier(position);
    if (valueMapping.empty()) return checkedLong(value.toLong() * multiplier);

    // The texts are compared upper-cased; the list is trimmed as a whole, never entry by entry,
    // so a blank inside the list belongs to its entry.
    const auto texts = text::split(text::trim(text::upper(validValues)), kSwitchListSeparator);
    const auto codes = text::split(valueMapping, kSwitchListSeparator);
    const std::string valueText = value.toString();  // a Boolean reads "True" or "False"
    if (valueText.empty()) return checkedLong(DefaultCode(valueMapping) * multiplier);

    const std::string wanted = text::upper(text::trim(valueText));
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] != wanted) continue;
        if (i >= codes.size()) break;
        return checkedLong(text::toLong(text::valueOf(codes[i])) * multiplier);
    }
    return checkedLong(DefaultCode(valueMapping) * multiplier);
}

int32_t OptionSwitch::DefaultCode(const std::string& valueMapping) {
    const auto codes = text::split(valueMapping, kSwitchListSeparator);
    for (const auto& code : codes)
        if (numberOf(code) == 0) return 0;
    if (codes.empty()) raiseRuntime(RuntimeError::SubscriptOutOfRange);
    return Variant(codes.front()).toLong();
}

std::string OptionSwitch::DefaultValueText(const std::string& valueMapping, const std::string& validValues) {
    const auto codes = text::split(valueMapping, kSwitchListSeparator);
    const auto texts = text::split(validValues, kSwitchListSeparator);
    if (texts.empty()) raiseRuntime(RuntimeError::SubscriptOutOfRange);
    for (size_t i = 0; i < codes.size(); ++i) {
        if (numberOf(codes[i]) != 0) continue;
        return i < texts.size() ? texts[i] : texts.front();
    }
    return texts.front();
}

void OptionSwitch::AddNumericValue(const std::string& attributeID, const Variant& value, SwitchArray& switches) {
    try {
        db::Recordset* row = nullptr;
        const int16_t switchNumber = switchOf(attributeID, row);
        if (switchNumber == 0) return;
        const double multiplier = PositionMultiplier(textOrEmpty(row->field("Position")));
        int32_t& slot = element(switches, switchNumber);
        slot = text::toLong(slot + value.toDouble() * multiplier);
    } catch (const ComError& error) {
        // An option-switch file written without the settings of a catalogue it could not read
        // would pass for a good one.
        if (catalogueUnreadable(error)) throw;
        // A setting that cannot be placed adds nothing.
    }
}

int32_t OptionSwitch::PositionMultiplier(const std::string& position) {
    if (position.empty()) return 1;
    const char first = position.front();
    const int exponent = (first >= '0' && first <= '9' ? first - '0' : 0) - 1;
    int32_t multiplier = 1;
    for (int i = 0; i < exponent; ++i) multiplier *= 10;
    return multiplier;
}

void OptionSwitch::SetDigits(SwitchArray& switches, int16_t value, int16_t switchNumber, int16_t first,
                             int16_t last) {
    int32_t& slot = element(switches, switchNumber);
    const int count = last > 0 ? last - first + 1 : 1;
    const int top = first + count - 1;
    std::string digits = paddedDigits(slot, top);
    if (value == 0) {
        // Position d is the d-th character from the right.
        if (first < 1 && top >= first) raiseRuntime(RuntimeError::InvalidArgument);
        for (int position = first; position <= top; ++position) digits[digits.size() - position] = '0';
    }
    const double magnitude = text::valueOf(digits);
    const double kept = slot < 0 ? -magnitude : magnitude;
    slot = text::toLong(kept + value * std::pow(10.0, first - 1));
}

int16_t OptionSwitch::GetDigits(const SwitchArray& switches, int16_t switchNumber, int16_t first, int16_t last) {
    const int32_t whole = element(switches, switchNumber);
    const int high = last != 0 ? last : first;
    if (!(high >= first && first >= 1)) return text::toInteger(whole);
    const std::string digits = paddedDigits(whole, high);
    const std::string group = digits.substr(digits.size() - high, static_cast<size_t>(high - first + 1));
    return text::toInteger(text::valueOf(group));
}

std::string OptionSwitch::DecodeValue(int32_t code, const std::string& valueMapping, const std::string& validValues) {
    const auto codes = text::split(withoutTrailingSeparator(valueMapping), kSwitchListSeparator);
    const auto texts = text::split(withoutTrailingSeparator(validValues), kSwitchListSeparator);
    std::string result;
    if (codes.size() == texts.size()) {
        for (size_t i = 0; i < codes.size(); ++i) {
            if (Variant(codes[i]).toLong() != code) continue;
            result = texts[i];
            break;
        }
    }
    if (result.empty()) return DefaultValueText(valueMapping, validValues);
    return result;
}

}  // namespace kestrium
