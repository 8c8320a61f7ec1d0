// The trail spawner on the real heap and object lists: its slot pool, the
// rate accumulator of its update and its ends. The class-82 effects it
// releases come from a recording fake that hands out planted child blocks.
#include "death_effect_fixture.h"
#include "game/attach_effects/startup_effects.h"
#include "game/behaviours/block1/trail_spawner.h"
#include "game/modes/object_messages.h"
#include "game/modes/object_lists.h"
#include "game/effects/template_effects.h"
#include "support/library_copies.h"

namespace ts = game::trail_spawner;
namespace fn = game::fn;

// Each test builds a spawner with create, drives it with step, then reads the slot lists, the
// accumulator and the recorded calls. The owner prepared by SetUp meets the conditions for a
// trail, speed 5.0 and animation 29, and tests of a held back trail spoil one of them. Blocks are
// granted in order, so child(n) is the nth effect made, counted from 0.
class TrailSpawners : public test::DeathEffectFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr desc = 0x80570000, children = 0x80600000, owner = 0x80300000;
    static constexpr uint32_t child_size = 0x100;

    void SetUp() override {
        DeathEffectFixture::SetUp();
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        make_character(5);
        write_f32(owner + 0x3C, 5.0f);  // running
        write_u16(owner + 0x84, 29);
        write_u32(game::behaviours_at::frame_ticks, 1);
        // Stands in for the effect creator. The call is counted and its arguments are kept before
        // the refusal check, so a refused request still shows in templates, while next_child moves
        // on only for a granted block.
        neighbours.fake(fn::effect_from_template, [this](uint8_t* r, recomp_context* c) {
            templates++;
            asked = neighbours.last(fn::effect_from_template).words({"kind", "payload", "tag", "group"});
            if (refuse) {
                c->r2 = 0;
                return;
            }
            const vaddr child = children + child_size * next_child++;
            for (vaddr a = child; a < child + child_size; a += 4) game::write_u32(r, a, 0);
            c->r2 = child;
        });
        capture(game::fn::object_destroy, 0, 0);
    }
    vaddr child(uint32_t n) const { return children + child_size * n; }

    // A character trail of `slots` slots at `rate` effects per unit of frame
    // time, tag 0x33 in group 0.
    vaddr create(int16_t slots, float rate = 1.0f, uint8_t flags = ts::only_running, vaddr who = owner, vaddr source = 0) {
        for (vaddr a = desc; a < desc + 28; a += 4) write_u32(a, 0);
        write_u32(desc, source);
        write_u32(desc + 0x08, who);
        write_u8(desc + 0x0C, 7);
        write_f32(desc + 0x10, rate);
        // The cast keeps the bits of a negative count: -1 is stored as 0xFFFF, which
        // RefusedWithoutSlotsOrOwner expects the creator to refuse.
        write_u16(desc + 0x14, static_cast<uint16_t>(slots));
        write_u16(desc + 0x16, 300);
        write_u8(desc + 0x18, flags);
        return U32(call(game::trail_spawner_create, desc, 0x33u, 0u));
    }
    // One update after the owner stepped along x, with `time` units of frame time.
    void step(vaddr s, float time, float dx = 1.0f) {
        write_f32(game::behaviours_at::frame_time, time);
        // Moves add up over several calls: from x = 100, a step of 1 and one of 10 end at 111.
        // With dx 0 the owner stands still and nothing is released. The frame ticks, which wear
        // down a timed life, are a separate value and stay as the test left them.
        write_f32(owner + 0x14, read_f32(owner + 0x14) + dx);
        call(game::trail_emitter_update, s);
    }
    // Follows one slot list from its head. A slot takes 8 bytes after the header, the child's
    // address and then the next index at +4, so slot 2 has its child at header_size + 16 and its
    // next index at header_size + 20. A negative index ends the walk.
    std::vector<int16_t> list(vaddr s, game::RecordField<int16_t> head) {
        std::vector<int16_t> out;
        // The limit of 64 entries stops the walk if a broken relink has closed the list into a
        // ring, so the test fails instead of hanging.
        for (int16_t i = game::load(rdram, s, head); i >= 0 && out.size() < 64;
             i = static_cast<int16_t>(read_u16(s + ts::header_size + 8 * static_cast<uint32_t>(i) + 4))) {
            out.push_back(i);
        }
        return out;
    }
    std::vector<int16_t> used(vaddr s) { return list(s, ts::used_head); }
    std::vector<int16_t> free_slots(vaddr s) { return list(s, ts::free_head); }

    // Tests reset templates between cases but leave next_child running, so a new child does not
    // land in the block of an earlier one.
    uint32_t templates = 0, next_child = 0;
    std::vector<uint32_t> asked;  // the last effect's kind, payload, tag and group
    bool refuse = false;
    std::vector<vaddr> destroyed;
};

namespace {

TEST_F(TrailSpawners, OneSlotStartsFreeAndAlone) {
    const vaddr s = create(1);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(read_u8(s), ts::object_class);
    EXPECT_EQ(read_u8(s + 0x0C), 0x33);
    EXPECT_EQ(read_u32(game::object_list_head(0, ts::object_class)), s);
    EXPECT_EQ(game::load(rdram, s, ts::free_head), 0);
    EXPECT_EQ(read_u16(s + ts::header_size + 4), 0xFFFF);
    EXPECT_EQ(game::load(rdram, s, ts::used_head), -1);
    EXPECT_EQ(game::load(rdram, s, ts::owner), owner);
    EXPECT_EQ(game::load(rdram, s, ts::last_x), 100.0f);
    EXPECT_EQ(game::load(rdram, s, ts::last_z), -200.0f);
    EXPECT_EQ(game::load(rdram, s, ts::slots), s + ts::header_size);
    EXPECT_EQ(free_slots(create(4)), (std::vector<int16_t>{0, 1, 2, 3}));
}

TEST_F(TrailSpawners, RefusedWithoutSlotsOrOwner) {
    EXPECT_EQ(create(0), 0u);
    EXPECT_EQ(create(-1), 0u);
    EXPECT_EQ(create(3, 1.0f, ts::only_running, 0), 0u) << "no owner";
    // Clearing the owner's first word is enough for a refusal; the same create(3) succeeds in
    // EndsWithItsCharacterOrItsLife. This case comes last because the word is not restored.
    write_u32(owner, 0);
    EXPECT_EQ(create(3), 0u) << "an empty owner slot";
    EXPECT_EQ(read_u32(game::object_list_head(0, ts::object_class)), 0u);
}

// An update adds frame time times rate and releases while the sum is above 1.0, taking 1.0 off
// each time. With 2.5 the sum goes 2.5, 1.5, 0.5, which gives two effects; 1.0 is not above the
// limit and stays for the next update.
TEST_F(TrailSpawners, AccumulatorReleasesWholeUnitsAboveOne) {
    const struct {
        const char* what;
        float time;
        bool refused;
        uint32_t made, asked;
        float left;
    } rows[] = {
        {"2.5 gives two and keeps 0.5", 2.5f, false, 2, 2, 0.5f},
        {"exactly 1.0 gives none", 1.0f, false, 0, 0, 1.0f},
        {"refused items still use their unit", 2.5f, true, 0, 2, 0.5f},
    };
    for (const auto& row : rows) {
        const vaddr s = create(20);
        templates = 0;
        refuse = row.refused;
        step(s, row.time);
        EXPECT_EQ(used(s).size(), row.made) << row.what;
        EXPECT_EQ(templates, row.asked) << row.what;
        // Skipped when nothing was requested, since asked would still hold the arguments of the
        // row before. The payload of 4 is the size of the spawner's address that a child carries.
        if (row.asked != 0) { EXPECT_EQ(asked, (std::vector<uint32_t>{1, 4, 0x33, 0})) << "the spawner's tag and group"; }
        EXPECT_FLOAT_EQ(game::load(rdram, s, ts::accumulator), row.left) << row.what;
        EXPECT_EQ(free_slots(s).size(), 20u - row.made) << row.what << ": a refused slot stays free";
    }
}

// Each release builds its template from seven draws in a fixed order; the
// rate scales the frame time (0.75 x 2.0 gives one release and keeps 0.5).
TEST_F(TrailSpawners, ReleasedTemplateFromItsDrawsAtTheRate) {
    const vaddr copy = 0x80590000;
    // Replaces the SetUp fake to copy the whole template during the call, because the caller's
    // source memory need not outlive it. The checks below read the copy.
    neighbours.fake(fn::effect_from_template, [this](uint8_t* r, recomp_context* c) {
        templates++;
        const vaddr source = neighbours.last(fn::effect_from_template).address("source");
        for (uint32_t k = 0; k < game::effect_template::size; k += 4) game::write_u32(r, copy + k, game::read_u32(r, source + k));
        const vaddr made = children + child_size * next_child++;
        for (vaddr a = made; a < made + child_size; a += 4) game::write_u32(r, a, 0);
        c->r2 = made;
    });
    write_f32(game::trail_spawner_data::child_growth, 0.375f);
    write_f32(owner + 0x180, 12.5f);
    const vaddr s = create(20, 0.75f);
    draws->clear();
    // angle 0x114 & 0xFF = 20, alpha 80 + 300 % 121, coins 3 and 2, life 70 + 50 % 22
    draws->script_u32({0x114, 300, 3, 2, 50});
    draws->script_unit({0.5f, 0.25f});  // r = 40 + 33 x 0.5, size = 67 + 17 x 0.25
    step(s, 2.0f);
    ASSERT_EQ(templates, 1u);
    // U is an integer draw and R a unit float. Matched with the two scripts, this gives angle,
    // radius, alpha, size, two coins and life.
    EXPECT_EQ(draws->order(), "URURUUU");
    EXPECT_FLOAT_EQ(game::load(rdram, s, ts::accumulator), 0.5f);
    // The 76 at +0x0A equals the drawn life, 70 + 50 % 22 = 70 + 6, and appears again at +0x22.
    EXPECT_EQ((std::vector<uint32_t>{read_u32(copy), read_u32(copy + 4), read_u16(copy + 8), read_u16(copy + 0x0A),
                                     read_u32(copy + 0x0C), read_u32(copy + 0x10)}),
              (std::vector<uint32_t>{0x00200005, 0x001F0600, 0x5103, 76, 0, 0}));
    std::vector<uint32_t> colours;
    for (uint32_t k = 0x14; k < 0x1E; k++) colours.push_back(read_u8(copy + k));
    // The drawn alpha is the byte at +0x1B: 300 % 121 = 58 and 80 + 58 = 138.
    EXPECT_EQ(colours, (std::vector<uint32_t>{0x87, 0x6B, 0x97, 0xFF, 0x52, 0x6B, 0x97, 138, 0xFF, 0x6C}));
    EXPECT_EQ((std::vector<uint32_t>{read_u16(copy + 0x1E), read_u16(copy + 0x20), read_u16(copy + 0x22)}),
              (std::vector<uint32_t>{30, 8, 76}));
    EXPECT_EQ(read_f32(copy + 0x24), 0.375f);
    EXPECT_EQ(read_f32(copy + 0x28), 71.25f);
    EXPECT_EQ(read_f32(copy + 0x2C), 71.25f);
    EXPECT_EQ((std::vector<float>{read_f32(copy + 0x30), read_f32(copy + 0x34), read_f32(copy + 0x38)}),
              (std::vector<float>{101.0f, 12.5f, -200.0f}));
    // Byte angle 20 of 256: sin 0.4714, cos 0.8819 (r = 56.5).
    EXPECT_NEAR(read_f32(copy + 0x3C), 56.5f * 0.47140f, 0.01f);
    EXPECT_EQ(read_f32(copy + 0x40), 0.0f);
    EXPECT_NEAR(read_f32(copy + 0x44), 56.5f * 0.88192f, 0.01f);
    for (uint32_t k = 0x48; k < 0x58; k += 4) EXPECT_EQ(read_u32(copy + k), 0u) << k;
    // 3 and 2 differ in their lowest bit alone, so the pair shows that this bit decides: 3 sets
    // 0x80, 2 leaves 0x40 clear, and the low byte is 0x81.
    EXPECT_EQ(read_u32(copy + 0x58), 0x0080DE81u) << "the first coin sets 0x80, the second 0x40";
    std::vector<uint32_t> tail;
    for (uint32_t k = 0x60; k < 0x66; k++) tail.push_back(read_u8(copy + k));
    EXPECT_EQ(tail, (std::vector<uint32_t>{8, 6, 0xFF, 0, 0xFF, 0}));
}

TEST_F(TrailSpawners, FullPoolReleasesNothingAndDropsTheSurplus) {
    const vaddr s = create(20);
    test::watch_library_copies(neighbours);
    // 25.5 units would pay for 25 effects, five more than the pool holds.
    step(s, 25.5f);
    EXPECT_EQ(used(s).size(), 20u);
    // Each child's tail, the spawner's address, goes in with memcpy.
    const auto tails = neighbours.calls_to(fn::memcpy);
    ASSERT_EQ(tails.size(), 20u);
    for (uint32_t n = 0; n < 20; n++) EXPECT_EQ(tails[n].u32("length"), 4u);
    EXPECT_TRUE(free_slots(s).empty());
    EXPECT_LE(game::load(rdram, s, ts::accumulator), 1.0f) << "the surplus is dropped";
    templates = 0;
    step(s, 3.0f);
    EXPECT_EQ(templates, 0u) << "with 20 busy nothing is released";
    for (uint32_t n = 0; n < 20; n++) {
        EXPECT_EQ(read_u32(child(n) + ts::child_spawner), s) << "each child names its spawner";
    }
}

TEST_F(TrailSpawners, StandingSlowOrWalkingCharacterReleasesNothing) {
    const vaddr s = create(20);
    step(s, 5.0f, 0.0f);
    EXPECT_EQ(templates, 0u) << "standing";
    // Time spent standing is not saved up, otherwise the first move would release a burst of
    // effects.
    EXPECT_EQ(game::load(rdram, s, ts::accumulator), 0.0f) << "the accumulator does not grow";
    write_f32(owner + 0x3C, 2.9f);
    step(s, 5.0f);
    EXPECT_EQ(templates, 0u) << "slower than 3";
    write_f32(owner + 0x3C, 5.0f);
    write_u16(owner + 0x84, 31);
    step(s, 5.0f);
    EXPECT_EQ(templates, 0u) << "another animation";
    write_u16(owner + 0x84, 30);
    // Animation 30 counts as running, like 29. The three held updates brought 15 units in all, yet
    // these 2.5 units release two effects, so nothing of the earlier time was kept.
    step(s, 2.5f);
    EXPECT_EQ(templates, 2u);
}

// The owner's speed holds the trail back in every mode, a followed position
// included (the owner is read there too, so a spawner without one never
// trails); its animation only with flag bit 2.
TEST_F(TrailSpawners, SpeedHoldsEveryTrailBackAnimationOnlyARunningOne) {
    const vaddr point = 0x80580000;
    const struct {
        const char* what;
        uint8_t flags;
        vaddr who;
        uint16_t animation;
        float speed;
        uint32_t made;
    } rows[] = {
        {"no flags, slow", 0, owner, 31, 2.9f, 0},
        {"no flags, fast in another animation", 0, owner, 31, 5.0f, 2},
        {"timed, slow", ts::timed, owner, 29, 2.9f, 0},
        {"followed position, slow owner", ts::follow_position, owner, 31, 2.9f, 0},
        {"followed position, fast owner", ts::follow_position | ts::timed, owner, 31, 5.0f, 2},
        {"followed position, no character", ts::follow_position, 0, 29, 5.0f, 0},
        {"running flag, another animation", ts::only_running | ts::timed, owner, 31, 5.0f, 0},
        {"running flag, slow", ts::only_running, owner, 30, 2.9f, 0},
        {"running flag on a followed position", ts::only_running | ts::follow_position, owner, 29, 5.0f, 2},
    };
    for (const auto& row : rows) {
        write_u16(owner + 0x84, row.animation);
        write_f32(owner + 0x3C, row.speed);
        // The point is set before create, which takes its starting position from it, and moved by
        // 3 before the update. step also moves the owner by 1, so both possible sources have
        // moved, and the result depends on speed, animation, flags and whether there is an owner.
        vec(point, 10.0f, 100.0f, 20.0f);
        const vaddr s = create(20, 1.0f, row.flags, row.who, point);
        ASSERT_NE(s, 0u) << row.what;
        templates = 0;
        vec(point, 13.0f, 100.0f, 20.0f);
        step(s, 2.5f);
        EXPECT_EQ(templates, row.made) << row.what;
        EXPECT_EQ(used(s).size(), row.made) << row.what;
    }
}

TEST_F(TrailSpawners, SlotsComeBackLastInFirstOut) {
    const vaddr s = create(5);
    // Three effects take slots 0, 1 and 2 and leave 0.5 in the accumulator, which counts again at
    // the last step.
    step(s, 3.5f);
    ASSERT_EQ(used(s), (std::vector<int16_t>{2, 1, 0}));  // child n in slot n, the newest at the head
    call(game::trail_child_unlink, child(1));
    EXPECT_EQ(used(s), (std::vector<int16_t>{2, 0})) << "the middle one relinks its neighbours";
    EXPECT_EQ(free_slots(s), (std::vector<int16_t>{1, 3, 4}));
    call(game::trail_child_unlink, child(2));
    EXPECT_EQ(used(s), (std::vector<int16_t>{0})) << "the head moves";
    // The unlink receives just the child and finds the pool through this word. The block names the
    // spawner but sits in none of its slots, so the search has to end without touching either
    // list.
    write_u32(0x80680000 + ts::child_spawner, s);
    call(game::trail_child_unlink, 0x80680000u);
    EXPECT_EQ(used(s), (std::vector<int16_t>{0})) << "a stranger changes nothing";
    EXPECT_EQ(free_slots(s), (std::vector<int16_t>{2, 1, 3, 4}));
    // The 0.5 left over plus 1.5 makes 2.0, which releases one effect and stops at 1.0. It is the
    // fourth block granted, child(3), and it lands in slot 2.
    step(s, 1.5f);
    EXPECT_EQ(used(s), (std::vector<int16_t>{2, 0})) << "the slot freed last is reused first";
    EXPECT_EQ(read_u32(s + ts::header_size + 16), child(3));
}

TEST_F(TrailSpawners, ChildrenFollowAndEndWithTheSpawner) {
    const vaddr s = create(5);
    step(s, 2.5f);
    // 0.5 left plus 0.5 is 1.0, not above the limit, so this update releases nothing and just
    // moves the two children to the owner's new x, 100 + 1 + 10.
    step(s, 0.5f, 10.0f);
    EXPECT_EQ(read_f32(child(0) + ts::child_position), 111.0f);
    EXPECT_EQ(read_f32(child(1) + ts::child_position + 4), 10.0f) << "the floor height";
    // A destroy that hands the slot back mid-walk still reaches every child.
    neighbours.fake(fn::object_destroy, [this](uint8_t*, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(fn::object_destroy);
        destroyed.push_back(received.address("object"));
        // Unlinking puts the slot at the front of the free list and rewrites its next index. Once
        // slot 1 is back, its next index is 2, a free slot, so a walk that read the index after
        // the destroy would miss child(0).
        call(game::trail_child_unlink, received.address("object"));
    });
    call(game::trail_spawner_destroy_children, s);
    EXPECT_EQ(destroyed, (std::vector<vaddr>{child(1), child(0)}));
    EXPECT_TRUE(used(s).empty());
}

TEST_F(TrailSpawners, EndsWithItsCharacterOrItsLife) {
    const vaddr s = create(3);
    step(s, 0.0f);
    EXPECT_EQ(calls(game::fn::object_destroy), 0u);
    write_u8(owner + 0x3B, 8);
    step(s, 0.0f);
    ASSERT_EQ(calls(game::fn::object_destroy), 1u) << "the slot now holds another character";
    EXPECT_EQ(captured(game::fn::object_destroy)[0].address("object"), s);
    // Put back so that the second spawner, again created with id 7, is ended by its life and not
    // by a changed id.
    write_u8(owner + 0x3B, 7);
    const vaddr timed = create(3, 1.0f, ts::timed);
    // Two updates of 150 ticks bring the life from 300 to exactly 0, which still lives; one more
    // tick makes it -1 and ends the spawner.
    write_u32(game::behaviours_at::frame_ticks, 150);
    step(timed, 0.0f);
    step(timed, 0.0f);
    EXPECT_EQ(calls(game::fn::object_destroy), 1u) << "life 0 is not yet below 0";
    write_u32(game::behaviours_at::frame_ticks, 1);
    step(timed, 0.0f);
    EXPECT_EQ(calls(game::fn::object_destroy), 2u);
}

// A spawner following a position trails 65 below the point it reads; a
// point that is gone ends it.
TEST_F(TrailSpawners, AFollowedPositionTrails65BelowIt) {
    const vaddr point = 0x80580000;
    vec(point, 10.0f, 100.0f, 20.0f);
    const vaddr s = create(5, 1.0f, ts::follow_position, owner, point);
    EXPECT_EQ(read_f32(s + ts::last_x.offset), 10.0f) << "the position's own x at the start";
    vec(point, 12.0f, 100.0f, 20.0f);
    // Calls the update directly instead of through step, so the owner stays in place and the
    // movement comes from the point alone.
    write_f32(game::behaviours_at::frame_time, 2.5f);
    call(game::trail_emitter_update, s);
    ASSERT_EQ(used(s).size(), 2u);
    EXPECT_EQ(read_f32(s + ts::last_x.offset), 12.0f);
    vec(point, 14.0f, 100.0f, 20.0f);
    // Without frame time nothing is released, but the children still move: y becomes 100 - 65 =
    // 35.
    write_f32(game::behaviours_at::frame_time, 0.0f);
    call(game::trail_emitter_update, s);
    EXPECT_EQ(vec(child(0) + ts::child_position), (std::array<float, 3>{14.0f, 35.0f, 20.0f}));
    EXPECT_EQ(calls(game::fn::object_destroy), 0u);
    write_u32(s + ts::source.offset, 0);
    call(game::trail_emitter_update, s);
    ASSERT_EQ(calls(game::fn::object_destroy), 1u);
    EXPECT_EQ(captured(game::fn::object_destroy)[0].address("object"), s);
}

// Messages go to the owner helper with the owner's two fields; both destroy
// forms take the children first.
TEST_F(TrailSpawners, MessagesAndBothDestroyForms) {
    const vaddr s = create(5);
    neighbours.fake(fn::object_message_owner_helper);
    const vaddr data = 0x80590000;
    // Just the low byte of the message reaches the helper: 0x12D becomes 0x2D. The owner word and
    // id are passed as addresses inside the spawner, so the helper can reach the fields
    // themselves.
    call(game::trail_spawner_message, s, data, 0x12Du);
    ASSERT_EQ(neighbours.count(fn::object_message_owner_helper), 1u);
    EXPECT_EQ(neighbours.last(fn::object_message_owner_helper).words({"data", "message", "owner_word", "owner_id", "object"}),
              (std::vector<uint32_t>{data, 0x2D, s + ts::owner.offset, s + ts::owner_id.offset, s}));
    step(s, 1.5f);
    ASSERT_EQ(used(s).size(), 1u);
    // Both closing routines are faked, so the spawner survives the first form and the second runs
    // on the same block. The recorded destroy does not hand the child's slot back, which is why
    // child(0) is found again in the second round.
    neighbours.fake_all(fn::object_retire, fn::object_unlink_free);
    const struct {
        recomp_func_t* handler;
        vaddr last;
    } forms[] = {{game::trail_spawner_destroy_retire, fn::object_retire.address},
                 {game::trail_spawner_destroy_free, fn::object_unlink_free.address}};
    for (const auto& f : forms) {
        neighbours.clear_calls();
        call(f.handler, s);
        ASSERT_EQ(neighbours.calls().size(), 2u);
        EXPECT_EQ(neighbours.calls()[0].vram, fn::object_destroy.address);
        EXPECT_EQ(neighbours.calls()[0].args[0], child(0)) << "the child first";
        EXPECT_EQ(neighbours.calls()[1].vram, f.last);
        EXPECT_EQ(neighbours.calls()[1].args[0], s);
    }
}

// The landed character set-up that starts a trail, reaching the real creator.
TEST_F(TrailSpawners, CharacterSetupStartsATwentySlotTrail) {
    write_f32(game::trail_spawner_data::default_rate, 0.75f);
    call(game::char_setup_effect28, owner);
    // The set-up puts its trail in group 1 with tag 0xFF, unlike create, which uses group 0 and
    // tag 0x33.
    const vaddr s = read_u32(game::object_list_head(1, ts::object_class));
    ASSERT_NE(s, 0u);
    EXPECT_EQ(read_u8(s + 0x0C), 0xFF);
    EXPECT_EQ(game::load(rdram, s, ts::slot_count), 20);
    EXPECT_EQ(game::load(rdram, s, ts::life), 300);
    EXPECT_EQ(game::load(rdram, s, ts::flags), ts::only_running);
    EXPECT_EQ(game::load(rdram, s, ts::rate), 0.75f);
    EXPECT_EQ(game::load(rdram, s, ts::owner_id), 7);
    EXPECT_EQ(free_slots(s).size(), 20u);
}

} // namespace
