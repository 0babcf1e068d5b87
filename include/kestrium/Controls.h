// The drawing-production controls of a style: output format and drawing size, plot file (folder,
// length, overwrite), dates, scales, pipeline splitting, units and weights, diagnostics and a few
// message switches (the CONTROLS element of the DRAWING section). One per Drawing, for its life.
//
// Every setter follows the common rule (validate under "Drawing.Controls." and the property name,
// store and mark the style changed only when the value differs). Two add to it: MinAngleOffset
// holds any value from 10.0 up to (not including) 10.1 as 9.99, and a new OutputFormat brings the
// drawing frame of the current style in step with it. A host and the importer reach the settings
// by name; C++ callers use the few typed getters below.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/settings/FrameControls.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/platform/Xml.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class DrawingFrame;

class KESTRIUM_API Controls : public SettingsObject, public FrameControls {
public:
    Controls();

    const ClassInfo& classInfo() const override;

    // The 33 settings are declared as rows of the class (classInfo), in the interface order.
    // Typed access for the classes that read them:
    const std::string& OutputFormat() const { return outputFormat_; }
    const std::string& Units() const { return units_; }

    // Internal.
    // Reads every attribute on its own, through the setters: one that is missing, does not
    // convert or is refused leaves its setting as it was. A style without DrawingsPerFile takes
    // it from the older OneFilePerDrawing flag. Never raises. OneFilePerDrawing is never written.
    void ReadXML(const xml::Element& element) override;
    // After a style file without a CONTROLS element has been read: the settings are those of an
    // element without attributes, so DrawingsPerFile takes the older flag's default as ReadXML
    // would give it, and a save followed by a reading gives the same settings back.
    void completeReadingWithoutElement();
    // Adds the settings to the option-switch array, in the generator's order, with the fixed
    // value of switch 42 and the settings that only count in some combinations.
    void AddOptionSwitches(SwitchArray& switches) const override;
    // The drawings line of the file list: CR LF, the catalogue's keyword, a blank and the folder
    // the generator writes its plot files to (path macros kept, the style's Drawings folder when
    // PlotFilePath names no existing folder).
    std::string ExportFLS(const OwningStyle& style) const override;
    // "INCH" when Units ends in "INCH BORES" (any letter case), else "MM".
    std::string GetBoreUnits() const;
    // Stores the output format that the drawing frame derived from its template: no validation,
    // no change state and no coupling back to the frame.
    void SetOutputFormat(const std::string& value) override { outputFormat_ = value; }
    // The drawing frame of the style that owns these controls, which a new output format brings
    // in step; without one, the current style's frame.
    void setDrawingFrame(std::weak_ptr<DrawingFrame> frame) { frame_ = std::move(frame); }

private:
    void setMinAngleOffset(float value);
    void setOutputFormat(const std::string& value);
    // The drawing frame of the current style follows a new output format.
    void coupleDrawingFrame() const;
    // The frame set by setDrawingFrame, else the current style's.
    std::shared_ptr<DrawingFrame> coupledFrame() const;
    void readOneFilePerDrawing(const xml::Element& element);

    bool readFromElement_ = false;

    std::string postScriptSize_;
    float plotFileLength_ = 0;
    std::string drawingsPerFile_;
    bool overwritePlotFile_ = false;
    int16_t isoScale_ = 0;
    int16_t pipeLineScale_ = 0;
    std::string dateFormat_;
    std::string dateSource_;
    bool fourDigitYear_ = false;
    std::string diagnosticLevel_;
    bool disconnectionMessage_ = false;
    bool setPipeLineDisconnected_ = false;
    float minAngleOffset_ = 0;
    bool showVORTANVer_ = false;
    int16_t printedOutputPageLen_ = 0;
    std::string pipeLineSplittingInTube_;
    std::string northDirection_;
    std::string isometricType_;
    int16_t pipeLineSplitting_ = 0;
    bool ignoreUserSplitPoints_ = false;
    int16_t noOfDrawings_ = 0;
    bool autoDrawingSplit_ = false;
    bool useI01TypeExts_ = false;
    bool appendStandardExts_ = false;
    std::string outputFormat_;
    std::string drawingSize_;
    std::string units_;
    std::string weightOutput_;
    std::string linearWeightDenominator_;
    std::string plotFilePath_;
    bool pipeNameInContMessages_ = false;
    bool trueScale_ = false;
    std::string supportAdditionsWeight_;
    std::weak_ptr<DrawingFrame> frame_;
};

}  // namespace kestrium
