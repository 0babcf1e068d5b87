// The catalogue service: validates setting values against the catalogue, answers a host's
// questions about any setting, and (for the object model's own instance) carries the style
// context: the current style, its folder for "$STYLE$" and the change state.
//
// A host may create its own Check: it shares the catalogue and the validation switch with the
// object model, but its style folder is "", its change state 0 and it has no current style; it
// keeps its own type cache and loads its own keyword map.
//
// Every question about a setting reaches the catalogue row through the start-up's index of
// attribute IDs (compared without regard to case) and the in-memory recordsets: no statement runs
// per validation or look-up. Data type, factor and units come from a per-instance type cache
// that is taken on the first such question and never rebuilt: the start-up's index, which holds
// the type columns of every row.
//
// A question that answers "", False or a factor of 1 where the catalogue holds nothing for it
// raises the engine's error instead when the catalogue cannot be read (a file gone or damaged
// since the start-up): such a catalogue has not said that it holds nothing.
//
// Members are declared in the interface order: the public members first, then the internal ones.
// Arguments that the system passes in/out are references where a member writes them. Access by
// name (classInfo) cannot return those: there, Description and HelpString return their text,
// GetOptionSwitchForAttribute the switch number, GetAttributesForOptionSwitch the attribute IDs
// and ValidValues the kind alone.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/ValidValuesReturn.h"
#include "kestrium/platform/Dispatch.h"
#include "kestrium/platform/Xml.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrium {

class OwningStyle;
class Style;
class ValidationIndex;

// Values of the change state.
enum StyleStateValue : int32_t {
    kUnchanged = 0,
    kSavePending = 1,
    kExportPending = 2,
    kExportAndSavePending = 3,
};

class KESTRIUM_API Check : public Dispatch {
public:
    const ClassInfo& classInfo() const override;

    // True when the value may be stored: the switch is off, the setting is not tested (or not in
    // the catalogue), or the value passes the setting's rule. Never False: a rejected value raises
    // 22000, an unknown data type 22003, a catalogue fault of the value list 22001 or 22002, and
    // a value that the data type cannot take the runtime's conversion error.
    bool bValidate(const std::string& strattributeID, const Variant& varValue) const;
    // The text without blanks and tabs, upper-cased.
    std::string packString(const std::string& InString) const;
    // The setting's switch number and position text; 22002 when the setting or either column is
    // missing.
    void GetOptionSwitchForAttribute(const std::string& strattributeID, int32_t& OS, std::string& pos) const;
    // The attribute IDs placed in the switch (and, unless pos is "", whose position text contains
    // pos), joined with ",", in catalogue order.
    void GetAttributesForOptionSwitch(int32_t OS, const std::string& pos, std::string& strAttributeIDs) const;
    // What values the setting may take: the kind, and in varMin/varMax/colValues the bounds and
    // the list (appended to the caller's list; directives expanded, the kind word removed).
    ValidValuesReturn ValidValues(const std::string& strattributeID, Variant& varMin, Variant& varMax,
                                  std::vector<std::string>& colValues) const;
    // The setting's description and help topic; "" on any failure but an unreadable catalogue.
    void Description(const std::string& strattributeID, std::string& strDescription) const;
    void HelpString(const std::string& strattributeID, std::string& strHelpString) const;
    // From the type cache: "" (and factor 1.0) for a setting that is not in the catalogue.
    std::string DataType(const std::string& strattributeID) const;
    float Factor(const std::string& strattributeID) const;
    std::string UnitsType(const std::string& strattributeID) const;
    // The apartment's validation switch, for the host.
    void setValidateDBOnRead(bool value);
    bool ValidateDBOnRead() const;
    // A column of the one SupplementaryFiles row with this FLSName; "" when none or several.
    Variant GetFileProperty(const std::string& FLSName, const std::string& strField) const;
    // The position texts of every setting placed in the switch, joined with ";".
    std::string GetPositionsForOptionSwitch(int32_t OS) const;
    // Questions about the import keyword map (Data/ImportSettings.xml of the component folder).
    std::string PropertyForFileSection(const std::string& strFile, const std::string& strSection) const;
    std::string SectionsForFile(const std::string& strFile) const;
    std::string FLSNameFromRecNo(int32_t iRec) const;
    // Whether the file can be written (not read-only, and its folder writable), and whether a file
    // can be created in the folder (probed with a file that has no name). Only a permission answer
    // (or a folder that is not there) is "no": any other failure of the probe raises the file error
    // with the folder and the system's reason.
    bool CanWriteToFile(const std::string& strFilePath) const;
    bool CanWriteToFolder(const std::string& strFolderPath) const;

    // Internal: the style context of this instance.
    void setStylePath(std::string path) { stylePath_ = std::move(path); }
    const std::string& stylePath() const { return stylePath_; }
    void setStyleState(int32_t state) { styleState_ = state; }
    int32_t StyleState() const { return styleState_; }
    // The style read last in this apartment, none before the first reading: as the repository
    // knows it, and as the sections below the repository do (what a style offers its settings),
    // on which a drawing frame or drawing controls outside a style fall back.
    std::shared_ptr<Style> CurrentStyle() const { return currentStyle_; }
    std::shared_ptr<OwningStyle> CurrentOwningStyle() const { return currentOwningStyle_; }
    // Sets both views of the one style; a template, so that the style is seen as an OwningStyle
    // where its bases are known (this layer knows neither class).
    template <class StyleClass>
    void setCurrentStyle(const std::shared_ptr<StyleClass>& style) {
        currentStyle_ = style;
        currentOwningStyle_ = style;
    }
    // Equality of two setting values: texts of a "String" setting compare in their packString
    // form, other values by the runtime's "=".
    bool ValuesEqual(const std::string& dataType, const Variant& value1, const Variant& value2) const;
    // Whether the catalogue marks the setting as tested; False for a setting it does not hold or
    // marks with no Boolean.
    bool CanValidate(const std::string& strattributeID) const;
    // Whether the catalogue holds a row for the setting (the ID compared without regard to case).
    bool InCatalogue(const std::string& strattributeID) const;
    // A column of the setting's catalogue row as stored; raises 5 for a setting the catalogue does
    // not hold, 91 before the start-up.
    Variant CatalogueField(const std::string& strattributeID, const std::string& column) const;
    // Loads the keyword map once; False (and tried again next time) when it cannot be read.
    bool LoadImportSettings() const;
    void BuildTypeCache() const;
    // "DataType", "Factor" or "UnitsType" (trimmed, any case) of the setting; "" otherwise.
    std::string GetTypeInfo(const std::string& strattributeID, const std::string& itemName) const;
    // The same switch as ValidateDBOnRead, for the object model's readers.
    void setValidationEnabled(bool value);
    bool ValidationEnabled() const;
    // The file-list keyword of a file-bearing object (its row in SupplementaryFiles, told apart by
    // the append flag where the object has several); "" when there is none.
    std::string FLSNameForObject(const std::string& KSObject, bool appendFile) const;
    // Conversions between the drawing frame's template format, the drawing controls' output format
    // and a template file's extension, through the Formats table. Both outputs are "" on failure
    // (but an unreadable catalogue).
    void OutputFormatForTemplateFormat(const std::string& templateFormat, std::string& outputFormat,
                                       std::string& templateExtension) const;
    void TemplateFormatForOutputFormat(const std::string& outputFormat, std::string& templateFormat,
                                       std::string& templateExtension) const;
    // True when the Formats table has a template format with this file extension (any case).
    bool IsTemplateExtension(const std::string& templateExtension) const;
    // Also drops this instance's keyword map, so the next keyword-map question reads the file again.
    void FormatsForTemplateExtension(const std::string& templateExtension, std::string& templateFormat,
                                     std::string& outputFormat) const;

private:
    bool passesRule(ValidValuesReturn kind, const Variant& value, const Variant& min, const Variant& max,
                    const std::vector<std::string>& list) const;
    std::string styleMacroPath(const std::string& value) const;
    // By-name forms of the members that write in/out arguments.
    std::string descriptionByName(const std::string& strattributeID) const;
    std::string helpStringByName(const std::string& strattributeID) const;
    int32_t optionSwitchByName(const std::string& strattributeID) const;
    std::string attributesForOptionSwitchByName(int32_t OS, const std::string& pos) const;
    int32_t validValuesByName(const std::string& strattributeID) const;

    std::string stylePath_;
    int32_t styleState_ = kUnchanged;
    mutable std::shared_ptr<const ValidationIndex> typeCache_;
    std::shared_ptr<Style> currentStyle_;
    std::shared_ptr<OwningStyle> currentOwningStyle_;
    mutable std::optional<xml::Document> importSettings_;
};

// The object model's own Check, created on first use: the one that holds the state of the style
// being read, saved or exported (StyleState).
KESTRIUM_API std::shared_ptr<Check> globalCheck();

}  // namespace kestrium
