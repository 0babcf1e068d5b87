// Environment variables and the component folder.
#pragma once

#include "kestrium/Export.h"

#include <chrono>
#include <string>
#include <string_view>

namespace kestrium::env {

// The variable's value, "" when unset. On Linux USERNAME falls back to USER, and TEMP to TMPDIR,
// then "/tmp".
KESTRIUM_API std::string get(std::string_view name);

// The variable's value as a whole number of milliseconds (0 or more); `otherwise` where it is unset or
// not such a number.
KESTRIUM_API std::chrono::milliseconds milliseconds(std::string_view name, std::chrono::milliseconds otherwise);

// The folder that holds libkestrium.so, without a trailing separator; for an installed library
// whose Data folder lies in the data folder (share/kestrium), that folder. KESTRIUM_COMPONENT_DIR
// overrides it (taken as an absolute path).
KESTRIUM_API std::string componentFolder();

}  // namespace kestrium::env
