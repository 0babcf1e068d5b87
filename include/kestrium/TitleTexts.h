// The title-block texts of a style (the TITLE-TEXTS element of the supplementary section, one
// TITLE-TEXT element per text) and the source of the generator's .tib file: "TITLE BLOCK TEXT", its
// underline, an empty line and the texts in list order. An empty list writes no line, so no file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/TitleText.h"
#include "kestrium/TextList.h"

namespace kestrium {

class KESTRIUM_API TitleTexts : public TextList<TitleText> {
public:
    TitleTexts();

    const ClassInfo& classInfo() const override;

    // Internal.
    void ExportTIB(ExportLines& lines) const override { exportLines(lines); }
};

}  // namespace kestrium
