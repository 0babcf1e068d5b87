// The repository lies above the settings and sections, which still need one thing of it: the
// catalogue's current style, on which a drawing frame or drawing controls outside a style fall
// back. The repository installs its entry point here as the library is loaded
// (repository/Style.cpp).
#pragma once

#include <memory>

namespace kestrium {

class OwningStyle;

struct StyleHooks {
    // The style read last in this apartment; none before the first reading.
    std::shared_ptr<OwningStyle> (*currentStyle)() = nullptr;

    static void install(const StyleHooks& hooks);
    // The current style; none also when no repository is installed.
    static std::shared_ptr<OwningStyle> current();
};

}  // namespace kestrium
