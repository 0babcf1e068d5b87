/*
 * Fixes the wording, number and source of the program's messages. messageText gives the bare text,
 * messageDescription joins a detail to it, and raiseMessage throws a COM error that carries this
 * description together with an error number and a source made from the class name.
 * raiseMessageWithSource takes the source as it is given.
 */
#include "kestrium/catalogue/Messages.h"

#include "support/TestSupport.h"

namespace kestrium {
namespace {

using test::expectComError;

TEST(Messages, TextsAreExactIncludingTrailingBlanks) {
    EXPECT_EQ(messageText(22000), "Option or attribute value Invalid");
    EXPECT_EQ(messageText(22002), "Option or attribute not found in validation table of sysconfig database: ");
    EXPECT_EQ(messageText(22143), "-");
    EXPECT_EQ(messageText(22056), "No '\\' allowed in project directory name. Do not supply the full path");
    // Not raised by any operation, still in the table.
    EXPECT_EQ(messageText(22005), "Database error while reading - most tables should have 1 and only 1 line");
    // A number without a text gives an empty string, not an error.
    EXPECT_EQ(messageText(22004), "");
}

TEST(Messages, DetailFollowsInTheMessagesOwnForm) {
    struct Case {
        int message;
        std::string detail;
        std::string description;
    };
    // The joint depends on the message: 22000 puts a blank before the detail, 22049 a line break,
    // and 22002 nothing, because its own text already ends in a blank. Trimming that text would
    // run the detail into the colon.
    const Case cases[] = {
        {22000, "Drawing.Controls.IsoScale: 10", "Option or attribute value Invalid Drawing.Controls.IsoScale: 10"},
        {22001, "A.B",
         "Internal Error: No valid range information in validation table of sysconfig database for Option or "
         "attribute no A.B"},
        {22002, "A.B", "Option or attribute not found in validation table of sysconfig database: A.B"},
        {22049, "reason", "Error parsing IsoDirList.xml file\r\nreason"},
        {22100, "", "Style Database Invalid"},
    };
    for (const auto& c : cases) EXPECT_EQ(messageDescription(c.message, c.detail), c.description) << c.message;
}

TEST(Messages, RaiseCarriesObjectRangeNumberAndClassSource) {
    auto error = expectComError([] { raiseMessage(22000, "Check", "A.B: 10"); });
    // The sum is formed unsigned and then cast, which gives the negative number -2147199504.
    EXPECT_EQ(error.number(), static_cast<int32_t>(0x80040000u + 22000));
    EXPECT_EQ(error.source(), "Kestrium.Check");
    EXPECT_EQ(error.description(), "Option or attribute value Invalid A.B: 10");
}

TEST(Messages, RootObjectIsSourceWithoutClassSuffix) {
    // The root's own name is not doubled into "Kestrium.Kestrium".
    auto error = expectComError([] { raiseMessage(22145, "Kestrium", "inner"); });
    EXPECT_EQ(error.source(), "Kestrium");
    EXPECT_EQ(error.description(), "Error creating Kestrium\r\ninner");
}

TEST(Messages, ListFileAndStartupMessagesCarryBareNumbers) {
    // Bare numbers belong to single messages, not to a range: 22047 is bare, while its neighbour
    // 22048 gets the offset.
    for (int message : {22047, 22049, 22059, 22146, 22147}) EXPECT_EQ(messageErrorNumber(message), message);
    for (int message : {22045, 22048, 22057, 22145})
        EXPECT_EQ(messageErrorNumber(message), static_cast<int32_t>(0x80040000u) + message);
    auto error = expectComError([] { raiseMessage(22047, "IsometricDirs"); });
    EXPECT_EQ(error.number(), 22047);
    EXPECT_EQ(error.source(), "Kestrium.IsometricDirs");
}

TEST(Messages, SourceMayBeGivenOutright) {
    auto error = expectComError(
        [] { raiseMessageWithSource(22102, "Supplementary.SpoolAttributes.SpoolAttEnclosure"); });
    EXPECT_EQ(error.source(), "Supplementary.SpoolAttributes.SpoolAttEnclosure");
    EXPECT_EQ(error.description(), "Vortan Attribute is not valid for this object");
}

}  // namespace
}  // namespace kestrium
