/*
 * Carries its class name per instance, since one C++ class answers for many names, and passes XML
 * to the kept element.
 */
#include "catalogue/StandInSettings.h"

namespace kestrium {

StandInSettings::StandInSettings(std::string className, std::string objectPath)
    : SettingsObject(std::move(objectPath)), info_(std::move(className)) {
    info_.seal();
}

void StandInSettings::ReadXML(const xml::Element& element) { kept_.read(element); }

void StandInSettings::WriteXML(xml::Element& element) const { kept_.write(element); }

}  // namespace kestrium
