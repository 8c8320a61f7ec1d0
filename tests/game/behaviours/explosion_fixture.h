/*
 * Tests derive from this fixture, set up guest memory, run an explosion routine and then check
 * which services it called and with what. SetUp replaces the outside services with captures, so a
 * call leaves a record instead of running the real effect. A test that needs a floor calls
 * floor_at afterwards, which answers the probe and notes it in `probes`. The remaining helpers
 * read the results back: order gives the call sequence, floats3 and arg_vec the vectors passed.
 */
#pragma once
// Explosions, cracks and tremors on the behaviour console: the effect
// services they reach recorded with copies of the records they get, the
// generator scripted, and the order of the calls kept.
#include <vector>

#include "death_effect_fixture.h"
#include "game/behaviours/block3/explosions.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/screen_template.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/camera/camera.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/effects/debris_class.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/floor_contact.h"
#include "game/lights/quad_effects.h"
#include "game/lights/view_shake.h"
#include "game/modes/object_messages.h"
#include "game/player/frame_pass.h"
#include "game/spray_effects/area_emitters.h"
#include "game/spray_effects/spray_debris.h"

namespace xd = game::explosion_data;

namespace test {

class ExplosionFixture : public DeathEffectFixture {
protected:
    // Guest addresses for test data, at least 0x10000 bytes apart so that small records placed at
    // them do not overlap.
    static constexpr vaddr point = 0x80330000, object = 0x80340000, region = 0x80360000;

    void SetUp() override {
        DeathEffectFixture::SetUp();
        // These calls are checked by arguments and order alone, so no record bytes are kept.
        for (vaddr a : recorded) capture_at(a, 0, 0);
        // The last argument is the record's size in bytes; a read past it in the copy would have
        // nothing behind it.
        capture(game::fn::particle_spawn, 0, 124);
        capture(game::fn::spray_burst_spawn, 0, 92);
        capture(game::fn::ground_sprite_effect, 0, 72);
        capture(game::fn::particle_burst_from_ranges, 0, 0x3C);
        capture(game::fn::particle_burst_sprite_list, 0, 0x44);
        capture(game::fn::effect_template_create, 0, 88);
        capture(game::fn::rumble_start, 0, 8);
        capture(game::fn::burst_spawn_ranged, 0, 0x5C);
        capture(game::fn::debris_burst_from_ranges, 1, 0x44);
        capture(game::fn::effect_burst_directed, 1, 0x40);
        capture(game::fn::effect_from_template, 0, 112);
        // Clears 0x200 bytes, 128 words, so object fields a test does not set read as zero.
        // `point` and `region` are not cleared here.
        for (vaddr a = object; a < object + 0x200; a += 4) write_u32(a, 0);
    }

    // The floor below the next probe: found at `height` with flags `flags`.
    template <vaddr A, typename S>
    void floor_at(const game::Routine<A, S>& finder, float height, uint8_t flags = 1) {
        neighbours.fake(finder, [this, &finder, height, flags](uint8_t* r, recomp_context* c) {
            const DeclaredCall call = neighbours.last(finder);
            const vaddr contact = call.address("contact");
            game::write_f32(r, contact, height);
            game::write_u8(r, contact + 0x1C, flags);
            probes.push_back({A, vec(call.address("point")), call.f32("limit")});
            // Reports a hit whatever the height, even one below the limit.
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
    // Reads the copy taken at the call. `at` is a byte offset and needs 12 bytes from there: in a
    // 0x3C-byte record the last valid one is 0x30.
    std::array<float, 3> floats3(const Capture& k, uint32_t at) const { return {k.real(at), k.real(at + 4), k.real(at + 8)}; }
    // Follows the pointer argument into guest memory as it is now, so later writes to that address
    // show up here.
    std::array<float, 3> arg_vec(const Capture& k, size_t i) { return vec(k.args.at(i)); }

    struct Probe {
        vaddr finder;
        std::array<float, 3> from;
        float lowest;
    };
    // One entry per probe answered by a floor_at fake, oldest first, with the start point copied
    // at the time of the call.
    std::vector<Probe> probes;

    // A routine whose record must be inspected belongs in SetUp with its size instead.
    static constexpr vaddr recorded[] = {
        game::fn::sound_play.address, game::fn::sound_play_3d.address, game::fn::sound_play_character_once.address, game::fn::floor_find_cached.address, game::fn::floor_find.address,
        game::fn::sound_random_at.address, game::fn::splat_random_on_surface.address, game::fn::simple_object_with_payload.address, game::fn::char_debris_effects.address,
        game::fn::spawn_simple_object.address, game::fn::spawn_simple_object_nq.address, game::fn::particle_ring_spawn.address, game::fn::func_15164F0C.address,
        game::fn::effect_class4_create.address, game::fn::object_broadcast_classes.address, game::fn::scatter_on_floor.address, game::fn::flash_burst_spawn.address,
        game::fn::light_flash_random.address, game::fn::area_attack_pair.address, game::fn::view_shake_at_position.address, game::fn::rumble_at_position.address,
        game::fn::burst_preset_spawn.address, game::fn::camera_shake_start.address, game::fn::floor_contact_from_object.address, game::fn::polar_to_xz.address,
    };
};

} // namespace test
