#pragma once
// Handler and lit objects on the real heap and object lists: the class
// descriptors bind each family's class routines, the kind tables start with
// the family's default end forms, other game-data routine tables point at
// recording fakes, and characters are bare records with an id byte.
#include <gtest/gtest.h>

#include <vector>

#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "game/attach_effects/attach_list.h"
#include "game/lights/lights.h"

class HandlerObjects : public test::GameFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr fake_base = 0x15300000;  // made-up routine addresses
    static constexpr vaddr char_a = 0x80500000, char_b = 0x80500400;
    static constexpr vaddr message_data = 0x80510000;
    static constexpr uint32_t retired = game::object_data::retired_class;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(game::behaviours_at::frame_ticks, 1);
        write_u32(0x80082FA0, 1);  // last_view_index: two views
        write_u8(char_a + 0x3B, 7);
        write_u8(char_b + 0x3B, 9);
        namespace ocd = game::object_class_descriptor;
        namespace so = game::simple_object;
        namespace sd = game::simple_object_data;
        namespace tm = game::char_timer_marker;
        for (uint32_t cls : {so::object_class, so::object_class_b}) {
            bind(cls, ocd::update, 0x15149264);
            bind(cls, ocd::draw, 0x15149490);
            bind(cls, ocd::message, 0x15149434);
            bind(cls, ocd::destroy, 0x15149394);
            bind(cls, ocd::free, 0x151493E4);
        }
        write_u32(sd::kind_destroy, 0x1514933C);
        write_u32(sd::kind_free, 0x15149368);
        write_u32(sd::kind_destroy + 4 * tm::kind, 0x15141990);
        write_u32(sd::kind_free + 4 * tm::kind, 0x151419B0);
        write_u32(sd::kind_message + 4 * tm::kind, 0x151419D0);
        namespace lo = game::lit_object;
        namespace ld = game::lit_object_data;
        for (uint32_t cls : {lo::object_class, lo::object_class_b}) {
            bind(cls, ocd::update, 0x15147740);
            bind(cls, ocd::draw, 0x15147C4C);
            bind(cls, ocd::message, 0x15147D1C);
            bind(cls, ocd::destroy, 0x151479E0);
            bind(cls, ocd::free, 0x15147A30);
        }
        write_u32(ld::kind_destroy, 0x151478F4);
        write_u32(ld::kind_free, 0x15147928);
        neighbours.fake(game::fn::char_attachment_remove);
        // Light storage from the real heap, so its release shows in the tags.
        const auto alloc = [](uint8_t* r, recomp_context* c) {
            c->r2 = game::reg_of(game::heap::alloc(r, c, {96, game::heap::Owner::level}));
        };
        neighbours.fake(game::fn::light_array_alloc, alloc);
        neighbours.fake(game::fn::light_state_alloc, alloc);
    }

    void bind(uint32_t cls, game::RecordField<uint32_t> slot, vaddr routine) {
        write_u32(game::object_class_descriptor_of(cls) + slot, routine);
    }

    // A recording fake at the next made-up address, entered in `table` at `index`.
    vaddr routine(test::Neighbours::Body body = nullptr) {
        const vaddr at = fake_base + 0x100 * next_fake_++;
        if (body) {
            neighbours.fake(at, std::move(body));
        } else {
            neighbours.fake(at);
        }
        return at;
    }
    vaddr routine_at(vaddr table, uint32_t index, test::Neighbours::Body body = nullptr) {
        const vaddr at = routine(std::move(body));
        write_u32(table + 4 * index, at);
        return at;
    }
    // A fake routine answering `result`, entered in `table` at `index`.
    vaddr answering(vaddr table, uint32_t index, uint32_t result) {
        return routine_at(table, index, [result](uint8_t*, recomp_context* c) { c->r2 = result; });
    }

    bool listed(uint32_t cls, vaddr object, uint32_t group = 0) {
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + game::listed_object::next)) {
            if (o == object) return true;
        }
        return false;
    }
    uint32_t class_of(vaddr object) { return read_u8(object + game::listed_object::class_no); }
    // The heap owner tag of a block (the top byte of the word before it).
    uint32_t heap_tag(vaddr block) { return read_u32(block - 4) >> 24; }
    vaddr heap_block(uint32_t bytes) { return game::heap::alloc(rdram, &ctx, {bytes, game::heap::Owner::level}); }
    template <typename... Args>
    gpr call_address(vaddr routine, Args... args) {
        return game::call_address(rdram, &ctx, routine, args...);
    }
    void destroy(vaddr object) { call_address(0x1516972C, object); }
    void free(vaddr object) { call_address(0x1516979C, object); }

    // Generic handler objects.
    vaddr spawn(int16_t timer, int8_t expire, int8_t update, int8_t draw, uint8_t flags, uint8_t kind,
                uint32_t payload = 12, uint32_t group = 0) {
        return U32(call(game::spawn_simple_object, static_cast<int32_t>(timer), static_cast<int32_t>(expire),
                        static_cast<int32_t>(update), static_cast<int32_t>(draw), uint32_t{flags}, uint32_t{kind},
                        payload, 0x21u, group));
    }
    int16_t timer(vaddr object) { return static_cast<int16_t>(read_u16(object + game::simple_object::timer.offset)); }
    // A footstep marker (kind 50) following a character.
    vaddr marker(vaddr character, uint8_t id) {
        const vaddr m = spawn(300, -1, -1, -1, 0, game::char_timer_marker::kind);
        game::store(rdram, m, game::char_timer_marker::character, character);
        game::store(rdram, m, game::char_timer_marker::id, id);
        return m;
    }
    void message(vaddr object, uint8_t code) {
        call(game::simple_object_message, object, message_data, uint32_t{code});
    }

private:
    uint32_t next_fake_ = 0;
};
