/*
 * Animates the look of a character in three independent ways: it pulses the size of one joint,
 * swings a group of pose channels between two end angles, and picks two texture frame bytes. The
 * pulse speed and one of the frames follow the same state, decoded from two bit fields of the
 * character. The pulse phase and the fold angle live at fixed addresses and not in the character,
 * so each call moves a value that all callers share.
 */
#include "game/behaviours/block3/room_scenery.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/hud/trig.h"

namespace game {

namespace {

namespace sd = block3_scenery_data;

constexpr uint32_t state_word = 0x2E4, id_word = 0x84, joints = 0x1D4;
constexpr uint32_t pulsing_joint = 62, closing_id = 33;
constexpr int16_t closed_angle = -6553, open_angle = 5461;
constexpr uint32_t fold_channels[] = {178, 184, 190, 196, 202, 208};

float datum(uint8_t* rdram, uint32_t i) { return read_f32(rdram, sd::pulse_floats + 4 * i); }

// 0, 1 when the first state field is on, 2 when the second is (it wins).
uint32_t state_index(uint8_t* rdram, vaddr c) {
    const uint32_t s = read_u32(rdram, c + state_word);
    // Both bits of a field must be set for it to count: 0x4 alone gives 0, 0xC gives 2, and 0xF
    // also gives 2.
    if ((s & 0xC) == 0xC) return 2;
    return (s & 3) == 3 ? 1 : 0;
}

} // namespace

RECOMP_FUNC void char_joint_pulse_scale(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t speed = read_u16(rdram, sd::pulse_speeds + 2 * state_index(rdram, c));
    // The cast to 16 bits makes the phase wrap round instead of growing.
    const int16_t phase = static_cast<int16_t>(read_s16(rdram, sd::pulse_phase) + speed * read_u32(rdram, sd::frame_ticks));
    write_u16(rdram, sd::pulse_phase, static_cast<uint16_t>(phase));
    const float cosine = fn::cosf(rdram, ctx, static_cast<float>(phase) * datum(rdram, 0));
    // Maps the cosine from -1..1 to 0..1, so the factor runs from the third float up to the sum of
    // the second and third.
    const float k = (cosine + 1.0f) * 0.5f * datum(rdram, 1) + datum(rdram, 2);
    const vaddr m = read_u32(rdram, c + joints);
    if (m == 0) return;
    const vaddr joint = m + 64 * pulsing_joint;
    // Only the 3 by 3 part is scaled, which leaves the joint's position alone. The matrix is
    // multiplied in place, so it must be rebuilt between calls or the factors pile up.
    for (uint32_t row = 0; row < 3; row++) {
        for (uint32_t col = 0; col < 3; col++) {
            const vaddr e = joint + 16 * row + 4 * col;
            write_f32(rdram, e, read_f32(rdram, e) * k);
        }
    }
}

RECOMP_FUNC void pose_fold_angle_pairs(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const vaddr c = character_of_slot(U32(ctx->r5));
    const int32_t angle = read_s16(rdram, sd::fold_angle);
    // The step grows with elapsed ticks: two ticks move the angle by 1092.
    const int32_t d = read_s32(rdram, sd::frame_ticks) * 546;
    int16_t next;
    if (read_u16(rdram, c + id_word) == closing_id) {
        const int32_t v = angle - d;
        // The limit is tested on the wide value before narrowing, so a large step lands on the end
        // angle and cannot wrap past it.
        next = static_cast<float>(v) > datum(rdram, 3) ? static_cast<int16_t>(v) : closed_angle;
    } else {
        const int32_t v = angle + d;
        next = static_cast<float>(v) < datum(rdram, 4) ? static_cast<int16_t>(v) : open_angle;
    }
    write_u16(rdram, sd::fold_angle, static_cast<uint16_t>(next));
    for (uint32_t i = 0; i < 6; i++) {
        write_u16(rdram, list + 4 * i, static_cast<uint16_t>(fold_channels[i]));
        write_u16(rdram, list + 4 * i + 2, static_cast<uint16_t>(next));
    }
    // Six pairs of 4 bytes were written, so this is the address just past the last one, where a
    // caller can go on appending.
    ctx->r2 = reg_of(list + 24);
}

RECOMP_FUNC void char_type123_texture_frames(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    write_u8(rdram, c + 0x68, read_u16(rdram, c + id_word) == 20 ? 27 : 12);
    const uint8_t frames[] = {19, 20, 23};
    write_u8(rdram, c + 0x69, frames[state_index(rdram, c)]);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_joint_pulse_scale, 0x150F1A00, 0),
    GAME_FUNC(pose_fold_angle_pairs, 0x150F1B48, 0),
    GAME_FUNC(char_type123_texture_frames, 0x150F1CB0, 0),
};
} // namespace

extern const FunctionTable type123_look_functions = functions;

} // namespace game
