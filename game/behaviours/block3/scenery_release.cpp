// Scenery of kind 224 hangs still until a shot ends on it; then it spins,
// falls under its own gravity, drifts and fades out within 64 ticks.
#include "game/behaviours/block3/surface_impacts.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/tables.h"
#include "game/behaviours/block3/gunfire.h"

namespace game {

namespace {

constexpr vaddr frame_ticks = 0x800BE9E4;
// DbObject fields.
constexpr uint32_t rotation = 0x00, pos = 0x10, fall = 0x3C, velocity = 0x5A, spin = 0x60, faded = 0x6E, kind = 0x72,
                   mode = 0x73, height = 0x7C, opacity = 0x8A;
// `released` covers both low bits of the mode; the upper six bits have other uses and must be kept
// when it is set.
constexpr uint8_t releasable = 0xE0, released = 3;

} // namespace

RECOMP_FUNC void dbobj_shot_release(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = U32(ctx->r5);
    if (S32(ctx->r5) < 0 || S32(index) >= read_s32(rdram, dbobj_count)) return;  // not one of the level's objects
    const vaddr o = read_u32(rdram, dbobjs) + dbobj::size * index;
    // The mode is ORed, so a second hit on a released object changes nothing and its fall isn't
    // restarted.
    if (read_u8(rdram, o + kind) == releasable) write_u8(rdram, o + mode, read_u8(rdram, o + mode) | released);
}

RECOMP_FUNC void dbobj_tumble_fall_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // Both bits must be set: a mode of 1 or 2 in the low bits keeps the object still.
    if ((read_u8(rdram, o + mode) & 3) != released) return;
    const int32_t t = read_s32(rdram, frame_ticks);
    for (uint32_t k = 0; k < 3; k++) {
        // One correction is enough as long as the spin turns less than 360 degrees in a frame: 350
        // + 30 = 380 becomes 20.
        float r = read_f32(rdram, o + rotation + 4 * k) + read_f32(rdram, o + spin + 4 * k) * static_cast<float>(t);
        if (r < 0.0f) r += 360.0f;
        else if (r >= 360.0f) r -= 360.0f;
        write_f32(rdram, o + rotation + 4 * k, r);
    }
    // Gravity is applied before the move below, so the height changes by the new speed.
    const int32_t vy = low32(read_s16(rdram, o + velocity + 2) - int64_t{read_s32(rdram, o + fall)} * t);
    write_u16(rdram, o + velocity + 2, static_cast<uint16_t>(vy));
    write_u16(rdram, o + pos, static_cast<uint16_t>(read_s16(rdram, o + pos) + read_s16(rdram, o + velocity) * t));
    // Height is kept in eighths, which preserves slow movement that whole units would lose: 805
    // gives a position of 100 with 5 eighths left over. The word must already hold eight times the
    // y position at release, or the object jumps. The cast makes the step use the same 16-bit
    // speed that was stored.
    const int32_t h = low32(read_s32(rdram, o + height) + int64_t{static_cast<int16_t>(vy)} * t);
    write_u32(rdram, o + height, U32(h));
    write_u16(rdram, o + pos + 2, static_cast<uint16_t>(h >> 3));
    write_u16(rdram, o + pos + 4, static_cast<uint16_t>(read_s16(rdram, o + pos + 4) + read_s16(rdram, o + velocity + 4) * t));
    // Opacity 255 is down to 3 after 63 ticks, and the 64th takes it below 0. Then the faded flag
    // is set and the opacity byte keeps its last value.
    const int32_t a = read_u8(rdram, o + opacity) - 4 * t;
    if (a <= 0) write_u8(rdram, o + faded, 1);
    else write_u8(rdram, o + opacity, static_cast<uint8_t>(a));
}

RECOMP_FUNC void stray_shot_ambience_hook(uint8_t* rdram, recomp_context* ctx) {
    fn::stray_shot_ambience(rdram, ctx);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(stray_shot_ambience_hook, 0x150EA8E0, 0),
    GAME_FUNC(dbobj_shot_release, 0x150EA904, 0),
    GAME_FUNC(dbobj_tumble_fall_update, 0x150EA944, 0),
};
} // namespace

extern const FunctionTable scenery_release_functions = functions;

} // namespace game
