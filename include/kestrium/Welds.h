// How welds are shown and numbered on the drawings of a style (the WELDS element of the DRAWING
// section): whether welds and weld numbers appear, the weld types, the number format, and for the
// general group and each of six weld categories a number prefix and a first number, for the
// categories also an enclosure style with its size and two display flags. One per Drawing, for
// its life, with its list of weld attribute enclosures.
//
// Every setter follows the common rule. An enclosure setter also copies the value it stores into
// a hidden companion ("FabWeldEnclosureLS" and so on): the catalogue can then place the enclosure
// style at a second switch position under the companion's own attribute ID. Companions are set on
// their own only by the importer, and are never written to or read from the style file.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/WeldEnclosures.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class KESTRIUM_API Welds : public SettingsObject {
public:
    Welds();

    // The 51 settings, the WeldEnclosures property and the six companions are rows of the class.
    // Every attribute is read on its own (one that is missing, does not convert or is refused
    // keeps its setting), then the enclosure list from WELD-ATTRIBUTE-ENCLOSURES; without that
    // element the list is left empty. Reading never raises.
    const ClassInfo& classInfo() const override;

    const std::shared_ptr<kestrium::WeldEnclosures>& WeldEnclosures() const { return enclosures_; }

    // Internal.
    // Switches 53 and 54 from ShowWelds, ShowWeldNumbers and WeldTypes, then the numbering and the
    // six categories, each offered only where it counts.
    void AddOptionSwitches(SwitchArray& switches) const override;
    // The prefixes, first numbers and weld-type identifiers of the welding definition file.
    void ExportWDF(ExportLines& lines) const override;
    // The enclosure section of the drawing definition file.
    void ExportDDF(ExportLines& lines) const override;

private:
    // The enclosure setters: the value goes to the enclosure and its companion together.
    void setEnclosure(const char* name, std::string& enclosure, std::string& companion, const std::string& value);
    // One category's offers, in the generator's order.
    template <SettingName ShowNumbers, SettingName Enclosure, SettingName Companion, SettingName Size,
              SettingName ShowPrefix>
    void addCategory(SwitchArray& switches) const;

    bool showWelds_ = false;
    bool showWeldNumbers_ = false;
    std::string generalPrefix_;
    bool showFabWeldNos_ = false;
    bool showFabWeldPrefix_ = false;
    std::string fabPrefix_;
    std::string fabWeldEnclosure_;
    std::string fabWeldEnclSize_;
    bool showErectWeldNos_ = false;
    bool showErectWeldPrefix_ = false;
    std::string erectPrefix_;
    std::string erectWeldEnclosure_;
    std::string erectWeldEnclSize_;
    bool showOffshoreWeldNos_ = false;
    bool showOffshoreWeldPrefix_ = false;
    std::string offShorePrefix_;
    std::string offshoreWeldEnclosure_;
    std::string offshoreWeldEnclSize_;
    bool showFabSupportWeldNos_ = false;
    bool showFabSupportWeldPrefix_ = false;
    std::string fabSupportPrefix_;
    std::string fabSupportWeldEnclosure_;
    std::string fabSuppWeldEnclSize_;
    bool showErectSupportWeldNos_ = false;
    bool showErectSupportWeldPrefix_ = false;
    std::string erectSupportPrefix_;
    std::string erectSupportWeldEnclosure_;
    std::string erectSuppWeldEnclSize_;
    bool showOffshoreSupportWeldNos_ = false;
    bool showOffshoreSupportWeldPrefix_ = false;
    std::string offShoreSupportPrefix_;
    std::string offshoreSupportWeldEnclosure_;
    std::string offshoreSuppWeldEnclSize_;
    bool spoolMatchesPipe_ = false;
    bool supportWeldNumbers_ = false;
    std::string supportWeldSeq_;
    bool supportWeldTypeNos_ = false;
    bool typeSequenceNumbers_ = false;
    std::string weldNumberSequence_;
    std::string weldNumberSize_;
    std::string weldNumberLength_;
    std::string weldNumberType_;
    std::string weldTypes_;
    std::string weldTypeIdentifiers_;
    int16_t generalWeldStartNo_ = 0;
    int16_t fabWeldStartNo_ = 0;
    int16_t erectWeldStartNo_ = 0;
    int16_t offShoreWeldStartNo_ = 0;
    int16_t fabSupportWeldStartNo_ = 0;
    int16_t erectSupportWeldStartNo_ = 0;
    int16_t offShoreSupportWeldStartNo_ = 0;
    // Companions.
    std::string fabWeldEnclosureLS_;
    std::string erectWeldEnclosureLS_;
    std::string offshoreWeldEnclosureLS_;
    std::string fabSupportWeldEnclosureLS_;
    std::string erectSupportWeldEnclosureLS_;
    std::string offshoreSupportWeldEnclosureLS_;

    std::shared_ptr<kestrium::WeldEnclosures> enclosures_;
};

}  // namespace kestrium
