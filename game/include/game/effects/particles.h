#pragma once
// Particles: small models in the world (classes 25 and 72) made from a
// 124-byte template. Every particle of one sprite id shares a loaded display
// list, its group; the number of live particles is capped at 301.
#include "game/record_view.h"

namespace game {

// The template (template offsets; the object holds it at +0x10).
namespace particle_template {
inline constexpr uint32_t size = 124;
inline constexpr RecordField<float> radius{0x00};
inline constexpr RecordField<float> rebound{0x04};
inline constexpr RecordField<float> width{0x08};
inline constexpr RecordField<float> height{0x0C};
inline constexpr uint32_t angles = 0x10;     // 3 floats, degrees
inline constexpr uint32_t scale = 0x1C;      // 3 floats
inline constexpr uint32_t position = 0x28;   // 3 floats
inline constexpr uint32_t velocity = 0x34;   // 3 floats
inline constexpr uint32_t spin = 0x40;       // 3 floats, degrees per unit of frame time
inline constexpr RecordField<float> gravity{0x4C};
inline constexpr RecordField<uint32_t> flags{0x50};
inline constexpr RecordField<int16_t> life{0x54};
inline constexpr RecordField<uint16_t> sprite{0x56};
inline constexpr RecordField<uint8_t> variant{0x58};
inline constexpr RecordField<uint32_t> view_owner{0x5C};
inline constexpr RecordField<uint8_t> alpha{0x60};
// Routine indices: 0 = none, except impact and matrix (always a routine)
// and the draw callback (-1 = none).
inline constexpr RecordField<uint8_t> motion{0x61};
inline constexpr RecordField<uint8_t> extra{0x62};
inline constexpr RecordField<uint8_t> landing{0x63};
inline constexpr RecordField<uint8_t> surface{0x64};
inline constexpr RecordField<uint8_t> wall{0x65};
inline constexpr RecordField<uint8_t> end{0x66};
inline constexpr RecordField<uint8_t> impact{0x67};
inline constexpr RecordField<uint8_t> matrix{0x68};
inline constexpr RecordField<int8_t> draw_callback{0x69};
inline constexpr RecordField<uint8_t> light_mode{0x6A};
inline constexpr RecordField<uint32_t> owner{0x6C};  // CharacterRecord or 0
inline constexpr RecordField<uint8_t> owner_id{0x70};
inline constexpr RecordField<int16_t> fade_start{0x72};
inline constexpr RecordField<int16_t> fade_factor{0x74};
} // namespace particle_template

namespace particle_flags {
inline constexpr uint32_t surfaces = 0x7;  // any of them: the floor test
inline constexpr uint32_t floor = 0x1;
inline constexpr uint32_t wall = 0x4;
inline constexpr uint32_t gravity = 0x8;
inline constexpr uint32_t squash = 0x10;  // impact squash and rest position
inline constexpr uint32_t move = 0x20;
inline constexpr uint32_t spin = 0x40;
inline constexpr uint32_t ages = 0x80;
inline constexpr uint32_t variant = 0x100;
inline constexpr uint32_t hidden_with_owner = 0x400;
inline constexpr uint32_t lit = 0x800;
inline constexpr uint32_t light_option = 0x1000;
inline constexpr uint32_t fades = 0x2000;
inline constexpr uint32_t class72 = 0x4000;
inline constexpr uint32_t draw_callback = 0x10000;
inline constexpr uint32_t never_drawn = 0x20000;
inline constexpr uint32_t matrix_valid = 0x40000;
inline constexpr uint32_t fixed_matrix = 0x80000;  // no matrix routine, no bounds test
inline constexpr uint32_t keep_group = 0x100000;
inline constexpr uint32_t visible = 0x200000;
inline constexpr uint32_t spawns_while_heap_low = 0x400000;  // its blocks ask with the may-fail policy
} // namespace particle_flags

// The object beyond the template (object offsets).
namespace particle {
inline constexpr uint32_t body = 0x10;
inline constexpr RecordField<uint32_t> group{0x8C};
inline constexpr uint32_t matrices = 0x90;  // two 64-byte matrices, by frame parity
inline constexpr uint32_t contact = 0x110;  // FloorContact
inline constexpr uint32_t rest_position = 0x134;
inline constexpr RecordField<float> impact_speed{0x140};
inline constexpr RecordField<float> inverse_impact_speed{0x144};
inline constexpr RecordField<uint8_t> contact_state{0x148};
inline constexpr RecordField<uint8_t> squash_phase{0x149};
inline constexpr RecordField<uint8_t> wall_direction{0x14A};  // byte angle
inline constexpr uint32_t light_block = 0x14C;
// The light block.
inline constexpr RecordField<uint32_t> lights_per_array{0x14C};
inline constexpr RecordField<uint8_t> light_state_byte{0x150};
inline constexpr RecordField<uint32_t> light_arrays{0x154};  // one per viewport
inline constexpr RecordField<uint32_t> light_state{0x164};
inline constexpr RecordField<uint32_t> light_word{0x168};
inline constexpr uint32_t payload = 0x170;
inline constexpr uint32_t size = payload;  // plus the payload
inline constexpr uint8_t class_default = 25, class_flagged = 72;
inline constexpr RecordField<uint8_t> joint{payload};  // particle_joint_matrix's joint index

// Contact state bits.
inline constexpr uint8_t touched_floor = 0x1, touched_special = 0x2, touched_wall = 0x4;
inline constexpr uint8_t floor_impact = 0x8, wall_impact = 0x10;
} // namespace particle

namespace particle_group {
inline constexpr uint32_t size = 16;
inline constexpr RecordField<uint32_t> asset{0x0};  // its first word is the display list
inline constexpr RecordField<uint32_t> next{0x4};
inline constexpr RecordField<uint32_t> prev{0x8};
inline constexpr RecordField<uint16_t> sprite{0xC};
inline constexpr RecordField<uint8_t> keep{0xE};
} // namespace particle_group

namespace particle_globals {
inline constexpr vaddr particle_count = 0x800DC63C;
inline constexpr vaddr groups_head = 0x800DC460;
inline constexpr vaddr groups_tail = 0x800DC464;
inline constexpr vaddr sprite_counts = 0x800DC468;  // s16 per sprite id
inline constexpr vaddr texture_lists = 0x800DC640;  // word per sprite id
inline constexpr uint32_t sprite_ids = 233;
inline constexpr int32_t particle_cap = 301;
inline constexpr uint32_t group_search_depth = 100;
inline constexpr vaddr particle_assets = 0x800A3880;     // game data: asset entry per sprite id
inline constexpr vaddr no_floor_height = 0x800A3868;     // game data: a contact's height before any search
inline constexpr uint32_t asset_directory = 9;
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr vaddr multiplayer_flag = 0x800BE616;
inline constexpr vaddr last_view_index = 0x80082FA0;
} // namespace particle_globals

// Game data the particle routines read: routine tables (32-bit routine
// addresses indexed by the template's bytes), the draw set-up lists and
// float constants.
namespace particle_data {
inline constexpr vaddr motion_routines = 0x800898B0;
inline constexpr vaddr extra_routines = 0x80089914;
inline constexpr vaddr landing_routines = 0x80089934;
inline constexpr vaddr surface_routines = 0x80089970;
inline constexpr vaddr wall_routines = 0x80089974;
inline constexpr vaddr end_routines = 0x8008997C;
inline constexpr vaddr impact_routines = 0x80089988;
inline constexpr vaddr matrix_routines = 0x80089990;
inline constexpr vaddr draw_callbacks = 0x8008999C;
inline constexpr vaddr variant_table_a = 0x800899A8;
inline constexpr vaddr variant_table_b = 0x800899D0;
inline constexpr vaddr variant_messages = 0x800899F8;
inline constexpr vaddr classes = 0x800A3860;            // the two particle class words
inline constexpr vaddr probe_floor_height = 0x800A386C;  // a wall probe's floor without a contact height
inline constexpr vaddr wall_angle_factor = 0x800A3870;   // atan2f_positive's angle -> byte angle
inline constexpr vaddr translucent_setup = 0x80083740;   // display lists for segment 8
inline constexpr vaddr opaque_setup = 0x800838C0;
inline constexpr vaddr joints_fixed = 0x800C3E90;        // byte: joint matrices in fixed point
inline constexpr uint16_t lamp_sprite = 34;              // the sprite message 27 kicks
} // namespace particle_data

GAME_ROUTINE(particle_spawn, 0x1513264C, PtrOrNull(Ptr source, uint32_t light_sets, uint32_t light_word, PtrOrNull contact, uint32_t payload, uint8_t tag, uint32_t group));
GAME_ROUTINE(particle_spawn_simple, 0x15132A4C, PtrOrNull(Ptr source, uint32_t light_sets, uint32_t light_word, uint32_t payload, uint8_t tag, uint32_t group));
// -> 1 when the display list is loaded.
GAME_ROUTINE(particle_group_load, 0x151336A8, uint32_t(uint32_t sprite, Out group, Ptr particle));
// Its share of the group and its light blocks go back.
GAME_ROUTINE(particle_release, 0x15132444, void(Ptr particle));
GAME_ROUTINE(particle_release_lights, 0x151325C8, void(Ptr particle));
// Destroy and free routines of objects holding a group share.
GAME_ROUTINE(destroy_retire_group, 0x15132570, void(Out object));
GAME_ROUTINE(destroy_free_group, 0x1513259C, void(Out object));

// The update frame around the template's routines; may destroy the particle.
GAME_ROUTINE(particle_update, 0x151321D0, void(Out particle));
// Motion routine: physics, then the floor and wall tests -> keep.
GAME_ROUTINE(particle_move_collide, 0x15132DDC, uint32_t(Out particle));
// Impact routine: squash and stretch after a hard impact -> 1.
GAME_ROUTINE(particle_impact_squash, 0x151332DC, uint32_t(Out particle));

// The matrix of this frame, after the update.
GAME_ROUTINE(particle_prepare_frame, 0x15132A88, void(Out particle));
GAME_ROUTINE(particle_draw, 0x15132B80, Ptr(Out dl, Out particle, uint32_t view));
// Matrix routines -> 1 written, 0 none, -1 destroy.
GAME_ROUTINE(particle_matrix_scaled, 0x15133510, uint32_t(Out slot, Ptr particle));
GAME_ROUTINE(particle_matrix_plain, 0x15133760, uint32_t(Out slot, Ptr particle));
GAME_ROUTINE(particle_joint_matrix, 0x15133A94, int32_t(Out out, Ptr particle));
GAME_ROUTINE(particle_message, 0x15133588, void(Out particle, Ptr data, uint8_t message));
GAME_ROUTINE(particle_owner_message, 0x15133DE8, void(Out particle, Ptr data, uint8_t message));
// Forwards the whole call to the particle's variant entry -> the entry's result.
GAME_ROUTINE(particle_variant_dispatch_a, 0x151323AC, uint32_t(Out particle, Words further));
GAME_ROUTINE(particle_variant_dispatch_b, 0x151323F8, uint32_t(Out particle, Words further));
// To both particle classes.
GAME_ROUTINE(broadcast_particle_classes, 0x15133E3C, void(PtrOrNull data, uint8_t message));

// -> 1: position, velocity and angles over the frame time.
GAME_ROUTINE(particle_integrate, 0x151337C0, uint32_t(Out particle));
// Motion routine: integrate, then land on a floor below -> keep.
GAME_ROUTINE(particle_move_simple, 0x15133894, int8_t(Out particle));
// Landing routines -> 1.
GAME_ROUTINE(particle_floor_rebound, 0x151339D4, uint32_t(Out particle, float prev_x, float prev_y, float prev_z, float floor_height, Ptr triangle));
GAME_ROUTINE(particle_floor_stick, 0x15133A50, uint32_t(Out particle, float prev_x, float prev_y, float prev_z, float floor_height, Ptr triangle));
GAME_ROUTINE(particle_floor_bounce, 0x15133B98, uint32_t(Out particle, float prev_x, float prev_y, float prev_z, float floor_height, Ptr triangle));
GAME_ROUTINE(particle_floor_bounce_sound_a, 0x15133C58, uint32_t(Out particle, float prev_x, float prev_y, float prev_z, float floor_height, Ptr triangle));
GAME_ROUTINE(particle_floor_bounce_sound_b, 0x15133D20, uint32_t(Out particle, float prev_x, float prev_y, float prev_z, float floor_height, Ptr triangle));

// A texture the display list reaches through a segment (8 bytes in a
// particle's payload).
namespace effect_texture_binding {
inline constexpr uint32_t size = 8;
inline constexpr RecordField<uint16_t> texture{0x0};  // index of effect_sprites
inline constexpr RecordField<uint8_t> segment{0x2};
inline constexpr RecordField<uint32_t> heap_owner{0x4};
} // namespace effect_texture_binding

// -> the display list: the segment points at the texels, the next one at a
// colour-indexed texture's palette.
GAME_ROUTINE(effect_texture_load, 0x15133EEC, Ptr(Out dl, uint16_t index, uint8_t segment, uint32_t owner));
// Draw callbacks -> the display list: one binding at payload +0, one at
// payload +4, or a count byte at payload +0 and that many bindings from
// payload +4.
GAME_ROUTINE(particle_texture_setup_a, 0x15133E84, Ptr(Out dl, Ptr particle, uint32_t not_read_a));
GAME_ROUTINE(particle_texture_setup_b, 0x15133EB8, Ptr(Out dl, Ptr particle, uint32_t not_read_a));
GAME_ROUTINE(particle_texture_setup_list, 0x15133FD8, Ptr(Out dl, Ptr particle, uint32_t not_read_a));

} // namespace game
