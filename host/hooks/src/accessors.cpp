/*
 * Reads and writes game memory for the hooks by guest address, reaching it through the game::
 * accessors. Records in the viewport table are found by reading the table's base word afresh at
 * each call, and view_record also refuses indexes from 16 up and records outside RAM.
 */
#include "host/hooks/accessors.h"

#include <cmath>
#include <limits>

#include "game/kit.h"
#include "host/hooks/game_ram.h"

namespace fennik {

float read_guest_float(uint8_t* rdram, uint32_t base, int32_t offset) {
    return game::read_f32(rdram, base + static_cast<uint32_t>(offset));
}

void write_guest_float(uint8_t* rdram, uint32_t base, int32_t offset, float value) {
    game::write_f32(rdram, base + static_cast<uint32_t>(offset), value);
}

// Saturates, since casting an out-of-range float to int is undefined in C++: NaN gives 0, 3e9
// gives 2147483647, and -1.5 gives -1.
int32_t truncate_to_int(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value < -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t game_view_int(uint8_t* rdram, uint32_t view, uint32_t offset) {
    const uint32_t record = game::read_u32(rdram, game_ram::viewports) + view * game_ram::viewport_record_size;
    return truncate_to_int(game::read_f32(rdram, record + offset));
}

std::optional<uint32_t> view_record(uint8_t* rdram, uint32_t view) {
    if (view >= 16) return std::nullopt;
    const uint32_t record = game::read_u32(rdram, game_ram::viewports) + view * game_ram::viewport_record_size;
    if (!game::in_ram(record, game_ram::viewport_record_size)) return std::nullopt;
    return record;
}

// Returns the address of the command's second word, so it can still be patched later.
uint32_t write_gbi_command(uint8_t* rdram, uint32_t* cursor, uint32_t w0, uint32_t w1) {
    const uint32_t at = *cursor;
    game::write_u32(rdram, at, w0);
    game::write_u32(rdram, at + 4, w1);
    *cursor = at + 8;
    return at + 4;
}

void clear_guest_bytes(uint8_t* rdram, uint32_t address, uint32_t size) {
    for (uint32_t i = 0; i < size; i++) game::write_u8(rdram, address + i, 0);
}

} // namespace fennik
