#include "catalogue/StandInSettings.h"

namespace kestrium {

StandInSettings::StandInSettings(std::string className, std::string objectPath, WhenMissing whenMissing)
    : SettingsObject(std::move(objectPath)), info_(std::move(className)), whenMissing_(whenMissing) {}

void StandInSettings::ReadXML(const xml::Element& element) {
    if (element) {
        kept_.read(element);
        return;
    }
    if (whenMissing_ == WhenMissing::Fail) raiseRuntime(RuntimeError::ObjectNotSet, info_.name());
}

void StandInSettings::WriteXML(xml::Element& element) const { kept_.write(element); }

}  // namespace kestrium
