/*
 * Spawns a type 78 character where a held object sits, once the holder's animation reaches the
 * right point. The object's placing matrix is turned into floats and split into position, angles
 * and scales, and the position and angles are then written over those of the new character. The
 * result is 1 only when something was spawned.
 */
#include "game/behaviours/block2/carried_spawn.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/screen_globals.h"
#include "game/char_behaviours/event_spawning.h"
#include "game/chardraw/decompose.h"
#include "game/kernel/segment_library.h"

namespace game {

using namespace carried_spawn_data;
namespace cr = character_record;

namespace {

inline constexpr RecordField<uint32_t> placing_matrices{0x34};  // carried object: two 64-byte 16.16 matrices
inline constexpr RecordField<float> anim_frame_now{0x08};       // animation state block
inline constexpr uint32_t spawned_type = 78;
inline constexpr uint16_t spawn_anim = 35, late_spawn_anim = 20;
inline constexpr float late_spawn_frame = 10.0f;

namespace frame_slots {
// The nine output floats follow straight after the matrix and end at 0x94, within the frame size.
inline constexpr uint32_t matrix = 0x30;  // 64 bytes
inline constexpr uint32_t outputs = 0x70; // x, y, z, three angles, three scales
inline constexpr uint32_t size = 0x98;
} // namespace frame_slots

} // namespace

RECOMP_FUNC void attached_spawn_on_animation(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), holder = U32(ctx->r5);
    ctx->r2 = 0;
    const vaddr anim = load(rdram, holder, cr::anim_state);
    if (anim == 0) return;
    const uint16_t id = load(rdram, holder, cr::anim_id);
    // Animation 35 passes at any frame, animation 20 only beyond frame 10. Nothing here remembers
    // an earlier spawn, so each call that passes the test spawns again, and the caller has to act
    // on the result.
    if (id != spawn_anim && !(id == late_spawn_anim && load(rdram, anim, anim_frame_now) > late_spawn_frame)) return;

    StackFrame frame(rdram, ctx, frame_slots::size);
    const vaddr m = frame.at(frame_slots::matrix), out = frame.at(frame_slots::outputs);
    const vaddr pair = load(rdram, object, placing_matrices);
    // An even parity reads the second matrix, at +64, and an odd one the first.
    const vaddr other = pair + ((read_u8(rdram, frame_parity) & 1) == 0 ? 64 : 0);
    fn::util_mtx_fixed_to_float(rdram, ctx, into(m), ptr(other));
    // The fourth column is rewritten as 0, 0, 0, 1 before the matrix is split.
    for (uint32_t row = 0; row < 4; row++) write_f32(rdram, m + 16 * row + 12, row == 3 ? 1.0f : 0.0f);
    fn::mtx_decompose(rdram, ctx, ptr(m), into(out), into(out + 4), into(out + 8), into(out + 12), into(out + 16), into(out + 20), into(out + 24), into(out + 28),
                      into(out + 32));

    const vaddr n = U32(fn::char_spawn_at_joint(rdram, ctx, ptr(holder), 0xFFFFFFFFu, spawned_type, 0.0f, 0.0f,
                                                0.0f, 0.0f, read_f32(rdram, spawn_speed), read_f32(rdram, spawn_rise),
                                                read_f32(rdram, spawn_gravity), 200u));
    if (n == 0) return;
    for (uint32_t i = 0; i < 3; i++) store(rdram, n, cr::pos[i], read_f32(rdram, out + 4 * i));
    const float b = read_f32(rdram, out + 16);
    store(rdram, n, cr::pitch, read_f32(rdram, out + 12));
    store(rdram, n, cr::facing, b);
    store(rdram, n, cr::lean_angle, read_f32(rdram, out + 20));
    // A facing of 90 degrees gives yaw 0, and smaller ones go negative and wrap into the 16-bit
    // range. Heading and yaw get the same value, so they start out in agreement.
    const uint16_t yaw = static_cast<uint16_t>(trunc_w_s((b - 90.0f) * read_f32(rdram, degrees_to_yaw16)));
    store(rdram, n, cr::heading, yaw);
    store(rdram, n, cr::yaw, yaw);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(attached_spawn_on_animation, 0x150C8730, 0),
};
} // namespace

extern const FunctionTable carried_spawn_functions = functions;

} // namespace game
