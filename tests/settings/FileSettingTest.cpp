#include "kestrium/settings/FileSetting.h"

#include "kestrium/Check.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/VORTANFile.h"
#include "support/TestInstall.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>
#include <string>
#include <vector>

namespace kestrium {
namespace {

constexpr const char* kFileSettingObject = "WeldList.SummaryFile";
constexpr const char* kKeywords = "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
                                  "('WeldList.SummaryFile', 'WELD-SUMMARY-FILE', 0), "
                                  "('WeldList.SummaryFile', 'WELD-SUMMARY-FILE-APPEND', 1);";

// A report file with an Append mode and one setting of its own; `IntoField` says how reading
// takes Append.
template <bool IntoField>
class Report : public SettingsObject, public FileSetting {
public:
    Report() : SettingsObject(kFileSettingObject), FileSetting(FileEntry::List::Report, kFileSettingObject) {}
    const ClassInfo& classInfo() const override {
        static const SettingsClass info = SettingsClass::build<Report>("Report", [](auto& c) { declare(c, {}); });
        return info;
    }
    template <class C>
    static void declare(SettingsBuilder<C>& c, FileEntryOptions placed) {
        placed.list = FileEntry::List::Report;
        placed.append = RowOptions{.write = 2, .read = 2, .readIntoField = IntoField};
        c.fileEntry(placed);
        c.setting("Title", &Report::title_, {.write = 1, .read = 1, .validated = false});
    }

private:
    std::string title_;
};

std::vector<std::string> interfaceOf(const ClassInfo& info) {
    std::vector<std::string> names;
    for (const Member& member : info.members()) names.push_back(member.name);
    return names;
}

// The file entry's properties stand together unless the class's interface parts them; the
// element's orders are the same either way.
TEST(FileSettingRow, AppendAndPathStandWhereTheClassPlacesThem) {
    struct Case {
        const char* appendAfter;
        const char* pathAfter;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, {"Enabled", "Append", "Path", "Title"}},
        {nullptr, "Title", {"Enabled", "Append", "Title", "Path"}},
        {"Path", nullptr, {"Enabled", "Path", "Append", "Title"}},
        {"Title", "Enabled", {"Enabled", "Path", "Title", "Append"}},
    };
    for (const Case& c : cases) {
        const SettingsClass info = SettingsClass::build<Report<false>>("Report", [&](auto& b) {
            Report<false>::declare(b, {.appendAfter = c.appendAfter, .pathAfter = c.pathAfter});
        });
        EXPECT_EQ(interfaceOf(info), c.expected);
        ASSERT_EQ(info.writeOrder().size(), 2u);
        EXPECT_EQ(info.writeOrder()[0].name, "Title");
        EXPECT_EQ(info.writeOrder()[1].name, "Append");
        const Member* path = info.find("Path");
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(&info.memberOf(info.setting("Path")), path) << "rows reach their own member after the move";
    }
}

TEST(FileSettingRow, APlaceThatNamesNoMemberIsASlip) {
    try {
        SettingsClass::build<Report<false>>("Report", [](auto& b) { Report<false>::declare(b, {.pathAfter = "Titel"}); });
        ADD_FAILURE() << "a place after no member was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Settings class Report: member \"Titel\" is placed, or placed after, but not declared");
    }
}

// Reading Append through the setter moves the entry to the mode read, with its path and flag;
// reading it into the field takes the mode as it stands and leaves the entry and the change state
// alone (the list read from its own element already holds the entry of that mode).
template <class T>
class FileSettingRead : public ::testing::Test {};
using ReadKinds = ::testing::Types<Report<false>, Report<true>>;
TYPED_TEST_SUITE(FileSettingRead, ReadKinds);

TYPED_TEST(FileSettingRead, AppendIsReadAsTheRowSays) {
    constexpr bool intoField = std::is_same_v<TypeParam, Report<true>>;
    test::TestInstall install;
    auto root = install.startObjectModel(kKeywords);
    auto files = std::make_shared<ReportFiles>();
    TypeParam report;
    report.AttachFileList(files);
    report.SetPath("/reports/welds.txt");
    report.SetEnabled(true);
    globalCheck()->setStyleState(kUnchanged);

    test::readElement(R"(<SUMMARY-FILE Append="True"/>)",
                      [&](const xml::Element& e) { report.ReadXML(e); });

    EXPECT_TRUE(report.template get<bool>("Append"));
    ASSERT_EQ(files->Count(), 1);
    EXPECT_EQ(files->Item(Variant(int32_t(1)))->FileType(), intoField ? "WELD-SUMMARY-FILE" : "WELD-SUMMARY-FILE-APPEND");
    EXPECT_EQ(report.Path(), intoField ? "" : "/reports/welds.txt") << "the entry of the mode read";
    EXPECT_EQ(report.Enabled(), !intoField);
    EXPECT_EQ(globalCheck()->StyleState(), intoField ? kUnchanged : kExportAndSavePending);
}

}  // namespace
}  // namespace kestrium
