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
// A fresh record or 0 when all 12 are taken.
GAME_ROUTINE(music_track_alloc, 0x1000B2F4, PtrOrNull(int32_t id));
// The host with the id, or 0.
GAME_ROUTINE(music_find_slot_track, 0x1000B1B0, PtrOrNull(int32_t id));
// A host with the id, else a successor with it, or 0.
GAME_ROUTINE(music_find_track, 0x1000B1FC, PtrOrNull(int32_t id));
// Hosts and successors synchronised to it follow themselves.
GAME_ROUTINE(music_track_release_controller, 0x1000B294, void(Ptr record));
// New becomes current's successor, or waits on a free or finished slot behind an empty host.
GAME_ROUTINE(music_track_queue, 0x1000B3D4, void(Out added, OutOrNull current));
// The count of ids stored (at most 3) of records on slots.
GAME_ROUTINE(music_playing_tracks, 0x1000B548, uint32_t(OutTo<uint32_t[3]> buffer));
// Frees records off the slots and those of stopped slots; drops successors.
GAME_ROUTINE(music_release_stopped, 0x1000DEC4, void());
GAME_ROUTINE(music_setup, 0x1000E934, void());

// Volume.
// The base volume, clamped to 0..0x7FFF.
GAME_ROUTINE(music_set_track_volume, 0x1000E40C, void(uint32_t id, int32_t volume));
// The level ramps of slots 0 and 1 head for target.
GAME_ROUTINE(music_set_fade1, 0x1000CBA8, void(uint16_t target));
// The duck ramps; step 0 jumps.
GAME_ROUTINE(music_set_fade3, 0x1000CBF0, void(uint16_t target, uint16_t step, uint32_t mask));
// Sends base x level x fade x duck when it changed; going to or from silence closes or opens the channels
// outside the closed mask.
GAME_ROUTINE(music_apply_volume, 0x1000CC54, void(uint8_t slot));
// One frame's move of a ramp.
GAME_ROUTINE(music_ramp_step, 0x1000CD40, int32_t(int32_t current, int32_t target, int32_t step));
// 1 when this frame's slot flags of the record's slot hold the mask (or nothing can be awaited).
GAME_ROUTINE(music_markers_reached, 0x1000CDA0, uint32_t(uint32_t mask, Ptr record));

// Transitions and controls of game code.
GAME_ROUTINE(music_crossfade, 0x1000D96C, void(uint32_t id, uint32_t old_id, uint32_t mode));
// Id 0 ends every playing track.
GAME_ROUTINE(music_stop, 0x1000DE1C, void(uint32_t id, uint32_t mode));
// Codes 0, 1 and 2 start the front end's tracks 82, 83 and 81; the track started.
GAME_ROUTINE(music_frontend_select, 0x1000EA94, uint32_t(uint32_t code));
// 1 when a record with the id has no successor.
GAME_ROUTINE(music_track_active, 0x1000E0F8, uint32_t(uint32_t id));
// 1 when the host got controller 92.
GAME_ROUTINE(music_track_set_ctl92, 0x1000E704, uint32_t(uint32_t id, uint32_t value, uint32_t mask));
// 1 when the track exists.
GAME_ROUTINE(music_set_volume, 0x1000E46C, uint32_t(uint32_t id, int32_t percent, uint32_t mask, int32_t time));
// 1 when the track exists.
GAME_ROUTINE(music_set_channel_gates, 0x1000E588, uint32_t(uint32_t id, int32_t percent, uint32_t mask));
// The level ramp's target and step.
GAME_ROUTINE(music_set_track_param, 0x1000DF68, void(uint32_t id, uint16_t level, int32_t steps));
// Markers count from 1; a sync id of -1 waits for none. 1 / 0.
GAME_ROUTINE(music_goto_marker, 0x1000E654, uint32_t(uint32_t id, uint32_t marker, uint32_t defer, int32_t sync_id));
GAME_ROUTINE(music_pause_track, 0x1000E054, void(uint32_t id, uint32_t pause));
GAME_ROUTINE(music_pause_all, 0x1000E2F4, void(uint32_t pause));
// 1 for an id below 150 of kind 1 or 3.
GAME_ROUTINE(music_track_is_kind_1_or_3, 0x1000E134, uint32_t(int32_t id));
GAME_ROUTINE(music_stop_kinds_1_and_3, 0x1000E17C, void());
// Bit 0 clears bit 0 of the request flags.
GAME_ROUTINE(music_clear_event_flag, 0x1000E8C4, void(uint32_t value));
// This frame's slot flags of the host's slot, 0 without one.
GAME_ROUTINE(music_track_slot_flags, 0x1000E8F0, uint32_t(uint32_t id));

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

// A row of the track table, ids 0..149. The volume is the low half of the
// row's first word.
namespace track_row {
inline constexpr RecordField<uint16_t> base_volume{0x02};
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
