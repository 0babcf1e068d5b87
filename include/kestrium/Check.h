// The catalogue service: validates setting values against the catalogue, answers a host's
// questions about any setting, and (for the object model's own instance) carries the style
// context: the current style, its folder for "$STYLE$" and the change state.
//
// A host may create its own Check: it shares the catalogue and the validation switch with the
// object model, but its style folder is "", its change state 0 and it has no current style.
#pragma once

#include "platform/Dispatch.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class Style;

// Values of the change state.
enum StyleStateValue : int32_t {
    kUnchanged = 0,
    kSavePending = 1,
    kExportPending = 2,
    kExportAndSavePending = 3,
};

class Check : public Dispatch {
public:
    const ClassInfo& classInfo() const override;

    // Validates a value under its attribute ID (the catalogue rules are not loaded yet: passes).
    bool bValidate(const std::string& attributeId, const Variant& value);

    // The setting's data type ("" when the catalogue does not hold it) and unit factor (1.0 when
    // its factor is 0 or empty, or the catalogue does not hold it). Never raise.
    std::string DataType(const std::string& attributeId);
    float Factor(const std::string& attributeId);

    // Whether a file can be created in the folder (probed with a temporary file), and whether the
    // file can be written (not read-only, and its folder writable). Never raise.
    bool CanWriteToFolder(const std::string& folderPath) const;
    bool CanWriteToFile(const std::string& filePath) const;

    // The apartment's validation switch, for the host.
    bool ValidateDBOnRead() const;
    void setValidateDBOnRead(bool value);

    // Internal: the style context of this instance.
    void setStylePath(std::string path) { stylePath_ = std::move(path); }
    const std::string& stylePath() const { return stylePath_; }
    int32_t StyleState() const { return styleState_; }
    void setStyleState(int32_t state) { styleState_ = state; }
    std::shared_ptr<Style> CurrentStyle() const { return currentStyle_; }
    void setCurrentStyle(std::shared_ptr<Style> style) { currentStyle_ = std::move(style); }
    // The same switch as ValidateDBOnRead, for the object model's readers.
    bool ValidationEnabled() const;
    void setValidationEnabled(bool value);

private:
    std::string stylePath_;
    int32_t styleState_ = kUnchanged;
    std::shared_ptr<Style> currentStyle_;
};

}  // namespace kestrium
