// The importer: fills a style from the drawing generator's own legacy style files, or merges an
// XML style fragment into it. One importer serves one call: the caller sets the log, the target
// style and the file, runs Import or ImportStyleFragment once and drops it.
//
// An import works in two stages per file: a reader turns the legacy file into an element of the
// working document (root STYLE), and an apply step sets what was read on the style through the
// public property names of the object model (the library's ObjectWalker walks the paths). Every
// step writes its progress and its problems to the log; nothing is raised to the caller, the
// result is True or False.
//
// Two kinds of trouble are told apart. A line or item the import refuses (a text the catalogue
// does not know, a number beyond 32 bits, a value a setter refuses) is logged and counted, and
// the import goes on: the result stays True, refusedLines() gives the count and the log's last
// line says it. A step that could not run at all (a file that cannot be read, a keyword map that
// cannot be loaded) makes the result False, so that a host saves nothing.
//
// Unlike the generator's own importer, this one:
// - gives the validation switch back its earlier value on every path, failures included, so a
//   failed import never leaves later edits unvalidated;
// - answers False when any step could not run (the log says which), not only when the style file
//   or the option switches could not be read;
// - writes no file of the style folder while it runs: the option-switch file the import computes
//   is written by the style's next save (Style::WriteStyle), and a frame template it takes from
//   the legacy style's folder is noted on the style (Style::copyOnSave), whose next save copies it
//   into the style folder together with the style file, as one batch under the style folder's
//   journal. An import that is dropped, fails or is killed leaves the style folder as it was, and
//   a kill during the save leaves the old style or the new one with its template;
// - ends its log with what became of the import: for a host that saves the style next, the last
//   line is written after that save and says whether it was saved; the log is written through one
//   descriptor and replaces an earlier log only as the call ends (ImportLog);
// - refuses a log path that names a file the library keeps or a file the import reads
//   (refusedLogPath), and says why (outcome);
// - reads the keyword map once and each legacy file once, every file of the legacy style's folder
//   through that folder's descriptor, taken when the style file is first read;
// - keeps the working document, the converted definition-file style and the template merge's log
//   in a private folder of the user (0700 under TEMP), never in the shared TEMP folder itself.
//
// The steps of Import are a list (steps()), so that further readers (the definition and text
// files) join it without touching the driver: each step has a reader, an apply step and the line
// logged when the reader fails; a step marked `required` ends the import when its reader fails.
#pragma once

#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Dispatch.h"
#include "kestrium/platform/Xml.h"
#include "platform/TextFile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrium {

class DefinitionRecords;
class ContentSum;
class ImportLog;
class OpenedFile;
class Style;
class TextFileReader;

class clsImport {
public:
    clsImport();
    ~clsImport();
    clsImport(const clsImport&) = delete;
    clsImport& operator=(const clsImport&) = delete;

    // Inputs. Setting the log or the style file marks the change state 3.
    const std::string& LogFile() const { return logFile_; }
    void setLogFile(const std::string& path);
    const std::shared_ptr<Style>& TargetStyle() const { return targetStyle_; }
    void setTargetStyle(const std::shared_ptr<Style>& style) { targetStyle_ = style; }
    const std::string& StyleFile() const { return styleFile_; }
    void setStyleFile(const std::string& path);

    // Imports the legacy style named by StyleFile (.opt, .idf, .fls, .def or .dat). True when every
    // step ran, refused lines or not; False when the log could not be written, a precondition
    // failed or a step could not run.
    bool Import();
    // Merges the XML style fragment named by StyleFile; the host asked for it, so every property
    // of the style may be set.
    bool ImportStyleFragment();

    // The drawing frame's template coupling: merges the fragment that lies beside a template into
    // the style, logging to ImportTemplateFileFragment.log in the private folder. Nobody asked for
    // this merge, so it refuses what changes the programs the generator runs (AuxiliaryPrograms)
    // and the style's export behaviour. Never raises; the result says whether the merge ran.
    // A template merge never starts another (two templates whose fragments name each other would
    // merge each other without end): while one runs, a second is refused, and the drawing frame
    // refuses beforehand, with kNestedTemplateMerge, a change that would start one.
    static bool ImportTemplateFragment(const std::shared_ptr<Style>& style, const std::string& fragmentFile);

    // The lines and items the last Import or ImportStyleFragment refused (logged, passed over).
    int32_t refusedLines() const { return refused_; }
    // The last line of the log without its brackets ("Import completed with 2 refused lines"), for
    // a host to repeat; why the log path was refused ("The log may not be written to ..."); for a step that could not run at all, why, as its reader logged it ("X does
    // not contain any option switch information. The Style is invalid"), which the log gives just
    // before its last line ("Error : ReadOS failed"); for a legacy style file that is not there,
    // missingStyleFileText; "" when no log was written.
    const std::string& outcome() const { return outcome_; }
    // Why a log may not be written to `path` ("" when it may): a log never replaces a file the
    // library keeps (a style or list file, a project's data file, a generator or keyword-map
    // file, the catalogue), a folder or any other file that is not an earlier log, and it never
    // names a file that an import of `styleFile` reads: the legacy style file and every file it
    // names, compared as files (the same file under another name or through a link is the same)
    // and, for one that does not exist yet, by name. An earlier log is an empty file, one whose
    // first line is exactly an import's or a merge's first line ("[Import started at " or
    // "[Import Style Fragment started at ", the date and time, " ]"), or one that holds nothing
    // but the one line of a precondition that failed ("StyleFile not set").
    static std::string refusedLogPath(const std::string& path, const std::string& styleFile = {});
    // The files an import of StyleFile reads, found without running a step or writing anything:
    // the style file and every file it names, as the import resolves them.
    std::vector<std::string> filesRead();

    // A host that saves the style after the import or merge asks for this before it runs: the
    // log's last line then waits for finishAfterSave, which the host calls with "" once the style
    // is saved, or with why the save failed; the log then ends with the import's outcome line or
    // "Error : " and the save's failure. An importer dropped while it waits ends as if the save had
    // failed. Without it, the log ends as the call does, and a frame template the import took
    // lands with the style's next save, whoever makes it.
    void setSaveFollows(bool follows) { saveFollows_ = follows; }
    void finishAfterSave(const std::string& failure);
    // Whether the last call's log took its name.
    bool logWritten() const { return logWritten_; }
    // The largest frame template an import copies into the style folder.
    static constexpr uint64_t kMaxTemplateBytes = uint64_t{256} << 20;
    // Internal: runs between the check of a legacy template's path and its opening; tests change
    // the files there.
    void setBeforeTemplateOpen(std::function<void()> hook) { beforeTemplateOpen_ = std::move(hook); }
    // Internal: runs once the legacy style file was first read; tests change the files there.
    void setAfterStyleFileRead(std::function<void()> hook) { afterStyleFileRead_ = std::move(hook); }
    // What a host is told when the file named is not there: "StyleFile /x/Old.opt does not exist"
    // (or "... is not a file" for a folder). The import's log keeps its one line "StyleFile not
    // set", which an earlier log may be.
    static std::string missingStyleFileText(const std::string& path);

    // What a host shows while an import runs: one text as each step starts and one as it ends.
    void setProgress(std::function<void(const std::string&)> progress) { progress_ = std::move(progress); }

    // ---- the steps of Import ----
    struct Step {
        std::string name;           // for the progress texts ("Option switches")
        std::function<bool()> read;   // fills the working document; False: failed
        std::function<bool()> apply;  // sets what was read; False: it could not run through
        std::string failureLine;    // logged when `read` fails and the step is not required
        bool required = false;      // a failed reader ends the import
        std::function<std::string()> counts;  // what the step read and set, for the progress text
    };
    std::vector<Step>& steps() { return steps_; }

    // ---- object access by attribute ID ----
    // The object the path leads to from the target style ("" is the style), `collection` saying
    // whether the last part was "Collection"; nothing (and a log line) when the walk fails.
    ObjectRef GetObjectByPath(const std::string& path, bool& collection);
    // Sets the property by name ("" on success, else the error's text). The nine hidden companion
    // values of the drawing format and welds are routed to them whatever the object, and the
    // definitions' BoreUnits to the drawing controls' Units (SetUnitsFromBores).
    std::string SetObjectProperty(const ObjectRef& object, const std::string& name, const Variant& value);
    // The drawing definition's unit of bores ("MM" or "INCH", the definitions' BoreUnits in the
    // keyword map) as the style's Drawing.Controls.Units; raises for another word.
    void SetUnitsFromBores(const std::string& bores);
    // AddMemberObject by name; False (and a log line) when it raises.
    bool AddMember(const ObjectRef& collection, const ObjectRef& member);
    static std::string GetAttribute(const xml::Element& node, const std::string& name, const std::string& fallback);
    // The text a step logs for an error: its description, or "Error " and its number without one.
    static std::string ErrorText(const ComError& error);
    // The value as text, with the locale's decimal separator when the setting the key names
    // ("ClassName.Property") is a Single. Each key is looked up once per catalogue, and not at all
    // while the separator is "." or the value holds none.
    std::string LocaliseDecimal(const std::string& key, const Variant& value) const;

    // ---- the legacy style file ----
    bool ReadStyleFile();
    // The FILE element of the working document recorded for a file keyword ("ALTERNATIVE-TEXT").
    xml::Element fileElement(const std::string& name) const;
    // Where a reader takes its lines from, one at a time: the next line into the argument, false
    // once there is none. A legacy file is read as it goes, never held whole as its lines.
    using LineSource = std::function<bool(std::string&)>;
    // 1 when the style's other files stand in the style file itself, 0 for a file-list style.
    int32_t styleFileKind() const { return styleFileKind_; }
    // The file the readers open: the style file, or its converted copy for a definition-file style.
    const std::string& currentStyleFile() const { return currentStyleFile_; }
    // The lines of a file the legacy style names, or of the current style file (opened once, and
    // read again through that descriptor). A file inside the legacy style's folder is opened beneath the descriptor of that
    // folder taken when the style file was first read, no link followed: a folder swapped for a
    // link since is never read through. Raises the runtime's file error.
    LineSource linesOf(const std::string& path);
    // A reader of such a file, for one read line by line.
    std::unique_ptr<TextFileReader> openNamedFile(const std::string& path);
    // The path recorded under `fileName` ("ALTERNATIVE-TEXT") for a reader of `kind` ("ALT"); ""
    // (and a log line) when the style names none or names one that does not exist: the reader then
    // has nothing to do.
    std::string namedFile(const std::string& fileName, const std::string& kind);
    static LineSource linesOf(const std::vector<std::string>& lines);
    // Lines held as one text, each ending where `ends` says: a long converted style is held in
    // about its own size rather than as a string per line.
    struct HeldLines {
        std::string text;
        std::vector<size_t> ends;
    };
    static LineSource linesOf(const HeldLines& lines);
    // Each line of a legacy style file whose keyword (under `keywordAttribute`, "IDF" or "PCF")
    // the keyword map knows, with the map's KEYWORD element and the value as written.
    void forEachFileLine(const LineSource& lines, const std::string& keywordAttribute,
                         const std::function<void(const xml::Element&, const std::string&)>& each) const;
    static bool isPathAsWritten(const xml::Element& keyword);
    // Keyword in upper case and value as written, "!" comments dropped, one leading "/" off each;
    // the value keeps its "/" where it is an absolute path of this system (isAbsoluteValue), with
    // `base` the legacy style's folder.
    static std::pair<std::string, std::string> SplitLine(const std::string& line, const std::string& base = {});
    static bool isAbsoluteValue(const std::string& value, const std::string& base);
    // Relative names (with or without folder parts) against the base; a trailing separator kept.
    static std::string ResolvePath(const std::string& base, const std::string& name);
    std::string ResolveLegacyPath(const std::string& value) const;
    // What the style's template becomes for the drawing-frame template that the legacy style names
    // at `path`: the path to store, or "" when the style keeps the template it has (the log says
    // why). A legacy file may name anything, so a named file is only taken when it is a regular
    // file (links followed) whose name and real name both have a template extension of the
    // catalogue, and when it really lies inside the legacy style's own folder tree or inside the
    // folder of the target style, its project or its isometric directory. One from the legacy
    // tree is copied into the style folder; one that already lies with the style's project is
    // pointed at where it is, in the macro form of the nearest of those folders, as is a legacy
    // one that cannot be copied (a style folder that cannot be written, or another file of that
    // name already there, which is never replaced). Nothing else is read, copied or pointed at:
    // a device, a FIFO, a folder, a private file elsewhere, what a link or ".." leads to outside.
    // A template to copy is opened once, beneath the legacy style's folder, no link followed, and
    // is not copied when the opened file is not a regular one, has more than one hard link (its
    // other name may be a private file's) or holds more than kMaxTemplateBytes.
    std::string takeLegacyTemplate(const std::string& path);
    // `real` (a real path) in the macro form of the first of the style's folder, its project's and
    // its isometric directory's that holds it ("$PROJECT$\Standard\Frame.dxf"), keeping the
    // levels of `named` where they lie in that folder; "" when none holds it.
    std::string macroFormInStyleTrees(const std::string& named, const std::string& real) const;
    // The definition-file style converted to the option-switch form, in the private folder; "".
    std::string ConvertDefFile();
    // The lines the conversion writes; nothing (and a log line) when the style cannot be read or
    // converted. `converted` names the copy for the log.
    std::optional<std::vector<std::string>> convertedDefLines(const std::string& converted);
    static std::string GetQuotedText(const std::string& line);
    // A file-list value split into the path and the whole number the export writes after it for a
    // keyword with TRAILINGNUMBER ("/opt/start.sh 360": the start program's time-out); "" when
    // the value ends in no number, which leaves the setting as it was.
    std::pair<std::string, std::string> splitTrailingNumber(const std::string& value) const;
    bool ImportFiles();

    // ---- option switches ----
    bool ReadOS();
    // Fills the switches from the lines; the count of values stored (0: no line held a switch).
    static int ReadOptionSwitchLines(const LineSource& lines, SwitchArray& switches);
    bool SetOSProperties();
    int32_t ReverseLookup(int32_t switchNumber, const std::string& position, int32_t digits,
                          const std::string& attributeId) const;
    static xml::Element FindWhen(int32_t digits, const xml::Element& lookup);
    static int32_t GetSwitchDigits(const std::string& value, int first, int last);

    // ---- definition files (drawing, material list, welding) ----
    // The readers: each records its file under an element of its kind ("DDF", "MLD", "WDF"); the
    // material-list and welding readers then add the derived elements their apply step needs.
    // False only when reading failed; a style that names no such file, or a missing file, is True.
    bool ReadDDF();
    bool ReadMLD();
    bool ReadWDF();
    // Sets what the kind's element holds on the style, through the MAP elements of the keyword map.
    bool SetFileProperties(const std::string& kind);
    bool DataTargetsCollection(const xml::Element& data, const ObjectRef& collection, const std::string& kind);
    void SetDataProperties(const ObjectRef& target, const xml::Element& data, const std::string& kind);

    // The element, log heading and file keyword of one kind of definition file.
    struct DefinitionKind;

    // What the definition steps did, per kind, for the host's progress lines.
    struct DefinitionCounts {
        int32_t sections = 0;
        int32_t lines = 0;
        int32_t set = 0;
        int32_t members = 0;
        int32_t errors = 0;
    };
    const DefinitionCounts& definitionCounts(const std::string& kind) { return definitionCounts_[kind]; }

    // The importer's working folder: TEMP/kestrium-<user>, created 0700 and checked to be the
    // user's own real folder; raises the runtime's file error otherwise.
    static std::string PrivateFolder();

    const xml::Document& workingDocument() const { return work_; }
    // Lets go of the working document, which holds every line the call read: a host that saves
    // the style next need not hold both.
    void releaseWorkingDocument() {
        work_.loadXml("<STYLE/>");
        deferred_.clear();
        definitions_.clear();
    }
    // A reader whose element would hold a child for every line of a long file (the definition
    // files, the alternative and positioned texts) keeps what the lines said in a compact form and
    // leaves its element in the working document empty: `source` makes the children one at a
    // time, in document order, and prints each through its argument (xml::Element::print) before
    // it makes the next. The saved working document holds them all the same. Applies to the
    // top-level element of that name until the next Import.
    using Printer = std::function<void(std::string_view)>;
    using ChildSource = std::function<void(const Printer&)>;
    void deferChildren(const std::string& element, ChildSource source) { deferred_[element] = std::move(source); }
    const xml::Document& settingsDocument() const { return settings_; }
    // Appends one line to the log of the running call.
    void log(const std::string& line);
    // Logs a line or item the import passes over and counts it; refuseLogged() counts one whose
    // line the log already holds.
    void refuse(const std::string& line);
    void refuseLogged() { ++refused_; }
    // Logs why a reader could not run and returns False; the host repeats the reason, in one line.
    bool readerFailed(const std::string& reason);

private:
    // Notes the validation switch, turns it off, and gives the noted value back however the call
    // ends.
    struct ValidationGuard {
        bool noted;
        ValidationGuard();
        ~ValidationGuard();
        ValidationGuard(const ValidationGuard&) = delete;
        ValidationGuard& operator=(const ValidationGuard&) = delete;
    };
    static std::string nowText();
    static std::string refusedText(int32_t count);
    // The log lines of one entry: a heading and the error's text are two lines.
    static std::vector<std::string> logParts(const std::string& line);
    // Logs "Error : " and the text of an error that ended the call, as far as the log can still
    // take it (the error may be that memory ran out), and gives the outcome line it ends the log with.
    std::string logFailure(const std::exception& error);
    bool canImport();
    void progress(const std::string& text) const;
    bool runSteps();
    bool openLog();
    void closeLog();
    // A reader of the legacy style file from its start. The first call opens the legacy folder
    // and, beneath it, the style file; every later one reads that same descriptor again.
    // Raises the runtime's file error.
    std::unique_ptr<TextFileReader> styleFileReader();
    OpenedFile openBeneathLegacyFolder(const std::string& path, const std::string& relative) const;
    // The relative path of `path` below the legacy folder when it lies there ("" otherwise).
    std::string belowLegacyFolder(const std::string& path) const;
    bool setFileReference(const std::string& objectPath, const std::string& propertyName, const xml::Element& file);
    bool mayReplaceInStyleFolder(const std::string& fileName) const;
    // Notes the opened template (`relative` below the legacy style's folder), which holds
    // `content`, on the style, which copies it into its folder as `fileName` with its next save
    // while it still holds that content, never over a file there, with no wider permissions than
    // the style file's: Occupied when another file (or anything but a file) has that name,
    // AlreadyThere when a file with the same bytes does. Raises the file error of a look into the
    // style folder that fails.
    enum class TemplateCopy { Copied, AlreadyThere, Occupied };
    TemplateCopy copyTemplateIntoStyle(const OpenedFile& source, const ContentSum& content, const std::string& relative,
                                       const std::string& fileName);
    // The import or merge ran through (`words`: "Import completed"): its copies take their names
    // and the log ends now, or after the host's save.
    void complete(const std::string& words);
    std::string completedOutcome() const;
    static std::string refusedLogPath(const std::string& path, const std::vector<std::string>& read);
    bool postProcessSwitches(const SwitchArray& imported);
    void setWeldFlags(Dispatch& welds, int32_t weld53pos1, int32_t weld53pos4, int32_t weld54pos1);
    void setAdditionalEnclosures(int32_t value);
    // A drawing frame whose template format needs a template it does not have could not be exported.
    void keepExportableTemplate();
    void noteTemplateBefore();
    static std::string movableTextLine(const std::string& line);
    bool compareSwitches(const SwitchArray& imported);
    // Fragment merge.
    bool mergeFragment(bool hostAsked);
    void importProperties(const xml::Element& root, bool hostAsked);
    // False when a collection was kept as it was because the fragment's members could not replace it.
    bool importCollections(const xml::Element& root, bool hostAsked);
    bool importCollection(const xml::Element& collection, bool hostAsked);
    // What a merge nobody asked for may not set: the programs the generator runs and the style's
    // export behaviour. `member` is the setting named on `object` (nullptr for a whole object).
    bool refusedUnasked(const ObjectRef& object, const Member* member) const;
    // Definition files.
    bool readDefinitionFile(const DefinitionKind& kind, const std::function<void(DefinitionRecords&)>& derive);
    void applyData(const ObjectRef& target, bool collection, const xml::Element& data, const std::string& kind);
    // The MAP elements of the keyword map for a kind's DATA attribute, in document order.
    const std::vector<xml::Element>& mapsFor(const std::string& kind, const std::string& attribute) const;

    std::string logFile_;
    std::string styleFile_;
    std::string currentStyleFile_;
    std::shared_ptr<Style> targetStyle_;
    xml::Document work_;
    std::map<std::string, ChildSource> deferred_;
    // What each definition file read ("DDF", "MLD", "WDF"), its working element's children.
    std::map<std::string, std::shared_ptr<DefinitionRecords>> definitions_;
    // The working document into the private folder, each deferred element with its children.
    void saveWorkingDocument(const std::string& path) const;
    xml::Document settings_;
    // mapsFor's answers: per kind, the MAP elements by the attribute they map. The keyword map
    // does not change while the importer lives, so each kind is indexed once.
    mutable std::map<std::string, std::unordered_map<std::string, std::vector<xml::Element>>> mapIndex_;
    // The log goes to its file line by line as the import runs (ImportLog), so that however long it
    // grows it is never held in memory; only the count and the last line are kept.
    std::unique_ptr<ImportLog> log_;
    bool logWritten_ = false;
    size_t logLineCount_ = 0;
    std::string lastLogLine_;
    bool logOpen_ = false;
    int32_t refused_ = 0;
    std::string outcome_;
    std::vector<std::string> failedSteps_;
    // Why the import could not start (a legacy style file that is not there) or why the last
    // reader that could not run did not (readerFailed), for the host.
    std::string readerFailure_;
    std::string reportFolder_;
    std::string drawingFolder_;
    std::string importedTemplate_;  // the drawing-frame template the file references set
    // The style's template, its format and the drawing's output format before the import.
    struct TemplateState {
        std::string file;
        std::string format;
        std::string outputFormat;
    };
    TemplateState templateBefore_;
    // The legacy style's folder, opened when the style file was first read, its real path then,
    // and the lines of the style file and of a definition-file style's converted form.
    std::unique_ptr<OpenedFile> legacyFolder_;
    std::string legacyTree_;
    std::unique_ptr<OpenedFile> styleFileOpened_;
    std::optional<HeldLines> convertedLines_;
    std::function<void()> afterStyleFileRead_;
    bool saveFollows_ = false;
    bool awaitingSave_ = false;
    std::string completedWords_;
    std::function<void()> beforeTemplateOpen_;
    int32_t styleFileKind_ = 0;
    // Why the definition-file style could not be converted, for the reader's failure line.
    std::string conversionFailure_;
    std::vector<Step> steps_;
    std::function<void(const std::string&)> progress_;
    // The append rule of the definition data: whether the last MAP appended, and to what. Both
    // start afresh with each section, so a value never joins one of another section or file.
    bool appendFlag_ = false;
    std::string lastAppendTarget_;
    std::map<std::string, DefinitionCounts> definitionCounts_;
    // The line numbers of each definition file's section headings, in the order they were read.
    std::map<std::string, std::vector<int32_t>> sectionLines_;
};

}  // namespace kestrium
