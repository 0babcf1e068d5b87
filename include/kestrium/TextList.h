// What the title texts and the instrument SKEYs share: an ordered list of members that carry one
// text each, without keys, the collection members a host and the importer use, the list element of
// the style file, and the generator file made of a title, its underline, an empty line and one
// line per member.
//
// Add refuses a text that is in the list already (compared exactly) and answers with no member.
// Removing a member marks the style changed, so the generator's file is written again. The file's
// line buffer fixes how many members it holds (its capacity less the title's three lines): Add
// and AddMemberObject refuse a member beyond that with the runtime's subscript error (9) naming the
// limit, and the export refuses a list (read from a style file) that passes it, before any line.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/ExportLines.h"
#include "kestrium/settings/SettingsList.h"
#include "kestrium/settings/SettingsObject.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrium {

template <class M>
class KESTRIUM_API TextList : public SettingsObject {
public:
    std::shared_ptr<M> GetMemberObject() const { return list_.GetMemberObject(); }
    AddMemberReturn AddMemberObject(const std::shared_ptr<M>& member) { return list_.AddMemberObject(member); }
    std::shared_ptr<M> Add(const std::string& text);
    std::shared_ptr<M> Item(const Variant& varIndex) const { return list_.Item(varIndex); }
    int32_t Count() const { return list_.Count(); }
    void Remove(const Variant& varIndex) { list_.Remove(varIndex); }
    std::vector<std::shared_ptr<M>> NewEnum() const { return list_.NewEnum(); }

    // Internal.
    // Refills the list from the member elements, each read on its own: a member element without
    // its text gives a member with an empty text, so the lines after it keep their places.
    void ReadXML(const xml::Element& element) override;
    void WriteXML(xml::Element& element) const override;

protected:
    // `capacity` is the line buffer of the file (`file`: "the .tib file"); `members` names the
    // members in the plural.
    TextList(const char* className, std::string objectPath, const char* memberElement, const char* title,
             int16_t capacity, const char* file, const char* members)
        : SettingsObject(std::move(objectPath)),
          list_(CollectionPolicy{.className = className,
                                 .limit = {.most = static_cast<size_t>(capacity - kTitleLines),
                                           .what = members,
                                           .holder = file}}),
          memberElement_(memberElement),
          title_(title),
          members_(members) {}

    static SettingsClass describe(std::string className) {
        return SettingsClass::build<TextList>(std::move(className),
                                              [](auto& c) { c.collection(&TextList::list_, &TextList::Add); });
    }

    // The file's lines after the cursor; nothing at all for an empty list.
    void exportLines(ExportLines& lines) const;

private:
    // The title, its underline and an empty line.
    static constexpr int16_t kTitleLines = 3;

    SettingsList<M> list_;
    const char* memberElement_;
    const char* title_;
    const char* members_;
};

template <class M>
std::shared_ptr<M> TextList<M>::Add(const std::string& text) {
    for (const auto& entry : list_)
        if (entry.value->text() == text) return nullptr;
    list_.requireRoom();
    auto member = list_.GetMemberObject();
    member->setProperty(M::kTextProperty, Variant(text));
    list_.add(member);
    return member;
}

template <class M>
void TextList<M>::ReadXML(const xml::Element& element) {
    list_.clear();
    for (const xml::Element& child : element.children()) {
        if (child.name() != memberElement_) continue;
        auto member = list_.GetMemberObject();
        member->ReadXML(child);
        list_.add(member);
    }
}

template <class M>
void TextList<M>::WriteXML(xml::Element& element) const {
    for (const auto& entry : list_) {
        xml::Element child = element.appendChild(memberElement_);
        entry.value->WriteXML(child);
    }
}

}  // namespace kestrium
