// The drawing-production controls of a style: output format and drawing size, plot file (folder,
// length, overwrite), dates, scales, pipeline splitting, units and weights, diagnostics and a few
// message switches (the CONTROLS element of the DRAWING section). One per Drawing, for its life.
//
// Every setter follows the common rule (validate under "Drawing.Controls." and the property name,
// store and mark the style changed only when the value differs). Two add to it: MinAngleOffset
// holds any value from 10.0 up to (not including) 10.1 as 9.99, and a new OutputFormat brings the
// drawing frame of the current style in step with it.
#pragma once

#include "catalogue/OptionSwitch.h"
#include "catalogue/SettingsObject.h"
#include "platform/Xml.h"

#include <cstdint>
#include <string>

namespace kestrium {

class Style;

class Controls : public SettingsObject {
public:
    Controls();

    const ClassInfo& classInfo() const override;

    // The 33 settings, in the interface order (AppendStandardExts has its getter first).
    bool AppendStandardExts() const { return appendStandardExts_; }
    void setAppendStandardExts(bool value) { store("AppendStandardExts", appendStandardExts_, value); }
    void setAutoDrawingSplit(bool value) { store("AutoDrawingSplit", autoDrawingSplit_, value); }
    bool AutoDrawingSplit() const { return autoDrawingSplit_; }
    void setDateFormat(const std::string& value) { store("DateFormat", dateFormat_, value); }
    const std::string& DateFormat() const { return dateFormat_; }
    void setDateSource(const std::string& value) { store("DateSource", dateSource_, value); }
    const std::string& DateSource() const { return dateSource_; }
    void setDiagnosticLevel(const std::string& value) { store("DiagnosticLevel", diagnosticLevel_, value); }
    const std::string& DiagnosticLevel() const { return diagnosticLevel_; }
    void setDisconnectionMessage(bool value) { store("DisconnectionMessage", disconnectionMessage_, value); }
    bool DisconnectionMessage() const { return disconnectionMessage_; }
    void setDrawingSize(const std::string& value) { store("DrawingSize", drawingSize_, value); }
    const std::string& DrawingSize() const { return drawingSize_; }
    void setFourDigitYear(bool value) { store("FourDigitYear", fourDigitYear_, value); }
    bool FourDigitYear() const { return fourDigitYear_; }
    void setIgnoreUserSplitPoints(bool value) { store("IgnoreUserSplitPoints", ignoreUserSplitPoints_, value); }
    bool IgnoreUserSplitPoints() const { return ignoreUserSplitPoints_; }
    void setIsometricType(const std::string& value) { store("IsometricType", isometricType_, value); }
    const std::string& IsometricType() const { return isometricType_; }
    void setIsoScale(int16_t value) { store("IsoScale", isoScale_, value); }
    int16_t IsoScale() const { return isoScale_; }
    void setMinAngleOffset(float value);
    float MinAngleOffset() const { return minAngleOffset_; }
    void setNoOfDrawings(int16_t value) { store("NoOfDrawings", noOfDrawings_, value); }
    int16_t NoOfDrawings() const { return noOfDrawings_; }
    void setNorthDirection(const std::string& value) { store("NorthDirection", northDirection_, value); }
    const std::string& NorthDirection() const { return northDirection_; }
    void setDrawingsPerFile(const std::string& value) { store("DrawingsPerFile", drawingsPerFile_, value); }
    const std::string& DrawingsPerFile() const { return drawingsPerFile_; }
    void setOutputFormat(const std::string& value);
    const std::string& OutputFormat() const { return outputFormat_; }
    void setOverwritePlotFile(bool value) { store("OverwritePlotFile", overwritePlotFile_, value); }
    bool OverwritePlotFile() const { return overwritePlotFile_; }
    void setPipeLineScale(int16_t value) { store("PipeLineScale", pipeLineScale_, value); }
    int16_t PipeLineScale() const { return pipeLineScale_; }
    void setPipeLineSplitting(int16_t value) { store("PipeLineSplitting", pipeLineSplitting_, value); }
    int16_t PipeLineSplitting() const { return pipeLineSplitting_; }
    void setPipeLineSplittingInTube(const std::string& value) {
        store("PipeLineSplittingInTube", pipeLineSplittingInTube_, value);
    }
    const std::string& PipeLineSplittingInTube() const { return pipeLineSplittingInTube_; }
    void setPipeNameInContMessages(bool value) { store("PipeNameInContMessages", pipeNameInContMessages_, value); }
    bool PipeNameInContMessages() const { return pipeNameInContMessages_; }
    void setPlotFileLength(float value) { store("PlotFileLength", plotFileLength_, value); }
    float PlotFileLength() const { return plotFileLength_; }
    void setPlotFilePath(const std::string& value) { store("PlotFilePath", plotFilePath_, value); }
    const std::string& PlotFilePath() const { return plotFilePath_; }
    void setPostScriptSize(const std::string& value) { store("PostScriptSize", postScriptSize_, value); }
    const std::string& PostScriptSize() const { return postScriptSize_; }
    void setPrintedOutputPageLen(int16_t value) { store("PrintedOutputPageLen", printedOutputPageLen_, value); }
    int16_t PrintedOutputPageLen() const { return printedOutputPageLen_; }
    void setSetPipeLineDisconnected(bool value) { store("SetPipeLineDisconnected", setPipeLineDisconnected_, value); }
    bool SetPipeLineDisconnected() const { return setPipeLineDisconnected_; }
    void setShowVORTANVer(bool value) { store("ShowVORTANVer", showVORTANVer_, value); }
    bool ShowVORTANVer() const { return showVORTANVer_; }
    void setTrueScale(bool value) { store("TrueScale", trueScale_, value); }
    bool TrueScale() const { return trueScale_; }
    void setUnits(const std::string& value) { store("Units", units_, value); }
    const std::string& Units() const { return units_; }
    void setUseI01TypeExts(bool value) { store("UseI01TypeExts", useI01TypeExts_, value); }
    bool UseI01TypeExts() const { return useI01TypeExts_; }
    void setWeightOutput(const std::string& value) { store("WeightOutput", weightOutput_, value); }
    const std::string& WeightOutput() const { return weightOutput_; }
    void setLinearWeightDenominator(const std::string& value) {
        store("LinearWeightDenominator", linearWeightDenominator_, value);
    }
    const std::string& LinearWeightDenominator() const { return linearWeightDenominator_; }
    void setSupportAdditionsWeight(const std::string& value) {
        store("SupportAdditionsWeight", supportAdditionsWeight_, value);
    }
    const std::string& SupportAdditionsWeight() const { return supportAdditionsWeight_; }

    // Internal.
    // Reads every attribute on its own, through the setters: one that is missing, does not
    // convert or is refused leaves its setting as it was. A style without DrawingsPerFile takes
    // it from the older OneFilePerDrawing flag. Never raises; always False.
    bool ReadXML(const xml::Element& element);
    // Writes the 33 settings as attributes; OneFilePerDrawing is never written. Always False.
    bool WriteXML(xml::Element& element);
    // Adds the settings to the option-switch array, in the generator's order, with the fixed
    // value of switch 42 and the settings that only count in some combinations.
    void AddOptionSwitches(SwitchArray& switches) const;
    // The drawings line of the file list: CR LF, the catalogue's keyword, a blank and the folder
    // the generator writes its plot files to (path macros kept, the style's Drawings folder when
    // PlotFilePath names no existing folder).
    std::string ExportFLS(const Style& style) const;
    // "INCH" when Units ends in "INCH BORES" (any letter case), else "MM".
    std::string GetBoreUnits() const;
    // Stores the output format that the drawing frame derived from its template: no validation,
    // no change state and no coupling back to the frame.
    void SetOutputFormat(const std::string& value) { outputFormat_ = value; }

private:
    // The drawing frame of the current style follows a new output format.
    void coupleDrawingFrame() const;
    void readOneFilePerDrawing(const xml::Element& element);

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
};

}  // namespace kestrium
