#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>

#include "ui_fixture.h"

namespace hostui::test {
namespace {

using namespace std::chrono_literals;

using UiContextThreads = UiTest;

// Builds a small menu in a context the calling thread has open.
void build_menu(ContextId context, int rows) {
    Document* root = context.get_root_element();
    for (int i = 0; i < rows; ++i) {
        Element* row = context.create_element<Element>(root, Events(EventType::Click), "div", true);
        row->set_width(100, Unit::Percent);
        row->set_background_color(ThemeColor::Primary);
        row->set_text("row " + std::to_string(i));
        row->queue_update();
    }
    context.process_updates();
}

TEST_F(UiContextThreads, TwoThreadsWorkInTheirOwnContextsAtOnce) {
    const ContextId contexts[2] = {create_context(), create_context()};
    // Both have their context open before either closes it: no lock is shared.
    std::barrier both_open(2);
    auto work = [&](ContextId context) {
        context.open();
        both_open.arrive_and_wait();
        build_menu(context, 50);
        EXPECT_EQ(get_current_context(), context);
        context.close();
    };
    std::thread first(work, contexts[0]);
    std::thread second(work, contexts[1]);
    first.join();
    second.join();
    for (ContextId context : contexts) {
        EXPECT_EQ(context.get_document()->child_count(), 50u);
        EXPECT_EQ(context.get_document()->child(49)->text_content(), "row 49");
    }
}

TEST_F(UiContextThreads, OpeningAContextAnotherThreadHoldsWaitsForItsClose) {
    const ContextId context = create_context();
    context.open();
    std::atomic<bool> closing = false;
    std::atomic<bool> opened_before_close = false;
    std::thread waiter([&] {
        context.open();
        opened_before_close = !closing;
        build_menu(context, 1);
        context.close();
    });
    std::this_thread::sleep_for(50ms);
    build_menu(context, 1);
    closing = true;
    context.close();
    waiter.join();
    EXPECT_FALSE(opened_before_close);
    EXPECT_EQ(context.get_document()->child_count(), 2u);
}

// Shut-down waits for a thread that has a context open, while that thread
// still calls operations that take the registry's lock.
TEST_F(UiContextThreads, ShutDownWaitsForAnOpenContextWithoutDeadlock) {
    const ContextId busy = create_context();
    const ContextId idle = create_context();
    std::atomic<bool> open = false;
    std::atomic<bool> shut_down = false;
    std::thread worker([&] {
        busy.open();
        build_menu(busy, 3);
        open = true;
        std::this_thread::sleep_for(50ms);  // shut-down is waiting by now
        busy.set_captures_input(false);
        idle.set_autofocus_element(nullptr);
        EXPECT_NE(busy.get_root_element(), nullptr);
        EXPECT_FALSE(shut_down);
        busy.close();
    });
    while (!open) {
        std::this_thread::yield();
    }
    destroy_all_contexts();
    shut_down = true;
    worker.join();
    EXPECT_FALSE(busy.captures_mouse());  // gone
    EXPECT_FALSE(idle.captures_mouse());
}

// A thread that found a context before it was destroyed, and waited for it,
// learns that it is gone.
TEST_F(UiContextThreads, WaiterOnADestroyedContextFindsItInvalid) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            const ContextId context = create_context();
            context.open();
            std::thread waiter([&] { context.open(); });
            std::this_thread::sleep_for(50ms);
            destroy_all_contexts();  // the caller's own context included
            waiter.join();
        },
        ::testing::ExitedWithCode(1), "Attempted to open an invalid UI context");
}

} // namespace
} // namespace hostui::test
