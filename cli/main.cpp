// kestrium: the command-line host of the configuration library.
#include "cli/Cli.h"

#include "kestrium/Kestrium.h"
#include "platform/ComError.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

void createLevels(const std::string& folder) {
    for (size_t i = 1; i <= folder.size(); ++i)
        if (i == folder.size() || folder[i] == '/') (void)::mkdir(folder.substr(0, i).c_str(), 0755);
}

// Each user keeps a directory list of their own unless told otherwise; the base folder is made
// when missing, since the start-up would otherwise fall back to the component folder.
void settleApplicationDataBase(const std::string& appdata) {
    std::string base = appdata;
    if (base.empty()) {
        const char* current = std::getenv("ALLUSERSPROFILE");
        if (current && *current) return;
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            base = xdg;
        else if (const char* home = std::getenv("HOME"); home && *home)
            base = std::string(home) + "/.local/share";
    }
    if (base.empty()) return;
    base = std::filesystem::absolute(base).lexically_normal().string();
    if (base.size() > 1 && base.back() == '/') base.pop_back();
    createLevels(base);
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
    addDirsCommand(app, host);
    addProjectsCommand(app, host);
    addCheckCommand(app, host);
    addStylesCommand(app, host);
    addStyleCommand(app, host);
    addSettingCommand(app, host);
    addExportCommand(app, host);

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
