// The one settings collection: an ordered list of settings objects of one class, optionally keyed,
// with the members every collection of a style offers its host and the importer (GetMemberObject,
// AddMemberObject, Remove, Count, Item, enumeration). A collection class holds one as a field and
// declares it with its collection row, `c.collection(&Class::field_, {.element = ...})` (and its
// own Add, whose arguments differ from class to class, through `append`).
//
// The policy says what differs between the collections: the class whose "Kestrium." source their
// errors carry, what a bad index does, and which calls mark the change state.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/AddMemberReturn.h"
#include "kestrium/platform/CollectionIndex.h"
#include "kestrium/platform/KeyedList.h"
#include "kestrium/platform/Text.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

// What Item or Remove do with an index that names no member.
enum class BadIndex {
    Raise,     // the collection's message: 22031 for Item, 22030 for Remove
    NoMember,  // Item gives no member, Remove does nothing
    Runtime,   // the list's own runtime error (9 for a position, 5 for a key)
};

// The most members a list takes from its host and the importer where the file it is written to
// (or the system) holds no more. Reading a style file takes every member it finds, so a file that
// holds more is never cut short; its export then names the limit.
struct KESTRIUM_API MemberLimit {
    size_t most = 0;           // 0: no limit
    const char* what = "";     // the members, in the plural ("title texts")
    const char* holder = "";   // what holds at most `most` of them ("the file")
    int message = 0;           // the refusal's message; 0: the runtime's subscript error (9)
};

struct KESTRIUM_API CollectionPolicy {
    const char* className = "";  // the source of the collection's errors is "Kestrium." and this
    BadIndex badItem = BadIndex::Raise;
    BadIndex badRemove = BadIndex::Raise;
    bool removeMarksChanged = true;
    bool addMemberMarksChanged = false;  // whether AddMemberObject marks the change state 3
    bool keyed = false;                  // Item and Remove also take a text key
    MemberLimit limit{};
};

template <class M>
class KESTRIUM_API SettingsList {
public:
    using Member = std::shared_ptr<M>;

    // `make` builds what GetMemberObject hands out (a member set up as the collection's own, with
    // its object path and map); by default a new member as its class makes it.
    explicit SettingsList(CollectionPolicy policy, std::function<Member()> make = {})
        : policy_(policy), make_(std::move(make)) {}

    const CollectionPolicy& policy() const { return policy_; }
    int32_t Count() const { return static_cast<int32_t>(list_.count()); }
    size_t size() const { return list_.count(); }
    bool empty() const { return list_.empty(); }

    // A new member that is not in the list.
    Member GetMemberObject() const { return make_ ? make_() : std::make_shared<M>(); }
    // A collection whose AddMemberObject lists a copy made by its own Add (so that the member is
    // checked and derived again) gives that copying here; its errors get the collection's source.
    void setCopier(std::function<void(const Member&)> copy) { copy_ = std::move(copy); }

    // Appends the member as it is (no validation, no object path), or the copier's copy. A
    // conflict (22032) is answered with cmAddConflict; any other error is raised again with its
    // own number and text under the collection's source.
    AddMemberReturn AddMemberObject(const Member& member, std::string_view key = {}) {
        if (!member) raiseRuntime(RuntimeError::ObjectNotSet);
        try {
            requireRoom();
            if (copy_)
                copy_(member);
            else
                list_.add(member, key);
        } catch (const ComError& error) {
            if (error.number() == messageErrorNumber(22032)) return cmAddConflict;
            throw ComError(error.number(), messageSource(policy_.className), error.description());
        }
        if (policy_.addMemberMarksChanged) SettingsObject::markChanged();
        return cmAddOK;
    }

    Member Item(const Variant& index) const {
        if (auto position = positionOf(index)) return list_.item(position);
        switch (policy_.badItem) {
        case BadIndex::Raise: raiseMessage(22031, policy_.className);
        case BadIndex::NoMember: return nullptr;
        case BadIndex::Runtime: break;
        }
        return index.isString() ? list_.item(index.toString()) : list_.item(static_cast<size_t>(index.toLong()));
    }

    void Remove(const Variant& index) {
        const size_t position = positionOf(index);
        if (position == 0) {
            switch (policy_.badRemove) {
            case BadIndex::Raise: raiseMessage(22030, policy_.className);
            case BadIndex::NoMember: return;
            case BadIndex::Runtime:
                if (index.isString())
                    list_.remove(index.toString());
                else
                    list_.remove(static_cast<size_t>(index.toLong()));
                return;
            }
        }
        list_.remove(position);
        if (policy_.removeMarksChanged) SettingsObject::markChanged();
    }

    std::vector<Member> NewEnum() const { return membersOf(list_); }

    // Refuses one more member when the list holds as many as its limit allows, naming the limit.
    void requireRoom() const {
        const MemberLimit& limit = policy_.limit;
        if (limit.most == 0 || list_.count() < limit.most) return;
        const std::string detail = text::formatCount(static_cast<int64_t>(list_.count())) + " " + limit.what +
                                   " already; " + limit.holder + " holds at most " +
                                   text::formatCount(static_cast<int64_t>(limit.most));
        if (limit.message != 0) raiseMessage(limit.message, policy_.className, detail);
        throw ComError(static_cast<int32_t>(RuntimeError::SubscriptOutOfRange), messageSource(policy_.className),
                       std::string(runtimeErrorText(RuntimeError::SubscriptOutOfRange)) + ": " + detail);
    }

    // Internal: what a class's own Add does after building the member (within the limit); marks
    // the change state 3.
    const Member& append(Member member, std::string_view key = {}) {
        requireRoom();
        list_.add(std::move(member), key);
        SettingsObject::markChanged();
        return list_.item(list_.count());
    }
    // Internal: the collection row's reading (see CollectionOptions): empties the list, then one
    // member per member element, in document order, each read by the member. Members are appended
    // as read unless the row lists them through AddMemberObject; a list with a member limit must
    // append them, so that no member of a file is lost.
    void readFrom(const xml::Element& element, const CollectionOptions& options) {
        if (!list_.empty()) {
            list_.clear();
            if (options.emptyingMarksChanged) SettingsObject::markChanged();
        }
        if (!element) {
            if (options.needsElement) raiseRuntime(RuntimeError::ObjectNotSet, policy_.className);
            return;
        }
        const xml::Element holder = options.within ? element.child(options.within) : element;
        if (!holder) return;
        for (xml::Element child = holder.child(options.element); child; child = child.nextSibling(options.element)) {
            auto readOne = [&] {
                Member member = GetMemberObject();
                if (options.members == MemberReading::Whole)
                    member->readWhole(child);
                else
                    member->ReadXML(child);
                if (options.listedAsAdded)
                    AddMemberObject(member);
                else
                    list_.add(member);
            };
            if (options.memberErrorsRaise)
                readOne();
            else
                tryStep(readOne);
        }
    }
    // Internal: one member element per member, in order, each written by the member (within the
    // element that holds them, where the row has one).
    void writeTo(xml::XmlWriter& out, const CollectionOptions& options) const {
        // The class checked both names as it was built.
        if (options.within) out.startElement(xml::XmlWriter::CheckedName{options.within});
        for (const auto& entry : list_) {
            out.startElement(xml::XmlWriter::CheckedName{options.element});
            entry.value->writeXml(out);
            out.endElement();
        }
        if (options.within) out.endElement();
    }

    // Internal: appends or empties without touching the change state (reading a style).
    void add(Member member, std::string_view key = {}) { list_.add(std::move(member), key); }
    void clear() { list_.clear(); }
    // Positions from 1.
    const Member& at(size_t position) const { return list_.item(position); }
    void removeAt(size_t position) { list_.remove(position); }

    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }
    const KeyedList<Member>& list() const { return list_; }

private:
    // The position an index names, 0 when it names no member.
    size_t positionOf(const Variant& index) const {
        if (policy_.keyed && index.isString()) return list_.positionOf(index.toString());
        return validPosition(index, list_.count()).value_or(0);
    }

    CollectionPolicy policy_;
    std::function<Member()> make_;
    KeyedList<Member> list_;
    std::function<void(const Member&)> copy_;
};

}  // namespace kestrium
