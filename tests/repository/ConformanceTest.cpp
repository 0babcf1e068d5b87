// The settings tree of a style, checked by one walk: from the style's settings tree through every
// child row and through every collection (with one member added), each object reached is checked
// the same way, so a class added to the tree is checked without being listed anywhere.
#include "support/SettingsConformance.h"

#include "kestrium/AddMemberReturn.h"
#include "kestrium/FileList.h"
#include "kestrium/DataFiles.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/Style.h"
#include "kestrium/Supplementary.h"
#include "kestrium/platform/Text.h"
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

// A text as an SQL literal.
std::string sqlText(const std::string& text) { return "'" + text::replaceAll(text, "'", "''") + "'"; }

class SettingsTreeWalk : public StyleTestBase {
protected:
    // What the walk does with each object it reaches: `expectedPath` is what its place in the tree
    // makes its object path, `where` how the walk got there.
    using Visit = std::function<void(SettingsObject& object, const SettingsClass& info, const std::string& expectedPath,
                                     const std::string& where)>;

    // Starts the object model on the catalogue, reads the style and walks its settings tree: the
    // tree's root, then each section the style hands out.
    void walkStyle(const std::string& catalogue, const Visit& visit) {
        install.writeCatalogue(catalogue);
        style_ = startWithStyle("Walk", styleFile(""));
        ASSERT_TRUE(style_);
        // A slip in a class's rows already fails the reading; the walk goes on to say where.
        try {
            style_->ReadStyle();
        } catch (const std::logic_error& slip) {
            ADD_FAILURE() << "Reading the style: " << slip.what();
        }
        // The values the walk reads in are checked by the round trip, not by the catalogue.
        globalCheck()->setValidationEnabled(false);

        visited_.clear();
        ASSERT_TRUE(style_->settings());
        walk(style_->settings(), "", "Style", visit);
        for (const Member& member : style_->classInfo().members()) {
            if (member.isMethod() || !member.get) continue;
            const Variant value = member.get(*style_);
            if (!value.isObject()) continue;
            const auto section = std::dynamic_pointer_cast<SettingsObject>(value.toObject());
            if (section) walk(section, member.name, member.name, visit);
        }
    }

    // Ends the object model with everything it held, so that it can start again on another
    // catalogue.
    void endObjectModel() {
        visited_.clear();
        style_.reset();
        root.reset();
        resetApartment();
    }

    // Walks one object: adds one member where it is a collection, visits it, then walks its
    // children and that member.
    void walk(const std::shared_ptr<SettingsObject>& object, const std::string& expectedPath, const std::string& where,
              const Visit& visit) {
        if (!visited_.insert(object.get()).second) return;
        const SettingsClass* info = rowsOf(*object, where);
        if (!info) return;
        addOneMember(*object, *info, where);
        visit(*object, *info, expectedPath, where);

        const std::string path = object->ObjectPath();
        for (const ChildRow& row : info->children()) {
            const auto child = row.child(*object);
            if (!child) {
                ADD_FAILURE() << where << "." << row.property << " gives no object";
                continue;
            }
            walk(child, path.empty() ? row.property : path + "." + row.property, where + "." + row.property, visit);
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
            walk(member, path + "." + member->TypeName(), where + "(" + std::to_string(count) + ")", visit);
        }
    }

    // Every rule that holds under the shipped catalogue, on one object.
    void checkObject(SettingsObject& object, const SettingsClass& info, const std::string& expectedPath,
                     const std::string& where) {
        ++objects_;
        if (classes_.insert(info.name()).second) {
            rows_ += info.settings().size();
            if (info.collection()) ++collectionRows_;
            if (info.fileEntry()) ++fileEntryRows_;
        }
        checkObjectPath(object, info, expectedPath, where);
        checkCatalogueRows(object, info, where);
        checkSwitchSteps(object, where + " (" + info.name() + ")");
        try {
            checkCollectionRow(object, info, where);
            checkPositionsOutsideTheList(object, info, where);
            checkRoundTrip(object, info, where);
            checkFileEntryRow(object, info, where);
        } catch (const ComError& error) {
            ADD_FAILURE() << where << " (" << info.name() << ") fails to write or read its element: "
                          << error.description();
        } catch (const std::logic_error& slip) {
            ADD_FAILURE() << where << " (" << info.name() << ") fails to write or read its element: " << slip.what();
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
    // member whose values are not listed), then listed as it is. Each GetMemberObject gives a new
    // member and lists none.
    void addOneMember(SettingsObject& object, const SettingsClass& info, const std::string& where) {
        if (!info.find("GetMemberObject")) return;
        try {
            const int32_t listed = object.getProperty("Count").toLong();
            const Variant member = object.invoke("GetMemberObject");
            EXPECT_TRUE(member.isObject() && member.toObject()) << where << ": GetMemberObject gives no object";
            EXPECT_NE(object.invoke("GetMemberObject").toObject(), member.toObject())
                << where << ": GetMemberObject gives the same member twice";
            EXPECT_EQ(object.getProperty("Count").toLong(), listed) << where << ": GetMemberObject lists its member";
            if (auto settings = std::dynamic_pointer_cast<SettingsObject>(member.toObject())) {
                // A walk over another catalogue gives the member the values the first walk did.
                auto [given, first] = memberValues_.try_emplace(where);
                if (first) {
                    for (const SettingRow& row : settings->settingsClass().settings()) {
                        if (row.older) continue;
                        Variant min;
                        Variant max;
                        std::vector<std::string> values;
                        tryStep([&] { globalCheck()->ValidValues(settings->attributeId(row.name), min, max, values); });
                        if (!values.empty()) given->second.emplace_back(row.name, values.front());
                    }
                }
                for (const auto& setting : given->second)
                    tryStep([&] { settings->setProperty(setting.first, Variant(setting.second)); });
            }
            EXPECT_EQ(object.invoke("AddMemberObject", {member}).toLong(), cmAddOK) << where << ": AddMemberObject";
            if (object.getProperty("Count").toLong() != listed + 1)
                ADD_FAILURE() << where << ": AddMemberObject listed nothing";
        } catch (const ComError& error) {
            ADD_FAILURE() << where << ": a member could not be added: " << error.description();
        }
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

    // A position outside 1..Count gives no member and removes none, whatever the collection
    // answers it with.
    static void checkPositionsOutsideTheList(SettingsObject& object, const SettingsClass& info, const std::string& where) {
        if (!info.find("GetMemberObject")) return;
        const int32_t count = object.getProperty("Count").toLong();
        for (const int32_t position : {int32_t(0), count + 1}) {
            try {
                EXPECT_FALSE(object.invoke("Item", {Variant(position)}).toObject())
                    << where << ": Item(" << position << ") gives a member of " << count;
            } catch (const ComError&) {
            }
            try {
                object.invoke("Remove", {Variant(position)});
            } catch (const ComError&) {
            }
            EXPECT_EQ(object.getProperty("Count").toLong(), count) << where << ": Remove(" << position << ")";
        }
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
    // The values each collection's member was given, by where the collection stands.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> memberValues_;
    size_t collectionRows_ = 0;
    size_t fileEntryRows_ = 0;
    std::set<const SettingsObject*> visited_;
    std::set<std::string> classes_;
    size_t objects_ = 0;
    size_t rows_ = 0;
};

TEST_F(SettingsTreeWalk, EveryClassAStyleHoldsMeetsTheSettingsRules) {
    walkStyle(shippedCatalogueRows(), [this](SettingsObject& object, const SettingsClass& info,
                                             const std::string& expectedPath, const std::string& where) {
        checkObject(object, info, expectedPath, where);
    });
    std::cout << "The walk checked " << classes_.size() << " classes (" << objects_ << " objects), " << rows_
              << " setting rows, " << collectionRows_ << " collection rows and " << fileEntryRows_
              << " file-entry rows.\n";
    EXPECT_FALSE(classes_.empty());
}

// Every setter of every object in the tree asks the catalogue under its own attribute ID when its
// row says it is validated, and never otherwise: the tree is read once for the attribute ID and
// type of each setting, then again over a catalogue in which each of them refuses the value it
// holds.
TEST_F(SettingsTreeWalk, EverySetterValidatesUnderItsObjectPathAndName) {
    std::map<std::string, ValidationRow> refusing;  // by the ID in lower case, as the catalogue tells IDs apart
    size_t reached = 0;
    walkStyle(shippedCatalogueRows(), [&](SettingsObject& object, const SettingsClass& info, const std::string&,
                                          const std::string& where) {
        ++reached;
        for (ValidationRow& row : refusingRows(object, info)) {
            const auto [kept, added] = refusing.emplace(text::lower(row.AttributeName), row);
            if (!added && kept->second.DataType != row.DataType)
                ADD_FAILURE() << where << ": " << row.AttributeName << " is a " << row.DataType.value_or("?")
                              << " here and a " << kept->second.DataType.value_or("?") << " elsewhere";
        }
    });
    ASSERT_FALSE(refusing.empty());
    endObjectModel();

    std::string catalogue = shippedCatalogueRows() + "DELETE FROM Validation WHERE lower(AttributeName) IN (";
    const char* separator = "";
    for (const auto& [id, row] : refusing) {
        catalogue += separator + sqlText(id);
        separator = ", ";
    }
    catalogue += ");\n";
    for (const auto& [id, row] : refusing) catalogue += insertSql(row) + "\n";

    std::vector<std::pair<std::shared_ptr<SettingsObject>, std::string>> objects;
    walkStyle(catalogue, [&](SettingsObject& object, const SettingsClass&, const std::string&, const std::string& where) {
        objects.emplace_back(std::static_pointer_cast<SettingsObject>(object.shared_from_this()), where);
    });
    ASSERT_EQ(objects.size(), reached) << "the second walk reaches other objects than the first";
    globalCheck()->setValidationEnabled(true);
    for (const auto& [object, where] : objects) checkSettersAskTheCatalogue(*object, object->settingsClass(), where);
    globalCheck()->setValidationEnabled(false);
}

}  // namespace
}  // namespace kestrium::test
