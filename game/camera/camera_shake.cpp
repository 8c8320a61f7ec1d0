// The view's tremors: recoil kicks played from the level's four kick tables
// when the player fires, and shakes whose offsets oscillate under an
// attack-decay-sustain-release envelope. The view build adds both.
#include "camera_kit.h"
#include "game/kit.h"
#include "game/framework/asset_tree.h"

namespace game {

using namespace camera_kit;

namespace {

// CameraShake, one per camera at camera_shakes (times in game frames).
namespace shake {
// The first ten words, from the frequencies to sustain_level, have the same order as the ten bytes
// of a preset. camera_shake_start fills them in one loop and depends on that.
inline constexpr uint32_t frequencies = 0x00;  // x, y, z, roll
inline constexpr uint32_t attack = 0x10;       // attack, decay, sustain, release times
inline constexpr uint32_t peak = 0x20;
inline constexpr uint32_t sustain_level = 0x24;
inline constexpr uint32_t time = 0x28;         // -1 stopped
inline constexpr uint32_t envelope = 0x2C;
inline constexpr uint32_t phase_ends = 0x30;   // four ends, then four rates
inline constexpr uint32_t rates = 0x40;
inline constexpr uint32_t phase = 0x50;
inline constexpr uint32_t offsets = 0x54;      // x, y, z, roll
// Nonzero makes the update write the running phase, 1 to 4, into the phase word.
inline constexpr uint32_t tracking = 0x64;
inline constexpr uint32_t preset_size = 10;
// One past the last phase number, so it cannot be confused with a running phase.
inline constexpr uint32_t stopped = 5;
} // namespace shake

vaddr shake_of(uint8_t* rdram, vaddr c) {
    return camera_shakes + shake_record_size * get(rdram, c, cam::camera_index);
}
float f(uint8_t* rdram, vaddr s, uint32_t at) { return read_f32(rdram, s + at); }

// A phase's rate: its level change over its length; a phase of no length
// has none (it is passed at once, see the update).
float rate_of(float change, float length) { return length > 0.0f ? change / length : 0.0f; }

} // namespace

RECOMP_FUNC void camera_load_data(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr size = frame.at(0x18);
    for (uint32_t i = 0; i < 4; i++) {
        // Cleared for each table, so a load that reports no size gives a count of 0 and not the
        // previous table's count.
        write_u32(rdram, size, 0);
        const uint32_t table = U32(fn::asset_load(rdram, ctx, into(size), 2, 0x1B, i));
        write_u32(rdram, recoil_tables + 4 * i, table);
        write_u32(rdram, recoil_counts + 4 * i, read_u32(rdram, size) / recoil_entry_size);
    }
}

// Only asks for the kick; the next camera_recoil_advance begins it at frame 0. Starting again
// during a kick restarts it.
RECOMP_FUNC void camera_recoil_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    put(rdram, c, cam::recoil_kind, U32(ctx->r5));
    put(rdram, c, cam::recoil_state, 1);
}

RECOMP_FUNC void camera_recoil_advance(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    switch (get(rdram, c, cam::recoil_state)) {
    // The first call sets frame 0 without adding any ticks, so the kick's first entry is not
    // skipped.
    case 1:
        put(rdram, c, cam::recoil_frame, 0);
        put(rdram, c, cam::recoil_state, 2);
        break;
    case 2: {
        const uint8_t frame = static_cast<uint8_t>(get(rdram, c, cam::recoil_frame) + read_u32(rdram, frame_ticks));
        put(rdram, c, cam::recoil_frame, frame);
        // The kick ends when its frame reaches the length of its own table. With 12 entries and 2
        // ticks a call, the frames run 0, 2, up to 10, and 12 ends it.
        if (frame >= read_u32(rdram, recoil_counts + 4 * get(rdram, c, cam::recoil_kind))) {
            put(rdram, c, cam::recoil_state, 0);
        }
        break;
    }
    default: break;
    }
}

RECOMP_FUNC void camera_shake_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t preset = U32(ctx->r5), tracking = U32(ctx->r6);
    // Refuses new shakes during a death phase, but one already running goes on.
    if (state_u8(rdram, c, ps::death_phase) != 0) return;
    const vaddr s = shake_of(rdram, c);
    const vaddr bytes = shake_presets + shake::preset_size * preset;
    for (uint32_t i = 0; i < shake::preset_size; i++) {
        write_f32(rdram, s + 4 * i, static_cast<float>(read_u8(rdram, bytes + i)));
    }
    const float attack = f(rdram, s, shake::attack), decay = f(rdram, s, shake::attack + 4);
    const float sustain = f(rdram, s, shake::attack + 8), release = f(rdram, s, shake::attack + 12);
    const float peak = f(rdram, s, shake::peak), level = f(rdram, s, shake::sustain_level);
    // Ends are running sums and rates are sizes without a sign. Times of 4, 6, 10 and 5 give ends
    // 4, 10, 20 and 25; with a peak of 8 and a sustain level of 2 the rates are 2, 1, 0 and 0.4.
    const float ends[4] = {attack, attack + decay, attack + decay + sustain, attack + decay + sustain + release};
    const float rates[4] = {rate_of(peak, attack), rate_of(peak - level, decay), 0.0f, rate_of(level, release)};
    for (uint32_t i = 0; i < 4; i++) {
        write_f32(rdram, s + shake::phase_ends + 4 * i, ends[i]);
        write_f32(rdram, s + shake::rates + 4 * i, rates[i]);
    }
    // Writing time 0 and phase 0 is what revives a stopped record, since either stop mark alone
    // keeps the update out.
    write_f32(rdram, s + shake::time, 0.0f);
    write_f32(rdram, s + shake::envelope, 0.0f);
    write_u32(rdram, s + shake::phase, 0);
    write_u32(rdram, s + shake::tracking, tracking);
}

// Clears the offsets as well as marking the record stopped, because the update returns early from
// then on and would leave the last displacement in place.
RECOMP_FUNC void camera_shake_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = shake_of(rdram, U32(ctx->r4));
    write_u32(rdram, s + shake::phase, shake::stopped);
    for (uint32_t i = 0; i < 4; i++) write_f32(rdram, s + shake::offsets + 4 * i, 0.0f);
    write_f32(rdram, s + shake::envelope, 0.0f);
    write_f32(rdram, s + shake::time, -1.0f);
}

RECOMP_FUNC void camera_shake_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Drawn before the early return, so each call uses up a random number even with no shake
    // running. The sign affects the x offset only.
    const float sign = (random_u32(rdram, ctx) & 1) ? 1.0f : -1.0f;
    const vaddr s = shake_of(rdram, c);
    const float t = f(rdram, s, shake::time);
    // Behaviour bit 0x80000 pauses a shake: its time and offsets stand still, and it goes on from
    // there once the bit is cleared.
    if (t == -1.0f || read_u32(rdram, s + shake::phase) == shake::stopped || (behaviour(rdram, c) & 0x80000)) return;
    float e = f(rdram, s, shake::envelope);
    const float signs[4] = {sign, 1.0f, -1.0f, -1.0f};
    // Uses the envelope left by the previous call, so the first update after a start, with time
    // and envelope both 0, gives zero offsets. An axis of frequency 0 stays still.
    for (uint32_t i = 0; i < 4; i++) {
        const float k1 = rodata(rdram, shake_wave_factors + 8 * i), k2 = rodata(rdram, shake_wave_factors + 8 * i + 4);
        const float wave = sin_of(rdram, ctx, t * k1 * f(rdram, s, shake::frequencies + 4 * i) * 360.0f * k2);
        write_f32(rdram, s + shake::offsets + 4 * i, wave * (signs[i] * e));
    }

    const float end_release = f(rdram, s, shake::phase_ends + 12);
    if (t > end_release || e < 0.0f) {
        write_u32(rdram, s + shake::phase, shake::stopped);
        return;
    }
    // Attack, decay, sustain, release: the first phase whose end is not yet
    // passed moves the envelope. A phase of no length is passed at once,
    // leaving the envelope at the level it ends on.
    const float step = read_f32(rdram, frame_time);
    const float end_levels[4] = {f(rdram, s, shake::peak), f(rdram, s, shake::sustain_level),
                                 f(rdram, s, shake::sustain_level), 0.0f};
    const float directions[4] = {1.0f, -1.0f, 0.0f, -1.0f};
    bool moved = false;
    for (uint32_t i = 0; i < 4 && !moved; i++) {
        const float end = f(rdram, s, shake::phase_ends + 4 * i);
        // At exactly its end time one of the first three phases still runs, but the release is
        // over. With ends 4, 10, 20 and 25, time 4 is still attack, 5 is decay and 25 finds no
        // phase left.
        if (i < 3 ? t > end : t >= end) continue;
        if (f(rdram, s, shake::attack + 4 * i) <= 0.0f) {
            // With no attack time and a peak of 8, a call at time 0 sets the envelope to 8 and
            // lets the decay move it in the same call.
            e = end_levels[i];
            continue;
        }
        if (read_u32(rdram, s + shake::tracking) != 0) write_u32(rdram, s + shake::phase, i + 1);
        e += directions[i] * f(rdram, s, shake::rates + 4 * i) * step;
        moved = true;
    }
    if (moved) {
        write_f32(rdram, s + shake::envelope, e);
    } else {
        // No phase is left to move the envelope, so the shake is over.
        fn::camera_shake_stop(rdram, ctx, ptr(c));
    }
    // Also runs after the stop above, which moves the time off -1; from then on it is the stopped
    // phase that keeps the record idle.
    write_f32(rdram, s + shake::time, f(rdram, s, shake::time) + static_cast<float>(read_u8(rdram, frame_ticks8)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_load_data, 0x1512D238, 0),
    GAME_FUNC(camera_recoil_start, 0x1512D2E4, 0),
    GAME_FUNC(camera_recoil_advance, 0x1512D2F8, 0),
    GAME_FUNC(camera_shake_stop, 0x1512D6F0, 0),
    GAME_FUNC(camera_shake_start, 0x1512D748, 0),
    GAME_FUNC(camera_shake_update, 0x1512D980, 0),
};
} // namespace

extern const FunctionTable camera_shake_functions = functions;

} // namespace game
