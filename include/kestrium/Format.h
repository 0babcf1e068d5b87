// The drawing format of a style (the FORMAT element of the DRAWING section): text size, width,
// weight and font; how bends, elbows, falls, skews, special breaks, tees and tap branches are
// drawn; how part numbers, cut pieces, spools, instruments, supports, component tags and site
// assemblies are identified and enclosed; message enclosures, insulation, tracing, flange-rotation
// and angle styles, flow arrows, the north arrow box and a few lengths and gaps. One per Drawing.
//
// Every setter follows the common rule (validate under "Drawing.Format." and the property name,
// store and mark the style changed only when the value differs). Some add to it: six lengths are
// held just below a round limit (9.9 or 99.9), and three enclosure styles copy each value they
// store into a hidden companion (CutPieceEnclosureLS, PartNoEnclosureLS, SpoolIDEnclosureLS) that
// the importer may also set by name on its own; the companions go to the option switches, never to
// the style file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/settings/SettingsObject.h"

#include <cstdint>
#include <string>

namespace kestrium {

class ExportLines;

class KESTRIUM_API Format : public SettingsObject {
public:
    Format();

    // The 79 settings and the three companions, as rows in the interface order.
    const ClassInfo& classInfo() const override;

    // Internal.
    // The settings in the generator's order, with the conditional steps (text size or user size,
    // the part-number group and the digits of switch 73, skew hatching, flow arrows, enclosure
    // sizes of round enclosures only).
    void AddOptionSwitches(SwitchArray& switches) const override;
    // The bend and elbow representation, then the enclosure-box variations and the component
    // attribute enclosure, tee-branch suppression and spool prefix sections that have a value.
    void ExportDDF(ExportLines& lines) const override;

private:
    void setCutPieceEnclosureStyle(const std::string& value);
    void setPartNoEnclosureStyle(const std::string& value);
    void setSpoolIDEnclosure(const std::string& value);
    void setSkewDimStandout(float value);
    void setSkewHatchCptGap(float value);
    void setSkewHatchDimText(float value);
    void setSkewHatchPipeGap(float value);
    void setSkewHatchSpacing(float value);
    void setUserTextSize(float value);
    void addPartNumbers(SwitchArray& switches) const;
    std::string bendLine(const char* kind, const std::string& representation, float radius,
                         const char* radiusSetting) const;

    std::string cptAttributesEnclStyle_;
    std::string additionalEnclosureStyle_;
    bool additionalWeldEnclosure_ = false;
    int16_t additionalWeldEnclSpaces_ = 0;
    float bendRadius_ = 0;
    std::string bendRepresentation_;
    float componentLegLength_ = 0;
    bool computeNozzleAxis_ = false;
    std::string cptTagsStyle_;
    std::string cutPieceEnclosureStyle_;
    float elbowRadius_ = 0;
    std::string elbowRepresentation_;
    float fallCutOff_ = 0;
    std::string fallRepresentation_;
    std::string flangeRotationStyle_;
    float flowArrowScale_ = 0;
    float ghostGapDimension_ = 0;
    std::string instIDEnclosureSize_;
    std::string instIDEnclosureStyle_;
    std::string instIdentification_;
    std::string insulationStyle_;
    std::string messageCircleEnclosure_;
    std::string messageDiamondEnclosure_;
    std::string messagePointedEnclosure_;
    std::string messageRoundEnclosure_;
    std::string messageSquareEnclosure_;
    std::string messageTriangleEnclosure_;
    std::string multiPortConnections_;
    bool northArrowBox_ = false;
    std::string orientationFrom_;
    std::string partNoEnclosureStyle_;
    std::string partNoEnclSize_;
    int16_t partNoSpaces_ = 0;
    bool partNoVisible_ = false;
    bool separateSpoolUnion_ = false;
    bool showFlowArrows_ = false;
    std::string siteAssemblyIDEnclosure_;
    std::string siteAssemblyIDEnclSize_;
    std::string siteAssemblyIDs_;
    bool siteAssemblyIDsPerDrawing_ = false;
    float skewDimStandout_ = 0;
    std::string skewDimStyle_;
    float skewHatchCptGap_ = 0;
    float skewHatchCutOff_ = 0;
    float skewHatchDimText_ = 0;
    bool skewHatching_ = false;
    float skewHatchPipeGap_ = 0;
    float skewHatchSpacing_ = 0;
    bool skewInVerticalBranch_ = false;
    int16_t skewMinCpts_ = 0;
    bool skewMixed_ = false;
    std::string skewOverall_;
    std::string skewRepresentation_;
    std::string skewAngleStyle_;
    std::string specBrkRepresentation_;
    std::string spoolIDAllocation_;
    bool spoolIDContinuation_ = false;
    std::string spoolIDEnclosure_;
    std::string spoolIDSize_;
    std::string spoolIDEnclosureStyle_;
    std::string spoolDrawingID_;
    std::string spoolIDType_;
    std::string supportIdentification_;
    float tapBranchInlineScale_ = 0;
    float tapBranchPipeScale_ = 0;
    std::string teeCrossNS_;
    bool testIso_ = false;
    std::string textFont_;
    std::string textSize_;
    float userTextSize_ = 0;
    int16_t textWeight_ = 0;
    float textWidth_ = 0;
    std::string tracingStyle_;
    std::string angleStyle_;
    std::string tapBranchSuppression_;
    std::string cutPieceNoLength_;
    std::string partNoLength_;
    std::string spoolIDLength_;
    std::string spoolPrefix_;
    // Companions: each follows its owner's stored values; only the importer sets them apart.
    std::string cutPieceEnclosureLS_;
    std::string partNoEnclosureLS_;
    std::string spoolIDEnclosureLS_;
};

}  // namespace kestrium
