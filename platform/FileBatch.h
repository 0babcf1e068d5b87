// Several files replaced as one, as the generator files of an export must be. The batch first
// gathers what each file is to become (new bytes, or gone); commit() then carries it out so that
// a failure, and with a journal also a kill at any instant, leaves every target as it was or every
// target as it was to become, never a mix.
//
// The order of commit(): the journal (when the batch has one) names every file the batch will
// make and every file it will change, and is on the disk before anything else is made; each new
// content is written whole and synced under a name of its own beside its target
// ("<target>.<id>.new"); each old file that will change is given a second name
// ("<target>.<id>.old", a hard link, or a copy where the file system has no links); the journal
// then records that the batch is committed; only then are the new files renamed over their
// targets, the files to remove removed and the target's other spellings removed; last the second
// names go and the journal with them. Both name forms belong to the batch and its journal: no
// sweep of abandoned temporaries takes them for its own.
//
// Another spelling of a target ("STYLE.OPL" beside "Style.opl": the generator finds its files
// without regard to case) is part of the target: it goes only once the new file is in place, and
// only while it is still the file it was when the batch began (device and inode), so that a file
// that is the target itself under another name (a file system that ignores case) is never removed.
//
// A batch whose process died leaves its journal; recover() brings the folder to a whole state from
// it: forward when the journal says the batch was committed (every new content was then whole on
// the disk), otherwise back; then nothing of the batch is left, journal included.
// A batch destroyed without commit() changes nothing.
#pragma once

#include "platform/AtomicFile.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrium {

class FileBatch {
public:
    // `journal`: where the batch keeps its journal, a file in the folder of every target; without
    // one the batch is whole across failures but not across a kill.
    explicit FileBatch(std::string journal = {});

    // `target` is to hold `bytes`, with permission bits as AtomicFile's `bits` say (Kept: the
    // bits of the file the target's other spelling holds where there is only that). A target named
    // twice takes what it was given last.
    void replace(const std::string& target, std::string bytes, AtomicFile::Bits bits = AtomicFile::Bits::FromOld,
                 unsigned given = 0);
    // `target`, and its other spellings, are to be gone; a target that is not there is fine.
    void remove(const std::string& target);

    // Carries the batch out, durably, as a whole or not at all, after recovering what a batch that
    // died left behind; raises the runtime's file error of the first step that failed. The batch
    // is empty afterwards either way.
    void commit();

    // Rolls a batch whose journal is at `journal` forward or back and removes what it left;
    // nothing when there is no journal. Raises the file error of a step that fails, the journal
    // then kept for the next attempt.
    static void recover(const std::string& journal);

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
        std::optional<std::string> bytes;  // none: the target is removed
        AtomicFile::Bits bits = AtomicFile::Bits::FromOld;
        unsigned given = 0;
    };
    Entry& entryFor(const std::string& target);

    std::string journal_;
    std::vector<Entry> entries_;
};

}  // namespace kestrium
