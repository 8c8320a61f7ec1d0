/*
 * Handles messages sent to light controllers: a handler takes a controller, a data address and a
 * message number, then changes the controller's block or its light record, destroys the
 * controller, or passes the message to a routine found in a table. Messages 0 and 45 keep the
 * character and id at the start of a block current, and character_messages does that work for the
 * handlers that need it. Forwarding handlers pick the table entry by an index byte in the block.
 * Nothing is kept here between calls; the state is in the block and the light record.
 */
#include "game/characters/character_record.h"
#include "game/lights/controller_kit.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"

namespace game {

using namespace light_kit;
namespace lr = light_record;

namespace {

namespace message {
inline constexpr uint32_t character_removed = 0;
inline constexpr uint32_t off_or_on = 39, on_or_off = 40, release = 41, hand_over = 45, flash = 51;
inline constexpr uint32_t beam_on = 64, beam_off = 65;
} // namespace message

// The arguments are copied out of the registers at entry, because calls made through ctx put their
// own arguments into the same registers.
struct Call {
    vaddr controller, data;
    uint32_t message;
};

// Only the low byte of r6 counts as the message, so 0x12D is taken as 0x2D, message 45.
Call call_of(recomp_context* ctx) { return {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6) & 0xFF}; }

// A zero entry means that this index has no routine, and the message is dropped. Entries are four
// bytes, so index 3 reads table + 12; the index must lie inside the table.
void pass_on(uint8_t* rdram, recomp_context* ctx, const Call& m, vaddr table, uint8_t index) {
    if (const vaddr routine = read_u32(rdram, table + 4 * index); routine != 0) {
        call_address(rdram, ctx, routine, m.controller, m.data, m.message);
    }
}

// Messages 0 and 45 for a block that starts with a character and its id
// byte.
void character_messages(uint8_t* rdram, recomp_context* ctx, const Call& m) {
    const vaddr b = block_of(m.controller);
    const vaddr c = read_u32(rdram, b);
    if (m.message == message::character_removed) {
        // Either match is enough: the same character address or the same id byte.
        if (read_u32(rdram, m.data) == c || read_u8(rdram, m.data + 4) == read_u8(rdram, b + 4)) {
            fn::object_destroy(rdram, ctx, into(m.controller));
        }
    } else if (m.message == message::hand_over) {
        // Both directions are handled, so one message can make two controllers trade characters.
        // With data {A, B, ids 3 and 7}, a block holding A, 3 becomes B, 7 and a block holding B,
        // 7 becomes A, 3. A block with neither character is left alone.
        const vaddr first = read_u32(rdram, m.data), second = read_u32(rdram, m.data + 4);
        if (c == first) {
            write_u32(rdram, b, second);
            write_u8(rdram, b + 4, read_u8(rdram, m.data + 9));
        } else if (c == second) {
            write_u32(rdram, b, first);
            write_u8(rdram, b + 4, read_u8(rdram, m.data + 8));
        }
    }
}

void character_message_passing_others(uint8_t* rdram, recomp_context* ctx, uint32_t index_offset, vaddr table) {
    const Call m = call_of(ctx);
    if (m.message == message::character_removed || m.message == message::hand_over) {
        character_messages(rdram, ctx, m);
        // Leaves before the index byte is read, since message 0 may just have destroyed the
        // controller.
        return;
    }
    pass_on(rdram, ctx, m, table, read_u8(rdram, block_of(m.controller) + index_offset));
}

void switch_on_messages(uint8_t* rdram, recomp_context* ctx, uint32_t off_message) {
    const Call m = call_of(ctx);
    if (m.message != message::off_or_on && m.message != message::on_or_off) return;
    // light_message_off_on passes 39, so 39 stores 1 in the off field and 40 stores 0.
    // light_message_on_off passes 40 and gets the reverse.
    store(rdram, light_of(rdram, m.controller), lr::off, m.message == off_message ? 1 : 0);
}

} // namespace

RECOMP_FUNC void light_char_message(uint8_t* rdram, recomp_context* ctx) {
    const Call m = call_of(ctx);
    // Every message reaches the sub-type routine, also the message 0 that
    // has just ended the controller: the routine gets the ended controller.
    // Its index is read while the record is certainly live.
    const uint8_t sub_type = read_u8(rdram, block_of(m.controller) + 5);
    // On a hand-over the block is rewritten before the sub-type routine runs, so the routine finds
    // the new character and id there.
    character_messages(rdram, ctx, m);
    pass_on(rdram, ctx, m, light_tables::char_submessage_table, sub_type);
}

RECOMP_FUNC void light_coords_message(uint8_t* rdram, recomp_context* ctx) {
    const Call m = call_of(ctx);
    pass_on(rdram, ctx, m, light_tables::coords_message_table, read_u8(rdram, block_of(m.controller) + 0x0D));
}

RECOMP_FUNC void light_message_off_on(uint8_t* rdram, recomp_context* ctx) { switch_on_messages(rdram, ctx, message::off_or_on); }
RECOMP_FUNC void light_message_on_off(uint8_t* rdram, recomp_context* ctx) { switch_on_messages(rdram, ctx, message::on_or_off); }

RECOMP_FUNC void light_char_message_b(uint8_t* rdram, recomp_context* ctx) {
    character_message_passing_others(rdram, ctx, 0x15, light_tables::char_message_table_b);
}

RECOMP_FUNC void light_char_message_c(uint8_t* rdram, recomp_context* ctx) {
    character_message_passing_others(rdram, ctx, 0x25, light_tables::char_message_table_c);
}

RECOMP_FUNC void light_char_release_message(uint8_t* rdram, recomp_context* ctx) {
    const Call m = call_of(ctx);
    if (m.message != message::release) return;
    // The second data word is the address of a record that begins as the block does, with a
    // character word and then an id byte at +4.
    const vaddr b = block_of(m.controller), record = read_u32(rdram, m.data + 4);
    const vaddr c = read_u32(rdram, b), named = read_u32(rdram, record);
    const uint8_t id = read_u8(rdram, record + 4);
    // Any of three matches ends the controller: the character address, the id kept in the block,
    // or the id in the character's own record, which can differ from the kept one.
    if (named == c || id == read_u8(rdram, b + 4) || id == load(rdram, c, character_record::id)) {
        fn::object_destroy(rdram, ctx, into(m.controller));
    }
}

RECOMP_FUNC void light_flash_message(uint8_t* rdram, recomp_context* ctx) {
    const Call m = call_of(ctx);
    const vaddr b = block_of(m.controller);
    // The id byte at +4 picks which controllers respond; the others ignore the message.
    if (m.message != message::flash || read_u8(rdram, m.data + 4) != read_u8(rdram, b + 4)) return;
    write_u32(rdram, b, read_u32(rdram, m.data));
    // Data bytes 5, 6 and 7 are the three colour channels, directly after the id byte.
    for (uint32_t c = 0; c < 3; c++) store(rdram, light_of(rdram, m.controller), lr::colour[c], read_u8(rdram, m.data + 5 + c));
}

RECOMP_FUNC void light_block_flag_message(uint8_t* rdram, recomp_context* ctx) {
    const Call m = call_of(ctx);
    // Only bit 0 of this byte is switched and the other seven are kept: 0x06 becomes 0x07 on
    // message 64 and 0x06 again on 65.
    const vaddr flags = block_of(m.controller) + 0x24;
    if (m.message == message::beam_on) write_u8(rdram, flags, read_u8(rdram, flags) | 1);
    if (m.message == message::beam_off) write_u8(rdram, flags, read_u8(rdram, flags) & ~1u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(light_char_message, 0x15161F4C, 232),
    GAME_FUNC(light_coords_message, 0x151635A8, 92),
    GAME_FUNC(light_message_off_on, 0x151639D0, 72),
    GAME_FUNC(light_message_on_off, 0x15163A18, 72),
    GAME_FUNC(light_char_message_b, 0x15163FEC, 212),
    GAME_FUNC(light_char_release_message, 0x151640C0, 116),
    GAME_FUNC(light_char_message_c, 0x15164134, 212),
    GAME_FUNC(light_flash_message, 0x1516434C, 92),
    GAME_FUNC(light_block_flag_message, 0x151643A8, 80),
};
} // namespace

// A const object at namespace scope has internal linkage by default; extern makes the name visible
// to other translation units.
extern const FunctionTable light_message_functions = functions;

} // namespace game
