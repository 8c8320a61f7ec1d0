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
#include "game/behaviours/block3/gunfire.h"
#include "game/characters/character_record.h"
#include "game/modes/object_lists.h"
#include "support/game_heap.h"

namespace test {

class GunfireFixture : public BehaviourFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr area_attack_at = 0x1505D1C4, surface_impact_effect = 0x150E4550, ray_hit_trace = 0x151C229C,
                           sound_play_3d = 0x10010F88, sound_play_at_position = 0x1000FA64, sound_stop = 0x100111C8,
                           sound_post_request = 0x1000E7A0, follow_sprite_companion = 0x15103254,
                           col_segment_test = 0x150AC9C0, floor_find_cached = 0x15046C80, util_random = 0x151EF610,
                           sprite_draw = 0x15094F70, rs_set_othermode = 0x15142FBC;
    static constexpr vaddr joints = 0x80600000, cameras = 0x80610000, headers = 0x80620000;
    static constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;

    void SetUp() override {
        BehaviourFixture::SetUp();
        start_game_heap(rdram, &ctx, neighbours, 0x40000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        for (vaddr a : {area_attack_at, surface_impact_effect, ray_hit_trace, sound_play_3d, sound_stop, sound_post_request,
                        follow_sprite_companion, col_segment_test, floor_find_cached}) {
            neighbours.fake(a);
        }
        neighbours.fake(sound_play_at_position, gpr{0x55});
        neighbours.fake(util_random, [this](uint8_t*, recomp_context* c) {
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

    static uint32_t word(const NeighbourCall& c, unsigned n) { return declared_word(c, n); }
    static float real(const NeighbourCall& c, unsigned n) { return game::bits_float(word(c, n)); }
    std::vector<NeighbourCall> made(vaddr routine) { return neighbours.calls_to(routine); }

    std::deque<uint32_t> randoms;
    int random_draws = 0;
};

} // namespace test
