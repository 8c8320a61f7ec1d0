#pragma once
// A console for the collision build: heap and cartridge, the collision
// queries' game data, the room's arena and pool sizes, and the probe box's
// triangle test answered by the collision subsystem's own box test.
#include <vector>

#include "framework_fixture.h"
#include "game/collision/box_triangle.h"
#include "game/collision/world.h"
#include "game/framework/collision_build.h"
#include "game/gfx/display_list.h"
#include "game/kernel/fatal.h"
#include "game/hud/floor_contact.h"
#include "support/collision_world.h"
#include "support/level_builder.h"

namespace collision_build_test {

using game::vaddr;
using test::Command;
namespace cb = game::collision_build;

// A command the game's list builders make, as the list writer takes it.
inline Command cmd(game::DlCommand c) { return {c.w0, c.w1}; }

inline constexpr uint32_t room = 14;

class CollisionBuildFixture : public framework_test::FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        test::plant_collision_constants(rdram);
        neighbours.fake(game::fn::col_box_query, [](uint8_t* rdram, recomp_context* c) { game::col_box_tri_test(rdram, c); });
        write_u32(game::state_data::current_room, room);
        sizes(0x40000, 0x40000);
        write_u32(cb::shared_work_area, 0x80680000);
    }

    void sizes(uint32_t arena, uint32_t pool) {
        write_u32(cb::arena_sizes + 4 * room, arena);
        write_u32(cb::pool_sizes + 4 * room, pool);
    }

    // Commands at `at`, ended; returns `at`.
    vaddr put_list(vaddr at, const std::vector<Command>& commands) {
        const test::Bytes bytes = test::commands_bytes(commands);
        game::write_bytes(rdram, at, bytes.data(), bytes.size());
        return at;
    }

    // Vertices at `at` (16 bytes each, x, y, z first); returns `at`.
    vaddr put_vertices(vaddr at, const std::vector<test::ColVertex>& vertices) {
        for (size_t i = 0; i < vertices.size(); i++) {
            for (uint32_t k = 0; k < 3; k++) write_u16(at + 16 * static_cast<uint32_t>(i) + 2 * k, static_cast<uint16_t>(vertices[i][k]));
        }
        return at;
    }

    // A list drawing the triangles: each loaded on its own into slots 0-2.
    vaddr put_triangles(vaddr list, vaddr vertices, const std::vector<test::ColTriangle>& triangles) {
        std::vector<test::ColVertex> corners;
        std::vector<Command> commands;
        for (size_t i = 0; i < triangles.size(); i++) {
            corners.insert(corners.end(), {triangles[i].a, triangles[i].b, triangles[i].c});
            const auto load = game::dl::vertex(3, 0, vertices + 48 * static_cast<uint32_t>(i));
            const auto draw = game::dl::triangle(0, 1, 2);
            commands.push_back({load.w0, load.w1});
            commands.push_back({draw.w0, draw.w1});
        }
        put_vertices(vertices, corners);
        return put_list(list, commands);
    }

    // The triangle records of the active set, as corner addresses.
    std::vector<std::array<vaddr, 3>> records(uint32_t set) {
        const vaddr table = read_u32(game::col_set_triangles + 4 * set);
        std::vector<std::array<vaddr, 3>> out(read_u32(game::col_set_counts + 4 * set));
        for (uint32_t t = 0; t < out.size(); t++) {
            for (uint32_t k = 0; k < 3; k++) out[t][k] = read_u32(table + 12 * t + 4 * k);
        }
        return out;
    }

    uint32_t run_phase_code() { return read_u32(game::run_phase) & 0xFFFFFF; }
};

} // namespace collision_build_test
