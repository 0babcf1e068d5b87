// The runtime's variant: one value of a small set of types with the runtime's coercions between
// them. Hosts, the late-binding tables, recordset fields and XML attributes exchange values as
// variants; the conversions raise the runtime's errors (13 type mismatch, 6 overflow, 94 invalid
// use of Null) exactly where the system relies on them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace kestrium {

class Dispatch;
using ObjectRef = std::shared_ptr<Dispatch>;

class Variant {
public:
    enum class Type { Empty, Null, Boolean, Integer, Long, Single, Double, String, Object };

    Variant() = default;
    Variant(bool value) : value_(value) {}
    Variant(int16_t value) : value_(value) {}
    Variant(int32_t value) : value_(value) {}
    Variant(float value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(std::string value) : value_(std::move(value)) {}
    Variant(std::string_view value) : value_(std::string(value)) {}
    Variant(const char* value) : value_(std::string(value)) {}
    Variant(ObjectRef value) : value_(std::move(value)) {}
    template <class T>
        requires std::is_base_of_v<Dispatch, T>
    Variant(std::shared_ptr<T> value) : value_(ObjectRef(std::move(value))) {}

    static Variant null();

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isEmpty() const { return type() == Type::Empty; }
    bool isNull() const { return type() == Type::Null; }
    bool isString() const { return type() == Type::String; }
    bool isObject() const { return type() == Type::Object; }
    // Boolean and the four number types.
    bool isNumeric() const;
    // The runtime's TypeName: "Empty", "Null", "Integer", ... or the class name of an object.
    std::string typeName() const;

    // The runtime's coercions (CBool, CInt, CLng, CSng, CDbl, CStr).
    bool toBoolean() const;
    int16_t toInteger() const;
    int32_t toLong() const;
    float toSingle() const;
    double toDouble() const;
    std::string toString() const;
    // The text held by a String variant, or nullptr for any other value; no copy is made.
    const std::string* textIf() const { return std::get_if<std::string>(&value_); }
    // The coercions of a text exactly as those of a String variant that holds it, without making
    // one (a setting read from a style file converts its attribute's text straight to its type).
    static bool textToBoolean(std::string_view text);
    static int16_t textToInteger(std::string_view text);
    static int32_t textToLong(std::string_view text);
    static float textToSingle(std::string_view text);
    // The object held, or an empty pointer for "Nothing"; type mismatch for any other value.
    ObjectRef toObject() const;
    template <class T>
    std::shared_ptr<T> as() const {
        return std::dynamic_pointer_cast<T>(toObject());
    }

    // The runtime's "=" between two variants: numbers (Booleans as -1/0) compare by value, texts
    // exactly; a text against a number compares as numbers when the text is one.
    bool equals(const Variant& other) const;

    // Same type and same value (for tests and change detection of variant fields).
    friend bool operator==(const Variant& a, const Variant& b);

private:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    std::variant<std::monostate, NullTag, bool, int16_t, int32_t, float, double, std::string, ObjectRef> value_;
};

}  // namespace kestrium
