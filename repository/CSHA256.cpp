/*
 * Turns a text into its hexadecimal SHA-256 digest. The data runs one way: messageBytes() decodes
 * the UTF-8 and gives the bytes to hash, pad() extends them to whole 64-byte blocks,
 * compressBlock() folds each block into eight 32-bit words, and SHA256() prints those words.
 * Padding has to follow the conversion, because the length it appends is that of the converted
 * bytes, not of the UTF-8 input. No state is kept between calls. For ASCII text the result is the
 * ordinary SHA-256 of the same bytes.
 */
#include "repository/CSHA256.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kestrium {
namespace {

// One constant for each round of compressBlock(), in round order. Changing or reordering them
// changes the digests, and stored ones would no longer match.
constexpr std::array<uint32_t, 64> kRoundConstants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<uint32_t, 8> kInitialHash{
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// `n` must lie between 1 and 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
constexpr uint32_t rotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
constexpr uint32_t choose(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (~x & z); }
constexpr uint32_t majority(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (x & z) ^ (y & z); }
constexpr uint32_t bigSigma0(uint32_t x) { return rotateRight(x, 2) ^ rotateRight(x, 13) ^ rotateRight(x, 22); }
constexpr uint32_t bigSigma1(uint32_t x) { return rotateRight(x, 6) ^ rotateRight(x, 11) ^ rotateRight(x, 25); }
constexpr uint32_t smallSigma0(uint32_t x) { return rotateRight(x, 7) ^ rotateRight(x, 18) ^ (x >> 3); }
constexpr uint32_t smallSigma1(uint32_t x) { return rotateRight(x, 17) ^ rotateRight(x, 19) ^ (x >> 10); }

// One code point from UTF-8 at `pos`; returns the number of bytes used. A byte that does not
// start a well-formed sequence stands for itself, so every input gives a digest.
size_t nextCodePoint(std::string_view text, size_t pos, uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // The bounds test comes before any following byte is read, so a sequence cut off at the end of
    // the text yields its lead byte alone.
    if (length == 1 || length == 0 || pos + length > text.size()) {
        codePoint = lead;
        return 1;
    }
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For C5 81 the lead gives 5, and the loop makes (5 << 6) | 1 = 0x141.
    uint32_t value = lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        // Only the lead is used up here, so the byte that broke the sequence is decoded afresh: C5
        // 41 gives 0xC5 and then 0x41.
        if ((next & 0xC0) != 0x80) {
            codePoint = lead;
            return 1;
        }
        value = (value << 6) | (next & 0x3F);
    }
    codePoint = value;
    return length;
}

// The low byte of every UTF-16 code unit of the text.
std::vector<uint8_t> messageBytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    // Decoding never gives more bytes than the text has, and pad() adds at most 1 + 63 + 8 = 72,
    // so the vector need not grow again.
    bytes.reserve(text.size() + 72);
    for (size_t pos = 0; pos < text.size();) {
        uint32_t codePoint = 0;
        pos += nextCodePoint(text, pos, codePoint);
        if (codePoint > 0xFFFF) {
            const uint32_t offset = codePoint - 0x10000;
            // The casts drop the surrogates' high bytes. U+1F600 has offset 0xF600 and surrogates
            // D83D and DE00, so it adds 0x3D and 0x00.
            bytes.push_back(static_cast<uint8_t>(0xD800 + (offset >> 10)));
            bytes.push_back(static_cast<uint8_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            bytes.push_back(static_cast<uint8_t>(codePoint));
        }
    }
    return bytes;
}

// A byte 0x80, zero bytes up to 56 modulo 64, then the length in bits, big-endian.
void pad(std::vector<uint8_t>& bytes) {
    // Taken before the padding goes in, as it must count the message alone. Three bytes give 24
    // bits, then 0x80, 52 zeros and 8 length bytes, 64 in all; 56 bytes already need a second
    // block.
    const uint64_t bitLength = static_cast<uint64_t>(bytes.size()) * 8;
    bytes.push_back(0x80);
    while (bytes.size() % 64 != 56) bytes.push_back(0);
    for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(bitLength >> shift));
}

// Reads exactly 64 bytes from `block` and updates `hash` in place, so blocks must be passed in
// message order.
void compressBlock(std::array<uint32_t, 8>& hash, const uint8_t* block) {
    std::array<uint32_t, 64> schedule{};
    for (size_t t = 0; t < 16; ++t)
        schedule[t] = (uint32_t{block[4 * t]} << 24) | (uint32_t{block[4 * t + 1]} << 16) |
                      (uint32_t{block[4 * t + 2]} << 8) | uint32_t{block[4 * t + 3]};
    for (size_t t = 16; t < 64; ++t)
        schedule[t] = smallSigma1(schedule[t - 2]) + schedule[t - 7] + smallSigma0(schedule[t - 15]) + schedule[t - 16];

    // These are copies: `hash` keeps its earlier value through the rounds, since the result is
    // added to it at the end.
    auto [a, b, c, d, e, f, g, h] = hash;
    for (size_t t = 0; t < 64; ++t) {
        const uint32_t t1 = h + bigSigma1(e) + choose(e, f, g) + kRoundConstants[t] + schedule[t];
        const uint32_t t2 = bigSigma0(a) + majority(a, b, c);
        // The shift runs from h down to a, so each variable takes its neighbour's old value; t1
        // and t2 are computed first because they need the values from before it.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<uint32_t, 8> working{a, b, c, d, e, f, g, h};
    for (size_t i = 0; i < 8; ++i) hash[i] += working[i];
}

}  // namespace

std::string CSHA256::SHA256(std::string_view message) const {
    std::vector<uint8_t> bytes = messageBytes(message);
    pad(bytes);
    std::array<uint32_t, 8> hash = kInitialHash;
    // An empty message still pads to one full block, so this runs at least once.
    for (size_t offset = 0; offset < bytes.size(); offset += 64) compressBlock(hash, bytes.data() + offset);

    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string digest;
    digest.reserve(64);
    // Digits are taken by shifting from the highest four bits down, so the text does not depend on
    // the machine's byte order; eight words of eight digits give the 64 characters.
    for (uint32_t word : hash)
        for (int shift = 28; shift >= 0; shift -= 4) digest += kHexDigits[(word >> shift) & 0xF];
    return digest;
}

}  // namespace kestrium
