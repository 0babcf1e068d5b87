// The isometric directories known on the machine, kept in IsoDirList.xml in the application-data
// folder: the root TALVORIN-ISODIRLIST holds one ISODIR element per directory with the child
// elements NAME and PATH. The start-up reads the list once; each later addition or removal
// changes the file at once.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/Dispatch.h"
#include "kestrium/platform/KeyedList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

namespace xml {
class Document;
}
class IsometricDir;
class StyleImporter;

class KESTRIUM_API IsometricDirs : public Dispatch {
public:
    // Every directory hands the importer on, down to each style.
    explicit IsometricDirs(std::shared_ptr<const StyleImporter> importer);

    const ClassInfo& classInfo() const override;

    // The members in list order.
    std::vector<std::shared_ptr<IsometricDir>> NewEnum() const;
    // Adds the directory at `strPath` (created with every missing level when it does not exist)
    // under `strName`, or under the normalised path when `strName` is "". The same name and path
    // as a member give that member.
    std::shared_ptr<IsometricDir> Add(const std::string& strPath, const std::string& strName = {});
    // Removes the directory by name or 1-based position, with its list entry and its folder. A list
    // that cannot be read or written keeps the folder and raises: 22044 with the reason by name
    // (the member is taken out all the same), the list's own error by position. A folder that
    // cannot be deleted stays without a word: the caller finds it there.
    void Remove(const Variant& varIndex);
    int32_t Count() const { return static_cast<int32_t>(members_.count()); }
    // The directory by name (any letter case) or 1-based position; 22031 when there is none.
    std::shared_ptr<IsometricDir> Item(const Variant& varIndex) const;
    // IsoDirList.xml can be written.
    bool ChangeIsoDirList() const;

    // Internal: reads the directory list and builds every directory listed in it.
    void ReadIsoDirList();
    void AddIsoDir(const std::shared_ptr<IsometricDir>& dir);
    void WriteIsoDirEntry(const std::shared_ptr<IsometricDir>& dir);
    bool RemoveIsoDirEntry(const std::shared_ptr<IsometricDir>& dir);
    bool IsValidIsoDirEntry(const std::string& path, const std::string& name) const;
    static void CreateProjectListFile(const std::string& path);

    // The list in the apartment's application-data folder, and the list in a given one.
    static std::string listFilePath();
    static std::string listFileIn(const std::string& applicationDataFolder);

private:
    std::shared_ptr<IsometricDir> addFor(const std::string& strPath, const std::string& strName);
    void removeMember(const std::shared_ptr<IsometricDir>& dir);
    // Makes the list where there is none yet and reads it (or the list another host made meanwhile).
    xml::Document createListFile() const;

    KeyedList<std::shared_ptr<IsometricDir>> members_;
    std::shared_ptr<const StyleImporter> importer_;
};

}  // namespace kestrium
