#include "kestrium/platform/Environment.h"

#include "kestrium/platform/FileSystem.h"

#include <charconv>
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

// The folder that holds the library when Data lies beside it (a build); otherwise the installed
// component folder, which holds the Data folder in the conventional place for data, when that
// one holds it.
std::string libraryComponentFolder() {
    Dl_info info{};
    if (::dladdr(&kAnchor, &info) == 0 || !info.dli_fname) return {};
    const std::string folder = fs::parentFolder(fs::absolutePath(info.dli_fname));
#ifdef KESTRIUM_INSTALLED_COMPONENT_DIR
    if (!fs::folderExists(fs::join(folder, "Data"))) {
        const std::string installed = fs::absolutePath(fs::join(folder, KESTRIUM_INSTALLED_COMPONENT_DIR));
        if (fs::folderExists(fs::join(installed, "Data"))) return installed;
    }
#endif
    return folder;
}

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

std::chrono::milliseconds milliseconds(std::string_view name, std::chrono::milliseconds otherwise) {
    const std::string set = get(name);
    long long count = 0;
    const auto [end, error] = std::from_chars(set.data(), set.data() + set.size(), count);
    const bool valid = !set.empty() && error == std::errc() && end == set.data() + set.size() && count >= 0;
    return valid ? std::chrono::milliseconds(count) : otherwise;
}

// The library's file never moves while it is loaded, so its folder is found once; the variable
// that overrides it is read on every call.
std::string componentFolder() {
    std::string overridden = variable("KESTRIUM_COMPONENT_DIR");
    if (!overridden.empty()) return fs::absolutePath(overridden);
    // Where the library lies does not change while it is loaded.
    static const std::string folder = libraryComponentFolder();
    return folder;
}

}  // namespace kestrium::env
