#include "kestrium/AlternativeTexts.h"

namespace kestrium {

AlternativeTexts::AlternativeTexts() : StandInSettings("AlternativeTexts", "AlternativeTexts") {}

}  // namespace kestrium
