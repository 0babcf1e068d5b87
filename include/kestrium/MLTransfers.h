// The transfers of the material list: an ordered list of MLTransfer without keys (the TRANSFERS
// element under MATERIAL-LIST) and its TRANSFER lines of the material-list definition file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsCollection.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/MLTransfer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrium {

class KESTRIUM_API MLTransfers : public SettingsCollection<MLTransfer> {
public:
    MLTransfers();

    // GetMemberObject, AddMemberObject, Add, Remove, Count, Item; errors under
    // "Kestrium.MLTransfers", positions only (a text index is always bad).
    const ClassInfo& classInfo() const override;

    // A new entry with the record ID and new group (through their setters, so a refused value
    // raises before anything is appended), appended; marks the change state 3.
    std::shared_ptr<MLTransfer> Add(int16_t iRecordID, const std::string& strNewGroup);

    // Internal.
    // The style file holds one TRANSFER element per entry. Reading empties the list first (a
    // change when it held entries); no element leaves the list empty and raises the runtime's
    // object error.
    // An empty line after the pairs "TRANSFER" / "record new-group SKEY" of the entries, so the
    // file always has at least that one line.
    void ExportMLD(ExportLines& lines) const override;

private:
};

}  // namespace kestrium
