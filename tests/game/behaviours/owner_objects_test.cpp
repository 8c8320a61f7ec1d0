// The current character's event effects and the owner-bound handler objects
// on the real heap, object lists and simple objects; beams, arcs, pieces and
// broadcasts recording.
#include <algorithm>
#include <cmath>

#include "death_effect_fixture.h"
#include "game/attach_effects/char_bounds.h"
#include "game/behaviours/block1/char_event_effects.h"
#include "game/behaviours/block1/owner_objects.h"
#include "game/behaviours/block1/small_handlers.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/char_behaviours/effect_forwarding.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/emitters/lit_tumbler.h"
#include "game/modes/object_lists.h"

namespace {

namespace owner_cd = game::character_data;
namespace fn = game::fn;
namespace owner_oo = game::owner_object;
namespace owner_sod = game::simple_object_data;


// Beam spawns are only recorded, while hit flash emitters are created as real listed objects.
// Tests therefore judge beams by their captured arguments and emitters by reading memory and
// walking the lists.
class CharEventEffects : public test::DeathEffectFixture {
protected:
    void SetUp() override {
        DeathEffectFixture::SetUp();
        start_handler_objects();
        capture(game::fn::class11_spawn_facing, 0, 0);
        capture(game::fn::class11_spawn_facing_wrap, 0, 0);
    }
    // The emitters of class 17 in a group, newest first.
    std::vector<vaddr> emitters(uint32_t group) {
        std::vector<vaddr> list;
        // Follows the next links from the head for this group and class until a zero link. New
        // objects enter at the head, so index 0 is the latest one made.
        for (vaddr o = read_u32(game::object_list_head(group, 17)); o != 0; o = read_u32(o + game::listed_object::next)) {
            list.push_back(o);
        }
        return list;
    }
    vaddr flash(uint32_t slot, uint32_t joint, uint32_t group = 0) {
        call(game::char_hit_flash_emitter, slot, joint, 1020u, 6u, 255u, group);
        const auto list = emitters(group);
        // The emitter just made stands at the head, so front() identifies it without the routine
        // returning a pointer. An empty list gives 0, which callers assert against before reading
        // any field.
        return list.empty() ? 0 : list.front();
    }
};

TEST_F(CharEventEffects, HitFlashEmitterRecord) {
    const vaddr e = flash(5, 3);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(read_u8(e + 0x0C), 255);
    std::vector<uint8_t> bytes;
    // Byte reads keep the comparison independent of field widths. The range stops before +0x49 and
    // so covers 59 bytes, and the expected table must have exactly that length. Halfwords are
    // big-endian: 0x03, 0xFC is 1020, the life passed by flash(). The slot, 5, turns up at +0x3F
    // and the joint, 3, at +0x47.
    for (vaddr a = e + 0x0E; a < e + 0x49; a++) bytes.push_back(read_u8(a));
    // Everything from the position halfwords to the last byte field.
    const std::vector<uint8_t> expected = {
        0, 1, 0, 0, 0, 0,                                // position 1, 0, 0
        0, 170, 0, 170, 0, 170, 0, 170,                  // sizes and ranges
        0, 80, 0, 80,                                    // vertical speed and range
        0x03, 0xFC, 0, 1,                                // life 1020, flags 1
        13, 0, 0, 0, 0, 0, 0, 0, 0, 4,                   // +0x24..+0x2D
        0, 0, 0, 255, 255, 255, 0, 255, 0, 1, 0, 0, 0, 0,  // +0x2E..+0x3B
        0xFC, 6, 0, 5, 240, 4, 0, 0, 1, 0, 0, 3, 0,      // +0x3C..+0x48
    };
    EXPECT_EQ(bytes, expected);
}

TEST_F(CharEventEffects, RemovingEmittersKeepsOthersAndTheCursorCount) {
    // Creation order decides the list order checked below. In group 0 slot 6 comes first and ends
    // at the tail, then slot 5's first emitter, then own_older, which is made last and therefore
    // stands at the head.
    const vaddr other_slot = flash(6, 2), own = flash(5, 3), other_group = flash(5, 3, 1);
    const vaddr own_older = flash(5, 2);
    ASSERT_NE(other_group, 0u);
    // Taken before any removal, so both later comparisons show that walking the list leaves the
    // cursor count where it found it, whether or not something was removed.
    const uint8_t cursors = read_u8(game::object_data::object_cursor_count);

    // The routine has no arguments: the current slot selects what is removed. Slot 9 owns nothing
    // here, so this first pass must leave the whole list in its order.
    write_u8(owner_cd::current_slot, 9);
    call(game::char_emitters_remove);
    EXPECT_EQ(emitters(0), (std::vector<vaddr>{own_older, own, other_slot})) << "no emitter follows slot 9";
    EXPECT_EQ(read_u8(game::object_data::object_cursor_count), cursors);

    write_u8(owner_cd::current_slot, 5);
    // Both matches are neighbours at the front, so this covers unlinking the head itself and still
    // going on to a second match. The survivor is the old tail, and it must become the new head.
    call(game::char_emitters_remove);
    EXPECT_EQ(emitters(0), (std::vector<vaddr>{other_slot})) << "both of slot 5 go, the newest at the head included";
    EXPECT_EQ(emitters(1), (std::vector<vaddr>{other_group})) << "group 1 is left alone";
    EXPECT_EQ(read_u8(game::object_data::object_cursor_count), cursors);
}

TEST_F(CharEventEffects, BeamPairAlongTheJointsMinusZ) {
    write_u32(owner_cd::current_character, character);
    // Selector 0 picks joint 3 and selector 1 picks joint 2. The row with 7 shows that a larger
    // value also lands on joint 2 instead of reaching for some further joint.
    const struct {
        uint32_t which, joint;
    } rows[] = {{0, 3}, {1, 2}, {7, 2}};
    for (const auto& row : rows) {
        // Capturing again restarts the record, so a count of one and index 0 refer to this row
        // alone.
        capture(game::fn::class11_spawn_facing, 0, 0);
        capture(game::fn::class11_spawn_facing_wrap, 0, 0);
        call(game::char_joint_beam_pair, row.which);
        ASSERT_EQ(calls(game::fn::class11_spawn_facing), 1u);
        ASSERT_EQ(calls(game::fn::class11_spawn_facing_wrap), 1u);
        const float j = static_cast<float>(row.joint);
        const auto& b = captured(game::fn::class11_spawn_facing)[0];
        const std::vector<float> ends = {b.arg_float(1), b.arg_float(2), b.arg_float(3),
                                         b.arg_float(4), b.arg_float(5), b.arg_float(6)};
        // Only z differs between the two ends, by offsets of 20 and 150 from -j. For joint 3 the
        // beam runs from (3, 1003, -23) to (3, 1003, -153).
        EXPECT_EQ(ends, (std::vector<float>{j, 1000 + j, -j - 20, j, 1000 + j, -j - 150})) << row.which;
        EXPECT_EQ(b.u32("not_read_a"), 0u);
        EXPECT_EQ(b.arg_float(7), 40.0f);
        EXPECT_EQ(b.arg_float(9), 2.0f);
        EXPECT_EQ(b.arg_float(10), 120.0f);
        EXPECT_EQ(b.u32("life"), 60u);
        EXPECT_EQ(b.u32("sprite"), 35u);
        for (unsigned i = 13; i < 20; i++) EXPECT_EQ(b.args[i], 0u) << i;
        const auto& w = captured(game::fn::class11_spawn_facing_wrap)[0];
        // Unlike the first beam, which receives finished end points, this one is handed the
        // character and the joint number. Its distances, -39 and -150, are plain offsets that do
        // not vary with the joint.
        EXPECT_EQ((std::vector<uint32_t>(w.args.begin(), w.args.begin() + 4)),
                  (std::vector<uint32_t>{character, 7, row.joint, 0xFFFFFFFF}));
        EXPECT_EQ(w.arg_float(6), -39.0f);
        EXPECT_EQ(w.arg_float(9), -150.0f);
        EXPECT_EQ((std::vector<uint32_t>(w.args.begin() + 10, w.args.begin() + 14)), (std::vector<uint32_t>{3, 255, 4, 0}));
    }
    // The zeroed word is the character's pointer to its joint matrices. The last row left one call
    // in each record, so a sum still at 2 means this call added nothing.
    write_u32(character + 0x1D4, 0);
    call(game::char_joint_beam_pair, 0u);
    EXPECT_EQ(calls(game::fn::class11_spawn_facing) + calls(game::fn::class11_spawn_facing_wrap), 2u)
        << "no joint matrices: no beams";
}

// The animation event dispatcher into the real routines, nothing between.
class CharEventEffectsRun : public CharEventEffects {};

TEST_F(CharEventEffectsRun, EventsThirteenAndNineReachTheRoutines) {
    // The emitter of slot 6 must outlive event 13, which shows that the dispatched removal still
    // honours the current slot and does not clear the class.
    const vaddr kept = flash(6, 2);
    flash(5, 3);
    write_u32(owner_cd::current_character, character);
    write_u8(owner_cd::current_slot, 5);
    // The dispatcher takes no argument and reads the event number from this word, so it has to be
    // written before each call.
    write_u32(0x800D1580, 13);
    call(game::func_1506DE84);
    EXPECT_EQ(emitters(0), (std::vector<vaddr>{kept}));
    write_u32(0x800D1580, 9);
    call(game::func_1506DE84);
    ASSERT_EQ(calls(game::fn::class11_spawn_facing), 1u);
    EXPECT_EQ(captured(game::fn::class11_spawn_facing)[0].arg_float(1), 3.0f) << "event 9: joint 3";
    write_u32(0x800D1580, 10);
    call(game::func_1506DE84);
    // Nothing is captured anew between events 9 and 10, so the records accumulate: index 0 belongs
    // to event 9 and index 1 to event 10.
    ASSERT_EQ(calls(game::fn::class11_spawn_facing_wrap), 2u);
    EXPECT_EQ(captured(game::fn::class11_spawn_facing_wrap)[1].u32("joint"), 2u) << "event 10: joint 2";
}

// Asset fetches and releases are recorded and not performed, which lets the tests balance one
// against the other. The objects themselves live on the real lists and are really destroyed.
class OwnerObjects : public test::DeathEffectFixture {
protected:
    static constexpr vaddr message = 0x80572000, entity = 0x80573000, other = 0x80390000;
    void SetUp() override {
        DeathEffectFixture::SetUp();
        start_handler_objects();
        capture(game::fn::effect_asset_get, 0, 0);
        capture(game::fn::block_release_tag, 0, 0);
        // Destroy and free are looked up per kind in tables of one word per entry, hence 4 * kind.
        // Both entries are needed because the tests end objects through either form and expect the
        // asset release from each.
        write_u32(owner_sod::kind_destroy + 4 * owner_oo::kind, 0x150B57E8);
        write_u32(owner_sod::kind_free + 4 * owner_oo::kind, 0x150B5814);
    }
    std::vector<vaddr> objects() { return handlers(); }
    vaddr owner_object(int16_t lifetime = -1) {
        // The cast sign-extends the lifetime first, so -1 arrives as 0xFFFFFFFF, the same word the
        // test without an owner passes directly.
        return U32(call(game::owner_asset6_object_create, character, static_cast<uint32_t>(lifetime), 0x21u, 0u));
    }
    // Returns the first argument of each recorded call in call order, which for the fetch and
    // release routines is the asset id. It is a template so that it accepts either routine's type.
    template <vaddr A, typename S>
    std::vector<uint32_t> asset_calls(const game::Routine<A, S>& routine) {
        std::vector<uint32_t> ids;
        for (const auto& k : captured(routine)) ids.push_back(k.args[0]);
        return ids;
    }
};

TEST_F(OwnerObjects, CreationTimerAndAsset) {
    // A lifetime of -1 stores 300 but leaves the flag clear, so the stored number does not count
    // down. Zero is a real lifetime and not a second way to say endless: it stores 0 with the flag
    // set.
    const struct {
        int16_t lifetime, timer;
        uint8_t flags;
    } rows[] = {{-1, 300, 0}, {0, 0, 1}, {45, 45, 1}};
    for (const auto& row : rows) {
        write_u32(0x80300000 + 0x2D - 1, 0x07FFFFFF);  // junk after the id byte the object must not copy
        const vaddr o = owner_object(row.lifetime);
        ASSERT_NE(o, 0u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x0E)), row.timer) << row.lifetime;
        EXPECT_EQ(read_u8(o + 0x0D), row.flags) << "-1: the timer never runs";
        EXPECT_EQ(read_u8(o + 0x11), owner_oo::update_handler);
        EXPECT_EQ(read_u8(o + 0x13), owner_oo::kind);
        EXPECT_EQ(read_u8(o + 0x0C), 0x21);
        EXPECT_EQ(read_u32(o + 0x28), character);
        EXPECT_EQ(read_u32(o + 0x2C), 0x07000000u) << "id byte, then three zero bytes";
        EXPECT_EQ(read_f32(o + 0x30), 0.0f);
        EXPECT_EQ(read_f32(o + 0x34), 0.0f);
    }
    EXPECT_EQ(asset_calls(game::fn::effect_asset_get), (std::vector<uint32_t>{6, 6, 6})) << "one use per object";
    EXPECT_EQ(U32(call(game::owner_asset6_object_create, 0u, 0xFFFFFFFFu, 0u, 0u)), 0u);
    EXPECT_EQ(calls(game::fn::effect_asset_get), 3u) << "no owner, no object, no asset";
    // All three objects are still alive here, so no release may have happened yet, and the refused
    // creation must not cause one either.
    EXPECT_EQ(calls(game::fn::block_release_tag), 0u);
}

TEST_F(OwnerObjects, EitherDestroyFormReleasesTheAssetOnce) {
    // Two objects are needed because each can end only once. Comparing the whole id list after
    // each step would show a second release as an extra 6.
    const vaddr retired = owner_object(), freed = owner_object();
    call(game::object_destroy, retired);
    EXPECT_EQ(asset_calls(game::fn::block_release_tag), (std::vector<uint32_t>{6}));
    call(game::object_free, freed);
    EXPECT_EQ(asset_calls(game::fn::block_release_tag), (std::vector<uint32_t>{6, 6}));
    EXPECT_TRUE(objects().empty());
}

TEST_F(OwnerObjects, MessagesFollowTheOwner) {
    // Message 0: (record, id); message 45: (A, B, id A, id B).
    const struct {
        uint32_t code, w0, w1, w2;
        bool kept;
        vaddr owner;
        uint8_t id;
        const char* why;
    } rows[] = {
        {0, other, 3u << 24, 0, true, character, 7, "another character goes"},
        {0, other, 7u << 24, 0, false, 0, 0, "same id byte, other record"},
        {0, character, 3u << 24, 0, false, 0, 0, "same record"},
        {0x100, character, 0, 0, false, 0, 0, "the message is the low byte"},
        {45, character, other, 0x0709u << 16, true, other, 9, "owner is A: follows to B"},
        {45, other, character, 0x0907u << 16, true, other, 9, "owner is B: follows to A"},
        {45, other, 0x80391000, 0x0102u << 16, true, character, 7, "neither"},
        {46, character, 7u << 24, 0, true, character, 7, "other messages"},
    };
    for (const auto& row : rows) {
        // Each row gets its own object, since a message may destroy it or move it to another
        // owner.
        const vaddr o = owner_object();
        write_u32(message, row.w0);
        write_u32(message + 4, row.w1);
        write_u32(message + 8, row.w2);
        call(game::owner_object_message, o, message, row.code);
        const auto list = objects();
        const bool kept = std::find(list.begin(), list.end(), o) != list.end();
        EXPECT_EQ(kept, row.kept) << row.why;
        // The fields are read only while the object is still listed; after destruction its memory
        // no longer belongs to it.
        if (kept) {
            EXPECT_EQ(read_u32(o + 0x28), row.owner) << row.why;
            EXPECT_EQ(read_u8(o + 0x2C), row.id) << row.why;
            call(game::object_destroy, o);
        }
    }
    // Every row ends its object, either through the message or through the explicit destroy, so
    // fetches and releases must come out equal.
    EXPECT_EQ(calls(game::fn::block_release_tag), calls(game::fn::effect_asset_get));
}

class EntityArcs : public OwnerObjects {
protected:
    vaddr o = 0;
    void SetUp() override {
        OwnerObjects::SetUp();
        capture(game::fn::broadcast_event, 0, 0);
        // The numbers ask for a copy of the 48 bytes behind argument 3, so the arc's record can be
        // checked by offset after the call has returned.
        capture(game::fn::arc_chain_create, 3, 48);
        o = owner_object(100);
        // The handler object is reused with another layout: +0x28 now points to the entity and
        // +0x2C holds the float accumulator. Creation left the owner's id byte there, so it must
        // be cleared or the sum would not start at zero.
        write_u32(o + 0x28, entity);
        write_u32(o + 0x2C, 0);
        write_u32(o + 0x30, 0);
        for (vaddr a = entity; a < entity + 0x18; a += 4) write_u32(a, 0);
        // Signed halfwords: the centre's x, its height and z, then the circle's radius and an
        // amount added to the height. Arc ends therefore lie at height 20 + 5 = 25.
        write_u16(entity + 0x00, 100);
        write_u16(entity + 0x02, 20);
        write_u16(entity + 0x04, static_cast<uint16_t>(-50));
        write_u16(entity + 0x06, 10);
        write_u16(entity + 0x08, 5);
        rate(0.0f);
    }
    // Sets the amount added per tick, with its random part held at zero so that sums are exact.
    // The 0.25 reappears in the arc record at +0x10 and the 6 as argument 4, which ArcEndsAndLook
    // checks.
    void rate(float r, float frame = 1.0f) {
        write_f32(0x8009FCBC, r);
        write_f32(0x8009FCC0, 0.0f);
        write_f32(0x8009FCC4, 0.25f);
        write_f32(0x8009FCC8, 6.0f);
        write_f32(0x800BE9A4, frame);
    }
    void tick(uint8_t state) {
        write_u8(entity + 0x14, state);
        call(game::entity_arc_emitter_update, o);
    }
};

TEST_F(EntityArcs, EachArrivalAtStateOneSendsMessage74) {
    // Five units per tick is well above what one arc needs, so a tick without arcs can only be
    // explained by the state.
    rate(5.0f);
    for (uint8_t s : {1, 1}) tick(s);
    EXPECT_EQ(calls(game::fn::broadcast_event), 1u) << "staying at 1 sends it once";
    tick(2);
    EXPECT_EQ(calls(game::fn::broadcast_event), 1u);
    const size_t arcs = calls(game::fn::arc_chain_create);
    EXPECT_GT(arcs, 0u);
    tick(1);
    ASSERT_EQ(calls(game::fn::broadcast_event), 2u) << "1, other, 1: twice";
    EXPECT_EQ(calls(game::fn::arc_chain_create), arcs) << "no arcs while at 1";
    for (const auto& k : captured(game::fn::broadcast_event)) {
        EXPECT_EQ(k.address("data"), 0u);
        EXPECT_EQ(k.u32("message"), 74u);
    }
}

// The objects that listen for message 74 end on it and on it only.
TEST_F(EntityArcs, AListenerEndsOnMessage74Only) {
    // With the destroy call recorded and not run, the same object can receive every message. The
    // values tried first include both neighbours of 74.
    capture(game::fn::object_destroy, 0, 0);
    for (const uint32_t message : {0u, 73u, 75u}) {
        call(game::msg74_destroy_handler, o, 0u, message);
    }
    EXPECT_EQ(calls(game::fn::object_destroy), 0u);
    call(game::msg74_destroy_handler, o, 0u, 74u);
    ASSERT_EQ(calls(game::fn::object_destroy), 1u);
    EXPECT_EQ(captured(game::fn::object_destroy).at(0).address("object"), o);
}

TEST_F(EntityArcs, AccumulatorMakesWholeUnitsOnly) {
    // An arc is made only while the sum is strictly above 1, and each takes 1 away. So 2.5 goes to
    // 1.5 and then 0.5 with two arcs, while exactly 1.0 makes none and stays. The third row shows
    // the remainder carrying over: 0.75 + 0.5 = 1.25 gives one arc and leaves 0.25.
    const struct {
        float start, added;
        size_t arcs;
        float left;
    } rows[] = {{0.0f, 2.5f, 2, 0.5f}, {0.0f, 1.0f, 0, 1.0f}, {0.75f, 0.5f, 1, 0.25f}};
    for (const auto& row : rows) {
        capture(game::fn::arc_chain_create, 3, 48);
        write_f32(o + 0x2C, row.start);
        rate(row.added);
        tick(0);
        EXPECT_EQ(calls(game::fn::arc_chain_create), row.arcs) << row.added;
        EXPECT_FLOAT_EQ(read_f32(o + 0x2C), row.left) << row.added;
    }
}

TEST_F(EntityArcs, ArcEndsAndLook) {
    // 1.5 units make exactly one arc, so the scripted draws below belong to it alone.
    rate(1.5f);
    draws->script_unit({0.0f});
    // Drawing 0x100 instead of 0 shows that only the low byte counts as an angle.
    draws->script_u32({0x100, 0});  // a = 0; b = (0 + 0 + 64) & 0xFF
    tick(0);
    ASSERT_EQ(calls(game::fn::arc_chain_create), 1u);
    const auto& k = captured(game::fn::arc_chain_create)[0];
    EXPECT_EQ(k.u32("depth"), 4u);
    EXPECT_EQ(k.arg_float(4), 6.0f);
    // The 0x21 and 0 are the tag and group given to the handler at creation, passed on to the arc.
    EXPECT_EQ((std::vector<uint32_t>(k.args.begin() + 5, k.args.begin() + 8)), (std::vector<uint32_t>{1, 0x21, 0}));
    for (const auto& [i, v] : std::vector<std::pair<uint32_t, float>>{{0, 35}, {4, 35}, {8, 76}, {12, 103}, {16, 0.25f}}) {
        EXPECT_EQ(k.real(i), v) << i;
    }
    EXPECT_EQ((std::vector<int16_t>{k.shalf(0x14), k.shalf(0x16), k.shalf(0x18), k.shalf(0x1A), k.shalf(0x1C)}),
              (std::vector<int16_t>{40, 0, 4, 3, 7}));
    EXPECT_EQ(k.half(0x1E), 0u);
    EXPECT_EQ(k.word(0x20), 4u);
    EXPECT_EQ(k.word(0x24), 3u);
    EXPECT_EQ((std::vector<uint8_t>(k.record.begin() + 0x28, k.record.end())),
              (std::vector<uint8_t>{126, 249, 255, 127, 128, 0, 0, 0}));
    EXPECT_EQ(draws->u32_draws(), 2u);
    // The ends on the entity's circle (centre (100, -50), radius 10) at the
    // shared height 20 + 5: a at angle 0, straight along z; b elsewhere.
    const vaddr a = k.address("start"), b = k.address("end");
    EXPECT_EQ((std::array<float, 3>{read_f32(a), read_f32(a + 4), read_f32(a + 8)}),
              (std::array<float, 3>{100.0f, 25.0f, -40.0f}));
    EXPECT_EQ(read_f32(b + 4), 25.0f);
    // The angle goes through sine and cosine, so b is checked by its distance from the centre with
    // a tolerance. The next check rules out b landing on a, which would also satisfy the distance.
    EXPECT_NEAR(std::hypot(read_f32(b) - 100.0f, read_f32(b + 8) + 50.0f), 10.0f, 1e-3f);
    EXPECT_NE(read_f32(b + 8), -40.0f);
}

class PieceShedding : public OwnerObjects {
protected:
    vaddr o = 0;
    void SetUp() override {
        OwnerObjects::SetUp();
        capture(game::fn::lit_tumbler_spawn, 0, 12);
        // Writes fixed bounds through the pointers the caller passed. Radius 20 and height 40
        // differ on purpose, so a result built from the wrong one is visible.
        neighbours.fake(fn::char_bounds, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::char_bounds);
            game::write_f32(r, received.address("centre"), 100.0f);
            game::write_f32(r, received.address("centre") + 4, 60.0f);
            game::write_f32(r, received.address("centre") + 8, -200.0f);
            game::write_f32(r, received.address("radius"), 20.0f);
            game::write_f32(r, received.address("height"), 40.0f);
        });
        // Scripted before the creation call, which draws a random number, so that every test
        // starts from the same object.
        draws->script_u32({0});
        call(game::handler_object_random, character, 0x21u, 0u);
        ASSERT_FALSE(handlers().empty());
        o = handlers().front();
        // Clears the eleven tuning floats from 0x8009FE30 to 0x8009FE58. A test then sets only
        // those it needs, and any random range left at zero adds nothing whatever is drawn.
        for (uint32_t i = 0; i < 11; i++) write_f32(0x8009FE30 + 4 * i, 0.0f);
        write_f32(0x800BE9A4, 1.0f);
    }
};

TEST_F(PieceShedding, AnOwnerGoneEndsTheObjectWithoutPieces) {
    write_u8(character + 0x3B, 8);
    call(game::owner_piece_shed_update, o);
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x0E)), -1) << "another id byte";
    // A positive timer and the right id byte are restored first, so the second -1 can come only
    // from the emptied record.
    write_u16(o + 0x0E, 10);
    write_u8(character + 0x3B, 7);
    write_u32(character, 0);
    call(game::owner_piece_shed_update, o);
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x0E)), -1) << "an emptied record";
    EXPECT_EQ(calls(game::fn::lit_tumbler_spawn), 0u);
    // No draw may be used either: the owner is checked before the random rate, and a stray draw
    // would shift the sequence for everything that follows.
    EXPECT_EQ(draws->unit_draws(), 0u);
}

TEST_F(PieceShedding, WholeUnitsShedPiecesFromTheBounds) {
    write_f32(0x8009FE30, 2.5f);          // rate: one tick reaches 2.5
    write_f32(0x8009FE38, 3.0f);          // spin base
    write_f32(0x8009FE3C, 4.0f);          // spin range
    write_f32(0x8009FE40, 0.375f);        // velocity factor range
    write_f32(0x8009FE44, 0.5f);          // velocity factor base
    write_f32(0x8009FE4C, 2.0f);          // size base
    write_f32(0x8009FE58, 9.0f);
    write_u16(character + 0x76, 0x4000);  // facing 64: base yaw 0
    write_f32(character + 0xF0, 0.75f);   // the bounds' height scale
    write_f32(character + 0x14C, 1.5f);   // the two sizes: mean 2
    write_f32(character + 0x150, 2.5f);
    // Three integers per piece. The third is added to a life of 60, so the first piece gets 60 +
    // 40 = 100 and the second, with all zeros, gets 60.
    draws->script_u32({63, 50, 40, 0, 0, 0});
    // The rate's share, then each piece's three turns, velocity factor, two
    // spins, size and gravity.
    draws->script_unit({0.5f});
    for (int piece = 0; piece < 2; piece++) draws->script_unit({0.1f, 0.2f, 0.3f, 0.5f, 0.25f, 0.75f, 0.5f, 0.5f});
    call(game::owner_piece_shed_update, o);
    ASSERT_EQ(calls(game::fn::lit_tumbler_spawn), 2u);
    // The last piece's angles and spin, still on the stack where it was handed them.
    const auto& last = captured(game::fn::lit_tumbler_spawn)[1];
    const auto vec3 = [&](vaddr at) { return std::vector<float>{read_f32(at), read_f32(at + 4), read_f32(at + 8)}; };
    EXPECT_EQ(vec3(last.address("angles")), (std::vector<float>{0.1f * 360.0f, 0.2f * 360.0f, 0.3f * 360.0f}));
    // Each spin is draw times range plus base: 0.25 x 4 + 3 = 4 about the first axis and 0.75 x 4
    // + 3 = 6 about the third. The middle axis does not spin.
    EXPECT_EQ(vec3(last.address("spin")), (std::vector<float>{0.25f * 4.0f + 3.0f, 0.0f, 0.75f * 4.0f + 3.0f}));
    // The velocity is the piece's offset from the centre, taken back from
    // its position (not the direction before it was added), times
    // 0.5 x 0.375 + 0.5.
    const std::vector<float> centre{100.0f, 60.0f, -200.0f};
    const std::vector<float> at = vec3(last.address("position")), velocity = vec3(last.address("velocity"));
    for (int i = 0; i < 3; i++) EXPECT_EQ(velocity[i], (at[i] - centre[i]) * 0.6875f) << i;
    // Two pieces take 2 from 2.5, and the rest waits for the next tick.
    EXPECT_FLOAT_EQ(read_f32(o + 0x30), 0.5f);
    // The first piece is judged by its arguments and the 12 position bytes copied at the call,
    // because what its pointers refer to may since have been reused for the second piece.
    const auto& k = captured(game::fn::lit_tumbler_spawn)[0];
    // Dividing the vertical offset by the scale of 0.75 undoes the flattening, after which the
    // distance from the centre must be the full radius again.
    EXPECT_NEAR(std::hypot(k.real(0x00) - 100.0f, (k.real(0x04) - 60.0f) / 0.75f, k.real(0x08) + 200.0f), 20.0f, 1e-3f)
        << "on the sphere of the bounds' radius, not their height, its vertical part scaled";
    EXPECT_EQ(k.arg_float(2), 4.0f) << "size base times the owner's mean size 2";
    EXPECT_EQ(k.arg_float(6), 9.0f);
    EXPECT_EQ((std::vector<uint32_t>(k.args.begin() + 7, k.args.begin() + 13)),
              (std::vector<uint32_t>{7, 100, 0, 0, 0x21, 0})) << "flag 7, life 60 + 40, tag and group";
    EXPECT_EQ(captured(game::fn::lit_tumbler_spawn)[1].u32("life"), 60u);
}

} // namespace

namespace {

// Game data holding a rate range of -1 gives a falling accumulator: no
// pieces, no trap, and the shed resumes once the sum climbs above 1 again.
TEST_F(PieceShedding, ARateRangeOfMinusOneShedsNothing) {
    write_f32(0x8009FE30, 0.5f);
    write_f32(0x8009FE34, -1.0f);
    draws->script_unit({1.0f});
    // The step is 0.5 + 1.0 x -1.0 = -0.5, and the sum keeps that negative value instead of being
    // clamped to zero.
    call(game::owner_piece_shed_update, o);
    EXPECT_FLOAT_EQ(read_f32(o + 0x30), -0.5f);
    EXPECT_EQ(calls(game::fn::lit_tumbler_spawn), 0u);
    write_f32(0x8009FE34, 0.0f);
    write_f32(0x8009FE30, 2.0f);
    // Starting from -0.5, a rate of 2 reaches 1.5. That passes 1 once, so one piece is shed and
    // 0.5 remains; a sum reset to zero would have ended at 1.0.
    call(game::owner_piece_shed_update, o);
    EXPECT_EQ(calls(game::fn::lit_tumbler_spawn), 1u);
    EXPECT_FLOAT_EQ(read_f32(o + 0x30), 0.5f);
}

} // namespace
