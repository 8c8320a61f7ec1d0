#pragma once
// The cartridge save memory as the game's transfers see it: one byte buffer,
// copied to and from console memory byte by byte. Empty until the game's
// save memory is set up; transfers reach only the bytes the buffer has.
#include <cstdint>

#include "recomp.h"

namespace recomp {

void save_read(uint8_t* rdram, gpr ram_address, uint32_t offset, uint32_t count);
void save_write(uint8_t* rdram, gpr ram_address, uint32_t offset, uint32_t count);
// Replaces the buffer's size; new bytes are zero.
void resize_save_memory(uint32_t size);

} // namespace recomp
