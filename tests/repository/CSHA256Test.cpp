#include "repository/CSHA256.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrium {
namespace {

std::string digestOf(std::string_view message) { return CSHA256().SHA256(message); }

TEST(CSHA256, StandardTestVectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(digestOf(c.message), c.digest) << c.message.substr(0, 20);
}

// 55 characters still leave room for the padding byte and the length in one block; 56 do not.
TEST(CSHA256, MessagesAroundTheBlockBoundary) {
    EXPECT_EQ(digestOf(std::string(55, 'a')), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    EXPECT_EQ(digestOf(std::string(56, 'a')), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
    EXPECT_EQ(digestOf(std::string(64, 'a')), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

// Each character is one byte of the message: the low byte of its UTF-16 code unit.
TEST(CSHA256, CharactersCountByTheLowByteOfTheirCodeUnits) {
    EXPECT_EQ(digestOf("\xC5\x81"), digestOf("A"));  // U+0141 against U+0041
    EXPECT_EQ(digestOf("\xC3\xA9"), "de2e331d891ae267a7009cb45b4e8830f170e0c937288ea2731a1941c7a53b0d");  // U+00E9
    // U+1F600 is the surrogate pair D83D DE00: the bytes 0x3D and 0x00.
    EXPECT_EQ(digestOf("\xF0\x9F\x98\x80"), digestOf(std::string("\x3D\x00", 2)));
    EXPECT_EQ(digestOf("\xF0\x9F\x98\x80"), "e7dac261e841e53eb65ac8c2a0e56544df49c46d71e8002d7764f92c66c4c868");
}

TEST(CSHA256, MalformedUtf8BytesStandForThemselves) {
    EXPECT_EQ(digestOf("\xE9"), digestOf("\xC3\xA9"));
    EXPECT_EQ(digestOf("\xC3("), digestOf("\xC3\x83("));
}

TEST(CSHA256, DigestIsSixtyFourLowerCaseHexCharacters) {
    for (const char* message : {"", "secret", "Pass Word 1"}) {
        const std::string digest = digestOf(message);
        ASSERT_EQ(digest.size(), 64u);
        EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << digest;
    }
    EXPECT_EQ(digestOf("secret"), "2bb80d537b1da3e38bd30361aa855686bde0eacd7162fef6a25fe97bf527a25b");
}

}  // namespace
}  // namespace kestrium
