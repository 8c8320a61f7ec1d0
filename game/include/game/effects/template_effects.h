#pragma once
// Template effects: short-lived screen-aligned sprites in the world made
// from a 112-byte template (classes 43, 82 and 71). The creator copies the
// template behind a listed-object header; once a frame the update moves,
// fades, resizes and animates the effect and runs the callbacks its index
// bytes name in the game's routine tables.
#include "game/record_view.h"

namespace game {

// The template, as the creator fills it (template offsets; the object holds
// it at +0x10).
namespace effect_template {
inline constexpr uint32_t size = 112;
inline constexpr RecordField<uint32_t> geometry_set{0x00};
inline constexpr RecordField<uint32_t> geometry_clear{0x04};
inline constexpr RecordField<uint8_t> combiner{0x08};
inline constexpr RecordField<uint8_t> render_mode{0x09};
inline constexpr RecordField<int16_t> timer{0x0A};            // life in ticks
inline constexpr RecordField<int32_t> frame_position{0x0C};   // 16.16: the sprite frame is the high half
inline constexpr RecordField<int32_t> frame_speed{0x10};      // 16.16 per tick
inline constexpr RecordField<uint8_t> colour_a{0x14};  // red, green, blue
inline constexpr RecordField<uint8_t> colour_a_alpha{0x17};
inline constexpr RecordField<uint8_t> colour_b{0x18};
inline constexpr RecordField<uint8_t> colour_b_alpha{0x1B};  // the current alpha the fade lowers
inline constexpr RecordField<uint8_t> intensity{0x1C};
inline constexpr RecordField<uint8_t> animation{0x1D};       // index of effect_sprites
inline constexpr RecordField<int16_t> fade_start{0x1E};
inline constexpr RecordField<int16_t> fade_rate{0x20};
inline constexpr RecordField<int16_t> resize_start{0x22};
inline constexpr RecordField<float> resize_factor{0x24};
inline constexpr RecordField<float> width{0x28};
inline constexpr RecordField<float> height{0x2C};
inline constexpr uint32_t position = 0x30;
inline constexpr uint32_t draw_offset = 0x3C;
inline constexpr uint32_t velocity = 0x48;
inline constexpr RecordField<float> vertical_acceleration{0x54};
inline constexpr RecordField<uint32_t> flags{0x58};
inline constexpr RecordField<uint32_t> linked_record{0x5C};  // its s16 at +2 is a view mask
inline constexpr RecordField<uint8_t> colour_mode_a{0x60};
inline constexpr RecordField<uint8_t> colour_mode_b{0x61};
inline constexpr RecordField<int8_t> update_callback{0x62};
inline constexpr RecordField<int8_t> expire_callback{0x63};
inline constexpr RecordField<int8_t> draw_callback{0x64};
inline constexpr RecordField<uint8_t> sub_kind{0x65};  // the variant
inline constexpr RecordField<uint8_t> viewport_mask{0x66};
inline constexpr RecordField<int16_t> min_screen_size{0x68};
inline constexpr RecordField<float> max_screen_size{0x6C};
} // namespace effect_template

// Bits of effect_template::flags.
namespace effect_flags {
inline constexpr uint32_t timed = 0x1;
inline constexpr uint32_t gravity = 0x2;
inline constexpr uint32_t moves = 0x4;
inline constexpr uint32_t ping_pong = 0x8;
inline constexpr uint32_t end_past_last_frame = 0x10;
inline constexpr uint32_t end_below_first_frame = 0x20;
inline constexpr uint32_t mirror_x = 0x40;
inline constexpr uint32_t mirror_y = 0x80;
inline constexpr uint32_t fades = 0x200;
inline constexpr uint32_t resizes = 0x400;
inline constexpr uint32_t resize_multiplies = 0x800;
inline constexpr uint32_t variant = 0x4000;
inline constexpr uint32_t pre_draw = 0x8000;
inline constexpr uint32_t view_masked = 0x40000;
inline constexpr uint32_t resize_width_only = 0x80000;
inline constexpr uint32_t resize_height_only = 0x100000;
inline constexpr uint32_t two_cycle = 0x100;
inline constexpr uint32_t offset_drawn = 0x1000;
inline constexpr uint32_t lit_by_point = 0x10000;    // environment colour from the lights at the effect
inline constexpr uint32_t linked_view_mask = 0x20000;
inline constexpr uint32_t clamp_max_size = 0x200000;
inline constexpr uint32_t clamp_min_size = 0x400000;
inline constexpr uint32_t load_mode_3e = 0x800000;
} // namespace effect_flags

// The object: header, template copy, floor contact and the creator's payload.
namespace template_effect {
inline constexpr uint32_t body = 0x10;          // the template copy
inline constexpr uint32_t contact = 0x80;       // FloorContact of the landing callbacks
inline constexpr uint32_t contact_flags = 0x9C;
inline constexpr uint32_t payload = 0xA8;
inline constexpr uint32_t size = payload;       // plus the payload
inline constexpr uint8_t class_default = 43, class_kind1 = 82, class_kind2 = 71;
} // namespace template_effect

// The callbacks' payloads (object offsets).
namespace effect_landing {  // 8 bytes
inline constexpr uint32_t size = 8;
inline constexpr RecordField<uint8_t> flags{0};  // 0x1: the landing test is on
inline constexpr RecordField<int8_t> handler{1};
inline constexpr RecordField<float> rebound{4};
} // namespace effect_landing

namespace grow_fade_payload {
inline constexpr uint32_t size = 20;
inline constexpr RecordField<float> time{0x00}, end_time{0x04}, growth{0x08}, alpha_start{0x0C}, alpha_decay{0x10};
} // namespace grow_fade_payload

// Game data the routines read.
namespace effect_data {
inline constexpr vaddr effect_sprites = 0x80090B60;  // 12-byte SpriteHeader records
inline constexpr uint32_t sprite_size = 12;
inline constexpr uint32_t sprite_frames = 4;         // byte
inline constexpr vaddr effect_update_callbacks = 0x80089760;
inline constexpr vaddr effect_end_callbacks = 0x80089800;
inline constexpr vaddr effect_variant_table_a = 0x80089814;
inline constexpr vaddr effect_variant_table_b = 0x80089844;
inline constexpr vaddr effect_landing_handlers = 0x80089874;
inline constexpr vaddr effect_variant_messages = 0x80089878;
inline constexpr vaddr landing_search_depth = 0x800A3844;  // × height below the effect
inline constexpr vaddr landing_rest_height = 0x800A3848;   // × height above the hit
inline constexpr vaddr landing_rest_speed = 0x800A384C;    // |vy| below it: at rest
inline constexpr vaddr glow_growth = 0x800A3850;           // × the size factor
inline constexpr vaddr broadcast_classes = 0x800A37F0;     // three class words
inline constexpr vaddr glow_offset = 0x800A5480;           // 3 floats: draw offset and velocity
inline constexpr int8_t glow_callback = 39;                // effect_grow_fade's index
inline constexpr vaddr screen_size_factor = 0x800A37FC;    // K: on-screen half-size per unit
inline constexpr vaddr effect_render_modes = 0x800A4AC8;   // two other-mode low words per entry
// Provisional: the routine addresses of the pre-draw callbacks, between the
// variant messages and the particle motion routines.
inline constexpr vaddr effect_predraw_callbacks = 0x800898A8;
inline constexpr uint32_t sprite_width = 6, sprite_height = 8;  // u16 in a SpriteHeader
} // namespace effect_data

// The drawer's console stack frame: the slots the wide-screen hooks read
// and write (offsets from its sp), and the list position in the home slot of
// the first argument at its top.
namespace effect_draw_frame {
inline constexpr uint32_t size = 0x100;
inline constexpr RecordField<int32_t> dtdy{0x8C}, dsdx{0x90}, t{0x94}, s{0x98};
inline constexpr RecordField<float> bottom4{0xB0}, right4{0xB4}, top4{0xB8}, left4{0xBC};
inline constexpr RecordField<uint32_t> list{0x100};
} // namespace effect_draw_frame

GAME_ROUTINE(effect_from_template, 0x15130280, PtrOrNull(Ptr source, uint8_t kind, PtrOrNull contact, uint32_t payload, uint8_t tag, uint32_t group));
GAME_ROUTINE(effect_from_template_std, 0x15130374, PtrOrNull(Ptr source, uint8_t kind, uint32_t payload, uint8_t tag, uint32_t group));
// Tag 255, group 0.
GAME_ROUTINE(effect_from_template_g255, 0x151303BC, PtrOrNull(Ptr source, uint8_t kind, uint32_t payload));
// The per-frame update; may destroy the effect.
GAME_ROUTINE(template_effect_update, 0x151303EC, void(Out object));

// × factor once per tick of the frame.
GAME_ROUTINE(vec3_damp_per_tick, 0x15131958, void(Out vector, float factor));
GAME_ROUTINE(vec3_damp_y_per_tick, 0x151318E8, void(Out vector, float factor));
GAME_ROUTINE(vec3_damp_xz_per_tick, 0x15131918, void(Out vector, float factor));
// Draw offsets x and z from the phases.
GAME_ROUTINE(wobble_2axis_update, 0x15131828, void(Out object, Ptr amplitudes, Out phases, Ptr speeds));
// speeds: signed bytes.
GAME_ROUTINE(osc_2axis, 0x15131C84, void(Out phases, Ptr speeds, float centre, Ptr amplitudes, Out out_1, Out out_2));

// Update callbacks -> 1 keeps, 0 ends.
GAME_ROUTINE(vec3_damp_y_wrap, 0x151316AC, uint32_t(Out effect, Ptr previous));
GAME_ROUTINE(vec3_damp_xz_wrap, 0x151316DC, uint32_t(Out effect, Ptr previous));
GAME_ROUTINE(vec3_damp_wrap, 0x1513170C, uint32_t(Out effect, Ptr previous));
GAME_ROUTINE(effect_landing_wrap, 0x151319A4, uint32_t(Out effect, Ptr previous));
GAME_ROUTINE(effect_damp_land, 0x15131AFC, uint32_t(Out effect, Ptr previous));
GAME_ROUTINE(effect_damp_xz_land, 0x15131B3C, uint32_t(Out effect, Ptr previous));
GAME_ROUTINE(effect_pulse_size, 0x15131D9C, uint32_t(Out effect, Ptr previous));
GAME_ROUTINE(effect_grow_fade, 0x15131DEC, uint32_t(Out effect, Ptr previous));
GAME_ROUTINE(effect_callback_false, 0x15131814, uint32_t());
// -> keep.
GAME_ROUTINE(effect_landing_check, 0x151319C4, uint32_t(Out effect, Ptr previous, Out block));
// Landing handler -> 1.
GAME_ROUTINE(effect_land_bounce, 0x15131B7C, uint32_t(Out effect, Ptr previous, Ptr hit, Out block));

// The whole call to the variant's entry of table a or b -> the entry's result.
GAME_ROUTINE(effect_variant_dispatch_a, 0x1513177C, uint32_t(Out effect, Words further));
GAME_ROUTINE(effect_variant_dispatch_b, 0x151317C8, uint32_t(Out effect, Words further));
GAME_ROUTINE(template_effect_message, 0x15131C2C, void(Out effect, Ptr data, uint8_t message));
// To the three effect classes.
GAME_ROUTINE(effect_broadcast_classes, 0x15131D4C, void(Ptr data, uint8_t message));
// -> a growing, fading glow or 0.
GAME_ROUTINE(type_spawn_templated, 0x15131EE4, PtrOrNull(Ptr point, float size, uint8_t tag, uint32_t group));
GAME_ROUTINE(destroy_retire_wrap_b, 0x1513173C, void(Out object));
GAME_ROUTINE(destroy_free_wrap, 0x1513175C, void(Out object));

// -> the list after the effect's
// screen-aligned rectangle, or the list unchanged when it is not drawn.
GAME_ROUTINE(template_effect_draw, 0x15130A9C, Ptr(Out dl, Ptr effect, int16_t view));
// The primitive colour by mode +0x70, as s16.
GAME_ROUTINE(func_1513137C, 0x1513137C, void(Out red, Out green, Out blue, Out alpha, Ptr effect));
// The environment colour by mode +0x71, as s16.
GAME_ROUTINE(func_15131514, 0x15131514, void(Out red, Out green, Out blue, Out alpha, Ptr effect));
GAME_ROUTINE(effect_colors, 0x1513164C, void(Out prim_red, Out prim_green, Out prim_blue, Out prim_alpha, Out env_red, Out env_green, Out env_blue, Out env_alpha, Ptr effect));

} // namespace game
