/*
 * Builds the errors that other code throws and turns caught ones back into message text. A
 * RuntimeError value supplies both the number and a fixed phrase, to which a detail may be added;
 * raiseComError instead takes number, source and description as given.
 */
#include "kestrium/platform/ComError.h"

#include "platform/Database.h"

#include <new>

namespace kestrium {

// The base is initialised first, so it copies the description before the member's initialiser
// moves from it.
ComError::ComError(int32_t number, std::string source, std::string description)
    : std::runtime_error(description), number_(number), source_(std::move(source)),
      description_(std::move(description)) {}

const char* runtimeErrorText(RuntimeError error) {
    switch (error) {
    case RuntimeError::InvalidArgument: return "Invalid procedure call or argument";
    case RuntimeError::Overflow: return "Overflow";
    case RuntimeError::OutOfMemory: return "Out of memory";
    case RuntimeError::SubscriptOutOfRange: return "Subscript out of range";
    case RuntimeError::TypeMismatch: return "Type mismatch";
    case RuntimeError::FileNotFound: return "File not found";
    case RuntimeError::FileAlreadyExists: return "File already exists";
    case RuntimeError::PermissionDenied: return "Permission denied";
    case RuntimeError::PathFileAccess: return "Path/File access error";
    case RuntimeError::PathNotFound: return "Path not found";
    case RuntimeError::ObjectNotSet: return "Object variable or With block variable not set";
    case RuntimeError::InvalidUseOfNull: return "Invalid use of Null";
    case RuntimeError::ObjectDoesNotSupport: return "Object doesn't support this property or method";
    case RuntimeError::DuplicateKey: return "This key is already associated with an element of this collection";
    }
    // Reached by a value that matches no case, such as a number cast to RuntimeError.
    return "Application-defined or object-defined error";
}

namespace {

std::string runtimeDescription(RuntimeError error, const std::string& detail) {
    std::string text = runtimeErrorText(error);
    // FileNotFound with detail "a.txt" gives "File not found: a.txt"; an empty detail leaves no
    // trailing colon.
    if (!detail.empty()) text += ": " + detail;
    return text;
}

}  // namespace

void raiseRuntime(RuntimeError error, const std::string& detail) {
    throw ComError(static_cast<int32_t>(error), kRuntimeSource, runtimeDescription(error, detail));
}

// The system error enters neither the number nor the text.
FileError::FileError(RuntimeError error, const std::string& detail, int systemError)
    : ComError(static_cast<int32_t>(error), kRuntimeSource, runtimeDescription(error, detail)),
      systemError_(systemError) {}

void raiseComError(int32_t number, const std::string& source, const std::string& description) {
    throw ComError(number, source, description);
}

// Only the number is compared, so a refused second statement or a closed connection counts too.
bool catalogueUnreadable(const ComError& error) { return error.number() == db::kEngineError; }

std::string describeError(const std::exception& error) {
    if (const auto* com = dynamic_cast<const ComError*>(&error)) return com->description();
    // Replaces the library's own what() with the same wording a raised OutOfMemory starts with.
    if (dynamic_cast<const std::bad_alloc*>(&error)) return runtimeErrorText(RuntimeError::OutOfMemory);
    return error.what();
}

}  // namespace kestrium
