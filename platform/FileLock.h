// An exclusive advisory lock that serialises the load-change-save of one file between processes
// (and between threads of one process, each with its own apartment). The lock is held on a lock
// file beside the guarded file ("ProjectList.xml.lock"), never on the file itself, because a save
// replaces the guarded file by a rename and a lock on the old file would then guard nothing.
//
// The lock file is made and opened from its folder's descriptor, never through a link: a link, a
// FIFO or a folder planted under its name is refused with what it is, never followed or waited on.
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
#include <functional>
#include <string>
#include <string_view>

namespace kestrium {

class FileLock {
public:
    static constexpr std::chrono::seconds kDefaultTimeout{60};

    // Called (to raise an error of the caller's own) instead of raising the file error where the
    // lock file cannot be made because the folder refuses a new file: a caller that must know
    // whether the folder can be written learns it here without a probe file of its own.
    using FolderRefuses = std::function<void()>;

    explicit FileLock(std::string_view guardedFile, std::chrono::milliseconds timeout = kDefaultTimeout,
                      const FolderRefuses& folderRefuses = {});
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Whether this lock made its lock file: false where an outer lock of this thread holds it.
    bool madeLockFile() const { return fd_ >= 0; }

    // The lock file that guards `guardedFile`.
    static std::string lockFilePath(std::string_view guardedFile);

private:
    void release();

    std::string lockPath_;
    int fd_ = -1;      // -1 when an outer lock of this thread holds the file
    int folder_ = -1;  // the lock file's folder, while this lock holds it
};

// Takes a write lock on the whole of an open file without waiting; false when another open file
// (of this process or another) holds one. The lock lasts until the file is closed.
bool tryLockOpenFile(int fd);
// Whether another open file (of this process or another) holds a lock on any part of the file
// open at `fd`, which may be open for reading only.
bool isLockedByAnother(int fd);

}  // namespace kestrium
