// The special-instrument SKEYs of a style (the INSTRUMENT-SKEYS element of the supplementary
// section, one INSTRUMENT-SKEY element per text) and the source of the generator's .sin file:
// "SKEYS", its underline, an empty line and the texts in list order. An empty list writes no line,
// so no file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/InstrumentSKEY.h"
#include "kestrium/TextList.h"

namespace kestrium {

class KESTRIUM_API InstrumentSKEYS : public TextList<InstrumentSKEY> {
public:
    InstrumentSKEYS();

    const ClassInfo& classInfo() const override;

    // Internal.
    void ExportSIN(ExportLines& lines) const override { exportLines(lines); }
};

}  // namespace kestrium
