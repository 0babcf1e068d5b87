// A settings object that is a collection of members of one class: it holds the one settings list,
// and offers C++ callers the collection's members typed. The host and the importer reach the same
// members by name through the class's collection row (`c.collection(&Class::list_, ...)`).
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsList.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/AddMemberReturn.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

template <class M>
class KESTRIUM_API SettingsCollection : public SettingsObject {
public:
    using MemberRef = std::shared_ptr<M>;

    MemberRef GetMemberObject() const { return list_.GetMemberObject(); }
    AddMemberReturn AddMemberObject(const MemberRef& member) { return list_.AddMemberObject(member); }
    MemberRef Item(const Variant& index) const { return list_.Item(index); }
    void Remove(const Variant& index) { list_.Remove(index); }
    int32_t Count() const { return list_.Count(); }
    std::vector<MemberRef> NewEnum() const { return list_.NewEnum(); }

protected:
    // `make` builds what GetMemberObject hands out (see SettingsList).
    SettingsCollection(std::string objectPath, CollectionPolicy policy, std::function<MemberRef()> make = {})
        : SettingsObject(std::move(objectPath)), list_(policy, std::move(make)) {}

    SettingsList<M> list_;
};

}  // namespace kestrium
