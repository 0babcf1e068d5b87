/*
 * Moves the file's list entry before switching append_, so a move that raises leaves the flag
 * unchanged.
 */
#include "kestrium/settings/FileSetting.h"

#include "kestrium/settings/SettingsObject.h"

namespace kestrium {

void FileSetting::setAppend(bool value) {
    if (append_ == value) return;
    file_.moveTo(append_, value);
    append_ = value;
    SettingsObject::markChanged();
}

}  // namespace kestrium
