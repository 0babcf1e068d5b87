#include "kestrium/IsometricDirs.h"

namespace kestrium {

const ClassInfo& IsometricDirs::classInfo() const {
    static const ClassInfo info = ClassInfo::build<IsometricDirs>("IsometricDirs", [](auto& c) {
        c.method("Count", &IsometricDirs::Count);
    });
    return info;
}

void IsometricDirs::ReadIsoDirList() {}

}  // namespace kestrium
