// The directory list that a run may make without meaning to: the start-up makes an empty list, and
// the folders above it, wherever it finds none, so a host that was pointed at the wrong
// application-data base would leave a list there that nobody asked for. A host whose command is
// not meant to start a list keeps one of these around the run: it notes, before the start-up,
// whether the list under the base exists and which folders on its path do not; when it ends, a
// list that was not there before and still holds no directory is taken away again, with those
// folders, deepest first. A list that was there before is never touched, and a folder that
// something else filled in the meantime stays. Nothing is taken away while another process uses
// the base (FolderUse, as the command-line host does over its run): the last to end decides.
#pragma once

#include "kestrium/Export.h"

#include <string>
#include <vector>

namespace kestrium {

class KESTRIUM_API ProvisionalDirectoryList {
public:
    // `applicationDataBase`: the machine-wide folder under which the start-up settles the
    // application-data folder (what $ALLUSERSPROFILE names).
    explicit ProvisionalDirectoryList(const std::string& applicationDataBase);
    ~ProvisionalDirectoryList();
    ProvisionalDirectoryList(const ProvisionalDirectoryList&) = delete;
    ProvisionalDirectoryList& operator=(const ProvisionalDirectoryList&) = delete;

    // The directory list's path under the base.
    const std::string& listFile() const { return listFile_; }
    // Whether the list existed when this was made.
    bool existedBefore() const { return existedBefore_; }

    // Whether the list file holds a directory entry. A file that cannot be read or parsed counts
    // as holding one: what cannot be read is not taken away on a guess.
    static bool HoldsEntry(const std::string& listFile);

private:
    void takeAwayIfUnused() const;

    std::string base_;
    std::string listFile_;
    bool existedBefore_ = false;
    std::vector<std::string> missingFolders_;  // deepest first
};

}  // namespace kestrium
