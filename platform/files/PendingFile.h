// The pending file of a file of the program's own: a save's whole new content, synced, under the name
// that says which file it waits for ("ProjectList.xml.new" beside the list; a style file's in its
// staging folder, ".kestrium/Standard.xml.new"). A save under its target's lock renames its finished
// temporary to that name, then over the target. A client that renames over a name in two steps (an
// SMB client library removes the target, then renames; a FUSE path layer moves an open target aside
// first) and dies between them leaves no target but the pending file, for the next command to put in
// place. A file still being written never has the name, and the program removes a target only inside
// such a rename, so a missing target beside its pending file is a cut replace, or its user's removal.
//
// The first rename needs no sync of its own: the target stands until the last one; a power cut that
// loses the pending name loses only a save whose folder sync had not returned; and a two-step client
// sends the target's removal after the pending name was given, which a server carries out, and a file
// system that journals its folders keeps, in that order. So a save syncs what a direct rename syncs.
//
// Only the files the program saves so (its lists, a project's data file, the import log, a style file)
// are looked for: a user's "notes.txt.new" is his. A pending file stands for its target only as a
// regular file with one link, of a user who could have changed the target's folder himself; anything
// else is told and left, never written into nor removed (take()). Only the save that made a pending
// file removes it, where its rename over the target failed and the target still opens: one beside a
// standing target is never swept, as that target may be going away (SMB's "delete pending").
#pragma once

#include "platform/files/Descriptor.h"
#include "platform/files/FolderHandle.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace kestrium {

class PendingFile {
public:
    static constexpr std::string_view kSuffix = ".new";
    // The pending name of the file named `target` ("<target>.new"), a name or a path.
    static std::string nameFor(std::string_view target) { return std::string(target).append(kSuffix); }
    // The name whose pending name `name` is; nothing for a name of no pending file.
    static std::optional<std::string> targetOf(std::string_view name);

    struct Judged {
        enum class Is {
            Absent,  // nothing
            Whole,   // a file that may stand for its target, held open in `fd`
            Others,  // anything else: `why` says what, in words that follow "it is" / "it belongs to"
        } is = Is::Absent;
        std::string why;
        struct stat info {};
        Descriptor fd;
    };
    // Judges `name` in `folder` (never through a link) as the pending file of a target in
    // `targetFolder`, whose owner's rights decide whose file may stand for the target.
    static Judged judge(const FolderHandle& folder, const std::string& name, const FolderHandle& targetFolder);

    // Renames a save's finished file `name` in `folder` to the pending name of `target` in `targetFolder`
    // where that is free or a file of this user's own; else false, nothing renamed, and the one warning
    // (fs::warn) naming what stands there and its owner. Raises the rename's failure.
    static bool take(const FolderHandle& folder, const std::string& name, const FolderHandle& targetFolder,
                     const std::string& target, const FolderHandle::Fault& fault);
    // Whether what stands under a pending name (`info`) is a file of this user's own: a cut save of
    // his left it, and his next save replaces it.
    static bool isSaversOwn(const struct stat& info);

    // Puts the pending file `name` in `folder` in place of the missing `target` in `targetFolder`,
    // under the target's lock, and says what was done (put in place, or left and why); nothing where
    // nothing was to do. The caller syncs `targetFolder` where it put a file.
    struct Placed {
        bool placed = false;
        std::string sentence;
    };
    static std::optional<Placed> place(const FolderHandle& folder, const std::string& name,
                                       const FolderHandle& targetFolder, const std::string& target,
                                       const FolderHandle::Fault& fault = {});

    // The path a reading of `target` (a file saved through its pending name) reads: the target where
    // it stands or nothing waits (no lock, no wait). Else it takes the target's lock, waiting a moment
    // for a save between its two renames, and puts the pending file in place; where the lock stays
    // held, or this user may not take it, the pending file is read as it is. Either is said. Never raises.
    static std::string find(const std::string& target);

    // The sentences of a pending file put in place of its missing target, and of one read in its place.
    static std::string placedSentence(const FolderHandle& targetFolder, const std::string& target, const std::string& pending);
    static std::string readSentence(const std::string& target, const std::string& pending);
};

}  // namespace kestrium
