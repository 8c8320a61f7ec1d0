// A standing player's idle actions and the per-frame idle timers.
#include <algorithm>
#include <vector>

#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/idle_actions.h"
#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/attach_effects/water_watch.h"
#include "game/audio/character_sounds.h"
#include "game/audio/music_handlers.h"
#include "game/audio/music_tracks.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/looks.h"
#include "game/emitters/drip_emitters.h"
#include "game/gfx/leaf_maths.h"
#include "game/scripting/entity_volumes.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace cf = character_frame;
using namespace idle_data;

using List = std::vector<uint8_t>;

// This is the address of the room number, not the number itself; it is read afresh on each use.
constexpr vaddr current_room = 0x800BE9F0;

vaddr current(uint8_t* rdram) { return read_u32(rdram, character_data::current_character); }

// Adds the set whole or not at all. The comparison keeps the list at list_capacity - 1 entries at
// most, the same limit idle_list_add and read_list keep.
void add_set(uint8_t* rdram, List& list, uint32_t set) {
    const uint32_t length = read_u8(rdram, set_lengths + set);
    if (list.size() + length >= list_capacity) return;
    const vaddr bytes = read_u32(rdram, candidate_sets + 4 * set);
    for (uint32_t i = 0; i < length; i++) list.push_back(read_u8(rdram, bytes + i));
}

List read_list(uint8_t* rdram, vaddr at, uint32_t count) {
    List list(std::min(count, list_capacity - 1));
    for (uint32_t i = 0; i < list.size(); i++) list[i] = read_u8(rdram, at + i);
    return list;
}

// Fresh candidates in list order; without any, the older half of the
// history entries among the candidates, oldest first.
bool filter(uint8_t* rdram, const List& candidates, vaddr history, List& out) {
    // Newest first, as byte_history_push leaves it. Zero marks an unused or forgotten place, so a
    // candidate 0 counts as recent while the history has such a place.
    const List h = read_list(rdram, history, 5);
    const auto has = [](const List& l, uint8_t v) { return std::find(l.begin(), l.end(), v) != l.end(); };
    out.clear();
    for (uint8_t c : candidates) {
        // Also drops repeats, so a candidate that appears in two sets is not twice as likely.
        if (!has(out, c) && !has(h, c)) out.push_back(c);
    }
    if (!out.empty()) return false;
    List matches;
    // Walking the history instead of the candidates keeps the matches in order of age, newest
    // first. Zeros are skipped since they stand for no action.
    for (uint8_t v : h) {
        if (v != 0 && has(candidates, v)) matches.push_back(v);
    }
    // The result is never empty: a lone 0, no action, stands in, so a caller may read the first
    // entry without a test.
    if (matches.empty()) {
        out.push_back(0);
        return false;
    }
    // With history 5,4,3,2,1 and candidates 1 to 4 the matches are 4,3,2,1, and the oldest two, 1
    // and 2, come out. The minimum of 1 keeps a single match, whose half would round down to 0.
    const size_t n = std::max<size_t>(1, matches.size() / 2);
    for (size_t i = 0; i < n; i++) out.push_back(matches[matches.size() - 1 - i]);
    // True tells the caller that the choice is still in the history and should be forgotten before
    // it is pushed again.
    return true;
}

void forget(uint8_t* rdram, vaddr history, uint8_t action) {
    // Searches from the oldest entry and clears just one. The place becomes 0 and the others do
    // not close up, so their ages are unchanged.
    for (int32_t i = 4; i >= 0; i--) {
        if (read_u8(rdram, history + static_cast<uint32_t>(i)) == action) {
            write_u8(rdram, history + static_cast<uint32_t>(i), 0);
            return;
        }
    }
}

uint32_t wait_time(uint8_t* rdram, recomp_context* ctx, uint32_t phase) {
    // Waits are in ticks: 180 to 239 in phase 0, 60 to 119 in phase 1 and 0 to 29 after that. Room
    // 49 has no wait, but only once phase 0 is over, because the phase is tested first.
    if (phase == 0) return 180 + fn::rand_u32(rdram, ctx) % 60;
    if (read_s32(rdram, current_room) == 49) return 0;
    if (phase == 1) return 60 + fn::rand_u32(rdram, ctx) % 60;
    return fn::rand_u32(rdram, ctx) % 30;
}

void phase_update(uint8_t* rdram, recomp_context* ctx, vaddr state) {
    const uint8_t phase = load(rdram, state, ps::idle_phase), count = load(rdram, state, ps::idle_phase_count);
    uint8_t next = phase;
    // Phase 0 leads to 1 at once, 1 to 2 after three choices, and 2 back to 1 after 8 to 11. That
    // last limit is drawn again on each call in phase 2, so a count of 8 may pass or not, while 11
    // passes for certain.
    if (phase == 0) next = 1;
    else if (phase == 1 && count >= 3) next = 2;
    else if (phase == 2 && count >= 8 + (fn::rand_u32(rdram, ctx) & 3)) next = 1;
    // The count restarts with each phase, because the limits above apply to choices made within
    // one phase.
    if (next != phase) {
        store(rdram, state, ps::idle_phase, next);
        store(rdram, state, ps::idle_phase_count, 0);
    }
}

bool in_room_list(int32_t room) {
    for (int32_t r : {14, 16, 27, 28, 30, 35, 38, 40, 47, 54, 58}) {
        if (r == room) return true;
    }
    return false;
}

// The set a player's state or room chooses; -1 none.
int32_t state_set(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr state) {
    const uint8_t weapon = load(rdram, state, ps::action_kind);
    const int32_t room = read_s32(rdram, current_room);
    const uint8_t requests = read_u8(rdram, idle_requests);
    // The first match wins, so this flag outranks the held kind, and the held kind outranks the
    // attachment and the room.
    if (load(rdram, c, cr::idle_flags) & 0x200) return 2;
    if (weapon == 9) return 5;
    if (weapon == 35) return 9;
    if (weapon == 22) return 10;
    if (fn::char_find_attachment(rdram, ctx, ptr(c), 23u, 0u) != 0) return 6;
    // Room 49 only reads the requests; they stay pending, as they do at every return above the
    // clearing below.
    if (room == 49) return (requests & 4) ? 8 : 7;
    if (load(rdram, c, cr::type) == 150 || in_room_list(room)) return 2;
    // All request bits are dropped together, but the copy read at the top still decides whether
    // set 4 is used.
    if (requests != 0) write_u8(rdram, idle_requests, 0);
    return (requests & 1) ? 4 : -1;
}

uint8_t step_of(uint8_t* rdram, vaddr state) {
    const uint8_t action = load(rdram, state, ps::hit_sequence_kind);
    // Zero stands both for no action running and for an action without a step list.
    if (action == 0) return 0;
    const vaddr list = read_u32(rdram, step_lists + 4 * action);
    return list != 0 ? read_u8(rdram, list + load(rdram, state, ps::hit_sequence_step)) : 0;
}

void announce(uint8_t* rdram, recomp_context* ctx, vaddr c) { fn::char_event13_announce(rdram, ctx, ptr(c)); }

} // namespace

// Builds a candidate list from the first source that applies, lets the filter drop recent actions,
// picks one at random and records it. func_1507F640 then plays the action stored in
// hit_sequence_kind.
RECOMP_FUNC void player_idle_choose(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr state = load(rdram, c, cr::player_state);
    if (state == 0) return;
    // The candidates with their count, the filter's choice and its count.
    StackFrame frame(rdram, ctx, 2 * list_capacity + 8);
    // The helpers take addresses in rdram, so the lists live in the stack frame: candidates, then
    // the kept ones, then the two counts.
    const vaddr candidates = frame.at(0), kept = frame.at(list_capacity), kept_count = frame.at(2 * list_capacity);
    const vaddr candidate_count = frame.at(2 * list_capacity + 4);
    // idle_list_add reads the count before it writes, so it has to start at 0.
    write_u32(rdram, candidate_count, 0);
    const auto add = [&](uint8_t v) { fn::idle_list_add(rdram, ctx, into(candidates), into(candidate_count), uint32_t{v}); };
    const auto add_set = [&](uint32_t set) {
        fn::idle_list_add_set(rdram, ctx, into(candidates), into(candidate_count), set);
    };
    const uint16_t idle_time = load(rdram, state, ps::reaction_ticks);
    const uint8_t requests = read_u8(rdram, idle_requests);
    if (load(rdram, c, cr::forced_idle_count) != 0) {
        // A forced action still passes the filter but survives it: as the sole candidate it is
        // either fresh or comes back as the only match. A number above 32 adds nothing, and the
        // filter then yields 0.
        if (const uint8_t forced = load(rdram, c, cr::forced_idle); forced <= 32) add(forced);
    } else if (requests & 2) {
        add(3);
        // A one-shot request; the whole byte is cleared, so other pending bits go with it.
        write_u8(rdram, idle_requests, 0);
    } else if (load(rdram, state, ps::special_wait) != 0 && load(rdram, state, ps::action_kind) == 0) {
        // Action 11 is chosen up to 120 ticks and 12 from 121 on. The latter ends the wait, so
        // player_state_tick finds special_wait at 0 and does not announce a second time.
        if (idle_time < 121) {
            add(11);
        } else {
            add(12);
            store(rdram, state, ps::special_wait, int16_t{0});
            store(rdram, state, ps::reaction_ticks, 0);
            store(rdram, state, ps::idle_phase, 0);
            announce(rdram, ctx, c);
        }
    } else if (load(rdram, c, cr::life) < 2 ||
               fn::char_water_state_match(rdram, ctx, ptr(c), 0u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu) != 0 ||
               idle_time < fn::player_idle_wait_time(rdram, ctx, load(rdram, state, ps::idle_phase))) {
        // Choosing 0 means no action, yet it still goes through the bookkeeping below: it raises
        // the phase count and pushes a 0 that ages the history.
        add(0);
    } else {
        // Must come before the tests below, which read the phase and its count as this call leaves
        // them.
        fn::player_idle_phase_update(rdram, ctx);
        // A set chosen by state or room replaces the phase's own sets instead of adding to them.
        if (const int32_t set = state_set(rdram, ctx, c, state); set >= 0) {
            add_set(static_cast<uint32_t>(set));
        } else if (load(rdram, state, ps::idle_phase) == 1) {
            add_set(0);
        } else {
            add_set(1);
            // The search for something to look at walks object lists, so it runs only in phase 2
            // from the fifth choice on.
            if (load(rdram, state, ps::idle_phase) == 2 && load(rdram, state, ps::idle_phase_count) >= 4 &&
                fn::player_idle_look_target(rdram, ctx, ptr(c)) == 1) {
                add_set(3);
            }
        }
    }
    const vaddr history = state + ps::recent_hit_kinds.offset;
    const bool fell_back = fn::idle_candidates_filter(rdram, ctx, ptr(candidates), read_u32(rdram, candidate_count),
                                                      into(kept), into(kept_count), ptr(history)) != 0;
    const uint32_t count = read_u32(rdram, kept_count);
    // A random number is drawn only when there is a real choice; a single entry is taken directly.
    const uint8_t action = read_u8(rdram, kept + (count >= 2 ? fn::rand_u32(rdram, ctx) % count : 0));
    store(rdram, state, ps::hit_sequence_kind, action);
    store(rdram, state, ps::hit_sequence_step, 0);
    store(rdram, state, ps::idle_phase_count, static_cast<uint8_t>(load(rdram, state, ps::idle_phase_count) + 1));
    // In phase 0 the ticks run on across calls, so that the long first wait can be reached. In the
    // later phases every choice restarts them.
    if (load(rdram, state, ps::idle_phase) != 0) store(rdram, state, ps::reaction_ticks, 0);
    // Has to come before the push; otherwise a repeated action would fill two of the five places.
    if (fell_back) fn::idle_history_forget(rdram, ctx, action, into(history));
    fn::player_hit_kind_push(rdram, ctx, uint32_t{action}, into(history));
}

RECOMP_FUNC void player_idle_step_next(uint8_t* rdram, recomp_context* ctx) {
    const vaddr state = load(rdram, current(rdram), cr::player_state);
    // The result 1 asks the caller for a new action. It is set first so that the early returns
    // carry it, and only a successful advance changes it to 0.
    ctx->r2 = 1;
    if (state == 0) return;
    const uint8_t action = load(rdram, state, ps::hit_sequence_kind);
    if (action == 0) return;
    // The first step, number 0, is played by the call that chose the action, so this moves on
    // before reading. With a list of 4,7,0 the first call moves to 7 and returns 0; the second
    // meets the 0, clears the action and returns 1.
    const uint8_t step = static_cast<uint8_t>(load(rdram, state, ps::hit_sequence_step) + 1);
    store(rdram, state, ps::hit_sequence_step, step);
    const vaddr list = read_u32(rdram, step_lists + 4 * action);
    if (list == 0 || read_u8(rdram, list + step) == 0) {
        store(rdram, state, ps::hit_sequence_kind, 0);
        store(rdram, state, ps::hit_sequence_step, 0);
        return;
    }
    ctx->r2 = 0;
}

RECOMP_FUNC void player_stand_anim(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t link = load(rdram, c, cr::link);
    // Defaults for a player who is not linked; they also hold when the link names a slot out of
    // range.
    uint32_t anim = 15;
    float blend = 3.0f;
    // A link of 103 means slot 3. The range test comes before character_of_slot is used with the
    // result.
    if (link >= 100 && link - 100u < character_data::slot_count) {
        blend = 4.0f;
        switch (load(rdram, character_of_slot(link - 100u), cr::type)) {
            case 0x57: anim = 0x115; break;
            case 0x89: case 0xBA: anim = 0x1FA; break;
            case 0x8C: anim = 0x1A5; break;
            case 0xA8: case 0xA9: anim = 0x1AF; break;
            default: anim = 0xD8; break;
        }
    }
    fn::char_set_animation(rdram, ctx, into(c), anim, 1.0f, blend, 0.0f, 0.0f, 0u);
}

RECOMP_FUNC void player_state_tick(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr state = load(rdram, c, cr::player_state);
    if (state == 0 || load(rdram, c, cr::player) == cr::not_a_player) return;
    // Goes down by one per call, whatever the number of frame ticks, and also while a scene is
    // running.
    if (const uint8_t forced = load(rdram, c, cr::forced_idle_count)) store(rdram, c, cr::forced_idle_count, static_cast<uint8_t>(forced - 1));
    const int32_t ticks = read_s32(rdram, cf::frame_ticks);
    if (load(rdram, state, ps::reaction_mark) == 1 && read_u8(rdram, cf::scene_running) != 1) {
        const int32_t t = load(rdram, state, ps::reaction_ticks) + ticks;
        // A sum of 65535 or more is not stored, so the counter stops near its top instead of
        // wrapping to a small value that would look like a fresh start.
        if (t < 0xFFFF) store(rdram, state, ps::reaction_ticks, static_cast<uint16_t>(t));
    } else {
        // Without the mark, or during a scene, idling starts over: the next choice is made in
        // phase 0 with its long wait.
        store(rdram, state, ps::reaction_ticks, 0);
        store(rdram, state, ps::hit_sequence_kind, 0);
        store(rdram, state, ps::hit_sequence_step, 0);
        store(rdram, state, ps::idle_phase, 0);
        store(rdram, state, ps::idle_phase_count, 0);
    }
    if (const int16_t wait = load(rdram, state, ps::special_wait)) {
        // This countdown and player_idle_choose can each end the wait. Both need it to be nonzero
        // and both zero it, so whichever comes first makes the announcement.
        if (wait - ticks <= 0) {
            announce(rdram, ctx, c);
            store(rdram, state, ps::special_wait, int16_t{0});
        } else {
            store(rdram, state, ps::special_wait, static_cast<int16_t>(wait - ticks));
        }
    }
    // Runs last so that a sequence cleared above has its effects ended in the same tick.
    fn::player_idle_step_effects(rdram, ctx, into(c));
}

RECOMP_FUNC void player_idle_step_effects(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr state = load(rdram, c, cr::player_state);
    if (state == 0) return;
    const uint8_t step = step_of(rdram, state);
    // Without an action the wanted effects are 0, which makes every effect still on count as
    // falling below.
    const uint8_t f = load(rdram, state, ps::hit_sequence_kind) != 0 ? read_u8(rdram, steps + idle_step::size * step + idle_step::effects) : 0;
    // Unlike the other bits this one acts on every call, before the test for a change. It ties the
    // animation frame to the sound level: 8192 gives three quarters of frame_count, 0 gives all of
    // it and 32768 gives frame 0. A negative level leaves the frame alone.
    if (f & 0x10) {
        const int32_t level = read_s32(rdram, audio_levels + 64 * read_u8(rdram, audio_track));
        const vaddr anim = load(rdram, c, cr::anim_state);
        if (level >= 0 && anim != 0) {
            store(rdram, anim, anim_state::frame, load(rdram, anim, anim_state::frame_count) * static_cast<float>(32768 - level) / 32768.0f);
        }
    }
    const uint8_t was = load(rdram, state, ps::idle_effects);
    if (f == was) return;
    // Effects start and stop on a change of their bit, so a step that lasts many ticks, or two
    // steps in a row with the same bit, triggers them once.
    const auto rising = [&](uint8_t bit) { return (f & bit) && !(was & bit); };
    const auto falling = [&](uint8_t bit) { return !(f & bit) && (was & bit); };
    if (rising(1)) store(rdram, c, cr::idle_flags, load(rdram, c, cr::idle_flags) | 1);
    if (falling(1)) store(rdram, c, cr::idle_flags, load(rdram, c, cr::idle_flags) & ~1);
    if (rising(2)) fn::sound_post_request(rdram, ctx, 1u, 0u);
    if (falling(2)) fn::music_clear_event_flag(rdram, ctx, 1u);
    if (rising(4)) {
        const uint32_t tune = read_u32(rdram, idle_tune);
        // The tune goes round 21, 22, 23 and back to 21; any other stored value starts at 21. It
        // is kept in memory so that the next rise continues the round and the fall below stops the
        // tune that was started.
        const uint32_t next = tune == 21 ? 22 : tune == 22 ? 23 : 21;
        write_u32(rdram, idle_tune, next);
        fn::music_crossfade(rdram, ctx, next, 0u, 0u);
    }
    if (falling(4)) fn::music_stop(rdram, ctx, read_u32(rdram, idle_tune), 0u);
    // Bit 8 has no action when it rises; it only ends the character's voice when it falls.
    if (falling(8)) fn::sound_stop_character_voice(rdram, ctx, into(c));
    // Stored after the comparisons, which all need the previous value.
    store(rdram, state, ps::idle_effects, f);
}

RECOMP_FUNC void char_event13_announce(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Both broadcasts take the address of a notice {character, id byte} and
    // the event; the receivers read the character and id through it.
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr notice = frame.at(0x18);
    write_u32(rdram, notice, c);
    // Clearing the word first leaves zeros in the three bytes beside the id.
    write_u32(rdram, notice + 4, 0);
    write_u8(rdram, notice + 4, load(rdram, c, cr::id));
    fn::broadcast_event_pair(rdram, ctx, ptr(notice), 13u);
    fn::broadcast_event(rdram, ctx, ptr(notice), 13u);
}

RECOMP_FUNC void idle_list_add(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), count = U32(ctx->r5);
    const uint32_t n = read_u32(rdram, count);
    // A full list drops the value without notice. In player_idle_choose the kept list starts right
    // after this one, so writing past the limit would run into it.
    if (n + 1 >= list_capacity) return;
    write_u8(rdram, list + n, static_cast<uint8_t>(U32(ctx->r6)));
    write_u32(rdram, count, n + 1);
}

RECOMP_FUNC void idle_list_add_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), count = U32(ctx->r5);
    // Copies the list out, appends and writes it back whole; a set that does not fit leaves the
    // entries and the count as they were.
    List l = read_list(rdram, list, read_u32(rdram, count));
    add_set(rdram, l, U32(ctx->r6) & 0xFF);
    write_bytes(rdram, list, l.data(), l.size());
    write_u32(rdram, count, static_cast<uint32_t>(l.size()));
}

RECOMP_FUNC void idle_candidates_filter(uint8_t* rdram, recomp_context* ctx) {
    const vaddr candidates = U32(ctx->r4), out = U32(ctx->r6), out_count = U32(ctx->r7);
    // The history is the fifth argument, so it comes from the stack and not from a register.
    const vaddr history = arg_word(rdram, ctx, 4);
    List kept;
    const bool fell_back = filter(rdram, read_list(rdram, candidates, U32(ctx->r5)), history, kept);
    // At least one byte is written even for an empty candidate list, because the filter then
    // returns a single 0.
    write_bytes(rdram, out, kept.data(), kept.size());
    write_u32(rdram, out_count, static_cast<uint32_t>(kept.size()));
    ctx->r2 = fell_back ? 1 : 0;
}

RECOMP_FUNC void player_idle_phase_update(uint8_t* rdram, recomp_context* ctx) {
    if (const vaddr state = load(rdram, current(rdram), cr::player_state)) phase_update(rdram, ctx, state);
}

RECOMP_FUNC void idle_history_forget(uint8_t* rdram, recomp_context* ctx) {
    forget(rdram, U32(ctx->r5), static_cast<uint8_t>(U32(ctx->r4)));
}

// Only the low byte of the argument counts as the phase.
RECOMP_FUNC void player_idle_wait_time(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = wait_time(rdram, ctx, U32(ctx->r4) & 0xFF); }

RECOMP_FUNC void player_idle_look_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The conversion goes through a signed integer because turning a negative float directly into
    // an unsigned one is undefined. The fraction is cut towards zero, so -3.7 is passed as the
    // bits of -3.
    const uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(load(rdram, c, cr::pos[0])));
    const uint32_t y = static_cast<uint32_t>(static_cast<int32_t>(load(rdram, c, cr::pos[1])));
    const uint32_t z = static_cast<uint32_t>(static_cast<int32_t>(load(rdram, c, cr::pos[2])));
    ctx->r2 = 0;
    StackFrame frame(rdram, ctx, 0x48);
    // The character has to stand in an entity volume of one of these two kinds; elsewhere no
    // object is examined.
    if (fn::entity_find_at_point(rdram, ctx, 4u, 5u, x, y, z) == 0 &&
        fn::entity_find_at_point(rdram, ctx, 4u, 11u, x, y, z) == 0) {
        ctx->r2 = 0;
        return;
    }
    // The limit is a squared distance, compared with the squared sum below, so no root is needed.
    // An object exactly at the limit is too far.
    const float reach = read_f32(rdram, look_distance_sq);
    const uint32_t slot = slot_of_character(c);
    for (uint32_t k = 0; k < 3; k++) {
        const uint32_t cls = read_u32(rdram, look_classes + 4 * k);
        // Class numbers outside the table of lists are skipped, since they would lead to a list
        // head that does not exist.
        if (cls >= object_data::class_count) continue;
        // The objects form a linked list with the next address at offset 8, ending at 0.
        for (vaddr o = read_u32(rdram, object_list_head(0, cls)); o != 0; o = read_u32(rdram, o + 8)) {
            const float ox = read_f32(rdram, o + 0x98), oy = read_f32(rdram, o + 0x9C), oz = read_f32(rdram, o + 0xA0);
            const float dx = ox - load(rdram, c, cr::pos[0]), dy = oy - load(rdram, c, cr::pos[1]), dz = oz - load(rdram, c, cr::pos[2]);
            if (dx * dx + dy * dy + dz * dz >= reach) continue;
            // The first object in reach that char_look_at_point accepts ends the search, so the
            // order of classes and lists decides, not the nearest distance.
            if (fn::char_look_at_point(rdram, ctx, slot, 0u, 0u, ox, oy, oz, into(frame.at(0x38)), 90.0f, 0u, 0u) != 0) {
                ctx->r2 = 1;
                return;
            }
        }
    }
    // Set again because the calls in between work on the same context and may have changed the
    // register.
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(idle_list_add, 0x1507EB80, 0),
    GAME_FUNC(idle_list_add_set, 0x1507EBB8, 0),
    GAME_FUNC(idle_candidates_filter, 0x1507EC38, 0),
    GAME_FUNC(player_idle_phase_update, 0x1507EEF4, 0),
    GAME_FUNC(idle_history_forget, 0x1507EFA0, 0),
    GAME_FUNC(player_idle_choose, 0x1507EFD0, 0),
    GAME_FUNC(player_idle_step_next, 0x1507F454, 0),
    GAME_FUNC(player_idle_wait_time, 0x1507F4C0, 0),
    GAME_FUNC(player_stand_anim, 0x1507F54C, 0),
    GAME_FUNC(player_idle_step_effects, 0x1507FC2C, 0),
    GAME_FUNC(player_state_tick, 0x1507FEA0, 0),
    GAME_FUNC(char_event13_announce, 0x1507FF94, 0),
    GAME_FUNC(player_idle_look_target, 0x1507FFD8, 0),
};
} // namespace

// As a namespace-scope const this would be private to the file without extern.
extern const FunctionTable idle_action_functions = functions;

} // namespace game
