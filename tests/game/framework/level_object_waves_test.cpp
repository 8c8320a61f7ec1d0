#include <gtest/gtest.h>

#include <array>

#include "game/frame.h"
#include "game/framework/level_object_waves.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/gfx/vertex_waves.h"
#include "game/screen_globals.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"

#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

namespace {

using game::vaddr;
namespace dbobj = game::dbobj;
namespace w = game::dbobj_wave;

constexpr vaddr objects = 0x80200000, base = 0x80210000, buffer = 0x80220000;

// One object (id 7) at (50, 1000, -20) with a three-vertex mesh, on the real
// heap, over a quarter-wave table of cos(i·pi/128); distance to phase units
// 0.75 without a radius and 2 with one, so taking the other shows.
class LevelObjectWaves : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        for (uint32_t i = 0; i <= 64; i++) {
            write_f32(game::quarter_wave_table + 4 * i, static_cast<float>(std::cos(i * M_PI / 128.0)));
        }
        write_f32(game::dbobj_wave_data::phase_per_unit, 0.75f);
        write_f32(game::dbobj_wave_data::phase_per_unit_radius, 2.0f);
        write_u32(game::dbobjs, objects);
        write_u32(game::dbobj_count, 1);
        write_u8(objects + dbobj::id, 7);
        write_u16(objects + dbobj::pos, 50);
        write_u16(objects + dbobj::pos + 2, 1000);
        write_u16(objects + dbobj::pos + 4, static_cast<uint16_t>(-20));
        write_u16(objects + dbobj::vertex_count, 3);
        write_u32(objects + dbobj::source_vertices, base);
        write_u32(objects + dbobj::vertex_buffers + 4, buffer);
        write_u8(game::frame_parity, 1);
        write_u8(objects + dbobj::state, 0x01);
        for (uint32_t k = 0; k < 3; k++) write_f32(objects + dbobj::scale + 4 * k, 1.0f);
        for (uint32_t v = 0; v < 3; v++) {
            write_u16(base + 16 * v, static_cast<uint16_t>(3 * v));
            write_u16(base + 16 * v + 2, 100);
            write_u16(base + 16 * v + 4, static_cast<uint16_t>(4 * v));
        }
    }

    // Creates an animator centred at the mesh height over the object.
    void create(uint8_t flags, uint8_t id, float amplitude, uint16_t radius = 0, int8_t scale = 0) {
        call(game::dbobj_wave_create, flags, id, 50u, 1100u, static_cast<uint32_t>(-20), game::float_bits(0.0f),
             static_cast<uint32_t>(radius), game::float_bits(amplitude), 0u, static_cast<uint32_t>(scale), 1u, 2u, 3u, 4u,
             5u, 6u);
    }
    int16_t at(uint32_t v, uint32_t k) { return static_cast<int16_t>(read_u16(buffer + 16 * v + 2 * k)); }
    vaddr animator(uint32_t i) { return read_u32(game::dbobj_waves + 4 * i); }
};

TEST_F(LevelObjectWaves, TwoAnimatorsOnOneObjectAddUpAndPlaceOnce) {
    create(0, 7, 10.0f);
    create(0, 7, 5.0f);
    ASSERT_EQ(read_u8(game::dbobj_wave_count), 2);
    EXPECT_EQ(read_u8(animator(0) + w::shared), 0);
    EXPECT_EQ(read_u8(animator(1) + w::shared), 1);
    call(game::dbobj_waves_update);
    for (uint32_t v = 0; v < 3; v++) {
        SCOPED_TRACE(v);
        EXPECT_EQ(at(v, 0), static_cast<int16_t>(50 + 3 * v)) << "placed once";
        EXPECT_EQ(at(v, 1), 1115);
        EXPECT_EQ(at(v, 2), static_cast<int16_t>(-20 + 4 * static_cast<int>(v)));
    }
}

TEST_F(LevelObjectWaves, AThirdAnimatorOrAMissingObjectIsRefused) {
    create(0, 7, 1.0f);
    create(0, 7, 1.0f);
    const vaddr second = animator(1);
    create(0, 7, 1.0f);
    EXPECT_EQ(read_u8(game::dbobj_wave_count), 2) << "the count byte is not overwritten";
    EXPECT_EQ(animator(1), second);
    call(game::dbobj_waves_clear);
    create(0, 9, 1.0f);
    EXPECT_EQ(read_u8(game::dbobj_wave_count), 0) << "no object with id 9";
}

TEST_F(LevelObjectWaves, PhasesByDistanceAndWeightsWithinTheRadius) {
    // Radius 0 with weights: every weight 0, heights stay at the source.
    create(w::weighted, 7, 10.0f, 0, 2);
    const vaddr rec = animator(0);
    for (uint32_t v = 0; v < 3; v++) EXPECT_EQ(read_f32(read_u32(rec + w::weights) + 4 * v), 0.0f);
    // Distances 0, 5 and 10 from the centre by 0.75 (no radius), phase scale 2.
    const vaddr phases = read_u32(rec + w::phases);
    EXPECT_EQ((std::array{read_u8(phases), read_u8(phases + 1), read_u8(phases + 2)}), (std::array<uint8_t, 3>{0, 6, 14}));
    call(game::dbobj_waves_update);
    EXPECT_EQ(at(1, 1), 1100);

    // Radius 20 by 2: e = 2 x distance - 40, weight = 1 / 40² x amplitude x e²,
    // falling to 0 at the radius. The square comes first: ((1/1600 x 12) x e) x e
    // would give 11.999999 and 2.9999998 for e = -40 and -20.
    call(game::dbobj_waves_clear);
    create(w::weighted, 7, 12.0f, 20, 0);
    const vaddr weights = read_u32(animator(0) + w::weights);
    EXPECT_EQ((std::array{read_f32(weights), read_f32(weights + 4), read_f32(weights + 8)}), (std::array{12.0f, 6.75f, 3.0f}));
    call(game::dbobj_waves_update);
    // Every phase 0 (scale 0): each vertex rises by its own weight.
    EXPECT_EQ((std::array{at(0, 1), at(1, 1), at(2, 1)}), (std::array<int16_t, 3>{1112, 1107, 1103}));
}

TEST_F(LevelObjectWaves, ObjectsOutOfTheFrameKeepTheirTime) {
    create(0, 7, 10.0f);
    write_u8(animator(0) + w::step, 16);
    write_u8(objects + dbobj::state, 0x40);
    call(game::dbobj_waves_update);
    EXPECT_EQ(read_u16(animator(0) + w::time), 0);
    write_u8(objects + dbobj::state, 0x02);
    call(game::dbobj_waves_update);
    EXPECT_EQ(read_u16(animator(0) + w::time), 16);
}

// Phases along a direction come from the signed distance across it, the
// weights from its size; mode 2 gives every vertex the direction's byte
// angle, or by distance its own.
TEST_F(LevelObjectWaves, PhasesAlongADirectionAndTheAnglesOfMode2) {
    using namespace game::dbobj_wave_data;
    write_f32(direction_to_radians, 0.5f);
    write_f32(direction_to_byte, 2.0f);
    write_f32(slope_to_byte, 10.0f);
    neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.8f; });
    neighbours.fake(game::fn::cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.2f; });
    // (3v, 4v) from the centre: D = trunc(2 x (-0.8 x 3v + 0.2 x 4v)) = trunc(-3.2v): 0, -3, -6.
    call(game::dbobj_wave_create, uint32_t{w::directional | w::weighted | 2}, 7u, 50u, 1100u, static_cast<uint32_t>(-20),
         game::float_bits(30.0f), 2u, game::float_bits(10.0f), 0u, 2u, 0u, 0u, 0u, 0u, 0u, 0u);
    EXPECT_EQ(neighbours.last(game::fn::sinf).f32("x"), -15.0f) << "minus the direction, scaled";
    const vaddr rec = animator(0);
    const vaddr phases = read_u32(rec + w::phases), weights = read_u32(rec + w::weights), angles = read_u32(rec + w::angles);
    EXPECT_EQ((std::array{read_u8(phases), read_u8(phases + 1), read_u8(phases + 2)}), (std::array<uint8_t, 3>{0, 0xFA, 0xF4}));
    // Within a radius of 2 x 2 by the size of the distance: 10 x (e / 4)^2.
    EXPECT_EQ((std::array{read_f32(weights), read_f32(weights + 4), read_f32(weights + 8)}), (std::array{10.0f, 0.625f, 0.0f}));
    EXPECT_EQ((std::array{read_u8(angles), read_u8(angles + 1), read_u8(angles + 2)}), (std::array<uint8_t, 3>{60, 60, 60}));

    call(game::dbobj_waves_clear);
    std::vector<std::array<float, 2>> asked;
    neighbours.fake(game::fn::atan2f_positive, [&](uint8_t*, recomp_context* c) {
        const auto call = neighbours.last(game::fn::atan2f_positive);
        asked.push_back({call.f32("y"), call.f32("x")});
        c->f0.fl = 1.5f + static_cast<float>(asked.size());
    });
    create(2, 7, 10.0f);
    const vaddr by_distance = read_u32(animator(0) + w::angles);
    EXPECT_EQ((std::array{read_u8(by_distance), read_u8(by_distance + 1), read_u8(by_distance + 2)}), (std::array<uint8_t, 3>{25, 35, 45}));
    EXPECT_EQ(asked.at(2), (std::array{36.0f, 64.0f})) << "the squared differences, x first";
}

// Each mode and weighting runs its kernel with the animator's own tables and
// the object's source and current buffer; mode 2 without weights and mode 3
// run none, and their objects are still placed.
TEST_F(LevelObjectWaves, EachModeRunsItsKernel) {
    const test::RoutineList kernels = test::routines(game::fn::wave_height_uniform, game::fn::wave_height_per_vertex,
                                                     game::fn::wave_height_colour_uniform, game::fn::wave_height_colour_per_vertex,
                                                     game::fn::wave_height_normals);
    neighbours.fake_all(kernels);
    struct Case {
        uint8_t flags;
        int kernel;                            // index in kernels, -1 for none
        std::vector<std::string_view> tables;  // the kernel's table words, by name
    };
    const Case cases[] = {{0, 0, {"offsets", "source"}},
                          {w::weighted, 1, {"offsets", "amplitudes", "source"}},
                          {1, 2, {"colours", "offsets", "source"}},
                          {1 | w::weighted, 3, {"colours", "offsets", "amplitudes", "source"}},
                          {2 | w::weighted, 4, {"azimuths", "offsets", "amplitudes", "source"}},
                          {2, -1, {}},
                          {3, -1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.flags});
        call(game::dbobj_waves_clear);
        create(c.flags, 7, 10.0f);
        write_u16(buffer + 2, 77);
        neighbours.clear_calls();
        call(game::dbobj_waves_update);
        for (size_t k = 0; k < kernels.size(); k++) {
            EXPECT_EQ(neighbours.count(kernels[k]->address), static_cast<int>(k) == c.kernel ? 1u : 0u) << k;
        }
        EXPECT_EQ(at(0, 1), 1077) << "placed from the current heights";
        const vaddr rec = animator(0);
        std::array<uint8_t, 6> colours{};
        for (uint32_t i = 0; i < 6; i++) colours[i] = read_u8(rec + w::colours + i);
        const std::array<uint8_t, 6> kept = {1, 2, 3, 4, 5, 6}, none{};
        EXPECT_EQ(colours, (c.flags & w::mode_bits) == 1 ? kept : none) << "only the colour mode keeps the creation's colours";
        if (c.kernel < 0) continue;
        const std::map<std::string_view, vaddr> table = {{"colours", rec + w::colours},
                                                         {"offsets", read_u32(rec + w::phases)},
                                                         {"amplitudes", read_u32(rec + w::weights)},
                                                         {"azimuths", read_u32(rec + w::angles)},
                                                         {"source", base}};
        const game::RoutineShape& kernel = *kernels[static_cast<size_t>(c.kernel)];
        const test::DeclaredCall run(kernel, neighbours.calls_to(kernel.address)[0]);
        EXPECT_EQ(run.address("destination"), buffer);
        EXPECT_EQ(run.address("state"), rec + w::kernel_state);
        EXPECT_EQ(run.u32("count"), 3u);
        for (const std::string_view name : c.tables) EXPECT_EQ(run.address(name), table.at(name)) << name;
    }
}

// A turned or scaled object is placed through its matrix, truncated.
TEST_F(LevelObjectWaves, ATurnedObjectIsPlacedThroughItsMatrix) {
    neighbours.fake(game::fn::dbobj_build_matrix);
    neighbours.fake(game::fn::mtx_xform_point, [this](uint8_t*, recomp_context*) {
        const auto c = neighbours.last(game::fn::mtx_xform_point);
        write_f32(c.address("out_x"), c.f32("x") + 0.9f);
        write_f32(c.address("out_y"), c.f32("y") - 0.9f);
        write_f32(c.address("out_z"), -c.f32("z"));
    });
    neighbours.fake(game::fn::wave_height_uniform);  // the heights stand as planted
    for (uint32_t v = 0; v < 3; v++) write_u16(buffer + 16 * v + 2, 60);
    write_f32(objects + dbobj::angles + 4, 90.0f);
    create(0, 7, 0.0f);
    call(game::dbobj_waves_update);
    EXPECT_EQ(neighbours.last(game::fn::dbobj_build_matrix).address("object"), objects);
    for (uint32_t v = 0; v < 3; v++) {
        SCOPED_TRACE(v);
        EXPECT_EQ(at(v, 0), static_cast<int16_t>(3 * v));
        EXPECT_EQ(at(v, 1), 59) << "the current height, towards zero";
        EXPECT_EQ(at(v, 2), static_cast<int16_t>(-4 * static_cast<int>(v)));
    }
}

} // namespace
