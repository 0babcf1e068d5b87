/*
 * Holds a report-file entry with eight settings, all of which are turned into option switches.
 */
#include "kestrium/RepeatFile.h"

#include "kestrium/FileList.h"
#include "catalogue/Globals.h"

namespace kestrium {

RepeatFile::RepeatFile()
    : SettingsObject("Supplementary.RepeatFile"), FileSetting(FileEntry::List::Report, "Supplementary.RepeatFile") {}

const ClassInfo& RepeatFile::classInfo() const {
    static const SettingsClass info = SettingsClass::build<RepeatFile>("RepeatFile", [](auto& c) {
        c.fileEntry({.list = FileEntry::List::Report});
        // The rows are in alphabetical order; the .write numbers give the order for writing, from
        // ComponentInfo at 1 to Content at 8.
        c.setting("ByPass", &RepeatFile::byPass_, {.write = 5});
        c.setting("ComponentInfo", &RepeatFile::componentInfo_, {.write = 1});
        c.setting("Content", &RepeatFile::content_, {.write = 8});
        c.setting("MatList", &RepeatFile::matList_, {.write = 3});
        c.setting("SplitPoints", &RepeatFile::splitPoints_, {.write = 6});
        c.setting("SpoolID", &RepeatFile::spoolID_, {.write = 2});
        c.setting("StartPoint", &RepeatFile::startPoint_, {.write = 7});
        c.setting("WeldNos", &RepeatFile::weldNos_, {.write = 4});
    });
    return info;
}

void RepeatFile::AddOptionSwitches(SwitchArray& switches) const {
    Globals::SetContext("+.", *this);
    // The switches are added whether or not the file is enabled. Their order is a third one, kept
    // apart from the rows and the .write numbers: Content leads here.
    addSwitches<"Content", "StartPoint", "SplitPoints", "ByPass", "WeldNos", "MatList", "SpoolID", "ComponentInfo">(
        *this, switches);
}


}  // namespace kestrium
