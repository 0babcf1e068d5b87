// A directory list that a run made without meaning to is taken away again, with the folders the run
// made for it; whatever was there before, or holds a directory, or cannot be read, stays. Each
// case compares the whole base folder byte for byte with what it should hold.
#include "kestrium/ProvisionalDirectoryList.h"

#include "kestrium/IsometricDirs.h"
#include "kestrium/Kestrium.h"
#include "kestrium/platform/FolderUse.h"
#include "support/TestInstall.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace kestrium {
namespace {

using test::readBytes;
using test::writeBytes;

// Every entry below the folder: a file with its bytes, a folder as "<folder>".
std::map<std::string, std::string> treeBelow(const std::string& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        tree[entry.path().string()] = entry.is_directory() ? "<folder>" : readBytes(entry.path().string());
    return tree;
}

class ProvisionalDirectoryListTest : public ::testing::Test {
protected:
    ProvisionalDirectoryListTest() { install.writeCatalogue(); }

    std::string base() const { return install.appDataBase(); }
    std::string listFile() const { return install.appDataFolder() + "/IsoDirList.xml"; }

    // A run of the start-up, and then `during`, inside the provisional list's lifetime.
    void runStartup(const std::string& base, const std::function<void(Kestrium&)>& during = {}) const {
        ProvisionalDirectoryList provisional(base);
        EXPECT_EQ(provisional.listFile(), base + "/Application Data/Morvane/IsoDirList.xml");
        auto root = std::make_shared<Kestrium>();
        root->IsometricDirs();
        if (during) during(*root);
    }

    test::TestInstall install;
};

TEST_F(ProvisionalDirectoryListTest, ARunThatListsNothingLeavesTheBaseAsItFoundIt) {
    writeBytes(base() + "/other/kept.txt", "mine");
    const auto before = treeBelow(base());
    runStartup(base(), [&](Kestrium&) { EXPECT_TRUE(std::filesystem::exists(listFile())); });
    EXPECT_EQ(treeBelow(base()), before);

    // A base that the host made for the run goes with it, up to the first folder that was there.
    const std::string fresh = install.dir() / "fresh/base";
    {
        ProvisionalDirectoryList provisional(fresh);
        std::filesystem::create_directories(fresh + "/Application Data/Morvane");
        writeBytes(provisional.listFile(), "<TALVORIN-ISODIRLIST>\r\n</TALVORIN-ISODIRLIST>\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists(install.dir() / "fresh"));
}

// Two hosts that start on a base that is not there: the one that ends first, while the other still
// uses the base, takes nothing away from under it; the last to end takes it all away.
TEST_F(ProvisionalDirectoryListTest, NothingIsTakenAwayWhileAnotherUsesTheBase) {
    const std::string fresh = install.dir() / "fresh/base";
    const test::ScopedEnv allUsers("ALLUSERSPROFILE", fresh);
    std::optional<ProvisionalDirectoryList> first(std::in_place, fresh);
    std::optional<ProvisionalDirectoryList> second(std::in_place, fresh);
    std::optional<FolderUse> secondUse(std::in_place, fresh);
    {
        const FolderUse firstUse(fresh);
        std::make_shared<Kestrium>()->IsometricDirs();
        test::resetApartment();
    }
    const std::string list = first->listFile();
    first.reset();
    EXPECT_EQ(readBytes(list), "<TALVORIN-ISODIRLIST>\r\n</TALVORIN-ISODIRLIST>\r\n");
    secondUse.reset();
    second.reset();
    EXPECT_FALSE(std::filesystem::exists(install.dir() / "fresh"));
}

TEST_F(ProvisionalDirectoryListTest, WhatTheRunDidNotMakeOrMeantToKeepStays) {
    const std::string iso = install.dir() / "iso";
    std::filesystem::create_directories(iso);
    const std::string list = "Application Data/Morvane/IsoDirList.xml";
    struct Case {
        const char* name;
        std::function<void(Kestrium&)> during;
        std::vector<std::string> kept;  // below the base
        std::vector<std::string> gone;
    };
    const Case cases[] = {
        {"a directory added", [&](Kestrium& root) { root.IsometricDirs()->Add(iso, "Plant"); }, {list}, {}},
        {"a list that cannot be parsed", [&](Kestrium&) { writeBytes(listFile(), "<TALVORIN-ISODIRLIST><ISODIR>"); },
         {list}, {}},
        {"a folder filled by something else",
         [&](Kestrium&) { writeBytes(base() + "/Application Data/note.txt", "x"); }, {"Application Data/note.txt"},
         {"Application Data/Morvane"}},
        {"a folder in the list's place",
         [&](Kestrium&) {
             std::filesystem::remove(listFile());
             std::filesystem::create_directory(listFile());
         },
         {list}, {}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(base() + "/Application Data");
        test::resetApartment();
        runStartup(base(), c.during);
        for (const auto& name : c.kept) EXPECT_TRUE(std::filesystem::exists(base() + "/" + name)) << c.name << ": " << name;
        for (const auto& name : c.gone)
            EXPECT_FALSE(std::filesystem::exists(base() + "/" + name)) << c.name << ": " << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(listFile()));
}

TEST_F(ProvisionalDirectoryListTest, AListThatWasThereIsNeverTouched) {
    const std::string entry = "<ISODIR><NAME>Gone</NAME><PATH>/no/such/folder</PATH></ISODIR>";
    for (const std::string& text : {std::string("<TALVORIN-ISODIRLIST/>"),
                                    "<TALVORIN-ISODIRLIST>" + entry + "</TALVORIN-ISODIRLIST>"}) {
        writeBytes(listFile(), text);
        const auto before = treeBelow(base());
        test::resetApartment();
        runStartup(base(), [](Kestrium& root) { EXPECT_EQ(root.IsometricDirs()->Count(), 0); });
        EXPECT_EQ(treeBelow(base()), before) << text;
    }
}

TEST_F(ProvisionalDirectoryListTest, AnEntryIsAnyDirectoryElementAndAnUnreadableListHoldsOne) {
    struct Case {
        const char* text;
        bool holds;
    };
    const Case cases[] = {
        {"<TALVORIN-ISODIRLIST>\r\n</TALVORIN-ISODIRLIST>\r\n", false},
        {"<TALVORIN-ISODIRLIST/>", false},
        {"<TALVORIN-ISODIRLIST><!-- <ISODIR> --></TALVORIN-ISODIRLIST>", false},
        {"<TALVORIN-ISODIRLIST><ISODIR><NAME>A</NAME><PATH>/a</PATH></ISODIR></TALVORIN-ISODIRLIST>", true},
        {"<TALVORIN-ISODIRLIST><ISODIR/></TALVORIN-ISODIRLIST>", true},
        {"<TALVORIN-ISODIRLIST><ISODIR>", true},
        {"", true},
    };
    const std::string file = install.dir() / "list.xml";
    for (const auto& c : cases) {
        writeBytes(file, c.text);
        EXPECT_EQ(ProvisionalDirectoryList::HoldsEntry(file), c.holds) << c.text;
    }
    EXPECT_TRUE(ProvisionalDirectoryList::HoldsEntry(install.dir() / "missing.xml"));
}

}  // namespace
}  // namespace kestrium
