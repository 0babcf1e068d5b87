// A folder's tree copied whole under a working name ("copy.<id>") in a staging folder, then given its
// name, never over anything: a failure or a kill leaves no half copy there. A link is copied as a link,
// a special file left out and said (warnings()). What is made is the user's, with his own bits
// (fs::ownBits; a folder keeps its set-group-id bit, for a team folder's group), his alone until its
// content is whole or its entries made; each folder is synced once, after them. A WorkMark "copy" stands
// beside the working folder from before it is made until it has its name: a later copy removes only
// working folders of its user's that a gone copy's mark names, and the marks that name nothing any more.
#pragma once

#include "kestrium/platform/FileSystem.h"
#include "platform/files/FileWriting.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/WorkMark.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrium {

class FolderCopy {
public:
    // Removes what copies that did not end left in `staging`, then makes the working folder there
    // (to take the bits of `like` once whole). Messages name the copy by `shownAs`. Raises.
    FolderCopy(const FolderHandle& staging, const struct stat& like, const std::string& shownAs);
    // A copy that was not placed is removed (what cannot go, the next copy removes).
    ~FolderCopy() {
        if (!placed_ && !name_.empty()) discard();
    }
    FolderCopy(const FolderCopy&) = delete;
    FolderCopy& operator=(const FolderCopy&) = delete;

    // Copies what `from` holds into the copy; raises the first step's file error, with its path.
    void copyTree(const FolderHandle& from, const fs::CopySkip& skip) { copyLevel(from, *folder_, skip, {}); }
    // Copies the file `name` of `from` into the copy's top as `as` (never over a file); raises.
    void copyFile(const FolderHandle& from, const std::string& name, const std::string& as) {
        copyFileInto(from, name, *folder_, as);
    }
    // Makes the empty folder `relative` in the copy, where nothing has that name; raises.
    void makeFolder(const std::string& relative);
    bool holds(const std::string& name) const { return folder_->entry(name).has_value(); }

    // Makes the copy durable and gives it the name `name` in `into`, then syncs `into`: false, and
    // nothing changed, when something has that name. Raises.
    bool place(const FolderHandle& into, const std::string& name);
    // Whether the copy has its name: what follows place() and fails must then take it away.
    bool placed() const { return placed_; }

    // What was left out, and folder syncs that the file system does not offer, one sentence each.
    const std::vector<std::string>& warnings() const { return warnings_; }

    // Removes `name` in `parent` with everything in it, never through a link; raises. `force`
    // first lets the owner write and enter each folder that he may not.
    static void removeTree(const FolderHandle& parent, const std::string& name, bool force = false);
    // Copies what `from` holds into the folder `to`, merging: a file of the same name is replaced
    // whole (a read-only one is refused, 70), a folder entered. For fs::copyFolder; raises.
    static void merge(const FolderHandle& from, const FolderHandle& to, const fs::CopySkip& skip);

private:
    // A copy straight into `into`, for merge().
    explicit FolderCopy(const FolderHandle& into) : staging_(into), umask_(fs::currentUmask()) {}
    void copyLevel(const FolderHandle& from, const FolderHandle& to, const fs::CopySkip& skip, const std::string& below);
    void copyFileInto(const FolderHandle& from, const std::string& name, const FolderHandle& to, const std::string& as);
    void syncMade(const FolderHandle& top);
    void discard();
    void leaveOut(const std::string& path, unsigned mode);

    const FolderHandle& staging_;
    std::optional<WorkMark> mark_;        // the working folder's, which names it
    std::string name_;                    // the working folder's; none when merging into a folder that stands
    unsigned umask_ = 0;
    unsigned bits_ = 0;
    std::optional<FolderHandle> folder_;  // open until the copy is placed
    bool placed_ = false;
    std::unique_ptr<char[]> piece_;        // the buffer every file of the copy goes through
    std::set<std::string> unsynced_;       // folders below the top that got entries
    std::vector<std::string> warnings_;
};

}  // namespace kestrium
