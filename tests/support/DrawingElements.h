// The elements of the drawing section's built children as a new object writes them, for tests
// whose subject is a whole style or drawing rather than these children.
#pragma once

#include "kestrium/Content.h"
#include "kestrium/Dimensions.h"
#include "kestrium/Format.h"
#include "support/TestSupport.h"

#include <memory>
#include <string>

namespace kestrium::test {

template <class T>
std::string initialElement(std::string_view name) {
    auto object = std::make_shared<T>();
    return writtenElement(name, [&](xml::Element& element) { object->WriteXML(element); });
}

// DIMENSIONS, FORMAT and CONTENT of a new drawing, in their order.
inline std::string initialDimensionsFormatContent() {
    return initialElement<Dimensions>("DIMENSIONS") + initialElement<Format>("FORMAT") +
           initialElement<Content>("CONTENT");
}

}  // namespace kestrium::test
