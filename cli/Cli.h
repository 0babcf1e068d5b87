// The command-line host: drives the object model as a host program would. Each command lives in
// its own file and registers itself on the application through one add...Command function.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Only the command files include CLI11, whose header alone makes seconds of compiled code in every
// file that includes it; the program and the tests need no more than `run`.
namespace CLI {
class App;
}

namespace kestrium {
class ComError;
class Kestrium;
class Project;
class Style;
class Styles;
}

namespace kestrium::cli {

// The exit statuses: done; an error of the system (printed as number, source and text); a usage
// error (printed with the usage text); done, but some lines of the input were refused (an import
// or merge that saved the rest).
constexpr int kDone = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;
constexpr int kRefusedLines = 3;

// The source of the errors the host raises itself, named as the library names its own
// ("Kestrium." and the class).
constexpr const char* kHostSource = "Kestrium.Host";

// Runs one command line (the arguments after the program name) with its output on `out` and its
// errors on `err`, and returns the exit status. Commands run in the calling process, so tests
// drive the host through this.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// A command that completed but wants another status than kDone (kRefusedLines) says so here.
void setExitStatus(int status);

// The output and error streams of the command that is running.
std::ostream& out();
std::ostream& err();

// What every command shares: the root object, created when a command first needs it, and what
// the command found to work on, so that a refusal of a change can say what stood in the way.
class Host {
public:
    std::shared_ptr<Kestrium> root();

    // The last style and project a command found (a copy's target after its source), and the
    // folder a new isometric directory is to have.
    void found(std::shared_ptr<Style> style) { style_ = std::move(style); }
    void found(std::shared_ptr<Project> project) { project_ = std::move(project); }
    void foundNewFolder(std::string path) { newFolder_ = std::move(path); }
    // The style a copy copies, which it locks meanwhile.
    void foundCopySource(std::shared_ptr<Style> style) { copySource_ = std::move(style); }
    // For a refusal for want of write access, or of a folder path, a sentence that names the path
    // and the cause (a read-only file or folder, one that is missing, the project's access
    // rights); "" for any other error, or where the host sees no cause.
    std::string whyRefused(const ComError& error) const;

private:
    std::shared_ptr<Kestrium> root_;
    std::shared_ptr<Style> style_;
    std::shared_ptr<Project> project_;
    std::string newFolder_;
    std::shared_ptr<Style> copySource_;
};

// Why the application-data folder at `appDataFolder` (which the start-up makes under the base the
// host settles it in) is not there and cannot be made, naming the level that stands in the way and
// the cause; "" when it is there as a folder, or can be made.
std::string whyNoApplicationData(const std::string& appDataFolder);

// Wraps a command's action so that every error is printed as number, source and text.
std::function<void()> guarded(std::function<void()> action);

// The footer of a command whose names or values may begin with "-": how "--" lets them through,
// shown with one of the command's own lines.
std::string endOfOptionsFooter(const std::string& example);

// What the catalogue allows for a setting, in one line for an error text: the options, the range
// or the kind of value, and the command that tells more. "" when the catalogue has no rule for it.
std::string validValuesHint(const std::string& attributeId);

// Runs `action`, which validates or stores `value` for the setting `attributeId` (whose data type
// is `typeName`). A value the type cannot take or the catalogue refuses is raised again with what
// went wrong with it and what the setting allows after the error's own text.
void explainingRefusal(const std::string& value, const std::string& typeName, const std::string& attributeId,
                       const std::function<void()>& action);

void addInfoCommand(CLI::App& app, Host& host);
void addDirsCommand(CLI::App& app, Host& host);
void addProjectsCommand(CLI::App& app, Host& host);
void addCheckCommand(CLI::App& app, Host& host);
void addStylesCommand(CLI::App& app, Host& host);
void addStyleCommand(CLI::App& app, Host& host);
void addSettingCommand(CLI::App& app, Host& host);
void addExportCommand(CLI::App& app, Host& host);
void addCallCommand(CLI::App& app, Host& host);
void addCatalogueCommand(CLI::App& app, Host& host);
void addImportCommand(CLI::App& app, Host& host);

// A name the user gave that names nothing there: the collection's number for a member that is not
// there, with the host's one clear line (which names what was looked for and where to look)
// instead of the collection's own text, which tells a person at a shell nothing.
[[noreturn]] void raiseNoSuchName(const std::string& text);
// No isometric directory of that name in the directory list the command reads, which it names.
[[noreturn]] void raiseNoSuchDirectory(const std::string& name);

// Styles are named by path: "DIR/PROJECT" for a project's styles, "DIR/PROJECT/STYLE" for one
// style (the directory name may itself hold "/"); project and style names match without regard to
// case. A name that is not there raises an error that says where to look.
std::shared_ptr<Styles> stylesAt(Host& host, const std::string& projectPath);
std::shared_ptr<Style> styleAt(Host& host, const std::string& stylePath);
// Reads the style (Style::ReadStyle) and, where an interrupted change of its folder waits or
// cannot be acted on, says so on the error stream as a warning: the generator files may be a mix.
void readStyle(Style& style);

}  // namespace kestrium::cli
