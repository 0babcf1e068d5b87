// The drawing styles of one project, listed as the STYLE entries (attribute Name) below the
// project's PROJECT entry in the isometric directory's ProjectList.xml. Each style has its own
// folder below the project folder, named after the style. Adding, copying and removing a style
// changes its folder and its list entry at once; the members are rebuilt from the list only when
// the list is read.
//
// Names compare three ways: member keys and the duplicate test of new names ignore case; a name
// given to Item or Remove must equal a member's name exactly (and its style file must exist); the
// list entries are matched exactly.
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
class Element;
}
class AttributeMap;
class Project;
class Style;
class StyleImporter;

class KESTRIUM_API Styles : public Dispatch {
public:
    const ClassInfo& classInfo() const override;

    std::shared_ptr<Project> ParentProject() const { return parent_.lock(); }
    // The members in position order.
    std::vector<std::shared_ptr<Style>> NewEnum() const;
    // Creates the style `strNewName` (`strName` when that is "") from the style file
    // strStylePath/strName.xml: its folder, its style file and its list entry. 22059 (bare) when
    // the project or its list may not be changed; 22074 for a reserved name, 22070 for the name of
    // an existing style in any case, 22076 for a name that is not a single folder level or when
    // the folder or file cannot be set up; 22057 when the list file cannot be parsed.
    std::shared_ptr<Style> Add(const std::string& strName, const std::string& strNewName,
                               const std::string& strStylePath = {});
    // Copies a style (of this or another project) with its folder as `newStyleName` (the existing
    // name when "", which the caller's variable then receives), renames the copied style file and
    // recreates the copy's output folders. The source is copied under its lock, once an interrupted
    // change of its folder is finished (22076 with the journal's path and why when its journal
    // cannot be acted on), without its journal, lock file or temporaries. Errors as Add; a folder
    // of the new name that exists already is refused with 22076 rather than merged into. Links are
    // copied as links; special files are left out, and said in CopyWarnings().
    std::shared_ptr<Style> Copy(const std::shared_ptr<Style>& existingStyle, std::string& newStyleName);
    // What the last Copy left out, and whether it may not survive a power cut (a file system
    // that offers no folder sync), one sentence each.
    const std::vector<std::string>& CopyWarnings() const { return copyWarnings_; }
    // Removes the style by 1-based position or exact name, with its list entry and its folder.
    // 22059 as Add; 22030 when nothing is chosen; 22075 with the reason (after the member is
    // removed, the folder kept) when the list cannot be read or its entry removed. A folder that
    // cannot be deleted stays without a word, as for the other collections: the caller finds it.
    void Remove(const Variant& varIndex);
    int32_t Count() const { return static_cast<int32_t>(members_.count()); }
    // The style by 1-based position or exact name; 22031 when there is none.
    std::shared_ptr<Style> Item(const Variant& varIndex) const;

    // Internal.
    // The project, its directory's list file, and the map and the importer every style receives.
    void Initialise(const std::shared_ptr<Project>& project, std::string listFilePath,
                    std::shared_ptr<kestrium::AttributeMap> attributeMap, std::shared_ptr<const StyleImporter> importer);
    void SetParentProject(const std::shared_ptr<Project>& project) { parent_ = project; }
    // Rebuilds the members from the STYLE entries of the first PROJECT entry of the project's
    // name; a list file that cannot be loaded gives no members. Two entries whose names differ
    // only in case raise the keyed list's error.
    void ReadStyleList();
    // Rebuilds the members from the STYLE entries of a PROJECT entry of a list already read (the
    // start-up reads each list once for all its projects); no entry gives no members.
    void ReadStyleList(const xml::Element& projectEntry);
    // Releases the members, the parent and the attribute map when the project ends.
    void ClearStyles();
    void ValidateNewStyleName(const std::string& name) const;
    bool StyleNameExists(const std::string& name) const;
    // Appends a STYLE entry to every PROJECT entry of the project's name.
    void WriteStyleEntry(const std::string& name) const;
    // Removes the first STYLE entry of that name below a PROJECT entry of the project's name.
    void RemoveStyleEntry(const std::string& name) const;

    const std::string& listFilePath() const { return listFilePath_; }

private:
    std::shared_ptr<Project> writableProject() const;
    std::shared_ptr<Style> newStyle(const std::string& name);
    std::string projectFolder() const;
    std::string projectName() const;
    // The position of the member a host's index chooses, 0 for none.
    size_t chosenPosition(const Variant& varIndex) const;
    std::shared_ptr<Style> copyByValue(std::shared_ptr<Style> existingStyle, std::string newStyleName);
    void undoAdd(const std::shared_ptr<Style>& style, bool folderExisted, bool fileExisted);

    KeyedList<std::shared_ptr<Style>> members_;
    std::weak_ptr<Project> parent_;
    std::string listFilePath_;
    std::shared_ptr<kestrium::AttributeMap> attributeMap_;
    std::shared_ptr<const StyleImporter> importer_;
    std::vector<std::string> copyWarnings_;
};

}  // namespace kestrium
