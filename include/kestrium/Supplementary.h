// The supplementary-files section of a style: the generator's supplementary input and output
// files and the options that go with them, gathered in twenty-two child settings objects. The
// section has no setting of its own: it creates its children (each once, for its whole life),
// hands them out, reads and writes them as the children of the SUPPLEMENTARY element in one fixed
// order, and fans every section-wide export step out to them in that step's order.
//
// The two file lists are built; the other twenty children are stand-ins that keep their elements
// as they were read until their own classes exist.
#pragma once

#include "catalogue/OptionSwitch.h"
#include "catalogue/StandInSettings.h"
#include "platform/Dispatch.h"

#include <array>
#include <memory>

namespace kestrium {

class AttributeMap;
class DataFiles;
class ExportLines;
class ReportFiles;

class Supplementary : public Dispatch {
public:
    // Creates every child with its own object path.
    Supplementary();

    const ClassInfo& classInfo() const override;

    std::shared_ptr<StandInSettings> AdditionalData() const { return child(kAdditionalData); }
    std::shared_ptr<StandInSettings> AuxiliaryPrograms() const { return child(kAuxiliaryPrograms); }
    std::shared_ptr<StandInSettings> BendingReport() const { return child(kBendingReport); }
    std::shared_ptr<StandInSettings> CentreOfGravity() const { return child(kCentreOfGravity); }
    std::shared_ptr<kestrium::DataFiles> DataFiles() const { return dataFiles_; }
    std::shared_ptr<StandInSettings> DetailSketches() const { return child(kDetailSketches); }
    std::shared_ptr<StandInSettings> DwgInfoFile() const { return child(kDwgInfoFile); }
    std::shared_ptr<StandInSettings> EquipmentTrim() const { return child(kEquipmentTrim); }
    std::shared_ptr<StandInSettings> Fonts() const { return child(kFonts); }
    std::shared_ptr<StandInSettings> HeatTreatment() const { return child(kHeatTreatment); }
    std::shared_ptr<StandInSettings> InstrumentSKEYS() const { return child(kInstrumentSKEYS); }
    std::shared_ptr<StandInSettings> BendingSimulator() const { return child(kBendingSimulator); }
    std::shared_ptr<StandInSettings> PipeLineAtts() const { return child(kPipeLineAtts); }
    std::shared_ptr<StandInSettings> ReferencePlanes() const { return child(kReferencePlanes); }
    std::shared_ptr<StandInSettings> RepeatFile() const { return child(kRepeatFile); }
    std::shared_ptr<kestrium::ReportFiles> ReportFiles() const { return reportFiles_; }
    std::shared_ptr<StandInSettings> SiteWeldFile() const { return child(kSiteWeldFile); }
    std::shared_ptr<StandInSettings> SpoolAttributes() const { return child(kSpoolAttributes); }
    std::shared_ptr<StandInSettings> SpoolInformation() const { return child(kSpoolInformation); }
    std::shared_ptr<StandInSettings> TableAttributes() const { return child(kTableAttributes); }
    std::shared_ptr<StandInSettings> TitleTexts() const { return child(kTitleTexts); }
    std::shared_ptr<StandInSettings> Traceability() const { return child(kTraceability); }

    // Internal.
    // Hands each child the first direct child element of its name (or none when there is none).
    // Nothing is trapped: a child that fails, and the file lists and the four lists whose element
    // is missing, fail the reading. Always False.
    bool ReadXML(const xml::Element& element);
    // Appends all twenty-two elements in their fixed order, each filled by its child. Always False.
    bool WriteXML(xml::Element& element) const;
    // Centre of gravity, equipment trim, repeat file, bending report, reference planes.
    void AddOptionSwitches(SwitchArray& switches) const;
    void ExportDDF(ExportLines& lines) const;
    void ExportMLD(ExportLines& lines) const;
    void ExportWDF(ExportLines& lines) const;
    void ExportSIN(ExportLines& lines) const;
    void ExportTIB(ExportLines& lines) const;
    void SetAttributeMap(const std::shared_ptr<AttributeMap>& map) const;

private:
    // The stand-in children, in the order of their elements in the style file (the two file
    // lists, which come first there, are held apart).
    enum StandIn : size_t {
        kCentreOfGravity,
        kEquipmentTrim,
        kRepeatFile,
        kDetailSketches,
        kInstrumentSKEYS,
        kTitleTexts,
        kAuxiliaryPrograms,
        kBendingSimulator,
        kTableAttributes,
        kSiteWeldFile,
        kDwgInfoFile,
        kAdditionalData,
        kTraceability,
        kSpoolInformation,
        kSpoolAttributes,
        kPipeLineAtts,
        kHeatTreatment,
        kBendingReport,
        kReferencePlanes,
        kFonts,
        kStandInCount
    };

    const std::shared_ptr<StandInSettings>& child(StandIn which) const { return standIns_[which]; }

    std::shared_ptr<kestrium::DataFiles> dataFiles_;
    std::shared_ptr<kestrium::ReportFiles> reportFiles_;
    std::array<std::shared_ptr<StandInSettings>, kStandInCount> standIns_;
};

}  // namespace kestrium
