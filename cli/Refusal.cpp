// Why a command was refused, in a line that names the path and the cause: the library's refusals
// for want of write access name the file they meant to write, not what stood in the way (a
// read-only folder, a missing parent, the project's access rights), and its errors for a file it
// cannot parse give the parser's words, not that the file is empty or no XML at all. The host
// looks at the paths of what the command worked on and says the first thing that is so.
#include "Cli.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/IsometricDirs.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrium::cli {
namespace {

// The first level of `path` that does not exist, going down from the root; "" when every level
// but the last exists.
std::string firstMissingLevel(const std::string& path) {
    std::string level;
    for (const std::string& name : text::split(path, "/")) {
        if (name.empty()) continue;
        level += "/" + name;
        struct stat info {};
        if (::stat(level.c_str(), &info) != 0) return level;
    }
    return {};
}

// Why this user cannot make a file in `folder`, as the system tells it; "" when he can.
std::string whyFolderRefusesFiles(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        const std::string missing = firstMissingLevel(folder);
        if (errno == ENOENT && !missing.empty() && missing != folder)
            return "The folder " + folder + " does not exist (its first missing level is " + missing + ").";
        return "The folder " + folder + " cannot be used: " + std::strerror(errno) + ".";
    }
    if (!S_ISDIR(info.st_mode)) return "What stands at " + folder + " is " + fs::kindOf(info.st_mode) + ", not a folder.";
    // A file without a name, as the library's own test of the folder makes; where the file system
    // cannot make one, the kernel is asked for the rights.
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        ::close(unnamed);
        return {};
    }
    int error = errno;
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS) {
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
        error = errno;
    }
    return "The folder " + folder + " does not let this user make files in it: " + std::strerror(error) + ".";
}

// Why this user cannot replace the file at `file` (which need not exist yet); "" when he can.
std::string whyFileNotWritable(const std::string& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return "What stands at " + file + " is " + fs::kindOf(info.st_mode) + ", not a file.";
        if (!(info.st_mode & S_IWUSR)) return "The file " + file + " is read-only.";
    }
    return whyFolderRefusesFiles(fs::parentFolder(file));
}

// Why the project refuses changes: its data file (whose write access is the project's access
// rights), then the rights it records.
std::string whyProjectRefuses(const Project& project) {
    if (std::string why = whyFileNotWritable(project.dataFilePath()); !why.empty())
        return why + " So the project " + project.Name() + " is read-only.";
    const std::string rights = project.AccessRights();
    if (!Project::IsWriteAccess(rights))
        return "The project " + project.Name() + " grants no write access (its access rights: " + rights + ").";
    return {};
}

// A folder that a new isometric directory cannot have at `path`.
std::string whyNoFolderAt(const std::string& path) {
    for (const std::string& level : text::split(path, "/"))
        if (level == "." || level == "..")
            return "The path " + path + " holds a \".\" or \"..\" level; name the folder without one.";
    if (text::holdsControlCharacter(path))
        return "The path " + path + " holds a control character: " + text::escapeControls(path);
    const std::string parent = fs::parentFolder(path);
    struct stat info {};
    if (!parent.empty() && ::stat(parent.c_str(), &info) != 0) {
        const std::string missing = firstMissingLevel(parent);
        std::string why = "Its parent folder " + parent + " does not exist";
        if (!missing.empty() && missing != parent) why += " (its first missing level is " + missing + ")";
        return why + "; make it first, or name a folder whose parent exists.";
    }
    if (!parent.empty() && !S_ISDIR(info.st_mode))
        return "Its parent " + parent + " is " + fs::kindOf(info.st_mode) + ", not a folder.";
    // The folder to be made is not what refuses: its parent is.
    if (!parent.empty()) return whyFolderRefusesFiles(parent);
    return {};
}

// The deepest level of `path` that exists (`path` itself where it does), with its stat.
std::string nearestExistingLevel(std::string path, struct stat& info) {
    while (!path.empty() && ::stat(path.c_str(), &info) != 0) {
        const std::string parent = fs::parentFolder(path);
        if (parent == path) return {};
        path = parent;
    }
    return path;
}

// Why the file at `path` holds no XML document, where it is plain: it is empty, or its first
// character (after any byte-order mark and blanks) cannot begin one; "" otherwise, where the
// parser's own words say what is wrong.
std::string whyNoXml(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    if (info.st_size == 0) return "The file " + path + " is empty.";
    std::ifstream file(path, std::ios::binary);
    std::string start(4096, '\0');
    file.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<size_t>(file.gcount()));
    if (start.empty()) return {};
    if (start.starts_with("\xEF\xBB\xBF")) start.erase(0, 3);
    const size_t first = start.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "The file " + path + " holds only blanks.";
    if (start[first] == '<') return {};
    std::string shown = start.substr(first, 24);
    shown = shown.substr(0, shown.find_first_of("\r\n"));
    return "The file " + path + " is not XML: it begins with \"" + text::escapeControls(shown) + "\".";
}

// The first "[PATH]" of a description that names an XML file of the program's ("" where none).
std::string bracketedXmlFile(const std::string& description) {
    for (size_t open = description.find('['); open != std::string::npos; open = description.find('[', open + 1)) {
        const size_t close = description.find(']', open);
        if (close == std::string::npos) break;
        const std::string path = description.substr(open + 1, close - open - 1);
        if (path.starts_with("/") && text::iequals(fs::extension(path), "xml")) return path;
    }
    return {};
}

bool isMessage(const ComError& error, int message, const std::string& className) {
    return error.number() == messageErrorNumber(message) && error.source() == messageSource(className) &&
           error.description() == messageText(message);
}

}  // namespace

std::string whyNoApplicationData(const std::string& appDataFolder) {
    struct stat info {};
    const std::string level = nearestExistingLevel(appDataFolder, info);
    if (level.empty()) return "None of the levels of its path exists.";
    if (!S_ISDIR(info.st_mode)) return "What stands at " + level + " is " + fs::kindOf(info.st_mode) + ", not a folder.";
    if (level == appDataFolder) return {};
    return whyFolderRefusesFiles(level);
}

std::string Host::whyRefused(const ComError& error) const {
    try {
        if (style_ && isMessage(error, 22144, "Style")) {
            if (std::string why = whyFileNotWritable(style_->styleFilePath()); !why.empty()) return why;
            const auto styles = style_->Parent();
            const auto project = styles ? styles->ParentProject() : nullptr;
            return project ? whyProjectRefuses(*project) : std::string();
        }
        if (project_ && isMessage(error, 22059, "Styles")) {
            if (std::string why = whyProjectRefuses(*project_); !why.empty()) return why;
            const auto projects = project_->Parent();
            const auto dir = projects ? projects->ParentIsoDirectory() : nullptr;
            return dir ? whyFileNotWritable(dir->projectListPath()) : std::string();
        }
        if (!newFolder_.empty() && isMessage(error, 22059, "IsometricDirs"))
            return whyFileNotWritable(fs::join(newFolder_, "ProjectList.xml"));
        if (isMessage(error, 22047, "IsometricDirs")) return whyFileNotWritable(IsometricDirs::listFilePath());
        if (!newFolder_.empty() && isMessage(error, 22040, "IsometricDirs")) return whyNoFolderAt(newFolder_);
        const bool denied = error.number() == static_cast<int32_t>(RuntimeError::PermissionDenied);
        if (!newFolder_.empty() && denied) return whyNoFolderAt(newFolder_);
        // A copy locks the style it copies, and the lock is a file beside the style file.
        if (copySource_ && denied) {
            const std::string lock = copySource_->styleFilePath() + ".lock";
            if (error.description().find(lock) != std::string::npos)
                return "The copy takes the lock of the style it copies (" + lock + "), so that no change of " +
                       "that style runs meanwhile. " + whyFolderRefusesFiles(fs::parentFolder(lock));
        }
        // A file that cannot be parsed: the one the error names, else the directory list, which
        // the start-up's error names only by its file name.
        // Where the library already says what the file is ("[PATH] is empty"), nothing is added.
        if (const std::string named = bracketedXmlFile(error.description()); !named.empty())
            return error.description().find("[" + named + "] is ") == std::string::npos ? whyNoXml(named) : std::string();
        if (error.description().find("Error parsing IsoDirList.xml file") != std::string::npos) {
            const std::string list = IsometricDirs::listFilePath();
            if (std::string why = whyNoXml(list); !why.empty()) return why;
            return "The directory list is " + list + ".";
        }
    } catch (const std::exception&) {
        // The host's look at the paths is no reason to hide the library's own error.
    }
    return {};
}

}  // namespace kestrium::cli
