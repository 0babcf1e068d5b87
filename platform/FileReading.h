// Reading a file for the library's own read paths, beside the public file operations.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrium::fs {

// Reads the file at `path` whole, found as readFile finds it, and hands its bytes to `use`, which
// says whether it could use them (a document that parses). Bytes it cannot use are read again
// where the file changed while it was read (another size or other times after the reading than
// when it was opened, or other bytes the next time): a file being replaced through a share whose
// client caches what it saw may read torn for a moment. The file is read again until `use` takes
// it, for about a second at most; one that reads the same again is given up at once. Returns
// whether `use` took the bytes; a failure to read raises as readFile's.
bool readUsable(std::string_view path, const std::function<bool(std::string_view)>& use);

// The regular file at `path`, found as readFile finds it, opened for reading without blocking;
// the caller closes it. Raises as readFile does (53 when there is none).
int openForReading(std::string_view path);

}  // namespace kestrium::fs
