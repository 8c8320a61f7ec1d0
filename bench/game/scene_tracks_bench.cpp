// One frame of a running scene's tracks: 30 tracks of 15 channels x 64 keys
// and 64 path keys each, the clock moving one path segment per frame (so every
// track rebuilds its segment cache), then both event walks. The reference
// reads every channel key once, as the evaluation's linear scans must at
// least. Goal: under 100 us a frame, flat over scene time.
#include <benchmark/benchmark.h>

#include "game/framework/asset_tree.h"
#include "game/menus/screen_fades.h"
#include "game/modes/scene_player.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_heap.h"
#include "support/scene_assets.h"

namespace scene_tracks_bench {

using game::vaddr;
using namespace game::scene_data;
namespace fn = game::fn;

constexpr vaddr asset_at = 0x80600000;
constexpr uint32_t tracks = 30, channels = 15, keys = 64;
constexpr int16_t key_step = 10;
// Sixty-four keys span 63 steps, so the last key falls at 10 * 63 = 630.
constexpr int32_t scene_length = key_step * (keys - 1);
// Filled by the SceneWorld constructor and read by hands_out_asset, which has no other way to
// receive it because the stubs are plain functions without captures.
vaddr asset_table = 0;

void nothing(uint8_t*, recomp_context*) {}
// A stub answers through r2, the MIPS return register, so the caller sees zero here.
void declines(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
void hands_out_asset(uint8_t*, recomp_context* ctx) { ctx->r2 = asset_table; }

// Builds a complete playable scene in emulated memory, with stubs standing in for chosen routines,
// and then starts it. Each instance plants its own asset, so the two benchmarks do not share a
// clock.
class SceneWorld : public bench::GameConsole {
public:
    SceneWorld() {
        register_game_routines();
        for (vaddr a : {fn::scene_origin_setup.address, fn::scene_char_list_clear.address,
                        fn::scene_dbobj_list_clear.address, fn::scene_chars_claim_all.address,
                        fn::scene_dbobjs_hold_all.address, fn::scene_chars_place_all.address,
                        fn::scene_dialogue_records_clear.address, fn::fade_start.address}) {
            recomp::overlays::add_loaded_function(a, nothing);
        }
        for (vaddr a : {fn::func_1502460C.address, fn::func_150265CC.address, fn::scene_event_actions_media.address}) {
            recomp::overlays::add_loaded_function(a, declines);
        }
        recomp::overlays::add_loaded_function(fn::asset_download.address, hands_out_asset);
        test::init_game_heap(rdram, &ctx, 2u << 20);
        for (vaddr a : {eval_step, position_scale, facing_scale, measure_start, measure_step, table_step}) game::write_f32(rdram, a, 0.01f);
        game::write_f32(rdram, angle_scale, 57.29578f);
        game::write_u32(rdram, current_room, 4);

        test::SceneAsset scene;
        for (uint32_t j = 0; j < tracks; ++j) {
            test::SceneTrack t;
            t.kind = 4;
            for (uint32_t k = 0; k < keys; ++k) {
                // The third value changes sign on every key, so the path zigzags instead of
                // running straight; the largest magnitude is 40 * 63 + 29 = 2549, well inside
                // int16_t.
                const auto a = static_cast<int16_t>(40 * k + j);
                t.path.push_back({a, static_cast<int16_t>(k % 7), static_cast<int16_t>(k % 2 == 0 ? a : -a), static_cast<uint16_t>(k % 3 == 0)});
            }
            for (uint32_t k = 0; k < keys; ++k) {
                // Channels are the inner loop, so keys enter the list in time order with the 15
                // channels interleaved, 960 entries a track.
                for (uint8_t c = 0; c < channels; ++c) {
                    // Channel 10 climbs evenly from 0 to 100, about 1.59 a key, while the others
                    // repeat within 0 to 49. The float cast comes before the division, which would
                    // otherwise truncate to zero for all but the last key.
                    const float value = c == 10 ? 100.0f * static_cast<float>(k) / (keys - 1) : static_cast<float>((k * 7 + c) % 50);
                    t.channels.push_back({c, static_cast<int16_t>(key_step * k), value, static_cast<uint8_t>(c == 10 ? 1 : k % 2)});
                }
            }
            test::SceneEventList events;
            // The end lies at 730, past the highest clock value frame() sets, 620, so the clock
            // wraps before reaching it.
            events.scene_end = static_cast<int16_t>(scene_length + 100);
            for (uint32_t r = 0; r < keys; ++r) events.records.push_back({static_cast<int8_t>(r % 4 == 0 ? 17 : 1), static_cast<uint8_t>(key_step)});
            t.events = events;
            scene.tracks.push_back(t);
        }
        // Must precede scene_start, since the download stub can hand out only what asset_table
        // holds by then.
        asset_table = test::write_scene_asset(rdram, asset_at, scene);
        game::call(rdram, &ctx, game::scene_start, 4u, 0u, 0u, 0u, 0u);
    }

    // The scene's frame: the clock one segment on (from the start again at
    // the end), the path-marker events, the tracks, the other events.
    void frame() {
        const int32_t now = game::read_s32(rdram, scene_clock);
        // From 610 the clock goes to 620; from 620 the sum reaches 630 and it restarts at 0,
        // giving 63 distinct frames a cycle.
        const int32_t next = now + key_step >= scene_length ? 0 : now + key_step;
        // The previous clock stays below the new one even on the wrap, where -1 goes with 0.
        write_s32(rdram, last_clock, next == 0 ? -1 : now);
        write_s32(rdram, scene_clock, next);
        game::call(rdram, &ctx, game::scene_events_walk, 1u, 0u);
        game::call(rdram, &ctx, game::scene_tracks_evaluate, 0u);
        game::call(rdram, &ctx, game::scene_events_walk, 0u, 0u);
    }
};

void BM_SceneTracks(benchmark::State& state) {
    SceneWorld w;
    // Setup stays outside the timed loop, and the scene carries on from one iteration to the next.
    for (auto _ : state) w.frame();
}
BENCHMARK(BM_SceneTracks)->Unit(benchmark::kMicrosecond);

void BM_SceneTracksReference(benchmark::State& state) {
    SceneWorld w;
    for (auto _ : state) {
        float sum = 0.0f;
        for (uint32_t j = 0; j < tracks; ++j) {
            // The pointer is fetched from the started scene's own track words, so this relies on
            // the constructor having run scene_start.
            const vaddr list = game::read_u32(w.rdram, track_word(channel_keys, 0, j));
            // One float from each 8-byte key makes 960 reads a track and 28,800 an iteration.
            for (uint32_t n = 0; n < channels * keys; ++n) sum += game::read_f32(w.rdram, list + 8 * n);
        }
        // Without a visible use of the sum the compiler could drop the reads.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SceneTracksReference)->Unit(benchmark::kMicrosecond);

} // namespace scene_tracks_bench
