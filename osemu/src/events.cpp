// The event threads and the queues that feed them.
#include "osemu/events.h"

#include <chrono>
#include <concurrentqueue/blockingconcurrentqueue.h>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>

#include "callback_sets.h"
#include "clock_source.h"
#include "osemu/audio.h"
#include "osemu/lockstep.h"
#include "osemu/messages.h"
#include "osemu/renderer_context.h"
#include "osemu/rsp_task.h"
#include "osemu/threads.h"
#include "osemu/vi.h"
#include "platform/thread.h"
#include "recomp.h"
#include "vi_events.h"

namespace osemu {

namespace {

struct SpTaskAction {
    OSTask task;
};
struct ScreenUpdateAction {
    ViRegisters registers;
};
struct DummyWorkloadAction {
    uint32_t framebuffer;
};
using Action = std::variant<SpTaskAction, ScreenUpdateAction, DummyWorkloadAction>;

// Launcher frames a renderer may fall behind by before retraces drop theirs:
// a device slower than the display would otherwise pile them up without end,
// and play would wait for all of them to be drawn before its first frame.
constexpr int32_t max_waiting_launcher_frames = 4;

using Signal = moodycamel::LightweightSemaphore;

struct EventThreads {
    moodycamel::BlockingConcurrentQueue<Action> actions;
    // Live records in console memory; null ends the SP Task Thread.
    moodycamel::BlockingConcurrentQueue<OSTask*> tasks;
    std::thread gfx;
    std::thread task;
    std::thread vi;
    std::atomic<int32_t> setup_result{0};
    // Written by the Gfx Thread before it signals that it is ready.
    std::string setup_detail;
    std::atomic<uint64_t> retrace_total{0};
    std::atomic<int32_t> tasks_in_flight{0};
    std::atomic<bool> graphics_tasks_skipped{false};
    std::atomic<int32_t> display_refresh_rate{60};
    // A configuration change is a flag, not an action: queued behind the
    // retraces' work it would wait for all of it (the queue serves the
    // thread with the most waiting first), and a slow device never catches up.
    std::atomic<bool> config_changed{false};
    std::atomic<int32_t> waiting_launcher_frames{0};
};

// Never destroyed: event threads may still run while the program exits.
EventThreads& events = *new EventThreads;

constexpr int64_t gfx_wait_us = 1'000;
// Any non-zero result stops the start-up; this one shows no text.
constexpr int32_t setup_failed_silently = -1;

void post_event(EventSlot slot, MessageKind kind) {
    const EventRegistration registration = event_registration(slot);
    if (registration.queue != 0) {
        enqueue_external_message(registration.queue, registration.message, false, kind);
    }
}

void gfx_thread_func(recomp::WindowHandle window, Signal* ready, uint8_t* rdram) {
    set_native_thread_name("Gfx Thread");
    set_native_thread_priority(1);
    renderer::GraphicsConfig applied = renderer::get_graphics_config();
    std::unique_ptr<renderer::RendererContext> context =
        renderer::create_render_context(rdram, window, applied.developer_mode);
    if (context == nullptr || !context->is_valid()) {
        // A context that failed without saying why must still stop the start-up.
        const int32_t result = context != nullptr ? context->get_setup_result() : 0;
        events.setup_detail = context != nullptr ? context->get_setup_detail() : "";
        events.setup_result.store(result != 0 ? result : setup_failed_silently);
        ready->signal();
        return;
    }
    if (const auto init = events_callbacks().gfx_init_callback) {
        init();
    }
    if (const auto init = rsp_callbacks().init) {
        init();
    }
    ready->signal();

    // The renderer is given the configuration it applied last and the
    // current one; a refused change leaves the applied one where it was.
    auto take_config_change = [&] {
        if (!events.config_changed.exchange(false)) return;
        const renderer::GraphicsConfig current = renderer::get_graphics_config();
        if (context->update_config(applied, current)) {
            applied = current;
        }
    };
    while (!runtime_callbacks().exit_requested()) {
        Action action;
        const bool taken = events.actions.wait_dequeue_timed(action, gfx_wait_us);
        // Also before the action: a change made before it was queued is in
        // effect when it is drawn.
        take_config_change();
        if (!taken) {
            continue;
        }
        if (auto* sp = std::get_if<SpTaskAction>(&action)) {
            post_sp_event();
            if (!events.graphics_tasks_skipped.load()) {
                context->send_display_list(&sp->task);
            }
            post_dp_event();
            events.tasks_in_flight--;
        } else if (auto* update = std::get_if<ScreenUpdateAction>(&action)) {
            *get_screen_update_state() = update->registers;
            context->update_screen();
            events.display_refresh_rate.store((int32_t)context->get_display_refresh_rate());
        } else {
            events.waiting_launcher_frames--;
            context->send_dummy_workload(std::get<DummyWorkloadAction>(action).framebuffer);
        }
    }
    // The main thread may draw through the renderer until it lets go.
    runtime_callbacks().wait_for_renderer_release();
    context->shutdown();
}

void task_thread_func(Signal* ready, uint8_t* rdram) {
    set_native_thread_name("SP Task Thread");
    set_native_thread_priority(1);
    ready->signal();
    for (;;) {
        OSTask* task;
        events.tasks.wait_dequeue(task);
        if (task == nullptr) {
            return;
        }
        const auto run_task = rsp_callbacks().run_task;
        if (run_task == nullptr || !run_task(rdram, task)) {
            std::fprintf(stderr, "Failed to execute task type: %u\n", task->type);
            fatal_exit("osemu/src/events", __LINE__, "task_thread_func", 1);
        }
        post_sp_event();
        events.tasks_in_flight--;
    }
}

constexpr auto lockstep_poll = std::chrono::microseconds(50);
// Before the game starts, lockstep's retraces are the host's: the launcher
// is drawn at their pace while game time stands at 0.
constexpr auto lockstep_launcher_retrace = std::chrono::microseconds(1'000'000 / 60);

// A retrace's work for the renderer: before the game starts, a dummy frame
// to draw the menus over; then the screen update of the registers the
// retrace shows.
void queue_screen_update(bool started) {
    if (!started) {
        if (events.waiting_launcher_frames.load() >= max_waiting_launcher_frames) return;
        events.waiting_launcher_frames++;
        prepare_dummy_frame();
        events.actions.enqueue(DummyWorkloadAction{vi_get_next_framebuffer()});
    }
    events.actions.enqueue(ScreenUpdateAction{get_published_vi_registers()});
    publish_next_vi_state();
}

// True once the console has nothing left to do: every console thread waits,
// no external message is on its way and no RSP task runs. False when the
// program ends first, or when the start is given up (mods refused) before
// the console ever ran: no console thread would ever wait.
bool wait_for_console_idle() {
    for (;;) {
        if (runtime_callbacks().exit_requested() || !runtime_callbacks().game_started()) {
            return false;
        }
        // A game stopped on a fatal error is idle for good: its stopped
        // thread waits for the player, not for the console.
        if ((events.tasks_in_flight.load() == 0 && lockstep_console_idle()) || fatal_exit_status() != 0) {
            return true;
        }
        std::this_thread::sleep_for(lockstep_poll);
    }
}

// Lockstep: moves game time to the next retrace's once the console waits,
// stopping at every console timer due on the way until the console has
// answered it. The retrace's time is read once the console waits: a save
// state loaded meanwhile sets the next retrace back. False when the program
// ends first or the start is given up.
bool lockstep_reach() {
    int64_t retrace_ns = 0;
    for (;;) {
        if (!wait_for_console_idle()) {
            return false;
        }
        retrace_ns = (int64_t)(events.retrace_total.load() * 1'000'000'000 / 60);
        int64_t due = 0;
        if (!earliest_timer_deadline(due) || due > retrace_ns) {
            break;
        }
        lockstep_advance_to(due);
        fire_due_timers();
    }
    lockstep_advance_to(retrace_ns);
    return true;
}

void vi_thread_func() {
    set_native_thread_name("VI Thread");
    set_native_thread_priority(4);
    if (runtime_callbacks().exit_requested()) {
        return;
    }
    const bool stepped = lockstep();
    for (;;) {
        if (stepped) {
            // No retrace counts before the game starts, so the game meets
            // its first one at game time 0 however long the start took; the
            // launcher's frames are still shown, at the host's pace. So are
            // the window's once the game stopped on a fatal error, whose
            // stopped thread the console would never be idle without: its
            // message waits there.
            if (!runtime_callbacks().game_started() || fatal_exit_status() != 0) {
                std::this_thread::sleep_for(lockstep_launcher_retrace);
                if (runtime_callbacks().exit_requested()) {
                    return;
                }
                const bool started = runtime_callbacks().game_started();
                if (!started || fatal_exit_status() != 0) {
                    queue_screen_update(started);
                }
                continue;
            }
            if (!lockstep_reach()) {
                if (runtime_callbacks().exit_requested()) {
                    return;
                }
                continue;
            }
            events.retrace_total.fetch_add(1);
        } else {
            // Recomputed from the count every cycle, so truncation never adds up.
            const uint64_t deadline_us = events.retrace_total.load() * 1'000'000 / 60;
            host_time deadline = game_time_to_time_point((int64_t)deadline_us * 1'000);
            if (std::chrono::duration_cast<std::chrono::seconds>(deadline - host_clock().now()).count() > 1) {
                deadline = host_clock().now();
            }
            sleep_until(deadline);
            // Retraces overslept are not replayed: the count jumps.
            events.retrace_total.store((uint64_t)(game_clock_now() * 60 / 1'000'000'000 + 1));
        }

        const bool started = runtime_callbacks().game_started();
        queue_screen_update(started);
        const auto callback = events_callbacks().vi_callback;
        // In lockstep the retrace's host work sees the console at rest: it
        // runs before the retrace wakes the game.
        if (stepped && callback) {
            callback();
        }
        if (started) {
            post_retrace_events();
        }
        if (!stepped && callback) {
            callback();
        }
        if (runtime_callbacks().exit_requested()) {
            return;
        }
    }
}

std::string setup_error_text(int32_t code, const std::string& tried) {
    // The program draws with Vulkan only, whatever the stored choice of
    // graphics API: the texts name it, what was tried and the README's line.
    const std::string advice = "\nNo Vulkan device could be used." + (tried.empty() ? "" : " Tried: " + tried + ".") +
                               "\nInstall a Vulkan driver (mesa-vulkan-drivers gives a software one), and see \""
                               "No Vulkan device could be used\" under Troubleshooting in the README.";
    switch (code) {
        case 1:
            return "The libraries the renderer loads from the program's folder could not be loaded. Install the "
                   "program again, with everything its folder holds.";
        case 2:
            return "The graphics API in the settings is not supported on this platform, which draws with Vulkan "
                   "only. Please select a different graphics API.";
        case 3: return "Unable to initialize Vulkan." + advice;
        case 4: return "Unable to find compatible graphics device." + advice;
        default: return "";
    }
}

} // namespace

void init_events(uint8_t* rdram, recomp::WindowHandle window) {
    mark_game_thread();
    try {
        start_event_threads(rdram, window);
    } catch (const std::runtime_error& error) {
        // The game cannot run without a renderer. Where the reason was shown
        // (and answered), the terminal needs no more than that message.
        if (!setup_error_text(events.setup_result.load(), "").empty()) exit_after_error(1);
        std::fprintf(stderr, "%s\n", error.what());
        fatal_exit("osemu/src/events", __LINE__, "init_events", 1);
    }
    start_timer_thread(rdram);
    ai_set_frequency(48'000);
    start_thread_cleaner();
}

void start_event_threads(uint8_t* rdram, recomp::WindowHandle window) {
    Signal gfx_ready(0);
    Signal task_ready(0);
    // Nothing left over from an earlier run reaches the new threads.
    Action stale_action;
    while (events.actions.try_dequeue(stale_action)) {
    }
    events.waiting_launcher_frames.store(0);
    events.config_changed.store(false);
    OSTask* stale_task;
    while (events.tasks.try_dequeue(stale_task)) {
    }
    events.retrace_total.store(0);
    events.setup_result.store(0);
    events.setup_detail.clear();
    events.gfx = platform::start_needed_thread("graphics thread", [window, ready = &gfx_ready, rdram] {
        gfx_thread_func(window, ready, rdram);
    });
    events.task = platform::start_needed_thread("graphics task thread", [ready = &task_ready, rdram] {
        task_thread_func(ready, rdram);
    });
    gfx_ready.wait();
    task_ready.wait();

    const int32_t result = events.setup_result.load();
    if (result == 0) {
        events.vi = platform::start_needed_thread("video interface thread", vi_thread_func);
        return;
    }
    const std::string text = setup_error_text(result, events.setup_detail);
    if (!text.empty()) {
        show_startup_error(text);
    }
    throw std::runtime_error("Failed to initialize the renderer");
}

void join_event_threads() {
    // Threads that never started (the VI Thread after a failed start-up) are
    // skipped.
    if (events.gfx.joinable()) {
        events.gfx.join();
    }
    if (events.vi.joinable()) {
        events.vi.join();
    }
    if (events.task.joinable()) {
        events.tasks.enqueue(nullptr);
        events.task.join();
    }
}

void sp_task_start(uint8_t* rdram, int32_t task) {
    events.tasks_in_flight++;
    OSTask* record = reinterpret_cast<OSTask*>(rdram + RECOMP_ADDR((gpr)(int64_t)task));
    if (record->type != graphics_task_type) {
        events.tasks.enqueue(record);
    } else {
        events.actions.enqueue(SpTaskAction{*record});
    }
    // In lockstep a task ends before the game goes on, so its completion
    // messages meet the game at the same point in every run.
    if (lockstep()) {
        while (events.tasks_in_flight.load() != 0 && !runtime_callbacks().exit_requested()) {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }
}

void trigger_config_action() {
    events.config_changed.store(true);
}

int32_t get_display_refresh_rate() {
    return events.display_refresh_rate.load();
}

int32_t get_target_framerate(int32_t game_rate) {
    const renderer::GraphicsConfig config = renderer::get_graphics_config();
    switch (config.rr_option) {
        case 1: return events.display_refresh_rate.load();
        case 2: return config.rr_manual_value;
        default: return game_rate;
    }
}

void set_graphics_tasks_skipped(bool skip) {
    events.graphics_tasks_skipped.exchange(skip);
}

bool is_quiescent() {
    return events.tasks_in_flight.load() == 0 && pending_external_messages() == 0;
}

uint64_t get_retrace_total() {
    return events.retrace_total.load();
}

void set_retrace_total(uint64_t total) {
    events.retrace_total.store(total);
}

void post_sp_event() {
    post_event(EventSlot::sp, MessageKind::sp);
}

void post_dp_event() {
    post_event(EventSlot::dp, MessageKind::dp);
}

void post_si_event() {
    post_event(EventSlot::si, MessageKind::si);
}

void show_startup_error(const std::string& text) {
    show_error_message("An error has been encountered on startup: " + text);
}

} // namespace osemu
