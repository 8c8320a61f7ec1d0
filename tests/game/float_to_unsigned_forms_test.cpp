// The two ways the game's routines convert a float to an unsigned integer,
// each through the routines that convert so, at the one value that tells
// them apart: a float between -1 and 0. Truncation toward zero gives 0
// there; the conversion whose negative values give all ones gives them.
// (Every other value converts alike: a truncation to -1 or below is all
// ones in both.) A row plants what its routine reads so that the value it
// converts lies just below zero, runs the routine and gives back the
// converted word as the routine keeps it.
#include <cmath>
#include <functional>
#include <vector>

#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/ground_trails.h"
#include "game/scripting/level_entity.h"
#include "game/spray_effects/area_drops.h"
#include "game/type_effects/type_handlers.h"
#include "game/behaviours/block1/footstep_probes.h"
#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/block2/following_sparks.h"
#include "game/behaviours/block2/spray_emitters.h"
#include "game/camera/camera_record.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/anim_state.h"
#include "game/characters/expressions.h"
#include "game/framework/tumbling_pieces.h"
#include "game/lights/lights.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/behaviours/block3/flyer_marker.h"
#include "game/behaviours/block3/footprint_decals.h"
#include "game/behaviours/block4/tracer_shots.h"
#include "game/behaviours/common/footsteps.h"
#include "game/behaviours/common/joints.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/emitters/effect_table.h"
#include "game/framework/screen_passes.h"
#include "game/framework/state_resets.h"
#include "game/gfx/viewports.h"
#include "game/gfx/dbobj.h"
#include "game/hud/hud_draw.h"
#include "game/hud/projection.h"
#include "game/hud/sprites.h"
#include "game/setpieces/hatches.h"
#include "game/sprite_particles/emitter_particles.h"
#include "game/behaviours/block2/room_scenery.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/characters/character_services.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/characters/character_life.h"
#include "game/characters/player_life.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace lo = game::lit_object;

class FloatToUnsigned;
struct Row {
    const char* routine;
    uint32_t mask;  // the bits the routine keeps of the conversion
    uint32_t (FloatToUnsigned::*run)();
    uint32_t zero = 0;  // what the routine keeps of a conversion to 0
};

class FloatToUnsigned : public test::GameFixture, public ::testing::WithParamInterface<Row> {
public:
    // A ground trail of four points 7.7 apart: the three lengths summed and
    // taken off again leave the oldest point about -1e-6 along the trail.
    uint32_t ground_trail_shape_step() {
        namespace gt = game::ground_trail;
        namespace gp = game::ground_trail_payload;
        namespace pt = game::ground_trail_point;
        constexpr vaddr trail = 0x80600000, payload = 0x80600100, points = 0x80600200;
        game::store(rdram, trail, lo::parts, points);
        game::store(rdram, trail, lo::tail, payload);
        game::store(rdram, trail, lo::part_count, uint8_t{gt::capacity});
        game::store(rdram, trail, lo::live, int8_t{4});
        game::store(rdram, trail, lo::end_part, int8_t{4});
        game::store(rdram, payload, gp::max_length, 500.0f);
        game::store(rdram, payload, gp::scale, 1.0f);
        game::store(rdram, payload, gp::alpha_factor, 180.0f);
        for (vaddr i = 0; i < 4; i++) game::store(rdram, points + gt::point_size * i, pt::length, 7.7f);
        call(game::ground_trail_shape_step, trail);
        return read_u8(points + pt::alpha.offset);
    }

    // A box turned a quarter of a unit the wrong way: its byte angle.
    uint32_t area_drop_emitter_update() {
        namespace ar = game::area_drop;
        namespace le = game::level_entity;
        constexpr vaddr emitter = 0x80600000, entity = 0x80600200;
        game::store(rdram, entity, le::kind_shape, game::level_entity::box);
        game::store(rdram, entity, le::extent[0], int16_t{40});
        game::store(rdram, entity, le::extent[2], int16_t{20});
        game::store(rdram, entity, le::yaw, -0.25f);
        write_f32(game::area_drop_data::box_turn, 1.0f);
        game::store(rdram, emitter, ar::entity, entity);
        game::store(rdram, emitter, ar::budget, 1.5f);
        draws.emplace(neighbours);
        neighbours.fake(game::fn::ground_sprite_effect);
        call(game::area_drop_emitter_update, emitter);
        return first_byte_angle();
    }

    // The upper half of a character facing heading 0, turned by a draw of 0
    // less the game's offset of half a unit.
    uint32_t char_cut_in_half() {
        constexpr vaddr victim = 0x80600000, upper = 0x80600400;
        draws.emplace(neighbours);
        draws->script_u32({0, 0, 0, 0, 0});
        neighbours.fake_all(game::fn::func_1507CD64, game::fn::char_death_attach, game::fn::char_anim_state_init,
                            game::fn::split_half_pulse);
        neighbours.fake(game::fn::char_alloc_slot, game::reg_of(upper));
        write_f32(game::type_handler_data::cut_angle_offset, 0.5f);
        call(game::char_cut_in_half, victim);
        return read_u16(upper + cr::heading.offset);
    }


    // A world sprite projected a little behind the near plane: (depth / w)
    // x K + K with depth / w = -1.5 and K = 1.
    uint32_t sprite_world_prepare() {
        constexpr vaddr list = 0x80600000, params = 0x80600100, visible = 0x80600200;
        neighbours.fake(game::fn::viewport_project_point, [this](uint8_t*, recomp_context* c) {
            const auto asked = neighbours.last(game::fn::viewport_project_point);
            write_f32(asked.address("depth"), -1.5f);
            write_f32(asked.address("w"), 1.0f);
            c->r2 = 1;
        });
        neighbours.fake(game::fn::sprite_screen_place, [this](uint8_t*, recomp_context*) {
            write_u32(neighbours.last(game::fn::sprite_screen_place).address("visible"), 1);
        });
        write_f32(game::sprite_world_depth_half, 1.0f);
        call(game::sprite_world_prepare, list, params, visible);
        return read_u32(list + 12) >> 16;  // the primitive depth's z, after the pipe sync
    }

    // A heat one above the window's first key blends past its entry: 0 x
    // 1.005 + 100 x -0.005.
    uint32_t particle_behave_heat_ramp() {
        namespace ep = game::emitter_particle;
        namespace epd = game::emitter_particle_data;
        constexpr vaddr particle = 0x80600000;
        write_u8(epd::heat_ramp_keys, 200);
        write_u8(epd::heat_ramp_keys + 1, 0);
        for (vaddr c = 0; c < 3; c++) write_u8(epd::heat_ramp_colours + 3 + c, 100);
        game::store(rdram, particle, ep::timer, uint8_t{193});
        game::store(rdram, particle, ep::alpha, uint8_t{255});
        game::store(rdram, particle, ep::bytes[0], uint8_t{1});
        call(game::particle_behave_heat_ramp, particle);
        return read_u8(particle + ep::colour.offset);
    }

    // A ring handed a start alpha a quarter below zero.
    uint32_t particle_ring_spawn() {
        constexpr vaddr position = 0x80600000;
        uint32_t alpha = 0xDEAD;
        neighbours.fake(game::fn::particle_spawn_simple, [&](uint8_t*, recomp_context* c) {
            alpha = read_u8(neighbours.last(game::fn::particle_spawn_simple).address("source") +
                            game::particle_template::alpha.offset);
            c->r2 = 0;
        });
        draws.emplace(neighbours);
        call(game::particle_ring_spawn, position, game::float_bits(1.0f), game::float_bits(1.0f),
             game::float_bits(-0.25f), 0u, 255u, 1u);
        return alpha;
    }

    // A ring particle an ulp past its lifetime: A - A / T^2 x t x t with A
    // and T 1.
    uint32_t ring_particle_motion() {
        // The ring's state in the particle's payload: elapsed, lifetime,
        // growth, start alpha, fade.
        constexpr vaddr particle = 0x80600000, state = particle + game::particle::payload;
        write_f32(state + 0x00, 1.00000012f);
        write_f32(state + 0x04, 1.0f);
        write_f32(state + 0x0C, 1.0f);
        write_f32(state + 0x10, 1.0f);
        call(game::ring_particle_motion, particle);
        return read_u8(particle + game::particle::body + game::particle_template::alpha.offset);
    }

    // The screen flash over a view whose left edge lies half a pixel out.
    uint32_t screen_fill_pass() {
        namespace vr = game::viewport_record;
        constexpr vaddr list = 0x80600000, view = 0x80610000;
        write_u8(game::state_data::screen_flash_level, 128);
        write_u32(game::viewports, view);
        write_f32(view + vr::left, -0.5f);
        write_f32(view + vr::right, 320.0f);
        write_f32(view + vr::bottom, 240.0f);
        const vaddr end = U32(call(game::screen_fill_pass, list));
        return (read_u32(end - 4) >> 14) & 0x3FF;  // the fill's left edge
    }

    // An effect-table level a thousandth below zero: the hatch's alpha (a
    // conversion to 0 is kept as 1).
    uint32_t effect_level_alpha_update() {
        constexpr vaddr object = 0x80600000;
        neighbours.fake(game::fn::effect_table_float, [this](uint8_t*, recomp_context*) {
            write_f32(neighbours.last(game::fn::effect_table_float).address("out"), -0.001f);
        });
        call(game::effect_level_alpha_update, object);
        return read_u8(object + game::dbobj::opacity);
    }

    // A trail pulse laid half a tick past its 27: (27 - 27.5) x 1.
    uint32_t particle_trail_update() {
        namespace tsd = game::tracer_shot_data;
        constexpr vaddr particle = 0x80600000, tail = particle + game::particle::payload, source = 0x80610000;
        write_u32(tail, source);
        write_f32(source, 10.0f);
        write_f32(tail + 0x10, 27.0f);  // the age so far
        write_f32(tsd::trail_per_unit, 0.15f);
        write_f32(tsd::trail_alpha_scale, 1.0f);
        write_f32(game::character_frame::frame_time, 0.5f);
        uint32_t alpha = 0xDEAD;
        neighbours.fake(game::fn::sprite_effect_create, [&](uint8_t*, recomp_context* c) {
            if (alpha == 0xDEAD) alpha = read_u8(neighbours.last(game::fn::sprite_effect_create).address("source") + 0x44);
            c->r2 = 0;
        });
        call(game::particle_trail_update, particle);
        return alpha;
    }

    // A helix particle 755 from the eye with fade constants 1 and -1/510
    // (doubles): (755 - 500) x 1 x -1/510.
    uint32_t helix_particle_fade_sound() {
        namespace hx = game::helix;
        constexpr vaddr particle = 0x80600000, eye = 0x80610000;
        neighbours.fake(game::fn::camera_eye_position, game::reg_of(eye));
        write_f32(particle + hx::position, 755.0f);
        game::store(rdram, particle, hx::flags, uint8_t{hx::fade});
        write_u64(0x800A1A88, std::bit_cast<uint64_t>(1.0));
        write_u64(0x800A1A90, std::bit_cast<uint64_t>(-1.0 / 510.0));
        call(game::helix_particle_fade_sound, particle);
        return read_u8(particle + hx::alpha.offset);
    }

    // A joint ring an ulp past its duration: A - F x t x t with A and F 1.
    uint32_t joint_ring_sprite_update() {
        namespace jr = game::joint_ring;
        constexpr vaddr sprite = 0x80600000, owner = 0x80610000;
        write_u32(sprite + jr::owner, owner);
        write_u8(sprite + jr::owner_id, 9);
        write_u32(owner + cr::class_word.offset, 1);
        write_u8(owner + cr::id.offset, 9);
        write_u32(owner + cr::joints.offset, 0x80620000);
        neighbours.fake(game::fn::joint_point_to_world);
        write_f32(sprite + jr::age, 1.00000012f);
        write_f32(sprite + jr::alpha, 1.0f);
        write_f32(sprite + jr::fade, 1.0f);
        call(game::joint_ring_sprite_update, sprite);
        return read_u8(sprite + 0x5C);
    }

    // A footprint of a character facing a quarter of a degree the wrong way.
    uint32_t footprint_decal() {
        return print_angle(game::footprint_decal, game::footprint_data::angle_factor, game::fn::func_150EAF50.address);
    }

    // An expression's time of one frame at a rate of -2 (an animation
    // running backwards): 1 / -2.
    uint32_t current_char_expression() {
        constexpr vaddr character = 0x80600000, anim = 0x80610000;
        write_u32(game::behaviour_frame::current_character, character);
        write_u32(character + cr::anim_state.offset, anim);
        game::store(rdram, anim, game::anim_state::rate, -2.0f);
        write_u32(game::behaviour_frame::current_command_word, 0x01020001);
        neighbours.fake(game::fn::char_set_expression);
        call(game::current_char_expression);
        return neighbours.last(game::fn::char_set_expression).u32("time");
    }

    // A tumbling piece 1,595 from the eye: 255 - 160 x 1595 / 1000.
    uint32_t object_distance_fade() {
        namespace tp = game::tumbling_piece;
        constexpr vaddr piece = 0x80600000, cameras = 0x80610000;
        write_u32(game::camera_records, cameras);
        game::store(rdram, piece, tp::sprite_x, int16_t{1595});
        call(game::object_distance_fade, piece);
        return read_u8(piece + tp::sprite_alpha.offset);
    }

    // A spray ribbon a quarter of a tick past its life: factor 1 x -0.25.
    uint32_t spray_ribbon_update() {
        namespace sr = game::spray_ribbon;
        constexpr vaddr ribbon = 0x80600000;
        game::store(rdram, ribbon, sr::life, 0.25f);
        game::store(rdram, ribbon, sr::alpha_factor, 1.0f);
        write_f32(game::character_frame::frame_time, 0.5f);
        call(game::spray_ribbon_update, ribbon);
        return read_u8(ribbon + sr::alpha.offset);
    }

    // A following glow an ulp past its fade: A - R x t x t with A and R 1.
    uint32_t glow_follow_update() {
        namespace gf = game::glow_follow;
        constexpr vaddr glow = 0x80600000, owner = 0x80610000;
        write_u32(owner, 1);
        write_u8(owner + cr::id.offset, 4);
        game::store(rdram, glow, gf::owner, owner);
        game::store(rdram, glow, gf::id, uint8_t{4});
        game::store(rdram, glow, gf::age, 1.00000012f);
        game::store(rdram, glow, gf::start_alpha, 1.0f);
        game::store(rdram, glow, gf::alpha_rate, 1.0f);
        neighbours.fake(game::fn::spark_glow_anchor);
        call(game::glow_follow_update, glow);
        return read_u8(glow + game::following_effect::alpha.offset);
    }

    // A colour cycle at phase 0 whose red base lies half a unit below zero.
    uint32_t ambient_colour_cycle_update() {
        constexpr vaddr cycle = 0x80600000;
        write_f32(cycle + game::colour_cycle::base, -0.5f);
        neighbours.fake(game::fn::ambient_color_request);
        call(game::ambient_colour_cycle_update, cycle);
        return neighbours.last(game::fn::ambient_color_request).u32("red");
    }

    // A tracer pulse a quarter of a tick past its time: -0.25 x 1.
    uint32_t sprite_pulse_update() {
        constexpr vaddr sprite = 0x80600000, tail = sprite + 0x110;
        write_f32(tail + 0x18, -0.25f);  // the time left
        write_f32(game::tracer_shot_data::pulse_alpha_scale, 1.0f);
        call(game::sprite_pulse_update, sprite);
        return read_u8(sprite + 0x5C);
    }

    // The first class's splat under a character facing a quarter of a degree
    // the wrong way: its shade.
    uint32_t joint_splat_effect() {
        return print_angle(game::joint_splat_effect, game::footstep_probe_data::splat_shade,
                           game::fn::char_foot_floor_a.address);
    }

    // The second class's footprint under a character facing a quarter of a
    // degree the wrong way: its turn.
    uint32_t step_footprint_b() {
        return print_angle(game::step_footprint_b, game::footstep_probe_data::print_turn,
                           game::fn::char_foot_floor_b.address);
    }

    // A footprint of the first hook under a character facing a quarter of a
    // degree the wrong way.
    uint32_t footstep_print_hook_a() {
        constexpr vaddr palette_set = 0x15FF0000;
        write_u32(game::footstep_data::hook_a_set, palette_set);
        neighbours.fake(palette_set, gpr{10});
        return print_angle(game::footstep_print_hook_a, game::footstep_data::print_hook_a_scales + 4,
                           game::fn::char_foot_floor.address);
    }

protected:
    // The byte angle a print routine hands `splat_random_palette` for a
    // character facing a quarter of a degree the wrong way, with a facing
    // factor of 1 and a floor found under the foot.
    uint32_t print_angle(recomp_func_t* routine, vaddr factor, uint32_t floor_probe) {
        constexpr vaddr character = 0x80600000;
        write_u32(character + cr::joints.offset, 0x80620000);
        write_f32(character + cr::facing.offset, -0.25f);
        write_f32(factor, 1.0f);
        neighbours.fake(floor_probe, gpr{1});
        neighbours.fake(game::fn::splat_random_palette);
        call(routine, character, 1u, 10u);
        return neighbours.last(game::fn::splat_random_palette).u32("angle");
    }
    // The byte angle of the first cosine asked for.
    uint32_t first_byte_angle() {
        const auto asked = neighbours.calls_to(game::fn::cos_byte_angle);
        return asked.empty() ? 0xDEAD : asked.front().u32("angle");
    }
    void SetUp() override {
        GameFixture::SetUp();
        neighbours.fake(game::fn::cos_byte_angle, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.5f; });
    }

    std::optional<test::RandomDraws> draws;
};

class TowardZero : public FloatToUnsigned {};
class AllOnesBelowZero : public FloatToUnsigned {};

std::string row_name(const ::testing::TestParamInfo<Row>& info) { return info.param.routine; }

TEST_P(TowardZero, AValueJustBelowZeroGivesZero) {
    EXPECT_EQ((this->*GetParam().run)(), GetParam().zero) << GetParam().routine;
}

TEST_P(AllOnesBelowZero, AValueJustBelowZeroGivesAllOnes) {
    EXPECT_EQ((this->*GetParam().run)(), GetParam().mask) << GetParam().routine;
}

INSTANTIATE_TEST_SUITE_P(Routines, TowardZero, ::testing::Values(
    Row{"ground_trail_shape_step", 0xFF, &FloatToUnsigned::ground_trail_shape_step},
    Row{"area_drop_emitter_update", 0xFF, &FloatToUnsigned::area_drop_emitter_update},
    Row{"char_cut_in_half", 0xFFFF, &FloatToUnsigned::char_cut_in_half},
    Row{"sprite_world_prepare", 0xFFFF, &FloatToUnsigned::sprite_world_prepare},
    Row{"particle_behave_heat_ramp", 0xFF, &FloatToUnsigned::particle_behave_heat_ramp},
    Row{"particle_ring_spawn", 0xFF, &FloatToUnsigned::particle_ring_spawn},
    Row{"ring_particle_motion", 0xFF, &FloatToUnsigned::ring_particle_motion},
    Row{"screen_fill_pass", 0x3FF, &FloatToUnsigned::screen_fill_pass},
    Row{"effect_level_alpha_update", 0xFF, &FloatToUnsigned::effect_level_alpha_update, 1},
    Row{"particle_trail_update", 0xFF, &FloatToUnsigned::particle_trail_update},
    Row{"helix_particle_fade_sound", 0xFF, &FloatToUnsigned::helix_particle_fade_sound},
    Row{"joint_ring_sprite_update", 0xFF, &FloatToUnsigned::joint_ring_sprite_update},
    Row{"footprint_decal", 0xFF, &FloatToUnsigned::footprint_decal}), row_name);

INSTANTIATE_TEST_SUITE_P(Routines, AllOnesBelowZero, ::testing::Values(
    Row{"current_char_expression", 0xFFFF, &FloatToUnsigned::current_char_expression},
    Row{"object_distance_fade", 0xFF, &FloatToUnsigned::object_distance_fade},
    Row{"spray_ribbon_update", 0xFF, &FloatToUnsigned::spray_ribbon_update},
    Row{"glow_follow_update", 0xFF, &FloatToUnsigned::glow_follow_update},
    Row{"ambient_colour_cycle_update", 0xFF, &FloatToUnsigned::ambient_colour_cycle_update},
    Row{"sprite_pulse_update", 0xFF, &FloatToUnsigned::sprite_pulse_update},
    Row{"joint_splat_effect", 0xFF, &FloatToUnsigned::joint_splat_effect},
    Row{"step_footprint_b", 0xFF, &FloatToUnsigned::step_footprint_b},
    Row{"footstep_print_hook_a", 0xFF, &FloatToUnsigned::footstep_print_hook_a}), row_name);

}  // namespace
