// A shared library that the process has loaded, found by the address of one of its functions.
//
// Its one service is to change what one of the library's own imports refers to: the slot through
// which the library reaches a variable or a function of another library (its global offset table)
// is pointed elsewhere, for that library alone. Every other library, the host included, keeps
// reaching the original. This is how a library that can only print its complaints to the standard
// error stream is given a stream of its own, without touching the process's descriptor 2 or its
// `stderr`.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrium {

class LoadedLibrary {
public:
    // The loaded library that holds `anyFunction`; found() is false when no loaded library does.
    explicit LoadedLibrary(const void* anyFunction);

    bool found() const { return dynamic_ != nullptr; }

    // Points the library's reference to the symbol `name`, a variable or a function that it takes
    // from another library, at `address`. False, and nothing changed, when the library was not
    // found, takes no such symbol, or its slot cannot be made writable.
    bool rebindImport(std::string_view name, void* address) const;

private:
    uintptr_t base_ = 0;               // where the library is loaded: its addresses are offsets from here
    const void* dynamic_ = nullptr;    // its dynamic section
    uintptr_t readOnlyStart_ = 0;      // the pages that the loader made read-only after relocating
    uintptr_t readOnlyEnd_ = 0;
};

}  // namespace kestrium
