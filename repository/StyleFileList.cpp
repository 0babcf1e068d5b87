// The file list: the last step of an export writes vortan.fls in the style folder, one line per
// file that the generator reads for the style (a keyword padded to 32 characters, then the path),
// and copies it to v-tan.fls beside it. The style's own files come first, then the message file,
// then what the sections contribute.
#include "kestrium/Style.h"

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/AuxiliaryPrograms.h"
#include "kestrium/Check.h"
#include "kestrium/Controls.h"
#include "kestrium/DataFiles.h"
#include "kestrium/Drawing.h"
#include "kestrium/DrawingFrame.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/DetailSketches.h"
#include "kestrium/Supplementary.h"
#include "kestrium/VORTANFile.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/files/FileWriting.h"
#include "kestrium/platform/Text.h"
#include "platform/files/FileBatch.h"
#include "platform/TextFile.h"
#include "repository/StyleData.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace kestrium {
namespace {

constexpr size_t kKeywordWidth = 32;

// The style's own files in the order of the list: object path, the kind the list gives as
// extension, and the flag of the export step that writes the file (none: always listed). The steps
// write lower-case extensions; the generator finds its files without regard to case.
struct OwnFile {
    const char* objectPath;
    const char* kind;
    bool Style::WrittenFiles::*written;
};
constexpr OwnFile kOwnFiles[] = {
    {"Style.OptionSwitchesLong", "OPL", nullptr},
    {"Style.DrawingDefinition", "DDF", nullptr},
    {"Style.AlternativeText", "ALT", &Style::WrittenFiles::alternativeText},
    {"Style.PositionedText", "POS", &Style::WrittenFiles::positionedText},
    {"Style.MaterialListDefinition", "MLD", &Style::WrittenFiles::materialList},
    {"Style.WeldingDefinition", "WDF", &Style::WrittenFiles::weldingDefinition},
    {"Style.TitleBlock", "TIB", &Style::WrittenFiles::titleBlock},
    {"Style.SpecialInstruments", "SIN", &Style::WrittenFiles::specialInstruments},
};

constexpr const char* kMessageKeyword = "MESSAGE";
constexpr const char* kFileList = "vortan.fls";
constexpr const char* kFileListCopy = "v-tan.fls";

bool hasMessageEntry(const ReportFiles& reportFiles) {
    for (const auto& entry : reportFiles.NewEnum())
        if (entry->FileType() == kMessageKeyword) return true;
    return false;
}

// The report files the list leaves out, since the generator can write none into a folder that is
// not there: one sentence for each missing folder, naming its entries, so that the user hears why
// the generator will not make them.
std::vector<std::string> missingReportFolders(const std::vector<FileList::LeftOut>& leftOut) {
    std::vector<std::pair<std::string, std::vector<std::string>>> byFolder;
    for (const FileList::LeftOut& entry : leftOut) {
        const std::string folder = fs::parentFolder(entry.path);
        auto same = std::find_if(byFolder.begin(), byFolder.end(), [&](const auto& f) { return f.first == folder; });
        if (same == byFolder.end()) same = byFolder.insert(byFolder.end(), {folder, {}});
        same->second.push_back(entry.fileType);
    }
    std::vector<std::string> sentences;
    for (const auto& [folder, types] : byFolder)
        sentences.push_back(std::string(kFileList) + " leaves out " + text::join(types, ", ") + ": the folder " +
                            folder + " that the generator writes " + (types.size() == 1 ? "it" : "them") +
                            " into does not exist; make it and export again.");
    return sentences;
}

}  // namespace

void Style::exportFLS(FileBatch& files) {
    const StyleData& sections = tree();
    Globals::SetContext("FLS ", *this);

    std::string list;
    for (const OwnFile& file : kOwnFiles) {
        if (file.written && !(written_.*file.written)) continue;
        if (!list.empty()) list += kCrLf;
        list += GetFLSLine(file.objectPath);
    }

    // The generator writes its messages here unless the style names a message file of its own.
    auto supplementary = sections.Supplementary();
    if (!hasMessageEntry(*supplementary->ReportFiles()))
        list += std::string(kCrLf) + kMessageKeyword + " " + fs::join(fs::join(Path(), "Messages"), name_ + ".mes");

    list += supplementary->DetailSketches()->ExportFLS(*this);
    list += sections.Drawing()->Controls()->ExportFLS(*this);
    list += supplementary->AuxiliaryPrograms()->ExportFLS();
    list += supplementary->ReportFiles()->ExportFLS(*this);
    listWarnings_ = missingReportFolders(supplementary->ReportFiles()->LeftOutOfFLS(*this));
    list += sections.DrawingFrame()->ExportFLS(*this);
    list += supplementary->DataFiles()->ExportFLS(*this);

    std::vector<std::string> lines;
    for (const std::string& piece : text::split(list, kCrLf)) lines.push_back(FormatFLSLine(piece));
    const std::string listFile = fs::join(Path(), kFileList);
    std::string bytes = TextFileWriter::encodeLines(listFile, lines);
    // Each list keeps its own permission bits, as every generator file does; a copy made new takes
    // the list's, as a copied file would: all of them from a list of the user's own under this very
    // name, and from another user's list or another spelling only its read, write and execute bits
    // less the umask, never a set-id bit.
    const std::string copy = fs::join(Path(), kFileListCopy);
    const auto existingList = fs::resolve(listFile);
    unsigned listBits = 0;
    struct stat listInfo {};
    if (existingList && ::lstat(existingList->c_str(), &listInfo) == 0 && S_ISREG(listInfo.st_mode))
        listBits = fs::bitsPassedOn(listInfo, *existingList == listFile);
    files.replace(listFile, bytes, AtomicFile::Bits::Kept);
    files.replace(copy, std::move(bytes), AtomicFile::Bits::Kept, listBits);
    noteExported(listFile);
    noteExported(copy);
}

std::string Style::GetFLSLine(const std::string& objectPath) {
    const std::string keyword = globalCheck()->FLSNameForObject(objectPath, false);
    auto dataFiles = tree().Supplementary()->DataFiles();
    // The export steps write their files with lower-case extensions; the list names them exactly
    // so, since file names here compare with regard to case.
    if (!dataFiles->HasFile(objectPath))
        return keyword + " " + OutputBasePath() + "." + text::lower(FileKindForAttribute(objectPath));
    // The style names the file itself; its entry is switched off so that the data files' own
    // lines do not list it a second time.
    const std::string line = keyword + " " + fs::nativeSeparators(dataFiles->GetFilePath(objectPath));
    dataFiles->SetFileEnabled(false, objectPath);
    return line;
}

std::string Style::FileKindForAttribute(const std::string& objectPath) {
    const std::string wanted = text::upper(text::trim(objectPath));
    for (const OwnFile& file : kOwnFiles)
        if (text::upper(file.objectPath) == wanted) return file.kind;
    return {};
}

std::vector<std::string> Style::GeneratorFileNames() const {
    std::vector<std::string> names;
    for (const OwnFile& file : kOwnFiles) names.push_back(name_ + "." + text::lower(file.kind));
    names.push_back(kFileList);
    names.push_back(kFileListCopy);
    return names;
}

bool Style::IsOwnFileKind(std::string_view extension) {
    for (const OwnFile& file : kOwnFiles)
        if (text::iequals(file.kind, extension)) return true;
    return false;
}

std::string Style::FormatFLSLine(const std::string& rawLine) const {
    const std::string line = MacroSubstitution(rawLine);
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return "!" + line;
    const std::string keyword = line.substr(0, blank);
    const size_t width = text::length(keyword);
    if (width > kKeywordWidth)
        raiseRuntime(RuntimeError::InvalidArgument, "file-list keyword longer than 32 characters: " + keyword);
    return keyword + std::string(kKeywordWidth - width, ' ') + text::trimLeft(line.substr(blank));
}

}  // namespace kestrium
