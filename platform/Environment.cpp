#include "platform/Environment.h"

#include "platform/FileSystem.h"

#include <cstdlib>
#include <dlfcn.h>

namespace kestrium::env {
namespace {

std::string variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

// An object of this library (internal, so it can never be an executable's copy) whose address
// dladdr maps back to the library file.
const char kAnchor = 0;

}  // namespace

// Windows always sets USERNAME and TEMP; on Linux the usual names stand in for them.
std::string get(std::string_view name) {
    std::string value = variable(std::string(name));
    if (!value.empty()) return value;
    if (name == "USERNAME") return variable("USER");
    if (name != "TEMP") return value;
    value = variable("TMPDIR");
    return value.empty() ? "/tmp" : value;
}

// The library's file never moves while it is loaded, so its folder is found once; the variable
// that overrides it is read on every call.
std::string componentFolder() {
    std::string overridden = variable("KESTRIUM_COMPONENT_DIR");
    if (!overridden.empty()) return fs::absolutePath(overridden);
    static const std::string libraryFolder = [] {
        Dl_info info{};
        if (::dladdr(&kAnchor, &info) == 0 || !info.dli_fname) return std::string();
        return fs::parentFolder(fs::absolutePath(info.dli_fname));
    }();
    return libraryFolder;
}

}  // namespace kestrium::env
