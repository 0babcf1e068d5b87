/*
 * Keeps a small locked file on disk for each template copy an import is about to place, so that a
 * later import can clean up after one that died. The constructor writes the target and style, note
 * adds the copy's temporary name and identity once it is staged, and dismiss deletes the record
 * when the copy is settled. settleAbandoned is the other side: it reads records it can lock and
 * uses how far each one got to choose what to remove. Both the writing order and the lock matter,
 * since a record without an identity is taken as a copy that was still being staged.
 */
#include "import/PlacedCopyRecord.h"

#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/FileLock.h"
#include "platform/FileWriting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace kestrium {
namespace {

// settleAbandoned finds records by this prefix and suffix, so a change to either strands the
// records already written under the old name.
constexpr std::string_view kPrefix = "placed-";
constexpr std::string_view kSuffix = ".record";

// One "key value" line per field; a path holds no line break (a name with one is refused before
// anything is copied), so a line is a whole field.
std::map<std::string, std::string> fieldsOf(int fd) {
    std::string bytes;
    char piece[4096];
    for (off_t at = 0;;) {
        // Reads at explicit offsets, so the descriptor's own position does not matter.
        const ssize_t got = ::pread(fd, piece, sizeof piece, at);
        if (got < 0 && errno == EINTR) continue;
        // End of file, a read error and the size limit all end the loop the same way: what has
        // been read so far is parsed.
        if (got <= 0 || bytes.size() > 65536) break;
        bytes.append(piece, static_cast<size_t>(got));
        at += got;
    }
    std::map<std::string, std::string> fields;
    for (const std::string& line : text::split(bytes, "\n")) {
        const size_t blank = line.find(' ');
        // Only the first blank separates, so a path with blanks stays whole: "target /a/my frame"
        // gives the key "target" and the value "/a/my frame". If a key appears twice, the later
        // line wins.
        if (blank != std::string::npos) fields[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return fields;
}

// Empty when either number is missing or cannot be parsed; settleAbandoned then goes by names and
// not by file identity.
std::optional<StagedFile::Identity> identityOf(const std::map<std::string, std::string>& fields) {
    const auto device = fields.find("device");
    const auto inode = fields.find("inode");
    if (device == fields.end() || inode == fields.end()) return std::nullopt;
    try {
        return StagedFile::Identity{static_cast<dev_t>(std::stoull(device->second)),
                                    static_cast<ino_t>(std::stoull(inode->second))};
    } catch (const std::exception&) {
        return std::nullopt;  // not a record this system wrote whole: nothing it names is touched
    }
}

}  // namespace

PlacedCopyRecord::PlacedCopyRecord(const std::string& folder, const std::string& target, const std::string& styleFile) {
    const std::string fields = "target " + target + "\nstyle " + styleFile + "\n";
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        path_ = fs::join(folder, std::string(kPrefix) + fs::temporaryName() + std::string(kSuffix));
        // O_EXCL makes the open fail if the name exists, so a record of another import is never
        // reused; the loop then tries a new name. Mode 0600 limits the file to its user.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name that is taken is worth another attempt; any other error would come back.
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) fs::raiseFileError(errno, path_);
    // Locked before the fields are written, because settleAbandoned acts on a record that it can
    // lock and that names its style.
    tryLockOpenFile(fd_);
    // If this raises, the destructor does not run for the half-built object; write has by then
    // removed and closed the file itself.
    write(fields);
    // Syncing the file does not make its directory entry durable; the folder has to be synced too,
    // or the record could vanish in a crash.
    fs::syncFolderOf(path_);
}

// Continues after the constructor's lines, as the descriptor stands at their end. From here on the
// record identifies one particular file and not just a name.
void PlacedCopyRecord::note(const StagedFile& copy) {
    const StagedFile::Identity& identity = copy.identity();
    write("temporary " + copy.temporary() + "\ndevice " + std::to_string(identity.device) + "\ninode " +
          std::to_string(identity.inode) + "\n");
}

void PlacedCopyRecord::write(const std::string& fields) {
    if (fs::writeAll(fd_, fields) && ::fsync(fd_) == 0) return;
    // Saved first, since the unlink and close in dismiss may change errno.
    const int error = errno;
    dismiss();
    fs::raiseFileError(error, path_);
}

PlacedCopyRecord::~PlacedCopyRecord() {
    if (fd_ >= 0) ::close(fd_);
}

void PlacedCopyRecord::dismiss() {
    // Makes a second call harmless. The file is then unlinked before it is closed: closed first,
    // it would be an unlocked record that another import could settle.
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(std::exchange(fd_, -1));
}

void PlacedCopyRecord::settleAbandoned(const std::string& folder, const std::string& styleFile,
                                       const std::function<Verdict(const std::string& copy)>& verdict) {
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields no entries and does not
    // raise.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) continue;
        const std::string path = entry.path().string();
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A record that its import still holds is that import's to settle.
        if (!tryLockOpenFile(fd)) {
            ::close(fd);
            continue;
        }
        const auto fields = fieldsOf(fd);
        const auto identity = identityOf(fields);
        const auto field = [&](const char* key) {
            const auto found = fields.find(key);
            return found == fields.end() ? std::string() : found->second;
        };
        // A record of another style is left for that style's next import; one without a target
        // gives nothing to act on.
        if (field("style") != styleFile || field("target").empty()) {
            ::close(fd);
            continue;
        }
        if (!identity) {
            // The import died while it staged the copy: the temporary is one of the target's
            // that nobody holds.
            fs::removeUnheldTemporaries(field("target"), std::chrono::seconds(0));
            ::unlink(path.c_str());
            ::close(fd);
            continue;
        }
        // The temporary goes whatever the verdict is, but only while its name still holds the
        // recorded file.
        if (!field("temporary").empty()) StagedFile::removeIfStill(field("temporary"), *identity);
        const Verdict decided = verdict(field("target"));
        // The copy is removed before its record. A process killed between the two leaves the
        // record, and the next import simply repeats the step.
        if (decided == Verdict::Withdraw) StagedFile::removeIfStill(field("target"), *identity);
        if (decided != Verdict::Wait) ::unlink(path.c_str());
        ::close(fd);
    }
}

}  // namespace kestrium
