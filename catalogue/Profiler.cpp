/*
 * Measures elapsed times in numbered slots and appends them to a log file. CreateTimer has to come
 * first: it sizes the slots and sets the file, and until then every index is refused. sTimer then
 * stores a start time and a description, and eTimer logs the difference.
 */
#include "kestrium/Profiler.h"

#include "platform/Locale.h"
#include "kestrium/platform/Text.h"
#include "platform/TextFile.h"

#include <chrono>
#include <ctime>

namespace kestrium {

Profiler::Profiler() : clock_(&Profiler::secondsSinceMidnight) {}

const ClassInfo& Profiler::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Profiler>("Profiler", [](auto& c) {
        c.method("sTimer", &Profiler::sTimer);
        c.method("eTimer", &Profiler::eTimer);
        c.method("CreateTimer", &Profiler::CreateTimer);
    });
    return info;
}

float Profiler::secondsSinceMidnight() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The part of a second that time_t drops, taken from the same reading of the clock; 01:02:03.5
    // gives 3723.5.
    const double fraction = duration<double>(now - system_clock::from_time_t(seconds)).count();
    return static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction);
}

size_t Profiler::slot(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= startTimes_.size()) raiseRuntime(RuntimeError::SubscriptOutOfRange);
    return static_cast<size_t>(index);
}

void Profiler::appendToLog(std::initializer_list<std::string_view> lines) const {
    // The file is opened and closed on each call, so finished measurements are not held back in an
    // open writer.
    TextFileWriter writer(logFile_, TextFileWriter::Mode::Append);
    for (std::string_view line : lines) writer.writeLine(line);
    writer.close();
}

Variant Profiler::CreateTimer(int32_t nLevels, const std::string& strFile, const std::string& Desc) {
    // Refused before anything changes, so the earlier slots survive. With 3 levels the valid
    // indexes are 0 to 2.
    if (nLevels < 1) raiseRuntime(RuntimeError::SubscriptOutOfRange);
    const auto levels = static_cast<size_t>(nLevels);
    startTimes_.assign(levels, 0.0f);
    endTimes_.assign(levels, 0.0f);
    descriptions_.assign(levels, std::string());
    logFile_ = strFile;
    appendToLog({"", Desc});
    return {};
}

Variant Profiler::sTimer(int32_t index, const std::string& Desc) {
    const size_t i = slot(index);
    startTimes_[i] = clock_();
    descriptions_[i] = Desc;
    return {};
}

Variant Profiler::eTimer(int32_t index) {
    const size_t i = slot(index);
    // Read before formatting and logging, which therefore do not count. The start time stays, so a
    // second call measures from the same start.
    endTimes_[i] = clock_();
    const float elapsed = endTimes_[i] - startTimes_[i];
    appendToLog({descriptions_[i] + " " + text::formatSingle(elapsed, Locale::current().decimalSeparator()) + " secs"});
    return {};
}

}  // namespace kestrium
