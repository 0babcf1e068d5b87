// Several files of one style folder changed as one, as the generator files of an export, or a
// style file and the frame template it names, must be. The batch first gathers what each file is
// to become; commit() then carries it out so that a failure or a kill at any instant leaves every
// file as it was or, once the next change or reading of the style has run, every file as it was to
// become, never a mix.
//
// Everything the batch makes lies in the style folder's staging folder (BatchJournal::kStagingFolder),
// a folder of the program's own that takes the style folder's permission bits and group; the user's
// names in the style folder are only ever the batch's targets. A batch goes forward only, and each
// step is durable before the next relies on it, even where a file system keeps a folder's changes
// that are not yet synced in any order (each rename kept whole or not at all, and durable once both
// its folders are synced):
// 1. each new content is written and synced in the staging folder under a staged name;
// 2. for a change of more than one file, the staging folder is synced (and a staging folder made
//    now, in the style folder), so that a whole journal always finds every staged file; the journal
//    is written and synced, then the staging folder again: that sync is the commit;
// 3. each staged file is renamed to its target, the files that go are removed, the style folder and
//    the staging folder (the renames' other end) are synced, and only then does the journal go.
// A change of one file is its staged file and one rename. Recovery (settle(), which every change
// and reading of the style runs first) carries a whole journal forward by the same step 3; a journal
// torn while it was written means the batch never committed, and its staged files go. A journal cut
// short after its renames began is told, and the folder left as it is.
//
// A file is known by what it holds (ContentSum), never by device and inode numbers, which a
// remount, a copy of the folder or a file system without numbers of its own changes: a target is
// only ever replaced while it holds what it held when the batch began (a new file only where
// nothing has the name); one that holds anything else is kept and reported.
//
// Nothing is held open while its name is replaced or removed: a target judged through a
// descriptor (what it held when the batch began) is let go before its rename or removal, and so is
// a staged file before it is renamed, for a share may refuse to replace or remove an open file
// (EBUSY), and a file system built on a path interface carries such a rename out by first moving
// the open file aside, which a daemon that dies in between turns into no file at all. The style's
// lock covers the moment between the judging and the rename. A rename or removal that the file
// system refuses as busy (a file another program holds open) is tried again for about a second
// (FolderHandle) before the step fails as any other would.
//
// A journal, staging folder or staged file that another user left is acted on only where that
// user could have made the change himself (FolderHandle::ownerMayChange); otherwise it is reported
// with its path and owner, and left as it is.
//
// A folder whose file system offers no sync (EINVAL, ENOTSUP, ENOSYS) counts as synced, and the
// change says that it may not survive a power cut.
//
// A batch without names (a file outside any style folder) replaces each file on its own.
// A batch destroyed without commit() changes nothing.
#pragma once

#include "platform/files/AtomicFile.h"
#include "platform/files/BatchJournal.h"
#include "platform/files/FolderHandle.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrium {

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

    // The style file, whose new content `write` gives (the old file's bits; a read-only one is refused).
    using Writer = std::function<void(AtomicFile& file)>;
    void commitFile(const std::string& target, Writer write);
    // A file that the batch makes only where nothing has its name: `write` gives its content,
    // `sameAs` says whether a file found under the name (open at the descriptor) already holds
    // it, in which case it stays as it is. `mode`: the new file's permission bits.
    void add(const std::string& target, Writer write, std::function<bool(int fd)> sameAs, unsigned mode);

    // Settles what a batch that died left behind in the folder, under the style's lock, which the
    // caller holds: brings the folder to a whole state from its journal, if there is one. The
    // folder and its staging folder are opened here once, and commit() acts in them. Raises the
    // file error (with its path and the system's reason) of a step that fails; the journal then
    // stays for the next attempt. Another user's staging folder that this user may not look into
    // is raised, named with its owner and the way on, unless it goes (empty, and left by someone
    // who could not have changed the folder himself).
    struct Recovery;
    Recovery settle();
    // Carries the batch out, durably, after settling what a batch that died left behind (unless
    // settle() did, on this batch, since the last commit); raises
    // the runtime's file error of the first step that failed, or, for a journal that cannot be
    // acted on, the journal's path and why. A failure before the commit leaves every file as it
    // was; one after it leaves the journal, from which the next change or reading finishes the
    // batch. The batch is empty afterwards either way.
    void commit();
    // What the last commit could not do although the change went through (a name of its own that
    // could not be removed, a target someone changed meanwhile), in sentences for the user.
    const std::vector<std::string>& warnings() const { return warnings_; }

    // What recover() found.
    struct Recovery {
        enum class State {
            Nothing,   // no journal
            Settled,   // a journal was there; the folder is whole again and the journal gone
            Unusable,  // a journal that cannot be acted on: the folder is left as it is
        } state = State::Nothing;
        std::string journal;            // its path
        std::string reason;             // why it cannot be acted on
        std::vector<std::string> left;  // what was not carried forward, and why, in sentences
    };
    // settle() on a batch of its own.
    static Recovery recover(const BatchNames& names);
    // Whether the folder holds a journal (not followed when a link), or may hold one in a staging
    // folder this user may not look into; raises only when the style folder cannot be looked into.
    // Where that staging folder is another user's, `closed` (when given) gets what it is in a
    // sentence: the folder, its owner and the way on, as settle() raises it where it stays.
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

private:
    enum class Action { Replace, Remove, Commit, Add };
    struct Entry {
        std::string target;
        Action action = Action::Replace;
        std::optional<std::string> bytes;
        AtomicFile::Bits bits = AtomicFile::Bits::FromOld;
        unsigned given = 0;
        Writer write;
        std::function<bool(int fd)> sameAs;
    };
    Entry& entryFor(const std::string& target);
    const struct stat& folderInfo();

    std::optional<BatchNames> names_;
    std::vector<Entry> entries_;
    std::vector<std::string> warnings_;
    // The folder and its staging folder, opened once for the command.
    std::optional<FolderHandle> folder_;
    std::optional<FolderHandle> staging_;
    std::optional<struct stat> folderInfo_;
    bool settled_ = false;
};

}  // namespace kestrium
