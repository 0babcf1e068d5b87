// The drawing section and its children.
#include "support/SettingsConformance.h"

#include "kestrium/Content.h"
#include "kestrium/Controls.h"
#include "kestrium/Dimensions.h"
#include "kestrium/Drawing.h"
#include "kestrium/Format.h"

namespace kestrium::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Drawing, SettingsConformance,
                         ::testing::Values(settingsCase<Drawing>("Drawing"), settingsCase<Controls>("Controls"),
                                           settingsCase<Dimensions>("Dimensions"), settingsCase<Format>("Format"),
                                           settingsCase<Content>("Content")),
                         settingsCaseName);

}  // namespace
}  // namespace kestrium::test
