/*
 * Builds the console state before a test and tears it down afterwards. SetUp clears the shared
 * routine registry before filling it, so a fake entered by one test cannot answer calls in the
 * next.
 */
#include "support/console_fixture.h"

#include "game/sections.h"
#include "platform/memory.h"
#include "recomp/overlays.h"
#include "recomp/run_state.h"

namespace test {

void ConsoleFixture::SetUp() {
    rdram = static_cast<uint8_t*>(platform::reserve_memory(window_size));
    ASSERT_NE(rdram, nullptr);
    ASSERT_TRUE(platform::protect_memory(rdram, ram_size, platform::Protection::read_write));
    recomp::overlays::clear_registry();
    recomp::link_console_os();
    // Calls through declarations go by console address: the real neighbours
    // run unless a test enters a fake in their place.
    enter_game_routines();

    ctx = recomp_context{};
    ctx.r29 = game::reg_of(stack_top);
    // This points into ctx itself, so it has to follow the reset above, which would otherwise
    // clear it.
    ctx.f_odd = &ctx.f0.u32h;
    cop0_status_write(&ctx, RECOMP_STATUS_FR);
}

void ConsoleFixture::TearDown() {
    recomp::overlays::clear_registry();
    // The whole window is released, with the size it was reserved with, not just the opened RAM.
    platform::release_memory(rdram, window_size);
    rdram = nullptr;
}

void ConsoleFixture::enter(uint32_t vram, recomp_func_t* func) {
    recomp::overlays::add_loaded_function(vram, func);
}

void enter_game_routines() {
    for (const game::FunctionTable& table : game::game_function_tables()) {
        for (const game::GameFunction& f : table) recomp::overlays::add_loaded_function(f.vram, f.func);
    }
}

// The qualified name picks the free function; unqualified, the member would call itself without
// end.
void ConsoleFixture::enter_game_routines() { test::enter_game_routines(); }

} // namespace test
