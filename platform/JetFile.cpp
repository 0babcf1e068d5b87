#include "platform/JetFile.h"

#include "kestrium/platform/ComError.h"
#include "platform/ChildProcess.h"
#include "platform/Database.h"
#include "platform/InstalledProgram.h"
#include "platform/JetFrame.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>

namespace kestrium::db {
namespace {

static_assert(std::endian::native == std::endian::little, "Jet values are read as little-endian bytes");

// Every Jet database starts with these bytes, followed by the engine's name; offset 0x14 holds the
// version code (0 for Jet 3, 1 for Jet 4, higher for the later engine's formats).
constexpr std::string_view kMagic{"\x00\x01\x00\x00", 4};
constexpr std::string_view kJetName{"Standard Jet DB\0", 16};
constexpr std::string_view kLaterEngineName{"Standard ACE DB\0", 16};
constexpr size_t kVersionOffset = 0x14;
constexpr size_t kHeaderSize = 0x18;
constexpr uint32_t kJet3Code = 0;
constexpr uint32_t kJet4Code = 1;
// Page 0 is the header and page 2 the definition of the table list: no smaller file is whole.
constexpr size_t kMinimumPages = 3;

// A Jet date is the number of days since 1899-12-30; for a day before it, the fraction still
// counts forward from midnight (-1.25 is 1899-12-29 06:00). The engine accepts the years 100 to
// 9999.
constexpr double kFirstDay = -657434.0;  // 100-01-01
constexpr double kLastDay = 2958466.0;   // 10000-01-01
constexpr int kSecondsPerDay = 86400;

template <class T>
T readLittle(const unsigned char* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The Jet engine's versions that the reader knows, by version code.
struct Version {
    int number;
    size_t pageSize;
};

std::optional<Version> versionOf(uint32_t code) {
    if (code == kJet3Code) return Version{3, 2048};
    if (code == kJet4Code) return Version{4, 4096};
    return std::nullopt;
}

// What libmdb printed while one part of the file was read: its distinct lines, without blanks at
// either end, joined by "; ". A damaged file can make libmdb repeat itself for every page, so only
// the first few lines are kept and the others counted.
class LibraryMessages {
public:
    void add(std::string_view bytes) {
        partial_.append(bytes);
        size_t start = 0;
        for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1)
            addLine(partial_.substr(start, end - start), lines_, more_);
        partial_.erase(0, start);
        // A stream without line ends must not grow without bound.
        if (partial_.size() > kLongestLine) {
            addLine(partial_, lines_, more_);
            partial_.clear();
        }
    }

    void clear() {
        lines_.clear();
        more_ = 0;
        partial_.clear();
    }

    std::string text() const {
        std::vector<std::string> lines = lines_;
        size_t more = more_;
        addLine(partial_, lines, more);
        std::string joined;
        for (const std::string& line : lines) joined += (joined.empty() ? "" : "; ") + line;
        if (more > 0) joined += "; and " + std::to_string(more) + " more";
        return joined;
    }

    // `description` followed by what libmdb said, if it said anything.
    std::string folded(const std::string& description) const {
        const std::string said = text();
        return said.empty() ? description : description + " (libmdb: " + said + ")";
    }

private:
    static constexpr size_t kMostLines = 5;
    static constexpr size_t kLongestLine = 4096;

    static void addLine(std::string line, std::vector<std::string>& lines, size_t& more) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) return;
        line.erase(0, first);
        if (std::find(lines.begin(), lines.end(), line) != lines.end()) return;
        if (lines.size() < kMostLines)
            lines.push_back(std::move(line));
        else
            ++more;
    }

    std::vector<std::string> lines_;
    size_t more_ = 0;
    std::string partial_;  // a line not yet ended
};

using Table = JetFile::Table;
using Column = JetFile::Column;
using Cell = JetFile::Cell;
using CellType = JetFile::CellType;
using RowSink = JetFile::RowSink;
using jetframe::CellKind;
using jetframe::Frame;
using jetframe::kEndOfPart;
constexpr size_t kFrameHeader = jetframe::kHeader;

thread_local std::optional<JetFile::Fault> readerFault;
thread_local std::chrono::milliseconds silenceLimit = JetFile::kSilenceLimit;

// The reading program (see JetReader), installed beside the library.
constexpr std::string_view kReaderName = "kestrium-jet-reader";

// For tests: the reading program of the calling thread's readings, in place of the installed one.
thread_local std::optional<std::string> readerOverride;

// The reading program's arguments for a file: its path, page size and page count, and the test's
// fault, if any.
std::vector<std::string> readerArguments(const std::string& path, size_t pageSize, size_t pages) {
    std::vector<std::string> arguments{std::string(kReaderName), path, std::to_string(pageSize), std::to_string(pages)};
    if (!readerFault) return arguments;
    arguments.emplace_back(jetframe::kStepWords.at(static_cast<size_t>(readerFault->step)));
    arguments.push_back(std::to_string(readerFault->nth));
    arguments.emplace_back(jetframe::kActionWords.at(static_cast<size_t>(readerFault->action)));
    arguments.push_back(readerFault->printed);
    return arguments;
}

// The other side: takes a frame's values apart. A frame that does not hold what it should leaves
// the cursor not good() rather than reading past its end.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    bool good() const { return good_; }
    bool atEnd() const { return bytes_.empty(); }
    // For a value that is not one of those expected.
    void spoil() { good_ = false; }

    template <class T>
    T take() {
        T value{};
        if (!need(sizeof value)) return value;
        std::memcpy(&value, bytes_.data(), sizeof value);
        bytes_.remove_prefix(sizeof value);
        return value;
    }
    std::string takeText() {
        const auto size = take<uint32_t>();
        if (!need(size)) return {};
        std::string text(bytes_.substr(0, size));
        bytes_.remove_prefix(size);
        return text;
    }

private:
    bool need(size_t size) {
        good_ = good_ && size <= bytes_.size();
        return good_;
    }

    std::string_view bytes_;
    bool good_ = true;
};


// How a reading process that ended before it sent every part ended, from its wait status.
std::string howItStopped(int status) {
    if (status >= 0 && WIFSIGNALED(status)) return "libmdb stopped with signal " + std::to_string(WTERMSIG(status));
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "libmdb stopped with exit status " + std::to_string(WEXITSTATUS(status));
    return "libmdb stopped";
}

}  // namespace

// What the reading process sent: the frames of each part of the file and what libmdb printed
// while that part was read. The process is started, heard out and reaped here, all at once: it
// shares the host's memory page by page until one of the two writes to a page, and every such
// write costs a copy, so it is kept for as short a time as the reading itself takes while this
// side only gathers bytes.
class JetFile::Contents {
public:
    // Runs the reading program (the file `program`) with `arguments` and takes all it sends.
    Contents(const std::string& path, const std::string& program, const std::vector<std::string>& arguments)
        : path_(path), child_(program, arguments, [this](std::string_view bytes) { takePrinted(bytes); }) {
        const std::chrono::milliseconds limit = silenceLimit;
        if (!child_.started()) {
            raiseComError(kEngineError, kEngineSource,
                          path_ + " cannot be read: its reading program " + program + " cannot be started (" +
                              std::strerror(child_.error()) + ")");
        }
        ChildProcess::Received got;
        while ((got = child_.receive(limit)) == ChildProcess::Received::Bytes) {
        }
        const int status = child_.end();
        bytes_ = child_.received();
        findParts();
        if (got == ChildProcess::Received::Silent) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", std::chrono::duration<double>(limit).count());
            stopped_ = {"libmdb gave no answer for " + std::string(seconds) + " seconds while reading ", ", and was stopped"};
        } else {
            stopped_ = {howItStopped(status) + " while reading ", ""};
        }
        // What libmdb printed last, without a line end, belongs to the part it was reading.
        part(printedPart_).messages.add(printedTail_);
    }

    // The frames of part `index` (0 the table list, 1 + i the rows of table i), in order, to
    // `take`; a Failure frame raises its error and a part that did not come whole the error of the
    // process that stopped, either with what libmdb printed meanwhile. `what` names the parts.
    template <class Take>
    void read(size_t index, const std::function<std::string(size_t)>& what, const Take& take) {
        static const Part kNothing;
        const Part& wanted = index < parts_.size() ? parts_[index] : kNothing;
        for (size_t at = wanted.begin; at < wanted.end;) {
            const Frame kind = frameKind(at);
            const std::string_view payload = framePayload(at);
            at += kFrameHeader + payload.size();
            if (kind != Frame::Failure) {
                take(kind, payload);
                continue;
            }
            Cursor cursor(payload);
            const auto number = cursor.take<int32_t>();
            const std::string source = cursor.takeText();
            const std::string description = cursor.takeText();
            if (!cursor.good() || !cursor.atEnd()) outOfForm(what(index));
            raiseComError(number, source, wanted.messages.folded(description));
        }
        if (wanted.whole) return;
        // The part that was being read when the process stopped: the first that is not whole.
        size_t reading = 0;
        while (reading < parts_.size() && parts_[reading].whole) ++reading;
        raiseComError(kEngineError, kEngineSource,
                      wanted.messages.folded(path_ + " cannot be read: " + stopped_.first + what(reading) +
                                             stopped_.second));
    }

    [[noreturn]] void outOfForm(const std::string& what) const {
        raiseComError(kEngineError, kEngineSource,
                      path_ + " cannot be read: the reading process answered out of form while reading " + what);
    }

private:
    struct Part {
        size_t begin = 0;  // its frames in bytes_
        size_t end = 0;
        bool whole = false;  // its last frame came
        LibraryMessages messages;
    };

    Part& part(size_t index) {
        if (parts_.size() <= index) parts_.resize(index + 1);
        return parts_[index];
    }

    Frame frameKind(size_t at) const { return static_cast<Frame>(bytes_[at]); }
    std::string_view framePayload(size_t at) const {
        uint32_t length = 0;
        std::memcpy(&length, bytes_.data() + at + 1, sizeof length);
        return bytes_.substr(at + kFrameHeader, length);
    }

    // Where each part's frames lie; a frame cut short (the process stopped while sending it) and
    // what follows it are left out.
    void findParts() {
        size_t index = 0;
        part(0);
        for (size_t at = 0; bytes_.size() - at >= kFrameHeader;) {
            uint32_t length = 0;
            std::memcpy(&length, bytes_.data() + at + 1, sizeof length);
            if (bytes_.size() - at - kFrameHeader < length) break;
            Part& current = part(index);
            if (current.end == 0) current.begin = at;
            at += kFrameHeader + length;
            current.end = at;
            if (frameKind(current.end - kFrameHeader - length) == Frame::Row) continue;
            current.whole = true;
            ++index;
        }
    }

    // What libmdb printed, split into parts at each kEndOfPart.
    void takePrinted(std::string_view bytes) {
        printedTail_.append(bytes);
        for (size_t mark; (mark = printedTail_.find(kEndOfPart)) != std::string::npos;) {
            part(printedPart_++).messages.add(std::string_view(printedTail_).substr(0, mark));
            printedTail_.erase(0, mark + kEndOfPart.size());
        }
        // All but what may be the start of a mark.
        const size_t keep = std::min(printedTail_.size(), kEndOfPart.size() - 1);
        part(printedPart_).messages.add(std::string_view(printedTail_).substr(0, printedTail_.size() - keep));
        printedTail_.erase(0, printedTail_.size() - keep);
    }

    std::string path_;
    std::vector<Part> parts_;
    size_t printedPart_ = 0;
    std::string printedTail_;
    std::pair<std::string, std::string> stopped_;  // how the process stopped: before and after the part's name
    ChildProcess child_;
    std::string_view bytes_;  // every frame the process sent, kept by child_
};

std::optional<std::string> JetFile::dateText(double serial) {
    if (!std::isfinite(serial) || serial < kFirstDay || serial >= kLastDay) return std::nullopt;
    double whole = std::trunc(serial);
    long long days = static_cast<long long>(whole);
    long long seconds = std::llround(std::abs(serial - whole) * kSecondsPerDay);
    if (seconds >= kSecondsPerDay) {
        // Rounded up to midnight: the next calendar day, before 1899-12-30 as after it.
        seconds -= kSecondsPerDay;
        ++days;
    }
    using namespace std::chrono;
    year_month_day date{sys_days{1899y / December / 30} + std::chrono::days{days}};
    if (static_cast<int>(date.year()) > 9999) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return std::string(text);
}

bool JetFile::hasJetHeader(std::string_view head) {
    if (head.size() < kMagic.size() + kJetName.size() || head.substr(0, kMagic.size()) != kMagic) return false;
    std::string_view name = head.substr(kMagic.size(), kJetName.size());
    return name == kJetName || name == kLaterEngineName;
}

JetFile::JetFile(const std::string& path) {
    auto fail = [&](const std::string& reason) { raiseComError(kEngineError, kEngineSource, path + " " + reason); };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) fail("cannot be read: " + std::string(std::strerror(errno)));
    const auto size = static_cast<size_t>(info.st_size);
    std::ifstream file(path, std::ios::binary);
    std::string head(kHeaderSize, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(file.gcount()));
    if (!hasJetHeader(head)) fail("is not a Jet database");
    if (head.size() < kHeaderSize) fail("is a Jet database cut short: " + std::to_string(size) + " bytes");

    uint32_t code = readLittle<uint32_t>(reinterpret_cast<const unsigned char*>(head.data()) + kVersionOffset);
    auto version = versionOf(code);
    if (!version || head.substr(kMagic.size(), kJetName.size()) != kJetName) {
        fail("is a database of a later format (version code " + std::to_string(code) +
             "); only Jet 3 and Jet 4 databases are read");
    }
    version_ = version->number;
    size_t pages = size / version->pageSize;
    const std::string cutShort = "is a Jet " + std::to_string(version_) + " database cut short: " +
                                 std::to_string(size) + " bytes ";
    const std::string pageSize = std::to_string(version->pageSize);
    if (size % version->pageSize != 0) fail(cutShort + "are not a whole number of its " + pageSize + "-byte pages");
    if (pages < kMinimumPages) {
        fail(cutShort + "are fewer than the " + std::to_string(kMinimumPages) + " pages of " + pageSize +
             " bytes that every database has");
    }
    const InstalledProgram::Found program = InstalledProgram::locate(
        readerOverride ? std::vector<std::string>{*readerOverride} : InstalledProgram::candidates(kReaderName));
    if (program.path.empty()) fail("cannot be read: its reading program " + program.problem);
    contents_ = std::make_unique<Contents>(path, program.path, readerArguments(path, version->pageSize, pages));
    auto what = [this](size_t part) { return partName(part); };
    contents_->read(0, what, [&](Frame kind, std::string_view payload) {
        Cursor cursor(payload);
        tables_.resize(kind == Frame::Tables ? cursor.take<uint32_t>() : 0);
        for (Table& table : tables_) {
            table.name = cursor.takeText();
            table.columns.resize(cursor.take<uint32_t>());
            for (Column& column : table.columns) {
                column.name = cursor.takeText();
                column.type = static_cast<CellType>(cursor.take<uint8_t>());
                if (column.type > CellType::Binary) cursor.spoil();
            }
            if (!cursor.good()) break;
        }
        if (kind != Frame::Tables || !cursor.good() || !cursor.atEnd()) contents_->outOfForm(partName(0));
    });
}

JetFile::~JetFile() = default;

std::string JetFile::partName(size_t part) const {
    return part == 0 ? "its list of tables" : "the table " + tables_.at(part - 1).name;
}

void JetFile::readRows(size_t table, const RowSink& sink) const {
    const Table& shown = tables_.at(table);
    std::vector<Cell> cells(shown.columns.size());
    auto what = [this](size_t part) { return partName(part); };
    contents_->read(table + 1, what, [&](Frame kind, std::string_view payload) {
        if (kind == Frame::End) return;
        Cursor cursor(payload);
        for (Cell& cell : cells) {
            switch (cursor.take<CellKind>()) {
            case CellKind::Null: cell = std::monostate{}; break;
            case CellKind::Integer: cell = cursor.take<int64_t>(); break;
            case CellKind::Number: cell = cursor.take<double>(); break;
            case CellKind::Text: cell = cursor.takeText(); break;
            default: cursor.spoil();
            }
        }
        if (kind != Frame::Row || !cursor.good() || !cursor.atEnd()) contents_->outOfForm(partName(table + 1));
        // A date comes as the number it is stored as.
        for (size_t column = 0; column < cells.size(); ++column) {
            const auto* serial = std::get_if<double>(&cells[column]);
            if (!serial || shown.columns[column].type != CellType::DateTime) continue;
            if (auto text = dateText(*serial)) cells[column] = std::move(*text);
        }
        sink(cells);
    });
}

void JetFile::setFault(std::optional<Fault> fault) { readerFault = std::move(fault); }

void JetFile::setReaderProgram(std::optional<std::string> program) { readerOverride = std::move(program); }

void JetFile::setSilenceLimit(std::chrono::milliseconds limit) {
    silenceLimit = limit.count() > 0 ? limit : kSilenceLimit;
}

}  // namespace kestrium::db
