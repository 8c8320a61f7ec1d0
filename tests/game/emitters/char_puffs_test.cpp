// The two puff emitters of a character and its surface dispatcher: the
// emitters' making, their credit, draw order and templates, their messages,
// and the routine chosen by type group and surface class. Other subsystems'
// routines are recording fakes at their console addresses.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/emitters/char_puffs.h"
#include "game/frame.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/attach_effects/char_bounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/collision/height_queries.h"
#include "game/effects/template_effects.h"
#include "game/modes/object_lists.h"

namespace char_puffs_test {

using game::vaddr;
namespace pe = game::char_puff_emitter;
namespace pd = game::puff_data;
constexpr vaddr frame_time = 0x800BE9A4, current_room = 0x800BE9F0;
// Fixed scratch addresses for the records the tests lay out by hand. The fakes return these same
// addresses each time, so a second spawn or a second puff overwrites the first one's memory.
constexpr vaddr character = 0x800CC2D0;
constexpr vaddr object = 0x80640000, velocity = 0x80641000, joints = 0x80642000, puff = 0x80643000;

// One recorded call to the template effect routine: a copy of the template plus the arguments that
// came with it. Offsets given to the readers are byte offsets into the template.
struct Puff {
    std::vector<uint8_t> bytes;  // the 112-byte template
    uint32_t kind, tail, tag, group;
    // The bytes are joined with the most significant first, so the result does not depend on the
    // byte order of the machine running the test.
    uint32_t word(uint32_t at) const {
        return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    }
    float f(uint32_t at) const { return std::bit_cast<float>(word(at)); }
    uint16_t half(uint32_t at) const { return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]); }
};

class CharacterPuffs : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        // Stands in for the object allocator. It clears the first 0x40 bytes and stores the tag
        // and group where the emitter code expects them, so the fields a creation routine fills in
        // afterwards can be read back from one known address.
        neighbours.fake(game::fn::spawn_simple_object_nq, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::spawn_simple_object_nq);
            for (uint32_t i = 0; i < 0x40; i += 4) game::write_u32(rd, object + i, 0);
            game::write_u8(rd, object + 0x0C, static_cast<uint8_t>(received.u32("tag")));
            game::write_u8(rd, object + 0x01, static_cast<uint8_t>(received.u32("group")));
            cx->r2 = game::reg_of(object);
        });
        // The template is copied while the call is in progress, so checks made after the update
        // returns do not rely on the source memory still holding it. All puffs share one returned
        // address, so a field written to the effect afterwards shows the last puff's value.
        neighbours.fake(game::fn::effect_from_template_std, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::effect_from_template_std);
            Puff p{{}, received.u32("kind"), received.u32("payload"), received.u32("tag"), received.u32("group")};
            for (uint32_t i = 0; i < 112; i++) p.bytes.push_back(game::read_u8(rd, received.address("source") + i));
            puffs.push_back(p);
            cx->r2 = game::reg_of(puff);
        });
        // On success the out pointer receives the address of the velocity vector, not its three
        // floats. On failure the out word is left untouched and 0 is returned.
        neighbours.fake(game::fn::char_find_attachment_kind22, [this](uint8_t* rd, recomp_context* cx) {
            if (attached)
                game::write_u32(rd, neighbours.last(game::fn::char_find_attachment_kind22).address("out"), velocity);
            cx->r2 = attached ? 1 : 0;
        });
        // Unequal x and z make a swapped axis visible: a radius of 20 moves x by 20 and z by 10.
        neighbours.fake(game::fn::polar_to_xz, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::polar_to_xz);
            game::write_f32(rd, received.address("x"), received.f32("radius"));  // x = r, z = r / 2
            game::write_f32(rd, received.address("z"), received.f32("radius") / 2);
        });
        // Acts as an identity transform, so the position found in a joint puff's template is the
        // joint-local offset itself.
        neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::joint_point_to_world);
            for (uint32_t i = 0; i < 12; i += 4)
                game::write_u32(rd, received.address("out") + i, game::read_u32(rd, received.address("offset") + i));
        });
        neighbours.fake(game::fn::dir_from_angles);
        neighbours.fake(game::fn::object_destroy);
        write_u32(character, 1);
        write_u8(character + 0x04, 2);
        write_u8(character + 0x3B, 6);
        write_f32(character + 0x14, 100.0f);
        write_f32(character + 0x1C, -50.0f);
        write_f32(character + 0x180, 7.0f);
        // The angle is 16 bits wide here, while the checks on the polar and direction calls expect
        // its high byte, 0x40.
        write_u16(character + 0x7A, 0x4000);
        write_u32(character + 0x1D4, joints);
        write_f32(velocity, 1.0f);
        write_f32(velocity + 4, 2.0f);
        write_f32(velocity + 8, -3.0f);
        write_f32(pd::side_speed, 0.5f);
        // One puff per unit of frame time at a draw of 0, half as much again
        // at a draw of 1.
        write_f32(pd::side_rate_extra, 156.0f);
        // The rate is a base of 312 plus the draw times 156, all times this scale: a draw of 0.5
        // gives (312 + 78) / 312 = 1.25.
        write_f32(pd::side_rate_scale, 1.0f / 312.0f);
        write_f32(pd::joint_rate_extra, 396.0f);
        write_f32(pd::joint_rate_scale, 1.0f / 792.0f);
        write_f32(pd::joint_speed_a, 2.0f);
        write_f32(pd::joint_speed_b, 3.0f);
        // These two constants have no name in puff_data. Distinct values tell the emitters apart:
        // 0.75 must reach +0xA8 of a side puff and 0.125 the same field of a joint puff.
        write_f32(0x800A818C, 0.75f);
        write_f32(0x800A81A0, 0.125f);
        write_f32(frame_time, 1.0f);
    }
    // Lays out an emitter directly, without the creation routines, so a test can choose the
    // starting credit. Calling it again resets the same object in place.
    vaddr emitter(float accumulator) {
        for (uint32_t i = 0; i < 0x40; i += 4) write_u32(object + i, 0);
        game::store(rdram, object, pe::character, character);
        game::store(rdram, object, pe::id, uint8_t{6});
        game::store(rdram, object, pe::accumulator, accumulator);
        game::store(rdram, object, pe::tag, uint8_t{255});
        game::store(rdram, object, pe::group, uint8_t{1});
        return object;
    }
    float accumulator() { return game::load(rdram, object, pe::accumulator); }

    // Empty until SetUp builds it on top of the recording fakes, so it can be dereferenced from
    // the test bodies but not before.
    std::optional<test::RandomDraws> draws;
    std::vector<Puff> puffs;
    bool attached = false;
};

TEST_F(CharacterPuffs, EmittersAreTimedSimpleObjectsWithTheCharacterInTheirPayload) {
    call(game::char_side_puffs_create, character);
    // The three numbers reappear below as the timer, tag and group of the second spawn, whereas
    // the side emitter takes fixed values.
    EXPECT_EQ(U32(call(game::type_spawn_handler_b, character, 90u, 0x20u, 3u)), object);
    const auto made = neighbours.calls_to(game::fn::spawn_simple_object_nq);
    ASSERT_EQ(made.size(), 2u);
    const std::vector<uint32_t> side = {made[0].u32("timer"), made[0].u32("expire"), made[0].u32("update"),
                                        made[0].u32("flags"), made[0].u32("kind"),   made[0].u32("payload_size"),
                                        made[0].u32("tag"),   made[0].u32("group")};
    EXPECT_EQ(side, (std::vector<uint32_t>{35, 0xFFFFFFFFu, 20, 1, 16, 12, 255, 1}));
    const std::vector<uint32_t> joint = {made[1].u32("timer"), made[1].u32("update"), made[1].u32("kind"),
                                         made[1].u32("tag"), made[1].u32("group")};
    EXPECT_EQ(joint, (std::vector<uint32_t>{90, 24, 22, 0x20, 3}));
    // Both spawns returned the same address, so these payload checks see the joint emitter, which
    // was made last. The id 6 comes from byte +0x3B of the character.
    EXPECT_EQ(game::load(rdram, object, pe::character), character);
    EXPECT_EQ(game::load(rdram, object, pe::id), 6u);
    EXPECT_EQ(accumulator(), 0.0f);
    // A null character yields a null object.
    EXPECT_EQ(call(game::type_spawn_handler_b, 0u, 90u, 0x20u, 3u), 0u);
}

TEST_F(CharacterPuffs, SideCreditWaitsForTheAttachmentThenIsAllSpent) {
    emitter(0.5f);
    // One rate draw per update: the credit goes 0.5, 1.5, 2.75, 3.75 while nothing is attached.
    draws->script_unit({0.0f, 0.5f, 0.0f, 0.0f});
    call(game::char_side_puffs_update, object);
    call(game::char_side_puffs_update, object);
    call(game::char_side_puffs_update, object);
    EXPECT_FLOAT_EQ(accumulator(), 3.75f) << "the second draw adds a quarter";
    EXPECT_TRUE(puffs.empty());
    attached = true;
    call(game::char_side_puffs_update, object);
    // The fourth update adds 1 to make 4.75. A puff is made while the credit is above 1, each
    // costing 1, so four puffs leave 0.75.
    EXPECT_EQ(puffs.size(), 4u);
    EXPECT_FLOAT_EQ(accumulator(), 0.75f);
    // Exactly 1.0 makes no puff.
    puffs.clear();
    emitter(1.0f);
    // With no time passing the update adds no credit, which holds the value on the boundary of the
    // strict comparison.
    write_f32(frame_time, 0.0f);
    call(game::char_side_puffs_update, object);
    EXPECT_TRUE(puffs.empty());
    EXPECT_EQ(accumulator(), 1.0f);
}

TEST_F(CharacterPuffs, SidePuffTemplate) {
    attached = true;
    emitter(0.5f);
    // rate; side, lifetime, alpha, size, flag 0x40, flag 0x80.
    draws->script_unit({0.0f, 0.5f});
    draws->script_u32({1, 40, 200, 1, 0});
    call(game::char_side_puffs_update, object);
    ASSERT_EQ(puffs.size(), 1u);
    const Puff& p = puffs[0];
    EXPECT_EQ(p.kind, 1u);
    EXPECT_EQ(p.tail, 4u);
    EXPECT_EQ(p.tag, 255u);
    EXPECT_EQ(p.group, 1u);
    EXPECT_EQ(p.word(0), 0x00200005u);
    EXPECT_EQ(p.half(8), 0x0E03u);
    // The lifetime draw is reduced modulo 31: 40 leaves 9, so the value is 29.
    EXPECT_EQ(p.half(0x0A), 20u + 40u % 31u);
    // The alpha draw is reduced modulo 156, which keeps the sum within a byte: 200 leaves 44,
    // giving 144, and the largest possible value is 255.
    EXPECT_EQ(p.bytes[0x1B], 100u + 200u % 156u);
    EXPECT_EQ(p.f(0x28), 175.0f);
    EXPECT_EQ(p.f(0x2C), 175.0f);
    EXPECT_EQ(p.f(0x30), 120.0f);  // right: +20
    EXPECT_EQ(p.f(0x34), 27.0f);   // floor + 20
    EXPECT_EQ(p.f(0x38), -40.0f);
    // The attachment's velocity (1, 2, -3) scaled by the side speed of 0.5.
    EXPECT_EQ(p.f(0x48), 0.5f);
    EXPECT_EQ(p.f(0x4C), 1.0f);
    EXPECT_EQ(p.f(0x50), -1.5f);
    // The first flag draw is 1 and sets 0x40; the second is 0 and leaves 0x80 clear.
    EXPECT_EQ(p.word(0x58), 0x0E05u | 0x40u);
    EXPECT_EQ(p.word(0x60), 0x03030AFFu);
    EXPECT_EQ(read_f32(puff + 0xA8), 0.75f);
    EXPECT_EQ(neighbours.calls_to(game::fn::polar_to_xz)[0].u32("angle"), 0x40u);
    // Every scripted draw was consumed, so the routine neither skipped a draw nor stopped short of
    // the last flag.
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(CharacterPuffs, JointPuffsThrowSidewaysFromJointOne) {
    emitter(0.5f);
    write_f32(frame_time, 0.5f);  // the credit is the rate times the frame time
    // rate; a, offset x, offset y, side, lifetime, alpha, size, pitch, length, flags.
    draws->script_unit({0.5f, 0.5f, 0.25f, 0.0f, 0.5f});
    draws->script_u32({10, 1, 3, 50, 30, 0, 0});
    call(game::char_joint_puffs_update, object);
    ASSERT_EQ(puffs.size(), 1u);
    // 0.5 + 1.25 * 0.5 = 1.125, enough for one puff with 0.125 left over.
    EXPECT_FLOAT_EQ(accumulator(), 0.125f) << "a rate of 1.25 from the draw of 0.5, half a unit of time";
    const Puff& p = puffs[0];
    EXPECT_EQ(p.f(0x30), -40.0f);  // offset x negated on the flip
    EXPECT_EQ(p.f(0x34), -5.0f);
    EXPECT_EQ(p.half(0x0A), 33u);
    EXPECT_EQ(p.bytes[0x1B], 150u);
    EXPECT_EQ(p.half(0x1E), 25u);
    EXPECT_EQ(read_f32(puff + 0xA8), 0.125f);
    const auto dir = neighbours.calls_to(game::fn::dir_from_angles);
    ASSERT_EQ(dir.size(), 1u);
    // The high byte of the character's angle plus a quarter turn of 64, then a spread of draw
    // minus 130: 64 + 64 - 120 = 8.
    EXPECT_EQ(static_cast<int32_t>(dir[0].u32("yaw")), 0x40 + 64 + (10 - 130));
    // The pitch is negative, so the recorded word is narrowed to a signed byte before comparing:
    // 30 % 28 - 25 = -23.
    EXPECT_EQ(static_cast<int8_t>(dir[0].u32("pitch")), 30 % 28 - 25);
    EXPECT_EQ(dir[0].f32("length"), 3.0f);
    // Matrices are 64 bytes apart, so joint one starts at +64.
    EXPECT_EQ(neighbours.calls_to(game::fn::joint_point_to_world)[0].address("matrix"), joints + 64);
    // Without joint matrices the credit drains and nothing is thrown.
    puffs.clear();
    emitter(6.5f);
    write_u32(character + 0x1D4, 0);
    call(game::char_joint_puffs_update, object);
    EXPECT_TRUE(puffs.empty());
    // An upper bound is enough here because the rate draw is not scripted; the point is that
    // credit does not pile up while the matrices are missing.
    EXPECT_LE(accumulator(), 1.0f);
    // Below one unit the credit is kept as the base rate 792 gives it, to the
    // last bit (a power-of-two scale and no extra draw keep it exact).
    emitter(0.0f);
    write_f32(pd::joint_rate_scale, 1.0f / 1024.0f);
    draws->script_unit({0.0f});
    call(game::char_joint_puffs_update, object);
    EXPECT_TRUE(puffs.empty());
    EXPECT_EQ(accumulator(), 792.0f / 1024.0f * 0.5f);
}

TEST_F(CharacterPuffs, MessagesHandOverAndEndByOwner) {
    constexpr vaddr data = 0x80650000, other = 0x80651000;
    // For message 45 the data holds two records at +0 and +4 and their ids at +8 and +9.
    struct Case {
        uint32_t message;
        vaddr old_record, new_record;
        vaddr after;
        uint8_t id_after;
        size_t destroyed;
    };
    // Message 45 works in both directions: an emitter owned by either record moves to the other
    // and takes that one's id, and one owned by neither is left alone. For message 0 a match on
    // the record is sufficient, since the id byte at +4 is 0 there too and does not equal the
    // emitter's 6.
    const Case cases[] = {
        {45, character, other, other, 0x22, 0}, {45, other, character, other, 0x11, 0},
        {45, other, 0x80652000, character, 6, 0}, {0, character, 0, character, 6, 1},
        {0, other, 0, character, 6, 0},  // id byte +4 of this data is 0
        {13, character, other, character, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The destroy count is checked per case, so calls from the previous case must be dropped
        // first.
        neighbours.clear_calls();
        emitter(0.0f);
        write_u32(data, c.old_record);
        write_u32(data + 4, c.new_record);
        write_u8(data + 8, 0x11);
        write_u8(data + 9, 0x22);
        // Message 13 goes to the second handler, which must leave the emitter unchanged even
        // though the data names its owner.
        call(c.message == 13 ? game::char_puffs_message_b : game::char_puffs_message_a, object, data, c.message);
        EXPECT_EQ(game::load(rdram, object, pe::character), c.after);
        EXPECT_EQ(game::load(rdram, object, pe::id), c.id_after);
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), c.destroyed);
    }
}

TEST_F(CharacterPuffs, SurfaceRoutineByTypeGroupAndSurfaceClass) {
    constexpr vaddr tables = 0x80660000, routines = 0x80661000;
    for (uint32_t g = 0; g < 2; g++) {
        write_u32(pd::surface_routines + 4 * g, tables + 0x10 * g);
        for (uint32_t k = 0; k < 4; k++) {
            // The routine address encodes its place: 0x100 per type group and 0x10 per surface
            // class, so 0x120 means group 1, class 2.
            write_u32(tables + 0x10 * g + 4 * k, routines + 0x100 * g + 0x10 * k);
            neighbours.fake(routines + 0x100 * g + 0x10 * k);
        }
    }
    // Overwrites the entry filled in by the loop above, so that the null entry is covered by the
    // type 83, surface 6 case.
    write_u32(tables + 0x10 + 4 * 3, 0);  // group 1 has no class-3 routine
    struct Case {
        uint8_t type;
        uint32_t surface_kind;
        int32_t room;
        vaddr routine;  // 0: none
    };
    // Types 2 and 83 select groups 0 and 1, and type 5 belongs to neither. Surface 5 gives class 2
    // in room 20 but class 1 in room 19; surface 6 gives class 3 in both rooms tried, and surface
    // 0 gives class 1.
    const Case cases[] = {
        {2, 5, 20, routines + 0x20}, {2, 5, 19, routines + 0x10},     {2, 6, 20, routines + 0x30},
        {2, 0, 20, routines + 0x10}, {83, 5, 20, routines + 0x120},   {83, 6, 3, 0},
        {5, 5, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.type} << " " << c.surface_kind << " " << c.room);
        neighbours.clear_calls();
        neighbours.fake(game::fn::col_surface_kind, gpr{c.surface_kind});
        write_u8(character + 0x04, c.type);
        write_u32(current_room, static_cast<uint32_t>(c.room));
        call(game::char_surface_effect, character, 0u);
        size_t ran = 0;
        for (const auto& call : neighbours.calls()) {
            // Keeps just the table routines; other recorded calls, such as the surface query, fall
            // outside this address range.
            if (call.vram >= routines && call.vram < routines + 0x200) {
                ran++;
                EXPECT_EQ(call.vram, c.routine);
                EXPECT_EQ(call.args[0], character);
            }
        }
        // Counting catches what the address check inside the loop cannot: a routine that should
        // have run but did not, or one that ran twice.
        EXPECT_EQ(ran, c.routine ? 1u : 0u);
    }
    neighbours.clear_calls();
    call(game::char_surface_effect, 0u, 0u);
    // A null character must return before any faked routine is reached, the surface query
    // included.
    EXPECT_TRUE(neighbours.calls().empty());
}

} // namespace char_puffs_test
