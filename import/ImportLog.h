// The log of one import or merge. Its folder is opened once and the log is looked at, judged and
// written only through descriptors: the file that has the log's name is opened without following
// a link and judged on what was opened, and the new log is written, line by line, to a temporary
// file in that folder through one descriptor. Only when the call ends does the new log take the
// name, by a rename inside the folder opened at the start (through the log's pending name, as
// AtomicFile replaces a file): an earlier log stays whole until then, and a link put in the log's
// place meanwhile is replaced, never written through.
//
// The log reports on the import and holds nothing of the user's that the style does not: it is
// not synced to the disk, so a power cut may lose it, never the style. A log dropped unfinished
// (the call failed before it could end it) takes its temporary file away; one a killed process
// left behind is swept by the next log written under the same name.
#pragma once

#include "platform/files/Descriptor.h"
#include "platform/files/FileLock.h"
#include "platform/files/FolderHandle.h"

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium {

class TextFileWriter;

class ImportLog {
public:
    // Whether the file found under the log's name may be replaced: given its descriptor (opened
    // without following a link, never blocking) and what it is; "" when it may, else why not.
    using Judge = std::function<std::string(int fd, const struct stat& info)>;

    // Opens the log `path` (absolute). When the log may not be written: nullptr, and `refused`
    // says why ("it is a link", what `judge` answered, or the system's reason).
    static std::unique_ptr<ImportLog> open(const std::string& path, const Judge& judge, std::string& refused);
    ~ImportLog();
    ImportLog(const ImportLog&) = delete;
    ImportLog& operator=(const ImportLog&) = delete;

    // One line (CR LF added); raises the runtime's file error when it cannot be written.
    void writeLine(std::string_view line);
    // Writes what is left and gives the log its name; raises when it cannot. Once only.
    void finish();

    // Whether the opened file holds what an import or a merge writes as its log: nothing, a log's
    // first line, or a failed precondition's line alone.
    static bool isEarlierLog(int fd, const std::string& name);

private:
    ImportLog() = default;
    void discard();

    // The log's lock, where it could be had at once: it lets its holder remove what an import
    // that died left beside the log, finish a replace of the log cut short, and replace the log
    // through its pending name (AtomicFile); it keeps every other import from removing its temporary.
    std::optional<FileLock> lock_;
    std::string path_;
    std::string name_;
    std::string temporary_;  // its name in folder_, while it is this log's to remove
    std::optional<FolderHandle> folder_;
    Descriptor fd_;
    std::optional<mode_t> bits_;  // the earlier log's; none: those of a new file
    bool throughPending_ = false;
    std::unique_ptr<TextFileWriter> writer_;
};

}  // namespace kestrium
