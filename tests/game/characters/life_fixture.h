#pragma once
// A console for entrances, deaths, respawns, reactions, idle actions,
// expressions and conversations: the motion console (the game's routines
// entered, its maths planted) with this routines real and every
// routine of another subsystem they call a recording fake; a room's
// entrance table and players' stats planted where the game keeps them.
#include <vector>

#include "game/characters/life_routines.h"
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/player/character_death.h"
#include "motion_fixture.h"

namespace test {

namespace pl = game::player_life_data;
namespace la = game::life_at;

struct Entrance {
    int16_t x, y, z;
    uint8_t pitch = 0, yaw = 0, kind = 0;
    int8_t player_byte = 0, redirect = 0;
};

class LifeFixture : public MotionFixture {
protected:
    static constexpr game::vaddr entrance_table = 0x80560000;
    static constexpr game::vaddr cameras = 0x80570000;

    void SetUp() override {
        MotionFixture::SetUp();
        enter(la::func_1507CD64, game::func_1507CD64);
        enter(at::player_die_fall, game::player_die_fall);
        for (game::vaddr routine : externals) neighbours.fake(routine);
        write_u8(pl::player_count, 1);
        write_u32(pl::last_view_index, 0);
        write_u32(0x800DBFF0, cameras);
        write_u32(pl::current_room, 12);
        write_u8(pl::full_life, 6);
        write_u8(pl::start_lives, 4);
        write_u8(pl::save_slot, 0xFF);
    }

    void entrances(std::initializer_list<Entrance> list) {
        uint32_t i = 0;
        for (const Entrance& e : list) {
            const game::vaddr at = entrance_table + game::room_entrance::size * i++;
            for (uint32_t k = 0; k < game::room_entrance::size; k += 4) write_u32(at + k, 0);
            write_u16(at, static_cast<uint16_t>(e.x));
            write_u16(at + 2, static_cast<uint16_t>(e.y));
            write_u16(at + 4, static_cast<uint16_t>(e.z));
            write_u8(at + 6, e.pitch);
            write_u8(at + 7, e.yaw);
            for (uint32_t k = 0; k < 3; k++) write_f32(at + 8 + 4 * k, 100.0f * i + k);
            write_u8(at + 0x14, e.kind);
            write_u8(at + 0x15, static_cast<uint8_t>(e.player_byte));
            write_u8(at + 0x16, static_cast<uint8_t>(e.redirect));
        }
        write_u32(pl::entrances, entrance_table);
        write_u32(pl::entrance_count, i);
    }

    void lives(uint32_t player, int8_t n) { write_u8(game::player_stats_of(player) + game::player_stats::lives.offset, static_cast<uint8_t>(n)); }
    int8_t lives(uint32_t player) { return static_cast<int8_t>(read_u8(game::player_stats_of(player) + game::player_stats::lives.offset)); }

    uint8_t phase(game::vaddr c) { return game::load(rdram, state_of(c), ps::death_phase); }

    // Routines of other subsystems these Parts call.
    static constexpr game::vaddr externals[] = {
        la::music_crossfade, la::music_stop, la::sound_post_request, la::music_clear_event_flag, la::sound_stop_character_voice,
        la::sound_play_speech, la::sequence_marker_read, la::dialogue_box_create, la::dialogue_box_destroy,
        la::voice_stream_set_volume, la::func_1501C730, la::scene_start, la::scene_anchor_store, la::camera_init,
        la::camera_place_at_entry, la::path_mover_place_char, la::progress_autosave_check, la::entity_find_at_point,
        la::object_broadcast_all, la::rand_unit, la::util_random, la::char_remove_attachments, la::char_find_attachment,
        la::char_look_at_point, la::char_part_mask_add, la::char_release_link, la::char_start_knockback, la::char_collide_chars,
        la::char_fade, la::char_first_child, la::char_script_command, la::char_joint_position, la::char_face_attach,
        la::char_attach, la::type_death_handler, la::type_death_ring_particles, la::type_death_joint_burst,
        la::type_death_shatter, la::type_death_shatter_b, la::type_death_debris_bursts, la::type_death_debris_ring,
        la::type_death_floor_splat, la::explosion_effect, la::kill_shake_rumble, la::type_death_explosion,
        la::broadcast_message4_code26, la::asset_load_inflate, la::dbobj_find, la::char_debris_effects, la::char_mark_finished,
        la::broadcast_event, la::char_water_state_match, la::effect_class13_create, la::fade_start, la::fade_is_full,
        la::iris_set_center, la::iris_death_start, la::iris_off, la::broadcast_event_pair, la::type_death_spray_explosion,
        la::type_death_joint_particles, la::explosion_effect_b, la::char_death_burst, la::type_death_voice_burst,
        at::char_remove, at::char_init_from_placement,
    };
};

} // namespace test
