// The generator reads and writes single-byte Windows-1252 text, while every string in memory is
// UTF-8. All conversion between the two happens here, through glibc's iconv, so that a character
// the generator cannot hold turns into "?" the same way in every file. A file that an editor saved
// as UTF-16 says so in its first two bytes (a byte-order mark, which no Windows-1252 text starts
// with: as Windows-1252 its first two characters would be a y with diaeresis and a thorn); it is read as what it is, since read byte by byte it would
// hold a NUL after every character and no line of it would mean anything. Many Windows editors
// save UTF-8 with a mark of its own (three bytes that read as "ï»¿" in Windows-1252): such a file
// is read as UTF-8 after its mark, so that its first line keeps its keyword and no letter beyond
// ASCII turns into two.
#include "platform/TextFile.h"

#include "kestrium/platform/ComError.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FaultPoint.h"
#include "platform/FileReading.h"
#include "platform/files/FileWriting.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <unistd.h>

namespace kestrium {
namespace {

constexpr char kReplacement = '?';

// The system has no conversion between the two encodings (glibc's iconv lacks the module).
[[noreturn]] void raiseNoConversion(const char* from, const char* to) {
    raiseRuntime(RuntimeError::InvalidArgument, std::string("no text conversion from ") + from + " to " + to);
}

// One conversion direction. Each thread keeps its own handles, since an iconv handle holds state
// and the library starts no threads of its own.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(::iconv_open(to, from)), to_(to), from_(from) {}
    ~Converter() {
        if (handle_ != invalid()) ::iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `input`; a sequence that the target cannot hold, or that is not valid in the
    // source, becomes one "?" and the conversion goes on after `skipLength` of its bytes.
    template <typename SkipLength>
    std::string convert(std::string_view input, size_t outputPerInputByte, SkipLength skipLength) {
        if (handle_ == invalid()) raiseNoConversion(from_, to_);
        ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        std::string output(input.size() * outputPerInputByte, '\0');
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        size_t written = 0;
        while (inLeft > 0) {
            char* out = output.data() + written;
            size_t outLeft = output.size() - written;
            size_t result = ::iconv(handle_, &in, &inLeft, &out, &outLeft);
            int error = errno;
            written = output.size() - outLeft;
            if (result != static_cast<size_t>(-1)) break;
            if (error == E2BIG) {
                output.resize(output.size() * 2 + 4);
                continue;
            }
            size_t skip = std::min(std::max<size_t>(skipLength(std::string_view(in, inLeft)), 1), inLeft);
            in += skip;
            inLeft -= skip;
            if (written == output.size()) output.resize(output.size() * 2 + 4);
            output[written++] = kReplacement;
        }
        output.resize(written);
        return output;
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

    iconv_t handle_;
    const char* to_;
    const char* from_;
};

// The length of the well-formed UTF-8 character at the start of `bytes`, 0 when it is not one
// (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
size_t characterLength(std::string_view bytes) {
    struct Form {
        unsigned char mask;
        unsigned char lead;
        size_t length;
        uint32_t smallest;
    };
    static constexpr Form kForms[] = {{0x80, 0x00, 1, 0}, {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800},
                                      {0xF8, 0xF0, 4, 0x10000}};
    auto first = static_cast<unsigned char>(bytes.front());
    for (const Form& form : kForms) {
        if ((first & form.mask) != form.lead) continue;
        if (bytes.size() < form.length) return 0;
        uint32_t code = first & static_cast<unsigned char>(~form.mask);
        for (size_t i = 1; i < form.length; ++i) {
            auto next = static_cast<unsigned char>(bytes[i]);
            if ((next & 0xC0) != 0x80) return 0;
            code = (code << 6) | (next & 0x3Fu);
        }
        bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        return code < form.smallest || code > 0x10FFFF || surrogate ? 0 : form.length;
    }
    return 0;
}

// Every line break in the text (CR LF, a lone LF or a lone CR) as CR LF.
std::string withCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        out += "\r\n";
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

// What a writer keeps in memory before it hands the text on to its file, and what a reader reads
// at a time: a long file costs no more than these.
constexpr size_t kWriterBuffer = size_t{1} << 20;
constexpr size_t kReaderChunk = size_t{1} << 16;

}  // namespace

namespace textfile {

// Each character becomes at most one byte, and each "?" stands for at least one input byte.
std::string toWindows1252(std::string_view utf8) {
    thread_local Converter converter("WINDOWS-1252", "UTF-8");
    return converter.convert(utf8, 1, characterLength);
}

// Each byte becomes at most three UTF-8 bytes. The five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) read as "?".
std::string fromWindows1252(std::string_view bytes) {
    thread_local Converter converter("UTF-8", "WINDOWS-1252");
    return converter.convert(bytes, 3, [](std::string_view) { return size_t{1}; });
}

// Each byte sequence that is no UTF-8 character (a stray or cut-short byte, an overlong form)
// reads as one "?", as a byte of no character does in the other encodings.
std::string fromUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const size_t length = characterLength(bytes);
        if (length == 0) {
            text += kReplacement;
            bytes.remove_prefix(1);
            continue;
        }
        text.append(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    return text;
}

// Two bytes become at most three UTF-8 bytes, a surrogate pair's four bytes four. A unit that is
// no character (a lone surrogate, an odd byte at the end) reads as "?".
std::string fromFileBytes(std::string_view bytes) {
    constexpr std::string_view kLittleEndian = "\xFF\xFE", kBigEndian = "\xFE\xFF";
    if (bytes.starts_with(kUtf8Mark)) return fromUtf8(bytes.substr(kUtf8Mark.size()));
    const bool little = bytes.starts_with(kLittleEndian);
    if (!little && !bytes.starts_with(kBigEndian)) return fromWindows1252(bytes);
    thread_local Converter fromLittle("UTF-8", "UTF-16LE");
    thread_local Converter fromBig("UTF-8", "UTF-16BE");
    return (little ? fromLittle : fromBig).convert(bytes.substr(2), 2, [](std::string_view) { return size_t{2}; });
}

}  // namespace textfile

TextFileWriter::TextFileWriter(std::string path, Mode mode, fs::Sync sync)
    : path_(std::move(path)), mode_(mode), sync_(sync) {}

TextFileWriter::TextFileWriter(int fd, std::string name)
    : path_(std::move(name)), mode_(Mode::Replace), sync_(fs::Sync::Scratch), fd_(fd) {}

// Nothing reaches the target without close(): a writer abandoned by an error takes its temporary
// file away (AtomicFile) and leaves the old file as it was.
TextFileWriter::~TextFileWriter() = default;

namespace {

void refuseLineBreak(const std::string& path, std::string_view line) {
    if (text::holdsLineBreak(line))
        raiseRuntime(RuntimeError::InvalidArgument, "line break inside a line of " + path + ": " +
                                                        text::escapeControls(line));
}

}  // namespace

void TextFileWriter::writeLine(std::string_view line) {
    refuseLineBreak(path_, line);
    write(line);
    text_ += "\r\n";
}

void TextFileWriter::write(std::string_view text) {
    if (closed_ || failed_) raiseRuntime(RuntimeError::PathFileAccess, path_);
    text_ += text;
    if (mode_ == Mode::Replace && text_.size() >= kWriterBuffer) flush(false);
}

// The text is converted only where one write ended, so that no character is cut in two.
void TextFileWriter::flush(bool last) {
    size_t taken = text_.size();
    if (!last && taken > 0 && text_[taken - 1] == '\r') --taken;
    const std::string bytes = textfile::toWindows1252(withCrLf(std::string_view(text_).substr(0, taken)));
    text_.erase(0, taken);
    if (fd_ >= 0) {
        if (fs::writeAll(fd_, bytes)) return;
        failed_ = true;
        fs::raiseFileError(errno, path_);
    }
    try {
        if (!file_) file_ = std::make_unique<AtomicFile>(path_, sync_);
        file_->write(bytes);
    } catch (...) {
        failed_ = true;
        file_.reset();
        throw;
    }
}

void TextFileWriter::close() {
    if (failed_) raiseRuntime(RuntimeError::PathFileAccess, path_);
    if (closed_) return;
    if (mode_ == Mode::Append) {
        fs::appendFile(path_, textfile::toWindows1252(withCrLf(text_)));
    } else if (fd_ >= 0) {
        flush(true);
    } else {
        flush(true);
        try {
            file_->commit();
        } catch (...) {
            failed_ = true;
            file_.reset();
            throw;
        }
        file_.reset();
    }
    closed_ = true;
    text_.clear();
}

std::string TextFileWriter::encodeLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        refuseLineBreak(path, line);
        text += line;
        text += "\r\n";
    }
    return textfile::toWindows1252(text);
}

void TextFileWriter::writeAllLines(const std::string& path, const std::vector<std::string>& lines, fs::Sync sync) {
    TextFileWriter writer(path, Mode::Replace, sync);
    for (const std::string& line : lines) writer.writeLine(line);
    writer.close();
}

// A file saved as UTF-16 is converted whole as it is opened: such a file comes from an editor,
// not from the generator, and is small.
TextFileReader::TextFileReader(const std::string& path) : TextFileReader(fs::openForReading(path), path) {}

TextFileReader::TextFileReader(int fd, std::string name) : path_(std::move(name)), fd_(fd) {
    try {
        while (buffer_.size() < textfile::kUtf8Mark.size() && fill()) {
        }
        if (buffer_.starts_with("\xFF\xFE") || buffer_.starts_with("\xFE\xFF")) {
            while (fill()) {
            }
            buffer_ = textfile::fromFileBytes(buffer_);
            encoding_ = Encoding::Converted;
        } else if (buffer_.starts_with(textfile::kUtf8Mark)) {
            // Read line by line as any other file; only the mark is passed over.
            start_ = textfile::kUtf8Mark.size();
            encoding_ = Encoding::Utf8;
        }
        advance();
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

TextFileReader::~TextFileReader() { ::close(fd_); }

bool TextFileReader::fill() {
    if (ended_) return false;
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    const size_t used = buffer_.size();
    buffer_.resize(used + kReaderChunk);
    ssize_t got = 0;
    int error = FaultPoint::at(Step::ReadRead, path_);
    if (error == 0) {
        do {
            got = ::read(fd_, buffer_.data() + used, kReaderChunk);
        } while (got < 0 && errno == EINTR);
        if (got < 0) error = errno;
    }
    if (error != 0) {
        buffer_.resize(used);
        fs::raiseFileError(error, path_);
    }
    buffer_.resize(used + static_cast<size_t>(got));
    if (got == 0) ended_ = true;
    return got > 0;
}

std::string TextFileReader::lineText(std::string_view bytes) const {
    switch (encoding_) {
    case Encoding::Converted:
        return std::string(bytes);
    case Encoding::Utf8:
        return textfile::fromUtf8(bytes);
    case Encoding::Windows1252:
        break;
    }
    if (FaultPoint::at(Step::ReadConvert, path_)) raiseNoConversion("WINDOWS-1252", "UTF-8");
    return textfile::fromWindows1252(bytes);
}

// Lines end at CR LF, LF or CR; a last line without an ending is still a line.
void TextFileReader::advance() {
    size_t searched = start_;
    for (;;) {
        const size_t end = buffer_.find_first_of("\r\n", searched);
        if (end != std::string::npos) {
            // A CR at the end of what was read may be the first half of a CR LF.
            if (buffer_[end] == '\r' && end + 1 == buffer_.size() && !ended_) {
                const size_t offset = end - start_;
                fill();
                searched = start_ + offset;
                continue;
            }
            const bool crLf = buffer_[end] == '\r' && end + 1 < buffer_.size() && buffer_[end + 1] == '\n';
            next_ = lineText(std::string_view(buffer_).substr(start_, end - start_));
            start_ = end + (crLf ? 2 : 1);
            return;
        }
        const size_t offset = buffer_.size() - start_;
        if (!fill()) break;
        searched = start_ + offset;
    }
    if (start_ < buffer_.size()) {
        next_ = lineText(std::string_view(buffer_).substr(start_));
        start_ = buffer_.size();
        return;
    }
    next_.reset();
}

std::string TextFileReader::readLine() {
    if (!next_) return {};
    std::string line = std::move(*next_);
    advance();
    return line;
}


std::vector<std::string> TextFileReader::readAllLines(const std::string& path) {
    TextFileReader reader(path);
    std::vector<std::string> lines;
    while (!reader.atEnd()) lines.push_back(reader.readLine());
    return lines;
}

}  // namespace kestrium
