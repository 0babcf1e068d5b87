// The storage layer: a failure or a kill at any instant leaves each file as it was or, once the
// next change or reading of the style has run, as it was to become, never a mix; and a file another
// user planted in a shared folder never gets done for him what he could not have done himself.
//
// A change of a style folder is a FileBatch, carried out by commit() in steps, each durable before
// the next relies on it, even where a file system keeps a folder's unsynced entries in any order:
//   plan    what stands under each name judged by what it holds (ContentSum); the new bits fixed;
//   stage   each new content written and synced in the staging folder under a staged name;
//   commit  (more than one file) the staging folder synced (the style folder too, where the staging
//           folder is new), the journal written and synced (BatchJournal), then the staging folder
//           synced again: that sync is the commit;
//   apply   each staged file renamed over its target while that holds what was judged (a new file
//           only where the name is free), each file that goes removed while it holds what was
//           judged, anything else kept and said; both folders synced, and only then the journal removed.
// A change of one file takes no journal: its staged file takes its target's pending name
// (PendingFile.h), then goes over the target by the same apply step. recover(), run first by every
// change and reading of the style under its lock, carries a whole journal forward by that step; a
// torn journal never committed, and its staged files go; one cut short after its renames began, or
// left by a user who could not have made the change, is told and left. Nothing is held open while
// its name is replaced or removed: a share may refuse (EBUSY), or move the open file aside. A folder
// whose file system offers no sync counts as synced, and the change says it may not survive a power cut.
//
// The files of platform/files:
//   FileBatch           a change of several files as one, and its recovery (this file)
//   BatchJournal        the journal's format and its reading, as if anyone could have planted it
//   ContentSum          what a file holds: its size and a frozen digest of its bytes
//   AtomicFile          the staged writer: a file written whole under a name of its own, then renamed
//   FolderHandle        a folder held by a descriptor; every name acted on one level inside it
//   FolderCopy          a folder's tree copied whole under a working name, then given its name
//   WorkMark            the mark beside a working folder that tells whose work it is, and its sweep
//   PendingFile         the name a save's whole new file waits under for its target, judged and found again
//   FileLock            the lock folder that serialises the changes of one file between processes
//   LockHolder          who holds a lock, and whether he still runs
//   OpenedFile          a file a third party named, opened for reading without following links
//   FileWriting         the pieces a save and a staged copy share: temporaries, whole writes, reads
//   Descriptor          the one owning descriptor type
//   FaultPoint          the one hook at which a test makes a step fail or ends the process
#pragma once

#include "platform/files/AtomicFile.h"
#include "platform/files/BatchJournal.h"
#include "platform/files/FolderHandle.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

struct BatchFolders {
    FolderHandle folder;
    std::optional<FolderHandle> staging = {};
    bool stagingOwn = false;  // the staging folder, as recovery found it, is this user's own
};

// What FileBatch::recover() found, and the folders it opened.
struct BatchRecovery {
    enum class State {
        Nothing,   // no journal
        Settled,   // a journal was there; the folder is whole again and the journal gone
        Unusable,  // a journal that cannot be acted on: the folder is left as it is
    } state = State::Nothing;
    std::string journal;            // its path
    std::string reason;             // why it cannot be acted on
    std::vector<std::string> left;  // what was not carried forward, and why, in sentences
    // Targets found missing and given the new content an interrupted save left waiting, in sentences.
    std::vector<std::string> restored;
    std::optional<BatchFolders> folders;  // the folder and its staging folder, for commit() to act in
    // An unusable journal in a sentence; `outcome` says what the refused change left ("nothing was saved.").
    std::string describe(std::string_view outcome) const;
};

class FileBatch {
public:
    // A batch of the style folder `names.folder`; without names, one outside any style folder: each
    // file replaced whole, across failures but not as one.
    explicit FileBatch(std::optional<BatchNames> names = std::nullopt);
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // `target` is to hold `bytes`, with bits as AtomicFile::modeFor says (Kept: also the bits of the
    // target's other spelling where only that stands). A target named twice takes what came last.
    void replace(const std::string& target, std::string bytes, AtomicFile::Bits bits = AtomicFile::Bits::FromOld,
                 unsigned given = 0);
    // `target`, and its other spellings, are to be gone; a target that is not there is fine.
    void remove(const std::string& target);
    // The style file (the old file's bits; a read-only one is refused). `written` gets what it holds.
    // `unchanged`, before anything is made, is given what the old file holds as the plan read it
    // (none where no file, or a link, has the name), and raises to refuse the change.
    using Writer = std::function<void(AtomicFile& file)>;
    using OldCheck = std::function<void(const ContentSum* old)>;
    void commitFile(const std::string& target, Writer write, ContentSum* written = nullptr, OldCheck unchanged = {});
    // A file made, with bits `mode`, only where nothing has its name; a file there that `sameAs`
    // (given its descriptor) finds to hold the content already stays as it is.
    void add(const std::string& target, Writer write, std::function<bool(int fd)> sameAs, unsigned mode);

    using Recovery = BatchRecovery;
    // Settles what a batch that died left; the caller holds the style's lock. Raises a failed step's
    // file error (the journal stays for the next attempt), or another user's staging folder closed to this user.
    static Recovery recover(const BatchNames& names);
    // Carries the batch out after `settled` (recover() of its folder), or after recovering now;
    // raises the error of the first step that failed, or an unusable journal. The batch is empty after.
    void commit(std::optional<Recovery> settled = std::nullopt);
    // What the last commit could not do although the change went through, in sentences for the user.
    const std::vector<std::string>& warnings() const { return warnings_; }

    // Whether the folder holds a journal (a link not followed), or may hold one in a staging folder
    // closed to this user; `closed` then gets that folder in a sentence, as recover() raises it.
    static bool hasJournal(const BatchNames& names, std::string* closed = nullptr);
    static std::string journalPath(const BatchNames& names);
    // The staging folder, made durably when missing with the folder's bits and group. One left by a
    // user who could not change the folder is replaced where empty; otherwise raises, naming it.
    static FolderHandle stagingFolder(const FolderHandle& folder);

    enum class Action { Replace, Remove, Commit, Add };
    struct Entry;

private:
    std::optional<BatchNames> names_;
    std::vector<Entry> entries_;
    std::vector<std::string> warnings_;
};

}  // namespace kestrium
