// An open file or folder descriptor, owned: closed when its owner goes, moved but never copied, so
// that no path through the storage code can leak one or close one twice.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kestrium {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}  // -1: none
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // By value: what this held is closed as `other` goes, a move to itself closes nothing.
    Descriptor& operator=(Descriptor other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() { close(); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Closes it now (a share is told before its caller renames or removes the file): the errno of
    // a close that failed, else 0. Nothing is held afterwards either way.
    int close() { return fd_ < 0 || ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }

private:
    int fd_ = -1;
};

}  // namespace kestrium
