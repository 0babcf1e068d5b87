// The material list of a style with its layouts, summary file, transfers and cut list (the
// MATERIAL-LIST section). Until its own settings are built it is a stand-in: it keeps its element
// as read and writes it back unchanged, and adds nothing to the exports.
#pragma once

#include "catalogue/StandInSettings.h"

#include <memory>

namespace kestrium {

class MatList : public StandInSettings {
public:
    MatList();

    const ClassInfo& classInfo() const override;

    // The cut list (a stand-in for now), the same object for the list's life.
    std::shared_ptr<StandInSettings> CutList() const { return cutList_; }

private:
    std::shared_ptr<StandInSettings> cutList_;
};

}  // namespace kestrium
