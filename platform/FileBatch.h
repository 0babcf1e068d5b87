// Several files replaced as one, as the generator files of an export must be. The batch first
// gathers what each file is to become (new bytes, or gone); commit() then writes every new content
// whole to a temporary file beside its target before any target changes, and only when all are
// written renames them over their targets and removes the files to remove. A failure before the
// first rename leaves every target as it was and no temporary file behind; a rename or removal
// that fails puts back what the batch had changed so far, from second names (hard links, or
// copies where the file system has no links) that it gave the old files before the first rename.
// A batch destroyed without commit() changes nothing.
#pragma once

#include "platform/AtomicFile.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrium {

class FileBatch {
public:
    // `target` is to hold `bytes`, with permission bits as AtomicFile's `bits` say. A target named
    // twice takes what it was given last.
    void replace(const std::string& target, std::string bytes, AtomicFile::Bits bits = AtomicFile::Bits::FromOld,
                 unsigned given = 0);
    // `target` is to be gone; one that is not there is fine.
    void remove(const std::string& target);

    // Carries the batch out, durably, as a whole or not at all; raises the runtime's file error of
    // the first step that failed. The batch is empty afterwards either way.
    void commit();

private:
    struct Entry {
        std::string target;
        std::optional<std::string> bytes;  // none: the target is removed
        AtomicFile::Bits bits = AtomicFile::Bits::FromOld;
        unsigned given = 0;
    };
    Entry& entryFor(const std::string& target);

    std::vector<Entry> entries_;
};

}  // namespace kestrium
