// The system's message table (numbers 22000 to 22147) and the one way every class raises an error
// from it: number 0x80040000 + N (or the bare N for the five list-file and start-up messages),
// source "Kestrium." and the class name ("Kestrium" alone for the root object), and the message
// text followed by its detail.
#pragma once

#include "kestrium/Export.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrium {

// The exact text of message N; "" for a number that is not in the table.
KESTRIUM_API std::string_view messageText(int message);
// The number a raise of message N carries.
KESTRIUM_API int32_t messageErrorNumber(int message);
// The source of an error raised by the class ("Kestrium" for the root object).
KESTRIUM_API std::string messageSource(std::string_view className);
// The description: the text followed by the detail in the message's form (directly for 22001 and
// 22002, after a blank for 22000 and 22003, after CR LF for the others); the text alone when the
// detail is empty.
KESTRIUM_API std::string messageDescription(int message, std::string_view detail = {});

[[noreturn]] KESTRIUM_API void raiseMessage(int message, std::string_view className, std::string_view detail = {});
// For the few raisers whose source is not their class name.
[[noreturn]] KESTRIUM_API void raiseMessageWithSource(int message, std::string source, std::string_view detail = {});

inline constexpr const char* kCrLf = "\r\n";

}  // namespace kestrium
