#include "kestrium/TitleTexts.h"

namespace kestrium {

TitleTexts::TitleTexts() : TextList("TitleTexts", "Supplementary.TitleTexts", "TITLE-TEXT", "TITLE BLOCK TEXT") {}

const ClassInfo& TitleTexts::classInfo() const {
    static const SettingsClass info = describe("TitleTexts");
    return info;
}

}  // namespace kestrium
