// The pieces every writer of the storage layer shares (FileBatch.h).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>

namespace kestrium::fs {

// Writes all of `bytes`, going on after an interrupted call; false (errno set) on a failure.
bool writeAll(int fd, std::string_view bytes);
// Makes a fresh temporary for `target` ("<target>.radXXXXX.tmp") in its folder, open at `folder`, and
// gives its `name`: read-write, 0600, POSIX-locked while open; -1 (errno set) where none can be made.
// `underLock` (the caller holds the target's lock, as any temporary's maker did): those of dead saves
// go first, but not one a POSIX lock holds (a live maker's without the lock, or an earlier version's),
// none for its age (another machine's clock tells it), none for want of a POSIX lock alone (a share's
// clients see none of each other's).
int createTemporaryIn(int folder, const std::string& target, std::string& name, bool underLock = false);
// Makes the file `name`, a fresh name of the caller's own, in the folder open at `folder` (O_CREAT |
// O_EXCL | O_NOFOLLOW | O_CLOEXEC with `flags`, `mode`): the descriptor, or -1 (errno set). A passing
// error, which a share's client answers now and then whether or not its server made the file, is
// tried again (Deadline::retried), the name removed first.
int createOwn(int folder, const std::string& name, int flags, mode_t mode);
// Makes the folder `name` in the folder open at `folder` (AT_FDCWD: a path) the same way: 0, or the
// errno. After a passing error, a folder of this user's under the name is the one made; else EEXIST.
int makeOwnFolder(int folder, const std::string& name, mode_t mode);

// Hands `each` what `from` holds, a piece at a time in a buffer of pieceFor(its size); `each` answers
// 0 to go on or an errno to stop with. 0 once the whole file went, else the errno that stopped it.
// `known`: the file's fstat, where the caller has it already.
int readPieces(int from, const std::function<int(std::string_view piece)>& each, const struct stat* known = nullptr);
// The size of such a buffer for a file of `fileSize` bytes: the file's, from 4 KiB to 1 MiB.
size_t pieceFor(off_t fileSize);

// `length` digits drawn from `digits`, afresh for each id and never from a generator's state, so
// that a process that forks hands its child none of the ids it hands out itself.
std::string freshId(std::string_view digits, size_t length);
// Whether `name` is of the form of a save's temporary ("<target>.radXXXXX.tmp"), whatever its target.
bool isSaveTemporaryName(std::string_view name);

// Said where a change stands but a sync of its folder failed or is not offered: a power cut may undo it.
inline constexpr std::string_view kMayNotSurvive = "The change may not survive a power cut";

// Raises the refusal (`error`) of the chmod of the file or folder (`kind`) just made for `path`, naming
// the chmod: a file system that keeps bits of its own (bindfs's chmod-deny, some mapped shares) is
// told as that, never as a bare "Permission denied".
[[noreturn]] void raiseRefusedChmod(int error, const std::string& path, std::string_view kind);
// Whether a chmod's refusal (`error`) says that the file system keeps no bits at all (a desktop's SMB
// mount answers EOPNOTSUPP to every chmod): what is made there keeps the bits it shows, and goes on.
bool keepsNoBits(int error);

// The process's umask, read without changing it (another thread may be making a file meanwhile).
unsigned currentUmask();
// The bits a file made for this user takes from `mode`, another file's: read, write and execute less
// the umask; never a set-id or sticky bit, which would hand that file's maker what only this user may do.
unsigned ownBits(unsigned mode, unsigned umask = currentUmask());
// The bits a new file takes from `file`, whose place it takes or whose bits it follows: all of them
// from a file of `user`'s own under the new file's very name (`sameName`); from any other only what
// ownBits passes on.
unsigned bitsPassedOn(const struct stat& file, bool sameName, uid_t user = ::geteuid());

}  // namespace kestrium::fs
