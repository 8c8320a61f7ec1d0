#pragma once
// A sprite effect planted at a fixed address over the real heap (for the
// scratch blocks and light arrays), with recording fakes of the object
// lists, the light emission and the texture load, and a 4-frame 32 × 16
// sprite at index 3.
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/character_frame.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"

namespace test {

class SpriteFixture : public GameFixture {
protected:
    // The three regions must stay apart: the template's 88 bytes (0x58) end before the colours at
    // +0x100.
    static constexpr game::vaddr sprite = 0x80600000;   // 0x200 bytes, tail included
    static constexpr game::vaddr source = 0x80610000;   // an 88-byte template
    static constexpr game::vaddr colours = 0x80610100;  // QuadColors
    static constexpr uint8_t sprite_index = 3;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        start_game_heap(rdram, &ctx, neighbours, 0x10000);
        game::render_state_cache_reset(rdram);
        // Every successful creation returns the same address, so a second one in a test reuses the
        // first one's record.
        neighbours.fake(game::fn::object_create, [this](uint8_t*, recomp_context* c) {
            c->r2 = heap_full ? 0 : game::reg_of(sprite);
        });
        // Each light request gets its own 32-byte heap block, whichever of the two routines asked.
        const auto from_the_heap = [](uint8_t* r, recomp_context* c) {
            c->r2 = game::reg_of(game::heap::alloc(r, c, {32, game::heap::Owner::level}));
        };
        neighbours.fake(game::fn::light_array_alloc, from_the_heap);
        neighbours.fake(game::fn::light_state_alloc, from_the_heap);
        neighbours.fake_all(game::fn::object_destroy, game::fn::object_retire, game::fn::object_unlink_free);
        // Hands the list cursor back unmoved, so emitting lights adds no commands to the list.
        neighbours.fake(game::fn::object_lights_emit, [this](uint8_t*, recomp_context* c) {
            c->r2 = game::reg_of(neighbours.calls_to(game::fn::object_lights_emit).back().address("list"));
        });
        // The texture load: a marker pair, and the owed pipe sync paid.
        neighbours.fake(game::fn::rs_set_texture, [this](uint8_t* r, recomp_context* c) {
            // The last recorded call is the one being served, so its arguments can be read by
            // name.
            const auto call = neighbours.calls_to(game::fn::rs_set_texture).back();
            const game::vaddr dl = call.address("cursor");
            game::write_u32(r, dl, 0x7E7E7E7E);
            // The second word tells a test which sprite header was asked for; the cursor then
            // moves on by the pair's 8 bytes.
            game::write_u32(r, dl + 4, call.address("sprite_header"));
            game::write_u8(r, call.address("flag"), 0);
            c->r2 = game::reg_of(dl + 8);
        });
        // The size fixes the expected texture coordinates: (32 - 1) × 64 = 1984 across and (16 -
        // 1) × 64 = 960 down.
        const game::vaddr header = game::effect_data::effect_sprites + game::effect_data::sprite_size * sprite_index;
        write_u8(header + game::effect_data::sprite_frames, 4);
        write_u16(header + game::effect_data::sprite_width, 32);
        write_u16(header + game::effect_data::sprite_height, 16);
        write_u32(game::sprite_data::default_colors, 0);
        write_u32(game::last_view_index, 1);
        set_frame(1, 0.5f);
    }

    // Ticks and time are independent inputs, but the inverse must follow the time: 0.5 gives 2.0,
    // and 0 gives 0 instead of a division by zero.
    void set_frame(int32_t ticks, float time) {
        write_u32(game::character_frame::frame_ticks, static_cast<uint32_t>(ticks));
        write_f32(game::character_frame::frame_time, time);
        write_f32(game::character_frame::frame_time_inverse, time == 0.0f ? 0.0f : 1.0f / time);
    }

    template <typename T, typename V>
    void set(game::RecordField<T> field, V value) { game::store(rdram, sprite, field, value); }
    template <typename T>
    T get(game::RecordField<T> field) { return game::load(rdram, sprite, field); }
    void set_vec(game::vaddr at, float x, float y, float z) {
        write_f32(at, x);
        write_f32(at + 4, y);
        write_f32(at + 8, z);
    }
    // Points entry `kind` of a routine table at a recording fake.
    void plant_routine(game::vaddr table, uint32_t kind, game::vaddr routine, Neighbours::Body body) {
        // Entries are 4-byte addresses, so kind 3 lands at table + 12.
        write_u32(table + 4 * kind, routine);
        neighbours.fake(routine, std::move(body));
    }

    // Only object creation heeds this; light blocks still come from the heap.
    bool heap_full = false;
};

} // namespace test
