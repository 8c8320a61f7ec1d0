// The effects the gun's shots leave: the classes of the sprite effects (the
// muzzle sprites), of the templated effects (the sprays and the hand trails'
// puffs), of the lit objects (a hit's debris), of the rumble objects and of
// the light controllers (the muzzle's flash), with the routines their
// descriptors name, so that each updates, draws and ends by its own rules
// (room 2's lit props drop sprite effects and flicker their lights too).
#include <array>

#include "game/behaviours/block4/follow_streaks.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/matrix_builders.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/pickers.h"
#include "game/debris_effects/random_effects.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/hit_splatter.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/fire_effects/shot_trace.h"
#include "game/kit.h"
#include "game/lights/light_controllers.h"
#include "support/object_classes.h"
#include "support/sprites.h"
#include "support/test_cartridge.h"

namespace test {

namespace {

using game::vaddr;

struct ClassBinding {
    uint32_t object_class;
    vaddr update, draw, message, destroy, free;
};

// Sprite effects (classes 28, 86 and 73) and templated effects (43, 82 and
// 71) end through their kind tables, whose entry 0 is the plain retire and
// free; a rumble object has its own.
constexpr ClassBinding bindings[] = {
    {28, game::fn::sprite_effect_update.address, game::fn::sprite_effect_draw.address, game::fn::func_1513DF9C.address, game::fn::sprite_effect_kind_destroy.address, game::fn::sprite_effect_kind_free.address},
    {86, game::fn::sprite_effect_update.address, game::fn::sprite_effect_draw.address, game::fn::func_1513DF9C.address, game::fn::sprite_effect_kind_destroy.address, game::fn::sprite_effect_kind_free.address},
    {73, game::fn::sprite_effect_update.address, game::fn::sprite_effect_draw.address, game::fn::func_1513DF9C.address, game::fn::sprite_effect_kind_destroy.address, game::fn::sprite_effect_kind_free.address},
    {43, game::fn::template_effect_update.address, game::fn::template_effect_draw.address, game::fn::template_effect_message.address, game::fn::effect_variant_dispatch_a.address, game::fn::effect_variant_dispatch_b.address},
    {82, game::fn::template_effect_update.address, game::fn::template_effect_draw.address, game::fn::template_effect_message.address, game::fn::effect_variant_dispatch_a.address, game::fn::effect_variant_dispatch_b.address},
    {71, game::fn::template_effect_update.address, game::fn::template_effect_draw.address, game::fn::template_effect_message.address, game::fn::effect_variant_dispatch_a.address, game::fn::effect_variant_dispatch_b.address},
    {game::rumble_data::object_class, game::fn::rumble_object_update.address, 0, 0, game::fn::rumble_object_destroy.address, game::fn::rumble_object_free.address},
    // Lit objects (a hit's debris chunks): their kind tables end them.
    {34, game::fn::lit_object_update.address, game::fn::lit_object_draw.address, game::fn::lit_object_message.address, game::fn::lit_object_kind_destroy.address, game::fn::lit_object_kind_hook.address},
    // Light controllers (the muzzle's flash): they count their light's life
    // down and end by their type's routines, removing the light.
    {game::light_controller::object_class, game::fn::light_controller_update.address, 0, game::fn::light_controller_message.address, game::fn::light_controller_destroy.address, game::fn::light_controller_free.address},
};
constexpr uint32_t tracer_motion = 22, tracer_builder = 20;
// The sprites' behaviour kinds (template flag bit 22): the tracer's (4)
// and the muzzle sprite's (5) add nothing to undo, so their destroy and
// free are the plain ones; their messages are entries 8 and 2.
constexpr uint32_t tracer_behaviour = 4, muzzle_behaviour = 5;
constexpr uint32_t tracer_message = 8, muzzle_message = 2;
namespace sd = game::sprite_data;
namespace lit = game::lit_object_data;
// Lit objects of kind 1: debris chunks.
constexpr uint32_t chunk_kind = 1;
// The dust puffs a running character leaves pulse in size (update
// callback 32 of the templated effects).
constexpr uint32_t puff_pulse_callback = 32;
// Entries of the kind tables: (table entry, routine): the plain retire
// and free of kind 0 and of the two behaviour kinds, their messages; the
// muzzle sprite's motion (41: following its hand) and vertex builder (22);
// the shot's tracer's (22: its flight and hits, 20: its streak).
constexpr std::pair<vaddr, vaddr> kind_entries[] = {
    {sd::behaviour_table_a, game::fn::sprite_effect_destroy_retire.address}, {sd::behaviour_table_b, game::fn::sprite_effect_destroy_free.address},
    {sd::behaviour_table_a + 4 * tracer_behaviour, game::fn::sprite_effect_destroy_retire.address}, {sd::behaviour_table_b + 4 * tracer_behaviour, game::fn::sprite_effect_destroy_free.address},
    {sd::behaviour_table_a + 4 * muzzle_behaviour, game::fn::sprite_effect_destroy_retire.address}, {sd::behaviour_table_b + 4 * muzzle_behaviour, game::fn::sprite_effect_destroy_free.address},
    {sd::behaviour_messages + 4 * tracer_message, game::fn::shot_tracer_message.address},
    {sd::behaviour_messages + 4 * muzzle_message, game::fn::follow_sprite_message.address},
    {game::effect_data::effect_variant_table_a, game::fn::destroy_retire_wrap_b.address}, {game::effect_data::effect_variant_table_b, game::fn::destroy_free_wrap.address},  // templated: retire, free
    {game::effect_data::effect_update_callbacks + 4 * puff_pulse_callback, game::fn::effect_pulse_size.address},
    {sd::motion_handlers + 4 * game::follow_streak::update_index, game::fn::follow_sprite_update.address},
    {sd::vertex_builders + 4 * game::follow_streak::vertex_index, game::fn::follow_sprite_vertices.address},
    {sd::motion_handlers + 4 * tracer_motion, game::fn::shot_tracer_update.address},
    {sd::vertex_builders + 4 * tracer_builder, game::fn::shot_tracer_draw.address},
    // A hit's spray (the splatter of a shot that meets a character): its
    // colour set (the dark red of set 0) and its wobble (update 5).
    {game::picker_tables::colour_sets, game::fn::colour_set_dark_red.address},
    {game::effect_data::effect_update_callbacks + 4 * 5, game::fn::effect_random_wobble_step.address},
    // Its debris chunks (lit objects of kind 1): their update (1) moves the
    // pieces (chunk routine 1), their draw (1) draws them; they end as
    // plain lit objects.
    {lit::update_a + 4 * chunk_kind, game::fn::lit_chunk_update.address}, {lit::draw_routines + 4 * chunk_kind, game::fn::lit_chunk_draw.address},
    {game::lit_chunk_data::first_routines + 4 * chunk_kind, game::fn::lit_chunk_move_parts.address}, {lit::kind_destroy + 4 * chunk_kind, game::fn::lit_object_destroy_retire.address},
    {lit::kind_free + 4 * chunk_kind, game::fn::lit_object_destroy_free.address},
    // A flash's controller (type 0) is retired and freed plainly.
    {game::light_tables::type_destroy_table, game::fn::light_controller_destroy_retire.address}, {game::light_tables::type_free_table, game::fn::light_controller_destroy_free.address},
};

// The effect sprites the tracer (65) and the muzzle sprite (95) show and
// the two the lit props' puffs (room 2) choose from at random (19, 20): a
// frame table of one frame, the ambient cluster's image. A hit's spray and
// debris (108) and its puff (0, its look being past the look table's) show
// a white disc, coloured by their draws. Both tables lie in game data
// nothing else uses.
constexpr uint32_t tracer_sprite = 65, muzzle_sprite = 95, puff_sprites[] = {19, 20}, spray_sprite = 108, hit_puff_sprite = 0;
constexpr game::vaddr shot_sprite_frames = 0x8009C040, hit_sprite_frames = 0x8009C044;

// The combine modes of the hit's templated effects, both cycles alike: the
// puff (68) the texture times the primitive colour, colour and alpha; the
// spray (81) from the environment colour to the primitive one by the
// texture, its alpha the texture's times the environment's.
constexpr uint32_t puff_combine_mode = 68, spray_combine_mode = 81;
constexpr std::array<uint8_t, 16> environment_to_primitive = {3, 5, 1, 5, 1, 7, 5, 7, 3, 5, 1, 5, 1, 7, 5, 7};
// Their render modes (3 the spray's and the puff's, 23 a glow's): blended
// over what is drawn, depth-tested against the primitive depth, not
// written.
constexpr uint32_t blended_render_modes[] = {3, 23};
constexpr uint32_t blended_over = 0x00504850;

} // namespace

void weapon_effect_textures(std::vector<std::optional<Bytes>>& bank) {
    // White inside the disc, clear outside it (RGBA 5551).
    const int side = int{test_cart::effect_disc_side};
    bank.at(test_cart::effect_disc_texture) = texels16(side, side, [&](int x, int y) -> uint16_t {
        const int dx = 2 * x + 1 - side, dy = 2 * y + 1 - side;
        return dx * dx + dy * dy <= side * side ? 0xFFFF : 0x0000;
    });
}

void plant_weapon_effects(uint8_t* rdram) {
    namespace ed = game::effect_data;
    const auto plant_sprite = [&](uint32_t sprite, game::vaddr frames, uint16_t side) {
        SpriteHeader{frames, 1, side, side, 0, 2}.write(rdram, ed::effect_sprites + ed::sprite_size * sprite);
    };
    game::write_u32(rdram, shot_sprite_frames, test_cart::cluster_texture);
    for (const uint32_t sprite : {tracer_sprite, muzzle_sprite, puff_sprites[0], puff_sprites[1]}) {
        plant_sprite(sprite, shot_sprite_frames, test_cart::cluster_sprite_side);
    }
    game::write_u32(rdram, hit_sprite_frames, test_cart::effect_disc_texture);
    for (const uint32_t sprite : {spray_sprite, hit_puff_sprite}) {
        plant_sprite(sprite, hit_sprite_frames, test_cart::effect_disc_side);
    }
    namespace rs = game::render_state_data;
    game::write_bytes(rdram, rs::combine_modes + 16 * puff_combine_mode, test_cart::texture_times_primitive.data(), 16);
    game::write_bytes(rdram, rs::combine_modes + 16 * spray_combine_mode, environment_to_primitive.data(), 16);
    for (const uint32_t mode : blended_render_modes) game::write_u32(rdram, ed::effect_render_modes + 8 * mode, blended_over);
    namespace ocd = game::object_class_descriptor;
    for (const ClassBinding& b : bindings) {
        bind_class_routines(rdram, b.object_class, {b.update, b.message, b.destroy, b.free});
        if (b.draw != 0) game::write_u32(rdram, game::object_class_descriptor_of(b.object_class) + ocd::draw.offset, b.draw);
    }
    for (const auto& [entry, routine] : kind_entries) game::write_u32(rdram, entry, routine);
    // Templated effects drawn on the screen: the farthest depth a point is
    // projected at, and their on-screen half size a unit of width.
    game::write_f32(rdram, game::behaviour_matrix_data::screen_far_limit, 100000.0f);
    game::write_f32(rdram, game::effect_data::screen_size_factor, 150.0f);
    // The chunks of the splatter's material (0) show the spray's sprite.
    game::write_u8(rdram, game::debris_data::material_sprite, spray_sprite);
    // The splatter's spray flies off at a tenth of its spread a tick,
    // slowed and shrinking a little each tick; its chunks' scale.
    namespace hs = game::hit_splatter_data;
    for (const auto& [at, value] : {std::pair{hs::spray_speed, 0.1f}, {hs::spray_speed_range, 0.05f}, {hs::spray_scale_rate, 0.97f},
                                    {hs::spray_kept, 0.9f}, {hs::chunk_parameter, 1.0f}, {hs::chunk_parameter_range, 0.5f}}) {
        game::write_f32(rdram, at, value);
    }
}

} // namespace test
