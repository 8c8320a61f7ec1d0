#pragma once
// A streak: a thin shaded triangle in the world, its tip at a tail point
// and its base across a head point, turned so that its flat side faces the
// camera of the view it is drawn in. Head and tail move with velocities of
// their own, so a streak stretches, shrinks and travels; it fades with its
// life. Its three vertices are written each frame into a per-view double
// block, so the list of the frame being shown is never overwritten.
#include "game/gfx/display_list.h"
#include "game/record_view.h"

namespace game {

// What class83_effect_create reads.
namespace streak_desc {
inline constexpr uint32_t size = 0x3C;
inline constexpr uint32_t start = 0x00, direction = 0x0C;
inline constexpr RecordField<float> head_speed{0x18}, tail_speed{0x1C};
inline constexpr uint32_t head_colour = 0x20, tail_colour = 0x24;
inline constexpr RecordField<uint8_t> flags{0x28};
inline constexpr RecordField<int16_t> life{0x2A};
inline constexpr RecordField<uint16_t> render{0x2C};  // combiner mode << 8 | render-mode index
inline constexpr RecordField<float> half_width{0x30};
inline constexpr RecordField<uint8_t> alpha{0x34};
inline constexpr RecordField<int16_t> fade_start{0x36}, fade_rate{0x38};
} // namespace streak_desc

namespace streak_effect {
inline constexpr uint32_t size = 0x98;  // the caller's tail follows
inline constexpr uint32_t head = 0x10, head_velocity = 0x1C, tail = 0x28, tail_velocity = 0x34;
inline constexpr RecordField<uint8_t> flags{0x40};
inline constexpr RecordField<int16_t> life{0x42};
inline constexpr RecordField<uint16_t> render{0x44};
inline constexpr RecordField<float> half_width{0x48};
inline constexpr RecordField<uint8_t> alpha{0x4C};
inline constexpr RecordField<int16_t> fade_start{0x4E}, fade_rate{0x50};
inline constexpr uint32_t vertices = 0x58, vertex_count = 3;
inline constexpr uint32_t scratch = 0x88;  // four per-view block words
inline constexpr uint8_t counts_down = 0x01, cull_front = 0x02, cull_back = 0x04, fades = 0x08;
inline constexpr uint8_t kind_class83 = 1;
inline constexpr uint32_t class_plain = 44, class_83 = 83;
} // namespace streak_effect

// kind 1: class 83, else 44.
GAME_ROUTINE(class83_effect_create, 0x15156190, PtrOrNull(Ptr descriptor, uint8_t kind, uint32_t tail, uint8_t tag, int32_t group));
// Tag 0xFF, group 0.
GAME_ROUTINE(streak_effect_create_simple, 0x15156388, PtrOrNull(Ptr descriptor, uint8_t kind, uint32_t tail));
// The class routines.
GAME_ROUTINE(streak_effect_update, 0x151563B8, void(Out streak));
GAME_ROUTINE(streak_effect_draw, 0x151564F8, Ptr(Out dl, Out streak, int16_t view));
GAME_ROUTINE(streak_effect_release, 0x15156F94, void(Ptr streak));
GAME_ROUTINE(streak_effect_destroy, 0x15156FB8, void(Out streak));
GAME_ROUTINE(streak_effect_free, 0x15156FE4, void(Out streak));

} // namespace game
