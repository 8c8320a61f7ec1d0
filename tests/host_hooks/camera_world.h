#pragma once
// Stand-ins for the game's character collision probe and floor query as the
// free camera calls them: a floor plane (level, or rising along x) and one
// wall, the block beyond x = wall_x between wall_z0 and wall_z1. The probe
// stops the body record's point where its segment meets the wall's face,
// pushes it back out of the block, and keeps it above the floor, as the
// game's probe moves it; the floor query writes the plane's
// height, or nothing where there is no floor. Both leave every register,
// the probe's sixteen scratch words, the set enables and the camera's probe
// radius clobbered, so a caller that did not restore them shows.
#include <cstdint>
#include <limits>
#include <vector>

#include "game/collision/probe.h"
#include "game/gfx/matrix.h"
#include "game/hud/collision_probe.h"
#include "game/kit.h"
#include "support/neighbours.h"

namespace test {

class CameraWorld {
public:
    static constexpr uint32_t scratch_words = 0x800CBDC0;
    static constexpr uint32_t set_enables = 0x80089120;
    static constexpr uint32_t probe_radius = 0x95C;
    static constexpr float none = std::numeric_limits<float>::infinity();

    struct Probe {
        game::Vec3 start, end;
        float radius;
    };
    // What the game's routines were handed, for the tests that look.
    struct Seen {
        uint32_t sp = 0, record = 0, a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        uint32_t enables = 0, option_half = 0, option_byte = 0;
        uint32_t stack[16]{};
    };

    bool floor = true;
    float floor_y = 0.0f;
    float floor_rise_per_x = 0.0f;
    float wall_x = none, wall_z0 = -none, wall_z1 = none;

    std::vector<Probe> probes;
    int floor_queries = 0;
    Seen probe_seen, floor_seen;

    float floor_at(float x) const { return floor_y + floor_rise_per_x * x; }

    void install(Neighbours& neighbours) {
        neighbours.fake(game::fn::char_col_probe_sets, [this](uint8_t* rdram, recomp_context* ctx) { run_probe(rdram, ctx); });
        neighbours.fake(game::fn::col_find_floor, [this](uint8_t* rdram, recomp_context* ctx) { run_floor(rdram, ctx); });
    }

private:
    static uint32_t word(gpr r) { return static_cast<uint32_t>(r); }

    static Seen seen(uint8_t* rdram, const recomp_context* ctx) {
        Seen s;
        s.sp = word(ctx->r29);
        s.a0 = word(ctx->r4);
        s.a1 = word(ctx->r5);
        s.a2 = word(ctx->r6);
        s.a3 = word(ctx->r7);
        s.enables = game::read_u32(rdram, set_enables);
        s.option_half = game::read_u16(rdram, scratch_words + 0x12);
        s.option_byte = game::read_u8(rdram, scratch_words + 0x14);
        for (uint32_t i = 0; i < 16; i++) s.stack[i] = game::read_u32(rdram, s.sp + 16 + 4 * i);
        return s;
    }

    static void clobber(uint8_t* rdram, recomp_context* ctx) {
        gpr* gprs = &ctx->r0;
        for (int i = 1; i < 32; i++) gprs[i] = 0x0BADC0DE00000000ull + i;
        fpr* fprs = &ctx->f0;
        for (int i = 0; i < 32; i++) fprs[i].u64 = 0x7FF8DEAD00000000ull + i;
        ctx->hi = ctx->lo = 0xBAD;
        for (uint32_t i = 0; i < 16; i++) game::write_u32(rdram, scratch_words + 4 * i, 0xC1C1C1C1);
        game::write_u32(rdram, set_enables, 0);
    }

    // Where a segment that ends beyond x = wall_x stops: where it crosses
    // the wall's face, or pushed back out when it starts beyond it.
    game::Vec3 out_of_wall(const game::Vec3& start, game::Vec3 end) const {
        auto in_wall = [&](float z) { return z >= wall_z0 && z <= wall_z1; };
        if (start.x > wall_x) {
            if (in_wall(start.z) || in_wall(end.z)) end.x = wall_x;
            return end;
        }
        const float t = (wall_x - start.x) / (end.x - start.x);
        const game::Vec3 face{wall_x, start.y + t * (end.y - start.y), start.z + t * (end.z - start.z)};
        return in_wall(face.z) ? face : end;
    }

    void run_probe(uint8_t* rdram, recomp_context* ctx) {
        probe_seen = seen(rdram, ctx);
        const uint32_t record = word(ctx->r7);
        probe_seen.record = record;
        const uint32_t camera = game::read_u32(rdram, record + 792);
        const game::Vec3 start{ctx->f12.fl, ctx->f14.fl, __builtin_bit_cast(float, word(ctx->r6))};
        game::Vec3 end = game::read_vec3(rdram, record + 20);
        probes.push_back({start, end, game::read_f32(rdram, camera + probe_radius)});
        if (end.x > wall_x) end = out_of_wall(start, end);
        if (floor && end.y < floor_at(end.x)) end.y = floor_at(end.x);
        game::write_vec3(rdram, record + 20, end);
        game::write_u32(rdram, camera + probe_radius, 0xDEADBEEF);
        clobber(rdram, ctx);
    }

    void run_floor(uint8_t* rdram, recomp_context* ctx) {
        floor_seen = seen(rdram, ctx);
        floor_queries++;
        const uint32_t result = word(ctx->r6);
        const float x = game::read_f32(rdram, floor_seen.sp + 24), y = game::read_f32(rdram, floor_seen.sp + 28);
        if (floor && floor_at(x) <= y) game::write_f32(rdram, result, floor_at(x));
        clobber(rdram, ctx);
    }
};

} // namespace test
