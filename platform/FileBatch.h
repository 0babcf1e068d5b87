// Several files of one folder changed as one, as the generator files of an export, or a style file
// and the frame template it names, must be. The batch first gathers what each file is to become;
// commit() then carries it out so that a failure, and with a journal also a kill at any instant,
// leaves every file as it was or every file as it was to become, never a mix.
//
// A folder has one journal (BatchJournal), named by the folder's owner with everything its batches
// may act on (BatchNames). commit() first settles what a batch that died left (recover()), then,
// for a change of more than one file:
// - an export batch (replace, remove): the journal names every file the batch will make and change
//   and goes to the disk first; each new content is written whole and synced under a name of its
//   own beside its target ("<target>.<id>.new"); each old file that will change gets a second name
//   ("<target>.<id>.old", a hard link, or a copy where the file system has no links); the folder is
//   synced and the journal records that the batch is committed; only then do the new files take
//   their names and the files to remove go, another spelling of a target with them; last the
//   second names go and the journal with them.
// - a save batch (commitFile, add): the style file's new content and every added file are written
//   whole under the batch's names; the rename of the style file commits the batch; the added files
//   then take their names, never over a file that has one. Recovery tells a committed save batch
//   by what is left: the style file's new content gone (renamed) while an added file's is there.
// A change of one file alone is a plain atomic replace, with no journal.
//
// recover() acts only on what the journal's batch could have made: names built from the journal's
// checked id and a name the folder's owner allows, every one opened, renamed and removed relative
// to the folder's descriptor, no link followed. It never touches the style file, nor anything the
// owner does not allow. An uncommitted batch is undone by removing the names it made; a committed
// export puts a new file in place only where its target still holds the file it held when the
// batch began (or nothing), and a rolled-back one puts an old file back only over the batch's own
// new file. A journal that cannot be read whole, or that is not of this program's form, leaves the
// folder as it is and is reported; the journal never goes while names of its batch remain.
//
// A batch destroyed without commit() changes nothing.
#pragma once

#include "platform/AtomicFile.h"
#include "platform/BatchJournal.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrium {

class FolderHandle;

class FileBatch {
public:
    // A batch without a journal: whole across failures, not across a kill.
    FileBatch();
    // A batch journaled in `names.folder`, whose targets all lie there.
    explicit FileBatch(BatchNames names);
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

    // The style file, whose new content `write` gives; its rename commits a save batch.
    using Writer = std::function<void(AtomicFile& file)>;
    void commitFile(const std::string& target, Writer write);
    // A file that the save makes under a name of its own, never over a file: `write` gives its
    // content, `sameAs` says whether a file found under the name (open at the descriptor) already
    // holds it, in which case it stays as it is. `mode`: the new file's permission bits.
    void add(const std::string& target, Writer write, std::function<bool(int fd)> sameAs, unsigned mode);

    // Carries the batch out, durably, as a whole or not at all, after settling what a batch that
    // died left behind; raises the runtime's file error of the first step that failed, or, for a
    // journal that cannot be acted on, the journal's path and why. The batch is empty afterwards
    // either way.
    void commit();
    // What the last commit could not clean up after itself although the change went through (a
    // name of its own that could not be removed): the next commit or recovery removes it.
    const std::vector<std::string>& warnings() const { return warnings_; }

    // What recover() found.
    struct Recovery {
        enum class State {
            Nothing,   // no journal
            Settled,   // a journal was there; the folder is whole again and the journal gone
            Unusable,  // a journal that cannot be acted on: the folder is left as it is
        } state = State::Nothing;
        std::string journal;  // its path
        std::string reason;   // why it cannot be acted on
    };
    // Brings the folder to a whole state from its journal, if there is one. Raises the file error
    // (with its path and the system's reason) of a step that fails; the journal then stays for the
    // next attempt.
    static Recovery recover(const BatchNames& names);
    // Whether the folder holds its journal (not followed when a link); raises only when the folder
    // cannot be looked into.
    static bool hasJournal(const BatchNames& names);
    // Marks a folder that a copy is about to fill with a journal of the copy's kind, which names
    // nothing: recover() removes it once the copy is complete, and until then the folder is known
    // as an unfinished copy (isUnfinishedCopy), which a second copy may take away.
    static void beginCopy(const BatchNames& names);
    static bool isUnfinishedCopy(const BatchNames& names);

    // For tests: the steps of a batch beyond writing its new files (AtomicFile's hook covers
    // those), each of which a test may make fail or end the process at.
    enum class Step { Journal, Link, Rename, Remove, Sync };
    // Called before each step with the path it acts on; a nonzero result is the errno with which
    // the step then fails. The hook may throw or end the process instead.
    using FaultHook = std::function<int(Step step, const std::string& path)>;
    // The hook of the calling thread; an empty one removes it.
    static void setFaultHook(FaultHook hook);

private:
    struct Entry {
        std::string target;
        BatchJournal::Action action = BatchJournal::Action::Replace;
        std::optional<std::string> bytes;
        AtomicFile::Bits bits = AtomicFile::Bits::FromOld;
        unsigned given = 0;
        Writer write;
        std::function<bool(int fd)> sameAs;
    };
    Entry& entryFor(const std::string& target);
    void commitEntries(std::vector<Entry>& entries);

    std::optional<BatchNames> names_;
    std::vector<Entry> entries_;
    std::vector<std::string> warnings_;
};

}  // namespace kestrium
