// The one way to write and read the text files that the drawing generator reads or writes (option
// switches, definition files, texts, file list, font file, override file, legacy style files,
// logs): single-byte Windows-1252, every line ending with CR LF, the last one included. A
// character without a Windows-1252 byte is written as "?". Reading accepts CR LF, LF or CR, and
// reads a file that begins with a byte-order mark as what the mark says: UTF-16 or UTF-8.
#pragma once

#include "kestrium/platform/FileSystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

namespace textfile {
std::string toWindows1252(std::string_view utf8);
std::string fromWindows1252(std::string_view bytes);
// The byte-order mark of UTF-8.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// UTF-8 bytes with every sequence that is no character as "?".
std::string fromUtf8(std::string_view bytes);
// The bytes of a text file as UTF-8: UTF-16 (little- or big-endian) or UTF-8 after its byte-order
// mark, Windows-1252 without one.
std::string fromFileBytes(std::string_view bytes);
}  // namespace textfile

class AtomicFile;

class TextFileWriter {
public:
    enum class Mode { Replace, Append };

    // A Replace writer's file is durable unless `sync` says it is scratch (fs::Sync).
    explicit TextFileWriter(std::string path, Mode mode = Mode::Replace, fs::Sync sync = fs::Sync::Durable);
    // Writes to the end of a file its caller opened and keeps (`fd`, not closed here), in pieces as
    // the text grows; close() writes the rest. `name` names the file in errors.
    TextFileWriter(int fd, std::string name);
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    // One line; CR LF is added. A line that holds a CR or LF of its own would become two lines of
    // the file, a record that nobody wrote: it is refused (5) and nothing is written.
    void writeLine(std::string_view line = {});
    // Text written as it stands (no line ending added); line breaks inside it become CR LF.
    void write(std::string_view text);
    // Writes the file: Replace swaps in the new file atomically, Append adds to the end. Raises the
    // runtime's file error on failure. A writer destroyed without close() writes nothing; writing
    // after close() raises 75, a second close() does nothing, and a close() after one that failed
    // raises 75 again.
    void close();

    // The bytes that writeAllLines writes to `path` for `lines` (a line that holds a line break is
    // refused as writeLine refuses it).
    static std::string encodeLines(const std::string& path, const std::vector<std::string>& lines);
    static void writeAllLines(const std::string& path, const std::vector<std::string>& lines,
                              fs::Sync sync = fs::Sync::Durable);

private:
    // Converts what was written so far and hands it to the temporary file of a Replace writer;
    // a CR at the end waits for what follows, as it may begin a CR LF.
    void flush(bool last);

    std::string path_;
    Mode mode_;
    fs::Sync sync_;
    std::string text_;  // UTF-8 as written, not yet converted
    // A Replace writer's new file, made once the text outgrows what is kept in memory (or on
    // close), so that a long file is never held whole.
    std::unique_ptr<AtomicFile> file_;
    int fd_ = -1;  // the caller's file, for a writer made on one
    bool closed_ = false;
    bool failed_ = false;
};

class TextFileReader {
public:
    // Opens the file (53 when it does not exist; found without regard to case). It is read as the
    // lines are asked for, so a long file is never held whole.
    explicit TextFileReader(const std::string& path);
    // Reads a file its caller opened: the reader takes `fd` and closes it; `name` names the file
    // in errors.
    TextFileReader(int fd, std::string name);
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    bool atEnd() const { return !next_; }
    // The next line without its line ending; "" past the end.
    std::string readLine();

    static std::vector<std::string> readAllLines(const std::string& path);

private:
    // Reads the line after the one in next_ (none at the end of the file).
    void advance();
    // More of the file into the buffer; false at its end.
    bool fill();
    // A line's bytes as UTF-8.
    std::string lineText(std::string_view bytes) const;

    std::string path_;
    int fd_ = -1;
    std::string buffer_;  // bytes read but not yet taken, from start_ on
    size_t start_ = 0;
    bool ended_ = false;
    // Windows-1252 without a mark; UTF-8 after its mark; Converted: the buffer holds the whole
    // file as UTF-8 already (UTF-16 after its mark).
    enum class Encoding { Windows1252, Utf8, Converted };
    Encoding encoding_ = Encoding::Windows1252;
    std::optional<std::string> next_;
};

}  // namespace kestrium
