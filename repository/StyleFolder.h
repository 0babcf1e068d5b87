// A style's folder as the batches that change its files see it (FileBatch): its staging folder with
// the one journal, and the names those batches may act on, which only the style says: its style
// file, which only a save replaces, and the generator files an export writes. Whatever else stands
// in the folder is no batch's to change.
//
// Every change of the folder (a save, an export, a copy) runs under the style's lock and first
// settles what an interrupted change left (settleForChange()). A reading need not write anything:
// it settles what it can, and otherwise says what waits (settleForReading()).
#pragma once

#include "kestrium/Style.h"
#include "platform/files/BatchJournal.h"
#include "platform/files/FileBatch.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

class StyleFolder {
public:
    explicit StyleFolder(const Style& style);

    const BatchNames& names() const { return names_; }
    // The names a batch that changes the style's files acts on; none for a style made by hand
    // outside any folder, which has no staging folder to keep.
    static std::optional<BatchNames> batchNamesOf(const Style& style);
    std::string journalPath() const;

    // Under the style's lock, held by the caller: brings the folder to a whole state, for the
    // change that then commits with what it gives (FileBatch::commit). Raises the file error of a
    // step that fails, or another user's staging folder that this user may not look into, named;
    // a journal that cannot be acted on raises message `message` of `className`, with the
    // journal, why, and `outcome` (what the refused change left: "nothing was saved.").
    FileBatch::Recovery settleForChange(int message, std::string_view className, std::string_view outcome) const;
    // The same for a reading, which takes the lock only while something waits (a journal, or the
    // new content of a save cut short, its PendingFile, beside a missing style file: for that the
    // lock is waited for about a second, readWaitingSave() reading it meanwhile; for a
    // journal, the timeout while a process of this system holds it, else about a second), and only
    // where the reader may write the folder (one who may not could never take it, nor finish the
    // change, and is answered at once): "" when nothing waits, otherwise what does, in a sentence
    // for the user (an interrupted change that only someone who may write the folder can finish, a
    // journal that cannot be acted on, with its path and why, or another user's staging folder that
    // the reader may not look into, with its owner and the way on). What was put in place, the
    // folder whole again, is told as every file step's warnings are (fs::warn). Never raises.
    std::string settleForReading() const;
    // The content waiting for the style file while that is missing (an interrupted save, or a save
    // between the two steps of a client's replace): read from the staging folder, where it is a
    // file that PendingFile judges may stand for it. Nothing where the style file is there, or no
    // such file waits: nothing is waited for. Raises the bound of a reading (fs::kLargestReadWhole,
    // EFBIG) for a file over it, which is not read.
    std::optional<std::string> readWaitingSave() const;
    // Whether this user may write the style folder `folder`, judged once by the system's access
    // check: false only where it refuses.
    static bool mayWrite(const std::string& folder);
    // Adds to the batch the files a save of the style copies into its folder (Style::CopyOnSave),
    // each copied from its source only while that is still the file the import judged.
    void addCopies(FileBatch& batch, const std::vector<Style::CopyOnSave>& copies) const;

    // The folders one level inside the style folder that hold the generator's output, which a
    // copy of the style starts without.
    static const std::vector<std::string>& outputFolders();
    static bool isOutputFolder(std::string_view name);

private:
    // How long a reading waits for what it cannot judge: a save between the two steps of its
    // replace, or the lock of another machine's (or an unreadable) holder over a journal.
    static constexpr std::chrono::seconds kReadingTimeout{1};

    std::string waitingPath() const;
    // Whether the style file is missing while a file waits for it in the staging folder.
    bool saveWaits() const;

    BatchNames names_;
    std::string styleFile_;
};

}  // namespace kestrium
