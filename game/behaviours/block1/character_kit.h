#pragma once
// What the block's character behaviours share: the record views, the
// services' addresses and a few small readers.
#include "game/angles.h"
#include "game/behaviours/block1/character_behaviours.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_record.h"
#include "game/characters/turning.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/modes/scene_player.h"
#include "game/player/character_death.h"

namespace game::block1_chars {

namespace cr = character_record;
using namespace block1_chars_data;

// The word at +0x148, which the record view leaves unnamed: the charge's spin
// speed, the floater's bank rate, the roller's measured z velocity.
inline constexpr RecordField<float> spin_rate{0x148};

// The record of a slot number (slot + 1); 0 for 0 or a number past the array.
inline vaddr record_of_slot_number(uint32_t n) {
    return n >= 1 && n <= character_data::slot_count ? character_of_slot(n - 1) : 0;
}
// The record a link byte (slot + 100) names; 0 for none or a slot past the array.
inline vaddr record_of_link(uint32_t link) {
    return link >= 100 && link - 100 < character_data::slot_count ? character_of_slot(link - 100) : 0;
}

inline void set_facing_from_yaw(uint8_t* rdram, vaddr c) {
    store(rdram, c, cr::facing, angle::facing_degrees_signed(load(rdram, c, cr::yaw)));
}

// char_set_animation(c, id, 1.0 or the given rate, 0, 0, 0, 0): a plain start, no options.
inline void set_animation(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t id, float rate) {
    fn::char_set_animation(rdram, ctx, into(c), id, rate, 0.0f, 0.0f, 0.0f, 0u);
}

inline void place_unless_dead(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    if (fn::char_check_dead(rdram, ctx, into(c)) == 0) fn::scene_char_place(rdram, ctx, into(c), 0u, 0xFFFFFFFFu);
}

inline uint16_t yaw_from_delta(uint8_t* rdram, recomp_context* ctx, float a, float b) {
    return static_cast<uint16_t>(fn::yaw16_from_delta(rdram, ctx, a, b));
}

// The horizontal parts of vec_from_yaw16_pitch's vector.
struct Planar {
    float x, z;
};
inline Planar planar_from_yaw(uint8_t* rdram, recomp_context* ctx, uint32_t yaw, float length, float pitch) {
    const RecordField<float> x{0x10}, z{0x14}, y{0x18};
    StackFrame frame(rdram, ctx, 0x20);
    fn::vec_from_yaw16_pitch(rdram, ctx, yaw & 0xFFFF, length, pitch, into(frame.at(x)), into(frame.at(z)),
                             into(frame.at(y)));
    return {frame.get(rdram, x), frame.get(rdram, z)};
}

} // namespace game::block1_chars
