// Release and message handlers: enable bits, attached sprites and their
// follow records, emitter modes through a recording emitter fake, light
// switches, and the releases on real objects and the real light list.
#include <string>

#include "attach_fixture.h"
#include "game/attach_effects/attach_handlers.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/emitters/attached_emitter.h"

namespace attach_handlers_test {

using game::vaddr;

// Calls the release and message handlers directly and checks their answer, the memory they change
// and the calls they make. Most tests work on bare memory at three fixed addresses that the heap
// never handed out, so each plants the fields its handler reads before sending. Both emitter clear
// routines are fakes here, which makes a mode switch visible as a recorded call instead of a
// change in memory. The release test needs real objects and heap blocks, because it checks that
// they are retired or freed. The last test leaves these fakes out and goes through the kind table
// and the object's destroy handler.
class AttachHandlers : public AttachFixture {
protected:
    static constexpr vaddr object = 0x80530000;
    static constexpr vaddr record = 0x80531000;
    static constexpr vaddr light = 0x80532000;

    void SetUp() override {
        AttachFixture::SetUp();
        neighbours.fake(game::fn::attached_emitter_clear);
        neighbours.fake(game::fn::attached_emitter_clear_wrap);
        neighbours.clear_calls();
    }

    uint32_t send(recomp_func_t* handler, vaddr to, int32_t message) {
        // The third argument is the same arbitrary value for each message; no expected result
        // depends on it.
        return U32(call(handler, to, message, 0x1234u));
    }
    uint32_t enable_word() { return read_u32(object + game::attached_effect::enable); }
};

// Message 0 flips bit 0, 1 sets it and 2 clears it, each answering 1; any other number in the
// table answers 0 and leaves the word alone. The high bits are planted so that a handler writing
// the whole word would fail: clearing 0xFFFFFFFF must give 0xFFFFFFFE, not 0.
TEST_F(AttachHandlers, EnableMessagesChangeBitZeroOnly) {
    struct Case {
        const char* name;
        std::vector<int32_t> messages;
        uint32_t word, expected, result;  // result of the last message
    };
    const Case cases[] = {
        {"toggle on", {0}, 0xF0, 0xF1, 1},
        {"toggle twice", {0, 0}, 0xF1, 0xF1, 1},
        {"set", {1}, 0xF0, 0xF1, 1},
        {"set when set", {1}, 0xF1, 0xF1, 1},
        {"clear", {2}, 0xFFFFFFFF, 0xFFFFFFFE, 1},
        {"light message", {13}, 0xF0, 0xF0, 0},
        {"emitter message", {4}, 0xF1, 0xF1, 0},
        {"negative", {-1}, 0xF1, 0xF1, 0},
    };
    // The two wrap forms must match the plain handler on every case, so all three share one table.
    for (recomp_func_t* handler :
         {game::attach_msg_enable, game::attach_msg_enable_wrap, game::attach_msg_enable_wrap_b}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            write_u32(object + game::attached_effect::enable, c.word);
            uint32_t result = 0;
            // Messages of one case act on the same word in turn: toggling 0xF1 twice goes through
            // 0xF0 and back to 0xF1.
            for (int32_t m : c.messages) result = send(handler, object, m);
            EXPECT_EQ(enable_word(), c.expected);
            EXPECT_EQ(result, c.result);
        }
    }
    // The table includes emitter message 4, so this also shows that the plain enable handlers
    // never pass it on to the emitter routines.
    EXPECT_TRUE(neighbours.calls().empty());
}

// The record's flag byte is zeroed when a message switches the sprite off, and otherwise keeps its
// 0x77. Toggling 0x11 gives 0x10 and a zero flag; toggling 0x10 gives 0x11 and leaves the flag.
TEST_F(AttachHandlers, SpritesLetGoOfTheirFollowRecordWhenSwitchedOff) {
    struct Case {
        const char* name;
        int32_t message;
        uint32_t word;
        bool with_record;
        uint32_t expected_word;
        uint8_t expected_flag;  // the record's byte +0x30, planted as 0x77
        uint32_t result;
    };
    const Case cases[] = {
        {"toggle off", 0, 0x11, true, 0x10, 0, 1},
        {"toggle on", 0, 0x10, true, 0x11, 0x77, 1},
        {"clear", 2, 0x11, true, 0x10, 0, 1},
        {"clear without record", 2, 0x11, false, 0x10, 0x77, 1},
        {"set", 1, 0x10, true, 0x11, 0x77, 1},
        {"other message", 5, 0x11, true, 0x11, 0x77, 0},
    };
    for (recomp_func_t* handler : {game::attach_msg_sprite_enable, game::attach_msg_sprite_enable_wrap}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            write_u32(object + game::attached_effect::enable, c.word);
            // A zero pointer means no record: the enable bit must still clear, and the planted
            // record, no longer pointed at, must stay untouched.
            write_u32(object + game::attached_sprite::follow_record, c.with_record ? record : 0);
            write_u8(record + 0x30, 0x77);
            EXPECT_EQ(send(handler, object, c.message), c.result);
            EXPECT_EQ(enable_word(), c.expected_word);
            EXPECT_EQ(read_u8(record + 0x30), c.expected_flag);
        }
    }
}

// Messages 3, 6 and 9 act as toggles: from mode 2 they ask for 3, 5 and 6, and from the other
// modes tried they ask for 2. Messages 4, 7 and 10 ask for 3, 5 and 6 outright, while 5, 8, 11 and
// 12 ask for 2.
TEST_F(AttachHandlers, EmitterMessagesChooseTheMode) {
    struct Case {
        int32_t message;
        uint8_t current;
        uint32_t mode;  // given to the mode switch
    };
    const Case cases[] = {
        {3, 2, 3}, {3, 3, 2}, {3, 5, 2}, {4, 2, 3}, {4, 5, 3}, {5, 3, 2},  {6, 2, 5}, {6, 5, 2},
        {7, 5, 5}, {7, 2, 5}, {8, 6, 2}, {9, 2, 6}, {9, 6, 2}, {10, 2, 6}, {11, 6, 2}, {12, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        neighbours.clear_calls();
        write_u32(object + game::attached_effect::enable, 0x10);
        write_u8(object + game::attached_emitter::mode, c.current);
        EXPECT_EQ(send(game::func_1514EA1C, object, c.message), 1u);
        ASSERT_EQ(neighbours.count(game::fn::attached_emitter_clear_wrap), 1u);
        const auto call = neighbours.calls_to(game::fn::attached_emitter_clear_wrap)[0];
        EXPECT_EQ(call.address("emitter"), object);
        EXPECT_EQ(call.u32("set"), c.mode);
        EXPECT_EQ(enable_word(), 0x10u);
    }
    neighbours.clear_calls();
    // The enable word still holds 0x10 from the loop's last pass, so message 0 below must make it
    // 0x11.
    write_u8(object + game::attached_emitter::mode, 5);
    EXPECT_EQ(send(game::func_1514EA1C, object, 0), 1u) << "other messages reach the enable bit";
    EXPECT_EQ(enable_word(), 0x11u);
    EXPECT_EQ(send(game::func_1514EA1C, object, 13), 0u);
    EXPECT_EQ(send(game::func_1514EA1C, object, 2), 1u);
    EXPECT_EQ(read_u8(object + game::attached_emitter::mode), 5u) << "the mode stays";
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(AttachHandlers, LightControllersSwitchTheirLight) {
    namespace lr = game::light_record;
    write_u32(object + game::light_controller::light, light);
    write_u32(object + game::attached_effect::enable, 0);
    // 0x40 is neither on nor off as the handler writes them, so reading back exactly 1 shows that
    // the whole byte is stored, not one bit merged in.
    write_u8(light + lr::off, 0x40);
    EXPECT_EQ(send(game::attach_msg_light_switch, object, 14), 1u);
    EXPECT_EQ(read_u8(light + lr::off), 1u);
    EXPECT_EQ(send(game::attach_msg_light_switch, object, 13), 1u);
    EXPECT_EQ(read_u8(light + lr::off), 0u);
    EXPECT_EQ(send(game::attach_msg_light_switch, object, 1), 1u) << "the controller's own enable bit";
    EXPECT_EQ(enable_word(), 1u);
    EXPECT_EQ(read_u8(light + lr::off), 0u);
    EXPECT_EQ(send(game::attach_msg_light_switch, object, 7), 0u);
}

TEST_F(AttachHandlers, AcceptTakesEveryMessage) {
    write_u32(object + game::attached_effect::enable, 0xAB);
    for (int32_t m : {-1, 0, 2, 14, 200}) EXPECT_EQ(send(game::attach_msg_accept, object, m), 1u) << m;
    EXPECT_EQ(enable_word(), 0xABu);
}

TEST_F(AttachHandlers, ReleasesEndTheirObjects) {
    const vaddr plain = make_owner(), emitter = make_owner();
    call(game::attach_release_destroy, plain);
    EXPECT_EQ(class_of(plain), retired);
    // This release goes through the plain clear routine, not the wrap form that the mode messages
    // use.
    call(game::attach_release_emitter, emitter);
    ASSERT_EQ(neighbours.count(game::fn::attached_emitter_clear), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::attached_emitter_clear)[0].address("emitter"), emitter);
    EXPECT_EQ(class_of(emitter), retired);

    // A light record in the real light list.
    namespace lg = game::light_globals;
    const vaddr first = game::heap::alloc(rdram, &ctx, {game::light_record::size, game::heap::Owner::level});
    const vaddr second = game::heap::alloc(rdram, &ctx, {game::light_record::size, game::heap::Owner::level});
    // The list is built by hand as first, second, end. Releasing the tail must leave the head in
    // place and end the list at first.
    write_u32(lg::light_list, first);
    write_u32(first + game::light_record::next, second);
    write_u32(second + game::light_record::next, 0);
    call(game::attach_release_light, second);
    EXPECT_EQ(read_u32(lg::light_list), first);
    EXPECT_EQ(read_u32(first + game::light_record::next), 0u);
    // A new request of the same size gets the freed block back; had the release only unlinked the
    // record, the address would differ.
    EXPECT_EQ(game::heap::alloc(rdram, &ctx, {game::light_record::size, game::heap::Owner::level}), second)
        << "the record went back to the heap";
}

// No fake between the light controllers and the list: a kind message
// switches a character's attached light off, and the controller's attached
// destroy form takes its node out of the list.
class AttachedEffectsRun : public AttachFixture {};

TEST_F(AttachedEffectsRun, AttachedLightControllersAnswerAndLeave) {
    namespace lc = game::light_controller;
    namespace ocd = game::object_class_descriptor;
    write_u32(game::object_class_descriptor_of(lc::object_class) + ocd::destroy, game::fn::light_attached_destroy_retire.address);
    // Kind 25 names message handler 3, so the light switch goes into the fourth 4-byte slot of the
    // handler table. A message to kind 25 then runs from the character's list through the kind
    // entry and this slot to the controller's light.
    write_u32(game::attach_data::attach_message_handlers + 4 * 3, game::fn::attach_msg_light_switch.address);
    kind(25, 3);
    const vaddr light = 0x80532000;
    const vaddr controller =
        U32(call(game::object_create, lc::object_class, 1u, lc::head_size + 4, 1u, 0xFFu, 1u));
    write_u32(controller + lc::light, light);
    // The destroy call below is given only the controller, so the character it is attached to is
    // stored in its block beforehand.
    write_u32(controller + lc::block, char_a);
    const vaddr other = make_owner();
    // A second owner under another kind must survive the destroy; with the controller alone, a
    // routine that dropped the whole list would pass too.
    add(other, char_a, 26);
    ASSERT_NE(add(controller, char_a, 25), 0u);
    EXPECT_EQ(call(game::attach_kind_message, char_a, 25u, 14u, 0u), 1u);
    EXPECT_EQ(read_u8(light + game::light_record::off), 1u);
    call(game::object_destroy, controller);
    EXPECT_EQ(class_of(controller), retired);
    // Reading the owners also checks the back links, so the remaining node must have been relinked
    // in both directions.
    EXPECT_EQ(owners(char_a), (std::vector<vaddr>{other}));
}

} // namespace attach_handlers_test
