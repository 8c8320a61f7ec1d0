// Flashes and lights on a character's joints.
#include "game/behaviours/block3/joint_guns.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/fire_effects/impact_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/lights/light_controllers.h"

namespace game {

namespace {

namespace fd = joint_flash_data;

constexpr uint32_t draw_bits = 0x74, joint_matrices = 0x1D4;

// True without joint matrices, or when all four low draw bits are set: 0x0F hides the flash, 0x07
// does not.
bool flash_hidden(uint8_t* rdram, vaddr c) {
    return read_u32(rdram, c + joint_matrices) == 0 || (read_u8(rdram, c + draw_bits) & 0x0F) == 0x0F;
}

} // namespace

// Puts a flash at a random angle on a circle of radius 100 around joint 19, in the joint's own x-z
// plane, and then converts it to world space.
RECOMP_FUNC void char_joint_flash_random(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (c == 0 || flash_hidden(rdram, c)) return;
    StackFrame frame(rdram, ctx, 24);
    const vaddr local = frame.at(0), world = frame.at(12);
    const uint32_t a = U32(fn::rand_u32(rdram, ctx)) & 0xFF;
    // polar_to_xz is given addresses for x and z alone, so y has to be set here or it would be
    // stale stack data.
    write_f32(rdram, local + 4, 0.0f);
    fn::polar_to_xz(rdram, ctx, a, 100.0f, into(local), into(local + 8));
    // Joint matrices are 64 bytes apart, which puts joint 19 at byte 1216.
    fn::joint_point_to_world(rdram, ctx, ptr(local), into(world), ptr(read_u32(rdram, c + joint_matrices) + 64 * 19));
    fn::flash_burst_spawn(rdram, ctx, ptr(world), tag, group);
}

// Maps index 3 to 8 onto every fourth joint, from 4 * 3 + 29 = 41 up to 61, and writes a fixed
// offset of that joint in world space. Another index returns 0 and leaves out untouched. The
// caller must have checked the character and its matrices.
RECOMP_FUNC void func_150F22D0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), c = U32(ctx->r5);
    const uint32_t index = U32(ctx->r6) & 0xFF;
    ctx->r2 = 0;
    if (index < 3 || index > 8) return;
    fn::joint_point_to_world(rdram, ctx, ptr(fd::indexed_offset), into(out),
                             ptr(read_u32(rdram, c + joint_matrices) + 64 * (4 * index + 29)));
    ctx->r2 = 1;
}

// Unlike char_joint_flash_random, this tests for matrices but ignores the draw bits, so it flashes
// even when all four are set.
RECOMP_FUNC void char_indexed_joint_flash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t index = U32(ctx->r5) & 0xFF;
    if (c == 0 || read_u32(rdram, c + joint_matrices) == 0) return;
    StackFrame frame(rdram, ctx, 16);
    const vaddr point = frame.at(0);
    if (fn::func_150F22D0(rdram, ctx, into(point), ptr(c), index) == 0) return;
    fn::flash_burst_spawn(rdram, ctx, ptr(point), 255u, 0u);
}

RECOMP_FUNC void handler_returns_14(uint8_t*, recomp_context* ctx) { ctx->r2 = 14; }

// Places a green light of range 4 at joint 37 and a white one of range 13 at joint 2. The other
// light arguments are the same for both.
RECOMP_FUNC void char_two_joint_lights(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    struct Light {
        uint32_t joint;
        vaddr offset;
        uint32_t range, r, g, b;
    } lights[] = {{37, fd::green_offset, 4, 0, 255, 0}, {2, fd::white_offset, 13, 255, 255, 255}};
    for (const Light& l : lights)
        fn::light_at_character(rdram, ctx, ptr(c), l.joint, ptr(l.offset), 2u, 300u, l.range, l.r, l.g, l.b, 0u, 0u, 0xFFFFFFFFu,
                               0u, 0u, 255u, 1u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_two_joint_lights, 0x150F0938, 0),
    GAME_FUNC(char_joint_flash_random, 0x150F2230, 0),
    GAME_FUNC(func_150F22D0, 0x150F22D0, 0),
    GAME_FUNC(handler_returns_14, 0x150F237C, 0),
    GAME_FUNC(char_indexed_joint_flash, 0x150F2390, 0),
};
} // namespace

extern const FunctionTable joint_flash_functions = functions;

} // namespace game
