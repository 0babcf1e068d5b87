// A host's import of a legacy style, or merge of an XML style fragment, into a style: the file,
// the log and a progress callback go in; the result, the log's outcome line and the count of
// refused lines come out. The style is changed in memory only; the host saves it through
// SaveStyle, which ends the import as the save ends: the log's last line says whether the style
// was saved. A frame template the import takes from the legacy style's folder lands in the style
// folder with that save, committed with the style file as one; an import that is dropped unsaved
// ends its log so and leaves the style folder as it was.
#pragma once

#include "kestrium/Export.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kestrium {

class Style;
class clsImport;

class KESTRIUM_API StyleImport {
public:
    StyleImport(const std::shared_ptr<Style>& style, const std::string& styleFile, const std::string& logFile);
    ~StyleImport();
    StyleImport(const StyleImport&) = delete;
    StyleImport& operator=(const StyleImport&) = delete;

    // Called with each step's text as the import reaches it.
    void setProgress(std::function<void(const std::string&)> progress);

    // Imports the legacy style file (.opt, .idf, .fls, .def or .dat). True when every step ran,
    // refused lines or not; False when the log could not be written, a precondition failed or a
    // step could not run.
    bool Import();
    // Merges the XML style fragment; every property of the style may be set.
    bool ImportStyleFragment();

    // After an Import or ImportStyleFragment that answered True: saves the style (Style::WriteStyle,
    // `styleName` as there, the frame template the import took with it), then ends the log with
    // the outcome. A save that fails changes nothing, ends the log with "Error : " and the
    // failure, and raises what the save raised.
    void SaveStyle(std::string& styleName);

    // The lines and items the last run refused (logged, passed over).
    int32_t RefusedLines() const;
    // The last line of the log without its brackets; why the log may not be written when its
    // path was refused (Import and ImportStyleFragment then answer False and run nothing); ""
    // when neither.
    std::string Outcome() const;
    // Whether the last call's log was written (it takes its name as the call, or SaveStyle, ends).
    bool LogWritten() const;

    // Why a log may not be written to `path` ("" when it may): a log never replaces a file the
    // library keeps, a folder or any other file that is not an earlier log, nor a file that an
    // import of `styleFile` reads (the legacy style file and every file it names).
    static std::string RefusedLogPath(const std::string& path, const std::string& styleFile = {});
    // The user's private working folder, where logs go by default; created when missing.
    static std::string PrivateFolder();

private:
    std::unique_ptr<clsImport> importer_;
};

}  // namespace kestrium
