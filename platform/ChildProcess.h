// A program run in a process of its own, kept apart from the host: what it prints comes back to
// the parent as bytes and never reaches the host's standard output or error, and a crash ends that
// process alone. The child sends its results over a channel (a pipe) that only it writes, so the
// parent is never sent SIGPIPE; the parent bounds how long it waits for the child to send anything.
//
// The program is started afresh (vfork and exec), not as a copy of the host: nothing of the host's
// memory, threads or locks goes with it, so a lock that another thread of the host held at the
// moment of the start (the allocator's, a stream's, another library's) cannot stall the child,
// and the start costs the same whatever the host's size.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

class ChildProcess {
public:
    // Receives, in the parent, what the child wrote to its standard output or error.
    using Printed = std::function<void(std::string_view bytes)>;

    // Starts the program file `program` (its path as it is: PATH is never searched) with
    // `arguments` (the first its name) and the host's environment; never raises (started(),
    // error()). In the child the channel is descriptor 3, descriptors 1 and 2 lead to the
    // parent's `printed`, descriptor 0 reads nothing (/dev/null) and no other descriptor of the
    // host's is open; signal handlers are back to the default actions (ignored signals stay
    // ignored) and every signal is blocked, for the program to unblock: no handler of the host's
    // can run before the program has replaced the host's image.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments, Printed printed);
    // Ends the child if it still runs, and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return error_ == 0; }
    // The errno with which the start failed, the exec's among them (a file that cannot be run);
    // 0 when started.
    int error() const { return error_; }

    enum class Received {
        Bytes,   // something came, appended to received()
        Ended,   // the child has ended or closed the channel: nothing more will come
        Silent,  // nothing came within the bound
    };
    // Waits until the child sends something on the channel, at most `silence`; what the child
    // prints meanwhile goes to `printed` (and does not count as something sent: a child that only
    // repeats itself is silent all the same). Raises std::bad_alloc when there is no memory for
    // what came.
    Received receive(std::chrono::milliseconds silence);

    // Everything the child has sent so far; kept after end(), for as long as this object lives.
    //
    // It is kept in memory mapped for it alone, grown by remapping rather than copying.
    std::string_view received() const { return {received_, receivedSize_}; }

    // Ends the child (SIGKILL, which leaves the status of a child that has already ended as it
    // was), reaps it, and returns its wait status: -1 when the host reaped it first. The channel is
    // closed; a second call returns the same status.
    int end();

private:
    // Hands what the child printed so far to `printed_`; at its end, closes the pipe.
    void takePrinted();
    void closeDescriptors();
    // At least `room` bytes free after what was received.
    void makeRoom(size_t room);

    Printed printed_;
    int pid_ = -1;
    int channel_ = -1;
    int printedPipe_ = -1;
    int pidfd_ = -1;  // says when the child has ended, also while another process holds its channel
    int status_ = -1;
    int error_ = 0;
    char* received_ = nullptr;
    size_t receivedSize_ = 0;
    size_t receivedCapacity_ = 0;
};

}  // namespace kestrium
