#pragma once
// Water-state watchers: class-46 objects that follow one character and
// keep five small states of its relation to water (surface, depth, near
// the surface, motion, swimming); each frame the change of their packed
// mask fires the handlers game data names for the watcher's kind. The
// watcher also keeps the ceiling contact its character's bubbles share.
#include "game/record_view.h"

namespace game {

#define GAME_WATER_WATCH_FIELDS(X)                                             \
    X(enable, 0x10, uint32_t, 1)                                               \
    X(word_14, 0x14, uint32_t, 1)                                              \
    X(character, 0x18, uint32_t, 1)                                            \
    X(character_id, 0x1C, uint8_t, 1)                                          \
    X(kind, 0x1D, uint8_t, 1)            /* 0..4 */                            \
    X(last_position, 0x20, float, 3)                                           \
    X(surface, 0x2C, uint8_t, 1)         /* 1 out of the water; initial 2 */   \
    X(depth, 0x2D, uint8_t, 1)           /* 1 deep, 2 out; initial 2 */        \
    X(near_surface, 0x2E, uint8_t, 1)    /* initial 2 */                       \
    X(motion, 0x2F, uint8_t, 1)          /* 0 still, 1 started, 2 moving; initial 3 */ \
    X(swim, 0x30, uint8_t, 1)            /* 1..4; initial 0 */                 \
    X(handlers_on, 0x31, uint8_t, 1)     /* bit 0 */                           \
    X(contact, 0x34, uint8_t, 36)        /* FloorContact of the bubbles */     \
    X(contact_flags, 0x50, uint8_t, 1)

namespace water_watch {
inline constexpr uint32_t object_class = 46;
inline constexpr uint32_t size = 88;
inline constexpr uint32_t caller_block = 0x58;
inline constexpr uint32_t attachment_kind = 19;
inline constexpr uint32_t transitions = 28;
GAME_WATER_WATCH_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_WATER_WATCH_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace water_watch

namespace water_watch_data {
inline constexpr vaddr water_watch_lists = 0x8008B02C;        // 5 words: 28 signed bytes each
inline constexpr vaddr water_watch_transitions = 0x800A6200;  // 28 x {from mask, to mask}
inline constexpr vaddr water_watch_handlers = 0x8008AFD0;     // (watcher)
inline constexpr vaddr water_watch_anim_ids = 0x8008B040;     // two bytes
inline constexpr vaddr no_water_height = 0x800A63A0;          // float
} // namespace water_watch_data

// The packed mask of the five states.
constexpr uint32_t water_state_mask(uint32_t surface, uint32_t depth, uint32_t near, uint32_t motion, uint32_t swim) {
    return (1u << surface) | (1u << (depth + 3)) | (1u << (near + 6)) | (1u << (motion + 9)) | (1u << (swim + 13));
}

GAME_ROUTINE(class46_effect_create, 0x15158BD0, PtrOrNull(PtrOrNull character, uint8_t enable, uint32_t extra));
GAME_ROUTINE(water_watch_destroy, 0x15158CD4, void(Out watcher));
GAME_ROUTINE(water_watch_free, 0x15158D00, void(Out watcher));
GAME_ROUTINE(water_watch_update, 0x15158D2C, void(Out watcher));
GAME_ROUTINE(water_watch_message, 0x15158FA4, void(Out watcher, Ptr data, uint8_t message));
// -> the state.
GAME_ROUTINE(water_state_surface, 0x15159084, uint8_t(Ptr character, uint8_t kind));
GAME_ROUTINE(water_state_depth, 0x15159120, uint8_t(Ptr character, uint8_t kind));
GAME_ROUTINE(water_state_near_surface, 0x15159184, uint8_t(Ptr character, uint8_t kind));
// stored: the position the last update kept.
GAME_ROUTINE(water_state_motion, 0x15159230, uint8_t(Ptr character, Ptr stored, uint8_t previous));
GAME_ROUTINE(water_state_swim, 0x151592B8, uint8_t(Ptr character, uint8_t kind));
// -> 1 when a kind applies.
GAME_ROUTINE(water_watch_kind_select, 0x15159370, uint8_t(Ptr character, Out kind));
// A state of -1 matches any value; -> 1 or 0.
GAME_ROUTINE(char_water_state_match, 0x1515942C, uint8_t(Ptr character, int16_t surface, int16_t depth, int16_t near_surface, int16_t motion, int16_t swim));
// -> 1 with the watcher's FloorContact address in out.
GAME_ROUTINE(char_water_contact, 0x1515A920, uint32_t(Ptr character, OutTo<uint32_t> out));

} // namespace game
