// Posing a frame's characters: 26 of them with 30 joints each, every
// channel keyed (10-bit angles, 8-bit X scales), without and with a blend
// from a previous animation. Reported per frame; the goal is 0.5 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "game/gfx/anim_keys.h"
#include "game/gfx/skeletal_pose.h"
#include "game_console.h"

namespace skeletal_pose_bench {

namespace as = game::anim_state;
namespace ab = game::anim_block;

constexpr uint32_t characters = 26, joint_count = 30;
constexpr game::vaddr states = 0x80100000, joints = 0x80180000, keys = 0x80190000, matrices = 0x801A0000,
                      cursor = 0x801F0000, root = 0x801F0100, list = 0x801F0200;
// The joint channels of one key take 30 * (3 * 10 + 8) = 1,140 bits, about 143 bytes, which fits
// in key_bytes with room to spare.
constexpr uint32_t state_bytes = 992, key_bytes = 200;

class Console : public bench::GameConsole {
public:
    explicit Console(bool blend) {
        register_game_routines();
        // Makes the range writable before any of the plants below, since a write to a protected
        // page would fault on the host.
        platform::protect_memory(rdram + 0x80000000u + 0x150A9000u, 0x2000, platform::Protection::read_write);
        // The table has 513 entries because both ends of the quarter turn are included: entry 0 is
        // 0, entry 256 is sin(pi/4) = 0.7071 and entry 512 is 1.
        for (uint32_t i = 0; i <= 512; i++) w32(game::sine_quarter_table + 4 * i, static_cast<float>(std::sin(i * M_PI / 1024.0)));
        // Indices 0, 5, 10 and 15 are the diagonal, which makes the root an identity matrix.
        for (uint32_t i = 0; i < 16; i++) w32(root + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        // The list holds nothing but its end mark, so no joint adjustments are part of the
        // measured time.
        game::write_u16(rdram, list, game::pose_adjust_end);
        for (uint32_t j = 0; j < joint_count; j++) {
            const game::vaddr r = joints + 16 * j;
            game::write_u8(rdram, r, static_cast<uint8_t>(j / 2));
            game::write_u8(rdram, r + 1, static_cast<uint8_t>(j));
            game::write_u8(rdram, r + 2, static_cast<uint8_t>(j));
            w32(r + 4, 1.0f), w32(r + 8, 2.0f), w32(r + 12, 3.0f);
        }
        // Fills two keys' worth of bytes, so that a read one key_distance further on still meets
        // planted data. The pattern is fixed and wraps at 256: byte 7 is 7 * 37 + 11 = 270, stored
        // as 14.
        for (uint32_t i = 0; i < 2 * key_bytes; i++) game::write_u8(rdram, keys + i, static_cast<uint8_t>(i * 37 + 11));
        for (uint32_t c = 0; c < characters; c++) {
            const game::vaddr s = states + state_bytes * c;
            animation(s + as::block);
            animation(s + as::previous_block);
            for (uint32_t k = 0; k < 2; k++) {
                // The half in the time puts each character between two whole frames, so
                // interpolation cannot fall away. Times run from 3.5 to 28.5, inside the 60
                // frames.
                w32(s + as::time + 4 * k, 3.5f + static_cast<float>(c));
                w32(s + as::frame_count + 4 * k, 60.0f);
                game::write_u32(rdram, s + as::key_address + 4 * k, keys);
                game::write_u8(rdram, s + as::key_distance + k, key_bytes);
            }
            // The previous animation is filled in either way; only this weight separates the two
            // runs.
            game::write_u16(rdram, s + as::blend_weight, blend ? 300 : 0);
        }
    }

    // The cursor is passed by address, so it is set back to the start of matrices before the first
    // character, and each frame begins its output at the same place.
    void frame() {
        game::write_u32(rdram, cursor, matrices);
        for (uint32_t c = 0; c < characters; c++) {
            game::call(rdram, &ctx, game::skel_pose_matrices, cursor, root, states + state_bytes * c, joints, joint_count,
                       list, 0u, 0u);
        }
    }

private:
    void w32(game::vaddr a, float v) { game::write_f32(rdram, a, v); }
    void animation(game::vaddr block) {
        game::write_u8(rdram, block + ab::channel_count, joint_count + 1);
        game::write_u8(rdram, block + ab::spacing, 3);
        game::write_u8(rdram, block + ab::root_widths, 0x88);
        game::vaddr d = block + ab::cycle_motion;
        // Writes three channels per joint. The first takes two halfwords, the angle and then its
        // scale, and the others take one, so a joint uses 8 bytes and all 30 use 240.
        for (uint32_t i = 0; i < 3 * joint_count; i++) {
            game::write_u16(rdram, d, i % 3 == 0 ? 0x001A : 0x000A);  // X angles carry a scale
            d += 2;
            if (i % 3 == 0) game::write_u16(rdram, d, 0x3008), d += 2;
        }
    }
};

void BM_SkeletalPose(benchmark::State& state) {
    Console c(state.range(0) != 0);
    for (auto _ : state) c.frame();
    benchmark::DoNotOptimize(game::read_u32(c.rdram, matrices));
}
BENCHMARK(BM_SkeletalPose)->Arg(0)->Arg(1)->ArgName("blend")->Unit(benchmark::kMicrosecond);

} // namespace skeletal_pose_bench
