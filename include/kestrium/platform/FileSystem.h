// The file and folder operations that the system uses, in place of the Windows file-system object.
// Paths are native ("/" on Linux). Where a path text is taken apart, both "\" and "/" count as
// separators, so that paths written on Windows ("$STYLE$\Title.txt") still resolve. A file or
// folder looked up for reading that does not exist under its exact name is found by a match
// without regard to case, level by level: every operation on something that exists already (read,
// copy source, rename source, delete, read-only bit) finds it that way; creating and writing
// always use the exact name. A file is read-only when its owner may not write it; such a file is
// never overwritten or deleted without force, whoever runs the process.
//
// Failures raise the runtime's file errors (53 file not found, 58 file already exists,
// 70 permission denied, 75 path/file access error, 76 path not found) with the path as detail,
// followed by the cause in brackets where the error's own text does not say it ("No space left on
// device" for a full disk or no free inode, "file too large", "name too long", ...). A look at a path
// (whether something exists there, what it is) that the file system cannot answer (an I/O error, a
// share that dropped) raises that error, a passing I/O error tried again for about a second first:
// it is never taken for a missing file or folder.
#pragma once

#include "kestrium/Export.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {
class FileError;
}

namespace kestrium::fs {

inline constexpr char kSeparator = '/';

// Raises the runtime's file error for a failed system call (`error` is its errno) on `path`, as a
// FileError that keeps the errno.
[[noreturn]] KESTRIUM_API void raiseFileError(int error, std::string_view path);
// The error raiseFileError raises, for a caller that reports it without raising.
KESTRIUM_API FileError fileError(int error, std::string_view path);

// Folder and name joined by one separator (none added when the folder already ends with one or
// more, which count as one; the name alone when the folder is empty).
KESTRIUM_API std::string join(std::string_view folder, std::string_view name);
// The text before the last separator ("\" or "/"), "" when there is none; a separator at the very
// start is the root ("/x" gives "/", as "C:\x" gives "C:\" on Windows).
KESTRIUM_API std::string parentFolder(std::string_view path);
// The last component of the path.
KESTRIUM_API std::string fileName(std::string_view path);
// The last component without its extension.
KESTRIUM_API std::string baseName(std::string_view path);
// The text after the last full stop of the last component, "" when there is none.
KESTRIUM_API std::string extension(std::string_view path);
// The absolute, normalised form (relative paths against the working folder; "." and ".." resolved).
KESTRIUM_API std::string absolutePath(std::string_view path);
// A path text written with Windows separators ("$STYLE$\Title.txt") in the native form: every "\"
// becomes the native separator.
KESTRIUM_API std::string nativeSeparators(std::string_view path);
// True when `name` may be a single folder level or file name: not empty, no separator, not "."
// or "..", and no control character (a name ends up in the generator's line files, where a line
// break would add a line).
KESTRIUM_API bool isSingleLevelName(std::string_view name);

// The longest name, in bytes, that the file system holding `folder` (or its nearest existing
// ancestor) takes for one entry; 255 when it does not say.
KESTRIUM_API size_t maxNameLength(std::string_view folder);

// The path as it exists on disk: the exact path when it exists, else the first match found
// without regard to case, level by level (only "/" separates levels here; the first match in name
// order is taken); nullopt when there is none.
KESTRIUM_API std::optional<std::string> resolve(std::string_view path);
// Whether a regular file is there (found as resolve finds it).
KESTRIUM_API bool fileExists(std::string_view path);
KESTRIUM_API bool folderExists(std::string_view path);
// What stands at the path when it is not a regular file, for a message (kindOf: "a folder", "a
// FIFO"); nothing when the path is a file or does not exist.
KESTRIUM_API std::optional<std::string> notAFile(std::string_view path);
// What an entry of the file type in `mode` (st_mode) is, for a message: "a file", "a folder", "a
// FIFO", "a socket", "a symbolic link", "a device".
KESTRIUM_API std::string kindOf(unsigned mode);
// Raises the error for `kind` (as kindOf or notAFile give it) standing where a file is to be
// written: a folder as the folder it is (70, "is a folder"), anything else as 75 "(is a FIFO,
// not a file)".
[[noreturn]] KESTRIUM_API void raiseNotAFile(std::string_view path, const std::string& kind);
// Whether anything (a file, a folder, a link, even a dangling one) stands at the path under its
// exact name: for what a caller may have made itself, where a match of another case is not its.
KESTRIUM_API bool existsAsNamed(std::string_view path);
// The size in bytes of the regular file at the path (found as fileExists finds it); nothing when
// no regular file stands there.
KESTRIUM_API std::optional<uint64_t> fileSize(std::string_view path);

// One level; the parent must exist (76) and the folder must not (58).
KESTRIUM_API void createFolder(std::string_view path);
// One level that is to be there: made when missing, and a folder already there is fine, also one
// that another process made at the same moment; anything else under the name is 58, and a missing
// parent 76.
KESTRIUM_API void ensureFolder(std::string_view path);
// Every missing level; existing levels are fine (as ensureFolder finds them).
KESTRIUM_API void createFolders(std::string_view path);
KESTRIUM_API void copyFile(std::string_view source, std::string_view destination, bool overwrite = true);
// The path with every link, "." and ".." resolved, as the system finds it; nullopt when a level
// is missing or cannot be searched.
KESTRIUM_API std::optional<std::string> realPath(std::string_view path);
// True when `path` is `folder` or lies below it (both absolute and normalised, as realPath gives).
KESTRIUM_API bool isWithin(std::string_view path, std::string_view folder);
// The permission bits of what `path` names (links followed); nullopt when nothing stands there for
// this user.
KESTRIUM_API std::optional<unsigned> permissionBits(std::string_view path);
// Says, by an entry's path below the folder copied ("Style/Style.xml.lock"), that the entry is not
// to be copied.
using CopySkip = std::function<bool(const std::string& relative)>;
// Copies a folder with everything in it but what `skip` says; the destination is created (or
// merged into). Copying a folder into itself is refused (70).
KESTRIUM_API void copyFolder(std::string_view source, std::string_view destination, const CopySkip& skip = {});
// Renames or moves a file or folder; an existing destination file is replaced unless read-only
// (70); a folder never replaces anything, nor a file a folder (58).
KESTRIUM_API void rename(std::string_view source, std::string_view destination);
// `force` removes a read-only file too; without it such a file raises 70.
KESTRIUM_API void deleteFile(std::string_view path, bool force = false);
// Deletes the folder with everything in it (76 when missing). Without `force`, a read-only entry
// inside raises 70 before anything is deleted.
KESTRIUM_API void deleteFolder(std::string_view path, bool force = false);
// Removes the folder at the exact path only when it is empty; false when it is missing, is no
// folder, holds anything or cannot be removed. Never raises.
KESTRIUM_API bool deleteEmptyFolder(std::string_view path);
KESTRIUM_API bool isReadOnly(std::string_view path);
// Whether the regular file at the path (found as fileExists finds it) is read-only, in one look;
// nothing when no regular file stands there.
KESTRIUM_API std::optional<bool> isReadOnlyFile(std::string_view path);
KESTRIUM_API void setReadOnly(std::string_view path, bool readOnly);
// A fresh file name (not a path) of the form "radXXXXX.tmp".
// A save writes "<file>.radXXXXX.tmp" beside its file and renames it "<file>.new" before the file's
// own name, and a lock file is "<file>.lock": a name that must be saveable has to leave this much
// room below the file system's limit.
inline constexpr size_t kSaveNameExtra = 13;
KESTRIUM_API std::string temporaryName();
// Whether a file can be made in `folder` as named (letter case included): an empty file without a
// name is made there (where the file system cannot, the kernel is asked for the rights); no named
// file is ever made. False when the folder is missing or refuses; any other failure is raised.
KESTRIUM_API bool canCreateFileIn(std::string_view folder);

// The whole file as bytes (53 when missing); a file over 16 MiB is refused from its size, unread
// (75, naming the file and its size).
KESTRIUM_API std::string readFile(std::string_view path);
// How far a replaced file is taken to the disk. Durable: the new content and the rename are synced
// before the call returns, so a power cut leaves the old file or the new one, both whole: every
// file a user keeps is written so. Scratch: the replacement is atomic for every reader, but nothing
// waits for the disk, so a power cut may leave the file empty; only for files whose loss then
// loses nothing of the user's (a log, a private working copy).
enum class Sync { Durable, Scratch };

// Replaces the file with `bytes` through a temporary file in the same folder and a rename, so a
// failure or a kill leaves any old file whole. The new file keeps the old one's permission bits
// (0666 less the umask for a new file). Raises 76 when the folder is missing, 70 when it cannot be
// written or the old file is read-only. Temporary files that an earlier save of the same file left
// behind when it died are removed first.
KESTRIUM_API void writeFileAtomic(std::string_view path, std::string_view bytes, Sync sync = Sync::Durable);
// Makes a new file that holds `bytes`, whole from the first moment anyone sees it (written to a
// temporary beside it and given the name only once complete and on the disk), and only while
// nothing has the name: false, and nothing written, when something stands there already, also
// something that another process put there while this one wrote. Raises as writeFileAtomic.
KESTRIUM_API bool writeNewFile(std::string_view path, std::string_view bytes);
// Appends bytes, creating the file when missing.
KESTRIUM_API void appendFile(std::string_view path, std::string_view bytes);

// What a step on files has to tell its user although the call went through (a replace cut short,
// found and finished; a change whose folder could not be synced), kept in sentences on the calling
// thread, each once, until takeWarnings() hands them over: the host says them as warnings when its
// command ends. A caller that never takes them keeps the first hundred.
KESTRIUM_API void warn(std::string sentence);
KESTRIUM_API std::vector<std::string> takeWarnings();

}  // namespace kestrium::fs
