// One project of an isometric directory: its folder below the directory folder, its data file
// (the project name followed by "_Data.xml" in that folder), its styles and its attribute map.
//
// The data file holds the project's application list with each application's own data, two free
// XML blocks that the cut-list export reads (WeldGaps and ElbowConversion), and the access
// record: write or read-only, who locked the project, and the digest of the project password.
// The file is read once when the project is built and kept as a document for the project's life;
// every change made through the project writes the whole document back, as long as the project
// is writable.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/ClsAbsPath.h"
#include "kestrium/platform/Dispatch.h"
#include "kestrium/platform/Xml.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class AttributeMap;
class Projects;
class StyleImporter;
class Styles;

class KESTRIUM_API Project : public Dispatch {
public:
    // Creates the styles, an empty attribute map, an empty folder value and an empty document.
    Project();
    // Releases the styles' back references.
    ~Project() override;

    const ClassInfo& classInfo() const override;

    const std::string& Name() const { return name_; }
    // The project folder.
    const std::string& Path() const { return folder_.Path(); }
    // The Source of the application list; "" when missing.
    std::string Source() const;
    // The application names joined by ";".
    std::string AppList() const;
    int32_t AppCount() const;
    // The free XML content of the WeldGaps and ElbowConversion elements. Setting one writes the
    // data file and marks the current style's change state 3; content that is not well-formed
    // leaves the element as it was.
    std::string WeldGaps() const;
    void setWeldGaps(const std::string& value);
    std::string ElbowConversion() const;
    void setElbowConversion(const std::string& value);
    std::shared_ptr<kestrium::AttributeMap> AttributeMap() const { return attributeMap_; }
    std::shared_ptr<kestrium::Styles> Styles() const { return styles_; }

    // Sets the Source of the application list and writes the data file.
    void SetSource(const std::string& newSource);
    // Appends an application unless one of that exact name exists, and writes the data file.
    // Errors are ignored.
    void AddApp(const std::string& newApp);
    // Applications are counted from 0; an index outside the list selects none: getters give "",
    // setters False.
    std::string GetApp(int32_t index) const;
    std::string GetAppData(int32_t index) const;
    // The application's AppSpecificData element written out with everything in it.
    std::string GetAppXMLData(int32_t index) const;
    // The setters create AppSpecificData when missing and write the data file. Their result is
    // True only when the change was made and written: a read-only project, or a failed save,
    // keeps the change in memory and answers False.
    bool SetAppXMLData(int32_t index, const std::string& AppData);
    bool SetAppData(int32_t index, const std::string& AppData);
    bool SetAppAttribute(int32_t index, const std::string& AppAttribute, const std::string& AttVal);
    std::string GetAppAttribute(int32_t index, const std::string& AppAttribute) const;
    // The index of the first application whose name matches, blanks around and letter case
    // aside; -1 when there is none.
    int32_t GetAppIndex(const std::string& Name) const;
    // Saves the data document when the project is writable; False otherwise or when the save
    // fails. Never raises.
    bool WriteProjectDataXML();

    // Access rights: "Write" or "ReadOnly" as stored, and "ReadOnly" whenever the data file
    // cannot be written.
    std::string AccessRights() const;
    std::string LockedBy() const;
    // Locking and unlocking need the project password; the first password given to a project
    // without one becomes its password. Both save the data file whatever the access rights, and
    // answer False for a wrong password or a failed save.
    bool SetReadAccess(const std::string& strPassword);
    bool SetWriteAccess(const std::string& strPassword);
    // Replaces the password (a new one of blanks only removes it) and saves the data file. A wrong
    // old password, or a save that fails, answers False and leaves the password as it was.
    bool ChangePassword(const std::string& strOldPassword, const std::string& strNewPassword);
    // The style list may be changed: the project is writable and so is its directory's list file.
    bool ChangeStyleList() const;

    // Internal.
    void SetName(const std::string& name);
    static bool IsWriteAccess(const std::string& accessRights);
    std::shared_ptr<kestrium::Projects> Parent() const { return parent_.lock(); }
    const ClsAbsPath& AbsPath() const { return folder_; }
    void setAbsPath(const ClsAbsPath& folder) { folder_ = folder; }
    bool DirExists() const { return folder_.Exists(); }
    // Creates every missing level of the project folder; 22050 when that cannot be done.
    bool SetupDir();
    bool IsSameProject(const Project& other) const;
    // Sets the folder (the directory path with its separator, then the folder name), the name and
    // the parent, reads the data file and the style list; the styles receive the importer. The styles come from `listEntry`, the
    // project's entry of a list already read, when one is given (an empty handle: none), else from
    // the list file. A folder name or project name that is not a single folder level (or holds a
    // control character), a project name whose data file name would be too long for the file
    // system, or a folder path that is not valid, raises 22051. A new data file is not written yet
    // (writePendingData).
    bool Initialise(const std::string& parentPath, const std::string& folderName, const std::string& name,
                    const std::shared_ptr<kestrium::Projects>& parent, std::shared_ptr<const StyleImporter> importer,
                    const xml::Element* listEntry = nullptr);
    bool DeleteDir() const { return folder_.Delete(); }
    static std::string GetAttributeValue(const xml::Element& node, const std::string& attributeName,
                                         const std::string& defaultValue);

    const std::string& dataFilePath() const { return dataFilePath_; }
    // A new project's data file is made in memory when the project is read; it is written here,
    // once whoever created the project knows that it stays (it is listed, the start-up has
    // succeeded), under the data file's lock and only while the directory's list still names the
    // project: a removal under way takes the project out of the list under that lock. Nothing
    // happens when there is nothing to write, or when the folder has gone.
    void writePendingData();
    // The same for a copy that is not listed yet, which is listed only once its data file is
    // there: a write that fails raises its file error (the file and why).
    void writePendingDataOrRaise();

private:
    class DataFileChange;
    void reloadDataDocument();
    xml::Element GetAppNode(int32_t index) const;
    xml::Element appSpecificData(int32_t index);
    xml::Element firstElement(const char* name) const;
    void ReadProjectData();
    void seedNewProject();
    void CreateProjectDataNodes();
    static std::string GetInnerXML(const xml::Element& node);
    // Replaces the node's content with the parsed text, without writing; False when the text is
    // not well-formed.
    static bool replaceInnerXML(const xml::Element& node, const std::string& xmlText);
    bool SetInnerXML(const xml::Element& node, const std::string& xmlText);
    void setFreeXml(const char* elementName, const std::string& value);
    bool CheckPassword(const std::string& password);
    // Changes the password in the document only.
    bool changePasswordInDocument(const std::string& oldPassword, const std::string& newPassword);
    // Saves the document whatever the access rights; False when the save fails.
    bool saveDataDocument();

    std::string name_;
    ClsAbsPath folder_;
    std::weak_ptr<kestrium::Projects> parent_;
    std::string dataFilePath_;
    xml::Document dataDocument_;
    bool seeding_ = false;      // a new data file is being made: saves are held back
    bool seedPending_ = false;  // the new data file is not written yet
    // The data file could be neither read nor set aside as the bad-data copy: replacing it would
    // lose it, so no write does until it can be read again.
    bool dataFileHeld_ = false;
    std::shared_ptr<kestrium::Styles> styles_;
    std::shared_ptr<kestrium::AttributeMap> attributeMap_;
};

}  // namespace kestrium
