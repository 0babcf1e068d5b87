/*
 * Checks how text moves between UTF-8 in memory and the bytes of a text file, through the
 * conversion functions, the writer and the reader. The writer takes text in pieces, turns its line
 * breaks into CR LF and its characters into Windows-1252, and gives the file its name or new
 * content only at close(), so the tests close before they compare bytes. The reader goes the other
 * way: the first bytes decide between UTF-16, UTF-8 and Windows-1252, and the lines come out as
 * UTF-8 without their breaks. Most tests run a table of cases through one loop, and those that
 * touch files work in a temporary folder of their own.
 */
#include "platform/TextFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace kestrium {
namespace {

using test::expectRuntimeError;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// One row of a conversion table. The texts are std::string and not const char* so that a row can
// hold a NUL byte, given with an explicit length.
struct Conversion {
    const char* name;
    std::string from;
    std::string to;
};

TEST(TextFileEncoding, WritesWindows1252WithQuestionMarkForTheRest) {
    // Literals are split after a hex escape when the next letter is a hex digit: "\xFFb" would be
    // read as one escape, not as the byte FF and a "b".
    const Conversion cases[] = {
        {"ascii", "Plain text 123", "Plain text 123"},
        {"latin letters", "\xC3\x98 \xC3\xA9 \xC3\xBF", "\xD8 \xE9 \xFF"},
        {"euro sign and quotes", "\xE2\x82\xAC \xE2\x80\x9C\xE2\x80\x9D", "\x80 \x93\x94"},
        {"letter outside the code page", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "?\xF3" "d?"},
        {"four-byte character is one mark", "a\xF0\x9F\x98\x80" "b", "a?b"},
        {"stray byte", "a\xFF" "b", "a?b"},
        {"cut-short sequence at the end", "ab\xC3", "ab?"},
        {"cut-short sequence inside", "a\xE2\x82" "b", "a??b"},
        {"overlong form", "\xC0\xAF", "??"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"empty", "", ""},
        {"nul byte kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Conversion& c : cases) EXPECT_EQ(textfile::toWindows1252(c.from), c.to) << c.name;
}

// The five bytes 81, 8D, 8F, 90 and 9D stand for no character here and read as "?", so a file that
// holds them does not survive a reading and a writing unchanged.
TEST(TextFileEncoding, ReadsWindows1252AsUtf8) {
    const Conversion cases[] = {
        {"ascii", "Plain", "Plain"},
        {"latin letters", "\xD8\xE9\xFF", "\xC3\x98\xC3\xA9\xC3\xBF"},
        {"euro sign and Y diaeresis", "\x80\x9F", "\xE2\x82\xAC\xC5\xB8"},
        {"bytes without a character", "a\x81" "b\x8D\x8F\x90\x9D", "a?b????"},
        {"empty", "", ""},
    };
    for (const Conversion& c : cases) EXPECT_EQ(textfile::fromWindows1252(c.from), c.to) << c.name;
}

TEST(TextFileWriter, EndsEveryLineWithCrLfIncludingTheLast) {
    TempDir dir;
    TextFileWriter writer(dir / "out.txt");
    writer.writeLine("\xC3\x98 1");
    writer.writeLine();
    writer.writeLine("\xE2\x82\xAC \xC5\x81");
    writer.close();
    EXPECT_EQ(readBytes(dir / "out.txt"), "\xD8 1\r\n\r\n\x80 ?\r\n");
}

// A break may be split over calls: the CR written alone and the LF that opens the next write make
// one CR LF, so "d" and "e" end up on neighbouring lines with no blank one between them. The
// writer has to remember a trailing CR from call to call. Text after the last break gets no ending
// of its own.
TEST(TextFileWriter, TurnsEveryLineBreakIntoCrLf) {
    TempDir dir;
    TextFileWriter writer(dir / "out.txt");
    writer.write("a\r\nb\nc\rd");
    writer.write("\r");
    writer.write("\ne");
    writer.writeLine();
    writer.writeLine("f");
    writer.write("no ending");
    writer.close();
    EXPECT_EQ(readBytes(dir / "out.txt"), "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\nno ending");
}

// A line is one record: a break inside it would give the reader a record nobody wrote.
TEST(TextFileWriter, RefusesLineHoldingLineBreak) {
    TempDir dir;
    for (const char* line : {"PLOT x\r\nFONT-FILE y", "a\nb", "a\rb"}) {
        // A fresh writer for each kind of break, dropped without close(), so the good line "first"
        // must not reach the disk either.
        TextFileWriter writer(dir / "out.txt");
        writer.writeLine("first");
        ComError error = test::expectComError([&] { writer.writeLine(line); });
        EXPECT_EQ(error.number(), static_cast<int32_t>(RuntimeError::InvalidArgument));
        EXPECT_NE(error.description().find("line break inside a line of " + (dir / "out.txt")), std::string::npos);
        EXPECT_EQ(error.description().find_first_of("\r\n"), std::string::npos) << "shown escaped";
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
}

// Both writers leave the scope without close(). Dropping a writer discards its text: the existing
// file keeps its content and the new name never appears.
TEST(TextFileWriter, WritesNothingUntilClosed) {
    TempDir dir;
    writeBytes(dir / "kept.txt", "old\r\n");
    {
        TextFileWriter writer(dir / "kept.txt");
        writer.writeLine("new");
        TextFileWriter other(dir / "never.txt");
        other.writeLine("x");
    }
    EXPECT_EQ(readBytes(dir / "kept.txt"), "old\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "never.txt"));
}

TEST(TextFileWriter, ReplacesOrAppends) {
    TempDir dir;
    writeBytes(dir / "file.txt", "old line\r\n");
    TextFileWriter::writeAllLines(dir / "file.txt", {"first"});
    EXPECT_EQ(readBytes(dir / "file.txt"), "first\r\n");
    TextFileWriter appender(dir / "file.txt", TextFileWriter::Mode::Append);
    appender.writeLine("second");
    appender.close();
    // Append on a name that does not exist creates the file and raises no error.
    TextFileWriter creator(dir / "log.txt", TextFileWriter::Mode::Append);
    creator.writeLine("created");
    creator.close();
    EXPECT_EQ(readBytes(dir / "file.txt"), "first\r\nsecond\r\n");
    EXPECT_EQ(readBytes(dir / "log.txt"), "created\r\n");
}

TEST(TextFileWriter, CloseReportsFailureAndWritingAfterCloseIsRefused) {
    TempDir dir;
    // The folder is missing, yet neither the constructor nor writeLine() complains; the error
    // comes from close(). A caller that skips close() would never learn that the text was lost.
    TextFileWriter lost(dir / "missing/out.txt");
    lost.writeLine("x");
    expectRuntimeError([&] { lost.close(); }, RuntimeError::PathNotFound, dir / "missing/out.txt");

    TextFileWriter writer(dir / "out.txt");
    writer.writeLine("once");
    writer.close();
    // A second close() does nothing, unlike a write after close(), which raises an error and
    // leaves the file as it was.
    writer.close();
    expectRuntimeError([&] { writer.writeLine("late"); }, RuntimeError::PathFileAccess, dir / "out.txt");
    EXPECT_EQ(readBytes(dir / "out.txt"), "once\r\n");
}

// A file longer than what a writer keeps in memory goes to its temporary file in pieces; the bytes
// are those of the whole text converted at once, a CR LF that straddles two pieces included.
TEST(TextFileWriter, WritesALongFileInPiecesWithTheSameBytes) {
    TempDir dir;
    writeBytes(dir / "long.txt", "old\r\n");
    const std::string line(999, 'x');
    std::string expected;
    TextFileWriter writer(dir / "long.txt");
    // 1,048,576 bytes end with the CR of "\r\n" split over two writes; a euro sign and a lone LF
    // come after it.
    for (int i = 0; i < 1047; ++i) {
        writer.writeLine(line);
        expected += line + "\r\n";
    }
    // The 1047 lines take 1047 * 1001 = 1,048,047 bytes, so 528 letters "y" and the CR bring the
    // total to exactly 1,048,576. The LF that opens the next write must join that CR and not
    // become a second break.
    writer.write(std::string(1048576 - 1047 * 1001 - 1, 'y') + "\r");
    writer.write("\n\xE2\x82\xAC end\n");
    expected += std::string(1048576 - 1047 * 1001 - 1, 'y') + "\r\n\x80 end\r\n";
    EXPECT_EQ(readBytes(dir / "long.txt"), "old\r\n");  // nothing replaced before close()
    writer.close();
    EXPECT_EQ(readBytes(dir / "long.txt"), expected);
    // The folder holds one entry, the file itself, so the temporary file is gone after close().
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// A disk that fills while a long file is written: the old file stays whole, the temporary file
// goes, and the writer refuses to go on.
TEST(TextFileWriter, AFailureWhileWritingALongFileKeepsTheOldOne) {
    TempDir dir;
    writeBytes(dir / "long.txt", "old\r\n");
    {
        TextFileWriter writer(dir / "long.txt");
        // The 3000 lines of 1002 bytes come to 3,006,000, well past the limit of 1,048,576, so the
        // failure comes from writeLine() in the loop and not first from close(). Declared after
        // the writer, the limit is lifted before the writer is destroyed.
        test::ScopedFileSizeLimit limit(1 << 20);
        const std::string line(1000, 'x');
        expectRuntimeError(
            [&] {
                for (int i = 0; i < 3000; ++i) writer.writeLine(line);
            },
            RuntimeError::PathFileAccess, dir / "long.txt (file too large)");
        // After a failed write close() has to fail too; if it succeeded, it would replace the old
        // file with half a text.
        expectRuntimeError([&] { writer.close(); }, RuntimeError::PathFileAccess, dir / "long.txt");
    }
    EXPECT_EQ(readBytes(dir / "long.txt"), "old\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// The bytes as they stand in the file, and the lines expected from them in UTF-8 without their
// breaks.
struct LineSplit {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

// A break ends a line and does not start another: "a\r\n" is one line, "\r\r" is two empty ones,
// and an empty file has none. CR LF counts as one break, LF CR as two.
TEST(TextFileReader, SplitsAtCrLfLfOrCr) {
    const LineSplit cases[] = {
        {"mixed endings", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"ending after the last line", "a\r\n", {"a"}},
        {"empty file", "", {}},
        {"one empty line", "\r\n", {""}},
        {"blank lines kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"LF then CR are two breaks", "a\n\rb", {"a", "", "b"}},
        {"lone CRs", "\r\r", {"", ""}},
        {"converted from Windows-1252", "\xD8\x80\r\n", {"\xC3\x98\xE2\x82\xAC"}},
    };
    TempDir dir;
    for (const LineSplit& c : cases) {
        writeBytes(dir / "in.txt", c.bytes);
        EXPECT_EQ(TextFileReader::readAllLines(dir / "in.txt"), c.lines) << c.name;
    }
}

// Little-endian UTF-16 of an ASCII text.
std::string utf16(const std::string& ascii) {
    std::string bytes;
    // The braces make a string of two characters, the letter and a NUL. With parentheses the
    // letter would be taken as a count of NULs.
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

// The file is read a piece at a time: lines, line breaks and characters at the edges of the
// pieces (64 KiB) come out as from a file read whole.
TEST(TextFileReader, ReadsAcrossTheEdgesOfWhatItReadsAtATime) {
    // Has to equal the size of the reader's pieces. With another value the cases could still pass,
    // but the breaks and characters would no longer fall on an edge.
    constexpr size_t kPiece = 65536;
    const std::string longLine(3 * kPiece + 17, 'z');
    // The lengths put the critical byte at the edge: 65,535 letters leave the CR as the last byte
    // of the first piece and the LF as the first of the next. In the UTF-8 case the mark's 3 bytes
    // and 65,532 letters do the same, so E2 ends one piece and 82 AC open the next.
    const LineSplit cases[] = {
        {"CR LF split over two pieces", std::string(kPiece - 1, 'a') + "\r\nb", {std::string(kPiece - 1, 'a'), "b"}},
        {"lone CR last in a piece", std::string(kPiece - 1, 'a') + "\rb", {std::string(kPiece - 1, 'a'), "b"}},
        {"CR last in the file", std::string(kPiece - 1, 'a') + "\r", {std::string(kPiece - 1, 'a')}},
        {"LF first in a piece", std::string(kPiece, 'a') + "\n\n", {std::string(kPiece, 'a'), ""}},
        {"a line longer than three pieces", "x\r\n" + longLine + "\r\ny", {"x", longLine, "y"}},
        {"Windows-1252 at the edge", std::string(kPiece - 1, 'a') + "\x80\r\n", {std::string(kPiece - 1, 'a') + "\xE2\x82\xAC"}},
        {"UTF-16 longer than a piece", "\xFF\xFE" + utf16(std::string(kPiece, 'u') + "\r\nv"), {std::string(kPiece, 'u'), "v"}},
        {"UTF-8 character across two pieces", "\xEF\xBB\xBF" + std::string(kPiece - 4, 'a') + "\xE2\x82\xAC\r\nb",
         {std::string(kPiece - 4, 'a') + "\xE2\x82\xAC", "b"}},
    };
    TempDir dir;
    for (const LineSplit& c : cases) {
        writeBytes(dir / "in.txt", c.bytes);
        EXPECT_EQ(TextFileReader::readAllLines(dir / "in.txt"), c.lines) << c.name;
    }
}

// A file saved as UTF-16 starts with its byte-order mark; read byte by byte it would give a NUL
// after every character. Anything else is Windows-1252, whatever its first bytes.
TEST(TextFileReader, ReadsUtf16AfterItsByteOrderMark) {
    // Rows with NUL bytes give their length, as the literal would otherwise end at the first NUL.
    // Literals are also split where a digit follows \0, since "\01" is a single octal escape. In
    // the row with the odd last byte, the unit DC00 has no partner and "b" has no second byte, so
    // each gives one "?".
    const LineSplit cases[] = {
        {"little-endian", std::string("\xFF\xFE" "2\0" "1\0 \0" "3\0\r\0\n\0" "h\0i\0", 18), {"21 3", "hi"}},
        {"big-endian", std::string("\xFE\xFF" "\0" "2\0" "1\0 \0" "3\0\n", 12), {"21 3"}},
        {"letters beyond Windows-1252 kept", std::string("\xFF\xFE" "\x41\x01" "\xAC\x20", 6), {"\xC5\x81\xE2\x82\xAC"}},
        {"surrogate pair", std::string("\xFF\xFE" "\x3D\xD8\x00\xDE", 6), {"\xF0\x9F\x98\x80"}},
        {"lone surrogate and odd last byte", std::string("\xFF\xFE" "\x00\xDC" "a\0b", 7), {"?a?"}},
        {"mark alone", "\xFF\xFE", {}},
        {"mark of one byte only", "\xFF" "a", {"\xC3\xBF" "a"}},
        {"mark later in the file", "a\xFF\xFE", {"a\xC3\xBF\xC3\xBE"}},
    };
    TempDir dir;
    for (const LineSplit& c : cases) {
        writeBytes(dir / "in.txt", c.bytes);
        EXPECT_EQ(TextFileReader::readAllLines(dir / "in.txt"), c.lines) << c.name;
    }
}

// Many Windows editors save UTF-8 behind a mark of three bytes; read as Windows-1252 the first
// line would begin with three letters of no keyword, and every letter beyond ASCII would be two.
TEST(TextFileReader, ReadsUtf8AfterItsByteOrderMark) {
    // Behind the mark malformed UTF-8 is not taken for Windows-1252: E9 before "b" and a C3 at the
    // end of the file each read as "?". The mark counts only when whole and at the very start;
    // otherwise its bytes are ordinary letters.
    const LineSplit cases[] = {
        {"keyword first", "\xEF\xBB\xBFOPTION-SWITCHES\r\n1 0\r\n", {"OPTION-SWITCHES", "1 0"}},
        {"letters beyond ASCII kept", "\xEF\xBB\xBF" "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\n\xC5\x81", {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\xC5\x81"}},
        {"a byte of no character reads as ?", "\xEF\xBB\xBF" "a\xE9" "b\r\n\xC3", {"a?b", "?"}},
        {"mark alone", "\xEF\xBB\xBF", {}},
        {"mark and a line break", "\xEF\xBB\xBF\r\n", {""}},
        {"mark cut short is Windows-1252", "\xEF\xBB" "a", {"\xC3\xAF\xC2\xBB" "a"}},
        {"mark later in the file", "a\r\n\xEF\xBB\xBF" "b", {"a", "\xC3\xAF\xC2\xBB\xC2\xBF" "b"}},
    };
    TempDir dir;
    for (const LineSplit& c : cases) {
        writeBytes(dir / "in.txt", c.bytes);
        EXPECT_EQ(TextFileReader::readAllLines(dir / "in.txt"), c.lines) << c.name;
    }
    // The conversion of a whole file's bytes drops the mark too, but leaves the line breaks as
    // they are.
    EXPECT_EQ(textfile::fromFileBytes("\xEF\xBB\xBF" "\xC3\xA9\r\n"), "\xC3\xA9\r\n");
}

TEST(TextFileReader, ReadsLineByLineFromFileFoundWithoutCase) {
    TempDir dir;
    writeBytes(dir / "Style/Title.txt", "one\r\ntwo");
    TextFileReader reader(dir / "STYLE/TITLE.TXT");
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), "one");
    EXPECT_EQ(reader.readLine(), "two");
    EXPECT_TRUE(reader.atEnd());
    // Reading past the end gives an empty string and no error, the same as a blank line, so a loop
    // has to ask atEnd() to know when to stop.
    EXPECT_EQ(reader.readLine(), "");
    expectRuntimeError([&] { TextFileReader missing(dir / "none.txt"); }, RuntimeError::FileNotFound,
                       dir / "none.txt");
}

TEST(TextFileReader, ReadsBackWhatTheWriterWrote) {
    TempDir dir;
    // Each character here is in Windows-1252. One outside it would come back as "?" and the lines
    // would differ.
    std::vector<std::string> lines = {"\xC3\x98 Title", "", "\xE2\x82\xAC 12,50", "tab\there"};
    TextFileWriter::writeAllLines(dir / "round.txt", lines);
    EXPECT_EQ(TextFileReader::readAllLines(dir / "round.txt"), lines);
}

// What a disk or a system without the conversion makes of a reading: the file errors keep the
// system's errno beside the runtime's error, and a failed conversion names its encodings.
TEST(TextFileReader, FailuresSayWhatFailed) {
    TempDir dir;
    writeBytes(dir / "fonts.txt", "line\r\n");
    struct Case {
        Step step;
        int error;
        RuntimeError kind;
        std::string detail;
    };
    const Case cases[] = {
        {Step::ReadOpen, EACCES, RuntimeError::PermissionDenied, dir / "fonts.txt"},
        {Step::ReadRead, EIO, RuntimeError::PathFileAccess, dir / "fonts.txt" + " (Input/output error)"},
        {Step::ReadConvert, 1, RuntimeError::InvalidArgument, "no text conversion from WINDOWS-1252 to UTF-8"},
    };
    // The errno a file error keeps; 0 for any other error.
    const auto systemErrorOf = [&] {
        try {
            TextFileReader::readAllLines(dir / "fonts.txt");
        } catch (const FileError& error) {
            return error.systemError();
        } catch (const ComError&) {
            return 0;
        }
        // Needed because the 0 returned below is also the right answer for a failed conversion, so
        // a reading that succeeded would pass unnoticed in that case.
        ADD_FAILURE() << "the reading succeeded";
        return 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        // The fault has to last for two readings, one for the error's kind and text and one for
        // its errno, and it ends with each turn of the loop. The reading after the loop shows that
        // the file itself was sound.
        const test::ScopedReadFault fault(c.step, c.error, "/fonts.txt");
        expectRuntimeError([&] { TextFileReader::readAllLines(dir / "fonts.txt"); }, c.kind, c.detail);
        EXPECT_EQ(systemErrorOf(), c.step == Step::ReadConvert ? 0 : c.error);
    }
    EXPECT_EQ(TextFileReader::readAllLines(dir / "fonts.txt"), std::vector<std::string>{"line"});
}

}  // namespace
}  // namespace kestrium
