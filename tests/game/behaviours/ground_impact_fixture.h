#pragma once
// The ground-impact fixture on the behaviour console: the print list is the
// real limit-12 bounded list on the real heap, the joints, ground tint and
// generator real; the print sprite creator, shake, rumble and ring spawner
// are fakes keeping what they were given, and the floor search answers from
// one planted floor height.
#include <algorithm>
#include <tuple>

#include "declared_words.h"
#include "death_effect_fixture.h"
#include "game/behaviours/block2/footprints.h"
#include "game/behaviours/block2/ground_tint.h"
#include "game/emitters/effect_queue.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/camera/camera.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/sprite_effects.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"

namespace test {

class GroundImpactFixture : public DeathEffectFixture {
protected:
    static constexpr vaddr prints_at = 0x80390000, camera0 = 0x80400000;
    static constexpr uint32_t print_size = 0x140;

    void SetUp() override {
        DeathEffectFixture::SetUp();
        start_handler_objects();
        c_ = make_character(3);
        write_u16(c_ + 0x7A, 0x4000);  // facing byte 64
        for (vaddr a : {game::fn::camera_shake_start.address, game::fn::rumble_at_position.address, game::fn::ring_spawn_callback.address, game::fn::object_destroy.address}) {
            capture_at(a, 0, 0);
        }
        capture(game::fn::ring_spawn_callback, 10, 3);
        capture(game::fn::floor_contact_from_object, 0, 0);
        write_u32(game::footprint_data::camera_records, camera0);
        write_u32(game::footprint_data::shake_camera_index, 2);
        write_f32(game::footprint_data::size_base, 37.0f);  // not the 50 it is added to
        write_f32(game::footprint_data::size_scale, 0.5f);
        write_f32(game::footprint_data::growth_scale, 0.1f);
        write_f32(game::ground_tint_data::white_band_end, -1000.0f);
        write_f32(game::ground_tint_data::dark_band_rate, 0.01f);
        // Each print is a fresh zeroed block; the template goes with the call.
        neighbours.fake(game::fn::sprite_effect_create_b, [this](uint8_t* r, recomp_context* c) {
            Print p;
            p.args = test::declared_args(neighbours.calls().back());
            p.tmpl.resize(game::sprite_template::size);
            game::read_bytes(r, p.args[0], p.tmpl.data(), game::sprite_template::size);
            p.colours.resize(40);
            game::read_bytes(r, p.args[1], p.colours.data(), 40);
            p.at = prints_at + print_size * static_cast<uint32_t>(prints_.size());
            for (vaddr a = p.at; a < p.at + print_size; a += 4) game::write_u32(r, a, 0);
            game::write_u16(r, p.at + 0x1C, 2);
            game::write_u8(r, p.at + 0x5C, p.tmpl[0x44]);
            prints_.push_back(p);
            c->r2 = p.at;
        });
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::floor_find_cached);
            const vaddr probe = received.address("point"), contact = received.address("contact");
            c->r2 = 0;
            if (floor_ > game::read_f32(r, probe + 4) || floor_ < received.f32("limit")) return;
            game::write_f32(r, contact, floor_);
            for (uint32_t i = 0; i < 9; i++) game::write_u16(r, contact + 4 + 2 * i, static_cast<uint16_t>(i + 1));
            game::write_u8(r, contact + 0x1C, contact_flags_);
            c->r2 = 1;
        });
        write_u32(game::effect_queue::release_table + 4 * game::footprint_data::release_kind, 0x150CBF5C);
        write_u32(game::footprint_data::footprint_list, U32(game::call_address(rdram, &ctx, 0x1518AADC, 12u, 1000u, 1u)));
        ASSERT_NE(read_u32(game::footprint_data::footprint_list), 0u);
    }

    struct Print {
        DeclaredWords args;
        std::vector<uint8_t> tmpl, colours;
        vaddr at;
        uint16_t half(uint32_t o) const { return static_cast<uint16_t>(tmpl.at(o) << 8 | tmpl.at(o + 1)); }
        uint32_t word(uint32_t o) const { return uint32_t{half(o)} << 16 | half(o + 2); }
        float real(uint32_t o) const { return std::bit_cast<float>(word(o)); }
    };

    void step(uint32_t foot) { call(game::footprint_effect, c_, foot, 0u); }
    size_t effects() {
        return prints_.size() + calls(game::fn::camera_shake_start) + calls(game::fn::rumble_at_position) +
               calls(game::fn::ring_spawn_callback);
    }

    vaddr c_ = 0;
    float floor_ = 700.0f;
    uint8_t contact_flags_ = 1;  // joint 40 stands at y 1040
    std::vector<Print> prints_;
};

} // namespace test

// One suite over the block's ground impacts, whichever file holds the case.
class GroundImpacts : public test::GroundImpactFixture {};
