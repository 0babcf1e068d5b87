// The conversions a MAP element applies to a definition file's value.
#include "import/ValueActions.h"

#include <gtest/gtest.h>

namespace kestrium {
namespace {

TEST(ValueActionsTest, ActionsApplyLeftToRightAndFailWhole) {
    struct Case {
        const char* value;
        const char* actions;
        const char* result;
    };
    const Case cases[] = {
        {"'AXA'", "STRIPQUOTES;SUBSTITUTE(A:B)", "BXB"},
        {"'AXA'", " stripquotes ; Substitute(A:B:X:YY) ", "BYYB"},
        {"ABC", "SUBSTITUTE(A:B:C)", "ABC"},              // an odd number of items: nothing applied
        {"ABC", "STRIPQUOTES;SUBSTITUTE A:B", "ABC"},     // no brackets: the entry is ignored
        {"'3'", "STRIPQUOTES;FONTNUMBERTOSTRING", "'3'"},  // the font number is read as first given
        {"A", "UNKNOWN-ACTION", "A"},
        {"x", "", "x"},
        // A symbol's text keeps every word of its quotes.
        {"SYMBOL-INFORMATION SKEY KA TEXT 'Pipe anchor point'", "CREATESYMBOLLISTENTRY", "KA Pipe anchor point"},
        {"SYMBOL-INFORMATION SKEY GU TEXT 'Guide'", "CREATESYMBOLLISTENTRY", "GU Guide"},
        {"SYMBOL-INFORMATION SKEY", "CREATESYMBOLLISTENTRY", "SYMBOL-INFORMATION SKEY"},  // SKEY last
    };
    for (const auto& c : cases) EXPECT_EQ(ValueActions::Apply(c.value, c.actions), c.result) << c.value << " " << c.actions;
}

}  // namespace
}  // namespace kestrium
