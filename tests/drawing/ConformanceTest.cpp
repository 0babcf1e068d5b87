// The drawing section and its children.
#include "support/SettingsConformance.h"

#include "kestrium/Controls.h"
#include "kestrium/Drawing.h"

namespace kestrium::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Drawing, SettingsConformance,
                         ::testing::Values(settingsCase<Drawing>("Drawing"), settingsCase<Controls>("Controls")),
                         settingsCaseName);

}  // namespace
}  // namespace kestrium::test
