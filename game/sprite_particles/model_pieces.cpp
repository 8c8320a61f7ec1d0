// Model piece bursts: the parameter block of a flying model piece and the
// three builders that fill it, drawing the shared generator in their order.
#include "game/sprite_particles/model_pieces.h"

#include <cmath>

#include "emitter_args.h"
#include "game/behaviours/common/random.h"
#include "game/emitters/effect_assets.h"
#include "game/modes/sprite_objects.h"
#include "game/sprite_particles/particle_bursts.h"

namespace game {

namespace {

namespace mp = model_piece_params;
namespace mpd = model_piece_data;

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }
// Uses the top half of a draw as a signed value from -32768 to 32767. Multiplied by a range and
// divided by 65536 it spans half the range to each side, so 10 gives -5 to just under 5.
float r16(uint8_t* rdram, recomp_context* ctx) {
    return static_cast<float>(static_cast<int16_t>(draw_u32(rdram, ctx) >> 16));
}
// Uses the low half of a draw, 0 to 65535; divided by 65536 it stays below 1.
float u16(uint8_t* rdram, recomp_context* ctx) { return static_cast<float>(draw_u32(rdram, ctx) & 0xFFFF); }

// Writes three consecutive floats of a field. Arguments that draw random numbers need care, since
// C++ doesn't fix the order in which arguments are evaluated.
void put3(uint8_t* rdram, vaddr block, RecordField<float> field, float x, float y, float z) {
    store(rdram, block, field[0], x);
    store(rdram, block, field[1], y);
    store(rdram, block, field[2], z);
}

// The block starts cleared, so the fields a builder leaves are 0.
vaddr clear_block(uint8_t* rdram, const StackFrame& frame) {
    // The block has one fixed place in the caller's frame and is used again for each piece, so
    // clearing it also removes the previous piece's values.
    const vaddr block = frame.at(0x18);
    for (uint32_t i = 0; i < mp::size; i += 4) write_u32(rdram, block + i, 0);
    return block;
}

// Hands the block to the creator, which makes no piece without a display
// list; a piece that had one and found no room gives back the asset use its
// load took (a failed load took none).
void create_piece(uint8_t* rdram, recomp_context* ctx, vaddr block, uint32_t asset, uint32_t tag, uint32_t group) {
    const bool loaded = load(rdram, block, mp::display_list) != 0;
    if (fn::object_create_class16(rdram, ctx, ptr(block), tag, group) == 0 && loaded) {
        fn::effect_asset_release(rdram, ctx, asset);
    }
}

// Room for the block plus the 0x18 bytes below it; clear_block relies on the same offset.
constexpr uint32_t frame_size = 0x18 + mp::size;

} // namespace

// Throws count copies of one model from a point, with random position, velocity, spin and scale. A
// count of 0 or less makes none. The generator is shared, so adding, dropping or reordering a draw
// changes the numbers that follow.
RECOMP_FUNC void model_piece_burst(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[14];
    for (unsigned i = 0; i < 14; i++) a[i] = arg_word(rdram, ctx, i);
    const int32_t count = static_cast<int32_t>(a[0]);
    const uint32_t asset = a[1];
    // These arguments arrive as raw words whose bits are floats.
    const float x = bits_float(a[2]), y = bits_float(a[3]), z = bits_float(a[4]), speed = bits_float(a[5]);
    const float smallest = bits_float(a[6]), largest = bits_float(a[7]), spread = bits_float(a[8]);
    const float bounce = bits_float(a[11]);
    StackFrame frame(rdram, ctx, frame_size);
    for (int32_t i = 0; i < count; i++) {
        const vaddr b = clear_block(rdram, frame);
        // Each axis gets its own statement, which fixes the draw order as x, y, z. A spread of 100
        // puts a piece up to 50 away on each axis.
        const float px = x + r16(rdram, ctx) * spread / 65536.0f;
        const float py = y + r16(rdram, ctx) * spread / 65536.0f;
        const float pz = z + r16(rdram, ctx) * spread / 65536.0f;
        put3(rdram, b, mp::position, px, py, pz);
        // Loaded once per piece, so each piece has its own use of the asset for create_piece to
        // give back on failure. The result may be 0, which create_piece checks.
        store(rdram, b, mp::display_list, U32(fn::effect_asset_load(rdram, ctx, asset)));
        const float vx = r16(rdram, ctx) * 15.0f / 65536.0f;
        // The rise is a fixed share of speed plus a random share. The draw isn't divided by 65536
        // here, so burst_rise_factor applies to the raw 0 to 65535.
        const float vy = u16(rdram, ctx) * (speed * k(rdram, mpd::burst_rise_factor)) +
                         speed * k(rdram, mpd::burst_rise_base);
        const float vz = r16(rdram, ctx) * 15.0f / 65536.0f;
        put3(rdram, b, mp::velocity, vx, vy, vz);
        const float sx = r16(rdram, ctx) * 10.0f / 65536.0f, sy = r16(rdram, ctx) * 10.0f / 65536.0f;
        // The third draw can sit in the call because it is the only one there; x and y were drawn
        // in the line above.
        put3(rdram, b, mp::spin, sx, sy, r16(rdram, ctx) * 10.0f / 65536.0f);
        float scale[3];
        // Each axis is scaled separately, so pieces come out stretched. With limits 0.5 and 1.5, a
        // draw of 32768 gives 1.0.
        for (float& s : scale) s = smallest + u16(rdram, ctx) / 65536.0f * (largest - smallest);
        put3(rdram, b, mp::scale, scale[0], scale[1], scale[2]);
        // Larger pieces get a larger floor offset. Scales of 1.0 on all axes give three times the
        // factor plus 20.
        const float offset = (scale[0] + scale[1] + scale[2]) * k(rdram, mpd::burst_floor_factor) + 20.0f;
        // Just the low byte is kept, so an offset of 300 would be stored as 44.
        store(rdram, b, mp::floor_offset, float_to_unsigned(offset) & 0xFF);
        store(rdram, b, mp::life, a[10]);
        // Derived from the same argument as the vertical bounce, with opposite sign and three
        // quarters of its size: 0.4 gives -0.3.
        store(rdram, b, mp::horizontal_bounce, -0.75f * bounce);
        store(rdram, b, mp::vertical_bounce, bounce);
        store(rdram, b, mp::spin_damping, k(rdram, mpd::burst_spin_damping));
        store(rdram, b, mp::routine_kind, model_piece::fly_routine);
        store(rdram, b, mp::alpha, 255);
        store(rdram, b, mp::asset, asset);
        store(rdram, b, mp::landing_action, a[9]);
        store(rdram, b, mp::draw_mode, 1);
        store(rdram, b, mp::shade_combine, 1);
        create_piece(rdram, ctx, b, asset, a[12], a[13]);
    }
}

// Breaks an object into a fixed set of pieces placed by a table of offsets, adds a particle ring
// and then marks the object removed. Fields not stored here, such as rotation and draw_mode, stay
// 0 from clear_block.
RECOMP_FUNC void spawn_hook_debris(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t base = U32(ctx->r5), landing = U32(ctx->r6), mode = U32(ctx->r7);
    const uint32_t tag = arg_word(rdram, ctx, 4), group = arg_word(rdram, ctx, 5);
    const float ox = read_s16(rdram, object + 0x10), oy = read_s16(rdram, object + 0x12);
    const float oz = read_s16(rdram, object + 0x14);
    StackFrame frame(rdram, ctx, frame_size);
    for (uint32_t i = 0; i < mpd::pieces; i++) {
        const vaddr b = clear_block(rdram, frame);
        // Bit 0x02 is tested first, so mode 3 also takes the asset from the table. With just bit
        // 0x01, base 100 gives piece 2 asset 102; with neither bit, all pieces share base.
        const uint32_t asset = (mode & 0x02) ? read_u8(rdram, mpd::debris_asset_ids + i) : (mode & 0x01) ? base + i : base;
        store(rdram, b, mp::display_list, U32(fn::effect_asset_load(rdram, ctx, asset)));
        const vaddr o = mpd::debris_piece_offsets + 12 * i;
        const float dx = read_f32(rdram, o), dy = read_f32(rdram, o + 4), dz = read_f32(rdram, o + 8);
        const float f = k(rdram, mpd::debris_speed);
        put3(rdram, b, mp::position, ox + dx, oy + dy, oz + dz);
        // The offset also sets the direction, so pieces fly outwards from the object's centre,
        // with up to 2 of random change per axis.
        const float vx = dx * f + r16(rdram, ctx) * 4.0f / 65536.0f;
        // The absolute value sends pieces from below the centre upwards too. A piece with dy 0
        // starts between 5 and just under 9.
        const float vy = std::fabs(dy) * f + 7.0f + r16(rdram, ctx) * 4.0f / 65536.0f;
        put3(rdram, b, mp::velocity, vx, vy, dz * f + r16(rdram, ctx) * 4.0f / 65536.0f);
        const float sx = r16(rdram, ctx) * 5.0f / 65536.0f, sy = r16(rdram, ctx) * 5.0f / 65536.0f;
        put3(rdram, b, mp::spin, sx, sy, r16(rdram, ctx) * 5.0f / 65536.0f);
        put3(rdram, b, mp::scale, 1.0f, 1.0f, 1.0f);
        store(rdram, b, mp::life, 60);
        store(rdram, b, mp::horizontal_bounce, k(rdram, mpd::debris_horizontal_bounce));
        store(rdram, b, mp::vertical_bounce, k(rdram, mpd::debris_vertical_bounce));
        store(rdram, b, mp::spin_damping, k(rdram, mpd::debris_spin_damping));
        store(rdram, b, mp::routine_kind, model_piece::fly_routine);
        store(rdram, b, mp::alpha, 255);
        store(rdram, b, mp::floor_offset, 60);
        store(rdram, b, mp::asset, asset);
        store(rdram, b, mp::landing_action, landing);
        create_piece(rdram, ctx, b, asset, tag, group);
    }
    // One ring for the whole burst, 80 below the object's y and with the same tag and group as the
    // pieces.
    fn::particle_ring_burst(rdram, ctx, ox, oy - 80.0f, oz, 70.0f, 500u, 300.0f / 65536.0f, 0u, 10u, tag, group);
    // Set after the loop whether or not the pieces found room, so the object is marked removed
    // even if nothing was thrown.
    write_u8(rdram, object + mpd::dbobj_removed, 1);
}

// Like spawn_hook_debris, but asset, offset and starting rotation come from one table, and chance
// enters just into the spin. floor_offset isn't stored, so it stays 0.
RECOMP_FUNC void effect_model_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5), group = U32(ctx->r6);
    const float ox = read_s16(rdram, object + 0x10), oy = read_s16(rdram, object + 0x12);
    const float oz = read_s16(rdram, object + 0x14);
    StackFrame frame(rdram, ctx, frame_size);
    for (uint32_t i = 0; i < mpd::pieces; i++) {
        const vaddr b = clear_block(rdram, frame);
        // An entry holds a 16-bit asset number at 0, the offset as floats at 4, 8 and 12, and the
        // rotation at 16, 20 and 24.
        const vaddr e = mpd::model_burst_pieces + mpd::model_burst_entry * i;
        const uint32_t asset = read_u16(rdram, e);
        store(rdram, b, mp::display_list, U32(fn::effect_asset_load(rdram, ctx, asset)));
        store(rdram, b, mp::asset, asset);
        const float dx = read_f32(rdram, e + 4), dy = read_f32(rdram, e + 8), dz = read_f32(rdram, e + 12);
        put3(rdram, b, mp::position, ox + dx, oy + dy, oz + dz);
        const float speed = k(rdram, mpd::model_speed);
        // The velocity follows from the offset alone, with a separate factor for the upward part,
        // so a given piece starts the same way in each burst.
        put3(rdram, b, mp::velocity, dx * speed, std::fabs(dy) * k(rdram, mpd::model_rise), dz * speed);
        const float rx = read_f32(rdram, e + 16);
        put3(rdram, b, mp::rotation, rx, read_f32(rdram, e + 20), read_f32(rdram, e + 24));
        // Drawn before the call so that y takes the first number and z the second. A draw of 0.5
        // means no spin on either axis.
        const float sy = draw_unit(rdram, ctx) * 4.0f - 2.0f;
        // Spin about x isn't random: it is the starting x rotation times a factor, so a piece with
        // rotation 0 there doesn't turn about x.
        put3(rdram, b, mp::spin, rx * k(rdram, mpd::model_spin_factor), sy, draw_unit(rdram, ctx) * 10.0f - 5.0f);
        put3(rdram, b, mp::scale, 2.0f, 2.0f, 2.0f);
        store(rdram, b, mp::life, 60);
        store(rdram, b, mp::horizontal_bounce, k(rdram, mpd::model_horizontal_bounce));
        store(rdram, b, mp::vertical_bounce, k(rdram, mpd::model_vertical_bounce));
        store(rdram, b, mp::spin_damping, k(rdram, mpd::model_spin_damping));
        store(rdram, b, mp::routine_kind, model_piece::fly_routine);
        store(rdram, b, mp::alpha, 255);
        store(rdram, b, mp::landing_action, 6);
        store(rdram, b, mp::draw_mode, 2);
        store(rdram, b, mp::shade_combine, 1);
        create_piece(rdram, ctx, b, asset, tag, group);
    }
    write_u8(rdram, object + mpd::dbobj_removed, 1);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(spawn_hook_debris, 0x15170B90, 0),
    GAME_FUNC(effect_model_burst, 0x15170F4C, 0),
    GAME_FUNC(model_piece_burst, 0x15171200, 0),
};
} // namespace

extern const FunctionTable model_piece_functions = functions;

} // namespace game
