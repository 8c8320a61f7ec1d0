#pragma once
// Explosions, cracks and tremors on the behaviour console: the effect
// services they reach recorded with copies of the records they get, the
// generator scripted, and the order of the calls kept.
#include <vector>

#include "death_effect_fixture.h"
#include "game/behaviours/block3/explosions.h"

namespace xa = game::explosion_at;
namespace xd = game::explosion_data;
namespace xr = game::explosion_routines;

namespace test {

class ExplosionFixture : public DeathEffectFixture {
protected:
    static constexpr vaddr point = 0x80330000, object = 0x80340000, region = 0x80360000;

    void SetUp() override {
        DeathEffectFixture::SetUp();
        for (vaddr a : recorded) capture(a, 0, 0);
        capture(xa::particle_spawn, 0, 124);
        capture(xa::spray_burst_spawn, 0, 92);
        capture(xa::ground_sprite_effect, 0, 72);
        capture(xa::particle_burst_from_ranges, 0, 0x3C);
        capture(xa::particle_burst_sprite_list, 0, 0x44);
        capture(xa::effect_template_create, 0, 88);
        capture(xa::rumble_start, 0, 8);
        capture(xa::burst_spawn_ranged, 0, 0x5C);
        capture(xa::debris_burst_from_ranges, 1, 0x44);
        capture(xa::effect_burst_directed, 1, 0x40);
        capture(xa::effect_from_template, 0, 112);
        for (vaddr a = object; a < object + 0x200; a += 4) write_u32(a, 0);
    }

    // The floor below the next probe: found at `height` with flags `flags`.
    void floor_at(vaddr finder, float height, uint8_t flags = 1) {
        neighbours.fake(finder, [this, finder, height, flags](uint8_t* r, recomp_context* c) {
            const vaddr contact = U32(c->r7);
            game::write_f32(r, contact, height);
            game::write_u8(r, contact + 0x1C, flags);
            probes.push_back({finder, vec(U32(c->r4)), game::bits_float(U32(c->r6))});
            c->r2 = 1;
        });
    }

    // The recorded calls to any of `routines`, in call order.
    std::vector<vaddr> order(std::initializer_list<vaddr> routines) const {
        std::vector<vaddr> list;
        for (const auto& call : neighbours.calls()) {
            for (vaddr r : routines) {
                if (call.vram == r) list.push_back(r);
            }
        }
        return list;
    }
    std::array<float, 3> floats3(const Capture& k, uint32_t at) const { return {k.real(at), k.real(at + 4), k.real(at + 8)}; }
    std::array<float, 3> arg_vec(const Capture& k, size_t i) { return vec(k.args.at(i)); }

    struct Probe {
        vaddr finder;
        std::array<float, 3> from;
        float lowest;
    };
    std::vector<Probe> probes;

    static constexpr vaddr recorded[] = {
        xa::sound_play, xa::sound_play_3d, xa::sound_play_character_once, xa::floor_find_cached, xa::floor_find,
        xa::sound_random_at, xa::splat_random_on_surface, xa::simple_object_with_payload, xa::char_debris_effects,
        xa::spawn_simple_object, xa::spawn_simple_object_nq, xa::particle_ring_spawn, xa::func_15164F0C,
        xa::effect_class4_create, xa::object_broadcast_classes, xa::scatter_on_floor, xa::flash_burst_spawn,
        xa::light_flash_random, xa::area_attack_pair, xa::view_shake_at_position, xa::rumble_at_position,
        xa::burst_preset_spawn, xa::camera_shake_start, xa::floor_contact_from_object, xa::polar_to_xz,
    };
};

} // namespace test
