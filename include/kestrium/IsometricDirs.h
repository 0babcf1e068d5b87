// The isometric directories known on the machine, kept in IsoDirList.xml in the application-data
// folder.
#pragma once

#include "platform/Dispatch.h"

namespace kestrium {

class IsometricDirs : public Dispatch {
public:
    const ClassInfo& classInfo() const override;

    int32_t Count() const { return 0; }

    // Internal: reads the directory list and builds every directory listed in it.
    void ReadIsoDirList();
};

}  // namespace kestrium
