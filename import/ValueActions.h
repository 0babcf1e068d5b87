// The conversions a keyword map's MAP element applies to a definition file's value before it is
// set on the style: a list of actions separated by ";", applied left to right.
//
//   STRIPQUOTES                every single quote removed
//   SUBSTITUTE(a:b:c:d)        every a replaced by b, then every c by d (exact, case-sensitive)
//   FONTNUMBERTOSTRING         the font description of the value as first given (a font number)
//   CREATESYMBOLLISTENTRY      a symbol-list line from "... SKEY key TEXT 'some text' ...": the key,
//                              a blank and the quoted text without its quotes
//
// Unknown actions are ignored. An action that cannot apply (an odd number of SUBSTITUTE items, a
// font number that is no 16-bit number, SKEY or TEXT as the last word) leaves the value as given.
#pragma once

#include <string>
#include <string_view>

namespace kestrium {

class ValueActions {
public:
    static std::string Apply(const std::string& value, std::string_view actions);

    static std::string CreateSymbolListEntry(const std::string& value);
};

}  // namespace kestrium
