// One transfer of the material list: material of a record ID moved to a new group under an SKEY
// (a TRANSFER element of the TRANSFERS list). Every setter follows the common rule.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <string>

namespace kestrium {

class KESTRIUM_API MLTransfer : public SettingsObject {
public:
    MLTransfer();

    // NewGroup, RecordID and SKEY as rows; reading takes each attribute on its own, so an entry is
    // made from any TRANSFER element, also one without attributes.
    const ClassInfo& classInfo() const override;

    // Typed access for the list's export.
    const std::string& NewGroup() const { return newGroup_; }
    int16_t RecordID() const { return recordID_; }
    const std::string& SKEY() const { return skey_; }

    // Internal: RecordID, then NewGroup, through their validating setters.
    void Init(int16_t iRecordID, const std::string& strNewGroup);

private:
    std::string newGroup_;
    int16_t recordID_ = 0;
    std::string skey_;
};

}  // namespace kestrium
