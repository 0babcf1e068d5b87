// Environment variables and the component folder.
#pragma once

#include <string>
#include <string_view>

namespace kestrium::env {

// The variable's value, "" when unset. On Linux USERNAME falls back to USER, and TEMP to TMPDIR,
// then "/tmp".
std::string get(std::string_view name);

// The folder that holds libkestrium.so, without a trailing separator; KESTRIUM_COMPONENT_DIR
// overrides it (taken as an absolute path).
std::string componentFolder();

}  // namespace kestrium::env
