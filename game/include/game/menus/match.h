#pragma once
// What a started game keeps about who plays, on which side and under which
// rules: participants and sides, the player counts, the rule words derived
// from the game kind and the option bytes, and the places and tallies the
// round-over test fills. All of it lives at fixed console addresses the
// rest of the game and its data share.
#include "game/characters/character_record.h"
#include "game/kit.h"

namespace game {

namespace match {
// Participants and sides (signed bytes unless noted).
inline constexpr vaddr participant_table = 0x8008FE44;  // 16: controller, -1 empty, -2 computer
inline constexpr vaddr player_team_table = 0x800E0C00;  // 16 sides
inline constexpr vaddr participant_kinds = 0x80087270;  // 16 character kinds
inline constexpr uint32_t participants = 16;
inline constexpr int8_t empty = -1, computer = -2;
inline constexpr int8_t partner_kind = 10, left_out_kind = 11;
inline constexpr vaddr participant_count = 0x8008FD88;
inline constexpr vaddr player_count = 0x8008FD8C;
inline constexpr vaddr human_count = 0x8008FD90;
inline constexpr vaddr humans_in_play = 0x8008FD94;
inline constexpr vaddr players_in_play = 0x800BE618;
inline constexpr vaddr start_mode = 0x800E0B99;       // u8: 2 round start, 1 one-player start
inline constexpr vaddr removal_count = 0x8008FD70;    // partner entries at n..2n-1
inline constexpr vaddr partner_of = 0x800E0BCE;       // 2: partner entry of humans 0 and 1
inline constexpr vaddr round_restart_flag = 0x8008FD9C;
inline constexpr vaddr controller_map = 0x80084060;   // 4 x u8, 0xFF none
inline constexpr vaddr players_out = 0x800D18A0;      // u16 bits
inline constexpr vaddr multiplayer_room = 0x800BE616;  // u8
inline constexpr vaddr controllers_present = 0x800BE740;  // u8 bits
inline constexpr vaddr last_view_index = 0x80082FA0;  // s32

// Rules.
inline constexpr uint32_t game_kind = 0x42;           // FrontEndRecord +0x42, s8
inline constexpr vaddr game_kind_table = 0x800AB68C;  // game data, 10-byte records
inline constexpr uint32_t kind_record_size = 10;
inline constexpr uint32_t kind_room = 2, kind_rule_set = 4, kind_team_layout = 5, kind_preview = 6,
                          kind_results = 7, kind_default_character = 8;
inline constexpr vaddr rule_set_flags = 0x800AB754;    // u32 per rule set
inline constexpr vaddr rule_set_rule_flags = 0x800AB77C;  // u16
inline constexpr vaddr rule_set_options = 0x800AB790;  // u16
inline constexpr vaddr rule_flags = 0x8008FDC0;        // u16
inline constexpr vaddr rule_options = 0x8008FDBC;      // u16
inline constexpr vaddr free_for_all = 0x8008FDC8;      // s8
inline constexpr vaddr round_time_left = 0x8008FD78;   // s32 ticks
inline constexpr vaddr start_lives = 0x80087260;
inline constexpr vaddr start_byte = 0x80087264, start_score = 0x80087268;
inline constexpr vaddr menu_options = 0x800E0BE0;
inline constexpr uint32_t opt_lives = 2, opt_time_limit = 3, opt_score_target = 4, opt_kill_target = 6,
                          opt_view_switch = 0x0B, opt_partners = 0x0E, opt_side_rule = 0x10,
                          opt_flag_rule = 0x11, opt_team_target = 0x12, opt_extra_rule = 0x13;
inline constexpr int8_t timed_minimum = 3;  // time-limit option values below it mean none

// Places and tallies.
inline constexpr vaddr round_over = 0x800E0C20;
inline constexpr vaddr human_sides = 0x800E0AA8;   // u8 bits
inline constexpr vaddr next_bottom_place = 0x800E0AA9;
inline constexpr vaddr round_winner = 0x800E0AAA;
inline constexpr vaddr fixed_places = 0x800E0AB0;  // 16, -1 open
inline constexpr vaddr round_places = 0x800E0AC0;  // 16
inline constexpr vaddr death_tally = 0x800E0AD0;   // 16 x s16
inline constexpr vaddr team_count = 0x800E0BB0;
inline constexpr vaddr team_size = 0x800E0BB1;
inline constexpr vaddr team_colours = 0x800E0BC8;  // 4 x s8: colour and name index of each team
inline constexpr vaddr race_best_lap = 0x800E0C10;    // 2 x s16
inline constexpr vaddr race_total_time = 0x800E0C18;  // 2 x s32
inline constexpr uint32_t race_entries = 2;
inline constexpr vaddr saved_scores = 0x800E0AA0;
inline constexpr vaddr last_attacker = 0x800E0BB8;  // 16
inline constexpr uint32_t scores = 0x46;            // FrontEndRecord: 16 x s16
inline constexpr uint32_t hit_records = 0x66;       // FrontEndRecord: 4 x 12 bytes

// Character and player records.
inline constexpr vaddr character_records = 0x800CC2D0;
inline constexpr uint32_t char_side = 0x128, char_player_state = 0x31C;
inline constexpr uint32_t shots_fired = 0x1AA;  // PlayerState s16
} // namespace match

// The game kind record of the front end's current choice.
vaddr match_kind_record(uint8_t* rdram);
inline vaddr match_option(uint32_t k) { return match::menu_options + k; }

// The partner entries a round added (removal_count of them, after the humans)
// are taken out of both participant tables; the count is left to the caller.
void match_drop_partner_entries(uint8_t* rdram);

// -> free_for_all.
GAME_ROUTINE(mp_free_for_all, 0x151E564C, uint32_t());
// -> its side, or the index itself outside multiplayer.
GAME_ROUTINE(mp_player_setting, 0x151E5F64, uint32_t(uint32_t player));
// -> the number of player views.
GAME_ROUTINE(mp_active_player_count, 0x151E5FAC, uint32_t());
GAME_ROUTINE(controller_map_reset, 0x151E557C, void());
GAME_ROUTINE(frontend_flag_clear, 0x151E562C, void());
GAME_ROUTINE(frontend_record_clear, 0x151E5034, void());
// -> 1 when the round is over; places ranked.
GAME_ROUTINE(func_151E565C, 0x151E565C, uint32_t());

// Round start; -> partner count.
GAME_ROUTINE(game_round_start, 0x151E2834, void());
GAME_ROUTINE(mp_partner_slots, 0x151E24F0, uint32_t(OutToOrNull<int32_t[4]> list));
GAME_ROUTINE(game_kind_start, 0x151E4314, void());

// One-player starts: at the chapter screen's task, or where the save was made.
GAME_ROUTINE(game_continue_task, 0x151E30C4, void());
GAME_ROUTINE(game_resume_saved, 0x151E327C, void());

// Screens 3 to 5 of group 0: save slot 0 to 2.
GAME_ROUTINE(slot_screen_update, 0x151DFF38, void());

// Saved set-up presets: load for the chosen kind's rule set; store and save.
GAME_ROUTINE(setup_preset_load, 0x151E22BC, void());
GAME_ROUTINE(func_151E2404, 0x151E2404, void());

// Credits a hit of a multiplayer round.
GAME_ROUTINE(mp_hit_record, 0x151E5FF4, void(Ptr attacker, Ptr victim, uint32_t kind));

} // namespace game
