// The importer that fills a style from the drawing generator's own style files, or merges an XML
// style fragment into it. Until the import is built this stand-in takes the same settings as the
// real one and answers every import with False and one line in the caller's log, so a host sees
// a failed import with its reason instead of a style silently left unchanged.
#pragma once

#include <memory>
#include <string>

namespace kestrium {

class Style;

class clsImport {
public:
    // Stores the path of the log and marks the change state 3.
    void setLogFile(const std::string& path);
    void setTargetStyle(const std::shared_ptr<Style>& style) { targetStyle_ = style; }
    // Stores the path of the file to import and marks the change state 3.
    void setStyleFile(const std::string& path);

    // Never raise. Without a log file nothing is done; otherwise the log gets the reason, and the
    // result is False either way.
    bool Import();
    bool ImportStyleFragment();

private:
    bool notAvailable(const char* what);

    std::string logFile_;
    std::string styleFile_;
    std::shared_ptr<Style> targetStyle_;
};

}  // namespace kestrium
