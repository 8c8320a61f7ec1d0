// The landed callers running the real effects: the character-type death
// dispatcher and the behaviour cues, nothing faked between them and the
// effect routines; only the effect services below record.
#include <limits>

#include "death_effect_fixture.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/camera/camera.h"
#include "game/characters/player_life.h"
#include "game/chardraw/model_parts.h"
#include "game/debris_effects/debris.h"
#include "game/effects/debris_class.h"
#include "game/effects/particles.h"
#include "game/emitters/lit_tumbler.h"
#include "game/modes/sprite_objects.h"

// Runs death and cue routines by address with the real effect code beneath them and judges them by
// how often the recording services are reached. die() makes a character, sets the speed the
// dispatcher looks at and returns the dispatcher's answer; cue() makes one and publishes it in a
// global before the call. SetUp adds one more fake on top of the base fixture. Service counts keep
// growing through a test, so the table-driven tests compare a count taken before a row with one
// taken after it.
class DeathEffectsRun : public test::DeathEffectFixture {
protected:
    void SetUp() override {
        DeathEffectFixture::SetUp();
        neighbours.fake(game::fn::char_part_mask_add);
    }
    uint32_t die(uint8_t type, float speed_y = 0.0f) {
        make_character(type);
        // Set after make_character, so the row's speed is what the dispatcher sees; type 32
        // chooses between its full and fast forms on it.
        write_f32(character + 0x20, speed_y);
        return U32(call(game::func_1507D754, character));
    }
    // The cue at `address` run for the current character.
    void cue(game::vaddr address, uint8_t type) {
        make_character(type);
        // The cue takes no character argument, so this global must hold the character before the
        // call.
        write_u32(0x800D154C, character);
        game::call_address(rdram, &ctx, address, 0u);  // the event kind, which the cues do not read
    }
};

namespace {

TEST_F(DeathEffectsRun, TypesFiveAndUpPlantJointHandlers) {
    start_handler_objects();
    // The table is a count followed by a pointer to 4-byte entries, whose halfwords at +2 are set
    // to 5 and 9 here.
    write_u32(fd::death_joint_table, 2);
    write_u32(fd::death_joint_table + 4, data);
    write_u16(data + 2, 5);
    write_u16(data + 6, 9);
    EXPECT_EQ(die(5), 1u);
    EXPECT_EQ(handlers().size(), 2u);
}

TEST_F(DeathEffectsRun, DispatcherReachesEachTypesEffect) {
    // An ordered comparison with a NaN is false, so a speed below -20 is not detected and the full
    // form runs.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Counts are drawn at random, so at_least is the lowest a row may give, while quad demands
    // exactly one sprite object or none.
    const struct {
        const char* name;
        uint8_t type;
        float speed_y;
        game::vaddr service;
        size_t at_least;
        bool quad;
    } rows[] = {
        {"13 joint burst", 13, 0.0f, game::fn::lit_tumbler_spawn.address, 35, false},
        {"16 debris ring", 16, 0.0f, game::fn::char_debris_effects.address, 1, false},
        {"127 ring and particles", 127, 0.0f, game::fn::particle_burst_from_ranges.address, 1, false},
        {"32 at exactly -20: full", 32, -20.0f, game::fn::debris_chunk_spawn.address, 10, true},
        {"32 not a number: full", 32, nan, game::fn::debris_chunk_spawn.address, 10, true},
        {"32 below -20: fast form", 32, -20.1f, game::fn::debris_chunk_spawn.address, 2, false},
    };
    for (const auto& row : rows) {
        const size_t before = calls(row.service), quads = calls(game::fn::sprite_object_create);
        die(row.type, row.speed_y);
        EXPECT_GE(calls(row.service) - before, row.at_least) << row.name;
        EXPECT_EQ(calls(game::fn::sprite_object_create) - quads, row.quad ? 1u : 0u) << row.name;
    }
    // Upper bound over the three type 32 rows: 13 chunks for either full form and 5 for the fast
    // one, 31 together.
    EXPECT_LE(calls(game::fn::debris_chunk_spawn), 13u + 13u + 5u);
    EXPECT_EQ(calls(game::fn::ring_effect_burst), 2u);  // the debris ring and the death ring
}

TEST_F(DeathEffectsRun, BehaviourCuesRunTheRealBursts) {
    const struct {
        const char* name;
        game::vaddr cue;
        uint8_t type;
        game::vaddr service;
    } rows[] = {
        {"chunk burst", 0x1506F17C, 19, game::fn::lit_model_chunk_create.address},
        {"lit piece burst at a joint", 0x15071690, 148, game::fn::lit_piece_burst.address},
        {"joint ring burst", 0x1506FC9C, 20, game::fn::camera_shake_start.address},
        {"shed particle", 0x1506EFC8, 32, game::fn::particle_spawn_simple.address},
        {"joint sparkle", 0x1506F0C4, 20, game::fn::ring_step_spawn_callback.address},
    };
    for (const auto& row : rows) {
        // Taken for each row because two rows could otherwise pass on calls made by an earlier
        // one.
        const size_t before = calls(row.service);
        cue(row.cue, row.type);
        EXPECT_GE(calls(row.service) - before, 1u) << row.name;
    }
}

} // namespace
