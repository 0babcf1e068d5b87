#include "kestrium/Drawing.h"

namespace kestrium {

Drawing::Drawing() : StandInSettings("Drawing", "Drawing") {}

}  // namespace kestrium
