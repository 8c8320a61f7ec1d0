// Attached emitters on the real heap and object lists: the kinds' timing
// and follow-ups, the purge, messages, the setting choice with its restart
// and spawning into the slot ring, releases into free flight, and the
// children's routines. Children are listed objects a recording creator
// makes; setting data is planted where the game keeps it.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>
#include <vector>

#include "game/attach_effects/attach_list.h"
#include "game/characters/character_record.h"
#include "game/emitters/attached_emitter.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/joint_matrices.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/behaviours/common/angles.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/hud/angles.h"
#include "game/effects/sprite_effects.h"

namespace attached_emitter_test {

using game::vaddr;
namespace ae = game::attached_emitter_object;
namespace ed = game::emitter_data;
namespace cr = game::character_record;
namespace tail = game::emitter_child_tail;
// The fixture sets these to one tick at 60 frames a second. Timers count in ticks, while motion
// uses the float pair, so a test can change one kind of time and leave the other alone. The
// inverse must be kept in step by hand wherever both floats matter.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_time_inverse = 0x800BE9A8;
constexpr uint32_t child_class = 61;  // no handlers: destroy retires

// Runs the emitter routines on a real heap and real object lists, with one owner in character slot
// 2. Only the sprite creator is faked here, and it still makes genuine listed objects, so a test
// can tell a retired child from a live one by its class byte. Tests call update directly instead
// of running an object pass, so nothing ages between calls.
class AttachedEmitters : public test::GameFixture {
protected:
    // Fixed blocks for planted data. They are spaced so that the largest writes do not overlap: a
    // setting is cleared for 0x38 bytes, and joint matrices take 64 bytes apiece from `joints` on.
    // Tests that need more room take addresses from 0x80520500 or from 0x80523000 up.
    static constexpr vaddr config = 0x80520000, rows = 0x80520100, setting_world = 0x80520200;
    static constexpr vaddr setting_joint = 0x80520300, particle = 0x80520400, joints = 0x80521000;
    static constexpr vaddr message = 0x80522000;

    vaddr owner = 0;
    // In order of creation, and not trimmed when a child is destroyed, so tests can still look up
    // the class of a retired one. The order here is not the slot order, because a draw picks the
    // slot.
    std::vector<vaddr> children;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        namespace ocd = game::object_class_descriptor;
        // The class descriptor leads to the real handlers, so generic object calls such as
        // object_destroy end up in the emitter's own code. Without these entries an emitter would
        // be handled like the children's class, which has no handlers.
        const vaddr d = game::object_class_descriptor_of(ae::object_class);
        write_u32(d + ocd::update, game::fn::attached_emitter_update.address);
        write_u32(d + ocd::message, game::fn::attached_emitter_message.address);
        write_u32(d + ocd::destroy, game::fn::attached_emitter_destroy_retire.address);
        write_u32(d + ocd::free, game::fn::attached_emitter_destroy_free.address);
        // An emitter's expiry field indexes this table: 0 follows up with kind 3, 1 with kind 4,
        // and -1 means no follow-up. Kind 1 therefore carries 0 and kind 2 carries 1.
        write_u32(ed::emitter_expiry_routines, game::fn::attached_emitter_expire_to_kind3.address);
        write_u32(ed::emitter_expiry_routines + 4, game::fn::attached_emitter_expire_to_kind4.address);
        // Entry 0 is the dark look and entry 1 the tinted one. The particle block planted below
        // leaves its other bytes zero, and its children get the dark look.
        write_u32(ed::emitter_child_looks, game::fn::emitter_child_look_dark.address);
        write_u32(ed::emitter_child_looks + 4, game::fn::emitter_child_look_tinted.address);
        // Ignores the requested routines and sizes and makes a plain object of 0x170 bytes, the
        // length the child tests also clear by hand. The original arguments stay readable through
        // the recorded call. If the heap refuses, 0 goes back to the emitter and nothing is
        // recorded.
        neighbours.fake(game::fn::sprite_effect_create_std, [this](uint8_t* rd, recomp_context* cx) {
            const vaddr child = U32(game::call_address(rd, cx, game::fn::object_create.address, child_class, 0u, 0x170u, 1u, 0xFFu, 1u));
            if (child != 0) children.push_back(child);
            cx->r2 = game::reg_of(child);
        });
        owner = game::character_of_slot(2);
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(owner + i, 0);
        // A nonzero first word marks the record as in use; writing 0 here later makes the emitter
        // treat its owner as gone.
        write_u32(owner, 2);
        write_u8(owner + cr::id, 7);
        write_u8(owner + cr::type, 3);
        // Life must not be 0, or kinds 10 to 12 would come out untimed.
        write_u8(owner + cr::life, 6);
        // An id above 255 matches no state list, so the default settings apply until a test picks
        // an animation.
        write_u16(owner + cr::anim_id, 0xFFFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f / 60);
        write_f32(frame_time_inverse, 60.0f);
        write_u32(ed::view_current, 0);
        // Drops whatever the setup itself recorded, so call counts and index 0 refer to the test's
        // own calls.
        neighbours.clear_calls();
    }

    // Returns the new emitter, or 0 when none is made. The purge flag is off by default, so
    // repeated calls pile up emitters on the same owner. Tag 0x44 and group 1 are chosen to differ
    // from what the children get, 0xFF and group 0.
    vaddr attach(int32_t kind, int32_t length = 0, uint32_t purge = 0) {
        return U32(call(game::func_1518D1C0, owner, kind, length, purge, 0x44u, 1u, 0u));
    }
    uint32_t class_of(vaddr o) { return read_u8(o + game::listed_object::class_no); }
    // Destroying an object changes its class byte, so this works on an address whose object has
    // ended. It holds as long as the memory has not been given to another emitter.
    bool alive(vaddr e) { return class_of(e) == ae::object_class; }
    // Walks the lists of both groups for the emitter class. The cap of 32 ends the walk even if a
    // broken link forms a loop, so a list fault shows up as a wrong count and not as a hang.
    std::vector<vaddr> emitters() {
        std::vector<vaddr> out;
        for (uint32_t g = 0; g < 2; g++) {
            for (vaddr e = read_u32(game::object_list_head(g, ae::object_class)); e != 0 && out.size() < 32;
                 e = read_u32(e + game::listed_object::next)) {
                out.push_back(e);
            }
        }
        return out;
    }
    void update(vaddr e) { call(game::attached_emitter_update, e); }

    // Set `set` of the configuration table: no state lists, the world
    // setting for owners without joints and the joint setting for others.
    void plant_set(uint32_t set) {
        // Every planted set points at the same configuration block. Sets 2 and 3 therefore hold
        // equal settings, and a switch between them can be noticed only by the set number.
        write_u32(ed::emitter_set_configs + 4 * set, config);
        write_u32(config, rows);
        write_u16(config + 4, 0);
        write_u32(config + 8, 0);
        // With no state lists the rows start with the joint setting, followed by the world
        // setting. When there are lists, their rows come first and push these two back.
        write_u32(rows, setting_joint);
        write_u32(rows + 4, setting_world);
        // Both settings get the same numbers: 8 slots, 0.5 children an update, a limit of 12, life
        // 100, placement 2 and a lift of 10. Shape, spread and slot points stay zero, so children
        // appear exactly at the point unless a test says otherwise.
        for (vaddr s : {setting_world, setting_joint}) {
            for (uint32_t i = 0; i < 0x38; i += 4) write_u32(s + i, 0);
            write_u32(s + 0x00, particle);
            write_u32(s + 0x04, 8);
            write_f32(s + 0x0C, 0.5f);
            write_u32(s + 0x10, 12);
            write_u16(s + 0x14, 100);
            write_u8(s + 0x19, 2);
            write_f32(s + 0x24, 10.0f);
        }
        for (uint32_t i = 0; i < 0x40; i += 4) write_u32(particle + i, 0);
        // The two width bounds. A fresh child starts with the middle, (4 + 8) / 2 = 6, as its
        // width target.
        write_f32(particle + 0x00, 4.0f);
        write_f32(particle + 0x04, 8.0f);
        write_f32(particle + 0x08, 10.0f);
        write_f32(particle + 0x0C, 20.0f);
        // The life a child gets when it is released, separate from the setting's own life of 100
        // while attached.
        write_u16(particle + 0x34, 30);
        // The routine kinds of an attached child (motion, motion2, builder)
        // and of a released one (motion, motion2, end, builder).
        write_bytes(particle + 0x38, {21, 31, 12, 5, 8, 9, 6});
    }
    int32_t attached(vaddr e) { return static_cast<int32_t>(read_u32(e + ae::attached)); }
    // A blank child at 0x80523000 with its tail's width, height, flare and
    // animation-rate bounds.
    vaddr child_with_bounds(float width_a, float width_b, float height_a, float height_b, float flare, float rate_a,
                            float rate_b) {
        // One fixed address, cleared on each call, so a second call wipes the child of the first.
        // The zeroed counts also make the next size step draw new targets straight away.
        const vaddr c = 0x80523000;
        for (uint32_t i = 0; i < 0x170; i += 4) write_u32(c + i, 0);
        write_f32(c + tail::at + tail::width_a, width_a);
        write_f32(c + tail::at + tail::width_b, width_b);
        write_f32(c + tail::at + tail::height_a, height_a);
        write_f32(c + tail::at + tail::height_b, height_b);
        write_f32(c + tail::at + tail::height_flare, flare);
        write_f32(c + tail::at + tail::rate_a, rate_a);
        write_f32(c + tail::at + tail::rate_b, rate_b);
        return c;
    }
};

TEST_F(AttachedEmitters, KindsBuildTheirOwnerBlocks) {
    struct Case {
        int32_t kind, length;
        int16_t timer;
        uint8_t timed;
        int8_t expiry;
        uint8_t set;
    };
    // Length 999 asks for no limit, but kinds decide for themselves: 13 and 16 become untimed,
    // while 14 and 18 stay timed and run the full 999. Kind 13 with length 40 is timed with 40.
    // Kind 17 ignores its length of 5 and takes 300.
    const Case cases[] = {{1, 0, 500, 1, 0, 1},    {2, 0, 3000, 1, 1, 7},     {4, 0, 200, 1, -1, 9},
                          {7, 0, 3000, 0, -1, 4},  {11, 0, 75, 1, 0, 1},      {13, 999, 999, 0, -1, 10},
                          {13, 40, 40, 1, -1, 10}, {14, 999, 999, 1, -1, 11}, {16, 999, 999, 0, -1, 13},
                          {17, 5, 300, 1, -1, 14}, {18, 999, 999, 1, -1, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The purge flag removes the emitter of the case before, which is why the count below is 1
        // in each round.
        const vaddr e = attach(c.kind, c.length, 1);
        ASSERT_NE(e, 0u);
        EXPECT_EQ(emitters().size(), 1u) << "the purge leaves one";
        EXPECT_EQ(read_u32(e + ae::owner), owner);
        EXPECT_EQ(read_u8(e + ae::owner_id), 7u);
        EXPECT_EQ(read_u8(e + 0x1D), 0u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(e + ae::timer)), c.timer);
        EXPECT_EQ(read_u8(e + ae::timed), c.timed);
        EXPECT_EQ(static_cast<int8_t>(read_u8(e + ae::expiry)), c.expiry);
        EXPECT_EQ(read_u8(e + ae::setting_set), c.set);
        EXPECT_EQ(read_u8(e + 0x23), 0u);
        EXPECT_EQ(read_u8(e + ae::last_mode), 8u);
        EXPECT_EQ(read_u8(e + ae::last_placement), 4u);
        EXPECT_EQ(read_f32(e + ae::scale), 1.0f);
        EXPECT_EQ(read_u8(e + game::listed_object::tag), 0x44u);
        EXPECT_EQ(read_u8(e + game::listed_object::group), 1u);
    }
    write_u8(owner + cr::life, 0);
    EXPECT_EQ(read_u8(attach(10, 0, 1) + ae::timed), 0u) << "kinds 10 to 12 on a dead owner never run out";
}

TEST_F(AttachedEmitters, PurgeKindZeroAndTypeOneFifty) {
    // No purge here, so two emitters of the same owner stand side by side for the later purge to
    // remove.
    attach(5);
    attach(6);
    // Another character's emitter that shares no owner word nor id stays.
    const vaddr other_owner = game::character_of_slot(3);
    // The same in-use word as the owner but id 9 and another record, so a purge that compared the
    // first word of the records would wrongly take this one.
    write_u32(other_owner, 2);
    write_u8(other_owner + cr::id, 9);
    const vaddr other = U32(call(game::func_1518D1C0, other_owner, 5, 0, 0u, 0xFFu, 1u, 0u));
    ASSERT_EQ(emitters().size(), 3u);
    EXPECT_EQ(attach(0, 0, 1), 0u);
    EXPECT_EQ(emitters(), std::vector<vaddr>{other}) << "kind 0 purges the owner's and makes none";
    // Gives the purge of the next call something to remove. Without it the list would look right
    // even if type 150 returned before purging.
    attach(5);
    write_u8(owner + cr::type, 150);
    EXPECT_EQ(attach(5, 0, 1), 0u);
    EXPECT_EQ(emitters(), std::vector<vaddr>{other}) << "type 150: the purge runs, nothing is made";
    // Kind 19 lies past the last kind made in these tests and yields 0, as does the null owner in
    // the next call, which goes round `attach` because that helper passes the real owner.
    EXPECT_EQ(attach(19), 0u);
    EXPECT_EQ(U32(call(game::func_1518D1C0, 0u, 5, 0, 1u, 0xFFu, 1u, 0u)), 0u);
    // A refused object: nothing is made.
    write_u8(owner + cr::type, 2);
    // The type is put back to an ordinary one first, so the 0 that follows comes from the refused
    // object and not from type 150.
    neighbours.fake(game::fn::object_create, [](uint8_t*, recomp_context* c) { c->r2 = 0; });
    EXPECT_EQ(attach(5, 0, 1), 0u);
    EXPECT_EQ(emitters(), std::vector<vaddr>{other});
}

TEST_F(AttachedEmitters, TimersExpiriesAndFollowUps) {
    struct Case {
        int32_t kind, length;
        bool runs_out;
    };
    const Case cases[] = {{13, 999, false}, {15, 999, false}, {16, 999, false}, {14, 999, true}, {18, 999, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const vaddr e = attach(c.kind, c.length, 1);
        // Three updates of 333 ticks bring a timer of 999 to exactly 0, which still counts as
        // running. The fourth takes it below 0 and ends the timed kinds, while the untimed ones
        // carry on.
        write_u32(frame_ticks, 333);
        for (int i = 0; i < 3; i++) update(e);
        EXPECT_TRUE(alive(e)) << "999 ticks";
        update(e);
        EXPECT_EQ(alive(e), !c.runs_out);
        if (alive(e)) call(game::attached_emitter_release, e);
    }

    // Kind 1 runs out after more than 500 ticks, attaches kind 3 and lives
    // 128 more ticks.
    write_u32(frame_ticks, 100);
    // Kind 1 starts at 500. Five updates of 100 leave 0 and the sixth makes it negative, which
    // runs the expiry routine. The emitter then continues with 128 ticks and expiry -1, so it
    // cannot follow up twice: 128 - 100 = 28 lives, and the next update ends it.
    const vaddr e = attach(1, 0, 1);
    for (int i = 0; i < 5; i++) update(e);
    EXPECT_EQ(emitters().size(), 1u) << "500 ticks";
    update(e);
    ASSERT_TRUE(alive(e));
    ASSERT_EQ(emitters().size(), 2u);
    // The order within the object list is not assumed: whichever entry is not the old emitter is
    // the new one.
    const vaddr follow = emitters()[0] == e ? emitters()[1] : emitters()[0];
    // The kind is told from the setting set it chose: set 8 is kind 3, set 9 is kind 4.
    EXPECT_EQ(read_u8(follow + ae::setting_set), 8u) << "kind 3";
    EXPECT_EQ(static_cast<int16_t>(read_u16(e + ae::timer)), 128);
    EXPECT_EQ(static_cast<int8_t>(read_u8(e + ae::expiry)), -1);
    update(e);
    EXPECT_TRUE(alive(e));
    update(e);
    EXPECT_FALSE(alive(e)) << "128 more ticks passed";
    EXPECT_TRUE(alive(follow));

    // Kind 2 follows up with kind 4.
    const vaddr k2 = attach(2, 0, 1);
    // Skips the 3000 ticks of kind 2. With the timer at 0 the next update goes below 0 at once.
    write_u16(k2 + ae::timer, 0);
    update(k2);
    bool saw_kind4 = false;
    for (vaddr x : emitters()) saw_kind4 |= read_u8(x + ae::setting_set) == 9;
    EXPECT_TRUE(saw_kind4);
}

TEST_F(AttachedEmitters, MessagesNamingTheOwner) {
    struct Case {
        const char* name;
        uint32_t code;
        vaddr character;
        uint8_t id;
        bool ends;
    };
    // Code 73 ends the emitter if either the address or the id matches, so two rows give one right
    // and the other wrong. The row naming another has both wrong. Code 0 ends it when it names the
    // owner, and code 12 is ignored even then. A character of 0 is a mark in this table for the
    // owner's address.
    const Case cases[] = {
        {"73 by id alone", 73, 0x80001000, 7, true},
        {"73 by address", 73, 0, 0, true},
        {"73 naming another", 73, 0x80001000, 8, false},
        {"0 naming the owner", 0, 0, 7, true},
        {"12 naming the owner", 12, 0, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh emitter for each row; the purge removes one that survived the row before.
        const vaddr e = attach(5, 0, 1);
        write_u32(message, c.character == 0 ? owner : c.character);
        write_u8(message + 4, c.id);
        call(game::attached_emitter_message, e, message, c.code);
        EXPECT_EQ(alive(e), !c.ends);
    }
    const vaddr e = attach(5, 0, 1);
    // The block pointer is null here, so the handler has to check it before reading an address or
    // an id from it.
    call(game::attached_emitter_message, e, 0u, 73u);
    EXPECT_TRUE(alive(e)) << "73 without a block names nobody";
}

TEST_F(AttachedEmitters, ARestartFillsTheFreeSlotsAtOnce) {
    plant_set(2);
    // The owner has no joints yet, so the first update works in world mode. The first update of a
    // new emitter does not count as a restart: it adds the rate of 0.5, and less than 1 makes no
    // child.
    const vaddr e = attach(5);
    update(e);
    EXPECT_EQ(read_u8(e + ae::last_mode), ae::mode_world);
    EXPECT_EQ(attached(e), 0) << "0.5 accumulated";
    EXPECT_EQ(read_f32(e + ae::point + 4), 10.0f) << "world mode: the owner's position raised";
    // Joint matrices: mode 4, a restart with the accumulator at the limit,
    // around the setting's point on joint 0.
    write_u32(owner + cr::joints, joints);
    // Joint 0 only translates, so the setting's point (1, 2, 3) lands at (101, 202, 303). Distinct
    // numbers on each axis would show up swapped coordinates.
    test::write_float_matrix(rdram, joints, test::translation_matrix(100, 200, 300));
    for (uint32_t i = 0; i < 3; i++) write_f32(setting_joint + 0x28 + 4 * i, 1.0f + i);
    update(e);
    EXPECT_EQ(read_u8(e + ae::last_mode), ae::mode_skeleton);
    EXPECT_EQ((std::vector<float>{read_f32(e + ae::point), read_f32(e + ae::point + 4), read_f32(e + ae::point + 8)}),
              (std::vector<float>{101, 202, 303}))
        << "the joint point through joint 0";
    // The restart raises the accumulator to the limit of 12, but only 8 slots are free, so 8
    // children are made. The surplus is not kept as a backlog, as the bound of 1 on the
    // accumulator below shows.
    EXPECT_EQ(attached(e), 8) << "8 free slots, limit 12";
    EXPECT_EQ(children.size(), 8u);
    EXPECT_LE(read_f32(e + ae::accumulator), 1.0f);
    std::set<vaddr> in_slots;
    // A slot takes 24 bytes and starts with its child's address. Eight different nonzero addresses
    // prove that no slot was filled twice and none was skipped.
    for (uint32_t i = 0; i < 8; i++) in_slots.insert(read_u32(e + ae::slots + 24 * i));
    EXPECT_EQ(in_slots.size(), 8u);
    EXPECT_EQ(in_slots.count(0), 0u) << "every slot holds its own child";
    const vaddr child = children[0];
    EXPECT_EQ(read_u32(child + 0x58) & 0x40000000u, 0x40000000u);
    EXPECT_EQ(read_f32(child + tail::at + tail::width_target), 6.0f) << "fresh: the middle of the bounds";
    EXPECT_EQ(read_u32(child + tail::at + tail::templ), particle);
    // The routine kinds come from the particle block: 21 and 31 for motion and 12 for the builder.
    // The end routine is 0 as long as the child is attached, since a kind for it is given at
    // release.
    const test::DeclaredCall made = neighbours.calls_to(game::fn::sprite_effect_create_std)[0];
    EXPECT_EQ(made.words({"motion", "motion2", "end", "builder", "tail", "tag", "group"}),
              (std::vector<uint32_t>{21, 31, 0, 12, tail::size, 0xFF, 0}))
        << "the attached routines; in group 0's list";
    // Setting bit 0 before comparing accepts both results of the random flip: 2 and 3 each become
    // 3.
    EXPECT_EQ(made.u32("flip") | 1, 3u) << "the dark look's flips: 2, and 1 at random";

    // The owner hidden in the view clears the children once.
    write_u8(owner + cr::idle_bits, 1);
    update(e);
    EXPECT_EQ(attached(e), 0);
    EXPECT_EQ(read_u8(e + ae::last_mode) & ae::cleared, ae::cleared);
    for (vaddr c : children) EXPECT_EQ(class_of(c), game::object_data::retired_class);
}

TEST_F(AttachedEmitters, AnInactiveEmitterClearsOnceAndASetSwitchClears) {
    plant_set(2);
    // The second set has to exist before the switch at the end, because the emitter looks its
    // settings up by this number.
    plant_set(3);
    const vaddr e = attach(5);
    update(e);
    // Going from world mode to joints is a change of mode, and that restart fills all 8 slots in
    // one update.
    write_u32(owner + cr::joints, joints);
    update(e);
    ASSERT_EQ(attached(e), 8);
    // A copy, since the list grows again once the emitter is switched back on.
    const std::vector<vaddr> first = children;
    // Switched off: the children go once and nothing more is made; it stays.
    write_u32(e + ae::flags, 0);
    update(e);
    EXPECT_EQ(attached(e), 0);
    // An inactive emitter holds exactly the cleared mark with no mode beside it, unlike one whose
    // owner is hidden.
    EXPECT_EQ(read_u8(e + ae::last_mode), ae::cleared);
    for (vaddr c : first) EXPECT_EQ(class_of(c), game::object_data::retired_class);
    update(e);
    EXPECT_EQ(children.size(), first.size()) << "an inactive emitter spawns nothing";
    EXPECT_TRUE(alive(e));

    // Back on, it restarts; the same set again keeps the children, another
    // set clears them and is stored.
    write_u32(e + ae::flags, 1);
    update(e);
    ASSERT_EQ(attached(e), 8);
    // The address in slot 0 tells keeping from refilling: a clear followed by a refill could
    // restore the count of 8 but would empty this slot first.
    const vaddr kept = read_u32(e + ae::slots);
    call(game::attached_emitter_clear_wrap, e, 2u);
    EXPECT_EQ(attached(e), 8);
    EXPECT_EQ(read_u32(e + ae::slots), kept);
    call(game::attached_emitter_clear_wrap, e, 3u);
    EXPECT_EQ(attached(e), 0);
    EXPECT_EQ(read_u32(e + ae::slots), 0u);
    EXPECT_EQ(class_of(kept), game::object_data::retired_class);
    EXPECT_EQ(read_u8(e + ae::setting_set), 3u);
}

// A new child around the point takes an offset of the setting's spread
// shape: a ball by two angles and a drawn radius, a cylinder by one angle,
// a drawn radius and a drawn height; other shapes keep the slot's offset.
TEST_F(AttachedEmitters, SpreadShapesDrawTheNewChildsOffset) {
    test::plant_game_maths(rdram);
    test::RandomDraws draws(neighbours);
    // A full turn is 256 units, so subtracting 64 turns this cosine into a sine. For a = 20 the
    // unsigned difference wraps and the mask brings it to 212, which is -44 modulo 256.
    const auto s = [&](uint32_t a) { return game::cosine_of_byte_angle(rdram, &ctx, a & 0xFF); };
    plant_set(2);
    // One slot and a rate of 1.5 give exactly one child on the first update, so the draws recorded
    // belong to that child alone.
    write_u32(setting_world + 0x04, 1);
    write_f32(setting_world + 0x0C, 1.5f);
    // The largest radius and the height of the spread. Unit draws of 0.5 turn them into the radius
    // 4 and the height 15 in the table below.
    write_f32(setting_world + 0x1C, 8.0f);
    write_f32(setting_world + 0x20, 30.0f);
    game::write_vec3(rdram, owner + cr::pos[0], {100.0f, 0.0f, -50.0f});
    const uint32_t a = 20, b = 50;
    const struct {
        uint8_t shape;
        std::string order;
        std::array<float, 3> offset;
    } rows[] = {
        {1, "UUUUURU", {4.0f * s(b) * s(a - 64), -4.0f * s(b - 64), 4.0f * s(b) * s(a)}},
        {2, "UUUURRU", {4.0f * s(a), 15.0f, -4.0f * s(a - 64)}},
        {3, "UUUU", {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& r : rows) {
        write_u8(setting_world + 0x18, r.shape);
        const vaddr e = attach(5);
        // The order string has U for a whole-number draw and R for a unit draw. A ball reads
        // UUUUURU: slot, flip, sprite, two angles, radius, life. A cylinder has one angle less and
        // one unit draw more, for its height.
        draws.clear();
        // The slot, the look's flip and sprite, the shape's angles, then the life.
        draws.script_u32(r.shape == 1 ? std::initializer_list<uint32_t>{0, 0, 0, a, b, 0}
                                      : r.shape == 2 ? std::initializer_list<uint32_t>{0, 0, 0, a, 0}
                                                     : std::initializer_list<uint32_t>{0, 0, 0, 0});
        if (r.shape == 1) draws.script_unit({0.5f});
        if (r.shape == 2) draws.script_unit({0.5f, 0.5f});
        children.clear();
        update(e);
        ASSERT_EQ(children.size(), 1u) << int{r.shape};
        EXPECT_EQ(draws.order(), r.order) << int{r.shape};
        const vaddr child = children[0];
        for (uint32_t i = 0; i < 3; i++) {
            // The offset is stored in the slot from byte 8 on, behind the child's address, so it
            // can be applied again as the point moves.
            EXPECT_NEAR(read_f32(e + ae::slots + 8 + 4 * i), r.offset[i], 1e-4f) << int{r.shape} << " " << i;
        }
        EXPECT_NEAR(read_f32(child + 0x34), 100.0f + r.offset[0], 1e-4f);
        EXPECT_NEAR(read_f32(child + 0x38), 10.0f + r.offset[1], 1e-4f) << "the point lifted by the setting";
        EXPECT_NEAR(read_f32(child + 0x3C), -50.0f + r.offset[2], 1e-4f);
        // Together with the order check this shows that the routine used up the script, with no
        // draw missing.
        EXPECT_EQ(draws.unused(), 0u);
        // Attaching does not purge here, so the emitter is destroyed by hand before the next
        // shape.
        call(game::object_destroy, e);
    }
}

// The draw moves the new child along the ring of free slots: with slots 0,
// 1 and 2 free the ring runs 2, 1, 0, so a draw of 1 fills slot 1. A child
// that cannot be made ends that update's spawning.
TEST_F(AttachedEmitters, TheSlotDrawWalksTheRingAndARefusedChildEndsSpawning) {
    test::RandomDraws draws(neighbours);
    plant_set(2);
    write_u32(setting_world + 0x04, 3);
    // 1.5 makes one child and leaves 0.5 over. Three slots are free, so the draw has a real
    // choice.
    write_f32(setting_world + 0x0C, 1.5f);
    const vaddr e = attach(5);
    draws.script_u32({1});
    update(e);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(read_u32(e + ae::slots + 24 * 1), children[0]);
    // Or-ing the two addresses gives 0 only if both slots are empty.
    EXPECT_EQ(read_u32(e + ae::slots) | read_u32(e + ae::slots + 24 * 2), 0u);

    // From here the creator refuses. The accumulator of 1.0 plus the rate of 1.5 makes 2.5, and
    // two slots are free, so two children would be tried if the first failure did not stop the
    // loop.
    neighbours.fake(game::fn::sprite_effect_create_std, 0u);
    neighbours.clear_calls();
    write_f32(e + ae::accumulator, 1.0f);
    update(e);
    EXPECT_EQ(neighbours.count(game::fn::sprite_effect_create_std), 1u) << "2.5 would make two";
    EXPECT_EQ(attached(e), 1);
    // The whole part is dropped even though no child came of it, so refused children are not made
    // up for in later updates.
    EXPECT_EQ(read_f32(e + ae::accumulator), 0.5f);
}

// A scale source sets the size scale from the float it names times game
// data's factor; the children are sized by it.
TEST_F(AttachedEmitters, AScaleSourceSizesTheChildren) {
    plant_set(2);
    write_f32(setting_world + 0x0C, 1.5f);
    const vaddr link = 0x80523000, value = 0x80523100;
    // The source is reached in two steps: the link object holds at 0x18 the address of the float.
    // Here 3.0 times the factor 0.5 gives a scale of 1.5.
    write_u32(link + 0x18, value);
    write_f32(value, 3.0f);
    write_f32(ed::scale_factor, 0.5f);
    const vaddr e = attach(5);
    write_u32(e + ae::scale_link, link);
    update(e);
    EXPECT_EQ(read_f32(e + ae::scale), 1.5f);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(read_f32(children[0] + tail::at + tail::width_a), 6.0f) << "4 x 1.5";
    write_u32(e + ae::scale_link, 0);
    // A new value that would give 2.5 if it were still read, so an unchanged 1.5 proves that the
    // last scale is kept.
    write_f32(value, 5.0f);
    update(e);
    EXPECT_EQ(read_f32(e + ae::scale), 1.5f) << "kept once the source goes";
}

// An emitter whose owner's record was emptied or taken by another id ends;
// clearing, and the free-form destroy, take its children.
TEST_F(AttachedEmitters, AGoneOwnerEndsItAndTheClearAndFreeTakeTheChildren) {
    plant_set(2);
    // The first pair empties the record by its first word; the second leaves it in use but changes
    // the id from 7 to 8, as when the slot is given to another character. The record is repaired
    // at the start of each round, or the second emitter would meet an owner already gone.
    for (const auto& spoil : {std::pair{0u, 0u}, std::pair{cr::id.offset, 8u}}) {
        write_u32(owner, 2);
        write_u8(owner + cr::id, 7);
        const vaddr e = attach(5);
        if (spoil.first == 0) write_u32(owner, 0);
        else write_u8(owner + spoil.first, static_cast<uint8_t>(spoil.second));
        update(e);
        EXPECT_FALSE(alive(e)) << spoil.first;
    }
    write_u32(owner, 2);
    write_u8(owner + cr::id, 7);
    test::write_float_matrix(rdram, joints, test::translation_matrix(0, 0, 0));
    const vaddr e = attach(5);
    update(e);
    write_u32(owner + cr::joints, joints);
    update(e);
    ASSERT_EQ(attached(e), 8) << "the restart fills the slots";
    const std::vector<vaddr> made = children;
    // Set to a nonzero value first, so the check for 0 after the clear can fail.
    write_f32(e + ae::accumulator, 0.75f);
    call(game::attached_emitter_clear, e);
    EXPECT_EQ(attached(e), 0);
    EXPECT_EQ(read_f32(e + ae::accumulator), 0.0f);
    // 2400 bytes are 100 slots of 24. The clear empties the whole array, beyond the 8 slots this
    // setting uses, so no stale address is left for a setting with more slots.
    for (uint32_t i = 0; i < 2400; i += 4) ASSERT_EQ(read_u32(e + ae::slots + i), 0u) << i;
    for (vaddr c : made) EXPECT_EQ(class_of(c), game::object_data::retired_class);

    // Ensures at least one child in the next update whatever the rate adds. The search below then
    // looks through the 8 slots, because a draw decides which of them was filled.
    write_f32(e + ae::accumulator, 1.0f);
    update(e);
    ASSERT_GT(attached(e), 0);
    vaddr kept = 0;
    for (uint32_t i = 0; i < 8 && kept == 0; i++) kept = read_u32(e + ae::slots + 24 * i);
    ASSERT_NE(kept, 0u);
    // Hangs the emitter on the owner's attachment list, so the destroy has a node to unlink. A
    // node left behind would point at freed memory.
    call(game::char_attachment_add, e, owner, 13u);
    ASSERT_NE(read_u32(owner + cr::effect_list), 0u);
    call(game::attached_emitter_destroy_free, e);
    EXPECT_EQ(class_of(kept), game::object_data::retired_class);
    EXPECT_TRUE(emitters().empty());
    EXPECT_EQ(read_u32(owner + cr::effect_list), 0u) << "its attachment node goes with it";
}

// On joints, each attached child follows its slot's joint point.
TEST_F(AttachedEmitters, ChildrenOnJointsFollowTheirSlotsJointPoints) {
    plant_set(2);
    const vaddr points = 0x80524000;
    // Placement 0 uses the table of slot points: 16 bytes for each slot, a vector and then the
    // joint number at 0x0C. Even slots go to joint 0 and odd ones to joint 1, with the slot number
    // as x to tell them apart.
    write_u8(setting_joint + 0x19, 0);
    write_u32(setting_joint + 0x08, points);
    for (uint32_t i = 0; i < 8; i++) {
        game::write_vec3(rdram, points + 16 * i, {static_cast<float>(i), 0.0f, 0.0f});
        write_u16(points + 16 * i + 0x0C, static_cast<uint16_t>(i % 2));
    }
    test::write_float_matrix(rdram, joints, test::translation_matrix(0, 0, 0));
    test::write_float_matrix(rdram, joints + 64, test::translation_matrix(0, 100, 0));
    const vaddr e = attach(5);
    update(e);
    write_u32(owner + cr::joints, joints);
    update(e);
    ASSERT_EQ(attached(e), 8);
    // Moves joint 1 alone between two updates. Children on odd slots must go from 100 to 300 while
    // those on even slots stay, and the old height remains as the place before.
    test::write_float_matrix(rdram, joints + 64, test::translation_matrix(0, 300, 0));
    update(e);
    for (uint32_t i = 0; i < 8; i++) {
        const vaddr child = read_u32(e + ae::slots + 24 * i);
        ASSERT_NE(child, 0u);
        EXPECT_EQ(read_f32(child + 0x34), static_cast<float>(i)) << i;
        EXPECT_EQ(read_f32(child + 0x38), i % 2 == 1 ? 300.0f : 0.0f) << i;
        EXPECT_EQ(read_f32(child + 0x44), i % 2 == 1 ? 100.0f : 0.0f) << "the place before, kept " << i;
    }
}

TEST_F(AttachedEmitters, ReleasedChildrenFlyOffSideways) {
    plant_set(2);
    // A life of 0 runs out at the update after the child is made, which releases it at once.
    write_u16(setting_world + 0x14, 0);
    write_f32(setting_world + 0x0C, 1.5f);
    const vaddr e = attach(5);
    update(e);
    ASSERT_EQ(attached(e), 1);
    const vaddr child = children[0];
    // The release speed is the owner's movement over the last update times 60. Along x that is 5 x
    // 60 = 300, held at 10; along z it is -0.1 x 60 = -6. The vertical part is left at 0.
    write_f32(owner + cr::pos[0], 5.0f);
    write_f32(owner + cr::pos[2], -0.1f);
    // With the rate at 0 the leftover 0.5 stays below 1, so no new child takes the place of the
    // released one and the count can reach 0.
    write_f32(setting_world + 0x0C, 0.0f);
    update(e);
    EXPECT_EQ(attached(e), 0) << "life 0 runs out";
    EXPECT_EQ(read_f32(child + tail::at + tail::velocity), 10.0f) << "clamped";
    EXPECT_EQ(read_f32(child + tail::at + tail::velocity + 4), 0.0f);
    EXPECT_NEAR(read_f32(child + tail::at + tail::velocity + 8), -6.0f, 1e-4);
    EXPECT_EQ(read_u32(child + 0x58) & 1u, 1u) << "its life counts now";
    EXPECT_EQ(read_u16(child + 0x1C), 30u);
    EXPECT_EQ(read_u8(child + 0x70), 5u);
    EXPECT_EQ(read_u8(child + 0x71), 8u);
    EXPECT_EQ(read_u8(child + 0x72), 9u);
    EXPECT_EQ(read_u8(child + 0x73), 6u);
    // The object outlives the release. It has left its slot, so a later clear of the emitter would
    // not retire it.
    EXPECT_EQ(class_of(child), child_class) << "the emitter no longer owns it";
}

TEST_F(AttachedEmitters, ChildMotionAndSize) {
    const vaddr c = 0x80523000;
    for (uint32_t i = 0; i < 0x170; i += 4) write_u32(c + i, 0);
    write_f32(c + tail::at + tail::velocity, 6.0f);
    write_f32(c + tail::at + tail::velocity + 4, 1.0f);
    write_f32(c + tail::at + tail::damping, 0.5f);
    write_f32(c + tail::at + tail::gravity, -60.0f);
    write_f32(c + tail::at + tail::trail, 0.5f);
    write_f32(c + 0x40, 10.0f);  // trail x
    // Damping halves the x speed from 6 to 3. The vertical speed takes gravity only, 1 - 60 / 60 =
    // 0. The trail point first moves along with the child and then closes half of the gap of 10.
    call(game::emitter_child_drift_trail, c);
    EXPECT_EQ(read_f32(c + tail::at + tail::velocity), 3.0f);
    EXPECT_EQ(read_f32(c + tail::at + tail::velocity + 4), 0.0f);
    EXPECT_FLOAT_EQ(read_f32(c + 0x34), 3.0f / 60);
    EXPECT_NEAR(read_f32(c + 0x40), 3.0f / 60 + (10.0f + 3.0f / 60 - 3.0f / 60) * 0.5f, 1e-5);

    write_f32(c + 0x2C, 10.0f);
    write_f32(c + 0x30, 20.0f);
    write_f32(c + tail::at + tail::shrink, 0.25f);
    write_u16(c + 0x1C, 4);
    write_u16(c + tail::at + tail::fade_start, 5);
    write_u16(c + tail::at + tail::alpha_step, 30);
    // Height falls by a quarter, from 20 to 15, and the width is left alone. The life of 4 is
    // below the fade start of 5, so alpha becomes 4 x 30 = 120. The second routine, called below,
    // shrinks the width as well.
    call(game::emitter_child_shrink_height, c);
    EXPECT_EQ(read_f32(c + 0x30), 15.0f);
    EXPECT_EQ(read_f32(c + 0x2C), 10.0f);
    EXPECT_EQ(read_u8(c + 0x5C), 120u);
    call(game::emitter_child_shrink, c);
    EXPECT_EQ(read_f32(c + 0x2C), 7.5f);
}

} // namespace attached_emitter_test

#include "game/emitters/joint_sprite.h"
#include "support/game_maths.h"
#include "game/behaviours/common/vectors.h"
#include "support/length_spy.h"

namespace attached_emitter_test {

namespace ja = game::joint_anchor;

TEST_F(AttachedEmitters, JointSpritesBindByIdTestAndFollowSwaps) {
    constexpr vaddr sprite = 0x80524000, tests = ja::joint_sprite_tests;
    // No character is bound yet, so the first follow has to find one by the id written below.
    // Later calls use the stored address and compare the id again.
    for (uint32_t i = 0; i < 0x190; i += 4) write_u32(sprite + i, 0);
    write_u32(tests, game::fn::joint_sprite_test_state.address);
    write_f32(0x800A73C4, 12.0f);
    write_f32(0x800A73C0, 30.0f);
    write_u8(sprite + ja::id, 7);
    write_u8(sprite + ja::test, 0);
    write_f32(sprite + ja::first, 1.0f);
    struct Case {
        uint8_t state;
        uint32_t result, draw_bit;
        float size;
        uint8_t red;
    };
    write_u32(owner + cr::joints, joints);
    for (uint32_t i = 0; i < 64; i += 4) write_u32(joints + i, 0);
    write_f32(0x800A73C8, 21.0f);
    // State 15 hides the sprite and leaves its size alone. States 16 and 17 take sizes of their
    // own, 12 and 21, and state 3 falls to the general 30. State 16 alone dims red to 128.
    for (const Case& k : {Case{15, 1, 0, 0.0f, 0}, Case{16, 1, 2, 12.0f, 128}, Case{17, 1, 2, 21.0f, 255},
                          Case{3, 1, 2, 30.0f, 255}}) {
        SCOPED_TRACE(int{k.state});
        write_u8(owner + cr::face_a, k.state);
        // The draw bit is set and the size cleared before each call, so both the hiding and the
        // new size are real changes. A result of 1 means the sprite is kept, even when hidden.
        write_u32(sprite + 0x58, 2);
        write_f32(sprite + 0x128, 0.0f);
        EXPECT_EQ(call(game::joint_sprite_follow, sprite), k.result);
        EXPECT_EQ(read_u32(sprite + ja::character), owner) << "bound by its id";
        EXPECT_EQ(read_u32(sprite + 0x58) & 2, k.draw_bit);
        EXPECT_EQ(read_f32(sprite + 0x128), k.size);
        EXPECT_EQ(read_u8(sprite + 0x28), k.red);
    }
    // Both end points go through the anchor's own joint (the third, not the
    // first), each coordinate to its own place; the draw bit is set and bit
    // 0x04 cleared.
    test::write_float_matrix(rdram, joints, test::translation_matrix(7, 7, 7));
    // Joints 0 and 1 hold other translations as decoys. Joint 2 lies 128 bytes in and turns (1, 2,
    // 3) into (101, 202, 303) and (-10, -15, -20) into (90, 185, 280).
    test::write_float_matrix(rdram, joints + 64, test::translation_matrix(9, 9, 9));
    test::write_float_matrix(rdram, joints + 128, test::translation_matrix(100, 200, 300));
    write_u8(sprite + ja::joint, 2);
    for (uint32_t i = 0; i < 3; i++) write_f32(sprite + ja::first + 4 * i, 1.0f + i);
    for (uint32_t i = 0; i < 3; i++) write_f32(sprite + ja::second + 4 * i, -10.0f - 5.0f * i);
    // Bit 0x100 belongs to neither change and has to survive, which gives 0x102. The owner is
    // still in state 3 from the last case, so the test lets the sprite show.
    write_u32(sprite + 0x58, 0x104);
    call(game::joint_sprite_follow, sprite);
    EXPECT_EQ((std::vector<float>{read_f32(sprite + 0x34), read_f32(sprite + 0x38), read_f32(sprite + 0x3C)}),
              (std::vector<float>{101, 202, 303}));
    EXPECT_EQ((std::vector<float>{read_f32(sprite + 0x40), read_f32(sprite + 0x44), read_f32(sprite + 0x48)}),
              (std::vector<float>{90, 185, 280}));
    EXPECT_EQ(read_u32(sprite + 0x58), 0x102u);
    write_u8(sprite + ja::joint, 0);
    // The other two tests: a clear eyelid byte, a set expression byte.
    write_u32(tests + 4, game::fn::joint_sprite_test_flag_clear.address);
    write_u32(tests + 8, game::fn::joint_sprite_test_expression.address);
    const struct {
        uint8_t test;
        game::RecordField<uint8_t> field;
        uint8_t value;
        uint32_t draw_bit;
    } bytes[] = {{1, cr::eyelid_a, 0, 2}, {1, cr::eyelid_a, 4, 0}, {2, cr::expression, 0, 0}, {2, cr::expression, 3, 2}};
    for (const auto& b : bytes) {
        write_u8(sprite + ja::test, b.test);
        // Both bytes are reset before one is set, so a test that reads the wrong byte gives the
        // wrong draw bit.
        write_u8(owner + cr::eyelid_a, 0);
        write_u8(owner + cr::expression, 0);
        write_u8(owner + b.field.offset, b.value);
        write_u32(sprite + 0x58, 2);
        EXPECT_EQ(call(game::joint_sprite_follow, sprite), 1u);
        EXPECT_EQ(read_u32(sprite + 0x58) & 2, b.draw_bit) << int{b.test} << " " << int{b.value};
    }
    write_u8(sprite + ja::test, 0xFF);
    write_u32(owner + cr::joints, 0);
    write_u32(sprite + 0x58, 2);
    EXPECT_EQ(call(game::joint_sprite_follow, sprite), 1u) << "no joints: kept, hidden";
    EXPECT_EQ(read_u32(sprite + 0x58) & 2, 0u);
    write_u32(owner + cr::joints, joints);
    // The stored address still points at this record, but its id is now 8 and the sprite wants 7.
    // The result 0 stops the sprite from following whoever took over the slot.
    write_u8(owner + cr::id, 8);
    EXPECT_EQ(call(game::joint_sprite_follow, sprite), 0u) << "the record now holds another id";
    write_u32(sprite + ja::character, 0);
    write_u8(sprite + ja::id, 99);
    EXPECT_EQ(call(game::joint_sprite_follow, sprite), 0u) << "nobody has its id";
    write_u8(owner + cr::id, 7);
    write_u32(sprite + ja::character, owner);
    write_u8(sprite + ja::id, 7);

    // Message 45 names two characters, with their ids in bytes 8 and 9. A sprite bound to either
    // one moves to the other and takes its id too; without the new id the next follow would give
    // 0. The second call runs the same block the other way.
    const vaddr other = game::character_of_slot(4);
    write_u32(message, other);
    write_u32(message + 4, owner);
    write_u8(message + 8, 3);
    write_u8(message + 9, 7);
    call(game::joint_sprite_message, sprite, message, 45u);
    EXPECT_EQ(read_u32(sprite + ja::character), other);
    EXPECT_EQ(read_u8(sprite + ja::id), 3u);
    write_u32(message, other);
    write_u32(message + 4, owner);
    write_u8(message + 8, 3);
    write_u8(message + 9, 7);
    call(game::joint_sprite_message, sprite, message, 45u);
    EXPECT_EQ(read_u32(sprite + ja::character), owner) << "named first: to the second";
    EXPECT_EQ(read_u8(sprite + ja::id), 7u);
}

TEST_F(AttachedEmitters, AStillChildStandsUprightAndAStreakOfHeightZeroCollapses) {
    constexpr vaddr buffer = 0x80525000;
    test::plant_game_maths(rdram);
    // Hands out one fixed buffer and says it is not fresh, so the builder writes positions and
    // does not copy the sprite's vertices first.
    neighbours.fake(game::fn::frame_scratch_get, [this](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::frame_scratch_get);
        game::write_u32(rd, received.address("result"), buffer);
        game::write_u8(rd, received.address("fresh"), 0);
    });
    const vaddr c = 0x80526000;
    for (uint32_t i = 0; i < 0x170; i += 4) write_u32(c + i, 0);
    // The position equals the trail point, so there is no movement to lean against and the quad
    // stands straight.
    write_f32(c + 0x34, 100.0f);  // position = trail point
    write_f32(c + 0x40, 100.0f);
    write_f32(c + 0x2C, 5.0f);    // width
    write_f32(c + 0x30, 20.0f);   // height
    write_f32(0x800DD1E8, 1.0f);  // view 0: cos 1, sin 0
    write_f32(0x800DD1D8, 0.0f);
    EXPECT_EQ(U32(call(game::emitter_child_quad_lean, c, 0u)), buffer);
    // A vertex is 16 bytes and starts with 16-bit x, y and z. The width counts to either side, so
    // 5 around 100 gives 105 and 95.
    const auto v = [&](uint32_t i, uint32_t axis) { return static_cast<int16_t>(read_u16(buffer + 16 * i + 2 * axis)); };
    EXPECT_EQ(v(0, 0), 105);
    EXPECT_EQ(v(1, 0), 95);
    EXPECT_EQ(v(2, 1), 20) << "upright: the top at the height";
    EXPECT_EQ(v(3, 1), 20);
    write_f32(c + 0x30, 0.0f);
    // The streak looks up its view's camera through this pointer and takes the eye from 0x2F8. It
    // needs the eye to turn the band towards the viewer.
    write_u32(0x800DBFF0, 0x80527000);
    write_f32(0x80527000 + 0x2F8, 100.0f);
    write_f32(0x80527000 + 0x2F8 + 8, -500.0f);
    call(game::emitter_child_quad_streak, c, 0u);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(v(i, 0), 100) << i;

    // A streak rising 10 seen from 500 along z is a band w wide either side
    // along x; the far end at the trail point for height 1. A fresh buffer
    // first takes the sprite's own vertices in both halves.
    neighbours.fake(game::fn::frame_scratch_get, [this](uint8_t* rd, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(game::fn::frame_scratch_get);
        game::write_u32(rd, received.address("slots") + 4 * received.u32("index"), buffer);
        game::write_u32(rd, received.address("result"), buffer);
        game::write_u8(rd, received.address("fresh"), 1);
    });
    // A pattern that differs in each word shows which words came from the sprite. The buffer holds
    // two halves of 64 bytes, and both must receive the copy, though only the first is then given
    // new positions here.
    for (uint32_t i = 0; i < 64; i += 4) write_u32(c + 0xC0 + i, 0xA0B0C000u + i);
    for (uint32_t i = 0; i < 128; i += 4) write_u32(buffer + i, 0);
    write_f32(c + 0x30, 1.0f);
    write_f32(c + 0x44, 10.0f);
    EXPECT_EQ(U32(call(game::emitter_child_quad_streak, c, 0u)), buffer);
    // Vertices 0 and 1 lie at the child and 2 and 3 at the trail point, running round the band.
    // The position words are rewritten, including a 0 in the fourth 16-bit place, while the last 8
    // bytes stay as copied.
    const std::vector<std::array<int16_t, 4>> expected = {{105, 0, 0, 0}, {95, 0, 0, 0}, {95, 10, 0, 0}, {105, 10, 0, 0}};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ((std::array<int16_t, 4>{v(i, 0), v(i, 1), v(i, 2), v(i, 3)}), expected[i]) << i;
        for (uint32_t k = 8; k < 16; k += 4) {
            EXPECT_EQ(read_u32(buffer + 16 * i + k), 0xA0B0C000u + 16 * i + k) << "kept from the sprite " << i;
            EXPECT_EQ(read_u32(buffer + 64 + 16 * i + k), 0xA0B0C000u + 16 * i + k) << "the second half " << i;
        }
    }

    // A slanted streak seen from off every axis: its side is measured by the
    // length routine.
    write_f32(c + 0x40, 130.0f);
    write_f32(c + 0x38, 20.0f);
    write_f32(0x80527000 + 0x2F8 + 4, 70.0f);
    // Calls the real length routine and keeps the vectors it was given. The slanted line and the
    // raised eye make all three components nonzero, which the upright streak above did not.
    test::LengthSpy lengths(neighbours, game::fn::fast_vec3_length, game::fast_vec3_length);
    call(game::emitter_child_quad_streak, c, 0u);
    ASSERT_EQ(lengths.seen().size(), 2u) << "both ends";
    for (const game::Vec3& n : lengths.seen()) EXPECT_TRUE(n.x != 0.0f && n.y != 0.0f && n.z != 0.0f) << n.x << " " << n.y << " " << n.z;
}

// A moving child leans against its sideways motion as the view's camera
// sees it: the root of |m| times the lean factor, clamped, negated for m of
// 0 or more, turned into a byte angle; the quad turns by it.
TEST_F(AttachedEmitters, AMovingChildLeansAgainstItsSidewaysMotionUpToTheLargestLean) {
    constexpr vaddr buffer = 0x80525000, c = 0x80526000;
    test::plant_game_maths(rdram);
    neighbours.fake(game::fn::frame_scratch_get, [this](uint8_t* rd, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(game::fn::frame_scratch_get);
        game::write_u32(rd, received.address("result"), buffer);
        game::write_u8(rd, received.address("fresh"), 0);
    });
    for (uint32_t i = 0; i < 0x170; i += 4) write_u32(c + i, 0);
    // The lean is held at 10 before it is multiplied by 4, so the largest turn is 40 units. For m
    // = -80 the root is about 8.94, times 1.5 about 13.4, which is over the limit.
    write_f32(0x800A7B60, 10.0f);  // the largest lean
    write_f32(0x800A7B64, 4.0f);   // lean to byte angle
    write_f32(0x800BE9A8, 2.0f);   // frame_time_inverse
    // View 1 reads the second float of each table. A builder that ignored its view argument would
    // use the entries of view 0 and miss the expected corners.
    write_f32(0x800DD1E8 + 4, 0.8f);  // view 1: cos, sin of the camera's yaw
    write_f32(0x800DD1D8 + 4, 0.6f);
    write_f32(c + game::emitter_child_tail::at + game::emitter_child_tail::lean, 1.5f);
    const game::Vec3 p{100.0f, 50.0f, 200.0f};
    const float w = 5.0f, h = 20.0f;
    game::write_vec3(rdram, c + 0x34, p);
    write_f32(c + 0x2C, w);
    write_f32(c + 0x30, h);
    struct Case {
        float dx, dz;
        uint32_t angle;
    };
    // m = (dx x 0.8 - 0.6 x dz) x 2: 7.2 leans -sqrt(7.2) x 1.5 (byte angle
    // -16), -7.2 the other way, -80 is clamped to 10 (angle 40).
    const Case cases[] = {{3.0f, -2.0f, 256 - 16}, {-3.0f, 2.0f, 16}, {-50.0f, 0.0f, 40}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dx);
        // The trail point is set off from the position by (dx, dz), so the child has moved the
        // opposite way.
        game::write_vec3(rdram, c + 0x40, {p.x + k.dx, p.y, p.z + k.dz});
        ASSERT_EQ(U32(call(game::emitter_child_quad_lean, c, 1u)), buffer);
        const float ca = game::fn::byte_angle_cosf(rdram, &ctx, k.angle);
        const float sa = game::fn::byte_angle_sinf(rdram, &ctx, k.angle);
        // A sine of 0 would make the expected quad upright, and the check would then pass without
        // any lean.
        ASSERT_NE(sa, 0.0f);
        // The top corners are (-w, h) and (w, h) turned by the angle; k2 and k3 are their sideways
        // parts. These are then laid along the camera's right side, x by 0.8 and z by -0.6.
        // Casting to 16 bits drops the fraction just as the vertices do.
        const float k2 = -(w * ca + h * sa), k3 = w * ca - h * sa;
        const game::Vec3 corners[4] = {{p.x + w * ca * 0.8f, p.y + w * sa, p.z - w * ca * 0.6f},
                                       {p.x - w * ca * 0.8f, p.y - w * sa, p.z + w * ca * 0.6f},
                                       {p.x + k2 * 0.8f, p.y + h * ca - w * sa, p.z - k2 * 0.6f},
                                       {p.x + k3 * 0.8f, p.y + h * ca + w * sa, p.z - k3 * 0.6f}};
        for (uint32_t i = 0; i < 4; i++) {
            const auto v = [&](uint32_t axis) { return static_cast<int16_t>(read_u16(buffer + 16 * i + 2 * axis)); };
            EXPECT_EQ((std::array<int16_t, 3>{v(0), v(1), v(2)}),
                      (std::array<int16_t, 3>{static_cast<int16_t>(corners[i].x), static_cast<int16_t>(corners[i].y),
                                              static_cast<int16_t>(corners[i].z)}))
                << "vertex " << i;
        }
    }
}

} // namespace attached_emitter_test

namespace attached_emitter_test {

TEST_F(AttachedEmitters, TheOwnersAnimationPicksAStateListsSetting) {
    plant_set(2);
    // One state list of animation ids {9, 12} choosing a third setting that
    // keeps the joint setting's placement.
    constexpr vaddr lists = 0x80520500, ids = 0x80520600, setting_anim = 0x80520700;
    write_u16(config + 4, 1);
    write_u32(config + 8, lists);
    // A list is a count followed by the address of its ids, one byte each. The position of the
    // list picks the row, so list 0 leads to row 0, and the two default rows follow after it.
    write_u16(lists, 2);
    write_u32(lists + 4, ids);
    write_u8(ids, 9);
    write_u8(ids + 1, 12);
    write_u32(rows, setting_anim);
    write_u32(rows + 4, setting_joint);
    write_u32(rows + 8, setting_world);
    for (uint32_t i = 0; i < 0x38; i += 4) write_u32(setting_anim + i, read_u32(setting_joint + i));
    write_u32(setting_anim + 0x04, 4);  // four slots
    write_u32(owner + cr::joints, joints);
    const vaddr e = attach(5);
    write_u16(owner + cr::anim_id, 3);
    // The accumulator goes 0.5, 1.0, then 0.5 again after one child. The joints were there from
    // the first update, so there is no change of mode and no filling at once.
    for (int i = 0; i < 3; i++) update(e);
    ASSERT_EQ(attached(e), 1) << "the default joint setting: 0.5 a frame";
    const vaddr first = children.at(0);
    write_u16(owner + cr::anim_id, 12);
    // Stops the new setting from adding children, so the count of 1 speaks for the old child
    // alone. Fewer slots, 4 in place of 8, are no reason to restart.
    write_f32(setting_anim + 0x0C, 0.0f);
    update(e);
    EXPECT_EQ(class_of(first), child_class) << "same mode and placement: the children stay";
    EXPECT_EQ(attached(e), 1);
    // 268 has the low byte 12, so a comparison cut to 8 bits would match the list by mistake. The
    // default joint setting applies again, now with placement 3 in place of 2, and that difference
    // restarts the emitter.
    write_u16(owner + cr::anim_id, 12 + 256);
    write_u8(setting_joint + 0x19, 3);
    write_u32(setting_joint + 0x08, 0x80520800);  // slot points, zero: joint 0's origin
    update(e);
    EXPECT_EQ(class_of(first), game::object_data::retired_class) << "ids above 255 never match; a new placement restarts";
}

// The tinted look keeps the flip bits it finds but bit 0, which a draw
// sets; its colour is the palette's, from set 3 or 4 by a second draw.
TEST_F(AttachedEmitters, TheTintedLookTakesAPaletteColour) {
    test::RandomDraws draws(neighbours);
    neighbours.fake(game::fn::random_palette_color, [this](uint8_t* rd, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(game::fn::random_palette_color);
        game::write_u8(rd, got.address("r"), 0x51);
        game::write_u8(rd, got.address("g"), 0x62);
        game::write_u8(rd, got.address("b"), 0x73);
    });
    const vaddr templ = 0x80528000, out = 0x80528100;
    // An odd first draw sets bit 0, turning 2 into 3, and an even one leaves it clear. The second
    // draw picks the palette: 1 gives set 3 and 2 gives set 4.
    for (const auto& [flip_draw, set_draw, flips, set] : {std::tuple{1u, 1u, 0x03u, 3u}, std::tuple{2u, 2u, 0x02u, 4u}}) {
        write_u8(out, 0x02);
        draws.script_u32({flip_draw, set_draw});
        // The outputs are separate bytes for flips, r, g, b and alpha, then a 16-bit value at
        // offset 6, where it is aligned. The look also writes 22 into the first byte of the
        // template.
        call(game::emitter_child_look_tinted, templ, out, out + 1, out + 2, out + 3, out + 4, out + 6);
        EXPECT_EQ(read_u8(out), flips);
        EXPECT_EQ(read_u8(templ), 22u);
        EXPECT_EQ(neighbours.last(game::fn::random_palette_color).u32("set"), set);
        EXPECT_EQ((std::vector<uint32_t>{read_u8(out + 1), read_u8(out + 2), read_u8(out + 3), read_u8(out + 4)}),
                  (std::vector<uint32_t>{0x51, 0x62, 0x73, 200}))
            << "r, g, b and alpha 200";
        EXPECT_EQ(read_u16(out + 6), 0x0401u);
    }
    EXPECT_EQ(draws.order(), "UUUU");
}

// The plain drift moves the trail point with the child and pulls it no closer.
TEST_F(AttachedEmitters, ThePlainDriftKeepsTheTrailsDistance) {
    const vaddr c = 0x80523000;
    for (uint32_t i = 0; i < 0x170; i += 4) write_u32(c + i, 0);
    write_f32(c + tail::at + tail::velocity, 6.0f);
    write_f32(c + tail::at + tail::velocity + 8, -12.0f);
    write_f32(c + tail::at + tail::damping, 0.5f);
    write_f32(c + tail::at + tail::gravity, -60.0f);
    write_f32(c + tail::at + tail::trail, 0.5f);
    write_f32(c + 0x40, 10.0f);
    // Half a second makes the steps exact. Speeds become (3, -30, -6), the vertical one undamped,
    // and the moves are half of that. The trail point goes from 10 to 11.5, and its pull factor of
    // 0.5 goes unused.
    write_f32(frame_time, 0.5f);
    EXPECT_EQ(call(game::emitter_child_drift, c), 1);
    EXPECT_EQ(read_f32(c + tail::at + tail::velocity + 4), -30.0f);
    EXPECT_EQ((std::vector<float>{read_f32(c + 0x34), read_f32(c + 0x38), read_f32(c + 0x3C)}),
              (std::vector<float>{1.5f, -15.0f, -3.0f}));
    EXPECT_EQ((std::vector<float>{read_f32(c + 0x40), read_f32(c + 0x44), read_f32(c + 0x48)}),
              (std::vector<float>{11.5f, -15.0f, -3.0f}));
}

// The settle step draws a width and a height target once each (bound B
// plus a share of A - B), then eases towards them by its own factors.
TEST_F(AttachedEmitters, TheSettleStepDrawsEachTargetOnce) {
    test::RandomDraws draws(neighbours);
    const vaddr c = child_with_bounds(10.0f, 30.0f, 40.0f, 80.0f, 0.0f, 0.0f, 0.0f);
    // This factor eases the height and the next one the width: the height goes 0, 25, 37.5 towards
    // 50, and the width makes a first step of 25 x 0.25 = 6.25.
    write_f32(0x800A7B74, 0.5f);
    write_f32(0x800A7B78, 0.25f);
    draws.script_unit({0.25f, 0.75f});
    EXPECT_EQ(call(game::emitter_child_settle, c), 1);
    EXPECT_EQ(read_f32(c + tail::at + tail::width_target), 25.0f) << "30 + 0.25 x (10 - 30)";
    EXPECT_EQ(read_f32(c + tail::at + tail::height_target), 50.0f) << "80 + 0.75 x (40 - 80)";
    EXPECT_EQ(read_f32(c + 0x2C), 6.25f);
    EXPECT_EQ(read_f32(c + 0x30), 25.0f);
    // The count doubles as the mark that a target was drawn. It stays above 0, so the second call
    // eases further without drawing.
    EXPECT_EQ(read_u16(c + tail::at + tail::width_count), 1u);
    EXPECT_EQ(read_u16(c + tail::at + tail::height_count), 1u);
    call(game::emitter_child_settle, c);
    EXPECT_EQ(draws.order(), "RR") << "drawn once";
    EXPECT_EQ(read_f32(c + 0x30), 37.5f);
}

// Each flicker target from its own bounds: the height between B and A three
// times in four, else between A and the flare; the width and the rate
// between B and A; each eased by its own factor from where it stands (the
// rate's step truncated toward zero before it is added).
TEST_F(AttachedEmitters, FlickerTargetsComeFromTheirOwnBounds) {
    test::RandomDraws draws(neighbours);
    // The easing factors for height, width and rate, in that order. Three different values show up
    // a factor used for the wrong quantity.
    write_f32(0x800A7B68, 0.5f);
    write_f32(0x800A7B6C, 0.25f);
    write_f32(0x800A7B70, 0.75f);
    const struct {
        uint32_t pick;
        float height;
    } rows[] = {{1, 80.0f + 0.5f * (40.0f - 80.0f)}, {4, 40.0f + 0.5f * (100.0f - 40.0f)}};
    for (const auto& r : rows) {
        const vaddr c = child_with_bounds(10.0f, 30.0f, 40.0f, 80.0f, 100.0f, 2.0f, 12.0f);
        write_u32(c + 0x24, 12);      // rate
        write_f32(c + 0x2C, 3.0f);    // width
        write_f32(c + 0x30, 12.0f);   // height
        draws.clear();
        // The whole-number draws are the height's count, its choice of bounds, the width's count
        // and the rate's count. The unit draws place each target between its bounds: 30 + 0.25 x
        // (10 - 30) = 25 for the width and 12 + 0.5 x (2 - 12) = 7 for the rate.
        draws.script_u32({9, r.pick, 20, 16});
        draws.script_unit({0.5f, 0.25f, 0.5f});
        call(game::emitter_child_flicker, c);
        EXPECT_EQ(draws.order(), "UURURUR");
        EXPECT_EQ(read_f32(c + tail::at + tail::height_target), r.height) << r.pick;
        EXPECT_EQ(read_f32(c + 0x30), 12.0f + (r.height - 12.0f) * 0.5f);
        EXPECT_EQ(read_f32(c + tail::at + tail::width_target), 25.0f);
        EXPECT_EQ(read_f32(c + 0x2C), 8.5f) << "3 + (25 - 3) x 0.25";
        EXPECT_EQ(read_f32(c + tail::at + tail::rate_target), 7.0f);
        // The step is -3.75 and is cut to -3, giving 9; rounding down would give 8.
        EXPECT_EQ(read_u32(c + 0x24), 9u) << "12 + trunc((7 - 12) x 0.75)";
        EXPECT_EQ((std::vector<uint16_t>{read_u16(c + tail::at + tail::height_count), read_u16(c + tail::at + tail::width_count),
                                         read_u16(c + tail::at + tail::rate_count)}),
                  (std::vector<uint16_t>{3, 3, 1}))
            << "9 % 6, 20 % 17, 16 % 15";
    }
}

TEST_F(AttachedEmitters, TheFirstFlickerSetsAllThreeTargets) {
    // The two bounds of each quantity are equal, and the flare equals the height, so the targets
    // are fixed whatever the draws give and no script is needed.
    const vaddr c = child_with_bounds(10.0f, 10.0f, 20.0f, 20.0f, 20.0f, 30.0f, 30.0f);
    call(game::emitter_child_flicker, c);
    EXPECT_EQ(read_f32(c + tail::at + tail::width_target), 10.0f);
    EXPECT_EQ(read_f32(c + tail::at + tail::height_target), 20.0f);
    EXPECT_EQ(read_f32(c + tail::at + tail::rate_target), 30.0f);
    EXPECT_GE(static_cast<int16_t>(read_u16(c + tail::at + tail::width_count)), 0);
}

} // namespace attached_emitter_test
