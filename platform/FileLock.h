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
// Everyone who may write the folder must be able to open the lock file, or he could not wait on
// it: its maker gives it the folder's group and the folder's write bits (as read and write) at
// once, before he takes the lock on it. Made 0600 and given its bits a moment later, a lock file
// may be found in between by someone who cannot open it yet: he waits for it as for a held lock.
// One that still lacks its bits when his wait ends, left so by a maker killed in that moment, is
// removed where its owner could have removed it himself, and made anew.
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
    static constexpr size_t kLongestSuffix = 11;  // ".lock.break": the longest name a lock makes beside its file is the guarded name plus this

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

    // For tests: the steps of taking a lock and of releasing it, at each of which a test may make
    // it fail or end the process. Create: the lock file is made; Bits: the file just made gets the
    // folder's group and its bits; Lock: the lock is taken on the lock file; Remove: the lock file
    // goes as the lock is released.
    enum class Step { Create, Bits, Lock, Remove };
    // Called before each step with the lock file's path; a nonzero result is the errno with which
    // the step then fails, as its system call would have failed. The hook may end the process.
    using FaultHook = std::function<int(Step step, const std::string& lockFile)>;
    // The hook of the calling thread; an empty one removes it.
    static void setFaultHook(FaultHook hook);

private:
    void release();
    // Releases the folder and raises 75 with the lock file's path and why.
    [[noreturn]] void refuse(const std::string& why);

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
