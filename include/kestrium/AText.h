// One alternative text of a style: a text number of the generator (negative) and the wording the
// style uses instead of the generator's default.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrium {

class KESTRIUM_API AText : public SettingsObject {
public:
    AText();

    // AlternateText, VORTANTextID, DefaultText (read-only).
    const ClassInfo& classInfo() const override;

    const std::string& AlternateText() const { return alternateText_; }
    int16_t VORTANTextID() const { return number_; }
    // The catalogue's default wording for the stored number; "" when it has none.
    std::string DefaultText() const;

    // Internal: the default wording of a text number, nothing when the catalogue has no row for it.
    static std::optional<std::string> defaultTextOf(int16_t number);

private:
    void setNumber(const int16_t& value);

    std::string alternateText_;
    int16_t number_ = 0;
};

}  // namespace kestrium
