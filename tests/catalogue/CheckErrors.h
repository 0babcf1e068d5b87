// What the check's errors carry, as the catalogue's tests compare them: their source, and the
// start of the text of a name the validation table does not hold.
#pragma once

#include <string>

namespace kestrium::test {

inline constexpr const char* kCheckSource = "Kestrium.Check";
inline const std::string kCheckNotFound = "Option or attribute not found in validation table of sysconfig database: ";

}  // namespace kestrium::test
