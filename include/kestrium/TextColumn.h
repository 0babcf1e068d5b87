// One column of a fixed-width text output that the drawing generator writes (a summary file, a
// variable-layout list, a report file): which attribute it shows, where it starts, how wide it is
// and how it is justified. Owned, in order, by the list and report settings; stored as a
// TEXT-COLUMN element.
#pragma once

#include "catalogue/AttributeColumn.h"
#include "platform/Xml.h"

#include <cstdint>
#include <string>

namespace kestrium {

class TextColumn : public AttributeColumn {
public:
    TextColumn() = default;

    const ClassInfo& classInfo() const override;

    // AttributeName comes from AttributeColumn.
    std::string Justification() const { return justification_; }
    void setJustification(const std::string& value) { store("Justification", justification_, value); }
    int16_t Start() const { return start_; }
    void setStart(int16_t value) { store("Start", start_, value); }
    int16_t MaxChars() const { return maxChars_; }
    void setMaxChars(int16_t value) { store("MaxChars", maxChars_, value); }

    // Internal. Reading skips every attribute that is missing, unconvertible or refused; the
    // legacy "Width" gives way to "MaxChars". Both return False, as the other sections' do.
    bool ReadXML(const xml::Element& element);
    bool WriteXML(xml::Element& element);

private:
    std::string justification_;
    int16_t maxChars_ = 0;
    int16_t start_ = 0;
};

}  // namespace kestrium
