#include "recomp/save_memory.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace recomp {

namespace {

std::mutex save_mutex;
auto& buffer = *new std::vector<uint8_t>(); // never destroyed: threads may still transfer at exit

// The part of a transfer that lies inside the buffer; the rest is reported.
uint32_t clip(const char* what, uint32_t offset, uint32_t count) {
    const uint64_t end = (uint64_t)offset + count;
    if (end <= buffer.size()) {
        return count;
    }
    std::fprintf(stderr, "[WARN] Save memory %s of 0x%X bytes at offset 0x%X reaches past its 0x%zX bytes\n", what, count,
                 offset, buffer.size());
    return offset >= buffer.size() ? 0 : (uint32_t)(buffer.size() - offset);
}

uint8_t& console_byte(uint8_t* rdram, gpr address, uint32_t i) {
    return rdram[RECOMP_ADDR((address + i) ^ 3)];
}

} // namespace

void save_read(uint8_t* rdram, gpr ram_address, uint32_t offset, uint32_t count) {
    std::lock_guard lock(save_mutex);
    const uint32_t n = clip("read", offset, count);
    for (uint32_t i = 0; i < n; i++) {
        console_byte(rdram, ram_address, i) = buffer[offset + i];
    }
}

void save_write(uint8_t* rdram, gpr ram_address, uint32_t offset, uint32_t count) {
    std::lock_guard lock(save_mutex);
    const uint32_t n = clip("write", offset, count);
    for (uint32_t i = 0; i < n; i++) {
        buffer[offset + i] = console_byte(rdram, ram_address, i);
    }
}

void resize_save_memory(uint32_t size) {
    std::lock_guard lock(save_mutex);
    buffer.resize(size);
}

} // namespace recomp
