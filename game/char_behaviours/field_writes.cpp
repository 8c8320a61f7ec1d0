// Rows of field writes on the current character.
#include "game/char_behaviours/field_writes.h"

#include <bit>

#include "game/char_behaviours/behaviour_frame.h"

namespace game::field_writes {

namespace {

// Each source is widened to a signed 32-bit value, and the write later cuts it to the field's
// width.
int32_t value_of(uint8_t* rdram, recomp_context* ctx, From from) {
    const auto op = [rdram](uint32_t i) { return int32_t{read_u8(rdram, behaviour_frame::move_operand + i)}; };
    const int32_t w = static_cast<int32_t>(read_u32(rdram, behaviour_frame::current_command_word));
    switch (from) {
    case From::op0: return op(0);
    case From::op1: return op(1);
    case From::op2: return op(2);
    case From::op3: return op(3);
    // The first operand byte is the high one: 0x12 and 0x34 give 0x1234.
    case From::op01: return op(0) << 8 | op(1);
    case From::operand_word: return static_cast<int32_t>(read_u32(rdram, behaviour_frame::move_operand));
    case From::move_word: return static_cast<int32_t>(U32(fn::move_operand_word(rdram, ctx)));
    case From::command: return w;
    // The word is signed, so this shift copies the sign bit: 0xFF000000 becomes 0xFFFF0000. The
    // bits cases below mask or shift unsigned, and yield 0 to 255.
    case From::command_shr8: return w >> 8;
    case From::command_bits8: return (w >> 8) & 0xFF;
    case From::command_bits16: return (w >> 16) & 0xFF;
    case From::command_bits24: return static_cast<int32_t>(static_cast<uint32_t>(w) >> 24);
    case From::zero: return 0;
    case From::one: return 1;
    }
    return 0;
}

// Any width other than 1 or 2 is treated as four bytes, here and in write_width.
uint32_t read_width(uint8_t* rdram, vaddr a, uint8_t width) {
    return width == 1 ? read_u8(rdram, a) : width == 2 ? read_u16(rdram, a) : read_u32(rdram, a);
}

void write_width(uint8_t* rdram, vaddr a, uint8_t width, uint32_t v) {
    if (width == 1) write_u8(rdram, a, static_cast<uint8_t>(v));
    else if (width == 2) write_u16(rdram, a, static_cast<uint16_t>(v));
    else write_u32(rdram, a, v);
}

} // namespace

// The character is looked up once, but the rows run in order and read their values one by one, so
// a later row sees what an earlier one wrote.
void apply(uint8_t* rdram, recomp_context* ctx, std::span<const Write> writes) {
    const vaddr c = read_u32(rdram, behaviour_frame::current_character);
    for (const Write& w : writes) {
        const vaddr at = c + w.offset;
        const int32_t v = value_of(rdram, ctx, w.from);
        switch (w.how) {
        case How::set: write_width(rdram, at, w.width, static_cast<uint32_t>(v)); break;
        // The width is ignored here: the integer is converted and its float bits fill four bytes,
        // so 3 is stored as 0x40400000.
        case How::set_float: write_u32(rdram, at, std::bit_cast<uint32_t>(static_cast<float>(v))); break;
        case How::set_bits: write_width(rdram, at, w.width, read_width(rdram, at, w.width) | static_cast<uint32_t>(v)); break;
        case How::clear_bits:
            // Only the bits set in the value are cleared: a field of 0x07 with value 0x04 becomes
            // 0x03.
            write_width(rdram, at, w.width, read_width(rdram, at, w.width) & ~static_cast<uint32_t>(v));
            break;
        }
    }
}

} // namespace game::field_writes
