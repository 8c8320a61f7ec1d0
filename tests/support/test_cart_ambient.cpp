// The arena's ambient zone: a level entity whose kind starts a room effect
// set when a player enters it; its set kind is a particle cluster, a
// controller holding its place and sprites round it that turn towards it,
// drawn as world sprites in a sprite of their own.
#include <array>

#include "game/behaviours/common/render_state_cache.h"
#include "game/framework/particle_clusters.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_passes.h"
#include "support/level_builder.h"
#include "support/sprites.h"
#include "support/test_cartridge.h"

namespace test {

namespace {

namespace tc = test_cart;
namespace cd = game::cluster_data;

// The effect set kind of a cluster at the set's place.
constexpr uint8_t cluster_set = 0;
// The sprite table's entries the cluster sprites show, by how they move
// against the camera, and where their header lies: game data nothing else
// uses.
constexpr uint32_t first_frame = 6, frames = 4;
constexpr game::vaddr cluster_sprite_header = 0x8009C000;
constexpr uint8_t rgba = 0, sixteen_bits = 2;
// The world sprites' combine mode: the texture times the primitive colour.
constexpr uint32_t sprite_combine_mode = 13;

} // namespace

Bytes ambient_zone() {
    // Parameter A's low byte is the number of sprites; parameter B's byte
    // +0x1D raises the set above the entity in steps of 16.
    return level_entity_record(tc::cluster_zone_x, 0, tc::cluster_zone_z, tc::cluster_zone_radius, 400,
                               tc::effect_set_kind, 0, cluster_set, tc::cluster_sprites,
                               uint32_t{tc::cluster_height_steps} << 16);
}

void ambient_textures(std::vector<std::optional<Bytes>>& bank) {
    const uint16_t texel = rgba16(tc::cluster_colour);
    bank.at(tc::cluster_texture) =
        texels16(tc::cluster_sprite_side, tc::cluster_sprite_side, [&](uint32_t, uint32_t) { return texel; });
}

void plant_ambient_data(uint8_t* rdram) {
    namespace ocd = game::object_class_descriptor;
    const auto bind = [&](uint32_t cls, game::vaddr update, game::vaddr draw) {
        const game::vaddr d = game::object_class_descriptor_of(cls);
        game::write_u32(rdram, d + ocd::update.offset, update);
        if (draw != 0) game::write_u32(rdram, d + ocd::draw.offset, draw);
    };
    bind(game::cluster_controller::class_no, game::fn::target_mover_update.address, 0);
    bind(game::cluster_sprite::class_no, game::fn::cluster_sprite_update.address, game::fn::cluster_sprite_draw.address);
    game::write_u32(rdram, game::object_class_descriptor_of(game::cluster_sprite::class_no) + ocd::pre_draw.offset,
                    game::fn::sprite_tint_lock_hook.address);
    SpriteHeader{tc::cluster_texture, 0, tc::cluster_sprite_side, tc::cluster_sprite_side, rgba, sixteen_bits}.write(
        rdram, cluster_sprite_header);
    for (uint32_t f = first_frame; f < first_frame + frames; f++) {
        game::write_u32(rdram, cd::sprite_table + 4 * f, cluster_sprite_header);
    }
    game::write_bytes(rdram, game::render_state_data::combine_modes + 16 * sprite_combine_mode,
                      tc::texture_times_primitive.data(), tc::texture_times_primitive.size());
    // The camera's heading in degrees to a byte angle; the controller seen
    // in a view out to the far plane.
    game::write_f32(rdram, cd::camera_to_byte_angle, 256.0f / 360.0f);
    game::write_f32(rdram, cd::mover_view_depth, 20000.0f);
}

} // namespace test
