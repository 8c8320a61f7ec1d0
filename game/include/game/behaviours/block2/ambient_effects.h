#pragma once
// Ambient scene effects of block 2: texture frames and scrolls bound to
// display-list segments, the turning backdrop quad, fluttering sprites, light
// flashes, ray lights, strobes, the ambient flicker and colour cycle, and the
// mosaic box drawn over the finished frame around a character's joint.
#include "game/record_view.h"

namespace game {

// Shared frame globals these read.
namespace ambient_frame {
inline constexpr vaddr frame_ticks = 0x800BE9E4;     // word
inline constexpr vaddr frame_time = 0x800BE9A4;      // float
inline constexpr vaddr frame_steps = 0x800BE9A0;     // byte: ticks halved
inline constexpr vaddr frame_parity = 0x800BE9C0;    // byte
inline constexpr vaddr current_view_index = 0x80082FA4;
inline constexpr vaddr current_room = 0x800BE9F0;
} // namespace ambient_frame

// Ten oscillators of room 20, each swapping one surface among five frames.
namespace texture_oscillator {
inline constexpr uint32_t size = 10, count = 10;
inline constexpr RecordField<uint8_t> frame_set{0x00};
inline constexpr RecordField<int8_t> direction{0x02};
inline constexpr RecordField<int16_t> value{0x04}, speed{0x06}, target{0x08};
inline constexpr int32_t value_limit = 0x500;
} // namespace texture_oscillator

namespace texture_animation_data {
inline constexpr vaddr texture_oscillators = 0x800BE4E0;   // word: the array or 0
inline constexpr vaddr oscillator_frame_tables = 0x80088810;  // two words, game data
inline constexpr vaddr texture_scroll_offsets = 0x80088890;  // four words: s, t of tile 0 and 1
inline constexpr vaddr segment_anim_phase = 0x800D9910;     // 16-bit
inline constexpr vaddr segment_tables = 0x80088900;         // two words, game data
inline constexpr uint32_t asset_keep_level = 3;
} // namespace texture_animation_data

// The object a tint message colours.
namespace tinted_object {
inline constexpr uint32_t colour = 0x28;
inline constexpr RecordField<uint32_t> flags{0x58};
inline constexpr uint32_t tint_shown = 2;
inline constexpr uint8_t tint_message = 54;
} // namespace tinted_object

namespace backdrop_quad_data {
inline constexpr vaddr image = 0x800DBE80;          // word
inline constexpr vaddr vertex_blocks = 0x800DBE88;  // view x 8 + parity x 4
inline constexpr vaddr matrix_slots = 0x800DBEB0;   // word: 64-byte fixed matrices
inline constexpr vaddr fixed_matrix = 0x80089470;   // game data
inline constexpr vaddr viewports = 0x800BE628;      // word: 384-byte records
inline constexpr uint32_t viewport_size = 384, viewport_persp_norm = 0xB8, viewport_view_matrix = 0xBC;
} // namespace backdrop_quad_data

// The flutter emitter: a SimpleObject whose payload is two floats.
namespace flutter_emitter {
inline constexpr vaddr emitter = 0x80088870;  // word
inline constexpr vaddr yaws = 0x80088874;     // five floats, game data
inline constexpr RecordField<float> accumulator{0x28}, rate{0x2C};
inline constexpr uint32_t ranges_size = 76;
} // namespace flutter_emitter

// The 64-byte motion tail of a flutter sprite (sprite +0x110).
namespace flutter_tail {
inline constexpr uint32_t at = 0x110, size = 64;
inline constexpr uint32_t velocity = at + 0x00;
inline constexpr RecordField<float> gravity{at + 0x0C}, damping{at + 0x10};
inline constexpr uint32_t spin = at + 0x14;
inline constexpr RecordField<float> sway_length{at + 0x24}, sway_growth{at + 0x28}, sway_yaw{at + 0x2C};
inline constexpr RecordField<float> phase{at + 0x30}, phase_rate{at + 0x34}, amplitude{at + 0x38};
inline constexpr RecordField<float> terminal{at + 0x3C};
} // namespace flutter_tail

// Fields of the sprite effect object the flutter callbacks use.
namespace flutter_sprite {
inline constexpr RecordField<float> width{0x2C}, height{0x30};
inline constexpr uint32_t position = 0x34, angles = 0x40, sway = 0x4C, vertices = 0xC0, scratch_slots = 0x100;
inline constexpr uint8_t first_callback = 19, update_callback = 30, draw_callback = 17, sprite_set = 87;
} // namespace flutter_sprite

namespace flash_controller {
inline constexpr RecordField<uint8_t> look{0x13};
inline constexpr RecordField<int32_t> countdown{0x38}, level{0x3C};
inline constexpr uint32_t owner_lit = 0x2E4;  // word of the owner record
inline constexpr uint8_t lit = 2, dark = 12, light_type = 17, lights_on = 0x40, lights_off = 0x41;
inline constexpr vaddr ease = 0x800A04B0;  // float, game data
} // namespace flash_controller

namespace ray_lights {
inline constexpr uint32_t centre = 0x28, angles = 0x34, spin = 0x40, children = 0x4C, child_count = 6;
inline constexpr RecordField<float> level_factor{0x64};
inline constexpr RecordField<uint32_t> owner_key{0x68};
inline constexpr RecordField<uint8_t> flags{0x6C};
inline constexpr uint8_t on = 1;
inline constexpr vaddr directions = 0x800A08F0;   // six vec3, game data
inline constexpr vaddr reset_rates = 0x800A5480;  // three floats, game data
// Light record fields the rays drive.
inline constexpr uint32_t light_off = 0x09, light_x = 0x0E, light_y = 0x10, light_z = 0x12, light_level = 0x2F;
} // namespace ray_lights

namespace strobe {
// strobe_live_count: character drawing's light_flag byte.
inline constexpr uint8_t kind = 38, update_handler = 47, draw_handler = 2;
inline constexpr uint32_t payload_size = 24;
inline constexpr RecordField<uint8_t> state{0x28};
inline constexpr RecordField<float> phase{0x2C}, on_time{0x30}, off_time{0x34}, period{0x38};
inline constexpr RecordField<uint8_t> alpha_on{0x3C}, alpha_off{0x3D};
} // namespace strobe

namespace strobe_spawner {
inline constexpr RecordField<int32_t> interval_base{0x28}, interval_range{0x2C}, countdown{0x30};
inline constexpr RecordField<int16_t> life_base{0x34}, life_range{0x36};
inline constexpr RecordField<float> on_time{0x38}, off_time{0x3C};
inline constexpr RecordField<uint8_t> alpha_on{0x40}, alpha_off{0x41};
} // namespace strobe_spawner

namespace ambient_flicker {
inline constexpr uint32_t level = 0x28, target = 0x2C, hold = 0x30;
inline constexpr vaddr rate_a = 0x800A08C0, rate_b = 0x800A08E0;  // floats, game data
inline constexpr vaddr ambient_colour = 0x800DCD20;               // red, green, blue bytes
} // namespace ambient_flicker

namespace colour_cycle {
inline constexpr uint32_t base = 0x28, amplitude = 0x34, phase = 0x40, rate = 0x4C;
} // namespace colour_cycle

// The class-52 mosaic box: its 2,288-byte payload at object +0x18.
namespace joint_mosaic {
inline constexpr uint32_t payload = 0x18, payload_size = 2288;
inline constexpr RecordField<uint32_t> character{payload + 0x00};
inline constexpr RecordField<uint8_t> id{payload + 0x04};
inline constexpr RecordField<float> half_width{payload + 0x08}, half_height{payload + 0x0C};
inline constexpr RecordField<uint32_t> step{payload + 0x10};
inline constexpr RecordField<uint8_t> visible{payload + 0x14};
inline constexpr RecordField<int32_t> left{payload + 0x18}, top{payload + 0x1C}, right{payload + 0x20},
    bottom{payload + 0x24};
inline constexpr RecordField<float> screen_x{payload + 0x28}, screen_y{payload + 0x2C};
inline constexpr uint32_t column_map = payload + 0x30, row_map = payload + 0x530;
inline constexpr uint32_t columns = 640, rows = 480;
inline constexpr uint32_t default_step = 10000;
inline constexpr int32_t clamp_right = 291, bottom_limit = 215;
inline constexpr int8_t update_handler = 1, draw_handler = 0;
inline constexpr uint8_t message_handler = 2;
inline constexpr uint32_t joint = 52;
// Game data.
inline constexpr vaddr half_size = 0x800A07FC, right_limit = 0x800A0800, joint_offset = 0x800A07F0;
inline constexpr vaddr screen_width = 0x800BE620;
} // namespace joint_mosaic

// Texture frames, scrolls and segments.
GAME_ROUTINE(texture_oscillators_update, 0x150C8350, void());
GAME_ROUTINE(texture_oscillators_tick, 0x150C84F4, void(uint32_t index));
GAME_ROUTINE(ambient_level_set, 0x150C851C, void(int32_t level));
GAME_ROUTINE(block2_assets_load_b, 0x150C8600, Ptr(Out dl));
GAME_ROUTINE(texture_scroll_step, 0x150CF578, void(uint32_t not_read_a));
GAME_ROUTINE(texture_scroll_tiles, 0x150CF5E8, Ptr(Out dl));  // -> dl + 16
GAME_ROUTINE(block2_assets_load, 0x150D765C, Ptr(Out dl));    // -> dl + 48
GAME_ROUTINE(segment_phase_tick, 0x150D7630, void(uint32_t argument));
GAME_ROUTINE(tint_message_a, 0x150D7420, void(Out object, Ptr data, uint8_t message));
GAME_ROUTINE(tint_message_b, 0x150D74DC, void(Out object, Ptr data, uint8_t message));
GAME_ROUTINE(tint_message_c, 0x150D758C, void(Out object, Ptr data, uint8_t message));

GAME_ROUTINE(backdrop_quad_draw, 0x150D1810,
             Ptr(Out dl, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, float scroll, uint32_t not_read_d,
                 float angle));

// Flutter sprites.
GAME_ROUTINE(flutter_emitter_update, 0x150CD7F8, void(Out emitter));
GAME_ROUTINE(ambient_object_level_set, 0x150CDB6C, void(int32_t level));
GAME_ROUTINE(flutter_sprite_spawn, 0x150CCEB0, PtrOrNull(Ptr params, uint8_t tag, uint8_t group));
GAME_ROUTINE(flutter_sprite_motion, 0x150CD17C, uint32_t(Out sprite));  // -> 1
GAME_ROUTINE(flutter_sprite_vertices, 0x150CD59C, PtrOrNull(Out sprite, int16_t view));  // -> four vertices

// Lights.
GAME_ROUTINE(light_flash_controller_update, 0x150C73E0, uint32_t(Out controller, Out owner));  // -> 0
GAME_ROUTINE(ray_lights_update, 0x150D1C30, void(Out object));
GAME_ROUTINE(ray_lights_message, 0x150D1F6C, void(Out object, Ptr data, uint8_t message));
GAME_ROUTINE(ray_lights_destroy_children, 0x150D2054, void(Ptr object));
GAME_ROUTINE(ray_lights_destroy_free, 0x150D20B0, void(Out object));
GAME_ROUTINE(ray_lights_destroy_retire, 0x150D20DC, void(Out object));
GAME_ROUTINE(strobe_spawn, 0x150D2110,
             void(int16_t lifetime, float on_time, float off_time, uint8_t alpha_on, uint8_t alpha_off, uint8_t tag,
                  uint32_t group));
GAME_ROUTINE(strobe_update, 0x150D21CC, void(Out object));
GAME_ROUTINE(strobe_draw, 0x150D22F4, Ptr(Out dl, Ptr object, int16_t view));
GAME_ROUTINE(strobe_count_release, 0x150D22D4, void());
GAME_ROUTINE(strobe_destroy_retire, 0x150D227C, void(Out object));
GAME_ROUTINE(strobe_destroy_free, 0x150D22A8, void(Out object));
GAME_ROUTINE(strobe_spawner_update, 0x150D2374, void(Out object));
GAME_ROUTINE(ambient_flicker_update_a, 0x150D149C, void(Out object));
GAME_ROUTINE(ambient_flicker_update_b, 0x150D1B40, void(Out object));
GAME_ROUTINE(ambient_colour_cycle_update, 0x150D2450, void(Out object));

// The mosaic box: the spawn gives non-zero when made; the update 0 to end it.
GAME_ROUTINE(type_spawn_mosaic_box, 0x150CE150,
             uint32_t(PtrOrNull character, int16_t lifetime, uint8_t tag, uint32_t group));
GAME_ROUTINE(joint_screen_rect_update, 0x150CE200, uint32_t(Out object));
GAME_ROUTINE(joint_screen_rect_mosaic, 0x150CE450, void(Out object, Out buffer));
GAME_ROUTINE(joint_screen_rect_message, 0x150CE694, void(Out object, Ptr data, uint8_t message));

} // namespace game
