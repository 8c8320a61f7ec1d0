#pragma once
// The ground of the character life-cycle tests: the real game heap and a
// synthetic cartridge (test::CartridgeFixture), fixture data placed above
// the heap, characters in their slots, per-type tables planted where the
// game keeps them, and the heap's tag ledger.
#include <map>

#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/visibility.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/heap.h"
#include "game/lights/lights.h"
#include "support/cartridge_fixture.h"
#include "support/game_heap.h"
#include "support/game_neighbours.h"

namespace test {

class CharacterFixture : public CartridgeFixture {
protected:
    static constexpr game::vaddr data_start = 0x80700000;  // above the heap, below the work area
    static constexpr game::vaddr data_end = 0x80780000;

    void SetUp() override {
        CartridgeFixture::SetUp();
        call(game::heap_find_largest);
        call(game::cart_io_setup);
        fakes->clear();
        write_s8(game::character_data::player_count, 1);
        // Neighbours every life-cycle routine may reach; tests replace the
        // ones they look at.
        fake_neighbours(neighbours, {"player_look_anim_flags", "char_look_block_check", "scene_has_character",
                                     "char_anim_events_run", "rand_u32"});
    }

    // The routines creation and removal reach: this issue's own ones by
    // their addresses, fakes for the other subsystems'.
    void life_neighbours() {
        enter(game::fn::char_remove.address, game::char_remove);
        enter(game::fn::char_visibility_reset.address, game::char_visibility_reset);
        enter(game::fn::char_set_animation.address, game::char_set_animation);
        enter(game::fn::char_init_from_placement.address, game::char_init_from_placement);
        fake_neighbours(neighbours, {"index_range_clamp", "char_group1_init", "char_group1_cleanup", "sound_stop_character_all",
                                     "char_remove_all_attachments", "char_remove_attachments", "char_afterimage_remove",
                                     "char_parts_release", "char_type_load_info", "char_type_load_anims",
                                     "char_look_state_alloc", "char_type_ensure_loaded", "mp_player_setting",
                                     "char_attachment_create", "char_expression_attach_sets"});
        neighbours.fake(game::fn::light_array_alloc, [this](uint8_t*, recomp_context* c) { c->r2 = alloc(96 * U32(c->r4)); });
        neighbours.fake(game::fn::light_state_alloc, [this](uint8_t*, recomp_context* c) { c->r2 = alloc(16); });
    }

    void write_s8(game::vaddr a, int8_t v) { write_u8(a, static_cast<uint8_t>(v)); }
    void write_s16(game::vaddr a, int16_t v) { write_u16(a, static_cast<uint16_t>(v)); }
    int16_t read_s16(game::vaddr a) { return static_cast<int16_t>(read_u16(a)); }

    // Zeroed fixture bytes, 16-byte aligned.
    game::vaddr data(uint32_t bytes) {
        const game::vaddr at = next_data;
        next_data = (next_data + bytes + 15) & ~15u;
        EXPECT_LE(next_data, data_end) << "fixture data overflows its area";
        for (uint32_t i = 0; i < bytes; i++) write_u8(at + i, 0);
        return at;
    }

    // A reset record in `slot` with a class word and type, not a player.
    game::vaddr character(uint32_t slot, uint8_t type, uint32_t class_word = 4) {
        namespace cr = game::character_record;
        const game::vaddr r = game::character_of_slot(slot);
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(r + i, 0);
        write_u32(r + cr::class_word, class_word);
        write_u8(r + cr::type, type);
        write_u8(r + cr::player, cr::not_a_player);
        write_u8(r + cr::placement, 255);
        write_u16(r + cr::anim_id, 0xFFFF);
        write_f32(r + cr::anim_speed, 1.0f);
        write_f32(r + cr::scale_x, 1.0f);
        write_f32(r + cr::scale_y, 1.0f);
        write_u32(r + cr::variants, r + cr::type);
        write_u8(r + cr::variant_base, 1);
        write_u8(r + cr::variant_count, 1);
        return r;
    }

    // A type's animation table: the four words before the entries, then
    // one entry per {asset, end index, events}; the count is the entries'.
    struct AnimEntry {
        uint16_t asset;
        uint16_t end_index = 0;
        uint32_t events = 0;
    };
    game::vaddr anim_table(uint8_t type, std::initializer_list<AnimEntry> entries, game::vaddr actions = 0,
                           uint32_t action_count = 0) {
        const game::vaddr base = data(16 + 8 * static_cast<uint32_t>(entries.size()));
        const game::vaddr table = base + 16;
        write_u32(table - game::anim_entry::action_list, actions);
        write_u32(table - game::anim_entry::action_list_bytes, 24 * action_count);
        uint32_t i = 0;
        for (const AnimEntry& e : entries) {
            write_u16(table + 8 * i, e.asset);
            write_u16(table + 8 * i + 2, e.end_index);
            write_u32(table + 8 * i + 4, e.events);
            i++;
        }
        write_u32(game::character_data::char_anim_tables + 4 * type, table);
        write_u16(game::anim_data::char_anim_counts + 2 * type, static_cast<uint16_t>(entries.size()));
        return table;
    }

    // The live heap blocks: data address -> owner tag.
    std::map<game::vaddr, uint8_t> ledger() {
        std::map<game::vaddr, uint8_t> tags;
        for (game::vaddr b = read_u32(game::heap_globals::first_block); b != 0; b = read_u32(b)) {
            const uint8_t tag = static_cast<uint8_t>(read_u32(b + 8) >> 24);
            if (tag != 0) tags[b + 12] = tag;
        }
        return tags;
    }

    game::vaddr alloc(uint32_t size, game::heap::Owner owner = game::heap::Owner::level) {
        return game::heap::alloc(rdram, &ctx, {size, owner, game::heap::Align::mode2});
    }

    game::vaddr next_data = data_start;
};

} // namespace test
