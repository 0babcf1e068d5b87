// The supplementary-files section of a style: the generator's supplementary input and output
// files and the options that go with them, gathered in twenty-two child settings objects. The
// section has no setting of its own: it creates its children (each once, for its whole life),
// hands them out, reads and writes them as the children of the SUPPLEMENTARY element in one fixed
// order, and fans every section-wide export step out to them in that step's order.
//
// The file-bearing children keep their flag and path in this section's own file lists, attached
// when the section creates them.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/settings/SettingsObject.h"

#include <memory>

namespace kestrium {

class AdditionalData;
class AuxiliaryPrograms;
class BendingReport;
class BendingSimulator;
class CentreOfGravity;
class DataFiles;
class DFTableAttributes;
class DetailSketches;
class DwgInfoFile;
class EquipmentTrim;
class ExportLines;
class Fonts;
class InstrumentSKEYS;
class HeatTreatment;
class PipelineAtts;
class ReferencePlanes;
class RepeatFile;
class ReportFiles;
class SiteWeldFile;
class SpoolInformation;
class SpoolAttributes;
class TitleTexts;
class Traceability;

class KESTRIUM_API Supplementary : public SettingsObject {
public:
    // Creates every child with its own object path.
    Supplementary();

    // The children as read-only properties, in the order of the interface's function table. Each
    // child reads the first direct child element of its name; nothing is trapped: a child that
    // fails, and the two file lists and the table attributes whose element is missing, fail the
    // reading. A missing equipment-trim, title-text or instrument-SKEY element leaves the defaults.
    // The font file's element carries nothing: it is never read, and written empty. The spool
    // information element is read under either spelling of its name.
    const ClassInfo& classInfo() const override;

    // Typed access for C++ callers.
    const std::shared_ptr<kestrium::AdditionalData>& AdditionalData() const { return additionalData_; }
    const std::shared_ptr<kestrium::AuxiliaryPrograms>& AuxiliaryPrograms() const { return auxiliaryPrograms_; }
    const std::shared_ptr<kestrium::BendingReport>& BendingReport() const { return bendingReport_; }
    const std::shared_ptr<kestrium::CentreOfGravity>& CentreOfGravity() const { return centreOfGravity_; }
    const std::shared_ptr<kestrium::DataFiles>& DataFiles() const { return dataFiles_; }
    const std::shared_ptr<kestrium::DetailSketches>& DetailSketches() const { return detailSketches_; }
    const std::shared_ptr<kestrium::DwgInfoFile>& DwgInfoFile() const { return dwgInfoFile_; }
    const std::shared_ptr<kestrium::EquipmentTrim>& EquipmentTrim() const { return equipmentTrim_; }
    const std::shared_ptr<kestrium::HeatTreatment>& HeatTreatment() const { return heatTreatment_; }
    const std::shared_ptr<kestrium::InstrumentSKEYS>& InstrumentSKEYS() const { return instrumentSKEYS_; }
    const std::shared_ptr<kestrium::BendingSimulator>& BendingSimulator() const { return bendingSimulator_; }
    const std::shared_ptr<kestrium::PipelineAtts>& PipeLineAtts() const { return pipeLineAtts_; }
    const std::shared_ptr<kestrium::RepeatFile>& RepeatFile() const { return repeatFile_; }
    const std::shared_ptr<kestrium::ReportFiles>& ReportFiles() const { return reportFiles_; }
    const std::shared_ptr<kestrium::SiteWeldFile>& SiteWeldFile() const { return siteWeldFile_; }
    const std::shared_ptr<kestrium::SpoolInformation>& SpoolInformation() const { return spoolInformation_; }
    const std::shared_ptr<DFTableAttributes>& TableAttributes() const { return tableAttributes_; }
    const std::shared_ptr<kestrium::TitleTexts>& TitleTexts() const { return titleTexts_; }
    const std::shared_ptr<kestrium::Traceability>& Traceability() const { return traceability_; }
    const std::shared_ptr<kestrium::Fonts>& Fonts() const { return fonts_; }
    const std::shared_ptr<kestrium::ReferencePlanes>& ReferencePlanes() const { return referencePlanes_; }
    const std::shared_ptr<kestrium::SpoolAttributes>& SpoolAttributes() const { return spoolAttributes_; }

    // Internal.
    // Each child's in element order: centre of gravity, equipment trim, repeat file, bending
    // report, reference planes.
    void AddOptionSwitches(SwitchArray& switches) const override;
    void ExportDDF(ExportLines& lines) const override;
    void ExportMLD(ExportLines& lines) const override;
    void ExportWDF(ExportLines& lines) const override;
    void ExportSIN(ExportLines& lines) const override;
    void ExportTIB(ExportLines& lines) const override;

private:
    void attachFileLists();

    std::shared_ptr<kestrium::DataFiles> dataFiles_;
    std::shared_ptr<kestrium::ReportFiles> reportFiles_;
    std::shared_ptr<kestrium::CentreOfGravity> centreOfGravity_;
    std::shared_ptr<kestrium::EquipmentTrim> equipmentTrim_;
    std::shared_ptr<kestrium::RepeatFile> repeatFile_;
    std::shared_ptr<kestrium::DetailSketches> detailSketches_;
    std::shared_ptr<kestrium::InstrumentSKEYS> instrumentSKEYS_;
    std::shared_ptr<kestrium::TitleTexts> titleTexts_;
    std::shared_ptr<kestrium::AuxiliaryPrograms> auxiliaryPrograms_;
    std::shared_ptr<kestrium::BendingSimulator> bendingSimulator_;
    std::shared_ptr<DFTableAttributes> tableAttributes_;
    std::shared_ptr<kestrium::SiteWeldFile> siteWeldFile_;
    std::shared_ptr<kestrium::DwgInfoFile> dwgInfoFile_;
    std::shared_ptr<kestrium::AdditionalData> additionalData_;
    std::shared_ptr<kestrium::Traceability> traceability_;
    std::shared_ptr<kestrium::SpoolInformation> spoolInformation_;
    std::shared_ptr<kestrium::SpoolAttributes> spoolAttributes_;
    std::shared_ptr<kestrium::PipelineAtts> pipeLineAtts_;
    std::shared_ptr<kestrium::HeatTreatment> heatTreatment_;
    std::shared_ptr<kestrium::BendingReport> bendingReport_;
    std::shared_ptr<kestrium::ReferencePlanes> referencePlanes_;
    std::shared_ptr<kestrium::Fonts> fonts_;
};

}  // namespace kestrium
