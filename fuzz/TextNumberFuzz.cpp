// Text to number: the locale's reading answers every text (isNumber never raises) and agrees with
// parseNumber; the other readings of numbers raise nothing but the runtime's errors.
#include "kestrium/platform/ComError.h"
#include "platform/Locale.h"
#include "kestrium/platform/Text.h"
#include "kestrium/platform/Variant.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const kestrium::Locale& locale = kestrium::Locale::current();
    const bool number = locale.isNumber(text);
    try {
        locale.parseNumber(text);
        if (!number) std::abort();
    } catch (const kestrium::ComError&) {
        if (number) std::abort();
    }
    try {
        (void)kestrium::text::valueOf(text);
    } catch (const kestrium::ComError&) {
        // A number too large for its type is refused; only a crash is a finding.
    }
    try {
        (void)kestrium::Variant(text).toDouble();
    } catch (const kestrium::ComError&) {
        // A text that is no number is refused; only a crash is a finding.
    }
    return 0;
}
