/*
 * Registers the three values of one material transfer and lets a caller fill in the record and
 * group in one step. Init sets them by name, so its strings must match the names registered in
 * classInfo; SKEY is left as it was.
 */
#include "kestrium/MLTransfer.h"

namespace kestrium {

MLTransfer::MLTransfer() : SettingsObject("MaterialList.Transfers.MLTransfer") {}

const ClassInfo& MLTransfer::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLTransfer>("MLTransfer", [](auto& c) {
        c.setting("NewGroup", &MLTransfer::newGroup_, {.write = 2});
        c.setting("RecordID", &MLTransfer::recordID_, {.write = 1});
        c.setting("SKEY", &MLTransfer::skey_, {.write = 3});
    });
    return info;
}

void MLTransfer::Init(int16_t iRecordID, const std::string& strNewGroup) {
    set("RecordID", iRecordID);
    set("NewGroup", strNewGroup);
}

}  // namespace kestrium
