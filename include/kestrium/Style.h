// One drawing style of a project: a folder below the project folder named after the style, which
// holds the style file (the style name followed by ".xml") and the generator files an export
// writes. A style carries no settings until ReadStyle builds a fresh settings tree from the style
// file; WriteStyle saves the tree back.
//
// The style file: the root STYLE with the attributes StyleState (the change state), StyleType and
// ExportBehaviour, one blank, then the sections DRAWING-FRAME, ALTERNATIVE-TEXTS, DRAWING,
// MATERIAL-LIST, WELD-LIST and SUPPLEMENTARY, written in this order and read in any order.
//
// The change state, the validation switch and the current style are kept once per apartment by
// the object model's Check: reading a style makes it the current style, and StyleState reports
// that one state whichever style is asked.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/OwningStyle.h"
#include "kestrium/catalogue/ClsAbsPath.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/platform/Dispatch.h"
#include "kestrium/platform/FileStamp.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

class AlternativeTexts;
class AtomicFile;
class AttributeMap;
class Drawing;
class DrawingFrame;
class ExportLines;
class FileBatch;
struct BatchRecovery;
class MatList;
class Project;
class StyleData;
class StyleImporter;
class Styles;
class Supplementary;
class WeldList;

namespace xml {
class Document;
}

class KESTRIUM_API Style : public Dispatch, public OwningStyle {
public:
    Style();
    ~Style() override;

    const ClassInfo& classInfo() const override;

    // The sections of the current settings tree; the runtime's error 91 before the first reading.
    std::shared_ptr<kestrium::AlternativeTexts> AlternativeTexts() const;
    std::shared_ptr<kestrium::Drawing> Drawing() const;
    std::shared_ptr<kestrium::DrawingFrame> DrawingFrame() const override;
    std::shared_ptr<MatList> MaterialList() const;
    const std::string& Name() const { return name_; }
    // The style folder; "" for a style whose name or project folder cannot give one.
    const std::string& Path() const { return folder_.Path(); }
    // Stored as given: no validation, and the change state stays as it is.
    const std::string& ExportBehaviour() const { return exportBehaviour_; }
    void setExportBehaviour(const std::string& value) { exportBehaviour_ = value; }
    // The apartment's change state as text: "Unchanged", "Save Pending", "Export Pending",
    // "Export and Save Pending", or "" for any other value.
    std::string StyleState() const;
    const std::string& StyleType() const { return styleType_; }
    std::shared_ptr<kestrium::Supplementary> Supplementary() const;
    std::shared_ptr<kestrium::WeldList> WeldList() const;

    // Builds a fresh settings tree and fills it from the style file, with validation off. A
    // missing style file raises 22100 before the validation switch is touched; a file that does
    // not parse, or holds an element or attribute name that could not be saved again, raises 22100
    // naming the file, the name and the line; a section that fails raises 22100 and leaves
    // validation off. After a reading that fails the style cannot be saved (22100) nor exported
    // until a reading succeeds: its tree is not the file's. Before it reads, it finishes an
    // interrupted change of the style folder where it can (InterruptedChange).
    void ReadStyle();
    // What the last reading found of an interrupted change in the style folder (a save or an
    // export that a kill cut short): "" when nothing waits; otherwise a sentence with the journal's
    // path, saying that someone who may write the folder must finish it, or that its journal
    // cannot be acted on and why. Until then the generator files may be a mix of old and new.
    const std::string& InterruptedChange() const { return interruptedChange_; }
    // Saves the settings tree to the style file; "" or the style's own name saves this style (and
    // the caller's variable receives the name), another name saves the settings as a new style of
    // the project. 22101 before the first reading, 22144 without write access. The save runs under
    // the style file's lock; when the file no longer holds what was read (someone else saved the
    // style meanwhile) it raises 22101, saying first that the named file was changed by someone
    // else and nothing was saved, then asking to read the style again; it writes nothing. The save
    // part of the change state is cleared once the file is written. After an import the save of
    // the style's own file also writes its option-switch file (below).
    void WriteStyle(std::string& strStyleName);
    // Hands an import of the generator's style files, or the merge of a style fragment, to the
    // importer; marks the change state 3 whatever the importer answers. The runtime's error 91
    // for a style made by hand without an importer (a collection always hands one on).
    bool Import(const std::string& StyleFile, const std::string& LogFile);
    // The style file and folder can be written and the project grants write access.
    bool CanWrite() const;
    // Internal: CanWrite, but a look into the folder that fails (an I/O error) is raised, never
    // taken for a folder that cannot be written.
    bool canWriteOrRaise() const;
    // The style folder exists and a file can be created in it.
    bool CanExport() const;
    // Replaces "$INSTALL$", "$ISODIR$", "$PROJECT$" and "$STYLE$" (exact case), in this order; 91
    // for a style without a collection, project or isometric directory.
    std::string MacroSubstitution(const std::string& strIn) const override;
    // The data or report files of the current supplementary section (none before a reading).
    std::shared_ptr<FileEntryList> FileEntries(FileEntry::List kind) const override;
    bool ImportStyleFragment(const std::string& StyleFragmentFile, const std::string& LogFile);
    // Writes the generator files of the style next to the style file when an export is wanted
    // (ExportWanted) and then clears the export part of the change state. 22101 before the first
    // reading; every failure, a style folder that cannot be written among them, is raised as 22140
    // with the export context.
    void ExportStyle();
    // ExportStyle, and, when it cleared a pending export, the record of it in the style file (a
    // save with `behaviour` as the export behaviour), under one holding of the style's lock, so
    // that no save of someone else comes between the generator files and the record. False when
    // nothing was recorded (no export was pending, or the style file cannot be written). A record
    // that fails raises its error, saying first that the generator files were written.
    bool ExportStyleAndRecord(const std::string& behaviour);
    // What the change state says: the settings hold changes that the style file does not (a save
    // is pending), and the generator files do not hold the settings (an export is pending, as
    // ExportWanted reads it).
    bool SavePending() const;
    bool ExportPending() const;

    // A generator file that an export wrote: its name in the style folder and its size in bytes.
    struct ExportedFile {
        std::string name;
        uint64_t bytes = 0;
        bool operator==(const ExportedFile&) const = default;
    };
    // The files the last ExportStyle wrote, in the order it wrote them: none before an export,
    // after one that was not wanted, or after one that failed. A step that had nothing to write
    // deletes its old file and is not listed.
    const std::vector<ExportedFile>& ExportedFiles() const { return exported_; }
    // What the last ExportStyle did not do as the settings asked, each a sentence for the user,
    // while the export itself succeeded: a font looked up when the font file could not be read,
    // whose number was written as 0, a report file the file list leaves out because its folder
    // is missing, or a name of its own it could not tidy away once its files were in place (the
    // next change of the style folder does). None before an export, after one that was not
    // wanted, or after one that failed.
    const std::vector<std::string>& ExportWarnings() const { return exportWarnings_; }
    // What the last save of the style file did not finish as it should although the file was
    // saved, each a sentence for the user: a working file of its own it could not remove, a folder
    // it could not sync, a file someone else put in place of one the save brought.
    const std::vector<std::string>& SaveWarnings() const { return saveWarnings_; }

    // Which of the optional generator files the last export wrote; the file list names only those.
    struct WrittenFiles {
        bool materialList = false;
        bool weldingDefinition = false;
        bool positionedText = false;
        bool alternativeText = false;
        bool titleBlock = false;
        bool specialInstruments = false;
    };

    // Internal.
    // One change of the style as one command of a host makes it, so that commands side by side
    // each take effect in some order: `change` reads the style (ReadStyle), changes it and saves
    // it (or exports it) under one holding of the style's lock, which the reading's settling of an
    // interrupted change, the save and the export then take again, nested. No one else's save
    // comes between this reading and this save, so the save is never refused for another's
    // change, as a save from a reading held across someone's change still is. A save that finds the
    // file other than this reading read it (a client that handed out the bytes the name held before)
    // is made again, `change` and all, from a new reading, a few times within the command's budget,
    // before its refusal is told, with a warning. Where the reading can have no lock (no style
    // folder, one this user may not write or that refuses the lock, a name that leaves it no room),
    // `change` runs without one and its save refuses as it would.
    // Nothing under this lock takes a list's lock: wherever both are held, the list's comes first.
    void changeAsOne(const std::function<void()>& change);
    std::shared_ptr<Styles> Parent() const { return parent_.lock(); }
    // A file that the style's next save copies into the style folder together with the style file,
    // committed as one (the frame template an import took from a legacy style's folder): the style
    // names it already, and it lands as that save commits. No descriptor is held meanwhile: the
    // save opens the folder and the file again (beneath the folder, no link followed, a regular
    // file with one link) and copies the file only while it holds the bytes the import judged.
    // The file is known by what it holds: the device and inode numbers a mount hands out change
    // with a remount, a copy of the folder or a FUSE node's life, and say nothing of its bytes.
    struct CopyOnSave {
        std::string name;          // its name in the style folder
        std::string sourceFolder;  // the real path of the folder it is copied from
        std::string relative;      // its path below that folder
        std::string content;       // what it held when the import judged it: its size and a
                                   // checksum of its bytes, "<size>:<checksum>"
        unsigned mode = 0;   // the copy's permission bits
        uint64_t limit = 0;  // the most bytes it may hold
    };
    // A copy of the same name replaces the one noted before. Reading the style again drops them.
    void copyOnSave(CopyOnSave copy);
    const std::vector<CopyOnSave>& copiesOnSave() const { return copiesOnSave_; }
    // A regular file is at the path (as MacroSubstitution expands a setting), or the style's next
    // save copies one there.
    bool FileThere(const std::string& path) const override;
    // The names of the generator files an export writes in the style folder.
    std::vector<std::string> GeneratorFileNames() const;
    const ClsAbsPath& AbsPath() const { return folder_; }
    void setAbsPath(const ClsAbsPath& folder) { folder_ = folder; }
    // Sets the name only while it is still "".
    void SetName(const std::string& name);
    // Whether folder/name.xml exists; False for a name that is not a single folder level.
    static bool StyleFileExists(const std::string& folder, const std::string& name);
    // The folder becomes the project folder joined with the name; a name that is not a single
    // folder level (it would lead out of the project folder) leaves the folder "". The importer is
    // the one the collection was handed, to which Import, ImportStyleFragment and the template
    // merge go. Always True.
    bool Initialise(const std::string& name, const std::string& projectFolder, const std::shared_ptr<Styles>& parent,
                    const std::shared_ptr<kestrium::AttributeMap>& attributeMap,
                    std::shared_ptr<const StyleImporter> importer);
    // Why the file at `path` cannot be this style's file, as a phrase after its path ("is empty"):
    // a folder, an empty file, one that is not XML or not a style's (its root is not STYLE), or one
    // whose sections cannot be read as ReadStyle reads them; "" where it can. The catalogue's current
    // style, the change state and the validation switch are left as they were. A file that is not
    // there is the caller's to tell.
    std::string whyNotAStyleFile(const std::string& path);
    // Creates the style folder and copies sourceFolder/sourceName.xml (this style's name when
    // sourceName is "") into it as the style file; any failure raises 22076.
    bool CreateStyleFile(const std::string& sourceFolder, const std::string& sourceName);
    // Deletes the style folder with everything in it; False when that cannot be done.
    bool DeleteDir() const;
    // Deletes and recreates Messages, Reports and Drawings, in this order; the first failure
    // gives False and leaves the rest as they were.
    bool ClearOutputFolders() const;
    // The style folder joined with the style name: every exported file is this plus its extension.
    std::string OutputBasePath() const;
    // The style file; "" while the style has no folder.
    std::string styleFilePath() const;
    const std::shared_ptr<kestrium::AttributeMap>& attributeMap() const { return attributeMap_; }
    // The settings tree of the last reading; no object before it.
    const std::shared_ptr<StyleData>& settings() const { return data_; }
    // The drawing controls as the drawing frame reaches them; 91 before the first reading.
    std::shared_ptr<FrameControls> DrawingControls() const override;
    // The drawing frame's merge of the fragment beside its template, handed to the importer;
    // false also for a style made without one.
    bool MergeTemplateFragment(const std::string& fragmentFile) override;

    // Export (StyleExport.cpp).
    // "ALWAYS EXPORT" exports whatever the change state; any other behaviour but "NEVER EXPORT"
    // exports when an export is pending (trimmed, any letter case).
    bool ExportWanted() const;
    const WrittenFiles& writtenFiles() const { return written_; }
    // The style folder's journal: there only while a change of several of its files runs, or
    // after one that a kill cut short.
    std::string journalPath() const;
    // The option-switch file: the five sections' switches, the fixed switches and the override
    // file. Raises what fails, without the export's trap (the importer calls it directly).
    void ExportOPL();
    // The switches ExportOPL writes, and the writing of such an array as the option-switch file.
    SwitchArray OptionSwitches();
    void WriteOptionSwitches(const SwitchArray& switches);
    // The importer's request: the next save of this style's own file, once the file holds the
    // imported settings, writes the option-switch file too (where an export would write it), so
    // that the generator never reads switches that the style file does not hold. A failed or
    // unsaved import writes nothing; reading the style again drops the request. The saved file
    // says an export is pending either way.
    void writeOptionSwitchesOnSave() { optionSwitchesOnSave_ = true; }
    // Switches 3, 33, 36, 37, 56, 57, 58, 69, 90, 91, 113 to 0 and 138 to 1000, then the style's
    // override file, if it names one; that entry is switched off. Never raises.
    void ApplyOptionSwitchOverride(SwitchArray& switches);
    void ExportDDF();
    void ExportALT();
    void ExportPOS();
    void ExportMLD();
    void ExportWDF();
    void ExportTIB();
    void ExportSIN();

    // File list (StyleFileList.cpp).
    // Writes vortan.fls in the style folder and copies it to v-tan.fls.
    void ExportFLS();
    // The raw line of one of the style's own files: its keyword and either the path of a data-file
    // entry for it (which is then switched off) or the output base path with the kind.
    std::string GetFLSLine(const std::string& objectPath);
    // "OPL", "DDF", "ALT", "POS", "MLD", "WDF", "TIB" or "SIN" for the style's own files; "".
    static std::string FileKindForAttribute(const std::string& objectPath);
    // Whether a file extension (any case) is the kind of one of the style's own generator files.
    static bool IsOwnFileKind(std::string_view extension);
    // Macros replaced, the keyword padded to 32 characters, then the rest without its leading
    // blanks; "!" ahead of a line without a blank. A keyword longer than 32 characters raises 5.
    std::string FormatFLSLine(const std::string& rawLine) const;

private:
    std::shared_ptr<Style> self();
    const StyleData& tree() const;
    xml::Document loadStyleFile(std::string& unusable, FileStamp& stamp);
    // Several users may hold the same style: a save or an export from a reading of a file that
    // someone has changed since would undo their change, so it is refused with message `message`
    // and the file left as it is; `outcome` says what the refusal left and what to do. `old`: what
    // the file holds, where a change has read it already.
    void requireUnchangedSinceRead(const std::string& path, int32_t message, const std::string& outcome,
                                   const ContentSum* old = nullptr) const;
    void readSections(const xml::Document& document);
    void addDefaultFontFile();
    void readRootAttributes(const xml::Document& document);
    // Whether the style may be saved as far as the style file, its folder's existence and the
    // project's access rights tell; whether the folder takes a new file is left to the caller.
    bool mayWriteUnlessFolderRefuses() const;
    // Why no change of the style can be made, its name leaving no room in its folder for the
    // working names beside its files, with the way on (a new name); "" when the name leaves room.
    std::string nameLeavesNoRoom() const;
    // Writes the style file's text of the current tree, with the given change state on the root,
    // to `file` as it is made, never holding it whole (it may be many times the tree's size); the
    // `file` is left to commit.
    void writeStyleText(AtomicFile& file, int32_t styleState) const;
    void saveAsNewStyle(const std::string& newName);
    bool hand(bool fragment, const std::string& file, const std::string& logFile);
    void writeStyleByValue(std::string strStyleName) { WriteStyle(strStyleName); }
    // Export steps (StyleExport.cpp), each staging its file in `files`: the running export's batch,
    // or, for a step called on its own, a batch of its own (stageAlone).
    void runExportSteps(FileBatch& files);
    void exportOPL(FileBatch& files);
    void writeOptionSwitches(FileBatch& files, const SwitchArray& switches);
    void exportDDF(FileBatch& files);
    void exportALT(FileBatch& files);
    void exportPOS(FileBatch& files);
    void exportMLD(FileBatch& files);
    void exportWDF(FileBatch& files);
    void exportTIB(FileBatch& files);
    void exportSIN(FileBatch& files);
    void exportFLS(FileBatch& files);
    void exportLines(FileBatch& files, const char* prefix, const char* extension, ExportLines lines, bool* written,
                     std::initializer_list<std::function<void(ExportLines&)>> contributors);
    // Runs `step` with a batch of its own, committed, journaled and under the style's lock, at once.
    void stageAlone(const std::function<void(FileBatch&)>& step);
    // The export; `whileLocked` runs once the files are in place and the change state says so,
    // under the same holding of the style's lock.
    void exportStyle(const std::function<void()>& whileLocked);
    // Writes the style file with the given change state through `batch` (StyleFolder::batchNamesOf
    // the owner) after `settled`, the settling of its folder: a plain atomic replacement, or, with
    // copies on save, one batch that commits the copies with the file. `unchanged` is given what
    // the old file holds before anything is made, and may refuse. The stamp of what it wrote.
    FileStamp commitStyleFile(const Style& owner, const std::string& path, int32_t styleState, FileBatch& batch,
                              BatchRecovery settled, std::function<void(const ContentSum* old)> unchanged = {});
    // Notes a file of the running export by its path; ExportStyle adds the sizes once every step is done.
    void noteExported(const std::string& path);
    void readOverrideFile(const std::string& path, SwitchArray& switches) const;
    std::shared_ptr<Project> project() const;

    ClsAbsPath folder_;
    std::string name_;
    std::weak_ptr<Styles> parent_;
    std::string exportBehaviour_;
    std::string styleType_;
    std::shared_ptr<StyleData> data_;
    std::shared_ptr<kestrium::AttributeMap> attributeMap_;
    std::shared_ptr<const StyleImporter> importer_;
    WrittenFiles written_;
    std::vector<ExportedFile> exported_;
    std::vector<std::string> exportWarnings_;
    std::vector<std::string> listWarnings_;  // what the running export's file list left out, and why
    std::vector<std::string> saveWarnings_;
    std::string switchFileWarning_;  // why the save's option-switch file was not written
    FileStamp readStamp_;  // what the style file held when it was read or last saved
    // The last save or export was refused for a file other than read (changeAsOne makes the change again).
    mutable bool refusedAsChanged_ = false;
    bool readFailed_ = false;  // the last reading failed: the tree is not the file's
    std::string interruptedChange_;
    std::vector<CopyOnSave> copiesOnSave_;
    bool optionSwitchesOnSave_ = false;
    // Writes the option-switch file the importer asked the save for, with the style file's save
    // (into the save's batch `files`, where it has one).
    void writeRequestedOptionSwitches(FileBatch* files);
};

}  // namespace kestrium
