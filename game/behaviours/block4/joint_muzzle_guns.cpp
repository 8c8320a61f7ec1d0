// Guns whose muzzle is a joint of the shooter's own model: the player
// weapon's muzzle attack and burst of pieces, the character shot that shares
// them, and two tracer guns that differ only in numbers (one table), plus a
// third with a spray piece. Their muzzle queries give the character's
// position while it has no posed model, so data that asks early gets a point
// instead of reading through a null matrix pointer.
#include "game/behaviours/block4/joint_muzzle_guns.h"

#include <cmath>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/effects/template_effects.h"
#include "game/tables.h"
#include "game/behaviours/block4/joint_sprays.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/characters/attacks.h"
#include "game/characters/player_stats.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/debris_effects/shot_rays.h"
#include "game/gfx/leaf_maths.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/fire_effects/shot_trace.h"

namespace game {

namespace {

namespace md = muzzle_gun_data;

constexpr vaddr current_room = 0x800BE9F0, character_records = 0x800CC2D0;
// Byte offsets into a character record. Those on the next line belong to other records:
// camera_index is added to what char_camera points to, first_person and state_hit to what
// char_state points to.
constexpr uint32_t char_type = 0x004, char_pos = 0x014, idle_bits = 0x074, char_yaw = 0x07A, item_flags = 0x094,
                   joint_matrices = 0x1D4, char_camera = 0x318, char_state = 0x31C;
constexpr uint32_t camera_index = 0x23D, first_person = 0x197, state_hit = 0xB0;

uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }
// The result comes back in the float register f0, so it has to be read before another call can
// overwrite it.
float draw_unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}
float f(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// Tells whether effects tied to the model make sense: the matrices must exist and the low four
// bits of idle_bits must not all be set. A byte of 0x1F fails, 0x17 passes.
bool drawn(uint8_t* rdram, vaddr c) {
    return read_u32(rdram, c + joint_matrices) != 0 && (read_u8(rdram, c + idle_bits) & 15) != 15;
}
// Takes the address of the joint number, not the number itself. Matrices are 64 bytes apart, so
// joint 3 lies 192 bytes in. The result is 0 when the character has no matrices, and callers must
// branch on that.
vaddr joint_matrix(uint8_t* rdram, vaddr c, vaddr joint_byte) {
    const vaddr joints = read_u32(rdram, c + joint_matrices);
    return joints == 0 ? 0 : joints + 64 * read_u8(rdram, joint_byte);
}
void copy3(uint8_t* rdram, vaddr to, vaddr from) {
    for (uint32_t k = 0; k < 3; k++) write_u32(rdram, to + 4 * k, read_u32(rdram, from + 4 * k));
}

// count local points carried by one joint matrix into the outputs.
void joint_points(uint8_t* rdram, recomp_context* ctx, vaddr matrix, const vaddr* in, const vaddr* out, uint32_t count) {
    // The frame has room for three input pointers and three output pointers, so count must not
    // exceed 3.
    StackFrame frame(rdram, ctx, 24);
    for (uint32_t k = 0; k < count; k++) {
        write_u32(rdram, frame.at(4 * k), in[k]);
        write_u32(rdram, frame.at(12 + 4 * k), out[k]);
    }
    fn::joint_points_to_world(rdram, ctx, ptr(frame.at(0)), ptr(frame.at(12)), ptr(matrix), count);
}

// A muzzle query: the local point on the joint, or the character's position.
void muzzle_query(uint8_t* rdram, recomp_context* ctx, vaddr joint_byte, vaddr point) {
    // The character arrives in r4 and the output address in r6.
    const vaddr c = U32(ctx->r4), out = U32(ctx->r6);
    if (const vaddr m = joint_matrix(rdram, c, joint_byte)) {
        joint_points(rdram, ctx, m, &point, &out, 1);
        return;
    }
    copy3(rdram, out, c + char_pos);
}

// The controller rumble of a player's shot: duration drawn before strength.
void rumble(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t life_base, uint32_t life_mod,
            uint32_t strength_base, uint32_t strength_mod) {
    // A character without a camera gets no rumble and uses up no random draws.
    const vaddr camera = read_u32(rdram, c + char_camera);
    if (camera == 0) return;
    StackFrame frame(rdram, ctx, 8);
    const vaddr d = frame.at(0);
    write_u32(rdram, d, 0);
    write_u32(rdram, d + 4, 0);
    write_u8(rdram, d, 1);
    // Base plus a remainder gives an inclusive range: 20 and 11 give 20 to 30. The modulus must
    // therefore be at least 1, and 1 makes the value fixed.
    write_u16(rdram, d + 2, static_cast<uint16_t>(life_base + draw_u32(rdram, ctx) % life_mod));
    write_u8(rdram, d + 4, static_cast<uint8_t>(strength_base + draw_u32(rdram, ctx) % strength_mod));
    // Turns the camera's index into a one-bit mask, so index 2 becomes 4. Masking with 7 keeps the
    // shift inside the byte.
    write_u8(rdram, d + 5, static_cast<uint8_t>(1u << (read_u8(rdram, camera + camera_index) & 7)));
    write_u8(rdram, d + 6, 255);
    fn::rumble_start(rdram, ctx, ptr(d), 0u, 255u, 1u);
}

void streak(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t joint, vaddr a, vaddr b, float width, float length,
            uint32_t life, uint32_t alpha, float companion, vaddr at, uint32_t views, uint32_t tag, uint32_t group) {
    // The spawn call wants width and length as a pair of floats in guest memory, so they are
    // packed into a small frame that lasts for the call.
    StackFrame frame(rdram, ctx, 8);
    const vaddr sizes = frame.at(0);
    write_f32(rdram, sizes, width);
    write_f32(rdram, sizes + 4, length);
    fn::sprite_follow_spawn(rdram, ctx, ptr(c), joint, ptr(a), ptr(b), ptr(sizes), life, alpha, companion, ptr(at), views, 0u, 0xFFFFu, tag,
                            group);
}

// The two tracer guns. A factor or base of 0 address takes the constant.
struct Term {
    // A nonzero address wins over value and is read at each use, so a change to the guest's table
    // takes effect on the next shot.
    float value;
    vaddr at;
    float get(uint8_t* rdram) const { return at != 0 ? read_f32(rdram, at) : value; }
};
// One row per gun. m is the muzzle, r the point the traced shot starts from and b the streak's
// second point, all local to the joint. Each k and base pair means k times a random draw plus
// base, and each life, alpha and rumble pair means base plus a remainder.
struct TracerGun {
    vaddr joint, m, r, b;
    float lift;
    uint32_t attack, attack_room43;
    Term length_k, length_base, width_k, width_base, companion_k, companion_base;
    uint32_t life_base, life_mod, alpha_base, alpha_mod;
    uint32_t rumble_life, rumble_life_mod, rumble_strength, rumble_strength_mod;
    bool aim_form;  // the shot is given as aim point and aim direction
    vaddr time_factor;
    float tracer_k;
    Term tracer_length;
    uint32_t hit_code, hit_code_room43;
};
// The initialisers follow field order, and r and b are stored the other way round from gun_h.
// Streak life is 6 to 10, alpha 155 to 255, rumble duration 15 to 23 and strength 3 to 6. This
// gun's attack changes from 30 to 40 in room 43, and its hit code from 26 to 39.
const TracerGun gun_e{md::e_joint, md::e_points, md::e_points + 24, md::e_points + 12, 56.0f, 30, 40,
                      {1.5f, 0}, {2.0f, 0}, {0, md::e_floats + 8}, {0, md::e_floats + 12}, {199.0f, 0},
                      {0, md::e_floats + 16}, 6, 5, 155, 101, 15, 9, 3, 4, true, md::e_floats, 201.0f,
                      {0, md::e_floats + 4}, 26, 39};
// Streak life is 4 to 6, alpha 200 to 255 and rumble duration 20 to 32. The strength modulus of 1
// fixes the strength at 8, and equal room values mean room 43 changes nothing.
const TracerGun gun_h{md::h_joint, md::h_points, md::h_points + 12, md::h_points + 24, 70.0f, 35, 35,
                      {2.0f, 0}, {0, md::h_floats + 4}, {15.0f, 0}, {35.0f, 0}, {0, md::h_floats + 8},
                      {500.0f, 0}, 4, 3, 200, 56, 20, 13, 8, 1, false, md::h_floats, 200.0f,
                      {600.0f, 0}, 35, 35};

bool in_room43(uint8_t* rdram) { return read_u32(rdram, current_room) == 43; }

void tracer_follow_sprite(uint8_t* rdram, recomp_context* ctx, const TracerGun& g, vaddr c, vaddr m, uint32_t tag,
                          uint32_t group) {
    // Leaving before the draws means a character that is not drawn takes nothing from the random
    // sequence.
    if (!drawn(rdram, c)) return;
    const float length = g.length_k.get(rdram) * draw_unit(rdram, ctx) + g.length_base.get(rdram);
    const float width = g.width_k.get(rdram) * draw_unit(rdram, ctx) + g.width_base.get(rdram);
    uint32_t views = 255;
    const vaddr state = read_u32(rdram, c + char_state), camera = read_u32(rdram, c + char_camera);
    // In first person the shooter's own viewport is taken out of the mask while the others keep
    // the streak: camera index 1 gives ~2 & 0xFF, which is 0xFD.
    if (state != 0 && camera != 0 && read_u8(rdram, state + first_person) != 0)
        views = ~(1u << (read_u8(rdram, camera + camera_index) & 7)) & 0xFF;
    // Separate declarators are evaluated left to right, so a is drawn before b. Moving the draws
    // into the argument list of streak would leave their order unspecified and could swap life and
    // alpha.
    const uint32_t a = draw_u32(rdram, ctx), b = draw_u32(rdram, ctx);
    const float companion = g.companion_k.get(rdram) * draw_unit(rdram, ctx) + g.companion_base.get(rdram);
    streak(rdram, ctx, c, read_u8(rdram, g.joint), g.m, g.b, width, length, g.life_base + a % g.life_mod,
           g.alpha_base + b % g.alpha_mod, companion, m, views, tag, group);
}

// Finds the muzzle and ray start, attacks from them, plays flash, streak and rumble, and hands the
// points back. A null character returns before the outputs are written.
void tracer_muzzle_burst(uint8_t* rdram, recomp_context* ctx, const TracerGun& g, vaddr c, uint32_t tag, uint32_t group,
                         vaddr m_out, vaddr r_out) {
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 24);
    const vaddr m = frame.at(0), r = frame.at(12);
    // With a pose both points come from the joint. Without one, the muzzle is the character's
    // position raised by lift, 56 or 70 units, and the ray starts at that same point.
    if (const vaddr matrix = joint_matrix(rdram, c, g.joint)) {
        const vaddr in[2] = {g.m, g.r}, out[2] = {m, r};
        joint_points(rdram, ctx, matrix, in, out, 2);
    } else {
        copy3(rdram, m, c + char_pos);
        write_f32(rdram, m + 4, read_f32(rdram, m + 4) + g.lift);
        copy3(rdram, r, m);
    }
    fn::area_attack_wrap(rdram, ctx, ptr(c), ptr(m), ptr(r), in_room43(rdram) ? g.attack_room43 : g.attack);
    fn::light_flash_random_b(rdram, ctx, ptr(m), tag, group);
    // The guns are told apart by the address of their table row, so g must be gun_e or gun_h
    // itself and never a copy.
    const bool e = &g == &gun_e;
    pick(e, fn::gun_e_follow_sprite, fn::gun_h_follow_sprite)(rdram, ctx, ptr(c), ptr(m), tag, group);
    pick(e, fn::gun_e_rumble, fn::gun_h_rumble)(rdram, ctx, ptr(c));
    // Either output may be 0 when the caller does not want that point.
    if (m_out != 0) copy3(rdram, m_out, m);
    if (r_out != 0) copy3(rdram, r_out, r);
}

// Returns the trace's result in r2, or 0 when there is no character. The burst has to come before
// the trace because it fills r, where the ray begins, while the aim supplies the direction.
void tracer_gun_fire(uint8_t* rdram, recomp_context* ctx, const TracerGun& g) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    ctx->r2 = 0;
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 48);
    const vaddr forward = frame.at(0), up = frame.at(12), m = frame.at(24), r = frame.at(36);
    fn::aim_offset_ahead(rdram, ctx, ptr(c), into(forward), into(up), nullptr, 0.0f);
    pick(&g == &gun_e, fn::gun_e_muzzle_burst, fn::gun_h_muzzle_burst)(rdram, ctx, ptr(c), tag, group, into(m), into(r));
    const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
    const uint32_t r3 = draw_u32(rdram, ctx);
    // Exactly one form is filled in. gun_e passes a null direction with r and forward as aim point
    // and aim direction; gun_h passes forward as the direction and leaves both aim pointers null.
    const vaddr direction = g.aim_form ? 0 : forward, aim_at = g.aim_form ? r : 0, aim_dir = g.aim_form ? forward : 0;
    const uint32_t hit = in_room43(rdram) ? g.hit_code_room43 : g.hit_code;
    // For draws from 0 to 1, 10 * r1 + 25 spans 25 to 35, and 200 + r3 % 56 spans 200 to 255. For
    // gun_h the tracer length is 200 * r2 + 600, or 700 at a draw of 0.5.
    const gpr shot = fn::ray_hit_trace(rdram, ctx, ptr(r), ptr(direction), ptr(aim_at), ptr(aim_dir), 0u, nullptr, 300.0f,
                                       read_f32(rdram, g.time_factor), 10.0f * r1 + 25.0f,
                                       g.tracer_k * r2 + g.tracer_length.get(rdram), 50.0f, 200 + r3 % 56, ptr(c), 1u, 1u,
                                       0u, 255u, 1u, 1u, 0u, hit, 0.0f, 255u, 0xFFFFFFFFu, 0u, tag, group);
    ctx->r2 = shot;
}

} // namespace

// Fills the caller's muzzle, forward, up and tilted vectors, then attacks with the muzzle as both
// points. char_gun_fire_b relies on these outputs for everything that follows.
RECOMP_FUNC void player_weapon_area_attack(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), muzzle = U32(ctx->r5), forward = U32(ctx->r6), up = U32(ctx->r7);
    const vaddr tilted = arg_word(rdram, ctx, 4);
    const vaddr joint_at = read_u32(rdram, md::weapon_joint_word);
    // The joint number is reached through a pointer held in guest memory; if that pointer is
    // outside memory, joint 0 is used.
    const uint32_t joint = in_ram(joint_at) ? read_u8(rdram, joint_at) : 0;
    fn::char_muzzle_point(rdram, ctx, ptr(c), into(muzzle), into(forward), into(up), into(tilted),
                          ptr(read_u32(rdram, md::weapon_point_word)), joint);
    fn::area_attack_wrap(rdram, ctx, ptr(c), ptr(muzzle), ptr(muzzle), 0x0008003Au);
}

RECOMP_FUNC void player_weapon_muzzle_effects(uint8_t* rdram, recomp_context* ctx) {
    namespace et = effect_template;
    const vaddr muzzle = U32(ctx->r4), aim = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    // Gives 10 to 18 pieces. It is drawn before the per-piece values, so it comes first in the
    // random sequence.
    const uint32_t count = 10 + draw_u32(rdram, ctx) % 9;
    StackFrame frame(rdram, ctx, et::size + 8);
    const vaddr t = frame.at(0), yaw = frame.at(et::size), pitch = frame.at(et::size + 4);
    // The template is cleared and its constant fields set once. The loop below then overwrites
    // only what varies from piece to piece, so a field it leaves alone is shared by them all.
    for (uint32_t k = 0; k < et::size; k += 4) write_u32(rdram, t + k, 0);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u8(rdram, t + 0x08, 0x22);
    write_u8(rdram, t + 0x09, 3);
    write_u32(rdram, t + 0x14, 0xFFFFFFFFu);
    write_u8(rdram, t + 0x18, 255);
    write_u8(rdram, t + 0x19, 255);
    write_u8(rdram, t + 0x1A, 255);
    write_u8(rdram, t + 0x1C, 255);
    write_u16(rdram, t + 0x1E, 7);
    write_u16(rdram, t + 0x20, 36);
    write_u16(rdram, t + 0x22, 1);
    write_f32(rdram, t + 0x24, 1.0f);
    copy3(rdram, t + et::position, muzzle);
    copy3(rdram, t + et::draw_offset, md::piece_draw_offset);
    write_u32(rdram, t + 0x58, 0x0004C207);
    write_u8(rdram, t + 0x61, 7);
    write_u8(rdram, t + 0x62, 0xFF);
    write_u8(rdram, t + 0x63, 0xFF);
    write_u8(rdram, t + 0x64, 0xFF);
    write_u8(rdram, t + 0x66, 255);

    // The pieces fall within ten byte-angle steps of straight down, spread
    // about the aim's yaw; the aim's pitch plays no part.
    fn::angles_from_vector(rdram, ctx, ptr(aim), into(yaw), into(pitch));
    const int16_t yaw16 = static_cast<int16_t>(trunc_w_s(read_f32(rdram, yaw) * f(rdram, md::yaw_to_angle16)));
    // Shifting by 8 keeps the top byte of the 16-bit angle. The 138 is 128 plus 10, so adding 0 to
    // 20 later gives a spread of ten steps either side of -128: a yaw byte of 64 makes y0 -74, and
    // a draw of 10 gives -64.
    const int32_t y0 = (yaw16 >> 8) - 138, p0 = -138;
    for (uint32_t n = 0; n < count; n++) {
        // Picks one of four table words and keeps its low byte.
        write_u8(rdram, t + 0x1D, static_cast<uint8_t>(read_u32(rdram, md::piece_sprites + 4 * (draw_u32(rdram, ctx) & 3))));
        write_u16(rdram, t + 0x0A, static_cast<uint16_t>(10 + draw_u32(rdram, ctx) % 13));
        write_u8(rdram, t + 0x1B, static_cast<uint8_t>(155 + draw_u32(rdram, ctx) % 101));
        // One draw sets both size fields, so width and height agree; a draw of 0.2 gives 106.
        const float size = 155.0f * draw_unit(rdram, ctx) + 75.0f;
        write_f32(rdram, t + 0x28, size);
        write_f32(rdram, t + 0x2C, size);
        const uint32_t py = static_cast<uint32_t>(y0 + static_cast<int32_t>(draw_u32(rdram, ctx) % 21)) & 0xFFFF;
        const uint32_t pp = static_cast<uint32_t>(p0 + static_cast<int32_t>(draw_u32(rdram, ctx) % 21)) & 0xFFFF;
        fn::dir_from_angles(rdram, ctx, py, pp, 20.0f * draw_unit(rdram, ctx) + 20.0f, into(t + et::velocity));
        // The table holds the base first and the range second.
        write_f32(rdram, t + 0x54, f(rdram, md::piece_gravity + 4) * draw_unit(rdram, ctx) + f(rdram, md::piece_gravity));
        // The template still carries the last piece's flags, so bits 0x80 and 0x40 are cleared
        // before each is set by its own coin toss. Without that they would stay set once chosen.
        uint32_t flags = read_u32(rdram, t + 0x58) & ~0xC0u;
        if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
        if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
        write_u32(rdram, t + 0x58, flags);
        fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, 0u, tag, group);
    }
}

// r5 and r6 switch the area attacks and the ray on separately. Visual effects depend on the model
// being drawn, but attacks, ray and rumble do not.
RECOMP_FUNC void char_gun_fire_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t area = U32(ctx->r5) & 0xFF, trace = U32(ctx->r6) & 0xFF, tag = U32(ctx->r7) & 0xFF,
                   group = arg_word(rdram, ctx, 4);
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 64 + ray_hit::size + 16);
    const vaddr muzzle = frame.at(0), forward = frame.at(12), up = frame.at(24), tilted = frame.at(36),
                point = frame.at(48), own_hit = frame.at(64), direction = frame.at(64 + ray_hit::size);
    fn::player_weapon_area_attack(rdram, ctx, ptr(c), into(muzzle), into(forward), into(up), into(tilted));
    const vaddr state = read_u32(rdram, c + char_state);
    if (state != 0) fn::char_shot_count_tick(rdram, ctx, ptr(c));
    if (drawn(rdram, c)) {
        fn::light_flash_random_b(rdram, ctx, ptr(muzzle), tag, group);
        const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
        const uint32_t a = draw_u32(rdram, ctx), b = draw_u32(rdram, ctx);
        const float r3 = draw_unit(rdram, ctx);
        const vaddr s = md::b_streak;
        // The first draw feeds the length and the second the width: at 0.5, width is 430 times its
        // table factor. Life is 4 to 6 and alpha 128 to 255.
        streak(rdram, ctx, c, read_u8(rdram, md::b_joint), md::b_point_a, md::b_point_b,
               (220.0f * r2 + 320.0f) * f(rdram, s + 8), (f(rdram, s) * r1 + 4800.0f) * f(rdram, s + 4), 4 + a % 3,
               128 + (b & 127), 450.0f * r3 + 780.0f, muzzle, 255, tag, group);
        fn::player_weapon_muzzle_effects(rdram, ctx, ptr(muzzle), ptr(forward), tag, group);
    }
    if (area != 0) {
        // The three attacks are paired in this order with the three table distances, each centred
        // that far along the aim. A muzzle height of 100 with a forward y of 0.5 and a distance of
        // 200 puts the point at 200.
        const uint32_t attacks[3] = {50, 48, 49};
        for (uint32_t k = 0; k < 3; k++) {
            const float d = f(rdram, md::b_attack_distances + 4 * k);
            for (uint32_t i = 0; i < 3; i++)
                write_f32(rdram, point + 4 * i, read_f32(rdram, muzzle + 4 * i) + read_f32(rdram, forward + 4 * i) * d);
            fn::gun_b_area_attack_at(rdram, ctx, ptr(point), ptr(muzzle), ptr(c), attacks[k]);
        }
    }
    if (trace != 0) {
        // With a state record the hit is written into it and outlasts this call. Otherwise a
        // cleared record in the stack frame takes its place and is gone on return.
        const vaddr hit = state != 0 ? state + state_hit : own_hit;
        if (state == 0)
            for (uint32_t k = 0; k < ray_hit::size; k += 4) write_u32(rdram, own_hit + k, 0);
        const float factor = f(rdram, md::b_trace_factor);
        // The cast is given a scaled copy of the aim, so forward itself keeps its length.
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, direction + 4 * i, read_f32(rdram, forward + 4 * i) * factor);
        fn::ray_cast_world_chars(rdram, ctx, ptr(c), read_f32(rdram, muzzle), read_f32(rdram, muzzle + 4),
                                 read_f32(rdram, muzzle + 8), read_f32(rdram, direction),
                                 read_f32(rdram, direction + 4), read_f32(rdram, direction + 8), into(hit), 2000.0f, 0u, 0u,
                                 0u, 0xFFFFFFFFu, 0u, 0u);
        fn::func_15081E78(rdram, ctx, ptr(c), ptr(hit), 16u);
    }
    fn::gun_b_rumble(rdram, ctx, ptr(c));
}

RECOMP_FUNC void gun_b_area_attack_at(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4), origin = U32(ctx->r5), c = U32(ctx->r6);
    const uint32_t attack = U32(ctx->r7);
    // Recovers the character's index from its address, so c must point to the start of a record in
    // that array; the third record gives 2.
    const uint32_t slot = (c - character_records) / character_record::size;
    // The attack number is combined with fixed high bits: 50, or 0x32, is sent as 0x60032.
    fn::area_attack_at(rdram, ctx, f(rdram, point), f(rdram, point + 4), read_f32(rdram, point + 8), attack | 0x60000u,
                       slot, uint32_t{read_u16(rdram, c + char_yaw)}, 0u, ptr(origin));
}

RECOMP_FUNC void gun_b_muzzle_query(uint8_t* rdram, recomp_context* ctx) {
    muzzle_query(rdram, ctx, md::b_joint, md::b_point_a);
}
RECOMP_FUNC void gun_i_muzzle_query(uint8_t* rdram, recomp_context* ctx) {
    muzzle_query(rdram, ctx, md::i_joint, md::i_points);
}
RECOMP_FUNC void gun_e_muzzle_query(uint8_t* rdram, recomp_context* ctx) {
    // Uses the same table point and joint as the gun's burst, so a query and a shot agree on where
    // the muzzle is.
    fn::joint_world_pos_wrap(rdram, ctx, ptr(U32(ctx->r4)), into(U32(ctx->r6)), ptr(gun_e.m),
                             read_u8(rdram, gun_e.joint), 0.0f);
}
RECOMP_FUNC void gun_h_muzzle_query(uint8_t* rdram, recomp_context* ctx) {
    fn::joint_world_pos_wrap(rdram, ctx, ptr(U32(ctx->r4)), into(U32(ctx->r6)), ptr(gun_h.m),
                             read_u8(rdram, gun_h.joint), 0.0f);
}

RECOMP_FUNC void gun_b_rumble(uint8_t* rdram, recomp_context* ctx) { rumble(rdram, ctx, U32(ctx->r4), 20, 11, 7, 2); }
RECOMP_FUNC void gun_e_rumble(uint8_t* rdram, recomp_context* ctx) {
    rumble(rdram, ctx, U32(ctx->r4), gun_e.rumble_life, gun_e.rumble_life_mod, gun_e.rumble_strength,
           gun_e.rumble_strength_mod);
}
RECOMP_FUNC void gun_h_rumble(uint8_t* rdram, recomp_context* ctx) {
    rumble(rdram, ctx, U32(ctx->r4), gun_h.rumble_life, gun_h.rumble_life_mod, gun_h.rumble_strength,
           gun_h.rumble_strength_mod);
}

// The character is in r5 here, not r4. Only types 159 and 160 are given item 4, and only while bit
// 0x80 of their item flags is clear, so repeated calls do not give it again once that bit is set.
RECOMP_FUNC void char_arm_item4(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r5);
    if (c == 0) return;
    const uint8_t type = read_u8(rdram, c + char_type);
    if ((type == 159 || type == 160) && (read_u32(rdram, c + item_flags) & 0x80) == 0)
        fn::char_give_item(rdram, ctx, into(c), 4u, 0u);
}

RECOMP_FUNC void char_gun_fire_e(uint8_t* rdram, recomp_context* ctx) { tracer_gun_fire(rdram, ctx, gun_e); }
RECOMP_FUNC void func_150FE320(uint8_t* rdram, recomp_context* ctx) { tracer_gun_fire(rdram, ctx, gun_h); }

// r7 and the fifth argument are the optional outputs for the muzzle and the ray start. The tag is
// cut to a byte before it is passed on.
RECOMP_FUNC void gun_e_muzzle_burst(uint8_t* rdram, recomp_context* ctx) {
    tracer_muzzle_burst(rdram, ctx, gun_e, U32(ctx->r4), U32(ctx->r5) & 0xFF, U32(ctx->r6), U32(ctx->r7),
                        arg_word(rdram, ctx, 4));
}
RECOMP_FUNC void gun_h_muzzle_burst(uint8_t* rdram, recomp_context* ctx) {
    tracer_muzzle_burst(rdram, ctx, gun_h, U32(ctx->r4), U32(ctx->r5) & 0xFF, U32(ctx->r6), U32(ctx->r7),
                        arg_word(rdram, ctx, 4));
}
// Here r5 is the muzzle position, so tag and group sit one register later than in the burst.
RECOMP_FUNC void gun_e_follow_sprite(uint8_t* rdram, recomp_context* ctx) {
    tracer_follow_sprite(rdram, ctx, gun_e, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6) & 0xFF, U32(ctx->r7));
}
RECOMP_FUNC void gun_h_follow_sprite(uint8_t* rdram, recomp_context* ctx) {
    tracer_follow_sprite(rdram, ctx, gun_h, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6) & 0xFF, U32(ctx->r7));
}

RECOMP_FUNC void char_gun_fire_i(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (c == 0) return;
    if (read_u32(rdram, c + char_state) != 0) fn::char_shot_count_tick(rdram, ctx, ptr(c));
    StackFrame frame(rdram, ctx, 72);
    const vaddr forward = frame.at(0), up = frame.at(12), tilted = frame.at(24), m = frame.at(36), s = frame.at(48),
                e = frame.at(60);
    fn::aim_offset_ahead(rdram, ctx, ptr(c), into(forward), into(up), into(tilted), read_f32(rdram, md::i_floats));
    const vaddr matrix = joint_matrix(rdram, c, md::i_joint);
    if (matrix != 0) {
        const vaddr in[3] = {md::i_points, md::i_points + 24, md::i_points + 36}, out[3] = {m, s, e};
        joint_points(rdram, ctx, matrix, in, out, 3);
        // The third point is turned into an offset from the second, so char_spray_effect gets a
        // start and a direction with length instead of two places.
        for (uint32_t k = 0; k < 3; k++) write_f32(rdram, e + 4 * k, read_f32(rdram, e + 4 * k) - read_f32(rdram, s + 4 * k));
    } else {
        // The hand beside a character without a pose, turned to the aim.
        const float fx = f(rdram, forward), fz = f(rdram, forward + 8), limit = f(rdram, md::i_floats + 4);
        float dx = 0.0f, dz = 1.0f;
        // Normalises the level part of the aim. An aim close to vertical would divide by almost
        // nothing, so it keeps the default direction along +z.
        if (std::fabs(fx) > limit || std::fabs(fz) > limit) {
            const float length = std::sqrt(fx * fx + fz * fz);
            dx = fx / length;
            dz = fz / length;
        }
        write_f32(rdram, m, f(rdram, c + char_pos) - 34.0f * dx);
        write_f32(rdram, m + 4, f(rdram, c + char_pos + 4) + 49.0f);
        write_f32(rdram, m + 8, f(rdram, c + char_pos + 8) + 34.0f * dz);
    }
    // These draws and the trace happen whether or not the character is drawn, so the shot still
    // counts off screen. At draws of 0.5 the two middle values are 30 and 500, and the last ranges
    // from 100 to 255.
    const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
    const uint32_t r3 = draw_u32(rdram, ctx);
    fn::ray_hit_trace(rdram, ctx, ptr(m), ptr(forward), nullptr, nullptr, 0u, nullptr, 300.0f, read_f32(rdram, md::i_floats + 8),
                      10.0f * r1 + 25.0f, 200.0f * r2 + 400.0f, 50.0f, 100 + r3 % 156, ptr(c), 1u, 1u, 0u, 0u, 1u, 1u, 0u,
                      53u, 0.0f, 255u, 0xFFFFFFFFu, 0u, tag, group);
    // s and e are filled only when the joint matrix exists. This test also fails without matrices,
    // so the spray below does not read them unset.
    if (!drawn(rdram, c)) return;
    fn::light_flash_random_b(rdram, ctx, ptr(m), tag, group);
    fn::char_spray_effect(rdram, ctx, ptr(s), ptr(e), ptr(matrix), ptr(c), 1.0f, tag, group);
    // About half of the drawn shots also get a streak at the muzzle.
    if (draw_u32(rdram, ctx) & 1)
        fn::joint_follow_sprite(rdram, ctx, ptr(c), read_u8(rdram, md::i_joint), ptr(md::i_points),
                                ptr(md::i_points + 12), ptr(m), tag, group);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_gun_fire_e, 0x150FDDA0, 408),
    GAME_FUNC(gun_e_muzzle_burst, 0x150FDF38, 384),
    GAME_FUNC(gun_e_follow_sprite, 0x150FE0B8, 400),
    GAME_FUNC(gun_e_muzzle_query, 0x150FE248, 64),
    GAME_FUNC(gun_e_rumble, 0x150FE288, 152),
    GAME_FUNC(func_150FE320, 0x150FE320, 380),
    GAME_FUNC(gun_h_muzzle_burst, 0x150FE49C, 360),
    GAME_FUNC(gun_h_follow_sprite, 0x150FE604, 400),
    GAME_FUNC(gun_h_muzzle_query, 0x150FE794, 64),
    GAME_FUNC(gun_h_rumble, 0x150FE7D4, 140),
    GAME_FUNC(char_gun_fire_i, 0x150FE860, 872),
    GAME_FUNC(gun_i_muzzle_query, 0x150FEBC8, 96),
    GAME_FUNC(char_gun_fire_b, 0x150FF840, 812),
    GAME_FUNC(gun_b_area_attack_at, 0x150FFB6C, 112),
    GAME_FUNC(gun_b_muzzle_query, 0x150FFBDC, 96),
    GAME_FUNC(gun_b_rumble, 0x150FFC3C, 140),
    GAME_FUNC(player_weapon_area_attack, 0x150FFCC8, 100),
    GAME_FUNC(char_arm_item4, 0x150FFD2C, 88),
    GAME_FUNC(player_weapon_muzzle_effects, 0x150FFD84, 1020),
};
} // namespace

extern const FunctionTable muzzle_gun_functions = functions;

} // namespace game
