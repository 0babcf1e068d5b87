// A whole installation in a temporary folder: a component folder with its Data folder, an
// application-data base, a scratch TEMP folder and no registry stand-in, with the environment
// pointing at them and the thread's apartment state reset before and after, so a test that starts
// the object model depends on nothing outside its own folder.
#pragma once

#include "support/TestSupport.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {
class Kestrium;
}

namespace kestrium::test {

void resetApartment();

class TestInstall {
public:
    TestInstall();
    ~TestInstall();

    const TempDir& dir() const { return dir_; }
    std::string componentFolder() const { return dir_ / "component"; }
    std::string dataFolder() const { return dir_ / "component/Data"; }
    std::string catalogueFile() const { return dir_ / "component/Data/SysConfig.mdb"; }
    std::string appDataBase() const { return dir_ / "allusers"; }
    std::string appDataFolder() const { return dir_ / "allusers/Application Data/Morvane"; }
    std::string tempFolder() const { return dir_ / "temp"; }
    std::string registryFile() const { return dir_ / "registry.ini"; }

    // The catalogue schema plus `rowsSql`, at catalogueFile().
    void writeCatalogue(std::string_view rowsSql = {}) const;
    // Writes the catalogue with `rowsSql` and runs the start-up on it, so that the apartment's
    // recordsets and indexes are loaded; keep the root while the catalogue is used.
    std::shared_ptr<Kestrium> startObjectModel(std::string_view rowsSql = {}) const;
    // The registry stand-in with the given values under the Kestrium key.
    void writeRegistry(std::string_view values) const;

    // What a run of the built command-line host gave: exit status, standard output and error.
    struct HostRun {
        int status = -1;
        std::string out;
        std::string err;
    };
    // Runs the built `kestrium` (in KESTRIUM_TEST_BIN, else this program's folder) with the
    // arguments, each passed as one word, against this installation.
    HostRun runHost(const std::vector<std::string>& arguments) const;
    // The built `kestrium` program that runHost runs.
    static std::string hostProgram();

private:
    TempDir dir_;
    ScopedEnv component_;
    ScopedEnv registry_;
    ScopedEnv allUsers_;
    ScopedEnv userProfile_;
    ScopedEnv temp_;
};

}  // namespace kestrium::test
