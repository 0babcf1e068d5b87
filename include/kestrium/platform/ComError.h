// The error that every operation of the object model raises to its host: a number, a source and a
// description, as the component runtime's error object carried them. Runtime errors (type
// mismatch, overflow, ...) use their small numbers; the system's own messages use 0x80040000 + N.
#pragma once

#include "kestrium/Export.h"

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace kestrium {

class KESTRIUM_API ComError : public std::runtime_error {
public:
    ComError(int32_t number, std::string source, std::string description);

    int32_t number() const { return number_; }
    const std::string& source() const { return source_; }
    const std::string& description() const { return description_; }

private:
    int32_t number_;
    std::string source_;
    std::string description_;
};

// The runtime's own errors, with their fixed English descriptions.
enum class RuntimeError : int32_t {
    InvalidArgument = 5,
    Overflow = 6,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    TypeMismatch = 13,
    FileNotFound = 53,
    FileAlreadyExists = 58,
    PermissionDenied = 70,
    PathFileAccess = 75,
    PathNotFound = 76,
    ObjectNotSet = 91,
    InvalidUseOfNull = 94,
    ObjectDoesNotSupport = 438,
    DuplicateKey = 457,
};

inline constexpr const char* kRuntimeSource = "Kestrium";

KESTRIUM_API const char* runtimeErrorText(RuntimeError error);

// Raises a runtime error; `detail`, when given, follows the fixed text after ": ".
[[noreturn]] KESTRIUM_API void raiseRuntime(RuntimeError error, const std::string& detail = {});

// The runtime's file error for a failed system call (fs::raiseFileError raises it): a runtime
// error as raiseRuntime makes it that also keeps the call's errno, for a caller that says why a
// file could not be used in words of its own.
class KESTRIUM_API FileError : public ComError {
public:
    FileError(RuntimeError error, const std::string& detail, int systemError);

    int systemError() const { return systemError_; }

private:
    int systemError_;
};

// Raises any error as it stands (used to pass an error on under a number or source of one's own).
[[noreturn]] KESTRIUM_API void raiseComError(int32_t number, const std::string& source, const std::string& description);

// Any error's text for a message: a ComError's description, the runtime's "Out of memory" for a
// failed allocation, else what the exception says.
KESTRIUM_API std::string describeError(const std::exception& error);

// The COM range for errors that an object defines.
inline constexpr int32_t kObjectErrorBase = static_cast<int32_t>(0x80040000u);

}  // namespace kestrium

namespace kestrium {

// Whether the error is the catalogue engine's: the catalogue file could not be read. A question
// that answers "the catalogue holds nothing for this" with a fallback passes such an error on,
// since a catalogue that cannot be read has said nothing of the kind.
KESTRIUM_API bool catalogueUnreadable(const ComError& error);

// Runs one statement whose error the caller ignores and goes on with the next ("errors ignored
// statement by statement"); true when the statement ran without error. A catalogue that cannot be
// read is no error of one statement: every statement after it would go on without the catalogue
// (a style read with its defaults, say), so its error is passed on, as is anything that is no
// ComError (a failed allocation).
template <class Step>
bool tryStep(Step&& step) {
    try {
        step();
        return true;
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        return false;
    }
}

}  // namespace kestrium
