#pragma once
// Gunfire on the behaviour console with the real heap and object lists:
// characters in their real slots, joint matrices that only translate, a
// camera record, and the services that leave the block (attacks, impacts,
// the shot tracer, sounds, sprites, the floor search and the world's line
// test) recording; util_random scripted.
#include <deque>
#include <vector>

#include "declared_words.h"
#include "behaviour_fixture.h"
#include "game/audio/music_handlers.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/characters/attacks.h"
#include "game/collision/segment_test.h"
#include "game/fire_effects/shot_trace.h"
#include "game/hud/floor_contact.h"
#include "game/kernel/segment_library.h"
#include "game/characters/character_record.h"
#include "game/modes/object_lists.h"
#include "support/game_heap.h"

namespace test {

class GunfireFixture : public BehaviourFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr joints = 0x80600000, cameras = 0x80610000, headers = 0x80620000;
    static constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;

    void SetUp() override {
        BehaviourFixture::SetUp();
        start_game_heap(rdram, &ctx, neighbours, 0x40000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        namespace fn = game::fn;
        neighbours.fake_all(fn::area_attack_at, fn::surface_impact_effect, fn::ray_hit_trace, fn::sound_play_3d,
                            fn::sound_stop, fn::sound_post_request, fn::follow_sprite_companion, fn::col_segment_test,
                            fn::floor_find_cached);
        neighbours.fake(fn::sound_play_at_position, 0x55u);
        neighbours.fake(fn::util_random, [this](uint8_t*, recomp_context* c) {
            random_draws++;
            c->r2 = 0;
            if (!randoms.empty()) {
                c->r2 = randoms.front();
                randoms.pop_front();
            }
        });
        // Joint j moves points by (0, 0, -10 j).
        for (uint32_t j = 0; j < 8; j++) {
            for (uint32_t i = 0; i < 16; i++) write_f32(joints + 64 * j + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
            write_f32(joints + 64 * j + 0x38, -10.0f * j);
        }
        write_u32(0x800DBFF0, cameras);
    }

    static vaddr slot(uint32_t n) { return game::character_of_slot(n); }
    // A live character at a point: life 1, its own id byte, no player.
    vaddr character(uint32_t n, float x, float y, float z) {
        const vaddr c = slot(n);
        write_u32(c, 1);
        vec(c + 0x14, x, y, z);
        write_u8(c + 0x3B, static_cast<uint8_t>(40 + n));
        write_u8(c + 0x127, 0xFF);
        write_u8(c + 0x1CA, 1);
        return c;
    }

    std::vector<vaddr> list(uint32_t cls, uint32_t group = 0) {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0 && out.size() < 64;
             o = read_u32(o + game::listed_object::next)) {
            out.push_back(o);
        }
        return out;
    }

    // Word n of a recorded call where its routine's declaration puts it; an
    // integer or address word read as a float, a float word as an integer or
    // a word past the declared ones states another contract and fails.
    static uint32_t word(const DeclaredCall& c, unsigned n) { return checked_word(c, n, false); }
    static float real(const DeclaredCall& c, unsigned n) { return game::bits_float(checked_word(c, n, true)); }
    template <game::vaddr A, typename S>
    std::vector<DeclaredCall> made(const game::Routine<A, S>& routine) {
        return neighbours.calls_to(routine);
    }

    static uint32_t checked_word(const DeclaredCall& c, unsigned n, bool as_float) {
        const game::RoutineShape& shape = *game::declared_routine(c.raw().vram);
        const bool is_float = n < shape.words && (shape.kinds[n] == game::WordKind::float_bits ||
                                                  shape.kinds[n] == game::WordKind::float_reg);
        if (n >= shape.words || is_float != as_float) {
            ADD_FAILURE() << shape.name << "'s word " << n << " is not declared " << (as_float ? "a float" : "a word")
                          << ": " << shape.signature;
            return 0;
        }
        return declared_word(c.raw(), n);
    }

    std::deque<uint32_t> randoms;
    int random_draws = 0;
};

} // namespace test
