// The entry of a summary file in the report files of the style that owns it: whether the file is
// produced and where it goes are kept there, found by the settings object's path and its append
// mode, so that the style's file list names the file. Held weakly: the report files end with their
// style.
#pragma once

#include "catalogue/Messages.h"
#include "kestrium/ReportFiles.h"

#include <memory>
#include <string>

namespace kestrium {

class ReportFileEntry {
public:
    void setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles) { reportFiles_ = reportFiles; }

    bool enabled(const std::string& object, bool append) const { return files().GetFileEnabled(object, append); }
    void setEnabled(bool value, const std::string& object, bool append) const {
        files().SetFileEnabled(value, object, append);
    }
    std::string path(const std::string& object, bool append) const { return files().GetFilePath(object, append); }
    void setPath(const std::string& value, const std::string& object, bool append) const {
        files().SetFilePath(value, object, append);
    }

    // The entry moves from one append mode to the other with its path, and keeps whether it is
    // enabled: a report the user switched off stays off. Without an entry an enabled one is made.
    void move(const std::string& object, bool from, bool to) const {
        ReportFiles& list = files();
        const bool had = list.HasEntry(object, from);
        const bool wasEnabled = had && list.GetFileEnabled(object, from);
        const std::string path = list.GetFilePath(object, from);
        list.RemoveFile(object, from);
        list.SetFile(object, path, to);
        if (had && !wasEnabled) list.SetFileEnabled(false, object, to);
    }

private:
    // Without an owning style's report files: the runtime's object error.
    ReportFiles& files() const {
        auto files = reportFiles_.lock();
        if (!files) raiseRuntime(RuntimeError::ObjectNotSet, "ReportFiles");
        return *files;
    }

    std::weak_ptr<ReportFiles> reportFiles_;
};

}  // namespace kestrium
