// The lock of a file held by a process of its own, as another user's change holds it while it runs,
// until release() or the end of the scope.
#pragma once

#include "platform/files/FileLock.h"
#include "support/TestSupport.h"

#include <unistd.h>

#include <string>
#include <utility>

namespace kestrium::test {

class HeldLock {
public:
    explicit HeldLock(const std::string& guardedFile) {
        if (::pipe(held_) != 0 || ::pipe(release_) != 0) return;
        child_ = startChildProcess([&] {
            const FileLock lock(guardedFile);
            char answer = 0;
            if (::write(held_[1], "h", 1) != 1 || ::read(release_[0], &answer, 1) != 1) ::_exit(3);
        });
        // The child's end closed here, a child that ends without holding is seen at once.
        ::close(std::exchange(held_[1], -1));
        char signal = 0;
        held = child_ > 0 && ::read(held_[0], &signal, 1) == 1;
    }
    ~HeldLock() {
        release();
        for (int fd : {held_[0], held_[1], release_[0], release_[1]}) ::close(fd);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // Lets go; the child's status (0 when it held and let go), once only.
    int release() {
        if (child_ <= 0) return -1;
        const bool told = ::write(release_[1], "r", 1) == 1;
        const int status = waitForChild(std::exchange(child_, -1));
        return told ? status : -1;
    }

    bool held = false;

private:
    int child_ = -1;
    int held_[2] = {-1, -1};
    int release_[2] = {-1, -1};
};

}  // namespace kestrium::test
