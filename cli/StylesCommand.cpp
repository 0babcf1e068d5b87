// kestrium styles DIR/PROJECT: lists the styles of a project (name, folder and the change state
// its style file holds), and adds, copies or removes one with its folder and list entry.
#include "Cli.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>

namespace kestrium::cli {
namespace {

[[noreturn]] void raiseNotFound(const std::string& text) { raiseNoSuchName(text); }

// "A/B/C" split at its last "/": ("A/B", "C"); no "/" gives ("", text).
std::pair<std::string, std::string> splitLast(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

std::shared_ptr<Project> projectAt(Host& host, const std::string& projectPath) {
    const auto [directory, name] = splitLast(projectPath);
    if (directory.empty() || name.empty())
        raiseNotFound("Name the project as DIR/PROJECT, for example Sample/Refinery (not \"" + projectPath + "\").");
    std::shared_ptr<IsometricDir> dir;
    try {
        dir = host.root()->IsometricDirs()->Item(Variant(directory));
    } catch (const ComError& error) {
        if (error.number() != messageErrorNumber(22031)) throw;
        raiseNoSuchDirectory(directory);
    }
    for (const auto& project : dir->Projects()->NewEnum())
        if (text::iequals(project->Name(), name)) {
            host.found(project);
            return project;
        }
    raiseNotFound("No project is named \"" + name + "\" in " + directory + "; \"kestrium projects " + directory +
                  "\" lists them.");
}

// Whether the path is DIR/PROJECT of a project that is there; never raises.
bool namesProject(Host& host, const std::string& path) {
    const auto [directory, name] = splitLast(path);
    if (directory.empty() || name.empty()) return false;
    try {
        for (const auto& project : host.root()->IsometricDirs()->Item(Variant(directory))->Projects()->NewEnum())
            if (text::iequals(project->Name(), name)) return true;
    } catch (const ComError&) {
        // No such isometric directory, or one whose projects cannot be listed: the path names no
        // project, and the caller reports the name it was given.
    }
    return false;
}

// The state the style file holds, as the style reports it once read.
std::string stateOf(Style& style) {
    try {
        readStyle(style);
        return style.StyleState();
    } catch (const ComError&) {
        // The listing goes on past a style it cannot read; "kestrium style" on it shows the error.
        return fs::fileExists(style.styleFilePath()) ? "unreadable style file" : "no style file";
    }
}

void listStyles(Styles& styles, const std::string& projectPath) {
    const auto members = styles.NewEnum();
    if (members.empty()) {
        out() << "No styles in " << projectPath << " yet. Add one with: kestrium styles add " << projectPath
                  << " NAME STYLEFILE\n";
        return;
    }
    std::vector<std::vector<std::string>> rows{{"Name", "Folder", "State"}};
    for (const auto& style : members) rows.push_back({style->Name(), style->Path(), stateOf(*style)});
    out() << text::columns(rows);
}

// The collection refuses a name that is not one folder name (and a copy into a folder that is
// there already) with its error for a style that cannot be set up; say why.
constexpr const char* kNameHint = "A style name is one folder name: no \"/\" or \"\\\", and not \".\" or \"..\".";
constexpr const char* kCopyHint = "A style name is one folder name: no \"/\" or \"\\\", and not \".\" or \"..\"; "
                                  "the project must not have a folder of that name yet.";

template <class Action>
auto withHint(const char* hint, Action&& action) {
    try {
        return action();
    } catch (const ComError& error) {
        // A refusal that says why in a line of its own stands as it is.
        if (error.number() != messageErrorNumber(22076) || error.source() != messageSource("Styles") ||
            error.description() != messageText(22076))
            throw;
        raiseComError(error.number(), error.source(), error.description() + kCrLf + hint);
    }
}

struct StylesArguments {
    std::string path;
    std::string name;
    std::string file;
    std::string into;
};

void addStyle(Host& host, const StylesArguments& arguments) {
    // What is wrong with the file is said with the message that fits it; the library judges what a
    // .xml file holds (Styles.Add).
    const std::string file = fs::absolutePath(arguments.file);
    const std::string given = "The style file to start from [" + file + "] ";
    if (!fs::existsAsNamed(file)) raiseMessageWithSource(22072, kHostSource, given + "is not there.");
    if (fs::folderExists(file)) raiseMessageWithSource(22100, kHostSource, given + "is a folder, not a file.");
    if (!text::iequals(fs::extension(file), "xml"))
        raiseMessageWithSource(22100, kHostSource, given + "is not a style file, which is named NAME.xml.");
    auto styles = stylesAt(host, arguments.path);
    auto style = withHint(kNameHint, [&] { return styles->Add(fs::baseName(file), arguments.name, fs::parentFolder(file)); });
    out() << "Style " << style->Name() << ": " << style->Path() << "\n";
}

void copyStyle(Host& host, const StylesArguments& arguments) {
    auto existing = styleAt(host, arguments.path);
    host.foundCopySource(existing);
    const std::string target = arguments.into.empty() ? splitLast(arguments.path).first : arguments.into;
    std::string name = arguments.name;
    auto styles = stylesAt(host, target);
    auto style = withHint(kCopyHint, [&] { return styles->Copy(existing, name); });
    out() << "Style " << style->Name() << ": " << style->Path() << "\n";
    for (const std::string& warning : styles->CopyWarnings()) err() << "Warning: " << warning << "\n";
}

// By position, so that a style whose file has gone can still be removed.
void removeStyle(Host& host, const StylesArguments& arguments) {
    auto style = styleAt(host, arguments.path);
    auto styles = style->Parent();
    const auto members = styles->NewEnum();
    const auto position = std::find(members.begin(), members.end(), style) - members.begin() + 1;
    const std::string path = style->Path();
    styles->Remove(Variant(static_cast<int32_t>(position)));
    out() << "Removed style " << style->Name() << "\n";
    if (path.empty() || fs::folderExists(path))
        out() << "Its folder could not be deleted: " << path << "\n";
    else
        out() << "Deleted its folder " << path << "\n";
}

}  // namespace

std::shared_ptr<Styles> stylesAt(Host& host, const std::string& projectPath) {
    return projectAt(host, projectPath)->Styles();
}

std::shared_ptr<Style> styleAt(Host& host, const std::string& stylePath) {
    const std::string example = "Name the style as DIR/PROJECT/STYLE, for example Sample/Refinery/Standard";
    const auto [projectPath, name] = splitLast(stylePath);
    if (projectPath.empty() || name.empty()) raiseNotFound(example + " (not \"" + stylePath + "\").");
    // A project named where a style belongs: the style is what is missing, not the project.
    if (namesProject(host, stylePath))
        raiseNotFound(example + ": \"" + stylePath + "\" is a project, and the style's name is missing; "
                      "\"kestrium styles " + stylePath + "\" lists its styles.");
    if (splitLast(projectPath).first.empty())
        raiseNotFound(example + ": \"" + stylePath + "\" has two parts of the three.");
    for (const auto& style : stylesAt(host, projectPath)->NewEnum())
        if (text::iequals(style->Name(), name)) {
            host.found(style);
            return style;
        }
    raiseNotFound("No style is named \"" + name + "\" in " + projectPath + "; \"kestrium styles " + projectPath +
                  "\" lists them.");
}

void addStylesCommand(CLI::App& app, Host& host) {
    auto arguments = std::make_shared<StylesArguments>();
    auto* command = app.add_subcommand("styles", "List the styles of a project, or add, copy or remove one");
    command->require_subcommand(0, 1);
    command->add_option("DIR/PROJECT", arguments->path, "The isometric directory and the project");

    auto* add = command->add_subcommand("add", "Add a style to a project, starting from an existing style file; "
                                               "its folder is created in the project folder");
    add->footer(endOfOptionsFooter("kestrium styles add Sample/Refinery -- -draft /path/to/style.xml"));
    add->add_option("DIR/PROJECT", arguments->path, "The isometric directory and the project")->required();
    add->add_option("NAME", arguments->name, "Name of the new style (also its folder name)")->required();
    add->add_option("STYLEFILE", arguments->file, "The style file to start from (NAME.xml of another style)")
        ->required();
    add->callback(guarded([&host, arguments] { addStyle(host, *arguments); }));

    auto* copy = command->add_subcommand("copy", "Copy a style with its folder, into the same project or another");
    copy->footer(endOfOptionsFooter("kestrium styles copy Sample/Refinery/Standard -- -draft"));
    copy->add_option("DIR/PROJECT/STYLE", arguments->path, "The style to copy")->required();
    copy->add_option("NEWNAME", arguments->name, "Name of the copy")->required();
    copy->add_option("--into", arguments->into, "The project (DIR/PROJECT) to copy into; default: the same");
    copy->callback(guarded([&host, arguments] { copyStyle(host, *arguments); }));

    auto* remove = command->add_subcommand("remove", "Remove a style from its project AND DELETE ITS FOLDER");
    remove->add_option("DIR/PROJECT/STYLE", arguments->path, "The style to remove")->required();
    remove->callback(guarded([&host, arguments] { removeStyle(host, *arguments); }));

    command->callback(guarded([&host, command, arguments] {
        if (!command->get_subcommands().empty()) return;
        if (arguments->path.empty()) throw CLI::RequiredError("DIR/PROJECT");
        listStyles(*stylesAt(host, arguments->path), arguments->path);
    }));
}

}  // namespace kestrium::cli
