#pragma once
// Lens flares: the list of 52-byte flare records on the game heap, in
// creation order, that the overlay pass walks each frame; the projection of
// a point flare with its depth test, and the drawing of one flare as a row
// of ghost sprites through the screen centre that fade in and out, with the
// screen flash it may drive.
#include "game/kit.h"

namespace game {

// Byte offsets of a flare record.
namespace flare {
inline constexpr uint32_t size = 52;
inline constexpr uint32_t point = 0x00;      // three floats: world point of a point flare
inline constexpr uint32_t screen_x = 0x0C;   // float pixels, written by the projection
inline constexpr uint32_t screen_y = 0x10;
inline constexpr uint32_t direction = 0x14;  // three floats: a directional flare's light direction
inline constexpr uint32_t cone = 0x20;       // float: the cone threshold (a cosine)
inline constexpr uint32_t next = 0x24;       // word: next record, 0 last
inline constexpr uint32_t intensity = 0x28;  // s16, 0 invisible
inline constexpr uint32_t sampled_depth = 0x2A;   // u16 from the depth buffer
inline constexpr uint32_t expected_depth = 0x2C;  // u16 the flare's own point would have
inline constexpr uint32_t flags = 0x2E;      // byte: 0x01 sun, 0x02 drives the flash, 0x04 directional
inline constexpr uint32_t kind = 0x2F;
inline constexpr uint32_t strength = 0x30;   // 0: the overlay pass skips the flare

enum Flags : uint8_t { sun = 0x01, drives_flash = 0x02, directional = 0x04 };

// The brightness flare_draw is given: a sun with nothing in front of it, a
// point flare in front of what is drawn there, a covered light.
inline constexpr int32_t sun_visible = 255;
inline constexpr int32_t point_visible = 256;
inline constexpr int32_t covered = -1;
} // namespace flare

namespace flare_data {
inline constexpr vaddr texture_loaded = 0x800DDD60;  // byte: the flare texture is set up in this frame's list
inline constexpr vaddr ghost_sizes = 0x800A7250;     // rows of 7 bytes, game data
inline constexpr uint32_t ghost_row_size = 7;
inline constexpr vaddr texture = 0x800903AC;         // SpriteDesc, game data
inline constexpr float reach = 4000.0f;              // farther point flares are not projected
} // namespace flare_data

// The new record appended to the list, or 0 when the heap refuses it (the
// list stays as it was).
GAME_ROUTINE(flare_create, 0x1517E080, PtrOrNull(uint8_t kind, uint8_t strength));
// Off the list and freed; a record not on the list is left alone.
GAME_ROUTINE(flare_destroy, 0x1517E134, void(Ptr flare));
// -> 1 when the point lies in front of the camera within reach: its screen
// position and expected depth are in the record. A directional flare outside
// its cone skips the depth test: the word gets the expected depth, so the
// flare counts as in front.
GAME_ROUTINE(flare_project, 0x1517EC1C, uint32_t(Out flare, Out sampled));
// Brightness -1: hidden. Moves the flash level and the intensity towards what
// the flare's place and brightness ask and draws the ghosts.
GAME_ROUTINE(flare_draw, 0x1517E4A8, Ptr(Out list, Out flare, uint32_t row, uint32_t ghosts, uint32_t factor, int32_t brightness, OutOrNull flash));
// The flare sprites' combiner and other modes.
GAME_ROUTINE(flare_render_mode, 0x1517EA4C, Ptr(Out list));

} // namespace game
