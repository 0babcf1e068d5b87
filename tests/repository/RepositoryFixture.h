// A started object model over one isometric directory "Iso" in a temporary installation, for the
// project tests: the directory folder, its ProjectList.xml and the directory list are written
// before the start-up, so each test sets up exactly the files it needs.
#pragma once

#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "support/TestInstall.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kestrium::test {

constexpr int32_t objectError(int message) { return static_cast<int32_t>(0x80040000u + message); }

inline std::string projectEntry(const std::string& name, const std::string& folder, const std::string& styles = {}) {
    const std::string start = "<PROJECT Name=\"" + name + "\" Directory=\"" + folder + "\"";
    return styles.empty() ? start + "/>" : start + ">" + styles + "</PROJECT>";
}

inline std::string projectList(const std::string& entries) {
    return entries.empty() ? "<TALVORIN-PROJECTLIST/>" : "<TALVORIN-PROJECTLIST>" + entries + "</TALVORIN-PROJECTLIST>";
}

inline void expectError(const std::function<void()>& action, int32_t number, const std::string& source,
                        const std::string& description) {
    auto error = expectComError(action);
    EXPECT_EQ(error.number(), number);
    EXPECT_EQ(error.source(), source);
    EXPECT_EQ(error.description(), description);
}

class RepositoryTest : public ::testing::Test {
protected:
    RepositoryTest() {
        install.writeCatalogue();
        addDirectoryToList("Iso", isoFolder());
    }

    std::string isoFolder() const { return install.dir() / "iso"; }
    std::string listFile() const { return isoFolder() + "/ProjectList.xml"; }
    std::string projectFolder(const std::string& folder) const { return isoFolder() + "/" + folder; }
    std::string dataFile(const std::string& folder, const std::string& name) const {
        return projectFolder(folder) + "/" + name + "_Data.xml";
    }

    void writeProjectList(const std::string& entries) const { writeBytes(listFile(), projectList(entries)); }
    // A project folder with a data file, so reading it writes nothing.
    void writeProject(const std::string& folder, const std::string& name, const std::string& data = kEmptyData) const {
        writeBytes(dataFile(folder, name), data);
    }

    // Lists another directory folder under the name; call before start().
    void addDirectoryToList(const std::string& name, const std::string& folder) {
        std::filesystem::create_directories(folder);
        dirEntries_ += "<ISODIR><NAME>" + name + "</NAME><PATH>" + folder + "</PATH></ISODIR>";
        writeBytes(install.appDataFolder() + "/IsoDirList.xml",
                   "<TALVORIN-ISODIRLIST>" + dirEntries_ + "</TALVORIN-ISODIRLIST>");
    }

    std::shared_ptr<Projects> start(const std::string& directory = "Iso") {
        if (!root) root = std::make_shared<Kestrium>();
        return root->IsometricDirs()->Item(directory)->Projects();
    }

    static constexpr const char* kEmptyData =
        "<PROJECT-DATA><ProjectAppList Source=\"Morvane\"/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>";

    TestInstall install;
    std::shared_ptr<Kestrium> root;

private:
    std::string dirEntries_;
};

}  // namespace kestrium::test
