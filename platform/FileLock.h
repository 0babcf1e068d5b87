// An exclusive advisory lock that serialises the load-change-save of one file between processes
// (and between threads of one process, each with its own apartment). The lock is held on a lock
// file beside the guarded file ("ProjectList.xml.lock"), never on the file itself, because a save
// replaces the guarded file by a rename and a lock on the old file would then guard nothing.
//
// The lock is a POSIX record lock on an open file description, so it works across processes,
// across threads, and on network file systems that support POSIX locks. The lock file is removed
// when the lock is released, so folders keep no trace of it; a waiter that then finds it held a
// lock on a removed file tries again on the new one.
//
// Locks nest: a thread that already holds the lock of a file takes it again without waiting (the
// outermost holder releases it). A wait that does not end within the timeout raises 75 with the
// path and "locked by another process".
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace kestrium {

class FileLock {
public:
    static constexpr std::chrono::seconds kDefaultTimeout{60};

    explicit FileLock(std::string_view guardedFile, std::chrono::milliseconds timeout = kDefaultTimeout);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The lock file that guards `guardedFile`.
    static std::string lockFilePath(std::string_view guardedFile);

private:
    std::string lockPath_;
    int fd_ = -1;  // -1 when an outer lock of this thread holds the file
};

// Takes a write lock on the whole of an open file without waiting; false when another open file
// (of this process or another) holds one. The lock lasts until the file is closed.
bool tryLockOpenFile(int fd);

}  // namespace kestrium
