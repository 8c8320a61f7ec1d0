#pragma once
// Console threads whose bodies are C++ lambdas, for scheduling tests. The
// test's own thread plays the runtime's start thread: it starts a boot thread
// of priority 100, which sets the scene; an idle thread of priority 0 runs
// when every other thread waits or has ended, and ends the scenario.
#include <array>
#include <functional>
#include <semaphore>
#include <vector>

#include "osemu/messages.h"
#include "osemu/threads.h"
#include "support/console_fixture.h"

namespace test {

class ConsoleThreadsFixture : public ConsoleFixture {
protected:
    using Body = std::function<void(uint8_t* rdram)>;

    static constexpr game::vaddr body_vram = 0x80000400;
    static constexpr game::vaddr records = 0x80100000; // 4096 records of 0x100 bytes
    static constexpr game::vaddr trace_base = 0x80200000;
    static constexpr int32_t idle_priority = 0;
    static constexpr int32_t boot_priority = 100;

    void SetUp() override {
        ConsoleFixture::SetUp();
        enter(body_vram, &run_body);
        osemu::mark_game_thread();
        first_body() = next_body();
    }

    // The window stays reserved: a destroyed thread of this test may still be
    // unwinding, and parked and waiting threads keep pointing into it.
    void TearDown() override {}

    // Creates a console thread running `body`; returns its record address.
    // Callable from the test thread and from console threads.
    static int32_t spawn(uint8_t* rdram, int32_t id, int32_t priority, Body body) {
        // Slots are never reused: a parked thread of an earlier test may
        // still be inside its body.
        const uint32_t index = next_body()++;
        bodies().at(index) = std::move(body);
        const uint32_t slot = index - first_body();
        const int32_t record = (int32_t)(records + 0x100 * index);
        const uint32_t stack_top = 0x80700000u - 0x1000u * slot;
        osemu::thread_create(rdram, record, id, body_vram, index, stack_top, priority);
        return record;
    }

    // Runs `boot` as the first console thread and waits until the scenario is
    // idle. The idle thread then parks for good.
    void run_scenario(Body boot) {
        static std::binary_semaphore idle{0};
        const int32_t boot_thread = spawn(rdram, 100, boot_priority, [boot](uint8_t* rdram) {
            osemu::thread_start(rdram, spawn(rdram, 0, idle_priority, [](uint8_t*) {
                idle.release();
                park();
            }));
            boot(rdram);
        });
        osemu::thread_start(rdram, boot_thread);
        idle.acquire();
    }

    // Appends an id to the trace in console memory (console threads only).
    static void mark(uint8_t* rdram, int32_t id) {
        const uint32_t count = game::read_u32(rdram, trace_base);
        game::write_u32(rdram, trace_base + 4 + 4 * count, (uint32_t)id);
        game::write_u32(rdram, trace_base, count + 1);
    }

    std::vector<int32_t> trace() {
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < read_u32(trace_base); i++) {
            ids.push_back((int32_t)read_u32(trace_base + 4 + 4 * i));
        }
        return ids;
    }

    // Blocks the calling host thread for the rest of the process.
    [[noreturn]] static void park() {
        static std::binary_semaphore never{0};
        for (;;) {
            never.acquire();
        }
    }

private:
    static std::array<Body, 4096>& bodies() {
        // Never destroyed: parked threads keep running inside their bodies.
        static auto* all = new std::array<Body, 4096>();
        return *all;
    }
    static uint32_t& next_body() {
        static uint32_t next = 0;
        return next;
    }
    static uint32_t& first_body() {
        static uint32_t first = 0;
        return first;
    }
    static void run_body(uint8_t* rdram, recomp_context* ctx) { bodies()[(uint32_t)ctx->r4](rdram); }
};

} // namespace test
