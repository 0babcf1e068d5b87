// The driver of the importer, its log and the access to the style's objects by attribute ID. The
// legacy style file and its file references are in ImportStyleFile.cpp, the option switches in
// ImportOptionSwitches.cpp, the fragment merge in ImportFragment.cpp; the alternative and positioned
// texts are steps of their own (AlternativeTextImport, PositionedTextImport).
#include "import/clsImport.h"

#include "catalogue/Globals.h"
#include "kestrium/settings/ObjectWalker.h"
#include "kestrium/settings/SettingsObject.h"
#include "import/AlternativeTextImport.h"
#include "import/ImportLog.h"
#include "import/PositionedTextImport.h"
#include "kestrium/Check.h"
#include "kestrium/Controls.h"
#include "kestrium/Drawing.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/Style.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Environment.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/files/OpenedFile.h"
#include "platform/files/AtomicFile.h"
#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrium {
namespace {

// The hidden companion values that have no public property: reached through their owner.
struct Companion {
    const char* name;
    const char* owner;
};
constexpr Companion kCompanions[] = {
    {"CUTPIECEENCLOSURELS", "Drawing.Format"},         {"PARTNOENCLOSURELS", "Drawing.Format"},
    {"SPOOLIDENCLOSURELS", "Drawing.Format"},          {"FABWELDENCLOSURELS", "Drawing.Welds"},
    {"ERECTWELDENCLOSURELS", "Drawing.Welds"},         {"OFFSHOREWELDENCLOSURELS", "Drawing.Welds"},
    {"FABSUPPORTWELDENCLOSURELS", "Drawing.Welds"},    {"ERECTSUPPORTWELDENCLOSURELS", "Drawing.Welds"},
    {"OFFSHORESUPPORTWELDENCLOSURELS", "Drawing.Welds"},
};

// A drawing definition gives the unit of its bore ranges on the line before them ("N.S. INCH"),
// which the export writes from the style's units. The keyword map sets it as the definitions'
// BoreUnits, which no object holds: it is the bores' part of Drawing.Controls.Units.
constexpr const char* kBoreUnits = "BOREUNITS";
constexpr const char* kUnitsId = "Drawing.Controls.Units";
constexpr std::string_view kInchBores = "INCH BORES";

// Whether units give the bores in inches, as the export reads them (Controls::GetBoreUnits).
bool inchBores(const std::string& units) { return text::upper(text::right(text::trim(units), 10)) == kInchBores; }

// The units' part for lengths: "MM" of "MM INCH BORES" and of "MM".
std::string lengthsOf(const std::string& units) {
    std::string trimmed = text::trim(units);
    if (inchBores(trimmed)) trimmed = text::trim(trimmed.substr(0, trimmed.size() - kInchBores.size()));
    return text::upper(trimmed);
}

// The files the library keeps, by extension: style, list and project data files (XML), the
// generator's files and file list, the catalogue, the font file, locks and the settings file
// that stands in for the registry.
constexpr const char* kKeptExtensions[] = {"XML", "FLS", "OPL", "DDF", "ALT", "POS", "MLD", "WDF", "TIB",
                                           "SIN", "MDB", "FIF", "LOCK", "INI"};

// One file under two names, or under a name and a link, is one file.
bool sameFile(const struct stat& one, const std::string& path) {
    struct stat other {};
    return ::stat(path.c_str(), &other) == 0 && other.st_dev == one.st_dev && other.st_ino == one.st_ino;
}

// Why the file found under a log's name, opened as `fd`, may not be replaced by the log ("" when
// it may): a file the import reads (`read`: the legacy style file first) is never one, nor a
// folder or any other file that is not an earlier log. Raises when it cannot be read.
std::string existingLogRefusal(int fd, const struct stat& info, const std::vector<std::string>& read,
                               const std::string& path) {
    for (size_t i = 0; i < read.size(); ++i)
        if (sameFile(info, read[i]))
            return i == 0 ? "it is the file the import reads" : "the import reads it: the legacy style names it";
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (S_ISLNK(info.st_mode)) return "it is a link";
    if (!S_ISREG(info.st_mode)) return "it is not a plain file";
    return ImportLog::isEarlierLog(fd, path) ? std::string() : "the file exists and is not an earlier import log";
}

// The decimal step's memory, kept for as long as the catalogue's Validation rows are the same:
// their attribute names (upper case and as written), each part after a full stop with the row it
// belongs to (sorted), and, per key, whether the setting it finds is a Single.
// The parts are views into the upper-case names, which stay in place once all are read: the index
// of a large catalogue is built without a copy of every part.
struct DecimalKeys {
    std::weak_ptr<db::Recordset> source;
    std::vector<std::pair<std::string, std::string>> names;
    std::vector<std::pair<std::string_view, size_t>> parts;
    std::map<std::string, bool> singles;
};

DecimalKeys& decimalKeys() {
    thread_local DecimalKeys keys;
    const std::shared_ptr<db::Recordset> rows = apartment().table(CatalogueTable::Validation);
    if (!rows) raiseRuntime(RuntimeError::ObjectNotSet);
    if (keys.source.lock() == rows) return keys;
    keys = DecimalKeys{};
    rows->clearFilter();
    const size_t column = rows->columnIndex("AttributeName");
    keys.names.reserve(rows->RecordCount());
    for (; !rows->isEOF(); rows->MoveNext()) {
        std::string name = textOrEmpty(rows->fieldAt(column));
        keys.names.emplace_back(text::upper(name), std::move(name));
    }
    rows->clearFilter();
    // A key is looked up by what follows its last full stop, which in a name that holds the key
    // follows a full stop too: a name's first part never begins a match and is not indexed.
    for (size_t row = 0; row < keys.names.size(); ++row) {
        const std::string_view upper = keys.names[row].first;
        for (size_t stop = upper.find('.'); stop != std::string_view::npos;) {
            const size_t start = stop + 1;
            stop = upper.find('.', start);
            keys.parts.emplace_back(upper.substr(start, stop == std::string_view::npos ? upper.npos : stop - start), row);
        }
    }
    std::sort(keys.parts.begin(), keys.parts.end());
    keys.source = rows;
    return keys;
}

// The first catalogue setting whose attribute name holds the key without its first two
// characters (without regard to case) decides. The names are searched in memory through their
// parts, so a look-up costs the same whatever the catalogue's size: where the text sought holds a
// full stop, what follows its last one begins a part of every name that holds it.
bool isSingleSetting(const std::string& key) {
    DecimalKeys& keys = decimalKeys();
    if (const auto known = keys.singles.find(key); known != keys.singles.end()) return known->second;
    const std::string wanted = text::upper(key.substr(2));
    size_t first = keys.names.size();
    const size_t stop = wanted.rfind('.');
    if (stop == std::string::npos) {
        for (size_t row = 0; row < keys.names.size() && first == keys.names.size(); ++row)
            if (keys.names[row].first.find(wanted) != std::string::npos) first = row;
    } else {
        const std::string last = wanted.substr(stop + 1);
        for (auto part = std::lower_bound(keys.parts.begin(), keys.parts.end(), std::pair<std::string_view, size_t>(last, 0));
             part != keys.parts.end() && part->first.starts_with(last); ++part)
            if (part->second < first && keys.names[part->second].first.find(wanted) != std::string::npos)
                first = part->second;
    }
    const bool single = first != keys.names.size() &&
                        text::upper(text::trim(globalCheck()->DataType(keys.names[first].second))) == "SINGLE";
    keys.singles.emplace(key, single);
    return single;
}

}  // namespace

std::string clsImport::missingStyleFileText(const std::string& path) {
    const bool somethingElse = ::access(path.c_str(), F_OK) == 0;
    return "StyleFile " + path + (somethingElse ? " is not a file" : " does not exist");
}

std::string clsImport::refusedLogPath(const std::string& path, const std::string& styleFile) {
    std::vector<std::string> read;
    if (!styleFile.empty()) {
        clsImport scan;
        scan.styleFile_ = styleFile;
        scan.currentStyleFile_ = styleFile;
        read = scan.filesRead();
    }
    return refusedLogPath(path, read);
}

std::string clsImport::refusedLogPath(const std::string& path, const std::vector<std::string>& read) {
    if (text::trim(path).empty()) return "no log file is named";
    const auto refused = [&](const std::string& why) { return "The log may not be written to " + path + ": " + why; };
    const std::string extension = text::upper(fs::extension(path));
    for (const char* kept : kKeptExtensions)
        if (extension == kept) return refused("a ." + text::lower(kept) + " file may be one that the library keeps");
    struct stat info {};
    const bool exists = ::lstat(path.c_str(), &info) == 0;
    // A name the legacy style gives a file that is missing now is still refused: the log would
    // be read in its place by the next import.
    const std::string absolute = fs::absolutePath(path);
    for (size_t i = 0; i < read.size(); ++i)
        if (text::iequals(fs::absolutePath(read[i]), absolute) || (exists && sameFile(info, read[i])))
            return refused(i == 0 ? "it is the file the import reads" : "the import reads it: the legacy style names it");
    if (!exists) return {};  // a new file
    if (S_ISLNK(info.st_mode)) return refused("it is a link");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    std::string why;
    try {
        if (fd < 0) fs::raiseFileError(errno, path);
        why = existingLogRefusal(fd, info, read, path);
    } catch (const ComError& error) {
        why = error.description();
    }
    if (fd >= 0) ::close(fd);
    return why.empty() ? std::string() : refused(why);
}

// The platform's general date and time text.
std::string clsImport::nowText() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%d/%m/%Y %H:%M:%S", &local);
    return buffer;
}

clsImport::ValidationGuard::ValidationGuard() : noted(globalCheck()->ValidationEnabled()) {
    globalCheck()->setValidationEnabled(false);
}

clsImport::ValidationGuard::~ValidationGuard() { globalCheck()->setValidationEnabled(noted); }

clsImport::clsImport() {
    work_.loadXml("<STYLE/>");
    const std::string path = fs::join(fs::join(env::componentFolder(), "Data"), "ImportSettings.xml");
    if (!settings_.load(fs::resolve(path).value_or(path))) settings_.clear();

    steps_.push_back({"Style file", [this] { return ReadStyleFile(); }, [this] { return ImportFiles(); },
                      "ReadStyleFile failed", true, nullptr});
    steps_.push_back({"Option switches", [this] { return ReadOS(); }, [this] { return SetOSProperties(); },
                      "ReadOS failed", true, nullptr});
    auto definitionStep = [this](const char* name, const char* kind, std::function<bool()> read, const char* failure) {
        steps_.push_back({name, std::move(read), [this, kind] { return SetFileProperties(kind); },
                          std::string(" *** Error : ") + failure, false, [this, kind] {
                              const DefinitionCounts& c = definitionCounts_[kind];
                              return text::formatInteger(c.sections) + " sections, " + text::formatInteger(c.lines) +
                                     " lines read; " + text::formatInteger(c.set) + " settings set, " +
                                     text::formatInteger(c.members) + " members added, " +
                                     text::formatInteger(c.errors) + " errors";
                          }});
    };
    definitionStep("Drawing definition", "DDF", [this] { return ReadDDF(); },
                   "ReadDDF failed : Skipped Import of DDF data");
    definitionStep("Material list definition", "MLD", [this] { return ReadMLD(); },
                   "ReadMLD failed : Skipped Import of MLD data");
    definitionStep("Welding definition", "WDF", [this] { return ReadWDF(); },
                   "ReadWDF failed : Skipped Import of WDF data");
    const auto atexts = std::make_shared<AlternativeTextImport>(*this);
    steps_.push_back({"Alternative texts", [atexts] { return atexts->ReadALT(); },
                      [atexts] { return atexts->ImportATexts(); },
                      " *** Error : ReadALT failed : Skipped Import of AText data", false,
                      [atexts] { return atexts->counts(); }});
    const auto frameTexts = std::make_shared<PositionedTextImport>(*this);
    steps_.push_back({"Positioned texts", [frameTexts] { return frameTexts->ReadPOS(); },
                      [frameTexts] { return frameTexts->ImportFrameTexts(); },
                      " *** Error : ReadPOS failed : Skipped Import of FrameText data", false,
                      [frameTexts] { return frameTexts->counts(); }});
}

clsImport::~clsImport() {
    try {
        finishAfterSave("the style was not saved");
    } catch (...) {
        // Nothing is left to tell: the import never changed the style folder, and what it noted
        // for the save stays with the style, whose settings name it.
    }
}

void clsImport::setLogFile(const std::string& path) {
    logFile_ = path;
    SettingsObject::markChanged();
}

void clsImport::setStyleFile(const std::string& path) {
    styleFile_ = path;
    currentStyleFile_ = path;
    // Another file is read afresh, through the descriptor of its own folder.
    styleFileOpened_.reset();
    convertedLines_.reset();
    legacyFolder_.reset();
    legacyTree_.clear();
    SettingsObject::markChanged();
}

// ---- log ----

// The log is opened once, through its folder's descriptor (ImportLog), and written there as the
// import goes; it takes the place of an earlier log only when the call ends. A path that may not
// be written is refused first by name, then on what the open found: why is the call's outcome.
bool clsImport::openLog() {
    log_.reset();
    logWritten_ = false;
    logLineCount_ = 0;
    lastLogLine_.clear();
    const std::vector<std::string> read = filesRead();
    std::string refused = refusedLogPath(logFile_, read);
    if (refused.empty()) {
        const std::string path = fs::absolutePath(logFile_);
        std::string why;
        log_ = ImportLog::open(
            path,
            [&](int fd, const struct stat& info) {
                try {
                    return existingLogRefusal(fd, info, read, path);
                } catch (const ComError& error) {
                    return error.description();
                }
            },
            why);
        if (!log_) refused = "The log may not be written to " + logFile_ + ": " + why;
    }
    if (!refused.empty()) {
        outcome_ = refused;
        return false;
    }
    logOpen_ = true;
    return true;
}

// A log that cannot be written is lost, not the import.
void clsImport::closeLog() {
    if (!logOpen_) return;
    logOpen_ = false;
    try {
        if (log_) log_->finish();
        logWritten_ = log_ != nullptr;
    } catch (const std::exception&) {
        logWritten_ = false;  // LogWritten tells the host
    }
    log_.reset();
}

std::vector<std::string> clsImport::logParts(const std::string& line) {
    std::vector<std::string> parts = text::split(text::replaceAll(text::replaceAll(line, "\r\n", "\n"), "\r", "\n"), "\n");
    if (line.empty()) parts.emplace_back();
    return parts;
}

void clsImport::log(const std::string& line) {
    for (std::string& part : logParts(line)) {
        if (log_) {
            try {
                log_->writeLine(text::holdsLineBreak(part) ? text::escapeControls(part) : part);
            } catch (const ComError&) {
                // The log is lost, not the import: no later line is written, and LogWritten says so.
                log_.reset();
            }
        }
        ++logLineCount_;
        lastLogLine_ = std::move(part);
    }
}

std::string clsImport::logFailure(const std::exception& error) {
    try {
        const std::string entry = "Error : " + describeError(error);
        log(entry);
        return logParts(entry).back();
    } catch (const std::exception&) {
        // Only an allocation can fail here: the outcome still names the failure, in words that
        // need no memory.
        return "Error : " + std::string(runtimeErrorText(RuntimeError::OutOfMemory));
    }
}

void clsImport::refuse(const std::string& line) {
    log(line);
    ++refused_;
}

bool clsImport::readerFailed(const std::string& reason) {
    log(reason);
    readerFailure_ = text::replaceAll(text::replaceAll(reason, "\r", ""), "\n", ": ");
    return false;
}

void clsImport::progress(const std::string& text) const {
    if (progress_) progress_(text);
}

// ---- Import ----

bool clsImport::canImport() {
    if (!targetStyle_) {
        log("TargetStyle not set");
        return false;
    }
    if (!settings_.root()) {
        log("Failed to read xml Settings file");
        return false;
    }
    if (currentStyleFile_.empty() || !fs::fileExists(currentStyleFile_)) {
        log("StyleFile not set");
        // The log keeps the precondition's own line; the host is told which file is not there.
        if (!currentStyleFile_.empty()) readerFailure_ = missingStyleFileText(currentStyleFile_);
        return false;
    }
    return true;
}

void clsImport::saveWorkingDocument(const std::string& path) const {
    if (deferred_.empty()) {
        work_.saveStreaming(path, fs::Sync::Scratch);
        return;
    }
    // The bytes the document itself would save: its element has neither attributes nor text, and
    // a deferred element, which has children, neither.
    AtomicFile file(path, fs::Sync::Scratch);
    const std::function<void(std::string_view)> out = [&file](std::string_view bytes) { file.write(bytes); };
    const auto tag = [&out](std::string_view opening, const std::string& name) {
        out(opening);
        out(name);
        out(">");
    };
    const xml::Element root = work_.root();
    tag("<", root.name());
    for (const xml::Element& child : root.children()) {
        const auto deferred = deferred_.find(child.name());
        if (deferred == deferred_.end()) {
            child.print(out);
            continue;
        }
        // An element whose source makes no child is written empty, as the document writes one.
        const std::string name = child.name();
        bool opened = false;
        deferred->second([&](std::string_view bytes) {
            if (!opened) tag("<", name);
            opened = true;
            out(bytes);
        });
        if (opened)
            tag("</", name);
        else
            tag("<", name + "/");
    }
    tag("</", root.name());
    file.commit();
}

bool clsImport::Import() {
    deferred_.clear();
    definitions_.clear();
    refused_ = 0;
    outcome_.clear();
    failedSteps_.clear();
    readerFailure_.clear();
    if (logFile_.empty()) outcome_ = refusedLogPath(logFile_, std::vector<std::string>());
    if (logFile_.empty() || !openLog()) return false;
    if (!canImport()) {
        outcome_ = !readerFailure_.empty() ? readerFailure_ : lastLogLine_;
        closeLog();
        return false;
    }
    const ValidationGuard validation;
    log("[Import started at " + nowText() + " ]");
    bool result = false;
    try {
        noteTemplateBefore();
        result = runSteps();
        // The working document is kept in the private folder for whoever looks into an import;
        // nothing reads it back, so it is not synced to the disk.
        saveWorkingDocument(fs::join(PrivateFolder(), "Style.xml"));
        if (result) {
            complete("Import completed");
        } else {
            outcome_ = "Import did not complete: " + text::join(failedSteps_, ", ") + " could not run";
            log("");
            log("[" + outcome_ + "]");
        }
    } catch (const std::exception& error) {
        outcome_ = logFailure(error);
        if (!readerFailure_.empty() && dynamic_cast<const ComError*>(&error)) outcome_ = readerFailure_;
        result = false;
    }
    if (!awaitingSave_) closeLog();
    return result;
}

// While the host saves, the log holds what ran, without a last line that would claim an outcome
// a kill could still undo.
void clsImport::complete(const std::string& words) {
    completedWords_ = words;
    outcome_ = completedOutcome();
    if (saveFollows_) {
        awaitingSave_ = true;
        return;
    }
    // A template the import took lands with the style's next save, which the host makes.
    outcome_ = completedOutcome();
    log("");
    log("[" + outcome_ + "]");
}

std::string clsImport::completedOutcome() const {
    return refused_ > 0 ? completedWords_ + " with " + refusedText(refused_) : completedWords_;
}

void clsImport::finishAfterSave(const std::string& failure) {
    if (!awaitingSave_) return;
    awaitingSave_ = false;
    if (failure.empty()) {
        outcome_ = completedOutcome();
        log("");
        log("[" + outcome_ + "]");
    } else {
        log("");
        log("Error : " + failure);
        outcome_ = lastLogLine_;
    }
    closeLog();
}

void clsImport::noteTemplateBefore() {
    const auto frame = targetStyle_->DrawingFrame();
    templateBefore_ = {frame->TemplateFile(), frame->TemplateFormat(), targetStyle_->Drawing()->Controls()->OutputFormat()};
}

std::string clsImport::refusedText(int32_t count) {
    return text::formatInteger(count) + (count == 1 ? " refused line" : " refused lines");
}

// A step whose reader failed, or whose apply step could not run through, is named in the log's
// last line; a step that only refused some lines ran, and the import goes on either way.
bool clsImport::runSteps() {
    for (const auto& step : steps_) {
        progress(step.name + ": reading");
        if (!step.read()) {
            progress(step.name + ": failed");
            if (step.required) raiseComError(step.name == "Style file" ? 1000 : 1001, "clsImport", step.failureLine);
            log(step.failureLine);
            failedSteps_.push_back(step.name);
            continue;
        }
        const size_t before = logLineCount_;
        const int32_t refusedBefore = refused_;
        const bool applied = step.apply();
        if (!applied) failedSteps_.push_back(step.name);
        const std::string counts = step.counts ? step.counts()
                                               : text::formatInteger(static_cast<int64_t>(logLineCount_ - before)) + " log lines";
        const char* how = !applied ? "failed" : refused_ > refusedBefore ? "done with errors" : "done";
        progress(step.name + ": " + how + " (" + counts + ")");
    }
    return failedSteps_.empty();
}

// ---- object access ----

ObjectRef clsImport::GetObjectByPath(const std::string& path, bool& collection) {
    collection = false;
    try {
        const ObjectWalker::Found found = ObjectWalker::objectAt(targetStyle_, path);
        collection = found.collection;
        return found.object;
    } catch (const ComError&) {
        log("*** Error getting object " + path);
        return nullptr;
    }
}

std::string clsImport::SetObjectProperty(const ObjectRef& object, const std::string& name, const Variant& value) {
    try {
        const std::string upper = text::upper(name);
        if (upper == kBoreUnits && object && object->TypeName() == "Definitions") {
            SetUnitsFromBores(value.toString());
            return {};
        }
        for (const auto& companion : kCompanions) {
            if (upper != companion.name) continue;
            ObjectWalker::objectAt(targetStyle_, companion.owner).object->setProperty(name, Variant(value.toString()));
            return {};
        }
        if (!object) raiseRuntime(RuntimeError::ObjectNotSet);
        object->setProperty(name, value.isString() ? value : Variant(value.toString()));
        return {};
    } catch (const ComError& error) {
        return ErrorText(error);
    }
}

// Only the bores' part of the units is told. Units that say the same of the bores are kept; none,
// or others, give way to the catalogue's value with bores in the unit given and, where it lists
// one, the style's unit of lengths (MM becomes MM INCH BORES; FT-IN INCH BORES becomes MM, the one
// value with bores in millimetres). Without a list in the catalogue, millimetre bores give MM and
// inch bores the style's lengths (else MM) with INCH BORES after them.
void clsImport::SetUnitsFromBores(const std::string& bores) {
    const std::string word = text::upper(text::trim(bores));
    if (word != "MM" && word != "INCH") raiseComError(0, "clsImport", "bores are in MM or INCH, not " + bores);
    const bool inch = word == "INCH";
    const ObjectRef controls = ObjectWalker::objectAt(targetStyle_, "Drawing.Controls").object;
    const std::string current = controls->getProperty("Units").toString();
    if (!text::trim(current).empty() && inchBores(current) == inch) return;
    Variant min;
    Variant max;
    std::vector<std::string> listed;
    try {
        globalCheck()->ValidValues(kUnitsId, min, max, listed);
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
    }
    std::string chosen;
    for (const std::string& units : listed) {
        if (inchBores(units) != inch) continue;
        if (chosen.empty()) chosen = units;
        if (lengthsOf(units) == lengthsOf(current)) {
            chosen = units;
            break;
        }
    }
    if (chosen.empty()) {
        const std::string lengths = lengthsOf(current).empty() ? "MM" : lengthsOf(current);
        chosen = inch ? lengths + " " + std::string(kInchBores) : "MM";
    }
    controls->setProperty("Units", Variant(chosen));
    log("\t\t" + std::string(kUnitsId) + " set to " + chosen + " for bores in " + word);
}

std::string clsImport::ErrorText(const ComError& error) {
    return error.description().empty() ? "Error " + text::formatInteger(error.number()) : error.description();
}

bool clsImport::AddMember(const ObjectRef& collection, const ObjectRef& member) {
    try {
        collection->invoke("AddMemberObject", {Variant(member)});
        return true;
    } catch (const ComError& error) {
        log("Error adding new Member to " + (collection ? collection->TypeName() : std::string()) + " collection : " +
            error.description());
        return false;
    }
}

std::string clsImport::GetAttribute(const xml::Element& node, const std::string& name, const std::string& fallback) {
    return xml::attributeOr(node, name, fallback);
}

std::string clsImport::LocaliseDecimal(const std::string& key, const Variant& value) const {
    const std::string text = value.toString();
    if (key.size() < 2 || text.find('.') == std::string::npos) return text;
    try {
        const std::string separator = Globals::DecimalSeparator();
        if (separator != "." && isSingleSetting(key)) return text::replaceAll(text, ".", separator);
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        // Without the catalogue's view the value goes on as it was read; the setter that takes it
        // validates it, and the import logs a value it refuses.
    }
    return text;
}

// ---- private folder ----

std::string clsImport::PrivateFolder() {
    const std::string user = text::formatInteger(static_cast<int64_t>(::getuid()));
    const std::string folder = fs::join(env::get("TEMP"), "kestrium-" + user);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fs::raiseFileError(errno, folder);
    struct stat info {};
    // Never followed: a link or another user's folder in its place is refused, not used.
    if (::lstat(folder.c_str(), &info) != 0) fs::raiseFileError(errno, folder);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) fs::raiseFileError(EACCES, folder);
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) fs::raiseFileError(errno, folder);
    return folder;
}

}  // namespace kestrium
