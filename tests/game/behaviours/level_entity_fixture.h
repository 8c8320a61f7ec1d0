#pragma once
// Room-entry routines of level entities on a console with the game's
// routines entered, its maths data planted, the real heap, a room's entity
// table, the generator scripted and counted, and a console clock that
// answers a fixed count unless a test scripts it.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/framework/colour_blends.h"
#include "game/framework/level_geometry.h"
#include "game/framework/state_resets.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/level_entities.h"
#include "support/random_draws.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/framework/emitter_positions.h"
#include "game/modes/object_lists.h"
#include "game/sections/console_library.h"

namespace test {

class LevelEntityFixture : public GameFixture {
protected:
    static constexpr game::vaddr entity_table = 0x80240000;
    static constexpr game::vaddr scratch = 0x80200000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        start_game_heap(rdram, &ctx, neighbours, 1u << 20);
        draws = std::make_unique<RandomDraws>(neighbours);
        neighbours.fake(game::fn::clock_get_count_recomp, [this](uint8_t*, recomp_context* c) {
            clock_reads++;
            c->r2 = static_cast<gpr>(static_cast<int32_t>(clock));
        });
    }

    // A fake that keeps a copy of `bytes` bytes at its first argument, for
    // records a routine builds on its stack and reuses; answers `result`.
    void keep_first_argument(uint32_t vram, uint32_t bytes, std::vector<std::vector<uint8_t>>& into, uint32_t result = 0) {
        neighbours.fake(vram, [this, &into, bytes, result](uint8_t* rdram, recomp_context* c) {
            std::vector<uint8_t> copy(bytes);
            const game::vaddr from = declared_words(neighbours.calls().back(), 1)[0];
            for (uint32_t i = 0; i < bytes; i++) copy[i] = game::read_u8(rdram, from + i);
            into.push_back(copy);
            c->r2 = game::reg_of(result);
        });
    }

    uint32_t clock = 1;
    uint32_t clock_reads = 0;
    std::unique_ptr<RandomDraws> draws;

    // Handler objects from the object lists: each a fresh zeroed block, or
    // none while `refuse` is set.
    static constexpr game::vaddr first_object = 0x80300000;
    void make_objects() {
        neighbours.fake(game::fn::object_create, [this](uint8_t* rdram, recomp_context* c) {
            if (refuse) {
                c->r2 = 0;
                return;
            }
            const game::vaddr o = next_object;
            next_object += 0x200;
            for (uint32_t i = 0; i < neighbours.last(game::fn::object_create).u32("size"); i++)
                game::write_u8(rdram, o + i, 0);
            c->r2 = game::reg_of(o);
        });
    }
    std::vector<DeclaredCall> objects_made() const { return neighbours.calls_to(game::fn::object_create); }
    game::vaddr payload_of(uint32_t n) const { return first_object + 0x200 * n + game::simple_object::payload; }
    bool refuse = false;
    game::vaddr next_object = first_object;

    // Volume elements all at (10, z 20) in the band 0..100 without draws,
    // in the collision region `region`, their records kept in `made`; the
    // emitter a point entity (volume 1.0).
    static constexpr game::vaddr region = 0x80470000;
    void place_elements() {
        namespace at = game::behaviours_at;
        neighbours.fake(game::fn::emitter_pick_position, [this](uint8_t* rdram, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::emitter_pick_position);
            game::write_f32(rdram, received.address("x"), 10.0f);
            game::write_f32(rdram, received.address("z"), 20.0f);
            game::write_f32(rdram, received.address("top"), 100.0f);
            game::write_f32(rdram, received.address("bottom"), 0.0f);
        });
        neighbours.fake(game::fn::col_select_set);
        neighbours.fake(game::fn::coltree_find_region, region);
        keep_first_argument(game::fn::particle_spawn_simple.address, game::particle_template::size, made);
        keep_first_argument(game::fn::effect_from_template.address, game::effect_template::size, made);
        keep_first_argument(game::fn::sprite_effect_create.address, game::sprite_template::size, made);
        emitters = std::make_unique<LevelEntities>(rdram, entity_table, 1);
        emitters->place(0, {0, 0, 0, 0, 0, 0, game::level_entity::gate});
    }
    void run(recomp_func_t* emitter, float rate) { call(emitter, (*emitters)[0], game::float_bits(rate)); }
    std::vector<std::vector<uint8_t>> made;
    std::unique_ptr<LevelEntities> emitters;

    // A room for the colour snapshot: its level info, an empty object table
    // and geometry, set starts holding `sentinel`, display list 0 empty.
    static constexpr game::vaddr level_header = 0x80260000, objects = 0x80261000, vertex_area = 0x80270000;
    static constexpr game::vaddr list_at = 0x80268000, sentinel = 0x5E5E5E5E;
    void snapshot_room() {
        namespace lg = game::level_geometry;
        write_u32(game::state_data::level_info_header, level_header);
        write_u32(game::dbobjs, objects);
        write_u32(game::dbobj_count, 0);
        for (uint32_t i = 0; i < 4; i++) {
            write_u32(lg::vertex_bases + 4 * i, 0);
            write_u32(lg::vertex_counts + 4 * i, 0);
            write_u32(game::colour_groups::base_colours + 4 * i, sentinel);
        }
        write_u32(lg::display_lists, list_at);
        write_u32(list_at, 0xDF000000);
    }
    void level_flags(uint8_t f) { write_u8(level_header + game::colour_groups::level_flags, f); }
    // n vertices at `at` whose colours are (base + i, base + i + 1, base + i + 2).
    game::vaddr vertices(game::vaddr at, uint32_t n, uint8_t base) {
        for (uint32_t i = 0; i < n; i++) {
            for (uint32_t b = 0; b < 16; b++) write_u8(at + 16 * i + b, 0xEE);
            for (uint32_t c = 0; c < 3; c++) write_u8(at + 16 * i + 12 + c, static_cast<uint8_t>(base + i + c));
        }
        return at;
    }
    void object(uint32_t j, uint16_t count, game::vaddr source) {
        const game::vaddr o = objects + game::dbobj::size * j;
        write_u16(o + game::dbobj::vertex_count, count);
        write_u32(o + game::dbobj::source_vertices, source);
        if (j + 1 > read_u32(game::dbobj_count)) write_u32(game::dbobj_count, j + 1);
    }
    std::array<uint8_t, 3> colour_at(game::vaddr at) { return {read_u8(at), read_u8(at + 1), read_u8(at + 2)}; }
    // A display list of n commands, G_SETENVCOLOR at the given places.
    void env_list(uint32_t n, std::initializer_list<uint32_t> env_at) {
        for (uint32_t i = 0; i < n; i++) {
            write_u32(list_at + 8 * i, 0xE7000000);
            write_u32(list_at + 8 * i + 4, 0);
        }
        for (const uint32_t i : env_at) {
            write_u32(list_at + 8 * i, 0xFB000000);
            write_u32(list_at + 8 * i + 4, 0x10203000 | i << 24 | 0xFF);
        }
        write_u32(list_at + 8 * n, 0xDF000000);
    }
};

// Reads a big-endian float or word out of a kept record.
inline uint32_t word_at(const std::vector<uint8_t>& r, uint32_t at) {
    return static_cast<uint32_t>(r[at]) << 24 | static_cast<uint32_t>(r[at + 1]) << 16 | static_cast<uint32_t>(r[at + 2]) << 8 | r[at + 3];
}
inline float float_at(const std::vector<uint8_t>& r, uint32_t at) { return __builtin_bit_cast(float, word_at(r, at)); }
inline uint16_t half_at(const std::vector<uint8_t>& r, uint32_t at) { return static_cast<uint16_t>(r[at] << 8 | r[at + 1]); }

} // namespace test

class LevelEntities : public test::LevelEntityFixture {};
