/*
 * Checks the declared tables of a settings class and turns them into the orders and the index used
 * for reading and writing. seal drives this: it places the members, ties each row to its member,
 * refuses contradictory declarations, then sorts the rows and builds the hash index over the
 * attribute names. readPosition works from that index and finds nothing before it is built, while
 * findSetting searches the declared rows directly. A wrong declaration ends in slip, which throws
 * std::logic_error with the class name.
 */
#include "kestrium/settings/SettingsClass.h"

#include "kestrium/platform/Text.h"

#include <algorithm>
#include <bit>
#include <set>
#include <stdexcept>

namespace kestrium {
namespace {

std::string label(const SettingRow& row) { return row.attribute; }
std::string label(const ChildRow& row) { return row.element; }

// FNV-1a: names are short, and the index is small.
size_t nameHash(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

[[noreturn]] void slip(const std::string& className, const std::string& what) {
    throw std::logic_error("Settings class " + className + ": " + what);
}

// The positions taken by the rows must be exactly 1..n; returns the rows in that order.
template <class Row, class Position>
std::vector<Row> ordered(const std::vector<Row>& rows, Position position, const std::string& className,
                                const char* order) {
    std::vector<const Row*> result;
    // Position 0 means that the row has no place in this order, so it is left out.
    for (const auto& row : rows)
        if (position(row) != 0) result.push_back(&row);
    std::stable_sort(result.begin(), result.end(),
                     [&](const Row* a, const Row* b) { return position(*a) < position(*b); });
    for (size_t i = 0; i < result.size(); ++i) {
        const int wanted = static_cast<int>(i + 1);
        if (position(*result[i]) == wanted) continue;
        // Positions 1, 2, 2 fail at the third row, which equals its neighbour: 2 is taken twice.
        // Positions 1, 3 fail at the second row, where 2 was wanted: 2 is missing.
        const bool repeated = i > 0 && position(*result[i]) == position(*result[i - 1]);
        slip(className, std::string(order) + " position " + std::to_string(repeated ? position(*result[i]) : wanted) +
                            (repeated ? " is taken twice" : " is missing") + " (at " + label(*result[i]) +
                            ")");
    }
    std::vector<Row> copies;
    for (const Row* row : result) copies.push_back(*row);
    return copies;
}

}  // namespace

// The attribute names in one block and an index of twice their number of slots, so that a search
// by name touches a few words instead of the rows.
void SettingsClass::indexReadOrder() {
    // One key more than there are rows: the extra one at the end is the head of the chains that
    // seal links.
    readKeys_.assign(readOrder_.size() + 1, ReadKey{});
    readNames_.clear();
    for (size_t position = 0; position < readOrder_.size(); ++position) {
        const std::string& attribute = readOrder_[position].attribute;
        readKeys_[position].offset = static_cast<uint32_t>(readNames_.size());
        readKeys_[position].size = static_cast<uint32_t>(attribute.size());
        readNames_ += attribute;
    }
    // A power of two lets a mask replace the modulo: 5 rows need 10 slots and get 16. At least
    // half the slots stay free, which is what ends a search for an unknown name.
    readIndex_.assign(std::bit_ceil(std::max<size_t>(2 * readOrder_.size(), 1)), 0);
    for (size_t position = 0; position < readOrder_.size(); ++position) {
        if (readPosition(readOrder_[position].attribute)) continue;  // the first of a name counts
        size_t slot = nameHash(readOrder_[position].attribute) & (readIndex_.size() - 1);
        while (readIndex_[slot] != 0) slot = (slot + 1) & (readIndex_.size() - 1);
        // Stored plus one, because 0 marks a free slot.
        readIndex_[slot] = static_cast<uint32_t>(position + 1);
    }
}

// Probes from the hashed slot onwards, wrapping at the end, until the name matches or a free slot
// shows that it is absent. indexReadOrder relies on this while the index is still being filled.
std::optional<size_t> SettingsClass::readPosition(std::string_view attribute) const {
    if (readIndex_.empty()) return std::nullopt;
    const size_t mask = readIndex_.size() - 1;
    for (size_t slot = nameHash(attribute) & mask; readIndex_[slot] != 0; slot = (slot + 1) & mask) {
        const uint32_t position = readIndex_[slot] - 1;
        if (readsAttribute(position, attribute)) return position;
    }
    return std::nullopt;
}

// Older rows are passed over, so a name shared by a current and an older attribute gives the
// current row.
const SettingRow* SettingsClass::findSetting(std::string_view name) const {
    for (const auto& row : settings_)
        if (!row.older && text::iequals(row.name, name)) return &row;
    return nullptr;
}

const SettingRow& SettingsClass::setting(std::string_view name) const {
    const SettingRow* row = findSetting(name);
    if (!row) slip(this->name(), "no setting named \"" + std::string(name) + "\"");
    return *row;
}

// Reorders the declared members: with A, B, C and C placed after A the result is A, C, B.
// Placements apply in turn, each to the order left by the one before.
void SettingsClass::placeMembers() {
    if (placements_.empty()) return;
    std::vector<Member> members = this->members();
    auto named = [&](const std::string& wanted) {
        const auto found = std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.name == wanted; });
        if (found == members.end()) slip(name(), "member \"" + wanted + "\" is placed, or placed after, but not declared");
        return found;
    };
    for (const auto& [member, after] : placements_) {
        const auto from = named(member);
        Member moved = std::move(*from);
        members.erase(from);
        // The target is looked up after the erase, which invalidates earlier iterators. A member
        // placed after itself is therefore not found and ends in slip.
        members.insert(named(after) + 1, std::move(moved));
    }
    placements_.clear();
    // Only the ClassInfo base is replaced, by an empty one of the same name; the setting and child
    // rows stay as they are.
    static_cast<ClassInfo&>(*this) = ClassInfo(name());
    for (Member& member : members) add(std::move(member));
}

void SettingsClass::seal(const std::vector<std::string_view>& switchSteps) {
    // Comes first because the rows below store indexes into the member list, which a later move
    // would make wrong.
    placeMembers();
    std::set<std::string> attributes;
    for (auto& row : settings_) {
        const Member* member = find(row.name);
        if (!member) slip(name(), "\"" + row.attribute + "\" is read into \"" + row.name + "\", which is no setting");
        row.member = static_cast<size_t>(member - members().data());
        // Compared in upper case, so two attributes that differ only in case count as one.
        if (!attributes.insert(text::upper(row.attribute)).second)
            slip(name(), "attribute \"" + row.attribute + "\" is declared twice");
    }
    // Field attributes go into the same set as the rows, so the two kinds cannot claim one name.
    for (const auto& field : fieldAttributes_) {
        if (!attributes.insert(text::upper(field.attribute)).second)
            slip(name(), "attribute \"" + field.attribute + "\" is declared twice");
        if (!xml::isValidName(field.attribute)) slip(name(), "attribute \"" + field.attribute + "\" is no XML name");
    }
    for (const auto& row : settings_) {
        // Older rows need not match an inElement kind; the check on the write order further down
        // refuses those that are written.
        if (row.older) continue;
        const bool read = row.read != 0;
        const bool written = row.write != 0;
        const char* wrong = nullptr;
        switch (row.inElement) {
        case InElement::ReadAndWritten:
            // A row with read 3 and write 0 is told that it has a read position and no write
            // position. One-sided rows have to say so through inElement, which makes a forgotten
            // position show up here.
            if (!read || !written) wrong = written ? "has a write position and no read position" : read ? "has a read position and no write position" : "stands in neither order";
            break;
        case InElement::ReadOnly:
            if (!read || written) wrong = "is declared read-only";
            break;
        case InElement::WrittenOnly:
            if (read || !written) wrong = "is declared written-only";
            break;
        case InElement::NoAttribute:
            if (read || written) wrong = "is declared without an attribute";
            break;
        }
        if (wrong) {
            const bool declared = row.inElement != InElement::ReadAndWritten;
            slip(name(), "setting \"" + row.name + "\" " + wrong +
                             (declared ? " but stands in the orders otherwise" : " and does not say so"));
        }
    }
    for (std::string_view step : switchSteps)
        if (!findSetting(step)) slip(name(), "switch step \"" + std::string(step) + "\" names no setting");
    std::set<std::string> memberNames;
    for (const auto& member : members())
        if (!memberNames.insert(text::upper(member.name)).second) slip(name(), "member \"" + member.name + "\" is declared twice");
    // Element names are compared as they stand, unlike attributes and members.
    std::set<std::string> elements;
    for (const auto& child : children_)
        if (!elements.insert(child.element).second) slip(name(), "element \"" + child.element + "\" is declared twice");
    // A second pass, so that an older name is held against the current names of all children,
    // whatever their order.
    for (const auto& child : children_) {
        if (child.olderElement.empty()) continue;
        if (childSearch_ != ChildSearch::FirstDirectChild)
            slip(name(), "older element \"" + child.olderElement + "\" needs the first-direct-child search");
        if (!elements.insert(child.olderElement).second)
            slip(name(), "element \"" + child.olderElement + "\" is declared twice");
    }
    if (collection_) {
        if (collection_->element.empty()) slip(name(), "the collection has no member element");
        // The outermost element of the collection stands beside the child elements, so that is the
        // one that must differ from them: the wrapper if there is one, else the member element.
        const std::string& outer = collection_->within.empty() ? collection_->element : collection_->within;
        if (elements.count(outer)) slip(name(), "element \"" + outer + "\" is declared twice");
    }

    // The orders hold copies of the rows, so the member indexes have to be set by now. The index
    // is built from the read order and must follow it.
    readOrder_ = ordered(settings_, [](const SettingRow& r) { return r.read; }, name(), "read");
    indexReadOrder();
    writeOrder_ = ordered(settings_, [](const SettingRow& r) { return r.write; }, name(), "write");
    // What is written is checked here once, so that a save need not check each name it writes.
    for (const auto& row : writeOrder_) {
        if (row.older) slip(name(), "older attribute \"" + row.attribute + "\" is written");
        if (!xml::isValidName(row.attribute)) slip(name(), "attribute \"" + row.attribute + "\" is no XML name");
    }
    for (const auto& child : children_)
        if (!xml::isValidName(child.element)) slip(name(), "element \"" + child.element + "\" is no XML name");
    if (collection_)
        for (const std::string& element : {collection_->element, collection_->within})
            if (!element.empty() && !xml::isValidName(element))
                slip(name(), "element \"" + element + "\" is no XML name");
    // Threads a chain through readKeys_, starting at the extra last key. With read order A, B, C
    // and write order C, A, the last key leads to C and the key of C to A. Attributes that are not
    // read are skipped.
    auto link = [this](const std::vector<SettingRow>& order, uint32_t ReadKey::*next) {
        size_t previous = readOrder_.size();
        for (const auto& row : order) {
            const auto position = readPosition(row.attribute);
            if (!position) continue;
            readKeys_[previous].*next = static_cast<uint32_t>(*position);
            previous = *position;
        }
    };
    link(writeOrder_, &ReadKey::nextWritten);
    link(settings_, &ReadKey::nextDeclared);
    auto childOrder = ordered(children_, [](const ChildRow& r) { return r.position; }, name(), "child element");
    // ordered drops rows at position 0, so a shorter result means that a child was declared
    // without one.
    if (childOrder.size() != children_.size()) slip(name(), "a child element has no position");
    children_ = std::move(childOrder);
}

}  // namespace kestrium
