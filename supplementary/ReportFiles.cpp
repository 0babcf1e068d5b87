/*
 * A list of report files in which a path qualifies once its parent folder exists; the file itself
 * need not be there.
 */
#include "kestrium/ReportFiles.h"

#include "kestrium/platform/FileSystem.h"

namespace kestrium {

ReportFiles::ReportFiles() : FileList("ReportFiles", "Supplementary.ReportFiles") {}

const ClassInfo& ReportFiles::classInfo() const {
    static const SettingsClass info = describe("ReportFiles");
    return info;
}

bool ReportFiles::fileQualifies(const std::string& path) const { return fs::folderExists(fs::parentFolder(path)); }

}  // namespace kestrium
