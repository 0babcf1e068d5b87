/*
 * Runs an object's members by name: the name is looked up in the class's index, and the function
 * stored in the member found is called on the object. An unknown name raises ObjectDoesNotSupport.
 */
#include "kestrium/platform/Dispatch.h"

#include "kestrium/platform/Text.h"

namespace kestrium {

const Member* ClassInfo::find(std::string_view name) const {
    auto found = index_.find(name);
    return found == index_.end() ? nullptr : &members_[found->second];
}

void ClassInfo::add(Member member) {
    // Must come before the push: size() is then the new member's position, and its name has not
    // been moved away yet.
    index_.emplace(member.name, members_.size());
    members_.push_back(std::move(member));
}

std::string Member::signature() const { return name + argumentList(); }

// Parameters from position `required` on are bracketed: types A and B with required 1 give "(A,
// [B])".
std::string Member::argumentList() const {
    std::string text = "(";
    for (size_t i = 0; i < parameters.types.size(); ++i) {
        if (i > 0) text += ", ";
        text += i < parameters.required ? parameters.types[i] : "[" + parameters.types[i] + "]";
    }
    return text + ")";
}

namespace {
const Member& requireMember(const ClassInfo& info, std::string_view name) {
    const Member* member = info.find(name);
    if (!member) raiseRuntime(RuntimeError::ObjectDoesNotSupport, info.name() + "." + std::string(name));
    return *member;
}
}  // namespace

Variant Dispatch::getProperty(std::string_view name) {
    const Member& member = requireMember(classInfo(), name);
    // A method read as a property is called with no arguments.
    if (member.isMethod()) return member.call(*this, {});
    if (!member.get) raiseRuntime(RuntimeError::ObjectDoesNotSupport, classInfo().name() + "." + member.name);
    return member.get(*this);
}

void Dispatch::setProperty(std::string_view name, const Variant& value) {
    const Member& member = requireMember(classInfo(), name);
    if (!member.set) raiseRuntime(RuntimeError::ObjectDoesNotSupport, classInfo().name() + "." + member.name);
    member.set(*this, value);
}

Variant Dispatch::invoke(std::string_view name, const std::vector<Variant>& arguments) {
    const Member& member = requireMember(classInfo(), name);
    if (member.isMethod()) return member.call(*this, arguments);
    // A property can be invoked only without arguments; with some, it raises even when it has a
    // getter.
    if (arguments.empty() && member.get) return member.get(*this);
    raiseRuntime(RuntimeError::ObjectDoesNotSupport, classInfo().name() + "." + member.name);
}

}  // namespace kestrium
