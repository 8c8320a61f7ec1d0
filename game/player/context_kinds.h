#pragma once
// The working values of one call of the context action machine, shared by
// its kind handlers (private to the player code).
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/player_state.h"

namespace game::context {

inline constexpr uint32_t button_a = 0x8000, button_b = 0x4000, button_z = 0x2000, button_r = 0x10,
                          button_c_down = 0x4;
inline constexpr uint16_t keep_anim = 999;  // refused: the current animation stays
inline constexpr uint8_t lock_held = 255;   // lock bytes held until the animation releases them

struct ContextCall {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr r;  // the player's CharacterRecord
    vaddr p;  // its PlayerState
    uint32_t held;
    uint8_t kind;
    bool forced, hit, expired;

    uint16_t anim = 0;
    float speed = 1.0f, blend = 4.0f, start = 0.0f;
    bool keep_on_hit = true, active = false, handled = false;
    uint32_t sound = 0;
    float motion = 0.0f;
    uint32_t pressed = 0;

    bool standing() const { return motion <= 0.0f; }
    bool b() const { return pressed & button_b; }
    bool b_standing() const { return b() && standing(); }
    // context_try_start with this call's pressed buttons and `extra`.
    uint16_t try_start(uint32_t animation, uint32_t flags, uint32_t kind, uint32_t extra = 0) const;
    // The action and move lock bytes (+0x83, +0x89) together.
    void lock(uint8_t value) const {
        store(rdram, r, character_record::landing_stance, value);
        store(rdram, r, character_record::landing_marker, value);
    }
    uint8_t active_kind() const { return load(rdram, p, player_state::action_kind); }
    void set_active_kind(uint8_t k) const { store(rdram, p, player_state::action_kind, k); }
    uint16_t playing() const { return load(rdram, r, character_record::anim_id); }
    int8_t stick_x() const;
    int8_t stick_y() const;
    // The held buttons of the current pad, as they are now.
    uint16_t pad_held() const;
    bool a() const { return pressed & button_a; }
    bool z() const { return pressed & button_z; }
    bool in_water() const { return load(rdram, r, character_record::water) != 0; }
    bool on_floor() const { return load(rdram, r, character_record::floor_dist) == 0.0f; }
    uint8_t phase() const { return load(rdram, p, player_state::action_phase); }
    void set_phase(uint8_t v) const { store(rdram, p, player_state::action_phase, v); }
    uint16_t cooldown() const { return load(rdram, p, player_state::fire_cooldown); }
    void set_cooldown(uint16_t v) const { store(rdram, p, player_state::fire_cooldown, v); }
    void set_weapon_hold(uint8_t v) const { store(rdram, r, character_record::jump_lock, v); }
    // Move lock (+0x89), weapon hold (+0x8A) and action lock (+0x83) at once.
    void locks(uint8_t move, uint8_t hold, uint8_t action) const {
        store(rdram, r, character_record::landing_marker, move);
        set_weapon_hold(hold);
        store(rdram, r, character_record::landing_stance, action);
    }
    bool carried() const { return load(rdram, r, character_record::owner) != 0; }
    bool has_camera() const { return load(rdram, r, character_record::camera) != 0; }
    bool aiming() const { return load(rdram, p, player_state::aim_requested) != 0; }
    // Z on the pad now, and Z in the held buttons of the previous frame.
    bool pad_z() const { return pad_held() & button_z; }
    bool previous_z() const { return load(rdram, p, player_state::last_buttons) & button_z; }
    bool z_released() const { return !pad_z() && previous_z(); }
    void attach(uint32_t set) const;
    void detach(uint32_t set) const;
    uint32_t random() const;
    // The read-only float of the game at `at`.
    float rodata(vaddr at) const { return read_f32(rdram, at); }
    // Posts weapon flags for the frame's fire pass.
    void post_weapon_flags(uint8_t flags) const;
    void aim_steer(uint32_t mask) const;
    // sound_play_at_position at the character's position (whole units):
    // the stack words volume, far, near, callback, owner, block, extra, 0.
    void sound_here(uint32_t id, uint32_t volume, uint32_t far, uint32_t near, vaddr callback, uint32_t owner,
                    uint32_t block, uint32_t extra = 0) const;
};

// What a handler leaves the machine to do.
enum class KindEnd { exit, return_zero };
using KindHandler = KindEnd (*)(ContextCall&);

// The handlers by family; each is null for kinds of other families.
KindHandler simple_kind_handler(uint8_t kind);
KindHandler tool_kind_handler(uint8_t kind);
KindHandler gun_kind_handler(uint8_t kind);
KindHandler aim_kind_handler(uint8_t kind);
KindHandler carry_kind_handler(uint8_t kind);

} // namespace game::context
