/*
 * A file list whose entries reach the export only if their file exists; the path tested has its
 * macros replaced and its separators made native by FileList beforehand.
 */
#include "kestrium/DataFiles.h"

#include "kestrium/platform/FileSystem.h"

namespace kestrium {

DataFiles::DataFiles() : FileList("DataFiles", "Supplementary.DataFiles") {}

const ClassInfo& DataFiles::classInfo() const {
    static const SettingsClass info = describe("DataFiles");
    return info;
}

bool DataFiles::fileQualifies(const std::string& path) const { return fs::fileExists(path); }

}  // namespace kestrium
