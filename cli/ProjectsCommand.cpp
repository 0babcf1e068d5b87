// kestrium projects DIR: lists the projects of an isometric directory (name, folder, access rights
// and who locked it), and adds, copies or removes one.
#include "Cli.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/platform/Text.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <vector>

namespace kestrium::cli {
namespace {

// Registers the projects command, which lists by itself and adds, copies or removes through
// subcommands. The parser fills one shared ProjectsArguments, then the callbacks reach the
// collection through projectsOf. Copy and remove first turn the name into a position with
// positionOf and hand that position to the library.
struct ProjectsArguments {
    std::string directory;
    std::string name;
    // For copy this holds NEWNAME, the copy's name and folder in one.
    std::string folder;
};

std::shared_ptr<Projects> projectsOf(Host& host, const std::string& directory) {
    try {
        return host.root()->IsometricDirs()->Item(directory)->Projects();
    } catch (const ComError& error) {
        // Only the error number of message 22031 becomes the command's own refusal; any other
        // error goes on unchanged.
        if (error.number() != messageErrorNumber(22031)) throw;
        raiseNoSuchDirectory(directory);
    }
}

// The project's position, so that one whose folder has gone can still be removed.
size_t positionOf(const Projects& projects, const std::string& name, const std::string& directory) {
    // Positions count from 1, so a match at index 0 gives 1. Case is ignored and the first match
    // wins. The result is right only while NewEnum has the order that Item and Remove count by.
    const auto members = projects.NewEnum();
    for (size_t i = 0; i < members.size(); ++i)
        if (text::iequals(members[i]->Name(), name)) return i + 1;
    raiseNoSuchName("No project is named \"" + name + "\" in " + directory + "; \"kestrium projects " + directory +
                    "\" lists them.");
}

void listProjects(const Projects& projects, const std::string& directory) {
    const auto members = projects.NewEnum();
    // An empty list is no error: the hint goes to the normal output and the command ends normally.
    if (members.empty()) {
        out() << "No projects in " << directory << " yet. Add one with: kestrium projects add " << directory
                  << " NAME FOLDER\n";
        return;
    }
    std::vector<std::vector<std::string>> rows{{"Name", "Folder", "Access", "Locked by"}};
    for (const auto& project : members)
        rows.push_back({project->Name(), project->Path(), project->AccessRights(), project->LockedBy()});
    out() << text::columns(rows);
}

}  // namespace

void addProjectsCommand(CLI::App& app, Host& host) {
    // The callbacks run after this function has returned, so each holds a share of the arguments.
    auto arguments = std::make_shared<ProjectsArguments>();
    auto* command = app.add_subcommand("projects", "List the projects of an isometric directory, or add, copy or "
                                                   "remove one");
    command->require_subcommand(0, 1);
    // Not marked required, because the subcommands take a DIR of their own; the listing callback
    // checks for it by hand.
    command->add_option("DIR", arguments->directory, "Name of the isometric directory");

    auto* add = command->add_subcommand("add", "Add a project; its folder, one level below the directory, is "
                                               "created when missing");
    add->footer(endOfOptionsFooter("kestrium projects add Sample -- -draft draft"));
    add->add_option("DIR", arguments->directory, "Name of the isometric directory")->required();
    add->add_option("NAME", arguments->name, "Name of the project")->required();
    add->add_option("FOLDER", arguments->folder, "Its folder name inside the directory")->required();
    add->callback(guarded([&host, arguments] {
        // Add takes the folder first, the reverse of the command line: "add Sample Refinery ref"
        // calls Add("ref", "Refinery"). A null result is reported as a name already taken.
        auto project = projectsOf(host, arguments->directory)->Add(arguments->folder, arguments->name);
        if (!project)
            raiseMessageWithSource(22053, kHostSource,
                                   "A project named \"" + arguments->name + "\" is already in " + arguments->directory);
        out() << "Project " << project->Name() << ": " << project->Path() << "\n";
    }));

    auto* copy = command->add_subcommand("copy", "Copy a project with its folder and styles to a new folder of the "
                                                 "same name in the directory");
    copy->footer(endOfOptionsFooter("kestrium projects copy Sample Refinery -- -draft"));
    copy->add_option("DIR", arguments->directory, "Name of the isometric directory")->required();
    copy->add_option("NAME", arguments->name, "Name of the project to copy")->required();
    copy->add_option("NEWNAME", arguments->folder, "Name and folder name of the copy")->required();
    copy->callback(guarded([&host, arguments] {
        auto projects = projectsOf(host, arguments->directory);
        auto existing = projects->Item(Variant(static_cast<int32_t>(
            positionOf(*projects, arguments->name, arguments->directory))));
        // Copy gets local strings, so the parsed arguments stay as typed whatever it does with
        // them; the lines printed come from the project it returns.
        std::string folder = arguments->folder;
        std::string name;
        auto project = projects->Copy(existing, folder, name);
        out() << "Project " << project->Name() << ": " << project->Path() << "\n";
        // Warnings do not undo the copy: they follow the success line, on the error stream.
        for (const std::string& warning : projects->CopyWarnings()) err() << "Warning: " << warning << "\n";
    }));

    auto* remove = command->add_subcommand("remove", "Remove a project from the directory's list AND DELETE ITS "
                                                     "FOLDER with its styles");
    remove->footer(endOfOptionsFooter("kestrium projects remove Sample -- -draft"));
    remove->add_option("DIR", arguments->directory, "Name of the isometric directory")->required();
    remove->add_option("NAME", arguments->name, "Name of the project")->required();
    remove->callback(guarded([&host, arguments] {
        auto projects = projectsOf(host, arguments->directory);
        // The position holds only as long as the list is unchanged, so nothing may add or remove a
        // project between here and Remove.
        const size_t position = positionOf(*projects, arguments->name, arguments->directory);
        // Read before the removal, since afterwards the same position may name another project or
        // none.
        const std::string path = projects->Item(Variant(static_cast<int32_t>(position)))->Path();
        // A folder that cannot be deleted whole is an error that says what stands.
        projects->Remove(Variant(static_cast<int32_t>(position)));
        // Reached only when Remove has not thrown. The name is printed as typed, which may differ
        // in case from the stored one.
        out() << "Removed project " << arguments->name << "\n";
        out() << "Deleted its folder " << path << "\n";
    }));

    command->callback(guarded([&host, command, arguments] {
        // The parser runs a parent command's callback after its subcommand's as well; without this
        // return, each add, copy or remove would be followed by a listing.
        if (!command->get_subcommands().empty()) return;
        if (arguments->directory.empty()) throw CLI::RequiredError("DIR");
        listProjects(*projectsOf(host, arguments->directory), arguments->directory);
    }));
}

}  // namespace kestrium::cli
