// Exporting a style: the text files that the drawing generator reads for the style, written next
// to the style file under the style's output base path. Each step gathers the lines of one file
// from the sections that contribute to it, in a fixed order, and names itself in the export
// context before each contributor, so that a failure can say which file and section was being
// written. The option-switch file is built here in full; the file list lives in StyleFileList.cpp.
#include "kestrium/Style.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/AlternativeTexts.h"
#include "kestrium/Check.h"
#include "kestrium/DFAttributes.h"
#include "kestrium/DFTableAttributes.h"
#include "kestrium/DataFiles.h"
#include "kestrium/Drawing.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/MLCutList.h"
#include "kestrium/MatList.h"
#include "kestrium/Project.h"
#include "kestrium/Styles.h"
#include "kestrium/Supplementary.h"
#include "kestrium/WeldList.h"
#include "kestrium/Welds.h"
#include "kestrium/platform/Deadline.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/files/FileBatch.h"
#include "platform/files/FileLock.h"
#include "platform/TextFile.h"
#include "repository/StyleData.h"
#include "repository/StyleFolder.h"

#include <cstdlib>
#include <iterator>
#include <optional>
#include <regex>

namespace kestrium {
namespace {

constexpr const char* kStyleExportClass = "Style";
constexpr int kExportFailed = 22140;

constexpr const char* kOverrideObject = "Style.OptionSwitchOverride";

// Switches the generator must find at these values whatever the sections set; the override file
// may still change them.
constexpr int kClearedSwitches[] = {3, 33, 36, 37, 56, 57, 58, 69, 90, 91, 113};
constexpr int kFixedSwitch = 138;
constexpr int32_t kFixedSwitchValue = 1000;

constexpr const char* kOplHeader[] = {
    "Switch   Switch         Switch",
    "Number   Setting        Purpose",
    "------   -------        -------",
    "",
};
// Each field of a switch line is this wide, not counting a value's minus sign.
constexpr size_t kOplFieldWidth = 11;

// The positioned-text file's own heading; the trailing blanks are part of the layout.
constexpr const char* kPosHeader[] = {
    "",
    "TEXT      X      Y     CHAR   CHAR     ",
    "ID No.   POS    POS    WIDTH  HEIGHT   ",
    "------   ---    ---    -----  ------  ",
};
// Line 5 stays empty; the positioned texts start at line 6.
constexpr int16_t kFirstPositionedText = 6;

// The change state once the generator files hold the settings: the export part cleared.
int32_t exportedState(int32_t state) {
    if (state == kExportPending) return kUnchanged;
    if (state == kExportAndSavePending) return kSavePending;
    return state;
}

// The export's one error: the failing call's own text (the message's when that is empty), then
// the export context, which names the file and the sections being written.
[[noreturn]] void raiseExportFailure(const std::string& description) {
    std::string text = description.empty() ? std::string(messageText(kExportFailed)) : description;
    text += kCrLf;
    text += "Context : " + apartment().context();
    raiseComError(messageErrorNumber(kExportFailed), messageSource(kStyleExportClass), text);
}

// One field of a switch line: the number and the blanks that fill its field.
std::string oplField(int64_t value) {
    const std::string digits = text::formatInteger(std::llabs(value));
    const size_t blanks = digits.size() < kOplFieldWidth ? kOplFieldWidth - digits.size() : 0;
    return text::formatInteger(value) + std::string(blanks, ' ');
}

// Override files are written by hand, so only the plain forms count as numbers there: signed
// integers and decimals with a full stop ("12", "-5", "+3", "2.5", ".5"). Thousand separators,
// currency signs, hexadecimal and exponent forms are words, whatever the locale.
std::optional<double> overrideNumber(const std::string& token) {
    static const std::regex plain(R"([+-]?(\d+(\.\d*)?|\.\d+))");
    if (!std::regex_match(token, plain)) return std::nullopt;
    return text::valueOf(token);
}

// A switch number and a value, each rounded half to even: the first two numbers of the line that
// are not negative. A line without both, or with a number outside the array, sets nothing.
void applyOverrideLine(const std::string& raw, SwitchArray& switches) {
    const std::string line = text::replaceAll(text::trim(raw), "\t", " ");
    if (line.empty() || line.front() == '!') return;
    std::optional<int32_t> number;
    std::optional<int32_t> value;
    for (const std::string& token : text::split(line, " ")) {
        const auto numeric = overrideNumber(token);
        if (!numeric) continue;
        const int32_t rounded = text::toLong(*numeric);
        if (rounded < 0) continue;
        if (!number) {
            number = rounded;
            continue;
        }
        value = rounded;
        break;
    }
    if (!number || !value || *number < 1 || *number > kLastSwitch) return;
    switches[static_cast<size_t>(*number)] = *value;
}

}  // namespace

// ---- The export ----

bool Style::ExportPending() const { return globalCheck()->StyleState() >= kExportPending; }

bool Style::ExportWanted() const {
    const std::string behaviour = text::upper(text::trim(exportBehaviour_));
    if (!ExportPending()) return behaviour == "ALWAYS EXPORT";
    return behaviour != "NEVER EXPORT";
}

void Style::ExportStyle() { exportStyle({}); }

bool Style::ExportStyleAndRecord(const std::string& behaviour) {
    const Deadline::Command command;  // one budget of waiting for the whole call
    const bool pendingBefore = ExportPending();
    bool recorded = false;
    exportStyle([&] {
        if (!pendingBefore || ExportPending()) return;
        setExportBehaviour(behaviour);
        if (!CanWrite()) return;
        std::string name;
        try {
            WriteStyle(name);
            exportWarnings_.insert(exportWarnings_.end(), saveWarnings_.begin(), saveWarnings_.end());
        } catch (const ComError& error) {
            // The files are in place; what failed is only the record, and the style file still
            // says an export is pending, so the next export writes them again.
            raiseComError(error.number(), error.source(),
                          "The generator files were written, but the style file could not record the export, so it "
                          "still says an export is pending: " + error.description());
        }
        recorded = true;
    });
    return recorded;
}

void Style::exportStyle(const std::function<void()>& whileLocked) {
    exported_.clear();
    exportWarnings_.clear();
    listWarnings_.clear();
    if (!ExportWanted()) return;
    // An export that is wanted but cannot write its folder is a failure the host must hear of;
    // returning quietly would leave it believing the generator files are up to date.
    if (!CanExport()) {
        Globals::SetContext("", *this);
        const bool missing = Path().empty() || !fs::folderExists(Path());
        raiseExportFailure((missing ? "Style folder not found: " : "Style folder not writable: ") + Path());
    }
    if (!data_) raiseMessage(22101, kStyleExportClass);
    if (readFailed_) raiseExportFailure("the last reading of the style file failed: read the style again and export it.");
    if (const std::string why = nameLeavesNoRoom(); !why.empty()) {
        Globals::SetContext("", *this);
        raiseExportFailure(why);
    }
    // The files are replaced only once every step has built its file within the file's limits
    // and every new file is written: a refused or failed export leaves the old ones as they were.
    // The replacement runs under the style's lock, as a save does, so that exports and saves of
    // the style never interleave, and a kill at any instant leaves a journal from which the next
    // change or reading of the style makes the files all old or all new again. The lock stays
    // held for what the caller records once the files are in place.
    const StyleFolder folder(*this);
    FileBatch files(folder.names());
    std::optional<FileLock> lock;
    // A font file that cannot be read leaves every font number 0, as the generator would have it;
    // the user hears of it when the export looked a font up.
    const std::shared_ptr<FontHandler> fonts = fontHandler();
    const uint64_t fontLookups = fonts->numberLookups();
    try {
        runExportSteps(files);
        // A file the style names that its save is to copy in lands with the generator files that
        // name it, so that they never name a file that is not there; the save finds it in place.
        folder.addCopies(files, copiesOnSave_);
        Globals::SetContext("", *this);
        lock.emplace(styleFilePath());
        requireUnchangedSinceRead(styleFilePath(), kExportFailed,
                                  "no generator file was changed: read the style again and export it.");
        files.commit();
    } catch (const std::exception& error) {
        exported_.clear();
        raiseExportFailure(describeError(error));
    }
    exportWarnings_ = files.warnings();
    exportWarnings_.insert(exportWarnings_.end(), listWarnings_.begin(), listWarnings_.end());
    for (ExportedFile& file : exported_) file.bytes = fs::fileSize(fs::join(Path(), file.name)).value_or(0);
    if (fonts->numberLookups() != fontLookups && !fonts->failure().empty())
        exportWarnings_.push_back(fonts->describeFailure() + ": every font was exported as number 0.");
    auto check = globalCheck();
    check->setStyleState(exportedState(check->StyleState()));
    if (whileLocked) whileLocked();
}

std::string Style::journalPath() const { return StyleFolder(*this).journalPath(); }

void Style::stageAlone(const std::function<void(FileBatch&)>& step) {
    // A style made by hand, outside any folder, has no lock and no journal to keep.
    FileBatch own(StyleFolder::batchNamesOf(*this));
    step(own);
    std::optional<FileLock> lock;
    if (!Path().empty()) lock.emplace(styleFilePath());
    own.commit();
}

void Style::runExportSteps(FileBatch& files) {
    exportOPL(files);
    noteExported(OutputBasePath() + ".opl");
    exportDDF(files);
    exportALT(files);
    exportPOS(files);
    exportMLD(files);
    exportWDF(files);
    exportTIB(files);
    exportSIN(files);
    exportFLS(files);
}

void Style::ExportOPL() { stageAlone([&](FileBatch& files) { exportOPL(files); }); }
void Style::WriteOptionSwitches(const SwitchArray& switches) {
    stageAlone([&](FileBatch& files) { writeOptionSwitches(files, switches); });
}
void Style::ExportDDF() { stageAlone([&](FileBatch& files) { exportDDF(files); }); }
void Style::ExportALT() { stageAlone([&](FileBatch& files) { exportALT(files); }); }
void Style::ExportPOS() { stageAlone([&](FileBatch& files) { exportPOS(files); }); }
void Style::ExportMLD() { stageAlone([&](FileBatch& files) { exportMLD(files); }); }
void Style::ExportWDF() { stageAlone([&](FileBatch& files) { exportWDF(files); }); }
void Style::ExportTIB() { stageAlone([&](FileBatch& files) { exportTIB(files); }); }
void Style::ExportSIN() { stageAlone([&](FileBatch& files) { exportSIN(files); }); }
void Style::ExportFLS() { stageAlone([&](FileBatch& files) { exportFLS(files); }); }

void Style::noteExported(const std::string& path) { exported_.push_back({fs::fileName(path)}); }

std::shared_ptr<Project> Style::project() const {
    auto parent = Parent();
    return parent ? parent->ParentProject() : nullptr;
}

// A step's frame: its flag cleared, the contributors in order with the context set before each,
// then the buffer written. A buffer that stays empty deletes the old file and leaves the flag
// False.
void Style::exportLines(FileBatch& files, const char* prefix, const char* extension, ExportLines lines, bool* written,
                        std::initializer_list<std::function<void(ExportLines&)>> contributors) {
    if (written) *written = false;
    for (const auto& contribute : contributors) {
        Globals::SetContext(prefix, *this);
        contribute(lines);
    }
    const std::string path = OutputBasePath() + extension;
    const bool result = Globals::StageLinesToFile(files, path, lines);
    if (result) noteExported(path);
    if (written) *written = result;
}

// ---- Option switches ----

void Style::exportOPL(FileBatch& files) { writeOptionSwitches(files, OptionSwitches()); }

SwitchArray Style::OptionSwitches() {
    const StyleData& sections = tree();
    SwitchArray switches = makeSwitchArray();
    // Later sections may read what earlier ones set, so the order is fixed.
    Globals::SetContext("OPL ", *this);
    sections.DrawingFrame()->AddOptionSwitches(switches);
    Globals::SetContext("OPL ", *this);
    sections.MaterialList()->AddOptionSwitches(switches);
    Globals::SetContext("OPL ", *this);
    sections.WeldList()->AddOptionSwitches(switches);
    Globals::SetContext("OPL ", *this);
    sections.Drawing()->AddOptionSwitches(switches);
    Globals::SetContext("OPL ", *this);
    sections.Supplementary()->AddOptionSwitches(switches);
    ApplyOptionSwitchOverride(switches);
    return switches;
}

void Style::writeOptionSwitches(FileBatch& files, const SwitchArray& switches) {
    ExportLines lines;
    for (const char* header : kOplHeader) lines.append(header);
    for (int n = 1; n <= kLastSwitch; ++n) lines.append(oplField(n) + oplField(switches[static_cast<size_t>(n)]));
    Globals::StageLinesToFile(files, OutputBasePath() + ".opl", lines);
}

void Style::ApplyOptionSwitchOverride(SwitchArray& switches) {
    for (int number : kClearedSwitches) switches[static_cast<size_t>(number)] = 0;
    switches[kFixedSwitch] = kFixedSwitchValue;
    // The override is an extra the export can do without: whatever fails ends it quietly, with the
    // switches set so far kept.
    tryStep([&] {
        auto dataFiles = tree().Supplementary()->DataFiles();
        if (!dataFiles->HasFile(kOverrideObject)) return;
        const std::string stored = dataFiles->GetFilePath(kOverrideObject);
        // The export reads the file itself; the generator must not get it through the file list.
        dataFiles->SetFileEnabled(false, kOverrideObject);
        // Paths may hold the style's macros and Windows separators, as every data-file path may.
        const std::string path = fs::nativeSeparators(MacroSubstitution(stored));
        if (!fs::fileExists(path)) return;
        readOverrideFile(path, switches);
    });
}

// One switch setting per line; later lines win.
void Style::readOverrideFile(const std::string& path, SwitchArray& switches) const {
    TextFileReader reader(path);
    while (!reader.atEnd()) applyOverrideLine(reader.readLine(), switches);
}

// ---- Line files ----

void Style::exportDDF(FileBatch& files) {
    const StyleData& sections = tree();
    exportLines(files, "DDF ", ".ddf", ExportLines(), nullptr,
                {[&](ExportLines& lines) { sections.Drawing()->ExportDDF(lines); },
                 [&](ExportLines& lines) { sections.DrawingFrame()->ExportDDF(lines); },
                 [&](ExportLines& lines) { sections.MaterialList()->CutList()->ExportDDF(lines, [&] { return project()->ElbowConversion(); }); },
                 [&](ExportLines& lines) { sections.Supplementary()->ExportDDF(lines); }});
}

void Style::exportALT(FileBatch& files) {
    const StyleData& sections = tree();
    exportLines(files, "ATX", ".alt", ExportLines(), &written_.alternativeText,
                {[&](ExportLines& lines) { sections.AlternativeTexts()->ExportATexts(lines); }});
}

// The heading makes the file never empty, so it is always written.
void Style::exportPOS(FileBatch& files) {
    const StyleData& sections = tree();
    ExportLines heading;
    for (int i = 0; i < static_cast<int>(std::size(kPosHeader)); ++i) heading.setLine(i + 1, kPosHeader[i]);
    heading.setCount(kFirstPositionedText);
    exportLines(files, "POS ", ".pos", std::move(heading), &written_.positionedText,
                {[&](ExportLines& lines) { sections.DrawingFrame()->Attributes()->ExportPOS(lines); },
                 [&](ExportLines& lines) { sections.Supplementary()->TableAttributes()->ExportPOS(lines); }});
}

void Style::exportMLD(FileBatch& files) {
    const StyleData& sections = tree();
    Globals::SetContext("", *this);
    exportLines(files, "MLD ", ".mld", ExportLines(), &written_.materialList,
                {[&](ExportLines& lines) { sections.MaterialList()->ExportMLD(lines); },
                 [&](ExportLines& lines) { sections.Supplementary()->ExportMLD(lines); }});
}

void Style::exportWDF(FileBatch& files) {
    const StyleData& sections = tree();
    exportLines(files, "WDF ", ".wdf", ExportLines(), &written_.weldingDefinition,
                {[&](ExportLines& lines) { sections.Drawing()->Welds()->ExportWDF(lines); },
                 [&](ExportLines& lines) { sections.WeldList()->ExportWDF(lines); },
                 [&](ExportLines& lines) { sections.Supplementary()->ExportWDF(lines); },
                 [&](ExportLines& lines) { sections.MaterialList()->CutList()->ExportWDF(lines, [&] { return project()->WeldGaps(); }); }});
}

void Style::exportTIB(FileBatch& files) {
    const StyleData& sections = tree();
    exportLines(files, "TIB ", ".tib", ExportLines(ExportLines::kTitleBlockCapacity), &written_.titleBlock,
                {[&](ExportLines& lines) { sections.Supplementary()->ExportTIB(lines); }});
}

void Style::exportSIN(FileBatch& files) {
    const StyleData& sections = tree();
    exportLines(files, "SIN ", ".sin", ExportLines(), &written_.specialInstruments,
                {[&](ExportLines& lines) { sections.Supplementary()->ExportSIN(lines); }});
}

}  // namespace kestrium
