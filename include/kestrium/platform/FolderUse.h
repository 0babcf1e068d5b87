// A folder that several processes use at once, and that one of them may take away when it ends as
// the last: each user holds a shared lock on the folder itself (a lock on the open folder, so no
// file is made for it) for as long as it uses the folder, and one that means to take away what it
// made there takes the lock alone, which it gets only while no one else holds it. The command-line
// host holds the application-data base so over its run, so that another host that ends meanwhile
// never takes the directory list or its folders away from under it (ProvisionalDirectoryList).
#pragma once

#include "kestrium/Export.h"

#include <memory>
#include <optional>
#include <string>

namespace kestrium {

class Descriptor;

class KESTRIUM_API FolderUse {
public:
    enum class Missing { Make, Leave };

    // Shares the folder, waiting while a process holds it alone. Make makes every missing level
    // first, and makes it again when it was taken away while this process waited; Leave uses only
    // a folder that is there. A folder that cannot be made or opened is used without a lock
    // (held() is false): the use is a courtesy to other processes, never a reason to fail.
    explicit FolderUse(const std::string& folder, Missing missing = Missing::Make);
    // The folder alone, when it is there and no other process uses it; nothing otherwise. Never
    // waits.
    static std::optional<FolderUse> alone(const std::string& folder);

    ~FolderUse();
    FolderUse(FolderUse&& other) noexcept;
    FolderUse& operator=(FolderUse&& other) noexcept;
    FolderUse(const FolderUse&) = delete;
    FolderUse& operator=(const FolderUse&) = delete;

    bool held() const { return fd_ != nullptr; }

private:
    FolderUse() = default;

    std::unique_ptr<Descriptor> fd_;  // the open folder that holds the lock
};

}  // namespace kestrium
