/*
 * Works out how many bytes a user's name may take by subtracting the longest ending the program
 * adds from the folder's file name limit. The factories pick that ending, fits() and longest() do
 * the sum, and tooLong() words the refusal. The two static checks need no instance.
 */
#include "repository/NameRoom.h"

#include "platform/files/FileLock.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

#include <algorithm>

namespace kestrium {
namespace {

// Beside a file the program keeps, the longest working name is a save's temporary or a lock's.
constexpr size_t kWorkingExtra = std::max(FileLock::kLongestSuffix, fs::kSaveNameExtra);

constexpr std::string_view kStyleFileSuffix = ".xml";
// The longest file name made from a project name: the data file's bad-data copy, made like a save.
constexpr std::string_view kLongestDataSuffix = "_BadData.xml";

}  // namespace

// The limit is read once here, so later checks use that value. Only the pointers of kind and made
// are kept, so both must outlive the object, as literals do.
NameRoom::NameRoom(std::string_view folder, const char* kind, const char* made, size_t extra)
    : folder_(folder), kind_(kind), made_(made), limit_(fs::maxNameLength(folder)), extra_(extra) {}

NameRoom NameRoom::forStyle(std::string_view folder) {
    return {folder, "style", "its style file and the working names beside it", kStyleFileSuffix.size() + kWorkingExtra};
}

// "_BadData.xml" is 12 bytes against 9 for "_Data.xml", so room for the copy covers the data file
// too.
NameRoom NameRoom::forProject(std::string_view folder) {
    return {folder, "project", "its data file and the working names beside it", kLongestDataSuffix.size() + kWorkingExtra};
}

// Only the last path component is measured; a name exactly at the limit still passes.
bool NameRoom::takesLockFile(std::string_view guardedFile) {
    return fs::fileName(FileLock::lockFilePath(guardedFile)).size() <= fs::maxNameLength(fs::parentFolder(guardedFile));
}

std::string NameRoom::tooLong(std::string_view name) const {
    const auto bytes = [](size_t count) { return text::formatInteger(static_cast<int64_t>(count)); };
    return "The " + std::string(kind_) + " name \"" + std::string(name) + "\" is " + bytes(name.size()) +
           " bytes long: in " + folder_ + ", whose file system takes names of up to " + bytes(limit_) +
           " bytes, a " + kind_ + " name may have at most " + bytes(longest()) + " bytes, since " +
           made_ + " have up to " + bytes(extra_) + " bytes more.";
}

// An empty result means the name can be written.
std::string NameRoom::notUtf8(std::string_view what, std::string_view name) {
    if (text::isUtf8(name)) return {};
    return "The " + std::string(what) + " \"" + text::printable(name) +
           "\" is not UTF-8 (a byte shown as \\xNN is no part of a UTF-8 character), and the list file, which is "
           "UTF-8, cannot hold it; nothing was changed.";
}

}  // namespace kestrium
