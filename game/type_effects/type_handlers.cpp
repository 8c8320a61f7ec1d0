/*
 * Handlers that answer a hit or a kill with effects chosen by the character's type. Most take the
 * acting character in r4 and the affected one in r5, check that the record lies in console RAM,
 * test the type against a table or a short range, and then start bursts, emitters or a break-up.
 * Small helpers build the angle, range and rumble descriptors on the console stack. Handlers also
 * call one another through the function table's console interface, so arguments are copied to
 * locals before the first call that reuses the registers.
 */
#include "game/type_effects/type_handlers.h"

#include <array>
#include <initializer_list>

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/rumble.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/player/player_state.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/entities.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/player_life.h"
#include "game/effects/break_apart.h"
#include "game/effects/debris_class.h"
#include "game/emitters/char_effect_stream.h"
#include "game/emitters/drip_emitters.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/floor_contact.h"
#include "game/menus/flash_overlays.h"
#include "game/player/context_actions.h"
#include "game/spray_effects/joint_trail_puffs.h"
#include "game/spray_effects/spray_debris.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block2/room_scenery.h"
#include "game/behaviours/block4/freeze_cutaway.h"
#include "game/behaviours/block2/joint_emitter_pair.h"
#include "game/emitters/attached_emitter.h"
#include "game/debris_effects/puff_bursts.h"

namespace game {

namespace {
namespace td = type_handler_data;
namespace cr = character_record;
namespace ps = player_state;
namespace dr = debris_ranges;
namespace rd = rumble_descriptor;

// Passed as the tag wherever an effect here is not tied to a particular one.
constexpr uint32_t tag_any = 255;

// Fields the handlers touch beyond the named ones.
constexpr RecordField<float> motion_3c{0x3C}, motion_bc{0xBC}, motion_148{0x148};
constexpr RecordField<uint32_t> setup_word_4c{0x4C};
constexpr RecordField<uint32_t> link_word{0x218};
constexpr RecordField<uint8_t> link_state{0x232};
constexpr RecordField<uint8_t> camera_view{0x23D};
constexpr uint32_t lower_half_class = 40;

bool first_five(uint8_t type) { return type <= 4; }

template <size_t N>
constexpr bool listed(const uint8_t (&types)[N], uint8_t type) {
    for (uint8_t t : types) {
        if (t == type) return true;
    }
    return false;
}

// The hit burst of every type: -1 nothing, -2 a flash, else a debris kind.
constexpr std::array<int8_t, 256> hit_bursts = [] {
    std::array<int8_t, 256> out{};
    out.fill(-1);
    const auto set = [&](std::initializer_list<int> types, int8_t v) {
        for (int t : types) out[t] = v;
    };
    const auto span = [&](int from, int to, int8_t v) {
        for (int t = from; t <= to; t++) out[t] = v;
    };
    set({6, 9, 12, 15, 16, 18, 23, 27, 30, 48, 52, 56, 58, 65, 66, 70, 71, 81, 82, 85, 86, 93, 102, 103, 111, 112,
         115, 119, 123, 130, 131, 132, 137, 140, 142, 143, 145, 148, 158, 161, 166, 171, 172, 178, 180, 183, 184, 185},
        -2);
    span(40, 46, -2);
    span(73, 79, -2);
    span(96, 99, -2);
    span(125, 127, -2);
    set({5, 7, 19, 32, 35, 68, 90, 92, 94, 95, 109, 116, 117, 120, 122, 138, 141, 173, 174, 175, 177}, 1);
    span(0, 4, 0);
    set({8, 10, 17, 20, 22, 26, 33, 34, 38, 39, 49, 54, 59, 62, 80, 83, 84, 88, 91, 100, 105, 107, 113, 114, 118, 121,
         128, 144, 159, 160, 162, 164, 165, 167, 176, 179, 181, 182},
        0);
    span(134, 136, 0);
    span(150, 152, 0);
    span(154, 157, 0);
    set({37, 146, 149}, 2);
    out[63] = 6;
    out[147] = 5;
    return out;
}();

constexpr uint8_t attach_types[] = {0,   1,   2,   3,   4,   17,  20,  22,  59,  80,  83,  88,  90,  95,  112, 116, 117,
                                    122, 128, 135, 136, 144, 150, 152, 153, 156, 157, 159, 160, 176, 177, 178, 180};
// Differs from attach_types in both directions: 91 is only here, while 22, 80, 83, 112 and 153 are
// only there. Type 22 has its own path in func_15194BF0.
constexpr uint8_t finish_types[] = {0,   1,   2,   3,   4,   17,  20,  59,  88,  90,  91,  95,  116, 117, 122,
                                    128, 135, 136, 144, 150, 152, 156, 157, 159, 160, 176, 177, 178, 180};

// Numbers start at 1, so 3 is the record two sizes past the table's base. 0 means no character and
// must be ruled out by the caller, since number - 1u would wrap.
vaddr record_of_number(uint8_t number) { return td::characters + character_record::size * (number - 1u); }

// The record's PlayerState, 0 for none or one outside console RAM.
vaddr player_state_of(uint8_t* rdram, vaddr c) {
    if (c == 0) return 0;
    // Only the state pointer is range checked here; the caller must already have checked the
    // record.
    const vaddr s = load(rdram, c, cr::player_state);
    return in_ram(s, 0x1B0) ? s : 0;
}

void floor_contact_of(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr out) {
    fn::floor_contact_from_object(rdram, ctx, into(out), ptr(c));
}

// Each angle is a start and a spread in steps of 256 to a turn, so a yaw of 0 with a range of 255
// covers all directions.
void write_angles(uint8_t* rdram, vaddr at_, int16_t yaw, int16_t yaw_range, int16_t pitch, int16_t pitch_range) {
    write_u16(rdram, at_ + 0, static_cast<uint16_t>(yaw));
    write_u16(rdram, at_ + 2, static_cast<uint16_t>(yaw_range));
    write_u16(rdram, at_ + 4, static_cast<uint16_t>(pitch));
    write_u16(rdram, at_ + 6, static_cast<uint16_t>(pitch_range));
}

// Most values come as a minimum and a range above it. Callers fill this by position, so adding or
// moving a field shifts the meaning of their lists.
struct Ranges {
    Vec3 position;
    float scale_min, scale_range, b_min, b_range, speed_min, speed_range;
    int16_t count_min, count_range, history_min, history_range, life_min, life_range, shade_min, shade_range;
    uint8_t material;
    float chance;
};

void write_ranges(uint8_t* rdram, vaddr d, const Ranges& r) {
    // The whole descriptor is cleared first, so fields that are not stored below reach the burst
    // as 0.
    for (uint32_t i = 0; i < dr::size; i += 4) write_u32(rdram, d + i, 0);
    write_vec3(rdram, d, r.position);
    store(rdram, d, dr::scale_min, r.scale_min);
    store(rdram, d, dr::scale_range, r.scale_range);
    store(rdram, d, dr::scalar_b_min, r.b_min);
    store(rdram, d, dr::scalar_b_range, r.b_range);
    store(rdram, d, dr::speed_min, r.speed_min);
    store(rdram, d, dr::speed_range, r.speed_range);
    store(rdram, d, dr::count_min, r.count_min);
    store(rdram, d, dr::count_range, r.count_range);
    store(rdram, d, dr::history_min, r.history_min);
    store(rdram, d, dr::history_range, r.history_range);
    store(rdram, d, dr::lifetime_min, r.life_min);
    store(rdram, d, dr::lifetime_range, r.life_range);
    store(rdram, d, dr::shade_min, r.shade_min);
    store(rdram, d, dr::shade_range, r.shade_range);
    store(rdram, d, dr::material, r.material);
    store(rdram, d, dr::second_motion_chance, r.chance);
    store(rdram, d, dr::header_1c, 16);
    store(rdram, d, dr::header_1e, 15);
    store(rdram, d, dr::record_18, 0u);
}

// A debris burst from the character's floor contact: angles, then ranges.
void debris_burst(uint8_t* rdram, recomp_context* ctx, vaddr c, const int16_t (&angles)[4], const Ranges& r) {
    StackFrame frame(rdram, ctx, 0x18 + 8 + dr::size + floor_contact::size + 8);
    // Three blocks share the frame: 8 bytes of angles, then the ranges, then the floor contact.
    // The frame size above must grow with them.
    const vaddr a = frame.at(0x18), d = a + 8, contact = d + dr::size;
    floor_contact_of(rdram, ctx, c, contact);
    write_angles(rdram, a, angles[0], angles[1], angles[2], angles[3]);
    write_ranges(rdram, d, r);
    fn::debris_burst_from_ranges(rdram, ctx, ptr(a), ptr(d), ptr(contact), tag_any, 1u);
}

Vec3 position_of(uint8_t* rdram, vaddr c) { return read_vec3(rdram, c + cr::pos); }

void short_rumble(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x18 + rd::size);
    const vaddr d = frame.at(0x18);
    // The descriptor is cleared because only five of its fields are set below.
    for (uint32_t i = 0; i < rd::size; i++) write_u8(rdram, d + i, 0);
    store(rdram, d, rd::flags, 1);
    store(rdram, d, rd::duration, static_cast<int16_t>(draw_range(rdram, ctx, 20, 10)));
    store(rdram, d, rd::strength, 8);
    store(rdram, d, rd::mask, 1);
    store(rdram, d, rd::handler, -1);
    fn::rumble_start(rdram, ctx, ptr(d), 0u, tag_any, 0u);
}

void attach_emitter(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind) {
    fn::func_1518D1C0(rdram, ctx, ptr(c), kind, 0u, 1u, tag_any);
}

void hit_burst(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t variant) {
    fn::char_hit_burst_by_type(rdram, ctx, ptr(c), variant, tag_any, 1u);
}

// The debris is started before the character is marked finished. In contrast, char_break_apart
// uses the same debris call but leaves the character unmarked.
void finish(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t last_flag) {
    fn::char_debris_effects(rdram, ctx, ptr(c), 1u, 1u, 1u, 1u, last_flag, tag_any, 1u);
    fn::char_mark_finished(rdram, ctx, into(c));
}

} // namespace

int8_t hit_burst_of_type(uint8_t type) { return hit_bursts[type]; }

RECOMP_FUNC void char_hit_burst_by_type(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Only the low byte counts, so a register value of 256 selects variant 0.
    const uint8_t variant = static_cast<uint8_t>(ctx->r5);
    const uint32_t count = U32(ctx->r6) & 0xFF, extra = U32(ctx->r7);
    if (!in_ram(c, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x18 + floor_contact::size + 12);
    const vaddr contact = frame.at(0x18), point = contact + floor_contact::size;
    floor_contact_of(rdram, ctx, c, contact);
    // The burst appears at the shared attack hit point, not at the character, so that point must
    // be up to date before the call.
    write_vec3(rdram, point, read_vec3(rdram, td::attack_hit_point));
    const int8_t kind = hit_burst_of_type(load(rdram, c, cr::type));
    if (kind == -1) return;
    // A flash needs only the point; the debris kinds below also use the floor contact. Type 5, for
    // example, maps to debris kind 1, and the variant picks which of the two burst functions gets
    // it.
    if (kind == -2) {
        fn::flash_burst_spawn(rdram, ctx, ptr(point), count, extra);
        return;
    }
    if (variant != 0)
        fn::debris_and_effect_burst(rdram, ctx, ptr(point), ptr(contact), U32(kind), count, extra);
    else
        fn::debris_effect_burst_b(rdram, ctx, ptr(point), ptr(contact), U32(kind), count, extra);
}

// Adapts the hit burst to the handler arguments: the affected character comes second, and the
// acting one is ignored.
RECOMP_FUNC void type_burst_wrap(uint8_t* rdram, recomp_context* ctx) { hit_burst(rdram, ctx, U32(ctx->r5), 0); }
RECOMP_FUNC void type_burst_wrap_b(uint8_t* rdram, recomp_context* ctx) { hit_burst(rdram, ctx, U32(ctx->r5), 1); }

// Attaches emitter kind 10, but only to types 0 to 4; any other type or a record outside RAM is
// left alone.
RECOMP_FUNC void func_15194320(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r5);
    if (in_ram(c, character_record::size) && first_five(load(rdram, c, cr::type))) {
        attach_emitter(rdram, ctx, c, 10);
    }
}

RECOMP_FUNC void func_15194394(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r5);
    if (in_ram(c, character_record::size) && first_five(load(rdram, c, cr::type))) {
        attach_emitter(rdram, ctx, c, 12);
    }
}

// For types 0 to 4, starts a joint trail and throws debris from 50 units above the character's
// position in every horizontal direction. Part of the tuning is read from console data at run
// time.
RECOMP_FUNC void func_15194408(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r5);
    if (!in_ram(c, character_record::size) || !first_five(load(rdram, c, cr::type))) return;
    fn::joint_trail_start_a(rdram, ctx, ptr(c), 0.6f, 90u, tag_any, 1u);
    Vec3 p = position_of(rdram, c);
    p.y += 50.0f;
    debris_burst(rdram, ctx, c, {0, 255, -63, 35},
                 {p, 6.0f, 3.0f, read_f32(rdram, td::launch_scalar_b), read_f32(rdram, td::launch_scalar_b + 4), 13.0f,
                  8.0f, 12, 5, 3, 2, 30, 30, 100, 100, 0, read_f32(rdram, td::launch_flag_chance)});
}

RECOMP_FUNC void react_class41_pair_burst(uint8_t* rdram, recomp_context* ctx) {
    // Both records are kept in locals because the first call loads its own arguments into the same
    // registers.
    const vaddr acting = U32(ctx->r4), affected = U32(ctx->r5);
    fn::effect_class41_pair(rdram, ctx, ptr(acting), 500, 255u, 1u);
    fn::func_15194408(rdram, ctx, ptr(acting), ptr(affected));
}

RECOMP_FUNC void attack_debris_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr attacker = U32(ctx->r4), c = U32(ctx->r5);
    if (!in_ram(c, character_record::size)) return;
    // Without an attacker the debris flies along no facing of its own.
    const uint16_t facing = in_ram(attacker, character_record::size) ? load(rdram, attacker, cr::yaw) : 0;
    // The 16-bit yaw is reduced to 256 steps and set half a turn back. A facing of 0x4000 gives 64
    // - 128 = -64, and the spread of 128 then runs to 64.
    const auto yaw = static_cast<int16_t>((facing >> 8) - 128);
    Vec3 p = position_of(rdram, c);
    const double lift = std::bit_cast<double>(read_u64(rdram, td::attack_lift));
    // The lift is a double in console data, so the sum is made in double and rounded to float
    // once.
    p.y = static_cast<float>(static_cast<double>(p.y) + lift);
    const uint32_t cls = U32(fn::func_15134070(rdram, ctx, ptr(c))) & 0xFF;
    // This test must come before the table read below, because no_class is not a class index. Both
    // early returns also skip the joint effect at the end.
    if (cls == td::no_class) return;
    const uint8_t mode = read_u8(rdram, td::class_burst_modes + td::class_record_size * cls);
    if (mode == 2) return;
    debris_burst(rdram, ctx, c, {yaw, 128, -160, 32},
                 {p, read_f32(rdram, td::attack_scales), read_f32(rdram, td::attack_scales + 4),
                  read_f32(rdram, td::attack_scales + 8), 0.0f, read_f32(rdram, td::attack_speeds),
                  read_f32(rdram, td::attack_speeds + 4), 15, 12, 3, 1, 31, 19, 155, 100,
                  static_cast<uint8_t>(mode == 1 ? 1 : 0), 0.5f});
    fn::joint_effect_by_class(rdram, ctx, ptr(c), tag_any, 1u);
}

// Does the same as react_burst_and_remains, then adds a joint trail for types 0 to 4.
RECOMP_FUNC void func_15194794(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4), c = U32(ctx->r5);
    fn::char_burst_by_class(rdram, ctx, ptr(source), ptr(c));
    fn::char_drip_emitter_spawn(rdram, ctx, ptr(source), ptr(c), 1000u, tag_any, 0u);
    if (in_ram(c, character_record::size) && first_five(load(rdram, c, cr::type))) {
        fn::joint_trail_start_b(rdram, ctx, ptr(c), tag_any, 1u);
    }
}

RECOMP_FUNC void func_15194810(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r5);
    if (!in_ram(c, character_record::size)) return;
    const uint8_t type = load(rdram, c, cr::type);
    // Type 83 is let in beside the first five. Types turned away here get neither the debris nor
    // the rumble.
    if (!first_five(type) && type != 83) return;
    Vec3 p = position_of(rdram, c);
    p.y += 95.0f;
    debris_burst(rdram, ctx, c, {0, 255, -63, 57},
                 {p, 10.0f, 5.0f, read_f32(rdram, td::reaction_scalar_b), read_f32(rdram, td::reaction_scalar_b + 4),
                  5.0f, read_f32(rdram, td::reaction_speed_range), 15, 10, 3, 2, 70, 22, 155, 100, 0, 0.5f});
    short_rumble(rdram, ctx);
}

RECOMP_FUNC void kill_handler_none(uint8_t*, recomp_context*) {}

// Starts the cutaway only for player number 0, with exactly one player taking part, with switch
// bit 0x8 on and with the countdown at 0.
RECOMP_FUNC void kill_reaction_trigger(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t flag = U32(ctx->r4) & 0xFF;
    const vaddr attacker = U32(ctx->r5), victim = U32(ctx->r6);
    if (read_s8(rdram, td::players_taking_part) != 1) return;
    if (!in_ram(attacker, character_record::size) || load(rdram, attacker, cr::player) != 0) return;
    if (!(read_u32(rdram, td::reaction_switches) & 0x8)) return;
    const vaddr s = player_state_of(rdram, attacker);
    if (s == 0 || load(rdram, s, ps::countdown_1a0) != 0) return;
    fn::freeze_cutaway_create(rdram, ctx, flag, ptr(attacker), ptr(victim));
    // A nonzero countdown blocks this function, so further kills start no cutaway until the value
    // is back at 0.
    store(rdram, s, ps::countdown_1a0, 1200);
}

// Items are dropped before the character breaks apart. The trigger gets flag 0 here, while
// kill_handler_break_apart passes 1.
RECOMP_FUNC void react_drop_break_apart(uint8_t* rdram, recomp_context* ctx) {
    const vaddr acting = U32(ctx->r4), affected = U32(ctx->r5);
    fn::char_drop_items(rdram, ctx, into(affected));
    fn::char_break_apart_simple(rdram, ctx, ptr(affected), tag_any, 1u);
    fn::kill_reaction_trigger(rdram, ctx, 0u, ptr(acting), affected);
}

RECOMP_FUNC void char_death_attach(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!in_ram(c, character_record::size)) return;
    // Sets bits 1 to 15 of the mask and keeps bit 0 and the upper half. This happens for every
    // type, although only 117 and 128 go on to get an attachment.
    store(rdram, c, cr::zone_off_mask, load(rdram, c, cr::zone_off_mask) | 0xFFFEu);
    const uint8_t type = load(rdram, c, cr::type);
    const uint32_t set = type == 117 ? 115 : type == 128 ? 114 : 0;
    if (set != 0) fn::char_attach(rdram, ctx, into(c), set, 1.0f, 0u);
}

RECOMP_FUNC void char_break_apart(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t cls = U32(fn::func_15134070(rdram, ctx, ptr(c))) & 0xFF;
    // A character without a class makes no sound but still gets the debris and the attachment.
    if (cls != td::no_class) fn::break_apart_sound_effect(rdram, ctx, ptr(c), cls, 0u);
    fn::char_debris_effects(rdram, ctx, ptr(c), 1u, 1u, 1u, 1u, 1u, tag_any, 1u);
    fn::char_death_attach(rdram, ctx, into(c));
}

RECOMP_FUNC void kill_handler_break_apart(uint8_t* rdram, recomp_context* ctx) {
    const vaddr attacker = U32(ctx->r4), victim = U32(ctx->r5), extra = U32(ctx->r6);
    if (!in_ram(victim, character_record::size)) return;
    // Type 83 gets its ordinary hit burst in place of the break-up, and never reaches the reaction
    // trigger.
    if (load(rdram, victim, cr::type) == 83) {
        fn::type_burst_wrap(rdram, ctx, ptr(attacker), ptr(victim), ptr(extra));
        return;
    }
    fn::char_break_apart(rdram, ctx, into(victim));
    fn::kill_reaction_trigger(rdram, ctx, 1u, ptr(attacker), victim);
}

RECOMP_FUNC void func_15194BF0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r5);
    if (!in_ram(c, character_record::size)) return;
    const uint8_t type = load(rdram, c, cr::type);
    // Types in this list are finished, drop what they carry if they have a player state, and
    // return without touching the owner link.
    if (listed(finish_types, type)) {
        finish(rdram, ctx, c, 0);
        fn::func_1507CD64(rdram, ctx, into(c), 6u);
        const vaddr s = player_state_of(rdram, c);
        if (s != 0 && load(rdram, s, ps::carry_state) != 0) fn::player_drop_held_item(rdram, ctx, ptr(c));
        return;
    }
    // Type 22 is finished and then unlinked, type 124 is only unlinked, and everything else stops
    // here.
    if (type == 22) finish(rdram, ctx, c, 0);
    else if (type != 124) return;
    const uint8_t linked = load(rdram, c, cr::owner);
    if (linked == 0) return;
    // The link is undone from both ends: the owner's record gets its state and word reset, then
    // this character's owner number becomes 0. An owner number of 3 resets the third record.
    const vaddr l = record_of_number(linked);
    store(rdram, l, link_state, 10);
    store(rdram, l, link_word, 0u);
    store(rdram, c, cr::owner, 0);
}

RECOMP_FUNC void type_effects_attach_flag0(uint8_t* rdram, recomp_context* ctx) {
    fn::func_15194FF4(rdram, ctx, ptr(U32(ctx->r4)), ptr(U32(ctx->r5)), 0u);
}

RECOMP_FUNC void type_effects_attach_flag1(uint8_t* rdram, recomp_context* ctx) {
    fn::func_15194FF4(rdram, ctx, ptr(U32(ctx->r4)), ptr(U32(ctx->r5)), 1u);
}

RECOMP_FUNC void char_emitter_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4), c = U32(ctx->r5);
    const uint32_t extra = U32(ctx->r6);
    if (!in_ram(c, character_record::size)) return;
    // Multiplayer uses the attached effect with flag 1, which records who caused it; otherwise
    // emitter kind 11 is attached. The burst below follows in both cases.
    if (read_u8(rdram, td::multiplayer_active) != 0) {
        fn::type_effects_attach_flag1(rdram, ctx, ptr(source), ptr(c), extra);
    } else {
        attach_emitter(rdram, ctx, c, 11);
    }
    StackFrame frame(rdram, ctx, 0x18 + floor_contact::size);
    const vaddr contact = frame.at(0x18);
    floor_contact_of(rdram, ctx, c, contact);
    fn::complex_burst_effect(rdram, ctx, ptr(c + cr::pos), into(contact), tag_any, 1u);
}

RECOMP_FUNC void react_burst_types_62_166(uint8_t* rdram, recomp_context* ctx) {
    const vaddr acting = U32(ctx->r4), affected = U32(ctx->r5);
    if (!in_ram(affected, character_record::size)) return;
    const uint8_t type = load(rdram, affected, cr::type);
    // The spray burst takes the affected character first, the reverse of the order in which this
    // handler receives the two.
    if (type == 62 || type == 166) fn::char_death_spray_burst(rdram, ctx, ptr(affected), ptr(acting), tag_any, 1u);
}

RECOMP_FUNC void kill_handler_flash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr attacker = U32(ctx->r4), victim = U32(ctx->r5);
    if (!in_ram(victim, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr result = frame.at(0x20);
    write_u8(rdram, result, 0);
    const vaddr camera = load(rdram, victim, cr::camera);
    if (camera != 0) {
        // The result is discarded, but the draw still advances the random generator; removing it
        // would change the duration below and every later draw.
        draw_u32(rdram, ctx);
        // Gives 35 to 45 ticks: a draw of 25 leaves remainder 3 and makes 38.
        const uint32_t ticks = draw_u32(rdram, ctx) % 11 + 35;
        // A camera pointer outside RAM still produces a flash, for view 0. Only a null one skips
        // it, along with both draws.
        const uint32_t view = in_ram(camera, camera_view + 1) ? load(rdram, camera, camera_view) : 0;
        fn::flash_overlay_create(rdram, ctx, 255u, 255u, 255u, 255u, ticks, view, tag_any, 1u);
    }
    fn::func_15194BF0(rdram, ctx, ptr(attacker), into(victim), ptr(result));
}

RECOMP_FUNC void kill_handler_burst_finish(uint8_t* rdram, recomp_context* ctx) {
    const vaddr victim = U32(ctx->r5);
    if (!in_ram(victim, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr point = frame.at(0x18);
    Vec3 p = position_of(rdram, victim);
    p.y += 50.0f;
    write_vec3(rdram, point, p);
    fn::group5_setpiece_burst(rdram, ctx, ptr(point), ptr(victim), 1u, tag_any, 1u);
    // Only the third of the five effect flags is on, so this kill asks for less debris than
    // finish(), which sets the first four.
    fn::char_debris_effects(rdram, ctx, ptr(victim), 0u, 0u, 1u, 0u, 0u, tag_any, 1u);
    fn::char_mark_finished(rdram, ctx, into(victim));
    fn::func_1507CD64(rdram, ctx, into(victim), 6u);
}

RECOMP_FUNC void func_15194FF4(uint8_t* rdram, recomp_context* ctx) {
    const vaddr acting = U32(ctx->r4), affected = U32(ctx->r5);
    const uint8_t flag = static_cast<uint8_t>(ctx->r6);
    // The broadcast goes out before the type test, so it happens even for characters that get no
    // effect.
    fn::broadcast_class_62_42(rdram, ctx, ptr(affected));
    if (!in_ram(affected, character_record::size) || !listed(attach_types, load(rdram, affected, cr::type))) return;
    const uint32_t none = 0xFFFFFFFF;
    if (read_u8(rdram, td::multiplayer_active) == 0) {
        fn::char_effect_attach(rdram, ctx, ptr(affected), 0u, 300u, none, none, 8u, 0u, 0u, tag_any, 1u);
        return;
    }
    vaddr owner = acting;
    // An acting record of type 255 stands in for the character numbered in its target field, so
    // the effect is credited to that character. With a target of 0 the acting record itself is
    // kept.
    if (in_ram(acting, character_record::size) && load(rdram, acting, cr::type) == 255) {
        const uint8_t linked = load(rdram, acting, cr::target);
        if (linked != 0) owner = record_of_number(linked);
    }
    const vaddr effect =
        flag != 0 ? U32(fn::char_effect_attach(rdram, ctx, ptr(affected), 0u, 250u, 0u, 0u, 8u, 1u, 12u, tag_any, 1u))
                  : U32(fn::char_effect_attach(rdram, ctx, ptr(affected), 0u, 250u, none, none, 8u, 0u, 0u, tag_any, 1u));
    // The check covers up to 0x9C, the end of the last word written below. If no effect was
    // created, the player's contact hook is left unset as well.
    if (flag == 0 || !in_ram(effect, 0x9C)) return;
    write_u32(rdram, effect + 0x90, 125);
    write_u32(rdram, effect + 0x94, 5);
    write_u32(rdram, effect + 0x98, owner);
    const vaddr s = player_state_of(rdram, affected);
    if (s != 0) store(rdram, s, ps::contact_hook, 1);
}

// Turns one character into two halves. The existing record becomes one half and a newly allocated
// record the other, with its pose, scale and look copied over. The random draws feed both halves
// in sequence, so their order matters.
RECOMP_FUNC void char_cut_in_half(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!in_ram(c, character_record::size)) return;
    const auto draw_float = [&](uint32_t modulus) { return static_cast<float>(draw_u32(rdram, ctx) % modulus); };
    store(rdram, c, cr::life, 0);
    fn::func_1507CD64(rdram, ctx, into(c), 5u);
    fn::char_death_attach(rdram, ctx, into(c));

    store(rdram, c, cr::class_word, lower_half_class);
    store(rdram, c, motion_3c, -3.0f);
    // Ranges from -14 to -10 in whole steps, while the new record gets 10 to 14, so the two halves
    // receive opposite signs.
    store(rdram, c, motion_bc, -10.0f - draw_float(5));
    store(rdram, c, cr::speed_y, 0.0f);
    store(rdram, c, cr::gravity, 0.0f);
    store(rdram, c, motion_148, draw_float(10) - 5.0f);

    const vaddr u = U32(fn::char_alloc_slot(rdram, ctx));
    // By now the original is already dead and changed, so when no slot is free it remains as a
    // single half and no pulse is started.
    if (!in_ram(u, character_record::size)) return;
    store(rdram, u, cr::class_word, lower_half_class);
    store(rdram, u, cr::hit_immunity, 255);
    store(rdram, u, cr::action_hold, 255);
    store(rdram, u, cr::type, load(rdram, c, cr::type));
    write_vec3(rdram, u + cr::pos, position_of(rdram, c));
    store(rdram, u, cr::facing, load(rdram, c, cr::facing));
    store(rdram, u, cr::heading, load(rdram, c, cr::heading));
    store(rdram, u, cr::yaw, load(rdram, c, cr::yaw));
    store(rdram, u, cr::pitch, load(rdram, c, cr::pitch));
    store(rdram, u, cr::scale_x, load(rdram, c, cr::scale_x));
    store(rdram, u, cr::scale_y, load(rdram, c, cr::scale_y));
    store(rdram, u, motion_3c, 10.0f);
    store(rdram, u, motion_bc, draw_float(5) + 10.0f);
    store(rdram, u, motion_148, draw_float(10) - 5.0f);
    for (uint32_t i = 0; i < 6; i++) write_u8(rdram, u + cr::face_a + i, read_u8(rdram, c + cr::face_a + i));

    // Adds up to 10921 steps, just under 60 degrees of a 65536-step turn, to the copied heading
    // and takes off a fixed offset. The cast to 16 bits wraps the result into one turn.
    const float turned =
        static_cast<float>(load(rdram, u, cr::heading)) + draw_float(10922) - read_f32(rdram, td::cut_angle_offset);
    store(rdram, u, cr::heading, static_cast<uint16_t>(truncation_to_unsigned(turned)));
    // Replaces the facing copied earlier. The factor is 360 / 65536 and 0x4000 is a quarter turn,
    // so a heading of 0x2000 gives 135 degrees. The sum is not wrapped and can pass 360.
    store(rdram, u, cr::facing, static_cast<float>(load(rdram, c, cr::heading) + 0x4000) * 0.0054931640625f);
    // Sets bits 16 to 27, whereas char_death_attach set bits 1 to 15 on the original, so each half
    // has a different part of the mask set.
    store(rdram, u, cr::zone_off_mask, load(rdram, u, cr::zone_off_mask) | 0x0FFF0000u);
    store(rdram, u, cr::flags, load(rdram, c, cr::flags));
    // The word at 0x4C is passed on bit for bit as a float, not converted from an integer.
    fn::char_anim_state_init(rdram, ctx, into(u), uint32_t{load(rdram, c, cr::anim_id)}, 0u,
                             bits_float(load(rdram, c, setup_word_4c)));
    // Each half's pulse, above the lower half and below the upper one.
    fn::split_half_pulse(rdram, ctx, ptr(c), 0u);
    fn::split_half_pulse(rdram, ctx, ptr(u), 1u);
}

RECOMP_FUNC void char_side_hit_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr attacker = U32(ctx->r4), c = U32(ctx->r5);
    if (!in_ram(c, character_record::size)) return;
    // Without a usable attacker, the character's own facing sets the direction.
    const vaddr aim = in_ram(attacker, character_record::size) ? attacker : c;
    const float a = load(rdram, aim, cr::facing) - 90.0f;
    StackFrame frame(rdram, ctx, 0x18 + 8 + 36);
    const vaddr xz = frame.at(0x18), p1 = xz + 8, p2 = p1 + 12, dir = p2 + 12;
    fn::polar_to_xz_rad(rdram, ctx, a * read_f32(rdram, td::side_angle_factor), 1.0f, into(xz), into(xz + 4));
    const float x = read_f32(rdram, xz), z = read_f32(rdram, xz + 4);
    const Vec3 p = position_of(rdram, c);
    // The two points lie 20 units to either side and 50 up. With direction (1, 0) and a character
    // at x = 100 they are at x = 120 and x = 80.
    write_vec3(rdram, p1, {p.x + 20.0f * x, p.y + 50.0f, p.z + 20.0f * z});
    write_vec3(rdram, p2, {p.x - 20.0f * x, p.y + 50.0f, p.z - 20.0f * z});
    write_vec3(rdram, dir, {x, 0.0f, z});
    fn::func_15137610(rdram, ctx, ptr(c), ptr(p1), ptr(p2), ptr(dir), tag_any, 1u);
}

RECOMP_FUNC void react_burst_and_remains(uint8_t* rdram, recomp_context* ctx) {
    const vaddr acting = U32(ctx->r4), affected = U32(ctx->r5);
    fn::char_burst_by_class(rdram, ctx, ptr(acting), ptr(affected));
    fn::char_drip_emitter_spawn(rdram, ctx, ptr(acting), ptr(affected), 1000u, tag_any, 0u);
}

RECOMP_FUNC void kill_handler_player_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr attacker = U32(ctx->r4), victim = U32(ctx->r5);
    // Finishes the victim only if its life is 0 and its player number is not 255.
    if (in_ram(victim, character_record::size) && load(rdram, victim, cr::life) == 0 && load(rdram, victim, cr::player) != 255) {
        finish(rdram, ctx, victim, 0);
        fn::func_1507CD64(rdram, ctx, into(victim), 6u);
    }
    // Independent of the victim's test: an attacker of type 71 loses its life whenever this
    // handler runs.
    if (in_ram(attacker, character_record::size) && load(rdram, attacker, cr::type) == 71) store(rdram, attacker, cr::life, 0);
}

RECOMP_FUNC void react_rumble_short(uint8_t* rdram, recomp_context* ctx) { short_rumble(rdram, ctx); }

namespace {
// Addresses and byte lengths must agree with the console's layout: 0x15193CA0 plus 1552 is
// 0x151942B0, the address of the next entry.
const GameFunction functions[] = {
    GAME_FUNC(char_hit_burst_by_type, 0x15193CA0, 1552),
    GAME_FUNC(type_burst_wrap, 0x151942B0, 56),
    GAME_FUNC(type_burst_wrap_b, 0x151942E8, 56),
    GAME_FUNC(func_15194320, 0x15194320, 116),
    GAME_FUNC(func_15194394, 0x15194394, 116),
    GAME_FUNC(func_15194408, 0x15194408, 384),
    GAME_FUNC(react_class41_pair_burst, 0x15194588, 68),
    GAME_FUNC(attack_debris_burst, 0x151945CC, 456),
    GAME_FUNC(func_15194794, 0x15194794, 124),
    GAME_FUNC(func_15194810, 0x15194810, 464),
    GAME_FUNC(kill_handler_none, 0x151949E0, 20),
    GAME_FUNC(kill_reaction_trigger, 0x151949F4, 116),
    GAME_FUNC(react_drop_break_apart, 0x15194A68, 76),
    GAME_FUNC(char_death_attach, 0x15194AB4, 104),
    GAME_FUNC(char_break_apart, 0x15194B1C, 120),
    GAME_FUNC(kill_handler_break_apart, 0x15194B94, 92),
    GAME_FUNC(func_15194BF0, 0x15194BF0, 400),
    GAME_FUNC(type_effects_attach_flag0, 0x15194D80, 36),
    GAME_FUNC(type_effects_attach_flag1, 0x15194DA4, 36),
    GAME_FUNC(char_emitter_burst, 0x15194DC8, 140),
    GAME_FUNC(react_burst_types_62_166, 0x15194E54, 84),
    GAME_FUNC(kill_handler_flash, 0x15194EA8, 160),
    GAME_FUNC(kill_handler_burst_finish, 0x15194F48, 172),
    GAME_FUNC(func_15194FF4, 0x15194FF4, 492),
    GAME_FUNC(char_cut_in_half, 0x151951E0, 840),
    GAME_FUNC(char_side_hit_effect, 0x15195528, 296),
    GAME_FUNC(react_burst_and_remains, 0x15195650, 72),
    GAME_FUNC(kill_handler_player_burst, 0x15195698, 160),
    GAME_FUNC(react_rumble_short, 0x15195738, 120),
};
} // namespace

extern const FunctionTable type_handler_functions = functions;

} // namespace game
