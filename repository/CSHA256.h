// The SHA-256 digest of a text, as 64 lower-case hexadecimal characters. Project passwords are
// kept only in this form, so the digest must be the same on every machine and for every text the
// host may pass.
#pragma once

#include <string>
#include <string_view>

namespace kestrium {

class CSHA256 {
public:
    // The message is one byte per character of the text, taken as the low byte of each UTF-16
    // code unit (so U+0141 counts as 0x41, and a character beyond U+FFFF as its two surrogates'
    // low bytes). Digests written by earlier versions were formed that way, and a stored
    // password must keep matching.
    std::string SHA256(std::string_view message) const;
};

}  // namespace kestrium
