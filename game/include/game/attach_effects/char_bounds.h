#pragma once
// Where a character's body is, for effects placed around it (centre, radius
// and height from one of its two size sets), and the motion tracker: a
// class-50 object attached to a character as kind 22 that keeps the
// character's displacement over the last frame, which behaviours read as
// its speed.
#include "game/record_view.h"

namespace game {

#define GAME_CHAR_MOTION_TRACKER_FIELDS(X)                                                  \
    X(enable, 0x10, uint32_t, 1)                                                            \
    X(word_14, 0x14, uint32_t, 1)                                                           \
    X(character, 0x18, uint32_t, 1)    /* the tracked CharacterRecord */                    \
    X(character_id, 0x1C, uint8_t, 1)                                                       \
    X(flags, 0x1D, uint8_t, 1)         /* bit 0: the timer runs */                          \
    X(timer, 0x1E, int16_t, 1)         /* ticks */                                          \
    X(current, 0x20, float, 3)                                                              \
    X(previous, 0x2C, float, 3)                                                             \
    X(displacement, 0x38, float, 3)    /* (previous - current) per second */                \
    X(frame_word, 0x44, uint32_t, 1)   /* 0 again every frame */                            \
    X(frame_index, 0x48, int32_t, 1)   /* -1 again every frame */

namespace char_motion_tracker {
inline constexpr uint32_t object_class = 50;
inline constexpr uint32_t size = 80;
inline constexpr uint32_t block_size = 8;  // the creator's block: character, id, flags, timer
inline constexpr uint32_t attachment_kind = 22;
inline constexpr uint8_t timed = 1;
GAME_CHAR_MOTION_TRACKER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_CHAR_MOTION_TRACKER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace char_motion_tracker

namespace char_bounds_data {
// Types from here on have no size sets: a unit body at the position.
inline constexpr uint8_t first_unsized_type = 187;
} // namespace char_bounds_data

// centre: three floats.
GAME_ROUTINE(char_bounds_b, 0x1515C1A0, void(Ptr character, OutTo<float[3]> centre, OutTo<float> radius, OutTo<float> height));  // from the first size set
GAME_ROUTINE(char_bounds, 0x1515C244, void(Ptr character, OutTo<float[3]> centre, OutTo<float> radius, OutTo<float> height));    // from the second size set

GAME_ROUTINE(class50_tracker_create, 0x1515BE50, PtrOrNull(Ptr block, uint32_t extra, uint8_t tag, uint32_t group));
GAME_ROUTINE(class50_tracker_destroy, 0x1515BF50, void(Out tracker));
GAME_ROUTINE(class50_tracker_free, 0x1515BF7C, void(Out tracker));
GAME_ROUTINE(class50_tracker_update, 0x1515BFA8, void(Out tracker));
GAME_ROUTINE(class50_tracker_message, 0x1515C0B8, void(Out tracker, Ptr data, uint8_t message));
// -> 1 with the address of its tracker's displacement in out.
GAME_ROUTINE(char_find_attachment_kind22, 0x1515C0F8, uint32_t(PtrOrNull character, OutTo<vaddr> out));
// The address of the displacement of the character's kind-22 tracker (the
// drift a carrier hands the effects it makes), or `fallback` when it has
// none: char_find_attachment_kind22 with a word of the caller's stack.
vaddr char_attachment_drift(uint8_t* rdram, recomp_context* ctx, vaddr character, vaddr fallback);
// The class's once-a-frame hook.
GAME_ROUTINE(class50_trackers_reset, 0x1515C158, void());

} // namespace game
