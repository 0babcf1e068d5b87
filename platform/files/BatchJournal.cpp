#include "platform/files/BatchJournal.h"

#include "kestrium/platform/Deadline.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/files/Descriptor.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/FileWriting.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>

namespace kestrium {
namespace {

constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kIdLength = 8;
// More than any style writes in one batch; a larger number is no journal of this program's.
constexpr uint64_t kMostPuts = 1000;

// A number as the writer writes it: digits alone, no more than a 64-bit number takes.
std::optional<uint64_t> number(std::string_view text, int base = 10) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.size() > 20 || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The digest a journal's sums were taken by, told by its heading; nothing for another heading.
std::optional<ContentSum::Digest> digestOf(std::string_view heading) {
    if (heading == BatchJournal::kHeading) return ContentSum::Digest::Lanes;
    if (heading == "kestrium batch journal 4") return ContentSum::Digest::Fnv1a;
    return std::nullopt;
}

// Takes the first word, and the blank after it, off `rest`.
std::string_view takeWord(std::string_view& rest) {
    const std::string_view word = rest.substr(0, rest.find(' '));
    rest.remove_prefix(std::min(rest.size(), word.size() + 1));
    return word;
}

BatchJournal::Reading unusable(std::string why, const struct stat& info = {}) {
    return {.state = BatchJournal::Reading::State::Unusable, .reason = std::move(why), .info = info};
}

// Adds a put or remove line to `plan`; why it is not of this program's form, or "".
std::string addLine(std::string_view line, BatchJournal::Plan& plan) {
    const std::string notOurs = "its line \"" + std::string(line) + "\" is not of the form this program writes";
    // The words are taken off the line's front: its name is what is left, so it may hold blanks.
    std::string_view name = line;
    const std::string_view word = takeWord(name);
    if (word == "put") {
        const auto index = number(takeWord(name));
        const std::string_view modeWord = takeWord(name);
        const auto mode = modeWord.size() == 4 ? number(modeWord, 8) : std::nullopt;
        const auto staged = ContentSum::parse(takeWord(name), plan.digest);
        const std::string_view oldWord = takeWord(name);
        const auto old = ContentSum::parse(oldWord, plan.digest);  // "-": the name was free
        if (!index || *index != plan.puts.size() || *index >= kMostPuts || !mode || !staged || (!old && oldWord != "-") ||
            !plan.removes.empty())
            return notOurs;
        plan.puts.push_back({std::string(name), *staged, static_cast<unsigned>(*mode), old});
    } else if (word == "remove") {
        const auto old = ContentSum::parse(takeWord(name), plan.digest);
        if (!old) return notOurs;
        plan.removes.push_back({std::string(name), *old});
    } else {
        return notOurs;
    }
    if (!fs::isSingleLevelName(name)) return "it names " + std::string(name) + ", which is not a name in its folder";
    if (name.size() > NAME_MAX)
        return "it names a file whose name is longer than any name a folder holds (" + std::to_string(name.size()) + " bytes)";
    return {};
}

// Why a whole plan (each name one level) is not what the folder allows (BatchNames), or "". A file of
// the batch's own goes only where nothing stood (never over a user's file), under none of the program's own names.
std::string disallowed(const BatchJournal::Plan& plan, const BatchNames& names) {
    const auto isTarget = [&](std::string_view name) { return std::ranges::count(names.targets, name) != 0; };
    std::set<std::string_view> seen;
    for (const BatchJournal::Put& put : plan.puts) {
        if (!seen.insert(put.name).second) return "it names " + put.name + " twice";
        if (put.name != names.commitFile && !isTarget(put.name) && (put.old || names.isOwnName(put.name)))
            return "it names " + put.name + ", which no change of the style writes";
    }
    for (const BatchJournal::Remove& remove : plan.removes) {
        if (!seen.insert(remove.name).second) return "it names " + remove.name + " twice";
        const bool spelling =
            std::ranges::any_of(names.targets, [&](const std::string& target) { return text::iequals(target, remove.name); });
        if (!spelling || (!isTarget(remove.name) && (remove.name == names.commitFile || names.isOwnName(remove.name))))
            return "it removes " + remove.name + ", which no export of the style removes";
    }
    if (plan.puts.empty() && plan.removes.empty()) return "it names no file";
    return {};
}

}  // namespace

bool BatchNames::isOwnName(std::string_view name) const {
    return name == BatchJournal::kStagingFolder || std::ranges::count(reserved, name) != 0;
}

bool BatchJournal::isEarlierVersions(std::string_view bytes) {
    return bytes.starts_with("kestrium batch journal 2\n") || bytes.starts_with("kestrium batch journal 3\n");
}

bool BatchJournal::isId(std::string_view id) {
    return id.size() == kIdLength && id.find_first_not_of(kDigits) == std::string_view::npos;
}

std::string BatchJournal::newId() { return fs::freshId(kDigits, kIdLength); }

std::string BatchJournal::stagedName(std::string_view id, size_t number) {
    return std::string(id) + "." + std::to_string(number);
}

std::optional<std::string_view> BatchJournal::stagedId(std::string_view name) {
    const std::string_view id = name.substr(0, kIdLength);
    const auto index = number(name.substr(std::min(name.size(), kIdLength + 1)));
    return isId(id) && index && *index < kMostPuts && stagedName(id, *index) == name ? std::optional(id) : std::nullopt;
}

std::string BatchJournal::text(const Plan& plan) {
    std::string text = std::string(kHeading) + "\nid " + plan.id + "\n";
    for (size_t i = 0; i < plan.puts.size(); ++i) {
        const Put& put = plan.puts[i];
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", put.mode & 07777);
        text.append("put ").append(std::to_string(i)).append(" ").append(mode).append(" ").append(put.staged.text());
        text.append(" ").append(put.old ? put.old->text() : "-").append(" ").append(put.name).append("\n");
    }
    for (const Remove& remove : plan.removes)
        text.append("remove ").append(remove.old.text()).append(" ").append(remove.name).append("\n");
    return sealed(std::move(text));
}

// No secret, only a check that every byte the writer synced is there (FNV-1a: BatchJournal.h).
std::string BatchJournal::sealed(std::string lines) {
    const std::string sum = ContentSum::of(lines, ContentSum::Digest::Fnv1a).text();
    return lines.append("end ").append(sum.substr(sum.find(':') + 1)).append("\n");
}

BatchJournal::Reading BatchJournal::parse(std::string_view bytes, const BatchNames& names) {
    if (bytes.size() > kMaxBytes) return unusable("it is larger than any journal this program writes");
    if (isEarlierVersions(bytes)) return unusable(std::string(kEarlierVersionsReason));
    std::vector<std::string_view> lines;  // each ended by its line feed
    for (size_t at = 0, next; (next = bytes.find('\n', at)) != std::string_view::npos; at = next + 1)
        lines.push_back(bytes.substr(at, next - at));
    const auto digest = lines.empty() ? std::nullopt : digestOf(lines[0]);
    const bool hasId = lines.size() > 1 && lines[1].starts_with("id ") && isId(lines[1].substr(3));
    // Anything but sealed is torn; its id, where whole, tells which staged files are its.
    const std::string_view body = bytes.substr(0, lines.empty() ? 0 : bytes.size() - lines.back().size() - 1);
    if (sealed(std::string(body)) != bytes)
        return {.state = Reading::State::Torn, .id = std::string(digest && hasId ? lines[1].substr(3) : "")};
    lines.pop_back();
    // A whole journal not of this program's form was planted, or is another program's: left as it is.
    if (std::any_of(lines.begin(), lines.end(), text::holdsControlCharacter))
        return unusable("a line of it holds a control character");
    if (!digest) return unusable("it does not begin with the heading of a journal of this program");
    if (!hasId) return unusable("its batch id is not of the form this program writes");
    Reading reading{.state = Reading::State::Read, .plan = {std::string(lines[1].substr(3)), {}, {}, *digest}};
    for (size_t at = 2; at < lines.size(); ++at)
        if (std::string why = addLine(lines[at], reading.plan); !why.empty()) return unusable(std::move(why));
    if (const std::string why = disallowed(reading.plan, names); !why.empty()) return unusable(why);
    return reading;
}

BatchJournal::Reading BatchJournal::read(const FolderHandle& staging, const BatchNames& names) {
    const std::string name(kName);
    Descriptor fd;
    struct stat info {};
    std::string bytes;
    int error = 0;  // of the reading, once opened
    // A share's client answers an open or a read with EIO now and then while another client changes the
    // folder: tried again, as every look is; one that lasts is raised, as it says nothing of the journal.
    const int opened = Deadline::retried([&] {
        fd = staging.openToRead(name);
        if (!fd.isOpen()) return errno;
        bytes.clear();
        error = ::fstat(fd.get(), &info) == 0 ? 0 : errno;
        // Read until past the largest journal, however the file grows meanwhile.
        if (error == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) <= kMaxBytes)
            error = fs::readPieces(
                fd.get(), [&](std::string_view piece) { return bytes.append(piece).size() > kMaxBytes ? ECANCELED : 0; });
        return error == EIO ? EIO : 0;
    });
    if (opened == EIO) fs::raiseFileError(EIO, staging.pathOf(name));
    if (!fd.isOpen()) {
        if (opened == ENOENT) return {};
        if (const auto info = staging.entry(name); info && !S_ISREG(info->st_mode))
            return unusable("it is " + fs::kindOf(info->st_mode) + ", not a file");
        return unusable("it cannot be opened: " + std::string(std::strerror(opened)));
    }
    if (error != 0 && error != ECANCELED) return unusable("it cannot be read: " + std::string(std::strerror(error)), info);
    if (!S_ISREG(info.st_mode)) return unusable("it is " + fs::kindOf(info.st_mode) + ", not a file", info);
    if (static_cast<uint64_t>(info.st_size) > kMaxBytes || bytes.size() > kMaxBytes)
        return unusable("it is larger (" + std::to_string(info.st_size) + " bytes) than any journal this program writes", info);
    Reading reading = parse(bytes, names);
    reading.info = info;
    return reading;
}

}  // namespace kestrium
