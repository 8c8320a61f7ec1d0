// A room's surface points built at room entry: 20,000 collision faces that
// all name a surface group, each given one point by the pattern builder,
// then sorted. The goal: one entry within a frame (16.7 ms). Reported per
// room entry.
#include <benchmark/benchmark.h>

#include "game/behaviours/common/anim_surface_setup.h"
#include "game/behaviours/common/room_start.h"
#include "game/collision/world.h"
#include "game/framework/anim_surfaces.h"
#include "game/kernel/heap.h"
#include "game/sections/console_library.h"
#include "game_console.h"

namespace anim_surface_points_bench {

using game::vaddr;
namespace asd = game::anim_surface_data;
namespace ass = game::anim_surface_setup_data;

constexpr uint32_t faces = 20000, columns = 200;
// The spacing limits how far the room can grow: 20,000 faces of 12 bytes take 240,000 of the
// 262,144 bytes before vertices, so more than 21,845 faces would run into them.
constexpr vaddr face_table = 0x80400000, vertices = 0x80440000, attributes = 0x80480000, header = 0x804A0000;

class Room : public bench::GameConsole {
public:
    Room() {
        register_game_routines();
        stand_ins(game::fn::set_interrupt_mask_recomp, game::fn::col_select_set);
        start_heap(3u << 20, false);
        // A grid of vertices, two faces per cell, every face in group 0.
        for (uint32_t v = 0; v <= columns + 1; v++) {
            // 20,000 faces at two per cell and 200 cells per row need 50 rows of cells. The loops
            // go one vertex past the last corner used, giving 202 x 52 vertices.
            for (uint32_t r = 0; r <= faces / columns / 2 + 1; r++) {
                const vaddr at = vertices + 6 * (r * (columns + 2) + v);
                game::write_u16(rdram, at, static_cast<uint16_t>(20 * v));
                game::write_u16(rdram, at + 4, static_cast<uint16_t>(20 * r));
            }
        }
        // Repeats the address formula of the vertex loop, including its row stride of columns + 2;
        // the two must change together.
        const auto corner = [](uint32_t v, uint32_t r) { return vertices + 6 * (r * (columns + 2) + v); };
        // Faces 2k and 2k + 1 split one cell along the same diagonal. Face 403 is in cell 201, so
        // v = 1 and r = 1, and being odd it takes corners (1,1), (2,2) and (1,2).
        for (uint32_t i = 0; i < faces; i++) {
            const uint32_t cell = i / 2, v = cell % columns, r = cell / columns;
            const vaddr f = face_table + 12 * i;
            game::write_u32(rdram, f, corner(v, r));
            game::write_u32(rdram, f + 4, i % 2 ? corner(v + 1, r + 1) : corner(v + 1, r));
            game::write_u32(rdram, f + 8, i % 2 ? corner(v, r + 1) : corner(v + 1, r + 1));
            // Bit 16 is set on every face, and i % 4 goes into bits 5 and 6: face 7 gets 0x10060.
            game::write_u32(rdram, attributes + 4 * i, 1u << 16 | static_cast<uint32_t>(i % 4) << 5);
        }
        game::write_u32(rdram, game::col_triangles, face_table);
        game::write_u32(rdram, game::col_triangle_count, faces);
        game::write_u32(rdram, game::static_surface_words, attributes);
        game::write_u32(rdram, game::room_start_data::level_info_header, header);
        // The capacity is a 16-bit field, so faces + 1 must stay at or below 65,535.
        game::write_u16(rdram, header + ass::capacity_offset, static_cast<uint16_t>(faces + 1));
        game::write_u32(rdram, game::room_start_data::current_room, 12);
        game::write_u16(rdram, ass::room_groups, 4);
        for (uint32_t g = 1; g < 15; g++) game::write_u16(rdram, ass::room_groups + 4 * g, 0xFF);
        game::write_u8(rdram, asd::surface_types + 10 * 4 + 1, 4);
        game::write_u32(rdram, asd::callback_table, 0x1500B1F4);  // the pattern builder
        game::write_u16(rdram, asd::callback_selectors + 2, 1);
        game::write_f32(rdram, ass::pattern_pairs, 0.3f);
        game::write_f32(rdram, ass::pattern_pairs + 4, 0.3f);
    }

    // The build leaves its block's address in asd::points, so the free has to read it afterwards.
    // Without the free, repeated entries would use up the 3 MB heap. Its cost is part of the
    // measured time.
    void entry() {
        game::call(rdram, &ctx, game::anim_surface_points_build);
        game::heap::free(rdram, &ctx, game::read_u32(rdram, asd::points));
    }
};

void BM_AnimSurfacePointsBuild(benchmark::State& state) {
    Room room;
    for (auto _ : state) room.entry();
    // Read after the last entry, as a check on the setup: at one point per face it should show
    // 20,000.
    state.counters["points"] = game::read_u32(room.rdram, asd::point_count);
}

BENCHMARK(BM_AnimSurfacePointsBuild)->Unit(benchmark::kMillisecond);

} // namespace anim_surface_points_bench
