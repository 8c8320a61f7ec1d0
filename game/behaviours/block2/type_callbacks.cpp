/*
 * Callbacks for character types, two of which slide a part's texture in time with an animation.
 * These two look up the playing animation and its frame, pick the part's image, and patch the
 * first tile-size command found in the part's display list. The first works from the current frame
 * alone, whereas the second keeps a state and a counter in the part's record between calls. The
 * rest return fixed answers or set a single flag.
 */
#include "game/behaviours/block2/type_callbacks.h"

#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"

namespace game {

namespace cr = character_record;
namespace pc = part_callback;
using namespace type_callback_data;

namespace {

constexpr uint8_t set_tile_size = 0xF2;
constexpr uint8_t end_display_list = 0xDF;
// A part's list is a handful of commands; a list without a tile command (or
// without an end) is not walked past this many.
constexpr uint32_t tile_search_limit = 256;

// Entries are four bytes long and the id is the second halfword, so entry 6 is read at offset 26.
uint16_t image_id(uint8_t* rdram, uint32_t word) { return read_u16(rdram, image_ids + 4 * word + 2); }

// The first tile-size command of the part's display list, 0 when there is none.
vaddr tile_command(uint8_t* rdram, vaddr record) {
    const vaddr list_pointer = read_u32(rdram, record + pc::display_list);
    if (!in_ram(list_pointer, 4)) return 0;
    // The record holds the address of a pointer to the list, so two reads are needed to reach the
    // first command.
    vaddr at = read_u32(rdram, list_pointer);
    for (uint32_t i = 0; i < tile_search_limit && in_ram(at, 8); i++, at += 8) {
        const uint8_t op = read_u8(rdram, at);
        if (op == set_tile_size) return at;
        if (op == end_display_list) return 0;
    }
    return 0;
}

void set_tile_corner(uint8_t* rdram, vaddr command, int32_t s, int32_t t) {
    if (command == 0) return;
    // Only the command's first word is replaced, so the lower-right corner in the second word
    // stays as the list has it. Each corner keeps 12 bits, so -1 is stored as 4095.
    write_u32(rdram, command, 0xF2000000u | (static_cast<uint32_t>(s) & 0xFFF) << 12 | (static_cast<uint32_t>(t) & 0xFFF));
}

// The current frame when the character plays animation `id`.
bool frame_of(uint8_t* rdram, vaddr c, uint16_t id, float& frame) {
    const vaddr anim = load(rdram, c, cr::anim_state);
    // On false the frame argument is not written, so callers give it a start value.
    if (anim == 0 || load(rdram, c, cr::anim_id) != id) return false;
    frame = read_f32(rdram, anim + 8);
    return true;
}

} // namespace

RECOMP_FUNC void type_hook_noop(uint8_t*, recomp_context*) {}

RECOMP_FUNC void anim_tile_scroll_s(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4), c = U32(ctx->r5);
    ctx->r2 = 0;
    if (load(rdram, c, cr::anim_state) == 0) return;
    // The resting image is set on every call and replaced only within frames 23 to 40 of animation
    // 13, so the part returns to it by itself when the slide is over.
    write_u16(rdram, record + pc::image, image_id(rdram, 6));
    float f = 0.0f;
    if (!frame_of(rdram, c, 13, f) || f < 23.0f || f > 40.0f) return;
    write_u16(rdram, record + pc::image, image_id(rdram, 7));
    const float g = (f - 23.0f) * read_f32(rdram, slide_s_scale);
    int32_t s = trunc_w_s(70.0f * g + 2.0f);
    const vaddr command = tile_command(rdram, record);
    // A negative result counts from the corner already in the command: with 100 there and s at -5
    // the new corner is 95. It has to be read before the command is overwritten.
    if (s < 0 && command != 0) s += static_cast<int32_t>(read_u32(rdram, command) >> 12 & 0xFFF);
    set_tile_corner(rdram, command, s, 2);
}

RECOMP_FUNC void anim_tile_scroll_t(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4), c = U32(ctx->r5);
    // The slide moves through its states in one direction: 0 holds the counter at 50 until
    // animation 397 reaches frame 46, 1 counts up to 100, 2 waits for frame 34 of animation 398, 3
    // counts down to 0, and 4 stays at rest. Nothing here leads out of state 4.
    int32_t state = read_s32(rdram, record + pc::slide_state);
    int32_t counter = read_s32(rdram, record + pc::slide_counter);
    const int32_t ticks = read_s32(rdram, character_frame::frame_ticks);
    float f = 0.0f;
    switch (state) {
    case 0:
        counter = 50;
        write_u16(rdram, record + pc::image, image_id(rdram, 27));
        if (frame_of(rdram, c, 397, f) && f >= 46.0f) {
            state = 1;
            write_u16(rdram, record + pc::image, image_id(rdram, 28));
        }
        break;
    case 1:
        counter = low32(int64_t{counter} + ticks);
        if (counter >= 100) counter = 100, state = 2;
        break;
    case 2:
        if (frame_of(rdram, c, 398, f) && f >= 34.0f) state = 3;
        break;
    case 3:
        // Closing runs four times as fast as opening: 100 down to 0 takes 25 ticks, where 50 up to
        // 100 takes 50.
        counter = low32(int64_t{counter} - 4 * int64_t{ticks});
        if (counter <= 0) counter = 0, state = 4;
        break;
    default: break;
    }
    write_u32(rdram, record + pc::slide_state, static_cast<uint32_t>(state));
    write_u32(rdram, record + pc::slide_counter, static_cast<uint32_t>(counter));
    // The corner is rewritten in every state, including those that only wait, and a counter of 0
    // puts it at 2.
    const float t = 120.0f * static_cast<float>(counter) * read_f32(rdram, slide_t_scale) + 2.0f;
    set_tile_corner(rdram, tile_command(rdram, record), 2, trunc_w_s(t));
    ctx->r2 = 0;
}

RECOMP_FUNC void pose_override_type43(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    write_u16(rdram, list, 66);  // joint 11, channel 0
    write_u16(rdram, list + 2, 0);
    // Returns the address after the entry just written, so that further entries can follow it.
    ctx->r2 = reg_of(list + 4);
}

RECOMP_FUNC void part_flag_from_expression(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4);
    const vaddr part = read_u32(rdram, record + 0x14), owner = read_u32(rdram, record + 0x18);
    // The sense is inverted: the part's byte is 1 while the owner's expression is 0, and 0 for any
    // other expression.
    write_u8(rdram, part + 9, load(rdram, owner, cr::expression) != 0 ? 0 : 1);
    ctx->r2 = 1;
}

RECOMP_FUNC void type_query_eight(uint8_t*, recomp_context* ctx) { ctx->r2 = 8; }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_hook_noop, 0x150D82B0, 0),
    GAME_FUNC(anim_tile_scroll_s, 0x150D82BC, 0),
    GAME_FUNC(anim_tile_scroll_t, 0x150D83D8, 0),
    GAME_FUNC(pose_override_type43, 0x150D8590, 0),
    GAME_FUNC(part_flag_from_expression, 0x150D88AC, 0),
    GAME_FUNC(type_query_eight, 0x150D8A20, 0),
};
} // namespace

// A const object at namespace scope is private to its source unit by default, so extern is needed
// for the table to be visible elsewhere.
extern const FunctionTable type_callback_functions = functions;

} // namespace game
