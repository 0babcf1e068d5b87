// The importer's first step: the legacy style file, which names every other file of the style by
// keyword, read into FILE elements of the working document, and those file references applied to
// the style.
//
// Only keywords are compared in upper case: a file name or path keeps the case it was written in
// (a file system that tells letter case apart would find nothing under the upper-case form), and
// is found by the case-insensitive fallback where the legacy file's case is wrong. Every relative
// path is taken from the style file's folder, never from the process's current folder.
#include "import/clsImport.h"

#include "catalogue/Globals.h"
#include "kestrium/settings/ObjectWalker.h"
#include "import/PositionedTextImport.h"
#include "kestrium/Check.h"
#include "kestrium/DataFiles.h"
#include "kestrium/Style.h"
#include "kestrium/Supplementary.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/files/ContentSum.h"
#include "platform/files/OpenedFile.h"
#include "import/ImportLog.h"
#include "kestrium/DrawingFrame.h"
#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>

namespace kestrium {
namespace {

// True when the object has an append mode and it is on.
bool appendsNow(Dispatch& object) {
    const Member* append = object.classInfo().find("Append");
    return append && append->get && append->set && object.getProperty("Append").toBoolean();
}

bool isAbsolute(const std::string& path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':');
}

bool endsWithSeparator(const std::string& path) {
    const std::string trimmed = text::trim(path);
    return !trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/');
}

std::string comparablePath(const std::string& path) {
    std::string text = text::upper(text::trim(fs::nativeSeparators(path)));
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// The part of `path` below `folder` (both absolute and normalised), "" when it is the folder.
std::string below(const std::string& path, const std::string& folder) {
    if (path.size() <= folder.size()) return {};
    return path.substr(folder.size() + (folder.ends_with('/') ? 0 : 1));
}

}  // namespace

// A leading "/" marks a value in the generator's old syntax ("/Out", "/defs/y.ddf"), which names
// something of the legacy style's folder. On this system it also begins an absolute path, as the
// file lists this system writes hold them: the "/" stays when the value names something that
// exists, and when it names nothing in the legacy folder but its first folder is one of this
// system's (a folder or report that the generator creates only when it runs).
bool clsImport::isAbsoluteValue(const std::string& value, const std::string& base) {
    if (fs::resolve(value)) return true;
    const std::string relative = value.substr(1);
    if (!base.empty() && !relative.empty() && fs::resolve(fs::join(base, fs::nativeSeparators(relative)))) return false;
    const size_t level = value.find_first_of("/\\", 1);
    return level != std::string::npos && level > 1 && fs::folderExists(value.substr(0, level));
}

std::pair<std::string, std::string> clsImport::SplitLine(const std::string& line, const std::string& base) {
    std::string rest = line.substr(0, line.find('!'));
    rest = text::trim(text::replaceAll(rest, "\t", " "));
    if (rest.empty()) return {};
    const size_t blank = rest.find(' ');
    std::string keyword = text::upper(text::trim(rest.substr(0, blank)));
    std::string value = blank == std::string::npos ? std::string() : text::trim(rest.substr(blank + 1));
    if (!value.empty() && value[0] == '/' && !isAbsoluteValue(value, base)) value.erase(0, 1);
    if (!keyword.empty() && keyword[0] == '/') keyword.erase(0, 1);
    return {keyword, value};
}

std::string clsImport::ResolvePath(const std::string& base, const std::string& name) {
    const std::string trimmed = text::trim(name);
    if (isAbsolute(trimmed) && trimmed.size() >= 2 && trimmed[1] == ':') return trimmed;  // another system's drive
    std::string path = fs::nativeSeparators(trimmed);
    if (!isAbsolute(path)) path = fs::join(fs::nativeSeparators(base), path);
    path = fs::absolutePath(path);
    path = fs::resolve(path).value_or(path);
    if (endsWithSeparator(trimmed) && !endsWithSeparator(path)) path += fs::kSeparator;
    return path;
}

// Against the folder of the style file the caller named: a definition-file style is read from
// its converted copy in the private folder, but the names it holds are relative to where it
// stands.
std::string clsImport::ResolveLegacyPath(const std::string& value) const {
    return ResolvePath(fs::parentFolder(fs::absolutePath(styleFile_)), value);
}

// The export writes what goes with a file after its path, a blank between ("/opt/start.sh 360"):
// a last word of digits is that number, unless the whole value names a file that exists. A line
// without one gives no number ("").
std::pair<std::string, std::string> clsImport::splitTrailingNumber(const std::string& value) const {
    const std::string trimmed = text::trim(value);
    const size_t blank = trimmed.find_last_of(' ');
    if (blank == std::string::npos || text::trim(trimmed.substr(0, blank)).empty()) return {trimmed, ""};
    const std::string last = trimmed.substr(blank + 1);
    const bool digits = !last.empty() &&
                        std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (!digits || fs::fileExists(ResolveLegacyPath(trimmed))) return {trimmed, ""};
    return {text::trim(trimmed.substr(0, blank)), last};
}

std::string clsImport::GetQuotedText(const std::string& line) {
    const size_t open = line.find('\'');
    if (open == std::string::npos) return {};
    const size_t close = line.find('\'', open + 1);
    if (close == std::string::npos) return {};
    return text::trim(line.substr(open + 1, close - open - 1));
}

xml::Element clsImport::fileElement(const std::string& name) const {
    const xml::Element files = work_.root().child("FILES");
    if (!files) return {};
    for (const auto& file : files.children("FILE"))
        if (file.attributeText("Name") == name) return file;
    return {};
}

std::string clsImport::namedFile(const std::string& fileName, const std::string& kind) {
    const xml::Element file = fileElement(fileName);
    if (!file) {
        log("No " + kind + " specified in " + styleFile_);
        return {};
    }
    const std::string path = GetAttribute(file, "Path", "");
    if (path.empty() || !fs::fileExists(path)) {
        log(kind + " (" + path + ") specified in " + styleFile_ + " does not exist");
        return {};
    }
    return path;
}

// The legacy style's folder is opened here, once, by its real path with no link in any level; the
// style file and every file of that folder the style names are opened beneath it from then on,
// so that a folder exchanged for a link after this first read is never read through.
std::unique_ptr<TextFileReader> clsImport::styleFileReader() {
    if (!styleFileOpened_) {
        const std::string named = fs::absolutePath(styleFile_);
        const std::string found = fs::resolve(named).value_or(named);
        const std::string folder = fs::parentFolder(found);
        auto opened = std::make_unique<OpenedFile>(OpenedFile::folder(fs::realPath(folder).value_or(folder)));
        if (!opened->isOpen()) fs::raiseFileError(opened->error(), styleFile_);
        legacyTree_ = fs::realPath(folder).value_or(folder);
        legacyFolder_ = std::move(opened);
        styleFileOpened_ = std::make_unique<OpenedFile>(openBeneathLegacyFolder(found, belowLegacyFolder(fs::absolutePath(found))));
        if (afterStyleFileRead_) afterStyleFileRead_();
    }
    // Each pass reads the one descriptor again from its start; passes never overlap.
    const int fd = ::fcntl(styleFileOpened_->descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) fs::raiseFileError(errno, styleFile_);
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        const int error = errno;
        ::close(fd);
        fs::raiseFileError(error, styleFile_);
    }
    return std::make_unique<TextFileReader>(fd, styleFile_);
}

std::string clsImport::belowLegacyFolder(const std::string& path) const {
    if (!legacyFolder_) return {};
    const std::string named = fs::parentFolder(fs::absolutePath(styleFile_));
    for (const std::string& folder : {named, legacyTree_})
        if (fs::isWithin(path, folder) && path != folder) return below(path, folder);
    return {};
}

clsImport::LineSource clsImport::linesOf(const std::string& path) {
    if (path == currentStyleFile_ && currentStyleFile_ != styleFile_ && convertedLines_) return linesOf(*convertedLines_);
    std::shared_ptr<TextFileReader> reader =
        path == currentStyleFile_ && currentStyleFile_ == styleFile_ ? styleFileReader() : openNamedFile(path);
    return [reader](std::string& line) {
        if (reader->atEnd()) return false;
        line = reader->readLine();
        return true;
    };
}

// A file outside the legacy folder (a file list may name shared files anywhere) is opened by its
// name, as the user's own files are.
std::unique_ptr<TextFileReader> clsImport::openNamedFile(const std::string& path) {
    const std::string found = fs::resolve(path).value_or(path);
    const std::string relative = belowLegacyFolder(fs::absolutePath(found));
    if (relative.empty()) return std::make_unique<TextFileReader>(found);
    const OpenedFile file = openBeneathLegacyFolder(path, relative);
    const int fd = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) fs::raiseFileError(errno, path);
    return std::make_unique<TextFileReader>(fd, path);
}

// A plain file of the legacy folder, opened beneath its descriptor; raises why it is not one.
OpenedFile clsImport::openBeneathLegacyFolder(const std::string& path, const std::string& relative) const {
    OpenedFile file = OpenedFile::beneathFolder(*legacyFolder_, relative);
    if (!file.isOpen()) {
        if (file.error() == ELOOP || file.error() == EXDEV)
            raiseRuntime(RuntimeError::PathFileAccess, path + ": " + file.failure());
        fs::raiseFileError(file.error(), path);
    }
    if (S_ISDIR(file.info().st_mode)) fs::raiseFileError(EISDIR, path);
    if (!S_ISREG(file.info().st_mode)) raiseRuntime(RuntimeError::PathFileAccess, path + ": not a plain file");
    return file;
}

bool clsImport::ReadStyleFile() {
    log("");
    log(" +++ Reading " + styleFile_ + " +++");
    if (currentStyleFile_.empty() || !fs::fileExists(currentStyleFile_))
        return readerFailed("ReadStyleFile : Specified file ( " + styleFile_ + " ) does not exist");
    const std::string folder = fs::parentFolder(fs::absolutePath(currentStyleFile_));
    const std::string extension = text::upper(fs::extension(currentStyleFile_));
    std::string keywordAttribute;
    reportFolder_.clear();
    drawingFolder_.clear();
    if (extension == "OPT") {
        keywordAttribute = "IDF";
        styleFileKind_ = 1;
        reportFolder_ = fs::join(folder, "OUTPUT/REPORTS");
        drawingFolder_ = fs::join(folder, "OUTPUT/PLOTS");
    } else if (extension == "IDF") {
        keywordAttribute = "IDF";
        styleFileKind_ = 1;
    } else if (extension == "DEF" || extension == "DAT") {
        keywordAttribute = "IDF";
        styleFileKind_ = 1;
        currentStyleFile_ = ConvertDefFile();
    } else if (extension == "FLS") {
        keywordAttribute = "PCF";
        styleFileKind_ = 0;
        reportFolder_ = fs::join(folder, "Reports");
        drawingFolder_ = fs::join(folder, "Drawings");
    }
    // A definition-file style that could not be converted says why (unreadable, or no legacy style).
    if (currentStyleFile_.empty())
        return readerFailed("Error processing " + styleFile_ + "\n" +
                            (conversionFailure_.empty() ? runtimeErrorText(RuntimeError::FileNotFound) : conversionFailure_));
    try {
        if (keywordAttribute.empty())
            raiseComError(static_cast<int32_t>(RuntimeError::InvalidArgument), kRuntimeSource,
                          "not a legacy style file (.opt, .idf, .fls, .def or .dat)");
        xml::Element files = work_.root().appendChild("FILES");
        forEachFileLine(linesOf(currentStyleFile_), keywordAttribute,
                        [&](const xml::Element& found, const std::string& value) {
                            xml::Element file = files.appendChild("FILE");
                            file.setAttribute("Name", Variant(found.attributeText("PCF")));
                            const std::string word = found.attributeText("WORD");
                            const std::string numberProperty = found.attributeText("TRAILINGNUMBER");
                            std::string path = value;
                            std::string number;
                            if (!numberProperty.empty()) std::tie(path, number) = splitTrailingNumber(path);
                            file.setAttribute("Path", Variant(isPathAsWritten(found) ? path : ResolveLegacyPath(path)));
                            file.setAttribute("MAPTO", Variant(found.attributeText("MAPTO")));
                            if (!found.attributeText("REDIRECT").empty())
                                file.setAttribute("REDIRECT", Variant(found.attributeText("REDIRECT")));
                            if (!word.empty()) file.setAttribute("WORD", Variant(word));
                            if (!number.empty()) {
                                file.setAttribute("TRAILINGNUMBER", Variant(numberProperty));
                                file.setAttribute("NUMBER", Variant(number));
                            }
                        });
        return true;
    } catch (const ComError& error) {
        return readerFailed("Error processing " + styleFile_ + "\n" + error.description());
    }
}

clsImport::LineSource clsImport::linesOf(const HeldLines& lines) {
    return [&lines, next = size_t{0}](std::string& line) mutable {
        if (next >= lines.ends.size()) return false;
        const size_t start = next == 0 ? 0 : lines.ends[next - 1];
        line.assign(lines.text, start, lines.ends[next] - start);
        ++next;
        return true;
    };
}

clsImport::LineSource clsImport::linesOf(const std::vector<std::string>& lines) {
    return [&lines, next = size_t{0}](std::string& line) mutable {
        if (next >= lines.size()) return false;
        line = lines[next++];
        return true;
    };
}

void clsImport::forEachFileLine(const LineSource& lines, const std::string& keywordAttribute,
                                const std::function<void(const xml::Element&, const std::string&)>& each) const {
    const auto keywords = settings_.documentNode().selectNodes("//FILES/KEYWORD");
    const std::string base = fs::parentFolder(fs::absolutePath(styleFile_));
    for (std::string line; lines(line);) {
        const auto [keyword, value] = SplitLine(line, base);
        if (keyword.empty()) continue;
        for (const auto& candidate : keywords)
            if (candidate.hasAttribute(keywordAttribute) && candidate.attributeText(keywordAttribute) == keyword) {
                each(candidate, value);
                break;
            }
    }
}

// The file codes -130 to -136 hold values that are taken as written, not paths, and so does a
// keyword that stands for a word ("STOP").
bool clsImport::isPathAsWritten(const xml::Element& keyword) {
    const long rounded = std::lround(text::valueOf(keyword.attributeText("IDF")));
    return (rounded >= -136 && rounded <= -130) || !keyword.attributeText("WORD").empty();
}

// What ReadStyleFile and the conversion of a definition-file style read, without what they
// write: a log may be refused before anything runs.
std::vector<std::string> clsImport::filesRead() {
    std::vector<std::string> read{styleFile_};
    // What the conversion logs belongs to the import that runs it: the log is set aside meanwhile.
    const size_t logged = logLineCount_;
    const std::string lastLogged = lastLogLine_;
    std::unique_ptr<ImportLog> writer = std::move(log_);
    const std::string extension = text::upper(fs::extension(styleFile_));
    try {
        std::vector<std::string> lines;
        LineSource source = linesOf(lines);
        if (extension == "OPT" || extension == "IDF" || extension == "FLS")
            source = linesOf(styleFile_);
        else if (extension == "DEF" || extension == "DAT")
            lines = convertedDefLines({}).value_or(std::vector<std::string>());
        forEachFileLine(source, extension == "FLS" ? "PCF" : "IDF",
                        [&](const xml::Element& found, const std::string& value) {
            if (isPathAsWritten(found)) return;
            read.push_back(ResolveLegacyPath(found.attributeText("TRAILINGNUMBER").empty() ? value
                                                                                      : splitTrailingNumber(value).first));
        });
    } catch (const ComError&) {
        // A style file that cannot be read fails the import's first step, before any other is read.
    }
    log_ = std::move(writer);
    logLineCount_ = logged;
    lastLogLine_ = lastLogged;
    return read;
}

// A positioned text of a definition file without its commas. The text number keeps a column of
// four characters of its own, as the positioned-text reader takes it from there: "-8, 2500" would
// otherwise read as "-8 2" and the line would be lost.
std::string clsImport::movableTextLine(const std::string& line) {
    const std::string plain = text::replaceAll(line, ",", "");
    const size_t blank = plain.find(' ');
    if (blank == std::string::npos || blank >= 4) return plain;
    return plain.substr(0, blank) + std::string(4 - blank, ' ') + plain.substr(blank);
}

std::string clsImport::ConvertDefFile() {
    std::string converted;
    conversionFailure_.clear();
    try {
        converted = fs::join(PrivateFolder(), fs::baseName(styleFile_) + ".CNV_DEF");
    } catch (const ComError& error) {
        log("Error creating temporary file " + converted + " for preprocessing " + styleFile_ + ": " + error.description());
        conversionFailure_ = error.description();
        return {};
    }
    auto out = convertedDefLines(converted);
    if (!out) return {};
    try {
        // A working copy in the private folder for whoever looks into an import; the import goes
        // on with the lines it holds. A power cut that loses it loses nothing of the user's, so
        // it is not synced to the disk.
        TextFileWriter::writeAllLines(converted, *out, fs::Sync::Scratch);
        HeldLines held;
        size_t bytes = 0;
        for (const std::string& line : *out) bytes += line.size();
        held.text.reserve(bytes);
        held.ends.reserve(out->size());
        for (std::string& line : *out) {
            held.text += line;
            held.ends.push_back(held.text.size());
            std::string().swap(line);
        }
        convertedLines_ = std::move(held);
        return converted;
    } catch (const ComError& error) {
        log("Error preprocessing " + styleFile_ + " : " + error.description());
        conversionFailure_ = error.description();
        return {};
    }
}

std::optional<std::vector<std::string>> clsImport::convertedDefLines(const std::string& converted) {
    std::vector<std::string> kept;
    std::vector<size_t> keptLine;  // the line number in the definition file
    size_t options = 0, files = 0, atexts = 0, movable = 0;
    bool optionsHeading = false;
    try {
        // Read as it goes, through the style file's one descriptor: only the lines that say
        // something are kept.
        std::unique_ptr<TextFileReader> source = styleFileReader();
        for (size_t n = 0; !source->atEnd(); ++n) {
            const std::string raw = source->readLine();
            const std::string line = text::trim(text::trim(raw).substr(0, text::trim(raw).find('!')));
            const std::string upper = text::upper(line);
            if (upper == "VORTAN_OPTIONS_BLOCK") {
                options = kept.size();
                optionsHeading = true;
            }
            if (upper == "FILES") files = kept.size();
            if (upper == "ATEXT_SPECIFICATIONS") atexts = kept.size();
            if (upper == "MOVABLE_TEXT") movable = kept.size();
            if (!line.empty()) {
                kept.push_back(line);
                keptLine.push_back(n + 1);
            }
        }
    } catch (const ComError& error) {
        log("Error creating temporary file " + converted + " for preprocessing " + styleFile_ + ": " + error.description());
        conversionFailure_ = "the file cannot be read: " + error.description();
        return std::nullopt;
    }
    try {
        // Without its heading the switch block would be whatever stands in lines 2 to 11: a file
        // of another kind given this extension (a program, a document) would set some eighty
        // settings from switches of 0.
        if (!optionsHeading)
            raiseComError(0, "clsImport", "not a legacy style file: no line of it is the VORTAN_OPTIONS_BLOCK heading");
        auto at = [&](size_t position) -> const std::string& {
            if (position >= kept.size()) raiseRuntime(RuntimeError::SubscriptOutOfRange, "line " + std::to_string(position + 1));
            return kept[position];
        };
        std::vector<std::string> out{"!Option switches"};
        int number = 0;
        for (size_t i = options + 2; i <= options + 11; ++i)
            for (const auto& part : text::split(at(i), " "))
                if (!part.empty()) out.push_back(std::to_string(++number) + "      " + part);
        const std::pair<size_t, const char*> fileCodes[] = {{2, "-103 "}, {10, "-124 "}, {11, "-123 "},
                                                            {12, "-120 "}, {13, "-122 "}, {14, "-128 "}};
        for (const auto& [nth, code] : fileCodes) {
            const std::string quoted = GetQuotedText(at(files + 1 + nth));
            if (!quoted.empty()) out.push_back(code + quoted);
        }
        const auto count = [&](size_t header) { return static_cast<size_t>(std::max(0L, std::lround(text::valueOf(at(header + 1))))); };
        for (size_t i = 0, n = count(atexts); i < n; ++i) {
            const std::string& line = at(atexts + 2 + i);
            out.push_back(text::trim(text::left(line, 4) + " " + GetQuotedText(line)));
        }
        for (size_t i = 0, n = count(movable); i < n; ++i) {
            const std::string line = movableTextLine(at(movable + 2 + i));
            bool positioned = true;
            try {
                positioned = PositionedTextImport::recordOf(line, false).has_value();
            } catch (const ComError&) {
                // A field beyond 32 bits: the positioned-text reader reports the line itself.
            }
            if (!positioned)
                log("\t*** Text line " + std::to_string(keptLine[movable + 2 + i]) + " of " + styleFile_ +
                    " dropped : not a positioned text [" + at(movable + 2 + i) + "]");
            out.push_back(line);
        }
        return out;
    } catch (const ComError& error) {
        log("Error preprocessing " + styleFile_ + " : " + error.description());
        conversionFailure_ = error.description();
        return std::nullopt;
    }
}

// ---- file references ----

bool clsImport::ImportFiles() {
    progress("File references: applying");
    const xml::Element files = work_.root().child("FILES");
    if (!files) return false;
    try {
        targetStyle_->Supplementary()->DataFiles()->SetFileEnabled(false, "Supplementary.Fonts");
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        // The default font entry stays as it was: a font file that the legacy style names is
        // still taken below, and sets the entry's path and switch itself.
    }
    int applied = 0;
    for (const auto& file : files.children("FILE")) {
        const std::string mapTo = file.attributeText("MAPTO");
        const std::string objectPath = ObjectWalker::ObjectPathOf(mapTo);
        if (objectPath.empty()) continue;
        const bool done = setFileReference(objectPath, ObjectWalker::PropertyNameOf(mapTo), file);
        applied += done ? 1 : 0;
    }
    progress("File references: " + std::to_string(applied) + " applied");
    // A reference that could not be set is a refused line of its own.
    return true;
}

// A template may replace a file of the style folder, but never the style file, the generator
// files an export writes, nor anything that could be a style file.
bool clsImport::mayReplaceInStyleFolder(const std::string& fileName) const {
    const std::string upper = text::upper(fileName);
    const std::string extension = text::upper(fs::extension(fileName));
    if (upper == "VORTAN.FLS" || upper == "V-TAN.FLS") return false;
    if (extension == "XML") return false;
    return !(Style::IsOwnFileKind(extension) && text::iequals(fs::baseName(fileName), targetStyle_->Name()));
}

std::string clsImport::macroFormInStyleTrees(const std::string& named, const std::string& real) const {
    for (const char* macro : {"$STYLE$", "$PROJECT$", "$ISODIR$"}) {
        std::string folder;
        try {
            folder = fs::absolutePath(fs::nativeSeparators(targetStyle_->MacroSubstitution(macro)));
        } catch (const ComError&) {
            continue;  // a style outside a project or directory has no such folder to lie in
        }
        const auto realFolder = fs::realPath(folder);
        if (!realFolder || !fs::isWithin(real, *realFolder)) continue;
        const std::string relative = fs::isWithin(named, folder) ? below(named, folder) : below(real, *realFolder);
        if (relative.empty()) continue;
        return std::string(macro) + "\\" + text::replaceAll(relative, "/", "\\");
    }
    return {};
}

std::string clsImport::takeLegacyTemplate(const std::string& path) {
    const auto found = fs::resolve(path);
    if (!found) {
        log("\tTemplate file does not exist : path not changed");
        return {};
    }
    const auto notTaken = [&](const std::string& why) {
        refuse("\tDrawing Frame ( " + path + " ) not copied: " + why + "; template left as it was");
        return std::string();
    };
    const std::string named = fs::absolutePath(*found);
    const std::string fileName = fs::fileName(named);
    const auto real = fs::realPath(named);
    if (!real) return notTaken("it cannot be found");
    if (!legacyFolder_) return notTaken("the legacy style's folder was not opened");
    const std::string& legacyTree = legacyTree_;
    const bool fromLegacyTree = fs::isWithin(*real, legacyTree);
    const std::string macroForm = macroFormInStyleTrees(named, *real);
    if (!fromLegacyTree && macroForm.empty())
        return notTaken("it lies outside the legacy style's folder " + legacyTree +
                        " and outside the folders of the style, its project and its isometric directory");
    if (!fs::fileExists(*real)) return notTaken("it is not a regular file");
    if (!globalCheck()->IsTemplateExtension(fs::extension(fileName)) ||
        !globalCheck()->IsTemplateExtension(fs::extension(*real)))
        return notTaken("its extension is not that of a template format of the catalogue");
    const std::string whereItLies = macroForm.empty() ? named : macroForm;
    if (!fromLegacyTree) {
        log("\tDrawing Frame ( " + path + " ) lies with the style's project : not copied, the style points at it");
        return whereItLies;
    }
    // A style folder that cannot be written takes no copy, and the path stays; a look into it
    // that failed is no such answer, and the template is not taken.
    try {
        if (!targetStyle_->canWriteOrRaise()) return whereItLies;
    } catch (const ComError& error) {
        return notTaken("the Style folder cannot be looked into: " + error.description());
    }
    if (!mayReplaceInStyleFolder(fileName)) {
        log("\tDrawing Frame ( " + path + " ) not copied: it would replace " + fileName +
            " of the style; path not changed");
        return whereItLies;
    }
    // Opened once, as the path judged above leads beneath the legacy style's folder: a folder or
    // file of that path swapped for a link since is refused, not followed, and what the file is
    // is judged on what was opened.
    if (beforeTemplateOpen_) beforeTemplateOpen_();
    const std::string relative = below(*real, legacyTree);
    const OpenedFile source = OpenedFile::beneathFolder(*legacyFolder_, relative);
    if (!source.isOpen()) return notTaken("it cannot be opened: " + source.failure());
    if (!S_ISREG(source.info().st_mode)) return notTaken("it is not a regular file");
    // Another name of the file may lie anywhere: a link made inside the legacy folder to a
    // private file elsewhere would copy that file into the style.
    if (source.info().st_nlink > 1) return notTaken("it has more than one hard link");
    const auto tooLarge = [&] {
        return notTaken("it is larger than the limit of " + text::formatInteger(kMaxTemplateBytes >> 20) +
                        " MiB for a template");
    };
    if (static_cast<uint64_t>(source.info().st_size) > kMaxTemplateBytes) return tooLarge();
    // What the file holds is what the save copies, and only while the file still holds it.
    const std::optional<ContentSum> content = ContentSum::ofFile(source.descriptor());
    if (!content) return notTaken(std::string("it cannot be read: ") + std::strerror(errno));
    if (content->size() > kMaxTemplateBytes) return tooLarge();
    TemplateCopy copied = TemplateCopy::Occupied;
    try {
        copied = copyTemplateIntoStyle(source, *content, relative, fileName);
    } catch (const ComError& error) {
        return notTaken("what the Style folder holds under its name cannot be looked at: " + error.description());
    }
    switch (copied) {
    case TemplateCopy::Copied:
        log("\tDrawing Frame ( " + path + " ) copied to Style folder");
        break;
    case TemplateCopy::AlreadyThere:
        log("\tDrawing Frame ( " + path + " ) is already in the Style folder");
        break;
    case TemplateCopy::Occupied:
        log("\tDrawing Frame ( " + path + " ) not copied: the Style folder holds another " + fileName +
            ", which is kept; path not changed");
        return whereItLies;
    }
    return "$STYLE$\\" + fileName;
}

// The copy is noted on the style, which copies it into its folder together with its style file,
// in the save's one batch: nothing is made in the style folder before that save, so an import that
// is dropped, fails or is killed leaves the folder as it was. What stands under the name now
// decides: the same content is taken up, another file (or anything but a file) is never replaced.
clsImport::TemplateCopy clsImport::copyTemplateIntoStyle(const OpenedFile& source, const ContentSum& content,
                                                         const std::string& relative, const std::string& fileName) {
    const std::string target = fs::join(targetStyle_->Path(), fileName);
    const OpenedFile there = OpenedFile::exactly(target);
    if (there.isOpen())
        return S_ISREG(there.info().st_mode) && content.isHeldBy(there.descriptor()) ? TemplateCopy::AlreadyThere
                                                                                      : TemplateCopy::Occupied;
    // Something that cannot be opened stands there (a link, say), or the look itself failed: only
    // a name that is free takes the copy, and a failure is never taken for a free name.
    if (there.error() == ELOOP) return TemplateCopy::Occupied;
    if (there.error() != ENOENT) fs::raiseFileError(there.error(), target);
    // The style's own file says who may read what the style folder holds; without one, the
    // folder itself does.
    auto widest = fs::permissionBits(targetStyle_->styleFilePath());
    if (!widest) widest = fs::permissionBits(targetStyle_->Path()).value_or(0600u);
    Style::CopyOnSave copy;
    copy.name = fileName;
    copy.sourceFolder = legacyTree_;
    copy.relative = relative;
    copy.content = content.text();
    copy.mode = source.info().st_mode & *widest & 0666u;
    copy.limit = kMaxTemplateBytes;
    targetStyle_->copyOnSave(std::move(copy));
    return TemplateCopy::Copied;
}

bool clsImport::setFileReference(const std::string& objectPath, const std::string& propertyName, const xml::Element& file) {
    std::string path = file.attributeText("Path");
    const std::string name = file.attributeText("Name");
    std::string property = propertyName;
    try {
        if (const std::string word = file.attributeText("WORD"); !word.empty()) {
            // A choice the file list gives as a word after its keyword ("STOP"), not a file.
            const bool given = text::iequals(text::trim(path), word);
            bool isCollection = false;
            const ObjectRef object = GetObjectByPath(objectPath, isCollection);
            if (!object) raiseRuntime(RuntimeError::ObjectNotSet, objectPath);
            object->setProperty(property, Variant(given));
            log("\t" + objectPath + "." + property + " set to " + (given ? "True" : "False"));
            return true;
        }
        if (text::upper(text::trim(name)) == "DRAWING-FRAME") {
            path = takeLegacyTemplate(path);
            if (path.empty()) return false;  // the style keeps its template
        }
        const std::string redirect = text::upper(text::trim(file.attributeText("REDIRECT")));
        std::string newPath;
        const std::string parent = comparablePath(fs::parentFolder(fs::nativeSeparators(text::trim(path))));
        if (redirect == "DRAWINGS" && !drawingFolder_.empty()) {
            // The file list names the drawing folder itself without a trailing separator: a
            // DRAWINGS value is always a folder, so the folder is the drawing folder either way.
            if (comparablePath(path) == comparablePath(drawingFolder_))
                newPath = "$STYLE$\\Drawings\\";
            else if (parent == comparablePath(drawingFolder_))
                newPath = "$STYLE$\\Drawings\\" + fs::fileName(fs::nativeSeparators(path));
        } else if (redirect == "REPORTS" && !reportFolder_.empty() && parent == comparablePath(reportFolder_)) {
            newPath = "$STYLE$\\Reports\\" + fs::fileName(fs::nativeSeparators(path));
        } else if (redirect == "MESSAGES") {
            // The file list always names where the generator writes the legacy style's messages,
            // whatever that file is called (a copied style keeps its original's): taken over, it
            // would have the imported style's messages written there, beside its own.
            log("\tMessage file ( " + path + " ) is the legacy style's own : not taken over");
            return true;
        }
        if (!newPath.empty()) {
            log("\tPath modified : " + path + " to : " + newPath);
            path = newPath;
        }
        bool isCollection = false;
        const ObjectRef object = GetObjectByPath(objectPath, isCollection);
        if (!object) raiseRuntime(RuntimeError::ObjectNotSet, objectPath);
        if (text::upper(text::trim(property)) != "COLLECTION") {
            object->setProperty(property, Variant(path));
            log("\t" + objectPath + "." + property + " set to " + path);
            if (text::upper(text::trim(name)) == "DRAWING-FRAME") importedTemplate_ = path;
            // Not every setting that holds a path has a switch of its own: the path is taken, and
            // the log says nothing of a switch that is not there.
            if (property == "Path" && object->hasMember("Enabled")) {
                object->setProperty("Enabled", Variant(true));
                log("\t" + objectPath + ".Enabled set to True");
            }
            if (const std::string numberProperty = file.attributeText("TRAILINGNUMBER"); !numberProperty.empty()) {
                // The path is taken; a number its setting refuses is a refused line of its own.
                const std::string number = file.attributeText("NUMBER");
                try {
                    object->setProperty(numberProperty, Variant(number));
                    log("\t" + objectPath + "." + numberProperty + " set to " + number);
                } catch (const ComError& error) {
                    refuse("\t*** Error setting " + objectPath + "." + numberProperty + " to " + number + " ( " +
                           error.description() + " )");
                }
            }
            if (name.find("-APPEND") != std::string::npos) {
                property = "Append";
                object->setProperty("Append", Variant("True"));
                log("\t" + objectPath + ".Append set to True");
            } else if (appendsNow(*object)) {
                // A file the legacy style writes afresh must not stay on the appending entry that
                // a fresh style starts with, or the generator would add to last run's report.
                property = "Append";
                object->setProperty("Append", Variant("False"));
                log("\t" + objectPath + ".Append set to False");
            }
            return true;
        }
        const ObjectRef member = object->invoke("GetMemberObject").toObject();
        member->setProperty("FilePath", Variant(path));
        member->setProperty("FileType", Variant(name));
        if (!AddMember(object, member)) {
            refuseLogged();
            return false;
        }
        log("\tAdded " + name + " ( " + path + " ) to " + object->TypeName());
        return true;
    } catch (const ComError& error) {
        refuse("\t*** Error setting " + objectPath + "." + property + " to " + path + " ( " + error.description() + " )");
        return false;
    }
}

}  // namespace kestrium
