// Member groups and their members on the real heap and object lists: the
// list links through creation and every destroy path, the teardown's order,
// the group's per-frame watch of its owner and its messages; the fading
// objects of class 60; the player-action handler objects; and the character
// effects now making their group for real.
#include <vector>

#include "behaviours/object_family_fixture.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/image_passes.h"
#include "game/emitters/char_effect_stream.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/attach_effects/attach_list.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/debris_effects/ground_trails.h"
#include "game/modes/object_messages.h"

namespace bound_groups_test {

using game::vaddr;
namespace jf = game::joint_follower;
namespace bg = game::bound_group;
namespace bd = game::bound_group_data;
namespace pe = game::player_effect;
namespace so = game::scroll_overlay;
namespace ocd = game::object_class_descriptor;

// Scratch memory for the creation helpers below. Each call of group or member overwrites it, so a
// test must not expect an earlier descriptor to survive.
constexpr vaddr descriptor = 0x80520000, position = 0x80520100;
// Stands for a character's array of joint matrices, 64 bytes each. Storing this address at +0x1D4
// of a character is what gives it a pose.
constexpr vaddr joints = 0x80530000;

// Sets up groups, their members and the two characters that can own them, with the real handlers
// in place. Tests create objects through group and member, then act on them through destroy, free,
// update or a message, and inspect the links with chain and chain_back.
class BoundGroupFixture : public HandlerObjects {
protected:
    void SetUp() override {
        HandlerObjects::SetUp();
        // Destroying and freeing go through the handlers of an object's class, so the real
        // routines have to be bound for both classes. Without them a destroyed member would not be
        // unlinked from its group.
        bind(bg::object_class, ocd::update, game::fn::bound_group_update.address);
        bind(bg::object_class, ocd::message, game::fn::bound_group_message.address);
        bind(bg::object_class, ocd::destroy, game::fn::group_destroy_retire.address);
        bind(bg::object_class, ocd::free, game::fn::bound_group_destroy_free.address);
        bind(jf::object_class, ocd::update, game::fn::joint_follower_update.address);
        bind(jf::object_class, ocd::destroy, game::fn::bound_member_destroy_retire.address);
        bind(jf::object_class, ocd::free, game::fn::group_member_destroy_free.address);
        for (vaddr c : {char_a, char_b}) {
            write_u32(c, 1);
            write_u8(c + 0x04, 3);
            // Both characters start without a pose. A test that needs a visible owner stores
            // joints here, and one that needs a hidden owner sets the byte at +0x74.
            write_u32(c + 0x1D4, 0);
            write_u8(c + 0x74, 0);
        }
        // The replacement gives a predictable position: a matrix whose first float is 20 puts the
        // follower at (20, 20, 20).
        neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::joint_point_to_world);
            // The point is the matrix's first float on every axis.
            for (uint32_t i = 0; i < 3; i++)
                game::write_f32(rd, received.address("out") + 4 * i, game::read_f32(rd, received.address("matrix")));
        });
    }

    // A group on char_a (id 7) with the given flags and handler indices.
    vaddr group(uint8_t flags = 0, int8_t update = -1, int8_t shown = -1, int8_t hidden = -1, int8_t expire = -1,
                uint8_t kind = 0, int16_t timer = 0) {
        // The whole descriptor is cleared first, so fields a test does not name cannot carry over
        // from the group made before.
        for (uint32_t i = 0; i < 16; i += 4) write_u32(descriptor + i, 0);
        write_u32(descriptor, char_a);
        write_u8(descriptor + 4, 7);
        write_u16(descriptor + 6, static_cast<uint16_t>(timer));
        write_u8(descriptor + 8, flags);
        write_u8(descriptor + 9, static_cast<uint8_t>(update));
        // Handler indices are signed bytes. The default -1 is stored as 0xFF and means that there
        // is no handler for that event.
        write_u8(descriptor + 10, static_cast<uint8_t>(shown));
        write_u8(descriptor + 11, static_cast<uint8_t>(hidden));
        write_u8(descriptor + 12, static_cast<uint8_t>(expire));
        write_u8(descriptor + 13, kind);
        return U32(call(game::bound_group_create, descriptor, 8u, 0x21u, 0u));
    }
    // A member of g (no group when g is 0) holding `attached`.
    vaddr member(vaddr g, vaddr attached = 0, int8_t end = -1, float x = 1.0f) {
        // Group and member share this scratch block, and a member's descriptor is the longer one,
        // so all of it is cleared before the fields are set.
        for (uint32_t i = 0; i < jf::block_size; i += 4) write_u32(descriptor + i, 0);
        write_u32(descriptor, char_a);
        write_u8(descriptor + 4, 7);
        write_u8(descriptor + 0x19, 0xFF);
        write_u8(descriptor + 0x1A, static_cast<uint8_t>(end));
        write_u32(descriptor + 0x1C, attached);
        write_u32(descriptor + 0x20, g);
        write_f32(position, x);
        write_f32(position + 4, 2.0f);
        write_f32(position + 8, 3.0f);
        return U32(call(game::bound_member_create, descriptor, position, 0u, 0x21u, 0u));
    }
    // Follows the next links from the group's first member. The limit of ten keeps a list that was
    // wrongly closed into a ring from hanging the test; it would then show up as a wrong result.
    std::vector<vaddr> chain(vaddr g) {
        std::vector<vaddr> out;
        for (vaddr m = game::load(rdram, g, bg::first); m != 0 && out.size() < 10; m = game::load(rdram, m, jf::next)) {
            out.push_back(m);
        }
        return out;
    }
    // Walks the same list from its last member through the previous links. Unlinking has to repair
    // both directions, and a forward walk alone would miss a stale back link.
    std::vector<vaddr> chain_back(vaddr g) {
        std::vector<vaddr> out;
        for (vaddr m = game::load(rdram, g, bg::last); m != 0 && out.size() < 10;
             m = game::load(rdram, m, jf::previous)) {
            out.push_back(m);
        }
        return out;
    }
    vaddr simple() { return spawn(300, -1, -1, -1, 0, 0); }
    // Runs the group's update through its game address, as one frame would.
    void update(vaddr object) { call_address(game::fn::bound_group_update.address, object); }
    // Holds the class number that the broadcast replacement read from the list it was given.
    uint32_t listed_class = 0;
};

class BoundGroups : public BoundGroupFixture {};

// New members go in at the head, so creating m1, m2 and m3 gives the order m3, m2, m1. Removing
// them in the order middle, head, last covers each way the group's first and last fields can be
// affected.
TEST_F(BoundGroups, MembersLinkAtTheHeadAndAMiddleOneLeavesTheListWhole) {
    const vaddr g = group();
    ASSERT_NE(g, 0u);
    EXPECT_EQ(class_of(g), bg::object_class);
    EXPECT_EQ(game::load(rdram, g, bg::owner), char_a);
    const vaddr held = simple();
    const vaddr m1 = member(g), m2 = member(g, held), m3 = member(g);
    ASSERT_TRUE(m1 && m2 && m3);
    EXPECT_EQ(class_of(m1), jf::object_class);
    EXPECT_EQ(game::read_vec3(rdram, m1 + jf::last_position).x, 1.0f);
    EXPECT_EQ(chain(g), (std::vector<vaddr>{m3, m2, m1}));
    EXPECT_EQ(game::load(rdram, g, bg::members), 3);

    // The middle member leaves by the destroy path; its two neighbours must now point at each
    // other.
    destroy(m2);
    EXPECT_EQ(game::load(rdram, g, bg::members), 2);
    EXPECT_EQ(chain(g), (std::vector<vaddr>{m3, m1}));
    EXPECT_EQ(chain_back(g), (std::vector<vaddr>{m1, m3}));
    // A destroyed object changes to the retired class while its memory can still be read, which is
    // how these tests tell a destroyed object from a live one.
    EXPECT_EQ(class_of(m2), retired);
    EXPECT_EQ(class_of(held), retired) << "a member ending on its own takes its object with it";

    // The ends of the list, then the last one.
    destroy(m3);
    EXPECT_EQ(chain(g), (std::vector<vaddr>{m1}));
    EXPECT_EQ(game::load(rdram, g, bg::last), m1);
    // The last member leaves through the free path instead, which must unlink in the same way and
    // bring the count and both ends back to zero.
    free(m1);
    EXPECT_EQ(game::load(rdram, g, bg::members), 0);
    EXPECT_EQ(game::load(rdram, g, bg::first), 0u);
    EXPECT_EQ(game::load(rdram, g, bg::last), 0u);
    // A member without a group links nowhere.
    const vaddr loose = member(0);
    ASSERT_NE(loose, 0u);
    // With no group to update, the unlink step must not follow the zero group address.
    destroy(loose);
    EXPECT_EQ(class_of(loose), retired);
}

// The order here is the kind's teardown first, then the members from the head of the list. Unlike
// a member destroyed on its own, a member ended by its group leaves its held object alive.
TEST_F(BoundGroups, TeardownRunsTheKindThenEachMembersHandlerInOrderAndKeepsTheirObjects) {
    std::vector<std::pair<vaddr, vaddr>> ends;
    const vaddr kind_teardown = routine_at(bd::teardown, 3);
    // Records the member and the address handed over as second argument, which should be the
    // member's last known position.
    routine_at(bd::member_end, 0, [&](uint8_t*, recomp_context* c) { ends.push_back({U32(c->r4), U32(c->r5)}); });
    const vaddr g = group(0, -1, -1, -1, -1, 3);
    const vaddr a = simple(), b = simple();
    const vaddr m1 = member(g, a, 0), m2 = member(g, b, 0), m3 = member(g, 0, -1);
    // Creating the objects also made calls. They are dropped so that the first recorded call is
    // the first one the teardown makes.
    neighbours.clear_calls();
    destroy(g);
    ASSERT_EQ(neighbours.calls().front().vram, kind_teardown);
    EXPECT_EQ(neighbours.calls().front().args[0], g);
    ASSERT_EQ(ends.size(), 2u) << "the third member names no handler";
    // The list runs m3, m2, m1. m3 has index -1 and is passed over, so the handler sees m2 and
    // then m1.
    EXPECT_EQ(ends[0], std::make_pair(m2, m2 + jf::last_position));
    EXPECT_EQ(ends[1], std::make_pair(m1, m1 + jf::last_position));
    for (vaddr m : {m1, m2, m3}) {
        EXPECT_EQ(class_of(m), retired);
        // The link to the held object is zero in each member afterwards, so the retired member no
        // longer refers to an object that lives on.
        EXPECT_EQ(game::load(rdram, m, jf::sprite), 0u);
    }
    EXPECT_NE(class_of(a), retired);
    EXPECT_NE(class_of(b), retired);
    const auto removes = neighbours.calls_to(game::fn::char_attachment_remove);
    // The group also takes itself off its owner's attachment list, once, naming both itself and
    // the character.
    ASSERT_EQ(removes.size(), 1u);
    EXPECT_EQ(removes[0].u32("owner"), g);
    EXPECT_EQ(removes[0].address("character"), char_a);
    EXPECT_EQ(class_of(g), retired);
    EXPECT_EQ(game::load(rdram, g, bg::members), 0);
}

// Each handler adds its name to one list, so the comparisons check both which handlers ran and in
// what order within a frame.
TEST_F(BoundGroups, TheUpdateWatchesItsOwnerItsPoseAndItsTimer) {
    std::vector<std::string> seen;
    auto note = [&](const char* what) { return [&seen, what](uint8_t*, recomp_context*) { seen.push_back(what); }; };
    // The tables lie back to back in game data: these entries overlap no other used here.
    routine_at(bd::shown, 0, note("shown"));
    routine_at(bd::hidden, 0, note("hidden"));
    routine_at(bd::expire, 0, note("expire"));
    // The answer in r2 decides whether the group goes on: 1 keeps it and 0 ends it.
    routine_at(bd::update, 0, [&](uint8_t*, recomp_context* c) {
        seen.push_back("update");
        c->r2 = 1;
    });
    // Hidden at creation: the first shown frame runs the shown handler only.
    const vaddr g = group(bg::expires, 0, 0, 0, 0, 0, 3);
    // The owner has no pose yet. Because the group already counts as hidden, no hidden handler
    // runs, just the update.
    update(g);
    EXPECT_EQ(seen, (std::vector<std::string>{"update"}));
    write_u32(char_a + 0x1D4, joints);
    update(g);
    // The value 0x0F at +0x74 makes the owner hidden although its pose address is still set.
    write_u8(char_a + 0x74, 0x0F);
    update(g);
    // A change of visibility is reported before that frame's update: the second frame gives shown
    // then update, the third hidden then update.
    EXPECT_EQ(seen, (std::vector<std::string>{"update", "shown", "update", "hidden", "update"}));
    // Timer 3, one tick a frame: the fourth frame expires it.
    seen.clear();
    update(g);
    // The three frames so far took the timer from 3 to 0. On this one the expire handler runs in
    // place of the update, and the group is destroyed.
    EXPECT_EQ(seen, (std::vector<std::string>{"expire"}));
    EXPECT_EQ(class_of(g), retired);

    // An untimed group ignores its timer; -1 shown and hidden indices call
    // nothing; an update answering 0 ends it.
    seen.clear();
    routine_at(bd::update, 1, [&](uint8_t*, recomp_context* c) { c->r2 = 0; });
    // Expire index 0 would add "expire" to the list if the negative timer counted. Without the
    // expires flag it must not, and the group ends through its update's answer instead.
    const vaddr u = group(0, 1, -1, -1, 0, 0, -5);
    write_u32(char_a + 0x1D4, joints);
    write_u8(char_a + 0x74, 0);
    update(u);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(class_of(u), retired);

    // A reused slot (another id) ends the group before anything runs.
    const vaddr r = group(0, 0);
    // The group remembers id 7 from its creation. The character's address is unchanged, so the
    // differing id byte is the one sign that the slot now holds someone else.
    write_u8(char_a + 0x3B, 8);
    update(r);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(class_of(r), retired);
}

// The kind's message handler records each code it gets, including one that changes nothing and one
// that destroys the group.
TEST_F(BoundGroups, MessagesEndOrHandOverTheGroupAndAlwaysReachItsKind) {
    std::vector<uint32_t> codes;
    routine_at(bd::message, 2, [&](uint8_t*, recomp_context* c) { codes.push_back(U32(c->r6)); });
    const vaddr g = group(0, -1, -1, -1, -1, 2);
    // Code 45 naming neither character changes nothing.
    write_u32(message_data, 0x80501000);
    write_u32(message_data + 4, 0x80502000);
    call(game::bound_group_message, g, message_data, 45u);
    EXPECT_EQ(game::load(rdram, g, bg::owner), char_a);
    // Code 45 carries the new owner at +0, the old one at +4 and the new id at +8. The group's
    // owner now matches the old one, so it moves to 0x80501000 with id 4.
    write_u32(message_data + 4, char_a);
    write_u8(message_data + 8, 4);
    call(game::bound_group_message, g, message_data, 45u);
    EXPECT_EQ(game::load(rdram, g, bg::owner), 0x80501000u);
    EXPECT_EQ(game::load(rdram, g, bg::owner_id), 4u);
    // Code 0 naming the id byte alone ends it.
    write_u32(message_data, 0);
    write_u8(message_data + 4, 4);
    // The address word is zero and does not match the owner; the id 4 taken over above is enough
    // to end the group.
    call(game::bound_group_message, g, message_data, 0u);
    EXPECT_EQ(class_of(g), retired);
    EXPECT_EQ(codes, (std::vector<uint32_t>{45, 45, 0}));
}

TEST_F(BoundGroups, MembersFollowTheirJointUntilTimeOrTheirRoutineEndsThem) {
    std::vector<vaddr> ended;
    routine_at(bd::member_end, 1, [&](uint8_t*, recomp_context* c) { ended.push_back(U32(c->r4)); });
    // The routine gets the address of a position as second argument and answers 1 while its first
    // coordinate is below 50. A position of 20 keeps the follower and 60 ends it.
    routine_at(bd::member_frame, 0, [&](uint8_t* rd, recomp_context* c) { c->r2 = game::read_f32(rd, U32(c->r5)) < 50.0f; });
    write_u32(char_a + 0x1D4, joints);
    // Joint 2's matrix lies two 64-byte entries into the array, and its first float becomes each
    // coordinate of the follower.
    write_f32(joints + 64 * 2, 20.0f);
    const vaddr g = group();
    const vaddr held = simple();
    const vaddr m = member(g, held, 1);
    game::store(rdram, m, jf::joint, uint8_t{2});
    game::store(rdram, m, jf::flags, jf::timed);
    // The time is tested before it is reduced: two updates take it from 2 to 1 to 0, and the third
    // finds 0 and ends the member.
    game::store(rdram, m, jf::follow_time, int16_t{2});
    game::store(rdram, m, jf::frame_routine, int8_t{0});
    call(game::joint_follower_update, m);
    // The new position is stored in the follower itself, so it is still there for the end handler.
    EXPECT_EQ(game::read_vec3(rdram, m + jf::last_position).y, 20.0f);
    call(game::joint_follower_update, m);
    EXPECT_EQ(game::load(rdram, m, jf::follow_time), 0);
    EXPECT_TRUE(ended.empty());
    call(game::joint_follower_update, m);
    EXPECT_EQ(ended, (std::vector<vaddr>{m}));
    EXPECT_EQ(class_of(m), retired);
    EXPECT_NE(class_of(held), retired) << "the timed end keeps the held object";

    // The per-frame routine's 0 ends the follower; an owner losing its pose too.
    const vaddr n = member(g, 0, -1);
    game::store(rdram, n, jf::joint, uint8_t{2});
    game::store(rdram, n, jf::frame_routine, int8_t{0});
    write_f32(joints + 64 * 2, 60.0f);
    call(game::joint_follower_update, n);
    EXPECT_EQ(class_of(n), retired);
    const vaddr p = member(g, 0, -1);
    // The owner keeps its pose address but is hidden by this byte, and that alone ends the
    // follower on its next update.
    write_u8(char_a + 0x74, 0x1F);
    call(game::joint_follower_update, p);
    EXPECT_EQ(class_of(p), retired);
}

TEST_F(BoundGroups, OwnerWatchersEndOnTheirCodesAndFollowSwaps) {
    // One message sent to one watcher: the handler, the offset of its owner field, the code,
    // whether the message names that owner, and whether the watcher should end.
    struct Case {
        recomp_func_t* handler;
        uint32_t owner_at;
        uint8_t code;
        bool names;
        bool ends;
    };
    // All three handlers end on code 0 from their owner. Code 24 ends just the first of them, and
    // a message naming somebody else ends none.
    const Case cases[] = {
        {game::owner_watch_message, 0x28, 0, true, true},    {game::owner_watch_message, 0x28, 24, true, true},
        {game::owner_watch_message, 0x28, 24, false, false}, {game::owner_watch_message_b, 0x10, 0, true, true},
        {game::owner_watch_message_b, 0x10, 24, true, false}, {game::owner_watch_message, 0x28, 7, true, false},
        {game::owner_message_at28, 0x28, 0, true, true},     {game::owner_message_at28, 0x28, 0, false, false},
        {game::owner_message_at28, 0x28, 24, true, false},
    };
    for (const Case& c : cases) {
        // Owners at +0x10 are listed objects such as groups.
        const vaddr o = c.owner_at == 0x10 ? group() : spawn(300, -1, -1, -1, 0, 0, 24);
        write_u32(o + c.owner_at, char_a);
        // The owner is stored as an address followed by its id byte, and the message below uses
        // the same layout at its start.
        write_u8(o + c.owner_at + 4, 7);
        write_u32(message_data, c.names ? char_a : char_b);
        write_u8(message_data + 4, c.names ? 7 : 9);
        call(c.handler, o, message_data, uint32_t{c.code});
        EXPECT_EQ(class_of(o) == retired, c.ends) << "code " << int{c.code} << " at +" << c.owner_at;
    }
    // In a swap message the bytes at +8 and +9 are the ids of the new and the old owner. A watcher
    // of char_b with id 9 must end up on char_a with id 7, with both fields changed together.
    for (recomp_func_t* handler : {game::owner_watch_message, game::owner_message_at28}) {
        const vaddr o = spawn(300, -1, -1, -1, 0, 0, 24);
        write_u32(o + 0x28, char_b);
        write_u8(o + 0x2C, 9);
        write_u32(message_data, char_a);
        write_u32(message_data + 4, char_b);
        write_u8(message_data + 8, 7);
        write_u8(message_data + 9, 9);
        call(handler, o, message_data, 45u);
        EXPECT_EQ(read_u32(o + 0x28), char_a);
        EXPECT_EQ(read_u8(o + 0x2C), 7u);
    }
}

TEST_F(BoundGroups, DestroyingAllMembersAndTheSmallForwarders) {
    const vaddr g = group();
    const vaddr held = simple();
    member(g, held);
    member(g);
    member(g);
    // This ends the members one at a time, unlike the group's own teardown, so the held object is
    // destroyed along with its member.
    call(game::group_destroy_members, g);
    EXPECT_EQ(game::load(rdram, g, bg::members), 0);
    EXPECT_EQ(game::load(rdram, g, bg::first), 0u);
    EXPECT_EQ(class_of(held), retired) << "members ending one by one take their objects";
    // The class-list broadcast names the one class game data holds.
    neighbours.fake(game::fn::object_broadcast_classes, [this](uint8_t*, recomp_context* c) {
        // The class list is read while the call is running, because the memory it was passed in
        // need not keep its contents once the caller returns.
        listed_class = read_u32(neighbours.last(game::fn::object_broadcast_classes).address("classes"));
    });
    write_u32(bd::broadcast_class, 62);
    call(game::broadcast_class_list_b, message_data, 42u);
    const auto sent = neighbours.calls_to(game::fn::object_broadcast_classes);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(listed_class, 62u);
    EXPECT_EQ(sent[0].u32("count"), 1u);
    EXPECT_EQ(sent[0].address("data"), message_data);
    EXPECT_EQ(sent[0].u32("message"), 42u);
    // The ground trail's destroy pair unlinks its controller first.
    neighbours.fake_all(game::fn::ground_trail_unlink_follower, game::fn::lit_object_destroy_retire,
                        game::fn::lit_object_destroy_free);
    // The order check below lists every recorded call, so earlier ones have to go.
    neighbours.clear_calls();
    // The address needs no real object behind it, since the routines that would use it are
    // replaced.
    call(game::ground_trail_destroy_retire, 0x80600000u);
    call(game::ground_trail_destroy_free, 0x80600000u);
    std::vector<uint32_t> order;
    for (const auto& c : neighbours.calls()) order.push_back(c.vram);
    EXPECT_EQ(order, (std::vector<uint32_t>{game::fn::ground_trail_unlink_follower.address, game::fn::lit_object_destroy_retire.address, game::fn::ground_trail_unlink_follower.address, game::fn::lit_object_destroy_free.address}));
}

class FadingObjects : public BoundGroupFixture {};

// The level moves by speed x ticks for each update. While it rises the alpha is (296 - level) x 4,
// while it falls 2 x level, both capped at 128, and the object ends once the level leaves 0..300.
TEST_F(FadingObjects, RiseHoldFallAndTheScriptFadeOut) {
    write_u32(game::behaviours_at::frame_ticks, 2);
    const vaddr o = U32(call(game::scroll_overlay_create, 5u));
    ASSERT_NE(o, 0u);
    for (int i = 0; i < 119; i++) call_address(game::fn::glow_fade_update.address, o);
    // With speed 1 and two ticks a frame, 119 updates give 238. The scroll value goes up by one an
    // update, whatever the ticks, and so reaches 119.
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + so::level)), 238);
    EXPECT_EQ(read_u16(o + so::alpha), 128u) << "(296 - 238) x 4 = 232, capped";
    EXPECT_EQ(read_u16(o + so::scroll), 119u);
    write_u16(o + so::level, 268);
    call_address(game::fn::glow_fade_update.address, o);
    // The update takes 268 to 270 before the alpha is worked out: (296 - 270) x 4 = 104.
    EXPECT_EQ(read_u16(o + so::alpha), 104u);
    // Another id is left alone; its own id turns it back.
    const vaddr other = U32(call(game::scroll_overlay_create, 6u));
    call(game::glow_fade_out_by_id, 5u);
    // The speed is a signed byte, and falling is twice as fast as rising: one update with two
    // ticks takes 270 to 266.
    EXPECT_EQ(static_cast<int8_t>(read_u8(o + so::speed)), -2);
    EXPECT_EQ(read_u8(other + so::speed), 1u);
    call_address(game::fn::glow_fade_update.address, o);
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + so::level)), 266);
    // The rising rule would give (296 - 266) x 4 = 120 here, so 128 shows that the falling rule is
    // in use.
    EXPECT_EQ(read_u16(o + so::alpha), 128u) << "falling back, 2 x level capped";
    // From level 2 the next step is 2 - 4 = -2, just outside the range.
    write_u16(o + so::level, 2);
    call_address(game::fn::glow_fade_update.address, o);
    EXPECT_EQ(class_of(o), retired) << "below 0";
    // The other object still rises, so its next level is 302 and it ends at the upper limit.
    write_u16(other + so::level, 300);
    call_address(game::fn::glow_fade_update.address, other);
    EXPECT_EQ(class_of(other), retired) << "above 300";
}

class PlayerEffects : public BoundGroupFixture {};

// Creates handler objects for a visible and a hidden character, then runs the animation watch on
// the first one, which compares the character's current animation with the selector recorded at
// creation.
TEST_F(PlayerEffects, ThePosedCharacterRunsTheKindsStartCallback) {
    std::vector<std::array<uint32_t, 3>> starts;
    routine_at(bd::start_callbacks, 6, [&](uint8_t*, recomp_context* c) {
        starts.push_back({U32(c->r4), U32(c->r5), U32(c->r6)});
    });
    write_u32(char_a + 0x1D4, joints);
    call(game::player_effect_spawn, char_a, 6u, 80u, 0x21u, 0u);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0][0], char_a);
    EXPECT_EQ(starts[0][1], 130u);
    // New objects go in at the head of their class list, so the object just made is read from
    // there, here and again after the second spawn.
    const vaddr o = read_u32(game::object_list_head(0, game::simple_object::object_class));
    ASSERT_NE(o, 0u);
    EXPECT_EQ(read_u8(o + 0x13), pe::object_kind);
    EXPECT_EQ(read_u8(o + 0x11), pe::update_handler);
    EXPECT_EQ(timer(o), 80);
    EXPECT_EQ(game::load(rdram, o, pe::owner), char_a);
    EXPECT_EQ(game::load(rdram, o, pe::owner_id), 7u);
    EXPECT_EQ(game::load(rdram, o, pe::selector), 130);
    // The flag records whether the character was posed when the object was made, which is also the
    // condition for running the start callback.
    EXPECT_EQ(game::load(rdram, o, pe::flags), 1u);
    // Hidden: no callback, flag clear; another kind records -1.
    write_u8(char_a + 0x74, 0x0F);
    call(game::player_effect_spawn, char_a, 2u, 80u, 0x21u, 0u);
    EXPECT_EQ(starts.size(), 1u);
    const vaddr q = read_u32(game::object_list_head(0, game::simple_object::object_class));
    EXPECT_EQ(game::load(rdram, q, pe::selector), -1);
    EXPECT_EQ(game::load(rdram, q, pe::flags), 0u);
    // The animation watch ends an object whose animation changed.
    write_u16(char_a + 0x84, 130);
    // The halfword at +0x84 equals the recorded selector 130, so the timer keeps its 80.
    call(game::anim_watch_update, o);
    EXPECT_EQ(timer(o), 80);
    write_u16(char_a + 0x84, 131);
    call(game::anim_watch_update, o);
    // The watch does not destroy the object itself; it sets the timer to -1.
    EXPECT_EQ(timer(o), -1);
}

class BoundGroupsForCharacterEffects : public BoundGroupFixture {};

// Attaching an effect has to produce a real group, listed under its class and bound to the
// character by address and id.
TEST_F(BoundGroupsForCharacterEffects, AttachMakesItsGroupOnTheCharacter) {
    namespace tb = game::char_effect_tables;
    neighbours.fake(game::fn::effect_asset_get);
    neighbours.fake(game::fn::sound_play_at_position);
    const vaddr c = 0x800CC2D0 + 812;
    // The record is cleared first because the attach call uses a character outside the two that
    // the fixture prepares.
    for (uint32_t i = 0; i < 812; i += 4) write_u32(c + i, 0);
    write_u32(c, 1);
    write_u8(c + 0x04, 73);
    write_u8(c + 0x3B, 9);
    write_u32(tb::descriptor_tables + 4, 0x80540000);
    const vaddr e = U32(call(game::char_effect_attach, c, 0u, 0xFFFFu, 2u, 0xFFu, 0xFFu, 1u, 12u, 0x30u, 1u));
    ASSERT_NE(e, 0u);
    EXPECT_EQ(class_of(e), bg::object_class);
    // The last argument of the attach call, 1, selects the list the group must be found in, and
    // the 0x30 before it becomes the object's tag.
    EXPECT_TRUE(listed(bg::object_class, e, 1));
    EXPECT_EQ(game::load(rdram, e, bg::owner), c);
    EXPECT_EQ(game::load(rdram, e, bg::owner_id), 9u);
    EXPECT_EQ(game::load(rdram, e, bg::members), 0);
    EXPECT_EQ(read_u8(e + game::listed_object::tag.offset), 0x30u);
}

} // namespace bound_groups_test
