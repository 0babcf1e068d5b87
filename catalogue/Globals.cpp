#include "catalogue/Globals.h"

#include "kestrium/Check.h"

namespace kestrium {

Apartment& apartment() {
    thread_local Apartment state;
    return state;
}

std::shared_ptr<Check> globalCheck() {
    auto& state = apartment();
    if (!state.check) state.check = std::make_shared<Check>();
    return state.check;
}

}  // namespace kestrium
