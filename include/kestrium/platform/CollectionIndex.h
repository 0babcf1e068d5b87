// How the collections (isometric directories, projects, styles, and the settings lists) read the index a host
// passes to Item and Remove: a text is a name, anything else a 1-based position.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/KeyedList.h"
#include "kestrium/platform/Variant.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace kestrium {

// The position held by a non-text index when it lies in 1..count; nullopt for any other value,
// including one that does not convert to a number.
KESTRIUM_API std::optional<size_t> validPosition(const Variant& index, size_t count);

// The 1-based position of a member in a keyed list (compared by identity), 0 when absent.
template <class List, class Member>
size_t positionOfMember(const List& list, const Member& member) {
    size_t position = 0;
    for (const auto& entry : list) {
        ++position;
        if (entry.value == member) return position;
    }
    return 0;
}

// The members of a keyed list in position order, for enumeration.
template <class Member>
std::vector<Member> membersOf(const KeyedList<Member>& list) {
    std::vector<Member> members;
    members.reserve(list.count());
    for (const auto& entry : list) members.push_back(entry.value);
    return members;
}

}  // namespace kestrium
