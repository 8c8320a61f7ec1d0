// The character effect handler on the real heap, object lists and simple
// objects: its header and payload, its messages, and its end taking the
// held effect along. Effects are plain listed objects of class 82 made by
// a fake at the template-effect creator.
#include "death_effect_fixture.h"
#include "support/attachment_nodes.h"
#include "game/behaviours/block1/room_command_effects.h"
#include "game/modes/object_lists.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/drops.h"
#include "game/effects/template_effects.h"
#include "game/fire_effects/impact_effects.h"
#include "game/scripting/entity_volumes.h"

namespace ce = game::char_effect_handler;

// Creates the character effect handler through handler_effect_pair, then checks its payload, the
// template it sent and the object lists it sits in. CharEffectHandler gives the shared steps:
// start makes a handler with its class 82 effect, remove_owner fills the message block and listed
// searches a list. CharEffectPairUpdate adds recorders for sound, placement and emission, so an
// update can be judged by what it placed and emitted. Each case must create its handler first,
// since messages, updates and the end all work on that object.
class CharEffectHandler : public test::DeathEffectFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr message = 0x80570000;
    void SetUp() override {
        DeathEffectFixture::SetUp();
        start_handler_objects();
        write_u32(game::simple_object_data::kind_destroy + 4 * ce::kind, 0x150C4B08);
        write_u32(game::simple_object_data::kind_free + 4 * ce::kind, 0x150C4B34);
        // The four colour words get the low bytes 0x00, 0x0A, 0x14 and 0x1E, so one template byte
        // tells which was picked: 0x100 + 10 * 2 = 0x114 shows up as 0x14.
        for (uint32_t i = 0; i < 4; i++) write_u32(game::room_command_data::pair_colours + 4 * i, 0x100 + 10 * i);
        // Keeps a copy of the 112 template bytes, then makes a listed class 82 object through the
        // real object_create and returns its address in r2. The copy is taken during the call
        // because source is only an address in the caller's memory. The tag is cut to its low
        // byte.
        neighbours.fake(game::fn::effect_from_template, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::effect_from_template);
            templates.emplace_back(112);
            game::read_bytes(r, received.address("source"), templates.back().data(), 112);
            c->r2 = game::call(r, c, game::object_create, 82u, received.u32("group"), 0xC0u, 1u, received.u32("tag") & 0xFF,
                               1u);
        });
    }
    // The type is written before the call because the payload depends on it. Going through
    // uint32_t, a duration of -1 arrives as 0xFFFFFFFF and keeps its sign. The list head is
    // returned, which is the new handler only while new objects are linked in at the front.
    vaddr start(uint8_t type, int16_t duration, uint32_t tag = 0x21) {
        write_u8(character + 0x04, type);
        call(game::handler_effect_pair, character, static_cast<uint32_t>(duration), tag, 1u);
        return read_u32(game::object_list_head(1, game::simple_object::object_class));
    }
    // Follows the links at +8 from the head until 0. The object's own bytes are not consulted, so
    // an unlinked block counts as gone even if its memory is unchanged.
    bool listed(uint32_t cls, vaddr o) {
        for (vaddr at = read_u32(game::object_list_head(1, cls)); at != 0; at = read_u32(at + 8)) {
            if (at == o) return true;
        }
        return false;
    }
    void remove_owner(vaddr who, uint8_t id) {
        write_u32(message, who);
        write_u8(message + 4, id);
    }
    std::vector<std::vector<uint8_t>> templates;
};

namespace {

TEST_F(CharEffectHandler, TimerFlagsAndAttachmentFromDurationAndType) {
    // A duration of -1 leaves flag bit 0 clear and the timer at 300, while 45 sets the bit and
    // becomes the timer. Type 52 changes only the payload: handler flag 1 and attachment 84 in
    // place of -1.
    const struct {
        const char* what;
        uint8_t type;
        int16_t duration;
        uint8_t flags, handler_flags;
        int16_t timer, attachment;
    } rows[] = {
        {"unlimited", 5, -1, 0, 0, 300, -1},
        {"timed", 5, 45, 1, 0, 45, -1},
        {"type 52 attaches", 52, -1, 0, 1, 300, 84},
    };
    for (const auto& row : rows) {
        const vaddr o = start(row.type, row.duration);
        ASSERT_NE(o, 0u) << row.what;
        EXPECT_EQ(read_u8(o + 0x0D), row.flags) << row.what;
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x0E)), row.timer) << row.what;
        EXPECT_EQ(read_u8(o + 0x11), ce::update_handler) << row.what;
        EXPECT_EQ(read_u8(o + 0x13), ce::kind) << row.what;
        EXPECT_EQ(game::load(rdram, o, ce::attachment), row.attachment) << row.what;
        EXPECT_EQ(game::load(rdram, o, ce::flags), row.handler_flags) << row.what;
        EXPECT_EQ(game::load(rdram, o, ce::owner), character) << row.what;
        EXPECT_EQ(game::load(rdram, o, ce::owner_id), 7) << row.what;
        EXPECT_EQ(game::load(rdram, o, ce::sound), 0u) << row.what;
        const vaddr e = game::load(rdram, o, ce::effect);
        ASSERT_TRUE(listed(82, e)) << row.what;
        EXPECT_EQ(read_u8(e + 0x0C), 0x21) << row.what;
        EXPECT_EQ(read_f32(e + ce::effect_tail + 4), 700.0f) << row.what << ": the tail was copied";
    }
}

TEST_F(CharEffectHandler, TemplateAndTailDrawInTheirOrder) {
    // Whole-number and unit draws are scripted apart and come out in order within their own kind.
    // The first four whole numbers make the tail word; 17 % 6 and 5 % 6 are both 5, so its last
    // two bytes are both 10, or 0x0A.
    draws->script_u32({0x1AB, 0x2CD, 17, 5, 2, 1, 0});
    draws->script_unit({0.0f, 1.0f});
    write_f32(game::room_command_data::pair_spreads, 0.5f);
    write_f32(game::room_command_data::pair_spreads + 4, 1.0f);
    const float vector[3] = {1.5f, -2.5f, 3.25f};
    for (uint32_t i = 0; i < 3; i++) write_f32(game::room_command_data::lit_effect_spin + 4 * i, vector[i]);
    write_f32(game::room_command_data::pair_payload_float, 0.625f);
    const vaddr o = start(5, -1);
    const vaddr e = game::load(rdram, o, ce::effect);
    EXPECT_EQ(read_u32(e + ce::effect_tail), 0xABCD0A0Au) << "bytes 0xAB, 0xCD, then 17 % 6 + 5 and 5 % 6 + 5";
    EXPECT_EQ(read_f32(e + ce::effect_tail + 8), 350.0f);
    EXPECT_EQ(read_f32(e + ce::effect_tail + 12), 875.0f);
    const std::vector<uint8_t>& t = templates.at(0);
    EXPECT_EQ(t[0x1D], 0x14) << "the third colour word's low byte";
    EXPECT_EQ((uint32_t{t[0x58]} << 24 | uint32_t{t[0x59]} << 16 | uint32_t{t[0x5A]} << 8 | t[0x5B]), 0xC040u);
    EXPECT_EQ(t[0x0A] << 8 | t[0x0B], 300);
    EXPECT_EQ(t[0x65], 0) << "unwritten bytes stay 0";
    EXPECT_EQ(t[0x66], 255);
    // Every word: the fixed look, the game-data vector in the position, the
    // second vector and the velocity, and the game-data float at the end.
    using game::float_bits;
    std::vector<uint32_t> want = {0x00200005, 0, 0x2203012C, 0, 0, 0x000000FF, 0x000000FF, 0xFF140001, 0x00FF0001,
                                  float_bits(1.0f), float_bits(700.0f), float_bits(700.0f)};
    for (uint32_t v = 0; v < 3; v++) {
        for (const float c : vector) want.push_back(float_bits(c));
    }
    want.insert(want.end(), {0, 0xC040, 0, 0x060826FF, 0xFF00FF00, 0, float_bits(0.625f)});
    ASSERT_EQ(want.size(), 28u);
    for (uint32_t i = 0; i < 28; i++) {
        // Joins the bytes highest first, since the console's words are big-endian and the copy is
        // in memory order. Bytes 0x08 to 0x0B, 22 03 01 2C, become 0x2203012C, whose low half is
        // the 300 checked above.
        const uint32_t w = uint32_t{t[4 * i]} << 24 | uint32_t{t[4 * i + 1]} << 16 | uint32_t{t[4 * i + 2]} << 8 | t[4 * i + 3];
        EXPECT_EQ(w, want[i]) << "template +0x" << std::hex << 4 * i;
    }
}

TEST_F(CharEffectHandler, Messages85And86OnlyToggleTheirBit) {
    // Type 52 starts with flag bit 0 set, which shows that the messages leave it alone: 86 turns 1
    // into 3, and 85 turns 3 back into 1.
    const vaddr o = start(52, -1);
    capture(game::fn::effect_message_default, 0, 0);
    call(game::char_effect_handler_message, o, message, 86u);
    EXPECT_EQ(game::load(rdram, o, ce::flags), 3);
    call(game::char_effect_handler_message, o, message, 85u);
    EXPECT_EQ(game::load(rdram, o, ce::flags), 1);
    EXPECT_EQ(calls(game::fn::effect_message_default), 0u) << "never passed on";
    call(game::char_effect_handler_message, o, message, 0x100u);  // code byte 0
    EXPECT_EQ(calls(game::fn::effect_message_default), 1u);
}

TEST_F(CharEffectHandler, OwnerRemovalEndsHandlerAndEffect) {
    const vaddr o = start(5, -1);
    const vaddr e = game::load(rdram, o, ce::effect);
    // Both messages carry id 9 while the handler recorded owner id 7, so the character's address
    // is all that differs between them and decides the outcome.
    remove_owner(0x80390000, 9);
    call(game::char_effect_handler_message, o, message, 0u);
    EXPECT_TRUE(listed(game::simple_object::object_class, o)) << "another character";
    remove_owner(character, 9);
    call(game::char_effect_handler_message, o, message, 0u);
    EXPECT_FALSE(listed(game::simple_object::object_class, o));
    EXPECT_FALSE(listed(82, e)) << "the held effect goes with it";
}

// The handler holds its effect by address, yet that effect can end first and its block be reused.
// The stranger built here has the right class byte 82 but tag 0x05 in place of 0x21, so a check on
// address and class alone would destroy it.
TEST_F(CharEffectHandler, EffectEndedFirstIsNotDestroyedAgain) {
    const vaddr o = start(5, -1);
    const vaddr e = game::load(rdram, o, ce::effect);
    call(game::object_destroy, e);
    // The block now names another object of the class under another tag.
    write_u8(e, 82);
    write_u8(e + 0x0C, 0x05);
    // Links the block in at the front: back link 0, then the old head as next, and the head last.
    // With the head written first, the block would become its own successor and listed could loop
    // without end.
    write_u32(e + 4, 0);
    write_u32(e + 8, read_u32(game::object_list_head(1, 82)));
    write_u32(game::object_list_head(1, 82), e);
    call(game::object_free, o);
    EXPECT_FALSE(listed(game::simple_object::object_class, o));
    EXPECT_TRUE(listed(82, e)) << "the stranger is left alone";
}

} // namespace

namespace rd = game::room_command_data;

// The update over recording placement and emission services: the joint
// point lands at (1, 2, 3) whatever it was asked.
class CharEffectPairUpdate : public CharEffectHandler {
protected:
    void SetUp() override {
        CharEffectHandler::SetUp();
        // The recorders return 0, which the attachment search and the entity test use for not
        // found. The voice returns 0x55, a handle that can be recognised later. Cases that need a
        // hit put their own fake over these.
        for (game::vaddr a : {game::fn::sound_play_character_voice.address, game::fn::char_find_attachment.address, game::fn::entity_test_for_player.address,
                              game::fn::flash_burst_spawn_b.address, game::fn::dir_from_angles.address,
                              game::fn::drop_effect_create.address, game::fn::char_attachment_world_positions.address}) {
            capture_at(a, 0, 0, a == game::fn::sound_play_character_voice.address ? 0x55u : 0u);
        }
        neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::joint_point_to_world);
            joint_calls.push_back({game::read_f32(r, received.address("offset")),
                                   game::read_f32(r, received.address("offset") + 4), received.address("matrix")});
            game::write_f32(r, received.address("out"), 1.0f);
            game::write_f32(r, received.address("out") + 4, 2.0f);
            game::write_f32(r, received.address("out") + 8, 3.0f);
        });
        write_f32(rd::pair_floats, 0.25f);  // the joint step
        // Entries are 12 bytes apart with x values 10, 20 and 30, so the x passed on tells which
        // entry was used and how it was scaled. The matrix address tells the joint, 20 to 22.
        for (uint32_t n = 0; n < 3; n++) vec(rd::pair_joint_offsets + 12 * n, 10.0f * (n + 1), 1.0f, 0.0f);
        for (uint32_t n = 0; n < 3; n++) write_u8(rd::pair_joints + n, static_cast<uint8_t>(20 + n));
        write_u32(rd::current_room, 5);
    }
    // A handler for a type-`type` character; its effect listed.
    game::vaddr handler(uint8_t type = 5) {
        const game::vaddr o = start(type, -1);
        effect = game::load(rdram, o, ce::effect);
        // Cleared so that a later 3 or 0xFF must come from the update, while a remaining 0 shows
        // that the update stopped before writing this byte.
        write_u8(effect + 0x74, 0);
        return o;
    }
    // Flash and puff rates per unit of frame time, no random part.
    void rates(float flashes, float puffs) {
        // With both ranges 0 and a frame time of 1, an update adds exactly these numbers to the
        // running counts whatever is drawn: rates(2.5f, 1.0f) adds 2.5 flashes and 1.0 puffs.
        write_f32(rd::pair_floats + 0x04, flashes);
        write_f32(rd::pair_floats + 0x08, 0.0f);
        write_f32(rd::pair_floats + 0x0C, puffs);
        write_f32(rd::pair_floats + 0x10, 0.0f);
        write_f32(rd::frame_time, 1.0f);
    }
    struct JointCall {
        float x, y;
        game::vaddr matrix;
    };
    std::vector<JointCall> joint_calls;
    game::vaddr effect = 0;
};

TEST_F(CharEffectPairUpdate, OwnerGoneEndsTheHandlerWithoutPlacing) {
    const game::vaddr o = handler();
    // The handler recorded id 7 at creation, so a new id byte means a different owner at the same
    // address. The update then sets the timer to -1 and leaves the effect's position and the voice
    // alone.
    write_u8(character + 0x3B, 9);
    call(game::char_effect_pair_update, o);
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x0E)), -1);
    EXPECT_EQ(read_f32(effect + 0x40), 0.0f);
    EXPECT_EQ(calls(game::fn::sound_play_character_voice), 0u);
}

TEST_F(CharEffectPairUpdate, HeldDownHidesTheEffect) {
    const game::vaddr o = handler();
    call(game::char_effect_handler_message, o, message, 86u);
    call(game::char_effect_pair_update, o);
    EXPECT_EQ(read_u8(effect + 0x74), 3);
    call(game::char_effect_handler_message, o, message, 85u);
    rates(0.0f, 0.0f);
    call(game::char_effect_pair_update, o);
    EXPECT_EQ(read_u8(effect + 0x74), 0xFF) << "shown again at the next normal frame";
}

TEST_F(CharEffectPairUpdate, MissingAttachmentStopsAfterTheVoice) {
    const game::vaddr o = handler(52);
    // Rates of 5 would give flashes and puffs in the very first update, so counts of 0 show that
    // the missing attachment stopped the emission, not a low count.
    rates(5.0f, 5.0f);
    call(game::char_effect_pair_update, o);
    call(game::char_effect_pair_update, o);
    EXPECT_EQ(calls(game::fn::sound_play_character_voice), 1u) << "started once, its handle kept";
    EXPECT_EQ(captured(game::fn::sound_play_character_voice)[0].call->words({"id", "volume", "near", "far"}),
              (std::vector<uint32_t>{150, 14000, 400, 17000}));
    EXPECT_EQ(game::load(rdram, o, ce::sound), 0x55u);
    EXPECT_EQ(captured(game::fn::char_find_attachment)[0].u32("set"), 84u);
    EXPECT_EQ(read_u8(effect + 0x74), 0);
    EXPECT_EQ(calls(game::fn::flash_burst_spawn_b) + calls(game::fn::drop_effect_create), 0u);
}

// On an attachment the point steps along four offsets as the character's
// level (+0x2DC x +0x2D8 while +0x2EC is set) rises, scaled by the share
// past the step; an attachment that cannot give its point puts the effect
// 800 above the character.
TEST_F(CharEffectPairUpdate, OnAnAttachmentThePointStepsWithTheCharactersLevel) {
    const game::vaddr o = handler(52);
    rates(0.0f, 0.0f);
    const game::vaddr node = 0x80560000;
    neighbours.fake(game::fn::char_find_attachment, game::reg_of(node));
    for (uint32_t n = 0; n < 4; n++) {
        vec(rd::pair_attachment_offsets + 12 * n, 10.0f * (n + 1), -2.0f, 4.0f);
        write_u8(rd::pair_attachment_joints + n, static_cast<uint8_t>(30 + n));
    }
    struct Placed {
        std::array<float, 3> offset;
        uint32_t joint;
        game::vaddr attachment;
    };
    std::vector<Placed> placed;
    bool found = true;
    neighbours.fake(game::fn::char_attachment_world_positions, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall got = neighbours.last(game::fn::char_attachment_world_positions);
        // Both arguments lead to arrays of addresses, so one more read is needed to reach the
        // floats. With a count of 1, only the first entry is used.
        const game::vaddr offset = game::read_u32(r, got.address("offsets"));
        const game::vaddr out = game::read_u32(r, got.address("outputs"));
        placed.push_back({{game::read_f32(r, offset), game::read_f32(r, offset + 4), game::read_f32(r, offset + 8)},
                          got.u32("joint"), got.address("attachment")});
        EXPECT_EQ(got.words({"character", "count"}), (std::vector<uint32_t>{character, 1}));
        if (found) vec(out, 5.0f, 6.0f, 7.0f);
        c->r2 = found ? 1 : 0;
    });
    vec(character + 0x14, 100.0f, 50.0f, -20.0f);
    // Row one: 0.5 x 1.25 = 0.625 passes two steps of 0.25, so entry 2 (joint 32) is scaled by
    // (0.625 - 0.5) x 4 = 0.5, giving (15, -1, 2). Row two: a level of 1.0 would be entry 4, so it
    // is held at the last, 3, with (1 - 0.75) x 4 = 1. Row three: with +0x2EC clear the level
    // counts as 0, giving entry 0 and scale 0 whatever the two factors are.
    const struct {
        uint32_t on;
        float a, b;
        uint32_t joint;
        float scale;
    } rows[] = {{1, 0.5f, 1.25f, 32, 0.5f}, {1, 2.0f, 0.5f, 33, 1.0f}, {0, 2.0f, 0.5f, 30, 0.0f}};
    for (const auto& r : rows) {
        write_u32(character + 0x2EC, r.on);
        write_f32(character + 0x2D8, r.a);
        write_f32(character + 0x2DC, r.b);
        placed.clear();
        call(game::char_effect_pair_update, o);
        ASSERT_EQ(placed.size(), 1u) << r.a * r.b;
        const float x = 10.0f * static_cast<float>(r.joint - 30 + 1);
        EXPECT_EQ(placed[0].offset, (std::array<float, 3>{x * r.scale, -2.0f * r.scale, 4.0f * r.scale})) << r.a * r.b;
        EXPECT_EQ(placed[0].joint, r.joint);
        EXPECT_EQ(placed[0].attachment, node);
        EXPECT_EQ(read_f32(effect + 0x40), 5.0f);
    }
    // The fake holds this variable by reference, so from here on it returns 0 and leaves the
    // output floats unwritten.
    found = false;
    call(game::char_effect_pair_update, o);
    EXPECT_EQ((std::vector<float>{read_f32(effect + 0x40), read_f32(effect + 0x44), read_f32(effect + 0x48)}),
              (std::vector<float>{100.0f, 850.0f, -20.0f}));
}

TEST_F(CharEffectPairUpdate, FullTimerUsesTheLastJointAndEmitsWholeUnits) {
    const game::vaddr o = handler();
    // 40 of 40 is a ratio of 1, which at a step of 0.25 would give entry 4. There are only three
    // joints, so n is held at 2 and the matrix is that of joint 22.
    write_u32(character + 0x2E4, 40);
    write_u32(character + 0x2E8, 40);
    // A flash count of 2.5 gives two flashes and keeps 0.5. A puff needs a count above 1: the
    // first update's 1.0 is carried over, the second brings it to 2.0, and one puff leaves 1.0
    // again.
    rates(2.5f, 1.0f);
    call(game::char_effect_pair_update, o);
    ASSERT_EQ(joint_calls.size(), 1u);
    EXPECT_EQ(joint_calls[0].x, 30.0f * 1.5f) << "n = 2, f = (1 - 2 x 0.25) x 3";
    EXPECT_EQ(joint_calls[0].matrix, read_u32(character + 0x1D4) + 64 * 22);
    EXPECT_EQ(read_f32(effect + 0x44), 2.0f);
    EXPECT_EQ(read_u8(effect + 0x74), 0xFF);
    EXPECT_EQ(calls(game::fn::flash_burst_spawn_b), 2u);
    EXPECT_FLOAT_EQ(game::load(rdram, o, ce::work_a), 0.5f);
    EXPECT_EQ(calls(game::fn::drop_effect_create), 0u) << "exactly 1.0 makes no puff";
    call(game::char_effect_pair_update, o);
    EXPECT_EQ(calls(game::fn::drop_effect_create), 1u);
    const auto& puff = captured(game::fn::drop_effect_create)[0];
    EXPECT_EQ(puff.u32("kind"), 12u);
    EXPECT_GE(puff.u32("alpha"), 200u) << "200 + U % 56";
    EXPECT_EQ(puff.words({"lit", "wobble", "bounce"}), (std::vector<uint32_t>{0, 1, 1}));
}

// The puffs drift against the carrier's motion: the displacement of its
// kind-22 tracker, found by the real lookup (character, word out) and read
// through the address it leaves, scaled by the pull at +0x14.
TEST_F(CharEffectPairUpdate, PuffsDriftAgainstTheCarriersMotion) {
    const game::vaddr o = handler();
    // The displacement times the pull 0.5 is taken off a direction faked as zero, giving x = -5
    // and z = 10. The 7 in y would show as -3.5 if height were pulled too.
    test::plant_drift(rdram, character, 0x80573000, 0x80573100, {10.0f, 7.0f, -20.0f});
    write_f32(rd::pair_floats + 0x14, 0.5f);
    neighbours.fake(game::fn::dir_from_angles, [this](uint8_t* r, recomp_context* c) {
        for (uint32_t k = 0; k < 3; k++)
            game::write_f32(r, neighbours.last(game::fn::dir_from_angles).address("out") + 4 * k, 0.0f);
    });
    capture(game::fn::drop_effect_create, 1, 12);
    rates(0.0f, 1.5f);
    call(game::char_effect_pair_update, o);
    ASSERT_EQ(calls(game::fn::drop_effect_create), 1u);
    const auto& velocity = captured(game::fn::drop_effect_create)[0];
    EXPECT_EQ(velocity.real(0), -5.0f);
    EXPECT_EQ(velocity.real(4), 0.0f) << "the pull is across the floor only";
    EXPECT_EQ(velocity.real(8), 10.0f);
}

TEST_F(CharEffectPairUpdate, RoomTwoWithoutTheEntityStopsOnlyTheFlashes) {
    const game::vaddr o = handler();
    write_u32(rd::current_room, 2);
    // A puff count of 3.0 gives two puffs, not three: 3 and 2 are above 1, but the remaining 1.0
    // is not. The same rate would also give flashes, so their absence comes from the entity test.
    rates(3.0f, 3.0f);
    call(game::char_effect_pair_update, o);
    EXPECT_EQ(captured(game::fn::entity_test_for_player).at(0).u32("id"), 0x4065u);
    EXPECT_EQ(calls(game::fn::flash_burst_spawn_b), 0u);
    EXPECT_EQ(calls(game::fn::drop_effect_create), 2u);
}

namespace {

// Both rates are (base + a draw times a range) times the frame time, and
// each puff takes its direction, speed and look from eight draws in a fixed
// order: distinct bases, ranges and a frame time other than 1 show a wrong
// grouping or a word in the wrong place.
TEST_F(CharEffectPairUpdate, RatesAndPuffWordsFromTheirDraws) {
    const game::vaddr o = handler();
    write_f32(rd::pair_floats + 0x04, 1.5f);   // flashes: 1.5 + 0.25 x 2 = 2, x 0.75
    write_f32(rd::pair_floats + 0x08, 2.0f);
    write_f32(rd::pair_floats + 0x0C, 1.0f);   // puffs: 1 + 0.5 x 2 = 2, x 0.75
    write_f32(rd::pair_floats + 0x10, 2.0f);
    // Each count becomes 2 x 0.75 = 1.5, so one flash and one puff come out and 0.5 stays behind.
    // If the frame time scaled only the random part, the flashes would reach 1.5 + 0.5 x 0.75 =
    // 1.875 and leave 0.875.
    write_f32(rd::frame_time, 0.75f);
    write_f32(rd::pair_floats + 0x14, 0.5f);   // the pull
    write_f32(rd::pair_floats + 0x18, 40.0f);  // speed range and base
    write_f32(rd::pair_floats + 0x1C, 8.0f);
    write_f32(rd::pair_floats + 0x20, 0.2f);   // template float range and base
    write_f32(rd::pair_floats + 0x24, 3.0f);
    write_f32(rd::pair_floats + 0x28, 0.4f);   // the flag's threshold
    // The drift comes from this vector here: times the pull 0.5 it is 1 in x and -2 in z, which
    // turns the faked direction (6, -3, 10) into (5, -3, 12). The 9 must not reach y.
    vec(rd::lit_effect_spin, 2.0f, 9.0f, -4.0f);
    std::vector<uint32_t> aimed;
    float length = 0.0f;
    neighbours.fake(game::fn::dir_from_angles, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(game::fn::dir_from_angles);
        aimed = got.words({"yaw", "pitch"});
        length = got.f32("length");
        vec(got.address("out"), 6.0f, -3.0f, 10.0f);
    });
    capture(game::fn::drop_effect_create, 1, 12);
    // Creating the handler drew numbers too, so the record is emptied here and order() starts with
    // the update's first draw.
    draws->clear();
    draws->script_unit({0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 0.3f});
    draws->script_u32({0x1C3, 30, 100, 300});  // yaw 0xC3, pitch 30 % 25 - 64, life 60 + 18, alpha 200 + 20
    call(game::char_effect_pair_update, o);
    // The first two draws are the flash and puff rates. The other eight belong to the puff: yaw,
    // pitch, speed, acceleration, life, alpha, size and the flag test, where 0.3 lies under the
    // threshold 0.4.
    EXPECT_EQ(draws->order(), "RRUURRUURR");
    EXPECT_EQ(calls(game::fn::flash_burst_spawn_b), 1u);
    EXPECT_FLOAT_EQ(game::load(rdram, o, ce::work_a), 0.5f);
    ASSERT_EQ(calls(game::fn::drop_effect_create), 1u);
    EXPECT_FLOAT_EQ(game::load(rdram, o, ce::work_b), 0.5f);
    EXPECT_EQ(aimed, (std::vector<uint32_t>{0xC3, static_cast<uint8_t>(-59)}));
    EXPECT_EQ(length, 0.75f * 40.0f + 8.0f);
    const auto& puff = captured(game::fn::drop_effect_create)[0];
    EXPECT_EQ((std::vector<float>{puff.real(0), puff.real(4), puff.real(8)}), (std::vector<float>{5.0f, -3.0f, 12.0f}))
        << "the drift taken off across the floor";
    EXPECT_EQ(puff.f32("acceleration"), 0.5f * 0.2f + 3.0f);
    EXPECT_EQ(puff.words({"kind", "lifetime", "alpha", "callback"}), (std::vector<uint32_t>{12, 78, 220, 1}));
    EXPECT_EQ(puff.f32("size"), 0.25f * 160.0f + 121.0f);
    EXPECT_EQ((std::vector<float>{puff.f32("splat_scale"), puff.f32("splash_scale")}), (std::vector<float>{1.0f, 1.0f}));
}

} // namespace
