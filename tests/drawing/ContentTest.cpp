#include "kestrium/Content.h"

#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

using test::insertSql;
using test::TestInstall;

// Hidden supports are said by switch 40 alone: it becomes 2 whatever it held, and the flag itself
// is never encoded, even where the catalogue places it.
TEST(ContentTest, HiddenSupportsSetSwitchFortyToTwoAndAreNeverEncoded) {
    TestInstall install;
    auto root = install.startObjectModel(
        insertSql({.AttributeName = "Drawing.Content.ShowSupports", .DataType = "Boolean", .CanValidate = false,
                   .OptionSwitch = 41, .Position = "1"}) +
        insertSql({.AttributeName = "Drawing.Content.ShowNozzles", .DataType = "Boolean", .CanValidate = false,
                   .OptionSwitch = 40, .Position = "2"}));
    struct Case {
        bool supports;
        bool nozzles;
        int32_t expected;
    };
    const Case cases[] = {{false, false, 2}, {false, true, -8}, {true, false, 37}, {true, true, 27}};
    for (const auto& c : cases) {
        Content content;
        content.set<bool>("ShowSupports", c.supports);
        content.set<bool>("ShowNozzles", c.nozzles);
        SwitchArray switches = makeSwitchArray();
        switches[40] = 37;
        content.AddOptionSwitches(switches);
        EXPECT_EQ(switches[40], c.expected) << c.supports << c.nozzles;
        EXPECT_EQ(switches[41], 0);
    }
}

}  // namespace
}  // namespace kestrium
