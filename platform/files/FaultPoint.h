// The steps at which a test makes a system call fail, or ends the process, to prove that a failure
// or a kill at any instant leaves every file whole: one hook per thread, none in production.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace kestrium {

enum class Step {
    // A file written whole: made, each write of its gathered content (not each call that adds to
    // it), its sync, each attempt of its rename, the permission bits of the finished file (chmod).
    FileCreate, FileWrite, FileSync, FileRename, FileBits,
    // A batch and a copy: the journal written, a staged file renamed, a file removed, a folder
    // synced, a probe of whether a folder may be written, a listing, a folder made, a file copied.
    Journal, Rename, Remove, Sync, Probe, List, Folder, Copy,
    // A lock: its folder made, given the folder's group and bits, its holder read back once written
    // (the lock is its maker's from then on), the folder removed (on release, or one it made and could
    // not finish), its holder written, one found there looked at (fstat), the break lock made.
    LockCreate, LockBits, LockCheck, LockRemove, LockWrite, LockLook, LockBreak,
    ReadOpen, ReadRead, ReadConvert,  // a file read: opened, read; a text file converted to UTF-8
    Openat2,                          // an openat2 call (EAGAIN as a busy kernel answers it)
    Pause,                            // a pause before a step is tried again (pause())
};

class FaultPoint {
public:
    // Called before each step with the path it acts on: a nonzero result is the errno the step fails
    // with, as its system call would (at() gives it, raiseAt() raises it as the path's file error).
    // The hook may throw or end the process instead.
    using Hook = std::function<int(Step step, const std::string& path)>;
    // Installs the calling thread's hook (empty: none); gives the one it replaces, to which a hook
    // may hand on the steps it leaves alone.
    static Hook setHook(Hook hook);
    static int at(Step step, const std::string& path);
    static void raiseAt(Step step, const std::string& path);
    // Every pause of the storage layer's own, before it tries a step again: the hook is asked first
    // (Step::Pause), so that a test can count them; a nonzero answer skips the pause.
    static void pause(std::chrono::microseconds length, const std::string& path);
    // The step in words, "<kind> <step>" ("file rename", "batch journal"), as a test names it.
    static std::string_view name(Step step);
};

}  // namespace kestrium
