// kestrium dirs: lists the isometric directories known to this user (name and folder), and adds
// or removes one.
#include "Cli.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <vector>

namespace kestrium::cli {
namespace {

void listDirectories(IsometricDirs& dirs) {
    const auto members = dirs.NewEnum();
    if (members.empty()) {
        out() << "No isometric directories yet. Add one with: kestrium dirs add NAME PATH\n";
        return;
    }
    // The header goes in as an ordinary first row, so it is laid out together with the names and
    // paths.
    std::vector<std::vector<std::string>> rows{{"Name", "Path"}};
    for (const auto& dir : members) rows.push_back({dir->Name(), dir->Path()});
    out() << text::columns(rows);
}

// Filled by the parser before a callback runs. "add" and "remove" share one instance; "remove"
// leaves `path` empty.
struct Arguments {
    std::string name;
    std::string path;
};

}  // namespace

void raiseNoSuchDirectory(const std::string& name) {
    raiseNoSuchName("No isometric directory is named \"" + name + "\" in the directory list " +
                    IsometricDirs::listFilePath() + "; \"kestrium dirs\" lists them, and --appdata names "
                    "another application-data folder.");
}

// The number is the one the "remove" callback compares with, so a missing name carries the same
// number whether the collection or the host raises it.
void raiseNoSuchName(const std::string& text) { raiseComError(messageErrorNumber(22031), kHostSource, text); }

void addDirsCommand(CLI::App& app, Host& host) {
    auto* command = app.add_subcommand("dirs", "List the isometric directories (name and folder), or add or remove one");
    // None or one: a bare "kestrium dirs" is valid and lists the directories.
    command->require_subcommand(0, 1);
    // The options write into these strings and the callbacks read them while the line is parsed,
    // after this function has returned; the shared pointer captured by the callbacks keeps them
    // alive.
    auto arguments = std::make_shared<Arguments>();

    auto* add = command->add_subcommand("add", "Add an isometric directory; a missing folder is created (its parent "
                                               "must exist) with an empty project list");
    // In this example "--" makes "-draft" the NAME, and "draft" is the PATH.
    add->footer(endOfOptionsFooter("kestrium dirs add -- -draft draft"));
    add->add_option("NAME", arguments->name, "Name of the directory")->required();
    add->add_option("PATH", arguments->path, "Its folder (a relative path is taken from the current folder)")
        ->required();
    add->callback(guarded([&host, arguments] {
        // The folder is kept as an absolute path, so a relative one is settled here, by the host.
        const std::string folder = fs::absolutePath(arguments->path);
        // Must come before Add: if Add throws, `guarded` asks the host for the cause, and the host
        // can then name this folder.
        host.foundNewFolder(folder);
        // Add takes the folder first and the name second, the reverse of the command line.
        auto dir = host.root()->IsometricDirs()->Add(folder, arguments->name);
        out() << "Isometric directory " << dir->Name() << ": " << dir->Path() << "\n";
    }));

    auto* remove = command->add_subcommand(
        "remove", "Remove an isometric directory from the list AND DELETE ITS FOLDER with all projects in it");
    remove->footer(endOfOptionsFooter("kestrium dirs remove -- -draft"));
    remove->add_option("NAME", arguments->name, "Name of the directory")->required();
    remove->callback(guarded([&host, arguments] {
        auto dirs = host.root()->IsometricDirs();
        const std::string& name = arguments->name;
        // Read before the removal, since the name no longer leads to the directory afterwards.
        std::string path;
        try {
            path = dirs->Item(name)->Path();
        } catch (const ComError& error) {
            // Only the number for a member that is not there gets the host's clearer text; any
            // other error goes on unchanged to `guarded`.
            if (error.number() != messageErrorNumber(22031)) throw;
            raiseNoSuchDirectory(name);
        }
        dirs->Remove(name);
        out() << "Removed isometric directory " << name << "\n";
        // The disk is asked after the removal. A folder that is still there is reported on the
        // output, and the exit status stays kDone.
        if (fs::folderExists(path))
            out() << "Its folder could not be deleted: " << path << "\n";
        else
            out() << "Deleted its folder " << path << "\n";
    }));

    // CLI11 runs this callback also when "add" or "remove" was given, so without the check the
    // list would be printed after their own output.
    command->callback(guarded([&host, command] {
        if (!command->get_subcommands().empty()) return;
        listDirectories(*host.root()->IsometricDirs());
    }));
}

}  // namespace kestrium::cli
