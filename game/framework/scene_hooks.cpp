/*
 * Keeps the level's fog and environment settings current and runs the routines that a level picks
 * for itself. fog_presets_init copies the level header's settings into entry 0 of the preset
 * table, and fog_blend then mixes two entries into the current environment or back into the table.
 * Entry 0 is also the fallback for codes that name no usable entry, so it has to be filled before
 * such a blend. room_environment_update repeats the blend for levels that name no preset. The draw
 * and frame hooks look up a level routine by an index byte in the same header, where 0 means none.
 */
#include "game/framework/scene_hooks.h"

#include <algorithm>

#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/gfx/frame_neighbours.h"
#include "game/kernel/scheduler.h"
#include "game/modes/frame_lists.h"
#include "game/kit.h"
#include "game/emitters/effect_table.h"
#include "game/framework/anim_surfaces.h"
#include "game/gfx/texture_wobble.h"
#include "game/lights/quad_effects.h"
#include "game/setpieces/tex_scroll.h"

namespace game {

using namespace scene_state;

namespace {

// The pointer is read again on each call instead of being kept, so a change of level header takes
// effect at once.
vaddr header(uint8_t* rdram) { return read_u32(rdram, level_info_header); }

// Read as signed because -1 means that the level names no preset.
int32_t level_preset(uint8_t* rdram) { return read_s8(rdram, header(rdram) + info_preset); }

// A preset's fields in blend order.
struct Preset {
    // Held as 32-bit signed values, though the table stores bytes and halfwords, so that blend can
    // take differences that go below zero.
    int32_t colour[4];
    int32_t params[4];  // +4, +6, +8, +A
    int32_t near, far;
};

// The entry a code names; an entry outside the table (the level's preset
// when it names none, or a number past the table) reads as entry 0, the
// level's own settings. The level's preset is asked of room_env_preset with
// the blend's third word, so a mod of it reaches the blend too.
uint32_t entry_of(uint8_t* rdram, recomp_context* ctx, uint32_t code, uint32_t passed) {
    // Signed, so that a level preset of -1 fails the range check at the end and falls back to
    // entry 0.
    int32_t entry;
    switch (code) {
        case code_entry1: entry = 1; break;
        case code_entry2:
        case code_entry2_b: entry = 2; break;
        case code_level: entry = S32(fn::room_env_preset(rdram, ctx, passed)); break;
        default: entry = static_cast<int32_t>(code); break;
    }
    return entry >= 0 && entry < static_cast<int32_t>(fog_preset_count) ? static_cast<uint32_t>(entry) : 0;
}

// Entries are 16 bytes: four colour bytes, four unsigned halfwords, then the two signed distances.
// Entry 3, for example, starts 48 bytes into the table.
Preset read_preset(uint8_t* rdram, uint32_t entry) {
    const vaddr p = fog_presets + 16 * entry;
    Preset out{};
    for (uint32_t k = 0; k < 4; ++k) {
        out.colour[k] = read_u8(rdram, p + k);
        out.params[k] = read_u16(rdram, p + 4 + 2 * k);
    }
    // -1 distances take the level's own.
    out.near = read_s16(rdram, p + 0x0C);
    out.far = read_s16(rdram, p + 0x0E);
    // This is settled before blending, since mixing the marker -1 with a real distance would give
    // a meaningless value.
    if (out.near == -1) out.near = read_s16(rdram, header(rdram) + info_near);
    if (out.far == -1) out.far = read_s16(rdram, header(rdram) + info_far);
    return out;
}

// t is a fraction of 4096: 0 gives a, 4096 gives b. With a = 100, b = 200 and t = 1024 the result
// is 100 + 102400 / 4096 = 125. The division truncates towards zero, so small steps vanish: from
// 10 to 7 at t = 1024 is -3072 / 4096 = 0, which leaves 10.
int32_t blend(int32_t a, int32_t b, int32_t t) { return a + low32(static_cast<int64_t>(b - a) * t) / 4096; }

// A level routine from a table by its index byte: (list, view) -> list.
vaddr level_draw(uint8_t* rdram, recomp_context* ctx, vaddr list, uint32_t info_byte, vaddr table, uint32_t v) {
    // The head writer's position is taken before the level routine runs, and a second writer
    // starts from the position the routine returns. Only one of them writes at a time, so commands
    // neither overlap nor leave a gap.
    FrameListWriter head(rdram, list);
    head.put(0xE7000000, 0);
    head.put(0xDA380003, hook_matrix);
    list = head.position();
    // An index of 0 skips the call, so slot 0 of the table is never used; index 3 reads the
    // address at table + 12. The routine has to return the list position after its own commands,
    // because the tail continues from there.
    if (const uint32_t n = read_u8(rdram, header(rdram) + info_byte); n != 0) {
        list = U32(call_address(rdram, ctx, read_u32(rdram, table + 4 * n), list, v));
    }
    FrameListWriter tail(rdram, list);
    // The hook_matrix command is repeated so that what follows in the list does not depend on a
    // matrix the level routine may have set.
    tail.put(0xDA380003, hook_matrix);
    return tail.position();
}

} // namespace

RECOMP_FUNC void fog_presets_init(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t passed = U32(ctx->r4);
    const vaddr h = header(rdram);
    // When the second and fourth parameters are both zero, the fourth becomes 100. The header
    // itself is changed, and this must come before the copy below so that entry 0 receives the new
    // value too.
    if (read_u16(rdram, h + info_fog_params + 2) == 0 && read_u16(rdram, h + info_fog_params + 6) == 0) {
        write_u16(rdram, h + info_fog_params + 6, 100);
    }
    for (uint32_t k = 0; k < 4; ++k) {
        write_u8(rdram, fog_presets + k, read_u8(rdram, h + info_fog_colour + k));
        write_u16(rdram, fog_presets + 4 + 2 * k, read_u16(rdram, h + info_fog_params + 2 * k));
    }
    write_u16(rdram, fog_presets + 0x0C, read_u16(rdram, h + info_near));
    write_u16(rdram, fog_presets + 0x0E, read_u16(rdram, h + info_far));
    const int32_t preset = level_preset(rdram);
    // Records whether the level names a preset: 1 for any value but -1, including preset 0.
    write_u8(rdram, level_names_preset, preset != -1 ? 1 : 0);
    const uint32_t code = preset != -1 ? static_cast<uint32_t>(preset) : 0;
    // With the same code on both sides and a factor of 0, the blend is a plain copy of one entry
    // into the current environment, with any -1 distances already replaced.
    fn::fog_blend(rdram, ctx, code, code, passed, 0u, to_current);
}

RECOMP_FUNC void fog_blend(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code_a = U32(ctx->r4), code_b = U32(ctx->r5), passed = U32(ctx->r6);
    // Only the low 16 bits of the factor count, read as signed, so 0xFFFF is -1 and not 65535.
    const int32_t t = static_cast<int16_t>(U32(ctx->r7));
    // The fifth word, which the calling convention passes on the stack because only four fit in
    // registers.
    const int32_t destination = S32(arg_word(rdram, ctx, 4));
    // The factor is stored even when the destination turns out to be out of range and no blended
    // values are written.
    write_u16(rdram, env_blend_factor, static_cast<uint16_t>(t));
    // Both entries are read in full before anything is written, so the destination may be one of
    // the two sources.
    const Preset a = read_preset(rdram, entry_of(rdram, ctx, code_a, passed));
    const Preset b = read_preset(rdram, entry_of(rdram, ctx, code_b, passed));
    Preset out{};
    for (uint32_t k = 0; k < 4; ++k) {
        out.colour[k] = blend(a.colour[k], b.colour[k], t);
        out.params[k] = blend(a.params[k], b.params[k], t);
    }
    out.near = blend(a.near, b.near, t);
    out.far = blend(a.far, b.far, t);
    if (destination == to_current) {
        for (uint32_t k = 0; k < 4; ++k) write_u8(rdram, env_current + k, static_cast<uint8_t>(out.colour[k]));
        // The current environment holds the parameter pairs in the other order from a table entry:
        // the third and fourth come first, then the first and second. Copying them straight across
        // would swap the pairs.
        write_u16(rdram, env_current + 4, static_cast<uint16_t>(out.params[2]));
        write_u16(rdram, env_current + 6, static_cast<uint16_t>(out.params[3]));
        write_u16(rdram, env_current + 8, static_cast<uint16_t>(out.params[0]));
        write_u16(rdram, env_current + 0xA, static_cast<uint16_t>(out.params[1]));
        write_u16(rdram, env_current + 0xE, static_cast<uint16_t>(out.near));
        write_u16(rdram, env_current + 0x10, static_cast<uint16_t>(out.far));
        return;
    }
    // A destination outside the table is ignored. Entry 0 is allowed, and writing it replaces the
    // level's own settings that later fallbacks read.
    if (destination < 0 || destination >= static_cast<int32_t>(fog_preset_count)) return;
    const vaddr p = fog_presets + 16 * static_cast<uint32_t>(destination);
    for (uint32_t k = 0; k < 4; ++k) {
        write_u8(rdram, p + k, static_cast<uint8_t>(out.colour[k]));
        write_u16(rdram, p + 4 + 2 * k, static_cast<uint16_t>(out.params[k]));
    }
    write_u16(rdram, p + 0x0C, static_cast<uint16_t>(out.near));
    write_u16(rdram, p + 0x0E, static_cast<uint16_t>(out.far));
}

// Its one word is not read.
// contract: 1 word -> v0
RECOMP_FUNC void room_env_preset(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = (gpr)level_preset(rdram); }

RECOMP_FUNC void room_environment_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t passed = U32(ctx->r4);
    // A level that names a preset keeps the environment it has; nothing below runs for it.
    if (S32(fn::room_env_preset(rdram, ctx, passed)) != -1) return;
    // Bit 0 of view 0's camera flags chooses between code 6 and the level's own entry 0.
    const bool camera_preset = (load(rdram, camera_of_view(rdram, 0), camera_record::condition_flags) & 1) != 0;
    const uint32_t code = camera_preset ? 6 : 0;
    fn::fog_blend(rdram, ctx, code, code, passed, 0u, to_current);
    // With the camera's preset the backdrop takes the colour just blended, so fog_blend must run
    // first. Otherwise it comes from the header's info_colour field, not from the blended fog
    // colour.
    const vaddr colour = camera_preset ? env_current : header(rdram) + info_colour;
    for (uint32_t k = 0; k < 3; ++k) write_u8(rdram, backdrop_colour + k, read_u8(rdram, colour + k));
}

RECOMP_FUNC void room_draw_hook_b(uint8_t* rdram, recomp_context* ctx) {
    // The view word is cut to 16 bits and sign-extended here, while scene_draw_hook hands it on
    // whole.
    ctx->r2 = reg_of(level_draw(rdram, ctx, U32(ctx->r4), info_draw_routine_b, level_draw_routines_b,
                                static_cast<uint32_t>(static_cast<int16_t>(U32(ctx->r6)))));
}

RECOMP_FUNC void scene_draw_hook(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(level_draw(rdram, ctx, U32(ctx->r4), info_draw_routine, level_draw_routines, U32(ctx->r6)));
}

// Its one word is not read.
// contract: 1 word -> v0
RECOMP_FUNC void camera_above_level_limit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = header(rdram);
    // The eye height loses its fraction before the strict comparison. With a limit of 500, a
    // height of 500.9 counts as 500 and is not above, while 501.0 is.
    const int32_t eye_y = S32(TRUNC_W_S(load(rdram, camera_of_view(rdram, 0), camera_record::eye[1])));
    ctx->r2 = read_u8(rdram, h + info_height_limited) == 1 && read_s16(rdram, h + info_height_limit) < eye_y ? 1 : 0;
}

RECOMP_FUNC void scene_frame_hooks(uint8_t* rdram, recomp_context* ctx) {
    // The second word is handed to the level's frame routine; the first is not read.
    const uint32_t argument = U32(ctx->r5);
    fn::scene_frame_stub(rdram, ctx);
    fn::tex_scroll_update(rdram, ctx, into(read_u32(rdram, tile_offset_args)), into(read_u32(rdram, tile_offset_args + 4)));
    fn::texture_wobble_update(rdram, ctx);
    if (const uint32_t n = read_u8(rdram, header(rdram) + info_frame_routine); n != 0) {
        call_address(rdram, ctx, read_u32(rdram, level_frame_routines + 4 * n), argument);
    }
    // These two updates run only while mp_room_flag is 0; the steps before and after run
    // regardless.
    if (read_u8(rdram, mp_room_flag) == 0) {
        fn::anim_surface_frame_driver(rdram, ctx);
        fn::effect_table_update(rdram, ctx);
    }
    // The phase advances 64 per tick and wraps at 16 bits, so it comes round after 1024 ticks.
    write_u16(rdram, glyph_phase, static_cast<uint16_t>(read_u16(rdram, glyph_phase) + 64 * read_s32(rdram, frame_ticks)));
}

RECOMP_FUNC void shared_anim_counter_step(uint8_t* rdram, recomp_context* ctx) {
    const int32_t period = S32(ctx->r4);
    const uint32_t frames = U32(ctx->r5) & 0xFF;
    // The tick count is a byte, so with a period of 255 or more the test below can never pass and
    // the frame stands still.
    const uint8_t ticks = static_cast<uint8_t>(read_u8(rdram, shared_anim_ticks) + read_s32(rdram, frame_ticks));
    write_u8(rdram, shared_anim_ticks, ticks);
    // The test is strict: with a period of 3 and one tick per call, the frame moves on every
    // fourth call. It moves by one at most, and ticks beyond the period are dropped.
    if (ticks > period) {
        const uint8_t frame = static_cast<uint8_t>(read_u8(rdram, shared_anim_frame) + 1);
        // Only equality wraps the frame, so 4 frames run 0, 1, 2, 3, 0. A stored frame already
        // past the count climbs until the byte itself wraps to 0.
        write_u8(rdram, shared_anim_frame, frame == frames ? 0 : frame);
        write_u8(rdram, shared_anim_ticks, 0);
    }
}

RECOMP_FUNC void scroll_fade_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4);
    const int32_t speed = read_s32(rdram, record + 0x14);
    // The level is capped at 200 before the fade is taken off: a stored 250 with 2 ticks at a rate
    // of 30 becomes 200 - 60 = 140.
    int32_t v = std::min<int32_t>(read_u8(rdram, record + 0x3F), 200);
    v = low32(static_cast<int64_t>(v) - static_cast<int64_t>(read_s32(rdram, frame_ticks)) * read_s32(rdram, record + 0x18));
    // Below zero the record only has its halfword at +0x38 cleared; scroll and level keep their
    // last values. A level of exactly 0 still takes the normal path.
    if (v < 0) {
        write_u16(rdram, record + 0x38, 0);
        return;
    }
    write_u16(rdram, record + 0x34, static_cast<uint16_t>(read_u16(rdram, record + 0x34) + speed));
    // The second offset moves 8/7 as fast, in whole units: a speed of 7 adds 8, and a speed of 10
    // adds 80 / 7 = 11. Neither offset is scaled by the frame's ticks.
    write_u16(rdram, record + 0x36, static_cast<uint16_t>(read_u16(rdram, record + 0x36) + (8 * speed) / 7));
    write_u8(rdram, record + 0x3F, static_cast<uint8_t>(v));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(fog_presets_init, 0x151732E0, 0),
    GAME_FUNC(fog_blend, 0x151733E4, 0),
    GAME_FUNC(room_environment_update, 0x151738C4, 0),
    GAME_FUNC(room_env_preset, 0x15173994, 0),
    GAME_FUNC(scroll_fade_step, 0x15174920, 0),
    GAME_FUNC(shared_anim_counter_step, 0x151749A0, 0),
    GAME_FUNC(scene_frame_hooks, 0x151749F8, 0),
    GAME_FUNC(scene_draw_hook, 0x15174AA4, 0),
    GAME_FUNC(room_draw_hook_b, 0x15174B48, 0),
    GAME_FUNC(camera_above_level_limit, 0x15178E50, 0),
};
} // namespace

// A namespace-scope const is private to its file by default; extern lets other files link to the
// table while the array stays hidden.
extern const FunctionTable scene_hook_functions = functions;

} // namespace game
