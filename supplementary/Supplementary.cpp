#include "kestrium/Supplementary.h"

#include "catalogue/Globals.h"
#include "kestrium/DataFiles.h"
#include "kestrium/ReportFiles.h"

#include <string>

namespace kestrium {
namespace {

using WhenMissing = StandInSettings::WhenMissing;

struct StandInRow {
    const char* className;
    const char* objectPath;
    const char* element;
    WhenMissing whenMissing;
};

// In the order of the Supplementary::StandIn enumeration, which is the order of the elements.
// The element names are compared exactly, odd letter case included ("SpoolINformation"), and the
// pipeline attributes answer to their type-library name "PipeLineAtts".
constexpr StandInRow kStandIns[] = {
    {"CentreOfGravity", "Supplementary.CentreOfGravity", "CENTRE-OF-GRAVITY", WhenMissing::Keep},
    {"EquipmentTrim", "Supplementary.EquipmentTrim", "EQUIPMENT-TRIM", WhenMissing::Fail},
    {"RepeatFile", "Supplementary.RepeatFile", "REPEAT-FILE", WhenMissing::Keep},
    {"DetailSketches", "Supplementary.DetailSketches", "DETAIL-SKETCHES", WhenMissing::Keep},
    {"InstrumentSKEYS", "Supplementary.InstrumentSKEYS", "INSTRUMENT-SKEYS", WhenMissing::Fail},
    {"TitleTexts", "Supplementary.TitleTexts", "TITLE-TEXTS", WhenMissing::Fail},
    {"AuxiliaryPrograms", "Supplementary.AuxiliaryPrograms", "AUXILIARY-PROGRAMS", WhenMissing::Keep},
    {"BendingSimulator", "Supplementary.BendingSimulator", "PIPE-BENDING", WhenMissing::Keep},
    {"DFTableAttributes", "Supplementary.TableAttributes", "DFTABLE-ATTRIBUTES", WhenMissing::Fail},
    {"SiteWeldFile", "Supplementary.SiteWeldFile", "SITE-WELD-FILE", WhenMissing::Keep},
    {"DwgInfoFile", "Supplementary.DwgInfoFile", "DWG-INFO-FILE", WhenMissing::Keep},
    {"AdditionalData", "", "ADDITIONAL-DATA", WhenMissing::Keep},
    {"Traceability", "Supplementary.Traceability", "TRACEABILITY", WhenMissing::Keep},
    {"SpoolInformation", "Supplementary.SpoolInformation", "SpoolINformation", WhenMissing::Keep},
    {"SpoolAttributes", "Supplementary.SpoolAttributes", "SpoolAttributes", WhenMissing::Keep},
    {"PipeLineAtts", "Supplementary.PipeLineAtts", "PipelineAtts", WhenMissing::Keep},
    {"HeatTreatment", "Supplementary.HeatTreatment", "HeatTreatment", WhenMissing::Keep},
    {"BendingReport", "Supplementary.BendingReport", "BendingReport", WhenMissing::Keep},
    {"ReferencePlanes", "Supplementary.ReferencePlanes", "ReferencePlanes", WhenMissing::Keep},
    {"Fonts", "Supplementary.Fonts", "Fonts", WhenMissing::Keep},
};

constexpr const char* kDataFilesElement = "DATA-FILES";
constexpr const char* kReportFilesElement = "REPORT-FILES";

// The font file's element carries nothing: it is never read, and written empty.
constexpr const char* kFontsElement = "Fonts";

// The first direct child of that exact name, or no node.
xml::Element directChild(const xml::Element& element, const std::string& name) {
    for (const xml::Element& child : element.children())
        if (child.name() == name) return child;
    return {};
}

}  // namespace

Supplementary::Supplementary()
    : dataFiles_(std::make_shared<kestrium::DataFiles>()), reportFiles_(std::make_shared<kestrium::ReportFiles>()) {
    static_assert(std::size(kStandIns) == kStandInCount);
    for (size_t i = 0; i < kStandInCount; ++i)
        standIns_[i] =
            std::make_shared<StandInSettings>(kStandIns[i].className, kStandIns[i].objectPath, kStandIns[i].whenMissing);
}

// In the order of the interface's function table, where the font file, the reference planes and
// the spool attributes come after the other nineteen.
const ClassInfo& Supplementary::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Supplementary>("Supplementary", [](auto& c) {
        c.readOnly("AdditionalData", &Supplementary::AdditionalData);
        c.readOnly("AuxiliaryPrograms", &Supplementary::AuxiliaryPrograms);
        c.readOnly("BendingReport", &Supplementary::BendingReport);
        c.readOnly("CentreOfGravity", &Supplementary::CentreOfGravity);
        c.readOnly("DataFiles", &Supplementary::DataFiles);
        c.readOnly("DetailSketches", &Supplementary::DetailSketches);
        c.readOnly("DwgInfoFile", &Supplementary::DwgInfoFile);
        c.readOnly("EquipmentTrim", &Supplementary::EquipmentTrim);
        c.readOnly("HeatTreatment", &Supplementary::HeatTreatment);
        c.readOnly("InstrumentSKEYS", &Supplementary::InstrumentSKEYS);
        c.readOnly("BendingSimulator", &Supplementary::BendingSimulator);
        c.readOnly("PipeLineAtts", &Supplementary::PipeLineAtts);
        c.readOnly("RepeatFile", &Supplementary::RepeatFile);
        c.readOnly("ReportFiles", &Supplementary::ReportFiles);
        c.readOnly("SiteWeldFile", &Supplementary::SiteWeldFile);
        c.readOnly("SpoolInformation", &Supplementary::SpoolInformation);
        c.readOnly("TableAttributes", &Supplementary::TableAttributes);
        c.readOnly("TitleTexts", &Supplementary::TitleTexts);
        c.readOnly("Traceability", &Supplementary::Traceability);
        c.readOnly("Fonts", &Supplementary::Fonts);
        c.readOnly("ReferencePlanes", &Supplementary::ReferencePlanes);
        c.readOnly("SpoolAttributes", &Supplementary::SpoolAttributes);
    });
    return info;
}

// ---- Style file ----

bool Supplementary::ReadXML(const xml::Element& element) {
    dataFiles_->ReadXML(directChild(element, kDataFilesElement));
    reportFiles_->ReadXML(directChild(element, kReportFilesElement));
    for (size_t i = 0; i < kStandInCount; ++i) {
        if (std::string(kStandIns[i].element) == kFontsElement) continue;
        standIns_[i]->ReadXML(directChild(element, kStandIns[i].element));
    }
    return false;
}

bool Supplementary::WriteXML(xml::Element& element) const {
    xml::Element data = element.appendChild(kDataFilesElement);
    dataFiles_->WriteXML(data);
    xml::Element reports = element.appendChild(kReportFilesElement);
    reportFiles_->WriteXML(reports);
    for (size_t i = 0; i < kStandInCount; ++i) {
        xml::Element child = element.appendChild(kStandIns[i].element);
        standIns_[i]->WriteXML(child);
    }
    return false;
}

// ---- Export fan-outs ----

void Supplementary::AddOptionSwitches(SwitchArray& switches) const {
    Globals::SetContext("+.", *this);
    for (StandIn which : {kCentreOfGravity, kEquipmentTrim, kRepeatFile, kBendingReport, kReferencePlanes})
        child(which)->AddOptionSwitches(switches);
}

void Supplementary::ExportDDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    for (StandIn which : {kDetailSketches, kBendingSimulator, kAdditionalData, kDwgInfoFile, kPipeLineAtts,
                          kHeatTreatment, kSpoolInformation, kSpoolAttributes})
        child(which)->ExportDDF(lines);
}

// The traceability section names its own context; the section adds none here.
void Supplementary::ExportMLD(ExportLines& lines) const { child(kTraceability)->ExportMLD(lines); }

void Supplementary::ExportWDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    child(kSiteWeldFile)->ExportWDF(lines);
}

void Supplementary::ExportSIN(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    child(kInstrumentSKEYS)->ExportSIN(lines);
}

void Supplementary::ExportTIB(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    child(kTitleTexts)->ExportTIB(lines);
}

void Supplementary::SetAttributeMap(const std::shared_ptr<AttributeMap>& map) const {
    for (StandIn which : {kTableAttributes, kSiteWeldFile, kTraceability, kSpoolInformation, kDwgInfoFile,
                          kSpoolAttributes})
        child(which)->SetAttributeMap(map);
}

}  // namespace kestrium
