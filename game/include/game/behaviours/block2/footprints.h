#pragma once
// Heavy characters' footprints: each step shakes the view, rumbles nearby
// pads, lays a ground-tinted print flat under the foot and throws two rings
// of dust and debris. Prints do not age by themselves: the room's limit-12
// print list releases the oldest when a thirteenth arrives, and a released
// print fades out over 32 ticks.
#include "game/camera/camera_record.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/record_view.h"

namespace game::footprint_at {
inline constexpr vaddr frame_ticks = 0x800BE9E4;  // word
inline constexpr vaddr frame_time = 0x800BE9A4;   // float
} // namespace game::footprint_at

namespace game {

namespace footprint_data {
inline constexpr vaddr footprint_list = 0x800D98E0;  // word: the room's limit-12 print list
inline constexpr vaddr camera_records = 0x800DBFF0;  // word: the first camera record
inline constexpr vaddr shake_camera_index = 0x800BE9E8;
inline constexpr vaddr foot1_offset = 0x800A05EC, foot2_offset = 0x800A05E0;  // three floats each
inline constexpr uint32_t foot1_joint = 40, foot2_joint = 47;
inline constexpr vaddr size_base = 0x800A05F8, size_scale = 0x800A05FC, growth_scale = 0x800A0600;
inline constexpr uint32_t release_kind = 2, update_callback = 23;
inline constexpr uint32_t dust_ring_kind = 14, debris_ring_kind = 15;
inline constexpr int16_t fade_ticks = 32;
} // namespace footprint_data

// The print sprite's fields these routines use.
namespace footprint_sprite {
inline constexpr RecordField<int16_t> life{0x1C};
inline constexpr RecordField<float> width{0x2C}, height{0x30};
inline constexpr RecordField<uint32_t> flags{0x58};
inline constexpr RecordField<uint8_t> alpha{0x5C};
inline constexpr RecordField<int16_t> spread{0x128};   // countdown in ticks
inline constexpr RecordField<float> growth{0x12C};     // per second
inline constexpr uint32_t ages = 0x1;
} // namespace footprint_sprite

// -> 0 for feet other than 1/2, 1 without a contact, else whether a floor
// lies within +100/-500.
GAME_ROUTINE(foot_floor_point, 0x150CB0E0, uint32_t(OutTo<float[3]> point, Ptr character, OutToOrNull<floor_contact::record> contact, uint8_t foot));
// The print, shake, rumble and two rings.
GAME_ROUTINE(footprint_effect, 0x150CB1F4, void(Ptr character, uint32_t foot, uint32_t not_read_a));
// -> 1: spreads while its countdown runs, fades once released.
GAME_ROUTINE(footprint_sprite_update, 0x150CBA30, uint32_t(Out print));
// The list let it go: 32 ticks of life, ageing on.
GAME_ROUTINE(footprint_release_fade, 0x150CBF5C, void(Out print));
// -> 1: alpha down to 8 x life over the last 32 ticks (the heavy impact's
// cracks and the footprint file's copy).
GAME_ROUTINE(decal_fade_last_ticks, 0x150CA9D0, uint32_t(Out decal));
GAME_ROUTINE(decal_fade_last_ticks_b, 0x150CB7CC, uint32_t(Out decal));
GAME_ROUTINE(const_handler_11, 0x150CB1E0, uint32_t(uint32_t not_read_a, uint32_t not_read_b));  // -> 11

} // namespace game
