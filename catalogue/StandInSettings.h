// A settings object whose own code does not exist yet. It answers to the name of the class it
// stands in for, keeps its element as it was read and writes it back unchanged, so that a style
// read and saved in between loses nothing, and it takes part in every export step without adding
// anything. The sections and children that are still to be built derive from it or use it as it
// is; each is replaced by its real class when that is built.
#pragma once

#include "catalogue/OptionSwitch.h"
#include "catalogue/SettingsObject.h"
#include "catalogue/StandInElement.h"

#include <memory>
#include <string>

namespace kestrium {

class AttributeMap;
class ExportLines;
class Project;
class Style;

class StandInSettings : public SettingsObject {
public:
    // What reading does when the container finds no element for the object.
    enum class WhenMissing {
        Keep,  // keep the settings (the element written next is what was kept, or empty)
        Fail,  // the real reader has no error trap: no element raises the runtime's error 91
    };

    StandInSettings(std::string className, std::string objectPath, WhenMissing whenMissing = WhenMissing::Keep);

    const ClassInfo& classInfo() const override { return info_; }

    // Keeps a copy of the element; an empty handle stands for a missing element.
    void ReadXML(const xml::Element& element);
    // Writes the kept attributes and content into the (new, empty) element.
    void WriteXML(xml::Element& element) const;

    // The export operations of the settings objects; a stand-in contributes nothing.
    void AddOptionSwitches(SwitchArray&) const {}
    void ExportDDF(ExportLines&) const {}
    void ExportDDF(ExportLines&, const std::shared_ptr<Project>&) const {}
    void ExportMLD(ExportLines&) const {}
    void ExportWDF(ExportLines&) const {}
    void ExportWDF(ExportLines&, const std::shared_ptr<Project>&) const {}
    void ExportPOS(ExportLines&) const {}
    void ExportTIB(ExportLines&) const {}
    void ExportSIN(ExportLines&) const {}
    std::string ExportFLS() const { return {}; }
    std::string ExportFLS(const Style&) const { return {}; }
    void SetAttributeMap(const std::shared_ptr<AttributeMap>&) {}

private:
    ClassInfo info_;
    WhenMissing whenMissing_;
    StandInElement kept_;
};

}  // namespace kestrium
