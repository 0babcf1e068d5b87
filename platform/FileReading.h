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

// Hands `each` what `from` holds, from its start, a piece at a time in a buffer fit for the file
// (its size, at most 1 MiB), so that memory stays small whatever the file's size; `each` answers 0
// to go on, or an errno to stop with.
// 0 once the whole file went, or the errno that stopped the reading.
int readPieces(int from, const std::function<int(std::string_view piece)>& each);

// The regular file at `path`, found as readFile finds it, opened for reading without blocking;
// the caller closes it. Raises as readFile does (53 when there is none).
int openForReading(std::string_view path);

}  // namespace kestrium::fs
