#include "catalogue/Globals.h"

#include "catalogue/FontHandler.h"
#include "kestrium/Check.h"
#include "platform/ComError.h"

namespace kestrium {

Apartment& apartment() {
    thread_local Apartment state;
    return state;
}

std::shared_ptr<Check> globalCheck() {
    auto& state = apartment();
    if (!state.check) state.check = std::make_shared<Check>();
    return state.check;
}

std::shared_ptr<FontHandler> fontHandler() {
    auto& state = apartment();
    if (!state.fontHandler) state.fontHandler = std::make_shared<FontHandler>(state.fontPath);
    return state.fontHandler;
}

db::Recordset& validationRow(std::string_view attributeID) {
    auto& state = apartment();
    if (!state.validation) raiseRuntime(RuntimeError::ObjectNotSet);
    const auto* bookmark = state.validationIndex.find(attributeID);
    if (!bookmark) raiseRuntime(RuntimeError::InvalidArgument, std::string(attributeID));
    state.validation->setBookmark(*bookmark);
    return *state.validation;
}

std::string textOrEmpty(const Variant& value) {
    if (value.isNull()) return {};
    return value.toString();
}

}  // namespace kestrium
