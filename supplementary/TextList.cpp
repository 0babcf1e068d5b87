#include "kestrium/TextList.h"

#include "catalogue/Globals.h"
#include "kestrium/InstrumentSKEY.h"
#include "kestrium/TitleText.h"

namespace kestrium {

// The export is compiled here, for the lists there are, because it sets the export context.
template <class M>
void TextList<M>::exportLines(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    if (this->list_.empty()) return;
    lines.requireRoom({.members = static_cast<int64_t>(this->list_.size()), .what = members_, .before = kTitleLines});
    const std::string title = title_;
    lines.append(title);
    lines.append(std::string(title.size(), '-'));
    lines.append("");
    for (const auto& entry : this->list_) lines.append(entry.value->text());
}

template void TextList<TitleText>::exportLines(ExportLines& lines) const;
template void TextList<InstrumentSKEY>::exportLines(ExportLines& lines) const;

}  // namespace kestrium
