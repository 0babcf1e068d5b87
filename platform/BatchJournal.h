// The journal of a batch of files changed as one in a folder (FileBatch): what the batch makes and
// changes, written and synced before anything else is made, so that whoever finds it after a kill
// can bring the folder to a whole state. A folder has one journal at a time.
//
// A journal is text a program wrote, but it is read as if anyone could have planted it: it is read
// from the folder's descriptor without following a link, only when it is a regular file no larger
// than any journal this program writes, and only when every line is of the form this program
// writes. Its batch id must be of the form batchId() makes, and every name in it one level inside
// the folder and one that the folder's owner allows for its kind (BatchNames): a journal that
// names anything else is not acted on at all. The names a batch makes beside a target are built
// from the id and the target ("<target>.<id>.new", "<target>.<id>.old"), never read from the
// journal.
//
// The lines, each ending with a line feed, a name always last on its line:
//   kestrium batch journal 2
//   id <id>
//   kind export|save|copy
//   replace <old file or -> <name>          export: the target takes new content
//   remove <old file or -> <name>           export: the target goes
//   spelling <file> <target number> <name>  export: another spelling of a target, which goes
//   commit <name>                           save: the style file, whose rename commits the batch
//   add <name>                              a new file that takes its name once the batch is
//                                           committed, never over a file that has one
//   end
// A copy journal names nothing: it marks a folder that a copy is filling, until the copy is listed.
// Appended by an export once every new file is whole:
//   made <target number> <file>             the new file of a target
//   committed
//   rolled back                             a failure after the commit was being undone
// A file is "<device>:<inode>".
#pragma once

#include "platform/FolderHandle.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

// What the batches of one folder may act on, as the folder's owner says, never as a journal says.
struct BatchNames {
    std::string folder;
    std::string journal;     // the folder's one journal
    std::string commitFile;  // what a save batch commits by renaming over it; recovery never touches it
    std::vector<std::string> targets;  // what an export batch may replace or remove
    std::vector<std::string> reserved;  // names no batch may name at all (the lock file)

    bool isTarget(std::string_view name) const;
    // Whether a batch may make `name` as a file of its own: one level, not one of the names
    // above, not a batch's own name.
    bool mayAdd(std::string_view name) const;
};

class BatchJournal {
public:
    enum class Kind { Export, Save, Copy };
    enum class Action { Replace, Remove, Commit, Add };
    struct Target {
        std::string name;
        Action action = Action::Replace;
        std::optional<FileId> old;   // what stood under the name when the batch began
        std::optional<FileId> made;  // the new file, once whole
    };
    struct Spelling {
        std::string name;
        FileId id;
        size_t target = 0;
        unsigned bits = 0;  // not journaled: only the batch that found the spelling needs them
    };
    struct Plan {
        std::string id;
        Kind kind = Kind::Export;
        std::vector<Target> targets;
        std::vector<Spelling> spellings;
        bool committed = false;
        bool rolledBack = false;
    };

    // The largest journal this program writes; anything larger is no journal of its.
    static constexpr size_t kMaxBytes = 64 * 1024;

    // A fresh batch id: eight lower-case letters and digits.
    static std::string newId();
    static bool isId(std::string_view id);
    static std::string newName(std::string_view target, std::string_view id);
    static std::string oldName(std::string_view target, std::string_view id);
    // Whether `name` is a name a batch makes beside some target ("<target>.<id>.new" or ".old").
    static bool isBatchName(std::string_view name);

    // The journal's text up to its "end" line, and the records appended at the commit.
    static std::string text(const Plan& plan);
    static std::string commitRecord(const Plan& plan);

    // What was found under the journal's name.
    struct Reading {
        enum class State { None, Read, Unusable } state = State::None;
        Plan plan;
        std::string reason;  // why an unusable journal cannot be acted on, in words for a message
    };
    // Reads the folder's journal; raises only the file error of a failed read.
    static Reading read(const FolderHandle& folder, const BatchNames& names);
    // Parses a journal's bytes against what the folder allows: the plan, or why not.
    static Reading parse(std::string_view bytes, const BatchNames& names);
};

}  // namespace kestrium
