/*
 * Turns a character's step into prints, debris, splashes and bursts. char_step_reactions maps the
 * character's type to a class and the surface or room to a column, and lets the class's picker
 * choose an index into a table of routines and durations. A reaction without a duration runs at
 * once; one with a duration is kept as a marker on the character's attachment list, and its
 * routine runs on this and later steps while the marker lasts. The step routines share
 * char_foot_floor for the foot's position and floor contact, and build their effect templates in
 * console stack frames.
 */
#include "game/behaviours/common/footsteps.h"

#include "game/attach_effects/attach_list.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/joints.h"
#include "game/collision/height_queries.h"
#include "game/debris_effects/image_passes.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/debris_effects/landing.h"
#include "game/effects/decals.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/scripting/entity_volumes.h"

namespace game {

namespace {

namespace at = footstep_at;
namespace fd = footstep_data;
namespace chr = character_record;
namespace node = char_attachment_node;
namespace marker = char_timer_marker;

constexpr uint32_t contact_surface = 0x18, contact_triangle = 0x04;

// Templates are built in zeroed stack space: bytes the game leaves unset
// come out as zero, never as a previous call's leftovers.
void zero(uint8_t* rdram, vaddr at, uint32_t size) {
    // Clears whole words, so the size has to be a multiple of 4 or the last store would run past
    // it.
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, at + i, 0);
}

struct Reaction {
    vaddr routine;
    int32_t duration;
};
// The index must already be below fd::reaction_count; the callers test it before coming here.
Reaction reaction(uint8_t* rdram, uint32_t r) {
    const vaddr e = fd::step_reactions + fd::reaction_size * r;
    return {read_u32(rdram, e), read_s32(rdram, e + 4)};
}

bool multiplayer(uint8_t* rdram) { return read_u8(rdram, at::mp_room_flag) != 0; }

// Calls `visit` with every residue marker (attachment kind 26) of the
// character, in list order.
template <typename Visit>
void for_each_residue(uint8_t* rdram, recomp_context* ctx, vaddr c, Visit visit) {
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr found_at = frame.at(0x18);
    vaddr n = load(rdram, c, chr::effect_list);
    while (n != 0) {
        // Cleared before each search, so a search that stores nothing reads back as 0 and ends the
        // walk.
        write_u32(rdram, found_at, 0);
        if (U32(fn::char_attachment_find_kind(rdram, ctx, ptr(n), uint32_t(uint16_t(fd::residue_node_kind)), into(found_at))) == 0) {
            break;
        }
        const vaddr hit = read_u32(rdram, found_at);
        if (hit == 0) break;
        // The next link is taken before the visit, so the walk does not depend on the node once
        // the visitor has run, and moving past the hit keeps it from being found again.
        n = load(rdram, hit, node::next);
        visit(load(rdram, hit, node::owner));
    }
}

// The print's byte angle: the facing scaled and truncated unsigned (so a
// negative product gives 255).
uint32_t facing_byte(uint8_t* rdram, vaddr c, float scale) {
    // Only the low byte is kept, so the angle wraps: a product of 300.7 becomes 300, then 44.
    return float_to_unsigned(load(rdram, c, chr::facing) * scale) & 0xFF;
}

// The common footprint steps: on a floor under the foot, a palette print
// sized by the strength; debris (kind >= 0) before or after it when the
// strength is at least 115.
void foot_print(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t foot, int32_t strength, vaddr scales,
                uint32_t sprite, vaddr set_routine, int32_t debris_before, int32_t debris_after) {
    if (load(rdram, c, chr::joints) == 0) return;
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr pos = frame.at(0x18), contact = frame.at(0x28);
    zero(rdram, contact, floor_contact::size);
    if (U32(fn::char_foot_floor(rdram, ctx, into(pos), ptr(c), into(contact), foot)) == 0) return;
    // Uses the foot point and the contact, so it may be called only once char_foot_floor has
    // filled them. A kind of -1 turns it off, which is how callers choose debris before the print,
    // after it or not at all.
    const auto debris = [&](int32_t kind) {
        if (kind < 0 || strength < fd::debris_strength) return;
        fn::debris_burst_wrap(rdram, ctx, uint32_t(kind), ptr(pos), read_u32(rdram, contact + contact_surface), 1.0f,
                              1.0f);
    };
    debris(debris_before);
    // set_routine is the address of a word that holds the routine's address, hence the read before
    // the call; the routine's result replaces the sprite passed in.
    if (set_routine != 0) sprite = U32(call_address(rdram, ctx, read_u32(rdram, set_routine)));
    // The size grows linearly with the strength, and splat_random_palette multiplies it by a
    // random 10 to 15, so a size of 2 ends as 20 to 30. When a print routine is called for a
    // residue marker, its strength is the marker's remaining time, so the prints shrink as the
    // marker runs down.
    const float size = static_cast<float>(strength) * read_f32(rdram, scales);
    const uint32_t angle = facing_byte(rdram, c, read_f32(rdram, scales + 4));
    fn::splat_random_palette(rdram, ctx, sprite & 0xFF, ptr(contact), size, angle, ptr(pos), foot & 0xFF);
    debris(debris_after);
}

} // namespace

RECOMP_FUNC void func_15141C0C(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t type = load(rdram, U32(ctx->r4), chr::type);
    uint32_t k = 11;
    switch (type) {
        case 0: case 1: case 2: case 3: case 4: case 150: k = 0; break;
        case 16: case 145: k = 1; break;
        case 43: k = 2; break;
        case 69: k = 3; break;
        case 75: k = 4; break;
        case 84: k = 5; break;
        case 54: case 83: case 165: k = 6; break;
        case 88: k = 7; break;
        case 123: k = 8; break;
        case 33: k = 9; break;
        case 121: k = 10; break;
        default: break;
    }
    ctx->r2 = k;
}

// Each reaction routine gets the character, the foot and a third word: the marker's remaining
// time, or 0 when it runs without a marker. In a multiplayer room neither new reactions nor
// existing markers are handled.
RECOMP_FUNC void char_step_reactions(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t foot = U32(ctx->r5);
    if (multiplayer(rdram)) return;
    const uint32_t k = U32(fn::func_15141C0C(rdram, ctx, ptr(c)));
    // A class past the table or with a zero entry has no picker and gets no new reaction, but its
    // existing markers are still handled below.
    const vaddr picker = k < fd::class_count ? read_u32(rdram, fd::step_reaction_pickers + 4 * k) : 0;
    if (picker != 0) {
        const uint32_t s = U32(fn::col_surface_kind(rdram, ctx, load(rdram, c, chr::floor_word)));
        const uint32_t j = U32(fn::func_15141CC0(rdram, ctx, s));
        const int32_t r = S32(call_address(rdram, ctx, picker, j, c));
        // Game data names 20 reactions; an index past them is no reaction.
        if (r >= 0 && U32(r) < fd::reaction_count) {
            const Reaction e = reaction(rdram, U32(r));
            if (e.routine != 0) {
                // A lasting reaction is not run here: its marker is set first and the walk below
                // finds it, so the routine runs once in this step and not twice.
                if (e.duration > 0) fn::char_step_residue_set(rdram, ctx, into(c), U32(r));
                else call_address(rdram, ctx, e.routine, c, foot, 0u);
            }
        }
    }
    for_each_residue(rdram, ctx, c, [&](vaddr m) {
        const int32_t r = load(rdram, m, marker::effect);
        if (r < 0 || U32(r) >= fd::reaction_count) return;
        const Reaction e = reaction(rdram, U32(r));
        if (e.routine == 0) return;
        call_address(rdram, ctx, e.routine, c, foot, U32(int32_t{load(rdram, m, simple_object::timer)}));
    });
}

// Four rooms decide the column whatever the surface is; otherwise the surface decides, with
// exceptions for rooms 2 and 20. Surface 8 gives 4, but 7 in room 2; surface 5 gives 5 in room 20
// and 9 in the remaining rooms.
RECOMP_FUNC void func_15141CC0(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t s = U32(ctx->r4);
    const uint32_t room = read_u32(rdram, at::current_room);
    // 9 is the column for no match, which func_15146970 turns into -1, no reaction.
    uint32_t j = 9;
    if (room == 47) j = 6;
    else if (room == 66) j = 7;
    else if (room == 39) j = 8;
    else if (room == 25) j = 5;
    else {
        switch (s) {
            case 2: case 8: case 12: j = room == 2 ? 7 : 4; break;
            case 5: j = room == 20 ? 5 : 9; break;
            case 7: j = 2; break;
            case 10: j = 0; break;
            case 11: j = 1; break;
            case 15: j = 3; break;
            default: break;
        }
    }
    ctx->r2 = j;
}

// Starts a residue directly for a class and a reaction named by the caller. It applies the same
// conditions as a step does: no multiplayer room, a picker for the class, and a routine with a
// duration above 0.
RECOMP_FUNC void char_step_residue_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t k = U32(ctx->r5), r = U32(ctx->r6);
    if (k >= fd::class_count || r >= fd::reaction_count || multiplayer(rdram)) return;
    if (read_u32(rdram, fd::step_reaction_pickers + 4 * k) == 0) return;
    const Reaction e = reaction(rdram, r);
    if (e.routine == 0 || e.duration <= 0) return;
    fn::char_step_residue_set(rdram, ctx, into(c), r);
}

// Keeps one marker per reaction on a character: a marker that already carries the reaction gets
// its timer put back to the full duration, and a new object is spawned only when none was found.
RECOMP_FUNC void char_step_residue_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t r = U32(ctx->r5);
    if (r >= fd::reaction_count) return;
    const int16_t ticks = static_cast<int16_t>(reaction(rdram, r).duration);
    bool refreshed = false;
    for_each_residue(rdram, ctx, c, [&](vaddr m) {
        if (load(rdram, m, marker::effect) != S32(r)) return;
        store(rdram, m, simple_object::timer, ticks);
        refreshed = true;
    });
    if (refreshed) return;
    const vaddr m = U32(fn::spawn_simple_object(rdram, ctx, U32(int32_t{ticks}), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                                uint32_t{simple_object::counts_down}, uint32_t{marker::kind}, 12u,
                                                0xFFu, 1u));
    if (m == 0) return;
    zero(rdram, m + simple_object::payload, 12);
    store(rdram, m, marker::effect, S32(r));
    store(rdram, m, marker::character, c);
    store(rdram, m, marker::id, load(rdram, c, chr::id));
    // The marker joins the list only once its fields are filled, because for_each_residue hands
    // every marker it finds there to code that reads them.
    fn::char_attachment_add(rdram, ctx, into(m), into(c), int16_t{fd::residue_node_kind});
}

// Takes the column and the character, as char_step_reactions passes them to a picker, and returns
// a reaction index, with -1 for none. Columns 2 to 5 are used as the index directly; 7 gives 15
// and 8 gives 16.
RECOMP_FUNC void func_15146970(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t j = U32(ctx->r4);
    const vaddr c = U32(ctx->r5);
    int32_t r = -1;
    switch (j) {
        case 0: r = 0; break;
        case 1:
            // In room 4 the result depends on the entity check: 6 when it succeeds and 3 when it
            // does not.
            if (read_u32(rdram, at::current_room) != 4) r = 1;
            else r = U32(fn::player_entity_check(rdram, ctx, ptr(c))) != 0 ? 6 : 3;
            break;
        case 2: case 3: case 4: case 5: r = S32(j); break;
        case 6: {
            // The slot number comes from the distance to the first record, so c must point at a
            // record in that array: an address two record sizes in gives slot 2.
            const int32_t slot = S32(c - at::character_records) / static_cast<int32_t>(chr::size);
            StackFrame frame(rdram, ctx, 0x30);
            const vaddr ids = frame.at(0x18);
            for (uint32_t i = 0; i < fd::splash_entity_count; i++) {
                write_u32(rdram, ids + 4 * i, read_u32(rdram, fd::splash_entity_ids + 4 * i));
            }
            const int32_t found = S32(fn::entity_list_test_for_player(rdram, ctx, U32(slot), fd::splash_entity_count, ptr(ids)));
            r = found == -1 ? -1 : 6;
            break;
        }
        case 7: r = 15; break;
        case 8: r = 16; break;
        default: break;
    }
    ctx->r2 = reg_of(U32(r));
}

// Writes the position of the foot's joint to out, then looks for a floor near it. r2 is 0 for a
// foot other than 1 or 2, in which case out is untouched, and also when no floor is found, in
// which case out has already been written.
RECOMP_FUNC void char_foot_floor(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), c = U32(ctx->r5), contact = U32(ctx->r6);
    const uint32_t foot = U32(ctx->r7) & 0xFF;
    ctx->r2 = 0;
    if (foot != 1 && foot != 2) return;
    fn::joint_translation(rdram, ctx, ptr(load(rdram, c, chr::joints)), foot == 1 ? 19u : 23u, into(out));
    ctx->r2 = foot_floor_search(rdram, ctx, out, c, contact, 10.0f, 50.0f);
}

uint32_t foot_floor_search(uint8_t* rdram, recomp_context* ctx, vaddr out, vaddr character, vaddr contact, float above,
                           float below) {
    // With no contact to fill, the floor search is skipped and the call succeeds:
    // footstep_lit_burst and step_splash_ring use this to get the foot position alone.
    if (contact == 0) return 1;
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(character));
    const Vec3 p = read_vec3(rdram, out);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr probe = frame.at(0x18);
    // The search starts above the foot so that a foot slightly sunk into the floor can still find
    // it. A foot at height 100 with margins 10 and 50 is searched from 110 with a limit of 50.
    write_vec3(rdram, probe, {p.x, p.y + above, p.z});
    return U32(fn::floor_find_cached(rdram, ctx, ptr(probe), 0u, p.y - below, into(contact))) != 0 ? 1 : 0;
}

RECOMP_FUNC void step_footprint(uint8_t* rdram, recomp_context* ctx) {
    // Only the low byte of r7 counts: 0 selects sprite 11 and anything else sprite 12, so 0x100
    // still means 11. Either way debris of kind 2 follows the print of a strong step.
    const bool flag = (U32(ctx->r7) & 0xFF) != 0;
    foot_print(rdram, ctx, U32(ctx->r4), U32(ctx->r5), S32(ctx->r6), fd::print_scales, flag ? 12u : 11u, 0, -1, 2);
}

RECOMP_FUNC void footstep_print_plain(uint8_t* rdram, recomp_context* ctx) {
    fn::step_footprint(rdram, ctx, ptr(U32(ctx->r4)), U32(ctx->r5), U32(ctx->r6), 0u);
}

RECOMP_FUNC void step_footprint_alt(uint8_t* rdram, recomp_context* ctx) {
    fn::step_footprint(rdram, ctx, ptr(U32(ctx->r4)), U32(ctx->r5), U32(ctx->r6), 1u);
}

RECOMP_FUNC void step_footprint_hooked(uint8_t* rdram, recomp_context* ctx) {
    foot_print(rdram, ctx, U32(ctx->r4), U32(ctx->r5), S32(ctx->r6), fd::print_hooked_scales, 0, fd::hooked_set, -1, 11);
}

RECOMP_FUNC void footstep_print_set10(uint8_t* rdram, recomp_context* ctx) {
    foot_print(rdram, ctx, U32(ctx->r4), U32(ctx->r5), S32(ctx->r6), fd::print_set10_scales, 10, 0, -1, -1);
}

RECOMP_FUNC void footstep_print_hook_a(uint8_t* rdram, recomp_context* ctx) {
    // Kind 0 is a real debris kind, as only negative values mean none, and it is placed before the
    // print here, unlike in the other print routines.
    foot_print(rdram, ctx, U32(ctx->r4), U32(ctx->r5), S32(ctx->r6), fd::print_hook_a_scales, 0, fd::hook_a_set, 0, -1);
}

RECOMP_FUNC void footstep_print_hook_b(uint8_t* rdram, recomp_context* ctx) {
    foot_print(rdram, ctx, U32(ctx->r4), U32(ctx->r5), S32(ctx->r6), fd::print_hook_b_scales, 0, fd::hook_b_set, -1, 6);
}

RECOMP_FUNC void footstep_room_splash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t foot = U32(ctx->r5);
    const int32_t strength = S32(ctx->r6);
    if (load(rdram, c, chr::joints) == 0) return;
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr pos = frame.at(0x18), contact = frame.at(0x28);
    zero(rdram, contact, floor_contact::size);
    if (U32(fn::char_foot_floor(rdram, ctx, into(pos), ptr(c), into(contact), foot)) == 0) return;
    const uint32_t variant = U32(fn::room_effect_variant(rdram, ctx));
    if (strength >= fd::splash_debris_strength) {
        fn::debris_burst_wrap(rdram, ctx, variant & 0xFF, ptr(pos), read_u32(rdram, contact + contact_surface), 1.0f,
                              1.0f);
    }
    const Vec3 foot_at = read_vec3(rdram, pos);
    // The point is moved to floor height only now: the debris above starts at the foot, while the
    // splat or burst below starts at the floor.
    write_vec3(rdram, pos, {foot_at.x, read_f32(rdram, contact), foot_at.z});
    if ((draw_u32(rdram, ctx) & 1) != 0) {
        // Each draw is its own statement because C++ does not fix the order in which function
        // arguments are evaluated, and the order of the draws decides which value gets which
        // random number. The size lies between 10 and 20.
        const float size = draw_unit(rdram, ctx) * 10.0f + 10.0f;
        const int32_t shade = draw_range(rdram, ctx, 100, 100);
        const int32_t life = draw_range(rdram, ctx, 80, 40);
        fn::splat_on_surface(rdram, ctx, variant, size, U32(shade), ptr(contact + contact_triangle), ptr(pos), U32(life), 1u, 1u,
                             0u, 255u, 1u);
    } else {
        const float size = draw_unit(rdram, ctx) * 8.0f + 5.0f;
        const int32_t shade = draw_range(rdram, ctx, 100, 100);
        fn::sprite_burst_random(rdram, ctx, variant, size, U32(shade), ptr(pos), 1u, 255u, 1u);
    }
}

RECOMP_FUNC void footstep_lit_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t foot = U32(ctx->r5) & 0xFF;
    // Without joint matrices the foot has no point, and a foot other than 1
    // or 2 would leave the point unset: no burst either way.
    if (load(rdram, c, chr::joints) == 0 || (foot != 1 && foot != 2)) return;
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr d = frame.at(0x18);
    zero(rdram, d, 0x48);
    // The foot point fills +0x08 to +0x13 of the block; the contact is 0, so no floor is searched
    // for.
    fn::char_foot_floor(rdram, ctx, into(d + 0x08), ptr(c), into(0u), foot);
    write_u32(rdram, d + 0x00, 5);
    write_u32(rdram, d + 0x04, 22);
    write_f32(rdram, d + 0x14, read_f32(rdram, fd::lit_burst_floats));
    write_f32(rdram, d + 0x18, read_f32(rdram, fd::lit_burst_floats + 4));
    write_u16(rdram, d + 0x1C, 0);
    write_u16(rdram, d + 0x1E, 255);
    write_u16(rdram, d + 0x20, static_cast<uint16_t>(-20));
    write_u16(rdram, d + 0x22, 14);
    write_f32(rdram, d + 0x24, 6.0f);
    write_f32(rdram, d + 0x28, 3.0f);
    for (uint32_t i = 0; i < 4; i++) write_f32(rdram, d + 0x2C + 4 * i, read_f32(rdram, fd::lit_burst_floats + 8 + 4 * i));
    write_u8(rdram, d + 0x3C, 3);
    write_u16(rdram, d + 0x3E, 25);
    write_u16(rdram, d + 0x40, 25);
    fn::lit_pair_burst_random(rdram, ctx, ptr(d), 0u, 255u, 1u);
}

// The residue time the reactions are handed is not read.
// contract: 3 words -> none
RECOMP_FUNC void step_splash_ring(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t foot = U32(ctx->r5) & 0xFF;
    if (load(rdram, c, chr::joints) == 0 || (foot != 1 && foot != 2)) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr pos = frame.at(0x18);
    fn::char_foot_floor(rdram, ctx, into(pos), ptr(c), nullptr, foot);
    const Vec3 p = read_vec3(rdram, pos);
    const uint32_t count = draw_u32(rdram, ctx) % 11 + 5;
    const float radius = draw_unit(rdram, ctx) * 11.0f;
    fn::ring_spawn_callback(rdram, ctx, p.x, p.y, p.z, radius, 0u, 255u, count, fd::splash_ring_callback, 0u, 0.0f, 0u,
                            255u);
}

RECOMP_FUNC void ring_cb_step_splash(uint8_t* rdram, recomp_context* ctx) {
    const float x = arg_float(rdram, ctx, 2), y = arg_float(rdram, ctx, 3), z = arg_float(rdram, ctx, 4);
    const uint32_t angle = arg_word(rdram, ctx, 8) & 0xFF;
    const uint32_t tag = arg_word(rdram, ctx, 14) & 0xFF;
    StackFrame frame(rdram, ctx, 0x98);
    const vaddr t = frame.at(0x20);
    zero(rdram, t, 0x70);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u16(rdram, t + 0x08, 0x0E03);
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(20 + (draw_u32(rdram, ctx) & 15)));
    const uint8_t colours[] = {0x40, 0x0B, 0x6A, 0xFF, 0xB0, 0xA0, 0x2A};
    for (uint32_t i = 0; i < 7; i++) write_u8(rdram, t + 0x14 + i, colours[i]);
    write_u8(rdram, t + 0x1B, static_cast<uint8_t>(100 + draw_u32(rdram, ctx) % 101));
    write_u8(rdram, t + 0x1C, 0xFF);
    write_u8(rdram, t + 0x1D, 0x29);
    write_u16(rdram, t + 0x1E, 20);
    write_u16(rdram, t + 0x20, 12);
    write_u16(rdram, t + 0x22, 27);
    write_f32(rdram, t + 0x24, read_f32(rdram, fd::splash_gravity));
    // Drawn once and stored twice, so both sizes stay equal, between 101 and 196.
    const float size = draw_unit(rdram, ctx) * 95.0f + 101.0f;
    write_f32(rdram, t + 0x28, size);
    write_f32(rdram, t + 0x2C, size);
    write_vec3(rdram, t + 0x30, {x, y, z});
    // The remainder is 0 to 10, so the pitch is -11 to -1 and never 0.
    const int32_t pitch = S32(draw_u32(rdram, ctx) % 11) - 11;
    const float speed = (draw_unit(rdram, ctx) * 396.0f + 202.0f) * read_f32(rdram, fd::splash_speed_scale);
    fn::dir_from_angles(rdram, ctx, angle, U32(pitch), speed, into(t + 0x48));
    write_f32(rdram, t + 0x54, 0.0f);
    // Two separate draws each switch one bit, so the word ends as 0x0E05, 0x0E45, 0x0E85 or
    // 0x0EC5.
    uint32_t motion = 0x0E05;
    if ((draw_u32(rdram, ctx) & 1) != 0) motion |= 0x40;
    if ((draw_u32(rdram, ctx) & 1) != 0) motion |= 0x80;
    write_u32(rdram, t + 0x58, motion);
    const uint8_t ends[] = {3, 3, 10, 0xFF};
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + 0x60 + i, ends[i]);
    const vaddr e = U32(fn::effect_from_template_std(rdram, ctx, ptr(t), 1u, 4u, tag, 1u));
    if (e != 0) write_f32(rdram, e + 0xA8, read_f32(rdram, fd::splash_tail));
    ctx->r2 = 1;
}

RECOMP_FUNC void splat_random_palette(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t sprite = U32(ctx->r4) & 0xFF;
    const vaddr contact = U32(ctx->r5);
    const float size = arg_float(rdram, ctx, 2);
    const uint32_t angle = U32(ctx->r7) & 0xFF;
    const vaddr pos = arg_word(rdram, ctx, 4);
    const uint32_t foot = arg_word(rdram, ctx, 5) & 0xFF;
    StackFrame frame(rdram, ctx, 0x48);
    const vaddr t = frame.at(0x18);
    zero(rdram, t, 0x28);
    write_u32(rdram, t + 0x00, 0x0006F701);
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(100 + draw_u32(rdram, ctx) % 61));
    write_u8(rdram, t + 0x06, static_cast<uint8_t>(sprite));
    write_u8(rdram, t + 0x10, static_cast<uint8_t>(128 + (draw_u32(rdram, ctx) & 0x7F)));
    for (uint32_t i = 0x11; i <= 0x15; i++) write_u8(rdram, t + i, 0xFF);
    write_u8(rdram, t + 0x17, 7);
    write_u32(rdram, t + 0x18, 0x003B0002);
    write_u32(rdram, t + 0x1C, read_u32(rdram, contact + contact_surface));
    write_u8(rdram, t + 0x20, 0xFF);
    write_u16(rdram, t + 0x22, 40);
    write_u16(rdram, t + 0x24, 6);
    const float s = (draw_unit(rdram, ctx) * 5.0f + 10.0f) * size;
    const Vec3 p = read_vec3(rdram, pos);
    // x and z come from the foot and the height from the contact, so the print lies on the floor
    // although the foot joint may be above it. The value after the angle is 1 only for foot 2,
    // which tells the two feet apart.
    fn::decal_on_surface(rdram, ctx, ptr(t), 0u, 0u, ptr(contact + contact_triangle), p.x, read_f32(rdram, contact), p.z, s, s,
                         angle, foot == 2 ? 1u : 0u, 3u, 1u, 0u, 0xFFu, 1u);
}

RECOMP_FUNC void debris_burst_wrap(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = U32(ctx->r4) & 0xFF;
    const vaddr pos = U32(ctx->r5);
    const uint32_t surface = U32(ctx->r6);
    const float s1 = arg_float(rdram, ctx, 3), s2 = arg_float(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x78);
    const vaddr angles = frame.at(0x18), d = frame.at(0x20);
    // The two blocks are adjacent, so one call clears both: 8 bytes at angles and 0x48 at d make
    // 0x50. Moving either offset means changing this size.
    zero(rdram, angles, 0x50);
    const int16_t angle_block[] = {0, 255, -25, 10};
    for (uint32_t i = 0; i < 4; i++) write_u16(rdram, angles + 2 * i, static_cast<uint16_t>(angle_block[i]));
    write_vec3(rdram, d, read_vec3(rdram, pos));
    // s1 scales the pair at +0x0C and s2 the pair at +0x1C; the calls in foot_print and
    // footstep_room_splash pass 1.0 for both, which leaves 2.5, 2.0, 3.0 and 3.5.
    write_f32(rdram, d + 0x0C, 2.5f * s1);
    write_f32(rdram, d + 0x10, 2.0f * s1);
    write_f32(rdram, d + 0x14, read_f32(rdram, fd::debris_chunk_floats));
    write_f32(rdram, d + 0x18, read_f32(rdram, fd::debris_chunk_floats + 4));
    write_f32(rdram, d + 0x1C, 3.0f * s2);
    write_f32(rdram, d + 0x20, 3.5f * s2);
    const int16_t ranges[] = {3, 3, 3, 1, 9, 15, 180, 75};
    for (uint32_t i = 0; i < 8; i++) write_u16(rdram, d + 0x24 + 2 * i, static_cast<uint16_t>(ranges[i]));
    write_u8(rdram, d + 0x34, static_cast<uint8_t>(kind));
    write_f32(rdram, d + 0x38, 0.0f);
    write_u16(rdram, d + 0x3C, 12);
    write_u16(rdram, d + 0x3E, 21);
    write_u32(rdram, d + 0x40, surface);
    fn::debris_burst_from_ranges(rdram, ctx, ptr(angles), ptr(d), nullptr, 0xFFu, 1u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_step_reactions, 0x15141A7C, 400),
    GAME_FUNC(func_15141C0C, 0x15141C0C, 0),
    GAME_FUNC(func_15141CC0, 0x15141CC0, 228),
    GAME_FUNC(char_step_residue_start, 0x15141DA4, 148),
    GAME_FUNC(char_step_residue_set, 0x15141E38, 320),
    GAME_FUNC(splat_random_palette, 0x15141F78, 384),
    GAME_FUNC(debris_burst_wrap, 0x15142180, 320),
    GAME_FUNC(char_foot_floor, 0x15146890, 224),
    GAME_FUNC(func_15146970, 0x15146970, 296),
    GAME_FUNC(footstep_lit_burst, 0x15146A98, 0),
    GAME_FUNC(footstep_print_plain, 0x15146BB8, 32),
    GAME_FUNC(step_footprint_alt, 0x15146BD8, 32),
    GAME_FUNC(step_footprint, 0x15146BF8, 360),
    GAME_FUNC(footstep_print_set10, 0x15146D60, 0),
    GAME_FUNC(footstep_room_splash, 0x15146E84, 0),
    GAME_FUNC(step_splash_ring, 0x15147040, 188),
    GAME_FUNC(ring_cb_step_splash, 0x151470FC, 540),
    GAME_FUNC(footstep_print_hook_a, 0x15147318, 0),
    GAME_FUNC(footstep_print_hook_b, 0x15147478, 0),
    GAME_FUNC(step_footprint_hooked, 0x151475D8, 360),
};
} // namespace

extern const FunctionTable footstep_functions = functions;

} // namespace game
