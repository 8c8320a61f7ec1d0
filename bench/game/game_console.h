#pragma once
// The console every game benchmark runs on: the 4 GiB window with its 8 MiB
// of RAM mapped, an empty routine registry and a stack near the top of RAM.
// Benchmarks that run real neighbours register every game routine at once.
#include <cstdint>
#include <type_traits>

#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/sections.h"
#include "platform/memory.h"
#include "recomp/overlays.h"

namespace bench {

class GameConsole {
public:
    GameConsole() : rdram(static_cast<uint8_t*>(platform::reserve_memory(window_size))) {
        platform::protect_memory(rdram, 8u << 20, platform::Protection::read_write);
        recomp::overlays::clear_registry();
        ctx.r29 = game::reg_of(0x807FFF00);
        ctx.f_odd = &ctx.f0.u32h;
    }
    ~GameConsole() {
        recomp::overlays::clear_registry();
        platform::release_memory(rdram, window_size);
    }
    GameConsole(const GameConsole&) = delete;
    GameConsole& operator=(const GameConsole&) = delete;

    static void register_game_routines() {
        for (const game::FunctionTable& table : game::game_function_tables()) {
            for (const game::GameFunction& f : table) recomp::overlays::add_loaded_function(f.vram, f.func);
        }
    }

    // Enters a stand-in for each declared routine that does nothing but give
    // its declared result's zero (v0, v0:v1 or f0), so its callers read the
    // result its owner says it gives.
    template <typename... Routines>
    static void stand_ins(const Routines&...) {
        (recomp::overlays::add_loaded_function(Routines::address, gives_zero<typename Routines::Returns>), ...);
    }

    // The game's heap over `bytes` from its start, with the alignment tables
    // the allocator reads; `find_largest` also runs its largest-block search.
    void start_heap(uint32_t bytes, bool find_largest = true) {
        namespace hg = game::heap_globals;
        const int16_t addends[5] = {3, 7, 15, 63, 4095}, masks[5] = {-4, -8, -16, -64, -4096};
        for (uint32_t i = 0; i < 5; i++) {
            game::write_u16(rdram, hg::align_addends + 2 * i, static_cast<uint16_t>(addends[i]));
            game::write_u16(rdram, hg::align_masks + 2 * i, static_cast<uint16_t>(masks[i]));
        }
        game::write_u32(rdram, hg::heap_end, hg::heap_start + bytes);
        game::call(rdram, &ctx, game::heap_init);
        if (find_largest) game::call(rdram, &ctx, game::heap_find_largest);
    }

    // A texture load that writes one command naming the texture and nothing else.
    static void texture_load_stub(uint8_t* rdram, recomp_context* ctx) {
        game::write_u32(rdram, U32(ctx->r4), 0xFD000000);
        game::write_u32(rdram, U32(ctx->r4) + 4, U32(ctx->r5));
        ctx->r2 = ctx->r4 + 8;
    }

    static constexpr uint64_t window_size = 1ULL << 32;
    uint8_t* rdram;
    recomp_context ctx{};

private:
    template <typename Result>
    static void gives_zero(uint8_t*, recomp_context* ctx) {
        if constexpr (std::is_same_v<Result, float>) {
            ctx->f0.fl = 0.0f;
        } else if constexpr (!std::is_void_v<Result>) {
            ctx->r2 = ctx->r3 = 0;
        }
    }
};

} // namespace bench
