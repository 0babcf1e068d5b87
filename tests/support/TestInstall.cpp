/*
 * Sets up a throwaway installation for a test and lets the test start the object model on it or
 * run the built command-line program against it. The environment variables set by the constructor
 * steer both, since a child process inherits them, so the object must outlive whatever was started
 * on it. The apartment is reset once the environment has changed and again before it goes back.
 */
#include "support/TestInstall.h"

#include "catalogue/Globals.h"
#include "kestrium/Kestrium.h"
#include "kestrium/platform/Text.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kestrium::test {

void resetApartment() { apartment().reset(); }

// Members initialise in declaration order, so dir_ exists before the paths built from it, and the
// variables go back before the folder is deleted.
TestInstall::TestInstall()
    : component_("KESTRIUM_COMPONENT_DIR", dir_ / "component"),
      registry_("KESTRIUM_REGISTRY", dir_ / "registry.ini"),
      allUsers_("ALLUSERSPROFILE", dir_ / "allusers"),
      userProfile_("USERPROFILE", std::nullopt),
      temp_("TEMP", dir_ / "temp") {
    std::filesystem::create_directories(dataFolder());
    std::filesystem::create_directories(appDataBase());
    std::filesystem::create_directories(tempFolder());
    resetApartment();
}

TestInstall::~TestInstall() { resetApartment(); }

void TestInstall::writeCatalogue(std::string_view rowsSql) const { createCatalogue(catalogueFile(), rowsSql); }

std::shared_ptr<Kestrium> TestInstall::startObjectModel(std::string_view rowsSql) const {
    writeCatalogue(rowsSql);
    auto root = std::make_shared<Kestrium>();
    root->IsometricDirs();
    return root;
}

namespace {

// One word for the shell, whatever it holds.
std::string shellWord(const std::string& word) {
    // The word it's becomes 'it'\''s': the quote closes, an escaped one follows, and a new quote
    // opens.
    std::string quoted = "'";
    quoted += text::replaceAll(word, "'", "'\\''");
    quoted += "'";
    return quoted;
}

std::string binFolder() {
    // An empty variable counts as unset.
    if (const char* bin = std::getenv("KESTRIUM_TEST_BIN"); bin && *bin) return bin;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

}  // namespace

std::string TestInstall::hostProgram() { return binFolder() + "/kestrium"; }

TestInstall::HostRun TestInstall::runHost(const std::vector<std::string>& arguments) const {
    const std::string errFile = dir_ / "host-stderr.txt";
    std::string command = shellWord(hostProgram());
    for (const auto& argument : arguments) command.append(" ").append(shellWord(argument));
    // The pipe carries standard output alone, so standard error goes through a file.
    command += " 2>" + shellWord(errFile);
    HostRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readBytes(errFile);
    return run;
}

void TestInstall::writeRegistry(std::string_view values) const {
    std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Morvane\\Kestrium]\n";
    text += values;
    writeBytes(registryFile(), text);
}

}  // namespace kestrium::test
