/*
 * Follows UI events from an element to the mod functions registered on it. Tests register through
 * `ui`, hand events to elements, and see nothing called until `run_callbacks` closes the context
 * and dispatches the queue. The fake functions sit at two guest addresses and append what they
 * were given to `mod_calls`, which the tests then compare. That list and the callback queue
 * outlive a single test, so SetUp empties both.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hostui/current_context.h"
#include "hostui/ui_callbacks.h"
#include "mod_ui_fixture.h"
#include "ui_fixture.h"

namespace hostui::test {
namespace mod_ui_callbacks_test {

// What a fake mod function saw: its registers and the record at a1.
struct ModCall {
    // The registers follow the MIPS calling convention: a0 (r4) holds the element, a1 (r5) the
    // record's address and a2 (r6) the userdata. The record is copied word by word because later
    // calls may get the same address, as both calls of one click do.
    int function;
    std::int32_t element;
    std::uint32_t record_address;
    std::uint32_t userdata;
    std::uint64_t sp;
    std::uint32_t record[4];
    std::uint8_t flag_byte;  // the byte at record + 7
};
std::vector<ModCall> mod_calls;

// The number is a template parameter, so each instance is a plain function that can be entered at
// a guest address and still tell which one was called.
template <int N>
void mod_function(std::uint8_t* rdram, recomp_context* ctx) {
    ModCall call{N, static_cast<std::int32_t>(ctx->r4), static_cast<std::uint32_t>(ctx->r5),
                 static_cast<std::uint32_t>(ctx->r6), ctx->r29, {}, MEM_BU(7, ctx->r5)};
    // Four words of four bytes: the type of the event first, then up to three words of its data.
    for (int i = 0; i < 4; i++) {
        call.record[i] = static_cast<std::uint32_t>(MEM_W(4 * i, ctx->r5));
    }
    // The function runs inside the context it registered from.
    EXPECT_FALSE(find_current_context().is_null());
    mod_calls.push_back(call);
}

// Registering passes these numbers, not host pointers, so they must be the same ones that SetUp
// enters the functions under.
constexpr std::uint32_t first_function = 0x80400000;
constexpr std::uint32_t second_function = 0x80400100;

class ModUiCallbacks : public ModUiTest {
protected:
    void SetUp() override {
        ModUiTest::SetUp();
        mod_calls.clear();
        QueuedCallback stale;
        // Takes callbacks until none is left; one remaining from an earlier test would otherwise
        // be called in this one and spoil the counts.
        while (take_queued_ui_callback(stale)) {
        }
        enter(first_function, mod_function<1>);
        enter(second_function, mod_function<2>);
    }
    // The runner on the game side, with no context open.
    void run_callbacks() {
        // The context is closed first so that dispatching has to open it itself, which
        // `mod_function` checks. It is opened again afterwards for the rest of the test.
        context.close();
        const std::uint64_t sp = ctx.r29;
        dispatch_queued_callbacks(rdram, &ctx);
        // The dispatcher lowers the stack pointer for its calls and must put it back, or the game
        // code that runs next would lose its place on the stack.
        EXPECT_EQ(ctx.r29, sp);
        context.open();
    }
};

TEST_F(ModUiCallbacks, AClickCallsEveryRegisteredFunctionInOrder) {
    const std::int32_t button = ui("hostui_create_button", context.slot_id, -2, put_string(0x80100000, "Go"), 0);
    ui("hostui_register_callback", button, first_function, 111);
    ui("hostui_register_callback", button, second_function, 222);
    // One event gives two calls, in the order of registration, each with its own userdata.
    element(button)->handle_event(make_event(EventClick{3.5f, 4.0f}));
    run_callbacks();
    ASSERT_EQ(mod_calls.size(), 2u);
    for (std::size_t i = 0; i < 2; i++) {
        const ModCall& call = mod_calls[i];
        EXPECT_EQ(call.function, static_cast<int>(i) + 1);
        EXPECT_EQ(call.element, button);
        EXPECT_EQ(call.userdata, i == 0 ? 111u : 222u);
        EXPECT_EQ(call.record_address, static_cast<std::uint32_t>(stack_top));
        // During the call the stack pointer is 16 bytes lower than outside it.
        EXPECT_EQ(call.sp, ctx.r29 - 16);
        EXPECT_EQ(call.record[0], 1u);
        // Floats travel as their bit pattern, not converted to integers: 3.5 arrives as
        // 0x40600000.
        EXPECT_EQ(call.record[1], std::bit_cast<std::uint32_t>(3.5f));
        EXPECT_EQ(call.record[2], std::bit_cast<std::uint32_t>(4.0f));
        EXPECT_EQ(call.record[3], 0u);
    }
}

TEST_F(ModUiCallbacks, OnlyEventsForModsReachThem) {
    const std::int32_t plain = ui("hostui_create_element", context.slot_id, -2);
    ui("hostui_register_callback", plain, first_function, 0);
    Element* target = element(plain);
    target->handle_event(make_event(EventFocus{true}));
    target->handle_event(make_event(EventText{"typed"}));
    target->handle_event(make_event(EventNavigate{NavDirection::Down}));
    target->handle_event(make_event(EventMouseButton{5.0f, 6.0f, MouseButton::Left, true}));
    target->handle_event(make_event(EventFocus{false}));
    target->handle_event(make_event(EventDrag{1.0f, 2.0f, DragPhase::End}));
    target->handle_event(make_event(EventMenuAction{MenuAction::Back}));
    target->handle_event(make_event(std::monostate{}));
    target->handle_event(make_event(EventDrag{7.5f, -3.0f, DragPhase::Start}));
    target->handle_event(make_event(EventHover{true}));
    target->handle_event(make_event(EventEnable{false}));
    target->handle_event(make_event(EventEnable{true}));
    target->handle_event(make_event(EventHover{false}));
    run_callbacks();
    // Of the 13 events, the text, the navigation and the mouse button are left out. The calls are,
    // in order, two focus, the drag's end, the menu action, the update (the empty event) and the
    // five compared as a table.
    ASSERT_EQ(mod_calls.size(), 10u);
    EXPECT_EQ(mod_calls[0].record[0], 2u);
    EXPECT_EQ(mod_calls[0].record[1], 1u);
    // The second word covers bytes 4 to 7 of the record, so a flag of 1 is stored as 00 00 00 01
    // and a mod can read byte 7 alone.
    EXPECT_EQ(mod_calls[0].flag_byte, 1u);  // big-endian words: the flag is the word's last byte
    EXPECT_EQ(mod_calls[1].record[1], 0u);
    EXPECT_EQ(mod_calls[2].record[0], 5u);
    EXPECT_EQ(mod_calls[2].record[3], 3u);
    EXPECT_EQ(mod_calls[3].record[0], 10u);
    EXPECT_EQ(mod_calls[3].record[1], 3u);
    EXPECT_EQ(mod_calls[4].record[0], 7u);
    // The drag's place and phase; after it, the hover and enable records
    // carry their flag alone.
    const std::uint32_t tail[5][4] = {{5, std::bit_cast<std::uint32_t>(7.5f), std::bit_cast<std::uint32_t>(-3.0f), 1},
                                      {3, 1, 0, 0},
                                      {4, 0, 0, 0},
                                      {4, 1, 0, 0},
                                      {3, 0, 0, 0}};
    for (std::size_t i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        // All four words are compared, so a hover record that still held the 7.5 and -3 of the
        // drag before it would fail.
        EXPECT_EQ(std::vector<std::uint32_t>(mod_calls[5 + i].record, mod_calls[5 + i].record + 4),
                  std::vector<std::uint32_t>(tail[i], tail[i] + 4));
    }
    EXPECT_EQ(mod_calls[6].flag_byte, 1u);
}

TEST_F(ModUiCallbacks, AnElementMadeByTheModHearsOnlyUpdates) {
    const std::int32_t plain = ui("hostui_create_element", context.slot_id, -2);
    ui("hostui_register_callback", plain, first_function, 0);
    // This click goes in through the document element, not straight to `handle_event` as in the
    // tests above, and must lead to no call although a function is registered.
    element(plain)->get_base()->dispatch_event(uidoc::EventId::Click);
    element(plain)->queue_update();
    // Delivers the queued update, which puts its callback in the queue; without this step
    // `run_callbacks` would find nothing to call.
    context.process_updates();
    run_callbacks();
    ASSERT_EQ(mod_calls.size(), 1u);
    // 7 is the same type that the empty event gave in the test above.
    EXPECT_EQ(mod_calls[0].record[0], 7u);
}

} // namespace mod_ui_callbacks_test
} // namespace hostui::test
