// The deletion of a project's folder with everything in it, while other commands may be reading the
// directory and taking the locks of the files inside: the data file's (a reading seeds the data
// file of a listed project that has none, under that lock) and the style files' (every change of a
// style runs under its lock).
//
// Its owner holds the list's lock, takes these locks (lock(): the list, then the data file, then
// the style files by path, the one order in which every change takes them), takes the project out
// of the list, and deletes (deleteFolder()): everything but its own lock files while it holds
// them, then, once it has let go, the folders left empty. A command that took one of the locks in
// between leaves its lock file in the way (a reading that found the project no longer listed, and
// wrote nothing), or what it wrote before the list said the project had gone: the deletion goes
// round again, under the locks again, and only a few times over says what stands.
#pragma once

#include "platform/files/FileLock.h"
#include "platform/files/FolderHandle.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kestrium {

class ProjectFolderRemoval {
public:
    // The folder, and the files in it whose locks a change takes, in the order they are taken.
    ProjectFolderRemoval(std::string folder, std::vector<std::string> guardedFiles);

    // Takes the locks, waiting for whoever holds one; raises where one cannot be had. A folder that
    // refuses this user's lock file (one he may not write, or that is gone) is no change's of his,
    // and is not waited for.
    void lock();
    // Deletes the folder (under the locks taken, then without them); raises the file error of what
    // could not be deleted, or what stands after the last round, naming it.
    void deleteFolder();

private:
    void letGo();
    // Removes what `folder` holds below the project folder (`below`: where, "" for the folder
    // itself), but the lock files this removal holds.
    void clear(const FolderHandle& folder, const std::string& below) const;
    // Removes the folder `name` in `parent` where it is empty once every folder in it was: true when
    // it went (or was not there), false where something stands in it. Removes no file.
    static bool removeEmptied(const FolderHandle& parent, const std::string& name);

    std::string folder_;
    std::vector<std::string> guardedFiles_;
    std::vector<std::unique_ptr<FileLock>> locks_;
    std::set<std::string> heldLockFiles_;  // their names below the project folder
};

}  // namespace kestrium
