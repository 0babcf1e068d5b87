#include "kestrium/WeldList.h"

namespace kestrium {

WeldList::WeldList() : StandInSettings("WeldList", "WeldList") {}

}  // namespace kestrium
