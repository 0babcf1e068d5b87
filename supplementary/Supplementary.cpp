/*
 * Gathers the supplementary sections under one object, creates them up front and ties the
 * file-bearing ones to two shared file lists. The table in classInfo() gives each section its
 * element name and its position. On export, the option switches are gathered by a walk over the
 * children, while each generator file is built from a fixed choice of sections called by name.
 */
#include "kestrium/Supplementary.h"

#include "catalogue/Globals.h"
#include "kestrium/AdditionalData.h"
#include "kestrium/AuxiliaryPrograms.h"
#include "kestrium/BendingReport.h"
#include "kestrium/BendingSimulator.h"
#include "kestrium/CentreOfGravity.h"
#include "kestrium/DFTableAttributes.h"
#include "kestrium/DataFiles.h"
#include "kestrium/DetailSketches.h"
#include "kestrium/DwgInfoFile.h"
#include "kestrium/EquipmentTrim.h"
#include "kestrium/Fonts.h"
#include "kestrium/HeatTreatment.h"
#include "kestrium/InstrumentSKEYS.h"
#include "kestrium/PipelineAtts.h"
#include "kestrium/ReferencePlanes.h"
#include "kestrium/RepeatFile.h"
#include "kestrium/ReportFiles.h"
#include "kestrium/SiteWeldFile.h"
#include "kestrium/SpoolAttributes.h"
#include "kestrium/SpoolInformation.h"
#include "kestrium/TitleTexts.h"
#include "kestrium/Traceability.h"

namespace kestrium {

// The exports below use the child pointers without testing them, so each child must be created
// here. No child is passed to another's constructor; the links between them are made in the body.
Supplementary::Supplementary()
    : SettingsObject("Supplementary"),
      dataFiles_(std::make_shared<kestrium::DataFiles>()),
      reportFiles_(std::make_shared<kestrium::ReportFiles>()),
      centreOfGravity_(std::make_shared<kestrium::CentreOfGravity>()),
      equipmentTrim_(std::make_shared<kestrium::EquipmentTrim>()),
      repeatFile_(std::make_shared<kestrium::RepeatFile>()),
      detailSketches_(std::make_shared<kestrium::DetailSketches>()),
      instrumentSKEYS_(std::make_shared<kestrium::InstrumentSKEYS>()),
      titleTexts_(std::make_shared<kestrium::TitleTexts>()),
      auxiliaryPrograms_(std::make_shared<kestrium::AuxiliaryPrograms>()),
      bendingSimulator_(std::make_shared<kestrium::BendingSimulator>()),
      tableAttributes_(std::make_shared<DFTableAttributes>()),
      siteWeldFile_(std::make_shared<kestrium::SiteWeldFile>()),
      dwgInfoFile_(std::make_shared<kestrium::DwgInfoFile>()),
      additionalData_(std::make_shared<kestrium::AdditionalData>()),
      traceability_(std::make_shared<kestrium::Traceability>()),
      spoolInformation_(std::make_shared<kestrium::SpoolInformation>()),
      spoolAttributes_(std::make_shared<kestrium::SpoolAttributes>()),
      pipeLineAtts_(std::make_shared<kestrium::PipelineAtts>()),
      heatTreatment_(std::make_shared<kestrium::HeatTreatment>()),
      bendingReport_(std::make_shared<kestrium::BendingReport>()),
      referencePlanes_(std::make_shared<kestrium::ReferencePlanes>()),
      fonts_(std::make_shared<kestrium::Fonts>()) {
    // Both sections are text block files, and the header is what sets their exports apart.
    // SetTexts keeps its first argument, which ExportDDF looks for in the text and puts in front
    // if it is not there; the second argument is not stored.
    pipeLineAtts_->SetTexts("PIPELINE-REFERENCE-LOCATION-DEFINITION", "PIPELINE-ATTRIBUTE-FILE");
    heatTreatment_->SetTexts("HEATTREATMENT/NDE-FILEUSE-DEFINITION", "HEATTREATMENT/NDE-FILE");
    // This needs both file lists and the children that use them, so it comes after all of them
    // have been created.
    attachFileLists();
}

// The file-bearing children keep their flag and path in this section's lists, whichever style
// the object model read last.
void Supplementary::attachFileLists() {
    // The list attached must agree with the kind each child names in its own constructor:
    // RepeatFile says Report and gets reportFiles_, while Fonts says Data and gets dataFiles_.
    repeatFile_->AttachFileList(reportFiles_);
    bendingReport_->AttachFileList(reportFiles_);
    referencePlanes_->AttachFileList(dataFiles_);
    pipeLineAtts_->AttachFileList(dataFiles_);
    heatTreatment_->AttachFileList(dataFiles_);
    fonts_->AttachFileList(dataFiles_);
    spoolAttributes_->AttachFileList(dataFiles_);
    // The four pointers have different types, so a bare braced list would give the loop no type to
    // deduce. Naming the base class converts each of them to ColumnReportFile*.
    for (ColumnReportFile* file : std::initializer_list<ColumnReportFile*>{dwgInfoFile_.get(), spoolInformation_.get(),
                                                                          siteWeldFile_.get(), traceability_.get()})
        file->AttachFileList(reportFiles_);
}

// The element names are compared exactly, odd letter case included ("SpoolINformation"), and the
// pipeline attributes answer to their type-library name "PipeLineAtts". Older styles spell the
// spool information element with a lower-case N; a style that has it so must not lose its spool
// information at the next save (which writes the usual spelling).
const ClassInfo& Supplementary::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Supplementary>("Supplementary", [](auto& c) {
        c.children(ChildSearch::FirstDirectChild, ChildErrors::Raised);
        // The rows do not follow the element order; .position does, from DataFiles at 1 to Fonts
        // at 22. Each number is used once, so a new section needs one of its own.
        c.child("AdditionalData", &Supplementary::additionalData_, {.element = "ADDITIONAL-DATA", .position = 14});
        c.child("AuxiliaryPrograms", &Supplementary::auxiliaryPrograms_, {.element = "AUXILIARY-PROGRAMS", .position = 9});
        c.child("BendingReport", &Supplementary::bendingReport_, {.element = "BendingReport", .position = 20});
        c.child("CentreOfGravity", &Supplementary::centreOfGravity_, {.element = "CENTRE-OF-GRAVITY", .position = 3});
        // DATA-FILES, REPORT-FILES and DFTABLE-ATTRIBUTES are the three elements marked to fail
        // when missing. The first two belong to the lists in which the file-bearing children keep
        // their flags and paths.
        c.child("DataFiles", &Supplementary::dataFiles_, {.element = "DATA-FILES", .position = 1, .whenMissing = WhenMissing::Fail});
        c.child("DetailSketches", &Supplementary::detailSketches_, {.element = "DETAIL-SKETCHES", .position = 6});
        c.child("DwgInfoFile", &Supplementary::dwgInfoFile_, {.element = "DWG-INFO-FILE", .position = 13});
        c.child("EquipmentTrim", &Supplementary::equipmentTrim_, {.element = "EQUIPMENT-TRIM", .position = 4});
        c.child("HeatTreatment", &Supplementary::heatTreatment_, {.element = "HeatTreatment", .position = 19});
        c.child("InstrumentSKEYS", &Supplementary::instrumentSKEYS_, {.element = "INSTRUMENT-SKEYS", .position = 7});
        c.child("BendingSimulator", &Supplementary::bendingSimulator_, {.element = "PIPE-BENDING", .position = 10});
        // The property name has a capital L and the element name a small one. With exact
        // comparison, making the two alike would leave the section unfound in existing styles.
        c.child("PipeLineAtts", &Supplementary::pipeLineAtts_, {.element = "PipelineAtts", .position = 18});
        c.child("RepeatFile", &Supplementary::repeatFile_, {.element = "REPEAT-FILE", .position = 5});
        c.child("ReportFiles", &Supplementary::reportFiles_, {.element = "REPORT-FILES", .position = 2, .whenMissing = WhenMissing::Fail});
        c.child("SiteWeldFile", &Supplementary::siteWeldFile_, {.element = "SITE-WELD-FILE", .position = 12});
        c.child("SpoolInformation", &Supplementary::spoolInformation_,
                {.element = "SpoolINformation", .position = 16, .olderElement = "SpoolInformation"});
        c.child("TableAttributes", &Supplementary::tableAttributes_, {.element = "DFTABLE-ATTRIBUTES", .position = 11, .whenMissing = WhenMissing::Fail});
        c.child("TitleTexts", &Supplementary::titleTexts_, {.element = "TITLE-TEXTS", .position = 8});
        c.child("Traceability", &Supplementary::traceability_, {.element = "TRACEABILITY", .position = 15});
        c.child("Fonts", &Supplementary::fonts_, {.element = "Fonts", .position = 22, .whenMissing = WhenMissing::NotRead});
        c.child("ReferencePlanes", &Supplementary::referencePlanes_, {.element = "ReferencePlanes", .position = 21});
        c.child("SpoolAttributes", &Supplementary::spoolAttributes_, {.element = "SpoolAttributes", .position = 17});
    });
    return info;
}

// ---- Export fan-outs ----

void Supplementary::AddOptionSwitches(SwitchArray& switches) const {
    Globals::SetContext("+.", *this);
    // Each child decides for itself what to add: ReferencePlanes adds nothing while its file is
    // disabled, whereas RepeatFile adds its switches in either case.
    eachChild([&](const SettingsObject& child) { child.AddOptionSwitches(switches); });
}

// The generator's file takes the sections in an order of its own, not the element order.
void Supplementary::ExportDDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    // Only the sections named here reach this file. A new child with an ExportDDF of its own has
    // to be added by hand, at the place its lines should take, because this loop does not use
    // eachChild. The list borrows raw pointers; the shared pointers in the members keep the
    // objects alive.
    for (const auto* child : ChildList{detailSketches_.get(), bendingSimulator_.get(), additionalData_.get(), dwgInfoFile_.get(),
                              pipeLineAtts_.get(), heatTreatment_.get(), spoolInformation_.get(), spoolAttributes_.get()})
        child->ExportDDF(lines);
}

// The traceability section names its own context; the section adds none here.
void Supplementary::ExportMLD(ExportLines& lines) const { traceability_->ExportMLD(lines); }

// One child alone supplies this file, as in ExportSIN and ExportTIB, so it is called directly. The
// section sets its own context before the child runs, and a child that sets one does so after it.
void Supplementary::ExportWDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    siteWeldFile_->ExportWDF(lines);
}

void Supplementary::ExportSIN(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    instrumentSKEYS_->ExportSIN(lines);
}

void Supplementary::ExportTIB(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    titleTexts_->ExportTIB(lines);
}

}  // namespace kestrium
