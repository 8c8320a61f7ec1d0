#pragma once
// A console for the frame routine and its passes: two adjacent frame lists,
// viewport records, camera records, and every routine the frame calls by
// address faked. Each fake logs its name; a fake handed a position inside the
// frame lists answers it back (drawing routines that draw nothing), the rest
// answer 0 unless a test gives them a body.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "game/camera/camera_record.h"
#include "game/gfx/frame_neighbours.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/viewports.h"
#include "support/game_fixture.h"

namespace test {

class FrameFixture : public GameFixture {
protected:
    static constexpr game::vaddr list0 = 0x80300000;
    static constexpr uint32_t list_commands = 4096;
    static constexpr game::vaddr list1 = list0 + 8 * list_commands;
    static constexpr game::vaddr records = 0x80200000;   // viewport records
    static constexpr game::vaddr cameras = 0x80210000;   // camera records
    static constexpr game::vaddr retrace = 0x80220000;   // a type-1 message
    static constexpr game::vaddr zbuffer = 0x80400000;

    void SetUp() override {
        GameFixture::SetUp();
        write_u32(game::frame_data::frame_display_lists, list0);
        write_u32(game::frame_data::frame_display_lists + 4, list1);
        write_u32(game::frame_data::dl_command_limit, list_commands - 500);
        write_u32(game::viewports, records);
        write_u32(game::camera_records, cameras);
        write_u32(game::zbuffer_address, zbuffer);
        write_u32(game::screen_width, 320);
        write_u32(game::screen_height, 240);
        for (uint32_t i = 0; i < 4; ++i) write_u8(game::viewport_order + i, static_cast<uint8_t>(i));
        write_u16(retrace, game::retrace_notice);
        for (uint32_t p = 0; p < 2; ++p) write_u16(game::frame_state::gfx_done_messages + 32 * p, game::task_done);
        for (const game::FrameNeighbour& n : game::frame_neighbours()) {
            names[n.vram] = n.name;
            fake(n.name, {});
        }
        // The queue hands out the test's messages in order.
        on("message_receive_recomp", [this](uint8_t* mem, recomp_context* c) {
            if (messages.empty()) throw NoMoreMessages{};
            game::write_u32(mem, U32(c->r5), messages.front());
            messages.pop_front();
            c->r2 = 0;
        });
        on("game_update_pass", [](uint8_t*, recomp_context* c) { c->r2 = 1; });
        write_u32(game::frame_data::frame_dl_cursor, list0);
        call(game::gfx_frame_lists_begin);
        log.clear();
    }

    struct NoMoreMessages {};

    // Replaces a named fake's body; the call is still logged.
    void on(const std::string& name, Neighbours::Body body) { fake(name, std::move(body)); }

    void fake(const std::string& name, Neighbours::Body body) {
        const game::vaddr vram = address_of(name);
        neighbours.fake(vram, [this, name, body](uint8_t* mem, recomp_context* c) {
            log.push_back(name);
            const game::vaddr a0 = U32(c->r4);
            c->r2 = (a0 >= list0 && a0 <= list1 + 8 * list_commands) ? c->r4 : 0;
            if (body) body(mem, c);
        });
    }

    game::vaddr address_of(const std::string& name) const {
        for (const game::FrameNeighbour& n : game::frame_neighbours()) {
            if (name == n.name) return n.vram;
        }
        ADD_FAILURE() << "no frame neighbour " << name;
        return 0;
    }

    // The calls a named neighbour was given, read by the names and kinds of
    // its declaration.
    std::vector<DeclaredCall> calls_to(const std::string& name) const {
        std::vector<DeclaredCall> out;
        const game::RoutineShape* shape = game::declared_routine(address_of(name));
        if (shape == nullptr) {
            ADD_FAILURE() << "no declaration of " << name;
            return out;
        }
        for (const NeighbourCall& c : neighbours.calls_to(shape->address)) out.emplace_back(*shape, c);
        return out;
    }
    size_t count_calls(const std::string& name) const { return neighbours.count(address_of(name)); }

    // Appends `count` no-op commands at the position a drawing fake got.
    static void draw_commands(uint8_t* mem, recomp_context* c, uint32_t count) {
        game::vaddr at = U32(c->r4);
        for (uint32_t i = 0; i < count; ++i, at += 8) {
            game::write_u32(mem, at, 0x00000000);
            game::write_u32(mem, at + 4, 0);
        }
        c->r2 = (gpr)(int32_t)at;
    }

    void set_views(uint32_t count) { write_u32(game::last_view_index, count - 1); }

    // The calls logged, filtered to the names given.
    std::vector<std::string> calls_among(std::initializer_list<const char*> wanted) const {
        std::vector<std::string> out;
        for (const std::string& n : log) {
            for (const char* w : wanted) {
                if (n == w) out.push_back(n);
            }
        }
        return out;
    }

    std::deque<game::vaddr> messages;
    std::vector<std::string> log;
    std::map<game::vaddr, std::string> names;
};

} // namespace test
