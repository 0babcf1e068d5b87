/*
 * Sets up the text list titled "TITLE BLOCK TEXT", with the title block's own capacity and
 * TITLE-TEXT passed for its members.
 */
#include "kestrium/TitleTexts.h"

namespace kestrium {

TitleTexts::TitleTexts() : TextList("TitleTexts", "Supplementary.TitleTexts", "TITLE BLOCK TEXT",
                 ExportLines::kTitleBlockCapacity, "the .tib file", "title texts") {}

const ClassInfo& TitleTexts::classInfo() const {
    static const SettingsClass info = describe("TitleTexts", "TITLE-TEXT");
    return info;
}

}  // namespace kestrium
