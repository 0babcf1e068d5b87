// The mark of a work in a working folder of a staging folder (a copy made there, a folder moved there
// to be deleted): "<kind>.<id>.mark" beside "<kind>.<id>", written and synced before the folder is made
// or moved there and removed only once the work ended, so that no kill leaves a working folder unmarked.
// It names its working folder, the few lines its work needs to be finished, and its maker (LockHolder).
// A sweep finishes the works of this user's whose makers are proven gone, and only those. A mark is read
// only as a short regular file of one name holding a mark's text; anything else under a mark's name, and
// every mark of another user's, is left as it is, never written into.
#pragma once

#include "platform/files/FolderHandle.h"
#include "platform/files/LockHolder.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

class WorkMark {
public:
    // A mark of this program's form found in a staging folder.
    struct Found {
        std::string name;     // the mark's
        std::string working;  // its working folder's
        unsigned user = 0;    // the mark's owner
        LockHolder maker;
        std::string body;     // the lines its work wrote

        bool isOwn() const;
        // Whether its maker is proven gone (this very process's work once it ended).
        bool makerIsGone() const;
    };
    // Finishes the work of a mark of this user's whose maker is gone; true: the mark goes.
    using Finish = std::function<bool(const Found&)>;

    // Writes and syncs the mark of a new working name of `kind` in `staging`, with `body` (whole
    // lines) and this process as its maker; raises the file error, nothing left.
    WorkMark(const FolderHandle& staging, std::string_view kind, const std::string& body);
    WorkMark(const WorkMark&) = delete;
    WorkMark& operator=(const WorkMark&) = delete;

    const std::string& working() const { return working_; }
    // The work has ended, done or undone: the mark goes (one that cannot, its maker's next sweep takes).
    void remove() const;

    // The marks of `kind` in `staging` that are of this program's form; raises where it cannot be listed.
    static std::vector<Found> find(const FolderHandle& staging, std::string_view kind);
    // Finishes the works of this user's in `staging` whose makers are gone: before the first,
    // `settle` takes what finishing needs (false: none is finished), and each mark is read again
    // after it. Gives the marks it leaves. Raises where the folder cannot be listed.
    static std::vector<Found> sweep(const FolderHandle& staging, std::string_view kind, const Finish& finish,
                                    const Finish& settle = {});

private:
    LockHolder::Number running_;  // the work's number, which its mark names: held here while it runs
    const FolderHandle& staging_;
    std::string working_;
};

}  // namespace kestrium
