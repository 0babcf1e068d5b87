/*
 * Writes and reads back the journal of a batch of file changes: which files are put, which are
 * removed, and the device and inode of the file that stood under each name. text turns a plan into
 * lines and sealed closes them with a checksum. read opens the journal in the staging folder,
 * checks what kind of file it is and hands its bytes to parse. parse tells a torn journal from an
 * unusable one, rebuilds the plan line by line and has disallowed test it against the BatchNames.
 */
#include "platform/BatchJournal.h"

#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>

namespace kestrium {
namespace {

// parse compares the whole first line with this text, so a change to the form of the lines needs a
// new number here.
constexpr std::string_view kHeader = "kestrium batch journal 3";
constexpr std::string_view kEarlierHeader = "kestrium batch journal 2";
// newId draws from these characters and isId accepts no others, so the two stay in step; an
// upper-case id is refused.
constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kIdLength = 8;
// More than any style writes in one batch; a larger number is no journal of this program's.
constexpr uint64_t kMostPuts = 1000;

bool isId(std::string_view id) { return id.size() == kIdLength && id.find_first_not_of(kDigits) == std::string_view::npos; }

// FNV-1a: not a secret, only a check that every byte the writer synced is there.
std::string checksum(std::string_view bytes) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // A plain char may be signed; without the cast, bytes from 0x80 up would be sign-extended
        // and give another sum on such platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    char text[17];
    // Filled from the last digit backwards, which keeps leading zeros, so a sum always has 16
    // digits. No terminator is written, hence the explicit length below.
    for (int i = 15; i >= 0; --i, hash >>= 4) text[i] = "0123456789abcdef"[hash & 15];
    return std::string(text, 16);
}

// Device 5 and inode 77 give "5:77".
std::string fileText(const std::optional<FileId>& id) {
    return id ? std::to_string(id->device) + ":" + std::to_string(id->inode) : "-";
}

// Digits only, as the writer writes them.
std::optional<unsigned long long> number(std::string_view text) {
    unsigned long long value = 0;
    // The largest 64-bit value has 20 digits. from_chars reports a larger one as out of range, and
    // it takes no blank or sign for an unsigned value; the end test refuses trailing text such as
    // "12x".
    if (text.empty() || text.size() > 20) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "-" is no file (nothing stood there); nullopt inside is a malformed text.
std::optional<std::optional<FileId>> parseFile(std::string_view text) {
    // The outer optional says whether the text is well formed, the inner one whether a file stood
    // there. "5:77:1" is malformed, because everything after the first colon must be one number.
    if (text == "-") return std::optional<FileId>();
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto device = number(text.substr(0, colon));
    const auto inode = number(text.substr(colon + 1));
    if (!device || !inode) return std::nullopt;
    return std::optional<FileId>(FileId{*device, *inode});
}

// The first word of a line and the rest; a line's name is always its rest, so it may hold blanks.
std::pair<std::string_view, std::string_view> firstWord(std::string_view line) {
    // Only the first blank splits: "0 12 - a b.txt" gives "0" and "12 - a b.txt". Without a blank
    // the rest is empty.
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {line, {}};
    return {line.substr(0, blank), line.substr(blank + 1)};
}

BatchJournal::Reading withState(BatchJournal::Reading::State state, std::string why = {}) {
    BatchJournal::Reading reading;
    reading.state = state;
    reading.reason = std::move(why);
    return reading;
}

BatchJournal::Reading unusable(std::string why) { return withState(BatchJournal::Reading::State::Unusable, std::move(why)); }

// Checks a whole plan against what the folder allows; the reason it is not, or "".
std::string disallowed(const BatchJournal::Plan& plan, const BatchNames& names) {
    // Shared by both loops, so a name that is put and also removed is refused too. The views point
    // into the plan, which outlives them.
    std::vector<std::string_view> seen;
    const auto twice = [&](std::string_view name) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) return true;
        seen.push_back(name);
        return false;
    };
    for (const BatchJournal::Put& put : plan.puts) {
        if (twice(put.name)) return "it names " + put.name + " twice";
        // A file of the batch's own goes only where nothing stood: never over a user's file.
        if (put.name != names.commitFile && !names.isTarget(put.name) && (put.old || !names.mayAdd(put.name)))
            return "it names " + put.name + ", which no change of the style writes";
    }
    for (const BatchJournal::Remove& remove : plan.removes) {
        if (twice(remove.name)) return "it names " + remove.name + " twice";
        // A removal must match a target apart from letter case. With the target Style.xml,
        // STYLE.XML passes unless mayAdd refuses it, for instance as a reserved name; other.xml
        // never passes.
        const bool spelling = std::any_of(names.targets.begin(), names.targets.end(),
                                          [&](const std::string& target) { return text::iequals(target, remove.name); });
        if (!spelling || !(names.isTarget(remove.name) || names.mayAdd(remove.name)))
            return "it removes " + remove.name + ", which no export of the style removes";
    }
    if (plan.puts.empty() && plan.removes.empty()) return "it names no file";
    return {};
}

}  // namespace

bool BatchNames::isTarget(std::string_view name) const {
    return std::find(targets.begin(), targets.end(), name) != targets.end();
}

bool BatchNames::mayAdd(std::string_view name) const {
    // Names are compared exactly, so another spelling of a target counts as a name that may be
    // added.
    if (!fs::isSingleLevelName(name) || name == commitFile || name == BatchJournal::kStagingFolder || isTarget(name))
        return false;
    return std::find(reserved.begin(), reserved.end(), name) == reserved.end();
}

std::string BatchJournal::newId() {
    // Each thread seeds a generator of its own, so concurrent calls need no lock. Nothing here
    // checks that an id is unused.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> digit(0, kDigits.size() - 1);
    std::string id;
    for (size_t i = 0; i < kIdLength; ++i) id += kDigits[digit(generator)];
    return id;
}

std::string BatchJournal::stagedName(std::string_view id, size_t number) {
    return std::string(id) + "." + std::to_string(number);
}

std::string BatchJournal::text(const Plan& plan) {
    std::string text;
    text.append(kHeader).append("\nid ").append(plan.id).append("\n");
    for (size_t i = 0; i < plan.puts.size(); ++i) {
        const Put& put = plan.puts[i];
        // A put of 12 bytes over nothing gives "put 0 12 - a b.txt". The name comes last because
        // it may hold blanks, and puts come before removes because parse refuses a put that
        // follows a remove.
        text.append("put ").append(std::to_string(i)).append(" ").append(std::to_string(put.bytes)).append(" ");
        text.append(fileText(put.old)).append(" ").append(put.name).append("\n");
    }
    for (const Remove& remove : plan.removes)
        text.append("remove ").append(fileText(remove.old)).append(" ").append(remove.name).append("\n");
    return sealed(std::move(text));
}

std::string BatchJournal::sealed(std::string lines) {
    // The sum covers everything before the "end " line. The lines must end with a newline, as
    // parse accepts "end " only at the start of a line.
    const std::string sum = checksum(lines);
    return lines.append("end ").append(sum).append("\n");
}

BatchJournal::Reading BatchJournal::parse(std::string_view bytes, const BatchNames& names) {
    using State = Reading::State;
    if (bytes.size() > kMaxBytes) return unusable("it is larger than any journal this program writes");
    // Tested before the checksum, so an earlier journal is reported as unusable even when it is
    // torn.
    if (bytes.starts_with(std::string(kEarlierHeader) + "\n"))
        return unusable("it was written by an earlier version of this program, whose change only that version can "
                        "finish");
    // Whole means ended by its checksum line, which matches every byte before it. Anything less is a
    // journal whose writing never finished, so its batch never committed.
    const size_t end = bytes.rfind("end ");
    // The empty test must come first, since back() needs a byte. An empty journal therefore counts
    // as torn.
    if (bytes.empty() || bytes.back() != '\n' || end == std::string_view::npos || (end > 0 && bytes[end - 1] != '\n') ||
        bytes.substr(end + 4) != checksum(bytes.substr(0, end)) + "\n")
        return withState(State::Torn);
    std::vector<std::string_view> lines;
    // The byte before end is a newline, so find succeeds for each line in this range.
    for (size_t at = 0; at < end;) {
        const size_t next = bytes.find('\n', at);
        lines.push_back(bytes.substr(at, next - at));
        at = next + 1;
    }
    // A whole journal that is not of this program's form was planted, or written by another
    // program: it is left as it is.
    const auto notOurs = [](std::string_view line) {
        return unusable("its line \"" + std::string(line) + "\" is not of the form this program writes");
    };
    // Comes before the checks that quote a line or a name in their reason, so no control character
    // gets into a message.
    for (std::string_view line : lines)
        if (text::holdsControlCharacter(line)) return unusable("a line of it holds a control character");
    if (lines.empty() || lines[0] != kHeader) return unusable("it does not begin with the heading of a journal of this program");
    Reading reading;
    Plan& plan = reading.plan;
    if (lines.size() < 2 || !lines[1].starts_with("id ") || !isId(lines[1].substr(3)))
        return unusable("its batch id is not of the form this program writes");
    plan.id = std::string(lines[1].substr(3));
    for (size_t at = 2; at < lines.size(); ++at) {
        const std::string_view line = lines[at];
        const auto [word, rest] = firstWord(line);
        std::string_view name;
        if (word == "put") {
            const auto [numberText, more] = firstWord(rest);
            const auto [sizeText, more2] = firstWord(more);
            const auto [fileWord, putName] = firstWord(more2);
            const auto index = number(numberText);
            const auto size = number(sizeText);
            const auto old = parseFile(fileWord);
            // Puts must be numbered 0, 1, 2 and so on without a gap: after two puts only index 2
            // is accepted. The last index allowed is 999.
            if (!index || *index != plan.puts.size() || *index >= kMostPuts || !size || !old || !plan.removes.empty())
                return notOurs(line);
            plan.puts.push_back({std::string(putName), *size, *old});
            name = putName;
        } else if (word == "remove") {
            const auto [fileWord, removeName] = firstWord(rest);
            const auto old = parseFile(fileWord);
            // A removal needs a file that stood there, so "-" is valid for a put but not here.
            if (!old || !*old) return notOurs(line);
            plan.removes.push_back({std::string(removeName), **old});
            name = removeName;
        } else {
            return notOurs(line);
        }
        if (!fs::isSingleLevelName(name)) return unusable("it names " + std::string(name) + ", which is not a name in its folder");
    }
    if (const std::string why = disallowed(plan, names); !why.empty()) return unusable(why);
    reading.state = State::Read;
    return reading;
}

BatchJournal::Reading BatchJournal::read(const FolderHandle& staging, const BatchNames& names) {
    const std::string name(kName);
    // O_NONBLOCK keeps the open from waiting for a writer when a FIFO stands there, and O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    const int fd = ::openat(staging.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because the calls below may change errno.
        const int error = errno;
        if (error == ENOENT) return {};
        // What stands there, when it is not a file that can be opened: a link is never followed.
        if (const auto info = staging.entry(name); info && !S_ISREG(info->st_mode))
            return unusable("it is " + fs::kindOf(info->st_mode) + ", not a file");
        return unusable("it cannot be opened: " + std::string(std::strerror(error)));
    }
    struct stat info {};
    std::string bytes;
    int error = ::fstat(fd, &info) == 0 ? 0 : errno;
    // Type and size are tested before reading, so the buffer never exceeds kMaxBytes plus one
    // byte.
    if (error == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) <= kMaxBytes) {
        // The extra byte reveals a file that grew after fstat: one of exactly kMaxBytes that
        // gained a byte fills the buffer and is refused below as too large.
        bytes.resize(static_cast<size_t>(info.st_size) + 1);
        size_t used = 0;
        while (used < bytes.size()) {
            const ssize_t got = ::pread(fd, bytes.data() + used, bytes.size() - used, static_cast<off_t>(used));
            // An interrupted read is repeated; a result of 0 is the end of the file, which also
            // ends the loop for a file that shrank.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) error = errno;
            if (got <= 0) break;
            used += static_cast<size_t>(got);
        }
        bytes.resize(used);
    }
    ::close(fd);
    Reading reading;
    // The error is tested first because info holds only zeros when fstat failed.
    if (error != 0)
        reading = unusable("it cannot be read: " + std::string(std::strerror(error)));
    else if (!S_ISREG(info.st_mode))
        reading = unusable("it is " + fs::kindOf(info.st_mode) + ", not a file");
    else if (static_cast<uint64_t>(info.st_size) > kMaxBytes || bytes.size() > kMaxBytes)
        reading = unusable("it is larger (" + std::to_string(info.st_size) + " bytes) than any journal this program writes");
    else
        reading = parse(bytes, names);
    // Set for unusable and torn journals too, but not on the early returns above, where no file
    // was opened.
    reading.info = info;
    return reading;
}

}  // namespace kestrium
