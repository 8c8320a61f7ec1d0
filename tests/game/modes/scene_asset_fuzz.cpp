// Scene assets as mods may give them: an asset image (its table of address
// and size pairs first, addresses relative to the image, as the loader
// relocates them) is placed in console memory and started; a scene that
// starts plays a few frames, its tracks evaluated and its events walked, the
// action dispatchers declining every record. Whether it was refused or
// played, freeing the scene must give the heap back whole, and a started
// scene never holds more tracks than a slot's arrays. Built as a libFuzzer
// target under clang, and otherwise as a plain driver with seeded mutations:
//   game_modes_fuzz [--runs N] [--seed S] [--write-seeds DIR]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/audio/music_tracks.h"
#include "game/audio/speech.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/idle_actions.h"
#include "game/characters/talk.h"
#include "game/characters/texture_animation.h"
#include "game/characters/visibility.h"
#include "game/collision/probe.h"
#include "game/dialogue/speech.h"
#include "game/framework/anim_surfaces.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/view_setup.h"
#include "game/kernel/heap.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/modes/object_messages.h"
#include "game/modes/scene_player.h"
#include "game/player/frame_pass.h"
#include "game/sections.h"
#include "platform/memory.h"
#include "recomp/overlays.h"
#include "support/game_heap.h"
#include "support/game_neighbours.h"
#include "support/mutator.h"
#include "support/scene_assets.h"
#include "scene_neighbours.h"

namespace {

using game::vaddr;
using Bytes = std::vector<uint8_t>;
namespace sd = game::scene_data;

constexpr uint64_t window_size = 1ULL << 32;
constexpr uint32_t ram_size = 8u << 20;
constexpr vaddr stack_top = 0x807FFF00;
constexpr vaddr scratch = 0x80600000;  // where the seeds are built
constexpr uint32_t image_room = 0x10000;
constexpr uint32_t heap_bytes = 0x180000;
constexpr int32_t room = 5;
constexpr int frames = 6;
constexpr int32_t frame_ticks = 13;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "scene asset fuzz: %s\n", what);
    std::abort();
}

uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
void put_be32(uint8_t* p, uint32_t v) {
    for (int n = 0; n < 4; ++n) p[n] = static_cast<uint8_t>(v >> (24 - 8 * n));
}

struct Console {
    uint8_t* rdram = nullptr;
    recomp_context ctx{};
    test::Neighbours neighbours;
    uint32_t heap_free = 0;
    vaddr table = 0;

    Console() {
        rdram = static_cast<uint8_t*>(platform::reserve_memory(window_size));
        if (rdram == nullptr || !platform::protect_memory(rdram, ram_size, platform::Protection::read_write)) fail("cannot reserve console memory");
        ctx.f_odd = &ctx.f0.u32h;
        ctx.r29 = game::reg_of(stack_top);
        recomp::overlays::clear_registry();
        for (const game::FunctionTable& t : game::game_function_tables()) {
            for (const game::GameFunction& f : t) recomp::overlays::add_loaded_function(f.vram, f.func);
        }
        test::start_game_heap(rdram, &ctx, neighbours, heap_bytes);
        // The scene player's neighbours in other subsystems; the dispatchers decline.
        test::fake_scene_player_neighbours(neighbours);
        neighbours.fake(game::fn::asset_download, [this](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(table); });
        test::plant_scene_constants(rdram);
        game::write_u32(rdram, sd::camera_records, 0x80300000);
        sd::write_s32(rdram, sd::current_room, room);
        heap_free = test::game_heap_largest_free(rdram);
    }

    // The image in a level block of the game heap with its table's addresses
    // made absolute, as the loader hands it out (freeing the scene frees it).
    void place(const uint8_t* data, size_t size) {
        table = game::heap::alloc(rdram, &ctx, {static_cast<uint32_t>(size), game::heap::Owner::level});
        Bytes image(data, data + size);
        for (size_t p = 0; p + 8 <= image.size(); p += 8) {
            put_be32(&image[p], be32(&image[p]) + table);
            if ((be32(&image[p + 4]) & 0x80000000u) != 0) break;
        }
        game::write_bytes(rdram, table, image.data(), image.size());
    }

    void play() {
        ctx.r29 = game::reg_of(stack_top);
        game::call(rdram, &ctx, game::scene_start, static_cast<uint32_t>(room), 3u, 0u, 0u, 0u);
        for (int f = 1; f <= frames && game::read_u8(rdram, sd::scene_running) == 1; ++f) {
            if (game::read_u8(rdram, sd::scene_track_count) > sd::max_tracks) fail("a started scene holds more tracks than a slot");
            sd::write_s32(rdram, sd::last_clock, (f - 1) * frame_ticks);
            sd::write_s32(rdram, sd::scene_clock, f * frame_ticks);
            game::call(rdram, &ctx, game::scene_events_walk, 1u, 0u);
            game::call(rdram, &ctx, game::scene_tracks_evaluate, 0u);
            game::call(rdram, &ctx, game::scene_events_walk, 0u, 0u);
        }
        game::call(rdram, &ctx, game::scene_data_free, 0u);
        game::call(rdram, &ctx, game::scene_slot_reset, 0u);
        if (test::game_heap_largest_free(rdram) != heap_free) fail("the scene's memory is not all given back");
        if (ctx.r29 != game::reg_of(stack_top)) fail("stack pointer not restored");
        neighbours.clear_calls();
    }
};

Console& console() {
    static Console c;
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 || size > image_room) return 0;
    Console& c = console();
    c.place(data, size);
    c.play();
    return 0;
}

#ifndef FENNIK_LIBFUZZER
namespace {

// Images of a few built scenes: paths straight and curved, channel keys,
// event lists of several record types and a data block.
std::vector<Bytes> seeds(Console& c) {
    using test::SceneTrack;
    std::vector<test::SceneAsset> scenes(3);
    SceneTrack walker;
    walker.path = {{0, 0, 0}, {100, 0, 0, 1}, {100, 0, 100}, {0, 10, 100}};
    walker.channels = {{10, 0, 0.0f, 1}, {10, 60, 100.0f}, {7, 0, 45.0f}, {1, 10, 2.0f}, {1, 30, 4.0f}};
    walker.events = test::SceneEventList{0, 70, 80, {{1, 5}, {5, 3, 30}, {17, 4, 0, 2}, {3, 10}, {2, 0, 1, 1, 0, 20}}};
    SceneTrack camera;
    camera.kind = 4;
    camera.path = {{0, 50, 0}, {0, 50, 200}};
    camera.channels = {{10, 0, 0.0f, 1}, {10, 80, 100.0f, 1}};
    camera.events = test::SceneEventList{0, 80, -9999, {{5, 0, 1}, {8, 20, 6}, {6, 10, 3, 0, 0, 256}}};
    scenes[0].tracks = {walker, camera};
    scenes[0].blocks = {{1, 2, 3, 4, 5, 6, 7, 8}};
    scenes[2].tracks = {walker, walker, camera};
    scenes[2].channel_lists = 1;
    scenes[2].event_lists = 2;

    std::vector<Bytes> out;
    for (const test::SceneAsset& s : scenes) {
        const vaddr table = test::write_scene_asset(c.rdram, scratch, s);
        vaddr end = table;
        for (vaddr p = table;; p += 8) {
            const uint32_t size = game::read_u32(c.rdram, p + 4);
            end = std::max({end, p + 8, game::read_u32(c.rdram, p) + (size & 0x0FFFFFFF)});
            if ((size & 0x80000000u) != 0) break;
        }
        Bytes image(end - table);
        for (uint32_t n = 0; n < image.size(); ++n) image[n] = game::read_u8(c.rdram, table + n);
        for (size_t p = 0; p + 8 <= image.size(); p += 8) {
            put_be32(&image[p], be32(&image[p]) - table);
            if ((be32(&image[p + 4]) & 0x80000000u) != 0) break;
        }
        out.push_back(image);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    unsigned long runs = 3000, seed = 1;
    const char* seeds_dir = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::strtoul(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoul(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--write-seeds") == 0) seeds_dir = argv[i + 1];
    }
    const std::vector<Bytes> pool = seeds(console());
    if (seeds_dir != nullptr) {
        for (size_t n = 0; n < pool.size(); ++n) {
            std::ofstream(std::string(seeds_dir) + "/scene_" + std::to_string(n), std::ios::binary)
                .write(reinterpret_cast<const char*>(pool[n].data()), static_cast<std::streamsize>(pool[n].size()));
        }
        return 0;
    }
    test::Mutator m(seed);
    for (const Bytes& s : pool) LLVMFuzzerTestOneInput(s.data(), s.size());
    for (unsigned long r = 0; r < runs; r++) {
        const Bytes& base = pool[m.below(pool.size())];
        const std::string in = m.mutate(std::string(base.begin(), base.end()), {}, image_room);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(in.data()), in.size());
    }
    std::printf("scene asset fuzz: %lu inputs, seed %lu, no fault\n", runs + pool.size(), seed);
    return 0;
}
#endif
