// Late binding: every public class declares its properties and the methods that hosts or the
// importer call by name once, in one table. The table serves access by name (case-insensitive, as
// the runtime's dispatch does), the conversion of a host's value (often a text) to the property's
// own type, and TypeName. Typed C++ callers use the member functions directly.
//
//     const ClassInfo& Sample::classInfo() const {
//         static const ClassInfo info = ClassInfo::build<Sample>("Sample", [](auto& c) {
//             c.property("Size", &Sample::Size, &Sample::setSize);
//             c.readOnly("Name", &Sample::Name);
//             c.method("Count", &Sample::Count);
//         });
//         return info;
//     }
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"
#include "kestrium/platform/Variant.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace kestrium {

class Dispatch;

// Conversion between a variant and a member's C++ type, by the runtime's coercions.
template <class T>
struct VariantCast;
template <>
struct KESTRIUM_API VariantCast<Variant> {
    static constexpr const char* kTypeName = "Variant";
    static Variant from(const Variant& v) { return v; }
};
template <>
struct KESTRIUM_API VariantCast<bool> {
    static constexpr const char* kTypeName = "Boolean";
    static bool from(const Variant& v) { return v.toBoolean(); }
};
template <>
struct KESTRIUM_API VariantCast<int16_t> {
    static constexpr const char* kTypeName = "Integer";
    static int16_t from(const Variant& v) { return v.toInteger(); }
};
template <>
struct KESTRIUM_API VariantCast<int32_t> {
    static constexpr const char* kTypeName = "Long";
    static int32_t from(const Variant& v) { return v.toLong(); }
};
template <>
struct KESTRIUM_API VariantCast<float> {
    static constexpr const char* kTypeName = "Single";
    static float from(const Variant& v) { return v.toSingle(); }
};
template <>
struct KESTRIUM_API VariantCast<double> {
    static constexpr const char* kTypeName = "Double";
    static double from(const Variant& v) { return v.toDouble(); }
};
template <>
struct KESTRIUM_API VariantCast<std::string> {
    static constexpr const char* kTypeName = "String";
    static std::string from(const Variant& v) { return v.toString(); }
};
template <class T>
struct KESTRIUM_API VariantCast<std::shared_ptr<T>> {
    static constexpr const char* kTypeName = "Object";
    static std::shared_ptr<T> from(const Variant& v) {
        if (v.isEmpty()) return nullptr;
        auto object = v.toObject();
        if (!object) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (!typed) raiseRuntime(RuntimeError::TypeMismatch);
        return typed;
    }
};

template <class T>
Variant toVariant(T&& value) {
    return Variant(std::forward<T>(value));
}
inline Variant toVariant(Variant value) { return value; }

// The trailing arguments of a method that a caller may leave out: how many a caller must give,
// and the values the first optional ones take when they are left out or passed Empty. An optional
// argument beyond `defaults` that is left out reaches the function as Empty converted to its type
// ("", 0 or False).
struct OptionalArguments {
    size_t required = 0;
    std::vector<Variant> defaults = {};
};

// A method's arguments as a person calling it by name needs them: the runtime type of each, and
// how many a caller must give (the rest are optional).
struct KESTRIUM_API Parameters {
    std::vector<std::string> types;
    size_t required = 0;
};

// The argument types of `function`, the first `required` of them needed.
template <class R, class C, class... Args>
Parameters parametersOf(R (C::*)(Args...), size_t required = sizeof...(Args)) {
    return Parameters{{VariantCast<std::decay_t<Args>>::kTypeName...}, required};
}
template <class R, class C, class... Args>
Parameters parametersOf(R (C::*)(Args...) const, size_t required = sizeof...(Args)) {
    return Parameters{{VariantCast<std::decay_t<Args>>::kTypeName...}, required};
}

struct KESTRIUM_API Member {
    std::string name;
    std::function<Variant(Dispatch&)> get;                                  // empty: write-only or method
    std::function<void(Dispatch&, const Variant&)> set;                     // empty: read-only or method
    std::function<Variant(Dispatch&, const std::vector<Variant>&)> call;    // empty: property
    bool internal = false;  // reachable by name, never listed to a person
    Parameters parameters = {};  // a method's
    bool isMethod() const { return static_cast<bool>(call); }
    // A method as it is called: "Add(String, Integer, [String])", optional arguments in brackets.
    std::string signature() const;
    // Its arguments as signature() shows them: "(String, Integer, [String])".
    std::string argumentList() const;
    // Whether a call with `count` arguments gives as many as the method needs and no more than it takes.
    bool takesArguments(size_t count) const {
        return count >= parameters.required && count <= parameters.types.size();
    }
};

class KESTRIUM_API ClassInfo {
public:
    explicit ClassInfo(std::string name) : name_(std::move(name)) {}

    template <class C, class Declare>
    static ClassInfo build(std::string name, Declare&& declare);

    const std::string& name() const { return name_; }
    // Members in their declaration order (the interface order).
    const std::vector<Member>& members() const { return members_; }
    // Look-up without regard to case; nullptr when the class has no such member.
    const Member* find(std::string_view name) const;

    void add(Member member);

private:
    std::string name_;
    std::vector<Member> members_;
    std::unordered_map<std::string, size_t, text::IHash, text::IEqual> index_;  // names without regard to case
};

class KESTRIUM_API Dispatch : public std::enable_shared_from_this<Dispatch> {
public:
    virtual ~Dispatch() = default;
    virtual const ClassInfo& classInfo() const = 0;

    std::string TypeName() const { return classInfo().name(); }

    // Access by name; an unknown name or a missing direction raises the runtime's error 438.
    Variant getProperty(std::string_view name);
    void setProperty(std::string_view name, const Variant& value);
    Variant invoke(std::string_view name, const std::vector<Variant>& arguments = {});
    bool hasMember(std::string_view name) const { return classInfo().find(name) != nullptr; }
};

// Declares the members of class C; used inside ClassInfo::build. Not exported: it runs only inside
// the library, and the closures it stores would otherwise each export a type name.
template <class C>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <class G, class S>
    ClassBuilder& property(std::string name, G getter, S setter) {
        using Value = std::decay_t<std::invoke_result_t<G, C&>>;
        info_.add(Member{std::move(name), makeGetter(getter),
                         [setter](Dispatch& self, const Variant& v) {
                             (static_cast<C&>(self).*setter)(VariantCast<Value>::from(v));
                         },
                         {}});
        return *this;
    }

    template <class G>
    ClassBuilder& readOnly(std::string name, G getter) {
        info_.add(Member{std::move(name), makeGetter(getter), {}, {}});
        return *this;
    }

    template <class R, class... Args>
    ClassBuilder& method(std::string name, R (C::*function)(Args...)) {
        info_.add(Member{std::move(name), {}, {}, makeCall<R, Args...>(function), false, parametersOf(function)});
        return *this;
    }
    // A method whose trailing arguments are optional.
    template <class R, class... Args>
    ClassBuilder& method(std::string name, R (C::*function)(Args...), OptionalArguments optional) {
        info_.add(Member{std::move(name), {}, {}, makeCall<R, Args...>(function, optional), false,
                         parametersOf(function, optional.required)});
        return *this;
    }
    template <class R, class... Args>
    ClassBuilder& method(std::string name, R (C::*function)(Args...) const) {
        info_.add(Member{std::move(name), {}, {}, makeCall<R, Args...>(function), false, parametersOf(function)});
        return *this;
    }

private:
    template <class G>
    static std::function<Variant(Dispatch&)> makeGetter(G getter) {
        return [getter](Dispatch& self) { return toVariant(std::invoke(getter, static_cast<C&>(self))); };
    }

    template <class R, class... Args, class F>
    static std::function<Variant(Dispatch&, const std::vector<Variant>&)> makeCall(
        F function, OptionalArguments optional = {sizeof...(Args)}) {
        return [function, optional](Dispatch& self, const std::vector<Variant>& arguments) -> Variant {
            if (arguments.size() < optional.required || arguments.size() > sizeof...(Args))
                raiseRuntime(RuntimeError::InvalidArgument);
            std::vector<Variant> all = arguments;
            all.resize(sizeof...(Args));
            for (size_t i = 0; i < optional.defaults.size() && optional.required + i < all.size(); ++i)
                if (all[optional.required + i].isEmpty()) all[optional.required + i] = optional.defaults[i];
            return callWith<R, Args...>(function, static_cast<C&>(self), all, std::index_sequence_for<Args...>{});
        };
    }

    template <class R, class... Args, class F, size_t... I>
    static Variant callWith(F function, C& self, const std::vector<Variant>& arguments, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            (self.*function)(VariantCast<std::decay_t<Args>>::from(arguments[I])...);
            return Variant();
        } else {
            return toVariant((self.*function)(VariantCast<std::decay_t<Args>>::from(arguments[I])...));
        }
    }

    ClassInfo& info_;
};

template <class C, class Declare>
ClassInfo ClassInfo::build(std::string name, Declare&& declare) {
    ClassInfo info(std::move(name));
    ClassBuilder<C> builder(info);
    declare(builder);
    return info;
}

}  // namespace kestrium
