// The command-line host: drives the object model as a host program would. Each command lives in
// its own file and registers itself on the application through one add...Command function.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>

namespace kestrium {
class Kestrium;
}

namespace kestrium::cli {

// What every command shares: the root object, created when a command first needs it.
class Host {
public:
    std::shared_ptr<Kestrium> root();

private:
    std::shared_ptr<Kestrium> root_;
};

// Wraps a command's action so that every error is printed as number, source and text.
std::function<void()> guarded(std::function<void()> action);

void addInfoCommand(CLI::App& app, Host& host);
void addDirsCommand(CLI::App& app, Host& host);
void addProjectsCommand(CLI::App& app, Host& host);
void addCheckCommand(CLI::App& app, Host& host);

}  // namespace kestrium::cli
