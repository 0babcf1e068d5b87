/*
 * Keeps the list of material transfers, reads and writes it as TRANSFER elements and exports it as
 * pairs of text lines. Adding, reading and exporting work on the same list, and its order is the
 * order in the file and in the export.
 */
#include "kestrium/MLTransfers.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/platform/Text.h"

namespace kestrium {

MLTransfers::MLTransfers()
    : SettingsCollection("MaterialList.Transfers", CollectionPolicy{.className = "MLTransfers"}) {}

const ClassInfo& MLTransfers::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLTransfers>(
        "MLTransfers", [](auto& c) { c.collection(&MLTransfers::list_, &MLTransfers::Add); });
    return info;
}

// The transfer is initialised before it joins the list, so an exception from Init leaves the list
// as it was.
std::shared_ptr<MLTransfer> MLTransfers::Add(int16_t iRecordID, const std::string& strNewGroup) {
    auto transfer = std::make_shared<MLTransfer>();
    transfer->Init(iRecordID, strNewGroup);
    return list_.append(transfer);
}

void MLTransfers::ReadXML(const xml::Element& element) {
    // Reading replaces the old entries. They are cleared before the element is tested, so a
    // missing element raises with the list already empty and the change marked.
    if (!list_.empty()) {
        list_.clear();
        markChanged();
    }
    if (!element) raiseRuntime(RuntimeError::ObjectNotSet, TypeName());
    for (const xml::Element& child : element.children("TRANSFER")) {
        // An entry is added after it has been read: if one fails, it stays out, while those read
        // before it remain.
        auto transfer = std::make_shared<MLTransfer>();
        transfer->ReadXML(child);
        list_.add(transfer);
    }
}

void MLTransfers::WriteXML(xml::Element& element) const {
    for (const auto& entry : list_) {
        xml::Element child = element.appendChild("TRANSFER");
        entry.value->WriteXML(child);
    }
}

void MLTransfers::ExportMLD(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    // Two lines per transfer and one for the advance ahead of them: three transfers need 7 lines.
    // An empty list still takes the advance.
    lines.requireRoom({.members = static_cast<int64_t>(list_.size()), .what = "material transfers", .each = 2, .before = 1});
    lines.advance();
    for (const auto& entry : list_) {
        const MLTransfer& transfer = *entry.value;
        lines.storeThenAdvance("TRANSFER");
        lines.storeThenAdvance(text::formatInteger(transfer.RecordID()) + " " + transfer.NewGroup() + " " + transfer.SKEY());
    }
}

}  // namespace kestrium
