// The supplementary section and its children.
#include "support/SettingsConformance.h"

#include "kestrium/Supplementary.h"

namespace kestrium::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Supplementary, SettingsConformance,
                         ::testing::Values(settingsCase<Supplementary>("Supplementary")), settingsCaseName);

}  // namespace
}  // namespace kestrium::test
