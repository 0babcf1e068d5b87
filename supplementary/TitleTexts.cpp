#include "kestrium/TitleTexts.h"

namespace kestrium {

TitleTexts::TitleTexts() : TextList("TitleTexts", "Supplementary.TitleTexts", "TITLE-TEXT", "TITLE BLOCK TEXT",
                 ExportLines::kTitleBlockCapacity, "the .tib file", "title texts") {}

const ClassInfo& TitleTexts::classInfo() const {
    static const SettingsClass info = describe("TitleTexts");
    return info;
}

}  // namespace kestrium
