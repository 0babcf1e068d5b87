// Walks attribute IDs and object paths through the object model, the way the importer and a host
// reach a setting: from a start object (a style), each full-stop-separated part is a read-only
// property by name (without regard to case), "Drawing.Controls.IsoScale" being the style's
// Drawing, its Controls and their IsoScale.
//
// Two forms besides plain names: a part "Collection" (any case) keeps the current object and says
// that the path names a settings collection, as the importer's keyword map writes it; and a part
// "Name(n)" takes the collection that property Name gives and steps to its member Item(n), n being
// a position (a whole number) or a key (any other text, quotes optional), so that a host can write
// "Supplementary.DataFiles(1).FilePath".
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Dispatch.h"

#include <string>
#include <string_view>

namespace kestrium {

class KESTRIUM_API ObjectWalker {
public:
    // The text after the last full stop; the whole text when it has none.
    static std::string PropertyNameOf(std::string_view attributeId);
    // The text before the last full stop; "" when it has none.
    static std::string ObjectPathOf(std::string_view attributeId);

    // Why a walk could not go on: a part that names no property of the object reached; an item
    // step on a setting or on an object that has no members by position or key; a part whose value
    // is a setting or nothing where the path needs an object.
    enum class StopReason { UnknownName, NotACollection, NotAnObject };

    // The runtime's error 438 that a walk raises where it cannot go on, with what a host needs to
    // point at the place without reading the text: the reason, and the path walked up to that
    // place as the classes spell it ("" is the start; for an unknown name, the object that lacks
    // it). detail() is the description without the runtime's fixed text.
    class KESTRIUM_API Stopped : public ComError {
    public:
        Stopped(StopReason reason, std::string where, const std::string& detail);
        StopReason reason() const { return reason_; }
        const std::string& where() const { return where_; }
        const std::string& detail() const { return detail_; }

    private:
        StopReason reason_;
        std::string where_;
        std::string detail_;
    };

    struct Found {
        ObjectRef object;
        bool collection = false;  // the last part was "Collection"
        std::string path;         // the parts walked, with the names as the classes spell them
    };
    // The object an object path leads to ("" is the start itself). A part that names no property,
    // or one whose value is no object, raises Stopped (the runtime's error 438) with a text that
    // says where the walk stopped ("Drawing.Controls has no setting or part named ...", "The style
    // has no ..."); an item step's own error (a bad index) is raised with its number, source and
    // text, and for a position out of range a line that says how many members there are.
    static Found objectAt(const ObjectRef& start, std::string_view path);

    struct Value {
        ObjectRef owner;             // the object whose member the last part names
        const Member* member = nullptr;  // that member (nullptr after an item step)
        Variant value;               // what the last part gives: a setting's value or an object
        std::string id;              // the attribute ID as the classes spell it
    };
    // What the last part of an attribute ID gives, read from the object its path leads to.
    static Value valueAt(const ObjectRef& start, std::string_view attributeId);

    // A host's text for a method argument: a whole number becomes a number, a text in double
    // quotes the text inside them, anything else the text as it stands.
    static Variant argument(const std::string& text);
};

}  // namespace kestrium
