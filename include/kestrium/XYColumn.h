// One column of a list that the drawing generator draws on the drawing: which attribute it shows,
// its X offset and its width in characters. Owned, in order, by the user-defined list settings;
// stored as an XY-COLUMN element.
#pragma once

#include "catalogue/AttributeColumn.h"
#include "platform/Xml.h"

#include <cstdint>
#include <string>

namespace kestrium {

class XYColumn : public AttributeColumn {
public:
    XYColumn() = default;

    const ClassInfo& classInfo() const override;

    // AttributeName comes from AttributeColumn.
    float Offset() const { return offset_; }
    void setOffset(float value) { store("Offset", offset_, value); }
    int16_t MaxChars() const { return maxChars_; }
    void setMaxChars(int16_t value) { store("MaxChars", maxChars_, value); }

    // Internal. Reading skips every attribute that is missing, unconvertible or refused; the
    // legacy "Start" and "Width" give way to "Offset" and "MaxChars". Both return False, as the
    // other sections' do.
    bool ReadXML(const xml::Element& element);
    bool WriteXML(xml::Element& element);

private:
    int16_t maxChars_ = 0;
    float offset_ = 0;
};

}  // namespace kestrium
