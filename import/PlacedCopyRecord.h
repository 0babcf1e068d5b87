// What an import writes down, in the user's private folder, before it gives a frame template's
// copy its name in the style folder: the copy's name, the temporary it is made under, its device
// and inode, and the style file it belongs to. The copy lands before the style that names it is
// saved (a setting may only name a file that is there), so a process killed in between leaves a
// copy that no saved style names; the record lets the next import of that style find it and take
// it away, and only while the name still holds that very file.
//
// A record is locked for as long as the import that wrote it, or the thread it left the copy to
// for the style's next save, holds it, so that another import never settles a copy whose import
// or save may still come. It is removed once its copy is settled: kept by a saved style, or taken
// back.
#pragma once

#include "platform/StagedFile.h"

#include <functional>
#include <memory>
#include <string>

namespace kestrium {

class PlacedCopyRecord {
public:
    // Writes and syncs the record of a copy to be made under the name `target` for the style file
    // `styleFile` in `folder`, before anything is made beside `target`; raises the runtime's file
    // error when it cannot.
    PlacedCopyRecord(const std::string& folder, const std::string& target, const std::string& styleFile);
    // Adds which file the copy is, once it is staged (not placed yet), and syncs it.
    void note(const StagedFile& copy);
    // Lets go of the record, which stays for the next import to settle.
    ~PlacedCopyRecord();
    PlacedCopyRecord(const PlacedCopyRecord&) = delete;
    PlacedCopyRecord& operator=(const PlacedCopyRecord&) = delete;

    // The copy is settled: the record goes.
    void dismiss();

    // What the next import decides for a copy that a record left behind names.
    enum class Verdict {
        Keep,      // a saved style names it: the record goes, the copy stays
        Withdraw,  // nothing names it: the copy goes while its name holds it, then the record
        Wait,      // only a style in memory names it, which may still be saved: both stay
    };
    // Settles every record in `folder` of the style file `styleFile` that no running import holds:
    // the temporary it names goes while it holds the copy, and the copy as `verdict` says for its
    // name; for a record that names no copy yet, the temporaries of its name that nobody holds
    // (the copy was being staged). Never raises.
    static void settleAbandoned(const std::string& folder, const std::string& styleFile,
                                const std::function<Verdict(const std::string& copy)>& verdict);

private:
    void write(const std::string& fields);

    std::string path_;
    int fd_ = -1;
};

}  // namespace kestrium
