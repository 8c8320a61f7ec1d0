#pragma once
// Joint streams and joint trails: lit objects whose ring of points is thrown
// from a point fixed at one of a character's joints. A stream (kind 3) aims
// its points at a second joint point and draws them as one camera-facing
// band; a trail (kind 4) follows its joint with a little lag and carries its
// points along with the character. Small handler objects restart a trail
// whose joints went missing and start the timed pair of trails 3 and 4.
// Joint chains (kind 14) keep their own upkeep and hooks here too.
#include "game/record_view.h"

namespace game {

// A 96-byte row of the stream table (game data).
#define GAME_JOINT_STREAM_ENTRY_FIELDS(X)                                                   \
    X(lifetime, 0x00, int16_t, 1)                                                           \
    X(gravity, 0x04, float, 1)                                                              \
    X(rate, 0x08, float, 1)                                                                 \
    X(grey, 0x0C, uint8_t, 1)                                                               \
    X(capacity, 0x10, uint32_t, 1)  /* the low byte is used */                              \
    X(joint, 0x14, uint8_t, 1)                                                              \
    X(offset_a, 0x18, float, 3)                                                             \
    X(offset_b, 0x24, float, 3)                                                             \
    X(spread_fn, 0x30, int8_t, 1)                                                           \
    X(life_loss, 0x31, uint8_t, 1)                                                          \
    X(life, 0x32, uint8_t, 1)                                                               \
    X(delay, 0x33, uint8_t, 1)                                                              \
    X(growth, 0x34, float, 1)                                                               \
    X(size, 0x38, float, 1)                                                                 \
    X(hooks, 0x3C, int8_t, 7)       /* post-create, emitter, destroy B, start, frame A, destroy A, frame B */ \
    X(flags, 0x44, uint16_t, 1)                                                             \
    X(spark_kind, 0x46, uint8_t, 1)                                                         \
    X(spark_below, 0x47, uint8_t, 1)                                                        \
    X(spark_rate, 0x48, float, 1)                                                           \
    X(chunk_kind, 0x4C, uint8_t, 1)                                                         \
    X(chunk_rate, 0x50, float, 1)                                                           \
    X(particle_kind, 0x54, uint8_t, 1)                                                      \
    X(particle_rate, 0x58, float, 1)                                                        \
    X(ramp, 0x5C, uint8_t, 4)

namespace joint_stream_entry {
inline constexpr uint32_t row_size = 96;
GAME_JOINT_STREAM_ENTRY_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_JOINT_STREAM_ENTRY_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace joint_stream_entry

// The 144-byte tail of a stream.
#define GAME_JOINT_STREAM_FIELDS(X)                                                         \
    X(character, 0x00, uint32_t, 1)                                                         \
    X(character_id, 0x04, uint8_t, 1)                                                       \
    X(joint, 0x05, uint8_t, 1)                                                              \
    X(state, 0x06, uint8_t, 1)      /* 1 stopped, 2 fade the oldest end, 4 fade the newest */ \
    X(spread_fn, 0x07, int8_t, 1)                                                           \
    X(offset_a, 0x08, float, 3)                                                             \
    X(offset_b, 0x14, float, 3)                                                             \
    X(last_a, 0x20, float, 3)                                                               \
    X(last_b, 0x2C, float, 3)                                                               \
    X(spread, 0x38, float, 1)                                                               \
    X(age_carry, 0x3C, float, 1)                                                            \
    X(gravity, 0x40, float, 1)                                                              \
    X(spread_target, 0x44, float, 1)                                                        \
    X(rate, 0x48, float, 1)                                                                 \
    X(owed, 0x4C, float, 1)                                                                 \
    X(phase, 0x50, uint8_t, 1)                                                              \
    X(grey, 0x51, uint8_t, 1)                                                               \
    X(life_loss, 0x52, uint8_t, 1)                                                          \
    X(life, 0x53, uint8_t, 1)                                                               \
    X(delay, 0x54, uint8_t, 1)                                                              \
    X(growth, 0x58, float, 1)                                                               \
    X(size, 0x5C, float, 1)                                                                 \
    X(post_create, 0x60, int8_t, 1)                                                         \
    X(emitter, 0x61, int8_t, 1)                                                             \
    X(destroy_b, 0x62, int8_t, 1)                                                           \
    X(start, 0x63, int8_t, 1)                                                               \
    X(frame_a, 0x64, int8_t, 1)                                                             \
    X(destroy_a, 0x65, int8_t, 1)                                                           \
    X(sound, 0x66, uint16_t, 1)                                                             \
    X(frame_b, 0x68, int8_t, 1)                                                             \
    X(spark_kind, 0x69, uint8_t, 1)                                                         \
    X(spark_below, 0x6A, uint8_t, 1)                                                        \
    X(spark_rate, 0x6C, float, 1)                                                           \
    X(spark_owed, 0x70, float, 1)                                                           \
    X(chunk_kind, 0x74, uint8_t, 1)                                                         \
    X(chunk_rate, 0x78, float, 1)                                                           \
    X(chunk_owed, 0x7C, float, 1)                                                           \
    X(particle_kind, 0x80, uint8_t, 1)                                                      \
    X(particle_rate, 0x84, float, 1)                                                        \
    X(particle_owed, 0x88, float, 1)                                                        \
    X(old_count, 0x8C, uint8_t, 1)                                                          \
    X(old_step, 0x8D, uint8_t, 1)                                                           \
    X(new_count, 0x8E, uint8_t, 1)                                                          \
    X(new_step, 0x8F, uint8_t, 1)

namespace joint_stream {
inline constexpr uint32_t tail_size = 144, point_size = 36;
inline constexpr int32_t kind = 3;
inline constexpr uint8_t routine = 2;
inline constexpr uint8_t stopped = 0x01, fade_oldest = 0x02, fade_newest = 0x04;
inline constexpr uint16_t live_head = 0x0002;  // lit-object flag: the band starts at the head
GAME_JOINT_STREAM_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_JOINT_STREAM_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace joint_stream

#define GAME_JOINT_STREAM_POINT_FIELDS(X) \
    X(pos, 0x00, float, 3)                \
    X(vel, 0x0C, float, 3)                \
    X(size, 0x18, float, 1)               \
    X(life, 0x1C, int16_t, 1)             \
    X(delay, 0x1E, int8_t, 1)             \
    X(alpha, 0x1F, uint8_t, 1)            \
    X(phase, 0x20, uint8_t, 1)            \
    X(sparked, 0x21, uint8_t, 1)

namespace joint_stream_point {
GAME_JOINT_STREAM_POINT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_JOINT_STREAM_POINT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace joint_stream_point

namespace joint_stream_data {
inline constexpr vaddr table = 0x800A87A0;
// The rows up to the range pair the middle spread draws from.
inline constexpr uint32_t table_rows = 7;
// Hook tables (routine addresses), indexed by the tail's signed bytes.
inline constexpr vaddr spread_fns = 0x8008F870, post_create_fns = 0x8008F87C, emitter_fns = 0x8008F880;
inline constexpr vaddr destroy_b_fns = 0x8008F88C, start_fns = 0x8008F890, frame_a_fns = 0x8008F894;
inline constexpr vaddr destroy_a_fns = 0x8008F898, frame_b_fns = 0x8008F89C;
inline constexpr vaddr spread_range_a = 0x800A8A40, spread_range_b = 0x800A8A48, spread_scale = 0x800A8AA8;
inline constexpr vaddr const_a = 0x800A8AA4, const_b = 0x800A8AAC;
inline constexpr vaddr cut_margin = 0x800A8ADC;
inline constexpr vaddr registered_ids = 0x800A8A9C, registered_objects = 0x800E0900;
inline constexpr vaddr player = 0x800CC2D0;
inline constexpr uint32_t message_stop = 8, message_destroy = 38;
inline constexpr uint32_t stop_sound = 426;
// The sub-emitters and the spark spawner the emitter and the ageing call.
inline constexpr vaddr spark_styles = 0x800A8710;  // 12 bytes per spark kind
inline constexpr vaddr chunk_table = 0x800A8728;     // 36 bytes per chunk kind
inline constexpr vaddr particle_table = 0x800A8770;  // 24 bytes per particle kind
inline constexpr vaddr particle_model = 0x80090514;  // the particle template's first word
inline constexpr vaddr convert_classes = 0x8008F8A0;  // three class bytes
inline constexpr vaddr slot5_geometry = 0x800DDEEC;   // ambient asset slot 5's second geometry word
inline constexpr vaddr spark_factors = 0x800A8AC4, spark_limits = 0x800A8AB0, spark_radius = 0x800A8AD8;
} // namespace joint_stream_data

// A stream spark: a sprite effect drawn as a streak from end A toward end
// B; its 92-byte tail sits at +0x110.
#define GAME_STREAM_SPARK_FIELDS(X)       \
    X(life, 0x1C, int16_t, 1)             \
    X(half_width, 0x2C, float, 1)         \
    X(fraction, 0x30, float, 1)           \
    X(end_a, 0x34, float, 3)              \
    X(end_b, 0x40, float, 3)              \
    X(alpha, 0x5C, uint8_t, 1)            \
    X(vel_a, 0x140, float, 3)             \
    X(vel_b, 0x14C, float, 3)             \
    X(gravity, 0x158, float, 1)           \
    X(drag_a, 0x15C, float, 1)            \
    X(drag_b, 0x160, float, 1)            \
    X(shrink, 0x164, float, 1)            \
    X(fade_below, 0x168, int16_t, 1)      \
    X(fade_step, 0x16A, int16_t, 1)

namespace stream_spark {
inline constexpr uint32_t vertex_template = 0xC0, scratch_slots = 0x100, tail = 0x110;
inline constexpr uint32_t template_size = 88, tail_size = 92;
inline constexpr uint32_t move_routine = 10, fade_routine = 11, sprite_kind = 9;
GAME_STREAM_SPARK_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_STREAM_SPARK_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace stream_spark

// Chain sparks: streak sprites thrown by a joint chain at full length. The
// sprite fields are the stream spark's; the 44-byte tail sits at +0x110.
namespace chain_spark {
inline constexpr uint32_t vel_a = 0x110, vel_b = 0x11C;
inline constexpr RecordField<float> gravity{0x128}, drag_a{0x12C}, drag_b{0x130}, shrink{0x134};
inline constexpr RecordField<int16_t> fade_below{0x138}, fade_step{0x13A};
inline constexpr uint32_t tail_size = 44;
inline constexpr uint8_t move_routine = 31, fade_routine = 34, vertex_routine = 26;
} // namespace chain_spark

GAME_ROUTINE(joint_stream_create, 0x15196438, PtrOrNull(Ptr character, uint32_t stream, uint8_t tag, uint32_t group));
// Lit-object routines 2 of streams: -> 0 ends it.
GAME_ROUTINE(joint_stream_particles_step, 0x15196748, uint32_t(Out stream));
GAME_ROUTINE(joint_stream_emit, 0x15196B4C, uint32_t(Out stream));
// Lit-object draw 2.
GAME_ROUTINE(joint_stream_draw, 0x15197148, Ptr(Out stream, Out cursor, int16_t viewport));
// The point gives off sparks by the spark rate.
GAME_ROUTINE(joint_stream_spark_spawn, 0x15198110, void(Ptr stream, uint32_t index));
// Spark sprite routines: the updates give 1, the vertex routines four vertices or 0.
GAME_ROUTINE(stream_spark_move, 0x15197AB4, uint32_t(Out spark));
GAME_ROUTINE(spark_damp_fade, 0x15197BBC, uint32_t(Out sprite));
GAME_ROUTINE(stream_spark_vertices, 0x15197C10, PtrOrNull(Out spark, int16_t viewport));
GAME_ROUTINE(chain_spark_move, 0x1519C26C, uint32_t(Out sprite));
GAME_ROUTINE(chain_spark_fade, 0x1519C4E4, uint32_t(Out sprite));
GAME_ROUTINE(chain_spark_vertices, 0x1519C56C, PtrOrNull(Out sprite, int16_t viewport));
// Kind 3 destroy and free: the stream's two destroy hooks first.
GAME_ROUTINE(joint_stream_destroy_retire, 0x15196330, void(Out stream));
GAME_ROUTINE(joint_stream_destroy_free, 0x151963B4, void(Out stream));
// Spread and value routines: -> f0.
GAME_ROUTINE(joint_stream_spread_mid, 0x15197A0C, float(Ptr not_read_a));
GAME_ROUTINE(stream_value_const_a, 0x151979F8, float(Ptr not_read_a));
GAME_ROUTINE(stream_value_const_b, 0x15197A68, float(Ptr not_read_a));
// Sub-emitters: while their accumulator is above 1.0.
GAME_ROUTINE(joint_stream_chunks, 0x15198D88, void(Ptr stream, Ptr point));
GAME_ROUTINE(joint_stream_particles, 0x151990AC, void(Ptr stream, Ptr point));
// -> 0 when the owner cannot keep the stream: touched objects of three classes move to class 24.
GAME_ROUTINE(joint_stream_convert_objects, 0x1519897C, uint32_t(Ptr stream));
// Hooks.
GAME_ROUTINE(joint_stream_cut, 0x151987CC, uint32_t(Out stream));
GAME_ROUTINE(joint_stream_sound_follow, 0x15198C90, void(Ptr stream));
GAME_ROUTINE(joint_stream_sound_stop, 0x15198D40, void(Ptr stream));
GAME_ROUTINE(joint_stream_touch_player, 0x15198570, uint32_t(Out stream));
GAME_ROUTINE(joint_stream_stop, 0x151993B4, void(Out stream));
GAME_ROUTINE(char_registered_flag_clear, 0x151993E4, void(Ptr stream));
GAME_ROUTINE(char_registered_flag_set, 0x1519944C, void(Ptr stream));
GAME_ROUTINE(sound_426_play, 0x15198C60, uint32_t(Ptr not_read_a));
GAME_ROUTINE(empty_callback_f, 0x15198D7C, void(Ptr not_read_a));
// Kind 3 messages.
GAME_ROUTINE(stream_owner_message_stop, 0x15198054, void(Out object, Ptr payload, uint8_t code));
GAME_ROUTINE(stream_owner_message_destroy, 0x1519986C, void(Out object, Ptr payload, uint8_t code));
// Message 8 about it to the stream classes.
GAME_ROUTINE(msg_send_type2_code8, 0x15197A7C, void(PtrOrNull character));

// A 64-byte row of the trail table (game data).
#define GAME_JOINT_TRAIL_ENTRY_FIELDS(X) \
    X(gravity, 0x00, float, 1)           \
    X(rate, 0x04, float, 1)              \
    X(draw_byte, 0x08, uint8_t, 1)       \
    X(capacity, 0x0C, uint32_t, 1)       \
    X(joint, 0x10, uint8_t, 1)           \
    X(offset, 0x14, float, 3)            \
    X(life, 0x20, int16_t, 1)            \
    X(delay, 0x22, int16_t, 1)           \
    X(life_loss, 0x24, int16_t, 1)       \
    X(size, 0x28, float, 1)              \
    X(growth, 0x2C, float, 1)            \
    X(drag, 0x30, float, 1)              \
    X(follow, 0x34, float, 1)            \
    X(phase_step, 0x38, int16_t, 1)      \
    X(phase_range, 0x3A, int16_t, 1)     \
    X(draw_bytes, 0x3C, uint8_t, 4)

namespace joint_trail_entry {
inline constexpr uint32_t row_size = 64;
GAME_JOINT_TRAIL_ENTRY_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_JOINT_TRAIL_ENTRY_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace joint_trail_entry

// The 96-byte tail of a trail.
#define GAME_JOINT_TRAIL_FIELDS(X)                                                   \
    X(character, 0x00, uint32_t, 1)                                                  \
    X(character_id, 0x04, uint8_t, 1)                                                \
    X(joint, 0x05, uint8_t, 1)                                                       \
    X(state, 0x06, uint8_t, 1)       /* 1 stopped, 2 soft start, 4 fade the newest */ \
    X(phase, 0x07, uint8_t, 1)                                                       \
    X(offset, 0x08, float, 3)                                                        \
    X(last, 0x14, float, 3)                                                          \
    X(age_carry, 0x20, float, 1)                                                     \
    X(gravity, 0x24, float, 1)                                                       \
    X(rate, 0x28, float, 1)                                                          \
    X(owed, 0x2C, float, 1)                                                          \
    X(drag, 0x30, float, 1)                                                          \
    X(growth, 0x34, float, 1)                                                        \
    X(size, 0x38, float, 1)                                                          \
    X(follow, 0x3C, float, 1)                                                        \
    X(draw_byte, 0x40, uint8_t, 1)                                                   \
    X(life, 0x42, int16_t, 1)                                                        \
    X(delay, 0x44, int16_t, 1)                                                       \
    X(life_loss, 0x46, int16_t, 1)                                                   \
    X(phase_step, 0x48, int16_t, 1)                                                  \
    X(phase_range, 0x4A, int16_t, 1)                                                 \
    X(number, 0x4C, uint8_t, 1)                                                      \
    X(char_pos, 0x50, float, 3)                                                      \
    X(draw_bytes, 0x5C, uint8_t, 4)

namespace joint_trail {
inline constexpr uint32_t tail_size = 96, point_size = 36;
inline constexpr int32_t kind = 4;
inline constexpr uint8_t routine = 3;
inline constexpr uint8_t stopped = 0x01, soft_start = 0x02, fade_newest = 0x04;
inline constexpr uint16_t timed = 0x1, live_head = 0x2, placed = 0x4;  // lit-object flags
GAME_JOINT_TRAIL_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_JOINT_TRAIL_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace joint_trail

#define GAME_TYPE_JOINT_TRAIL_POINT_FIELDS(X) \
    X(pos, 0x00, float, 3)               \
    X(vel, 0x0C, float, 3)               \
    X(size, 0x18, float, 1)              \
    X(life, 0x1C, int16_t, 1)            \
    X(delay, 0x1E, int16_t, 1)           \
    X(alpha, 0x20, uint8_t, 1)           \
    X(phase, 0x21, uint8_t, 1)

namespace joint_trail_point_field {
GAME_TYPE_JOINT_TRAIL_POINT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_TYPE_JOINT_TRAIL_POINT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace joint_trail_point_field

// The handler objects' 12-byte payloads (from +0x28): a re-attacher keeps
// the trail number, the pair-delay timer its tick counter.
namespace trail_watch {
inline constexpr RecordField<uint32_t> character{0x28};
inline constexpr RecordField<uint8_t> character_id{0x2C};
inline constexpr RecordField<int32_t> word{0x30};
} // namespace trail_watch

namespace joint_trail_data {
inline constexpr vaddr table = 0x800A8B80;
inline constexpr uint32_t table_rows = 5;  // the rows before the side-trail data
inline constexpr vaddr trail_pair_delay = 0x800E0920;  // the one pair-delay timer, or 0
inline constexpr uint32_t message_owner_gone = 0, message_stop_number = 6, message_stop_owner = 7;
inline constexpr uint32_t message_pair_end = 9, message_exchange = 45;
inline constexpr uint8_t reattach_update = 8, reattach_kind = 2, delay_update = 9, delay_kind = 4;
inline constexpr uint8_t end_expire = 6, end_kind = 3;
inline constexpr uint32_t reattach_node_kind = 17, restarted_node_kind = 16;
inline constexpr uint16_t held_animation = 0x7C;
inline constexpr int32_t held_ticks = 200;
} // namespace joint_trail_data

GAME_ROUTINE(joint_trail_create, 0x1519D030, PtrOrNull(PtrOrNull character, uint32_t trail, int16_t lifetime, uint8_t timed, uint8_t tag, uint32_t group));
// Lit-object routines 3 of trails: -> 0 ends it.
GAME_ROUTINE(joint_trail_age, 0x1519D240, uint32_t(Out trail));
GAME_ROUTINE(joint_trail_emit, 0x1519D454, uint32_t(Out trail));
GAME_ROUTINE(joint_trail_stop, 0x1519CFA0, void(Out trail));
// Lit-object draw 3.
GAME_ROUTINE(func_1519D9F4, 0x1519D9F4, Ptr(Out streak, Out dl, int16_t viewport));
// Kind 4.
GAME_ROUTINE(joint_trail_message, 0x1519E1F4, void(Out trail, Ptr data, uint8_t code));
GAME_ROUTINE(joint_trail_destroy_retire, 0x1519CFD0, void(Out trail));
GAME_ROUTINE(joint_trail_destroy_free, 0x1519D000, void(Out trail));
// -> 0 without joint matrices.
GAME_ROUTINE(joint_anchor_lerp, 0x1519E304, uint32_t(Ptr tail, Out out, float x, float y, float z, float t));
// Message 6 about trail numbers; the pair cancel also ends the pair-end timers.
GAME_ROUTINE(streak_stop_kind, 0x1519CF70, void(uint8_t kind));
GAME_ROUTINE(streak_stop_pair, 0x1519E65C, void());
GAME_ROUTINE(trail_pair_cancel, 0x1519E688, void());
GAME_ROUTINE(trail_pair_start, 0x1519E3BC, void(Ptr character, int16_t lifetime, uint8_t tag, uint32_t group));
GAME_ROUTINE(trail_pair_delay_start, 0x1519E6BC, void(Ptr character));
GAME_ROUTINE(trail_pair_end_message, 0x1519E61C, void(Out object, Ptr data, uint8_t code));
// The re-attacher (kind 2, update 8) and the pair-delay timer (kind 4, update 9).
GAME_ROUTINE(streak_starter_update, 0x1519E464, void(Out object));
GAME_ROUTINE(streak_starter_message, 0x1519E570, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(streak_starter_destroy, 0x1519E8CC, void(Out object));
GAME_ROUTINE(attach_owner_destroy, 0x1519E8F8, void(Out object));
GAME_ROUTINE(streak_watcher_update, 0x1519E754, void(Out object));
GAME_ROUTINE(streak_watcher_message, 0x1519E818, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(sequence_watch_destroy, 0x1519E924, void(Out object));
GAME_ROUTINE(streak_watcher_free, 0x1519E948, void(Out object));
// Lit pieces burst from its last position.
GAME_ROUTINE(effect_end_piece_burst, 0x151A3150, void(Ptr effect));
// No effect: they hand their words to a routine that returns at once.
GAME_ROUTINE(effect_stub_call_a, 0x151A0E40, void(FloatReg x, FloatReg y, uint32_t word, uint8_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(effect_stub_call_b, 0x151A0F28, void(FloatReg x, FloatReg y, uint32_t word, uint8_t not_read_a, uint32_t not_read_b));
// A handler object bound to a character ends once the character is gone.
GAME_ROUTINE(func_1519CD64, 0x1519CD64, void(Out object));

// Joint chains: lit objects of kind 14 whose points fly off on their own
// parabolas; the fields their upkeep reads of the tail.
namespace joint_chain {
inline constexpr uint32_t point_size = 40;
inline constexpr int32_t kind = 14;
inline constexpr RecordField<uint32_t> character{0x00};
inline constexpr RecordField<float> gravity{0x20}, growth{0x30}, length{0x14C};
inline constexpr RecordField<uint16_t> sound{0x130};
inline constexpr uint32_t held_anims = 0x158;  // two animation words the keep-alive hook accepts
inline constexpr uint32_t segment = 0x1C;      // a point's length to the next newer point
inline constexpr RecordField<int8_t> destroy_b{0x36}, update_hook{0x38}, destroy_a{0x39}, keep_alive{0x48};
inline constexpr RecordField<uint32_t> light{0x148};
inline constexpr RecordField<uint8_t> flags{0x150};
inline constexpr uint32_t tail_size = 344, extra_limit = 0x1000;
inline constexpr uint32_t emitted_a = 0x110, emitted_b = 0x11C;  // the joint points at the last emission
inline constexpr RecordField<float> particle_byte_float{0x140}, fresh_scroll{0x144}, head_width{0x2C};
inline constexpr uint8_t placed_unseen = 0x01, state_nibble_15 = 0x10;
inline constexpr uint16_t end_when_short = 0x8;  // lit-object flag
} // namespace joint_chain

namespace joint_chain_data {
inline constexpr vaddr keep_alive_fns = 0x8008F8C4, update_fns = 0x8008F8BC;
inline constexpr vaddr destroy_a_fns = 0x8008F8C0, destroy_b_fns = 0x8008F8B4;
inline constexpr vaddr init_fns = 0x8008F8A4, value_fns = 0x8008F8B8, chain_fns = 0x8008F8A8;
inline constexpr uint32_t message_end = 38;
} // namespace joint_chain_data

// JointSprayParams: the block a caller builds for char_joint_lit_model.
namespace joint_spray_params {
inline constexpr uint32_t size = 284;
inline constexpr uint32_t slots = 0x00;  // word; its low byte is the ring capacity
inline constexpr RecordField<uint32_t> owner{0x04};
inline constexpr RecordField<uint8_t> id{0x08}, joint{0x09};
inline constexpr uint32_t offset_a = 0x0C, offset_b = 0x18;
inline constexpr RecordField<int8_t> init_hook{0x38}, value_hook{0x3B};
inline constexpr RecordField<uint8_t> particle_byte{0x3E}, options{0x54};
inline constexpr uint32_t light_bytes = 0x50;  // record byte, red, green, blue
inline constexpr uint8_t make_light = 0x01;
struct Run {
    uint32_t from, to, size;
};
// Where the block lands in the spray's tail.
inline constexpr Run runs[] = {{0x04, 0x00, 76}, {0x58, 0x4C, 68}, {0x9C, 0x90, 68}, {0xE0, 0xD4, 60}};
} // namespace joint_spray_params

// The spray's own tail fields beside the chain's.
namespace joint_spray {
inline constexpr uint32_t offset_a = 0x08, offset_b = 0x14, chunk_block = 0x90, puff_block = 0xD4;
inline constexpr RecordField<float> rate{0x24}, size{0x2C}, emit_carry{0x128}, emit_owed{0x12C};
inline constexpr RecordField<float> chunk_owed{0x138}, puff_owed{0x13C};
inline constexpr uint32_t usage_ticks = 0x151, rumble_wait = 0x152;
inline constexpr uint32_t usage_count = 0x1AA;  // PlayerState halfword
inline constexpr uint8_t aimed = 0x01, rumbles = 0x08, hidden = 0x10;
} // namespace joint_spray

// What the chain pass reads beside the upkeep's fields.
namespace joint_chain_shape_fields {
inline constexpr RecordField<float> max_length{0x28}, fade_start{0x3C}, scroll_speed{0x40}, texture_per_length{0x44};
inline constexpr RecordField<int8_t> chain_hook{0x35};
inline constexpr RecordField<uint8_t> alpha{0x3A};
inline constexpr RecordField<float> spark_rate{0x4C}, spark_rate_range{0x50};
inline constexpr RecordField<int16_t> life_base{0x54}, life_range{0x56};
inline constexpr RecordField<float> width_base{0x58}, length_base{0x5C}, width_range{0x60}, length_range{0x64};
inline constexpr RecordField<float> speed_base{0x68}, speed_range{0x6C}, gravity_base{0x70}, gravity_range{0x74};
inline constexpr RecordField<float> drag_a{0x78}, drag_b{0x7C}, spark_place{0x84}, shrink{0x8C}, spark_owed{0x134};
inline constexpr RecordField<int16_t> fade_below{0x80}, fade_step{0x82};
inline constexpr RecordField<uint8_t> alpha_base{0x88}, alpha_range{0x89};
inline constexpr uint32_t half_width = 0x18, alpha_at = 0x20, texture_at = 0x24;  // of a point
inline constexpr uint8_t sphere = 0x02, wall_clip = 0x04, hide_when_state = 0x20;
inline constexpr uint16_t live_head = 0x2;  // lit-object flag
} // namespace joint_chain_shape_fields

GAME_ROUTINE(char_joint_lit_model, 0x151994B8, PtrOrNull(uint32_t extra, Ptr params, uint8_t tag, uint32_t group));
// Lit-object draw 12.
GAME_ROUTINE(joint_chain_draw, 0x1519B4B8, Ptr(Out chain, Out dl, int16_t viewport));
// The chain pass: -> 1.
GAME_ROUTINE(joint_chain_shape, 0x1519A9A4, uint32_t(Out chain));
// -> 0 once its owner is gone.
GAME_ROUTINE(joint_spray_update, 0x15199C34, uint32_t(Out spray));
GAME_ROUTINE(ballistic_step, 0x1519BE1C, void(Out position, Out velocity, float acceleration, float time));
// Chain upkeep: the update gives 0 to end the chain; the kind-14 destroy forms.
GAME_ROUTINE(joint_chain_update, 0x15199A10, uint32_t(Out chain));
GAME_ROUTINE(joint_chain_release, 0x15199980, void(Ptr chain));
GAME_ROUTINE(joint_chain_destroy_retire, 0x15199928, void(Out chain));
GAME_ROUTINE(joint_chain_destroy_free, 0x15199954, void(Out chain));
GAME_ROUTINE(char_joint_chains_end, 0x15199834, void(PtrOrNull character));
// Chain hooks: the sound start returns the handle; the keep-alive returns 0 to end the chain; attack_along
// attacks at a fraction's spacing along it.
GAME_ROUTINE(joint_chain_owner_flag_set, 0x1519BF20, void(Ptr chain));
GAME_ROUTINE(char_registered_flag_clear_b, 0x1519BEB8, void(Ptr spray));
GAME_ROUTINE(joint_chain_sound_start, 0x1519BF8C, uint32_t());
GAME_ROUTINE(joint_chain_sound_follow, 0x1519BFBC, void(Ptr chain));
GAME_ROUTINE(joint_chain_sound_stop, 0x1519C06C, void(Ptr chain));
GAME_ROUTINE(joint_chain_anim_hold, 0x1519C910, uint32_t(Ptr chain));
GAME_ROUTINE(joint_chain_attack_along, 0x1519CDB0, uint32_t(Ptr chain, float spacing, uint32_t kind));
GAME_ROUTINE(joint_chain_attack_a, 0x1519C948, uint32_t(Ptr chain));
GAME_ROUTINE(joint_spray_attacks_half, 0x1519C970, uint32_t(Ptr chain));
GAME_ROUTINE(joint_chain_attack_c, 0x1519C998, uint32_t(Ptr chain));
// -> the light's controller, or 0 without one; the controller keeps the
// spray's address for its destroy routines.
GAME_ROUTINE(joint_spray_light_create, 0x1519C09C, PtrOrNull(Ptr spray, Ptr position, uint8_t level, uint8_t red, uint8_t green, uint8_t blue, uint8_t tag, uint32_t group));
GAME_ROUTINE(joint_chain_light_detach, 0x1519C258, void(Ptr controller));
GAME_ROUTINE(joint_chain_start_builtin, 0x1519C9C4, PtrOrNull(Ptr handler));
GAME_ROUTINE(joint_chain_light_destroy_retire, 0x1519C200, void(Out controller));
GAME_ROUTINE(joint_chain_light_destroy_free, 0x1519C22C, void(Out controller));

} // namespace game
