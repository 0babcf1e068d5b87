#include "kestrium/InstrumentSKEYS.h"

namespace kestrium {

InstrumentSKEYS::InstrumentSKEYS() : TextList("InstrumentSKEYS", "Supplementary.InstrumentSKEYS", "INSTRUMENT-SKEY", "SKEYS",
                 ExportLines::kCapacity, "the .sin file", "instrument SKEYs") {}

const ClassInfo& InstrumentSKEYS::classInfo() const {
    static const SettingsClass info = describe("InstrumentSKEYS");
    return info;
}

}  // namespace kestrium
