/*
 * Holds the small update and contact routines that drive chunks, sprites, decals and templated
 * effects through fields at fixed offsets in game memory. The object's address comes in r4, and
 * many routines report 1 in r2; the sprite height fade reports 0 once the sprite is below its
 * floor. Plain fades share two helpers that turn remaining life into a level byte. The contact
 * routines switch the chunk's motion routine and ask for a decal under it, and one also throws up
 * a copy of the chunk. The decal arming routine stores the start and factor that the tail fade
 * later reads.
 */
#include "game/behaviours/block1/effect_callbacks.h"

#include <algorithm>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_frame.h"
#include "game/effects/decals.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/hud/trig.h"
#include "game/kit.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace ecd = effect_callback_data;
namespace se = sprite_effect;
namespace dc = decal;

constexpr uint32_t owner_word = 0x28, owner_id = 0x2C;  // handler-object payload

// The puff of the class-5 template objects.
namespace puff {
constexpr RecordField<int32_t> rate{0x14};
// The growing and shrinking routines both move size and second_size; third_size is touched only by
// the shrink, which zeroes it at the end.
constexpr RecordField<int16_t> maximum{0x2A}, size{0x34}, second_size{0x36}, third_size{0x38};
constexpr RecordField<int8_t> fade_step{0x3A};
// Stored as the fade step in the first update that would pass the maximum, not when the maximum is
// merely reached.
constexpr int8_t fade_once_grown = 70;
} // namespace puff

// The sway of a templated effect: its first float and its tail's four floats.
namespace sway {
constexpr RecordField<float> value{0x10}, base{0x70}, amplitude{0x74}, phase{0x78}, rate{0x7C};
} // namespace sway

// The ballistic payload of a sprite effect.
namespace ballistic {
constexpr uint32_t velocity = 0x110;
// fall_speed lies on the same word as the x part of velocity. sprite_drip_cb uses it as a downward
// speed and sprite_ballistic_cb as sideways motion, so one sprite cannot run both.
constexpr RecordField<float> fall_speed{0x110}, velocity_y{0x114};
constexpr RecordField<float> float_a{0x40}, float_b{0x44}, rate_a{0x11C}, rate_b{0x120}, floor{0x124};
} // namespace ballistic

// The fade payload of a decal.
namespace decal_fade {
constexpr RecordField<int16_t> start{0xB0}, factor{0xB2};
constexpr RecordField<uint8_t> expire{0x81};
// The pair keeps the product inside a byte: the fade first acts at life 49, where 49 x 5 = 245.
constexpr int16_t armed_life = 50, armed_factor = 5;
constexpr uint8_t tail_callback = 6;
} // namespace decal_fade

// The wobble and damping fields of a templated effect.
namespace templated {
constexpr uint32_t velocity = 0x58;
constexpr RecordField<float> damping{0xA8};  // the damping hook's tail
// The phases start at 0xA8, the same offset as the damping factor above, so effect_damp_xz_hook
// and effect_wobble_damp_hook need effects with different tails.
constexpr uint32_t phases = 0xA8, speeds = 0xAA, amplitudes = 0xAC;
constexpr RecordField<float> wobble_damping{0xB4};
} // namespace templated

// A height falling with a capped, accelerating speed, and its age.
namespace falling {
constexpr RecordField<int16_t> acceleration{0x94}, speed{0x96}, height{0x9E}, age{0xA4};
// Speed is held in 256ths, so the cap of 0x1400 is a fall of 20 per call.
constexpr int32_t top_speed = 0x1400, oldest = 25;
} // namespace falling

float frame_time(uint8_t* rdram) { return read_f32(rdram, character_frame::frame_time); }

// The alpha from the remaining life: life x k, 255 from 256 on.
uint8_t life_alpha(int32_t life, int32_t k) { return static_cast<uint8_t>(std::min(life * k, 255)); }

// The timer is read from the chunk, but the alpha lives in its tail. With only_lower a chunk that
// is already fainter keeps its alpha: timer 10 with k 16 gives 160, which replaces 200 but not
// 100.
void set_chunk_alpha(uint8_t* rdram, recomp_context* ctx, int32_t k, bool only_lower) {
    const vaddr chunk = U32(ctx->r4), tail = load(rdram, chunk, lit_object::tail);
    const uint8_t alpha = life_alpha(load(rdram, chunk, lit_object::timer), k);
    if (!only_lower || alpha < load(rdram, tail, lit_chunk::alpha)) store(rdram, tail, lit_chunk::alpha, alpha);
    ctx->r2 = 1;
}

// The level byte at `at` becomes life x k over the last ticks of life.
void fade_last_ticks(uint8_t* rdram, recomp_context* ctx, RecordField<int16_t> life, RecordField<uint8_t> level,
                     int32_t ticks, int32_t k) {
    const vaddr object = U32(ctx->r4);
    // Callers choose ticks x k = 256, so the largest product still fits the byte: 31 x 8 = 248, 63
    // x 4 = 252. With more life left than that, the level is not touched. Within the window it is
    // overwritten even if it was lower.
    if (const int16_t l = load(rdram, object, life); l < ticks) store(rdram, object, level, static_cast<uint8_t>(l * k));
    ctx->r2 = 1;
}

} // namespace

// The two payload words are passed by address inside the object, so the helper works on the
// object's own fields and not on copies.
RECOMP_FUNC void owner_payload_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(object + owner_word),
                                    into(object + owner_id), into(object));
}

// The same behaviour as owner_payload_message, its steps written out here
// (the owner helper is not called, so replacing it leaves this one as it is).
RECOMP_FUNC void owner_payload_message_inline(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    follow_owner_notice(rdram, ctx, object, U32(ctx->r5), U32(ctx->r6) & 0xFF, object + owner_word, object + owner_id);
}

// Alpha stays at 255 down to timer 32 (32 x 8 = 256, capped), then falls by 8 a tick: timer 31
// gives 248.
RECOMP_FUNC void lit_chunk_fade_by_life_c(uint8_t* rdram, recomp_context* ctx) {
    set_chunk_alpha(rdram, ctx, 8, false);
}

// The steeper factor leaves the fade to the last 8 ticks: timer 8 is still 255, timer 7 gives 224.
RECOMP_FUNC void lit_chunk_fade_by_life_x32(uint8_t* rdram, recomp_context* ctx) {
    set_chunk_alpha(rdram, ctx, 32, false);
}

// Same arithmetic as lit_chunk_fade_by_life_c, but with its own table entry; a change to one does
// not reach the other.
RECOMP_FUNC void lit_chunk_fade_tick_slow(uint8_t* rdram, recomp_context* ctx) {
    set_chunk_alpha(rdram, ctx, 8, false);
}

// The fade covers the last 16 ticks and only ever lowers the alpha, so a chunk made faint
// beforehand does not brighten when this takes over.
RECOMP_FUNC void lit_chunk_fade_tick(uint8_t* rdram, recomp_context* ctx) {
    set_chunk_alpha(rdram, ctx, 16, true);
}

RECOMP_FUNC void lit_chunk_floor_splat(uint8_t* rdram, recomp_context* ctx) {
    namespace lc = lit_chunk;
    namespace lo = lit_object;
    const vaddr chunk = U32(ctx->r4);
    const float floor = arg_float(rdram, ctx, 4);
    const vaddr contact = arg_word(rdram, ctx, 5);
    const vaddr tail = load(rdram, chunk, lo::tail);
    const uint32_t tag = load(rdram, chunk, listed_object::tag), group = load(rdram, chunk, listed_object::group);
    store(rdram, tail, lc::first, uint8_t{4});
    StackFrame frame(rdram, ctx, 0xD0);
    // The four records lie back to back: the mark takes 0x28 bytes, the description and the header
    // 0x20 each, then the render part. The single clearing loop below depends on that, so a gap or
    // a new order here must be matched there.
    const vaddr mark = frame.at(0x40), desc = frame.at(0x68), header = desc + 0x20, render = header + 0x20;
    for (vaddr a = mark; a < render + lc::render_size; a += 4) write_u32(rdram, a, 0);
    // A draw of 0.5 gives a size of 75. The random draws in this routine run in a fixed order, and
    // adding or moving one shifts the values of those after it.
    const float size = draw_unit(rdram, ctx) * 50.0f + 50.0f;
    const uint32_t pick = draw_u32(rdram, ctx) % 3;
    write_u32(rdram, mark, 17);
    write_u16(rdram, mark + 4, 150);
    // The table holds halves, hence the 2 x pick, and only the low byte of the chosen entry is
    // kept.
    write_u8(rdram, mark + 6, static_cast<uint8_t>(read_u16(rdram, ecd::splat_frames + 2 * pick)));
    // The mark starts from the chunk's present alpha, so a chunk that lands half faded leaves a
    // half faded splat; the thrown copy below does the same.
    write_u8(rdram, mark + 0x10, load(rdram, tail, lc::alpha));
    write_u8(rdram, mark + 0x11, load(rdram, tail, lc::fade_level));
    write_u8(rdram, mark + 0x15, 0xFF);
    write_u32(rdram, mark + 0x18, 0x00030002);
    const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
    // The two draws get statements of their own because C++ leaves the order of evaluation between
    // call arguments open. The sum of their low bits is 0, 1 or 2, and 1 comes up in two of the
    // four combinations.
    const uint32_t u2 = draw_u32(rdram, ctx), u3 = draw_u32(rdram, ctx);
    // The cast reads the index as an unsigned byte, so values from 0x80 up cannot step backwards
    // from the start of the parts.
    const vaddr oldest = load(rdram, chunk, lo::parts) +
                         chunk_part::size * static_cast<uint8_t>(load(rdram, chunk, lo::first_part));
    const Vec3 at = read_vec3(rdram, oldest);
    // Only x and z come from the part; the height is the floor value passed in, which puts the
    // mark on the surface even if the part is above or below it.
    fn::decal_on_surface_at(rdram, ctx, ptr(mark), 1u, 0u, ptr(contact), at.x, floor, at.z, size, size, yaw, (u2 & 1) + (u3 & 1),
                            0u, tag, group);
    // The copy: narrower, thrown up, and without floor routines of its own.
    write_vec3(rdram, desc, {at.x, floor, at.z});
    store(rdram, desc, lit_object_desc::timer, int16_t{60});
    store(rdram, desc, lit_object_desc::flags, lo::counts_down);
    store(rdram, desc, lit_object_desc::part_count, load(rdram, chunk, lo::part_count));
    store(rdram, header, lc::half_width, load(rdram, tail, lc::half_width) * 0.75f);
    store(rdram, header, lc::velocity_x, load(rdram, tail, lc::velocity_x));
    // The sideways velocity is carried over, but the vertical one is drawn afresh, so the copy
    // leaves the floor whatever speed the chunk landed with. A draw of 0.5 gives 22.5.
    store(rdram, header, lc::velocity_y, draw_unit(rdram, ctx) * 15.0f + 15.0f);
    store(rdram, header, lc::velocity_z, load(rdram, tail, lc::velocity_z));
    store(rdram, header, lc::gravity, load(rdram, tail, lc::gravity));
    store(rdram, header, lc::flags, uint8_t{8});
    store(rdram, header, lc::sprite, load(rdram, tail, lc::sprite));
    store(rdram, header, lc::fade_level, load(rdram, tail, lc::fade_level));
    store(rdram, header, lc::alpha, load(rdram, tail, lc::alpha));
    write_plain_chunk_render(rdram, render);
    fn::lit_model_chunk_create(rdram, ctx, into(desc), ptr(header), 0u, 1u, 7u, 0u, 0u, 0u, 0u, 0u, 0u, ptr(render),
                               nullptr, tag, group);
    ctx->r2 = 1;
}

namespace {

// The two surface marks a landed chunk leaves: their size range, the first
// of their two frames and their colour byte.
struct ContactMark {
    float size_range;
    uint8_t first_frame, colour;
};

// The mark is fitted to the plane of the triangle met, under the chunk's
// current part; the chunk switches to motion routine 4 even when no mark
// can be made.
void chunk_contact_mark(uint8_t* rdram, recomp_context* ctx, const ContactMark& kind) {
    namespace lo = lit_object;
    const vaddr chunk = U32(ctx->r4);
    const float height = arg_float(rdram, ctx, 4);
    const vaddr triangle = arg_word(rdram, ctx, 5);
    // The 10 is the smallest size for both kinds, with the range added on top: a draw of 0.5 gives
    // 45 for a range of 70 and 15 for a range of 10.
    const float size = draw_unit(rdram, ctx) * kind.size_range + 10.0f;
    store(rdram, load(rdram, chunk, lo::tail), lit_chunk::first, uint8_t{4});
    StackFrame frame(rdram, ctx, 0x40 + dc::template_size);
    const vaddr mark = frame.at(0x40);
    // The creator copies all 40 bytes: what the mark does not set is zero.
    for (vaddr a = mark; a < mark + dc::template_size; a += 4) write_u32(rdram, a, 0);
    write_u32(rdram, mark, 0x11);
    write_u16(rdram, mark + 4, 100);
    // The low bit picks between two neighbouring frames, so first_frame 29 gives 29 or 30.
    write_u8(rdram, mark + 6, static_cast<uint8_t>(kind.first_frame + (draw_u32(rdram, ctx) & 1)));
    write_u8(rdram, mark + 0x10, 0xFF);
    write_u8(rdram, mark + 0x11, 0xFF);
    write_u8(rdram, mark + 0x15, kind.colour);
    write_u32(rdram, mark + 0x18, 0x00030002);
    const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
    // Drawn one at a time to fix their order, then reduced to a sum of low bits from 0 to 2 in the
    // call below.
    const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx);
    const vaddr part = load(rdram, chunk, lo::parts) +
                       chunk_part::size * static_cast<uint8_t>(load(rdram, chunk, lo::first_part));
    const Vec3 at = read_vec3(rdram, part);
    fn::decal_on_surface_at(rdram, ctx, ptr(mark), 5u, 0u, ptr(triangle), at.x, height, at.z, size, size, yaw,
                            (r2 & 1) + (r1 & 1), 0u, uint32_t{load(rdram, chunk, listed_object::tag)},
                            uint32_t{load(rdram, chunk, listed_object::group)});
    ctx->r2 = 1;
}

} // namespace

RECOMP_FUNC void chunk_contact_mark_large(uint8_t* rdram, recomp_context* ctx) {
    chunk_contact_mark(rdram, ctx, {70.0f, 29, 0xFF});
}

RECOMP_FUNC void chunk_contact_mark_small(uint8_t* rdram, recomp_context* ctx) {
    chunk_contact_mark(rdram, ctx, {10.0f, 27, 170});
}

RECOMP_FUNC void puff_grow_then_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    // The product is formed in 64 bits and cut to its low 32, which avoids signed overflow when
    // the rate or the tick count is large.
    const int32_t grown = low32(int64_t{load(rdram, p, puff::rate)} * read_s32(rdram, character_frame::frame_ticks));
    auto size = static_cast<int16_t>(load(rdram, p, puff::size) + grown);
    // Reaching the maximum exactly does not start the fade. With maximum 100, size 90 and a growth
    // of 10, this call stores 100; the next computes 110, stores 100 and sets the fade step.
    if (load(rdram, p, puff::maximum) < size) {
        size = load(rdram, p, puff::maximum);
        store(rdram, p, puff::fade_step, puff::fade_once_grown);
    }
    store(rdram, p, puff::size, size);
    store(rdram, p, puff::second_size, size);
}

RECOMP_FUNC void sprite_sway_routine(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const float stepped = load(rdram, e, sway::phase) + load(rdram, e, sway::rate) * frame_time(rdram);
    // The wrapped phase is what gets stored, so it stays small and keeps its float precision
    // however long the effect lives.
    const float phase = fn::wrap_angle_360(rdram, ctx, stepped);
    store(rdram, e, sway::phase, phase);
    const float s = fn::sinf(rdram, ctx, phase);
    // The value swings around the base by at most the amplitude: base 100 and amplitude 10 stay
    // within 90 to 110. It is rebuilt from the base each time, so no error piles up.
    store(rdram, e, sway::value, s * load(rdram, e, sway::amplitude) + load(rdram, e, sway::base));
    ctx->r2 = 1;
}

RECOMP_FUNC void sprite_drip_cb(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const int16_t life = load(rdram, s, se::life);
    // Remaining life selects the stage: from 115 up both half sizes are scaled, from 80 to 114
    // nothing changes, below 80 the sprite falls, and below 65 it falls and stretches in height.
    if (life < 80) {
        const float fall = load(rdram, s, ballistic::fall_speed) + read_f32(rdram, ecd::drip_fall) * frame_time(rdram);
        store(rdram, s, ballistic::fall_speed, fall);
        // Frame time scales the growth of the speed but not this move, so fall_speed is a distance
        // per call.
        write_f32(rdram, s + se::position + 4, read_f32(rdram, s + se::position + 4) - fall);
    }
    if (life >= 115) {
        const float k = read_f32(rdram, ecd::drip_scale);
        store(rdram, s, se::half_width, load(rdram, s, se::half_width) * k);
        store(rdram, s, se::half_height, load(rdram, s, se::half_height) * k);
    } else if (life < 65) {
        store(rdram, s, se::half_height, load(rdram, s, se::half_height) + read_f32(rdram, ecd::drip_stretch));
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void sprite_fade_last32_cb(uint8_t* rdram, recomp_context* ctx) {
    fade_last_ticks(rdram, ctx, se::life, se::alpha_level, 32, 8);
}

RECOMP_FUNC void sprite_ballistic_cb(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float dt = frame_time(rdram);
    const float vy = load(rdram, s, ballistic::velocity_y) + read_f32(rdram, ecd::ballistic_gravity) * dt;
    // The new vertical speed has to be stored before the loop, which reads all three velocity
    // parts back from memory and so moves by the updated one.
    store(rdram, s, ballistic::velocity_y, vy);
    for (uint32_t i = 0; i < 3; i++) {
        const vaddr p = s + se::position + 4 * i;
        write_f32(rdram, p, read_f32(rdram, p) + read_f32(rdram, s + ballistic::velocity + 4 * i) * dt);
    }
    store(rdram, s, ballistic::float_a, load(rdram, s, ballistic::float_a) + load(rdram, s, ballistic::rate_a) * dt);
    store(rdram, s, ballistic::float_b, load(rdram, s, ballistic::float_b) + load(rdram, s, ballistic::rate_b) * dt);
    ctx->r2 = 1;
}

RECOMP_FUNC void sprite_height_fade_cb(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float h = read_f32(rdram, s + se::position + 4) - load(rdram, s, ballistic::floor);
    ctx->r2 = 0;
    // Leaving here with 0 also keeps negative heights out of life_alpha, which caps only the top:
    // -1 x 4 would wrap to 252. The alpha keeps its last value in that case.
    if (h < 0.0f) return;
    const int32_t by_life = life_alpha(load(rdram, s, se::life), 16);
    const int32_t by_height = life_alpha(trunc_w_s(h), 4);
    // The fainter of the two wins: life 10 gives 160 and height 30.7 gives 30 x 4 = 120, so 120 is
    // stored. Full alpha needs a life of at least 16 and a height of at least 64.
    store(rdram, s, se::alpha_level, static_cast<uint8_t>(std::min(by_life, by_height)));
    ctx->r2 = 1;
}

// Uses the same ramp as sprite_fade_last32_cb but writes the colour byte, leaving the alpha level
// as it is.
RECOMP_FUNC void sprite_fade_out_hook(uint8_t* rdram, recomp_context* ctx) {
    fade_last_ticks(rdram, ctx, se::life, se::colour, 32, 8);
}

// The update hooks do not read the scratch their caller hands them.
// contract: 2 words -> v0
// It damps x and z itself, once per tick, not through the game's x-and-z
// damping routine (a mod replacing that one leaves this hook alone).
RECOMP_FUNC void effect_damp_xz_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const vaddr x = e + templated::velocity, z = x + 8;
    const float factor = load(rdram, e, templated::damping);
    // One multiplication per tick makes the damping follow elapsed time: a factor of 0.9 over 3
    // ticks leaves 0.729 of the speed. With no ticks the velocity is unchanged, and the y part
    // between x and z is never touched.
    for (int32_t n = read_s32(rdram, character_frame::frame_ticks); n > 0; n--) {
        write_f32(rdram, x, read_f32(rdram, x) * factor);
        write_f32(rdram, z, read_f32(rdram, z) * factor);
    }
    ctx->r2 = 1;
}

// contract: 2 words -> v0
RECOMP_FUNC void effect_wobble_damp_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    fn::wobble_2axis_update(rdram, ctx, into(e), ptr(e + templated::amplitudes), into(e + templated::phases),
                            ptr(e + templated::speeds));
    // The whole velocity vector goes to the game's damping routine, so this hook, unlike
    // effect_damp_xz_hook, does follow a replacement of that routine.
    fn::vec3_damp_per_tick(rdram, ctx, into(e + templated::velocity), load(rdram, e, templated::wobble_damping));
    ctx->r2 = 1;
}

RECOMP_FUNC void fall_accel_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, character_frame::frame_ticks);
    const int32_t speed = std::min<int32_t>(
        static_cast<int16_t>(load(rdram, o, falling::speed) + load(rdram, o, falling::acceleration) * ticks),
        falling::top_speed);
    store(rdram, o, falling::speed, static_cast<int16_t>(speed));
    // The height drops by the whole part of the speed, once per call and not per tick. Speed 0x300
    // with acceleration 0x80 over 2 ticks becomes 0x400, so the height falls by 4.
    store(rdram, o, falling::height, static_cast<int16_t>(load(rdram, o, falling::height) - (speed >> 8)));
    const int32_t age = static_cast<int16_t>(load(rdram, o, falling::age) + ticks);
    // Age stops at the cap instead of growing on, so it cannot overflow its half.
    store(rdram, o, falling::age, static_cast<int16_t>(std::min(age, falling::oldest)));
}

// The fade starts at life 63 with 252. It writes the level even where that raises it;
// decal_fade_tail_cb is the decal fade that only lowers.
RECOMP_FUNC void decal_fade_last64_cb(uint8_t* rdram, recomp_context* ctx) {
    fade_last_ticks(rdram, ctx, dc::life, dc::alpha_level, 64, 4);
}

RECOMP_FUNC void decal_fade_last64_cb_b(uint8_t* rdram, recomp_context* ctx) {
    fade_last_ticks(rdram, ctx, dc::life, dc::alpha_level, 64, 4);
}

// Unlike the decal fades it sets the alpha even above its current value.
RECOMP_FUNC void alpha_set_last_ticks(uint8_t* rdram, recomp_context* ctx) {
    fade_last_ticks(rdram, ctx, dc::life, dc::alpha_level, 32, 8);
}

// The step ignores the frame's ticks.
RECOMP_FUNC void size_pair_shrink_26(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // A size of 40 becomes 14 and leaves third_size alone; the next call makes it -12 and zeroes
    // third_size. The sizes are stored without a floor, so readers can meet negative values.
    const auto a = static_cast<int16_t>(load(rdram, o, puff::size) - 26);
    const auto b = static_cast<int16_t>(load(rdram, o, puff::second_size) - 26);
    store(rdram, o, puff::size, a);
    store(rdram, o, puff::second_size, b);
    if (a < 10 || b < 10) store(rdram, o, puff::third_size, int16_t{0});
}

// It leaves r2 as it was, so a caller that reads a result finds whatever the register held before.
RECOMP_FUNC void empty_handler_one_arg(uint8_t*, recomp_context*) {}

RECOMP_FUNC void decal_fade_arm_cb(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    store(rdram, d, dc::flags, load(rdram, d, dc::flags) | 1u);
    store(rdram, d, dc::life, decal_fade::armed_life);
    // Start equals the new life, so the fade holds off until the life has dropped below 50.
    store(rdram, d, decal_fade::start, decal_fade::armed_life);
    store(rdram, d, decal_fade::factor, decal_fade::armed_factor);
    // The expire kind is read from the decal and handed back, so only the tail callback is chosen
    // here.
    fn::decal_set_handler_kinds(rdram, ctx, into(d), uint32_t{decal_fade::tail_callback},
                                uint32_t{load(rdram, d, decal_fade::expire)});
    ctx->r2 = 1;
}

RECOMP_FUNC void decal_fade_tail_cb(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const int16_t life = load(rdram, d, dc::life);
    if (life < load(rdram, d, decal_fade::start)) {
        const auto v = static_cast<int16_t>(life * load(rdram, d, decal_fade::factor));
        // An alpha already below the ramp is kept until the ramp passes under it: with factor 5,
        // an alpha of 30 holds through life 6 (30) and drops to 25 at life 5.
        if (v < load(rdram, d, dc::alpha_level)) store(rdram, d, dc::alpha_level, static_cast<uint8_t>(v));
    }
    ctx->r2 = 1;
}

namespace {
// Some entries run identical arithmetic, such as the two decal_fade_last64 callbacks, yet each
// keeps its own place in the table; merging the functions would still need both entries.
const GameFunction functions[] = {
    GAME_FUNC(fall_accel_update, 0x150AECCC, 0),
    GAME_FUNC(puff_grow_then_fade, 0x150AED4C, 80),
    GAME_FUNC(lit_chunk_fade_by_life_c, 0x150AED9C, 60),
    GAME_FUNC(sprite_fade_out_hook, 0x150AEDD8, 0),
    GAME_FUNC(owner_payload_message_inline, 0x150AEDF8, 184),
    GAME_FUNC(lit_chunk_fade_by_life_x32, 0x150AF1C0, 64),
    GAME_FUNC(effect_wobble_damp_hook, 0x150AF6E4, 0),
    GAME_FUNC(sprite_sway_routine, 0x150AFBF4, 116),
    GAME_FUNC(owner_payload_message, 0x150B0CE0, 64),
    GAME_FUNC(lit_chunk_fade_tick, 0x150B378C, 60),
    GAME_FUNC(lit_chunk_floor_splat, 0x150B37C8, 744),
    GAME_FUNC(sprite_drip_cb, 0x150B9560, 156),
    GAME_FUNC(sprite_fade_last32_cb, 0x150B95FC, 32),
    GAME_FUNC(decal_fade_last64_cb, 0x150B961C, 32),
    GAME_FUNC(decal_fade_last64_cb_b, 0x150BA35C, 32),
    GAME_FUNC(sprite_ballistic_cb, 0x150BA37C, 168),
    GAME_FUNC(sprite_height_fade_cb, 0x150BA424, 156),
    GAME_FUNC(effect_damp_xz_hook, 0x150BB260, 0),
    GAME_FUNC(decal_fade_arm_cb, 0x150BB408, 72),
    GAME_FUNC(decal_fade_tail_cb, 0x150BB450, 72),
    GAME_FUNC(chunk_contact_mark_large, 0x150DDFAC, 0),
    GAME_FUNC(chunk_contact_mark_small, 0x150DE12C, 0),
    GAME_FUNC(alpha_set_last_ticks, 0x150DE2A4, 0),
    GAME_FUNC(size_pair_shrink_26, 0x150DE2C4, 0),
    GAME_FUNC(empty_handler_one_arg, 0x150DE310, 0),
    GAME_FUNC(lit_chunk_fade_tick_slow, 0x151490C8, 60),
};
} // namespace

// The array sits in an unnamed namespace and cannot be named from other files, so this object is
// how its entries are shared.
extern const FunctionTable effect_callback_functions = functions;

} // namespace game
