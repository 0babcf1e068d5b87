// Work done in a forked copy of this process, kept apart from the host: what the work prints
// comes back to the parent as bytes and never reaches the host's standard output or error, and a
// crash of the work ends the copy alone. The child sends its results over a channel (a pipe) that
// only it writes, so the parent is never sent SIGPIPE; the parent bounds how long it waits for the
// child to send anything.
//
// The copy is a fork without an exec, so it carries only the thread that started it: the work must
// not need a lock that another thread of the host may have held at the moment of the fork. The C
// library makes memory allocation and the list of streams safe in the child; a lock that it does
// not (a stream that another thread was writing at that very moment, a sanitizer's allocator) can
// stall the child, and the bound on the parent's wait then turns that stall into an answer
// (Received::Silent) instead of a hang.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace kestrium {

class ChildProcess {
public:
    // Runs in the child with the channel's descriptor, to write to; its result is the child's exit
    // status.
    using Work = std::function<int(int channel)>;
    // Receives, in the parent, what the child wrote to its standard output or error.
    using Printed = std::function<void(std::string_view bytes)>;

    // Starts the child; never raises (started(), error()). In the child the channel is descriptor
    // 3, descriptors 1 and 2 lead to the parent's `printed` (both streams unbuffered, so that what
    // the work prints arrives in the order it was printed), descriptor 0 reads nothing
    // (/dev/null) and every other descriptor is closed; the signal handlers that the host
    // installed are back to the default actions, no signal is blocked, and a crash writes no core
    // file into the host's folder. The child ends with _exit when `work` returns (or throws, with
    // status 1): nothing of the host's is flushed, run or freed there.
    ChildProcess(const Work& work, Printed printed);
    // Ends the child if it still runs, and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return error_ == 0; }
    // The errno with which the start failed; 0 when started.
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
    // It is kept in memory mapped afresh for it: after the fork, every page that the host had
    // before is the child's too until one of them writes to it, and the first write to such a
    // page while the child lives costs a copy of the page (and, where the host has run on several
    // processors, a pause of each of them). Memory that the allocator hands out may well be such
    // a page; a fresh mapping never is.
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
