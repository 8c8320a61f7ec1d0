#pragma once
// The console every game benchmark runs on: the 4 GiB window with its 8 MiB
// of RAM mapped, an empty routine registry and a stack near the top of RAM.
// Benchmarks that run real neighbours register every game routine at once.
#include <cstdint>

#include "game/frame.h"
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

    static constexpr uint64_t window_size = 1ULL << 32;
    uint8_t* rdram;
    recomp_context ctx{};
};

} // namespace bench
