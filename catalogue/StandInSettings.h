// A settings object whose own code does not exist yet. It answers to the name of the class it
// stands in for, keeps its element as it was read and writes it back unchanged, so that a style
// read and saved in between loses nothing, and it takes part in every export step without adding
// anything. The sections and children that are still to be built derive from it or use it as it
// is; each is replaced by its real class when that is built.
#pragma once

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
    StandInSettings(std::string className, std::string objectPath);

    const ClassInfo& classInfo() const override { return info_; }

    // Keeps a copy of the element.
    void ReadXML(const xml::Element& element) override;
    // Writes the kept attributes and content into the (new, empty) element.
    void WriteXML(xml::Element& element) const override;

    // The export operations that take the project; a stand-in contributes nothing to any.
    using SettingsObject::ExportDDF;
    using SettingsObject::ExportFLS;
    using SettingsObject::ExportWDF;
    void ExportDDF(ExportLines&, const std::shared_ptr<Project>&) const {}
    void ExportWDF(ExportLines&, const std::shared_ptr<Project>&) const {}
    std::string ExportFLS() const { return {}; }

private:
    SettingsClass info_;
    StandInElement kept_;
};

}  // namespace kestrium
