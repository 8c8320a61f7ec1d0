#pragma once
// Handlers that only copy a value into fields of the current character: the
// animation events' command word, or the move instruction's operand bytes,
// whole or in parts, stored, ORed in or cleared. Each such handler is a row
// of writes applied in order.
#include <span>

#include "game/kit.h"

namespace game::field_writes {

// Where a written value comes from, as a signed 32-bit number.
enum class From : uint8_t {
    op0, op1, op2, op3,   // operand bytes, unsigned
    op01,                 // op0:op1, unsigned 16-bit
    operand_word,         // the four operand bytes, big-endian
    move_word,            // the same word as move_operand_word gives it
    command,              // the command word, signed
    command_shr8,         // the command word shifted right by 8, arithmetic
    command_bits8,        // bits 8 to 15 of the command word
    command_bits16,       // bits 16 to 23
    command_bits24,       // bits 24 to 31
    zero,
    one,
};
enum class How : uint8_t { set, set_float, set_bits, clear_bits };

struct Write {
    uint16_t offset;  // into the character record
    uint8_t width;    // 1, 2 or 4 bytes
    From from;
    How how;
};

constexpr Write u8(uint16_t offset, From from) { return {offset, 1, from, How::set}; }
constexpr Write u16(uint16_t offset, From from) { return {offset, 2, from, How::set}; }
constexpr Write u32(uint16_t offset, From from) { return {offset, 4, from, How::set}; }
constexpr Write f32(uint16_t offset, From from) { return {offset, 4, from, How::set_float}; }
constexpr Write bits_on(uint16_t offset, From from, uint8_t width = 4) { return {offset, width, from, How::set_bits}; }
constexpr Write bits_off(uint16_t offset, From from, uint8_t width = 4) {
    return {offset, width, from, How::clear_bits};
}

void apply(uint8_t* rdram, recomp_context* ctx, std::span<const Write> writes);

} // namespace game::field_writes

// A handler that is a row of writes; rows (name, address, writes...).
#define GAME_FIELD_WRITER_DEFINE(name, address, ...)                 \
    RECOMP_FUNC void name(uint8_t* rdram, recomp_context* ctx) {      \
        using namespace ::game::field_writes;                         \
        static constexpr Write writes[] = {__VA_ARGS__};              \
        apply(rdram, ctx, writes);                                    \
    }
#define GAME_FIELD_WRITER_DECLARE(name, address, ...) GAME_ROUTINE(name, address, void());
// The same as an animation-event handler, which is handed the event kind.
#define GAME_EVENT_FIELD_WRITER_DECLARE(name, address, ...) GAME_ROUTINE(name, address, void(uint8_t not_read_a));
#define GAME_FIELD_WRITER_ROW(name, address, ...) GAME_FUNC(name, address, 0),
