/*
 * Pins down how the XML layer loads, edits, queries and saves documents, using GoogleTest. Text
 * enters through loadXml, loadFileBytes, load or loadSaved, the tree is read or changed through
 * Element handles, and the outcome is compared as exact text from xml() or as bytes read back from
 * a file in a TempDir. A failed load is told by a false result and a ParseError, whereas refused
 * changes, saves and queries raise a ComError, which expectRuntimeError compares in full. The
 * tests build their own documents, and the one that changes the locale restores it through a scope
 * object, so no test depends on another having run.
 */
#include "kestrium/platform/Xml.h"

#include "platform/Locale.h"
#include "platform/files/PendingFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace kestrium::xml {
namespace {

using test::expectComError;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Runs the action through expectComError and compares all three parts of the error it yields. The
// description must match to the letter, so rewording a message in the library breaks the tests
// that quote it.
void expectRuntimeError(const std::function<void()>& action, int32_t number, const std::string& description) {
    ComError error = expectComError(action);
    EXPECT_EQ(error.number(), number);
    EXPECT_EQ(error.source(), "Kestrium");
    EXPECT_EQ(error.description(), description);
}

Document parsed(std::string_view text, bool keepWhitespace = false) {
    Document doc;
    ParseError error;
    // EXPECT rather than ASSERT, because an ASSERT can only stand in a function returning void.
    // After a failed load the caller still gets the document, so its later checks run and may fail
    // as well.
    EXPECT_TRUE(doc.loadXml(text, &error, keepWhitespace)) << error.reason << " in " << text;
    return doc;
}

// Keeps the order and any repeats of the input and gives full names with their prefix, so a test
// can compare order and prefixes in one go.
std::vector<std::string> namesOf(const std::vector<Element>& elements) {
    std::vector<std::string> names;
    for (const Element& element : elements) names.push_back(element.name());
    return names;
}

// ---- Loading and parse errors ----------------------------------------------------------------

struct BrokenFile {
    // Written to the file unchanged as a C string, so a case may hold a byte-order mark but no
    // zero byte.
    const char* bytes;
    const char* reason;
    long line;
    // Counted from 1 in characters, not bytes, and without a byte-order mark.
    long column;
    // The whole line that holds the error, without its line break. The second case ends its lines
    // with \r\n, and neither of the two characters may show up here.
    const char* sourceText;
};

TEST(Xml, ReportsParserReasonAndPlaceOfABrokenFile) {
    // For a mismatched end tag the column is that of its name: in <N>Müller</M> the start tag
    // takes columns 1 to 3, the text 4 to 9, "</" 10 and 11, so M is at 12; counting bytes would
    // give 13 because ü takes two. An element left open is placed at the last character of the
    // text, column 4 of <B/>. A text without an element is placed just past its end, so the
    // comment of 23 characters gives column 24.
    const BrokenFile cases[] = {
        {"<A>\n<B></C>\n</A>", "Start-end tags mismatch", 2, 6, "<B></C>"},
        {"<A>\r\n  <B x=\"1>\r\n</A>", "Error parsing element attribute", 2, 9, "  <B x=\"1>"},
        {"\xEF\xBB\xBF<A></B>", "Start-end tags mismatch", 1, 6, "<A></B>"},
        {"<A>\n<N>Müller</M>\n</A>", "Start-end tags mismatch", 2, 12, "<N>Müller</M>"},
        {"<A>\n<B/>", "Start-end tags mismatch", 2, 4, "<B/>"},
        {"", "No document element found", 1, 1, ""},
        {"  \n  ", "No document element found", 2, 3, "  "},
        {"<!-- only a comment -->", "No document element found", 1, 24, "<!-- only a comment -->"},
    };
    TempDir dir;
    for (const BrokenFile& broken : cases) {
        SCOPED_TRACE(broken.bytes);
        writeBytes(dir / "Broken.xml", broken.bytes);
        // The document starts with content so that the checks after the failed load prove
        // something: a failure has to empty the document, not leave the old tree in place.
        Document doc = parsed("<Old/>");
        ParseError error;
        EXPECT_FALSE(doc.load(dir / "Broken.xml", &error));
        EXPECT_EQ(error.reason, broken.reason);
        EXPECT_EQ(error.line, broken.line);
        EXPECT_EQ(error.column, broken.column);
        EXPECT_EQ(error.sourceText, broken.sourceText);
        EXPECT_FALSE(doc.root());
        EXPECT_EQ(doc.xml(), "");
    }
}

TEST(Xml, BrokenTextFailsLikeABrokenFile) {
    Document doc;
    ParseError error;
    EXPECT_FALSE(doc.loadXml("<A><B></A>", &error));
    EXPECT_EQ(error.reason, "Start-end tags mismatch");
    EXPECT_EQ(error.sourceText, "<A><B></A>");
    // Called without a ParseError, so a load that fails must not write through the missing
    // pointer.
    EXPECT_FALSE(doc.loadXml("<A>"));  // the error is optional
}

// The parser would take these names, but saving would refuse them: such a document could be read
// and never written again, so it does not load.
TEST(Xml, NameThatSavingWouldRefuseFailsTheLoad) {
    struct Case {
        std::string text;
        // An empty reason marks a text that must load; its line is then not looked at. In the
        // other reasons a byte that is not valid UTF-8 appears as an escape such as \xFF, so the
        // message itself stays readable text.
        std::string reason;
        long line;
    };
    // Both parts of a prefixed name must be able to start a name, which is why B:1 and q:1 fail
    // although each has a single colon. Where a text has two bad names the first in the document
    // is reported: D:1:2 is named, not the E that follows it.
    const Case cases[] = {
        {"<A>\n<B x\xFF=\"1\"/></A>", "invalid attribute name \"x\\xFF\" in element B", 2},
        {"<A>\n\n<C><D\xC3/></C></A>", "invalid element name \"D\\xC3\"", 3},
        {"<A a:b:c=\"1\"/>", "invalid attribute name \"a:b:c\" in element A", 1},
        // A bad name behind text that a quick look at tags could take for the end of a tag, a
        // comment, a processing instruction or a CDATA section, or in a text that has no colon
        // anywhere else.
        {"<A x=\"1>2\" b:c:d=\"1\"/>", "invalid attribute name \"b:c:d\" in element A", 1},
        {"<A x='it\"s: >' e:f:g=\"1\"/>", "invalid attribute name \"e:f:g\" in element A", 1},
        {"<!-- <a:b> : --><A>\n<B:1/></A>", "invalid element name \"B:1\"", 2},
        {"<?pi a:b <c> ?><A c:=\"1\"/>", "invalid attribute name \"c:\" in element A", 1},
        {"<A><![CDATA[<x y=\"]]><B:C:D/></A>", "invalid element name \"B:C:D\"", 1},
        {"<A>t:u<B/>\n</A><!-- -->", "", 0},
        {"<A x=\"\xC3\xA9\"><B\xFF/></A>", "invalid element name \"B\\xFF\"", 1},
        // Behind elements whose values hold colons; the first of two in document order; after a
        // byte-order mark; in a file read as Latin-1.
        {"<A x=\"a:b\"><B y=\"c:d\"/>\n<C q:1=\"2\"/></A>", "invalid attribute name \"q:1\" in element C", 2},
        {"<A><B x=\"1:2\"><C/></B>\n<D:1:2/><E\xFF/></A>", "invalid element name \"D:1:2\"", 2},
        {"\xEF\xBB\xBF<A>\n<B:C:D/></A>", "invalid element name \"B:C:D\"", 2},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A x=\"\xE9:\">\n<B:C:D/></A>", "invalid element name \"B:C:D\"", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Document doc;
        ParseError error;
        if (c.reason.empty()) {
            // loadFileBytes is used because the cases include a byte-order mark and a Latin-1
            // declaration, which have to be treated as in a file. loadXml takes its text as UTF-8
            // whatever the declaration says, and the lone \xE9 would then not be a character.
            EXPECT_TRUE(doc.loadFileBytes(c.text, &error)) << error.reason;
            continue;
        }
        EXPECT_FALSE(doc.loadFileBytes(c.text, &error));
        EXPECT_EQ(error.reason, c.reason);
        EXPECT_EQ(error.line, c.line);
        EXPECT_FALSE(doc.root());
    }
    // Valid prefixed and non-ASCII names, and colons and other bytes where no name stands.
    const char* valid[] = {
        "<A x:y=\"1\"><\xC3\xA9l\xC3\xA8ve/></A>",
        "<A x=\"C:\\dir\" y='a:b'>12:30<!-- a:b:c --><?p q:r?><![CDATA[<s:t:u>]]></A>",
        "<A\tx=\"1\"\r\n  y=\"\xE2\x82\xAC\"/>",
    };
    for (const char* text : valid) {
        Document doc;
        EXPECT_TRUE(doc.loadXml(text)) << text;
    }
}

// Documents built from names whose fate is known, with values, text, comments, processing
// instructions and CDATA sections that hold quotes, brackets and colons around them: a document
// loads exactly when every element and attribute name in it is valid, whatever the way to the
// answer.
TEST(Xml, ADocumentLoadsExactlyWhenAllItsNamesAreValid) {
    struct Name {
        const char* text;
        bool valid;
    };
    // Half of the names are valid. One bad pick anywhere spoils the whole document, so larger
    // documents tend to be invalid and the valid ones are mostly small.
    const Name names[] = {{"x", true},        {"p:Q", true},       {"_y.z-1", true}, {"\xC3\xA9", true},
                          {"a:b:c", false},   {"c:", false},       {"x\xFF", false}, {"q:1", false}};
    // Raw <, > and comment or CDATA marks inside a value are there to mislead a scan that looks
    // for tags without following quotes. No value holds a double quote, which the choice of the
    // quote below relies on.
    const char* values[] = {"1", "a:b", "<", ">", "x<y:z", "\xC3\xA9", "&lt;", "-->", "<!--", "]]>", "?>", "'"};
    const char* content[] = {"t:u&gt;", "<!-- a:b <c:d e=\" -->", "<![CDATA[<x:y:z \">]]>", "<?pi a:b ?>", "\n  "};
    // The fixed seed repeats the same documents on each run of a build, so a failure can be
    // reproduced; the failing document is printed too.
    std::mt19937 random(17);
    auto pick = [&random](const auto& list) -> const auto& { return list[random() % std::size(list)]; };
    int valid = 0;
    int invalid = 0;
    for (int i = 0; i < 4000; ++i) {
        bool expected = true;
        // A std::function, because the lambda calls itself for child elements and needs a name it
        // can capture. It also writes to expected, which is therefore set back to true for each
        // document before the first call.
        std::function<std::string(int)> element = [&](int depth) {
            const Name& name = pick(names);
            // Once false, the flag stays false for the rest of the document, however many valid
            // names follow.
            expected = expected && name.valid;
            std::string text = std::string("<") + name.text;
            // The count is drawn once, from 0 to 3. The same name may be picked twice for one
            // element and expected takes no notice of it, so the test also relies on repeated
            // attributes being loaded.
            for (unsigned a = random() % 4; a > 0; --a) {
                const Name& attribute = pick(names);
                expected = expected && attribute.valid;
                const std::string value = pick(values);
                // A value with an apostrophe must stand in double quotes, or it would end early
                // and the document would fail for a reason other than its names. For the other
                // values either quote will do.
                const char quote = value.find('\'') != std::string::npos ? '"' : (random() % 2 ? '"' : '\'');
                text += std::string(random() % 2 ? " " : "\n\t") + attribute.text + "=" + quote + value + quote;
            }
            // Ends the recursion: the root has depth 0, and an element at depth 3 is always closed
            // at once, so there are at most four levels. Above that, one element in three has no
            // content.
            if (depth > 2 || random() % 3 == 0) return text + "/>";
            text += ">";
            for (unsigned k = random() % 4; k > 0; --k) text += random() % 2 ? std::string(pick(content)) : element(depth + 1);
            return text + "</" + name.text + ">";
        };
        const std::string document = (random() % 2 ? "<!-- x:y -->" : "") + element(0);
        Document doc;
        EXPECT_EQ(doc.loadXml(document), expected) << document;
        (expected ? valid : invalid)++;
    }
    // Guards the test itself: if a change to the lists or the odds made nearly all documents
    // valid, or nearly all invalid, the comparison above would hardly test one of the two answers.
    EXPECT_GT(valid, 100);
    EXPECT_GT(invalid, 100);
}

// An element too large to hold as one text is written piece by piece: the pieces make the text
// xml() gives, and an error of the receiver ends the printing and reaches the caller.
TEST(Xml, PrintHandsOutTheTextOfXmlPieceByPiece) {
    Document document;
    ASSERT_TRUE(document.loadXml(R"(<A x="1 &amp; 2"><B>t&lt;</B><C/><!--note--></A>)"));
    std::string pieces;
    // The sample holds escaped text, an empty element and a comment, so the pieces have to agree
    // with xml() on the escaping and on the short form <C/> as well.
    document.root().print([&](std::string_view piece) { pieces += piece; });
    EXPECT_EQ(pieces, document.root().xml());
    int calls = 0;
    EXPECT_THROW(document.root().print([&](std::string_view) {
        ++calls;
        throw std::runtime_error("disk full");
    }),
                 std::runtime_error);
    // One call shows that nothing more is handed to the receiver once it has thrown, not even a
    // remainder while the exception passes through print().
    EXPECT_EQ(calls, 1);
}

TEST(Xml, MissingFileFailsByTheResult) {
    TempDir dir;
    Document doc;
    ParseError error;
    EXPECT_FALSE(doc.load(dir / "Missing.xml", &error));
    EXPECT_EQ(error.reason, "File not found: " + (dir / "Missing.xml"));
    EXPECT_EQ(error.line, 0);
    EXPECT_EQ(error.sourceText, "");
    EXPECT_FALSE(doc.root());
}

// A saved file (a list, a data file) missing when opened that stands a moment later is read where it
// then stands: one another process made meanwhile (hosts starting at once on a new folder, each
// making the first list or finding it made), or one whose save was between its two steps (a share's
// client removing the file, then renaming its pending file over the name). One that no one makes is
// told missing after one opening.
TEST(Xml, ASavedFileMissingWhenOpenedThatStandsAMomentLaterIsRead) {
    // Made has the file appear only after the first opening, BetweenASavesSteps swaps an existing
    // file for its pending file, and Nothing leaves the name empty throughout.
    enum class Meanwhile { Made, BetweenASavesSteps, Nothing };
    for (const Meanwhile meanwhile : {Meanwhile::Made, Meanwhile::BetweenASavesSteps, Meanwhile::Nothing}) {
        SCOPED_TRACE(static_cast<int>(meanwhile));
        TempDir dir;
        const std::string list = dir / "List.xml";
        if (meanwhile == Meanwhile::BetweenASavesSteps) writeBytes(list, "<OLD/>");
        int opens = 0;
        // Returning 0 lets the step go on, an error number makes it fail with that error. The hook
        // acts in the middle of loadSaved, which places the other process's work exactly between
        // the first opening and the next.
        const test::ScopedFault opening([&](Step step, const std::string& path) {
            // The order of the conditions matters. opens is raised only for read openings of the
            // list, and before meanwhile is looked at, so the case Nothing is counted too. In the
            // other cases the first opening finds opens at 0 and goes on to fail below; the second
            // finds 1 and is let through to the real file.
            if (step != Step::ReadOpen || path != list || opens++ > 0 || meanwhile == Meanwhile::Nothing) return 0;
            if (meanwhile == Meanwhile::Made) {
                writeBytes(list, "<LIST><ENTRY/></LIST>");
            } else {
                writeBytes(PendingFile::nameFor(list), "<LIST><ENTRY/></LIST>");
                std::filesystem::remove(list);
            }
            return ENOENT;  // the opening that came a moment before
        });
        Document doc;
        ParseError error;
        std::string from;
        const bool read = doc.loadSaved(list, &error, &from);
        // Holds for the failed load as well, so a caller can name the file in its message whatever
        // the result.
        EXPECT_EQ(from, list);
        if (meanwhile != Meanwhile::Nothing) {
            ASSERT_TRUE(read) << error.reason;
            EXPECT_EQ(doc.root().name(), std::string("LIST"));
            EXPECT_EQ(opens, 2);
            // The test never moves the pending file itself, so its absence here shows that
            // loadSaved put it in its place under the list's name.
            EXPECT_FALSE(std::filesystem::exists(PendingFile::nameFor(list)));
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(error.reason, "File not found: " + list);
            // Here the hook returned 0, so this ENOENT comes from the real opening of a file that
            // does not exist.
            EXPECT_EQ(error.systemError, ENOENT);
            EXPECT_EQ(opens, 1);
        }
    }
}

TEST(Xml, KeepsCommentsAndDeclarationThroughLoadAndSave) {
    TempDir dir;
    writeBytes(dir / "In.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- list -->\r\n"
               "<A>\r\n  <!-- inner -->\r\n  <B/>\r\n</A>\r\n");
    Document doc;
    ASSERT_TRUE(doc.load(dir / "In.xml"));
    doc.save(dir / "Out.xml");
    // The line breaks and indentation of the input are gone because load() was not asked to keep
    // whitespace; the declaration and both comments, the outer one included, are nodes and stay.
    EXPECT_EQ(readBytes(dir / "Out.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- list --><A><!-- inner --><B/></A>");
}

TEST(Xml, DropsWhitespaceOnlyTextUnlessAskedToKeepIt) {
    struct Case {
        const char* text;
        const char* dropped;
        const char* kept;
    };
    // Only text made of nothing but whitespace is dropped. In the last case the text holds a
    // letter, so its blanks at both ends stay in either mode.
    const Case cases[] = {
        {"<A> <B/>\n\t</A>", "<A><B/></A>", "<A> <B/>\n\t</A>"},
        {"<STYLE> </STYLE>", "<STYLE/>", "<STYLE> </STYLE>"},
        {"<A> x </A>", "<A> x </A>", "<A> x </A>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text).xml(), c.dropped);
        EXPECT_EQ(parsed(c.text, true).xml(), c.kept);
    }
}

// ---- Saving ----------------------------------------------------------------------------------

TEST(Xml, SavesWithoutDeclarationOrIndentation) {
    TempDir dir;
    Document doc;
    Element root = doc.createRoot("A");
    root.setAttribute("x", int32_t{1});
    root.appendChild("B");
    doc.save(dir / "Out.xml");
    EXPECT_EQ(readBytes(dir / "Out.xml"), "<A x=\"1\"><B/></A>");
}

TEST(Xml, LoadThenSaveGivesTheSameBytes) {
    // Each sample is already in the form the writer produces: double quotes, short empty elements,
    // and > in text as a reference. That is why equal bytes can be asked for.
    const char* files[] = {
        "<A x=\"1\"><B/></A>",
        ("<?xml version=\"1.0\"?><TALVORIN-ISODIRLIST><ISODIR><NAME>Plant</NAME><PATH>C:\\Iso</PATH></ISODIR>"
         "</TALVORIN-ISODIRLIST>"),
        "<A t=\"&lt;&amp;&quot;\" n=\"Müller °\">a &amp; b &lt; c &gt; d</A>",
        "<!--head--><A><!--c--><p:B xmlns:p=\"urn:x\" p:y=\"2\"/></A>",
        "<STYLE> <DRAWING Visible=\"True\"/></STYLE>",
    };
    TempDir dir;
    for (const char* bytes : files) {
        SCOPED_TRACE(bytes);
        writeBytes(dir / "In.xml", bytes);
        Document doc;
        // Whitespace is kept here, since the blank in front of DRAWING would otherwise be lost and
        // the bytes would differ.
        ASSERT_TRUE(doc.load(dir / "In.xml", nullptr, true));
        doc.save(dir / "Out.xml");
        EXPECT_EQ(readBytes(dir / "Out.xml"), bytes);
        EXPECT_EQ(doc.xml(), bytes);
    }
}

TEST(Xml, SaveIntoMissingFolderRaisesPathNotFound) {
    TempDir dir;
    Document doc = parsed("<A/>");
    std::string path = dir / "none/Out.xml";
    expectRuntimeError([&] { doc.save(path); }, 76, "Path not found: " + path);
}

TEST(Xml, Latin1FileReadsAsTextAndSavesBackInLatin1) {
    TempDir dir;
    const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    writeBytes(dir / "In.xml", head + "<A n=\"M\xFCller\">90\xB0</A>");
    Document doc;
    ASSERT_TRUE(doc.load(dir / "In.xml"));
    EXPECT_EQ(doc.root().attributeText("n"), "Müller");
    EXPECT_EQ(doc.root().text(), "90°");
    doc.save(dir / "Same.xml");
    // The declaration that came with the file decides the encoding of the save: ü goes back to the
    // single byte FC, not to the two bytes it has in memory.
    EXPECT_EQ(readBytes(dir / "Same.xml"), readBytes(dir / "In.xml"));

    // A character that Latin-1 lacks is written as a reference and reads back the same.
    doc.root().setText("5 \xE2\x82\xAC");
    doc.save(dir / "Euro.xml");
    // The euro sign is U+20AC, which is 8364 in decimal, hence &#8364;. The rest of the file stays
    // in Latin-1.
    EXPECT_EQ(readBytes(dir / "Euro.xml"), head + "<A n=\"M\xFCller\">5 &#8364;</A>");
    ASSERT_TRUE(doc.load(dir / "Euro.xml"));
    EXPECT_EQ(doc.root().text(), "5 \xE2\x82\xAC");
}

// A document saved as it is printed, piece by piece, gets the bytes save() writes: characters of
// several bytes that the printer's pieces cut in two included, in UTF-8 and in Latin-1.
TEST(Xml, SavingAsTheTextIsMadeWritesWhatSaveWrites) {
    struct Case {
        const char* name;
        std::string head;
    };
    const Case cases[] = {
        {"UTF-8", ""},
        {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = parsed(c.head + "<A/>");
        // Texts of one to four bytes a character, in runs whose lengths do not divide the
        // printer's pieces, so that every kind of character meets an edge somewhere.
        const char* characters[] = {"x", "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
        for (int i = 0; i < 6000; ++i) {
            std::string value;
            // Value i has i % 7 + 1 characters, beginning with character i % 4. Four characters in
            // a row take 1 + 2 + 3 + 4 = 10 bytes in UTF-8, and the pattern of lengths and starts
            // repeats only after 28 elements.
            for (int k = 0; k <= i % 7; ++k) value += characters[(i + k) % 4];
            doc.root().appendChild("B").setAttribute("v", Variant(value));
        }
        doc.save(dir / "Whole.xml");
        doc.saveStreaming(dir / "Pieces.xml");
        // Makes sure the text is long enough to be worth the test. In UTF-8 an element averages 10
        // bytes of value and 9 of markup, so 6000 of them make about 114000 bytes; in Latin-1 the
        // references make it longer still.
        EXPECT_GT(readBytes(dir / "Whole.xml").size(), 65536u);
        EXPECT_EQ(readBytes(dir / "Pieces.xml"), readBytes(dir / "Whole.xml"));
    }
    const std::string path = dir / "none/Out.xml";
    // The streaming save must report a missing folder with the same number and text as save(), so
    // callers can switch between the two.
    expectRuntimeError([&] { parsed("<A/>").saveStreaming(path); }, 76, "Path not found: " + path);
}

TEST(Xml, Latin1FileErrorShowsTheLineAsText) {
    TempDir dir;
    writeBytes(dir / "In.xml", "<?xml version=\"1.0\" encoding=\"latin1\"?>\n<A>\xB0\xB0</B>");
    Document doc;
    ParseError error;
    EXPECT_FALSE(doc.load(dir / "In.xml", &error));
    EXPECT_EQ(error.sourceText, "<A>°°</B>");
    EXPECT_EQ(error.line, 2);
    // In <A>°°</B> the signs are characters 4 and 5 and the B is character 8. Counting the bytes
    // of the converted text would give 10.
    EXPECT_EQ(error.column, 8);
}

TEST(Xml, TextIsReadAsUtf8WhateverItsDeclarationSays) {
    Document doc = parsed("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A>°</A>");
    // Following the declaration would turn the two UTF-8 bytes of the sign, C2 B0, into the two
    // characters Â°.
    EXPECT_EQ(doc.root().text(), "°");
}

// ---- Attributes ------------------------------------------------------------------------------

TEST(Xml, MissingAttributeReadsAsNull) {
    // The document made by parsed() is a temporary that is gone after this line. The handle keeps
    // the tree alive, and many tests below rely on that.
    Element root = parsed("<A x=\"1\" e=\"\"/>").root();
    // attribute() tells a missing attribute (Null) from an empty one (an empty string), while
    // attributeText() gives "" for both. Code that needs the difference has to use attribute() or
    // hasAttribute().
    EXPECT_TRUE(root.attribute("y").isNull());
    EXPECT_FALSE(root.hasAttribute("y"));
    EXPECT_EQ(root.attributeText("y"), "");
    EXPECT_TRUE(root.attribute("X").isNull());  // names are exact
    EXPECT_EQ(root.attribute("x"), Variant("1"));
    EXPECT_EQ(root.attribute("e"), Variant(""));
    EXPECT_TRUE(root.hasAttribute("e"));
}

// Restores the user's decimal separator after a test that changes it.
class DecimalSeparatorScope {
public:
    // The old separator is read in the initialiser list, before the body changes it.
    explicit DecimalSeparatorScope(std::string separator) : old_(Locale::current().decimalSeparator()) {
        Locale::current().setDecimalSeparator(std::move(separator));
    }
    ~DecimalSeparatorScope() { Locale::current().setDecimalSeparator(old_); }

private:
    // A string of its own, not a reference, so that setting a new separator cannot change the
    // value to be restored.
    std::string old_;
};

TEST(Xml, WritesAttributeValuesInFixedTextForms) {
    struct Case {
        Variant value;
        const char* text;
    };
    // The float 0.1f must come out as 0.1 and not with the extra digits it shows when widened to
    // double. An empty Variant is written as empty text, unlike Null, which setAttribute refuses.
    const Case cases[] = {
        {true, "True"},
        {false, "False"},
        {int16_t{-5}, "-5"},
        {int32_t{123456}, "123456"},
        {0.1f, "0.1"},
        {1.5f, "1.5"},
        {2.25, "2.25"},
        {1e20, "1E+20"},
        {"O'Brien & <Co>", "O'Brien & <Co>"},
        {Variant(), ""},
    };
    // The texts must be the same under both separators: 2.25 stays "2.25" even where the user's
    // locale writes 2,25, so a file can be read on another machine.
    for (const char* separator : {".", ","}) {
        DecimalSeparatorScope scope(separator);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " with separator " + separator);
            Element root = parsed("<A/>").root();
            root.setAttribute("v", c.value);
            EXPECT_EQ(root.attributeText("v"), c.text);
        }
    }
}

TEST(Xml, SetAttributeReplacesInPlaceAndAppendsNewOnes) {
    Element root = parsed("<A a=\"1\" b=\"2\"/>").root();
    root.setAttribute("a", "x");
    root.setAttribute("c", "3");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // A changed attribute keeps its position and a new one goes to the end, so saving an edited
    // file does not shuffle its attributes.
    EXPECT_EQ(root.attributes(), (Pairs{{"a", "x"}, {"b", "2"}, {"c", "3"}}));
    EXPECT_EQ(root.xml(), "<A a=\"x\" b=\"2\" c=\"3\"/>");
    root.removeAttribute("b");
    // Removing an attribute that is not there does nothing and raises no error.
    root.removeAttribute("missing");
    EXPECT_EQ(root.xml(), "<A a=\"x\" c=\"3\"/>");
    root.removeAttributes();
    EXPECT_EQ(root.xml(), "<A/>");
}

TEST(Xml, NullAttributeValueIsRefusedAndLeavesTheElementAlone) {
    Element root = parsed("<A v=\"1\"/>").root();
    expectRuntimeError([&] { root.setAttribute("v", Variant::null()); }, 94, "Invalid use of Null");
    // The refusal comes before any write, so the old value survives.
    EXPECT_EQ(root.attributeText("v"), "1");
}

TEST(Xml, ChecksNames) {
    // Digits, hyphens and dots may follow the first character but not start a name; letters
    // outside ASCII and one colon between two parts are allowed.
    const char* valid[] = {"A", "WELD-LIST", "_x", "x.y", "a1", "p:CONTROLS", "Müller", "é", "ProjectAppList",
                           "a-", "a.", "Z_9", "aé", "x:y"};
    // Besides misplaced characters, this covers broken UTF-8: cut sequences (C3 alone, E2 82), the
    // overlong form C0 80, the byte FF, and a stray continuation byte 80.
    const char* invalid[] = {"", "1abc", "-a", ".a", "a b", "a<b", "a\"b", "a\tb", ":a", "a:", "a:b:c",
                             "\xC3", "\xC0\x80", "a\xFF", "\xE2\x82", "a\x80", "a/", "9", "a\x7F"};
    for (const char* name : valid) EXPECT_TRUE(isValidName(name)) << name;
    for (const char* name : invalid) EXPECT_FALSE(isValidName(name)) << name;
}

TEST(Xml, EachAttributeGivesNamesAndTextsInDocumentOrder) {
    Document doc;
    ASSERT_TRUE(doc.loadXml(R"(<e z="1" a="x &amp; y" m=""/>)"));
    std::vector<std::pair<std::string, std::string>> seen;
    // The texts arrive with their references resolved. They are string views, so they are copied
    // into strings here instead of being kept beyond the call.
    doc.root().eachAttribute([&](std::string_view name, std::string_view text) { seen.emplace_back(name, text); });
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"z", "1"}, {"a", "x & y"}, {"m", ""}}));
    int visits = 0;
    // An empty handle and an element without attributes are both treated as having nothing to
    // visit.
    Element().eachAttribute([&](std::string_view, std::string_view) { ++visits; });
    ASSERT_TRUE(doc.loadXml("<e/>"));
    doc.root().eachAttribute([&](std::string_view, std::string_view) { ++visits; });
    EXPECT_EQ(visits, 0);
}

TEST(Xml, InvalidNamesRaiseInvalidArgument) {
    Document doc = parsed("<A/>");
    Element root = doc.root();
    const std::string text = "Invalid procedure call or argument: 1 bad";
    expectRuntimeError([&] { root.setAttribute("1 bad", "v"); }, 5, text);
    expectRuntimeError([&] { root.appendChild("1 bad"); }, 5, text);
    // createRoot replaces all content, so it must check the name before it clears anything. The
    // comparison below would find an empty document otherwise.
    expectRuntimeError([&] { doc.createRoot("1 bad"); }, 5, text);
    EXPECT_EQ(doc.xml(), "<A/>");
}

// ---- Tree ------------------------------------------------------------------------------------

TEST(Xml, ChildrenMatchByLocalNameExactly) {
    Element root = parsed("<R><p:CONTROLS/><CONTROLS a=\"2\"/><controls/>text<!--c--><OTHER/></R>").root();
    // The search compares the name after the prefix, letter case included: p:CONTROLS matches,
    // controls does not. child() follows the same rule and gives the first match.
    EXPECT_EQ(namesOf(root.children("CONTROLS")), (std::vector<std::string>{"p:CONTROLS", "CONTROLS"}));
    EXPECT_EQ(namesOf(root.children()), (std::vector<std::string>{"p:CONTROLS", "CONTROLS", "controls", "OTHER"}));
    EXPECT_EQ(root.children("CONTROLS").front().localName(), "CONTROLS");
    EXPECT_EQ(root.child("CONTROLS").name(), "p:CONTROLS");
    EXPECT_EQ(root.child("OTHER").name(), "OTHER");
    EXPECT_FALSE(root.child("MISSING"));
    // childNodes() counts the text and the comment as well as the four elements; children() leaves
    // those two out.
    EXPECT_EQ(root.childNodes().size(), 6u);
    EXPECT_TRUE(root.children("MISSING").empty());
}

TEST(Xml, WalksToParentAndNextElement) {
    Document doc = parsed("<R><A/>text<!--c--><B/></R>");
    Element a = doc.root().child("A");
    // The text and the comment between A and B are stepped over, so the result is an element or an
    // empty handle.
    EXPECT_EQ(a.nextSibling().name(), "B");
    EXPECT_FALSE(a.nextSibling().nextSibling());
    EXPECT_EQ(a.parent(), doc.root());
    // The root element has a parent, the document node, and only that one has none. A loop that
    // climbs until the handle is empty therefore passes the document node too.
    EXPECT_EQ(doc.root().parent(), doc.documentNode());
    EXPECT_FALSE(doc.documentNode().parent());
}

TEST(Xml, TextJoinsTextChildrenAndSetTextReplacesTheContent) {
    Element root = parsed("<A>one<B>in</B>two<![CDATA[<3>]]></A>").root();
    // Only the element's own text and CDATA count: "one", "two" and "<3>" are joined, and the "in"
    // inside B is left out.
    EXPECT_EQ(root.text(), "onetwo<3>");
    root.setText("x & y");
    EXPECT_EQ(root.xml(), "<A>x &amp; y</A>");
    EXPECT_EQ(root.text(), "x & y");
    root.setText("");
    // Setting an empty text leaves no text node behind, so the element is written in its short
    // form.
    EXPECT_EQ(root.xml(), "<A/>");
}

TEST(Xml, InnerXmlIsTheContentWithoutTheOwnTags) {
    Element root = parsed("<A>x<B c=\"1\"><C/></B>&amp;<!--n--></A>").root();
    // The content is given as markup, so the reference &amp; stays escaped, unlike in text().
    EXPECT_EQ(root.innerXml(), "x<B c=\"1\"><C/></B>&amp;<!--n-->");
    EXPECT_EQ(root.child("B").innerXml(), "<C/>");
    EXPECT_EQ(root.child("B").child("C").innerXml(), "");
}

TEST(Xml, RemovesChildren) {
    Element root = parsed("<A><B/>t<C/></A>").root();
    root.removeChild(root.child("B"));
    EXPECT_EQ(root.xml(), "<A>t<C/></A>");
    // It has the same name as a real child, C, but belongs to another document. The check must go
    // by the node and not by its name.
    Element stranger = parsed("<C/>").root();
    expectRuntimeError([&] { root.removeChild(stranger); }, 5,
                       "Invalid procedure call or argument: the node is not a child of this node");
    root.removeChildren();
    EXPECT_EQ(root.xml(), "<A/>");
}

TEST(Xml, RefusesChildrenWhereTheyCannotGo) {
    Document doc = parsed("<A>t</A>");
    // childNodes() hands out text as an Element handle too, so each changing method has to check
    // what kind of node it was called on.
    Element text = doc.root().childNodes().front();
    const std::string cannot = "Invalid procedure call or argument: this node cannot hold that child";
    const std::string oneRoot = "Invalid procedure call or argument: a document holds only one top-level element";
    expectRuntimeError([&] { text.appendChild("B"); }, 5, cannot);
    expectRuntimeError([&] { text.appendCopy(doc.root()); }, 5, cannot);
    expectRuntimeError([&] { doc.documentNode().setText("x"); }, 5, cannot);
    expectRuntimeError([&] { doc.documentNode().setAttribute("x", "1"); }, 5, cannot);
    // A document node can hold an element in general, so this refusal has its own message: the
    // document already has its root.
    expectRuntimeError([&] { doc.documentNode().appendChild("B"); }, 5, oneRoot);
    expectRuntimeError([&] { doc.documentNode().appendCopy(doc.root()); }, 5, oneRoot);
    EXPECT_EQ(doc.xml(), "<A>t</A>");
}

TEST(Xml, DocumentNodeTakesARootAndComments) {
    Document doc;
    // Comes from a document that no longer exists after this line; appendCopy below still reads it
    // through the handle.
    Element comment = parsed("<!--made by hand--><X/>").documentNode().childNodes().front();
    doc.documentNode().appendCopy(comment);
    doc.documentNode().appendChild("ROOT").appendChild("CHILD");
    EXPECT_EQ(doc.xml(), "<!--made by hand--><ROOT><CHILD/></ROOT>");
    EXPECT_EQ(doc.root().name(), "ROOT");
}

TEST(Xml, CreateRootReplacesAllContent) {
    Document doc = parsed("<!--c--><A><B/></A>");
    Element root = doc.createRoot("TALVORIN-PROJECTLIST");
    EXPECT_EQ(doc.xml(), "<TALVORIN-PROJECTLIST/>");
    EXPECT_EQ(doc.root(), root);
    doc.clear();
    EXPECT_EQ(doc.xml(), "");
    EXPECT_FALSE(doc.root());
}

TEST(Xml, CopiesNodesAcrossDocuments) {
    Document target;
    Element copy;
    {
        // The source is destroyed at the end of this block, so the checks after it prove that the
        // copy, children and comment included, belongs wholly to the target.
        Document source = parsed("<S><X a=\"1\"><Y>t</Y><!--c--></X></S>");
        copy = target.createRoot("T").appendCopy(source.root().child("X"));
        copy.setAttribute("a", "2");
        EXPECT_EQ(source.xml(), "<S><X a=\"1\"><Y>t</Y><!--c--></X></S>");
    }
    EXPECT_EQ(target.xml(), "<T><X a=\"2\"><Y>t</Y><!--c--></X></T>");
    EXPECT_EQ(copy.parent(), target.root());
}

TEST(Xml, CopiesANodeIntoItself) {
    Element root = parsed("<A><B/></A>").root();
    // The copy has to be taken from the element as it was before the call. Copying children while
    // the new node is already among them would never come to an end.
    root.appendCopy(root);
    EXPECT_EQ(root.xml(), "<A><B/><A><B/></A></A>");
}

// Gives back a handle whose document, a local variable, is destroyed on return. The text must have
// at least one element below its root, as front() needs a list that is not empty.
Element firstChildOf(std::string_view text) {
    Document doc = parsed(text);
    return doc.root().children().front();
}

TEST(Xml, ElementKeepsItsDocumentAlive) {
    Element element = firstChildOf("<A><B x=\"1\"/></A>");
    EXPECT_EQ(element.attributeText("x"), "1");
    EXPECT_EQ(element.parent().name(), "A");

    // Loading new content leaves handles into the old content readable.
    Document doc = parsed("<Old><Kept/></Old>");
    Element kept = doc.root().child("Kept");
    ASSERT_TRUE(doc.loadXml("<New/>"));
    // The load has to give the document a new tree rather than reuse the old one, because a handle
    // still points into it.
    EXPECT_EQ(kept.xml(), "<Kept/>");
    EXPECT_EQ(doc.xml(), "<New/>");
}

// Reading through an empty handle never raises an error, so lookups can be chained, such as
// child("X").attributeText("y"), and tested once at the end.
TEST(Xml, EmptyHandleReadsEmpty) {
    Element none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none, Element());
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.localName(), "");
    EXPECT_TRUE(none.attribute("a").isNull());
    EXPECT_FALSE(none.hasAttribute("a"));
    EXPECT_EQ(none.attributeText("a"), "");
    EXPECT_TRUE(none.attributes().empty());
    EXPECT_TRUE(none.children().empty());
    EXPECT_TRUE(none.childNodes().empty());
    EXPECT_FALSE(none.child("A"));
    EXPECT_FALSE(none.parent());
    EXPECT_FALSE(none.nextSibling());
    EXPECT_EQ(none.text(), "");
    EXPECT_TRUE(none.selectNodes("//A").empty());
    EXPECT_FALSE(none.selectSingleNode("//A"));
    EXPECT_EQ(none.xml(), "");
    EXPECT_EQ(none.innerXml(), "");
}

TEST(Xml, EmptyHandleRefusesChanges) {
    Element none;
    Element real = parsed("<A><B/></A>").root();
    // An empty handle is refused both as the target of a change and as its argument. Each entry
    // runs against the same real element, which must come through all of them unchanged.
    const std::function<void()> changes[] = {
        [&] { none.setAttribute("a", "1"); },
        [&] { none.removeAttribute("a"); },
        [&] { none.removeAttributes(); },
        [&] { none.appendChild("B"); },
        [&] { none.appendCopy(real); },
        [&] { real.appendCopy(none); },
        [&] { none.removeChild(real.child("B")); },
        [&] { real.removeChild(none); },
        [&] { none.removeChildren(); },
        [&] { none.setText("t"); },
    };
    for (const auto& change : changes)
        expectRuntimeError(change, 91, "Object variable or With block variable not set");
    EXPECT_EQ(real.xml(), "<A><B/></A>");
}

TEST(Xml, AttributeOrFallsBackForNoNodeAndNoAttribute) {
    Document doc = parsed(R"(<A Units="MM" Empty=""/>)");
    const Element a = doc.root();
    EXPECT_EQ(attributeOr(a, "Units", "INCH"), "MM");
    // The fallback is for absence only, so a caller that also wants it for empty text has to test
    // for that itself.
    EXPECT_EQ(attributeOr(a, "Empty", "INCH"), "");  // present but empty is the attribute's own text
    EXPECT_EQ(attributeOr(a, "units", "INCH"), "INCH");  // names compare exactly
    EXPECT_EQ(attributeOr(a.child("None"), "Units", "INCH"), "INCH");
    EXPECT_EQ(attributeOr(Element(), "Units", ""), "");
}

// ---- XPath -----------------------------------------------------------------------------------

TEST(Xml, XPathVariablesMatchQuotesAsText) {
    Document doc = parsed("<L><P N=\"O'Brien\"/><P N=\"Smith\"/><P N=\"say &quot;hi&quot;\"/>"
                          "<P N=\"it's &quot;x&quot;\"/></L>");
    Element root = doc.root();
    for (const char* name : {"O'Brien", "say \"hi\"", "it's \"x\""}) {
        SCOPED_TRACE(name);
        // The value is bound as a variable and not pasted into the expression. A name with both
        // kinds of quotes, such as it's "x", could not be written as an XPath 1.0 literal at all.
        std::vector<Element> found = root.selectNodes("P[@N=$name]", {{"name", name}});
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front().attributeText("N"), name);
    }
    // Pasted between apostrophes, this value would make the condition true for all four P
    // elements. As a variable it is plain text that equals none of the names.
    EXPECT_TRUE(root.selectNodes("P[@N=$name]", {{"name", "' or '1'='1"}}).empty());
}

TEST(Xml, SelectsElementsInDocumentOrder) {
    Document doc = parsed("<R><B i=\"1\"/><C><B i=\"2\"/></C><A/><B i=\"3\"/></R>");
    std::vector<Element> found = doc.root().selectNodes("//A | //B");
    std::vector<std::string> order;
    for (const Element& element : found) order.push_back(element.name() + element.attributeText("i"));
    // The order is that of the document, not of the expression: B2 inside C comes before A,
    // although //A stands first in the union.
    EXPECT_EQ(order, (std::vector<std::string>{"B1", "B2", "A", "B3"}));
    // The single result is the first match in the document as well: C precedes A there.
    EXPECT_EQ(doc.root().selectSingleNode("//A | //C").name(), "C");
    EXPECT_EQ(doc.root().child("C").selectNodes("B").size(), 1u);
    EXPECT_FALSE(doc.root().selectSingleNode("//MISSING"));
}

TEST(Xml, XPathReturnsOnlyElements) {
    Element root = parsed("<R x=\"1\"><A y=\"2\">t<!--c--></A></R>").root();
    // Queries that match attributes, text or comments are valid but give nothing, because those
    // nodes are filtered out of the result without an error.
    EXPECT_TRUE(root.selectNodes("//@*").empty());
    EXPECT_TRUE(root.selectNodes("//text()").empty());
    EXPECT_TRUE(root.selectNodes("//comment()").empty());
    EXPECT_FALSE(root.selectSingleNode("@x"));
    EXPECT_EQ(namesOf(root.selectNodes("//node()")), (std::vector<std::string>{"R", "A"}));
    // A path may pass through an attribute as long as it ends at an element; here .. leads from y
    // back to A.
    EXPECT_EQ(root.selectSingleNode("//@y/..").name(), "A");
}

TEST(Xml, InvalidXPathRaisesInvalidArgumentWithTheReason) {
    Element root = parsed("<R/>").root();
    struct Case {
        const char* xpath;
        const char* reason;
    };
    // A query that cannot be answered raises an error and does not look like one without matches.
    // The cases are a syntax error, an expression that gives a number instead of nodes, and a
    // variable for which no value was passed.
    const Case cases[] = {
        {"//A[", "Unrecognized node test"},
        {"count(//A)", "Expression does not evaluate to node set"},
        {"//A[@x=$v]", "Unknown variable: variable set does not contain the given name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xpath);
        expectRuntimeError([&] { root.selectNodes(c.xpath); }, 5,
                           std::string("Invalid procedure call or argument: ") + c.reason);
    }
}

}  // namespace
}  // namespace kestrium::xml
