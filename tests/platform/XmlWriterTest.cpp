#include "kestrium/platform/XmlWriter.h"

#include "kestrium/platform/Text.h"
#include "kestrium/platform/Xml.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrium::xml {
namespace {

using test::expectComError;
using test::expectRuntimeError;

const std::string kNotUtf8 = "A text to be written is not UTF-8: ";

// Every byte inside a text, alone and between other characters: what the writer gives must be
// what a document holding the same value saves, escapes and all (a NUL ends the value there too).
std::vector<std::string> everyByteInContext() {
    std::vector<std::string> values = {"", " ", "plain", "Müller ° 5\xE2\x80\xB0", "a'b", "\"<&>\"", "&amp;"};
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        values.push_back(std::string(1, c));
        values.push_back(std::string("a") + c + "z");
    }
    return values;
}

TEST(XmlWriter, AttributeTextsAreSavedAsADocumentSavesThem) {
    for (const std::string& value : everyByteInContext()) {
        SCOPED_TRACE(testing::PrintToString(value));
        Document document;
        XmlWriter out;
        out.startElement("e");
        // A byte that is no part of a UTF-8 character is refused by both.
        if (!text::isUtf8(value)) {
            const std::string refused = kNotUtf8 + text::printable(value);
            expectRuntimeError([&] { document.createRoot("e").setAttribute("v", Variant(value)); },
                               RuntimeError::InvalidArgument, refused);
            expectRuntimeError([&] { out.attribute("v", std::string_view(value)); }, RuntimeError::InvalidArgument, refused);
            continue;
        }
        document.createRoot("e").setAttribute("v", Variant(value));
        out.attribute("v", std::string_view(value));
        out.endElement();
        EXPECT_EQ(out.written(), document.xml());
    }
}

TEST(XmlWriter, TextContentIsSavedAsADocumentSavesIt) {
    for (const std::string& value : everyByteInContext()) {
        SCOPED_TRACE(testing::PrintToString(value));
        Document document;
        XmlWriter out;
        out.startElement("e");
        if (!text::isUtf8(value)) {
            const std::string refused = kNotUtf8 + text::printable(value);
            expectRuntimeError([&] { document.createRoot("e").setText(value); }, RuntimeError::InvalidArgument, refused);
            expectRuntimeError([&] { out.text(value); }, RuntimeError::InvalidArgument, refused);
            continue;
        }
        document.createRoot("e").setText(value);
        out.text(value);
        out.endElement();
        EXPECT_EQ(out.written(), document.xml());
    }
}

// Numbers take their shortest text with a full stop whatever the locale, as setAttribute writes
// them; the writer must never give another text than the tree would.
TEST(XmlWriter, ValuesOfEveryTypeAreWrittenAsSetAttributeWritesThem) {
    const Variant values[] = {Variant(true),           Variant(false),      Variant(int16_t{-32768}),
                              Variant(int16_t{7}),     Variant(int32_t{0}), Variant(int32_t{-2147483647 - 1}),
                              Variant(int32_t{40000}), Variant(0.1f),       Variant(-2.5f),
                              Variant(1e-7f),          Variant(3e38f),      Variant(0.1),
                              Variant(123456789.125),  Variant(-0.0),       Variant(std::string("x")),
                              Variant()};
    for (const char* separator : {".", ","}) {
        test::ScopedLocale locale(separator);
        for (const Variant& value : values) {
            Document document;
            document.createRoot("e").setAttribute("v", value);
            XmlWriter out;
            out.startElement("e");
            out.attribute("v", value);
            out.endElement();
            EXPECT_EQ(out.written(), document.xml()) << separator;
        }
    }
}

// A setting's value goes from its field to the text through the typed overloads, which must give
// exactly the bytes its variant gives: the file must not change by a byte with the way it is made.
TEST(XmlWriter, TypedValuesAreWrittenAsTheirVariants) {
    const auto written = [](auto value) {
        XmlWriter typed;
        typed.startElement("e");
        typed.attribute(XmlWriter::CheckedName{"v"}, value);
        XmlWriter variant;
        variant.startElement("e");
        if constexpr (std::is_same_v<decltype(value), std::string_view>)
            variant.attribute(XmlWriter::CheckedName{"v"}, Variant(std::string(value)));
        else
            variant.attribute(XmlWriter::CheckedName{"v"}, Variant(value));
        return std::pair(std::string(typed.written()), std::string(variant.written()));
    };
    auto expectSame = [&](auto value) {
        const auto [typed, variant] = written(value);
        EXPECT_EQ(typed, variant) << testing::PrintToString(value);
    };
    // A text that is not UTF-8 is refused whichever way it comes (ATextThatIsNotUtf8IsRefusedAndNeverWritten).
    for (const std::string& text : everyByteInContext())
        if (kestrium::text::isUtf8(text)) expectSame(std::string_view(text));
    expectSame(std::string_view("before\0after", 12));
    for (const bool flag : {true, false}) expectSame(flag);
    // A 16-bit setting is written through the 32-bit overload.
    for (const int32_t whole : {-32768, -1, 0, 7, 32767, 40000, -2147483647 - 1, 2147483647}) {
        expectSame(whole);
        if (whole >= -32768 && whole <= 32767) {
            const auto [typed, variant] = written(static_cast<int16_t>(whole));
            EXPECT_EQ(typed, variant) << whole;
        }
    }
    const float singles[] = {0.0f,    -0.0f,       1.0f,     -2.5f,  0.1f,    1.0f / 3,
                             1e-45f,  1.17549435e-38f, 1e-7f, 3.4028235e38f, 1e20f, 16777217.0f,
                             123456.7f, -0.000123f, std::numeric_limits<float>::infinity()};
    for (const char* separator : {".", ","}) {
        test::ScopedLocale locale(separator);
        for (const float single : singles) expectSame(single);
    }
    EXPECT_EQ(written(std::string_view("a\0b", 3)).first, R"(<e v="a")");
}

// Nesting, empty elements, attributes after a closed child, text beside elements, long names and
// texts: the same bytes as the tree that holds the same nodes.
TEST(XmlWriter, ElementsNestAsInTheTree) {
    const std::string longName(300, 'n');
    const std::string longText(5000, 'x');
    Document document;
    Element root = document.createRoot("STYLE");
    root.setAttribute("S", int32_t{1});
    root.setText(" ");
    Element a = root.appendChild("a:A");
    a.setAttribute(longName, Variant(longText));
    a.appendChild("B");
    Element c = a.appendChild("C");
    c.setAttribute("k", Variant(""));
    c.appendChild("D").setText("t < u");
    root.appendChild("E");

    XmlWriter out;
    out.startElement("STYLE");
    out.attribute("S", Variant(int32_t{1}));
    out.text(" ");
    out.startElement("a:A");
    out.attribute(longName, Variant(longText));
    out.startElement("B");
    out.endElement();
    out.startElement("C");
    out.attribute("k", std::string_view());
    out.startElement("D");
    out.text("t < u");
    out.endElement();
    out.endElement();
    out.endElement();
    out.text("");
    out.startElement("E");
    out.endElement();
    out.endElement();
    EXPECT_EQ(out.written(), document.xml());
}

// With a sink the text goes out in pieces while it is written, elements open across pieces
// included, and the pieces make exactly the text the writer would have gathered; nothing is left
// behind once flushed, and a writer that never fills a piece hands over only when flushed.
TEST(XmlWriter, ASinkTakesTheTextInPiecesAsItIsWritten) {
    const auto write = [](XmlWriter& out) {
        out.startElement("STYLE");
        out.attribute("S", Variant(int32_t{1}));
        for (int section = 0; section < 40; ++section) {
            const std::string name = "Section" + std::to_string(section) + std::string(section * 7, 'n');
            out.startElement(name);
            for (int row = 0; row < 200; ++row) {
                out.startElement(XmlWriter::CheckedName{"ROW"});
                out.attribute(XmlWriter::CheckedName{"Index"}, int32_t{row});
                out.attribute(XmlWriter::CheckedName{"Text"}, std::string_view("a < b & \"c\"\ttail"));
                out.endElement();
            }
            if (section % 10 == 0) out.text(std::string(70000, 't'));
            out.endElement();
        }
        out.endElement();
    };
    XmlWriter gathered;
    write(gathered);
    std::vector<std::string> pieces;
    std::string streamed;
    XmlWriter out([&](std::string_view piece) {
        pieces.emplace_back(piece);
        streamed += piece;
    });
    write(out);
    const size_t beforeFlush = pieces.size();
    out.flush();
    out.flush();
    EXPECT_EQ(streamed, gathered.written());
    EXPECT_GE(beforeFlush, size_t{4}) << "the text went out while it was written";
    EXPECT_EQ(pieces.size(), beforeFlush + 1);
    EXPECT_EQ(out.written(), "");
    for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_GE(pieces[i].size(), size_t{64} << 10) << i;

    size_t handed = 0;
    XmlWriter small([&](std::string_view) { ++handed; });
    small.startElement("e");
    small.endElement();
    EXPECT_EQ(handed, 0u);
    small.flush();
    EXPECT_EQ(handed, 1u);
}

TEST(XmlWriter, RefusesWhatTheTreeRefuses) {
    XmlWriter out;
    expectRuntimeError([&] { out.startElement("1 bad"); }, RuntimeError::InvalidArgument, "1 bad");
    out.startElement("e");
    expectRuntimeError([&] { out.attribute("1 bad", std::string_view("v")); }, RuntimeError::InvalidArgument, "1 bad");
    expectRuntimeError([&] { out.attribute("d", Variant::null()); }, RuntimeError::InvalidUseOfNull);
    out.attribute("a", std::string_view("v"));
    out.startElement("f");
    out.endElement();
    // An attribute after the element's content would land inside it.
    EXPECT_EQ(expectComError([&] { out.attribute("late", std::string_view("v")); }).number(), 5);
    out.endElement();
    EXPECT_EQ(expectComError([&] { out.endElement(); }).number(), 5);
    EXPECT_EQ(expectComError([&] { out.text("x"); }).number(), 5);
    EXPECT_EQ(out.written(), R"(<e a="v"><f/></e>)");
}

// Every file this program writes says it is UTF-8: a text that is not (a stray continuation byte,
// a Latin-1 letter, an overlong form, a surrogate, a sequence cut short at either end of a run of
// good text) is refused by the writer and by the tree alike, with the text shown, and nothing of it
// is written; good characters of every length pass.
TEST(XmlWriter, ATextThatIsNotUtf8IsRefusedAndNeverWritten) {
    const struct {
        std::string text;
        bool utf8;
    } cases[] = {
        {"Caf\xC3\xA9", true},       {"\xE2\x82\xAC 5", true},     {"\xF0\x9F\x94\xA7", true},
        {"Caf\xE9", false},           {"\x80", false},              {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},      {"ab\xE2\x82", false},        {"\xF4\x90\x80\x80", false},
        {"\xC3\xA9\xA9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(text::isUtf8(c.text), c.utf8);
        std::string handed;
        XmlWriter out([&](std::string_view piece) { handed += piece; });
        out.startElement("e");
        Document document;
        Element root = document.createRoot("e");
        if (c.utf8) {
            out.attribute("v", std::string_view(c.text));
            out.text(c.text);
            out.endElement();
            out.flush();
            EXPECT_EQ(handed, "<e v=\"" + c.text + "\">" + c.text + "</e>");
            continue;
        }
        const std::string refused = kNotUtf8 + text::printable(c.text);
        expectRuntimeError([&] { out.attribute("v", std::string_view(c.text)); }, RuntimeError::InvalidArgument, refused);
        expectRuntimeError([&] { out.text(c.text); }, RuntimeError::InvalidArgument, refused);
        expectRuntimeError([&] { root.setAttribute("v", Variant(c.text)); }, RuntimeError::InvalidArgument, refused);
        expectRuntimeError([&] { root.setText(c.text); }, RuntimeError::InvalidArgument, refused);
        EXPECT_EQ(document.xml(), "<e/>");
        out.flush();
        EXPECT_EQ(handed.find(c.text), std::string::npos) << handed;
    }
    EXPECT_EQ(text::printable("Caf\xE9\r\n"), "Caf\\xE9\\r\\n");
}

// A settings object writes into a document's element through the writer: attributes of the same
// name are replaced in place, the others and the children are appended after what it holds.
TEST(XmlWriter, AnElementTakesOverWhatWasWritten) {
    Document document;
    ASSERT_TRUE(document.loadXml(R"(<e keep="1" b="old"><old/></e>)"));
    Element root = document.root();
    root.takeWritten(R"(<e a="x &amp; y" b="new&#10;"><c z="&lt;"/> <d/></e>)");
    EXPECT_EQ(root.xml(), R"(<e keep="1" b="new&#10;" a="x &amp; y"><old/><c z="&lt;"/> <d/></e>)");
    EXPECT_EQ(expectComError([&] { Element().takeWritten("<e/>"); }).number(), 91);
    EXPECT_EQ(expectComError([&] { root.takeWritten("<e"); }).number(), 5);
}

}  // namespace
}  // namespace kestrium::xml
