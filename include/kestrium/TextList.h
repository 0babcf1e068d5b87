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
#include "kestrium/settings/SettingsCollection.h"

#include <memory>
#include <string>

namespace kestrium {

template <class M>
class KESTRIUM_API TextList : public SettingsCollection<M> {
public:
    // The collection's members (GetMemberObject, AddMemberObject, Remove, Count, Item) are those of
    // every settings collection.
    std::shared_ptr<M> Add(const std::string& text);

protected:
    // `capacity` is the line buffer of the file (`file`: "the .tib file"); `members` names the
    // members in the plural.
    TextList(const char* className, std::string objectPath, const char* title, int16_t capacity, const char* file,
             const char* members)
        : SettingsCollection<M>(std::move(objectPath),
                                CollectionPolicy{.className = className,
                                                 .limit = {.most = static_cast<size_t>(capacity - kTitleLines),
                                                           .what = members,
                                                           .holder = file}}),
          title_(title),
          members_(members) {}

    // The style file holds one `memberElement` per member, each read on its own: a member element
    // without its text gives a member with an empty text, so the lines after it keep their places.
    static SettingsClass describe(std::string className, const char* memberElement) {
        return SettingsClass::build<TextList>(std::move(className), [memberElement](auto& c) {
            c.collection(&TextList::list_, {.element = memberElement, .memberErrorsRaise = true}, &TextList::Add);
        });
    }

    // The file's lines after the cursor; nothing at all for an empty list.
    void exportLines(ExportLines& lines) const;

private:
    // The title, its underline and an empty line.
    static constexpr int16_t kTitleLines = 3;

    const char* title_;
    const char* members_;
};

template <class M>
std::shared_ptr<M> TextList<M>::Add(const std::string& text) {
    for (const auto& entry : this->list_)
        if (entry.value->text() == text) return nullptr;
    this->list_.requireRoom();
    auto member = this->list_.GetMemberObject();
    member->setProperty(M::kTextProperty, Variant(text));
    this->list_.add(member);
    return member;
}

}  // namespace kestrium
