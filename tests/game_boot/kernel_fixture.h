#pragma once
// A console for the game's start, scheduler, reset and main loop: the
// cartridge fixture (heap, decoder, cartridge DMA) with recording fakes of
// every console-library routine these call, a clock that advances by a fixed
// step at every read, and an idle wait that leaves the thread by throwing.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include "game/audio/sample_dma.h"
#include "game/framework/room_resets.h"
#include "game/kernel/boot.h"
#include "game/lights/class52.h"
#include "game/sections/console_library.h"
#include "support/cartridge_fixture.h"

namespace boot_test {

using game::vaddr;

// Thrown where a thread would idle for the rest of the run.
struct Idled {};

// Thrown by a blocking receive that finds nothing left to deliver.
struct ScriptEnd : std::runtime_error {
    ScriptEnd() : std::runtime_error("nothing left to receive") {}
};

class KernelFixture : public test::CartridgeFixture {
protected:
    void SetUp() override {
        CartridgeFixture::SetUp();
        previous_idle_ = game::set_idle_routine([](uint8_t*) { throw Idled{}; });
        neighbours.fake_all(game::fn::console_init_common_recomp, game::fn::fpu_set_control_recomp,
                            game::fn::thread_create_recomp, game::fn::thread_set_priority_recomp,
                            game::fn::icache_invalidate_recomp, game::fn::dcache_writeback_all_recomp,
                            game::fn::vi_manager_create_recomp, game::fn::vi_set_event_recomp,
                            game::fn::vi_set_mode_recomp, game::fn::vi_swap_buffer_recomp,
                            game::fn::event_message_set_recomp, game::fn::timer_set_recomp,
                            game::fn::sp_task_load_recomp, game::fn::sp_task_start_recomp,
                            game::fn::sp_task_yield_recomp, game::fn::controller_start_read_recomp,
                            game::fn::motor_init_recomp, game::fn::motor_stop_recomp, game::fn::audio_stop,
                            game::fn::screen_mode_setup, game::fn::class52_scheduler_pass,
                            game::fn::disable_interrupts_recomp, game::fn::restore_interrupts_recomp);
        neighbours.fake(game::fn::vi_get_current_framebuffer_recomp, [this](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(on_screen); });
        neighbours.fake(game::fn::vi_get_next_framebuffer_recomp, [this](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(next_on_screen); });
        neighbours.fake(game::fn::ai_get_status_recomp, [this](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(ai_status); });
        neighbours.fake(game::fn::sp_task_yielded_recomp, [this](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(task_yielded); });
        neighbours.fake(game::fn::virtual_to_physical_recomp, [](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(U32(c->r4) & 0x1FFFFFFF); });
        neighbours.fake(game::fn::clock_get_time_recomp, [this](uint8_t*, recomp_context* c) {
            c->r2 = game::reg_of(static_cast<uint32_t>(clock >> 32));
            c->r3 = game::reg_of(static_cast<uint32_t>(clock));
            clock_reads.push_back(clock);
            clock += clock_step;
        });
    }

    void TearDown() override {
        game::set_idle_routine(previous_idle_);
        CartridgeFixture::TearDown();
    }

    // Replaces the cartridge fakes' message queues with scripted ones: the
    // queues keep messages as the fakes did, and a blocking receive on an
    // empty queue takes the next step of `script` (its action runs first,
    // then its message is delivered); with no step left it throws ScriptEnd.
    struct Step {
        uint32_t message;
        std::function<void()> before = {};
    };
    void use_scripted_queues() {
        neighbours.fake(game::fn::message_queue_create_recomp, [this](uint8_t*, recomp_context* c) { queues[U32(c->r4)].clear(); });
        neighbours.fake(game::fn::message_send_recomp, [this](uint8_t*, recomp_context* c) {
            queues[U32(c->r4)].push_back(U32(c->r5));
            c->r2 = 0;
        });
        neighbours.fake(game::fn::message_receive_recomp, [this](uint8_t* rdram, recomp_context* c) {
            const vaddr q = U32(c->r4);
            const vaddr into = U32(c->r5);
            const bool block = U32(c->r6) != 0;
            if (queues[q].empty() && block) {
                if (script.empty()) throw ScriptEnd{};
                Step step = std::move(script.front());
                script.pop_front();
                if (step.before) step.before();
                queues[q].push_back(step.message);
            }
            if (queues[q].empty()) {
                c->r2 = game::reg_of(0xFFFFFFFF);
                return;
            }
            if (into != 0) game::write_u32(rdram, into, queues[q].front());
            queues[q].pop_front();
            c->r2 = 0;
        });
    }

    // Messages sent to a queue, in order.
    std::vector<uint32_t> sent_to(vaddr queue) const {
        std::vector<uint32_t> out;
        for (const auto& call : neighbours.calls_to(game::fn::message_send_recomp)) {
            if (call.address("queue") == queue) out.push_back(call.u32("message"));
        }
        return out;
    }

    // Addresses called, in order, among those given.
    std::vector<uint32_t> calls_among(std::initializer_list<uint32_t> watched) const {
        std::vector<uint32_t> out;
        for (const auto& call : neighbours.calls()) {
            for (uint32_t w : watched) {
                if (call.vram == w) out.push_back(call.vram);
            }
        }
        return out;
    }

    uint32_t on_screen = 0;
    uint32_t next_on_screen = 0;
    uint32_t ai_status = 0;
    uint32_t task_yielded = 0;
    uint64_t clock = 0x00000001FFF00000ull;  // just below a carry into the high word
    uint64_t clock_step = 1000000;
    std::vector<uint64_t> clock_reads;
    std::map<vaddr, std::deque<uint32_t>> queues;
    std::deque<Step> script;

private:
    game::IdleRoutine* previous_idle_ = nullptr;
};

} // namespace boot_test
