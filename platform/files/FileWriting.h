// The pieces every writer of the storage layer shares (AtomicFile, FolderCopy, the journal, a
// save through FileSystem.h): whole writes, reads a piece at a time, a save's temporary beside its
// target and its sweep, the permission bits a new file takes, and fresh ids.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrium::fs {

// Writes all of `bytes`, going on after an interrupted call; false (errno set) on a failure.
bool writeAll(int fd, std::string_view bytes);
// A temporary beside a target ("<target>.radXXXXX.tmp", a list's or a log's new content) is
// removed only by the save that made it, or by a later save that holds the target's lock
// (FileLock). A save holds that lock for as long as its temporary stands (fs::writeFileAtomic
// takes it where it can at once; a list's change holds it throughout), so one found under the lock
// was left by a maker that is gone. Never for its age, which another machine's clock would tell,
// nor merely because no POSIX lock holds it, as such locks do not reach from one client of a share
// to another; a POSIX lock that does hold it still tells of a live maker (one that saves without
// the lock, or of an earlier version), and keeps it. A maker that does not hold the lock (an
// AtomicFile made without `underLock`) sweeps nothing.
//
// Creates a fresh temporary file for `target` in its folder, open at `folder`, and gives its `name`
// there: open for reading and writing with 0600 (its caller gives it its bits once its content is
// whole), locked (POSIX) while it is open. `underLock`: the caller holds the target's lock, and
// temporaries of the target that a dead process left behind are removed first. -1 (errno set)
// when none can be made.
int createTemporaryIn(int folder, const std::string& target, std::string& name, bool underLock = false);
// Removes the temporaries of `target` that no POSIX lock holds; only under the target's lock.
void removeUnheldTemporaries(const std::string& target);
// Hands `each` what `from` holds, from its start, a piece at a time in a buffer fit for the file
// (its size, at most 1 MiB), so that memory stays small whatever the file's size; `each` answers 0
// to go on, or an errno to stop with.
// 0 once the whole file went, or the errno that stopped the reading.
int readPieces(int from, const std::function<int(std::string_view piece)>& each);
// The size of such a buffer for a file of `fileSize` bytes: the file's, from 4 KiB to 1 MiB.
size_t pieceFor(off_t fileSize);

// `length` digits drawn from `digits`, drawn afresh for each id and never from a generator's
// state, so that a process that forks hands its child none of the ids it hands out itself.
std::string freshId(std::string_view digits, size_t length);

// Whether `name` is of the form of a save's temporary ("<target>.radXXXXX.tmp"), whatever its target.
bool isSaveTemporaryName(std::string_view name);

// The process's umask, read without changing it (another thread may be making a file meanwhile).
unsigned currentUmask();
// The permission bits a file made for this user takes from `mode`, another file's: only its read,
// write and execute bits, less the umask; never a set-id or sticky bit, which would hand whoever
// made that file what only this user may do.
unsigned ownBits(unsigned mode);
// The same with the umask given, for a caller that makes many files.
unsigned ownBits(unsigned mode, unsigned umask);
// The permission bits a new file takes from `file`, the one whose place it takes or whose bits it
// follows: all of them from a file of this user's own (`user`, the effective user, which a caller
// of many files asks once) under the new file's very name (`sameName`); from any other (another
// user's, another spelling) only what ownBits passes on.
unsigned bitsPassedOn(const struct stat& file, bool sameName, uid_t user = ::geteuid());

}  // namespace kestrium::fs
