// A group of setting rows that several classes hold alike (the same fields, names and setter rules)
// but each declares at its own places in its element's orders and its interface: the group says
// the rows once; a class gives only a table of positions, one entry a row, in its interface order.
//
// A group (Group) derives from RowGroup<Group, Row> and defines
//     template <class C> static void row(SettingsBuilder<C>& c, Row which, RowOptions positions);
// which declares one of its rows with the given write and read positions.
#pragma once

#include "kestrium/settings/SettingsClass.h"

#include <initializer_list>

namespace kestrium {

template <class C>
class SettingsBuilder;

template <class Group, class Row>
class RowGroup {
public:
    // One row of a class's table: the row and its write and read positions (a read position of 0
    // is the write position: most rows stand at one place in both orders).
    struct At {
        Row which;
        int write = 0;
        int read = 0;
    };

    // Declares the rows of the table in its order.
    template <class C>
    static void rows(SettingsBuilder<C>& c, std::initializer_list<At> table) {
        for (const At& at : table) Group::row(c, at.which, RowOptions{.write = at.write, .read = at.read ? at.read : at.write});
    }

protected:
    // A member of the group (or of a class below it), typed for the declaring class's rows.
    template <class C, class T, class Owner>
    static T C::*field(T Owner::*member) {
        return static_cast<T C::*>(member);
    }
    // A setting held in such a member, with the common setter rule.
    template <class C, class T, class Owner>
    static void declare(SettingsBuilder<C>& c, const char* name, T Owner::*member, const RowOptions& at) {
        c.setting(name, field<C>(member), at);
    }
};

}  // namespace kestrium
