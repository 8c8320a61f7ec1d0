// Scene start: loading a scene asset into the per-slot tables, the slot
// reset, the start-time scan of control commands, the end time, the
// seen-scene record and the freeing of a scene's memory.
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/modes/scene_player.h"
#include "game/kit.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/sections/console_library.h"
#include "recomp/console_library.h"

namespace game {

using namespace scene_data;

namespace {

// Brings a scene from its asset into a slot's tables and starts it, or parks the request when it
// names another room. A start resets the slot, loads the pair table, checks it and has
// build_tables allocate and fill the arrays that later steps index by track. Those steps size the
// run queue, set the clock and end time, run the first frame and scan the control commands. The
// track count ties the functions together: 0 after a reset, set once the tables are filled, and
// the bound of the track loops. Freeing needs it too, so it must come before a reset.
constexpr uint32_t size_mask = 0x0FFFFFFF;
// Set in a pair's second word, this bit marks the last pair of the table. size_mask strips it
// along with the three bits below it, so a size word of 0x80000010 still reads as 16 bytes.
constexpr uint32_t table_end_bit = 0x80000000;
constexpr uint32_t marker_bytes = 16;
constexpr uint32_t cumulative_bytes_per_key = 4;
constexpr uint32_t arc_table_bytes = 4 * scene_path_cache::arc_entries;
constexpr uint32_t run_queue_entry = 12;
constexpr uint32_t max_queue_units = 0xFFFF;
constexpr uint32_t header_bytes = 8;  // N, NL, NE, NB

vaddr alloc_level(uint8_t* rdram, recomp_context* ctx, uint32_t bytes) {
    return heap::alloc(rdram, ctx, {bytes, heap::Owner::level});
}

// Frees the block whose address is held in a word of console memory and zeroes that word, so a
// second call on the same word finds 0 and frees nothing.
void free_word(uint8_t* rdram, recomp_context* ctx, vaddr word) {
    if (const vaddr block = read_u32(rdram, word); block != 0) heap::free(rdram, ctx, block);
    write_u32(rdram, word, 0);
}

// Pair n of the scene's address table: its address and its size in bytes.
vaddr pair_address(uint8_t* rdram, vaddr table, uint32_t n) { return read_u32(rdram, table + 8 * n); }
uint32_t pair_size(uint8_t* rdram, vaddr table, uint32_t n) { return read_u32(rdram, table + 8 * n + 4) & size_mask; }

// The four halfwords at the address of pair 0. They fix the order of the pairs behind it: one path
// per track, one descriptor entry per track, the channel lists, the event lists and last the data
// blocks.
struct SceneHeader {
    uint32_t tracks, channel_lists, event_lists, blocks;
};

// Reads through pair 0 without a check of its own, so scene_refusal tests that pair's address
// before it calls this.
SceneHeader header_of(uint8_t* rdram, vaddr table) {
    const vaddr h = pair_address(rdram, table, 0);
    return {read_u16(rdram, h), read_u16(rdram, h + 2), read_u16(rdram, h + 4), read_u16(rdram, h + 6)};
}

// Skips the header pair, the paths, the descriptor entries and the channel lists. With 2 tracks
// and 1 channel list the first event list is pair 1 + 4 + 1 = 6.
uint32_t first_event_pair(const SceneHeader& h) { return 1 + 2 * h.tracks + h.channel_lists; }

// Why a loaded scene cannot be played safely, or nullptr. Scenes may come
// from mods: the per-slot arrays hold 30 tracks and lists, the run queue's
// capacity is 16 bits, and the table must hold every pair the header names,
// each inside console memory and, where it is read by words, aligned.
const char* scene_refusal(uint8_t* rdram, vaddr table) {
    constexpr const char* outside = "a table entry outside console memory";
    constexpr const char* misaligned = "a table entry off its word boundary";
    // Pair 0 is tested before anything else because its counts set the bounds of all the checks
    // that follow.
    if (!in_ram(pair_address(rdram, table, 0), header_bytes)) return outside;
    if ((pair_address(rdram, table, 0) & 3) != 0) return misaligned;
    const SceneHeader h = header_of(rdram, table);
    if (h.tracks > max_tracks || h.channel_lists > max_tracks || h.event_lists > max_tracks) {
        return "more tracks or lists than the 30 a slot holds";
    }
    // With 2 tracks, 1 channel list, 2 event lists and 3 blocks this is 6 + 2 + 3 = 11 pairs, the
    // header pair included.
    const uint32_t needed = first_event_pair(h) + h.event_lists + h.blocks;
    uint32_t pairs = 1;
    // Another pair counts only if its 8 bytes lie in console memory and the pair before it does
    // not carry the end bit. The walk stops at the needed number, so pairs beyond it are not
    // looked at.
    while (pairs < needed && in_ram(table + 8 * pairs, 8) && (read_u32(rdram, table + 8 * (pairs - 1) + 4) & table_end_bit) == 0) {
        ++pairs;
    }
    if (pairs < needed) return "fewer table entries than its header names";
    // Paths, channels, descriptors and event lists are read by words and
    // halves (the console faults on a misaligned one); the blocks after them
    // may hold bytes.
    for (uint32_t n = 0; n < needed; ++n) {
        const uint32_t size = pair_size(rdram, table, n);
        // An empty entry is allowed whatever its address, since a size of 0 becomes a key or unit
        // count of 0 and the readers here skip such a list.
        if (size == 0) continue;
        if (!in_ram(pair_address(rdram, table, n), size)) return outside;
        if (n < first_event_pair(h) + h.event_lists && (pair_address(rdram, table, n) & 3) != 0) return misaligned;
    }
    // Every descriptor is read from the first descriptor entry's address,
    // whatever that entry's size.
    if (h.tracks > 0) {
        const vaddr descriptors = pair_address(rdram, table, 1 + h.tracks);
        if (!in_ram(descriptors, scene_descriptor::size * h.tracks)) return outside;
        if ((descriptors & 3) != 0) return misaligned;
    }
    // Adds up just the event lists that have a track, the same ones build_tables records, so the
    // sum equals what scene_event_units_total returns later. The limit also keeps each single
    // count within its halfword.
    uint32_t units = 0;
    for (uint32_t j = 0; j < std::min(h.event_lists, h.tracks); ++j) {
        units += pair_size(rdram, table, first_event_pair(h) + j) / key_bytes;
    }
    if (units > max_queue_units) return "more event units than the run queue counts";
    return nullptr;
}

// Allocates every per-slot table of a scene and fills them from its pairs.
// The table is read whole before the first allocation: it may run on into
// free heap memory that the allocations reuse.
void build_tables(uint8_t* rdram, recomp_context* ctx, vaddr table, uint32_t i) {
    // Indexes by the header's counts without checking them, so the table must have passed
    // scene_refusal first.
    const SceneHeader h = header_of(rdram, table);
    std::vector<std::pair<vaddr, uint32_t>> pairs(first_event_pair(h) + h.event_lists + h.blocks);
    for (uint32_t n = 0; n < pairs.size(); ++n) pairs[n] = {pair_address(rdram, table, n), pair_size(rdram, table, n)};
    auto address_of = [&](uint32_t n) { return pairs[n].first; };
    auto size_of = [&](uint32_t n) { return pairs[n].second; };
    const uint32_t n = h.tracks;
    const vaddr path_counts = alloc_level(rdram, ctx, 2 * n);
    write_u32(rdram, slot_word(path_key_counts, i), path_counts);
    for (uint32_t j = 0; j < n; ++j) write_u16(rdram, path_counts + 2 * j, size_of(1 + j) / key_bytes);
    // The count arrays are indexed by track as well as by list, so they take the larger number.
    // With 3 tracks and 1 event list the event array has 3 entries.
    const uint32_t channel_entries = std::max(h.channel_lists, n), event_entries = std::max(h.event_lists, n);
    const vaddr channel_counts = alloc_level(rdram, ctx, 2 * channel_entries);
    const vaddr event_counts = alloc_level(rdram, ctx, 2 * event_entries);
    // The loops below write counts just for lists that exist. The zeroes left here tell the
    // readers that a track has no list, which matters because new heap memory may hold old data.
    fn::bzero(rdram, ctx, into(channel_counts), S32(2 * channel_entries));
    fn::bzero(rdram, ctx, into(event_counts), S32(2 * event_entries));
    write_u32(rdram, slot_word(channel_key_counts, i), channel_counts);
    write_u32(rdram, slot_word(event_unit_counts, i), event_counts);
    const vaddr blocks = alloc_level(rdram, ctx, 4 * h.blocks);
    write_u32(rdram, slot_word(data_blocks, i), blocks);

    const vaddr caches = alloc_level(rdram, ctx, scene_path_cache::size * n);
    write_u32(rdram, slot_word(path_caches, i), caches);
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t keys = read_u16(rdram, path_counts + 2 * j);
        // A track without path keys gets no buffers and its two cache words stay unwritten.
        // scene_data_free skips tracks by the same key count, so the two tests have to stay alike
        // or it would free whatever those words hold.
        if (keys == 0) continue;
        const vaddr cache = caches + scene_path_cache::size * j;
        store(rdram, cache, scene_path_cache::cumulative, alloc_level(rdram, ctx, cumulative_bytes_per_key * keys));
        store(rdram, cache, scene_path_cache::arc_table, alloc_level(rdram, ctx, arc_table_bytes));
    }
    write_u32(rdram, slot_word(track_states, i), alloc_level(rdram, ctx, scene_track_state::size * n));
    // Unlike the cache buffers, markers are allocated for every track, with or without keys,
    // because scene_path_markers_clear writes to them without looking at the key count.
    for (uint32_t j = 0; j < n; ++j) write_u32(rdram, track_word(path_markers, i, j), alloc_level(rdram, ctx, marker_bytes));

    // From here on the tables receive addresses taken from the pairs, not copies of the keys. The
    // scene asset therefore has to stay loaded as long as the slot uses them.
    for (uint32_t j = 0; j < n; ++j) write_u32(rdram, track_word(path_keys, i, j), address_of(1 + j));
    // One address serves all the tracks, as the descriptors lie one behind another from the first
    // descriptor entry. A scene without tracks gets 0.
    write_u32(rdram, slot_word(descriptors, i), n > 0 ? address_of(n + 1) : 0);
    for (uint32_t j = 0; j < std::min(h.channel_lists, n); ++j) {
        // Steps over the header, n paths and n descriptor entries: with 2 tracks, channel list 0
        // is pair 5.
        const uint32_t pair = 2 * n + 1 + j;
        write_u16(rdram, channel_counts + 2 * j, size_of(pair) / key_bytes);
        write_u32(rdram, track_word(channel_keys, i, j), address_of(pair));
    }
    // Lists beyond the last track have no track to belong to and are left out, although their
    // pairs still count when the data blocks are located.
    for (uint32_t j = 0; j < std::min(h.event_lists, n); ++j) {
        const uint32_t pair = first_event_pair(h) + j;
        write_u16(rdram, event_counts + 2 * j, size_of(pair) / key_bytes);
        write_u32(rdram, track_word(event_lists, i, j), address_of(pair));
    }
    for (uint32_t k = 0; k < h.blocks; ++k) {
        write_u32(rdram, blocks + 4 * k, address_of(first_event_pair(h) + h.event_lists + k));
    }
    // Written last, so code that loops over the slot's tracks sees none until the tables are
    // filled. The limit of 30 tracks lets the number fit a byte.
    write_u8(rdram, slot_byte(scene_track_count, i), static_cast<uint8_t>(n));
}

uint32_t track_count(uint8_t* rdram, uint32_t i) { return read_u8(rdram, slot_byte(scene_track_count, i)); }

// The running flag's value when the start was asked for decides the chain.
void start_in_room(uint8_t* rdram, recomp_context* ctx, int32_t room, uint32_t scene, uint32_t i, uint32_t hook, uint32_t arg) {
    write_u8(rdram, slot_byte(scene_number, i), static_cast<uint8_t>(scene));
    // A running value of 2 keeps the room and scene recorded for the chain's first scene; any
    // other value makes this scene the first. The test must come before scene_slot_reset, which
    // sets the flag to 0.
    if (read_u8(rdram, slot_byte(scene_running, i)) != 2) {
        write_u8(rdram, chain_first_room, static_cast<uint8_t>(room));
        write_u8(rdram, chain_first_scene, static_cast<uint8_t>(scene));
    }
    fn::scene_slot_reset(rdram, ctx, i);
    const vaddr table = U32(fn::scene_data_load(rdram, ctx, static_cast<uint32_t>(room), scene, i));
    if (table == 0) return;
    // Nothing but the table has been allocated at this point, so a refusal frees that one block.
    // The slot stays reset: not running and with no tracks.
    if (const char* why = scene_refusal(rdram, table)) {
        std::fprintf(stderr, "[game] scene %u of room %02X refused: %s\n", scene, room, why);
        free_word(rdram, ctx, slot_word(scene_table, i));
        return;
    }
    build_tables(rdram, ctx, table, i);
    // Hook 0 means none. The hook runs when the tables are filled but before the run queue exists
    // and before the running flag becomes 1, so it cannot count on either.
    if (hook != 0) call_address(rdram, ctx, read_u32(rdram, start_hooks + 4 * hook), static_cast<uint32_t>(room), scene, i, arg);

    const uint32_t units = U32(fn::scene_event_units_total(rdram, ctx, i));
    // The cast loses nothing because scene_refusal has already turned away more than 0xFFFF units.
    // A scene with 100 units gets a queue of 1200 bytes.
    write_u16(rdram, run_queue_capacity, static_cast<uint16_t>(units));
    write_u32(rdram, run_queue, alloc_level(rdram, ctx, run_queue_entry * units));

    write_s32(rdram, slot_word(scene_clock, i), 0);
    fn::scene_path_markers_clear(rdram, ctx, i);
    fn::scene_end_time_compute(rdram, ctx, i);
    fn::scene_origin_setup(rdram, ctx, i);
    for (uint32_t j = 0; j < track_count(rdram, i); ++j) fn::scene_path_measure(rdram, ctx, j, i);
    fn::scene_start_stub(rdram, ctx);

    write_u8(rdram, slot_byte(scene_running, i), 1);
    // Set again here because scene_slot_reset cleared it earlier in this start.
    write_u8(rdram, scene_cast_lock, 1);
    fn::scene_char_list_clear(rdram, ctx, i);
    fn::scene_dbobj_list_clear(rdram, ctx, i);
    // With no tracks there is nothing to play, so the scene is ended at once. The running flag is
    // then read afresh below, and the first frame is left out if it is no longer 1.
    if (track_count(rdram, i) == 0) fn::scene_end(rdram, ctx, 0u, i);

    // The scene's first frame.
    if (read_u8(rdram, slot_byte(scene_running, i)) == 1) {
        fn::scene_events_walk(rdram, ctx, 1u, i);
        fn::scene_tracks_evaluate(rdram, ctx, i);
        fn::scene_chars_claim_all(rdram, ctx, i);
        fn::scene_dbobjs_hold_all(rdram, ctx, i);
        fn::scene_chars_place_all(rdram, ctx, i);
        fn::scene_tracks_apply(rdram, ctx, i);
    }
    write_u8(rdram, camera0_timer, 4);
    // The scan stays behind the first frame because it replaces the clock, set to 0 above, with
    // the scene's start time.
    fn::scene_start_commands_scan(rdram, ctx, i);
}

// Bit `scene` of a room's seen mask as the game builds it, high and low word.
std::pair<uint32_t, uint32_t> scene_bit(uint8_t* rdram, recomp_context* ctx, uint32_t scene) {
    // Shifts a 64-bit 1, passed as high word 0 and low word 1, left by the scene number. Scene 3
    // gives low word 8, scene 33 gives high word 2 and low word 0.
    const uint64_t bit = static_cast<uint64_t>(fn::int64_shift_left_recomp(rdram, ctx, 0u, 1u, 0u, scene));
    return {static_cast<uint32_t>(bit >> 32), static_cast<uint32_t>(bit)};
}

// Rooms past the 69 masks would write into the scene state behind them.
bool has_seen_mask(int32_t room) { return room >= 0 && room < static_cast<int32_t>(seen_mask_rooms); }

} // namespace

// Starts a scene in slot i at once if its room is the current one, or else leaves it pending and
// asks for the room. The room, scene, slot and hook come in registers; the fifth argument is on
// the caller's stack and is fetched before this function opens its own frame.
RECOMP_FUNC void scene_start(uint8_t* rdram, recomp_context* ctx) {
    const int32_t room = S32(ctx->r4);
    const uint32_t scene = U32(ctx->r5), i = U32(ctx->r6), hook = U32(ctx->r7) & 0xFF;
    const uint32_t arg = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 32);
    const uint8_t running = read_u8(rdram, slot_byte(scene_running, i));
    // A request is dropped while the slot runs with flag 1 or another scene is pending. A flag of
    // 2 passes, which is how one scene can follow another in a chain.
    if (running == 1 || read_u8(rdram, pending_scene) != 0) return;
    write_u8(rdram, start_hook_index, static_cast<uint8_t>(hook));
    write_u32(rdram, start_hook_arg, arg);
    if (room != read_s32(rdram, current_room)) {
        // Stored one higher so that 0 can mean nothing is pending: scene 0 becomes 1.
        write_u8(rdram, pending_scene, static_cast<uint8_t>(scene + 1));
        fn::func_1501C730(rdram, ctx, 1u, static_cast<uint32_t>(room), 0u, 0u, 0u);
        write_u8(rdram, pending_from_idle, running == 0 ? 1 : 0);
        return;
    }
    start_in_room(rdram, ctx, room, scene, i, hook, arg);
}

// Puts the slot and the state shared by all slots back to their starting values. It frees nothing
// and drops the run queue's address, so memory of an earlier scene has to go through
// scene_data_free beforehand.
RECOMP_FUNC void scene_slot_reset(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // Differs from the scene clock's 0 on the next line, so the two do not match at the start.
    write_s32(rdram, slot_word(last_clock, i), -100);
    write_s32(rdram, slot_word(scene_clock, i), 0);
    write_u8(rdram, slot_byte(first_walk_done, i), 0);
    write_u16(rdram, start_time, 0);
    write_u8(rdram, slot_byte(scene_track_count, i), 0);
    write_u8(rdram, slot_byte(scene_running, i), 0);
    write_u32(rdram, run_queue, 0);
    // With at most 30 tracks in a slot, 0xFF can be no track's number.
    write_u8(rdram, scene_camera_track, 0xFF);
    for (uint32_t k = 0; k < 3; ++k) write_f32(rdram, shake_offsets + 4 * k, 0.0f);
    write_u8(rdram, slot_byte(scene_free_play, i), 0);
    for (vaddr flag : command_flags) write_u8(rdram, slot_byte(flag, i), 0);
    write_u8(rdram, slot_byte(scene_controlled, i), 1);
    for (vaddr b : {scene_cast_lock, byte_3662, walking_stop, fade_hold, chained_scene, post_scene_countdown}) write_u8(rdram, b, 0);
    write_f32(rdram, scene_rotation, 0.0f);
    write_u8(rdram, skip_fade_rule, 0xFF);
    write_u8(rdram, fade_in_at_end, 0);
    write_u32(rdram, camera_override_a, read_u32(rdram, no_override_reset));
    write_u32(rdram, camera_override_b, read_u32(rdram, no_override_reset));
    write_u32(rdram, camera_override_word, 0);
    write_u8(rdram, keep_camera_once, 0);
    write_u8(rdram, skip_performed, 0);
    write_u8(rdram, byte_3C9D, 100);
    write_u16(rdram, half_3C9E, 0xFFFF);
    fn::scene_dialogue_records_clear(rdram, ctx);
    write_u8(rdram, frontend_skip_request, 0);
    // Every reset turns the seen record back on. Code that wants a scene left unrecorded has to
    // set this byte after the start, or the reset wipes it.
    write_u8(rdram, no_record, 0);
}

RECOMP_FUNC void scene_data_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4), scene = U32(ctx->r5), i = U32(ctx->r6);
    scene_key_cursors_clear();
    const vaddr table = U32(fn::asset_download(rdram, ctx, nullptr, 0u, nullptr, 3u, 6u, room, scene));
    // Stored even when the load gave 0, since scene_data_free takes a 0 here to mean the slot has
    // nothing to free.
    write_u32(rdram, slot_word(scene_table, i), table);
    ctx->r2 = reg_of(table);
}

// Fills each track's 16 marker bytes with 0xFF. It needs the marker blocks from build_tables, as
// their addresses are used unchecked.
RECOMP_FUNC void scene_path_markers_clear(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    for (uint32_t j = 0; j < track_count(rdram, i); ++j) {
        const vaddr markers = read_u32(rdram, track_word(path_markers, i, j));
        for (uint32_t k = 0; k < marker_bytes; ++k) write_u8(rdram, markers + k, 0xFF);
    }
}

// Finds the end time from three sources in turn: an explicit time in track 0's event list, the
// latest time named by the event lists, and the latest last channel key. The latter two start from
// 0, so negative times cannot win, and a slot without tracks ends at 0.
RECOMP_FUNC void scene_end_time_compute(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    const uint32_t n = track_count(rdram, i);
    int32_t end = 0;
    auto finish = [&] { write_s32(rdram, slot_word(end_time, i), end); };
    if (n == 0) return finish();
    const vaddr list0 = read_u32(rdram, track_word(event_lists, i, 0));
    // The unit count is tested first so that the halfword at 0x12 is read just when the list is
    // long enough to hold its header. A time found here is final, even if it is 0.
    if (track_count_of(rdram, event_unit_counts, i, 0) >= event_header_units && read_s16(rdram, list0 + 0x12) != no_scene_end) {
        end = read_s16(rdram, list0 + 0x12);
        return finish();
    }
    for (uint32_t j = 0; j < n; ++j) {
        if (track_count_of(rdram, path_key_counts, i, j) == 0 || track_count_of(rdram, event_unit_counts, i, j) == 0) continue;
        end = std::max<int32_t>(end, read_s16(rdram, read_u32(rdram, track_word(event_lists, i, j)) + 0x0A));
    }
    if (end > 0) return finish();
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t keys = track_count_of(rdram, channel_key_counts, i, j);
        if (track_count_of(rdram, path_key_counts, i, j) == 0 || keys == 0) continue;
        // Looks at the last key alone, which relies on a channel's keys being in time order. With
        // 4 keys it is the one 3 * key_bytes into the list.
        const vaddr last = read_u32(rdram, track_word(channel_keys, i, j)) + key_bytes * (keys - 1);
        end = std::max<int32_t>(end, read_s16(rdram, last + 6));
    }
    finish();
}

// The sum decides the size of the run queue in start_in_room, so it must be taken after
// build_tables has filled the unit counts.
RECOMP_FUNC void scene_event_units_total(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    uint32_t total = 0;
    for (uint32_t j = 0; j < track_count(rdram, i); ++j) total += track_count_of(rdram, event_unit_counts, i, j);
    ctx->r2 = total;
}

// Searches every track's event list for commands that have to be known before play: the skip
// rules, the start time and the opening fade. The flags are cleared first, so what they hold
// afterwards belongs to this scene alone.
RECOMP_FUNC void scene_start_commands_scan(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 64);
    const RecordField<uint32_t> found_slot{0x30};
    for (vaddr b : {always_skippable, no_fade_in_after_skip, never_skippable, command104_seen}) write_u8(rdram, b, 0);
    write_u16(rdram, start_time, 0);

    struct Flagged {
        int16_t command;
        vaddr flag;
    };
    static constexpr Flagged flagged[] = {
        {30, always_skippable}, {14, never_skippable}, {104, command104_seen}, {68, no_fade_in_after_skip}};
    constexpr int16_t start_time_command = 119, opening_fade_command = 1;
    constexpr uint32_t command_type = 5, match = 1, ignore = 0;

    // Kept apart from the time because 0 is a possible fade time and could not stand for none
    // found.
    bool have_fade = false;
    int32_t earliest_fade = 0;
    for (uint32_t j = 0; j < track_count(rdram, i); ++j) {
        const vaddr list = read_u32(rdram, track_word(event_lists, i, j));
        if (track_count_of(rdram, event_unit_counts, i, j) == 0) continue;
        // Looks for a command in this track's list and gives back the record's address and its
        // time; an address of 0 counts as not found. The address arrives through a word in this
        // function's stack frame.
        auto find = [&](int16_t command, uint32_t mode4) {
            const int32_t time = S32(fn::scene_event_find_next(rdram, ctx, ptr(list), command_type, j,
                                                               into(frame.at(found_slot)), match,
                                                               static_cast<uint32_t>(command), mode4, 0u, ignore, 0u,
                                                               i));
            return std::pair{frame.get(rdram, found_slot), time};
        };
        for (const Flagged& f : flagged) {
            if (find(f.command, ignore).first != 0) write_u8(rdram, f.flag, 1);
        }
        if (auto [record, time] = find(start_time_command, ignore); record != 0) {
            // Each track with the command overwrites the value, so the last such track decides.
            write_u16(rdram, start_time, static_cast<uint16_t>(time));
        }
        const auto [fade, time] = find(opening_fade_command, match);
        // Tracks with fades at 40, 10 and 20 start the first, then the second, and skip the third,
        // so the earliest fade is the last one started. On equal times the lower track keeps its
        // fade.
        if (fade == 0 || (have_fade && time >= earliest_fade)) continue;
        have_fade = true;
        earliest_fade = time;
        // The record's signed byte picks a colour of three bytes: index 2 reads from offset 6.
        const vaddr colour = fade_colours + 3 * static_cast<uint32_t>(int32_t{read_s8(rdram, fade + 5)});
        // The record's fourth parameter, the halfword at +6: 1 opens on the colour.
        const uint32_t kind = read_s16(rdram, fade + 6) == 1 ? 1 : 0;
        fn::fade_start(rdram, ctx, uint32_t{read_u8(rdram, colour)}, uint32_t{read_u8(rdram, colour + 1)},
                       uint32_t{read_u8(rdram, colour + 2)}, 0u, kind, 0u);
    }
    // Without a start time command this is the 0 written at the top, and the scene begins at its
    // start.
    write_s32(rdram, slot_word(scene_clock, i), read_s16(rdram, start_time));
}

// Sets the scene's bit in its room's 8-byte mask, high word first. Room 2, scene 33 sets bit 1 of
// the word at offset 16. Nothing is written while recording is off or for a room without a mask.
RECOMP_FUNC void scene_mark_seen(uint8_t* rdram, recomp_context* ctx) {
    const int32_t room = S32(ctx->r4);
    const uint32_t scene = U32(ctx->r5);
    if (read_u8(rdram, no_record) != 0 || !has_seen_mask(room)) return;
    const auto [high, low] = scene_bit(rdram, ctx, scene);
    const vaddr mask = seen_masks + 8 * static_cast<uint32_t>(room);
    write_u32(rdram, mask, read_u32(rdram, mask) | high);
    write_u32(rdram, mask + 4, read_u32(rdram, mask + 4) | low);
}

RECOMP_FUNC void scene_was_seen(uint8_t* rdram, recomp_context* ctx) {
    const int32_t room = S32(ctx->r4);
    const uint32_t scene = U32(ctx->r5);
    // With recording off the answer is yes for any room, because this test comes before the one
    // for a mask. A room without a mask otherwise answers no.
    if (read_u8(rdram, no_record) != 0) {
        ctx->r2 = 1;
        return;
    }
    if (!has_seen_mask(room)) {
        ctx->r2 = 0;
        return;
    }
    const auto [high, low] = scene_bit(rdram, ctx, scene);
    const vaddr mask = seen_masks + 8 * static_cast<uint32_t>(room);
    ctx->r2 = ((read_u32(rdram, mask) & high) | (read_u32(rdram, mask + 4) & low)) != 0 ? 1 : 0;
}

// Gives back what build_tables and start_in_room allocated, with the scene table last, as its word
// is the mark that a slot is loaded. A second call therefore returns at once.
RECOMP_FUNC void scene_data_free(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    if (read_u32(rdram, slot_word(scene_table, i)) == 0) return;
    // Has to be read before scene_slot_reset sets it to 0; otherwise the buffers and markers of
    // the tracks would be passed over.
    const uint32_t n = track_count(rdram, i);
    const vaddr caches = read_u32(rdram, slot_word(path_caches, i));
    for (uint32_t j = 0; j < n && caches != 0; ++j) {
        if (track_count_of(rdram, path_key_counts, i, j) == 0) continue;
        const vaddr cache = caches + scene_path_cache::size * j;
        free_word(rdram, ctx, cache + scene_path_cache::cumulative);
        free_word(rdram, ctx, cache + scene_path_cache::arc_table);
    }
    free_word(rdram, ctx, slot_word(path_caches, i));
    free_word(rdram, ctx, slot_word(track_states, i));
    for (uint32_t j = 0; j < n; ++j) free_word(rdram, ctx, track_word(path_markers, i, j));
    // The path key counts are freed here and not earlier because the cache loop above still reads
    // them. The key and event list words are left alone: they hold addresses from the scene's
    // pairs, not blocks of their own.
    for (vaddr w : {path_key_counts, channel_key_counts, event_unit_counts, data_blocks}) free_word(rdram, ctx, slot_word(w, i));
    // One word serves all slots, so it takes no slot index.
    free_word(rdram, ctx, run_queue);
    free_word(rdram, ctx, slot_word(scene_table, i));
}

RECOMP_FUNC void scene_start_stub(uint8_t*, recomp_context*) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scene_path_markers_clear, 0x1501CDC0, 0),
    GAME_FUNC(scene_end_time_compute, 0x1501CE54, 0),
    GAME_FUNC(scene_event_units_total, 0x1501CFF8, 0),
    GAME_FUNC(scene_slot_reset, 0x1501D044, 0),
    GAME_FUNC(scene_data_load, 0x1501D1D4, 0),
    GAME_FUNC(scene_mark_seen, 0x1501D258, 0),
    GAME_FUNC(scene_was_seen, 0x1501D2C4, 0),
    GAME_FUNC(scene_start, 0x1501D348, 0),
    GAME_FUNC(scene_start_commands_scan, 0x1501DAAC, 0),
    GAME_FUNC(scene_data_free, 0x1501E540, 0),
    GAME_FUNC(scene_start_stub, 0x150238D0, 0),
};
} // namespace

// A const at namespace scope is private to its source file by default; extern makes this table
// visible to the others.
extern const FunctionTable scene_start_functions = functions;

} // namespace game
