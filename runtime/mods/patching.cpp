#include "recomp/mods/patching.h"

#include <cstring>

#include "platform/memory.h"

namespace recomp::mods {

namespace {

// Writes code bytes in place. The pages stay executable while they are
// writable: other threads, or this writer itself, may run code on them.
bool write_code(void* target, const uint8_t* bytes, size_t size) {
    const uintptr_t page = platform::page_size();
    const uintptr_t start = reinterpret_cast<uintptr_t>(target) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(target) + size + page - 1) & ~(page - 1);
    void* pages = reinterpret_cast<void*>(start);
    if (!platform::protect_memory(pages, end - start, platform::Protection::read_write_execute)) {
        return false;
    }
    std::memcpy(target, bytes, size);
    const bool restored = platform::protect_memory(pages, end - start, platform::Protection::read_execute);
    __builtin___clear_cache(static_cast<char*>(target), static_cast<char*>(target) + size);
    return restored;
}

} // namespace

bool is_patchable(recomp_func_t* target) {
    return target != nullptr && reinterpret_cast<uintptr_t>(target) % sizeof(SavedCode) == 0;
}

SavedCode read_function_start(recomp_func_t* target) {
    SavedCode code;
    std::memcpy(code.data(), reinterpret_cast<const void*>(target), code.size());
    return code;
}

bool patch_function(recomp_func_t* target, const GenericFunction& replacement) {
    const uint64_t address = reinterpret_cast<uint64_t>(std::get<recomp_func_t*>(replacement));
    if (!is_patchable(target)) {
        return false;
    }
    uint8_t jump[12] = {0x48, 0xB8};
    std::memcpy(jump + 2, &address, sizeof(address));
    jump[10] = 0xFF;
    jump[11] = 0xE0;
    return write_code(reinterpret_cast<void*>(target), jump, sizeof(jump));
}

bool unpatch_function(recomp_func_t* target, const SavedCode& saved) {
    return write_code(reinterpret_cast<void*>(target), saved.data(), saved.size());
}

} // namespace recomp::mods
