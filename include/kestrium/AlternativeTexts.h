// The alternative texts of a style (the ALTERNATIVE-TEXTS section): the generator's fixed texts,
// each known by a negative text number, replaced by the style's own wording. An ordered list of
// AText without keys; several texts may carry the same number. It gives the lines of the .alt file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsCollection.h"
#include "kestrium/AText.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class ExportLines;

class KESTRIUM_API AlternativeTexts : public SettingsCollection<AText> {
public:
    AlternativeTexts();

    // GetVORTANDefault, GetMemberObject, AddMemberObject, Add, Remove, Count, Item.
    const ClassInfo& classInfo() const override;

    // The default wording of a text number, "" when the catalogue has none. A question: it leaves
    // the change state alone.
    std::string GetVORTANDefault(int16_t number) const;
    // A new text appended with that number and wording; 22061 when the catalogue does not know the
    // number, whatever the validation switch says. Add and AddMemberObject refuse a text beyond
    // what the .alt file holds (995) with the runtime's subscript error (9), naming the limit.
    std::shared_ptr<AText> Add(int16_t number, const std::string& text);

    // Internal.
    // The style file holds one ATEXT element per text; an entry without its number or its text,
    // or with a number that does not convert, is passed over when read and the others are kept,
    // also beyond the limit.
    // The header and one line per text, highest number first (list order among equal numbers);
    // nothing for an empty list. Any failure is raised as 22064; a list the file cannot hold, or a
    // text number the generator cannot have, is named in its detail before any line is stored.
    void ExportATexts(ExportLines& lines) const;

private:
};

}  // namespace kestrium
