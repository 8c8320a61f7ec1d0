#pragma once
// After-images: trails of ghost poses of a character (list 0) or a movable
// scenery object (list 1). Each record keeps the target's last poses as
// fixed matrices, a remaining time, a fade alpha and a spacing limit; the
// type's capture, release and draw handlers are reached through game data.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

namespace afterimage_record {
inline constexpr RecordField<uint8_t> type{0x00}, capacity{0x01}, valid{0x02}, alpha{0x03}, spacing{0x04};
inline constexpr RecordField<int16_t> time{0x06};  // 0: fading out
inline constexpr RecordField<uint32_t> buffer{0x08}, next{0x0C}, target{0x10};
inline constexpr RecordField<uint32_t> draw_word{0x14};  // characters only
inline constexpr uint32_t char_size = 24, dbobj_size = 20;
inline constexpr uint8_t character = 0, dbobj = 1, poses = 3, start_alpha = 20;
inline constexpr uint32_t pose_bytes = 2 * poses * 64;  // per joint: two parities of three poses
} // namespace afterimage_record

namespace afterimage_data {
inline constexpr vaddr lists = 0x800DF7C8;             // 2 words: characters, DbObjects
inline constexpr vaddr update_handlers = 0x8008D580;   // 2 words by type, game data
inline constexpr vaddr release_handlers = 0x8008D588;  // 2 words by type, game data
inline constexpr vaddr draw_handlers = 0x8008D590;     // 2 words by type, game data
inline constexpr vaddr draw_matrix = 0x80089470;       // game data
inline constexpr uint32_t render_state_bytes = 48;
} // namespace afterimage_data

// Starts or extends a character's after-image.
GAME_ROUTINE(char_afterimage_start, 0x15188810, void(Ptr character, int16_t duration, uint8_t spacing));
// The same on list 1.
GAME_ROUTINE(dbobj_afterimage_start, 0x1518894C, void(Ptr object, int16_t duration, uint8_t spacing));
// Appends at the tail.
GAME_ROUTINE(afterimage_list_append, 0x15188A58, void(Out record, Out head));
// Lets the character's list-0 records fade out.
GAME_ROUTINE(afterimage_reset, 0x15188A9C, void(uint32_t character));
// Removes every list-0 record of the character at once.
GAME_ROUTINE(char_afterimage_remove, 0x15188AD0, void(uint32_t character));
// Once a frame: time, the type's capture, fade and removal.
GAME_ROUTINE(afterimage_list_update, 0x15188B74, void(uint32_t list));
GAME_ROUTINE(afterimage_list_draw, 0x15188D00, Ptr(Out dl, uint32_t list, int16_t view));
// The draw word of the target's first list-0 record.
GAME_ROUTINE(afterimage_set_draw_word, 0x151898C0, void(uint32_t target, uint32_t word));

} // namespace game

namespace game {

// The type handlers of the records and the spacing pass of list 0.
GAME_ROUTINE(char_afterimage_capture, 0x15188E48, void(Out record));
GAME_ROUTINE(dbobj_afterimage_capture, 0x15188F84, void(Out record));
GAME_ROUTINE(afterimage_spacing_clamp, 0x15189118, void(uint32_t list));
GAME_ROUTINE(afterimage_buffer_retire, 0x151895A4, void(Ptr record));
GAME_ROUTINE(afterimage_buffer_retire_alt, 0x151895CC, void(Ptr record));
GAME_ROUTINE(char_afterimage_draw, 0x151895F4, Ptr(Out dl, Ptr record, int16_t view));
GAME_ROUTINE(dbobj_afterimage_draw, 0x151897A4, Ptr(Out dl, Ptr record, int16_t view));

namespace afterimage_data {
// The first view's drawn scenery objects, as the scenery drawing leaves them.
inline constexpr vaddr drawn_dbobj_count = 0x800DBEE8;     // u16
inline constexpr vaddr drawn_dbobj_list_ref = 0x80089240;  // word -> word -> 4-byte entries (u16 index first)
inline constexpr vaddr dbobj_matrix_refs = 0x80089250;     // word per parity -> word -> 64-byte matrices by index
} // namespace afterimage_data

} // namespace game
