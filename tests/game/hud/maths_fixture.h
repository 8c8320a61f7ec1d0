#pragma once
// The game's maths with their game data planted from the data's rules, and
// small helpers to call them and to place vectors and matrices in console
// memory.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/matrices.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"

namespace test {

// A matrix's translation, angles about x, y and z, and axis scales.
struct MatrixParts {
    std::array<float, 3> t, angles, scales;
};

class GameMathsFixture : public GameFixture {
protected:
    static constexpr game::vaddr scratch = 0x80200000;
    static constexpr game::vaddr mtx_a = 0x80200100;
    static constexpr game::vaddr mtx_b = 0x80200140;
    static constexpr game::vaddr mtx_c = 0x80200180;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
    }

    // A routine of float arguments in f12 (and f14); f0.
    float f(recomp_func_t* fn, float x) { return game::call_float(rdram, &ctx, fn, x); }
    float f(recomp_func_t* fn, float x, float y) { return game::call_float(rdram, &ctx, fn, x, y); }

    game::vaddr vec(game::vaddr at, float x, float y, float z) {
        write_f32(at, x);
        write_f32(at + 4, y);
        write_f32(at + 8, z);
        return at;
    }
    std::array<float, 3> vec(game::vaddr at) { return {read_f32(at), read_f32(at + 4), read_f32(at + 8)}; }

    void write_matrix(game::vaddr at, const std::array<float, 16>& m) {
        for (uint32_t i = 0; i < 16; i++) write_f32(at + 4 * i, m[i]);
    }
    std::array<float, 16> matrix(game::vaddr at) {
        std::array<float, 16> m;
        for (uint32_t i = 0; i < 16; i++) m[i] = read_f32(at + 4 * i);
        return m;
    }

    // mtx_from_angles into at.
    void from_angles(game::vaddr at, float ax, float ay, float az) {
        call(game::mtx_from_angles, at, game::float_bits(ax), game::float_bits(ay), game::float_bits(az));
    }
    // a × b of two matrices in memory.
    std::array<float, 16> product(game::vaddr a, game::vaddr b) {
        call(game::mtx_mul, a, b, mtx_c);
        return matrix(mtx_c);
    }
    void expect_near(const std::array<float, 16>& got, const std::array<float, 16>& want, float tolerance,
                     const char* what) {
        for (int i = 0; i < 16; i++) EXPECT_NEAR(got[i], want[i], tolerance) << what << " element " << i;
    }
    // A matrix's translation, angles and scales, as the split writes them.
    MatrixParts split(recomp_func_t* fn, game::vaddr m) {
        const game::vaddr parts = scratch + 0x800;
        call(fn, m, parts, parts + 4, parts + 8, parts + 12, parts + 16, parts + 20, parts + 24, parts + 28, parts + 32);
        return {vec(parts), vec(parts + 12), vec(parts + 24)};
    }
    // mtx_from_angles with scaled rows and a translation: what the parts
    // rebuild.
    void build(game::vaddr at, const MatrixParts& p) {
        from_angles(at, p.angles[0], p.angles[1], p.angles[2]);
        call(game::mtx_scale_rows_set_trans, at, game::float_bits(p.scales[0]), game::float_bits(p.scales[1]),
             game::float_bits(p.scales[2]), game::float_bits(p.t[0]), game::float_bits(p.t[1]), game::float_bits(p.t[2]));
    }

    // Integer and fraction halves of element i of a fixed matrix.
    std::pair<int16_t, uint16_t> halves(game::vaddr at, uint32_t i) {
        return {static_cast<int16_t>(read_u16(at + 2 * i)), read_u16(at + 32 + 2 * i)};
    }
};

// Units in the last place between two floats of one sign.
inline int64_t ulps_apart(float a, float b) {
    auto ordered = [](float v) {
        const int32_t i = std::bit_cast<int32_t>(v);
        return i < 0 ? int64_t{INT32_MIN} - i : int64_t{i};
    };
    const int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

inline constexpr std::array<float, 16> identity_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace test
