#pragma once
// The working values of one call of the context action machine, shared by
// its kind handlers (private to the player code).
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/player_state.h"

namespace game::context {

inline constexpr uint32_t button_a = 0x8000, button_b = 0x4000, button_z = 0x2000, button_r = 0x10;
inline constexpr uint16_t keep_anim = 999;  // refused: the current animation stays
inline constexpr uint8_t lock_held = 255;   // lock bytes held until the animation releases them

struct ContextCall {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr r;  // the player's CharacterRecord
    vaddr p;  // its PlayerState
    uint32_t held;
    uint8_t kind;
    bool forced, hit;

    uint16_t anim = 0;
    float speed = 1.0f, blend = 4.0f, start = 0.0f;
    bool keep_on_hit = true, active = false, handled = false;
    uint32_t sound = 0;
    float motion = 0.0f;
    uint32_t pressed = 0;

    bool standing() const { return motion <= 0.0f; }
    bool b() const { return pressed & button_b; }
    bool b_standing() const { return b() && standing(); }
    // context_try_start with this call's pressed buttons.
    uint16_t try_start(uint32_t animation, uint32_t flags, uint32_t kind) const;
    // The action and move lock bytes (+0x83, +0x89) together.
    void lock(uint8_t value) const {
        store(rdram, r, character_record::landing_stance, value);
        store(rdram, r, character_record::landing_marker, value);
    }
    uint8_t active_kind() const { return load(rdram, p, player_state::action_kind); }
    void set_active_kind(uint8_t k) const { store(rdram, p, player_state::action_kind, k); }
    uint16_t playing() const { return load(rdram, r, character_record::anim_id); }
    int8_t stick_x() const;
};

// What a handler leaves the machine to do.
enum class KindEnd { exit, return_zero };
using KindHandler = KindEnd (*)(ContextCall&);

// The handler of a single action or simple held mode; null for other kinds.
KindHandler simple_kind_handler(uint8_t kind);

} // namespace game::context
