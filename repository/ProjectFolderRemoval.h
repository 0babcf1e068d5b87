// The deletion of a project's folder with everything in it, while other commands may be reading the
// directory and taking the locks of the files inside: the data file's (a reading seeds the data
// file of a listed project that has none, under that lock) and the style files' (every change of a
// style runs under its lock).
//
// Its owner holds the list's lock, takes these locks (lock(): the list, then the data file, then
// the style files by path, the one order in which every change takes them), moves the folder aside
// (moveAside()), takes the project out of the list, and deletes (deleteFolder()): everything but its
// own lock files while it holds them, then, once it has let go, the folders left empty. A command
// that took one of the locks in between leaves its lock file in the way (a reading that found the
// project no longer listed, and wrote nothing), or what it wrote before the list said the project had
// gone: the deletion goes round again, under the locks again, and only a few times over says what
// stands.
//
// Moved aside, the folder is in the directory's staging folder under a working name
// ("remove.<id>"), its name free at once; a mark of the remover's (WorkMark "remove") stands beside
// it from before the move until after the deletion, naming the project, its folder and the remover.
// A removal killed at any step is finished by the next command of the remover's that reads the
// directory (finishInterrupted()), once its maker is proven gone: under the list's lock, the list
// loses the project where it still names it and its folder is gone, and the moved folder and the
// mark go. His own mark of a maker this machine cannot judge (another machine's) is left and said
// at each of his commands. Another user's is his: left as it is, and said only to a change of the
// project it names (sayInTheWay()), which it is in the way of; a mark of no removal, never. What
// cannot be deleted whole is put back under the folder's own name where that is free, and said: a
// folder that stands unlisted is the user's.
#pragma once

#include "platform/files/FileLock.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/WorkMark.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrium {

class ProjectFolderRemoval {
public:
    // The folder of the project `project`, and the files in it whose locks a change takes, in the
    // order they are taken.
    ProjectFolderRemoval(std::string folder, std::vector<std::string> guardedFiles, std::string project);
    ~ProjectFolderRemoval();
    ProjectFolderRemoval(const ProjectFolderRemoval&) = delete;
    ProjectFolderRemoval& operator=(const ProjectFolderRemoval&) = delete;

    // Takes the locks, waiting for whoever holds one; raises where one cannot be had. A folder that
    // refuses this user's lock file (one he may not write, or that is gone) is no change's of his,
    // and is not waited for.
    void lock();
    // Marks the removal and moves the folder into the directory's staging folder, under the locks;
    // from then on the folder's name is free. Nothing where no folder (or link) has the name. Raises
    // the file error naming the folder, nothing changed. A folder that is not one level below the
    // directory folder `directory` (a list written by hand) is not moved: it is deleted where it is.
    void moveAside(const std::string& directory);
    // Gives the folder moved aside its name again (the list could not be written), and takes its
    // mark away: false, the folder left moved and marked, where the name has been taken meanwhile.
    bool putBack();
    // Deletes the folder (under the locks taken, then without them); raises the file error of what
    // could not be deleted, or what stands after the last round, naming it where it stands (put back
    // under its own name where that is free).
    void deleteFolder();

    // Finishes what removals killed in the directory `directory`, whose list is `listFile`, left,
    // as the header says; warns (fs::warn) of what it leaves. Raises nothing.
    static void finishInterrupted(const std::string& directory, const std::string& listFile);
    // Says (fs::warn) each removal of another user's in the directory `directory` whose project or
    // folder has one of `names`, where its folder waits moved aside: a change of those names meets it.
    static void sayInTheWay(const std::string& directory, const std::vector<std::string>& names);
    // A few of the paths below `folder` of what stands in it, for a message ("a/b, c").
    static std::string standing(const std::string& folder);

private:
    void letGo();
    // Takes the mark away: the folder is no longer moved aside.
    void unmark();
    // Removes what `folder` holds below the project folder (`below`: where, "" for the folder
    // itself), but the lock files this removal holds.
    void clear(const FolderHandle& folder, const std::string& below) const;
    // Removes the folder `name` in `parent` where it is empty once every folder in it was: true when
    // it went (or was not there), false where something stands in it. Removes no file.
    static bool removeEmptied(const FolderHandle& parent, const std::string& name);

    // Deletes the folder once the locks are taken, under `folder_`.
    void deleteMoved();
    // The folder's path, and those of the guarded files in it, moved from `from` to `to`.
    void rebase(const std::string& from, const std::string& to);

    std::string folder_;  // the folder where it is now: its own path, then the moved one
    std::string ownPath_;
    std::string project_;
    std::vector<std::string> guardedFiles_;
    std::optional<FolderHandle> directory_;
    std::optional<FolderHandle> staging_;
    std::optional<WorkMark> mark_;  // from before the move until the removal has ended
    bool moved_ = false;            // to the mark's working name
    std::vector<std::unique_ptr<FileLock>> locks_;
    std::set<std::string> heldLockFiles_;  // their names below the project folder
};

}  // namespace kestrium
