// The folder of an isometric directory, a project or a style, held as an absolute path in one
// normal form so that two paths can be compared as texts: no blanks around it, "/" as the only
// separator, no separator repeated or at the end, and no "." or ".." level. It can be tested,
// created with every missing level, and deleted with its contents.
//
// On Windows the folder was either below a drive ("C:\Iso") or on a network share
// ("\\server\share\Iso"). Here every absolute path starts with "/": a folder directly below the
// root plays the part of a folder directly below a drive root (accepted without any test), and
// any deeper folder is accepted when its parent exists. Network shares are ordinary mounted
// folders, so their special form is gone: a leading "//" is one "/" like any repeated separator.
#pragma once

#include "kestrium/Export.h"

#include <string>
#include <string_view>

namespace kestrium {

class KESTRIUM_API ClsAbsPath {
public:
    // The stored path: "" or an absolute folder path in normal form.
    const std::string& Path() const { return path_; }
    // A folder exists at the stored path.
    bool Exists() const;
    static bool FolderExists(const std::string& folder);
    // The stored path is absolute, in normal form, holds no control character, and is directly
    // below the root or below an existing folder.
    bool IsValid() const;
    // The stored paths are the same text (case-sensitive, as folder names are here).
    bool IsSame(const ClsAbsPath& other) const { return path_ == other.path_; }
    // Creates every missing level; False (nothing created) for a path that is not absolute. A
    // level that cannot be created raises the runtime's file error; levels made before it stay.
    bool CreateFolders() const;
    // Deletes the stored folder, or the given one, with everything in it, read-only files
    // included. Never raises: False when the folder is missing, in use or protected.
    bool Delete() const;
    static bool DeleteFolder(const std::string& folder);
    // Stores the normal form of `path` when it is valid; otherwise stores "" and returns False.
    bool SetPath(std::string_view path);

private:
    static std::string Normalise(std::string_view path);

    std::string path_;
};

}  // namespace kestrium
