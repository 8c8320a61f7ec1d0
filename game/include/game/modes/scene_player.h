#pragma once
// The scene player: in-engine cutscenes and arrival sequences made of tracks
// (a subject, a path, keyed channels, an event list) that run on a scene
// clock per player slot. Its tables live at fixed console addresses that
// other game code reads.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

namespace scene_data {

inline constexpr uint32_t max_tracks = 30;  // entries of each per-slot address array
inline constexpr uint32_t slot_stride = 120;
inline constexpr uint32_t key_bytes = 8;
inline constexpr uint32_t event_header_units = 4;

// Per slot (+ slot for bytes, + 4 * slot for words).
inline constexpr vaddr scene_running = 0x800C35EA;     // u8: 0 idle, 1 running, 2 a chained start under way
inline constexpr vaddr scene_number = 0x800C35E8;      // u8
inline constexpr vaddr scene_track_count = 0x800C363A; // u8
inline constexpr vaddr scene_table = 0x800C3668;       // word: the scene asset's address table
inline constexpr vaddr scene_clock = 0x800C35B0;       // s32
inline constexpr vaddr last_clock = 0x800C35B8;        // s32, -100 after a reset
inline constexpr vaddr end_time = 0x800C3640;          // s32
inline constexpr vaddr first_walk_done = 0x800C35C0;   // u8
inline constexpr vaddr scene_free_play = 0x800C3654;   // u8
inline constexpr vaddr command_flags[] = {0x800C3656, 0x800C365A, 0x800C365C, 0x800C365E, 0x800C3660};
inline constexpr vaddr scene_controlled = 0x800C3658;  // u8, 1 after a reset
inline constexpr vaddr path_key_counts = 0x800C35C8;   // word: u16 per track
inline constexpr vaddr channel_key_counts = 0x800C35D0;
inline constexpr vaddr event_unit_counts = 0x800C35D8;
inline constexpr vaddr data_blocks = 0x800C35E0;       // word: u32 per data block
inline constexpr vaddr descriptors = 0x800C35F0;       // word: 8 bytes per track
inline constexpr vaddr path_caches = 0x800C3A50;       // word: 64 bytes per track
inline constexpr vaddr track_states = 0x800C3958;      // word: 68 bytes per track
// Per slot and track: 0x...+ 120 * slot + 4 * track.
inline constexpr vaddr path_keys = 0x800C3868;
inline constexpr vaddr channel_keys = 0x800C3778;
inline constexpr vaddr event_lists = 0x800C3688;
inline constexpr vaddr path_markers = 0x800C3960;      // 16 bytes per track, 0xFF unset

// Shared by both slots.
inline constexpr vaddr pending_scene = 0x800C35C4;     // u8: scene + 1 waiting for a room change
inline constexpr vaddr pending_from_idle = 0x800C35C5;
inline constexpr vaddr start_hook_index = 0x800C3C90;  // u8
inline constexpr vaddr start_hook_arg = 0x800C3C94;    // word
inline constexpr vaddr chain_first_room = 0x800C35A8;  // u8
inline constexpr vaddr chain_first_scene = 0x800C3C98; // u8
inline constexpr vaddr start_time = 0x800C3C8E;        // s16
inline constexpr vaddr always_skippable = 0x800C3C99;
inline constexpr vaddr never_skippable = 0x800C3C9C;
inline constexpr vaddr no_fade_in_after_skip = 0x800C35A9;
inline constexpr vaddr command104_seen = 0x800C35AA;
inline constexpr vaddr chained_scene = 0x800C35C2;     // u8: scene + 1, 0 none
inline constexpr vaddr chained_room = 0x800C35C3;
inline constexpr vaddr no_record = 0x800C3670;
inline constexpr vaddr scene_camera_off = 0x800C3671;
inline constexpr vaddr skip_performed = 0x800C3672;
inline constexpr vaddr camera_override_a = 0x800C3674; // f32
inline constexpr vaddr camera_override_b = 0x800C3678; // f32
inline constexpr vaddr camera_override_word = 0x800C367C;
inline constexpr vaddr keep_camera_once = 0x800C3680;  // u8
inline constexpr vaddr scene_camera_track = 0x800C35F8;
inline constexpr vaddr scene_cast_lock = 0x800C3638;
inline constexpr vaddr seen_masks = 0x800C3A60;        // u64 per room
inline constexpr uint32_t seen_mask_rooms = 69;
inline constexpr vaddr run_queue = 0x800C3D50;         // word: 12 bytes per unit
inline constexpr vaddr run_queue_capacity = 0x800C3C9A; // u16
inline constexpr vaddr shake_offsets = 0x800C3648;     // 3 x f32
inline constexpr vaddr scene_rotation = 0x800C35A4;    // f32
inline constexpr vaddr walking_stop = 0x800C3C8C;      // u8
inline constexpr vaddr fade_hold = 0x800C3C8D;         // u8
inline constexpr vaddr skip_fade_rule = 0x800C3C8A;    // s8, 0xFF after a reset
inline constexpr vaddr fade_in_at_end = 0x800C3C8B;    // u8
inline constexpr vaddr post_scene_countdown = 0x800C3A58;
inline constexpr vaddr byte_3662 = 0x800C3662;
inline constexpr vaddr scene_anchor_set = 0x800C3663;
inline constexpr vaddr byte_3683 = 0x800C3683;
inline constexpr vaddr byte_3C9D = 0x800C3C9D;         // 100 after a reset
inline constexpr vaddr half_3C9E = 0x800C3C9E;         // 0xFFFF after a reset
inline constexpr vaddr scene_anchor = 0x800C358C;      // 3 x s16, then f32 facing at +8
inline constexpr vaddr scene_next_anchor = 0x800C3598; // the same layout
inline constexpr vaddr scene_command_block = 0x800C3600;  // 56 bytes
inline constexpr vaddr skip_state = 0x800C3C88;        // u8: 0 none, 1 fading out, 2 fast-forward
inline constexpr vaddr skip_fade = 0x800C3C89;         // u8: ticks left of the skip fade
inline constexpr vaddr dialogue_records = 0x800C3CA0;  // 3 records of 56 bytes
inline constexpr uint32_t dialogue_record_count = 3;
inline constexpr uint16_t no_end = 0xFFFF;             // a scene sound's ticks left: unbounded

// Other subsystems' state the scene player reads or clears.
inline constexpr vaddr current_room = 0x800BE9F0;      // s32
inline constexpr vaddr game_paused = 0x800BEAC0;
inline constexpr vaddr frame_ticks_unscaled = 0x800BEA08;
inline constexpr vaddr pad_new_buttons = 0x800BE710;   // u16, first controller
inline constexpr vaddr reset_type = 0x8000030C;        // word, 1 after a warm reset
inline constexpr vaddr frontend_skip_request = 0x8008FD84;  // s8
inline constexpr vaddr frontend_skip_all = 0x800D2E40;
inline constexpr vaddr camera_records = 0x800DBFF0;    // word
inline constexpr vaddr camera0_timer = 0x800DBFF4;
inline constexpr vaddr current_slot = 0x800C3E78;

// Game data of the cartridge.
inline constexpr vaddr start_hooks = 0x800840FC;       // routine address per hook index
inline constexpr vaddr fade_colours = 0x80084110;      // 3 bytes per entry
inline constexpr vaddr no_override_reset = 0x800969C0; // f32
inline constexpr vaddr no_override_a = 0x800969C4;
inline constexpr vaddr no_override_b = 0x800969C8;
inline constexpr vaddr unset_value = 0x800969CC;
inline constexpr vaddr eval_step = 0x800969D0;
inline constexpr vaddr position_scale = 0x800969D4;
inline constexpr vaddr facing_scale = 0x800969D8;
inline constexpr vaddr angle_scale = 0x800969DC;
inline constexpr vaddr measure_start = 0x800969E0;
inline constexpr vaddr measure_step = 0x800969E8;
inline constexpr vaddr table_step = 0x800969EC;
// The application's and the cast's own copies: the unset value as the
// camera and scenery, the placement and the look angles compare with it,
// the water height that means none, the character scale per scene unit and
// the angle conversions.
inline constexpr vaddr apply_unset = 0x800969F0;
inline constexpr vaddr scenery_scale_factors = 0x800969F4;  // 3 x f32
inline constexpr vaddr place_unset = 0x80096A00;
inline constexpr vaddr apply_no_water = 0x80096A04;
inline constexpr vaddr char_scale_factor = 0x80096A08;
inline constexpr vaddr degrees_to_yaw = 0x80096A0C;
inline constexpr vaddr cast_no_target = 0x80096A10;
inline constexpr vaddr look_unset = 0x80096A14;
inline constexpr vaddr degrees_to_radians = 0x80096A18;
inline constexpr vaddr cast_no_water = 0x80096A1C;

inline constexpr uint16_t button_l = 0x0020;
inline constexpr uint16_t button_start = 0x1000;
inline constexpr int32_t shared_room = 0x25;
inline constexpr int16_t no_scene_end = -9999;

inline void write_s32(uint8_t* rdram, vaddr a, int32_t v) { write_u32(rdram, a, static_cast<uint32_t>(v)); }

constexpr vaddr slot_byte(vaddr base, uint32_t slot) { return base + slot; }
constexpr vaddr slot_word(vaddr base, uint32_t slot) { return base + 4 * slot; }
constexpr vaddr track_word(vaddr base, uint32_t slot, uint32_t track) { return base + slot_stride * slot + 4 * track; }

// Track j's entry of one of the slot's u16 count arrays (path keys, channel
// keys, event units).
inline uint16_t track_count_of(uint8_t* rdram, vaddr counts_word, uint32_t slot, uint32_t track) {
    return read_u16(rdram, read_u32(rdram, slot_word(counts_word, slot)) + 2 * track);
}

} // namespace scene_data

// The 8-byte track descriptor.
#define GAME_SCENE_DESCRIPTOR_FIELDS(X)                                              \
    X(kind, 0x0, uint16_t, 1)  /* 1 camera, 2 character, 3 scenery, 4, 5 billboard, 6, 7 */ \
    X(subject, 0x2, uint8_t, 1)                                                      \
    X(second, 0x3, uint8_t, 1)                                                       \
    X(height, 0x4, int16_t, 1)
namespace scene_descriptor {
GAME_SCENE_DESCRIPTOR_FIELDS(GAME_RECORD_FIELD)
inline constexpr uint32_t size = 8;
} // namespace scene_descriptor

// The 68-byte track state the evaluation rebuilds every frame.
#define GAME_SCENE_TRACK_STATE_FIELDS(X)                                             \
    X(position, 0x00, float, 3)                                                      \
    X(pitch, 0x0C, float, 1)                                                         \
    X(facing, 0x10, float, 1)                                                        \
    X(roll, 0x14, float, 1)                                                          \
    X(scale_a, 0x18, float, 1)                                                       \
    X(scale_b, 0x1C, float, 1)                                                       \
    X(scale_c, 0x20, float, 1)                                                       \
    X(look, 0x24, float, 3)                                                          \
    X(glow, 0x30, float, 1)                                                          \
    X(alpha, 0x34, float, 1)                                                         \
    X(height, 0x38, float, 1)                                                        \
    X(camera_b, 0x3C, float, 1)                                                      \
    X(camera_c, 0x40, float, 1)
namespace scene_track_state {
GAME_SCENE_TRACK_STATE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SCENE_TRACK_STATE_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 68;
inline constexpr uint32_t values = 17;
} // namespace scene_track_state

// The 64-byte cache of a track's path: its lengths and the segment in use.
#define GAME_SCENE_PATH_CACHE_FIELDS(X)                                              \
    X(total, 0x00, float, 1)                                                         \
    X(cumulative, 0x04, uint32_t, 1)  /* f32 per key */                              \
    X(c0, 0x08, float, 3)                                                            \
    X(c1, 0x14, float, 3)                                                            \
    X(c2, 0x20, float, 3)                                                            \
    X(c3, 0x2C, float, 3)                                                            \
    X(arc_table, 0x38, uint32_t, 1)   /* 101 f32 */                                  \
    X(segment, 0x3C, uint8_t, 1)      /* 0xFF none */
namespace scene_path_cache {
GAME_SCENE_PATH_CACHE_FIELDS(GAME_RECORD_FIELD)
inline constexpr uint32_t size = 64;
inline constexpr uint32_t arc_entries = 101;
inline constexpr uint8_t no_segment = 0xFF;
} // namespace scene_path_cache

// The argument block of the camera commands the scene queues.
#define GAME_SCENE_COMMAND_BLOCK_FIELDS(X)                                           \
    X(form, 0x00, uint32_t, 1)  /* 1 position and angles, 0 looking at a point */    \
    X(slot, 0x04, uint32_t, 1)                                                       \
    X(p1, 0x08, float, 1)                                                            \
    X(override_value, 0x0C, float, 1)  /* commands 8 and 10 */                       \
    X(override_word, 0x10, uint32_t, 1) /* command 10 */                             \
    X(eye, 0x14, float, 3)                                                           \
    X(shot, 0x20, float, 6)
namespace scene_command_block_fields {
GAME_SCENE_COMMAND_BLOCK_FIELDS(GAME_RECORD_FIELD)
} // namespace scene_command_block_fields

namespace scene_data {

// Track j of slot i: its state, descriptor, kind and key counts.
struct Track {
    vaddr state, descriptor;
    uint16_t kind;
    uint32_t path_keys, channel_keys;

    Track(uint8_t* rdram, uint32_t i, uint32_t j)
        : state(read_u32(rdram, slot_word(track_states, i)) + scene_track_state::size * j),
          descriptor(read_u32(rdram, slot_word(descriptors, i)) + scene_descriptor::size * j),
          kind(load(rdram, descriptor, scene_descriptor::kind)),
          path_keys(track_count_of(rdram, path_key_counts, i, j)),
          channel_keys(track_count_of(rdram, channel_key_counts, i, j)) {}

    bool enabled() const { return path_keys != 0 && channel_keys != 0; }
    uint8_t subject(uint8_t* rdram) const { return load(rdram, descriptor, scene_descriptor::subject); }
    float value(uint8_t* rdram, uint32_t offset) const { return read_f32(rdram, state + offset); }
};

inline uint32_t tracks_of(uint8_t* rdram, uint32_t i) { return read_u8(rdram, slot_byte(scene_track_count, i)); }

} // namespace scene_data

// A dialogue record: the box a track's dialogue events show.
#define GAME_SCENE_DIALOGUE_RECORD_FIELDS(X)                                         \
    X(owner, 0x00, int16_t, 1)  /* track + 1; 0 free */                              \
    X(box_flags, 0x04, uint32_t, 1)                                                  \
    X(text, 0x08, uint32_t, 1)                                                       \
    X(live, 0x0C, uint8_t, 1)   /* 1 while the box is shown */                       \
    X(box, 0x34, uint32_t, 1)   /* the dialogue box object; 0 none */
namespace scene_dialogue_record {
GAME_SCENE_DIALOGUE_RECORD_FIELDS(GAME_RECORD_FIELD)
inline constexpr uint32_t size = 56;
} // namespace scene_dialogue_record

// The 16-byte record of a sound a scene event placed on a track.
#define GAME_SCENE_SOUND_RECORD_FIELDS(X)                                            \
    X(slot, 0x0, uint8_t, 1)                                                         \
    X(track, 0x1, uint8_t, 1)                                                        \
    X(held, 0x2, uint8_t, 1)        /* ends with the scene */                        \
    X(ticks_left, 0x4, uint16_t, 1) /* 0xFFFF unbounded */                           \
    X(length, 0x6, uint16_t, 1)                                                      \
    X(ramp_in, 0x8, uint16_t, 1)                                                     \
    X(ramp_out, 0xA, uint16_t, 1)                                                    \
    X(volume, 0xC, uint16_t, 1)                                                      \
    X(scene, 0xE, uint8_t, 1)       /* the slot's scene number at the start */
namespace scene_sound_record {
GAME_SCENE_SOUND_RECORD_FIELDS(GAME_RECORD_FIELD)
inline constexpr uint32_t size = 16;
} // namespace scene_sound_record

// Start and tables.
GAME_ROUTINE(scene_start, 0x1501D348, void(int32_t room, int32_t scene, int32_t slot, uint8_t hook, uint32_t argument));
GAME_ROUTINE(scene_slot_reset, 0x1501D044, void(int32_t slot));
GAME_ROUTINE(scene_data_load, 0x1501D1D4, PtrOrNull(int32_t room, int32_t scene, int32_t slot));
GAME_ROUTINE(scene_path_markers_clear, 0x1501CDC0, void(int32_t slot));
GAME_ROUTINE(scene_end_time_compute, 0x1501CE54, void(int32_t slot));
GAME_ROUTINE(scene_event_units_total, 0x1501CFF8, uint32_t(int32_t slot));
GAME_ROUTINE(scene_start_commands_scan, 0x1501DAAC, void(int32_t slot));
GAME_ROUTINE(scene_mark_seen, 0x1501D258, void(int32_t room, int32_t scene));
GAME_ROUTINE(scene_was_seen, 0x1501D2C4, int32_t(int32_t room, int32_t scene));
GAME_ROUTINE(scene_data_free, 0x1501E540, void(int32_t slot));
GAME_ROUTINE(scene_start_stub, 0x150238D0, void());

// Clock, skip and end.
GAME_ROUTINE(scene_end_check, 0x1501E2F8, void(int32_t slot));
GAME_ROUTINE(scene_clock_update, 0x1501E400, void(int32_t slot));
GAME_ROUTINE(scene_skip_update, 0x1501E1B4, void(int32_t slot));
GAME_ROUTINE(scene_skip_allowed, 0x1501E05C, int32_t(int32_t slot));
GAME_ROUTINE(scene_skip_perform, 0x1501DF04, void(int32_t slot));
GAME_ROUTINE(scene_fast_forward, 0x1501DE18, void(int32_t slot));
GAME_ROUTINE(scene_end, 0x1501E81C, void(int32_t skipped, int32_t slot));
GAME_ROUTINE(scene_camera_release, 0x1501EA18, void(int32_t slot));
GAME_ROUTINE(scene_chars_expression_reset, 0x1501E73C, void(int32_t slot));

// Tracks and paths.
GAME_ROUTINE(scene_tracks_evaluate, 0x1501EC38, void(int32_t slot));
GAME_ROUTINE(scene_path_measure, 0x15020388, void(int32_t track, int32_t slot));
GAME_ROUTINE(scene_path_segment_cache, 0x15020878, void(int32_t track, int32_t segment, int32_t slot));
// Drops the channel-key positions the track evaluation keeps between frames
// (each scene load does).
void scene_key_cursors_clear();
GAME_ROUTINE(scene_path_locate, 0x1501F72C, int32_t(int32_t track, float distance, OutTo<float[6]> points, int32_t slot, OutTo<int32_t> segment));
GAME_ROUTINE(scene_path_position_at, 0x1501FC8C, void(int32_t track, float percentage, Out x, Out y, Out z, int32_t slot));
GAME_ROUTINE(scene_path_yaw_at, 0x1501FE68, void(int32_t track, float percentage, Out angle, int32_t slot));
GAME_ROUTINE(scene_path_control_points, 0x1501FFE8, void(Out points, Ptr keys, int32_t segment, int32_t count));

// Track application and the scene-time character pass.
GAME_ROUTINE(scene_tracks_apply, 0x15020EC4, void(int32_t slot));
GAME_ROUTINE(scene_camera_track_choose, 0x15023264, int32_t(int32_t slot, int32_t not_read_a));
GAME_ROUTINE(scene_char_place, 0x1502178C, void(Out character, int32_t slot, int32_t track));
GAME_ROUTINE(characters_update_all, 0x1502378C, void());
GAME_ROUTINE(char_scene_kind_hook, 0x15022998, void(Ptr character));

// The cast: membership, look targets, the anchor, taking over and letting go.
GAME_ROUTINE(scene_has_character, 0x150229E4, int32_t(PtrOrNull character));
GAME_ROUTINE(scene_holds_scenery, 0x15022B08, int32_t(int32_t n, int32_t slot));
GAME_ROUTINE(scene_char_look_target, 0x15021DB8, int32_t(OutTo<float> a, OutTo<float> b, OutTo<float> c, Out target, int32_t n, int32_t slot));
GAME_ROUTINE(scene_char_look_angles, 0x15022024, int32_t(OutTo<float[2]> yaw, OutTo<float[2]> pitch, int32_t n, int32_t slot));
GAME_ROUTINE(scene_anchor_store, 0x15022190, void(int16_t x, int16_t y, int16_t z, float facing));
GAME_ROUTINE(scene_next_anchor_store, 0x150221E8, void(int16_t x, int16_t y, int16_t z, float facing));
GAME_ROUTINE(scene_char_list_clear, 0x15022234, void(int32_t slot));
GAME_ROUTINE(scene_dbobj_list_clear, 0x15022248, void(int32_t slot));
GAME_ROUTINE(scene_char_list_add, 0x1502225C, void(uint32_t n, int32_t slot));
GAME_ROUTINE(scene_dbobj_list_add, 0x15022640, void(uint32_t id, int32_t slot));
GAME_ROUTINE(scene_char_face_reset, 0x150222E0, void(int32_t track, int32_t slot));
GAME_ROUTINE(scene_track_char_claim, 0x15022398, void(int32_t track, int32_t slot));
GAME_ROUTINE(scene_chars_claim_all, 0x15022848, void(int32_t slot));
GAME_ROUTINE(scene_chars_place_all, 0x15022528, void(int32_t slot));
GAME_ROUTINE(scene_chars_remove_all, 0x150228E4, void(int32_t slot));
GAME_ROUTINE(scene_track_dbobj_hold, 0x150226BC, void(int32_t track, int32_t slot));
GAME_ROUTINE(scene_dbobjs_hold_all, 0x15022754, void(int32_t slot));
GAME_ROUTINE(scene_dbobjs_release_all, 0x150227BC, void(int32_t slot));
GAME_ROUTINE(scene_origin_setup, 0x15022BA4, void(int32_t slot));
GAME_ROUTINE(scene_player_settle, 0x150235DC, void(int32_t not_read_a));
GAME_ROUTINE(scene_hook_bind_track5, 0x15023870, void(int32_t room, int32_t scene, int32_t slot, uint32_t argument));

// Dialogue records and positioned scene sounds.
GAME_ROUTINE(scene_dialogue_records_clear, 0x150233BC, void());
GAME_ROUTINE(scene_dialogue_boxes_close_all, 0x150233E4, void());
GAME_ROUTINE(scene_dialogue_record_release, 0x15023440, void(Out record, int32_t force));
GAME_ROUTINE(scene_dialogue_record_get, 0x150234A4, Ptr(int32_t track, int32_t open));
GAME_ROUTINE(scene_sound_update, 0x150238D8, int32_t(Out sound, uint32_t not_read_a, Out level, uint32_t not_read_b, uint32_t not_read_c, uint32_t not_read_d, Out second));

// Event lists.
GAME_ROUTINE(scene_events_walk, 0x150242F8, void(int32_t mode, int32_t slot));
GAME_ROUTINE(scene_events_queue_add, 0x150241B4, void(Out queue, OutTo<int32_t> count, Ptr record, uint8_t track, int32_t unit, int32_t time, int32_t slot));
GAME_ROUTINE(scene_events_run_queue, 0x15024130, void(int32_t count, int32_t slot));
GAME_ROUTINE(scene_event_run, 0x1502A8A0, void(Ptr record, uint8_t track, uint16_t unit, int32_t time, int32_t slot));
GAME_ROUTINE(scene_event_find_next, 0x15023BB0, int32_t(Ptr after, int32_t type, int32_t track, OutTo<uint32_t> result, uint32_t mode2, int16_t value2, uint32_t mode4, int8_t value4, uint32_t mode5, int8_t value5, int32_t slot));
GAME_ROUTINE(scene_event_find_around, 0x15023DE0, void(OutOrNull last, Out next, OutOrNull last_time, Out next_time, int32_t track, int32_t type, uint32_t mode2, int16_t value2, uint32_t mode4, int8_t value4, int32_t now, int32_t slot));

// The three action dispatchers the record driver offers a due record to:
// 1 when taken. Only the last is told of the skip fast-forward.
GAME_ROUTINE(func_1502460C, 0x1502460C,
             uint32_t(Ptr record, uint8_t track, uint16_t unit, int32_t time, int32_t slot, PtrOrNull character, PtrOrNull scenery, Ptr position, uint8_t scene));
GAME_ROUTINE(func_150265CC, 0x150265CC,
             uint32_t(Ptr record, uint8_t track, uint16_t unit, int32_t time, int32_t slot, PtrOrNull character, PtrOrNull scenery, Ptr position, uint8_t scene));
GAME_ROUTINE(scene_event_actions_media, 0x15029BB8,
             uint32_t(Ptr record, uint8_t track, uint16_t unit, int32_t time, int32_t slot, PtrOrNull character, PtrOrNull scenery, Ptr position, uint8_t scene, uint32_t skip));

} // namespace game
