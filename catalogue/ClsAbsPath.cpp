#include "kestrium/catalogue/ClsAbsPath.h"

#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

// A "." or ".." level would let a path text name a folder outside the one it seems to name, and
// two texts for one folder would defeat the comparison by text.
bool hasRelativeLevel(std::string_view path) {
    for (const std::string& level : text::split(path, "/"))
        if (level == "." || level == "..") return true;
    return false;
}

}  // namespace

bool ClsAbsPath::Exists() const { return FolderExists(path_); }

bool ClsAbsPath::FolderExists(const std::string& folder) { return fs::folderExists(folder); }

// A control character in a folder would reach the generator's line files with the folder's path
// (the file list names files by their full paths) and could break a line there.
bool ClsAbsPath::IsValid() const {
    if (path_.size() < 2 || path_.front() != fs::kSeparator) return false;
    if (hasRelativeLevel(path_) || text::holdsControlCharacter(path_)) return false;
    const size_t last = path_.rfind(fs::kSeparator);
    if (last == 0) return true;
    return FolderExists(path_.substr(0, last));
}

bool ClsAbsPath::CreateFolders() const {
    if (path_.empty() || path_.front() != fs::kSeparator) return false;
    fs::createFolders(path_);
    return true;
}

bool ClsAbsPath::Delete() const { return DeleteFolder(path_); }

bool ClsAbsPath::DeleteFolder(const std::string& folder) {
    if (folder.empty()) return false;
    try {
        fs::deleteFolder(folder, true);
        return true;
    } catch (const ComError&) {
        // The interface answers False; its callers say which folder is still there.
        return false;
    }
}

bool ClsAbsPath::SetPath(std::string_view path) {
    path_ = Normalise(path);
    if (IsValid()) return true;
    path_.clear();
    return false;
}

// Blanks trimmed, Windows separators turned into "/", runs of separators made one, and every
// trailing separator removed (so "/" alone becomes "", which is not valid).
std::string ClsAbsPath::Normalise(std::string_view path) {
    const std::string trimmed = text::trim(path);
    std::string normal;
    normal.reserve(trimmed.size());
    for (char c : trimmed) {
        if (c == '\\') c = fs::kSeparator;
        if (c == fs::kSeparator && !normal.empty() && normal.back() == fs::kSeparator) continue;
        normal += c;
    }
    while (!normal.empty() && normal.back() == fs::kSeparator) normal.pop_back();
    return normal;
}

}  // namespace kestrium
