// kestrium: the command-line host of the configuration library.
#include "cli/Cli.h"

#include "kestrium/Kestrium.h"
#include "platform/ComError.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sys/stat.h>

namespace kestrium::cli {
namespace {

// The exit status a failed command reports.
constexpr int kFailure = 1;

struct CommandFailed {};

std::string forTerminal(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// Each user keeps a directory list of their own unless told otherwise.
void settleApplicationDataBase(const std::string& appdata) {
    if (!appdata.empty()) {
        setenv("ALLUSERSPROFILE", appdata.c_str(), 1);
        return;
    }
    const char* current = std::getenv("ALLUSERSPROFILE");
    if (current && *current) return;
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    if (base.empty()) return;
    std::string mkdir = base;
    for (size_t i = 1; i <= mkdir.size(); ++i)
        if (i == mkdir.size() || mkdir[i] == '/') {
            std::string level = mkdir.substr(0, i);
            (void)::mkdir(level.c_str(), 0755);
        }
    setenv("ALLUSERSPROFILE", base.c_str(), 1);
}

}  // namespace

std::shared_ptr<Kestrium> Host::root() {
    if (!root_) root_ = std::make_shared<Kestrium>();
    return root_;
}

std::function<void()> guarded(std::function<void()> action) {
    return [action = std::move(action)] {
        try {
            action();
        } catch (const ComError& error) {
            char number[16];
            std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(error.number()));
            std::cerr << "Error " << number << " (" << error.source() << ")\n"
                      << forTerminal(error.description()) << "\n";
            throw CommandFailed{};
        }
    };
}

int run(int argc, char** argv) {
    CLI::App app{"kestrium: keeps the configuration of the isometric drawing generator: isometric directories, "
                 "projects, styles and their settings, validated against the catalogue."};
    app.set_version_flag("--version", std::string("kestrium ") + KESTRIUM_VERSION);
    std::string appdata;
    std::string registry;
    app.add_option("--appdata", appdata,
                   "Base folder of the application data (default: $ALLUSERSPROFILE, else $XDG_DATA_HOME or "
                   "~/.local/share)");
    app.add_option("--registry", registry, "Settings file standing in for the registry key (SysConfigPath, FontPath)");
    app.require_subcommand(1);
    app.parse_complete_callback([&] {
        settleApplicationDataBase(appdata);
        if (!registry.empty()) setenv("KESTRIUM_REGISTRY", registry.c_str(), 1);
    });

    Host host;
    addInfoCommand(app, host);
    addCheckCommand(app, host);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    } catch (const CommandFailed&) {
        return kFailure;
    }
    return 0;
}

}  // namespace kestrium::cli

int main(int argc, char** argv) { return kestrium::cli::run(argc, argv); }
