#pragma once
// The multiplayer set-up pages of the front end: the game-kind list or drum
// with its rules button, the rules page, the join page where controllers 2
// to 4 join with START and pick figures shown on the stage, the computer
// participants page and the team page. Each page fades in and out through
// the front end's screen alpha and hands over to the next step of the
// set-up flow (FrontEndRecord +0x3F) once it has faded out.
#include "game/kit.h"

namespace game {

namespace setup {
// Set-up flow steps (FrontEndRecord +0x3F).
inline constexpr int8_t kind_step = 0, team_step = 1, rules_step = 2, join_step = 4, computer_step = 5;
inline constexpr int8_t no_request = -1;

inline constexpr vaddr computer_per_team = 0x8008FDA0;  // s8
inline constexpr vaddr team_balance = 0x8008FDC4;       // s8
inline constexpr vaddr figure_choice_on = 0x800E0B8C;   // u8
inline constexpr vaddr figure_kinds = 0x800E0B90;       // 4 x s8, in participant order
inline constexpr vaddr frontend_figures = 0x800E0BA0;   // 4 words: the stage figure of each controller
inline constexpr vaddr figures_room_flag = 0x8008FD84;  // u8, cleared with the figures
inline constexpr uint32_t figure_slots = 4, figure_kind_count = 22;

// Game data.
inline constexpr vaddr station_kind_counts = 0x8008FE9B;  // byte per station
inline constexpr vaddr kind_figure_masks = 0x8008FEA4;    // word per no-team layout: allowed figure kinds
inline constexpr vaddr kind_default_figures = 0x8008FEC4;  // 4 bytes per no-team layout
inline constexpr vaddr kind_limit_rows = 0x8008FEE4;       // byte per no-team layout
inline constexpr vaddr participant_limits = 0x800AB74C;    // 4 bytes per row, by humans - 1
inline constexpr vaddr drum_return_speed = 0x800AB990;     // float per tick
inline constexpr vaddr team_layouts = 0x800AB710;          // 12 bytes, by the kind's layout
inline constexpr vaddr team_colour_records = 0x800AB62C;   // rgb by colour index
inline constexpr vaddr member_offsets = 0x8008FF34;        // 4 x s8
inline constexpr vaddr figure_kind_table = 0x800AB57C;     // 8 bytes: scale, height, type, item code
inline constexpr vaddr figure_positions = 0x800AB940;      // 8 bytes: x, y, z, facing
inline constexpr uint32_t kind_name = 0x0;                 // game kind record: s16 text number
} // namespace setup

// The pages: no arguments, once a frame.
GAME_ROUTINE(game_kind_screen_update, 0x151E0424, void());
GAME_ROUTINE(rules_screen_update, 0x151E09DC, void());
GAME_ROUTINE(join_screen_update, 0x151E0B70, void());
GAME_ROUTINE(computer_players_screen_update, 0x151E1214, void());
GAME_ROUTINE(frontend_team_page, 0x151E1744, void());

// Stage figures.
GAME_ROUTINE(frontend_figure_create, 0x151E7F60, void(uint32_t slot, uint32_t kind));
GAME_ROUTINE(frontend_figures_forget, 0x151E81EC, void());

// A set-up page's fade: with a request pending the page alpha falls and,
// once it is 0, the flow moves to the requested step and `done` is set (the
// page does nothing more this frame); otherwise the alpha rises to 255.
struct SetupPageFade {
    int32_t alpha;
    int8_t request;  // the request this frame began with
    bool done;
};
SetupPageFade setup_page_fade(uint8_t* rdram);

} // namespace game
