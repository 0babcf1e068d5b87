// Reading a file for the library's own read paths, beside the public file operations.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium::fs {

// The whole file when `path` names a regular file exactly as written and it can be opened;
// nothing otherwise (missing, named in another letter case, not a regular file, not permitted), so
// that the caller can look further, as readFile does. A failure while reading raises as readFile's.
std::optional<std::string> readFileAsNamed(std::string_view path);

// The regular file at `path`, found as readFile finds it, opened for reading without blocking;
// the caller closes it. Raises as readFile does (53 when there is none).
int openForReading(std::string_view path);

}  // namespace kestrium::fs
