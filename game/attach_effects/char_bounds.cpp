/*
 * Reports a character's radius, height and centre, and runs tracker objects that follow a
 * character and measure its movement. A tracker is created from a caller's block, takes a new
 * position on each update, and ends when its timer runs out or its character is gone. Other code
 * reaches the measured movement through the character's attachment list, by way of
 * char_find_attachment_kind22. Creation and the reset walk leave the tracker's frame fields in the
 * same starting state.
 */
#include "game/attach_effects/char_bounds.h"

#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/external_routines.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace cr = character_record;
namespace mt = char_motion_tracker;

RefusalLog bad_character_log("motion tracker: its character lies outside RAM; tracker ended");
RefusalLog bad_list_log("motion tracker list: a link leaves RAM or goes round a loop; walk stopped");

// Names which three character fields to read, so that one routine can serve both sets of bounds.
struct SizeSet {
    RecordField<int16_t> radius, height, centre;
};

// Takes the character in r4 and guest addresses for centre, radius and height in r5 to r7.
void bounds(uint8_t* rdram, recomp_context* ctx, const SizeSet& set) {
    const vaddr character = U32(ctx->r4);
    const vaddr centre = U32(ctx->r5);
    const vaddr radius = U32(ctx->r6);
    const vaddr height = U32(ctx->r7);
    float x = load(rdram, character, cr::pos[0]);
    float y = load(rdram, character, cr::pos[1]);
    float z = load(rdram, character, cr::pos[2]);
    // Types from first_unsized_type up skip the size fields: they get radius and height 1 and a
    // centre at the bare position. For the others the centre is raised, so y = 100 with an offset
    // of 40 gives 140.
    if (load(rdram, character, cr::type) < char_bounds_data::first_unsized_type) {
        write_f32(rdram, radius, static_cast<float>(load(rdram, character, set.radius)));
        write_f32(rdram, height, static_cast<float>(load(rdram, character, set.height)));
        y = y + static_cast<float>(load(rdram, character, set.centre));
    } else {
        write_f32(rdram, radius, 1.0f);
        write_f32(rdram, height, 1.0f);
    }
    write_f32(rdram, centre, x);
    write_f32(rdram, centre + 4, y);
    write_f32(rdram, centre + 8, z);
}

void copy_position(uint8_t* rdram, vaddr character, vaddr to) {
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, to + 4 * i, load(rdram, character, cr::pos[i]));
}

// Whether the tracked character still holds the slot the tracker was made for.
bool still_tracked(uint8_t* rdram, vaddr tracker) {
    const vaddr character = load(rdram, tracker, mt::character);
    // The pointer is checked before anything is read through it; a bad one counts as a lost
    // character.
    if (!in_ram(character, cr::size)) {
        bad_character_log.report();
        return false;
    }
    // A zero class word marks an empty slot. The id comparison catches a slot that has since been
    // given to a different character.
    return load(rdram, character, cr::class_word) != 0 &&
           load(rdram, character, cr::id) == load(rdram, tracker, mt::character_id);
}

// Shared ending for destroy and free, which differ in the finishing routine passed in. The
// attachment is removed first, while the tracker's character field can still be read.
void tracker_end(uint8_t* rdram, recomp_context* ctx, const auto& finish) {
    const vaddr tracker = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::char_attachment_remove(rdram, ctx, tracker, into(load(rdram, tracker, mt::character)));
    finish(rdram, ctx, into(tracker));
}

// Out word of the kind search.
constexpr RecordField<uint32_t> found_node{0x18};

} // namespace

RECOMP_FUNC void char_bounds_b(uint8_t* rdram, recomp_context* ctx) {
    bounds(rdram, ctx, {cr::bounds_b_radius, cr::bounds_b_height, cr::bounds_b_centre});
}

RECOMP_FUNC void char_bounds(uint8_t* rdram, recomp_context* ctx) {
    bounds(rdram, ctx, {cr::bounds_radius, cr::bounds_height, cr::bounds_centre});
}

// Returns the new tracker in r2, or 0 when the block names no character, the character lies
// outside RAM or the object cannot be created.
RECOMP_FUNC void class50_tracker_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr block = U32(ctx->r4);
    const uint32_t extra = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF;
    const uint32_t group = U32(ctx->r7);
    ctx->r2 = 0;
    const vaddr character = read_u32(rdram, block);
    if (character == 0) return;
    if (!in_ram(character, cr::size)) {
        bad_character_log.report();
        return;
    }
    StackFrame frame(rdram, ctx, 32);
    // The extra bytes requested by the caller follow the tracker's own mt::size bytes.
    const vaddr tracker = U32(
        fn::object_create(rdram, ctx, mt::object_class, group, mt::size + extra, 1u, tag, 1u));
    if (tracker == 0) {
        ctx->r2 = 0;
        return;
    }
    // Clearing starts at the payload, so the list links that object_create has set up in front of
    // it survive.
    for (uint32_t i = listed_object::payload; i < mt::size + extra; i++) write_u8(rdram, tracker + i, 0);
    // The caller's block lands on the fields from character onward. It must follow the clearing,
    // which would wipe it.
    for (uint32_t i = 0; i < mt::block_size; i++) {
        write_u8(rdram, tracker + mt::character + i, read_u8(rdram, block + i));
    }
    // Both positions start equal, so the tracker does not begin with a false jump from the origin.
    copy_position(rdram, character, tracker + mt::current);
    copy_position(rdram, character, tracker + mt::previous);
    for (uint32_t i = 0; i < 3; i++) store(rdram, tracker, mt::displacement[i], 0.0f);
    store(rdram, tracker, mt::frame_word, 0u);
    store(rdram, tracker, mt::frame_index, -1);
    store(rdram, tracker, mt::enable, 1u);
    store(rdram, tracker, mt::word_14, 0u);
    ctx->r2 = reg_of(tracker);
}

RECOMP_FUNC void class50_tracker_destroy(uint8_t* rdram, recomp_context* ctx) {
    tracker_end(rdram, ctx, fn::object_retire);
}

RECOMP_FUNC void class50_tracker_free(uint8_t* rdram, recomp_context* ctx) {
    tracker_end(rdram, ctx, fn::object_unlink_free);
}

RECOMP_FUNC void class50_tracker_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tracker = U32(ctx->r4);
    bool ended = false;
    // A tracker without the timed flag skips the countdown and lives as long as its character.
    // With 3 left and 2 ticks a frame, the timer goes to 1, then to -1, and ends there; exactly 0
    // still survives.
    if (load(rdram, tracker, mt::flags) & mt::timed) {
        const int32_t left =
            low32(int64_t{load(rdram, tracker, mt::timer)} - read_s32(rdram, attach_at::frame_ticks));
        store(rdram, tracker, mt::timer, left);
        ended = left < 0;
    }
    if (ended || !still_tracked(rdram, tracker)) {
        StackFrame frame(rdram, ctx, 24);
        fn::object_destroy(rdram, ctx, into(tracker));
        return;
    }
    const vaddr character = load(rdram, tracker, mt::character);
    const float per_second = read_f32(rdram, attach_at::frame_time_inv);
    for (uint32_t i = 0; i < 3; i++) {
        // The old current position is saved before the new one replaces it.
        const float previous = load(rdram, tracker, mt::current[i]);
        const float current = load(rdram, character, cr::pos[i]);
        store(rdram, tracker, mt::previous[i], previous);
        store(rdram, tracker, mt::current[i], current);
        // The difference is previous minus current, so it points against the motion: moving from
        // 10 to 12 at 30 frames a second stores -60.
        store(rdram, tracker, mt::displacement[i], (previous - current) * per_second);
    }
}

RECOMP_FUNC void class50_tracker_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tracker = U32(ctx->r4);
    const vaddr data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    StackFrame frame(rdram, ctx, 32);
    // Passes the addresses of the character and id fields, not their values, so the helper works
    // on the tracker's own copies.
    fn::object_message_owner_helper(rdram, ctx, ptr(data), message, into(tracker + mt::character),
                                    into(tracker + mt::character_id), into(tracker));
}

// On success, writes the address of the tracker's displacement to out and returns 1. That address
// is no copy: it follows later updates and must not be kept beyond the tracker's life. On 0, out
// is left unwritten.
RECOMP_FUNC void char_find_attachment_kind22(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const vaddr out = U32(ctx->r5);
    ctx->r2 = 0;
    if (character == 0) return;
    StackFrame frame(rdram, ctx, 32);
    if (fn::char_attachment_find_kind(rdram, ctx, ptr(load(rdram, character, cr::effect_list)), mt::attachment_kind,
                                      into(frame.at(found_node))) == 0) {
        // Set again because the search call may have changed r2 since the first assignment.
        ctx->r2 = 0;
        return;
    }
    const vaddr tracker = load(rdram, frame.get(rdram, found_node), char_attachment_node::owner);
    write_u32(rdram, out, tracker + mt::displacement);
    ctx->r2 = 1;
}

// Gives a guest address in both cases, so a caller can read a vector without testing whether a
// tracker exists.
vaddr char_attachment_drift(uint8_t* rdram, recomp_context* ctx, vaddr character, vaddr fallback) {
    StackFrame frame(rdram, ctx, 0x18);
    const vaddr out = frame.at(0x10);
    return fn::char_find_attachment_kind22(rdram, ctx, ptr(character), into(out)) != 0 ? read_u32(rdram, out) : fallback;
}

RECOMP_FUNC void class50_trackers_reset(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    // No more trackers than this fit in RAM, so a longer walk must be going round a loop.
    constexpr uint32_t most = (ram_end - ram_start) / mt::size;
    for (uint32_t group = 0; group < object_data::group_count; group++) {
        uint32_t steps = 0;
        for (vaddr t = read_u32(rdram, object_list_head(group, mt::object_class)); t != 0;
             t = load(rdram, t, listed_object::next)) {
            // The link is checked before the tracker behind it is touched. A bad list ends the
            // walk for this group, and the next group is still reset.
            if (!in_ram(t, mt::size) || ++steps > most) {
                bad_list_log.report();
                break;
            }
            store(rdram, t, mt::frame_word, 0u);
            store(rdram, t, mt::frame_index, -1);
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(class50_tracker_create, 0x1515BE50, 256),
    GAME_FUNC(class50_tracker_destroy, 0x1515BF50, 44),
    GAME_FUNC(class50_tracker_free, 0x1515BF7C, 44),
    GAME_FUNC(class50_tracker_update, 0x1515BFA8, 272),
    GAME_FUNC(class50_tracker_message, 0x1515C0B8, 64),
    GAME_FUNC(char_find_attachment_kind22, 0x1515C0F8, 96),
    GAME_FUNC(class50_trackers_reset, 0x1515C158, 72),
    GAME_FUNC(char_bounds_b, 0x1515C1A0, 164),
    GAME_FUNC(char_bounds, 0x1515C244, 172),
};
} // namespace

extern const FunctionTable char_bounds_functions = functions;

} // namespace game
