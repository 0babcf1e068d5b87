#include "kestrium/AuxiliaryPrograms.h"

#include "catalogue/Globals.h"
#include "kestrium/Check.h"

namespace kestrium {

AuxiliaryPrograms::AuxiliaryPrograms() : SettingsObject("Supplementary.AuxiliaryPrograms") {}

const ClassInfo& AuxiliaryPrograms::classInfo() const {
    static const SettingsClass info = SettingsClass::build<AuxiliaryPrograms>("AuxiliaryPrograms", [](auto& c) {
        c.setting("StartProgram", &AuxiliaryPrograms::startProgram_, {.write = 1, .read = 1});
        c.setting("StartTimeout", &AuxiliaryPrograms::startTimeout_, {.write = 2, .read = 3});
        c.setting("StopOnError", &AuxiliaryPrograms::stopOnError_, {.write = 3, .read = 4});
        c.setting("EndProgram", &AuxiliaryPrograms::endProgram_, {.write = 4, .read = 2});
    });
    return info;
}

// A start program of blanks counts as set: the text is the generator's, not ours to judge.
std::string AuxiliaryPrograms::ExportFLS() const {
    Globals::SetContext("+.", *this);
    auto keyword = [](const char* key) { return globalCheck()->FLSNameForObject(key, false); };
    std::string text;
    if (!startProgram_.empty()) {
        text = "\r\n" + keyword("Style.PersonalVortanStart") + " " + startProgram_;
        if (startTimeout_ != 0) text += " " + std::to_string(startTimeout_);
        if (stopOnError_) text += "\r\n" + keyword("Style.PersonalVortanOnError") + " STOP";
    }
    if (!endProgram_.empty()) text += "\r\n" + keyword("Style.PersonalVortanFinish") + " " + endProgram_;
    return text;
}

}  // namespace kestrium
