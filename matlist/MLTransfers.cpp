#include "kestrium/MLTransfers.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/platform/Text.h"

namespace kestrium {

MLTransfers::MLTransfers()
    : SettingsCollection("MaterialList.Transfers", CollectionPolicy{.className = "MLTransfers"}) {}

const ClassInfo& MLTransfers::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLTransfers>(
        "MLTransfers", [](auto& c) { c.collection(&MLTransfers::list_,
                                    {.element = "TRANSFER",
                                     .emptyingMarksChanged = true,
                                     .needsElement = true,
                                     .memberErrorsRaise = true},
                                    &MLTransfers::Add); });
    return info;
}

std::shared_ptr<MLTransfer> MLTransfers::Add(int16_t iRecordID, const std::string& strNewGroup) {
    auto transfer = std::make_shared<MLTransfer>();
    transfer->Init(iRecordID, strNewGroup);
    return list_.append(transfer);
}

void MLTransfers::ExportMLD(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    lines.requireRoom({.members = static_cast<int64_t>(list_.size()), .what = "material transfers", .each = 2, .before = 1});
    lines.advance();
    for (const auto& entry : list_) {
        const MLTransfer& transfer = *entry.value;
        lines.storeThenAdvance("TRANSFER");
        lines.storeThenAdvance(text::formatInteger(transfer.RecordID()) + " " + transfer.NewGroup() + " " + transfer.SKEY());
    }
}

}  // namespace kestrium
