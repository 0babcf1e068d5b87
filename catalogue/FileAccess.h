// What Check::CanWriteToFile asks of a file before it probes the file's folder, for a caller
// whose own next step answers the probe's question (a save that makes its lock file there).
#pragma once

#include <string>

namespace kestrium {

// Whether the file, where it exists, is not read-only and its folder exists; a failing look
// answers false.
bool mayReplaceFile(const std::string& path);

}  // namespace kestrium
