#include "kestrium/Style.h"

#include "catalogue/FileAccess.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/AlternativeTexts.h"
#include "kestrium/Check.h"
#include "kestrium/Controls.h"
#include "kestrium/DataFiles.h"
#include "kestrium/Drawing.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/IsometricDir.h"
#include "kestrium/MatList.h"
#include "kestrium/Project.h"
#include "kestrium/Projects.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/Styles.h"
#include "kestrium/Supplementary.h"
#include "kestrium/WeldList.h"
#include "kestrium/platform/Deadline.h"
#include "kestrium/platform/Environment.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileBatch.h"
#include "platform/files/FileLock.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "kestrium/platform/Xml.h"
#include "kestrium/platform/XmlWriter.h"
#include "repository/NameRoom.h"
#include "repository/StyleData.h"
#include "repository/StyleFolder.h"
#include "repository/StyleImporter.h"

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace kestrium {
namespace {

constexpr const char* kStyleClass = "Style";

// The root element of a style file, which keeps a blank ahead of the sections.
constexpr const char* kStyleRootElement = "STYLE";
constexpr std::string_view kBeforeSections = " ";

constexpr const char* kFontsObject = "Supplementary.Fonts";
constexpr const char* kStyleFontFileName = "Fontstd.fif";

// The change state once the style file holds the settings: the save part cleared.
int32_t savedState(int32_t state) {
    if (state == kSavePending) return kUnchanged;
    if (state == kExportAndSavePending) return kExportPending;
    return state;
}

// The first value of the catalogue's list for the attribute, "" when it has none.
std::string firstValidValue(const std::string& attributeId) {
    Variant min;
    Variant max;
    std::vector<std::string> values;
    globalCheck()->ValidValues(attributeId, min, max, values);
    return values.empty() ? std::string() : values.front();
}

}  // namespace

Style::Style() = default;
Style::~Style() = default;

const ClassInfo& Style::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Style>("Style", [](auto& c) {
        c.readOnly("AlternativeTexts", &Style::AlternativeTexts);
        c.readOnly("Drawing", &Style::Drawing);
        c.readOnly("DrawingFrame", &Style::DrawingFrame);
        c.readOnly("MaterialList", &Style::MaterialList);
        c.readOnly("Name", &Style::Name);
        c.readOnly("Path", &Style::Path);
        c.property("ExportBehaviour", &Style::ExportBehaviour, &Style::setExportBehaviour);
        c.readOnly("StyleState", &Style::StyleState);
        c.readOnly("StyleType", &Style::StyleType);
        c.readOnly("Supplementary", &Style::Supplementary);
        c.readOnly("WeldList", &Style::WeldList);
        c.method("ReadStyle", &Style::ReadStyle);
        c.method("WriteStyle", &Style::writeStyleByValue);
        c.method("Import", &Style::Import);
        c.readOnly("CanWrite", &Style::CanWrite);
        c.readOnly("CanExport", &Style::CanExport);
        c.method("MacroSubstitution", &Style::MacroSubstitution);
        c.method("ImportStyleFragment", &Style::ImportStyleFragment);
        c.method("ExportStyle", &Style::ExportStyle);
    });
    return info;
}

std::shared_ptr<Style> Style::self() { return std::static_pointer_cast<Style>(shared_from_this()); }

// ---- Sections ----

const StyleData& Style::tree() const {
    if (!data_) raiseRuntime(RuntimeError::ObjectNotSet);
    return *data_;
}

std::shared_ptr<kestrium::AlternativeTexts> Style::AlternativeTexts() const { return tree().AlternativeTexts(); }
std::shared_ptr<kestrium::Drawing> Style::Drawing() const { return tree().Drawing(); }
std::shared_ptr<kestrium::DrawingFrame> Style::DrawingFrame() const { return tree().DrawingFrame(); }
std::shared_ptr<FrameControls> Style::DrawingControls() const { return Drawing()->Controls(); }
std::shared_ptr<MatList> Style::MaterialList() const { return tree().MaterialList(); }
std::shared_ptr<kestrium::Supplementary> Style::Supplementary() const { return tree().Supplementary(); }
std::shared_ptr<kestrium::WeldList> Style::WeldList() const { return tree().WeldList(); }

std::string Style::StyleState() const {
    switch (globalCheck()->StyleState()) {
    case kUnchanged: return "Unchanged";
    case kSavePending: return "Save Pending";
    case kExportPending: return "Export Pending";
    case kExportAndSavePending: return "Export and Save Pending";
    default: return "";
    }
}

// Tested as a bit: a state that the file gave outside the four known ones still says whether the
// settings wait to be saved.
bool Style::SavePending() const { return (globalCheck()->StyleState() & kSavePending) != 0; }

// ---- Reading ----

void Style::ReadStyle() {
    const Deadline::Command command;  // one budget of waiting for the whole call
    interruptedChange_ = StyleFolder(*this).settleForReading();
    // Until this reading succeeds the tree is not the file's, and no save may write it over the
    // file (or make a file where there is none): a reading that fails leaves this set.
    readFailed_ = true;
    optionSwitchesOnSave_ = false;
    copiesOnSave_.clear();
    data_ = std::make_shared<StyleData>(self());
    auto check = globalCheck();
    check->setCurrentStyle(self());
    std::string unusable;
    FileStamp stamp;
    const xml::Document document = loadStyleFile(unusable, stamp);

    const bool validation = check->ValidationEnabled();
    check->setValidationEnabled(false);
    data_->SetAttributeMap(attributeMap_);
    data_->setFilePath(styleFilePath());
    // Whatever fails here is reported as the style file being unusable; validation stays off.
    if (!unusable.empty()) raiseMessage(22100, kStyleClass, unusable);
    try {
        readSections(document);
        addDefaultFontFile();
    } catch (const ComError& error) {
        // A catalogue that cannot be read says nothing of the style file.
        if (catalogueUnreadable(error)) throw;
        raiseMessage(22100, kStyleClass);
    }

    readStamp_ = stamp;
    readFailed_ = false;
    check->setStyleState(kUnchanged);
    exportBehaviour_.clear();
    styleType_.clear();
    readRootAttributes(document);
    check->setValidationEnabled(validation);
    check->setStylePath(Path());
}

std::string Style::whyNotAStyleFile(const std::string& path) {
    if (fs::folderExists(path)) return "is a folder, not a file";
    if (fs::fileSize(path) == uint64_t{0}) return "is empty";
    xml::Document document;
    xml::ParseError error;
    if (!document.load(path, &error)) {
        std::string why = "is not XML: " + error.reason;
        if (error.line > 0) why += ", line " + text::formatInteger(error.line);
        return why;
    }
    const xml::Element root = document.root();
    if (!root || root.name() != kStyleRootElement)
        return "is not a style file: its root element is " + std::string(root ? root.name() : "missing") + ", not " +
               kStyleRootElement;
    // The sections are read into a tree of their own, as ReadStyle reads them, with what the
    // reading sets in the catalogue's object put back after.
    auto check = globalCheck();
    struct Restored {
        std::shared_ptr<Check> check;
        std::shared_ptr<Style> current = check->CurrentStyle();
        int32_t state = check->StyleState();
        std::string stylePath = check->stylePath();
        bool validation = check->ValidationEnabled();
        ~Restored() {
            check->setCurrentStyle(current);
            check->setStyleState(state);
            check->setStylePath(stylePath);
            check->setValidationEnabled(validation);
        }
    } const restored{check};
    check->setCurrentStyle(self());
    check->setValidationEnabled(false);
    std::string why;
    try {
        const auto tree = std::make_shared<StyleData>(self());
        tree->SetAttributeMap(attributeMap_);
        tree->setFilePath(path);
        tree->ReadXML(root);
        tree->Drawing()->Controls()->completeReadingWithoutElement();
    } catch (const ComError& failure) {
        // A catalogue that cannot be read says nothing of the file.
        if (catalogueUnreadable(failure)) throw;
        why = "holds settings that cannot be read as a style's: " + failure.description();
    }
    return why;
}

// A missing style file raises 22100. The stamp of the bytes parsed (`stamp`) is what a later save
// compares the file with. A file that cannot be read or parsed, or holds a name that saving would refuse,
// gives an empty document and the reason, with the file and the place, in `unusable`.
xml::Document Style::loadStyleFile(std::string& unusable, FileStamp& stamp) {
    const std::string path = styleFilePath();
    xml::Document document;
    // The file is opened and read at once; only a failure asks whether it is there at all.
    xml::ParseError error;
    std::string bytes;
    bool read = document.load(path, &error, false, &bytes);
    if (!read && !StyleFileExists(Path(), name_)) {
        // A missing file may be one whose save was cut between removing it and renaming its new
        // content over it (or is between the two now): that content, where it waits, is what the
        // style holds.
        std::optional<std::string> waiting;
        try {
            if (!Path().empty() && fs::isSingleLevelName(name_)) waiting = StyleFolder(*this).readWaitingSave();
        } catch (const FileError& over) {  // over the reading's bound: unusable, as the style file would be
            unusable = "[" + path + "]" + kCrLf + over.description();
            return document;
        }
        if (waiting) {
            bytes = std::move(*waiting);
            read = document.loadFileBytes(bytes, &error);
        } else if (StyleFileExists(Path(), name_)) {
            read = document.load(path, &error, false, &bytes);  // put in place meanwhile
        } else if (Path().empty()) {
            raiseMessage(22100, kStyleClass, interruptedChange_);  // a style without a folder names no file
        } else {
            const auto other = fs::notAFile(path);
            std::string why = "[" + path + "]" + kCrLf +
                              (other ? "The style file is " + *other + ", not a file." : "The style file is missing.");
            if (!interruptedChange_.empty()) why += kCrLf + interruptedChange_;
            raiseMessage(22100, kStyleClass, why);
        }
    }
    if (!read) {
        unusable = "[" + path + "]" + kCrLf + error.reason;
        if (error.line > 0) unusable += ", line " + text::formatInteger(error.line);
        return document;
    }
    stamp = FileStamp::ofBytes(bytes);
    return document;
}

void Style::readSections(const xml::Document& document) {
    const xml::Element root = document.root();
    if (!root) raiseRuntime(RuntimeError::ObjectNotSet);
    data_->ReadXML(root);
    data_->Drawing()->Controls()->completeReadingWithoutElement();
}

// Every style names a font file: the generator's standard one in the font folder unless the
// style has its own.
void Style::addDefaultFontFile() {
    auto dataFiles = data_->Supplementary()->DataFiles();
    if (dataFiles->HasFile(kFontsObject)) return;
    dataFiles->SetFile(kFontsObject, fs::join(apartment().fontPath(), kStyleFontFileName));
}

// Each of these is skipped when it fails: a missing or unreadable StyleState leaves the state 0,
// and a missing behaviour or type takes the first value the catalogue lists for it.
void Style::readRootAttributes(const xml::Document& document) {
    const xml::Element root = document.root();
    auto check = globalCheck();
    tryStep([&] { check->setStyleState(readAttribute(root, "StyleState", ReadAs::Long).toLong()); });
    tryStep([&] { exportBehaviour_ = root.attributeText("ExportBehaviour"); });
    tryStep([&] { styleType_ = root.attributeText("StyleType"); });
    tryStep([&] {
        if (exportBehaviour_.empty()) exportBehaviour_ = firstValidValue("ExportBehaviour");
    });
    tryStep([&] {
        if (styleType_.empty()) styleType_ = firstValidValue("StyleType");
    });
}

// ---- Saving ----

void Style::WriteStyle(std::string& strStyleName) {
    const Deadline::Command command;  // one budget of waiting for the whole call
    if (!data_) raiseMessage(22101, kStyleClass);
    if (readFailed_)
        raiseMessage(22100, kStyleClass,
                     "The last reading of the style file [" + styleFilePath() +
                         "] failed, so the settings held are not the file's; nothing was saved: read the style again.");
    if (!strStyleName.empty() && strStyleName != name_) {
        if (!CanWrite()) raiseMessage(22144, kStyleClass);
        saveAsNewStyle(strStyleName);
        return;
    }
    if (const std::string why = nameLeavesNoRoom(); !why.empty()) raiseMessage(22144, kStyleClass, why);
    if (!mayWriteUnlessFolderRefuses()) raiseMessage(22144, kStyleClass);
    const std::string given = strStyleName;
    strStyleName = name_;
    // The state is cleared only once the file holds the settings, so a save that fails leaves the
    // style marked as unsaved.
    auto check = globalCheck();
    const int32_t state = savedState(check->StyleState());
    const std::string path = styleFilePath();
    // The lock is made in the style folder, so making it answers whether the folder can be
    // written, as CanWrite's probe file would; that refusal comes before anything else, the name
    // given back included. A user the system refuses the folder to is refused before the lock:
    // he could never take one a killed change of someone else's left.
    auto cannotWrite = [&] {
        strStyleName = given;
        raiseMessage(22144, kStyleClass);
    };
    if (!StyleFolder::mayWrite(fs::parentFolder(path))) cannotWrite();
    const FileLock lock(path, FileLock::kDefaultTimeout, cannotWrite);
    if (!lock.madeLockFile() && !check->CanWriteToFolder(fs::parentFolder(path))) cannotWrite();
    const std::string nothingSaved = "nothing was saved.";
    // The folder is settled and the file committed in the folders opened once.
    FileBatch batch(StyleFolder::batchNamesOf(*this));
    FileBatch::Recovery settled = StyleFolder(*this).settleForChange(22101, kStyleClass, nothingSaved);
    // The old file is read once, by the batch's plan, which also tells whether it changed.
    const std::string refused = std::string(nothingSaved)
                                    .append(kCrLf)
                                    .append(messageText(22101))
                                    .append(" since that change: read the style again and repeat the change.");
    readStamp_ = commitStyleFile(*this, path, state, batch, std::move(settled),
                                 [&](const ContentSum* old) { requireUnchangedSinceRead(path, 22101, refused, old); });
    check->setStyleState(state);
}

void Style::changeAsOne(const std::function<void()>& change) {
    const Deadline::Command command;  // one budget of waiting for the whole call
    std::optional<FileLock> lock;
    const std::string path = styleFilePath();
    // The change takes the lock within the command's budget, then reads: never beside another's
    // change. A folder this user may not write is the save's to tell, as it would without the lock.
    if (!path.empty() && NameRoom::takesLockFile(path) && fs::folderExists(Path()) && StyleFolder::mayWrite(Path())) {
        struct FolderRefuses {};
        try {
            lock.emplace(path, FileLock::kDefaultTimeout, [] { throw FolderRefuses{}; });
        } catch (const FolderRefuses&) {
        }
    }
    // Under the lock no one else's save comes between the reading and the save: a save that finds
    // the file other than read read it as it was before. A desktop's SMB mount shares one handle per
    // name among its openers, and one that opened the old file as a save through the same mount
    // renamed the new one over it hands the old bytes to every opening of the name while it is held.
    // The change is made again from a new reading (one by someone who ignores the lock is its base
    // then), a few times; the growing pause lets such an opener close. The refused try saved nothing.
    constexpr unsigned kTries = 6;
    for (unsigned attempt = 1;; ++attempt) {
        refusedAsChanged_ = false;
        try {
            change();
            return;
        } catch (const ComError&) {
            if (!lock || !refusedAsChanged_ || attempt == kTries ||
                !Deadline::pause(std::chrono::milliseconds(100 << attempt), path))
                throw;
        }
        fs::warn("The style file [" + path + "] read for this change was a copy from before another's last save, "
                 "which this machine's view of the share still showed; the change was made again on the file as "
                 "it is now.");
    }
}

// With nothing to copy alongside, the style file is replaced on its own (one staged file and its
// rename); the copies and the file otherwise go as one batch.
FileStamp Style::commitStyleFile(const Style& owner, const std::string& path, int32_t styleState, FileBatch& batch,
                                 BatchRecovery settled, std::function<void(const ContentSum* old)> unchanged) {
    // The stamp is the digest the writer takes of what it writes: the bytes are digested once.
    ContentSum written;
    batch.commitFile(path, [&](AtomicFile& file) { writeStyleText(file, styleState); }, &written, std::move(unchanged));
    saveWarnings_.clear();
    switchFileWarning_.clear();
    const bool copies = !copiesOnSave_.empty();
    if (copies) StyleFolder(owner).addCopies(batch, copiesOnSave_);
    // With copies, the option-switch file the save writes goes in the same batch: one commit, one
    // sync; without, it follows the file's own replacement.
    // A change refused or failed leaves the switch file still to be written by the next save.
    const bool switchesRequested = optionSwitchesOnSave_;
    if (copies && &owner == this) writeRequestedOptionSwitches(&batch);
    try {
        batch.commit(std::move(settled));
    } catch (...) {
        optionSwitchesOnSave_ = switchesRequested;
        throw;
    }
    saveWarnings_ = batch.warnings();
    if (!copies && &owner == this) writeRequestedOptionSwitches(nullptr);
    if (!switchFileWarning_.empty()) saveWarnings_.push_back(std::exchange(switchFileWarning_, {}));
    copiesOnSave_.clear();
    return FileStamp::of(written);
}

void Style::copyOnSave(CopyOnSave copy) {
    std::erase_if(copiesOnSave_, [&](const CopyOnSave& noted) { return noted.name == copy.name; });
    copiesOnSave_.push_back(std::move(copy));
}

bool Style::FileThere(const std::string& path) const {
    if (!Path().empty()) {
        const std::string wanted = fs::absolutePath(path);
        for (const CopyOnSave& copy : copiesOnSave_)
            if (fs::absolutePath(fs::join(Path(), copy.name)) == wanted) return true;
    }
    return fs::fileExists(path);
}

// The style file says whether an export is pending: a switch file that cannot be written with it is
// written by that export, so its failure is not the save's.
void Style::writeRequestedOptionSwitches(FileBatch* files) {
    if (!optionSwitchesOnSave_) return;
    optionSwitchesOnSave_ = false;
    try {
        if (!text::iequals(text::trim(exportBehaviour_), "NEVER EXPORT") && CanExport())
            files ? writeOptionSwitches(*files, OptionSwitches()) : WriteOptionSwitches(OptionSwitches());
    } catch (const ComError& error) {
        // The switch file is replaced whole or not at all. A style whose settings changed was
        // saved as still to be exported, and that export writes the file; one whose settings did
        // not change has the file its last export wrote. The user hears why it was not written.
        switchFileWarning_ = "The option-switch file was not written (" + error.description() +
                             "); the style's next export writes it.";
    }
}

void Style::requireUnchangedSinceRead(const std::string& path, int32_t message, const std::string& outcome,
                                      const ContentSum* old) const {
    if (readStamp_.sameContent(old ? FileStamp::of(*old) : FileStamp::ofFile(path))) return;
    refusedAsChanged_ = true;
    // What happened comes first; the rest says what the refusal left and how to go on.
    raiseComError(messageErrorNumber(message), messageSource(kStyleClass),
                  "The style file [" + path + "] was changed by someone else after it was read; " + outcome);
}

void Style::writeStyleText(AtomicFile& file, int32_t styleState) const {
    xml::XmlWriter out([&](std::string_view piece) { file.write(piece); });
    out.startElement(kStyleRootElement);
    data_->writeAttributes(out);
    out.attribute("StyleState", Variant(styleState));
    out.attribute("StyleType", std::string_view(styleType_));
    out.attribute("ExportBehaviour", std::string_view(exportBehaviour_));
    out.text(kBeforeSections);
    data_->writeContent(out);
    out.endElement();
    out.flush();
}

// The project gets a new style whose file is this style's file as last saved; the current
// settings then replace that file's content. The new style has never been exported, so its file
// says an export is pending. This style keeps its own change state: its own file is unchanged.
void Style::saveAsNewStyle(const std::string& newName) {
    auto parent = Parent();
    if (!parent) raiseRuntime(RuntimeError::ObjectNotSet);
    auto added = parent->Add(name_, newName, Path());
    data_->setFilePath(added->styleFilePath());
    {
        const FileLock lock(added->styleFilePath());
        const auto copies = copiesOnSave_;
        const auto names = StyleFolder::batchNamesOf(*added);
        FileBatch batch(names);
        commitStyleFile(*added, added->styleFilePath(), kExportPending, batch,
                        names ? FileBatch::recover(*names) : FileBatch::Recovery());
        // This style's own file names its copies still: its own next save brings them.
        copiesOnSave_ = copies;
    }
    parent->ReadStyleList();
}

// ---- Folders and write tests ----

void Style::SetName(const std::string& name) {
    if (name_.empty()) name_ = name;
}

bool Style::StyleFileExists(const std::string& folder, const std::string& name) {
    if (folder.empty() || !fs::isSingleLevelName(name)) return false;
    return fs::fileExists(fs::join(folder, name + ".xml"));
}

std::string Style::styleFilePath() const { return Path().empty() ? std::string() : fs::join(Path(), name_ + ".xml"); }

std::string Style::OutputBasePath() const { return fs::join(Path(), name_); }

bool Style::Initialise(const std::string& name, const std::string& projectFolder, const std::shared_ptr<Styles>& parent,
                       const std::shared_ptr<kestrium::AttributeMap>& attributeMap,
                       std::shared_ptr<const StyleImporter> importer) {
    folder_.SetPath(fs::isSingleLevelName(name) ? fs::join(projectFolder, name) : std::string());
    name_ = name;
    parent_ = parent;
    attributeMap_ = attributeMap;
    importer_ = std::move(importer);
    return true;
}

bool Style::CreateStyleFile(const std::string& sourceFolder, const std::string& sourceName) {
    const std::string source = fs::join(sourceFolder, (sourceName.empty() ? name_ : sourceName) + ".xml");
    bool done = false;
    try {
        done = folder_.CreateFolders();
        if (done) fs::copyFile(source, styleFilePath(), true);
    } catch (const ComError&) {
        done = false;  // every failure of the set-up is the one message below, which hosts know
    }
    if (!done) raiseMessage(22076, kStyleClass);
    return true;
}

// A style made before names were held to the room its files need is read as it is; a save under
// another name is its way out.
std::string Style::nameLeavesNoRoom() const {
    if (Path().empty()) return {};
    const NameRoom room = NameRoom::forStyle(Path());
    if (room.fits(name_)) return {};
    return room.tooLong(name_) + " Nothing was changed: rename the style (copy it, or save it, under a name of at most " +
           text::formatInteger(static_cast<int64_t>(room.longest())) + " bytes, then remove this one).";
}

bool Style::DeleteDir() const { return folder_.Delete(); }

bool Style::ClearOutputFolders() const {
    if (Path().empty()) return false;
    for (const std::string& name : StyleFolder::outputFolders()) {
        const std::string folder = fs::join(Path(), name);
        try {
            fs::deleteFolder(folder);
            fs::createFolder(folder);
        } catch (const ComError&) {
            return false;  // the interface answers False; the folders after it stay as they were
        }
    }
    return true;
}

bool Style::CanExport() const { return globalCheck()->CanWriteToFolder(fs::parentFolder(styleFilePath())); }

bool Style::CanWrite() const {
    // This asks whether the style folder can be written, which is all that CanExport asks: its
    // probe file is not made twice.
    return mayWriteUnlessFolderRefuses() && globalCheck()->CanWriteToFolder(fs::parentFolder(styleFilePath()));
}

bool Style::canWriteOrRaise() const {
    return mayWriteUnlessFolderRefuses() && fs::folderExists(Path()) && fs::canCreateFileIn(Path());
}

// What Check.CanWriteToFile asks of the style file short of the probe file in its folder, and the
// project's access rights.
bool Style::mayWriteUnlessFolderRefuses() const {
    if (!mayReplaceFile(styleFilePath())) return false;
    auto parent = Parent();
    auto project = parent ? parent->ParentProject() : nullptr;
    return project && Project::IsWriteAccess(project->AccessRights());
}

// ---- Macros ----

std::string Style::MacroSubstitution(const std::string& strIn) const {
    auto parent = Parent();
    auto project = parent ? parent->ParentProject() : nullptr;
    auto projects = project ? project->Parent() : nullptr;
    auto directory = projects ? projects->ParentIsoDirectory() : nullptr;
    if (!directory) raiseRuntime(RuntimeError::ObjectNotSet);
    // In turn, each macro's value asked for only where the text holds the macro: most texts hold
    // one macro or none, and the style is asked for its frame template's path on every reading.
    std::string result = strIn;
    auto substitute = [&result](std::string_view macro, const auto& value) {
        if (result.find(macro) != std::string::npos) result = text::replaceAll(result, macro, value());
    };
    substitute("$INSTALL$", [] { return env::componentFolder(); });
    substitute("$ISODIR$", [&] { return directory->Path(); });
    substitute("$PROJECT$", [&] { return project->Path(); });
    substitute("$STYLE$", [&] { return Path(); });
    return result;
}

std::shared_ptr<FileEntryList> Style::FileEntries(FileEntry::List kind) const {
    auto section = Supplementary();
    if (!section) return nullptr;
    if (kind == FileEntry::List::Data) return section->DataFiles();
    return section->ReportFiles();
}

// ---- Import hand-off ----

bool Style::Import(const std::string& StyleFile, const std::string& LogFile) { return hand(false, StyleFile, LogFile); }

bool Style::ImportStyleFragment(const std::string& StyleFragmentFile, const std::string& LogFile) {
    return hand(true, StyleFragmentFile, LogFile);
}

// The importer lies above the repository; the collection handed it to the style when it made it.
// Only a style made by hand, outside any collection, has none.
bool Style::hand(bool fragment, const std::string& file, const std::string& logFile) {
    if (!importer_) raiseRuntime(RuntimeError::ObjectNotSet);
    return importer_->ImportStyle(self(), fragment, file, logFile);
}

bool Style::MergeTemplateFragment(const std::string& fragmentFile) {
    return importer_ && importer_->MergeTemplateFragment(self(), fragmentFile);
}

}  // namespace kestrium
