#pragma once
// Level entities handed to their set-up handlers on the real heap, object
// lists, maths and collision (a floor square at y = 0 whose tree has one
// leaf), with the shared generator scripted and the creators of other
// subsystems faked: each records its call and what its template and tail
// held at that moment, and answers a made-up object.
#include <array>
#include <optional>
#include <vector>

#include "declared_words.h"
#include "game/behaviours/common/beam_sprites.h"
#include "game/behaviours/common/external_routines.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/scripting/level_entity.h"
#include "object_family_fixture.h"
#include "support/collision_world.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/attach_effects/trailed_pieces.h"
#include "game/effects/halos.h"
#include "game/effects/sprite_effects.h"
#include "game/fire_effects/stat_pickup.h"
#include "game/lights/light_controllers.h"
#include "game/spray_effects/area_emitters.h"

class LevelEntitySetup : public HandlerObjects {
protected:
    static constexpr vaddr entity_table = 0x80600000;
    static constexpr vaddr made_sprite = 0x80610000;  // what the sprite creators answer
    static constexpr vaddr progress = 0x80612000;     // the script progress bit set
    static constexpr vaddr first_light = 0x80614000;  // controllers answered, 0x100 apart
    static constexpr uint8_t set_up = 0x04;           // the entity's set-up bit

    // A sprite creator's call as it saw it: the template and the tail.
    struct SpriteCall {
        test::DeclaredWords args;  // argument words
        std::array<uint8_t, 88> templ;
        std::vector<uint8_t> tail;
        uint32_t u32(uint32_t offset) const { return be32(templ.data() + offset); }
        float f32(uint32_t offset) const { return std::bit_cast<float>(u32(offset)); }
        uint32_t tail_u32(uint32_t offset) const { return be32(tail.data() + offset); }
        float tail_f32(uint32_t offset) const { return std::bit_cast<float>(tail_u32(offset)); }
        static uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
    };

    void SetUp() override {
        HandlerObjects::SetUp();
        test::plant_game_maths(rdram);
        test::plant_collision_constants(rdram);
        world.emplace(rdram);
        world->static_set(0, test::floor_square(-4000, -4000, 4000, 4000, 0));
        world->finish();
        draws.emplace(neighbours);
        // Every kind ends as the default forms do.
        namespace sd = game::simple_object_data;
        for (uint32_t kind = 0; kind < sd::kind_count; kind++) {
            write_u32(sd::kind_destroy + 4 * kind, 0x1514933C);
            write_u32(sd::kind_free + 4 * kind, 0x15149368);
        }
        write_u32(0x800D2E4C, progress);
        write_u32(0x80082FA0, 1);  // two views
        write_u32(0x800BE9F0, 5);  // an ordinary room
        namespace at = game::behaviours_at;
        neighbours.fake(game::fn::halo_create, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::halo_create);
            record_sprite(r, c, received.address("sprite_template"), received.address("tail_source"), received.u32("tail_size"));
        });
        neighbours.fake(game::fn::sprite_effect_create, [this](uint8_t* r, recomp_context* c) {
            record_sprite(r, c, neighbours.last(game::fn::sprite_effect_create).address("source"), 0, 0);
        });
        neighbours.fake(game::fn::light_at_position, [this](uint8_t*, recomp_context* c) {
            c->r2 = game::reg_of(lights_fail ? 0 : first_light + 0x100 * lights_made++);
        });
        neighbours.fake_all(game::fn::entity_piece_emitter_create, game::fn::stat_pickup_create,
                            game::fn::lit_prop_with_light);
    }

    // Entity i of the table: position, extents, kind byte's shape bits.
    vaddr entity(uint32_t i, std::array<int16_t, 3> pos = {0, 0, 0}, std::array<int16_t, 3> extent = {0, 0, 0},
                 uint8_t shape = game::level_entity::box) {
        namespace ent = game::level_entity;
        const vaddr e = entity_table + ent::size * i;
        for (uint32_t k = 0; k < ent::size; k += 4) write_u32(e + k, 0);
        for (uint32_t k = 0; k < 3; k++) {
            game::store(rdram, e, ent::pos[k], pos[k]);
            game::store(rdram, e, ent::extent[k], extent[k]);
        }
        game::store(rdram, e, ent::kind_shape, shape);
        return e;
    }
    uint8_t flags(vaddr e) { return read_u8(e + game::level_entity::flags); }
    uint8_t state(vaddr e) { return read_u8(e + game::level_entity::state); }
    void set_progress_bit_138(bool on) { write_u8(progress + 0x11, on ? 0x04 : 0); }
    // The one static leaf, which holds every point of the floor.
    vaddr leaf() const { return world->nodes(0).at(0); }
    // The landed rotation of the angles (first, second, 0), row-major.
    std::array<float, 16> rotation(float first, float second) {
        constexpr vaddr matrix = 0x8061C000;
        call(game::mtx_from_angles, matrix, game::float_bits(first), game::float_bits(second), 0u);
        std::array<float, 16> m{};
        for (uint32_t i = 0; i < 16; i++) m[i] = read_f32(matrix + 4 * i);
        return m;
    }
    // An entity's two angles (+0x0C, +0x10), apart, so that a swapped or
    // dropped angle moves the result.
    static constexpr float tilt = 30.0f, yaw = 70.0f;
    void turn(vaddr e) {
        write_f32(e + game::level_entity::tilt, tilt);
        write_f32(e + game::level_entity::yaw, yaw);
    }

    // Handler objects of class 35 in a group, newest first.
    std::vector<vaddr> objects(uint32_t group = 0) {
        std::vector<vaddr> found;
        for (vaddr o = read_u32(game::object_list_head(group, 35)); o != 0; o = read_u32(o + game::listed_object::next)) {
            found.push_back(o);
        }
        return found;
    }
    vaddr only_object(uint32_t group = 0) {
        const auto found = objects(group);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? 0 : found.front();
    }
    float payload_f32(vaddr object, uint32_t offset) { return read_f32(object + 0x28 + offset); }
    uint32_t payload_u32(vaddr object, uint32_t offset) { return read_u32(object + 0x28 + offset); }

    // The beam tables (game data) with values each case can tell apart.
    // They interleave as the game's data does: look types 0-3, kinds 1-4
    // and kinds 9-12 read neighbouring words.
    void plant_beam_tables() {
        namespace bd = game::beam_sprite_data;
        for (uint32_t i = 0; i < 4; i++) {
            write_u32(bd::look_sprites + 4 * i, 0x100 + i);
            write_u32(bd::look_words + 4 * i, 0x40 + i);
            write_u32(bd::kind_bytes_1_4 + 4 * (i + 1), 0x60 + i + 1);
            write_u32(bd::look_words + 4 * (i + 9), 0x40 + i + 9);
        }
        for (uint32_t i = 0; i < 3; i++) write_u32(bd::kind_bytes_5_7 + 4 * i, 0x70 + i);
        write_f32(bd::tail_factor, 0.5f);
        for (uint32_t i = 0; i < 3; i++) write_f32(bd::tail_floats + 4 * i, 11.0f + i);
        for (uint32_t i = 0; i < 3; i++) write_f32(bd::kind8_block + 4 * i, 21.0f + i);
        write_f32(bd::tied_reach, -6.5f);
    }
    // A beam entity at (10, 20, 30), extents 40 and 8, look 2, colour
    // (r 0x33, g 0x22, b 0x11), tail bytes 6 and 8, of the kind, with the
    // beam tables planted.
    vaddr beam(uint32_t kind) {
        namespace ent = game::level_entity;
        plant_beam_tables();
        const vaddr e = entity(0, {10, 20, 30}, {40, 8, 0});
        write_u32(e + ent::param_a, 0x02112233);
        write_u32(e + ent::param_b, kind);
        write_u32(e + ent::param_c, 0x00000608);
        return e;
    }

    std::optional<test::CollisionWorldBuilder> world;
    std::optional<test::RandomDraws> draws;
    std::vector<SpriteCall> sprites;
    bool sprite_fails = false, lights_fail = false;
    uint32_t lights_made = 0;
    std::array<float, 3> seen_point{};

private:
    void record_sprite(uint8_t* r, recomp_context* c, vaddr templ, vaddr tail, uint32_t tail_size) {
        SpriteCall call;
        call.args = test::declared_args(neighbours.calls().back());
        game::read_bytes(r, templ, call.templ.data(), call.templ.size());
        call.tail.resize(tail_size);
        if (tail_size != 0) game::read_bytes(r, tail, call.tail.data(), tail_size);
        sprites.push_back(std::move(call));
        c->r2 = game::reg_of(sprite_fails ? 0 : made_sprite);
    }
};
