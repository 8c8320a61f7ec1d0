// The landed callers running the real effects: the character-type death
// dispatcher and the behaviour cues, nothing faked between them and the
// effect routines; only the effect services below record.
#include <limits>

#include "death_effect_fixture.h"
#include "game/characters/life_routines.h"
#include "game/characters/player_life.h"

class DeathEffectsRun : public test::DeathEffectFixture {
protected:
    void SetUp() override {
        DeathEffectFixture::SetUp();
        neighbours.fake(game::life_at::char_part_mask_add);
    }
    uint32_t die(uint8_t type, float speed_y = 0.0f) {
        make_character(type);
        write_f32(character + 0x20, speed_y);
        return U32(call(game::func_1507D754, character));
    }
    // The cue at `address` run for the current character.
    void cue(game::vaddr address, uint8_t type) {
        make_character(type);
        write_u32(0x800D154C, character);
        game::call_address(rdram, &ctx, address, 0u);  // the event kind, which the cues do not read
    }
};

namespace {

TEST_F(DeathEffectsRun, TypesFiveAndUpPlantJointHandlers) {
    start_handler_objects();
    write_u32(fd::death_joint_table, 2);
    write_u32(fd::death_joint_table + 4, data);
    write_u16(data + 2, 5);
    write_u16(data + 6, 9);
    EXPECT_EQ(die(5), 1u);
    EXPECT_EQ(handlers().size(), 2u);
}

TEST_F(DeathEffectsRun, DispatcherReachesEachTypesEffect) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        uint8_t type;
        float speed_y;
        game::vaddr service;
        size_t at_least;
        bool quad;
    } rows[] = {
        {"13 joint burst", 13, 0.0f, fx::lit_tumbler_spawn, 35, false},
        {"16 debris ring", 16, 0.0f, fx::char_debris_effects, 1, false},
        {"127 ring and particles", 127, 0.0f, fx::particle_burst_from_ranges, 1, false},
        {"32 at exactly -20: full", 32, -20.0f, fx::debris_chunk_spawn, 10, true},
        {"32 not a number: full", 32, nan, fx::debris_chunk_spawn, 10, true},
        {"32 below -20: fast form", 32, -20.1f, fx::debris_chunk_spawn, 2, false},
    };
    for (const auto& row : rows) {
        const size_t before = calls(row.service), quads = calls(fx::sprite_object_create);
        die(row.type, row.speed_y);
        EXPECT_GE(calls(row.service) - before, row.at_least) << row.name;
        EXPECT_EQ(calls(fx::sprite_object_create) - quads, row.quad ? 1u : 0u) << row.name;
    }
    EXPECT_LE(calls(fx::debris_chunk_spawn), 13u + 13u + 5u);
    EXPECT_EQ(calls(fx::ring_effect_burst), 2u);  // the debris ring and the death ring
}

TEST_F(DeathEffectsRun, BehaviourCuesRunTheRealBursts) {
    const struct {
        const char* name;
        game::vaddr cue;
        uint8_t type;
        game::vaddr service;
    } rows[] = {
        {"chunk burst", 0x1506F17C, 19, fx::lit_model_chunk_create},
        {"lit piece burst at a joint", 0x15071690, 148, fx::lit_piece_burst},
        {"joint ring burst", 0x1506FC9C, 20, fx::camera_shake_start},
        {"shed particle", 0x1506EFC8, 32, fx::particle_spawn_simple},
        {"joint sparkle", 0x1506F0C4, 20, fx::ring_step_spawn_callback},
    };
    for (const auto& row : rows) {
        const size_t before = calls(row.service);
        cue(row.cue, row.type);
        EXPECT_GE(calls(row.service) - before, 1u) << row.name;
    }
}

} // namespace
