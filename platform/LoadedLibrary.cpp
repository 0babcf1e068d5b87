#include "platform/LoadedLibrary.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace kestrium {
namespace {

// The symbol a relocation is for, in the process's own word size.
template <class Relocation>
size_t symbolOf(const Relocation& relocation) {
#if __ELF_NATIVE_CLASS == 64
    return ELF64_R_SYM(relocation.r_info);
#else
    return ELF32_R_SYM(relocation.r_info);
#endif
}

struct ReadOnlyRange {
    uintptr_t base;
    uintptr_t start = 0;
    uintptr_t end = 0;
};

// The loader makes the whole pages of a library's read-only-after-relocation segment read-only
// (its start rounded down, its end rounded down); a page only partly in it stays writable.
int findReadOnlyRange(dl_phdr_info* info, size_t, void* data) {
    auto& range = *static_cast<ReadOnlyRange*>(data);
    if (info->dlpi_addr != range.base) return 0;
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_GNU_RELRO) continue;
        range.start = (range.base + header.p_vaddr) & ~(page - 1);
        range.end = (range.base + header.p_vaddr + header.p_memsz) & ~(page - 1);
    }
    return 1;
}

}  // namespace

LoadedLibrary::LoadedLibrary(const void* anyFunction) {
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(anyFunction, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map || !map->l_ld)
        return;
    base_ = map->l_addr;
    dynamic_ = map->l_ld;
    ReadOnlyRange range{base_};
    ::dl_iterate_phdr(findReadOnlyRange, &range);
    readOnlyStart_ = range.start;
    readOnlyEnd_ = range.end;
}

bool LoadedLibrary::rebindImport(std::string_view name, void* address) const {
    if (!found()) return false;
    // The loader has already turned most of the dynamic section's addresses into absolute ones;
    // an address still below the load address is an offset from it.
    auto at = [&](ElfW(Addr) value) { return value < base_ ? base_ + value : value; };
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    ElfW(Addr) relocations = 0, pltRelocations = 0;
    size_t relocationsSize = 0, pltRelocationsSize = 0;
    bool withAddends = true;  // DT_RELA or DT_REL, the same for the whole library
    for (auto* entry = static_cast<const ElfW(Dyn)*>(dynamic_); entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(at(entry->d_un.d_ptr)); break;
        case DT_STRTAB: names = reinterpret_cast<const char*>(at(entry->d_un.d_ptr)); break;
        case DT_RELA: relocations = at(entry->d_un.d_ptr); break;
        case DT_RELASZ: relocationsSize = entry->d_un.d_val; break;
        case DT_REL:
            relocations = at(entry->d_un.d_ptr);
            withAddends = false;
            break;
        case DT_RELSZ: relocationsSize = entry->d_un.d_val; break;
        case DT_JMPREL: pltRelocations = at(entry->d_un.d_ptr); break;
        case DT_PLTRELSZ: pltRelocationsSize = entry->d_un.d_val; break;
        default: break;
        }
    }
    if (!symbols || !names) return false;

    // Every slot that holds the symbol's address: a variable's, and a function's called by it.
    std::vector<void**> slots;
    auto collect = [&]<class Relocation>(ElfW(Addr) table, size_t size) {
        if (!table) return;
        const auto* first = reinterpret_cast<const Relocation*>(table);
        for (const Relocation* r = first; r < first + size / sizeof(Relocation); ++r) {
            const size_t symbol = symbolOf(*r);
            if (symbol != 0 && std::string_view(names + symbols[symbol].st_name) == name)
                slots.push_back(reinterpret_cast<void**>(base_ + r->r_offset));
        }
    };
    if (withAddends) {
        collect.operator()<ElfW(Rela)>(relocations, relocationsSize);
        collect.operator()<ElfW(Rela)>(pltRelocations, pltRelocationsSize);
    } else {
        collect.operator()<ElfW(Rel)>(relocations, relocationsSize);
        collect.operator()<ElfW(Rel)>(pltRelocations, pltRelocationsSize);
    }
    if (slots.empty()) return false;

    // The slots of a library that the loader made read-only are made writable for the change
    // alone; when one cannot be, none is changed.
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::vector<void*> unprotected;
    auto protectAgain = [&] {
        for (void* start : unprotected) ::mprotect(start, page, PROT_READ);
    };
    for (void** slot : slots) {
        const uintptr_t slotPage = reinterpret_cast<uintptr_t>(slot) & ~(page - 1);
        auto* start = reinterpret_cast<void*>(slotPage);
        if (slotPage < readOnlyStart_ || slotPage >= readOnlyEnd_ ||
            std::find(unprotected.begin(), unprotected.end(), start) != unprotected.end())
            continue;
        if (::mprotect(start, page, PROT_READ | PROT_WRITE) != 0) {
            protectAgain();
            return false;
        }
        unprotected.push_back(start);
    }
    // Another thread may be inside the library: it reads the old address or the new one.
    for (void** slot : slots) std::atomic_ref<void*>(*slot).store(address, std::memory_order_release);
    protectAgain();
    return true;
}

}  // namespace kestrium
