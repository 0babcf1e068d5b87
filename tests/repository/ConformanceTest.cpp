// The settings tree of a style, checked by one walk: from a style's sections through every child
// row and through every collection (with one member added), each class reached is checked the
// same way, so a class added to the tree is checked without being listed anywhere.
#include "support/SettingsConformance.h"

#include "kestrium/FileList.h"
#include "kestrium/DataFiles.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/Style.h"
#include "kestrium/Supplementary.h"
#include "repository/StyleData.h"
#include "repository/StyleFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace kestrium::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Repository, SettingsConformance, ::testing::Values(settingsCase<StyleData>("StyleData")),
                         settingsCaseName);

// The shipped catalogue's rows: every file of data/catalogue but the schema, in name order.
std::string shippedCatalogueRows() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(KESTRIUM_CATALOGUE_DIR))
        if (entry.path().extension() == ".sql" && entry.path().filename() != "00-schema.sql")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::string sql;
    for (const auto& file : files) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        sql += text.str() + "\n";
    }
    return sql;
}

class SettingsTreeWalk : public StyleTestBase {
protected:
    // Walks one object: checks its class, then walks its children and one member of its
    // collection. `expectedPath` is what its place in the tree makes its object path.
    void walk(const std::shared_ptr<SettingsObject>& object, const std::string& expectedPath, const std::string& where) {
        if (!visited_.insert(object.get()).second) return;
        ++objects_;
        const SettingsClass* info = nullptr;
        try {
            info = &object->settingsClass();
        } catch (const std::logic_error& slip) {
            ADD_FAILURE() << where << ": " << slip.what();
            return;
        }
        if (classes_.insert(info->name()).second) {
            rows_ += info->settings().size();
            if (info->collection()) ++collectionRows_;
            if (info->fileEntry()) ++fileEntryRows_;
        }

        checkObjectPath(*object, *info, expectedPath, where);
        checkCatalogueRows(*object, *info, where);
        addOneMember(*object, *info, where);
        try {
            checkCollectionRow(*object, *info, where);
            checkRoundTrip(*object, *info, where);
            checkFileEntryRow(*object, *info, where);
        } catch (const ComError& error) {
            ADD_FAILURE() << where << " (" << info->name() << ") fails to write or read its element: "
                          << error.description();
        } catch (const std::logic_error& slip) {
            ADD_FAILURE() << where << " (" << info->name() << ") fails to write or read its element: " << slip.what();
        }

        for (const ChildRow& row : info->children()) {
            const auto child = row.child(*object);
            if (!child) {
                ADD_FAILURE() << where << "." << row.property << " gives no object";
                continue;
            }
            walk(child, object->ObjectPath() + "." + row.property, where + "." + row.property);
        }
        if (info->find("GetMemberObject")) {
            const int32_t count = object->getProperty("Count").toLong();
            if (count == 0) return;  // the member could not be added or read back: said above
            const auto member = std::dynamic_pointer_cast<SettingsObject>(
                object->invoke("Item", {Variant(count)}).toObject());
            if (!member) {
                ADD_FAILURE() << where << ": the member added is not listed";
                return;
            }
            walk(member, object->ObjectPath() + "." + member->TypeName(), where + "(" + std::to_string(count) + ")");
        }
    }

    // A child's object path is its parent's and its property name (a member's: its collection's
    // and its class name). A class without a validated setting may carry none: nothing is asked
    // under it.
    static void checkObjectPath(const SettingsObject& object, const SettingsClass& info, const std::string& expected,
                                const std::string& where) {
        if (object.ObjectPath() == expected) return;
        const bool validates = std::any_of(info.settings().begin(), info.settings().end(),
                                           [](const SettingRow& row) { return row.validated && !row.older; });
        if (object.ObjectPath().empty() && !validates) return;
        ADD_FAILURE() << where << " (" << info.name() << ") has the object path \"" << object.ObjectPath()
                      << "\", its place in the tree gives \"" << expected << "\"";
    }

    // Every validated setting is asked about under its attribute ID, which the shipped catalogue
    // must know.
    static void checkCatalogueRows(const SettingsObject& object, const SettingsClass& info, const std::string& where) {
        for (const SettingRow& row : info.settings()) {
            if (row.older || !row.validated) continue;
            const std::string id = object.attributeId(row.name);
            if (globalCheck()->DataType(id).empty())
                ADD_FAILURE() << where << "." << row.name << " is validated, and data/catalogue has no row \"" << id
                              << "\"";
        }
    }

    // A collection gets one member the importer's way: a new member, each of its settings that
    // the catalogue gives a list of values set to the first of them (a collection may refuse a
    // member whose values are not listed), then listed as it is.
    static void addOneMember(SettingsObject& object, const SettingsClass& info, const std::string& where) {
        if (!info.find("GetMemberObject")) return;
        try {
            const Variant member = object.invoke("GetMemberObject");
            if (auto settings = std::dynamic_pointer_cast<SettingsObject>(member.toObject())) {
                for (const SettingRow& row : settings->settingsClass().settings()) {
                    if (row.older) continue;
                    Variant min;
                    Variant max;
                    std::vector<std::string> values;
                    tryStep([&] { globalCheck()->ValidValues(settings->attributeId(row.name), min, max, values); });
                    if (!values.empty()) tryStep([&] { settings->setProperty(row.name, Variant(values.front())); });
                }
            }
            const int32_t before = object.getProperty("Count").toLong();
            object.invoke("AddMemberObject", {member});
            if (object.getProperty("Count").toLong() != before + 1)
                ADD_FAILURE() << where << ": AddMemberObject listed nothing";
        } catch (const ComError& error) {
            ADD_FAILURE() << where << ": a member could not be added: " << error.description();
        }
    }

    // A written element reads back to the same settings: the element with a distinct value in
    // every attribute the class reads is read, written, and the text written read again after
    // the object went back to where it was; both writings must be the same. An attribute read
    // under another name than it is written under, or not read at all, comes back as it was.
    static void checkRoundTrip(SettingsObject& object, const SettingsClass& info, const std::string& where) {
        auto written = [&] { return writtenElement("SETTINGS", [&](xml::Element& e) { object.WriteXML(e); }); };
        auto read = [&](const std::string& text) { readElement(text, [&](const xml::Element& e) { object.ReadXML(e); }); };
        const std::string original = written();

        xml::Document source;
        xml::Element element = source.createRoot("SETTINGS");
        object.WriteXML(element);
        size_t i = 0;
        for (const SettingRow& row : info.readOrder())
            if (!row.older) element.setAttribute(row.attribute, distinctText(object.getProperty(row.name), ++i));
        object.ReadXML(element);
        const std::string first = written();

        read(original);
        read(first);
        EXPECT_EQ(written(), first) << where << " (" << info.name() << ") does not read back what it writes";
        for (const SettingRow& row : info.writeOrder())
            EXPECT_NE(first.find(" " + row.attribute + "=\""), std::string::npos) << where << "." << row.name;
        read(original);
    }

    // A collection row writes one member element per member (within the element that holds them,
    // where the row has one) and reads every one of them back.
    static void checkCollectionRow(SettingsObject& object, const SettingsClass& info, const std::string& where) {
        const CollectionRow* row = info.collection();
        if (!row) return;
        const int32_t count = object.getProperty("Count").toLong();
        const std::string text = writtenElement("SETTINGS", [&](xml::Element& e) { object.WriteXML(e); });
        size_t elements = 0;
        readElement(text, [&](const xml::Element& e) {
            const xml::Element holder = row->within.empty() ? e : e.child(row->within);
            if (holder) elements = holder.children(row->element).size();
            object.ReadXML(e);
        });
        EXPECT_EQ(elements, static_cast<size_t>(count))
            << where << " (" << info.name() << ") writes " << elements << " " << row->element << " elements for "
            << count << " members";
        EXPECT_EQ(object.getProperty("Count").toLong(), count)
            << where << " (" << info.name() << ") does not read back every member it writes";
    }

    // A file-entry row keeps Enabled and Path in the entry of the object's path in the list the row
    // names, and a change of Append takes both along to the entry of the new mode.
    void checkFileEntryRow(SettingsObject& object, const SettingsClass& info, const std::string& where) const {
        const FileEntryRow* row = info.fileEntry();
        if (!row) return;
        const auto section = style_->Supplementary();
        const std::shared_ptr<FileList> dataFiles = section->DataFiles();
        const std::shared_ptr<FileList> reportFiles = section->ReportFiles();
        const FileList& named = row->dataFiles ? *dataFiles : *reportFiles;
        const FileList& other = row->dataFiles ? *reportFiles : *dataFiles;
        const Variant enabled = object.getProperty("Enabled");
        const Variant path = object.getProperty("Path");
        const bool append = row->append && object.getProperty("Append").toBoolean();

        object.setProperty("Path", Variant(std::string("walk.dat")));
        object.setProperty("Enabled", Variant(true));
        auto expectEntry = [&](const char* after) {
            EXPECT_TRUE(object.getProperty("Enabled").toBoolean()) << where << ".Enabled " << after;
            EXPECT_EQ(object.getProperty("Path").toString(), "walk.dat") << where << ".Path " << after;
        };
        expectEntry("after both were set");
        if (!append) {
            EXPECT_TRUE(named.HasFile(object.ObjectPath()))
                << where << " (" << info.name() << ") keeps its entry outside the list its row names";
            EXPECT_FALSE(other.HasFile(object.ObjectPath()))
                << where << " (" << info.name() << ") keeps an entry in the list its row does not name";
        }
        if (row->append) {
            object.setProperty("Append", Variant(!append));
            expectEntry("after Append changed");
            object.setProperty("Append", Variant(append));
            expectEntry("after Append changed back");
        }
        object.setProperty("Path", path);
        object.setProperty("Enabled", enabled);
    }

    std::shared_ptr<Style> style_;
    size_t collectionRows_ = 0;
    size_t fileEntryRows_ = 0;
    std::set<const SettingsObject*> visited_;
    std::set<std::string> classes_;
    size_t objects_ = 0;
    size_t rows_ = 0;
};

TEST_F(SettingsTreeWalk, EveryClassAStyleHoldsMeetsTheSettingsRules) {
    install.writeCatalogue(shippedCatalogueRows());
    style_ = startWithStyle("Walk", styleFile(""));
    const auto& style = style_;
    ASSERT_TRUE(style);
    // A slip in a class's rows already fails the reading; the walk goes on to say where.
    try {
        style->ReadStyle();
    } catch (const std::logic_error& slip) {
        ADD_FAILURE() << "Reading the style: " << slip.what();
    }
    // The values the walk reads in are checked by the round trip, not by the catalogue.
    globalCheck()->setValidationEnabled(false);

    for (const Member& member : style->classInfo().members()) {
        if (member.isMethod() || !member.get) continue;
        const Variant value = member.get(*style);
        if (!value.isObject()) continue;
        const auto section = std::dynamic_pointer_cast<SettingsObject>(value.toObject());
        if (section) walk(section, member.name, member.name);
    }
    std::cout << "The walk checked " << classes_.size() << " classes (" << objects_ << " objects), " << rows_
              << " setting rows, " << collectionRows_ << " collection rows and " << fileEntryRows_
              << " file-entry rows.\n";
    EXPECT_FALSE(classes_.empty());
}

}  // namespace
}  // namespace kestrium::test
