#include <gtest/gtest.h>

#include <set>

#include "game/framework/main_loop.h"
#include "game/framework/save_records.h"
#include "game/gfx/frame_neighbours.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/viewports.h"
#include "game/gfx/world_walk.h"
#include "game/kernel/boot.h"
#include "game/modes/frame_lists.h"
#include "game/sections/console_library.h"
#include "game/tables.h"
#include "room_run_fixture.h"
#include "support/game_maths.h"

namespace game_frames_test {

using namespace room_run;
using game::vaddr;
namespace fs = game::frame_state;

struct RunOver {};

// Drawing routines of subsystems not built here: a position inside the frame
// lists comes back unchanged, anything else answers 0 (in f0 too, for those
// that give a float).
void draws_nothing(uint8_t* rdram, recomp_context* c) {
    const vaddr a = game::read_u32(rdram, game::frame_data::frame_display_lists);
    const vaddr b = game::read_u32(rdram, game::frame_data::frame_display_lists + 4);
    const vaddr low = std::min(a, b), high = std::max(a, b) + (std::max(a, b) - std::min(a, b));
    const vaddr a0 = U32(c->r4);
    c->r2 = (low != 0 && a0 >= low && a0 <= high) ? c->r4 : 0;
    c->f0.fl = 0.0f;
}

// The main loop with the room set-up and the whole frame real: the frame
// routine, its passes, frame begin, the world pass and the scene hooks. The
// scheduler is a queue of retrace and task-done notices; the submission is a
// null renderer that checks and counts each list and hands the task back.
class GameFrames : public RoomRunFixture {
protected:
    static constexpr uint32_t frames_to_run = 600;
    static constexpr vaddr retrace = 0x8003B240;
    static constexpr vaddr backdrop = 0x15300100;

    void SetUp() override {
        RoomRunFixture::SetUp();
        test::plant_game_maths(rdram);
        std::set<vaddr> real;
        for (const game::FunctionTable table :
             {game::frame_routine_functions, game::frame_draw_pass_functions, game::frame_begin_functions,
              game::sky_box_functions, game::world_pass_functions, game::scene_hook_functions,
              game::viewport_functions, game::view_setup_functions, game::hud_trig_functions,
              game::hud_matrix_functions, game::hud_angle_functions, game::segment_matrix_functions, game::hud_projection_functions, game::hud_vector_functions, game::hud_look_at_functions}) {
            for (const game::GameFunction& f : table) {
                enter(f.vram, f.func);
                real.insert(f.vram);
            }
        }
        for (const game::FunctionTable table : real_tables()) {
            for (const game::GameFunction& f : table) real.insert(f.vram);
        }
        real.insert(game::fn::message_receive_recomp.address);  // the cartridge fixture's queues
        for (const game::FrameNeighbour& n : game::frame_neighbours()) {
            if (real.count(n.vram) == 0) enter(n.vram, draws_nothing);
        }
        // The world walk (not built here) copies nothing of the room's list.
        neighbours.fake(game::fn::world_dl_build_visible, [](uint8_t*, recomp_context* c) { c->r2 = c->r5; });
        // The views as their owner sets them up, with the real records.
        neighbours.fake(game::fn::viewports_setup, [](uint8_t* mem, recomp_context* c) { game::viewports_setup(mem, c); });
        neighbours.fake(game::fn::controller_update,
                        [](uint8_t*, recomp_context* c) { c->r2 = (gpr)(int32_t)0x800BE730; });
        neighbours.fake(game::fn::eeprom_write_save);
        neighbours.fake(game::fn::gfx_frame_submit, [this](uint8_t* mem, recomp_context*) { submit(mem); });
        // The room's frames begin: once for the first room, the second time
        // the run is over.
        // The scheduler's notices: a retrace, then the task's done notice.
        neighbours.fake(game::fn::code_page_cache_flush, [this](uint8_t*, recomp_context*) {
            if (rooms_begun++ == 1) throw RunOver{};
            for (uint32_t i = 0; i < frames_to_run; ++i) {
                send(retrace);
                send(fs::gfx_done_messages + 32 * (i % 2));
            }
        });
        write_u16(retrace, game::retrace_notice);
        // Every backdrop kind draws nothing here.
        enter(backdrop, draws_nothing);
        for (uint32_t kind = 0; kind < 8; ++kind) write_u32(0x800891D8 + 4 * kind, backdrop);
    }

    void send(vaddr message) {
        recomp_context scratch = ctx;
        game::fn::message_send_recomp(rdram, &scratch, game::into(fs::frame_queue), message, 0);  // no wait
    }

    // The null renderer: one list per drawn frame, ended and inside its
    // buffer; the task comes back with the other parity's done notice.
    void submit(uint8_t* mem) {
        const uint32_t p = game::read_u8(mem, game::frame_parity) & 1;
        const vaddr start = game::read_u32(mem, game::frame_data::frame_display_lists + 4 * p);
        const vaddr other = game::read_u32(mem, game::frame_data::frame_display_lists + 4 * (1 - p));
        const uint32_t capacity = start < other ? other - start : start - other;
        const vaddr cursor = game::read_u32(mem, game::frame_data::frame_dl_cursor);
        EXPECT_GE(cursor, start + 40) << "frame " << lists.size();
        EXPECT_LE(cursor - start, capacity) << "frame " << lists.size();
        EXPECT_EQ(game::read_u32(mem, cursor - 16), 0xE9000000u);
        EXPECT_EQ(game::read_u32(mem, cursor - 8), 0xDF000000u);
        lists.push_back(p);
        game::write_u8(mem, game::frame_parity, static_cast<uint8_t>(1 - p));
        game::write_u16(mem, fs::gfx_tasks_pending, static_cast<uint16_t>(game::read_s16(mem, fs::gfx_tasks_pending) + 1));
        if (lists.size() == frames_to_run) {
            game::write_u8(mem, fs::game_transition, 3);
        }
    }

    std::vector<uint32_t> lists;
    int rooms_begun = 0;
};

TEST_F(GameFrames, SixHundredFramesOfTheRealFrameRoutine) {
    const uint64_t dropped_before = game::frame_list_dropped_commands();
    EXPECT_THROW(call(game::func_15007830), RunOver);
    ASSERT_EQ(lists.size(), frames_to_run) << "one list per drawn frame";
    for (size_t i = 0; i < lists.size(); ++i) ASSERT_EQ(lists[i], i % 2) << "parities alternate";
    EXPECT_EQ(game::frame_list_dropped_commands(), dropped_before) << "no list overran its buffer";
    EXPECT_EQ(read_u16(fs::gfx_tasks_pending), 0u);
    EXPECT_EQ(rooms_begun, 2) << "the room's frames ended after its last task, and the next room began";
}

} // namespace game_frames_test
