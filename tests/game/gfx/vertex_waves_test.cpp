#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/frame.h"
#include "game/gfx/vertex_waves.h"
#include "support/console_fixture.h"

namespace {

using game::vaddr;
namespace ws = game::wave_state;

constexpr vaddr dst = 0x80100000, src = 0x80110000, offsets = 0x80120000, amplitudes = 0x80121000,
                azimuths = 0x80122000, state = 0x80123000, colours = 0x80123100;

// A mesh over the game's quarter-wave table rebuilt as cos(i·pi/128).
class VertexWaves : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        enter_game_routines();
        for (uint32_t i = 0; i <= 64; i++) {
            write_f32(game::quarter_wave_table + 4 * i, static_cast<float>(std::cos(i * M_PI / 128.0)));
        }
    }

    // Vertices with source heights 1000 + i and the given phase offsets.
    void mesh(const std::vector<uint8_t>& phase_offsets, float amplitude = 100.0f) {
        for (uint32_t i = 0; i < phase_offsets.size(); i++) {
            write_u16(src + 16 * i + 2, static_cast<uint16_t>(1000 + i));
            write_u8(offsets + i, phase_offsets[i]);
            write_f32(amplitudes + 4 * i, amplitude);
        }
        write_f32(state + ws::amplitude, amplitude);
    }
    int16_t height(uint32_t i) { return static_cast<int16_t>(read_u16(dst + 16 * i + 2)); }
    uint32_t bytes12(uint32_t i) { return read_u32(dst + 16 * i + 12) >> 8; }
};

TEST_F(VertexWaves, CrestZeroAndTroughTravelWithThePhase) {
    // Byte phase p = 0x20 (phase 0x200): offsets p, p + 64, p + 128.
    mesh({0x20, 0x60, 0xA0, 0x40});
    write_u16(state + ws::phase, 0x200);
    write_u8(state + ws::speed, 0x10);
    call(game::wave_height_uniform, dst, 4u, state, offsets, src);
    EXPECT_EQ(height(0), 1100);
    EXPECT_EQ(height(1), 1001);
    EXPECT_EQ(height(2), 902);
    EXPECT_EQ(height(3), 1003 + 71) << "a = 32: round(100 cos(pi/4))";
    EXPECT_EQ(read_u16(state + ws::phase), 0x210);
}

TEST_F(VertexWaves, PhaseWrapsWithinTwelveBits) {
    mesh({0});
    write_u16(state + ws::phase, 8);
    write_u8(state + ws::speed, static_cast<uint8_t>(-16));
    call(game::wave_height_uniform, dst, 1u, state, offsets, src);
    EXPECT_EQ(read_u16(state + ws::phase), 4088);
}

TEST_F(VertexWaves, PerVertexAmplitudeOfZeroKeepsTheSourceAndStillAdvances) {
    mesh({0, 0, 0});
    write_f32(amplitudes + 4, 0.0f);
    write_f32(amplitudes + 8, -5.0f);
    write_f32(amplitudes + 0, 10.0f);
    call(game::wave_height_per_vertex, dst, 3u, state, offsets, amplitudes, src);
    EXPECT_EQ(height(0), 1010);
    EXPECT_EQ(height(1), 1001);
    EXPECT_EQ(height(2), 1002);
    // In place: the offset adds to the buffer's own heights.
    call(game::wave_height_per_vertex, src, 3u, state, offsets, amplitudes, src);
    EXPECT_EQ(static_cast<int16_t>(read_u16(src + 2)), 1010);
    call(game::wave_height_per_vertex, src, 3u, state, offsets, amplitudes, src);
    EXPECT_EQ(static_cast<int16_t>(read_u16(src + 2)), 1020);
}

TEST_F(VertexWaves, ColoursFollowTheWave) {
    mesh({0, 128, 64}, 0.0f);
    write_bytes(colours, {100, 50, 10, 20, 200, 255});
    call(game::wave_height_colour_uniform, dst, 3u, state, colours, offsets, src);
    EXPECT_EQ(bytes12(0), 0x961EC7u) << "crest: 150, 30, 455 cut to 8 bits";
    EXPECT_EQ(bytes12(1), 0x32F6C9u) << "trough: 50, -10 and -55 cut to 8 bits";
    EXPECT_EQ(bytes12(2), 0x640AC8u) << "zero crossing: the bases";
    // Per-vertex amplitudes: a vertex without one takes the bases.
    mesh({0, 0}, 5.0f);
    write_f32(amplitudes + 4, 0.0f);
    call(game::wave_height_colour_per_vertex, dst, 2u, state, colours, offsets, amplitudes, src);
    EXPECT_EQ(bytes12(0), 0x961EC7u);
    EXPECT_EQ(bytes12(1), 0x640AC8u);
    EXPECT_EQ(height(0), 1005);
    EXPECT_EQ(height(1), 1001);
    // Between the extremes: m = round(±0.3827 x 1024) = ±392, and the shift
    // takes a negative product down: red 100 + 13 and 100 - 14 (a division
    // would give 87, a truncated m 112 and 87), green 60 + 2 and 60 - 3,
    // blue 30 + 76 and 30 - 77 cut to 8 bits.
    mesh({48, 80}, 5.0f);
    write_bytes(colours, {100, 34, 60, 7, 30, 200});
    call(game::wave_height_colour_uniform, dst, 2u, state, colours, offsets, src);
    EXPECT_EQ(bytes12(0), 0x713E6Au);
    EXPECT_EQ(bytes12(1), 0x5639D1u);
}

TEST_F(VertexWaves, NormalsTiltWithTheSlope) {
    mesh({0, 0, 64, 64, 24}, 10.0f);
    write_f32(amplitudes + 4, 0.0f);
    write_bytes(azimuths, {0, 0, 0, 64, 20});
    call(game::wave_height_normals, dst, 5u, state, azimuths, offsets, amplitudes, src);
    EXPECT_EQ(bytes12(0), 0x007F00u) << "a crest has no tilt";
    EXPECT_EQ(bytes12(1), 0x007F00u) << "no amplitude: straight up";
    // a = 64: the steepest slope, a quarter turn of tilt: ny 0, h 127.
    EXPECT_EQ(bytes12(2), 0x00007Fu) << "azimuth 0: all in z";
    EXPECT_EQ(bytes12(3), 0x7F0000u) << "azimuth 64: all in x";
    // a = 24: the tilt rounds 64 x 0.5556 = 35.56 to 36 (35 would give ny 83),
    // ny = round(127 w(36)), h = 127 w(228); nx = h sb, nz = h cb of azimuth 20.
    EXPECT_EQ(bytes12(4), 0x2E5157u);
    EXPECT_EQ(height(4), 1004 + 8);
}

// The normal routine's six values a vertex come from the lookup entry at its
// address (a mod's, when one replaces it): the wave, its quarter turn back,
// the tilt's two and the azimuth's two. A flat vertex looks nothing up.
std::vector<uint32_t> looked_up;
void counting_lookup(uint8_t* rdram, recomp_context* ctx) {
    looked_up.push_back(U32(ctx->r12) & 0xFF);
    game::wave_lookup(rdram, ctx);
}

TEST_F(VertexWaves, NormalsTakeSixLookupsAVertexThroughTheEntry) {
    looked_up.clear();
    enter(game::fn::wave_lookup.address, counting_lookup);
    mesh({0, 64}, 10.0f);
    write_f32(amplitudes, 0.0f);
    write_bytes(azimuths, {0, 32});
    call(game::wave_height_normals, dst, 2u, state, azimuths, offsets, amplitudes, src);
    EXPECT_EQ(looked_up, (std::vector<uint32_t>{64, 0, 64, 0, 32, 224})) << "the second vertex only";
    EXPECT_EQ(bytes12(1), 0x5A005Au) << "tilted all the way, half in x and half in z";
}

TEST_F(VertexWaves, PublicEntryEqualsItsLoopEntry) {
    struct Entry {
        recomp_func_t* pub;
        recomp_func_t* inner;
        bool colour;
    };
    const Entry entries[] = {
        {game::wave_height_colour_per_vertex, game::wave_height_colour_per_vertex_apply, true},
        {game::wave_height_normals, game::wave_height_normals_step3, false},
    };
    for (const Entry& e : entries) {
        mesh({3, 90, 200, 17}, 33.0f);
        write_bytes(colours, {100, 50, 10, 20, 200, 255});
        write_bytes(azimuths, {0, 40, 80, 120});
        const vaddr params = e.colour ? colours : azimuths;
        write_u16(state + ws::phase, 0x345);
        write_u8(state + ws::speed, 7);
        call(e.pub, dst, 4u, state, params, offsets, amplitudes, src);
        std::vector<uint32_t> expected;
        for (vaddr a = dst; a < dst + 64; a += 4) expected.push_back(read_u32(a));
        for (vaddr a = dst; a < dst + 64; a += 4) write_u32(a, 0);
        write_u16(state + ws::phase, 0x345);
        // The loop's registers after the public entry's set-up.
        ctx.r4 = (gpr)(int32_t)dst;
        ctx.r5 = 4;
        ctx.r6 = (gpr)(int32_t)state;
        ctx.r7 = (gpr)(int32_t)params;
        ctx.r8 = (gpr)(int32_t)offsets;
        ctx.r9 = (gpr)(int32_t)amplitudes;
        ctx.r10 = (gpr)(int32_t)src;
        ctx.r11 = 0x34;
        ctx.r22 = (gpr)(int32_t)game::quarter_wave_table;
        e.inner(rdram, &ctx);
        for (uint32_t w = 0; w < 16; w++) EXPECT_EQ(read_u32(dst + 4 * w), expected[w]) << w;
        EXPECT_EQ(read_u16(state + ws::phase), 0x34C);
        EXPECT_EQ(U32(ctx.r4), dst + 64) << "the cursors end past the last vertex";
        EXPECT_EQ(U32(ctx.r8), offsets + 4);
    }
}

TEST_F(VertexWaves, EntryContracts) {
    // The public entries keep every register a callee keeps; the lookup
    // answers in f8 with t4 masked.
    mesh({0});
    ctx.r16 = 0x1111;
    ctx.r22 = 0x2222;
    ctx.r23 = 0x3333;
    ctx.r29 = (gpr)(int32_t)0x807FFF00;
    ctx.f20.u32l = 0x44;
    call(game::wave_height_normals, dst, 1u, state, azimuths, offsets, amplitudes, src);
    EXPECT_EQ(ctx.r16, 0x1111);
    EXPECT_EQ(ctx.r22, 0x2222);
    EXPECT_EQ(ctx.r23, 0x3333);
    EXPECT_EQ(U32(ctx.r29), 0x807FFF00u);
    EXPECT_EQ(ctx.f20.u32l, 0x44u);

    struct Row {
        uint32_t t4;
        float w;
    };
    ctx.r22 = (gpr)(int32_t)game::quarter_wave_table;
    for (const Row& r : {Row{0x100, 1.0f}, Row{64, 0.0f}, Row{0x380, -1.0f}, Row{192 + 0xF00, 0.0f}, Row{255, 0.0f}}) {
        ctx.r12 = r.t4;
        game::wave_lookup(rdram, &ctx);
        EXPECT_EQ(U32(ctx.r12), r.t4 & 0xFF);
        if (r.t4 == 255) {
            EXPECT_FLOAT_EQ(ctx.f8.fl, static_cast<float>(std::cos(M_PI / 128.0)));
        } else {
            EXPECT_NEAR(ctx.f8.fl, r.w, 1e-7);
        }
        EXPECT_EQ(ctx.r22, (gpr)(int32_t)game::quarter_wave_table);
    }
}

TEST_F(VertexWaves, ByteFillWritesCountBytes) {
    write_u32(dst, 0);
    write_u32(dst + 4, 0);
    call(game::byte_fill, dst + 1, 0x1A5u, 3u);
    EXPECT_EQ(read_u32(dst), 0x00A5A5A5u);
    EXPECT_EQ(read_u32(dst + 4), 0u);
}

} // namespace
