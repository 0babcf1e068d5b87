// The declaration of a settings class: its late-binding members (ClassInfo) plus the rows that say
// how each setting and each child settings object meets the style file.
//
// A setting row gives the property once: its name (which is also its XML attribute), its position
// in the element's write order and in its read order, how its text is converted when read, and
// whether it is internal (reachable by name, never listed to a person). A child row gives a child
// settings object once: its read-only property, its element and its place among the elements;
// the container hands the project's attribute map on to the children its rows list.
// A collection row gives the list a collection class holds: the element of each member (and the
// element that holds them, where there is one) and how reading refills the list; the members a host
// and the importer call (GetMemberObject, AddMemberObject, Add, Remove, Count, Item) come with it. A
// file-entry row gives the Enabled flag and Path a setting keeps in a file list of its style (and
// Append, where the setting has one).
// ReadXML and WriteXML of every settings object are derived from these rows, so a setting added to
// a class is one line, and one check when the class is first described (write and read orders
// are each 1..n, names unique, aliases name a setting) catches a slip in every test.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/Dispatch.h"
#include "kestrium/platform/Xml.h"
#include "kestrium/platform/XmlWriter.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrium {

class SettingsObject;

// How the text of an XML attribute becomes the property's value when a style is read.
enum class ReadAs {
    Text,         // unchanged
    Boolean,      // "True"/"False" in any case, or a number (0 is False); anything else fails
    Integer,      // 16-bit: a locale number rounded half to even; not a number or out of range fails
    Long,         // 32-bit, likewise
    LocaleSingle, // a locale number as a 32-bit float; not a number fails
    LeadingSingle // the leading number of the text with "." as separator; never fails (no number is 0)
};

// How a setting's value becomes the text of its attribute.
enum class WriteAs {
    Value,      // the document's form of the typed value (numbers with a full stop)
    LocaleText  // the value as text in the user's locale, for settings read back by the locale rule
};

// Where a setting stands in its element. Most are read and written; a row that stands in one
// order only, or in neither, says so, so that a position left out by a slip fails when the class
// is sealed.
enum class InElement {
    ReadAndWritten,
    ReadOnly,     // read into the setting, never written
    WrittenOnly,  // written, never read back
    NoAttribute,  // the value lives elsewhere (a file entry, a shown text) or is reached only by name
};

// What a row declares besides its name and field. Positions count from 1; 0 leaves the setting
// out of that order.
struct KESTRIUM_API RowOptions {
    int write = 0;
    // By default the write position where the setting is read and written (as most are: at one
    // place in both orders), else 0.
    std::optional<int> read = {};
    InElement inElement = InElement::ReadAndWritten;
    std::optional<ReadAs> readAs = {};  // default: from the field's type
    WriteAs writeAs = WriteAs::Value;
    bool internal = false;   // reachable by name (the importer), never listed by a host
    bool validated = true;   // the setter asks the catalogue under the setting's attribute ID
    const char* attribute = nullptr;  // its XML attribute, where that is spelled otherwise
    // Reading stores the value in the field as it stands, without the setter's rules (a value
    // whose setter acts on something the reading restores by itself).
    bool readIntoField = false;
    // The element must have the attribute: where it is missing, does not convert or is refused,
    // the reading raises and the rows after it in the read order are not read (a list member that
    // a list passes over when it lacks one).
    bool required = false;
};

struct KESTRIUM_API SettingRow {
    std::string name;       // the property
    std::string attribute;  // its XML attribute: the name, or an older name read into it
    int write = 0;
    int read = 0;
    ReadAs readAs = ReadAs::Text;
    WriteAs writeAs = WriteAs::Value;
    bool internal = false;
    bool validated = true;
    // The value written; by default the property's own getter.
    std::function<Variant(const Dispatch&)> written;
    bool older = false;  // an older attribute read into the setting, never written
    size_t member = 0;   // the property's place among the class's members, found when sealed
    InElement inElement = InElement::ReadAndWritten;
    bool required = false;  // see RowOptions
    // What reading stores, where the row's field takes the value without its setter.
    std::function<void(Dispatch&, const Variant&)> readInto;
    // Reading's own way to the setter: the attribute's text converted straight to the setting's
    // type (as `readAs` says), without a variant in between. Empty where only the member's
    // setter serves.
    std::function<void(Dispatch&, std::string_view)> readText;
    // Writing's own way from the getter: its typed value (a text, Boolean, 16- or 32-bit whole
    // number or Single) straight into the writer under the row's attribute, without a variant or
    // a copy in between. Empty where the value goes through a variant: one of another type, one
    // written in the locale's form, or one `written` gives.
    std::function<void(const Dispatch&, xml::XmlWriter&, xml::XmlWriter::CheckedName)> writeTyped;
};

// What reading does when the container finds no element for a child.
enum class WhenMissing {
    Keep,     // the child keeps its settings
    Fail,     // the reading fails with the runtime's error 91, naming the child's class
    NotRead,  // the element is written but never read back
    ReadNone, // the child reads an empty handle (a child that empties its lists when it has no element)
};

struct KESTRIUM_API ChildRow {
    std::string property;  // the read-only property that hands the child out
    std::string element;   // compared exactly, letter case included
    // An older spelling of the element, read where the element itself is missing (never
    // written); "" where there is none.
    std::string olderElement;
    int position = 0;      // place among the container's child elements, from 1
    WhenMissing whenMissing = WhenMissing::Keep;
    std::function<std::shared_ptr<SettingsObject>(const Dispatch&)> child;
};

// An attribute of the element that is no property of the class: a flag its owner keeps beside
// the settings. It is written after the settings' attributes, and read after them on its own (one
// that is missing or does not convert leaves the field as it was), straight into its field:
// nothing is checked and the change state is left alone.
struct FieldAttributeRow {
    std::string attribute;
    ReadAs readAs = ReadAs::Text;
    std::function<Variant(const Dispatch&)> value;
    std::function<void(Dispatch&, const Variant&)> store;
};

// The list of a collection class: written after the settings and the child elements, one element
// per member in list order, and read back into the list.
struct CollectionRow {
    std::string element;  // each member's
    std::string within;   // the element that holds the members; "" when they stand in the class's own
    std::function<void(Dispatch&, const xml::Element&)> read;
    std::function<void(const Dispatch&, xml::XmlWriter&)> write;
};

// The file entry of a file-bearing setting: its Enabled and Path properties (and Append, where the
// setting has one) act on the entry of its object path in one of the style's file lists.
struct FileEntryRow {
    bool dataFiles = true;  // the data-file list; false: the report-file list
    bool append = false;    // the setting has an Append mode, which moves the entry
};

// How a container finds the elements of its children when it reads.
enum class ChildSearch {
    DocumentOrder,     // every child node in document order goes to the child of that element name
                       // (a name that occurs twice is read twice)
    FirstDirectChild,  // each child gets the first direct child element of its name
};

// Whether a child's failure ends only that child's reading or the container's.
enum class ChildErrors { Contained, Raised };

class KESTRIUM_API SettingsClass : public ClassInfo {
public:
    explicit SettingsClass(std::string name) : ClassInfo(std::move(name)) {}

    // Declares the members and rows of class C through a SettingsBuilder and seals them (defined
    // with the builder, in SettingsObject.h).
    template <class C, class Declare>
    static SettingsClass build(std::string name, Declare&& declare);

    // Every setting row, in declaration (interface) order.
    const std::vector<SettingRow>& settings() const { return settings_; }
    // Rows in the element's read or write order.
    const std::vector<SettingRow>& readOrder() const { return readOrder_; }
    const std::vector<SettingRow>& writeOrder() const { return writeOrder_; }
    // The place in readOrder() of the row that reads the attribute of that exact name, or nothing.
    std::optional<size_t> readPosition(std::string_view attribute) const;
    // The attribute names of the read order, packed for matching an element's attributes without
    // touching the rows: one key per place in readOrder(), and one more at readOrder().size() for
    // the start of an element. Each key also gives the places of the attributes that follow it in
    // the write order and in the declaration order (the orders files hold them in), kNoPosition
    // where none does; from the start key, the first of each. A reader tries these before a
    // search by name.
    static constexpr uint32_t kNoPosition = UINT32_MAX;
    struct ReadKey {
        uint32_t offset = 0;  // of the name in the block of the read order's names
        uint32_t size = 0;
        uint32_t nextWritten = kNoPosition;
        uint32_t nextDeclared = kNoPosition;
    };
    const ReadKey* readKeys() const { return readKeys_.data(); }
    // Whether the attribute at `position` of the read order has exactly that name (false at
    // kNoPosition). Names of 8 to 16 characters, most of them, are compared as their first and
    // last eight bytes.
    bool readsAttribute(uint32_t position, std::string_view name) const {
        if (position == kNoPosition) return false;
        const ReadKey& key = readKeys_[position];
        const size_t size = name.size();
        if (key.size != size) return false;
        const char* own = readNames_.data() + key.offset;
        if (size < 8 || size > 16) return std::char_traits<char>::compare(own, name.data(), size) == 0;
        auto word = [](const char* at) {
            uint64_t value;
            std::memcpy(&value, at, sizeof value);
            return value;
        };
        return word(own) == word(name.data()) && word(own + size - 8) == word(name.data() + size - 8);
    }
    // Child rows in element order.
    const std::vector<ChildRow>& children() const { return children_; }
    // The attributes that are no property, in declaration order.
    const std::vector<FieldAttributeRow>& fieldAttributes() const { return fieldAttributes_; }
    // The collection row and the file-entry row, nullptr where the class has none.
    const CollectionRow* collection() const { return collection_ ? &*collection_ : nullptr; }
    const FileEntryRow* fileEntry() const { return fileEntry_ ? &*fileEntry_ : nullptr; }
    ChildSearch childSearch() const { return childSearch_; }
    ChildErrors childErrors() const { return childErrors_; }

    // The setting row of a property (the row of its own attribute, not an older name); a name
    // that is no setting of the class is a fault of the class's code and raises std::logic_error.
    const SettingRow& setting(std::string_view name) const;
    const SettingRow* findSetting(std::string_view name) const;
    // The late-binding member of a row: reading and writing reach it without a look-up by name.
    const Member& memberOf(const SettingRow& row) const { return members()[row.member]; }

    void addSetting(SettingRow row) { settings_.push_back(std::move(row)); }
    void addChild(ChildRow row) { children_.push_back(std::move(row)); }
    void addFieldAttribute(FieldAttributeRow row) { fieldAttributes_.push_back(std::move(row)); }
    void setCollection(CollectionRow row) { collection_ = std::move(row); }
    void setFileEntry(FileEntryRow row) { fileEntry_ = row; }
    // The member moves to stand right after another in the interface order when the class is
    // sealed (a row group that declares its members together while the class's interface
    // parts them).
    void placeAfter(std::string member, std::string after) { placements_.emplace_back(std::move(member), std::move(after)); }
    void setChildSearch(ChildSearch search, ChildErrors errors) {
        childSearch_ = search;
        childErrors_ = errors;
    }

    // Places the members asked to move (a member or place that names no member raises
    // std::logic_error), orders the rows and checks the declaration: write positions and read positions are each
    // 1..n without gaps or repeats, child positions likewise, every setting name and attribute
    // (field attributes included) is used once, an older attribute names a setting of the class,
    // every setting stands in the orders its row says it does, every name the class's code gives a
    // switch step is a setting, no child element (older spellings included, which only the
    // first-direct-child search reads) is used twice or is also the collection's member element.
    // Raises std::logic_error naming the class and the slip.
    void seal(const std::vector<std::string_view>& switchSteps = {});

private:
    void placeMembers();
    void indexReadOrder();

    std::vector<SettingRow> settings_;
    std::vector<ChildRow> children_;
    std::vector<FieldAttributeRow> fieldAttributes_;
    std::optional<CollectionRow> collection_;
    std::optional<FileEntryRow> fileEntry_;
    std::vector<std::pair<std::string, std::string>> placements_;
    std::vector<SettingRow> readOrder_;
    std::vector<SettingRow> writeOrder_;
    std::vector<ReadKey> readKeys_;
    std::string readNames_;
    // Open addressing over the read order by a hash of the name: a place plus one, 0 when free.
    std::vector<uint32_t> readIndex_;
    ChildSearch childSearch_ = ChildSearch::DocumentOrder;
    ChildErrors childErrors_ = ChildErrors::Contained;
};

}  // namespace kestrium
