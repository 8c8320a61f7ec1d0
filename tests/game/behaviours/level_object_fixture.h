#pragma once
// Level-object and room routines over a planted object table (the DbObject
// fixture) with the game's maths, matrices and lookups real and the sounds,
// effects and other subsystems' services as recording fakes.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "support/db_objects.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"

namespace level_object_test {

using game::vaddr;
namespace db = game::dbobj;

inline constexpr vaddr player = test::DbObjects::characters;
inline constexpr vaddr player_state = 0x80520000;
inline constexpr vaddr vertices = 0x80530000;  // source, then the two buffers
inline constexpr vaddr frame_time = 0x800BE9A4, frame_parity = 0x800BE9C0, current_room = 0x800BE9F0;
inline constexpr vaddr level_entities = 0x80540000;
inline constexpr vaddr cameras = 0x80550000;

class LevelObjectFixture : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        objects.emplace(rdram, 8);
        objects->player(0, 0.0f, 0.0f, 0.0f);
        write_u32(player + 0x31C, player_state);
        write_f32(frame_time, 1.0f);
        write_u32(0x800D3098, level_entities);
        write_u32(0x800DBFF0, cameras);
    }

    test::DbObject object(uint32_t i) { return (*objects)[i]; }
    test::DbObject object_with_id(uint32_t i, uint32_t id) { return object(i).u8(db::id, id); }
    void ticks(int32_t n) { objects->ticks(n); }
    // Object i gets n source vertices (x, y, z from the table) and two empty buffers.
    void vertices_of(uint32_t i, const std::vector<std::array<int16_t, 3>>& points) {
        const vaddr source = vertices + 0x1000 * i, a = source + 0x400, b = source + 0x800;
        for (uint32_t v = 0; v < points.size(); v++) {
            for (uint32_t k = 0; k < 3; k++) write_u16(source + 16 * v + 2 * k, static_cast<uint16_t>(points[v][k]));
        }
        object(i).u16(db::vertex_count, static_cast<uint32_t>(points.size()));
        object(i).u32(db::source_vertices, source).u32(db::vertex_buffers, a).u32(db::vertex_buffers + 4, b);
    }
    int16_t buffer_coordinate(uint32_t i, uint32_t parity, uint32_t v, uint32_t k) {
        return static_cast<int16_t>(read_u16(object(i).u32(db::vertex_buffers + 4 * parity) + 16 * v + 2 * k));
    }
    // The first `words` arguments of every call to a neighbour, where its
    // declaration puts them.
    template <vaddr A, typename S>
    std::vector<std::vector<uint32_t>> args_of(const game::Routine<A, S>& routine, size_t words = 4) const {
        std::vector<std::vector<uint32_t>> out;
        for (const auto& c : neighbours.calls_to(routine)) out.push_back(declared_words(c.raw(), words));
        return out;
    }
    static uint32_t bits(float f) { return game::float_bits(f); }

    std::optional<test::DbObjects> objects;
};

} // namespace level_object_test
