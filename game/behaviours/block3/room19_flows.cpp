/*
 * Scrolls three textures of the level's display list while their flow entities are active, and
 * loads the image data behind those textures. The update first passes the positions of two
 * characters to per-entity lookups, then ramps one speed byte per flow and rewrites the tile-size
 * command that follows the flow's image command. The asset loader applies the same active test to
 * choose an image and emits three segment commands, so both halves must agree that flow n uses
 * segment n + 2. The scroll position lives in the display list itself and has no copy elsewhere.
 */
#include <algorithm>

#include "game/behaviours/block3/room_scenery.h"
#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/tables.h"
#include "game/characters/character_services.h"
#include "game/framework/scene_hooks.h"
#include "game/gfx/asset_loader.h"
#include "game/scripting/entity_volumes.h"

namespace game {

namespace {

namespace sd = block3_scenery_data;

constexpr uint32_t flow_count = 3, top_speed = 96;
constexpr uint8_t g_settimg = 0xFD, g_settilesize = 0xF2, g_enddl = 0xDF;
constexpr uint32_t g_moveword_segment = 0xDB060000;
constexpr uint32_t display_list_cap = 0x4000;  // commands scanned at most
constexpr uint32_t entity_state = 0x14;
constexpr uint32_t followers[2][2] = {{6, 3}, {7, 4}};  // character id, entity

// The flow's byte in flow_entities is an index into 52-byte entity records. Index 2, for example,
// tests the byte at 104 + 0x14 = 124 from the start of the table.
bool active(uint8_t* rdram, uint32_t n) {
    const uint32_t id = read_u8(rdram, sd::flow_entities + n);
    return read_u8(rdram, read_u32(rdram, sd::level_entities) + 52 * id + entity_state) != 0;
}

// The index of the first command from `from` that matches, stopping at
// G_ENDDL, the end of RAM and the cap; -1 when none.
template <typename Match>
int32_t scan(uint8_t* rdram, vaddr list, uint32_t from, Match match) {
    // The cap applies to the index counted from the start of the list, so a scan that begins at
    // `from` looks at correspondingly fewer commands.
    for (uint32_t i = from; i < display_list_cap && in_ram(list + 8 * i, 8); i++) {
        const vaddr c = list + 8 * i;
        const uint8_t op = read_u8(rdram, c);
        if (op == g_enddl) return -1;
        if (match(op, c)) return static_cast<int32_t>(i);
    }
    return -1;
}

// Finds the image command whose address is exactly the start of segment n + 2, then the first
// tile-size command after it, and patches that command's first word. If either is missing the list
// stays untouched.
void scroll_flow(uint8_t* rdram, uint32_t n, bool on, uint32_t speed, int32_t ticks) {
    const vaddr list = read_u32(rdram, sd::level_display_list);
    const uint32_t segment_word = (n + 2) << 24;
    const int32_t image = scan(rdram, list, 0, [&](uint8_t op, vaddr c) {
        return op == g_settimg && read_u32(rdram, c + 4) == segment_word;
    });
    if (image < 0) return;
    // The search starts one command past the image, because a tile-size command before it belongs
    // to another texture.
    const int32_t tile = scan(rdram, list, U32(image) + 1, [](uint8_t op, vaddr) { return op == g_settilesize; });
    if (tile < 0) return;
    const vaddr c = list + 8 * U32(tile);
    const uint32_t word = read_u32(rdram, c);
    uint32_t uls = 2, ult = 2;
    // An active flow keeps its uls and moves ult by speed / 16 units a tick: speed 96 over 2 ticks
    // adds 6 * 2 = 12. Speeds below 16 shift down to 0 and move nothing yet. An inactive flow goes
    // back to 2, 2.
    if (on) {
        uls = (word >> 12) & 0xFFF;
        ult = U32(low32(int64_t{word & 0xFFF} + int64_t{speed >> 4} * ticks));
    }
    // Both fields are 12 bits wide, so the mask makes the scroll wrap: 4090 + 12 becomes 6.
    // Without it the overflow would run into uls.
    write_u32(rdram, c, 0xF2000000u | (uls & 0xFFF) << 12 | (ult & 0xFFF));
}

} // namespace

RECOMP_FUNC void room19_flow_active(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = active(rdram, U32(ctx->r4)) ? 1 : 0;
}

RECOMP_FUNC void room19_flow_update(uint8_t* rdram, recomp_context* ctx) {
    // Work is done for argument 0 alone; with another value neither the counter nor the entities
    // and speeds are touched.
    if (S32(ctx->r4) != 0) return;
    fn::shared_anim_counter_step(rdram, ctx, 5, 4);
    for (const auto& f : followers) {
        const vaddr c = U32(fn::char_lookup(rdram, ctx, f[0]));
        // A character that isn't there puts its entity in state 1 and skips the position reads,
        // which need a valid record.
        if (c == 0) {
            fn::entity_set_state(rdram, ctx, f[1], 1);
            continue;
        }
        fn::entity_set_state(rdram, ctx, f[1], 0);
        // Each coordinate is cut to a signed 16-bit value and then sign-extended for the call; y
        // is taken 200 above the character's own.
        const int16_t x = static_cast<int16_t>(setpieces::trunc(read_f32(rdram, c + 0x14)));
        const int16_t y = static_cast<int16_t>(setpieces::trunc(read_f32(rdram, c + 0x18) + 200.0f));
        const int16_t z = static_cast<int16_t>(setpieces::trunc(read_f32(rdram, c + 0x1C)));
        fn::entity_find_by_position(rdram, ctx, f[1], U32(int32_t{x}), U32(int32_t{y}), U32(int32_t{z}));
    }
    const int32_t ticks = read_s32(rdram, sd::frame_ticks);
    for (uint32_t n = 0; n < flow_count; n++) {
        const bool on = active(rdram, n);
        const vaddr speed_byte = sd::flow_speeds + n;
        uint32_t speed = read_u8(rdram, speed_byte);
        // Stopping is immediate, starting is gradual: an active flow gains 1 per tick and is
        // clamped at 96, so 90 with 10 ticks gives 96, not 100. The clamp also keeps the value
        // within its byte.
        if (!on) {
            speed = 0;
        } else if (speed < top_speed) {
            speed = U32(std::min<int64_t>(int64_t{speed} + ticks, top_speed));
        }
        write_u8(rdram, speed_byte, static_cast<uint8_t>(speed));
        scroll_flow(rdram, n, on, speed, ticks);
    }
}

// Writes three 8-byte commands at the address in r4 and returns the address just past them, so the
// caller must leave 24 bytes of room.
RECOMP_FUNC void block3_assets_load(uint8_t* rdram, recomp_context* ctx) {
    const vaddr gfx = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 8);
    const vaddr size = frame.at(0);
    for (uint32_t n = 0; n < flow_count; n++) {
        const uint32_t frame_no = read_u8(rdram, sd::shared_anim_frame) & 3;
        // The table's first word is the asset of an inactive flow and the next four are animation
        // frames: frame 2 of an active flow reads offset 4 + 8 = 12.
        const vaddr slot = active(rdram, n) ? sd::flow_assets + 4 + 4 * frame_no : sd::flow_assets;
        const vaddr base = U32(fn::asset_load_inflate(rdram, ctx, read_u32(rdram, slot), into(size), 3, 0));
        // The low half is the segment number times 4. Flow 0 writes 8, which is segment 2, the one
        // scroll_flow looks for as 0x02000000.
        write_u32(rdram, gfx + 8 * n, g_moveword_segment | (8 + 4 * n));
        write_u32(rdram, gfx + 8 * n + 4, base);
    }
    ctx->r2 = reg_of(gfx + 24);
}

// Overwrites the translation of the second 64-byte matrix: elements 12 and 14 take the character's
// x and z, element 13 a fixed height from game data. The values are copied as raw words, and a
// null matrix pointer skips the draw step.
RECOMP_FUNC void char96_draw_pin(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr joints = read_u32(rdram, c + 0x1D4);
    if (joints == 0) return;
    const vaddr m = joints + 64;
    write_u32(rdram, m + 4 * 12, read_u32(rdram, c + 0x14));
    write_u32(rdram, m + 4 * 13, read_u32(rdram, sd::pin_height));
    write_u32(rdram, m + 4 * 14, read_u32(rdram, c + 0x1C));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(room19_flow_active, 0x150DF8C0, 0),
    GAME_FUNC(room19_flow_update, 0x150DF920, 0),
    GAME_FUNC(block3_assets_load, 0x150DFBD0, 0),
    GAME_FUNC(char96_draw_pin, 0x150DFDA4, 0),
};
} // namespace

extern const FunctionTable room19_flow_functions = functions;

} // namespace game
