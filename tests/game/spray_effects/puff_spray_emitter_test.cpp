// The class-43 puff thrown back from a moving point with its two frame
// hooks, and the character spray emitter: its creation, rate, sprays round
// the upper body and its owner messages. The templated-effect, simple-object
// and burst creators are recording fakes; the angle table and the generator
// are the game's own, scripted where a value matters.
#include <cmath>
#include <optional>
#include <vector>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/spray_effects/char_spray_emitter.h"
#include "game/spray_effects/puff_spawn.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/image_passes.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"

namespace puff_spray_emitter_test {

using game::vaddr;
using Bytes = std::vector<uint8_t>;
namespace cr = game::character_record;
namespace ps = game::puff_spawn;
namespace se = game::char_spray_emitter;
// Runs the puff spawner with its hooks, and the spray emitter's create, update and message
// routines, over emulated console memory. A shared base fixture fills the angle table and sets a
// frame of one tick. Two derived fixtures then write the tuning constants, plant the owner or
// character record and install the creator fakes. Those fakes copy the data behind their pointer
// arguments while the call is still running, and the tests compare the copies, the planted objects
// and the order of random draws with worked values. Draws whose values matter are scripted before
// the call that consumes them.
constexpr vaddr cos_table = 0x8009A220, frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4;
constexpr vaddr owner = 0x80530000, effect = 0x80540000, emitter = 0x80550000;
// Index 4 in an array of 812-byte records; the owner-message test takes index 6 of the same array
// as its second character.
constexpr vaddr character = 0x800CC2D0 + 812 * 4;

// Console memory is big-endian, so words are assembled high byte first whatever the host's order.
// The at() calls throw on an offset past the copied block instead of reading stray memory.
uint32_t be32(const Bytes& b, uint32_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
int16_t be16(const Bytes& b, uint32_t at) { return static_cast<int16_t>(b.at(at) << 8 | b.at(at + 1)); }
float bef(const Bytes& b, uint32_t at) { return game::bits_float(be32(b, at)); }
uint32_t f(float v) { return game::float_bits(v); }
// The byte-angle table routine the sprays are written in (a cosine table).
float table(uint32_t a) { return static_cast<float>(std::cos((a & 0xFF) * 3.14159265358979 / 128.0)); }

// Shared ground for the puff and emitter tests. The derived fixtures call this SetUp first,
// because their own writes and fakes need the game routines entered and the draws in place.
class SprayEmitterFixture : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        // A quarter wave of 65 entries, from angle 0 to a right angle at 64 of the 256 steps in a
        // turn. The last entry is written as an exact 0, since std::cos of a rounded pi/2 gives a
        // tiny nonzero value.
        for (uint32_t i = 0; i <= 64; i++) {
            write_f32(cos_table + 4 * i, i == 64 ? 0.0f : static_cast<float>(std::cos(i * 3.14159265358979 / 128.0)));
        }
        // One tick and a frame time of 1.0 make per-frame amounts equal their plain rates; tests
        // about scaling overwrite one of the two.
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
    }
    // Copies the bytes out at once, so a template can still be compared after the routine that
    // built it has returned and its memory is reused.
    Bytes block(vaddr at, uint32_t n) {
        Bytes b(n);
        for (uint32_t i = 0; i < n; i++) b[i] = read_u8(at + i);
        return b;
    }
    // Held in an optional because it is built from the neighbours during SetUp, not along with the
    // fixture object.
    std::optional<test::RandomDraws> draws;
};

// Puff tests: a fake template creator records the 112-byte source and hands back a planted effect,
// or 0 when a test sets refuse.
class PuffSpawn : public SprayEmitterFixture {
protected:
    void SetUp() override {
        SprayEmitterFixture::SetUp();
        // Speed 2.0 times inverse frame time 30.0 gives the factor 60 that turns a displacement
        // into a velocity.
        write_f32(game::puff_spawn_data::speed, 2.0f);
        write_f32(game::puff_spawn_data::inverse_frame_time, 30.0f);
        for (uint32_t i = 0; i < 0x40; i += 4) write_u32(owner + i, 0);
        // This owner byte comes back as the tag of the creation call, so 6 is expected there.
        write_u8(owner + 0x0C, 6);
        // A filler that no expected value uses: a changed word shows that the spawner wrote it, an
        // unchanged one that it did not.
        for (uint32_t i = 0; i < 0x100; i += 4) write_u32(effect + i, 0xEEEEEEEE);
        neighbours.fake(game::fn::effect_from_template_std, [this](uint8_t*, recomp_context* cx) {
            templates.push_back(block(neighbours.last(game::fn::effect_from_template_std).address("source"), 112));
            cx->r2 = game::reg_of(refuse ? 0 : effect);
        });
    }
    // The first two coordinates travel as a float pair and the remaining floats as their raw bits,
    // with the owner last.
    void spawn(game::Vec3 p, game::Vec3 d, vaddr who) {
        game::call_with_float_pair(rdram, &ctx, game::puff_effect_spawn, p.x, p.y, f(p.z), f(d.x), f(d.y), f(d.z), who);
    }
    // A puff planted at remaining lifetime t with the spawner's ramp.
    void plant(int16_t t, float size) {
        // Clears the effect up to its end, replacing the fixture's filler, so state left by an
        // earlier case cannot leak into the next one.
        for (uint32_t i = 0; i < ps::end; i += 4) write_u32(effect + i, 0);
        write_u16(effect + ps::remaining.offset, static_cast<uint16_t>(t));
        write_u8(effect + ps::alpha.offset, 255);
        write_u8(effect + ps::shade.offset, 255);
        write_u16(effect + ps::look.offset, 0x1401);
        write_u8(effect + ps::modes.offset, 1);
        write_u8(effect + ps::modes.offset + 1, 1);
        write_f32(effect + ps::sizes.offset, size);
        write_f32(effect + ps::sizes.offset + 4, size);
        // Three pairs of a start and a step, as the hook cases bear out. Below 16 the look
        // switches and shade is 15 per remaining tick, below 13 alpha is 19 per tick, and below 17
        // the size changes by -24 per frame tick.
        const int16_t ramp[] = {16, 15, 13, 19, 17, -24};
        for (uint32_t i = 0; i < 6; i++) write_u16(effect + ps::switch_start.offset + 2 * i, static_cast<uint16_t>(ramp[i]));
    }
    std::vector<Bytes> templates;
    bool refuse = false;
};

TEST_F(PuffSpawn, ThrowsThePuffBackAlongItsDisplacement) {
    // The integer draws are 2 for the lifetime, then 1 and 0 for the flips; the unit draw of 0.5
    // falls between them and sets the size.
    draws->script_u32({2, 1, 0});
    draws->script_unit({0.5f});
    spawn({1.0f, 2.0f, 3.0f}, {0.5f, -1.0f, 0.25f}, owner);
    EXPECT_EQ(draws->order(), "URUU") << "lifetime, size, then the two coin flips";
    ASSERT_EQ(templates.size(), 1u);
    const Bytes& t = templates[0];
    EXPECT_EQ(be32(t, 0x00), 0x00200005u);
    EXPECT_EQ(be16(t, 0x08), 0x1401);
    // The shortest lifetime, 15, plus the drawn 2.
    EXPECT_EQ(be16(t, 0x0A), 17);
    EXPECT_EQ((Bytes(t.begin() + 0x14, t.begin() + 0x1E)), (Bytes{138, 0, 0, 255, 0, 0, 0, 255, 255, 39}));
    EXPECT_EQ((std::vector<int16_t>{be16(t, 0x1E), be16(t, 0x20), be16(t, 0x22)}), (std::vector<int16_t>{1, 255, 1}));
    EXPECT_EQ(bef(t, 0x24), 1.0f);
    // 500 plus 50 times the drawn 0.5. Width and height share the one draw, so the puff stays
    // square.
    EXPECT_EQ(bef(t, 0x28), 525.0f);
    EXPECT_EQ(bef(t, 0x2C), 525.0f);
    EXPECT_EQ((std::vector<float>{bef(t, 0x30), bef(t, 0x34), bef(t, 0x38)}), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // k = 2.0 x 30.0, against the displacement.
    EXPECT_EQ((std::vector<float>{bef(t, 0x48), bef(t, 0x4C), bef(t, 0x50)}), (std::vector<float>{-30.0f, 60.0f, -15.0f}));
    // The first flip sets 0x40 and the second 0x80, each when its draw is odd. Draws 1 and 0
    // therefore leave 0x40 alone beside the constant 13.
    EXPECT_EQ(be32(t, 0x58), 13u | 0x40u) << "odd first flip, even second";
    EXPECT_EQ((Bytes(t.begin() + 0x60, t.begin() + 0x64)), (Bytes{1, 1, 0, 0xFF}));
    for (uint32_t at : {0x04u, 0x0Cu, 0x10u, 0x3Cu, 0x40u, 0x44u, 0x54u, 0x5Cu, 0x64u, 0x6Cu})
        EXPECT_EQ(be32(t, at), 0u) << "unset bytes are zero at " << at;
    // The payload of 12 bytes is the room for the six 16-bit ramp values written after creation;
    // tag 6 is the byte planted in the owner.
    const auto made = neighbours.calls_to(game::fn::effect_from_template_std).at(0);
    EXPECT_EQ((std::vector<uint32_t>{made.u32("kind"), made.u32("payload"), made.u32("tag"), made.u32("group")}),
              (std::vector<uint32_t>{0, 12, 6, 1}));
    EXPECT_EQ((std::vector<int16_t>{int16_t(read_u16(effect + 0xA8)), int16_t(read_u16(effect + 0xAA)),
                                    int16_t(read_u16(effect + 0xAC)), int16_t(read_u16(effect + 0xAE)),
                                    int16_t(read_u16(effect + 0xB0)), int16_t(read_u16(effect + 0xB2))}),
              (std::vector<int16_t>{16, 15, 13, 19, 17, -24}));
    // The tail covers 0xA8 to 0xB3, so the word at 0xB4 must still hold the filler.
    EXPECT_EQ(read_u32(effect + 0xB4), 0xEEEEEEEEu) << "nothing past the 12-byte tail";
}

// Takes the other end of each draw: lifetime 15 + 4 = 19, size 500 + 50 x 0 = 500, and an even
// then an odd flip, which sets 0x80 without 0x40.
TEST_F(PuffSpawn, AZeroDisplacementIsMotionlessAndARefusedPuffGetsNoTail) {
    refuse = true;
    draws->script_u32({4, 0, 1});
    draws->script_unit({0.0f});
    spawn({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, owner);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(be16(templates[0], 0x0A), 19);
    EXPECT_EQ(bef(templates[0], 0x28), 500.0f);
    EXPECT_EQ(be32(templates[0], 0x58), 13u | 0x80u);
    for (uint32_t at : {0x48u, 0x4Cu, 0x50u}) EXPECT_EQ(std::fabs(bef(templates[0], at)), 0.0f);
    // The creator is still asked and its template recorded, but it answers 0. The spawner must
    // then skip the ramp, so the planted effect keeps its filler.
    EXPECT_EQ(read_u32(effect + 0xA8), 0xEEEEEEEEu);
}

TEST_F(PuffSpawn, WithoutAnOwnerNothingIsDrawnOrMade) {
    spawn({1.0f, 2.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, 0);
    // An address below the console's RAM counts as no owner, just like 0. Both must return before
    // a draw, since a consumed draw would shift the random sequence for later code.
    spawn({1.0f, 2.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, 0x7FFFFFF0);
    EXPECT_TRUE(templates.empty());
    EXPECT_EQ(draws->order(), "");
}

// Runs one hook once per case on a freshly planted puff and compares every field the ramp can
// touch. The starts are exclusive: at 16 the size already shrinks, as 16 is below 17, but the
// switch waits for 15. At 12 alpha is 12 x 19 = 228 and shade 12 x 15 = 180.
TEST_F(PuffSpawn, TheHooksFadeShrinkAndSwitchOnTheRamp) {
    struct Case {
        bool second;
        int16_t t;
        uint8_t alpha, shade;
        float size;
        int8_t hook;
        uint16_t look;
        uint8_t mode;
    };
    const Case cases[] = {
        {false, 20, 255, 255, 100.0f, 0, 0x1401, 1},  // above every start
        {false, 16, 255, 255, 76.0f, 0, 0x1401, 1},   // shrinks, not yet switched
        {false, 15, 255, 225, 76.0f, 1, 0x5203, 2},   // the shortest lifetime switches at once
        {false, 12, 228, 180, 76.0f, 1, 0x5203, 2},
        {true, 12, 228, 180, 76.0f, 0, 0x1401, 1},    // the second hook only fades, shrinks and shades
        {true, 0, 0, 0, 76.0f, 0, 0x1401, 1},
    };
    for (const Case& c : cases) {
        // Planting anew gives each case the full size of 100 and full alpha and shade; otherwise
        // shrinks of earlier cases would add up.
        plant(c.t, 100.0f);
        const gpr r = call(c.second ? game::puff_effect_hook_second : game::puff_effect_hook_first, effect);
        // The hook answers 1 even at remaining lifetime 0, so it does not itself end the puff.
        EXPECT_EQ(r, 1);
        EXPECT_EQ(read_u8(effect + ps::alpha.offset), c.alpha) << c.t;
        EXPECT_EQ(read_u8(effect + ps::shade.offset), c.shade) << c.t;
        EXPECT_EQ(read_f32(effect + ps::sizes.offset), c.size) << c.t;
        EXPECT_EQ(read_f32(effect + ps::sizes.offset + 4), c.size) << c.t;
        // Read as signed because the hook index is a signed byte. The first hook stores 1 here
        // when it switches the look; the second leaves the 0 that was planted.
        EXPECT_EQ(static_cast<int8_t>(read_u8(effect + ps::hook.offset)), c.hook) << c.t;
        EXPECT_EQ(read_u16(effect + ps::look.offset), c.look) << c.t;
        EXPECT_EQ(read_u8(effect + ps::modes.offset + 1), c.mode) << c.t;
    }
}

// Two ticks take 2 x 24 = 48 from a size of 10, giving -38 with no floor at zero. Alpha is worked
// from the remaining lifetime alone, 3 x 19 = 57, and does not double with the ticks.
TEST_F(PuffSpawn, TheShrinkFollowsTheFrameTicksAndIsNotClamped) {
    write_u32(frame_ticks, 2);
    plant(3, 10.0f);
    call(game::puff_effect_hook_second, effect);
    EXPECT_EQ(read_f32(effect + ps::sizes.offset), -38.0f);
    EXPECT_EQ(read_u8(effect + ps::alpha.offset), 57);
    EXPECT_EQ(call(game::puff_effect_hook_first, 0u), 1) << "no effect is read, the hook still keeps it";
}

// Emitter tests: a live character record, a fake drop creator that keeps each spray's point and
// velocity, and an emitter block prefilled so that unwritten bytes show.
class CharSprayEmitter : public SprayEmitterFixture {
protected:
    void SetUp() override {
        SprayEmitterFixture::SetUp();
        write_f32(game::char_spray_data::rate_base, 0.25f);
        write_f32(game::char_spray_data::speed_range, 100.0f);
        write_f32(game::char_spray_data::speed_scale, 0.5f);
        for (uint32_t i = 0; i < 812; i += 4) write_u32(character + i, 0);
        // A nonzero class word marks the slot as in use. The id and the animation serial beside it
        // are what the emitter stores to recognise the same character later.
        write_u32(character + cr::class_word.offset, 7);
        write_u8(character + cr::id.offset, 12);
        write_u16(character + cr::anim_id.offset, 0x0123);
        game::write_vec3(rdram, character + cr::pos.offset, {100.0f, 50.0f, -20.0f});
        neighbours.fake(game::fn::room_effect_variant, 3);
        neighbours.fake(game::fn::floor_contact_from_object);
        neighbours.fake(game::fn::object_destroy);
        // Position and velocity arrive as pointers, so the vectors are read inside the fake,
        // before the caller can reuse that memory for the next spray.
        neighbours.fake(game::fn::drop_effect_create, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::drop_effect_create);
            points.push_back(game::read_vec3(rd, received.address("position")));
            velocities.push_back(game::read_vec3(rd, received.address("velocity")));
        });
        // All-ones filler makes the payload's zeroed padding and its end visible. The tag 8, group
        // 2 and timer 40 are written over it afterwards, so this order matters.
        for (uint32_t i = 0; i < 0x50; i += 4) write_u32(emitter + i, 0xFFFFFFFF);
        write_u8(emitter + 0x0C, 8);
        write_u8(emitter + 0x01, 2);
        write_u16(emitter + 0x0E, 40);
    }
    // The simple-object fake returns the planted block, so the game's own creator fills the
    // payload there. Repeated calls refill it, which lets table tests start each case afresh.
    void create() {
        neighbours.fake(game::fn::spawn_simple_object_nq, game::reg_of(emitter));
        call(game::char_spray_emitter_create, character);
    }
    std::vector<game::Vec3> points, velocities;
};

TEST_F(CharSprayEmitter, CreationFillsThePayloadForTheCharacter) {
    call(game::char_spray_emitter_create, 0u);
    EXPECT_EQ(neighbours.count(game::fn::spawn_simple_object_nq), 0u) << "no character, no emitter";
    create();
    const auto s = neighbours.calls_to(game::fn::spawn_simple_object_nq).at(0);
    // The 28 payload bytes run from 0x28 up to 0x44, where the filler must survive. The timer is
    // 60 in the request alone; the fake does not store it in the block.
    EXPECT_EQ((std::vector<uint32_t>{s.u32("timer"), s.u32("expire"), s.u32("update"), s.u32("flags"), s.u32("kind"),
                                     s.u32("payload_size"), s.u32("tag"), s.u32("group")}),
              (std::vector<uint32_t>{60, 0xFFFFFFFF, 14, 1, 9, 28, 255, 0}));
    EXPECT_EQ(read_u32(emitter + se::character.offset), character);
    // The id is a single byte at the top of a big-endian word. The three bytes below it held 0xFF,
    // so zeros there must have been written.
    EXPECT_EQ(read_u32(emitter + 0x2C), 12u << 24) << "the id byte, its padding zero";
    EXPECT_EQ(read_u32(emitter + se::serial.offset), 0x0123u);
    EXPECT_EQ(read_f32(emitter + se::owed.offset), 0.0f);
    EXPECT_EQ(read_f32(emitter + se::rate_base.offset), 0.25f);
    EXPECT_EQ(read_f32(emitter + se::rate_range.offset), 3.0f);
    EXPECT_EQ(read_u32(emitter + 0x40), 3u << 24) << "the room's variant";
    EXPECT_EQ(read_u32(emitter + 0x44), 0xFFFFFFFFu) << "nothing past the payload";
}

// Changes one part of the character's identity at a time, so each of the three comparisons has to
// end the emitter by itself.
TEST_F(CharSprayEmitter, AGoneCharacterEndsTheEmitterWithoutASpray) {
    struct Case {
        const char* what;
        uint32_t offset, value;
        int width;
    };
    const Case cases[] = {
        {"slot freed", cr::class_word.offset, 0, 4},
        {"another id", cr::id.offset, 13, 1},
        {"another serial", cr::anim_id.offset, 0x0124, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        create();
        // The previous case left the timer at -1, so it is set back to 40 before the update.
        write_u16(emitter + 0x0E, 40);
        // Five owed sprays would be made at once if the update emitted before looking at the
        // character; the empty draws and points show that it looks first.
        write_f32(emitter + se::owed.offset, 5.0f);
        // Saves the whole aligned word around the field, so one restore serves fields of one, two
        // and four bytes.
        const uint32_t keep = read_u32(character + (c.offset & ~3u));
        if (c.width == 4) write_u32(character + c.offset, c.value);
        if (c.width == 2) write_u16(character + c.offset, static_cast<uint16_t>(c.value));
        if (c.width == 1) write_u8(character + c.offset, static_cast<uint8_t>(c.value));
        draws->clear();
        call(game::char_spray_emitter_update, emitter);
        // Ending is done by setting the timer to -1, without calling the destroy routine here.
        EXPECT_EQ(static_cast<int16_t>(read_u16(emitter + 0x0E)), -1);
        EXPECT_EQ(draws->order(), "");
        EXPECT_TRUE(points.empty());
        write_u32(character + (c.offset & ~3u), keep);
    }
    // A character pointer outside console RAM is never read.
    write_u32(emitter + se::character.offset, 0x7FFFFFF0);
    write_u16(emitter + 0x0E, 40);
    call(game::char_spray_emitter_update, emitter);
    EXPECT_EQ(static_cast<int16_t>(read_u16(emitter + 0x0E)), -1);
}

// The rate is 0.25 + 3.0 x 0.1 = 0.55 per unit of frame time. The first update owes 0.55 and the
// second adds 0.5 x 0.55 to reach 0.825. Below 1 no spray is due, so no floor contact is looked up
// and one unit draw is used per update.
TEST_F(CharSprayEmitter, BelowOneTheRateCarriesItsRemainder) {
    create();
    draws->script_unit({0.1f, 0.1f});
    call(game::char_spray_emitter_update, emitter);
    EXPECT_FLOAT_EQ(read_f32(emitter + se::owed.offset), 0.55f);
    EXPECT_EQ(neighbours.count(game::fn::floor_contact_from_object), 0u);
    write_f32(frame_time, 0.5f);
    call(game::char_spray_emitter_update, emitter);
    EXPECT_FLOAT_EQ(read_f32(emitter + se::owed.offset), 0.825f) << "scaled by the frame time";
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(draws->order(), "RR");
}

// The rate is 0.25 + 3.0 x 0.5 = 1.75; with 1.5 already owed that makes 3.25, so three sprays go
// out and 0.25 stays for the next frame.
TEST_F(CharSprayEmitter, EachSprayDrawsItsOwnAnglesOverOneFloorContact) {
    create();
    write_f32(emitter + se::owed.offset, 1.5f);
    // Rate, then per spray: yaw, pitch, speed, lift, lifetime, alpha, size.
    draws->script_unit({0.5f});
    // Chosen at the edges: yaw 300 wraps to byte angle 44, pitch draws 0 and 45 are the ends of
    // the range, and 66 shows the reduction modulo 46 to 20.
    const uint32_t yaw[] = {0, 64, 300}, pitch[] = {0, 45, 46 + 20};
    for (uint32_t i = 0; i < 3; i++) {
        draws->script_u32({yaw[i], pitch[i]});
        draws->script_unit({0.5f, 1.0f});
        draws->script_u32({25, 100});
        draws->script_unit({0.5f});
    }
    call(game::char_spray_emitter_update, emitter);
    EXPECT_EQ(draws->order(), "R" "UURRUUR" "UURRUUR" "UURRUUR");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(read_f32(emitter + se::owed.offset), 0.25f);
    // One lookup serves all three sprays, and each spray is later expected to carry that same
    // contact address.
    EXPECT_EQ(neighbours.count(game::fn::floor_contact_from_object), 1u);
    const auto contact = neighbours.calls_to(game::fn::floor_contact_from_object).at(0);
    EXPECT_EQ(contact.address("character"), character);
    const auto sprays = neighbours.calls_to(game::fn::drop_effect_create);
    for (uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        // The unsigned subtraction may go below zero, and the mask brings it back to the right
        // byte angle: pitch 0 gives -63, which is 193, and 45 gives -18, which is 238.
        const uint32_t a = yaw[i] & 0xFF, b = (pitch[i] % 46 - 63) & 0xFF;
        // The table is a cosine, so an angle moved back by 64, a quarter turn, gives its sine. The
        // negative pitch makes sb64 negative, and subtracting it raises the point.
        const float sb = table(b), sa64 = table(a - 64), sb64 = table(b - 64), sa = table(a);
        EXPECT_NEAR(points[i].x, 100.0f + 30.0f * sb * sa64, 1e-3f);
        EXPECT_NEAR(points[i].y, 50.0f - 75.0f * sb64, 1e-3f);
        EXPECT_NEAR(points[i].z, -20.0f + 30.0f * sb * sa, 1e-3f);
        // The speed is (0.5 x 100 + 500) x 0.5 = 275, and the velocity uses the same direction as
        // the offset, so sprays fly outward from the upper body.
        const float s = (0.5f * 100.0f + 500.0f) * 0.5f;
        EXPECT_NEAR(velocities[i].x, s * sb * sa64, 1e-2f);
        EXPECT_NEAR(velocities[i].y, -s * sb64, 1e-2f);
        EXPECT_NEAR(velocities[i].z, s * sb * sa, 1e-2f);
        const auto& c = sprays[i];
        EXPECT_EQ(c.u32("kind"), 3u) << "the variant";
        EXPECT_EQ(c.f32("acceleration"), -0.5f);
        // Lifetime draw 25 arrives as 57 and alpha draw 100 as 200. Tag 8 and group 2 are the
        // bytes planted in the emitter, so a spray inherits both.
        EXPECT_EQ(
            (std::vector<uint32_t>{c.u32("lifetime"), c.u32("alpha"), c.u32("callback"), game::float_bits(c.f32("splat_scale")),
                                   game::float_bits(c.f32("splash_scale")), c.u32("lit"), c.address("contact"), c.u32("wobble"),
                                   c.u32("bounce"), c.u32("tag"), c.u32("group")}),
            (std::vector<uint32_t>{57, 200, 1, f(1.0f), f(1.0f), 1, contact.address("contact"), 1, 0, 8, 2}));
        EXPECT_EQ(c.f32("size"), 69.0f);
    }
    // Pitches stay within -63..-18 byte angles: the points lie above the character's centre line.
    for (const auto& p : points) EXPECT_GT(p.y, 50.0f);
}

// Message 0 destroys the emitter when either the pointer or the id byte names its character.
// Message 45 names two characters with an id for each: whichever one the emitter follows, it moves
// to the other and takes that one's id. Other messages change nothing, as case 7 shows although
// both its pointer and id match.
TEST_F(CharSprayEmitter, OwnerMessagesEndOrHandOverTheEmitter) {
    constexpr vaddr data = 0x80560000, other = 0x800CC2D0 + 812 * 6;
    struct Case {
        uint32_t message, word0, word4;
        uint8_t byte4, byte8, byte9;
        bool destroyed;
        vaddr then;
        uint8_t id;
    };
    const Case cases[] = {
        {0, character, 0, 0, 0, 0, true, character, 12},
        {0, other, 0, 12, 0, 0, true, character, 12},         // by id alone
        {0, other, 0, 13, 0, 0, false, character, 12},
        {45, character, other, 0, 21, 22, false, other, 22},  // the first leaves: the second takes over
        {45, other, character, 0, 21, 22, false, other, 21},
        {45, other, other, 0, 21, 22, false, character, 12},
        {7, character, other, 12, 21, 22, false, character, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message << " " << c.word0);
        create();
        // Clears the calls of creation and of earlier cases, so the destroy count belongs to this
        // message alone.
        neighbours.clear_calls();
        write_u32(data, c.word0);
        write_u32(data + 4, c.word4);
        // The byte shares its address with the top byte of the word just written. A zero byte4
        // therefore writes back what is there, which keeps the second pointer whole in the
        // handover cases.
        write_u8(data + 4, c.byte4 != 0 ? c.byte4 : read_u8(data + 4));
        write_u8(data + 8, c.byte8);
        write_u8(data + 9, c.byte9);
        call(game::char_spray_emitter_message, emitter, data, c.message);
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), c.destroyed ? 1u : 0u);
        // Destruction is a recording fake, so the emitter's fields can still be read and must be
        // unchanged after it.
        EXPECT_EQ(read_u32(emitter + se::character.offset), c.then);
        EXPECT_EQ(read_u8(emitter + se::id.offset), c.id);
        EXPECT_EQ(read_u32(emitter + se::serial.offset), 0x0123u) << "the serial stays";
    }
}

} // namespace puff_spray_emitter_test
