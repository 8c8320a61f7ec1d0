// A whole death in a multiplayer room: a player falls onto a deadly floor,
// runs through the death phases frame by frame, loses one life and is
// rebuilt at the room's spawn entrance, with the character routines real
// (creation, removal, stats, fades of the body, entrances) and fakes for
// the other subsystems.
#include <gtest/gtest.h>

#include "character_fixture.h"
#include "game/behaviours/block3/explosions.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/characters/idle_actions.h"
#include "game/characters/motion.h"
#include "game/characters/placements.h"
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/characters/visibility.h"
#include "game/framework/camera_setup.h"
#include "game/gfx/leaf_maths.h"
#include "game/menus/iris.h"
#include "game/menus/screen_fades.h"
#include "game/modes/object_messages.h"
#include "game/player/character_death.h"
#include "game/player/player_moves.h"
#include "game/player/player_state.h"
#include "support/game_neighbours.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace rp = game::room_placement;
namespace pd = game::placement_data;
namespace pl = game::player_life_data;
namespace dp = game::death_phase;

// The placement's type byte, the slot in the type-info pointer table and the animation table below
// all use this value, so the created character finds the bounds and animations written for it.
constexpr uint8_t player_type = 1;

// Holds one player character made by the real creation routine from a hand-built room, so that a
// death can run on through removal and rebuilding. A test makes the player die, then calls frame()
// until phase() reports it alive again; the fakes answer for the screen, the camera and the
// sounds.
class PlayerDeath : public test::CharacterFixture {
protected:
    // The order matters: functions are registered first because char_init_from_placement, near the
    // end, already runs through them, and the room tables, type info and placement are in memory
    // before that call builds the player from them.
    void SetUp() override {
        CharacterFixture::SetUp();
        life_neighbours();
        const struct {
            vaddr address;
            recomp_func_t* func;
        } real[] = {
            {game::fn::func_1507CD64.address, game::func_1507CD64},         {game::fn::player_mark_dying.address, game::player_mark_dying},
            {game::fn::player_lose_life.address, game::player_lose_life},   {game::fn::player_respawn.address, game::player_respawn},
            {game::fn::room_entrance_select.address, game::room_entrance_select}, {game::fn::player_place_at_entry.address, game::player_place_at_entry},
            {game::fn::func_15085710.address, game::func_15085710},         {game::fn::func_150859AC.address, game::func_150859AC},
            {game::fn::char_fade.address, game::char_fade},                 {game::fn::func_1507C3E0.address, game::func_1507C3E0},
        };
        for (const auto& r : real) enter(r.address, r.func);
        // These fakes get no callback. As fade_start starts no real fade, nothing would ever
        // become full by itself, which is why fade_is_full needs the counter below.
        for (vaddr fake :
             {game::fn::char_collide_chars.address, game::fn::camera_place_at_entry.address,
              game::fn::object_broadcast_all.address, game::fn::fade_start.address, game::fn::iris_off.address,
              game::fn::kill_shake_rumble.address, game::fn::char_release_link.address,
              game::fn::char_sound_resolve.address, game::fn::char_effect_sound.address}) {
            neighbours.fake(fake);
        }
        neighbours.fake(game::fn::rand_unit, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.0f; });
        // The black fade is full after 15 ticks: the eighth look at it.
        neighbours.fake(game::fn::fade_is_full, [this](uint8_t*, recomp_context* c) { c->r2 = ++fade_looks >= 8 ? 1 : 0; });
        // The camera set-up places its player at the entrance it is given.
        neighbours.fake(game::fn::camera_init, [](uint8_t* rdram, recomp_context* c) {
            // r5 carries the view and r7 the entrance. The call goes by address and so reaches the
            // real player_place_at_entry registered above; for a player with a view, this is how
            // the respawn gets its position.
            game::call_address(rdram, c, game::fn::player_place_at_entry.address, game::character_of_slot(U32(c->r5)), U32(c->r7), 0u);
        });

        // The room: a multiplayer room with three entrances, the second the
        // players' team spawn point; one player placement.
        write_u8(0x800BE616, 1);
        write_s8(game::character_data::player_count, 1);
        write_u32(pl::last_view_index, 0);
        write_u32(game::current_room, 12);
        write_u8(pl::full_life, 6);
        entrance_table = data(3 * game::room_entrance::size);
        for (uint32_t i = 0; i < 3; i++) {
            const vaddr e = entrance_table + game::room_entrance::size * i;
            write_u16(e, static_cast<uint16_t>(100 * (i + 1)));
            write_u16(e + 2, 0);
            // i is unsigned, so the product wraps and the cast keeps the low 16 bits: i = 1 gives
            // 0xFF9C, which a signed halfword reads as -100.
            write_u16(e + 4, static_cast<uint16_t>(-50 * (i + 1)));
            write_u8(e + 7, 0x40);
        }
        write_u32(pl::entrances, entrance_table);
        write_u32(pl::entrance_count, 3);
        // One bit stands for each entrance, counted from bit 0, so 0b010 picks entrance 1, the one
        // at x = 200 and z = -100.
        write_u32(pl::team_spawns, 0b010);
        write_f32(pl::spawn_score_start, 1.0e9f);

        const vaddr placements = data(rp::size * 2);
        write_u32(pd::room_placements, placements);
        write_u8(pd::placement_count, 2);
        write_u32(pd::placement_states, data(8));
        write_u32(pd::respawn_delays, data(16));
        write_u8(placements + rp::class_byte, 1);
        write_u8(placements + rp::type, player_type);
        write_u8(placements + rp::life, 6);
        write_f32(placements + rp::scale_x, 1.0f);
        write_f32(placements + rp::scale_y, 1.0f);
        write_u8(placements + rp::id, 1);
        const vaddr info = data(64);
        write_u32(game::character_data::char_type_info + 4 * player_type, info);
        write_u16(info + game::char_type_info::bounds_radius, 20);
        write_u16(info + game::char_type_info::bounds_height, 100);
        anim_table(player_type, {{0}});
        game::store(rdram, game::player_stats_of(0), game::player_stats::lives, int8_t{3});
        game::store(rdram, game::player_stats_of(0), game::player_stats::health, int8_t{6});
        // A return of 1 means the character was created. The asserts stop the test here otherwise,
        // since every later step follows the player's record and its state pointer.
        ASSERT_EQ(U32(call(game::char_init_from_placement, placements, 0u, 0u, 0u, 0u)), 1u);
        player = game::character_of_slot(0);
        ASSERT_NE(game::load(rdram, player, cr::player_state), 0u);
        // The tick count is kept as a word and as a byte. Both are set to 2 so that a routine
        // reading either one advances by the same amount.
        write_u32(game::character_frame::frame_ticks, 2);
        write_u8(game::character_frame::frame_ticks8, 2);
    }

    // The state pointer is loaded afresh on each call, because a respawn rebuilds the records and
    // an address kept from before may no longer be the player's.
    uint8_t phase() { return game::load(rdram, game::load(rdram, player, cr::player_state), ps::death_phase); }

    // One frame: the character's kind routine, then the death update.
    void frame() {
        // The fall gives the character class 41. Once the rebuild has set the class back to 1 this
        // routine is skipped, and the death update runs alone.
        if (game::load(rdram, player, cr::class_word) == 41) call(game::player_update_shrink_death, player);
        call(game::players_death_update);
    }

    vaddr entrance_table = 0, player = 0;
    int fade_looks = 0;
};

TEST_F(PlayerDeath, ADeadlyFloorTakesALifeAndThePlayerComesBackAtTheSpawnEntrance) {
    // Taken after SetUp has created the player, so it includes that player's blocks; a rebuild
    // that leaks one or frees one too many changes the final count.
    const size_t blocks_alive = ledger().size();
    // What a respawn carries over into the rebuilt records.
    const vaddr old_state = game::load(rdram, player, cr::player_state);
    // Markers for the rebuild: shots_fired, created_mark and respawn_keep must survive it, while
    // trigger[1] must come back as 0.
    game::store(rdram, old_state, ps::shots_fired, int16_t{-7});
    game::store(rdram, old_state, ps::created_mark, 0x11);
    game::store(rdram, old_state, ps::trigger[1], 9);
    game::store(rdram, player, cr::respawn_keep, int8_t{-3});
    call(game::player_die_fall, player);
    EXPECT_EQ(game::load(rdram, player, cr::class_word), 41u) << "falling to death";
    EXPECT_EQ(game::load(rdram, player, cr::life), 0);
    EXPECT_EQ(phase(), dp::black_requested);
    EXPECT_EQ(read_u16(pl::mp_death_counts), 1);

    // Frame by frame: the black fade starts, runs 15 ticks, then the life
    // is lost and the player is rebuilt in the same frame.
    const uint8_t expected[] = {dp::fading_black, dp::fading_black, dp::fading_black, dp::fading_black, dp::fading_black,
                                dp::fading_black, dp::fading_black, dp::fading_black, dp::alive};
    // Frame 0 starts the fade without looking at it. Frames 1 to 8 make the eight looks, so the
    // loss and the rebuild both fall in the last entry. The assert stops at the first frame that
    // is out of step.
    for (size_t f = 0; f < std::size(expected); f++) {
        frame();
        ASSERT_EQ(phase(), expected[f]) << "frame " << f;
    }
    EXPECT_EQ(neighbours.calls_to(game::fn::fade_start).size(), 3u) << "the black fade, then the respawn's two";
    EXPECT_EQ(game::load(rdram, game::player_stats_of(0), game::player_stats::lives), 2) << "one life less";
    EXPECT_EQ(game::load(rdram, player, cr::class_word), 1u) << "a player's character again";
    EXPECT_EQ(game::load(rdram, player, cr::life), 6);
    EXPECT_EQ(game::load(rdram, player, cr::hit_immunity), 150);
    EXPECT_EQ(game::load(rdram, player, cr::pos[0]), 200.0f) << "the team's spawn entrance";
    EXPECT_EQ(game::load(rdram, player, cr::pos[2]), -100.0f);
    EXPECT_EQ(game::load(rdram, player, cr::facing), -180.0f) << "yaw byte 0x40 (a quarter turn past the facing origin)";
    EXPECT_EQ(read_u8(pl::respawn_pending), 0);
    // Read again after the rebuild; old_state would be the wrong address if the new state block
    // lies elsewhere.
    const vaddr state = game::load(rdram, player, cr::player_state);
    EXPECT_EQ(game::load(rdram, state, ps::shots_fired), -7);
    EXPECT_EQ(game::load(rdram, state, ps::created_mark), 0x11);
    EXPECT_EQ(game::load(rdram, state, ps::created_ff), 1) << "the last spawn entrance used";
    EXPECT_EQ(game::load(rdram, player, cr::respawn_keep), -3);
    EXPECT_EQ(game::load(rdram, state, ps::trigger[1]), 0) << "the posted kind goes";
    EXPECT_EQ(game::load(rdram, state, ps::tint_timer), 150);
    EXPECT_EQ(game::load(rdram, player, cr::move_flags) & 0x100, 0x100);
    EXPECT_EQ(game::load(rdram, player, cr::default_key), 1);
    EXPECT_EQ(ledger().size(), blocks_alive) << "the rebuilt player holds as many blocks as before";

    // The next frame leaves the living player alone.
    frame();
    EXPECT_EQ(phase(), dp::alive);
    EXPECT_EQ(game::load(rdram, game::load(rdram, player, cr::player_state), ps::death_ticks), 0);
}

} // namespace
