#pragma once
// Virtual memory: reserving address space, opening and protecting spans of
// it, and releasing it. The console-memory window and native-code patching
// both go through here.
#include <cstddef>

namespace platform {

// read_write_execute is for rewriting native code in place: pages that other
// threads (or the writer itself) run from must stay executable meanwhile.
enum class Protection { none, read_only, read_write, read_execute, read_write_execute };

// Reserves `size` bytes of address space with no access. Null on failure.
void* reserve_memory(std::size_t size);
// Changes the access of a page-aligned span inside a reservation.
bool protect_memory(void* address, std::size_t size, Protection protection);
// Returns a reservation to the system.
void release_memory(void* address, std::size_t size);
// Bytes per page.
std::size_t page_size();

} // namespace platform
