// The room a name given by the user must leave for the names the program makes from it: a style
// name becomes its folder and its style file "<name>.xml", beside which a lock makes its lock file
// and working names and a save its temporary; a project name becomes its data file
// "<name>_Data.xml", with the same working names and the bad-data copy. The folder's file system
// sets the limit, in bytes (a name of many-byte letters reaches it sooner than its letters say).
// A name that leaves no room is refused before anything is made: a style whose lock file cannot
// be made can never be changed, and a project whose data file cannot be made has no data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrium {

class NameRoom {
public:
    // For a style name in the project folder `folder`, or for the style already in `folder`.
    static NameRoom forStyle(std::string_view folder);
    // For a project name whose data file lies in `folder` (missing levels judged by the nearest
    // existing one).
    static NameRoom forProject(std::string_view folder);

    // Whether the lock file of `guardedFile` can have its name in the file's folder. A style whose
    // lock file cannot be made is changed by no one: a copy takes it as it stands, without its lock.
    static bool takesLockFile(std::string_view guardedFile);

    // Why a name or path (`what`: "name", "folder name", "path") given for a list file cannot be
    // written into it, in a sentence: it is not UTF-8, as every list file says it is, and a reader
    // would take it for another name. "" where it is UTF-8.
    static std::string notUtf8(std::string_view what, std::string_view name);

    // The longest name, in bytes, that leaves the room.
    size_t longest() const { return limit_ > extra_ ? limit_ - extra_ : 0; }
    bool fits(std::string_view name) const { return name.size() <= longest(); }
    // Why `name` does not fit, in a sentence that gives its length and the longest one allowed.
    std::string tooLong(std::string_view name) const;

private:
    NameRoom(std::string_view folder, const char* kind, const char* made, size_t extra);

    std::string folder_;
    const char* kind_;  // "style", "project"
    const char* made_;  // what the names made from it are, for the message
    size_t limit_;
    size_t extra_;
};

}  // namespace kestrium
