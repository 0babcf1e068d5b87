// What the drawing frame asks of the drawing controls it keeps in step with: the output format
// that its template implies. The controls implement it; the style that holds both links them, so
// that the frame never includes the controls.
#pragma once

#include "kestrium/Export.h"

#include <string>

namespace kestrium {

class KESTRIUM_API FrameControls {
public:
    virtual ~FrameControls() = default;

    // Stores the output format that the frame derived from its template: no validation, no change
    // state and no coupling back to the frame.
    virtual void SetOutputFormat(const std::string& value) = 0;
};

}  // namespace kestrium
