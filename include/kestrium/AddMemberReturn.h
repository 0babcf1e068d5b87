// The result of AddMemberObject in the settings collections.
#pragma once

namespace kestrium {

enum AddMemberReturn : int {
    cmAddOK = 0,
    cmAddAlreadyExists = 1,
    cmAddConflict = 2,
};

}  // namespace kestrium
