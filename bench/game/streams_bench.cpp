// One frame of the player's spray stream at its 49 points and of the held
// item's falling stream with a full ring, through the game's own routines:
// both lit-object updates (the stream's integration, emission, ray casts,
// scroll and fade; the pour's fall, floor effects and emission) and both
// ribbons drawn for four views. The sound, ray and effect-creating services
// are stand-ins, and so is the texture load; the lives are topped up between frames, untimed, so both
// streams stay at their caps. Reports the bytes of display list per frame.
#include <benchmark/benchmark.h>

#include "game/behaviours/block2/falling_stream.h"
#include "game/behaviours/block2/spray_stream.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/player/player_state.h"
#include "game/screen_globals.h"
#include "game/audio/listeners.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/attacks.h"
#include "game/debris_effects/debris.h"
#include "game/effects/decals.h"
#include "game/hud/floor_contact.h"
#include "game/lights/lights.h"
#include "game/modes/sprite_objects.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_heap.h"
#include "support/game_maths.h"

namespace streams_bench {

using game::vaddr;
namespace lo = game::lit_object;
namespace ld = game::lit_object_data;

constexpr uint32_t views = 4;
// The two display lists start here, 0x10000 bytes apart.
constexpr vaddr player = 0x800CC2D0, state = 0x80500000, eyes = 0x80501000, lists = 0x80600000;

void answer_one(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }
void answer_zero(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
void same_list(uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4; }
// Answers with the address of the view's eye position, 12 bytes per vector: view 2 gives eyes +
// 24. The mask keeps any number within the four planted eyes.
void eye_of_view(uint8_t*, recomp_context* ctx) { ctx->r2 = game::reg_of(eyes + 12 * (U32(ctx->r4) & 3)); }

// Holds the two objects under test. The constructor creates them and runs them in; frame() is the
// timed part and top_up() the untimed upkeep between frames.
class Streams : public bench::GameConsole {
public:
    Streams() {
        register_game_routines();
        stand_ins(game::fn::music_crossfade, game::fn::sound_update_position, game::fn::sound_stop, game::fn::sound_play,
                  game::fn::ray_cast_world_chars, game::fn::floor_contact_from_ray_hit);
        // These creators give a nonzero answer without making anything, so a caller sees a result
        // while no new objects enter the scene.
        for (vaddr a : {game::fn::sound_play_3d.address, game::fn::debris_chunk_spawn.address, game::fn::object_create_from_template56.address, game::fn::decal_create_flat.address}) {
            recomp::overlays::add_loaded_function(a, answer_one);
        }
        // The light allocators answer 0, so neither stream is given a light and no light work is
        // timed.
        for (vaddr a : {game::fn::light_array_alloc.address, game::fn::light_state_alloc.address}) {
            recomp::overlays::add_loaded_function(a, answer_zero);
        }
        recomp::overlays::add_loaded_function(game::fn::camera_eye_position.address, eye_of_view);
        // The texture loads need the game's sprite tables; the rest of the render state is real.
        recomp::overlays::add_loaded_function(game::fn::rs_set_texture.address, same_list);
        // The heap and the maths tables come before any object is created.
        test::init_game_heap(rdram, &ctx, 0x280000);
        test::plant_game_maths(rdram);
        game::write_u8(rdram, game::object_data::object_cursor_count, 0xFF);
        game::write_u32(rdram, 0x800BE9E4, 1);
        game::write_f32(rdram, 0x800BE9A4, 1.0f);
        // The update slots, constants and owner's record have to be in memory before
        // stream_create, which is handed the player, and before the first update.
        tables();
        data();
        owner();
        game::call(rdram, &ctx, game::stream_create, player);
        // The return value of stream_create is not used; the new object is looked up by its kind
        // in the class list instead.
        stream = listed(game::spray_stream::kind);
        pour = U32(game::call(rdram, &ctx, game::func_150DBD70, 0u));
        // The pour's own values live in a tail block reached through a pointer in the object. They
        // are set after creation, so they replace whatever the creating routine put there.
        const vaddr tail = game::load(rdram, pour, lo::tail);
        game::store(rdram, tail, game::fall_tail::floor, -400.0f);
        game::store(rdram, tail, game::fall_tail::debris_rate, 0.5f);
        game::store(rdram, tail, game::fall_tail::floor_puff_rate, 0.5f);
        game::store(rdram, tail, game::fall_tail::rate, 2.0f);
        // Sixty untimed frames let both streams grow before measuring starts. Topping up after
        // each update keeps the pour from running out on the way.
        for (int f = 0; f < 60; f++) {
            updates();
            top_up();
        }
    }

    void frame() {
        // Flipping the parity first means the updates and the draws of a frame see the same value,
        // and the first measured frame uses parity 1.
        parity ^= 1;
        game::write_u8(rdram, game::frame_parity, static_cast<uint8_t>(parity));
        updates();
        // Frames alternate between the two lists, at lists and lists + 0x10000, so a frame's
        // commands do not overwrite those of the frame before.
        vaddr dl = lists + 0x10000 * parity;
        const vaddr start = dl;
        // Each draw returns the end of what it wrote and the next one continues there. The order
        // must stay a chain, or a ribbon would overwrite an earlier one and list_bytes would come
        // out wrong.
        for (uint32_t v = 0; v < views; v++) {
            dl = U32(game::call(rdram, &ctx, game::stream_draw, stream, dl, v));
            dl = U32(game::call(rdram, &ctx, game::fall_stream_ribbon_draw, pour, dl, v));
        }
        list_bytes = dl - start;
    }

    // The stream never stops while its owner sprays; the pour is kept pouring.
    void top_up() {
        game::store(rdram, pour, lo::timer, int16_t{100});
        game::store(rdram, pour, lo::second, uint8_t{4});
        // The tail's address is loaded from the object each time, not kept from the constructor.
        game::store(rdram, game::load(rdram, pour, lo::tail), game::fall_tail::emit_ticks, int16_t{100});
    }

    // Reads the count as a signed byte, so 0xFF comes back as -1 and not as 255.
    int live(vaddr o) const { return static_cast<int8_t>(game::read_u8(rdram, o + 0x2C)); }

    vaddr stream = 0, pour = 0;
    uint32_t list_bytes = 0;

private:
    // Shared by the run-in and the timed frame, so both step the objects in the same order, the
    // stream first.
    void updates() {
        game::call(rdram, &ctx, game::lit_object_update, stream);
        game::call(rdram, &ctx, game::lit_object_update, pour);
    }
    // Walks the class list from its head and returns the first object of the wanted kind, or 0
    // when the list ends without one.
    vaddr listed(int32_t kind) const {
        for (vaddr o = game::read_u32(rdram, game::object_list_head(1, lo::object_class)); o != 0;
             o = game::read_u32(rdram, o + game::listed_object::next)) {
            if (game::load(rdram, o, lo::kind) == kind) return o;
        }
        return 0;
    }
    void tables() {
        // Each table holds one routine address per word, so 4 * 14 is entry 14. The stream has an
        // entry in all three tables and the pour in the first two; these are what
        // lit_object_update needs to reach their routines.
        const std::pair<vaddr, vaddr> entries[] = {
            {ld::update_a + 4 * 14, game::fn::stream_integrate_update.address}, {ld::update_b + 4 * 1, game::fn::stream_emit_update.address}, {ld::update_c + 4 * 5, game::fn::stream_collide_update.address},
            {ld::update_a + 4 * 4, game::fn::fall_stream_drop_update.address},  {ld::update_b + 4 * 4, game::fn::fall_stream_emit_update.address}};
        for (const auto& [slot, routine] : entries) game::write_u32(rdram, slot, routine);
    }
    void data() {
        namespace sd = game::spray_stream_data;
        // Both wrap limits, scroll_top and coordinate_top, are 16,384. The length limit of 100,000
        // is far out of proportion to the speeds, which stay at 2 or below.
        const std::pair<vaddr, float> floats[] = {
            {sd::aim_pitch, 1.2f},       {sd::initial_speed, 1.0f},     {sd::speed_max, 2.0f},
            {sd::speed_min, 0.5f},       {sd::emission_rate, 30.0f},    {sd::max_length, 100000.0f},
            {sd::fall_speed_rate, -0.5f}, {sd::scroll_rate, 40.0f},     {sd::scroll_top, 16384.0f},
            {sd::coordinate_scale, 2.0f}, {sd::coordinate_top, 16384.0f}, {sd::fade_share, 0.6f}};
        for (const auto& [a, v] : floats) game::write_f32(rdram, a, v);
        game::write_u16(rdram, game::falling_stream_data::texture_sets + 12 * 24 + 6, 4);
        for (uint32_t v = 0; v < views; v++) {
            // Every view gets its own eye, at x -500, -200, 100 and 400, and its own yaw values,
            // so the four ribbons are not worked out from the same input.
            game::write_vec3(rdram, eyes + 12 * v, {-500.0f + 300.0f * v, 200.0f, -800.0f});
            game::write_f32(rdram, game::falling_stream_data::view_yaw_sin + 4 * v, 0.25f * v);
            game::write_f32(rdram, game::falling_stream_data::view_yaw_cos + 4 * v, 1.0f - 0.2f * v);
        }
    }
    // Sets up the spraying character: its record points to a separate player state block, where
    // the action kind is stored. Both must be in place before stream_create is called with this
    // player.
    void owner() {
        namespace cr = game::character_record;
        game::store(rdram, player, cr::class_word, 1u);
        game::store(rdram, player, cr::id, uint8_t{1});
        game::store(rdram, player, cr::life, uint8_t{6});
        game::store(rdram, player, cr::player_state, state);
        game::store(rdram, state, game::player_state::action_kind, uint8_t{3});
    }

    uint32_t parity = 0;
};

void BM_Streams(benchmark::State& state) {
    Streams scene;
    for (auto _ : state) {
        scene.frame();
        // Only the top-up falls between pause and resume, so the updates and all the draws are
        // timed.
        state.PauseTiming();
        scene.top_up();
        state.ResumeTiming();
    }
    // The counters are read after the loop and describe the last frame. The first two show whether
    // the streams were still at their full size when the timing ended.
    state.counters["stream_points"] = scene.live(scene.stream);
    state.counters["pour_parts"] = scene.live(scene.pour);
    state.counters["bytes"] = scene.list_bytes;
}
BENCHMARK(BM_Streams)->Unit(benchmark::kMicrosecond);

} // namespace streams_bench
