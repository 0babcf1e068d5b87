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

constexpr std::string_view kHeader = "kestrium batch journal 2";
constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kIdLength = 8;

std::string fileText(const std::optional<FileId>& id) {
    return id ? std::to_string(id->device) + ":" + std::to_string(id->inode) : "-";
}

// Digits only, as fileText writes them; anything else is no file of this program's writing.
std::optional<unsigned long long> number(std::string_view text) {
    unsigned long long value = 0;
    if (text.empty() || text.size() > 20) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "-" is no file (nothing stood there); nullopt inside is a malformed text.
std::optional<std::optional<FileId>> parseFile(std::string_view text) {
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
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {line, {}};
    return {line.substr(0, blank), line.substr(blank + 1)};
}

const char* kindWord(BatchJournal::Kind kind) {
    switch (kind) {
    case BatchJournal::Kind::Export: return "export";
    case BatchJournal::Kind::Save: return "save";
    case BatchJournal::Kind::Copy: return "copy";
    }
    return "";
}

const char* actionWord(BatchJournal::Action action) {
    switch (action) {
    case BatchJournal::Action::Replace: return "replace";
    case BatchJournal::Action::Remove: return "remove";
    case BatchJournal::Action::Commit: return "commit";
    case BatchJournal::Action::Add: return "add";
    }
    return "";
}

BatchJournal::Reading unusable(std::string why) {
    BatchJournal::Reading reading;
    reading.state = BatchJournal::Reading::State::Unusable;
    reading.reason = std::move(why);
    return reading;
}

// Checks the plan read against what the folder allows its kind; the reason it is not, or "".
std::string disallowed(const BatchJournal::Plan& plan, const BatchNames& names) {
    using Action = BatchJournal::Action;
    std::vector<std::string> seen;
    size_t commits = 0;
    for (const BatchJournal::Target& target : plan.targets) {
        if (std::find(seen.begin(), seen.end(), target.name) != seen.end())
            return "it names " + target.name + " twice";
        seen.push_back(target.name);
        if (target.action == Action::Commit && plan.kind != BatchJournal::Kind::Save)
            return "it " + std::string(actionWord(target.action)) + "s " + target.name + " in a batch of another kind";
        switch (target.action) {
        case Action::Replace:
        case Action::Remove:
            if (!names.isTarget(target.name)) return "it names " + target.name + ", which no export of the style writes";
            break;
        case Action::Commit:
            ++commits;
            if (target.name != names.commitFile) return "it commits " + target.name + ", which is not the style file";
            break;
        case Action::Add:
            if (!names.mayAdd(target.name)) return "it adds " + target.name + ", a name no batch may make";
            break;
        }
    }
    if (plan.kind == BatchJournal::Kind::Copy) return plan.targets.empty() ? std::string() : "a copy journal names no file";
    if (plan.targets.empty()) return "it names no file";
    if (plan.kind == BatchJournal::Kind::Save && (commits != 1 || plan.targets.size() < 2))
        return "a save batch must commit the style file with another file";
    for (const BatchJournal::Spelling& spelling : plan.spellings) {
        const std::string& of = plan.targets[spelling.target].name;
        if (spelling.name == of || !text::iequals(spelling.name, of) || !names.mayAdd(spelling.name) ||
            names.isTarget(spelling.name))
            return "it names " + spelling.name + " as another spelling of " + of;
    }
    return {};
}

}  // namespace

bool BatchNames::isTarget(std::string_view name) const {
    return std::find(targets.begin(), targets.end(), name) != targets.end();
}

bool BatchNames::mayAdd(std::string_view name) const {
    if (!fs::isSingleLevelName(name) || name == journal || name == commitFile || isTarget(name)) return false;
    if (std::find(reserved.begin(), reserved.end(), name) != reserved.end()) return false;
    // A name of the batch form, of whatever target, is a batch's own.
    return !BatchJournal::isBatchName(name);
}

std::string BatchJournal::newId() {
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> digit(0, kDigits.size() - 1);
    std::string id;
    for (size_t i = 0; i < kIdLength; ++i) id += kDigits[digit(generator)];
    return id;
}

bool BatchJournal::isId(std::string_view id) {
    return id.size() == kIdLength && id.find_first_not_of(kDigits) == std::string_view::npos;
}

std::string BatchJournal::newName(std::string_view target, std::string_view id) {
    return std::string(target) + "." + std::string(id) + ".new";
}

std::string BatchJournal::oldName(std::string_view target, std::string_view id) {
    return std::string(target) + "." + std::string(id) + ".old";
}

bool BatchJournal::isBatchName(std::string_view name) {
    // ".<id>.new" or ".<id>.old" after a target of at least one character.
    if (name.size() <= kIdLength + 5) return false;
    const std::string_view rest = name.substr(name.size() - kIdLength - 5);
    return rest[0] == '.' && isId(rest.substr(1, kIdLength)) && (rest.ends_with(".new") || rest.ends_with(".old"));
}

std::string BatchJournal::text(const Plan& plan) {
    std::string text = std::string(kHeader) + "\nid " + plan.id + "\nkind " + kindWord(plan.kind) + "\n";
    for (const Target& target : plan.targets) {
        text += actionWord(target.action);
        if (target.action == Action::Replace || target.action == Action::Remove)
            text.append(" ").append(fileText(target.old));
        text.append(" ").append(target.name).append("\n");
    }
    for (const Spelling& spelling : plan.spellings) {
        text.append("spelling ").append(fileText(spelling.id)).append(" ").append(std::to_string(spelling.target));
        text.append(" ").append(spelling.name).append("\n");
    }
    return text + "end\n";
}

std::string BatchJournal::commitRecord(const Plan& plan) {
    std::string record;
    for (size_t i = 0; i < plan.targets.size(); ++i)
        if (plan.targets[i].made) record += "made " + std::to_string(i) + " " + fileText(plan.targets[i].made) + "\n";
    return record + "committed\n";
}

BatchJournal::Reading BatchJournal::parse(std::string_view bytes, const BatchNames& names) {
    if (bytes.empty()) return unusable("it is empty");
    if (bytes.size() > kMaxBytes) return unusable("it is larger than any journal this program writes");
    if (bytes.back() != '\n') return unusable("it is cut short: its last line is incomplete");
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find('\n', at);
        lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    // Every line is what this program writes: printable text, no carriage return, no NUL.
    for (std::string_view line : lines)
        if (text::holdsControlCharacter(line)) return unusable("a line of it holds a control character");
    if (lines[0] != kHeader) return unusable("it does not begin with the heading of a journal of this program");
    Reading reading;
    Plan& plan = reading.plan;
    size_t at = 1;
    auto next = [&](std::string_view word) -> std::optional<std::string_view> {
        if (at >= lines.size()) return std::nullopt;
        const auto [first, rest] = firstWord(lines[at]);
        if (first != word) return std::nullopt;
        ++at;
        return rest;
    };
    const auto id = next("id");
    if (!id) return unusable("it is cut short, or holds no batch id");
    if (!isId(*id)) return unusable("its batch id is not of the form this program writes");
    plan.id = std::string(*id);
    const auto kind = next("kind");
    if (!kind || (*kind != "export" && *kind != "save" && *kind != "copy"))
        return unusable("it is cut short, or names no kind of batch");
    plan.kind = *kind == "export" ? Kind::Export : *kind == "save" ? Kind::Save : Kind::Copy;
    bool ended = false;
    for (; at < lines.size() && !ended; ++at) {
        const std::string_view line = lines[at];
        if (line == "end") {
            ended = true;
            continue;
        }
        const auto [word, rest] = firstWord(line);
        std::string_view name = rest;
        Target target;
        if (word == "replace" || word == "remove") {
            const auto [file, targetName] = firstWord(rest);
            const auto old = parseFile(file);
            if (!old) return unusable("its line \"" + std::string(line) + "\" is not of the form this program writes");
            target.old = *old;
            target.action = word == "replace" ? Action::Replace : Action::Remove;
            name = targetName;
        } else if (word == "commit" || word == "add") {
            target.action = word == "commit" ? Action::Commit : Action::Add;
        } else if (word == "spelling") {
            const auto [file, more] = firstWord(rest);
            const auto [numberText, spellingName] = firstWord(more);
            const auto id = parseFile(file);
            const auto index = number(numberText);
            if (!id || !*id || !index || *index >= plan.targets.size() || !fs::isSingleLevelName(spellingName))
                return unusable("its line \"" + std::string(line) + "\" is not of the form this program writes");
            plan.spellings.push_back({std::string(spellingName), **id, static_cast<size_t>(*index), 0});
            continue;
        } else {
            return unusable("its line \"" + std::string(line) + "\" is not of the form this program writes");
        }
        if (!fs::isSingleLevelName(name)) return unusable("it names " + std::string(name) + ", which is not a name in its folder");
        target.name = std::string(name);
        plan.targets.push_back(std::move(target));
    }
    if (!ended) return unusable("it is cut short before its end line");
    if (const std::string why = disallowed(plan, names); !why.empty()) return unusable(why);
    for (; at < lines.size(); ++at) {
        const std::string_view line = lines[at];
        if (line == "committed" && plan.kind == Kind::Export && !plan.committed) {
            plan.committed = true;
            continue;
        }
        if (line == "rolled back" && plan.committed && !plan.rolledBack) {
            plan.rolledBack = true;
            continue;
        }
        const auto [word, rest] = firstWord(line);
        const auto [numberText, file] = firstWord(rest);
        const auto index = number(numberText);
        const auto made = parseFile(file);
        if (word != "made" || plan.committed || !index || *index >= plan.targets.size() || !made || !*made ||
            plan.targets[*index].action != Action::Replace)
            return unusable("its line \"" + std::string(line) + "\" is not of the form this program writes");
        plan.targets[*index].made = *made;
    }
    reading.state = Reading::State::Read;
    return reading;
}

BatchJournal::Reading BatchJournal::read(const FolderHandle& folder, const BatchNames& names) {
    const int fd = ::openat(folder.fd(), names.journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return {};
        // What stands there, when it is not a file that can be opened: a link is never followed.
        if (const auto info = folder.entry(names.journal); info && !S_ISREG(info->st_mode))
            return unusable("it is " + fs::kindOf(info->st_mode) + ", not a file");
        return unusable("it cannot be opened: " + std::string(std::strerror(error)));
    }
    struct stat info {};
    std::string bytes;
    int error = ::fstat(fd, &info) == 0 ? 0 : errno;
    if (error == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) <= kMaxBytes) {
        bytes.resize(static_cast<size_t>(info.st_size) + 1);
        size_t used = 0;
        while (used < bytes.size()) {
            const ssize_t got = ::pread(fd, bytes.data() + used, bytes.size() - used, static_cast<off_t>(used));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) error = errno;
            if (got <= 0) break;
            used += static_cast<size_t>(got);
        }
        bytes.resize(used);
    }
    ::close(fd);
    if (error != 0) return unusable("it cannot be read: " + std::string(std::strerror(error)));
    if (!S_ISREG(info.st_mode)) return unusable("it is " + fs::kindOf(info.st_mode) + ", not a file");
    if (static_cast<uint64_t>(info.st_size) > kMaxBytes || bytes.size() > kMaxBytes)
        return unusable("it is larger (" + std::to_string(info.st_size) + " bytes) than any journal this program writes");
    return parse(bytes, names);
}

}  // namespace kestrium
