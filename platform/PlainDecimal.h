// Converting the plain decimal texts that most numbers of a style file are, for the library's own
// number readers.
#pragma once

#include <optional>
#include <string_view>

namespace kestrium::text {

// A plain decimal text (a sign, digits with at most one full stop, at most 15 digits in all),
// which most numbers in a style file are, converted without a copy: a double holds its digits
// exactly as a whole number, and dividing that by a power of ten rounds once, exactly as the
// conversion of the text does. Anything else gives nothing.
std::optional<double> plainDecimal(std::string_view text);

}  // namespace kestrium::text
