#pragma once
// The block's one-shot effects on the behaviour console (maths planted, the
// generator scripted and counted), with the effect services they hand their
// records to faked at their console addresses: each fake keeps a copy of
// the record it was given, so a test reads what the routine built after
// its stack frame is gone.
#include <bit>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "behaviour_fixture.h"
#include "declared_words.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "support/game_heap.h"
#include "recomp/overlays.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/attach_effects/streak_effect.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/camera/camera.h"
#include "game/characters/character_services.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/debris_class.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/emitters/level_effects.h"
#include "game/emitters/lit_tumbler.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/floor_contact.h"
#include "game/lights/light_controllers.h"
#include "game/lights/quad_effects.h"
#include "game/menus/flash_overlays.h"
#include "game/modes/sprite_objects.h"
#include "game/scripting/entity_volumes.h"

namespace fd = game::death_effect_data;

namespace test {

class DeathEffectFixture : public BehaviourFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr character = 0x80300000, joints = 0x80310000, data = 0x80320000;

    struct Capture {
        DeclaredWords args;              // the argument words, a0 first, where the declaration puts them
        std::vector<uint8_t> record;     // bytes at the pointer argument
        float f12 = 0;                   // a leading float argument's register
        uint8_t byte(uint32_t at) const { return record.at(at); }
        uint16_t half(uint32_t at) const { return static_cast<uint16_t>(record.at(at) << 8 | record.at(at + 1)); }
        int16_t shalf(uint32_t at) const { return static_cast<int16_t>(half(at)); }
        uint32_t word(uint32_t at) const {
            return uint32_t{record.at(at)} << 24 | uint32_t{record.at(at + 1)} << 16 | uint32_t{record.at(at + 2)} << 8 |
                   record.at(at + 3);
        }
        float real(uint32_t at) const { return std::bit_cast<float>(word(at)); }
        float arg_float(size_t i) const { return std::bit_cast<float>(args.at(i)); }
        // The words by the names and kinds the routine's declaration gives them.
        std::optional<DeclaredCall> call;
        uint32_t u32(std::string_view name) const { return call.value().u32(name); }
        float f32(std::string_view name) const { return call.value().f32(name); }
        vaddr address(std::string_view name) const { return call.value().address(name); }
        std::vector<uint32_t> words(std::initializer_list<std::string_view> names) const {
            return call.value().words(names);
        }
    };

    void SetUp() override {
        BehaviourFixture::SetUp();
        // Every service a routine of these Parts may reach answers 0 (refused) unless a test says otherwise.
        for (vaddr a : services) capture_at(a, 0, 0);
        // The palette answers three distinct channels, so a colour stored in
        // the wrong order shows.
        const vaddr palette = game::fn::random_palette_color.address;
        neighbours.fake(palette, [this, palette](uint8_t* r, recomp_context*) {
            captures_[palette].push_back(take(r, palette, 0, 0));
            const DeclaredCall& call = *captures_[palette].back().call;
            game::write_u8(r, call.address("r"), palette_rgb[0]);
            game::write_u8(r, call.address("g"), palette_rgb[1]);
            game::write_u8(r, call.address("b"), palette_rgb[2]);
        });
    }
    static constexpr uint8_t palette_rgb[3] = {0x51, 0x62, 0x73};

    // Fakes `routine`, copying `size` bytes at its argument `pointer_arg`
    // (index as arg_word counts) for every call; v0 = result.
    template <vaddr A, typename S>
    void capture(const game::Routine<A, S>& routine, uint32_t pointer_arg, uint32_t size, uint32_t result = 0) {
        capture_at(routine.shape.address, pointer_arg, size, result);
    }
    // The same, answering each call with the next value of `results` (then 0).
    template <vaddr A, typename S>
    void capture_answers(const game::Routine<A, S>& routine, uint32_t pointer_arg, uint32_t size,
                         std::vector<uint32_t> results) {
        capture_answers_at(routine.shape.address, pointer_arg, size, std::move(results));
    }
    // Puts the real routine back at its address in place of the fixture's fake.
    template <vaddr A, typename S>
    void real(const game::Routine<A, S>&, recomp_func_t* routine) {
        recomp::overlays::add_loaded_function(A, routine);
    }
    template <vaddr A, typename S>
    const std::vector<Capture>& captured(const game::Routine<A, S>&) {
        return captures_[A];
    }
    template <vaddr A, typename S>
    size_t calls(const game::Routine<A, S>&) {
        return captures_[A].size();
    }
    // By address: tables of routines, and the test's own callbacks planted in game data.
    const std::vector<Capture>& captured(vaddr routine) { return captures_[routine]; }
    size_t calls(vaddr routine) { return captures_[routine].size(); }
    size_t service_calls() {
        size_t n = 0;
        for (auto& [routine, list] : captures_) n += list.size();
        return n;
    }

    // A character of `type` at (100, 50, -200), floor 10, with joint matrices
    // whose joint n sits at (n, 1000 + n, -n) (0 for none).
    vaddr make_character(uint8_t type, bool with_joints = true) {
        for (vaddr a = character; a < character + 812; a += 4) write_u32(a, 0);
        write_u32(character, 2);
        write_u8(character + 0x04, type);
        vec(character + 0x14, 100.0f, 50.0f, -200.0f);
        write_u8(character + 0x3B, 7);
        write_f32(character + 0x14C, 1.0f);
        write_f32(character + 0x150, 1.0f);
        write_f32(character + 0x180, 10.0f);
        write_u16(character + 0xE4, 30);
        write_u16(character + 0xE6, 60);
        if (with_joints) {
            for (uint32_t n = 0; n < 64; n++) {
                const vaddr m = joints + 64 * n;
                for (uint32_t i = 0; i < 16; i++) write_f32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
                vec(m + 0x30, static_cast<float>(n), 1000.0f + n, -static_cast<float>(n));
            }
            write_u32(character + 0x1D4, joints);
        }
        return character;
    }

    // The ring-spawn callback arguments of one point.
    gpr ring_point(recomp_func_t* callback, std::array<float, 3> p, std::array<float, 3> centre, uint32_t angle,
                   int32_t reference, float radius, float user, uint32_t word2, uint32_t tag, uint32_t style = 1) {
        return call(callback, style, 0u, game::float_bits(p[0]), game::float_bits(p[1]), game::float_bits(p[2]),
                    game::float_bits(centre[0]), game::float_bits(centre[1]), game::float_bits(centre[2]), angle,
                    static_cast<uint32_t>(reference), game::float_bits(radius), 0u, game::float_bits(user), word2, tag);
    }

    // A particle record: rest height 4, bounce factor 0.5, velocity (2, vy, -6),
    // spins (8, 4, 2), every flag, life 200, contact speed `speed`.
    static constexpr vaddr particle = 0x80350000;
    void particle_at(float vy, float speed = 0.0f) {
        for (vaddr a = particle; a < particle + 0x180; a += 4) write_u32(a, 0);
        write_f32(particle + 0x10, 4.0f);
        write_f32(particle + 0x14, 0.5f);
        vec(particle + 0x44, 2.0f, vy, -6.0f);
        vec(particle + 0x50, 8.0f, 4.0f, 2.0f);
        write_u32(particle + 0x60, 0xFFFF);
        write_u16(particle + 0x64, 200);
        write_f32(particle + 0x140, speed);
    }
    gpr floor_hit(recomp_func_t* handler, float floor) {
        return call(handler, particle, 0u, 0u, 0u, game::float_bits(floor), 0x80360000u);
    }
    // A particle on the real heap with `payload` extra bytes holding `chance`.
    vaddr heap_particle(uint32_t payload, float chance) {
        if (!heap_started_) test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        heap_started_ = true;
        const vaddr p = game::heap::alloc(rdram, &ctx, {0x170 + payload, game::heap::Owner::level});
        for (vaddr a = p; a < p + 0x170 + payload; a += 4) write_u32(a, 0);
        if (payload != 0) write_f32(p + 0x170, chance);
        write_u8(p + 0x0C, 33);
        write_u8(p + 0x01, 1);
        write_u32(p + 0x60, 0x800);
        return p;
    }
    // The particle's last place (1.5, 2.5, -3.5), the floor at 5 under it, its triangle.
    static constexpr vaddr shatter_triangle = 0x80360000;
    gpr shatter_hit(vaddr p) {
        using game::float_bits;
        return call(game::particle_floor_hit_shatter, p, float_bits(1.5f), float_bits(2.5f), float_bits(-3.5f),
                    float_bits(5.0f), shatter_triangle);
    }

    // The joint handlers on the real heap and object lists, updated tick by tick.
    void start_handler_objects() {
        if (!heap_started_) test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        heap_started_ = true;
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(game::behaviours_at::frame_ticks, 1);
        namespace ocd = game::object_class_descriptor;
        namespace so = game::simple_object;
        const auto bind = [&](game::RecordField<uint32_t> slot, vaddr routine) {
            write_u32(game::object_class_descriptor_of(so::object_class) + slot, routine);
        };
        bind(ocd::update, 0x15149264);
        bind(ocd::destroy, 0x15149394);
        bind(ocd::free, 0x151493E4);
        write_u32(game::simple_object_data::kind_destroy + 4 * 39, 0x1514933C);
        write_u32(game::simple_object_data::kind_free + 4 * 39, 0x15149368);
        write_u32(game::simple_object_data::expire_handlers, 0x150AE790);
        real(game::fn::spawn_simple_object_nq, game::spawn_simple_object_nq);
        real(game::fn::joint_translation, game::joint_translation);
        capture(game::fn::object_create_from_template56, 0, 56);
        make_character(5);
    }
    void joint_table(std::initializer_list<std::pair<uint8_t, int16_t>> entries) {
        write_u32(fd::death_joint_table, static_cast<uint32_t>(entries.size()));
        write_u32(fd::death_joint_table + 4, data);
        uint32_t i = 0;
        for (auto [joint, life] : entries) {
            write_u8(data + 4 * i, joint);
            write_u16(data + 4 * i + 2, static_cast<uint16_t>(life));
            i++;
        }
    }
    std::vector<vaddr> handlers() {
        std::vector<vaddr> list;
        for (vaddr o = read_u32(game::object_list_head(0, game::simple_object::object_class)); o != 0;
             o = read_u32(o + game::listed_object::next)) {
            list.push_back(o);
        }
        return list;
    }
    // The tick at which each puff appeared, with its joint's x.
    std::vector<std::pair<int, int16_t>> run(int ticks) {
        std::vector<std::pair<int, int16_t>> bursts;
        for (int t = 1; t <= ticks; t++) {
            const size_t before = calls(game::fn::object_create_from_template56);
            for (vaddr h : handlers()) game::call_address(rdram, &ctx, 0x15149264, h);
            for (size_t i = before; i < calls(game::fn::object_create_from_template56); i++) {
                bursts.push_back({t, captured(game::fn::object_create_from_template56)[i].shalf(0x10)});
            }
        }
        return bursts;
    }

    float S(int32_t a) { return game::cosine_of_byte_angle(rdram, &ctx, static_cast<uint32_t>(a) & 0xFF); }

    static constexpr vaddr services[] = {
        game::fn::spawn_simple_object_nq.address, game::fn::lit_model_chunk_create.address,
        game::fn::random_palette_color.address, game::fn::object_create_from_template56.address,
        game::fn::object_create_tmpl56_wrap.address, game::fn::sprite_quad_init.address,
        game::fn::sprite_object_create.address, game::fn::sprite_spawn_at.address,
        game::fn::particle_spawn_simple.address, game::fn::particle_floor_bounce.address,
        game::fn::effect_from_template.address, game::fn::effect_from_template_std.address,
        game::fn::char_debris_effects.address, game::fn::ring_effect_burst.address,
        game::fn::particle_burst_from_ranges.address, game::fn::particle_burst_dir.address,
        game::fn::debris_burst_from_ranges.address, game::fn::ring_burst_sin.address,
        game::fn::surface_chunk_burst.address, game::fn::lit_piece_burst.address,
        game::fn::class83_effect_create.address, game::fn::streak_effect_create_simple.address,
        game::fn::effect_burst_directed.address, game::fn::drop_effect_create.address, game::fn::char_bounds.address,
        game::fn::lit_tumbler_spawn.address, game::fn::flash_burst_spawn.address,
        game::fn::ring_step_spawn_callback.address, game::fn::line_spawn_callback.address,
        game::fn::ring_spawn_callback.address, game::fn::arc_spawn_callback.address,
        game::fn::light_at_position.address, game::fn::effect_class4_create.address,
        game::fn::light_flash_random.address, game::fn::camera_shake_start.address, game::fn::rumble_start.address,
        game::fn::rumble_at_position.address, game::fn::flash_overlay_create.address,
        game::fn::floor_contact_from_object.address, game::fn::floor_find_cached.address,
        game::fn::entity_find_for_object.address, game::fn::col_segment_test.address, game::fn::dbobj_flag_test.address,
        game::fn::debris_chunk_spawn.address, game::fn::sound_play_3d.address, game::fn::char_lookup.address,
    };

    // A fake at an address: the services' (their declarations' addresses) and the test's own callbacks.
    void capture_at(vaddr routine, uint32_t pointer_arg, uint32_t size, uint32_t result = 0) {
        captures_[routine].clear();
        neighbours.fake(routine, [this, routine, pointer_arg, size, result](uint8_t* r, recomp_context* c) {
            captures_[routine].push_back(take(r, routine, pointer_arg, size));
            c->r2 = result;
        });
    }
    void capture_answers_at(vaddr routine, uint32_t pointer_arg, uint32_t size, std::vector<uint32_t> results) {
        captures_[routine].clear();
        auto left = std::make_shared<std::vector<uint32_t>>(std::move(results));
        neighbours.fake(routine, [this, routine, pointer_arg, size, left](uint8_t* r, recomp_context* c) {
            captures_[routine].push_back(take(r, routine, pointer_arg, size));
            c->r2 = 0;
            if (!left->empty()) {
                c->r2 = left->front();
                left->erase(left->begin());
            }
        });
    }
    // The call being answered: its declared words (20 as passed for a callback
    // of the test's) and `size` bytes at word `pointer_arg`.
    Capture take(uint8_t* r, vaddr routine, uint32_t pointer_arg, uint32_t size) {
        const NeighbourCall& call = neighbours.calls().back();
        Capture k;
        const game::RoutineShape* shape = game::declared_routine(routine);
        k.args = declared_args(call);
        k.f12 = call.f12;
        if (shape != nullptr) k.call.emplace(*shape, call);
        const vaddr at = pointer_arg < k.args.size() ? k.args[pointer_arg] : 0;
        if (size != 0 && game::in_ram(at, size)) {
            k.record.resize(size);
            game::read_bytes(r, at, k.record.data(), size);
        }
        return k;
    }

private:
    bool heap_started_ = false;
    std::map<vaddr, std::vector<Capture>> captures_;
};

} // namespace test

class RingCallbacks : public test::DeathEffectFixture {};
class DeathEffects : public test::DeathEffectFixture {};
