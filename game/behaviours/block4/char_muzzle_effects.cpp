// One-shot effects anchored on a character: a white flash with a burst of
// lit pieces above it, a glowing streak at one joint, and the muzzle effects
// of its attached gun without a shot.
#include "game/behaviours/block4/attachment_guns.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/gfx/leaf_maths.h"
#include "game/lights/light_controllers.h"
#include "game/behaviours/block4/follow_streaks.h"

namespace game {

namespace {

constexpr vaddr spark_values = 0x800A1C60;  // four floats: two min, range pairs
// Both glow points are relative to the joint whose index is the byte at glow_joint.
constexpr vaddr glow_joint = 0x80088B50, glow_point_a = 0x800A1C48, glow_point_b = 0x800A1C54;
constexpr uint32_t c_pos = 0x14, c_joints = 0x1D4;

float draw_unit(uint8_t* rdram, recomp_context* ctx) {
    // rand_unit leaves its result in f0, so it must be read before any other call can overwrite
    // that register.
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}
uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

} // namespace

RECOMP_FUNC void char_spark_burst(uint8_t* rdram, recomp_context* ctx) {
    // The character comes in the second argument register here, not the first as in the other two
    // spawners.
    const vaddr c = U32(ctx->r5);
    const float centre[3] = {read_f32(rdram, c + c_pos), read_f32(rdram, c + c_pos + 4) + 50.0f, read_f32(rdram, c + c_pos + 8)};
    StackFrame frame(rdram, ctx, 8 + 12 + 116);
    const vaddr t = frame.at(0), at = frame.at(8), d = frame.at(20);
    // The upper half is fixed and the lower half is a drawn number from 5 to 13. A random value of
    // 20 gives 20 % 9 = 2, then 7, so the word is 0x03FF0007.
    write_u32(rdram, t, 0x03FF0000u | ((5 + draw_u32(rdram, ctx) % 9) & 0xFFFF));
    write_u32(rdram, t + 4, 0);
    // The light takes whole-number coordinates, while the burst below gets the same centre as
    // floats.
    for (uint32_t k = 0; k < 3; k++) write_u32(rdram, at + 4 * k, U32(trunc_w_s(centre[k])));
    // The remainder runs from 0 to 30, so the size lies between 90 and 120.
    const uint32_t size = 90 + draw_u32(rdram, ctx) % 31;
    fn::light_at_position(rdram, ctx, ptr(t), ptr(at), size, 255u, 255u, 255u, 255u, 0u, 0u, 255u, 1u);

    // The descriptor is cleared first because not every byte is set below: those at 0x2C, 0x56 and
    // 0x49 to 0x4C, for instance, reach lit_piece_burst as zero.
    for (uint32_t k = 0; k < 116; k++) write_u8(rdram, d + k, 0);
    write_u32(rdram, d + 0x00, 8);
    write_u32(rdram, d + 0x04, 12);
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, d + 0x08 + 4 * k, centre[k]);
    // The floats are copied as raw words, which keeps their bits exact without a conversion.
    for (uint32_t k = 0; k < 4; k++) write_u32(rdram, d + 0x14 + 4 * k, read_u32(rdram, spark_values + 4 * k));
    write_f32(rdram, d + 0x24, 15.0f);
    write_f32(rdram, d + 0x28, 30.0f);
    write_u16(rdram, d + 0x2E, 255);
    // The field is written as 16 bits, so -64 is stored as 0xFFC0.
    write_u16(rdram, d + 0x30, static_cast<uint16_t>(-64));
    write_u16(rdram, d + 0x32, 80);
    write_u32(rdram, d + 0x34, 3);
    write_u32(rdram, d + 0x38, 1);
    write_u16(rdram, d + 0x3C, 20);
    write_u16(rdram, d + 0x3E, 15);
    write_u16(rdram, d + 0x40, 1);
    write_u8(rdram, d + 0x42, 4);
    write_u8(rdram, d + 0x43, 2);
    write_u8(rdram, d + 0x44, 3);
    for (uint32_t k = 0; k < 4; k++) {
        write_u8(rdram, d + 0x45 + k, 255);
        write_u8(rdram, d + 0x4D + k, 255);
    }
    write_u8(rdram, d + 0x55, 255);
    write_u8(rdram, d + 0x57, 3);
    write_u8(rdram, d + 0x58, 36);
    write_u32(rdram, d + 0x5C, 0x00200005);
    write_u32(rdram, d + 0x60, 0x00060600);
    write_u16(rdram, d + 0x64, 8);
    write_u16(rdram, d + 0x66, 31);
    write_u16(rdram, d + 0x68, 1);
    write_f32(rdram, d + 0x6C, 1.0f);
    write_u8(rdram, d + 0x70, 0xFF);
    write_u8(rdram, d + 0x72, 0xFF);
    write_u8(rdram, d + 0x73, 0xFF);
    fn::lit_piece_burst(rdram, ctx, ptr(d), 255u, 1u);
}

RECOMP_FUNC void type_spawn_joint_sprites_c(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const vaddr joints = read_u32(rdram, c + c_joints);
    if (joints == 0) return;
    const uint32_t joint = read_u8(rdram, glow_joint);
    StackFrame frame(rdram, ctx, 28);
    const vaddr lists = frame.at(0), w = frame.at(8), sizes = frame.at(20);
    write_u32(rdram, lists, glow_point_a);
    write_u32(rdram, lists + 4, w);
    // The count of 1 means only point A is turned into world space, into w. Point B is handed to
    // sprite_follow_spawn still relative to the joint.
    fn::joint_points_to_world(rdram, ctx, ptr(lists), ptr(lists + 4), ptr(joints + 64 * joint), 1u);
    // The draws are made in separate steps because C++ does not fix the order in which call
    // arguments are evaluated. Drawing them inside the call could hand the random sequence to
    // different values. Note that r2 feeds the first size and r1 the second.
    const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
    const uint32_t k1 = draw_u32(rdram, ctx), k2 = draw_u32(rdram, ctx);
    const float r3 = draw_unit(rdram, ctx);
    write_f32(rdram, sizes, 28.0f + 14.0f * r2);
    write_f32(rdram, sizes + 4, 2.0f + r1);
    // The first remainder gives 4 to 6 and the second 100 to 255: k1 of 8 yields 6, and k2 of 200
    // yields 144.
    fn::sprite_follow_spawn(rdram, ctx, ptr(c), joint, ptr(glow_point_a), ptr(glow_point_b), ptr(sizes), 4 + k1 % 3, 100 + k2 % 156,
                            400.0f + 300.0f * r3, ptr(w), 255u, 0u, 0xFFFFu, tag, group);
}

RECOMP_FUNC void type_spawn_muzzle_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const vaddr gun = U32(fn::gun_weapon_attachment(rdram, ctx, ptr(c)));
    if (gun == 0) return;
    StackFrame frame(rdram, ctx, 72 + 48);
    // The frame holds a 72-byte block for the flash followed by four points of 12 bytes, m, s, e
    // and k, which together make up the extra 48.
    const vaddr flash = frame.at(0), m = frame.at(72), s = m + 12, e = s + 12, k = e + 12;
    // A zero result means the points could not be had, so none of the three effects below is
    // spawned.
    if (fn::gun_attachment_points(rdram, ctx, into(flash), into(m), into(s), into(e), into(k), ptr(c), ptr(gun)) == 0)
        return;
    fn::light_flash_random_b(rdram, ctx, ptr(m), tag, group);
    // The byte at gun + 2 is the joint index that picks the 64-byte matrix handed to the spray:
    // index 4 lies 256 bytes into the character's array.
    fn::char_spray_effect(rdram, ctx, ptr(s), ptr(e),
                          ptr(read_u32(rdram, c + c_joints) + 64 * uint32_t{read_u8(rdram, gun + 2)}), ptr(c), 1.0f,
                          tag, group);
    fn::gun_muzzle_flash_sprites(rdram, ctx, ptr(m), ptr(flash), tag, group);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_spark_burst, 0x150F85A0, 0),
    GAME_FUNC(type_spawn_joint_sprites_c, 0x150F97EC, 0),
    GAME_FUNC(type_spawn_muzzle_burst, 0x150F9950, 0),
};
} // namespace

extern const FunctionTable char_muzzle_effect_functions = functions;

} // namespace game
