#pragma once
// The cartridge image and the transfers the game makes through the
// peripheral interface: cartridge reads by DMA into console memory, SRAM
// transfers, and the completion message each transfer posts.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "recomp.h"

namespace recomp {

// The image in the cartridge's big-endian byte order: byte i is cartridge
// offset i, bus address 0x10000000 + i. Replaced only before game code runs.
std::span<const uint8_t> get_rom();
void set_rom(std::vector<uint8_t>&& bytes);

// Console byte (ram_address + i) XOR 3 = image byte (bus_address -
// 0x10000000 + i). Bytes beyond the image read as zeros; nothing outside the
// image is read. The first read that reaches past the end is told on
// standard error and kept for cartridge_overrun_note.

void read_cartridge(uint8_t* rdram, gpr ram_address, uint32_t bus_address, uint32_t count);
void read_cartridge_word(uint8_t* rdram, gpr ram_address, uint32_t bus_address);

// A sentence to add to a fatal error's message when the game read past the
// cartridge's end since the image was set (with a leading space); empty
// when it never did.
std::string cartridge_overrun_note();

constexpr uint32_t rom_bus_base = 0x10000000;
constexpr uint32_t sram_bus_base = 0x08000000;

// Carries out one transfer at once (direction 0 reads into console memory)
// and posts `message` to `queue` as a PI external message.
void do_dma(uint8_t* rdram, int32_t queue, uint32_t message, gpr ram_address, uint32_t bus_address, uint32_t size,
            uint32_t direction);

} // namespace recomp

// Console-library replacements for the PI and the RSP task calls.
extern "C" {
void pi_start_dma_recomp(uint8_t* rdram, recomp_context* ctx);
void epi_start_dma_recomp(uint8_t* rdram, recomp_context* ctx);
void epi_read_io_recomp(uint8_t* rdram, recomp_context* ctx);
void cart_rom_init_recomp(uint8_t* rdram, recomp_context* ctx);
void drive_rom_init_recomp(uint8_t* rdram, recomp_context* ctx);
void pi_manager_create_recomp(uint8_t* rdram, recomp_context* ctx);
void pi_get_access_recomp(uint8_t* rdram, recomp_context* ctx);
void pi_release_access_recomp(uint8_t* rdram, recomp_context* ctx);
[[noreturn]] void osPiRawStartDma_recomp(uint8_t* rdram, recomp_context* ctx);
[[noreturn]] void osEPiRawStartDma_recomp(uint8_t* rdram, recomp_context* ctx);
void sp_task_load_recomp(uint8_t* rdram, recomp_context* ctx);
void sp_task_start_recomp(uint8_t* rdram, recomp_context* ctx);
void sp_task_yield_recomp(uint8_t* rdram, recomp_context* ctx);
void sp_task_yielded_recomp(uint8_t* rdram, recomp_context* ctx);
}
