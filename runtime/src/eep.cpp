// Console-library replacements for the cartridge EEPROM: 8-byte blocks of the
// save memory, reached by block number.
#include "osemu/errors.h"
#include "recomp/run_state.h"
#include "recomp/save_memory.h"

namespace {

constexpr uint32_t block_size = 8;

// Called before any save memory is touched. A wrong save type goes to fatal_exit and is never
// handed back to the console code as an error result.
void require_eeprom(const char* function) {
    if (!recomp::save_type_allows_eeprom()) {
        osemu::show_error_message("Attempted to use EEPROM saving with other save type");
        osemu::fatal_exit("runtime/src/eep", __LINE__, function, 1);
    }
}

// a1 holds the block number, of which the EEPROM sees the low 8 bits.
uint32_t block_offset(const recomp_context* ctx) {
    // The mask keeps the offset between 0 and 2040: block 0x101 is taken as block 1, offset 8.
    return ((uint32_t)ctx->r5 & 0xFF) * block_size;
}

gpr buffer_address(const recomp_context* ctx) {
    // Sign-extends the low 32 bits, so 0x80001000 becomes 0xFFFFFFFF80001000, the form a 64-bit
    // register holds such an address in.
    return (gpr)(int64_t)(int32_t)ctx->r6;
}

} // namespace

extern "C" {

// Answers 0 for a save type without EEPROM instead of calling require_eeprom, so a game can probe
// under any save type. When all types are allowed, it answers as for the larger chip.
RECOMP_FUNC void eeprom_probe_recomp(uint8_t* rdram, recomp_context* ctx) {
    switch (recomp::get_save_type()) {
        case recomp::SaveMemoryType::eeprom_4k: ctx->r2 = 1; break;
        case recomp::SaveMemoryType::eeprom_16k:
        case recomp::SaveMemoryType::all_allowed: ctx->r2 = 2; break;
        default: ctx->r2 = 0; break;
    }
}

RECOMP_FUNC void osEepromRead_recomp(uint8_t* rdram, recomp_context* ctx) {
    require_eeprom("osEepromRead_recomp");
    recomp::save_read(rdram, buffer_address(ctx), block_offset(ctx), block_size);
    ctx->r2 = 0;
}

RECOMP_FUNC void osEepromWrite_recomp(uint8_t* rdram, recomp_context* ctx) {
    require_eeprom("osEepromWrite_recomp");
    recomp::save_write(rdram, buffer_address(ctx), block_offset(ctx), block_size);
    ctx->r2 = 0;
}

// The length in r7 counts bytes, not blocks: block 2 with length 24 covers bytes 16 to 39.
RECOMP_FUNC void osEepromLongRead_recomp(uint8_t* rdram, recomp_context* ctx) {
    require_eeprom("osEepromLongRead_recomp");
    recomp::save_read(rdram, buffer_address(ctx), block_offset(ctx), (uint32_t)ctx->r7);
    ctx->r2 = 0;
}

RECOMP_FUNC void osEepromLongWrite_recomp(uint8_t* rdram, recomp_context* ctx) {
    require_eeprom("osEepromLongWrite_recomp");
    recomp::save_write(rdram, buffer_address(ctx), block_offset(ctx), (uint32_t)ctx->r7);
    ctx->r2 = 0;
}

} // extern "C"
