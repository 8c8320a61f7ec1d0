#pragma once
// Attachment lists on the real heap and object lists: bare character
// records, owner objects of a class without handlers, a kind table planted
// in game data and recording fakes standing in the handler tables.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/external_routines.h"
#include "game/characters/character_record.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"

class AttachFixture : public test::GameFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr char_a = 0x80500000, char_b = 0x80500400;
    static constexpr vaddr kind_area = 0x80510000;    // planted kind entries, 8 bytes per kind
    static constexpr vaddr fake_base = 0x15300000;    // made-up routine addresses
    static constexpr uint32_t owner_class = 60;       // no handlers: destroy retires
    static constexpr uint32_t retired = game::object_data::retired_class;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u8(char_a + game::character_record::id, 7);
        write_u8(char_b + game::character_record::id, 9);
        write_u32(char_a, 2);
        write_u32(char_b, 2);
        neighbours.clear_calls();
    }

    // Kind k's entry: (message handler, release handler, first child, next sibling).
    void kind(int16_t k, int16_t message = -1, int16_t release = -1, int16_t child = -1, int16_t sibling = -1) {
        const vaddr entry = kind_area + 8 * static_cast<uint32_t>(k);
        write_u32(game::attach_data::attach_kind_entries + 4 * static_cast<uint32_t>(k), entry);
        const int16_t fields[] = {message, release, child, sibling};
        for (uint32_t i = 0; i < 4; i++) write_u16(entry + 2 * i, static_cast<uint16_t>(fields[i]));
    }

    // A recording fake at the next made-up address answering `result`.
    vaddr routine(gpr result = 0) {
        const vaddr at = fake_base + 0x100 * next_fake_++;
        neighbours.fake(at, result);
        return at;
    }
    vaddr routine(test::Neighbours::Body body) {
        const vaddr at = fake_base + 0x100 * next_fake_++;
        neighbours.fake(at, std::move(body));
        return at;
    }

    vaddr make_owner() {
        return U32(call(game::object_create, owner_class, 0u, 32u, 1u, 0xFFu, 1u));
    }
    vaddr add(vaddr owner, vaddr character, int16_t k) {
        return U32(call(game::char_attachment_add, owner, character, static_cast<int32_t>(k)));
    }

    uint32_t class_of(vaddr object) { return read_u8(object + game::listed_object::class_no); }
    vaddr head(vaddr character) { return read_u32(character + game::character_record::effect_list); }

    // The owners from head to tail, after checking both directions of the links.
    std::vector<vaddr> owners(vaddr character) {
        namespace n = game::char_attachment_node;
        std::vector<vaddr> out, nodes;
        vaddr previous = 0;
        for (vaddr at = head(character); at != 0 && nodes.size() < 64; at = read_u32(at + n::next)) {
            EXPECT_EQ(read_u32(at + n::previous), previous) << "node " << nodes.size();
            EXPECT_EQ(class_of(at), n::object_class);
            nodes.push_back(at);
            out.push_back(read_u32(at + n::owner));
            previous = at;
        }
        return out;
    }

    // Makes the heap refuse objects asked for with its low-memory policy.
    void exhaust_heap() {
        const uint32_t largest = test::game_heap_largest_free(rdram);
        ASSERT_NE(game::heap::alloc(rdram, &ctx, {largest - 2048, game::heap::Owner::level}), 0u);
        ASSERT_LT(test::game_heap_largest_free(rdram), 30720u);
    }

private:
    uint32_t next_fake_ = 0;
};
