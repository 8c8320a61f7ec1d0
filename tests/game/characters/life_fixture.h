/*
 * Prepares a test for the routines around a player's life by adding a second layer of setup to the
 * motion fixture. The base setup runs first and fakes two death routines, which are then entered
 * for real, and after that the calls into other subsystems are faked. Last come the world values
 * that deaths and respawns read: player count, room, cameras, lives and full life. The helpers
 * then plant entrances and read or write a player's lives and death phase, always through game
 * memory, so test and routine share the same bytes.
 */
#pragma once
// A console for entrances, deaths, respawns, reactions, idle actions,
// expressions and conversations: the motion console (the game's routines
// entered, its maths planted) with this routines real and every
// routine of another subsystem they call a recording fake; a room's
// entrance table and players' stats planted where the game keeps them.
#include <vector>

#include "game/attach_effects/water_watch.h"
#include "game/audio/character_sounds.h"
#include "game/audio/music_handlers.h"
#include "game/audio/music_tracks.h"
#include "game/audio/speech.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block1/debris_bursts.h"
#include "game/behaviours/block2/floor_splat_death.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/block4/aim_beams.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/motion.h"
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/characters/visibility.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/looks.h"
#include "game/chardraw/model_parts.h"
#include "game/debris_effects/hit_reactions.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/dialogue/dialogue_box.h"
#include "game/dialogue/speech.h"
#include "game/effects/debris_class.h"
#include "game/emitters/drip_emitters.h"
#include "game/fire_effects/death_impact_effects.h"
#include "game/framework/camera_setup.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/leaf_maths.h"
#include "game/kernel/segment_library.h"
#include "game/lights/quad_effects.h"
#include "game/menus/iris.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/modes/object_messages.h"
#include "game/modes/scene_player.h"
#include "game/player/character_death.h"
#include "game/player/player_moves.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/races.h"
#include "game/scripting/script_lists.h"
#include "game/spray_effects/spray_debris.h"
#include "motion_fixture.h"

namespace test {

namespace pl = game::player_life_data;

// The fields have the widths of the game's record, so values keep their sign and range when they
// are copied. The defaults let a test name just a position, as in {10, 0, -5}.
struct Entrance {
    int16_t x, y, z;
    uint8_t pitch = 0, yaw = 0, kind = 0;
    int8_t player_byte = 0, redirect = 0;
};

class LifeFixture : public MotionFixture {
protected:
    // Both blocks lie beyond the type info, zone records and player states of the base fixture and
    // below its script addresses, so planting one does not overwrite another.
    static constexpr game::vaddr entrance_table = 0x80560000;
    static constexpr game::vaddr cameras = 0x80570000;

    void SetUp() override {
        MotionFixture::SetUp();
        // The base setup puts recording fakes on both of these routines, so they have to be
        // entered after it. Entering them earlier would leave the fakes in force and the death
        // code would not run.
        enter(game::fn::func_1507CD64.address, game::func_1507CD64);
        enter(game::fn::player_die_fall.address, game::player_die_fall);
        // A test that needs an answer from one of these scripts its own fake in its body, after
        // this loop has run.
        for (game::vaddr routine : externals) neighbours.fake(routine);
        // A joint lies at three distinct coordinates, so the words that
        // carry them on cannot trade places unnoticed.
        neighbours.fake(game::fn::char_joint_position, [this](uint8_t*, recomp_context*) {
            // The routine hands its result back through three addresses, so the fake looks them up
            // in the call just recorded and writes one coordinate to each.
            const DeclaredCall at = neighbours.last(game::fn::char_joint_position);
            write_f32(at.address("x"), joint_point[0]);
            write_f32(at.address("y"), joint_point[1]);
            write_f32(at.address("z"), joint_point[2]);
        });
        write_u8(pl::player_count, 1);
        write_u32(pl::last_view_index, 0);
        // The game reaches its cameras through a pointer kept at this address, so the pointer is
        // planted here and not the cameras themselves.
        write_u32(0x800DBFF0, cameras);
        write_u32(game::current_room, 12);
        // A full life of 6 and 4 starting lives are different numbers, so a respawn that mixed up
        // the two would be noticed.
        write_u8(pl::full_life, 6);
        write_u8(pl::start_lives, 4);
        write_u8(pl::save_slot, 0xFF);
    }

    // Writes the list from the start of the table on each call. A later call replaces the earlier
    // entrances, and records beyond the new count are left in memory but no longer counted.
    void entrances(std::initializer_list<Entrance> list) {
        uint32_t i = 0;
        for (const Entrance& e : list) {
            // The index goes up inside this expression, so from here on it is one more than the
            // number of the record being written.
            const game::vaddr at = entrance_table + game::room_entrance::size * i++;
            // Clears the record word by word, so bytes that are not set below read as 0 and not as
            // the remains of an earlier list.
            for (uint32_t k = 0; k < game::room_entrance::size; k += 4) write_u32(at + k, 0);
            // The cast keeps the bit pattern, so -5 is stored as 0xFFFB and reads back as -5 when
            // taken as signed.
            write_u16(at, static_cast<uint16_t>(e.x));
            write_u16(at + 2, static_cast<uint16_t>(e.y));
            write_u16(at + 4, static_cast<uint16_t>(e.z));
            write_u8(at + 6, e.pitch);
            write_u8(at + 7, e.yaw);
            // Gives each entrance three numbers of its own: 100, 101 and 102 for the first, 200,
            // 201 and 202 for the second. A test can thus tell which record a value came from.
            for (uint32_t k = 0; k < 3; k++) write_f32(at + 8 + 4 * k, 100.0f * i + k);
            write_u8(at + 0x14, e.kind);
            write_u8(at + 0x15, static_cast<uint8_t>(e.player_byte));
            write_u8(at + 0x16, static_cast<uint8_t>(e.redirect));
        }
        write_u32(pl::entrances, entrance_table);
        // After the loop the index equals the number of entrances, and an empty list gives a count
        // of 0.
        write_u32(pl::entrance_count, i);
    }

    // The count is stored as one signed byte, so -1 is written as 0xFF and the reading overload
    // below returns -1 again.
    void lives(uint32_t player, int8_t n) { write_u8(game::player_stats_of(player) + game::player_stats::lives.offset, static_cast<uint8_t>(n)); }
    int8_t lives(uint32_t player) { return static_cast<int8_t>(read_u8(game::player_stats_of(player) + game::player_stats::lives.offset)); }

    static constexpr float joint_point[3] = {12.0f, 34.0f, 56.0f};  // where char_joint_position puts any joint

    // The character must come from player(). One made by character() has a zero player state
    // pointer, and the phase would be read from a meaningless address.
    uint8_t phase(game::vaddr c) { return game::load(rdram, state_of(c), ps::death_phase); }

    // Routines of other subsystems these Parts call.
    static constexpr game::vaddr externals[] = {
        game::fn::music_crossfade.address, game::fn::music_stop.address, game::fn::sound_post_request.address, game::fn::music_clear_event_flag.address, game::fn::sound_stop_character_voice.address,
        game::fn::sound_play_speech.address, game::fn::speech_message_read.address, game::fn::dialogue_box_create.address, game::fn::dialogue_box_destroy.address,
        game::fn::voice_stream_set_volume.address, game::fn::func_1501C730.address, game::fn::scene_start.address, game::fn::scene_anchor_store.address, game::fn::camera_init.address,
        game::fn::camera_place_at_entry.address, game::fn::path_mover_place_char.address, game::fn::progress_autosave_check.address, game::fn::entity_find_at_point.address,
        game::fn::object_broadcast_all.address, game::fn::rand_unit.address, game::fn::util_random.address, game::fn::char_remove_attachments.address, game::fn::char_find_attachment.address,
        game::fn::char_look_at_point.address, game::fn::char_part_mask_add.address, game::fn::char_release_link.address, game::fn::char_start_knockback.address, game::fn::char_collide_chars.address,
        game::fn::char_fade.address, game::fn::char_first_child.address, game::fn::char_script_command.address, game::fn::char_face_attach.address,
        game::fn::char_attach.address, game::fn::type_death_handler.address, game::fn::type_death_ring_particles.address, game::fn::type_death_joint_burst.address,
        game::fn::type_death_shatter.address, game::fn::type_death_shatter_b.address, game::fn::type_death_debris_bursts.address, game::fn::type_death_debris_ring.address,
        game::fn::type_death_floor_splat.address, game::fn::explosion_effect.address, game::fn::kill_shake_rumble.address, game::fn::type_death_explosion.address,
        game::fn::broadcast_message4_code26.address, game::fn::asset_load_inflate.address, game::fn::dbobj_find.address, game::fn::char_debris_effects.address, game::fn::char_mark_finished.address,
        game::fn::broadcast_event.address, game::fn::char_water_state_match.address, game::fn::effect_class13_create.address, game::fn::fade_start.address, game::fn::fade_is_full.address,
        game::fn::iris_set_center.address, game::fn::iris_death_start.address, game::fn::iris_off.address, game::fn::broadcast_event_pair.address, game::fn::type_death_spray_explosion.address,
        game::fn::type_death_joint_particles.address, game::fn::explosion_effect_b.address, game::fn::char_death_burst.address, game::fn::type_death_voice_burst.address,
        game::fn::char_remove.address, game::fn::char_init_from_placement.address,
    };
};

} // namespace test
