// The option-switch encoder. The drawing generator reads most settings as numbered option switches:
// decimal numbers in which each setting owns one or more digits. Where a setting sits (switch
// number, lowest digit position) and which code each of its value texts has come from the
// catalogue's Validation row of the setting: `OptionSwitch`, `Position`, `ValidValues` and the
// parallel `ValueMapping` ("A\B\C" with "0\1\2" gives B the code 1).
//
// Digit positions count from the right: position 1 is the units digit, position p weighs 10^(p-1).
// Codes that do not fit their digit group are not clamped: they spill into the digits above. A
// negative switch (a True stored without mapping adds -1) keeps its sign: the digit operations
// read and clear the digits of its magnitude.
//
// The class has no state. AddValue and AddNumericValue never add a partial value and raise only the
// engine's error of a catalogue that cannot be read;
// the other operations fail with the runtime's errors (9 for a switch number outside the array, 6
// for a result beyond its type, 13 for a text that is no number where one is needed), and their
// callers decide what such a failure means.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrium {

// Switches indexed by their number; the option-switch file uses 1 to kLastSwitch.
using SwitchArray = std::vector<int32_t>;
inline constexpr int kLastSwitch = 140;
// Switches 0 to kLastSwitch, all 0.
inline SwitchArray makeSwitchArray() { return SwitchArray(kLastSwitch + 1, 0); }

class KESTRIUM_API OptionSwitch {
public:
    // Adds the setting's encoded value into its switch; nothing when the setting is in no switch
    // (or not in the catalogue, or anything else fails but the catalogue's reading).
    static void AddValue(const std::string& attributeID, const Variant& value, SwitchArray& switches);
    // The value's code (through the value mapping, or the value itself as a whole number when the
    // setting has no mapping) times the weight of the position.
    static int32_t EncodeValue(const Variant& value, const std::string& position, const std::string& validValues,
                               const std::string& valueMapping);
    // 0 when the mapping holds a code 0, else its first code.
    static int32_t DefaultCode(const std::string& valueMapping);
    // The value text of code 0 (the first text when there is none, or when it has no text).
    static std::string DefaultValueText(const std::string& valueMapping, const std::string& validValues);
    // Adds the number times the position weight, without any mapping; raises as AddValue does.
    static void AddNumericValue(const std::string& attributeID, const Variant& value, SwitchArray& switches);
    // The weight of the position text's first digit: "1" gives 1, "3" gives 100; "", "0" or a
    // character that is no digit give 1.
    static int32_t PositionMultiplier(const std::string& position);
    // With value 0: clears digits first..last (just `first` when last is 0), keeping every other
    // digit. Any other value is added at position `first` without clearing anything, so a caller
    // that sets a digit group calls it twice: with 0, then with the value.
    static void SetDigits(SwitchArray& switches, int16_t value, int16_t switchNumber, int16_t first, int16_t last);
    // Digits first..last (just `first` when last is 0) as a number; the whole switch when first is
    // below 1 or last below first.
    static int16_t GetDigits(const SwitchArray& switches, int16_t switchNumber, int16_t first, int16_t last);
    // The value text of a code: the text at the first index whose code matches, when both lists
    // have as many entries (one trailing "\" ignored); otherwise, or when that text is empty, the
    // default value text.
    static std::string DecodeValue(int32_t code, const std::string& valueMapping, const std::string& validValues);
};

}  // namespace kestrium
