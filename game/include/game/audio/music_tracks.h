#pragma once
// Music tracks: a track id (1..149 with a row of the track table, 150 and
// up without) played on one of the three music slots. Each slot has a host
// record that plays there and may carry one successor that takes the slot
// over when the host ends. The records, their look-ups and queueing, the
// volume sent to a slot (base volume through three ramps), transitions
// between tracks and the track controls of game code.
#include "game/audio/names.h"
#include "game/record_view.h"

namespace game {

// Records and look-ups. Ids are compared as whole words here; the public
// controls cut them to 12 bits first.
// (id) -> v0 = a fresh record or 0 when all 12 are taken.
RECOMP_FUNC void music_track_alloc(uint8_t* rdram, recomp_context* ctx);
// (id) -> v0 = the host with the id, or 0.
RECOMP_FUNC void music_find_slot_track(uint8_t* rdram, recomp_context* ctx);
// (id) -> v0 = a host with the id, else a successor with it, or 0.
RECOMP_FUNC void music_find_track(uint8_t* rdram, recomp_context* ctx);
// (record): hosts and successors synchronised to it follow themselves.
RECOMP_FUNC void music_track_release_controller(uint8_t* rdram, recomp_context* ctx);
// (new, current or 0): new becomes current's successor, or waits on a
// free or finished slot behind an empty host.
RECOMP_FUNC void music_track_queue(uint8_t* rdram, recomp_context* ctx);
// (buffer) -> v0 = the count of ids stored (at most 3) of records on slots.
RECOMP_FUNC void music_playing_tracks(uint8_t* rdram, recomp_context* ctx);
// Frees records off the slots and those of stopped slots; drops successors.
RECOMP_FUNC void music_release_stopped(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void music_setup(uint8_t* rdram, recomp_context* ctx);

// Volume.
// (id, volume): the base volume, clamped to 0..0x7FFF.
RECOMP_FUNC void music_set_track_volume(uint8_t* rdram, recomp_context* ctx);
// (target): the level ramps of slots 0 and 1 head for target.
RECOMP_FUNC void music_set_fade1(uint8_t* rdram, recomp_context* ctx);
// (target, step, slot mask): the duck ramps; step 0 jumps.
RECOMP_FUNC void music_set_fade3(uint8_t* rdram, recomp_context* ctx);
// (slot): sends base x level x fade x duck when it changed; going to or
// from silence closes or opens the channels outside the closed mask.
RECOMP_FUNC void music_apply_volume(uint8_t* rdram, recomp_context* ctx);
// (current, target, step) -> v0 = one frame's move of a ramp.
RECOMP_FUNC void music_ramp_step(uint8_t* rdram, recomp_context* ctx);
// (mask, sync record) -> v0 = 1 when this frame's slot flags of the
// record's slot hold the mask (or nothing can be awaited).
RECOMP_FUNC void music_markers_reached(uint8_t* rdram, recomp_context* ctx);

// Transitions and controls of game code.
// (new id, old id, mode).
RECOMP_FUNC void music_crossfade(uint8_t* rdram, recomp_context* ctx);
// (id, mode): id 0 ends every playing track.
RECOMP_FUNC void music_stop(uint8_t* rdram, recomp_context* ctx);
// (code 0, 1, 2) -> v0 = the front end's track (82, 83, 81), started.
RECOMP_FUNC void music_frontend_select(uint8_t* rdram, recomp_context* ctx);
// (id) -> v0 = 1 when a record with the id has no successor.
RECOMP_FUNC void music_track_active(uint8_t* rdram, recomp_context* ctx);
// (id, value, channel mask) -> v0 = 1 when the host got controller 92.
RECOMP_FUNC void music_track_set_ctl92(uint8_t* rdram, recomp_context* ctx);
// (id, percent, channel mask, time) -> v0 = 1 when the track exists.
RECOMP_FUNC void music_set_volume(uint8_t* rdram, recomp_context* ctx);
// (id, percent, channel mask) -> v0 = 1 when the track exists.
RECOMP_FUNC void music_set_channel_gates(uint8_t* rdram, recomp_context* ctx);
// (id, level, steps): the level ramp's target and step.
RECOMP_FUNC void music_set_track_param(uint8_t* rdram, recomp_context* ctx);
// (id, marker 1-based, wait mask, sync id or -1) -> v0 = 1 / 0.
RECOMP_FUNC void music_goto_marker(uint8_t* rdram, recomp_context* ctx);
// (id, pause).
RECOMP_FUNC void music_pause_track(uint8_t* rdram, recomp_context* ctx);
// (pause).
RECOMP_FUNC void music_pause_all(uint8_t* rdram, recomp_context* ctx);
// (id) -> v0 = 1 for an id below 150 of kind 1 or 3.
RECOMP_FUNC void music_track_is_kind_1_or_3(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void music_stop_kinds_1_and_3(uint8_t* rdram, recomp_context* ctx);
// (value): bit 0 clears bit 0 of the request flags.
RECOMP_FUNC void music_clear_event_flag(uint8_t* rdram, recomp_context* ctx);
// (id) -> v0 = this frame's slot flags of the host's slot, 0 without one.
RECOMP_FUNC void music_track_slot_flags(uint8_t* rdram, recomp_context* ctx);

namespace audio {

// MusicTrack, 100 bytes. The three ramps (level, fade, duck) are
// (current, target, step) halfwords with 0x8000 = 1.0.
#define GAME_AUDIO_MUSIC_TRACK_FIELDS(X)     \
    X(slot, 0x00, int32_t, 1)                \
    X(track, 0x04, int32_t, 1)               \
    X(layer_actions, 0x08, uint32_t, 1)      \
    X(kind_masks, 0x0C, uint32_t, 1)         \
    X(sync, 0x10, uint32_t, 1)               \
    X(linked, 0x14, uint8_t, 1)              \
    X(paused, 0x15, uint8_t, 1)              \
    X(start_mask, 0x18, uint32_t, 1)         \
    X(ramp_mask, 0x1C, uint32_t, 1)          \
    X(marker_wait_mask, 0x20, uint32_t, 1)   \
    X(marker, 0x24, uint32_t, 1)             \
    X(marker_volume, 0x28, uint32_t, 1)      \
    X(base_volume, 0x2C, uint32_t, 1)        \
    X(applied_volume, 0x30, int32_t, 1)      \
    X(callback_state, 0x34, uint32_t, 1)     \
    X(closed_channels, 0x38, uint32_t, 1)    \
    X(channel_levels, 0x3C, uint8_t, 16)     \
    X(level_ramp, 0x4C, uint16_t, 3)         \
    X(fade_ramp, 0x52, uint16_t, 3)          \
    X(duck_ramp, 0x58, uint16_t, 3)          \
    X(successor, 0x60, uint32_t, 1)
namespace music_track {
GAME_AUDIO_MUSIC_TRACK_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_MUSIC_TRACK_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 100, count = 12;
inline constexpr int32_t free_id = -1, none = -1;
// Offsets within a ramp.
inline constexpr uint32_t current = 0, target = 1, step = 2;
} // namespace music_track

// A row of the track table, ids 0..149.
namespace track_row {
inline constexpr RecordField<uint16_t> base_volume{0x00};
inline constexpr RecordField<uint32_t> flags{0x04};
inline constexpr RecordField<uint32_t> callback{0x08};
inline constexpr RecordField<uint8_t> marker_scan{0x0C};
inline constexpr uint32_t size = 16, rows = 150;
} // namespace track_row
namespace track_flag {
inline constexpr uint32_t slow_fade = 0x08, runs_paused = 0x10, synchronised = 0x20, unducked = 0x40;
inline constexpr uint32_t kind_bits = ~0xF0u;
} // namespace track_flag

inline constexpr uint16_t full = 0x8000;
inline constexpr uint32_t untabled_volume = 26000;
// Slot flag 0x80: the host is silent.
inline constexpr uint32_t silent_flag = 0x80;

inline vaddr music_record_at(uint32_t k) { return audio_at::music_tracks + music_track::size * k; }
inline vaddr music_host_word(uint32_t slot) { return audio_at::music_slots + 4 * slot; }

// A record as allocation leaves it: off the slots, the track's base volume,
// full ramps, the default tables, synchronised to itself.
void music_record_init(uint8_t* rdram, vaddr r, int32_t id);
// A track's row values; ids without a row have none (0).
uint32_t music_track_flags(uint8_t* rdram, int32_t id);
vaddr music_track_callback(uint8_t* rdram, int32_t id);
uint8_t music_track_marker_scan(uint8_t* rdram, int32_t id);

} // namespace audio
} // namespace game
