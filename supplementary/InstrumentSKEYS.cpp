#include "kestrium/InstrumentSKEYS.h"

namespace kestrium {

InstrumentSKEYS::InstrumentSKEYS() : TextList("InstrumentSKEYS", "Supplementary.InstrumentSKEYS", "INSTRUMENT-SKEY", "SKEYS") {}

const ClassInfo& InstrumentSKEYS::classInfo() const {
    static const SettingsClass info = describe("InstrumentSKEYS");
    return info;
}

}  // namespace kestrium
