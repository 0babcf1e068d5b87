/*
 * Separates what Check objects share from what each one keeps: the validation switch belongs to
 * the apartment, while style state and style path belong to the object. globalCheck gives one
 * object per thread, so what a test sets on it outlasts the test and has to be put back.
 */
#include "catalogue/Globals.h"
#include "kestrium/Check.h"

#include "support/TestSupport.h"

#include <thread>

namespace kestrium {
namespace {

class CheckContext : public ::testing::Test {
protected:
    void TearDown() override { apartment().setValidateDBOnRead(false); }
};

TEST_F(CheckContext, HostsCheckSharesTheValidationSwitchWithTheObjectModel) {
    Check host;
    EXPECT_FALSE(globalCheck()->ValidationEnabled());
    host.setValidateDBOnRead(true);
    EXPECT_TRUE(globalCheck()->ValidationEnabled());
    globalCheck()->setValidationEnabled(false);
    EXPECT_FALSE(host.ValidateDBOnRead());
}

TEST_F(CheckContext, HostsCheckHasItsOwnStyleContext) {
    globalCheck()->setStyleState(kExportAndSavePending);
    globalCheck()->setStylePath("/styles/A");
    Check host;
    EXPECT_EQ(host.StyleState(), kUnchanged);
    EXPECT_EQ(host.stylePath(), "");
    EXPECT_EQ(host.CurrentStyle(), nullptr);
    // Restores the shared object by hand, since TearDown resets the validation switch but no style
    // context.
    globalCheck()->setStyleState(kUnchanged);
    globalCheck()->setStylePath("");
}

TEST_F(CheckContext, StyleStateIsStoredAsGiven) {
    Check check;
    check.setStyleState(5);
    EXPECT_EQ(check.StyleState(), 5);
}

TEST_F(CheckContext, GlobalCheckIsOneObjectPerThread) {
    auto first = globalCheck();
    EXPECT_EQ(first, globalCheck());
    std::shared_ptr<Check> other;
    // The join makes sure that other is set before the comparison. Holding both pointers keeps
    // both objects alive, so a reused address cannot make them look equal.
    std::thread([&] { other = globalCheck(); }).join();
    EXPECT_NE(first, other);
}

TEST_F(CheckContext, ValidationSwitchIsReachableByName) {
    auto check = std::make_shared<Check>();
    check->setProperty("validatedbonread", Variant("True"));
    EXPECT_TRUE(check->getProperty("ValidateDBOnRead").toBoolean());
    EXPECT_EQ(check->TypeName(), "Check");
}

}  // namespace
}  // namespace kestrium
