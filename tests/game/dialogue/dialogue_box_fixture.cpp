/*
 * Builds a console memory in which a dialogue box can be created, stepped and drawn apart from the
 * rest of the game. SetUp replaces the routines the box calls with fakes that return easily
 * computed values, and writes the timing, viewport, sprite and display-list data the box reads. A
 * test then plants a message record, creates a box over it, runs frames that feed the pad to the
 * update, and draws. What the box asks of the fakes collects in the loads, sprites, texts and
 * events vectors, which grow until a test clears them.
 */
#include "dialogue_box_fixture.h"

#include <algorithm>
#include <cmath>

#include <bit>

#include "game/dialogue/speech.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/hud/glyphs.h"
#include "game/hud/sprites.h"
#include "game/hud/trig.h"
#include "game/modes/frame_lists.h"
#include "game/modes/object_lists.h"

namespace test {

namespace dd = game::dialogue_data;
namespace mr = game::message_record;

namespace {

std::string read_string(uint8_t* rdram, game::vaddr at) {
    std::string s;
    for (uint8_t c; (c = game::read_u8(rdram, at)) != 0; at++) s.push_back(static_cast<char>(c));
    return s;
}

// Returning the new end lets draws chain: a routine that writes one command moves its caller's end
// by exactly 8 bytes.
game::vaddr put_command(uint8_t* rdram, game::vaddr end, uint32_t w0, uint32_t w1) {
    game::write_u32(rdram, end, w0);
    game::write_u32(rdram, end + 4, w1);
    return end + 8;
}

} // namespace

void DialogueBoxFixture::SetUp() {
    GameFixture::SetUp();
    enter_game_routines();
    // Each creation hands out the same address, so a second box overwrites the first. Just three
    // bytes are written here; other fields keep what the previous box left unless the creation
    // routine sets them.
    neighbours.fake(game::fn::object_create, [this](uint8_t* r, recomp_context* c) {
        c->r2 = 0;
        if (create_fails) return;
        game::write_u8(r, box_at, static_cast<uint8_t>(c->r4));
        game::write_u8(r, box_at + 1, static_cast<uint8_t>(c->r5));
        game::write_u8(r, box_at + 0x0C, static_cast<uint8_t>(game::arg_word(r, c, 4)));
        c->r2 = game::reg_of(box_at);
    });
    neighbours.fake(game::fn::object_destroy);
    neighbours.fake(game::fn::voice_stream_get_state, [this](uint8_t*, recomp_context* c) { c->r2 = stream_state; });
    neighbours.fake(game::fn::cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::cos(c->f12.fl); });
    neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
    neighbours.fake(game::fn::view_project_point, [this](uint8_t* r, recomp_context* c) {
        game::write_f32(r, game::arg_word(r, c, 4), project_x);
        game::write_f32(r, game::arg_word(r, c, 5), project_y);
    });
    // "AB\nC" gives a widest row of 2 and 2 rows, so 20 wide and 24 high.
    neighbours.fake(game::fn::text_measure, [](uint8_t* r, recomp_context* c) {
        const std::string text = read_string(r, U32(c->r4));
        // An empty text measures nothing, so a row's height and the raise before it differ.
        size_t widest = 0, row = 0, rows = text.empty() ? 0 : 1;
        for (char ch : text) {
            if (ch == '\n') rows++, row = 0;
            else widest = std::max(widest, ++row);
        }
        game::write_u32(r, U32(c->r5), static_cast<uint32_t>(10 * widest));
        game::write_u32(r, U32(c->r6), static_cast<uint32_t>(12 * rows));
        game::write_u32(r, U32(c->r7), text.empty() ? 0 : row_depth);
    });
    // The scaled draw receives an instance and not the sprite header, so the header is remembered
    // here and joined to the draw that follows.
    neighbours.fake(game::fn::sprite_draw, [this](uint8_t* r, recomp_context* c) {
        last_sprite = U32(c->r5);
        loads.push_back(last_sprite);
        c->r2 = game::reg_of(put_command(r, U32(c->r4), 0xFD000000, last_sprite));
    });
    neighbours.fake(game::fn::sprite_draw_scaled, [this](uint8_t* r, recomp_context* c) {
        const game::vaddr inst = U32(c->r5);
        sprites.push_back({last_sprite, game::bits_float(c->r6), game::bits_float(c->r7),
                           game::read_s16(r, inst + 6), game::read_s16(r, inst + 8), game::read_u8(r, inst + 0x0A),
                           game::read_u8(r, inst + 0x0D), game::read_u8(r, dd::sprite_prim_rgb),
                           game::read_u8(r, dd::sprite_prim_rgb + 1), game::read_u8(r, dd::sprite_prim_rgb + 2)});
        c->r2 = game::reg_of(put_command(r, U32(c->r4), 0xE4000000, 0));
    });
    neighbours.fake(game::fn::func_150417AC, [this](uint8_t* r, recomp_context* c) {
        auto byte = [&](unsigned n) { return static_cast<uint8_t>(game::arg_word(r, c, n)); };
        texts.push_back({read_string(r, U32(c->r7)), game::bits_float(c->r5), game::bits_float(c->r6), byte(4), byte(5),
                         byte(6), byte(7), static_cast<int32_t>(game::arg_word(r, c, 10))});
        c->r2 = game::reg_of(put_command(r, U32(c->r4), 0xE4000001, 0));
    });
    // The event flags are read during the call, because they are cleared again by the time the box
    // has ended.
    neighbours.fake(callback_at, [this](uint8_t* r, recomp_context* c) {
        const uint32_t f = game::read_u32(r, U32(c->r4) + mr::flags) & game::message_flag::events;
        events.push_back({static_cast<int32_t>(U32(c->r5)), U32(c->r6), f});
    });

    // Time: one step a frame; the box grows by half its size a frame.
    write_u8(dd::frame_steps, 1);
    write_f32(dd::frame_time, 1.0f);
    write_f32(dd::box_width_factor, 1.0f);
    write_f32(dd::box_height_factor, 1.0f);
    write_f32(dd::opening_rate, 0.5f);
    write_u8(dd::cutscene_flag, 1);
    write_u32(dd::camera_records, camera_at);
    write_u32(dd::viewports, viewport_at);
    const float viewport[] = {320, 240, 10, 230, 10, 310};  // width, height, top, bottom, left, right
    const uint32_t viewport_fields[] = {0x04, 0x08, 0x24, 0x28, 0x2C, 0x30};
    for (int i = 0; i < 6; i++) write_f32(viewport_at + viewport_fields[i], viewport[i]);
    // Sprite sizes: body 64 x 32, tail 16 x 16.
    for (game::vaddr s : {dd::body_sprite, dd::bubble_body_sprite, dd::tail_sprite, dd::bubble_sprite, dd::alternate_tail_sprite}) {
        const bool body = s == dd::body_sprite || s == dd::bubble_body_sprite;
        write_u16(s + 6, body ? 64 : 16);
        write_u16(s + 8, body ? 32 : 16);
    }
    // Every placement and drawing constant 1.0 unless a test says otherwise;
    // the fold limit is the double -90.
    for (game::vaddr a = 0x800A6D5C; a <= 0x800A6DE8; a += 4) write_f32(a, 1.0f);
    // The double covers two of the float slots just filled, so it has to be written after the
    // loop.
    write_u64(0x800A6DC8, std::bit_cast<uint64_t>(-90.0));
    write_u8(dd::overlay_opacity, 255);
    write_u32(game::frame_data::frame_display_lists, list_a);
    write_u32(game::frame_data::frame_display_lists + 4, list_b);
    write_u32(game::frame_data::dl_command_limit, 1000);
    // Calls logged so far are dropped, so that counts such as destroyed() start from zero in the
    // test body.
    neighbours.clear_calls();
}

void DialogueBoxFixture::plant_record(uint32_t flags, const std::string& text) {
    // Zeroing the whole record removes flags, line count and speaker left by an earlier case in
    // the same test.
    for (uint32_t i = 0; i < mr::size; i++) write_u8(record_at + i, 0);
    write_u32(record_at + mr::flags, flags);
    write_u32(record_at + mr::text, text_at);
    write_u16(record_at + mr::display_time, 100);
    write_bytes(record_at + mr::colour, {0x20, 0x40, 0x60});
    game::write_bytes(rdram, text_at, text.c_str(), text.size() + 1);
}

game::vaddr DialogueBoxFixture::create(uint32_t id, game::vaddr record, uint8_t slot) {
    const game::vaddr box = U32(call(game::dialogue_box_create, id, uint32_t{slot}, 7u, callback_at, record, 9u));
    // A failed creation returns 0, and there is then no box whose input byte could be cleared.
    if (box != 0) write_u8(box + game::dialogue_box_record::input_off, 0);
    return box;
}

void DialogueBoxFixture::frame(uint16_t pad) {
    // The pad is written on each frame, so a button lasts for one call and a plain frame()
    // releases it.
    write_u16(dd::pad_pressed, pad);
    call(game::dialogue_box_update, box_at);
}

int DialogueBoxFixture::frames_until(uint8_t s, int limit) {
    int n = 0;
    // A destroyed box also ends the loop, and the destroy count runs over the whole test: after
    // one box has ended, the calls must be cleared before frames can be counted for the next.
    // Reaching the limit is not reported, so callers check the state themselves.
    while (state() != s && n < limit && destroyed() == 0) {
        frame();
        n++;
    }
    return n;
}

game::vaddr DialogueBoxFixture::draw(game::vaddr end) {
    return U32(call(game::dialogue_box_draw, end, box_at, 0u));
}

} // namespace test
