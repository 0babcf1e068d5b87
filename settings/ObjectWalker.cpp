/*
 * Resolves dotted IDs such as "Drawing.Layers(2).Name" against live objects, using the class info
 * of each object on the way. valueAt cuts the ID at its last dot, lets objectAt walk the front
 * part and reads the last part with follow, which also does each step of that walk. A path that
 * cannot be followed ends in Stopped, which carries the reason and the place reached, while an
 * error raised by a collection's Item stays a ComError with its own number.
 */
#include "kestrium/settings/ObjectWalker.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"

#include <cctype>
#include <optional>
#include <string>

namespace kestrium {
namespace {

// One part of a path: a property name and, for an item step, the text between the brackets.
struct Part {
    std::string name;
    bool item = false;
    std::string index;
};

// "Layers(2)" gives the name "Layers" and the index "2". Without a closing bracket the whole text
// is the name. Empty text is safe for back(), since the failed search for a bracket returns first.
Part parsePart(const std::string& text) {
    const size_t open = text.find('(');
    if (open == std::string::npos || text.back() != ')') return {text, false, {}};
    return {text.substr(0, open), true, text.substr(open + 1, text.size() - open - 2)};
}

using StopReason = ObjectWalker::StopReason;

// An empty `where` means that no step was taken yet, so the message speaks of the style itself.
[[noreturn]] void stop(StopReason reason, const std::string& where, const std::string& what) {
    throw ObjectWalker::Stopped(reason, where, (where.empty() ? std::string("The style") : where) + what);
}

std::string joined(const std::string& path, const std::string& name) { return path.empty() ? name : path + "." + name; }

// Methods and members without a getter count as unknown names, so callers may use member->get
// unchecked.
const Member& propertyOf(const ObjectRef& object, const std::string& name, const std::string& where) {
    const Member* member = object->classInfo().find(name);
    if (!member || member->isMethod() || !member->get)
        stop(StopReason::UnknownName, where, " has no setting or part named \"" + name + "\"");
    return *member;
}

// What a position that no member of the collection at `path` has is told after the word "index"
// ("9 is out of range: Drawing.Layers has 3 members"); nothing where the index is a key, or within
// the collection (its refusal then has another reason).
std::optional<std::string> outOfRange(Dispatch& collection, const std::string& path, const Variant& index) {
    const Member* count = collection.classInfo().find("Count");
    if (!index.isNumeric() || !count || !count->get) return std::nullopt;
    const int32_t members = count->get(collection).toLong();
    const int32_t position = index.toLong();
    if (position >= 1 && position <= members) return std::nullopt;
    return std::to_string(position) + " is out of range: " + path + " has " + std::to_string(members) +
           (members == 1 ? " member" : " members");
}

// Follows one part from `object`: the property's value, then the item step when there is one. An
// item step that gives nothing for a position out of range tells that in `nothingFound`.
Variant follow(const ObjectRef& object, const Part& part, std::string& path, std::string* nothingFound = nullptr) {
    const Member& member = propertyOf(object, part.name, path);
    Variant value = member.get(*object);
    // The path grows by the declared name, and before the checks below, so that their messages
    // name the property just read.
    path = joined(path, member.name);
    if (!part.item) return value;
    if (!value.isObject() || !value.toObject())
        stop(StopReason::NotACollection, path, " is a setting, not a collection");
    Dispatch& collection = *value.toObject();
    // Said as the object's own call of Item would say it.
    const Member* item = collection.classInfo().find("Item");
    if (!item || !item->isMethod())
        throw ObjectWalker::Stopped(StopReason::NotACollection, path,
                                    collection.classInfo().name() + "." + (item ? item->name : std::string("Item")));
    // The index goes through the same conversion that argument offers to callers, so a bare number
    // is a position and a quoted one a key.
    const Variant index = ObjectWalker::argument(part.index);
    try {
        value = collection.invoke("Item", {index});
    } catch (const ComError& error) {
        // Number and source stay those of the collection's own error; only the description gains a
        // line about the range.
        if (auto note = outOfRange(collection, path, index))
            raiseComError(error.number(), error.source(), error.description() + kCrLf + "Index " + *note + ".");
        throw;
    }
    // Kept without the index, since the range note speaks of the collection and not of the item.
    const std::string collectionPath = path;
    path += "(" + part.index + ")";
    // An Item that answers with a null object is no error here. The note is only handed back, and
    // objectAt adds it to its own refusal.
    if (nothingFound && value.isObject() && !value.toObject()) {
        if (auto note = outOfRange(collection, collectionPath, index)) *nothingFound = "; index " + *note;
    }
    return value;
}

}  // namespace

ObjectWalker::Stopped::Stopped(StopReason reason, std::string where, const std::string& detail)
    : ComError(static_cast<int32_t>(RuntimeError::ObjectDoesNotSupport), kRuntimeSource,
               std::string(runtimeErrorText(RuntimeError::ObjectDoesNotSupport)) + ": " + detail),
      reason_(reason), where_(std::move(where)), detail_(detail) {}

// The last dot counts even inside brackets, and objectAt splits at dots in the same way, so an
// item key must not hold one.
std::string ObjectWalker::PropertyNameOf(std::string_view attributeId) {
    const size_t dot = attributeId.rfind('.');
    return std::string(dot == std::string_view::npos ? attributeId : attributeId.substr(dot + 1));
}

// An ID without a dot gives "", for which objectAt returns the start object itself.
std::string ObjectWalker::ObjectPathOf(std::string_view attributeId) {
    const size_t dot = attributeId.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(attributeId.substr(0, dot));
}

ObjectWalker::Found ObjectWalker::objectAt(const ObjectRef& start, std::string_view path) {
    if (!start) raiseRuntime(RuntimeError::ObjectNotSet);
    Found found{start, false, {}};
    if (path.empty()) return found;
    for (const std::string& text : text::split(std::string(path), ".")) {
        // The word takes no step: "Layers.Collection" stays at Layers and only sets the flag. A
        // further part clears it again, so the flag tells how the path ended.
        if (text::upper(text) == "COLLECTION") {
            found.collection = true;
            continue;
        }
        std::string nothingFound;
        const Variant value = follow(found.object, parsePart(text), found.path, &nothingFound);
        if (!value.isObject() || !value.toObject())
            stop(StopReason::NotAnObject, found.path, " is " + std::string(value.isObject() ? "nothing" : "a setting") +
                                 ", not a part of the style with settings of its own" + nothingFound);
        found.object = value.toObject();
        found.collection = false;
    }
    return found;
}

ObjectWalker::Value ObjectWalker::valueAt(const ObjectRef& start, std::string_view attributeId) {
    const Found owner = objectAt(start, ObjectPathOf(attributeId));
    const Part last = parsePart(PropertyNameOf(attributeId));
    Value result{owner.object, nullptr, {}, owner.path};
    // An item is not the value of one declared member, so `member` stays null for an item step.
    if (!last.item) result.member = &propertyOf(owner.object, last.name, owner.path);
    // result.id starts as the owner's path, and follow extends it to the full ID.
    result.value = follow(owner.object, last, result.id);
    return result;
}

Variant ObjectWalker::argument(const std::string& text) {
    // Quotes force a key: "12" in quotes is the text 12, while a bare 12 becomes the number.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return Variant(text.substr(1, text.size() - 2));
    const size_t digits = text.size() - (text.empty() || text[0] != '-' ? 0 : 1);
    // Nine digits at most, so that the number fits an int32_t: 999999999 does, and ten digits stay
    // text. A lone "-" has no digits and stays text too.
    bool whole = digits > 0 && digits <= 9;
    for (size_t i = text.size() - digits; whole && i < text.size(); ++i)
        whole = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (whole) return Variant(static_cast<int32_t>(std::stol(text)));
    return Variant(text);
}

}  // namespace kestrium
