// The programs the generator starts around its work: one before it starts (with a time-out and a
// stop-on-error switch) and one when it has finished (the AUXILIARY-PROGRAMS element of the
// supplementary section). The library only stores the paths, validates them like any other path
// setting under "Supplementary.AuxiliaryPrograms." and names them in the file list; it never runs
// them.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <string>

namespace kestrium {

class KESTRIUM_API AuxiliaryPrograms : public SettingsObject {
public:
    AuxiliaryPrograms();

    const ClassInfo& classInfo() const override;

    // Internal.
    // The file-list lines, each starting with CR LF: the start program with its time-out (when
    // not 0) and, when it stops on error, the on-error line; then the finish program. "" when
    // neither program is set.
    std::string ExportFLS() const;
    std::string ExportFLS(const OwningStyle&) const override { return ExportFLS(); }

private:
    std::string startProgram_;
    int16_t startTimeout_ = 0;
    bool stopOnError_ = false;
    std::string endProgram_;
};

}  // namespace kestrium
