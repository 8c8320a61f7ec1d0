#pragma once
// A console with the game heap and empty object lists, class descriptors
// written by the test, and handlers that are test fakes at made-up console
// addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_neighbours.h"

namespace test {

class ObjectFixture : public GameFixture {
protected:
    static constexpr game::vaddr handler_base = 0x15300000;  // fake handler addresses

    void SetUp() override {
        GameFixture::SetUp();
        start_game_heap(rdram, &ctx, neighbours, heap_bytes);
        write_u8(game::object_data::object_cursor_count, 0xFF);
    }

    uint32_t heap_bytes = 0x10000;

    game::vaddr create(uint32_t cls, uint32_t group = 0, uint8_t tag = 0xFF, uint32_t size = 32) {
        return static_cast<game::vaddr>(call(game::object_create, cls, group, size, 0u, uint32_t{tag}, 1u));
    }

    // The objects of a list, head first.
    std::vector<game::vaddr> list(uint32_t group, uint32_t cls) {
        std::vector<game::vaddr> out;
        for (game::vaddr o = read_u32(game::object_list_head(group, cls)); o != 0 && out.size() < 64;
             o = read_u32(o + game::listed_object::next)) {
            out.push_back(o);
        }
        return out;
    }

    // Back links, class and group bytes agree with the list's forward links.
    void expect_intact(uint32_t group, uint32_t cls, const std::string& where) {
        game::vaddr prev = 0;
        for (game::vaddr o : list(group, cls)) {
            EXPECT_EQ(read_u32(o + game::listed_object::prev), prev) << where << ": prev of " << std::hex << o;
            EXPECT_EQ(read_u8(o + game::listed_object::class_no), cls) << where;
            EXPECT_EQ(read_u8(o + game::listed_object::group), group) << where;
            prev = o;
        }
    }

    void set_handler(uint32_t cls, game::RecordField<uint32_t> slot, game::vaddr handler) {
        write_u32(game::object_class_descriptor_of(cls) + slot, handler);
    }

    // A handler fake with a body, entered at the next made-up address.
    game::vaddr handler(Neighbours::Body body) {
        const game::vaddr at = handler_base + 0x100 * next_handler_++;
        neighbours.fake(at, std::move(body));
        return at;
    }

    int8_t cursor_count() { return static_cast<int8_t>(read_u8(game::object_data::object_cursor_count)); }

private:
    uint32_t next_handler_ = 0;
};

} // namespace test
