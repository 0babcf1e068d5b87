// The journal of a batch (FileBatch), in its staging folder: which staged file each target takes and
// what each target held when the batch began. A whole journal is a committed batch; a torn one (cut
// anywhere, its checksum wrong) never committed: nothing it names reached a target.
//
// A journal is read as if anyone could have planted it: never through a link, only as a regular file no
// larger than any journal this program writes. Every name in it must be one level inside the folder and
// one the folder's owner allows (BatchNames), or it is not acted on at all. The staged files are named
// from its checked id and a line's number, never read from it.
//
// The lines, each ending with a line feed, a name always last on its line:
//   kestrium batch journal 5
//   id <id>
//   put <number> <mode> <staged> <old or -> <name>   the target takes the staged file "<id>.<number>",
//                                                    holding <staged>, with the bits <mode> (octal);
//                                                    "-": the name was free, and is never taken over
//   remove <old> <name>                              the target goes while it still holds <old>
//   end <checksum>                                   of every byte before "end"
// A content is "<size>:<digest>" (ContentSum; FNV-1a in a version-4 journal, still finished); the
// end's checksum is FNV-1a in every version, so that an earlier version finds a later journal whole
// and refuses it by its heading.
#pragma once

#include "platform/files/ContentSum.h"
#include "platform/files/FolderHandle.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

// What the batches of one folder may act on, as the folder's owner says, never as a journal says.
struct BatchNames {
    std::string folder;
    std::string commitFile;             // the style file: only ever replaced, never removed
    std::vector<std::string> targets;   // what an export may replace or remove (other spellings too)
    std::vector<std::string> reserved;  // names no batch may name at all (the lock and its break lock)
    std::string earlierJournal;         // where an earlier version kept its journal, beside the files

    // The staging folder or a reserved name.
    bool isOwnName(std::string_view name) const;
};

class BatchJournal {
public:
    struct Put {
        std::string name;
        ContentSum staged;              // what the staged file holds
        unsigned mode = 0;              // its permission bits
        std::optional<ContentSum> old;  // what the name held when the batch began; nothing: free
    };
    struct Remove {
        std::string name;
        ContentSum old;
    };
    struct Plan {
        std::string id;
        std::vector<Put> puts;  // the staged file of puts[i] is stagedName(id, i)
        std::vector<Remove> removes;
        ContentSum::Digest digest = ContentSum::Digest::Lanes;  // what its sums were taken by
    };

    static constexpr std::string_view kStagingFolder = ".kestrium";
    static constexpr std::string_view kName = "journal";
    static constexpr std::string_view kHeading = "kestrium batch journal 5";
    static constexpr size_t kMaxBytes = 64 * 1024;  // the largest journal this program writes

    // A fresh batch id, eight lower-case letters and digits, and whether `id` is of that form.
    static std::string newId();
    static bool isId(std::string_view id);
    // Whether `bytes` begin as a journal of an earlier version, which knew files by numbers a mount hands
    // out: it is told, never acted on, for this reason.
    static bool isEarlierVersions(std::string_view bytes);
    static constexpr std::string_view kEarlierVersionsReason =
        "it was written by an earlier version of this program, whose change only that version can finish";
    static constexpr size_t kHeadingBytes = 32;  // the most bytes isEarlierVersions() needs
    static std::string stagedName(std::string_view id, size_t number);
    // The id of a staged name ("<id>.<number>") of any batch; nothing for another name.
    static std::optional<std::string_view> stagedId(std::string_view name);

    static std::string text(const Plan& plan);
    // A journal's lines from its heading on, with the end line added.
    static std::string sealed(std::string lines);

    // None: no journal. Torn: not whole. Read: whole, naming only what the folder allows. Unusable: anything else.
    struct Reading {
        enum class State { None, Torn, Read, Unusable } state = State::None;
        Plan plan{};
        std::string id{};      // a torn journal's batch id, where its id line is whole
        std::string reason{};  // why an unusable journal cannot be acted on, in words for a message
        struct stat info {};  // the journal file, when one was opened
    };
    // Reads the journal in the staging folder; one that cannot be opened or read is Unusable, with why.
    // Raises only where what stands there cannot be looked at.
    static Reading read(const FolderHandle& staging, const BatchNames& names);
    static Reading parse(std::string_view bytes, const BatchNames& names);
};

}  // namespace kestrium
