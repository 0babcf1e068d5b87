/*
 * Holds the programs to run at the start and the end, and turns them into FLS text. The timeout
 * and the stop on error belong to the start program: without one, neither is exported, whatever
 * its value.
 */
#include "kestrium/AuxiliaryPrograms.h"

#include "catalogue/Globals.h"
#include "kestrium/Check.h"

namespace kestrium {

AuxiliaryPrograms::AuxiliaryPrograms() : SettingsObject("Supplementary.AuxiliaryPrograms") {}

const ClassInfo& AuxiliaryPrograms::classInfo() const {
    static const SettingsClass info = SettingsClass::build<AuxiliaryPrograms>("AuxiliaryPrograms", [](auto& c) {
        c.setting("StartProgram", &AuxiliaryPrograms::startProgram_, {.write = 1});
        c.setting("StartTimeout", &AuxiliaryPrograms::startTimeout_, {.write = 2, .read = 3});
        c.setting("StopOnError", &AuxiliaryPrograms::stopOnError_, {.write = 3, .read = 4});
        // EndProgram is written last but read ahead of the timeout and the stop on error.
        c.setting("EndProgram", &AuxiliaryPrograms::endProgram_, {.write = 4, .read = 2});
    });
    return info;
}

// A start program of blanks counts as set: the text is the generator's, not ours to judge.
std::string AuxiliaryPrograms::ExportFLS() const {
    Globals::SetContext("+.", *this);
    std::string text;
    auto line = [&text](const char* key, const std::string& rest) {
        // The line break comes before each line, so the text is empty when no program is set and
        // never ends in a break of its own.
        text.append("\r\n").append(globalCheck()->FLSNameForObject(key, false)).append(" ").append(rest);
    };
    if (!startProgram_.empty()) {
        line("Style.PersonalVortanStart", startProgram_);
        // A timeout of 0 is left out; 30 puts " 30" after the program on the same line.
        if (startTimeout_ != 0) text.append(" ").append(std::to_string(startTimeout_));
        if (stopOnError_) line("Style.PersonalVortanOnError", "STOP");
    }
    if (!endProgram_.empty()) line("Style.PersonalVortanFinish", endProgram_);
    return text;
}

}  // namespace kestrium
