/*
 * Sets up a text list with the title "SKEYS", its capacity and the wording for its messages;
 * TextList does the rest.
 */
#include "kestrium/InstrumentSKEYS.h"

namespace kestrium {

InstrumentSKEYS::InstrumentSKEYS() : TextList("InstrumentSKEYS", "Supplementary.InstrumentSKEYS", "SKEYS",
                 ExportLines::kCapacity, "the .sin file", "instrument SKEYs") {}

const ClassInfo& InstrumentSKEYS::classInfo() const {
    static const SettingsClass info = describe("InstrumentSKEYS", "INSTRUMENT-SKEY");
    return info;
}

}  // namespace kestrium
