#include "kestrium/platform/Variant.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Dispatch.h"
#include "platform/Locale.h"
#include "kestrium/platform/Text.h"

#include <optional>

namespace kestrium {

Variant Variant::null() {
    Variant v;
    v.value_ = NullTag{};
    return v;
}

bool Variant::isNumeric() const {
    switch (type()) {
    case Type::Boolean:
    case Type::Integer:
    case Type::Long:
    case Type::Single:
    case Type::Double: return true;
    default: return false;
    }
}

std::string Variant::typeName() const {
    switch (type()) {
    case Type::Empty: return "Empty";
    case Type::Null: return "Null";
    case Type::Boolean: return "Boolean";
    case Type::Integer: return "Integer";
    case Type::Long: return "Long";
    case Type::Single: return "Single";
    case Type::Double: return "Double";
    case Type::String: return "String";
    case Type::Object: {
        const auto& object = std::get<ObjectRef>(value_);
        // An object reference that points to nothing still has type Object, so it is checked
        // before the object is asked for its own name.
        return object ? object->TypeName() : "Nothing";
    }
    }
    return "Empty";
}

double Variant::toDouble() const {
    switch (type()) {
    case Type::Empty: return 0;
    case Type::Null: raiseRuntime(RuntimeError::InvalidUseOfNull);
    // True counts as -1, so a True turned into an Integer or Long is -1 and equals -1, not 1.
    case Type::Boolean: return std::get<bool>(value_) ? -1 : 0;
    case Type::Integer: return std::get<int16_t>(value_);
    case Type::Long: return std::get<int32_t>(value_);
    case Type::Single: return std::get<float>(value_);
    case Type::Double: return std::get<double>(value_);
    case Type::String: return Locale::current().parseNumber(std::get<std::string>(value_));
    case Type::Object: break;
    }
    raiseRuntime(RuntimeError::TypeMismatch);
}

bool Variant::textToBoolean(std::string_view text) {
    std::string_view trimmed = text;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    if (text::iequals(trimmed, "True")) return true;
    if (text::iequals(trimmed, "False")) return false;
    // Text that is neither word must read as a number, and any value but zero is True; the locale
    // gets the text with its spaces.
    return Locale::current().parseNumber(text) != 0;
}

namespace {

// A short run of digits, which most whole numbers in a style file are, is the same number in every
// locale and fits the type whole: it needs neither the locale's reading nor rounding.
template <size_t kMostDigits>
std::optional<int32_t> shortDigitRun(std::string_view text) {
    if (text.empty() || text.size() > kMostDigits) return std::nullopt;
    int32_t value = 0;
    for (const char c : text) {
        // The cast makes one comparison enough: a character below '0' wraps to a large value, as
        // '-' (45 - 48 = -3) becomes 253. A sign, space or separator thus leaves the text to the
        // locale.
        const auto digit = static_cast<unsigned char>(c - '0');
        if (digit > 9) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

int16_t Variant::textToInteger(std::string_view text) {
    // Four digits reach at most 9999, within the 32767 of an int16_t; five could exceed it, so
    // "40000" takes the longer way.
    if (const auto digits = shortDigitRun<4>(text)) return static_cast<int16_t>(*digits);
    return text::toInteger(Locale::current().parseNumber(text));
}

int32_t Variant::textToLong(std::string_view text) {
    // Nine digits reach at most 999999999, below 2147483647; a tenth could overflow the int32_t
    // while it is summed.
    if (const auto digits = shortDigitRun<9>(text)) return *digits;
    return text::toLong(Locale::current().parseNumber(text));
}
float Variant::textToSingle(std::string_view text) { return text::toSingle(Locale::current().parseNumber(text)); }

bool Variant::toBoolean() const {
    if (type() == Type::Boolean) return std::get<bool>(value_);
    if (type() == Type::String) return textToBoolean(std::get<std::string>(value_));
    return toDouble() != 0;
}

int16_t Variant::toInteger() const {
    if (type() == Type::Integer) return std::get<int16_t>(value_);
    if (type() == Type::String) return textToInteger(std::get<std::string>(value_));
    return text::toInteger(toDouble());
}

int32_t Variant::toLong() const {
    if (type() == Type::Long) return std::get<int32_t>(value_);
    if (type() == Type::String) return textToLong(std::get<std::string>(value_));
    return text::toLong(toDouble());
}

float Variant::toSingle() const {
    if (type() == Type::Single) return std::get<float>(value_);
    if (type() == Type::String) return textToSingle(std::get<std::string>(value_));
    return text::toSingle(toDouble());
}

std::string Variant::toString() const {
    const std::string& separator = Locale::current().decimalSeparator();
    switch (type()) {
    case Type::Empty: return {};
    case Type::Null: raiseRuntime(RuntimeError::InvalidUseOfNull);
    case Type::Boolean: return std::get<bool>(value_) ? "True" : "False";
    case Type::Integer: return text::formatInteger(std::get<int16_t>(value_));
    case Type::Long: return text::formatInteger(std::get<int32_t>(value_));
    case Type::Single: return text::formatSingle(std::get<float>(value_), separator);
    case Type::Double: return text::formatDouble(std::get<double>(value_), separator);
    case Type::String: return std::get<std::string>(value_);
    case Type::Object: break;
    }
    raiseRuntime(RuntimeError::TypeMismatch);
}

ObjectRef Variant::toObject() const {
    if (type() != Type::Object) raiseRuntime(RuntimeError::TypeMismatch);
    return std::get<ObjectRef>(value_);
}

// The order of the tests matters: each settles a pairing that the numeric comparison at the end
// would raise on or answer differently. Null equals nothing, not even Null. Two texts compare as
// text, so "1" and "1.0" differ, while Empty equals only "" among texts.
bool Variant::equals(const Variant& other) const {
    if (isNull() || other.isNull()) return false;
    if (isString() && other.isString()) return toString() == other.toString();
    if (isObject() || other.isObject()) return isObject() && other.isObject() && toObject() == other.toObject();
    if (isEmpty() && other.isString()) return other.toString().empty();
    if (isString() && other.isEmpty()) return toString().empty();
    // At most one side is text by now, and the other is a number, a Boolean or Empty.
    const Variant& textSide = isString() ? *this : other;
    if (textSide.isString() && !Locale::current().isNumber(textSide.toString())) return false;
    return toDouble() == other.toDouble();
}

// Stricter than equals: the held types must match too, so Integer 1 and Long 1 differ here but are
// equal there.
bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

}  // namespace kestrium
