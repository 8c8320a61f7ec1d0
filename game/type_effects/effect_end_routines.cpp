/*
 * Builds a burst descriptor in a stack frame in game memory and hands it to lit_piece_burst
 * together with the tag and group of the effect object it came from. Position and scale are taken
 * from the template embedded in that object, while the remaining values are constants or floats
 * read from game data. Two further entry points only forward their arguments to a callback. The
 * table at the end pairs each routine with its address.
 */
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/type_effects/joint_effects.h"
#include "game/type_effects/quiet_routines.h"
#include "game/attach_effects/piece_bursts.h"

namespace game {

namespace {

// Addresses of floats in game memory. They are read on each call, so the burst follows whatever
// the loaded data holds.
constexpr vaddr burst_k1 = 0x800A8D3C, burst_k2 = 0x800A8D40, burst_k3 = 0x800A8D44;
constexpr uint32_t descriptor_size = 116;

// The effect-template object's fields (its template sits at +0x10).
constexpr uint32_t template_position = 0x40, template_offset = 0x4C, template_flags = 0x68;
// Both sizes are averaged, so they count equally towards the scale of the burst.
constexpr uint32_t template_size_a = 0x38, template_size_b = 0x3C;
constexpr uint32_t offset_applies = 0x1000;

} // namespace

RECOMP_FUNC void effect_end_piece_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    Vec3 p = read_vec3(rdram, e + template_position);
    // The offset counts only when its flag bit is set; otherwise the stored offset is ignored and
    // the burst sits at the plain template position.
    if (read_u32(rdram, e + template_flags) & offset_applies) {
        const Vec3 o = read_vec3(rdram, e + template_offset);
        p = {p.x + o.x, p.y + o.y, p.z + o.z};
    }
    // The mean of the two sizes, so 40 and 60 give 50. It scales two of the descriptor's floats
    // below, while the third is taken from game data unscaled.
    const float m = (read_f32(rdram, e + template_size_a) + read_f32(rdram, e + template_size_b)) * 0.5f;
    StackFrame frame(rdram, ctx, 0x20 + descriptor_size + 4);
    const vaddr d = frame.at(0x20);
    // Clearing comes first because the writes below skip a few bytes, such as 0x59 to 0x5B and
    // 0x6B, which must not keep old stack contents.
    for (uint32_t i = 0; i < descriptor_size + 4; i += 4) write_u32(rdram, d + i, 0);
    write_u32(rdram, d + 0x00, 10);
    write_u32(rdram, d + 0x04, 15);
    write_vec3(rdram, d + 0x08, p);
    write_f32(rdram, d + 0x14, m * read_f32(rdram, burst_k1));
    write_f32(rdram, d + 0x18, m * read_f32(rdram, burst_k2));
    write_f32(rdram, d + 0x1C, read_f32(rdram, burst_k3));
    write_f32(rdram, d + 0x20, 0.0f);
    write_f32(rdram, d + 0x24, 8.0f);
    write_f32(rdram, d + 0x28, 8.0f);
    write_u16(rdram, d + 0x2C, 0);
    write_u16(rdram, d + 0x2E, 255);
    // The field is 16 bits wide, so -64 goes in as the bit pattern 0xFFC0.
    write_u16(rdram, d + 0x30, static_cast<uint16_t>(-64));
    write_u16(rdram, d + 0x32, 86);
    write_u32(rdram, d + 0x34, 3);
    write_u32(rdram, d + 0x38, 2);
    write_u16(rdram, d + 0x3C, 15);
    write_u16(rdram, d + 0x3E, 30);
    write_u16(rdram, d + 0x40, 1);
    const uint8_t bytes[] = {4, 2, 3, 255, 200, 200, 255, 0, 55, 55, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 1, 36};
    // The 23 bytes run from 0x42 to 0x58. Adding more than three would reach the word at 0x5C,
    // which is written afterwards.
    for (uint32_t i = 0; i < sizeof bytes; i++) write_u8(rdram, d + 0x42 + i, bytes[i]);
    write_u32(rdram, d + 0x5C, 0x00200005);
    write_u32(rdram, d + 0x60, 0x00060600);
    write_u16(rdram, d + 0x64, 15);
    write_u16(rdram, d + 0x66, 17);
    write_u16(rdram, d + 0x68, 1);
    write_u8(rdram, d + 0x6A, 0);
    write_f32(rdram, d + 0x6C, 1.0f);
    write_u8(rdram, d + 0x70, 0xFF);
    write_u8(rdram, d + 0x71, 0);
    write_u8(rdram, d + 0x72, 0xFF);
    write_u8(rdram, d + 0x73, 0xFF);
    fn::lit_piece_burst(rdram, ctx, ptr(d), uint32_t{load(rdram, e, listed_object::tag)},
                        uint32_t{load(rdram, e, listed_object::group)});
}

// Both hand their arguments to a routine that returns at once; the call
// stays, so that a mod of that routine is reached from here too. It reads
// the two floats and the third word.
RECOMP_FUNC void effect_stub_call_a(uint8_t* rdram, recomp_context* ctx) {
    fn::empty_callback_c(rdram, ctx, ctx->f12.fl, ctx->f14.fl, U32(ctx->r6));
}
RECOMP_FUNC void effect_stub_call_b(uint8_t* rdram, recomp_context* ctx) {
    fn::empty_callback_c(rdram, ctx, ctx->f12.fl, ctx->f14.fl, U32(ctx->r6));
}

namespace {
// Each row holds a routine, its address and its length in bytes: 0x151A0E40 plus 232 is
// 0x151A0F28, the address of the second row.
const GameFunction functions[] = {
    GAME_FUNC(effect_stub_call_a, 0x151A0E40, 232),
    GAME_FUNC(effect_stub_call_b, 0x151A0F28, 232),
    GAME_FUNC(effect_end_piece_burst, 0x151A3150, 576),
};
} // namespace

extern const FunctionTable effect_end_routine_functions = functions;

} // namespace game
