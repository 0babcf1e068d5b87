// Stand-in for the two registry values of the machine key "Software\Morvane\Kestrium": an INI file
// whose path is the environment variable KESTRIUM_REGISTRY (default /etc/morvane/kestrium.ini),
// section [HKEY_LOCAL_MACHINE\Software\Morvane\Kestrium], values "SysConfigPath=" and "FontPath=".
// No file or no section means the key does not open; a file that cannot be read raises its error.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium {

class Registry {
public:
    static constexpr const char* kKeyPath = "HKEY_LOCAL_MACHINE\\Software\\Morvane\\Kestrium";

    // The key, or nullopt when it does not open. Raises the file's error when the file is there but
    // cannot be read.
    static std::optional<Registry> openKestriumKey();

    // The value's text, or nullopt when the key has no such value (names compare without regard
    // to case). An empty value ("SysConfigPath=") is present and empty.
    std::optional<std::string> queryValue(std::string_view name) const;

private:
    std::map<std::string, std::string> values_;  // keyed by upper-cased name
};

}  // namespace kestrium
