/*
 * Sets up game memory so that one character routine can be entered by itself and its effects read
 * back. Setup first enters the game's routines, then plants constants, then lays fakes over the
 * calls that leave the subsystem, so the fakes have the last word. Tests build a character or a
 * player in a slot, adjust single fields, and enter a routine with the record's address. Results
 * come from two places: the record in memory and the list of recorded calls. Addresses are fixed
 * per slot, type and placement, so asking twice gives the same record.
 */
#pragma once
// A console for the motion, contact, move, landing and attack routines: the
// game's routines entered (its maths never faked), the game data they read
// planted with round values, and recording fakes for every routine of
// another subsystem they call. Characters are plain records in their slots.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "game/audio/character_sounds.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block1/wall_marks.h"
#include "game/behaviours/block2/shot_impacts.h"
#include "game/behaviours/block3/owner_effects.h"
#include "game/behaviours/block4/small_queries.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/characters/motion.h"
#include "game/characters/placements.h"
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/characters/turning.h"
#include "game/characters/visibility.h"
#include "game/chardraw/attachments.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/height_queries.h"
#include "game/collision/probe.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/world_impact.h"
#include "game/effects/break_apart.h"
#include "game/effects/break_pieces.h"
#include "game/frame.h"
#include "game/framework/particle_clusters.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/collision_probe.h"
#include "game/hud/matrices.h"
#include "game/menus/match.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "game/modes/scene_player.h"
#include "game/player/character_death.h"
#include "game/player/context_actions.h"
#include "game/player/player_moves.h"
#include "game/player/player_state.h"
#include "game/scripting/entity_volumes.h"
#include "game/spray_effects/hanging_ropes.h"
#include "game/type_effects/type_handlers.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"

namespace test {

namespace cr = game::character_record;
namespace ps = game::player_state;

class MotionFixture : public GameFixture {
protected:
    // The area is divided by fixed offsets: type info from 0 in steps of 0x40, zone tables from
    // 0x8000, player states from 0x10000 in steps of 0x200. New data has to keep clear of these.
    static constexpr game::vaddr data_area = 0x80500000;  // type info, tables, player states
    // These addresses serve as recognisable answers: key 8 gives 0x80600008.
    static constexpr game::vaddr script_base = 0x80600000;  // a switched script is this + its key

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        // A full turn is 65536 units, so pi matches 32768 and a right angle is 0x4000.
        constexpr float pi = std::numbers::pi_v<float>;
        namespace td = game::turning_data;
        write_f32(td::radians_per_degree, pi / 180);
        write_f32(td::radians_per_unit, pi / 32768);
        write_f32(td::units_per_radian, 32768 / pi);
        // A brake or acceleration of 1 leaves simple sums, so a test that cares about one of them
        // writes its own value.
        for (game::vaddr a : {td::water_brake, td::override_brake, td::airborne_brake, td::landing_brake, td::near_target_accel}) {
            write_f32(a, 1.0f);
        }
        frame(1.0f);
        write_u8(game::motion_data::frame_ticks8, 2);
        write_u32(game::motion_data::update_count, 10);
        // This is also the water height a character gets when there is no water, so tests compare
        // against the same number.
        write_f32(game::motion_data::no_water, -10000.0f);
        write_f32(game::motion_data::gravity_substep, 0.5f);
        write_f32(game::motion_data::gravity_height_first, 0.25f);
        write_f32(game::motion_data::gravity_height_rest, 0.5f);
        write_f32(game::motion_data::move_run_height, 10.0f);
        write_f32(game::motion_data::wait_end_height, 10.0f);
        // A fall can be lethal only if it starts below this height. The bound is set far above
        // normal test heights, so it does not interfere unless a test lowers it.
        write_f32(game::motion_data::lethal_fall_start, 100000.0f);
        write_f32(game::motion_data::hard_landing_rate, 0.5f);
        write_f32(game::motion_data::fall_start_unset, -9000.0f);
        write_u8(game::placement_data::placement_count, 20);
        for (game::vaddr routine : faked) neighbours.fake(routine);
        // Registers r4 to r7 carry the first four arguments and r2 the result. The low byte of the
        // second argument is the key, so key 21 answers 0x80600015, and a test can see from the
        // address which script was chosen.
        neighbours.fake(game::fn::char_type_find_move, [](uint8_t*, recomp_context* ctx) { ctx->r2 = script_base + (U32(ctx->r5) & 0xFF); });
        neighbours.fake(game::fn::ray_sphere_intersect, ray_sphere);
        // Answers the low byte of its first argument, so an action's index equals the number the
        // test put in.
        neighbours.fake(game::fn::char_action_index, [](uint8_t*, recomp_context* ctx) { ctx->r2 = U32(ctx->r4) & 0xFF; });
    }

    // The game keeps the frame length twice, as a factor and as a whole number of hundredths. Both
    // have to change together: 1.0 is written with 100 and 0.5 with 50. The conversion cuts off
    // any fraction of a hundredth.
    void frame(float factor) {
        write_f32(game::turning_data::frame_factor, factor);
        write_u16(game::turning_data::frame_step, static_cast<uint16_t>(static_cast<int16_t>(factor * 100)));
    }

    // A driven character in a slot: in use, type info loaded, scale 1, no
    // placement, not a player, present, full life.
    game::vaddr character(uint32_t slot, uint8_t type = 10, game::Vec3 pos = {0, 0, 0}, uint32_t cls = 2) {
        const game::vaddr c = game::character_of_slot(slot);
        // The whole record is cleared first, so a slot can be used again without leftovers, and a
        // field the test does not set is 0.
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(c + i, 0);
        game::store(rdram, c, cr::class_word, cls);
        game::store(rdram, c, cr::type, type);
        game::write_vec3(rdram, c + cr::pos, pos);
        // The previous position equals the position, so a new character has not moved. A test
        // about movement sets one of them afterwards.
        game::write_vec3(rdram, c + cr::prev_pos, pos);
        game::store(rdram, c, cr::scale_x, 1.0f);
        game::store(rdram, c, cr::scale_y, 1.0f);
        game::store(rdram, c, cr::placement, 255);
        game::store(rdram, c, cr::player, cr::not_a_player);
        game::store(rdram, c, cr::active, 1);
        game::store(rdram, c, cr::life, cr::full_life);
        // Slot 0 gets id 1, so no character built here has id 0.
        game::store(rdram, c, cr::id, slot + 1);
        // The type's info pointer is planted too, so that a routine looking up the type finds an
        // address in the data area.
        type_info(type);
        return c;
    }

    // A player's character with a PlayerState.
    game::vaddr player(uint32_t slot, game::Vec3 pos = {0, 0, 0}, uint8_t type = 0) {
        // Class 1 and a player number equal to the slot turn the plain character into a player.
        // These writes must follow character(), which clears the record and marks it as not a
        // player.
        const game::vaddr c = character(slot, type, pos, 1);
        const game::vaddr state = data_area + 0x10000 + 0x200 * slot;
        // The state is cleared as well, so no held action or death phase is carried over from an
        // earlier player in this slot.
        for (uint32_t i = 0; i < ps::size; i += 4) write_u32(state + i, 0);
        game::store(rdram, c, cr::player, slot);
        game::store(rdram, c, cr::player_state, state);
        return c;
    }
    // Gives a usable address just for characters made by player(); for others the pointer is zero.
    game::vaddr state_of(game::vaddr c) { return game::load(rdram, c, cr::player_state); }

    // The type's info record (one per type in the data area).
    game::vaddr type_info(uint8_t type) {
        // Plants the pointer but does not clear the info itself. The address depends on the type
        // alone, so a test may fill the info before or after building the character.
        const game::vaddr info = data_area + 0x40 * type;
        write_u32(game::character_data::char_type_info + 4 * type, info);
        return info;
    }

    // A zone record for a placement index: the home circle, then path points.
    void zone(uint32_t placement, int16_t cx, int16_t cz, uint16_t radius, std::initializer_list<game::Vec3> path = {}) {
        // Offsets limit what fits. Pointers take 4 bytes each and the counts start 0x100 later, so
        // the placement must stay below 64. A record has 0x100 bytes, which is room for the home
        // circle and 31 path points.
        const game::vaddr records = data_area + 0x8000, counts = data_area + 0x8100;
        const game::vaddr record = data_area + 0x8200 + 0x100 * placement;
        write_u32(game::turning_data::zone_records, records);
        write_u32(game::turning_data::zone_point_counts, counts);
        write_u32(records + 4 * placement, record);
        // The home circle counts as the first point, so a zone without a path has a count of 1 and
        // one with two path points has 3.
        write_u8(counts + placement, static_cast<uint8_t>(1 + path.size()));
        write_u16(record, static_cast<uint16_t>(cx));
        write_u16(record + 4, static_cast<uint16_t>(cz));
        write_u16(record + 6, radius);
        uint32_t i = 0;
        for (const game::Vec3& p : path) {
            const game::vaddr at = record + 8 + 8 * i++;
            // Coordinates are cut to whole 16-bit numbers, so 12.7 is stored as 12 and negative
            // values keep their sign.
            write_u16(at, static_cast<uint16_t>(static_cast<int16_t>(p.x)));
            write_u16(at + 2, static_cast<uint16_t>(static_cast<int16_t>(p.y)));
            write_u16(at + 4, static_cast<uint16_t>(static_cast<int16_t>(p.z)));
        }
    }

    void run(recomp_func_t* routine, game::vaddr c) { call(routine, c); }
    // The game keeps the current character both as a slot number and as an address, and the two
    // are written together so they cannot disagree. No record is built here, so a slot that has
    // not been filled holds whatever was there.
    void slot_is_current(uint32_t slot) {
        write_u8(game::character_data::current_slot, slot);
        write_u32(game::character_data::current_character, game::character_of_slot(slot));
    }

    size_t calls(game::vaddr routine) const { return neighbours.count(routine); }  // one a table row picks
    template <game::vaddr A, typename S>
    size_t calls(const game::Routine<A, S>& routine) const {
        return neighbours.count(routine);
    }
    // Calls come back in the order they were made, and a test reads their arguments by the names
    // in the routine's declaration.
    template <game::vaddr A, typename S>
    std::vector<DeclaredCall> calls_to(const game::Routine<A, S>& routine) const {
        return neighbours.calls_to(routine);
    }

    // The ray-sphere test of the shared helpers, as the helpers compute it.
    static void ray_sphere(uint8_t* rdram, recomp_context* ctx) {
        // The origin, direction and centre arrive as addresses, the radius as float bits, and the
        // four places for results as further argument words.
        const game::Vec3 o = game::read_vec3(rdram, U32(ctx->r4)), d = game::read_vec3(rdram, U32(ctx->r5));
        const game::Vec3 c = game::read_vec3(rdram, U32(ctx->r6));
        const float r = game::bits_float(ctx->r7);
        const uint32_t p1 = game::arg_word(rdram, ctx, 4), p2 = game::arg_word(rdram, ctx, 5);
        const uint32_t t1 = game::arg_word(rdram, ctx, 6), t2 = game::arg_word(rdram, ctx, 7);
        const game::Vec3 oc{c.x - o.x, c.y - o.y, c.z - o.z};
        // b is the distance along the ray to the point nearest the centre, and q is the squared
        // distance from there to the centre. Both hold just for a direction of length 1.
        const float b = oc.x * d.x + oc.y * d.y + oc.z * d.z;
        const float q = oc.x * oc.x + oc.y * oc.y + oc.z * oc.z - b * b;
        ctx->r2 = 0;
        // On a miss the result stays 0 and the output addresses are not written. A ray that just
        // touches the sphere has q equal to the squared radius and counts as a hit.
        if (q > r * r) return;
        const float h = std::sqrt(r * r - q);
        // From the origin along z towards a centre 10 away with radius 2, b is 10 and h is 2, so
        // the hits are at 8 and 12. Starting at the centre, b is 0, and the first hit becomes the
        // exit at 2, with the other at -2 behind.
        const float first = b >= h ? b - h : b + h, second = b >= h ? b + h : b - h;
        game::write_vec3(rdram, p1, {o.x + first * d.x, o.y + first * d.y, o.z + first * d.z});
        game::write_vec3(rdram, p2, {o.x + second * d.x, o.y + second * d.y, o.z + second * d.z});
        game::write_f32(rdram, t1, first);
        game::write_f32(rdram, t2, second);
        // A sphere wholly behind the start gives a negative first distance, such as -8, and the
        // answer is 0 although both points have been written.
        ctx->r2 = first >= 0.0f;
    }

    // Routines of other subsystems (and services a test watches rather
    // than runs), each answering 0 unless a test scripts it.
    static constexpr game::vaddr faked[] = {
        game::fn::char_set_animation.address, game::fn::func_1505E874.address, game::fn::scene_has_character.address,
        game::fn::scene_char_place.address, game::fn::char_move_advance.address, game::fn::char_lean_towards.address,
        game::fn::view_cull_point.address, game::fn::col_find_floor.address, game::fn::col_tri_height_at.address,
        game::fn::col_height_dynamic.address, game::fn::col_segment_test.address, game::fn::char_col_probe_sets.address,
        game::fn::char_ground_slope_update.address, game::fn::char_tether_clamp.address,
        game::fn::char_follow_water_level.address, game::fn::room_placement_index.address,
        game::fn::entity_test_for_player.address, game::fn::char_voice_cue_300_1800.address,
        game::fn::char_spawn_puff_ahead.address, game::fn::char_wall_hit_marks.address,
        game::fn::current_char_splash.address, game::fn::char_break_apart_full.address,
        game::fn::player_die_fall.address, game::fn::func_1507CD64.address, game::fn::char_voice_sound.address,
        game::fn::char_sound_once.address, game::fn::char_effect_sound.address,
        game::fn::char_sound_once_volume.address, game::fn::broadcast_all_code45.address,
        game::fn::attachments_swap_owner.address, game::fn::object_destroy.address, game::fn::char_look_reset.address,
        game::fn::char_visibility_reset.address, game::fn::func_15194FF4.address,
        game::fn::char_anim_events_run.address, game::fn::char_sound_resolve.address, game::fn::rope_release.address,
        game::fn::mp_hit_record.address, game::fn::object_broadcast_range.address,
        game::fn::sound_play_character_once.address, game::fn::char_anim_frame_copy.address,
        game::fn::char_link_to.address, game::fn::spawn_kind_at.address, game::fn::entity_shot_test.address,
        game::fn::empty_shot_hook.address, game::fn::shot_impact_surface.address, game::fn::func_151D3480.address,
        game::fn::char_lit_piece_burst.address, game::fn::shot_impact_flash.address, game::fn::func_15137610.address,
        game::fn::shot_impact_burst.address, game::fn::func_15138C80.address, game::fn::char_give_item.address,
        game::fn::char_attach_to_joint.address, game::fn::char_detach.address, game::fn::rand_u32.address,
        game::fn::func_1507C3E0.address,
    };
};

} // namespace test
