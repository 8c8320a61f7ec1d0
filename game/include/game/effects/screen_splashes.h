#pragma once
// Screen splashes: a blot thrown onto the view that spreads, then runs down
// the screen stretching, with a ring of droplets; and a drip that falls and
// fades. Both are screen effects of the screen-effect family (classes 87
// and 93), whose creator and drawer other code owns.
#include "game/attach_effects/screen_template.h"
#include "game/record_view.h"

namespace game {


// The main blot's payload (object offsets).
namespace screen_splash {
inline constexpr uint32_t payload_size = 24;
inline constexpr RecordField<int16_t> spreading{0x70};
inline constexpr RecordField<float> growth{0x74}, speed_x{0x78}, speed_y{0x7C}, gravity{0x80}, stretch{0x84};
} // namespace screen_splash

// A drip's payload.
namespace screen_drip {
inline constexpr RecordField<float> speed{0x70}, stretch_rate{0x74};
} // namespace screen_drip

namespace screen_splash_data {
// Game data: sprite pairs, the overlap word, and the float constants.
inline constexpr vaddr blot_sprites = 0x80089BA0, overlap_kinds = 0x80089BA4, droplet_sprites = 0x80089BA8;
inline constexpr vaddr drip_stretch = 0x800A45B0;
inline constexpr vaddr growth = 0x800A45B8, speed_x = 0x800A45BC, speed_y = 0x800A45C0;
inline constexpr vaddr droplet_count = 0x800A45C4, droplet_scale_x = 0x800A45C8, droplet_scale_y = 0x800A45CC;
inline constexpr vaddr droplet_distance_base = 0x800A45D0, droplet_distance = 0x800A45D4;
inline constexpr uint8_t blot_routine = 3;
inline constexpr uint8_t sprite_with_second_mirror = 58;
} // namespace screen_splash_data

// centre: two floats. -> the main blot or 0.
GAME_ROUTINE(type_spawn_template_pair, 0x151356D4, PtrOrNull(Ptr centre, float size, float gravity, float stretch, uint8_t alpha, uint8_t fade_level, int16_t spreading, int16_t lifetime, int16_t fade_start, int16_t fade_factor, uint8_t tag, uint32_t group));
// Movement routines -> 1 keep, 0 end.
GAME_ROUTINE(screen_splash_move, 0x15135BF8, uint32_t(Out effect));
GAME_ROUTINE(screen_drip_fall, 0x15134CEC, uint32_t(Out effect));

} // namespace game
