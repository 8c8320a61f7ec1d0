// Surface splats over a recording decal maker and object spawner, with the
// real normal, normalise and dot routines: the decal template and draws,
// which surfaces drip, and the drip emitter that the real emitter update
// then runs. Also that the module's by-address calls reach its routines.
#include <optional>
#include <vector>

#include "game/characters/character_frame.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/landing.h"
#include "game/debris_effects/pickers.h"
#include "game/debris_effects/random_effects.h"
#include "game/frame.h"
#include "game/sections.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/effects/decals.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace surface_splat_test {

using game::float_bits;
using game::vaddr;
namespace dt = game::decal_template;
namespace dp = game::drip_payload;

// Nine numbers are three corners as x, y, z. Their order matters, because it decides which way the
// surface faces.
struct Triangle {
    const char* name;
    int16_t v[9];
};
// The normal is (0, -100, 0), facing down. The floor is the same shape with its last two corners
// swapped, which turns the normal up.
const Triangle ceiling{"ceiling", {0, 50, 0, 0, 50, 10, 10, 50, 0}};
const Triangle floor_{"floor", {0, 0, 0, 10, 0, 0, 0, 0, 10}};
// The normal is (0, 0, -100), with no vertical part at all.
const Triangle wall{"wall", {0, 0, 0, 10, 0, 0, 0, 10, 0}};
// The first two corners coincide, so the normal is zero and has no direction to normalise.
const Triangle degenerate{"degenerate", {0, 50, 0, 0, 50, 0, 10, 50, 0}};
// Normals (-100, -100, 0) and (-300, -100, 0): down at 45 degrees, and a steep
// overhang whose unit normal is only -0.32 down though its raw one is -100.
const Triangle overhang{"overhang", {0, 50, 0, 0, 50, 10, 10, 40, 0}};
// Both overhangs have a raw y of -100, so only a test on the unit normal can tell them apart:
// about -0.71 for the first and -0.32 here.
const Triangle steep{"steep overhang", {0, 50, 0, 0, 50, 10, 10, 20, 0}};

// Each test calls the real splat through splat(), which may ask for a decal and then for a drip
// emitter. Both makers are faked: the decal one keeps a copy of the template it was given, and the
// spawner hands back a fixed emitter address. The splat writes its drip payload there, and the
// last part of the emitter test runs the real update on it.
class SurfaceSplatTest : public test::GameFixture {
protected:
    static constexpr vaddr triangle = 0x80600000, position = 0x80600020, decal = 0x80600100;
    static constexpr vaddr emitter = 0x80600300, seen = 0x80600500;
    static constexpr uint8_t kind = 5;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        // The mark's look is chosen by a routine whose address is held in a table indexed by kind.
        // Planting a picker that makes one draw fixes how many draws a splat takes in total.
        write_u32(game::picker_tables::mark_looks + 4 * kind, game::fn::look_17_or_147.address);  // one draw
        // The template is copied word by word during the call, so the checks don't depend on the
        // caller's memory staying as it was. The return value in r2 is the decal or 0, as
        // decal_made says, which lets a test play out a failed decal.
        neighbours.fake(game::fn::decal_on_surface, [this](uint8_t*, recomp_context* c) {
            for (uint32_t i = 0; i < dt::size; i += 4)
                write_u32(seen + i, read_u32(neighbours.last(game::fn::decal_on_surface).address("source") + i));
            c->r2 = decal_made ? decal : 0;
        });
        neighbours.fake(game::fn::spawn_simple_object, emitter);
        neighbours.fake(game::fn::drop_effect_create);
        // Only the y part is written, so the dot product comes down to the unit normal's y: -1 for
        // the ceiling, 1 for the floor, 0 for the wall.
        write_f32(game::surface_splat_data::downward + 4, 1.0f);
        write_f32(position, 1.0f);
        write_f32(position + 4, 49.0f);
        write_f32(position + 8, 3.0f);
        // Tests that don't choose a surface get one that can drip.
        plant(ceiling);
    }

    void plant(const Triangle& t) {
        for (uint32_t i = 0; i < 9; i++) write_u16(triangle + 2 * i, static_cast<uint16_t>(t.v[i]));
    }
    // Fills in the arguments that don't vary: size 2.0, alpha 0xB4, and 0x44 and 6, which come out
    // unchanged at the end of both the decal call and the spawn call. The lifetime is passed as 16
    // bits, so -1 arrives as 0xFFFF and the routine has to read it as signed.
    void splat(int16_t lifetime, uint8_t render, uint8_t lit, uint8_t drip, uint8_t which = kind) {
        call(game::splat_on_surface, uint32_t{which}, float_bits(2.0f), 0xB4u, triangle, position,
             uint32_t{static_cast<uint16_t>(lifetime)}, uint32_t{render}, uint32_t{lit}, uint32_t{drip}, 0x44u, 6u);
    }

    bool decal_made = true;
    std::optional<test::RandomDraws> draws;
};

// A lifetime of 100 is stored as it is and sets the lowest flag bit. A lifetime of -1 is stored as
// 300 with that bit clear.
TEST_F(SurfaceSplatTest, DecalTemplateFromTheFlags) {
    struct Case {
        int16_t lifetime;
        uint8_t render, lit, bright;
        uint32_t flags;
        int16_t stored;
        uint16_t combiner, render_mode;
        uint32_t lights, light_word;
    };
    // The second row turns on render, lit and bright together, so it fixes their joint result and
    // doesn't show which of them causes a given change.
    const Case cases[] = {{100, 0, 0, 0, 0xF701, 100, 34, 3, 0, 0}, {-1, 1, 1, 1, 0x2F700, 300, 59, 2, 3, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lifetime);
        neighbours.clear_calls();
        // The bright byte belongs to the kind and stays in memory, so each row writes its own.
        write_u8(game::random_effect_data::bright_material + kind, c.bright);
        // The first value goes to the picker, and 1 gives sprite 17. Of 0x1234 only the low byte
        // 0x34 reaches the decal call below.
        draws->script_u32({1, 0x1234, 1, 1});
        splat(c.lifetime, c.render, c.lit, 0);
        EXPECT_EQ(read_u32(seen + dt::flags), c.flags);
        EXPECT_EQ(static_cast<int16_t>(read_u16(seen + dt::lifetime)), c.stored);
        EXPECT_EQ(read_u8(seen + dt::sprite), 17);
        EXPECT_EQ(read_u32(seen + 0x10), 0xB4FF0000u);
        EXPECT_EQ(read_u32(seen + 0x14), 0x00FF0007u);
        EXPECT_EQ(read_u16(seen + dt::combiner), c.combiner);
        EXPECT_EQ(read_u16(seen + dt::render_mode), c.render_mode);
        EXPECT_EQ(read_u32(seen + 0x1C), 0u);
        EXPECT_EQ(read_u8(seen + dt::viewport_mask), 255);
        EXPECT_EQ(static_cast<int16_t>(read_u16(seen + dt::fade_start)), 32);
        EXPECT_EQ(static_cast<int16_t>(read_u16(seen + dt::fade_rate)), 7);

        const auto make = neighbours.calls_to(game::fn::decal_on_surface).at(0);
        EXPECT_EQ(test::declared_words(make, 1, 4), (std::vector<uint32_t>{0, 0, triangle}));
        // The bounds are half open, so 4 to 16 covers twelve words: the position, the size twice,
        // then the rest.
        EXPECT_EQ(test::declared_words(make, 4, 16),
                  (std::vector<uint32_t>{float_bits(1.0f), float_bits(49.0f), float_bits(3.0f), float_bits(2.0f),
                                         float_bits(2.0f), 0x34, 3, c.lights, c.light_word, 0, 0x44, 6}));
    }
}

// One draw for the picker and three for the splat are taken even when no decal comes back. The
// number of draws therefore doesn't depend on the outcome, and later draws keep their place in the
// sequence.
TEST_F(SurfaceSplatTest, PickerDrawsThenExactlyThreeWhateverTheOutcome) {
    for (bool made : {true, false}) {
        SCOPED_TRACE(made);
        decal_made = made;
        draws->clear();
        splat(100, 0, 0, 1);
        EXPECT_EQ(draws->order(), "UUUU");
    }
    draws->clear();
    neighbours.clear_calls();
    // look_count is the first index beyond the table. The splat must stop before it draws or asks
    // for a decal.
    splat(100, 0, 0, 1, game::picker_tables::look_count);
    EXPECT_EQ(draws->order(), "") << "a kind past the mark-look table makes nothing";
    EXPECT_EQ(neighbours.count(game::fn::decal_on_surface), 0u);
}

TEST_F(SurfaceSplatTest, OnlyDownwardSurfacesWithADecalAndTheFlagDrip) {
    struct Case {
        // A reference is enough here because the triangles are constants that outlive the table.
        const Triangle& surface;
        uint8_t drip;
        bool decal;
        bool drips;
    };
    // The first three rows hold the surface and change one condition at a time; the rest keep both
    // conditions met and change only the surface.
    const Case cases[] = {{ceiling, 1, true, true},  {ceiling, 0, true, false}, {ceiling, 1, false, false},
                          {floor_, 1, true, false},  {wall, 1, true, false},    {degenerate, 1, true, false},
                          {overhang, 1, true, true}, {steep, 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.surface.name << " drip " << int{c.drip} << " decal " << c.decal);
        neighbours.clear_calls();
        plant(c.surface);
        decal_made = c.decal;
        splat(100, 0, 0, c.drip);
        EXPECT_EQ(neighbours.count(game::fn::spawn_simple_object), c.drips ? 1u : 0u);
    }
}

// The emitter takes its lifetime from the mark: 100 gives a timer of 100 and flags 1, and -1 gives
// 300 and flags 0, the same rule as in the decal template.
TEST_F(SurfaceSplatTest, DripEmitterLivesAsTheMarkAndDripsOnItsFirstUpdate) {
    struct Case {
        int16_t lifetime;
        uint32_t timer, flags;
    };
    for (const Case& c : {Case{100, 100, 1}, Case{-1, 300, 0}}) {
        SCOPED_TRACE(c.lifetime);
        neighbours.clear_calls();
        splat(c.lifetime, 0, 1, 1);
        const auto spawn = neighbours.calls_to(game::fn::spawn_simple_object).at(0);
        EXPECT_EQ(test::declared_words(spawn, 0, 4), (std::vector<uint32_t>{c.timer, 0xFFFFFFFF, 74, 0xFFFFFFFF}));
        EXPECT_EQ(test::declared_words(spawn, 4, 9), (std::vector<uint32_t>{c.flags, 0, 24, 0x44, 6}));
    }
    // The payload lies inside the spawned object, and what is read here was left by the second
    // round, with lifetime -1.
    const vaddr payload = emitter + dp::object_offset;
    // A countdown of 0 is what lets the first update release a drop with only one tick passed.
    EXPECT_EQ(read_u16(payload + dp::countdown), 0);
    EXPECT_EQ(read_f32(payload + dp::drop_size), 9.0f);
    EXPECT_EQ(read_f32(payload + dp::position + 4), 49.0f);
    EXPECT_EQ(read_u32(payload + 0x14), 0xB4010500u) << "alpha, lit flag, kind";

    write_u32(game::character_frame::frame_ticks, 1);
    call(game::drop_emitter_update, emitter);
    const auto drop = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    // The drop is given the address of the position inside the payload itself and not that of a
    // copy.
    EXPECT_EQ(drop.address("position"), payload + dp::position);
    EXPECT_EQ(drop.u32("kind"), kind);
}

// Calls made by address are looked up in the function tables, so each address must be listed with
// the routine that this module provides.
TEST_F(SurfaceSplatTest, ByAddressCallsReachTheModulesRoutines) {
    struct Case {
        vaddr address;
        recomp_func_t* routine;
    };
    const Case cases[] = {
        {game::fn::splat_on_surface.address, game::splat_on_surface},
        {game::fn::sprite_burst_random.address, game::sprite_burst_random},
        {game::fn::splat_sprite_create.address, game::splat_sprite_create},
        {game::fn::effect_burst_random.address, game::effect_burst_random},
        {game::fn::effect_template_random_b.address, game::effect_template_random_b},
        {game::fn::splat_with_sprite.address, game::splat_with_sprite},
        {game::fn::effect_land_step.address, game::effect_land_step},
        {game::fn::drop_effect_create.address, game::drop_effect_create},
    };
    for (const Case& c : cases) {
        // Counts entries where both the address and the routine match. A result of 0 means the
        // pair isn't registered, and 2 or more means it is listed twice.
        int entries = 0;
        for (const game::FunctionTable& table : game::game_function_tables()) {
            for (const game::GameFunction& f : table) entries += f.vram == c.address && f.func == c.routine;
        }
        EXPECT_EQ(entries, 1) << std::hex << c.address;
    }
}

} // namespace surface_splat_test
