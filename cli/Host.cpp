// The host's frame: the global options, the commands, and how every command reports an error or
// a usage mistake.
#include "Cli.h"

#include "kestrium/Style.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/Kestrium.h"
#include "kestrium/ProvisionalDirectoryList.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Deadline.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/FolderUse.h"
#include "kestrium/platform/Text.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>
#include <unistd.h>

namespace kestrium::cli {
namespace {

struct CommandFailed {};

// The status of the command that runs on this thread when it completes.
thread_local int currentStatus = kDone;

// The streams of the command that runs on this thread.
thread_local std::ostream* currentOut = nullptr;
thread_local std::ostream* currentErr = nullptr;
// The host of the command that runs on this thread, which knows what the command worked on.
thread_local const Host* currentHost = nullptr;

class CurrentHost {
public:
    explicit CurrentHost(const Host& host) : old_(currentHost) { currentHost = &host; }
    ~CurrentHost() { currentHost = old_; }
    CurrentHost(const CurrentHost&) = delete;
    CurrentHost& operator=(const CurrentHost&) = delete;

private:
    const Host* old_;
};

class Streams {
public:
    Streams(std::ostream& out, std::ostream& err) : oldOut_(currentOut), oldErr_(currentErr) {
        currentOut = &out;
        currentErr = &err;
    }
    ~Streams() {
        currentOut = oldOut_;
        currentErr = oldErr_;
    }
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;

private:
    std::ostream* oldOut_;
    std::ostream* oldErr_;
};

std::string forTerminal(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// The base folder of the application data: the one named by --appdata, else $ALLUSERSPROFILE as it
// stands, else the user's data folder. `settle`: the host makes the folder when missing and points
// the start-up at it, since the start-up would otherwise fall back to the component folder.
struct ApplicationDataBase {
    std::string folder;
    bool settle = false;
};

ApplicationDataBase applicationDataBase(const std::string& appdata) {
    std::string base = appdata;
    if (base.empty()) {
        const char* current = std::getenv("ALLUSERSPROFILE");
        if (current && *current) return {current, false};
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            base = xdg;
        else if (const char* home = std::getenv("HOME"); home && *home)
            base = std::string(home) + "/.local/share";
    }
    if (base.empty()) return {};
    base = std::filesystem::absolute(base).lexically_normal().string();
    if (base.size() > 1 && base.back() == '/') base.pop_back();
    return {base, true};
}

// The exit statuses as the top-level help gives them; import and merge give their own.
constexpr const char* kExitStatuses =
    "Exit status: 0 done; 1 an error (its number, source and text are printed), nothing saved;\n"
    "2 a command line that cannot be understood (printed with the usage);\n"
    "3 (import, merge) done and saved, but some lines of the input were refused (the log lists them).";

// A word that stands where a command was expected but names none: the word, the command line up
// to it and the commands that could stand there. It is the first word left over after the deepest
// command the line reached, when that command has commands of its own; empty when the mistake is
// another.
struct UnknownCommand {
    std::string word;
    std::string commandLine;
    std::vector<std::string> commands;
};

UnknownCommand unknownCommand(const CLI::App& app) {
    const CLI::App* reached = &app;
    std::string commandLine = app.get_name();
    for (auto chosen = reached->get_subcommands(); !chosen.empty(); chosen = reached->get_subcommands()) {
        reached = chosen.front();
        commandLine += " " + reached->get_name();
    }
    const auto commands = reached->get_subcommands([](const CLI::App*) { return true; });
    const auto leftOver = app.remaining(true);
    if (commands.empty() || leftOver.empty() || leftOver.front().rfind("-", 0) == 0) return {};
    // A command that also takes a word of its own (styles DIR/PROJECT) took the mistyped command
    // as that word, and only what followed it was left over: the word it took is the wrong one,
    // since with more words after it only one of its commands could have been meant.
    std::string word = leftOver.front();
    for (const CLI::Option* option : reached->get_options())
        if (option->get_positional() && option->count() > 0) {
            word = option->results().front();
            break;
        }
    UnknownCommand unknown{word, commandLine, {}};
    for (const CLI::App* command : commands) unknown.commands.push_back(command->get_name());
    return unknown;
}

// The first word left over that has the form of an option ("-x", "--word", "--word=value"), without
// its value; "" where none is left over. A word such as "-5" is a value, not an option.
std::string unknownOption(const CLI::App& app) {
    for (const std::string& word : app.remaining(true)) {
        const bool named = word.size() > 1 && word[0] == '-' &&
                           (std::isalpha(static_cast<unsigned char>(word[1])) ||
                            (word.size() > 2 && word[1] == '-' && std::isalpha(static_cast<unsigned char>(word[2]))));
        if (named) return word.substr(0, word.find('='));
    }
    return {};
}

// What is said of an option that the command line's place for it does not know: a global option
// given after the command, or a name that no option has.
std::string unknownOptionText(const std::string& option) {
    if (option == "--appdata" || option == "--registry")
        return option + " is a global option: it goes before the command, as in \"kestrium " + option +
               (option == "--appdata" ? " DIR" : " FILE") + " info\".";
    return "Unknown option \"" + option + "\". The global options, given before the command, are --appdata DIR "
           "and --registry FILE; \"kestrium COMMAND --help\" lists a command's own.";
}

// The global options, as the top-level help gives them.
constexpr const char* kAppdataHelp =
    "Base folder of the application data (default: $ALLUSERSPROFILE, else $XDG_DATA_HOME or ~/.local/share); "
    "given twice, the last one counts";
constexpr const char* kRegistryHelp =
    "Settings file standing in for the registry key (SysConfigPath, FontPath); given twice, the last one counts";

// Every command's help ends with the global options, which go before the command's name.
void showGlobalOptions(CLI::App& app) {
    const std::string globals = std::string("Global options, given before the command:\n") +
                                "  --appdata DIR    " + kAppdataHelp + "\n" + "  --registry FILE  " + kRegistryHelp;
    std::vector<CLI::App*> commands = app.get_subcommands([](CLI::App*) { return true; });
    while (!commands.empty()) {
        CLI::App* command = commands.back();
        commands.pop_back();
        const std::string own = command->get_footer();
        command->footer(own.empty() ? globals : own + "\n\n" + globals);
        for (CLI::App* inner : command->get_subcommands([](CLI::App*) { return true; })) commands.push_back(inner);
    }
}

bool startsDirectoryList(const CLI::App& app) {
    for (const CLI::App* command : app.get_subcommands())
        if (command->get_name() == "dirs")
            for (const CLI::App* action : command->get_subcommands())
                if (action->get_name() == "add") return true;
    return false;
}

}  // namespace

void setExitStatus(int status) { currentStatus = status; }

std::string endOfOptionsFooter(const std::string& example) {
    return "A name or value that begins with \"-\" follows \"--\", which ends the options:\n  " + example;
}

std::ostream& out() { return currentOut ? *currentOut : std::cout; }
std::ostream& err() { return currentErr ? *currentErr : std::cerr; }

void readStyle(Style& style) {
    style.ReadStyle();
    if (!style.InterruptedChange().empty()) err() << "Warning: " << style.InterruptedChange() << "\n";
}

std::shared_ptr<Kestrium> Host::root() {
    if (!root_) root_ = std::make_shared<Kestrium>();
    return root_;
}

namespace {

// The library raises a few of its messages with the bare message number, as its interface gives
// them; the host prints every message of the library in the one form it documents, 0x80040000
// plus the message number, whatever the form it was raised in.
uint32_t documentedNumber(int32_t number) {
    const auto bare = static_cast<uint32_t>(number);
    if (number > 0 && !messageText(number).empty()) return bare + 0x80040000u;
    return bare;
}

void reportError(int32_t number, const std::string& source, const std::string& description) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(documentedNumber(number)));
    err() << "Error " << text << " (" << source << ")\n" << forTerminal(description) << "\n";
}

}  // namespace

// Every error ends the command with its message and the failure status: the library's own, and
// any other, such as memory that ran out (the runtime's Out of memory). A command line that a
// command finds it cannot understand (an argument it needs is missing) is a usage mistake, and
// goes on to be reported with the command's usage.
std::function<void()> guarded(std::function<void()> action) {
    return [action = std::move(action)] {
        // What the command's steps on files had to tell (FileSystem.h) comes before its error, if any.
        struct SayWarnings {
            ~SayWarnings() {
                for (const std::string& warning : fs::takeWarnings()) err() << "Warning: " << warning << "\n";
            }
        };
        try {
            const SayWarnings said;
            action();
        } catch (const CLI::ParseError&) {
            throw;
        } catch (const ComError& error) {
            // The library's text as it is, then what stood in the way, where the host sees it.
            const std::string why = currentHost ? currentHost->whyRefused(error) : std::string();
            std::string description = error.description();
            if (!why.empty()) {
                while (description.ends_with(kCrLf)) description.resize(description.size() - 2);
                description += kCrLf + why;
            }
            reportError(error.number(), error.source(), description);
            throw CommandFailed{};
        } catch (const std::bad_alloc&) {
            reportError(static_cast<int32_t>(RuntimeError::OutOfMemory), kRuntimeSource,
                        runtimeErrorText(RuntimeError::OutOfMemory));
            throw CommandFailed{};
        } catch (const std::exception& error) {
            reportError(static_cast<int32_t>(RuntimeError::InvalidArgument), kRuntimeSource, describeError(error));
            throw CommandFailed{};
        }
    };
}

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    Streams streams(out, err);
    // Every wait and retry of the command draws on one budget.
    const Deadline::Command command;
    currentStatus = kDone;
    (void)fs::takeWarnings();  // an earlier caller's on this thread, not this command's
    CLI::App app{"kestrium: keeps the configuration of the isometric drawing generator: isometric directories, "
                 "projects, styles and their settings, validated against the catalogue.",
                 "kestrium"};
    app.set_version_flag("--version", std::string("kestrium ") + KESTRIUM_VERSION);
    std::string appdata;
    std::string registry;
    // Given twice (an alias's and one on the line), the last one counts, as with most programs.
    app.add_option("--appdata", appdata, kAppdataHelp)
        ->type_name("DIR")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // A settings file that is not there would leave the library on its defaults without a word.
    app.add_option("--registry", registry, kRegistryHelp)
        ->check(CLI::ExistingFile)
        ->option_text("FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.require_subcommand(1);
    // Only "dirs add" starts a directory list. Any other command that finds none runs against an
    // empty one, which is taken away again afterwards, so that a first command given without the
    // right --appdata leaves nothing behind in the user's folder.
    std::optional<ProvisionalDirectoryList> provisionalList;
    // The base is in use over the whole run, so that no other host that ends meanwhile takes the
    // list away from under this one; the use ends before this host's own provisional list does.
    std::optional<FolderUse> baseInUse;
    app.parse_complete_callback([&] {
        const ApplicationDataBase base = applicationDataBase(appdata);
        if (!base.folder.empty() && !startsDirectoryList(app)) provisionalList.emplace(base.folder);
        if (base.settle) {
            baseInUse.emplace(base.folder, FolderUse::Missing::Make);
            // The start-up would settle in the library's own folder, where the base is not there,
            // and write the directory list into the installed copy: a base that cannot be made, or
            // in which the application-data folder cannot be, is refused with what stands in the way.
            guarded([&] {
                const std::string why = whyNoApplicationData(Kestrium::applicationDataFolder(base.folder));
                if (!why.empty())
                    raiseMessageWithSource(22145, kHostSource,
                                           "The application-data folder " + base.folder + " cannot be used. " + why);
            })();
            setenv("ALLUSERSPROFILE", base.folder.c_str(), 1);
        } else if (!base.folder.empty()) {
            baseInUse.emplace(base.folder, FolderUse::Missing::Leave);
        }
        if (!registry.empty()) setenv("KESTRIUM_REGISTRY", registry.c_str(), 1);
    });

    Host host;
    const CurrentHost hostOfThisRun(host);
    addInfoCommand(app, host);
    addDirsCommand(app, host);
    addProjectsCommand(app, host);
    addCheckCommand(app, host);
    addStylesCommand(app, host);
    addStyleCommand(app, host);
    addSettingCommand(app, host);
    addCallCommand(app, host);
    addExportCommand(app, host);
    addCatalogueCommand(app, host);
    addImportCommand(app, host);
    // Set after the commands, which would otherwise each take it over.
    app.footer(std::string(kExitStatuses) + "\n" +
               endOfOptionsFooter("kestrium styles add Sample/Refinery -- -draft /path/to/style.xml"));
    showGlobalOptions(app);

    // CLI11 takes the words last first.
    std::vector<std::string> words(arguments.rbegin(), arguments.rend());
    try {
        app.parse(words);
    } catch (const CLI::ParseError& error) {
        // Help and the version are printed on `out` and end the run as done; anything else is a
        // command line that could not be understood, shown with the usage of the command it was
        // meant for.
        if (const UnknownCommand unknown = unknownCommand(app); !unknown.word.empty() && error.get_exit_code() != 0) {
            err << "\"" << unknown.word << "\" is not a command of " << unknown.commandLine
                << "; its commands are: " << text::join(unknown.commands, ", ") << ".\n";
        } else if (const std::string option = unknownOption(app); !option.empty() && error.get_exit_code() != 0) {
            err << unknownOptionText(option) << "\n";
        } else if (app.exit(error, out, err) == 0) {
            return 0;
        }
        err << app.help();
        return kUsage;
    } catch (const CommandFailed&) {
        return kFailure;
    }
    return currentStatus;
}

}  // namespace kestrium::cli
