// The catalogue's filter: any criteria text is evaluated or refused with an error, never more.
#include "kestrium/platform/ComError.h"
#include "platform/Database.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kestrium::Variant;
    const std::string criteria(reinterpret_cast<const char*>(data), size);
    kestrium::db::Recordset rows({"AttributeName", "Enabled", "Position"},
                                 {{Variant("Drawing.Visible"), Variant(true), Variant(int32_t{3})},
                                  {Variant("O'Brien"), Variant(false), Variant()}});
    try {
        rows.setFilter(criteria);
        for (rows.MoveFirst(); !rows.isEOF(); rows.MoveNext()) (void)rows.field("AttributeName");
    } catch (const kestrium::ComError&) {
        // A filter the evaluator refuses is a right answer; only a crash or a leak is a finding.
    }
    return 0;
}
