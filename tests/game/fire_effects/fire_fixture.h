/*
 * Lets tests run the game's real shot code against a small made-up world and read back what it
 * did. SetUp enters the routines and puts fakes around them; a test then places characters, sets
 * the wall and calls a routine. World queries end in wall_test, which works out the hit from
 * wall_x, while new sprites are laid out in the arena and listed in sprites. The switches and
 * wall_x are read when a fake is called, so a test can change them between two calls. Calls to the
 * fakes are recorded and can be looked up by routine or by order.
 */
#pragma once
// A console for the shot road: the game's routines entered (the real ray
// cast against characters, vectors, angles), a wall standing across +x as
// the only world, characters with hit bodies, a sprite creator that places
// tracers in a plain arena, and recording fakes for sounds, lights, effects
// and the hit reaction.
#include <optional>
#include <vector>

#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/behaviours/block4/shot_marks.h"
#include "game/behaviours/block4/tracer_shots.h"
#include "game/behaviours/common/entities.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/random_effects.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/effects/decals.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/lights/light_controllers.h"
#include "game/player/frame_pass.h"
#include "game/spray_effects/impact_rings.h"
#include "game/spray_effects/projectile_companions.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/audio/music_handlers.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/hit_reactions.h"
#include "game/debris_effects/shot_rays.h"
#include "game/effects/sprite_effects.h"
#include "game/modes/object_lists.h"

namespace test {

// The fakes capture this fixture and use its fields directly. GoogleTest builds a new fixture for
// each test, so sprites, switches and counters start from their initial values every time.
class FireFixture : public GameFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr arena = 0x80500000;
    // Room for one sprite object. The arena has 0x100000 bytes before scratch begins, so at 0x400
    // each, 1024 sprites fit before they would run into the test's own points.
    static constexpr uint32_t arena_step = 0x400;
    static constexpr vaddr scratch = 0x80600000;  // the test's own points and records
    static constexpr uint32_t wall_surface = 0x00000A03;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        neighbours.fake(game::fn::col_segment_test, [this](uint8_t* r, recomp_context* c) { wall_test(r, c); });
        neighbours.fake(game::fn::sprite_effect_create, [this](uint8_t* r, recomp_context* c) {
            // A refused creation returns zero and uses no arena slot. The attempt is still
            // recorded, so count() can exceed sprites.size().
            if (refuse_sprites) {
                c->r2 = 0;
                return;
            }
            const DeclaredCall made = neighbours.last(game::fn::sprite_effect_create);
            // The slot follows from how many sprites exist already: the third one, with two in the
            // list, lands at 0x80500800. The push below must therefore happen once per object, or
            // the next creation would overwrite this one.
            const vaddr object = arena + arena_step * static_cast<uint32_t>(sprites.size());
            for (uint32_t i = 0; i < arena_step; i += 4) game::write_u32(r, object + i, 0);
            // Copies the 88 byte source record as 22 words to offsets 0x18 to 0x6F of the object.
            // Everything else was just cleared, so apart from the tag and group bytes it reads as
            // zero.
            for (uint32_t i = 0; i < 88; i += 4)
                game::write_u32(r, object + 0x18 + i, game::read_u32(r, made.address("source") + i));
            // Only the low byte of the tag and of the group is kept, so a tag of 0x1FF would be
            // stored as 0xFF.
            game::write_u8(r, object + 0x0C, static_cast<uint8_t>(made.u32("tag")));
            game::write_u8(r, object + 0x01, static_cast<uint8_t>(made.u32("group")));
            sprites.push_back(object);
            c->r2 = object;
        });
        // These only record. As object_destroy is among them, a sprite the game destroys keeps its
        // contents and its place in sprites, and a test sees the destruction only as a recorded
        // call.
        neighbours.fake_all(game::fn::object_destroy, game::fn::sound_post_request, game::fn::sound_point_to_listener,
                            game::fn::sound_set_param, game::fn::sound_listener_relative,
                            game::fn::char_take_hit_effects, game::fn::light_at_position, game::fn::lit_piece_burst,
                            game::fn::effect_from_template, game::fn::surface_kind_decal, game::fn::decal_on_surface,
                            game::fn::ring_effect_burst, game::fn::rumble_start, game::fn::light_flash_random_b,
                            game::fn::char_spray_effect, game::fn::sprite_follow_spawn,
                            game::fn::follow_sprite_companion, game::fn::tracer_shot_fire,
                            game::fn::char_shot_count_tick, game::fn::aim_line_plane_point,
                            game::fn::particle_ring_spawn, game::fn::view_shake_at_position,
                            game::fn::rumble_at_position, game::fn::simple_object_with_payload,
                            game::fn::splat_random_on_surface, game::fn::effect_along_basis,
                            game::fn::orient_from_triangle, game::fn::burst_spawn_ranged,
                            game::fn::effect_template_random_b, game::fn::debris_chunk_spawn,
                            game::fn::drop_effect_create, game::fn::effect_spray_ranges,
                            game::fn::ring_spawn_pair_variant, game::fn::sound_stop_positional_by_owner,
                            game::fn::destroy_retire_group, game::fn::destroy_free_group, game::fn::area_attack_pair,
                            game::fn::area_attack_facing, game::fn::sound_random_at, game::fn::projectile_flash_spawn,
                            game::fn::tracer_sprite_spawn, game::fn::projectile_trail_piece,
                            game::fn::sound_play_at_position, game::fn::particle_spawn, game::fn::particle_spawn_simple,
                            game::fn::floor_find_cached, game::fn::floor_contact_from_object);
        // Register r2 carries a routine's return value, so setting it is how a fake answers its
        // caller.
        neighbours.fake(game::fn::ray_char_hit_test, [this](uint8_t*, recomp_context* c) { c->r2 = skip_mask; });
        neighbours.fake(game::fn::sound_handle_valid, [this](uint8_t*, recomp_context* c) { c->r2 = handle_valid ? 1 : 0; });
        // Every sound gets the same number, 0x55, which a test can look for wherever the game
        // stores it. Whether a handle counts as valid depends on handle_valid alone and not on
        // this number.
        neighbours.fake(game::fn::sound_play, [](uint8_t*, recomp_context* c) { c->r2 = 0x55; });
        neighbours.fake(game::fn::char_anim_blending, [this](uint8_t*, recomp_context* c) { c->r2 = blending ? 1 : 0; });
        write_f32(game::attack_data::ray_default_reach, 100000.0f);
        // With a frame time of 1.0, an amount multiplied by it stays unchanged, so expected values
        // can be worked out from plain speeds. These writes come before the test's body, which may
        // replace them.
        write_f32(frame_time, 1.0f);
        write_u32(frame_ticks, 1);
        write_f32(trail_growth, 0.5f);
    }

    // The world: a wall in the plane x = wall_x facing -x, when wall_x is set.
    void wall_test(uint8_t* r, recomp_context* c) {
        // The answer starts as a miss, so the early return below needs nothing more and leaves the
        // caller's output addresses untouched.
        c->r2 = 0;
        const DeclaredCall segment = neighbours.last(game::fn::col_segment_test);
        const float sx = segment.f32("x"), sy = segment.f32("y"), sz = segment.f32("z");
        const float dx = segment.f32("dx"), dy = segment.f32("dy"), dz = segment.f32("dz");
        // Counted before the hit is decided, so misses are included.
        world_tests++;
        // Only a segment that heads towards +x and starts strictly before the wall can hit; one
        // that starts on the wall misses. Requiring dx above zero also keeps the division below
        // from dividing by zero.
        if (!wall_x || !(dx > 0.0f) || !(*wall_x > sx)) return;
        // The fraction of the segment covered on reaching the wall. From x = 0 with dx = 100 and
        // the wall at 50, t is 0.5, so a dy of 20 raises the hit by 10. This fraction, not a
        // length, is what out_distance receives.
        const float t = (*wall_x - sx) / dx;
        const vaddr vertices = segment.address("out_vertices");
        // One triangle in the wall's plane, three corners of x, y and z as 16-bit integers. It
        // does not limit the hit, which can lie at any y or z. A fractional wall_x is cut here,
        // 50.7 becoming 50, while out_x keeps the exact value, so whole numbers within the 16-bit
        // range keep the two equal.
        const int16_t corners[9] = {static_cast<int16_t>(*wall_x), -500, -500, static_cast<int16_t>(*wall_x), 500, -500,
                                    static_cast<int16_t>(*wall_x), 0, 500};
        if (vertices != 0)
            for (uint32_t i = 0; i < 9; i++) game::write_u16(r, vertices + 2 * i, static_cast<uint16_t>(corners[i]));
        const vaddr x = segment.address("out_x"), y = segment.address("out_y"), z = segment.address("out_z");
        // Each output address may be zero, meaning the caller does not want that value, and is
        // then skipped.
        if (x) game::write_f32(r, x, *wall_x);
        if (y) game::write_f32(r, y, sy + dy * t);
        if (z) game::write_f32(r, z, sz + dz * t);
        if (vaddr d = segment.address("out_distance")) game::write_f32(r, d, t);
        if (vaddr o = segment.address("out_object")) game::write_u32(r, o, 0xFFFFFFFF);
        if (vaddr w = segment.address("out_word")) game::write_u32(r, w, wall_surface);
        c->r2 = 1;
    }

    // A character rays hit: a body sphere of radius 10 around pos.
    vaddr target(uint32_t slot, game::Vec3 pos, uint8_t type = 10) {
        namespace cr = game::character_record;
        // The slot decides the address, so using a slot twice replaces the earlier character.
        // Clearing the record first means fields not set here read as zero.
        const vaddr c = game::character_of_slot(slot);
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(c + i, 0);
        game::store(rdram, c, cr::class_word, 2);
        game::store(rdram, c, cr::type, type);
        game::write_vec3(rdram, c + cr::pos, pos);
        game::store(rdram, c, cr::player, cr::not_a_player);
        // An id that differs from the slot number, 43 for slot 3, so a test can tell whether an id
        // or a slot was passed on.
        game::store(rdram, c, cr::id, static_cast<uint8_t>(40 + slot));
        game::store(rdram, c, cr::flags, 0x40);
        game::store(rdram, c, cr::bounds_b_radius, 10);
        game::store(rdram, c, cr::bounds_b_height, 10);
        // Radius and height are both 10, so the ratio and its inverse are both 1.0. A test that
        // gives the body another shape has these two to consider as well.
        game::store(rdram, c, cr::bounds_b_ratio, 1.0f);
        game::store(rdram, c, cr::bounds_b_ratio_inv, 1.0f);
        return c;
    }

    // Slots are 16 bytes apart and a vector takes 12, so neighbouring slots do not overlap: slot 2
    // is at 0x80600020. Writing a slot again changes what earlier holders of its address read.
    vaddr vec(uint32_t slot, game::Vec3 v) {
        const vaddr a = scratch + 16 * slot;
        game::write_vec3(rdram, a, v);
        return a;
    }
    game::Vec3 vec_at(vaddr a) { return game::read_vec3(rdram, a); }

    template <game::vaddr A, typename S>
    std::vector<DeclaredCall> calls_to(const game::Routine<A, S>& routine) const {
        return neighbours.calls_to(routine);
    }
    template <game::vaddr A, typename S>
    size_t count(const game::Routine<A, S>& routine) const {
        return neighbours.count(routine);
    }
    // The order of the calls to the given addresses.
    std::vector<vaddr> order_of(std::initializer_list<vaddr> of) const {
        // Goes through the recorded calls in the order they happened and keeps those asked for,
        // repeats included. Calls A, X, B, A filtered by A and B give A, B, A. An address named
        // twice in the filter would be listed twice per call.
        std::vector<vaddr> out;
        for (const NeighbourCall& c : neighbours.calls())
            for (vaddr a : of)
                if (c.vram == a) out.push_back(a);
        return out;
    }

    // Addresses of game globals. SetUp writes the frame time, the frame ticks and the trail
    // growth; the others are there for tests to set when they need them.
    static constexpr vaddr frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4, trail_growth = 0x800AAA7C,
                           last_view_index = 0x80082FA0, detail_shift = 0x800DCA20, detail_scale = 0x800DCA24,
                           multiplayer = 0x800BE616, current_room = 0x800BE9F0;

    // Optional because it is built from neighbours during SetUp, so it holds nothing before then.
    std::optional<RandomDraws> draws;
    // While this is empty the world is open and every segment misses.
    std::optional<float> wall_x;
    // Object addresses in order of creation, refused ones left out.
    std::vector<vaddr> sprites;
    bool refuse_sprites = false, handle_valid = true, blending = false;
    uint32_t skip_mask = 0;
    int world_tests = 0;
};

} // namespace test
