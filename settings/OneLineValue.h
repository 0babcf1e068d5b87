// Most settings end up as one record of a generator line file (a keyword and its value on one
// line of the file list, the option-switch file or a definition file). A CR or LF inside such a
// value would split the record and give the generator a line that no setting made, so every setter
// that validates refuses one, whatever the validation switch says. The few settings whose value is
// a block of lines by design (symbol keys, heading and title blocks, definition blocks) keep their
// line breaks: their writers split them into lines on purpose.
#pragma once

#include "kestrium/platform/Variant.h"

#include <string_view>

namespace kestrium {

// True for the attribute IDs whose value is a block of several lines.
bool isMultiLineSetting(std::string_view attributeId);

// Raises 22000 (source "Kestrium.Check", the value with its control characters escaped) when
// `value` is a text holding CR or LF and the setting is not a block of lines.
void requireOneLine(std::string_view attributeId, const Variant& value);

}  // namespace kestrium
