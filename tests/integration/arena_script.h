// The arena's scripted play, shared by the whole-game arena run and the
// frame benchmark's shots case: the presses from the front end to the gun's
// shots, where the player is placed, and the classes the shots leave.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/modes/scene_player.h"
#include "support/test_cartridge.h"

namespace test::arena {

// Room 1 is entered about 12.6 s into the run; the player is placed in the
// arena's warp volume 15 s in (the arena is entered about 15.4 s in).
inline constexpr const char* arena_warp = "15:2500:120:2500:0";
// 32.8 s in (with the gun picked up) the player is placed a few steps from
// the guard, facing it (the camera sees both), draws the gun and fires it.
inline constexpr const char* facing_the_guard = "32.8:136:120:-1864:37356";

// In seconds of the arena: the walk up to the guard; on past it into the
// scene's trigger, then L in the scene; after the scene on again, over the
// gun's pickup; B draws the gun and Z, held, fires it.
inline constexpr double walk_from = 4.0, walk_seconds = 3.4;
inline constexpr double walk_on_from = 10.0, walk_on_seconds = 1.5, skip_at = 14.0;
inline constexpr double pickup_walk_from = 16.0, pickup_walk_seconds = 1.0;
inline constexpr double draw_at = 18.0, fire_from = 19.0, fire_seconds = 3.0;
inline constexpr uint16_t button_b = 0x4000, button_z = 0x2000;

// The shots' own effects: the tracers and muzzle sprites (sprite effects)
// and their templated effects. A hit's splatter: its spray (templated
// effects) and its debris chunks (lit objects). The class of a dead
// character whose body fades.
inline constexpr uint32_t shot_classes[] = {28, 86, 73, 43, 71};
inline constexpr uint32_t spray_class = 82, chunk_class = 34, fading_body = 8;

// The presses from the front end into play, then the arena's moves above.
inline std::string arena_script() {
    namespace tc = test::test_cart;
    char moves[256];
    std::snprintf(moves, sizeof moves,
                  ",+%.2f:y=80:%.2f:%X,+%.2f:y=80:%.2f:%X,+%.2f:%04X:0.20:%X,+%.2f:y=80:%.2f:%X,+%.2f:%04X:0.20:%X,+%.2f:%04X:%.2f:%X",
                  walk_from, walk_seconds, tc::arena_room, walk_on_from, walk_on_seconds, tc::arena_room, skip_at,
                  game::scene_data::button_l, tc::arena_room, pickup_walk_from, pickup_walk_seconds, tc::arena_room, draw_at,
                  button_b, tc::arena_room, fire_from, button_z, fire_seconds, tc::arena_room);
    return test::front_end_into_play_presses() + moves;
}

} // namespace test::arena
