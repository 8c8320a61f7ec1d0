/*
 * Keeps a record of how a character stands to the water and runs handlers when that changes.
 * class46_effect_create fills the record with start values and has its kind chosen. Each
 * water_watch_update then works out five states, and holds the masks of the old and new states
 * against a transition table to find the handlers to call. The water_state functions return one
 * state each and store nothing, so the update decides the order in which the record changes.
 * char_water_state_match and char_water_contact reach the same record from the character, through
 * its attachment list.
 */
#include "game/attach_effects/water_watch.h"

#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/external_routines.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "game/type_effects/side_trails.h"

namespace game {

namespace {

namespace ww = water_watch;
namespace wd = water_watch_data;
namespace cr = character_record;

// The two bytes are tested differently: the first counts as set when it is not 0, the second only
// when it is exactly 1.
constexpr vaddr multiplayer_flag = 0x800BE616, cutscene_flag = 0x800C35EA;
// Both are distances below the water level: deep_margin is held against the floor, near_margin
// against the character's own position.
constexpr float deep_margin = 35.0f, near_margin = 75.0f;

// These kinds skip the height tests for surface and depth and get the fixed results 0 and 1, so
// the update goes on to water_state_near_surface for them.
bool always_deep(uint32_t kind) { return kind == 2 || kind == 3; }

// Reads the stored bytes, so the result mixes old and new states if it is taken halfway through an
// update.
uint32_t mask_of(uint8_t* rdram, vaddr w) {
    return water_state_mask(load(rdram, w, ww::surface), load(rdram, w, ww::depth), load(rdram, w, ww::near_surface),
                            load(rdram, w, ww::motion), load(rdram, w, ww::swim));
}

// Either match is enough: the address at data, or the id byte at data + 4.
bool names_watched(uint8_t* rdram, vaddr w, vaddr data) {
    return read_u32(rdram, data) == load(rdram, w, ww::character) || read_u8(rdram, data + 4) == load(rdram, w, ww::character_id);
}

// The watcher of the character's first kind-19 node, or 0.
vaddr watcher_of(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    StackFrame frame(rdram, ctx, 32);
    const vaddr out = frame.at(0x18);
    write_u32(rdram, out, 0);
    if (fn::char_attachment_find_kind(rdram, ctx, ptr(load(rdram, c, cr::effect_list)), ww::attachment_kind, into(out)) == 0) return 0;
    return load(rdram, read_u32(rdram, out), char_attachment_node::owner);
}

void end(uint8_t* rdram, recomp_context* ctx, const auto& finish) {
    // The address is saved first because the calls below reuse r4. The record leaves the
    // character's list before finish runs, while its character field can still be read.
    const vaddr w = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::char_attachment_remove(rdram, ctx, w, into(load(rdram, w, ww::character)));
    finish(rdram, ctx, into(w));
}

} // namespace

RECOMP_FUNC void water_watch_kind_select(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr out = U32(ctx->r5);
    int32_t kind = -1;
    // Later tests overrule earlier ones, so their order is their priority. With the flag set,
    // sub_kind 2 and type 10, kind goes 0, 1, 3 and ends at 3.
    if (read_u8(rdram, multiplayer_flag) != 0) kind = 0;
    if (load(rdram, c, cr::id) == 1) kind = 0;
    const uint8_t state = load(rdram, c, cr::sub_kind);
    if (state == 2 || state == 5) kind = 1;
    const uint8_t type = load(rdram, c, cr::type);
    if (type == 8) kind = 2;
    if (type == 10) kind = 3;
    if (type == 41 || type == 42) kind = 4;
    // When no test matched, out stays unwritten and the 0 returned makes class46_effect_create
    // give up.
    if (kind >= 0) write_u8(rdram, out, static_cast<uint8_t>(kind));
    ctx->r2 = kind >= 0 ? 1 : 0;
}

RECOMP_FUNC void class46_effect_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t enable = static_cast<uint8_t>(ctx->r5);
    const uint32_t extra = U32(ctx->r6);
    ctx->r2 = 0;
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 32);
    const vaddr w = U32(fn::object_create(rdram, ctx, ww::object_class, 0u, ww::size + extra, 1u, 0xFFu, 1u));
    if (w == 0) {
        ctx->r2 = 0;
        return;
    }
    store(rdram, w, ww::character, c);
    store(rdram, w, ww::character_id, load(rdram, c, cr::id));
    for (uint32_t i = 0; i < 3; i++) store(rdram, w, ww::last_position[i], load(rdram, c, cr::pos[i]));
    // Surface 2, near_surface 2, motion 3 and swim 0 are values the update never produces, so a
    // transition can tell the first update from later ones.
    store(rdram, w, ww::surface, uint8_t{2});
    store(rdram, w, ww::depth, uint8_t{2});
    store(rdram, w, ww::near_surface, uint8_t{2});
    store(rdram, w, ww::motion, uint8_t{3});
    store(rdram, w, ww::swim, uint8_t{0});
    store(rdram, w, ww::handlers_on, static_cast<uint8_t>(enable != 0 ? 1 : 0));
    store(rdram, w, ww::enable, 1u);
    store(rdram, w, ww::word_14, 0u);
    if (fn::water_watch_kind_select(rdram, ctx, ptr(c), into(w + ww::kind)) == 0) {
        // Freed directly and not through water_watch_free, since this function has not put the
        // record in the character's list.
        fn::object_free(rdram, ctx, into(w));
        ctx->r2 = 0;
        return;
    }
    store(rdram, w, ww::contact_flags, uint8_t{0});
    ctx->r2 = reg_of(w);
}

RECOMP_FUNC void water_watch_destroy(uint8_t* rdram, recomp_context* ctx) { end(rdram, ctx, fn::object_retire); }
RECOMP_FUNC void water_watch_free(uint8_t* rdram, recomp_context* ctx) { end(rdram, ctx, fn::object_unlink_free); }

RECOMP_FUNC void water_state_surface(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t kind = U32(ctx->r5) & 0xFF;
    ctx->r2 = 0;
    if (always_deep(kind)) return;
    const float surface = load(rdram, c, cr::water_y);
    // The no-water height alone is not enough: bits 1 and 3 of floor_word must be clear too.
    const bool dry = surface == read_f32(rdram, wd::no_water_height) && (load(rdram, c, cr::floor_word) & 0x0A) == 0;
    // 1 means out of the water. With water at 100, a position of 120 gives 1 and one of 100 gives
    // 0, unless ledge_state is set.
    ctx->r2 = dry || surface < load(rdram, c, cr::pos[1]) || load(rdram, c, cr::ledge_state) != 0 ? 1 : 0;
}
RECOMP_FUNC void water_state_depth(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t kind = U32(ctx->r5) & 0xFF;
    // With water at 100 the limit is 65: a floor at 64 gives 1, a floor at 65 gives 0.
    ctx->r2 = always_deep(kind) || load(rdram, c, cr::floor_y) < load(rdram, c, cr::water_y) - deep_margin ? 1 : 0;
}
RECOMP_FUNC void water_state_near_surface(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t kind = U32(ctx->r5) & 0xFF;
    ctx->r2 = 0;
    // With the cutscene byte at 1, kinds 2 and 3 are measured like the others.
    if (always_deep(kind) && read_u8(rdram, cutscene_flag) != 1) return;
    // With water at 100, a position of 26 gives 1 and one of 25 gives 0.
    ctx->r2 = load(rdram, c, cr::water_y) - near_margin < load(rdram, c, cr::pos[1]) ? 1 : 0;
}
RECOMP_FUNC void water_state_motion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), stored = U32(ctx->r5);
    const uint8_t previous = static_cast<uint8_t>(ctx->r6);
    bool same = true;
    // The comparison is exact, so the smallest change in one coordinate counts as movement.
    for (uint32_t i = 0; i < 3; i++) same &= load(rdram, c, cr::pos[i]) == read_f32(rdram, stored + 4 * i);
    // 1 marks the first update of a movement and 2 its continuation: from the start value 3, move,
    // move, stop, move gives 1, 2, 0, 1.
    ctx->r2 = same ? 0 : (previous == 1 || previous == 2 ? 2 : 1);
}
RECOMP_FUNC void water_state_swim(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t kind = U32(ctx->r5) & 0xFF;
    const uint16_t anim = load(rdram, c, cr::anim_id);
    // The tests run in order of priority: a listed animation gives 3 even when the water field is
    // set, and floor_dist counts only when it is not.
    if (kind == 0 && (anim == read_u8(rdram, wd::water_watch_anim_ids) || anim == read_u8(rdram, wd::water_watch_anim_ids + 1))) {
        ctx->r2 = 3;
    } else if (load(rdram, c, cr::water) != 0) {
        ctx->r2 = 2;
    } else {
        ctx->r2 = load(rdram, c, cr::floor_dist) == 0.0f ? 4 : 1;
    }
}

RECOMP_FUNC void water_watch_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    const vaddr c = load(rdram, w, ww::character);
    if (!in_ram(c, cr::size)) return;
    // Must be taken before the first store below, or the old states are lost.
    const uint32_t old_mask = mask_of(rdram, w);
    const uint32_t kind = load(rdram, w, ww::kind);
    // Each state goes into its byte at once: the near-surface state reads
    // the new surface and depth states.
    const uint8_t surface = fn::water_state_surface(rdram, ctx, ptr(c), kind);
    store(rdram, w, ww::surface, surface);
    const uint8_t depth = surface != 0 ? 2 : fn::water_state_depth(rdram, ctx, ptr(c), kind);
    store(rdram, w, ww::depth, depth);
    // Out of the water is 0 and shallow water is 1 without measuring; the height test is left for
    // deep water.
    const uint8_t near = surface != 0 ? 0 : (depth == 0 ? 1 : fn::water_state_near_surface(rdram, ctx, ptr(c), kind));
    store(rdram, w, ww::near_surface, near);
    // Must run before last_position is overwritten below, or the positions would match and the
    // state would be 0 on every update.
    store(rdram, w, ww::motion,
          fn::water_state_motion(rdram, ctx, ptr(c), ptr(w + ww::last_position), uint32_t{load(rdram, w, ww::motion)}));
    for (uint32_t i = 0; i < 3; i++) store(rdram, w, ww::last_position[i], load(rdram, c, cr::pos[i]));
    store(rdram, w, ww::swim, fn::water_state_swim(rdram, ctx, ptr(c), kind));
    // The states are stored even with handlers off, because char_water_state_match reads them.
    if (!(load(rdram, w, ww::handlers_on) & 1)) return;
    const uint32_t new_mask = mask_of(rdram, w);
    StackFrame frame(rdram, ctx, 24);
    for (uint32_t i = 0; i < ww::transitions; i++) {
        // Read again on each turn, so if a handler changes the kind, the remaining transitions use
        // the new kind's list.
        const uint32_t k = load(rdram, w, ww::kind);
        if (k >= 5) break;
        const vaddr list = read_u32(rdram, wd::water_watch_lists + 4 * k);
        if (!in_ram(list, ww::transitions)) break;
        const int8_t index = read_s8(rdram, list + i);
        // The list holds one signed byte per transition; a negative one means this kind has no
        // handler for it.
        if (index < 0) continue;
        const uint32_t from = read_u32(rdram, wd::water_watch_transitions + 8 * i);
        const uint32_t to = read_u32(rdram, wd::water_watch_transitions + 8 * i + 4);
        // Passes when from contains every bit of the old mask and to every bit of the new one.
        // With from 0x3FFF9, an old mask holding bit 1 fails, as the OR gives 0x3FFFB. The loop
        // goes on after a call, so one update can fire several transitions.
        if ((from | old_mask) != from || (to | new_mask) != to) continue;
        const vaddr handler = read_u32(rdram, wd::water_watch_handlers + 4 * static_cast<uint32_t>(index));
        if (handler != 0) call_address(rdram, ctx, handler, w);
    }
}

RECOMP_FUNC void water_watch_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    const vaddr data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    // Ten bytes cover the furthest read, the id at data + 9 for message 45.
    if (!in_ram(data, 10)) return;
    StackFrame frame(rdram, ctx, 24);
    if (message == 0) {
        if (names_watched(rdram, w, data)) fn::object_destroy(rdram, ctx, into(w));
    } else if (message == 45) {
        const vaddr first = read_u32(rdram, data), second = read_u32(rdram, data + 4);
        // The two characters trade places. The else matters: a second separate test would find the
        // address just stored and switch it straight back.
        if (first == load(rdram, w, ww::character)) {
            store(rdram, w, ww::character, second);
            store(rdram, w, ww::character_id, read_u8(rdram, data + 9));
        } else if (second == load(rdram, w, ww::character)) {
            store(rdram, w, ww::character, first);
            store(rdram, w, ww::character_id, read_u8(rdram, data + 8));
        }
    } else if (message == 4) {
        if (names_watched(rdram, w, data)) fn::side_trail_pair_stop(rdram, ctx, ptr(w));
    }
}

RECOMP_FUNC void char_water_state_match(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Copied before watcher_of, whose calls reuse the argument registers.
    const int16_t q[5] = {static_cast<int16_t>(ctx->r5), static_cast<int16_t>(ctx->r6), static_cast<int16_t>(ctx->r7),
                          static_cast<int16_t>(arg_word(rdram, ctx, 4)), static_cast<int16_t>(arg_word(rdram, ctx, 5))};
    const vaddr w = watcher_of(rdram, ctx, c);
    ctx->r2 = 0;
    if (w == 0) return;
    // Each state has its own run of bits, 3, 3, 3, 4 and 5 wide, starting at the matching shift.
    constexpr uint32_t whole[5] = {0x7, 0x38, 0x1C0, 0x1E00, 0x3E000};
    constexpr uint32_t shift[5] = {0, 3, 6, 9, 13};
    uint32_t query = 0;
    for (uint32_t i = 0; i < 5; i++) {
        // -1 accepts every value of a state. The query 0, -1, -1, -1, -1 gives 0x3FFF9, which
        // matches whatever the other four states are, as long as surface is 0.
        query |= q[i] == -1 ? whole[i] : (q[i] >= 0 && q[i] < 5 ? 1u << (shift[i] + static_cast<uint32_t>(q[i])) : 0u);
    }
    const uint32_t mask = mask_of(rdram, w);
    ctx->r2 = (query | mask) == query ? 1 : 0;
}

RECOMP_FUNC void char_water_contact(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr out = U32(ctx->r5);
    const vaddr w = watcher_of(rdram, ctx, c);
    ctx->r2 = 0;
    if (w == 0) return;
    // Hands out an address inside the record, not a copy, so it holds only as long as the record
    // does. Without a watcher, out is left unwritten.
    write_u32(rdram, out, w + ww::contact);
    ctx->r2 = 1;
}

namespace {
// Each entry pairs a function with its console address and its size in bytes. Up to
// char_water_state_match each range ends where the next begins, as 0x15158BD0 + 260 = 0x15158CD4.
const GameFunction functions[] = {
    GAME_FUNC(class46_effect_create, 0x15158BD0, 260),
    GAME_FUNC(water_watch_destroy, 0x15158CD4, 44),
    GAME_FUNC(water_watch_free, 0x15158D00, 44),
    GAME_FUNC(water_watch_update, 0x15158D2C, 632),
    GAME_FUNC(water_watch_message, 0x15158FA4, 224),
    GAME_FUNC(water_state_surface, 0x15159084, 156),
    GAME_FUNC(water_state_depth, 0x15159120, 100),
    GAME_FUNC(water_state_near_surface, 0x15159184, 172),
    GAME_FUNC(water_state_motion, 0x15159230, 136),
    GAME_FUNC(water_state_swim, 0x151592B8, 184),
    GAME_FUNC(water_watch_kind_select, 0x15159370, 188),
    GAME_FUNC(char_water_state_match, 0x1515942C, 360),
    GAME_FUNC(char_water_contact, 0x1515A920, 84),
};
} // namespace

extern const FunctionTable water_watch_functions = functions;

} // namespace game
