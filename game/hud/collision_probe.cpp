// The character collision probe over the collision sets, the probe box's
// height and the small routines of the same code unit.
#include "game/hud/collision_probe.h"

#include <cmath>

#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/frame.h"
#include "game/hud/external_routines.h"
#include "game/kit.h"
#include "game/collision/world.h"
#include "game/collision/character_passes.h"

namespace game {

using namespace probe_data;
namespace cr = character_record;

namespace {

// The sets are numbered 0 to 3, and this count bounds the sweep loop. The ledge loop below stops
// at 3 instead, so set 3 gets no ledge search.
constexpr uint32_t set_count = 4;

bool set_enabled(uint8_t* rdram, uint32_t set) { return read_u8(rdram, col_set_enabled + set) == 1; }
bool collision_ready(uint8_t* rdram) { return read_u8(rdram, col_ready) != 0; }

} // namespace

// Sweeps the character's box through the enabled sets and returns the summed results of the
// sweeps. The box height has to be set first, and on return set 0 is selected again whatever the
// loops selected.
RECOMP_FUNC void char_col_probe_sets(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6);
    const vaddr c = U32(ctx->r7);
    const uint32_t option = arg_word(rdram, ctx, 4);
    const uint32_t ledges = arg_word(rdram, ctx, 5);
    write_f32(rdram, sweep_contacts, no_contact);
    write_f32(rdram, sweep_contacts + 4, no_contact);
    write_u8(rdram, c + probe_mark, 0);
    fn::char_probe_height_set(rdram, ctx, ptr(c), x, y, z);
    // Kept here and written back at the end, so a change of the mode during the sweeps or ledge
    // searches does not outlast this call.
    const uint8_t mode = read_u8(rdram, sweep_mode);
    int32_t count = 0;
    // The test reads s before the decrement, so the unsigned index runs 3, 2, 1, 0 and the body
    // never sees a wrapped value.
    for (uint32_t s = set_count; s-- > 0;) {
        if (!set_enabled(rdram, s)) continue;
        // Characters with this flag skip set 3 alone; the other sets still count for them.
        if (s == 3 && (load(rdram, c, cr::flags) & ignores_characters) != 0) continue;
        fn::col_select_set(rdram, ctx, s);
        if (!collision_ready(rdram)) continue;
        // Summed in 64 bits and cut to the low 32, so an overflowing total wraps without signed
        // overflow in C++.
        count = low32(int64_t{count} + S32(fn::col_sweep_dynamic(rdram, ctx, x, y, z, into(c), option)));
    }
    if (ledges != 0) {
        for (uint32_t s = 0; s < 3; s++) {
            if (!set_enabled(rdram, s)) continue;
            fn::col_select_set(rdram, ctx, s);
            if (collision_ready(rdram)) {
                fn::ledge_search(rdram, ctx, x, y, z, ptr(c), 0u);
            }
        }
    }
    fn::col_select_set(rdram, ctx, 0u);
    write_u8(rdram, sweep_mode, mode);
    ctx->r2 = count;
}

RECOMP_FUNC void col_tri_to_local(uint8_t* rdram, recomp_context* ctx) {
    const vaddr vertices = U32(ctx->r4);
    const vaddr out = U32(ctx->r5);
    const float a = bits_float(ctx->r6), b = bits_float(ctx->r7);
    const float ox = arg_float(rdram, ctx, 4), oy = arg_float(rdram, ctx, 5), oz = arg_float(rdram, ctx, 6);
    const uint32_t base = arg_word(rdram, ctx, 7);
    for (uint32_t k = 0; k < 3; k++) {
        // Each vertex word is an offset to which base is added; three signed 16-bit coordinates
        // lie at the sum.
        const vaddr v = read_u32(rdram, vertices + 4 * k) + base;
        const float dx = static_cast<float>(read_s16(rdram, v)) - ox;
        const float y = static_cast<float>(read_s16(rdram, v + 2));
        const float dz = static_cast<float>(read_s16(rdram, v + 4)) - oz;
        // Moves the vertex to the origin (ox, oy, oz), then turns it about the vertical axis. With
        // a = 0 and b = 1 the offsets pass unchanged; with a = 1 and b = 0, (dx, dz) becomes (dz,
        // -dx).
        write_f32(rdram, out + 12 * k, dx * b + dz * a);
        write_f32(rdram, out + 12 * k + 4, y - oy);
        write_f32(rdram, out + 12 * k + 8, dz * b - dx * a);
    }
}

RECOMP_FUNC void col_stub_empty(uint8_t*, recomp_context*) {}

RECOMP_FUNC void char_probe_height_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float probe_y = bits_float(ctx->r6);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr height_out = frame.at(0x18);
    write_u16(rdram, height_out, 0);
    fn::func_1507C3E0(rdram, ctx, ptr(c), into(height_out), nullptr, nullptr);
    int32_t h = read_s16(rdram, height_out);
    const int32_t slot = static_cast<int32_t>(c - character_data::character_records) / static_cast<int32_t>(cr::size);

    const uint32_t class_word = load(rdram, c, cr::class_word);
    if (class_word < 44 || class_word > 46) {
        // The vertical distance between probe and character is added to the height: 100 with the
        // probe 30 above or below gives 130. Class words 44 to 46 keep the height as it came.
        h = static_cast<int16_t>(trunc_w_s(static_cast<float>(h) + std::fabs(probe_y - load(rdram, c, cr::pos[1]))));
    }
    const uint8_t type = load(rdram, c, cr::type);
    const int32_t players = read_s8(rdram, character_data::player_count);
    float height = static_cast<float>(h);
    float centre = static_cast<float>(h >> 1);
    // The order of these cases matters. Water is tested before type 0x28, so such a character in
    // water keeps the plain rule, while the player case comes after it and can hold back only type
    // 0x25.
    if (load(rdram, c, cr::sub_kind) == 5) {
        centre = 0.0f;
    } else if (load(rdram, c, cr::water) != 0 || type == 0x53) {
        // Both keep the plain rule.
    } else if (type == 0x28) {
        // Leaves out the lowest 20 units: for h = 100 the height is 80 and the centre 60, a span
        // from 20 to 100.
        height = static_cast<float>(h - 20);
        centre = 20.0f + static_cast<float>(h - 20) * 0.5f;
    } else if (slot >= 0 && slot < players && load(rdram, c, cr::floor_dist) != 0.0f) {
        // A player off the ground keeps the plain rule.
    } else if (type == 0x25) {
        // Keeps the upper half. For h = 101, half is 50, the height 51 and the centre 75.5;
        // subtracting half keeps the odd unit in the box.
        const int32_t half = h / 2;
        height = static_cast<float>(h - half);
        centre = static_cast<float>(half) + static_cast<float>(h - half) * 0.5f;
    }
    write_f32(rdram, probe_height, height);
    write_f32(rdram, probe_data::probe_centre_height, centre);
}

RECOMP_FUNC void ledge_result_reset(uint8_t* rdram, recomp_context*) {
    write_u32(rdram, ledge_result, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ledge_result_reset, 0x15044370, 0),
    GAME_FUNC(char_col_probe_sets, 0x15044380, 0),
    GAME_FUNC(col_tri_to_local, 0x1504452C, 0),
    GAME_FUNC(col_stub_empty, 0x15044658, 0),
    GAME_FUNC(char_probe_height_set, 0x15044660, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern makes the table visible to
// other units.
extern const FunctionTable collision_probe_functions = functions;

} // namespace game
