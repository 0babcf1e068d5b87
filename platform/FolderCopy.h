// A folder's tree copied into a folder the program made, through descriptors only: each level is
// opened from the one above without following a link, so nothing a link leads to is ever read, and
// a link is copied as the link it is. Special files (FIFOs, sockets, devices) have nothing to copy.
// The copy is durable once copyTree returns: every file is synced as it is written and every
// folder once, after its entries are made; the caller syncs the folder that holds the copy.
#pragma once

#include "platform/FolderHandle.h"

#include <functional>
#include <string>

namespace kestrium {

class FolderCopy {
public:
    // Whether the entry at `relative` (levels separated by "/") is left out.
    using Skip = std::function<bool(const std::string& relative)>;

    // Copies what `from` holds into `to`, an empty folder; raises the file error of the first step
    // that fails, with its path.
    static void copyTree(const FolderHandle& from, const FolderHandle& to, const Skip& skip);
    // Copies the file `name` of `from` into `to` as `as` (never over a file), with its bits; raises.
    static void copyFile(const FolderHandle& from, const std::string& name, const FolderHandle& to, const std::string& as);
    // Removes `name` in `parent` with everything in it, never through a link; raises.
    static void removeTree(const FolderHandle& parent, const std::string& name);

private:
    static void copyLevel(const FolderHandle& from, const FolderHandle& to, const Skip& skip, const std::string& below);
};

}  // namespace kestrium
