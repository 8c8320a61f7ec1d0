/*
 * Drives the per-frame passes over the object classes: update, late update, drawing by layer,
 * frame hooks and the view pass. Handlers written in the tests record the calls they get, and draw
 * handlers also write marker commands, so the finished display list shows which object's output
 * was kept. The drawing tests set up two frame buffers side by side and check both the commands
 * and the returned end of the list. They also follow the run phase, which names the class being
 * drawn and goes back to 0 after a pass that was not cut short.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "game/camera/camera_record.h"
#include "game/kernel/fatal.h"
#include "game/modes/frame_lists.h"
#include "game/modes/object_passes.h"
#include "modes/object_fixture.h"
#include "support/game_maths.h"

namespace object_passes_test {

using game::vaddr;
using namespace game::frame_data;
namespace lo = game::listed_object;
namespace desc = game::object_class_descriptor;

constexpr vaddr buffers = 0x80400000;
// Counted in commands of 8 bytes, so one buffer takes 8,000 bytes and the second starts right
// behind it.
constexpr uint32_t buffer_commands = 1000;

// Frame display-list buffers of 1,000 commands each, parity 0. A draw
// handler writes as many commands as the word at +0x10 of its object says,
// each naming the object.
class ObjectPasses : public test::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        write_u32(frame_display_lists, buffers);
        write_u32(frame_display_lists + 4, buffers + 8 * buffer_commands);
        write_u8(game::frame_parity, 0);
        // Below the 1,000 commands that a buffer holds, so the limit is met before the buffer's
        // end unless a test raises it.
        write_u32(dl_command_limit, 800);
        // Draw handlers get the list position in r4 and the object in r5, and return the new
        // position in r2. The pass goes on from that value, so the return is what makes the
        // written commands count.
        drawer = handler([this](uint8_t* r, recomp_context* c) {
            vaddr dl = U32(c->r4);
            const vaddr object = U32(c->r5);
            drawn.push_back(object);
            phases.push_back(game::read_u32(r, game::run_phase));
            for (uint32_t i = game::read_u32(r, object + 0x10); i > 0; i--, dl += 8) {
                game::write_u32(r, dl, 0x01000000);
                game::write_u32(r, dl + 4, object);
            }
            c->r2 = dl;
        });
    }

    vaddr drawable(uint32_t cls, uint32_t commands, uint32_t group = 0) {
        set_handler(cls, desc::draw, drawer);
        const vaddr o = create(cls, group);
        // The drawer reads this word as the number of commands to write, so the size of an
        // object's output is set per object while the class shares one handler.
        write_u32(o + 0x10, commands);
        return o;
    }

    vaddr draw_pass(vaddr dl, int32_t layer, uint32_t group = 0, int16_t view = 0) {
        // The routine takes the view before the group, unlike this helper. The view is widened
        // with its sign, so -2 arrives as 0xFFFFFFFE.
        return static_cast<vaddr>(call(game::objects_draw_pass, dl, static_cast<uint32_t>(layer),
                                       static_cast<uint32_t>(static_cast<int32_t>(view)), group));
    }

    // The objects whose commands stand in the list [from, to).
    std::vector<vaddr> objects_in(vaddr from, vaddr to) {
        std::vector<vaddr> out;
        for (vaddr a = from; a < to; a += 8) {
            // The marker word picks out the drawer's commands, so the pass's own commands are
            // skipped. Neighbouring commands of one object give a single entry.
            if (read_u32(a) == 0x01000000 && (out.empty() || out.back() != read_u32(a + 4))) out.push_back(read_u32(a + 4));
        }
        return out;
    }

    vaddr drawer = 0;
    std::vector<vaddr> drawn;
    std::vector<uint32_t> phases;
};

TEST_F(ObjectPasses, UpdatePassesRunGroupsOutermostOverClassesZeroTo100) {
    std::vector<std::pair<uint32_t, uint32_t>> updated, late;
    auto recorder = [this](std::vector<std::pair<uint32_t, uint32_t>>& into) {
        return handler([this, &into](uint8_t* r, recomp_context* c) {
            into.push_back({game::read_u8(r, U32(c->r4) + lo::class_no), game::read_u8(r, U32(c->r4) + lo::group)});
            // Exactly one walk is open while an update handler runs, which the cursor count shows
            // as 0.
            EXPECT_EQ(cursor_count(), 0);
        });
    };
    const vaddr update = recorder(updated), late_update = recorder(late);
    // Classes are given out of order and group 1 is filled before group 0, so the expected order
    // can only come from the pass and not from the order of creation.
    for (uint32_t cls : {100u, 3u, 101u}) {
        set_handler(cls, desc::update, update);
        set_handler(cls, desc::late_update, late_update);
        create(cls, 1);
        create(cls, 0);
    }
    call(game::objects_update_all);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{3, 0}, {100, 0}, {3, 1}, {100, 1}};
    EXPECT_EQ(updated, expected) << "class 101 and up are never updated";
    call(game::objects_update_late);
    EXPECT_EQ(late, expected);
    EXPECT_EQ(cursor_count(), -1);
}

TEST_F(ObjectPasses, EachLayerDrawsItsClassesAndSomeClassesNeverDraw) {
    for (uint32_t cls = 0; cls < game::object_data::class_count; cls++) {
        drawable(cls, 1);
        drawable(cls, 1, 1);  // group 1 is a pass of its own
    }
    auto classes_drawn = [&](int32_t layer) {
        drawn.clear();
        draw_pass(buffers, layer);
        std::vector<uint32_t> out;
        for (vaddr o : drawn) out.push_back(read_u8(o + lo::class_no));
        return out;
    };
    auto span = [](uint32_t first, uint32_t last) {
        std::vector<uint32_t> out;
        for (uint32_t c = first; c <= last; c++) out.push_back(c);
        return out;
    };
    // The ranges leave gaps between layers, for instance class 65 between layers 0 and 1. Layers
    // 7, 9 and -1 draw the same classes as layer 4, so a number outside 0 to 6 falls back to that
    // set.
    const std::pair<int32_t, std::vector<uint32_t>> rows[] = {
        {0, span(1, 64)},  {1, span(66, 78)}, {2, span(80, 87)},  {3, span(89, 91)}, {4, span(93, 95)},
        {5, span(97, 98)}, {6, {100}},        {7, span(93, 95)},  {9, span(93, 95)}, {-1, span(93, 95)},
    };
    std::set<uint32_t> ever;
    for (const auto& [layer, expected] : rows) {
        const auto got = classes_drawn(layer);
        EXPECT_EQ(got, expected) << "layer " << layer;
        ever.insert(got.begin(), got.end());
    }
    // Judged over the layers tried together, since a class missing from one layer could still turn
    // up in another.
    for (uint32_t never : {0u, 65u, 79u, 88u, 92u, 96u, 99u, 101u, 102u, 103u}) EXPECT_FALSE(ever.count(never)) << never;
}

TEST_F(ObjectPasses, AClassIsFramedByItsListsHooksAndTheResetCache) {
    const uint32_t cls = 70;
    const vaddr a = drawable(cls, 1);
    write_u32(game::object_class_descriptor_of(cls) + desc::class_dl, 0x06001000);
    write_u32(game::object_class_descriptor_of(cls) + desc::class_dl_end, 0x06002000);
    std::vector<uint32_t> pre_args, post_args;
    // Reads the cached values at the moment the hook runs. The planted 0x1234 and 1 must already
    // have become 0xFFFF and 0, so the reset comes before pre_draw. Returning r4 as r2 adds no
    // commands.
    set_handler(cls, desc::pre_draw, handler([&](uint8_t* r, recomp_context* c) {
                    pre_args = {U32(c->r5), U32(c->r6), U32(c->r7), game::read_u16(r, 0x800DD1C0),
                                game::read_u32(r, 0x800DD224), game::read_u8(r, game::pass_data::sprite_tint_locked)};
                    c->r2 = c->r4;
                }));
    set_handler(cls, desc::post_draw, handler([&](uint8_t*, recomp_context* c) {
                    post_args = {U32(c->r5), U32(c->r6)};
                    c->r2 = c->r4;
                }));
    set_handler(cls + 1, desc::class_dl, 0x06003000);  // no draw handler: never drawn
    create(cls + 1);
    set_handler(cls + 2, desc::draw, drawer);          // drawable but empty
    write_u8(game::pass_data::sprite_tint_locked, 1);
    write_u16(0x800DD1C0, 0x1234);

    const vaddr end = draw_pass(buffers, 1, 0, -2);
    // The class's opening list comes before its objects and the closing list after them. Classes
    // 71 and 72 lie in the same layer but add no command: one has no draw handler, the other no
    // object.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0xDA380003, game::pass_data::object_model_matrix},
        {0xDE000000, 0x06001000},
        {0xD9FDFFFF, 0},
        {0x01000000, a},
        {0xDE000000, 0x06002000},
        {0xD9FFFFFF, 1},
    };
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (vaddr p = buffers; p < end; p += 8) got.push_back({read_u32(p), read_u32(p + 4)});
    EXPECT_EQ(got, expected);
    EXPECT_EQ(pre_args, (std::vector<uint32_t>{cls, 0, 0xFFFFFFFE, 0xFFFF, 2, 0}));
    EXPECT_EQ(post_args, (std::vector<uint32_t>{cls, 0xFFFFFFFE}));
    // Seen from inside the draw handler, the phase holds the class number 70 in its low bits.
    // After the pass it must be 0 again.
    EXPECT_EQ(phases, std::vector<uint32_t>{0x07000000 | cls});
    EXPECT_EQ(read_u32(game::run_phase), 0u);
}

TEST_F(ObjectPasses, AFullListDropsObjectsOrWholeClassesByTheClassMode) {
    // Layer 2, class 80; the list starts 10 commands into the buffer and may
    // hold 40. Objects are drawn c, b, a.
    const uint32_t cls = 80;
    const vaddr start = buffers + 80;
    write_u32(dl_command_limit, 40);
    struct Row {
        const char* what;
        int8_t mode;
        uint32_t a, b, c;      // commands per object
        uint32_t post;         // commands post_draw adds
        bool cut_back;         // the pass returns the class's start
        std::vector<int> kept; // objects whose commands remain: 0 a, 1 b, 2 c
    };
    // Mode 1 checks after each object, mode 0 once for the class, and mode 2 not at all. In the
    // first row b's 40 commands are taken back while c and a stay. In the second a and c fit with
    // 6 commands, but the 30 from post_draw push the class over the limit, so the whole class is
    // cut.
    const Row rows[] = {
        {"per object: the oversized one is dropped", 1, 3, 40, 3, 0, false, {2, 0}},
        {"per object: closing commands still too many", 1, 3, 40, 3, 30, true, {}},
        {"whole class: everything drawn, then cut", 0, 3, 40, 3, 0, true, {}},
        {"whole class within the limit", 0, 3, 20, 3, 0, false, {2, 1, 0}},
        {"no check", 2, 3, 40, 3, 0, false, {2, 1, 0}},
    };
    for (const Row& row : rows) {
        // The rows reuse class 80, so the heap, the list head and the phase are set back;
        // otherwise the objects of the row before would be drawn too.
        start_game_heap(rdram, &ctx, neighbours, heap_bytes);
        write_u32(game::object_list_head(0, cls), 0);
        write_u32(game::run_phase, 0);
        write_u8(game::object_class_descriptor_of(cls) + desc::overflow_mode, static_cast<uint8_t>(row.mode));
        const vaddr objs[3] = {drawable(cls, row.a), drawable(cls, row.b), drawable(cls, row.c)};
        set_handler(cls, desc::post_draw, handler([post = row.post](uint8_t*, recomp_context* c) {
                        c->r2 = c->r4 + 8 * post;
                    }));
        drawn.clear();
        const vaddr end = draw_pass(start, 2);
        EXPECT_EQ(drawn.size(), 3u) << row.what << ": every object is tried";
        const vaddr class_start = start + 8;  // after the matrix load
        if (row.cut_back) {
            EXPECT_EQ(end, class_start) << row.what;
            // A class that was cut back leaves its number in the phase word. A pass that kept its
            // output clears it.
            EXPECT_EQ(read_u32(game::run_phase), 0x07000000 | cls) << row.what;
        } else {
            EXPECT_EQ(read_u32(end - 8), 0xD9FFFFFFu) << row.what;
            EXPECT_EQ(read_u32(game::run_phase), 0u) << row.what;
            std::vector<vaddr> kept;
            for (int i : row.kept) kept.push_back(objs[i]);
            EXPECT_EQ(objects_in(class_start, end), kept) << row.what;
        }
    }
}

TEST_F(ObjectPasses, WritesStopAtTheEndOfTheFrameBuffer) {
    // A pass started 2 commands before the buffer's end: its own commands
    // that do not fit are dropped, never written over the next buffer.
    const vaddr end_of_first = buffers + 8 * buffer_commands;
    write_u32(end_of_first, 0xCAFEF00D);
    // Set far above the buffer's size, so the command limit can't be what stops the writes.
    write_u32(dl_command_limit, 5000);
    // The counter is a running total, so the test compares it with its value before the pass.
    const uint64_t dropped = game::frame_list_dropped_commands();
    // There is room for one 8-byte command at this address. The next one is counted as dropped,
    // and the returned end does not go past the buffer.
    const vaddr end = draw_pass(end_of_first - 8, 4);
    EXPECT_EQ(end, end_of_first);
    EXPECT_EQ(read_u32(end_of_first), 0xCAFEF00Du);
    EXPECT_EQ(game::frame_list_dropped_commands(), dropped + 1);
}

TEST_F(ObjectPasses, FrameHooksRunInOrder) {
    std::vector<int> order;
    auto hook = [&](int n) { return handler([&order, n](uint8_t*, recomp_context*) { order.push_back(n); }); };
    set_handler(100, desc::frame_hook, hook(100));
    set_handler(101, desc::frame_hook, hook(101));
    set_handler(0, desc::frame_hook, hook(0));
    call(game::object_classes_frame_hooks);
    EXPECT_EQ(order, (std::vector<int>{0, 100})) << "classes 0..100 only";

    order.clear();
    // Fills the first and third entry and leaves the second empty, so an empty entry has to be
    // skipped and must not end the loop.
    write_u32(game::pass_data::object_frame_hooks, hook(-1));
    write_u32(game::pass_data::object_frame_hooks + 8, hook(-3));
    call(game::object_global_frame_hooks);
    EXPECT_EQ(order, (std::vector<int>{-1, -3}));
}

TEST_F(ObjectPasses, TheTintLockHookLocksAndPassesTheListOn) {
    EXPECT_EQ(static_cast<vaddr>(call(game::sprite_tint_lock_hook, 0x80401234u, 5u, 0u, 0u)), 0x80401234u);
    EXPECT_EQ(read_u8(game::pass_data::sprite_tint_locked), 1);
}

TEST_F(ObjectPasses, TheViewPassCachesEachViewsYawAndVisitsEveryClass) {
    if (!test::enter_game_routine("sinf") || !test::enter_game_routine("cosf")) {
        GTEST_SKIP() << "needs the game's sinf and cosf (text, sprites and maths), not built yet";
    }
    test::plant_game_maths(rdram);
    const vaddr cameras = 0x80500000;
    write_u32(game::camera_records, cameras);
    write_f32(cameras + game::camera_record::view_yaw_radians, 0.5f);
    // The second camera gets a yaw of its own, so a pass that went one view too far would replace
    // the planted 9.0 with a different sine.
    write_f32(cameras + game::camera_record::size + game::camera_record::view_yaw_radians, 1.0f);
    write_u32(game::last_view_index, 0);
    write_f32(game::pass_data::view_yaw_sin + 4, 9.0f);
    std::vector<uint32_t> visited;
    const vaddr visitor = handler([&](uint8_t* r, recomp_context* c) { visited.push_back(game::read_u8(r, U32(c->r4))); });
    // The two ends of the class range. The update passes stop at class 100, while this one has to
    // reach 103.
    for (uint32_t cls : {0u, 103u}) {
        set_handler(cls, desc::view_pass, visitor);
        create(cls);
    }
    call(game::objects_view_pass);
    EXPECT_FLOAT_EQ(read_f32(game::pass_data::view_yaw_sin), std::sin(0.5f));
    EXPECT_FLOAT_EQ(read_f32(game::pass_data::view_yaw_cos), std::cos(0.5f));
    EXPECT_EQ(read_f32(game::pass_data::view_yaw_sin + 4), 9.0f) << "one view: only index 0";
    EXPECT_EQ(read_f32(game::pass_data::main_view_yaw_sin), read_f32(game::pass_data::view_yaw_sin));
    EXPECT_EQ(visited, (std::vector<uint32_t>{0, 103}));
}

} // namespace object_passes_test
