// The driver of the importer, its log and the access to the style's objects by attribute ID. The
// legacy style file and its file references are in ImportStyleFile.cpp, the option switches in
// ImportOptionSwitches.cpp, the fragment merge in ImportFragment.cpp; the alternative and positioned
// texts are steps of their own (AlternativeTextImport, PositionedTextImport).
#include "import/clsImport.h"

#include "catalogue/Globals.h"
#include "catalogue/ObjectWalker.h"
#include "catalogue/SettingsObject.h"
#include "import/AlternativeTextImport.h"
#include "import/PositionedTextImport.h"
#include "kestrium/Check.h"
#include "kestrium/Style.h"
#include "platform/ComError.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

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

}  // namespace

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

clsImport::~clsImport() = default;

void clsImport::setLogFile(const std::string& path) {
    logFile_ = path;
    SettingsObject::markChanged();
}

void clsImport::setStyleFile(const std::string& path) {
    styleFile_ = path;
    currentStyleFile_ = path;
    SettingsObject::markChanged();
}

// ---- log ----

// The log is written as a whole when the call ends (atomically, so a reader never sees half of
// it); opening it here checks that it can be written at all.
bool clsImport::openLog() {
    logLines_.clear();
    try {
        TextFileWriter probe(logFile_);
        probe.close();
    } catch (const ComError&) {
        return false;
    }
    logOpen_ = true;
    return true;
}

void clsImport::closeLog() {
    if (!logOpen_) return;
    logOpen_ = false;
    try {
        TextFileWriter writer(logFile_);
        for (const auto& line : logLines_) writer.writeLine(text::holdsLineBreak(line) ? text::escapeControls(line) : line);
        writer.close();
    } catch (const ComError&) {
    }
}

void clsImport::log(const std::string& line) {
    // An entry of two lines (a heading and the error's text) is two lines of the log.
    for (const auto& part : text::split(text::replaceAll(text::replaceAll(line, "\r\n", "\n"), "\r", "\n"), "\n"))
        logLines_.push_back(part);
    if (line.empty()) logLines_.emplace_back();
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
        return false;
    }
    return true;
}

bool clsImport::Import() {
    if (logFile_.empty() || !openLog()) return false;
    if (!canImport()) {
        closeLog();
        return false;
    }
    const ValidationGuard validation;
    log("[Import started at " + nowText() + " ]");
    bool result = false;
    try {
        result = runSteps();
        if (result || !logLines_.empty()) {
            const std::string saved = fs::join(PrivateFolder(), "Style.xml");
            work_.save(saved);
        }
        log("");
        log(result ? "[Import completed]" : "[Import completed with errors]");
    } catch (const ComError& error) {
        log("Error : " + error.description());
        result = false;
    } catch (const std::exception& error) {
        log(std::string("Error : ") + error.what());
        result = false;
    }
    closeLog();
    return result;
}

bool clsImport::runSteps() {
    bool allApplied = true;
    for (const auto& step : steps_) {
        progress(step.name + ": reading");
        if (!step.read()) {
            progress(step.name + ": failed");
            if (step.required) raiseComError(step.name == "Style file" ? 1000 : 1001, "clsImport", step.failureLine);
            log(step.failureLine);
            allApplied = false;
            continue;
        }
        const size_t before = logLines_.size();
        const bool applied = step.apply();
        allApplied = allApplied && applied;
        const std::string counts = step.counts ? step.counts()
                                               : text::formatInteger(static_cast<int64_t>(logLines_.size() - before)) + " log lines";
        progress(step.name + ": " + (applied ? "done" : "done with errors") + " (" + counts + ")");
    }
    return allApplied;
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
    if (!node || !node.hasAttribute(name)) return fallback;
    return node.attributeText(name);
}

std::string clsImport::LocaliseDecimal(const std::string& key, const Variant& value) const {
    const std::string text = value.toString();
    try {
        if (key.size() < 2) return text;
        db::Recordset& rows = *apartment().validation;
        std::string dataType;
        {
            // The key comes from import data: the filter builder quotes it, so no text can change
            // the filter.
            std::string pattern = "*";
            pattern.append(key.substr(2)).append("*");
            rows.setFilter("AttributeName Like " + db::quotedText(pattern));
            if (!rows.isEOF()) dataType = globalCheck()->DataType(textOrEmpty(rows.field("AttributeName")));
            rows.clearFilter();
        }
        const std::string separator = Globals::DecimalSeparator();
        if (text::upper(text::trim(dataType)) == "SINGLE" && separator != ".") return text::replaceAll(text, ".", separator);
    } catch (const ComError&) {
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
