#pragma once
// The aim beam: a coloured beam from a point on a character's joint along
// its aim (or towards a second joint point) to whatever it meets, made of
// six objects. The beam sprite owns the others through its caller tail: a
// spot lying on the surface it meets, a light at the end, a flare at the
// muzzle, a ray sprite, and a glow on a character it meets. Each part keeps
// a pointer back to the beam and unhooks itself when it ends first.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// AimBeamBlock: the beam sprite's 148-byte tail (tail offsets).
namespace aim_beam {
inline constexpr uint32_t tail = 0x110, size = 148;
inline constexpr RecordField<uint32_t> character{0x00};
inline constexpr RecordField<uint8_t> id{0x04};
inline constexpr uint32_t start_local = 0x08, far_local = 0x14;
inline constexpr RecordField<uint8_t> joint{0x20}, slot{0x21}, own_camera{0x22}, flags{0x23};
inline constexpr RecordField<uint32_t> flare{0x24}, spot{0x28}, light{0x2C}, ray{0x30}, target{0x34};
inline constexpr RecordField<float> half_width{0x38}, half_width_aim{0x3C}, half_width_easing{0x40}, length{0x44},
    texture_rate{0x48}, texture_swing{0x4C}, swing_phase{0x50}, swing_speed{0x54}, texture_offset{0x58},
    scroll_speed{0x5C}, scroll_aim{0x60}, scroll_range{0x64}, scroll_timer{0x68}, scroll_period{0x6C},
    scroll_easing{0x70}, alpha{0x74}, alpha_aim{0x78}, alpha_base{0x7C}, alpha_range{0x80}, alpha_timer{0x84},
    alpha_period{0x88}, alpha_easing{0x8C};
inline constexpr RecordField<uint16_t> sound{0x90};
inline constexpr uint8_t active = 0x01, aim_mode = 0x02;
inline constexpr uint8_t kind_count = 7;
inline constexpr uint32_t sound_id = 1232;
// Handler indices the parts are made with.
inline constexpr uint32_t update_a = 21, update_b = 31, beam_vertices = 18, spot_vertices = 19;
// Part tails (object offsets).
inline constexpr uint32_t spot_flags = 0x110, spot_triangle = 0x112, spot_beam = 0x124;
inline constexpr uint32_t light_beam = 0x18;
inline constexpr uint32_t flare_tail = 0xA8, flare_beam = 0xD0, flare_flags = 0xD4;
inline constexpr uint32_t ray_beam = 0x170, ray_flags = 0x174;
inline constexpr uint32_t target_beam = 0xA8, target_flags = 0xAC;
// Game data.
inline constexpr vaddr start_points = 0x800A21A0, far_points = 0x800A21F4, joints = 0x800A2248;
inline constexpr vaddr width_easing = 0x800A2250, scroll_easing_data = 0x800A2254, alpha_easing_data = 0x800A2258;
inline constexpr vaddr flare_base = 0x800A225C, flare_swing = 0x800A2260, flare_phase_w = 0x800A2264,
                       flare_phase_h = 0x800A2268, flare_speed_w = 0x800A226C, flare_speed_w_base = 0x800A2270,
                       flare_speed_h = 0x800A2274, flare_speed_h_base = 0x800A2278;
inline constexpr vaddr ray_block_a = 0x800A227C, ray_block_b = 0x800A2280, ray_block_c = 0x800A2284;
inline constexpr vaddr drawn_cap = 0x800A2288, offset_limit = 0x800A228C, spot_scale = 0x800A2290,
                       spot_base = 0x800A2294, swing_speed_data = 0x800A233C;
} // namespace aim_beam

// -> the beam or 0; a lifetime of -1 never runs out.
GAME_ROUTINE(func_151026BC, 0x151026BC,
             PtrOrNull(PtrOrNull character, int16_t lifetime, uint8_t kind, uint8_t aim, uint8_t tag, uint8_t group));
// -> the beam or 0; the rate is texture units per world unit.
GAME_ROUTINE(aim_beam_build, 0x15100600,
             PtrOrNull(Ptr character, Ptr start, Ptr far, uint8_t joint, int16_t lifetime, uint8_t red, uint8_t green,
                       uint8_t blue, float half_width, float rate, float swing, float swing_speed, uint8_t aim, uint8_t tag,
                       uint8_t group));
// Message 26 naming the character.
GAME_ROUTINE(broadcast_message4_code26, 0x151027E8, void(Ptr character));
GAME_ROUTINE(aim_beam_destroy, 0x15101090, void(Out beam));
GAME_ROUTINE(aim_beam_free, 0x15101148, void(Out beam));
GAME_ROUTINE(beam_spot_destroy, 0x151011E8, void(Out spot));
GAME_ROUTINE(beam_spot_free, 0x15101210, void(Out spot));
GAME_ROUTINE(func_15101238, 0x15101238, void(Out controller));  // the light's destroy
GAME_ROUTINE(func_15101260, 0x15101260, void(Out controller));  // and free
GAME_ROUTINE(beam_flare_destroy, 0x15101288, void(Out flare));
GAME_ROUTINE(beam_flare_free, 0x151012B0, void(Out flare));
GAME_ROUTINE(beam_ray_destroy, 0x151012D8, void(Out ray));
GAME_ROUTINE(beam_ray_free, 0x15101300, void(Out ray));
GAME_ROUTINE(beam_target_destroy, 0x15101328, void(Out target));
GAME_ROUTINE(beam_target_free, 0x15101350, void(Out target));

// -> 0 ends the beam, 1 keeps it.
GAME_ROUTINE(aim_beam_update, 0x15101378, uint32_t(Out beam));
GAME_ROUTINE(aim_beam_animate, 0x151022AC, uint32_t(Out beam));  // -> 1
// -> 1; the second word is the position before the motion.
GAME_ROUTINE(beam_flare_pulse, 0x151025F4, uint32_t(Out flare, uint32_t not_read_a));
// -> four vertices or 0.
GAME_ROUTINE(aim_beam_vertices, 0x151019C4, PtrOrNull(Out beam, uint32_t view));
GAME_ROUTINE(beam_spot_vertices, 0x15101F50, PtrOrNull(Out spot, uint32_t view));
// -> 1 draws.
GAME_ROUTINE(beam_flare_visible, 0x1510281C, uint32_t(Ptr flare, uint32_t view));
GAME_ROUTINE(beam_target_visible, 0x15102884, uint32_t(Ptr target, uint32_t view));
GAME_ROUTINE(beam_ray_visible, 0x151028AC, uint32_t(Ptr ray, uint32_t view));

} // namespace game
