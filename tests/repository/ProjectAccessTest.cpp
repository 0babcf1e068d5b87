/*
 * Drives a project's access rights and password handling through a data file on disk. A test
 * writes a project list and one data file through startWith, opens the project, calls it, and then
 * checks both what it answers and, where a change should or should not be saved, the exact bytes
 * of the file. Input and expected files come from the same helper, so attribute order and spacing
 * count. The fixture sets the user name first, because a lock records who took it.
 */
#include "kestrium/Project.h"

#include "kestrium/platform/FileSystem.h"
#include "repository/CSHA256.h"
#include "repository/RepositoryFixture.h"

namespace kestrium {
namespace {

using test::projectEntry;
using test::readBytes;
using test::ScopedEnv;
using test::writeBytes;

// The argument is pasted straight behind the element name, so a non-empty one must begin with a
// blank and bring its own quotes.
std::string dataWithAccess(const std::string& accessAttributes) {
    return "<PROJECT-DATA><ProjectAppList Source=\"Morvane\"/><WeldGaps/><ElbowConversion/><ProjectAccess" +
           accessAttributes + "/></PROJECT-DATA>";
}

std::string passwordDigest(const std::string& password) { return CSHA256().SHA256(password); }

class ProjectAccessTest : public test::RepositoryTest {
protected:
    // The list entry and the data file are written before start(), so that the project is opened
    // on this content.
    std::shared_ptr<Project> startWith(const std::string& data) {
        writeProjectList(projectEntry("Job", "job"));
        writeProject("job", "Job", data);
        return start()->Item("Job");
    }
    std::string jobData() const { return readBytes(dataFile("job", "Job")); }

    ScopedEnv user{"USERNAME", "ann"};
};

// ---- Access rights ----

TEST_F(ProjectAccessTest, ProjectWithoutAccessAttributesIsWritable) {
    auto project = startWith(dataWithAccess(""));
    EXPECT_EQ(project->AccessRights(), "Write");
    EXPECT_EQ(project->LockedBy(), "");
    EXPECT_TRUE(project->ChangeStyleList());
    // Once the project itself is writable, the answer is that of the directory holding the project
    // list.
    EXPECT_EQ(project->ChangeStyleList(), project->Parent()->ParentIsoDirectory()->ChangeProjectList());
}

TEST_F(ProjectAccessTest, StoredAccessRightsAreReturnedAsStored) {
    struct Case {
        const char* stored;
        const char* reported;
        bool writable;
    };
    // In the first row the blanks and the lower case do not stop the text from counting as
    // writable, yet AccessRights hands it back untouched.
    const Case cases[] = {
        {" write ", " write ", true},
        {"Write", "Write", true},
        {"ReadOnly", "ReadOnly", false},
        {"Locked", "Locked", false},
    };
    for (const auto& c : cases) {
        // Lets go of the previous case's root before the same files are written again with the
        // next value.
        root.reset();
        auto project = startWith(dataWithAccess(std::string(" AccessRights=\"") + c.stored + "\""));
        EXPECT_EQ(project->AccessRights(), c.reported) << c.stored;
        EXPECT_EQ(project->WriteProjectDataXML(), c.writable) << c.stored;
        EXPECT_EQ(project->ChangeStyleList(), c.writable) << c.stored;
    }
}

TEST_F(ProjectAccessTest, DataFileThatCannotBeWrittenMakesTheProjectReadOnly) {
    auto project = startWith(dataWithAccess(" AccessRights=\"Write\""));
    // Set after the project was opened, so the answer must follow the file's present state; it
    // outranks the stored "Write".
    fs::setReadOnly(dataFile("job", "Job"), true);
    EXPECT_EQ(project->AccessRights(), "ReadOnly");
    EXPECT_FALSE(project->ChangeStyleList());
    EXPECT_FALSE(project->WriteProjectDataXML());
}

TEST_F(ProjectAccessTest, StyleListOfAWritableProjectFollowsItsDirectory) {
    auto project = startWith(dataWithAccess(""));
    // Only the list file is protected: the project stays writable, and just the answer about the
    // style list changes.
    fs::setReadOnly(listFile(), true);
    EXPECT_EQ(project->AccessRights(), "Write");
    EXPECT_FALSE(project->ChangeStyleList());
}

// ---- Locking and unlocking ----

TEST_F(ProjectAccessTest, FirstPasswordLocksTheProjectAndBecomesItsPassword) {
    auto project = startWith(dataWithAccess(""));
    // No password is stored yet, so this one is accepted unchecked and its digest is kept for
    // later calls.
    ASSERT_TRUE(project->SetReadAccess("s3cret"));
    EXPECT_EQ(project->AccessRights(), "ReadOnly");
    EXPECT_EQ(project->LockedBy(), "ann");
    EXPECT_EQ(jobData(), dataWithAccess(" Password=\"" + passwordDigest("s3cret") +
                                        "\" AccessRights=\"ReadOnly\" LockedBy=\"ann\""));
    EXPECT_EQ(jobData().find("s3cret"), std::string::npos);

    EXPECT_FALSE(project->SetWriteAccess("wrong"));
    // An empty password does not pass for the right one while a digest is stored.
    EXPECT_FALSE(project->SetWriteAccess(""));
    EXPECT_EQ(project->AccessRights(), "ReadOnly");
    EXPECT_FALSE(project->WriteProjectDataXML());
}

TEST_F(ProjectAccessTest, RightPasswordUnlocksAndRemovesThePassword) {
    auto project = startWith(dataWithAccess(""));
    ASSERT_TRUE(project->SetReadAccess("s3cret"));
    ASSERT_TRUE(project->SetWriteAccess("s3cret"));  // saved although the project was read-only
    EXPECT_EQ(project->AccessRights(), "Write");
    EXPECT_EQ(project->LockedBy(), "");
    // Unlocking removes Password but leaves LockedBy as an empty attribute, so the file does not
    // return to its first form.
    EXPECT_EQ(jobData(), dataWithAccess(" AccessRights=\"Write\" LockedBy=\"\""));
    EXPECT_TRUE(project->WriteProjectDataXML());
}

TEST_F(ProjectAccessTest, EmptyPasswordLocksWithoutAPassword) {
    auto project = startWith(dataWithAccess(""));
    ASSERT_TRUE(project->SetReadAccess(""));
    // No digest of the empty text is stored; without a Password attribute the empty password also
    // unlocks.
    EXPECT_EQ(jobData(), dataWithAccess(" AccessRights=\"ReadOnly\" LockedBy=\"ann\""));
    ASSERT_TRUE(project->SetWriteAccess(""));
    EXPECT_EQ(project->AccessRights(), "Write");
}

TEST_F(ProjectAccessTest, LockingAgainNeedsThePasswordAndRecordsTheNewUser) {
    auto project = startWith(dataWithAccess(" Password=\"" + passwordDigest("pw") + "\""));
    // The stored password guards locking even while the project is writable.
    EXPECT_FALSE(project->SetReadAccess("other"));
    EXPECT_EQ(project->AccessRights(), "Write");
    // Changed after the project was opened: the user name is read when the lock is taken.
    ScopedEnv other("USERNAME", "bob");
    ASSERT_TRUE(project->SetReadAccess("pw"));
    EXPECT_EQ(project->LockedBy(), "bob");
}

TEST_F(ProjectAccessTest, LockedByFallsBackToTheLoginName) {
    auto project = startWith(dataWithAccess(""));
    ScopedEnv noUserName("USERNAME", std::nullopt);
    ScopedEnv login("USER", "carl");
    ASSERT_TRUE(project->SetReadAccess(""));
    EXPECT_EQ(project->LockedBy(), "carl");
}

TEST_F(ProjectAccessTest, LockThatCannotBeSavedAnswersFalse) {
    auto project = startWith(dataWithAccess(""));
    fs::setReadOnly(dataFile("job", "Job"), true);
    EXPECT_FALSE(project->SetReadAccess(""));
    EXPECT_EQ(jobData(), dataWithAccess(""));
}

// A document that has no ProjectAccess element (its root is not PROJECT-DATA) cannot record access.
TEST_F(ProjectAccessTest, MissingAccessRecordRefusesEveryChange) {
    auto project = startWith("<OTHER/>");
    // With a usable access record and no password this call would succeed, so the refusal comes
    // from the missing element.
    EXPECT_FALSE(project->SetReadAccess(""));
    EXPECT_FALSE(project->SetReadAccess("pw"));
    EXPECT_FALSE(project->SetWriteAccess(""));
    EXPECT_FALSE(project->ChangePassword("", "pw"));
    EXPECT_EQ(jobData(), "<OTHER/>");
}

// ---- Changing the password ----

TEST_F(ProjectAccessTest, ChangePasswordStoresOnlyTheDigestAndSavesAtOnce) {
    auto project = startWith(dataWithAccess(" Password=\"" + passwordDigest("old") + "\""));
    EXPECT_FALSE(project->ChangePassword("wrong", "new"));
    EXPECT_EQ(jobData(), dataWithAccess(" Password=\"" + passwordDigest("old") + "\""));
    // Blanks around the text belong to the password: " new " is digested as given, so "new" fails
    // below.
    ASSERT_TRUE(project->ChangePassword("old", " new "));
    EXPECT_EQ(jobData(), dataWithAccess(" Password=\"" + passwordDigest(" new ") + "\""));
    EXPECT_FALSE(project->SetReadAccess("new"));
    EXPECT_TRUE(project->SetReadAccess(" new "));
}

TEST_F(ProjectAccessTest, PasswordOfBlanksRemovesThePassword) {
    auto project = startWith(dataWithAccess(" Password=\"" + passwordDigest("old") + "\""));
    // Blanks alone count as no password, so the attribute is removed instead of holding their
    // digest.
    ASSERT_TRUE(project->ChangePassword("old", "   "));
    EXPECT_EQ(jobData(), dataWithAccess(""));
    EXPECT_TRUE(project->SetReadAccess(""));
}

TEST_F(ProjectAccessTest, ChangeWithoutAPasswordSetsTheNewOne) {
    auto project = startWith(dataWithAccess(""));
    // With no password stored, the old password "first" is not compared with anything.
    ASSERT_TRUE(project->ChangePassword("first", "second"));
    EXPECT_EQ(jobData(), dataWithAccess(" Password=\"" + passwordDigest("second") + "\""));
}

TEST_F(ProjectAccessTest, PasswordChangeThatCannotBeSavedIsUndone) {
    auto project = startWith(dataWithAccess(" Password=\"" + passwordDigest("old") + "\""));
    fs::setReadOnly(dataFile("job", "Job"), true);
    EXPECT_FALSE(project->ChangePassword("old", "new"));
    // A lock must be saved to succeed, so the file is made writable again; otherwise both calls
    // below would fail whatever password was in force.
    fs::setReadOnly(dataFile("job", "Job"), false);
    EXPECT_FALSE(project->SetReadAccess("new"));
    EXPECT_TRUE(project->SetReadAccess("old"));
}

TEST_F(ProjectAccessTest, DigestIsSixtyFourLowerCaseHexCharacters) {
    auto project = startWith(dataWithAccess(""));
    ASSERT_TRUE(project->ChangePassword("", "Pass Word"));
    const std::string data = jobData();
    // Password, the equals sign and the opening quote take 8 + 1 + 1 = 10 characters, so start is
    // the first digit of the digest.
    const size_t start = data.find("Password=\"") + 10;
    const std::string stored = data.substr(start, data.find('"', start) - start);
    // A SHA-256 digest has 32 bytes, at two hex digits each.
    EXPECT_EQ(stored.size(), 64u);
    EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(stored, passwordDigest("Pass Word"));
}

}  // namespace
}  // namespace kestrium
