// Writing files for the library's own write paths (AtomicFile), beside the public file operations.
#pragma once

#include <string>
#include <string_view>

namespace kestrium::fs {

// Creates a fresh temporary file beside `target` ("<target>.radXXXXX.tmp", named in `temporary`)
// with 0666 so that the process umask applies, exactly as for a file created under the target's
// own name, and locks it for as long as it is open; temporaries of the target that a process left
// behind when it died are removed first. The open descriptor, or -1 with errno set.
int createTemporaryBeside(const std::string& target, std::string& temporary);
// Writes all of `bytes`; false with errno set when a write fails.
bool writeAll(int fd, std::string_view bytes);
// Makes a rename in the target's folder durable; a failure here leaves a complete file either way.
void syncFolderOf(const std::string& target);

}  // namespace kestrium::fs
