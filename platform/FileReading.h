// Reading a file for the library's own read paths, beside the public file operations.
#pragma once

#include <sys/stat.h>

#include <cstdint>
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

// The largest file the program reads whole: a list, a project's data file, a style file, the file
// pending for one of them. The largest real ones are far smaller (a style of the sample data is 20
// KB; a list naming ten thousand projects with ten styles each about 4 MB). A reading holds the file
// twice at most (a second reading to tell a file being replaced from a damaged one) beside its parsed
// tree, which costs a few times the file for real documents and up to about eighteen times for one
// of nothing but empty elements: the bound keeps the worst reading within a few hundred MB and a few
// seconds. A larger file is refused from its size, before a byte is read (EFBIG, with the file and
// its size); one that grows past the bound while read, once there.
inline constexpr uint64_t kLargestReadWhole = uint64_t{16} << 20;

// Reads the open regular file `fd` whole (`info`: its fstat), where it is within kLargestReadWhole;
// raises the file error with `path` (the bound's, naming the size, where it is over).
std::string readOpened(int fd, const struct stat& info, std::string_view path);
// Raises the bound's error for the file at `path`, of `size` bytes.
[[noreturn]] void raiseOverReadBound(std::string_view path, uint64_t size);

// The regular file at `path`, found as readFile finds it, opened for reading without blocking;
// the caller closes it. Raises as readFile does (53 when there is none).
int openForReading(std::string_view path);

}  // namespace kestrium::fs
