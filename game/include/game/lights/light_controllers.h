#pragma once
// Light controllers (class 53): one object per driven light, counting its
// lifetime down, running one update kind a frame and answering messages;
// their creators, the update kinds and per-type message routines, and the
// room lights-out switch.
#include <vector>

#include "game/record_view.h"

namespace game {

namespace light_controller {
inline constexpr uint32_t object_class = 53;
inline constexpr uint32_t head_size = 24;
inline constexpr RecordField<uint8_t> tag{0x0C};
inline constexpr RecordField<uint8_t> flags{0x0E};  // bit 0 timed, bit 1 owns the light
inline constexpr RecordField<int8_t> kind{0x0F};    // -1 none
inline constexpr RecordField<int16_t> lifetime{0x10};
inline constexpr RecordField<uint8_t> type{0x12};
inline constexpr RecordField<uint32_t> light{0x14};
inline constexpr uint32_t block = 0x18;
inline constexpr uint8_t timed = 1, owns_light = 2;
inline constexpr int32_t kinds = 24, types = 42;
} // namespace light_controller

namespace light_tables {
inline constexpr vaddr kind_table = 0x8008B0F0;
inline constexpr vaddr type_message_table = 0x8008B150;
inline constexpr vaddr type_destroy_table = 0x8008B208;
inline constexpr vaddr type_free_table = 0x8008B2B0;
inline constexpr vaddr follow_chain_table = 0x8008B1F8;
inline constexpr vaddr char_submessage_table = 0x8008B358;
inline constexpr vaddr cycle_action_table = 0x8008B364;
inline constexpr vaddr coords_chain_table = 0x8008B36C;
inline constexpr vaddr coords_message_table = 0x8008B370;
inline constexpr vaddr char_message_table_b = 0x8008B374;
inline constexpr vaddr char_message_table_c = 0x8008B37C;
inline constexpr vaddr sound_ids = 0x800A66E4;        // ten words
inline constexpr vaddr event33_classes = 0x800A6670;  // one class word
inline constexpr vaddr message4_classes = 0x800A5168;
} // namespace light_tables

// Game-data presets and constants the creators and kinds read.
namespace light_presets {
inline constexpr vaddr flicker_middle = 0x800A67C0, flicker_low = 0x800A6760, flicker_high = 0x800A6820;  // 24 each
inline constexpr vaddr flash_peaks = 0x800A66C0;                                                         // 9
inline constexpr vaddr colour_base = 0x800A670C, colour_amplitude = 0x800A6730, colour_rate = 0x800A6754;  // 3
inline constexpr vaddr cycle_high = 0x800A6880, cycle_low = 0x800A6894, cycle_start = 0x800A68A8;          // 5 each
inline constexpr vaddr cycle_low_time = 0x800A68BC, cycle_ramp_time = 0x800A68D0, cycle_high_time = 0x800A68E4;
inline constexpr vaddr burst = 0x800A68F8;          // nine tables of three, 12 bytes apart
inline constexpr vaddr pulse_base = 0x800A6964, pulse_amplitude = 0x800A699C, pulse_speed = 0x800A69D4;  // 14
inline constexpr vaddr scenery_offset = 0x800A66B4;    // 3 floats: kind 3's point
inline constexpr vaddr char_light_offset = 0x800A6A0C;  // 3 floats
inline constexpr vaddr flash_chance = 0x800A6AD4;
inline constexpr vaddr phase_scale_i = 0x800A6AD8, rate_i = 0x800A6ADC, smoothing_l = 0x800A6AE0, rate_j = 0x800A6AE4;
inline constexpr vaddr phase_scale_g = 0x800A6AE8, rate_g = 0x800A6AEC, smoothing_k = 0x800A6AF0;
inline constexpr vaddr ambient_pulse_rate = 0x800A6AF4, smoothing_a = 0x800A6AF8, smoothing_ex = 0x800A6AFC;
inline constexpr vaddr phase_scale_b = 0x800A6B00, pulse_limit = 0x800A6B04, phase_scale_dbobj = 0x800A6B08;
inline constexpr vaddr phase_scale_char = 0x800A6B0C, decay_factor = 0x800A6B10;
inline constexpr vaddr lights_out_ambient = 0x800886F0, lights_out_level = 0x800886F4, normal_ambient = 0x800886F8;
} // namespace light_presets

// The 6-byte template a creator hands light_controller_create.
struct LightControllerTemplate {
    uint8_t flags;
    int8_t kind;
    int16_t lifetime;
    uint8_t type;
    uint8_t spare = 0;
};

// A kind block as a creator builds it: big-endian fields in order.
class LightBlock {
public:
    LightBlock& f32(float v);
    LightBlock& word(uint32_t v);
    LightBlock& half(uint16_t v);
    LightBlock& byte(uint8_t v);
    LightBlock& pad(uint32_t count);
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
    void copy_to(uint8_t* rdram, vaddr at) const;

private:
    std::vector<uint8_t> bytes_;
};

// light_controller_create / light_at_position with their arguments by name.
vaddr create_light_controller(uint8_t* rdram, recomp_context* ctx, const LightControllerTemplate& t, vaddr light,
                              uint32_t block_size, uint32_t tag, uint32_t group);
struct NewLight {
    int32_t x, y, z;
    uint8_t strength, red, green, blue, group_mask, off;
};
vaddr create_light_with_controller(uint8_t* rdram, recomp_context* ctx, const LightControllerTemplate& t,
                                   const NewLight& light, uint32_t block_size, uint32_t tag, uint32_t group);
void light_remove_from(uint8_t* rdram, recomp_context* ctx, vaddr light);
// The strength and colour byte of a float: truncated, low 8 bits.
inline uint8_t light_byte(float f) { return static_cast<uint8_t>(trunc_w_s(f)); }

// Controller object and its class handlers.
RECOMP_FUNC void light_controller_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_at_position(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_destroy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_destroy_retire(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_destroy_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_attached_destroy_retire(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_attached_destroy_retire_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_attached_destroy_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_attached_destroy_free_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controllers_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void broadcast_event33_lights(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_sound_random(uint8_t* rdram, recomp_context* ctx);

// Creators (arguments as their table rows give them).
RECOMP_FUNC void light_controller_kind_i(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_kind_l(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_on_dbobj(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_kind_j(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_kind_g(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_kind_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_kind_k(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_kind_f(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_kind_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_cycle_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_at_position_ex(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_at_character(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_follow_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_at_position_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void type_spawn_light(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_kind_e(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_kind_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_plain_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_kind_d(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_controller_kind_h(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_follow_coords_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_light_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_light_random(uint8_t* rdram, recomp_context* ctx);
// (lights out byte): the room's normal or lights-out look.
RECOMP_FUNC void room_light_groups_setup(uint8_t* rdram, recomp_context* ctx);

// Update kinds, each (controller) -> 0 ends it.
RECOMP_FUNC void light_kind_full_strength(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_pulse(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_flicker(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_flashes(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_cycle(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_colour_pulse(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_on_dbobj(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_follow_joint(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_beam(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_spawn_record(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_follow_char(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_burst_flashes(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_follow_coords(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_pulse_once(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_effect_table(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_pulse_dbobj(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_decay(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_swing(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_kind_on_dbobj_point(uint8_t* rdram, recomp_context* ctx);
// Steps and helpers the kinds share.
RECOMP_FUNC void light_pulse_step(uint8_t* rdram, recomp_context* ctx);    // (block, controller)
RECOMP_FUNC void light_flicker_step(uint8_t* rdram, recomp_context* ctx);  // (controller, block)
RECOMP_FUNC void light_flash_start(uint8_t* rdram, recomp_context* ctx);   // (&level, &peak, &rate, &delay, sp: controller)
RECOMP_FUNC void light_cycle_dbobj_on(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_cycle_dbobj_off(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_follow_char_step(uint8_t* rdram, recomp_context* ctx);  // (controller, block)
RECOMP_FUNC void char_is_other_live(uint8_t* rdram, recomp_context* ctx);      // (character, other)
RECOMP_FUNC void light_follow_chain_pulse(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_place_on_dbobj(uint8_t* rdram, recomp_context* ctx);  // (controller, block)
RECOMP_FUNC void light_place_swung(uint8_t* rdram, recomp_context* ctx);  // (controller, pivot, arm, angle x, sp: angle z)
// The ambient pulse handler object.
RECOMP_FUNC void ambient_pulse_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ambient_pulse_update(uint8_t* rdram, recomp_context* ctx);

// Per-type message routines, each (controller, data, message).
RECOMP_FUNC void light_char_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_coords_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_message_off_on(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_message_on_off(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_char_message_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_char_message_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_char_release_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_flash_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_block_flag_message(uint8_t* rdram, recomp_context* ctx);

} // namespace game
