// The storage layer: how the program changes files so that a failure or a kill at any instant
// leaves each of them as it was or, once the next change or reading of the style has run, as it
// was to become, never a mix; and so that a file another user planted in a shared folder never
// gets done for him what he could not have done himself.
//
// A change of a style folder is a FileBatch: its files are gathered (replace, remove, commitFile,
// add), then commit() carries them out in steps, each durable before the next relies on it, even
// where a file system keeps unsynced entries of a folder in any order:
//   plan    what stands under each name is judged (a file known by what it holds, ContentSum; never
//           by device and inode numbers, which a remount or a copy changes) and the new bits fixed;
//   stage   each new content is written and synced in the staging folder under a staged name;
//   commit  for more than one file, the staging folder is synced (and the style folder, where the
//           staging folder was made now), the journal written and synced (BatchJournal), then the
//           staging folder again: that sync is the commit;
//   apply   each staged file is renamed to its target while the target still holds what it held
//           when planned (a new file only where nothing has the name; anything else is kept and
//           said), the files that go are removed, both folders synced, and only then the journal
//           goes. A change of one file is its staged file and one rename, with no journal.
// Recovery (recover(), which every change and reading of the style runs first, under its lock)
// carries a whole journal forward by the same apply step; a journal torn while it was written
// means the batch never committed, and its staged files go; one cut short after its renames began,
// or one that anyone but a user who could have made the change left, is told and left as it is.
// Nothing is held open while its name is replaced or removed: a share may refuse it (EBUSY) or
// move the open file aside first. A folder whose file system offers no sync counts as synced,
// and the change says that it may not survive a power cut.
//
// The files of platform/files:
//   FileBatch           a change of several files as one, and its recovery (this file)
//   BatchJournal        the journal's format and its reading, as if anyone could have planted it
//   ContentSum          what a file holds: its size and a frozen digest of its bytes
//   AtomicFile          the staged writer: a file written whole under a name of its own, then renamed
//   FolderHandle        a folder held by a descriptor; every name acted on one level inside it
//   FolderCopy          a folder's tree copied whole under a working name, then given its name
//   FileLock            the lock file that serialises the changes of one file between processes
//   LockHolder          who holds a lock file, and whether he still runs
//   OpenedFile          a file a third party named, opened for reading without following links
//   FolderListingCache  a folder's names, kept while the folder shows no change
//   FileWriting         the pieces a save and a staged copy share: temporaries, whole writes, reads
//   Descriptor          the one owning descriptor type
//   FaultPoint          the one hook at which a test makes a step fail or ends the process
#pragma once

#include "platform/files/AtomicFile.h"
#include "platform/files/BatchJournal.h"
#include "platform/files/FolderHandle.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

// The folder and its staging folder, opened once for a command by FileBatch::recover(), then acted
// in by FileBatch::commit().
struct BatchFolders;

// What FileBatch::recover() found, and the folders it opened, which commit() then acts in.
struct BatchRecovery {
    enum class State {
        Nothing,   // no journal
        Settled,   // a journal was there; the folder is whole again and the journal gone
        Unusable,  // a journal that cannot be acted on: the folder is left as it is
    } state = State::Nothing;
    std::string journal;            // its path
    std::string reason;             // why it cannot be acted on
    std::vector<std::string> left;  // what was not carried forward, and why, in sentences
    std::shared_ptr<BatchFolders> folders;
    // An unusable journal in a sentence for the user; `outcome` says what the refused change left
    // ("nothing was saved.").
    std::string describe(std::string_view outcome) const;
};

class FileBatch {
public:
    // A batch of the style folder `names.folder`, whose targets all lie there; without names, a
    // batch outside any style folder: each file replaced whole, across failures but not as one.
    explicit FileBatch(std::optional<BatchNames> names = std::nullopt);
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // `target` is to hold `bytes`, with permission bits as AtomicFile's `bits` say (Kept: the
    // bits of the file the target's other spelling holds where there is only that). A target named
    // twice takes what it was given last.
    void replace(const std::string& target, std::string bytes, AtomicFile::Bits bits = AtomicFile::Bits::FromOld,
                 unsigned given = 0);
    // `target`, and its other spellings, are to be gone; a target that is not there is fine.
    void remove(const std::string& target);

    // The style file, whose new content `write` gives (the old file's bits; a read-only one is
    // refused). `written`, where given, gets what the file holds once committed.
    using Writer = std::function<void(AtomicFile& file)>;
    void commitFile(const std::string& target, Writer write, ContentSum* written = nullptr);
    // A file that the batch makes only where nothing has its name: `write` gives its content,
    // `sameAs` says whether a file found under the name (open at the descriptor) already holds
    // it, in which case it stays as it is. `mode`: the new file's permission bits.
    void add(const std::string& target, Writer write, std::function<bool(int fd)> sameAs, unsigned mode);

    using Recovery = BatchRecovery;
    // Settles what a batch that died left in the folder, under the style's lock, which the caller
    // holds: brings the folder to a whole state from its journal, if there is one. Raises the file
    // error of a step that fails (the journal stays for the next attempt), and another user's
    // staging folder that this user may not look into, named with its owner and the way on,
    // unless it goes (empty, and left by someone who could not have changed the folder himself).
    static Recovery recover(const BatchNames& names);
    // Carries the batch out, durably, after `settled` (recover() of its folder), or after
    // recovering now; raises the file error of the first step that failed, or an unusable journal.
    // A failure before the commit leaves every file as it was; one after it leaves the journal,
    // from which the next change or reading finishes the batch. The batch is empty afterwards.
    void commit();
    void commit(Recovery settled);
    // What the last commit could not do although the change went through (a name of its own that
    // could not be removed, a target someone changed meanwhile), in sentences for the user.
    const std::vector<std::string>& warnings() const { return warnings_; }

    // Whether the folder holds a journal (not followed when a link), or may hold one in a staging
    // folder this user may not look into; raises only when the style folder cannot be looked into.
    // Where that staging folder is another user's, `closed` (when given) gets what it is in a
    // sentence: the folder, its owner and the way on, as recover() raises it where it stays.
    static bool hasJournal(const BatchNames& names, std::string* closed = nullptr);
    static std::string journalPath(const BatchNames& names);
    // The staging folder of `folder`, made when missing (and made durable in it) with the folder's
    // permission bits and group. One that another user left who could not change the folder himself
    // is replaced where it is empty; otherwise raises, naming it, its owner and the way on.
    static FolderHandle stagingFolder(const FolderHandle& folder);
    // Makes a folder's entries durable, for a change made beside a batch (a copy). A file system
    // that offers no such sync counts as synced, with the one warning "may not survive a power
    // cut" added to `warnings`; any other failure raises.
    static void syncFolder(const FolderHandle& folder, std::vector<std::string>& warnings);

    enum class Action { Replace, Remove, Commit, Add };
    struct Entry;

private:
    // Adds `entry`, or puts it in the place of the one of its target.
    void put(Entry entry);

    std::optional<BatchNames> names_;
    std::vector<Entry> entries_;
    std::vector<std::string> warnings_;
};

}  // namespace kestrium
