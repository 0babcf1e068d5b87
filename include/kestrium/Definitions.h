// The drawing definitions of a style (the DEFINITIONS element of the DRAWING section): an ordered
// list without keys. Each class must be listed in the catalogue's DefinitionList, which also gives
// the kind the definition is exported by. The list writes the ISOMETRIC-DEFINITION block that
// opens the drawing definition file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsCollection.h"
#include "kestrium/Definition.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrium {

class KESTRIUM_API Definitions : public SettingsCollection<Definition> {
public:
    Definitions();

    const ClassInfo& classInfo() const override;

    // The collection's members (GetMemberObject, AddMemberObject, Remove, Count, Item): positions
    // 1..Count only, 22031 and 22030 otherwise. Adding and removing both mark the change state 3.
    // AddMemberObject lists a new definition that Add builds from the given one's properties.
    //
    // A new definition; the class must be listed in DefinitionList whatever the validation switch
    // (22081), and its kind is the list's, except that "SPECIAL-STATUS" without bores is "Dotted"
    // and with bores "VariableBore". Note that the upper bore comes before the lower one.
    std::shared_ptr<Definition> Add(float nDScale, int16_t nLayer, float nThicknessActual, float nThicknessLogical,
                                    float nUpperBore, float nLowerBore, const std::string& nAppliesTo,
                                    int16_t nColour, const std::string& nCategory);

    // Internal.
    // The style file holds one DEFINITION element per definition, each read back through
    // AddMemberObject; one that is missing an attribute, holds a value that does not convert or
    // names an unlisted class is left out, and the others are read.
    // ISOMETRIC-DEFINITION and its sections from the count on (each line stored, then the count
    // advanced), with the bore units ("INCH" or "MM") on the units lines. A dotted definition of a
    // class without a key raises 22082.
    void ExportDDF(ExportLines& lines, const std::string& units) const;
    // The one-argument form of every settings object stays callable (it writes nothing here).
    using SettingsObject::ExportDDF;
};

}  // namespace kestrium
