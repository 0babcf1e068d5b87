/*
 * Records on disk which process owns a working folder, so that a later process can finish work
 * whose maker died. The constructor picks a fresh working name and writes its mark before
 * returning; find() reads back the marks that parse, and sweep() hands those of this user with a
 * dead maker to the caller's callbacks. Both sides rest on one text layout, a heading with the
 * working name, then the body, then the maker's lines, so the constructor and read() must change
 * together. The staging folder is the shared state, and other processes may change it between
 * calls.
 */
#include "platform/files/WorkMark.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/files/BatchJournal.h"
#include "platform/files/Descriptor.h"
#include "platform/files/FaultPoint.h"
#include "platform/files/FileWriting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestrium {
namespace {

constexpr std::string_view kSuffix = ".mark";
// A mark is a few short lines; anything longer is no mark of this program's.
constexpr off_t kLongest = 4096;

std::string headingOf(const std::string& working) { return "kestrium " + working + "\n"; }

// The mark `name` in `staging` as its maker wrote it; nothing for any other name or file.
std::optional<WorkMark::Found> read(const FolderHandle& staging, const std::string& name, std::string_view kind) {
    // The length test asks for at least one character of id. Without it "copy.mark" would pass for
    // kind "copy", its one dot serving both prefix and suffix: it has 9 characters, and more than
    // 4 + 1 + 5 are needed.
    if (name.size() <= kind.size() + 1 + kSuffix.size() || !name.starts_with(std::string(kind) + ".") ||
        !name.ends_with(kSuffix))
        return std::nullopt;
    WorkMark::Found found;
    found.name = name;
    found.working = name.substr(0, name.size() - kSuffix.size());
    if (!BatchJournal::isId(std::string_view(found.working).substr(kind.size() + 1))) return std::nullopt;
    struct stat info {};
    const Descriptor fd = staging.openToRead(name, &info);
    if (!fd.isOpen() || !S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_size > kLongest)
        return std::nullopt;
    // One byte above the limit is asked for, so a file that grew after the size check gives 4097
    // bytes and is refused, not cut short.
    std::string text(static_cast<size_t>(kLongest) + 1, '\0');
    const ssize_t got = ::pread(fd.get(), text.data(), text.size(), 0);
    const std::string heading = headingOf(found.working);
    // The heading repeats the working name, so a mark copied or renamed to another id does not
    // match.
    if (got < 0 || got > kLongest || !text.substr(0, static_cast<size_t>(got)).starts_with(heading)) return std::nullopt;
    text.resize(static_cast<size_t>(got));
    // Its maker's lines close it: the first line from which the rest reads as a maker.
    for (size_t at = heading.size(); at < text.size(); at = text.find('\n', at) + 1) {
        // The body's length is not stored, so each line start is tried in turn and the earliest
        // match wins. An empty body matches at once, just after the heading.
        if (const auto maker = LockHolder::parse(std::string_view(text).substr(at))) {
            found.user = info.st_uid;
            found.maker = *maker;
            found.body = text.substr(heading.size(), at - heading.size());
            return found;
        }
        // Without this stop, npos + 1 would wrap to 0 and the scan would start over without end.
        if (text.find('\n', at) == std::string::npos) break;
    }
    return std::nullopt;
}

void removeMark(const FolderHandle& staging, const std::string& name) {
    try {
        staging.remove(name, [&] { return FaultPoint::at(Step::Remove, staging.pathOf(name)); });
    } catch (const ComError&) {
        // A mark beside no working folder: its maker's next sweep removes it.
    }
}

}  // namespace

bool WorkMark::Found::isOwn() const { return user == ::geteuid(); }
bool WorkMark::Found::makerIsGone() const { return maker.isGone(); }

// Keeps a reference to `staging`, which must outlive this object because remove() uses it.
WorkMark::WorkMark(const FolderHandle& staging, std::string_view kind, const std::string& body)
    : staging_(staging), working_(std::string(kind) + "." + BatchJournal::newId()) {
    const std::string name = working_ + std::string(kSuffix), path = staging_.pathOf(name);
    FaultPoint::raiseAt(Step::FileCreate, path);
    // Readable, as the umask allows, so that another user's command can say whose work it is.
    Descriptor fd(fs::createOwn(staging_.fd(), name, O_WRONLY, 0644));
    if (!fd.isOpen()) fs::raiseFileError(errno, path);
    // A body without a closing newline would run into the maker's first line, and read() tries
    // only line starts.
    const std::string text = headingOf(working_) + body + LockHolder::current(running_.value()).text();
    int error = fs::writeAll(fd.get(), text) ? FaultPoint::at(Step::FileSync, path) : errno;
    if (error == 0 && ::fsync(fd.get()) != 0 && !FolderHandle::syncNotOffered(errno)) error = errno;
    // The file is closed in either case, but a close error counts only if nothing failed earlier:
    // the first error is the one raised.
    if (const int closed = fd.close(); error == 0) error = closed;
    if (error == 0) return;
    removeMark(staging_, name);
    fs::raiseFileError(error, path);
}

// No destructor does this, so an object dropped without the call leaves its mark on disk.
void WorkMark::remove() const { removeMark(staging_, working_ + std::string(kSuffix)); }

std::vector<WorkMark::Found> WorkMark::find(const FolderHandle& staging, std::string_view kind) {
    std::vector<Found> found;
    for (const std::string& name : staging.names())
        if (auto mark = read(staging, name, kind)) found.push_back(std::move(*mark));
    return found;
}

std::vector<WorkMark::Found> WorkMark::sweep(const FolderHandle& staging, std::string_view kind, const Finish& finish,
                                             const Finish& settle) {
    std::vector<Found> left;
    bool settled = !settle;
    for (Found& mark : find(staging, kind)) {
        if (!mark.isOwn() || !mark.makerIsGone()) {
            left.push_back(std::move(mark));
            continue;
        }
        if (!settled) {
            if (!settle(mark)) return left;
            settled = true;
            // Looked at again: another command may have finished it meanwhile.
            auto again = read(staging, mark.name, kind);
            if (!again || !again->isOwn() || !again->makerIsGone()) continue;
            mark = std::move(*again);
        }
        // The mark outlasts finish(): if that returns false or throws, the mark is still there for
        // a later sweep.
        if (finish(mark)) removeMark(staging, mark.name);
        else left.push_back(std::move(mark));
    }
    return left;
}

}  // namespace kestrium
