// The style's report files: the files the drawing generator writes (repeat file, bending report,
// drawing information, spool information, site welds, traceability, the summary files of the
// lists, ...). Kept by the style's Supplementary section and stored in the style file as
// REPORT-FILES. A report may be written afresh or appended to; where the catalogue gives the two
// modes different keywords, an object has one entry per mode.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/FileList.h"

namespace kestrium {

class KESTRIUM_API ReportFiles : public FileList {
public:
    ReportFiles();

    const ClassInfo& classInfo() const override;

    // Internal: the keyed accessors of the file-bearing settings, for an append mode.
    using FileList::GetFileEnabled;
    using FileList::GetFilePath;
    using FileList::HasEntry;
    using FileList::RemoveFile;
    using FileList::SetFile;
    using FileList::SetFileEnabled;
    using FileList::SetFilePath;

private:
    // A report is listed when the folder it is to be written in exists.
    bool fileQualifies(const std::string& path) const override;
};

}  // namespace kestrium
