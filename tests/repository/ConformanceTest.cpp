// The settings tree of a style: its six sections as the children of the style file's root.
#include "support/SettingsConformance.h"

#include "repository/StyleData.h"

namespace kestrium::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Repository, SettingsConformance, ::testing::Values(settingsCase<StyleData>("StyleData")),
                         settingsCaseName);

}  // namespace
}  // namespace kestrium::test
