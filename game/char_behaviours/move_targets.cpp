// Targets and other characters of the move scripts.
#include "game/char_behaviours/move_targets.h"

#include <vector>

#include "game/char_behaviours/owned_characters.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_services.h"
#include "game/characters/visibility.h"
#include "game/kit.h"
#include "game/characters/attacks.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace move_targets;

namespace {

// Reaction timer value that choosable accepts alongside 0; any other value, such as 30, rules the
// character out. target_take_over stores the same 255 in its target.
constexpr uint8_t immune = 255;
constexpr uint8_t owner_hold_flag = 0x04;
constexpr uint8_t owner_extra_flag = 0x40;
constexpr uint32_t no_source = 0xFFFFFFFF;
// The times sit at offsets 8 and 0xC, four bytes each, so a state must have 0x10 readable bytes
// before either is touched.
constexpr uint32_t anim_times = 0x10;  // an AnimState up to its two times
// Shares its record byte with cr::awareness, so saving a target here overwrites whatever that
// field held.
constexpr RecordField<uint8_t> picked_slot = cr::awareness;
constexpr RecordField<uint8_t> move_request = cr::pending_key;
constexpr RecordField<uint32_t> counter_2ec = cr::type_word;
constexpr RecordField<uint8_t> move_param_236 = cr::attack_reach;
constexpr RecordField<uint8_t> move_param_22a = cr::attack_height;

// The convention for another character: it loads the move at its next update.
void start_move_later(uint8_t* rdram, vaddr k, uint8_t key) {
    // A zero script pointer together with a key forms the request, so both stores belong together.
    // Nothing runs here, unlike start_move_now, which move_op_child_command uses.
    store(rdram, k, cr::move_script, 0);
    store(rdram, k, chr::move_key, key);
}

// Decides whether a record may become a target: it needs a class, some health and a reaction timer
// of 0 or 255. With owned_too false, a character that has an owner is also refused.
bool choosable(uint8_t* rdram, vaddr r, bool owned_too) {
    const uint8_t reaction = load(rdram, r, chr::reaction_timer);
    return load(rdram, r, chr::class_word) != 0 && load(rdram, r, chr::health) != 0 &&
           (reaction == 0 || reaction == immune) && (owned_too || load(rdram, r, chr::owner_slot) == 0);
}

// Takes the first entry of the current character's route, but measures from the character in slot
// s, which may be a different one. Without a route entry the result is 0, which a caller cannot
// tell from a real yaw of 0.
uint16_t route_base_yaw(uint8_t* rdram, recomp_context* ctx, uint32_t s) {
    const vaddr base = route_entry(rdram, current(rdram), 0);
    if (base == 0) return 0;
    const vaddr k = character_of_slot(s);
    const Vec3 b = route_position(rdram, base);
    // The x difference is base minus character while z is character minus base. From (0, 0) to a
    // base at (10, 20) the arguments are 10 and -20; swapping one alone would mirror the yaw.
    return yaw_from_delta(rdram, ctx, b.x - load(rdram, k, cr::pos[0]), load(rdram, k, cr::pos[2]) - b.z);
}

// A counter of the subject stepped by op3.
void step_counter(uint8_t* rdram, vaddr k, uint32_t offset) {
    const uint32_t v = read_u32(rdram, k + offset);
    const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
    // The 16-bit step is sign-extended before it becomes unsigned, so a negative step still works
    // through wrap-around: 0xFFFF becomes 0xFFFFFFFF, and adding that lowers the counter by 1.
    const uint32_t frame_step = static_cast<uint32_t>(static_cast<int16_t>(read_u16(rdram, behaviour_frame::char_frame_step)));
    uint32_t out = v;
    // Operand 3 selects set, count by one, count by frame ticks or count by the character's frame
    // step. The arithmetic is unsigned and has no floor, so 0 less 1 gives 0xFFFFFFFF.
    switch (op(rdram, 3)) {
    case 0: out = op(rdram, 0); break;
    case 1: out = v - 1; break;
    case 2: out = v + ticks; break;
    case 3: out = v + 1; break;
    case 4: out = v - ticks; break;
    case 5: out = v - frame_step; break;
    case 6: out = v + frame_step; break;
    // An unknown mode leaves before the write, so the counter keeps its value.
    default: return;
    }
    write_u32(rdram, k + offset, out);
}

} // namespace

// Takes the slot in r4 and returns the yaw in r2. A slot past the records gives 0 without reading
// any record.
RECOMP_FUNC void route_base_yaw_from(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t s = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x18);
    ctx->r2 = s < character_data::slot_count ? route_base_yaw(rdram, ctx, s) : 0;
}

// Operand 0 is a type and operand 1 a class; either may match. With operand 3 zero the lowest
// matching slot wins at once, otherwise the whole range is scanned for the nearest match.
RECOMP_FUNC void move_op_choose_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const bool nearest = op(rdram, 3) != 0, owned_too = op(rdram, 2) != 0;
    // The starting distance also acts as the search radius: in nearest mode a match at or beyond
    // it is never stored.
    float best = read_f32(rdram, choose_start_distance);
    // Cleared before the search, so a search without a match leaves 0 rather than the previous
    // target.
    store(rdram, c, cr::target_slot, 0);
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr r = character_of_slot(s);
        if (!choosable(rdram, r, owned_too)) continue;
        // A type match counts even when the character is busy; a class match counts only when it
        // is not.
        const bool candidate = load(rdram, r, cr::type) == op(rdram, 0) ||
                               (load(rdram, r, chr::class_word) == op(rdram, 1) && load(rdram, r, chr::busy) == 0);
        if (!candidate) continue;
        if (!nearest) {
            store(rdram, c, cr::target_slot, static_cast<uint8_t>(s));
            return;
        }
        const float d = distance(rdram, ctx, c, r);
        // The strict comparison keeps the lower slot when two candidates are equally far away.
        if (d < best) {
            best = d;
            store(rdram, c, cr::target_slot, static_cast<uint8_t>(s));
        }
    }
}

RECOMP_FUNC void move_op_target_by_id(uint8_t* rdram, recomp_context* ctx) {
    const int32_t s = slot_by_id(rdram, ctx, op(rdram, 0));
    // A failed lookup gives a negative slot, which is stored as 0, the same value choose_target
    // leaves when it finds nothing.
    store(rdram, current(rdram), cr::target_slot, static_cast<uint8_t>(s < 0 ? 0 : s));
}

// Gathers the matching slots first, then draws one, so each match has a place in the draw. Health,
// reaction timer and owner are not tested here, unlike in choosable.
RECOMP_FUNC void move_op_target_random_of_type(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    std::vector<uint8_t> slots;
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr r = character_of_slot(s);
        if (load(rdram, r, chr::class_word) != 0 && load(rdram, r, cr::type) == op(rdram, 0)) {
            slots.push_back(static_cast<uint8_t>(s));
        }
    }
    // Leaves before the save below, so without a match both the target and the saved slot stay as
    // they were.
    if (slots.empty()) return;
    // The old target must be saved before it is replaced. There is room for one: a second draw
    // before a restore saves the first draw's result and loses the original.
    store(rdram, c, picked_slot, load(rdram, c, cr::target_slot));
    // With slots 4, 9 and 12 gathered and a random value of 7, 7 % 3 is 1 and slot 9 becomes the
    // target.
    store(rdram, c, cr::target_slot, slots[fn::rand_u32(rdram, ctx) % slots.size()]);
}

RECOMP_FUNC void move_op_target_restore(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // The saved slot is not cleared, so restoring twice gives the same target.
    store(rdram, c, cr::target_slot, load(rdram, c, picked_slot));
}

// Operand 1 is the type to find and operand 0 the move key, the reverse of the order in
// move_op_start_move_of_id.
RECOMP_FUNC void move_op_start_move_of_type(uint8_t* rdram, recomp_context* ctx) {
    const vaddr k = U32(fn::char_find_by_type(rdram, ctx, uint32_t{op(rdram, 1)}));
    if (k != 0) start_move_later(rdram, k, op(rdram, 0));
}

RECOMP_FUNC void move_op_start_move_of_picked(uint8_t* rdram, recomp_context*) {
    const uint8_t picked = load(rdram, current(rdram), picked_slot);
    // The zero test uses the whole byte, but the slot uses only the low seven bits: 0x85 means
    // slot 5, 0x80 means slot 0, and plain 0 means nobody.
    if (picked != 0) start_move_later(rdram, character_of_slot(picked & 0x7Fu), op(rdram, 0));
}

RECOMP_FUNC void move_op_start_move_of_id(uint8_t* rdram, recomp_context* ctx) {
    const int32_t s = slot_by_id(rdram, ctx, op(rdram, 0));
    if (s < 0) return;
    const vaddr k = character_of_slot(static_cast<uint32_t>(s));
    // Also clears the pending key, which the by-type and picked variants leave alone, so an older
    // key does not remain there beside the new one.
    store(rdram, k, move_request, 0);
    start_move_later(rdram, k, op(rdram, 1));
}

RECOMP_FUNC void move_op_child_command(uint8_t* rdram, recomp_context* ctx) {
    // Index 0 asks for the first owned record in slot order; char_nth_child does not check that
    // its class is set.
    const vaddr k = U32(fn::char_nth_child(rdram, ctx, ptr(current(rdram)), 0u));
    if (k == 0) return;
    const uint8_t key = op(rdram, 1);
    switch (op(rdram, 0)) {
    case 0: {
        // The child stands in as the current character for the fade; the braces of this case limit
        // how long that lasts.
        AsCurrent as(rdram, k);
        fn::char_fade(rdram, ctx, into(k), 1u, uint32_t{key}, 0u, 0u);
        break;
    }
    case 1:
        // Commands 1 and 2 both start the move at once, but only command 1 records the key in the
        // child first.
        store(rdram, k, chr::move_key, key);
        start_move_now(rdram, ctx, k, key);
        break;
    case 2: start_move_now(rdram, ctx, k, key); break;
    default: break;
    }
}

// Operand 1 picks the subject: 0 and 1 mean the current character, larger values an id plus 2, so
// 5 means id 3. Cases 1 to 7 act on that subject, while 8 to 11 write to the current character. An
// id that is not found ends the op for every case.
RECOMP_FUNC void func_15079B30(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    vaddr k = c;
    if (op(rdram, 1) >= 2) {
        const int32_t s = slot_by_id(rdram, ctx, static_cast<uint8_t>(op(rdram, 1) - 2));
        if (s < 0) return;
        k = character_of_slot(static_cast<uint32_t>(s));
    }
    switch (op(rdram, 2)) {
    case 1: step_counter(rdram, k, chr::held_value.offset); break;
    case 2: step_counter(rdram, k, chr::aux_word.offset); break;
    case 3: step_counter(rdram, k, counter_2ec.offset); break;
    case 4:
    case 5:
        // A move whose key is already set is not started again, so repeating this op does not
        // reset it.
        if (op(rdram, 0) == load(rdram, k, chr::move_key)) break;
        store(rdram, k, chr::move_key, op(rdram, 0));
        start_move_now(rdram, ctx, k, op(rdram, 0));
        break;
    case 6: store(rdram, k, chr::height_offset, static_cast<float>(op(rdram, 0))); break;
    case 7: store(rdram, k, chr::angle_x, 0.0f); break;
    case 8: {
        const uint16_t y1 = static_cast<uint16_t>(fn::route_base_yaw_from(rdram, ctx, uint32_t{load(rdram, c, cr::target_slot)}));
        const uint16_t y2 = static_cast<uint16_t>(fn::route_base_yaw_from(rdram, ctx, slot(rdram)));
        // Bit 15 of the 16-bit difference gives the shorter turning direction, also across the
        // wrap. From 0x1000 to 0x0800 it is 0xF800, so the step is written; from 0xF000 to 0x1000
        // it is 0x2000, so it is not. Operand 0 is signed: 255 stores -1.
        if (((y2 - y1) & 0x8000) != 0) store(rdram, c, cr::path_step, static_cast<int8_t>(op(rdram, 0)));
        break;
    }
    // Operand 3 is the high byte: 1 and 0x94 give 0x194, animation 404.
    case 9: store(rdram, c, chr::step_anim, static_cast<uint16_t>(op(rdram, 3) * 256 + op(rdram, 0))); break;
    case 10:
        // Operand 0 is a signed change to the sight reach: a reach of 40 with 0xF6 gives 30. The
        // sum is cut to eight bits.
        store(rdram, c, move_param_236,
              static_cast<uint8_t>(load(rdram, c, cr::sight_reach) + static_cast<int8_t>(op(rdram, 0))));
        break;
    case 11: store(rdram, c, move_param_22a, op(rdram, 0)); break;
    default: break;  // no counter to step
    }
}

RECOMP_FUNC void move_op_sync_target_anim(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const vaddr own = load(rdram, c, cr::anim_state), theirs = load(rdram, target_record(rdram, c), cr::anim_state);
    // Both states are checked before the first write, so the pair of times is copied whole or not
    // at all.
    if (!in_ram(own, anim_times) || !in_ram(theirs, anim_times)) return;
    write_u32(rdram, own + 8, read_u32(rdram, theirs + 8));
    write_u32(rdram, own + 0xC, read_u32(rdram, theirs + 0xC));
}

// Works out the vertical speed for a jump that covers the flat distance at the character's own
// speed. It reduces to gravity * time + height difference / time.
RECOMP_FUNC void move_op_leap_to_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram), t = target_record(rdram, c);
    const float d = distance_xz(rdram, ctx, c, t);
    const float speed = load(rdram, c, cr::speed);
    store(rdram, c, chr::step_speed, speed);
    // The step speed is already stored by now, so this exit skips only the vertical speed and
    // avoids a division by zero.
    if (d == 0.0f || speed == 0.0f) return;  // no flight time to work out
    const float time = d / speed;
    const float twice = 2.0f * time;
    const float rise = (load(rdram, t, cr::pos[1]) - load(rdram, c, cr::pos[1])) / twice;
    // For distance 100, speed 10, gravity 2 and a target 40 higher, time is 10, twice is 20 and
    // rise is 2, giving 20 + 4 = 24.
    store(rdram, c, chr::vel_y, load(rdram, c, cr::gravity) * twice * 0.5f + rise * 2.0f);
}

RECOMP_FUNC void move_op_set_owner(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (op(rdram, 0) == 0) {
        // Giving up the owner clears only the slot; the joint and the flags keep their values.
        store(rdram, c, chr::owner_slot, 0);
        return;
    }
    const vaddr k = U32(fn::char_lookup(rdram, ctx, uint32_t{op(rdram, 0)}));
    if (k == 0) return;
    uint8_t flags = load(rdram, c, chr::misc_flags);
    // Operand 2 works in reverse: zero sets the hold flag. Both flags are added to the existing
    // bits and never cleared here, whereas take_over replaces the whole byte.
    if (op(rdram, 2) == 0) flags |= owner_hold_flag;
    if (op(rdram, 3) != 0) flags |= owner_extra_flag;
    store(rdram, c, chr::misc_flags, flags);
    // Stored as slot + 1 because 0 means no owner; an owner in slot 3 is stored as 4.
    store(rdram, c, chr::owner_slot, static_cast<uint8_t>(slot_of_character(k) + 1));
    store(rdram, c, chr::owner_joint, uint32_t{op(rdram, 1)});
}

RECOMP_FUNC void move_op_entity_hit_repeat(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    // launch_lift serves here as an index into the level entities, while
    // player_launch_from_current reads it as a switch.
    const vaddr e = read_u32(rdram, level_entities) + level_entity::size * load(rdram, c, chr::launch_lift);
    // This exit comes before the script is moved back, so without an entity the script simply goes
    // on.
    if (!in_ram(e, level_entity::size)) return;  // no level entity to be hit from
    const float ex = static_cast<int16_t>(read_u16(rdram, e)), ez = static_cast<int16_t>(read_u16(rdram, e + 4));
    uint16_t yaw = yaw_from_delta(rdram, ctx, load(rdram, c, cr::pos[0]) - ex, ez - load(rdram, c, cr::pos[2]));
    // Yaw 0 is moved to 1, so the hit call never receives 0 as its direction.
    if (yaw == 0) yaw = 1;
    StackFrame frame(rdram, ctx, 0x18);
    fn::char_hit_from_object(rdram, ctx, into(c), uint32_t{op(rdram, 0)}, uint32_t{yaw}, no_source);
    // Moves the script back by one instruction so that this op comes up again, with the move timer
    // set to 1 in between.
    store(rdram, c, cr::move_script, load(rdram, c, cr::move_script) - behaviour_frame::instruction_size);
    store(rdram, c, cr::move_timer, 1);
}

namespace {
const GameFunction functions[] = {
    GAME_MOVE_TARGETS(GAME_MOVE_OP_ROW)
    GAME_FUNC(route_base_yaw_from, 0x15079A98, 0),
};
} // namespace

// A const object at namespace scope is local to its file by default; extern makes the table
// visible to the code that registers it.
extern const FunctionTable move_target_functions = functions;

} // namespace game
