// A small timing log for hosts: a fixed number of numbered timers, and one line per finished
// timing appended to a text file that the host names. Nothing inside the component uses it.
//
// Times are seconds since local midnight as 32-bit floats, as the runtime's timer gives them, so a
// timing that spans midnight comes out negative. Each line is appended to the log as soon as it
// is made (CR LF, Windows-1252): nothing is held open, and a host that stops abruptly keeps every
// line written so far.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/Dispatch.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

class KESTRIUM_API Profiler : public Dispatch {
public:
    Profiler();

    const ClassInfo& classInfo() const override;

    // Starts timer `index` (0 .. nLevels - 1) with its description.
    Variant sTimer(int32_t index, const std::string& Desc);
    // Stops timer `index` and logs its description, a blank, the elapsed seconds and " secs".
    Variant eTimer(int32_t index);
    // Makes nLevels cleared timers and logs an empty line and Desc to strFile (appended to, created
    // when missing); later lines go to that file. nLevels below 1 raises 9 before anything is
    // written; a file that cannot be written raises the runtime's file error.
    Variant CreateTimer(int32_t nLevels, const std::string& strFile, const std::string& Desc);

    // Internal: the clock, for tests that need known times.
    void setClock(std::function<float()> clock) { clock_ = std::move(clock); }
    // Seconds since local midnight.
    static float secondsSinceMidnight();

private:
    // The timer's slot; 9 outside 0 .. count - 1 (and before CreateTimer).
    size_t slot(int32_t index) const;
    void appendToLog(std::initializer_list<std::string_view> lines) const;

    std::vector<float> startTimes_;
    std::vector<float> endTimes_;
    std::vector<std::string> descriptions_;
    std::string logFile_;
    std::function<float()> clock_;
};

}  // namespace kestrium
