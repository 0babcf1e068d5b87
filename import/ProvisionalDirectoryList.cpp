#include "kestrium/ProvisionalDirectoryList.h"

#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/FolderUse.h"
#include "kestrium/platform/Xml.h"
#include "platform/files/PendingFile.h"
#include "platform/files/FileLock.h"

namespace kestrium {

// Levels are looked for under their exact names: these are the folders the run may make, and a
// folder of another letter case is someone else's.
ProvisionalDirectoryList::ProvisionalDirectoryList(const std::string& applicationDataBase)
    : base_(applicationDataBase),
      listFile_(IsometricDirs::listFileIn(Kestrium::applicationDataFolder(applicationDataBase))) {
    // A list whose replace was cut short is there too: the start-up puts it in place.
    existedBefore_ = fs::existsAsNamed(listFile_) || fs::existsAsNamed(PendingFile::nameFor(listFile_));
    if (existedBefore_) return;
    for (std::string level = fs::parentFolder(listFile_); !level.empty() && !fs::existsAsNamed(level);) {
        missingFolders_.push_back(level);
        const std::string above = fs::parentFolder(level);
        if (above == level) break;
        level = above;
    }
}

// What cannot be taken away stays where it is: the run it closes has ended already, and an end
// raises nothing.
ProvisionalDirectoryList::~ProvisionalDirectoryList() {
    try {
        takeAwayIfUnused();
    } catch (...) {
    }
}

bool ProvisionalDirectoryList::HoldsEntry(const std::string& listFile) {
    xml::Document list;
    if (!list.load(listFile)) return true;
    return !list.root().children("ISODIR").empty();
}

// Another host that uses the same base (FolderUse) may still read the list, or be about to make
// its folders again: only the base taken alone lets anything go, so that the last host to end
// takes the list away.
void ProvisionalDirectoryList::takeAwayIfUnused() const {
    if (existedBefore_) return;
    const std::optional<FolderUse> alone = FolderUse::alone(base_);
    if (!alone) return;
    if (fs::existsAsNamed(listFile_)) {
        // Something other than a list file under the list's name was not made by the start-up.
        if (fs::notAFile(listFile_)) return;
        const FileLock lock(listFile_);
        if (HoldsEntry(listFile_)) return;
        if (!tryStep([&] { fs::deleteFile(listFile_, true); })) return;
    }
    // Only an empty folder goes, so one that something else filled in the meantime stays.
    for (const std::string& folder : missingFolders_) fs::deleteEmptyFolder(folder);
}

}  // namespace kestrium
