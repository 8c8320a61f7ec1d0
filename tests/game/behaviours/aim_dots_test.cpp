// Aim dots, joint beams and the character-bound puff and arc emitters on the
// real heap, object lists, effect creator and joint maths, with the aim, the
// world ray, the visibility, tint, sound and light services recording fakes:
// the dots' template and choice per hit, the tint, the messages and the
// teardown; the beam following its joint and hiding, its sprite leaving
// first; the emitters' rates, looks and countdown; and the script commands
// reaching the aim dot for real.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "game/behaviours/block4/aim_dots.h"
#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/block4/joint_beams.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/attacks.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "game/scripting/object_commands.h"
#include "game/scripting/script_vm.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/joint_matrices.h"
#include "support/random_draws.h"
#include "game/attach_effects/attach_list.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/angles.h"
#include "game/characters/character_services.h"
#include "game/characters/visibility.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/lights/light_controllers.h"

namespace aim_dots_test {

using game::float_bits;
using game::vaddr;
namespace fn = game::fn;
namespace ad = game::aim_dot;
namespace jb = game::joint_beam;
namespace ce = game::char_emitters;
namespace so = game::simple_object;
namespace sd = game::simple_object_data;
namespace et = game::effect_template;
namespace ocd = game::object_class_descriptor;
// Two records of the same table, 812 bytes apart at indexes 4 and 5. Having a second character
// lets the tests show that a hit, a message or a swap reaches the one it names and leaves the
// other alone.
constexpr vaddr character = 0x800CC2D0 + 812 * 4, other = 0x800CC2D0 + 812 * 5, joints = 0x806A0000;
constexpr vaddr message_data = 0x80690100, light_record = 0x80690200;
// A destroyed object is recognised by its class number changing to this value, so the tests keep
// the address and read the class after the teardown.
constexpr uint32_t retired = game::object_data::retired_class;

// Base of all the tests here. The routines under test run for real on emulated memory, while
// hit_kind and alpha steer the answers of the faked ray cast and visibility check. A test may
// change them between updates, because the fakes read them at the time of the call.
class CharacterEffects : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x60000);
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(0x800BE9E4, 1);
        write_f32(0x800BE9A4, 1.0f);
        // The object code reaches its handlers through addresses stored in emulated memory, so a
        // handler has to be planted in its class's descriptor before an object of that class is
        // updated, messaged or destroyed.
        bind(so::object_class, ocd::update, 0x15149264);
        bind(so::object_class, ocd::message, 0x15149434);
        bind(so::object_class, ocd::destroy, 0x15149394);
        bind(so::object_class, ocd::free, 0x151493E4);
        bind(game::arc_effect::object_class, ocd::destroy, 0x15106EF8);
        // These tables hold one four-byte address per entry, the first indexed by the object's
        // update number and the other three by its kind. A test that uses another kind or update
        // number plants its own entries.
        write_u32(sd::update_handlers + 4 * ad::update_index, 0x150F706C);
        write_u32(sd::kind_destroy + 4 * ad::kind, 0x150F740C);
        write_u32(sd::kind_free + 4 * ad::kind, 0x150F7438);
        write_u32(sd::kind_message + 4 * ad::kind, 0x150F7310);
        // These three values reappear in the results: the size as the dot's width, the scale in
        // the ray's direction (120, -35, 960 becomes 240, -70, 1920) and the reach as the ray's
        // range.
        write_f32(ad::dot_size, 12.0f);
        write_f32(ad::aim_scale, 2.0f);
        write_f32(ad::aim_reach, 5000.0f);
        neighbours.fake(fn::aim_offset_ahead, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::aim_offset_ahead);
            // An aim off every axis, so a component scaled or handed in another's place shows.
            game::write_f32(r, received.address("out"), 120.0f), game::write_f32(r, received.address("out") + 4, -35.0f);
            game::write_f32(r, received.address("out") + 8, 960.0f);
        });
        // The hit record gets its kind at 0x59, the character hit in its first word and the point
        // at 8, 12 and 16. Kinds 2 and 3 name a character, lower ones leave the word 0. The point
        // is written even for kind 0, so a dot that moves on a miss is caught.
        neighbours.fake(fn::ray_cast_world_chars, [this](uint8_t* r, recomp_context* c) {
            const vaddr hit = neighbours.last(fn::ray_cast_world_chars).address("hit");
            game::write_u8(r, hit + 0x59, hit_kind);
            game::write_u32(r, hit, hit_kind >= 2 ? other : 0);
            for (uint32_t i = 0; i < 3; i++) game::write_f32(r, hit + 8 + 4 * i, 300.0f + static_cast<float>(i));
        });
        // The result goes into r2, the register in which MIPS routines return a value.
        neighbours.fake(fn::char_view_alpha, [this](uint8_t*, recomp_context* c) { c->r2 = alpha; });
        neighbours.fake(fn::char_tint_set);
        neighbours.fake(fn::char_attachment_remove);
        neighbours.fake(fn::sound_play_3d);
        neighbours.fake(fn::light_at_position);
        for (vaddr c : {character, other}) write_u32(c, 1);
        // Objects bound to a character store a copy of this byte beside the pointer. The two ids
        // differ, and a test changes one to play a slot taken over by someone else: the pointer
        // still matches but the id no longer does.
        write_u8(character + 0x3B, 9);
        write_u8(other + 0x3B, 11);
        // The position is (10, 20, 30). The aim ray therefore starts at (10, 20 + 46, 30), and the
        // arc emitter's sound plays at the position itself.
        for (uint32_t i = 0; i < 3; i++) write_f32(character + 0x14 + 4 * i, 10.0f * static_cast<float>(i + 1));
        write_u32(character + 0x1D4, joints);
        // Each joint apart, so an update reading another joint's matrix shows.
        for (uint32_t j = 0; j < 6; j++) {
            const float k = static_cast<float>(j);
            // Matrices lie 64 bytes apart. Joint 0 moves a point by (5, 6, 7) and joint 5 by (505,
            // 56, 2), which are the two joints the expectations below rely on.
            test::write_float_matrix(rdram, joints + 64 * j, test::translation_matrix(5.0f + 100.0f * k, 6.0f + 10.0f * k, 7.0f - k));
        }
    }
    void bind(uint32_t cls, game::RecordField<uint32_t> slot, vaddr routine) {
        write_u32(game::object_class_descriptor_of(cls) + slot, routine);
    }
    uint32_t class_of(vaddr o) { return read_u8(o + game::listed_object::class_no); }
    std::array<float, 3> read_vec(vaddr a) { return {read_f32(a), read_f32(a + 4), read_f32(a + 8)}; }
    // The effect template starts 0x10 bytes into the object. Its draw callback number decides
    // whether a dot is drawn, and it is read as signed to compare with ad::shown and ad::hidden.
    int8_t check_of(vaddr dot) { return static_cast<int8_t>(read_u8(dot + 0x10 + et::draw_callback.offset)); }
    // Payload fields are counted from the start of the payload, not of the object, so both offsets
    // are added.
    vaddr payload_word(vaddr o, game::RecordField<uint32_t> f) { return read_u32(o + so::payload + f.offset); }
    // Walks the list from its head until a zero link. Objects in another group are not counted;
    // the tests here create theirs in group 1.
    size_t listed(uint32_t cls, uint32_t group = 1) {
        size_t n = 0;
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + game::listed_object::next)) n++;
        return n;
    }

    // Empty until SetUp fills it, so it can be used from the end of SetUp onwards.
    std::optional<test::RandomDraws> draws;
    uint8_t hit_kind = 1;
    // 255 is fully visible. One less already counts as fading and makes the aim dot treat the
    // character like the level.
    uint32_t alpha = 255;
};

// ---- aim dots ----

TEST_F(CharacterEffects, AimDotMakesTwoStillDotsFromOneTemplate) {
    // The command returns a handler object. The two dots are objects of their own, and the handler
    // keeps their addresses in its payload.
    const vaddr o = U32(call(game::aim_dot_create_command, character));
    ASSERT_NE(o, 0u);
    EXPECT_EQ(read_u8(o + so::kind.offset), ad::kind);
    EXPECT_EQ(game::load(rdram, o, so::update), ad::update_index);
    EXPECT_EQ(game::load(rdram, o, so::timer), 300);
    EXPECT_EQ(payload_word(o, ad::owner), character);
    // The owner's id byte, 9, copied when the dot is made. Later updates and messages compare
    // against this copy.
    EXPECT_EQ(read_u8(o + so::payload + 4), 9u);
    const vaddr world = payload_word(o, ad::world_dot), person = payload_word(o, ad::character_dot);
    ASSERT_NE(world, 0u);
    ASSERT_NE(person, 0u);
    EXPECT_EQ(class_of(world), 82u) << "kind 1";
    // Both dots are built from the same template, and this colour word is what tells the world dot
    // from the character dot.
    EXPECT_EQ(read_u32(world + 0x10 + et::colour_b.offset), 0x0000FFFFu);
    EXPECT_EQ(read_u32(person + 0x10 + et::colour_b.offset), 0xFF0000FFu);
    const vaddr t = world + 0x10;
    EXPECT_EQ(read_u32(t + et::geometry_set.offset), 0x00200004u);
    EXPECT_EQ(read_u8(t + et::render_mode.offset), 0x17u);
    EXPECT_EQ(read_u8(t + et::animation.offset), 100u);
    EXPECT_EQ(read_u32(t + et::flags.offset), 0x0064C000u);
    EXPECT_EQ(game::load(rdram, t, et::width), 12.0f);
    EXPECT_EQ(read_u8(t + 0x60), 8u);
    // A new dot stays hidden until an update has cast the ray and chosen which of the two to show.
    EXPECT_EQ(check_of(world), ad::hidden);
    EXPECT_EQ(game::load(rdram, t, et::min_screen_size), 10);
    EXPECT_EQ(game::load(rdram, t, et::max_screen_size), 20.0f);
}

// One aim dot goes through all the rows in turn, so each row also has to undo what the one before
// it left showing.
TEST_F(CharacterEffects, AimDotShowsTheDotTheHitAsksFor) {
    const vaddr o = U32(call(game::aim_dot_create_command, character));
    const vaddr world = payload_word(o, ad::world_dot), person = payload_word(o, ad::character_dot);
    const struct {
        const char* what;
        uint8_t kind;
        uint32_t alpha;
        int8_t world, person;
        bool tinted, moved;
    } rows[] = {
        {"nothing in range", 0, 255, ad::hidden, ad::hidden, false, false},
        {"the level", 1, 255, ad::shown, ad::hidden, false, true},
        {"a fading character", 2, 254, ad::shown, ad::hidden, false, true},
        {"a fully visible character", 2, 255, ad::hidden, ad::shown, true, true},
        {"a character's hit zone", 3, 255, ad::hidden, ad::shown, true, true},
    };
    for (const auto& row : rows) {
        hit_kind = row.kind;
        alpha = row.alpha;
        // The faked hit point is the same in each row, so without this marker a dot that failed to
        // move would still read 300 from the row before.
        write_f32(world + 0x10 + et::position, -1.0f);
        neighbours.clear_calls();
        call(game::simple_object_update, o);
        EXPECT_EQ(check_of(world), row.world) << row.what;
        EXPECT_EQ(check_of(person), row.person) << row.what;
        EXPECT_EQ(read_f32(world + 0x10 + et::position), row.moved ? 300.0f : -1.0f) << row.what;
        if (row.moved) {
            // Both dots are moved to the hit, including the hidden one, so the choice between them
            // is made by the draw callback alone.
            for (const vaddr dot : {world, person}) {
                EXPECT_EQ(read_vec(dot + 0x10 + et::position), (std::array<float, 3>{300, 301, 302})) << row.what;
            }
        }
        // Visibility is asked once, and just for hits on a character. The question is about the
        // character hit, not about the one aiming.
        if (row.kind >= 2) {
            ASSERT_EQ(neighbours.count(fn::char_view_alpha), 1u) << row.what;
            const auto seen = neighbours.calls_to(fn::char_view_alpha)[0];
            EXPECT_EQ(seen.words({"character", "view"}), (std::vector<uint32_t>{other, 0})) << row.what;
        } else {
            EXPECT_EQ(neighbours.count(fn::char_view_alpha), 0u) << row.what;
        }
        ASSERT_EQ(neighbours.count(fn::char_tint_set), row.tinted ? 1u : 0u) << row.what;
        if (row.tinted) {
            const auto k = neighbours.calls_to(fn::char_tint_set)[0];
            // The tint goes to the character under the dot: full red, no green or blue, at
            // strength 127.
            EXPECT_EQ((std::vector<uint32_t>{k.address("character"), k.u32("red"), k.u32("green"), k.u32("blue"), k.u32("strength"),
                                             k.u32("bright"), k.u32("rate")}),
                      (std::vector<uint32_t>{other, 255, 0, 0, 127, 0, 16}));
        }
    }
    // The ray: from 46 above the feet along twice the aim, the data's reach.
    const auto ray = neighbours.calls_to(fn::ray_cast_world_chars)[0];
    EXPECT_EQ((std::vector<float>{ray.f32("x"), ray.f32("y"), ray.f32("z")}), (std::vector<float>{10.0f, 66.0f, 30.0f}));
    EXPECT_EQ((std::vector<float>{ray.f32("dx"), ray.f32("dy"), ray.f32("dz")}),
              (std::vector<float>{240.0f, -70.0f, 1920.0f}));
    EXPECT_EQ(ray.f32("range"), 5000.0f);
    EXPECT_EQ(ray.words({"skip_world", "skip_chars", "plain", "filter", "filter_arg", "slot_mask"}),
              (std::vector<uint32_t>{0, 0, 1, 0xFFFFFFFFu, 0, 0}));
    EXPECT_EQ(ray.u32("skip_chars"), 0u) << "characters are tested";
    EXPECT_EQ(read_vec(ad::aim_vector), (std::array<float, 3>{240, -70, 1920})) << "the shared vector holds the scaled aim";
    EXPECT_EQ(read_u8(o + so::payload + ad::flags.offset), 1u);

    // A cutscene casts nothing and hides both.
    write_u8(0x800C35EA, 1);
    // The updates above left this byte at 1. Clearing it first shows that the cutscene path does
    // not set it again.
    write_u8(o + so::payload + ad::flags.offset, 0);
    neighbours.clear_calls();
    call(game::simple_object_update, o);
    EXPECT_EQ(neighbours.count(fn::ray_cast_world_chars), 0u);
    // The last row left the character dot showing, so this update must have hidden it.
    EXPECT_EQ(check_of(person), ad::hidden);
    EXPECT_EQ(read_u8(o + so::payload + ad::flags.offset), 0u);
}

// An aim dot can end in three ways: by message 62 carrying its owner's id, by message 0 about its
// owner, or at an update that finds the owner's id changed. The first is also what the remove
// command uses.
TEST_F(CharacterEffects, AimDotMessagesAndTeardown) {
    const vaddr o = U32(call(game::aim_dot_create_command, character));
    const vaddr world = payload_word(o, ad::world_dot), person = payload_word(o, ad::character_dot);
    // Message data starts with a character's address, followed by that character's id in byte 4.
    // The two are set apart here to find out which one message 62 goes by.
    write_u32(message_data, other);
    write_u8(message_data + 4, 11);
    call(game::simple_object_message, o, message_data, 62u);
    EXPECT_EQ(class_of(o), so::object_class) << "message 62 about another character";
    write_u8(message_data + 4, 9);
    call(game::simple_object_message, o, message_data, 62u);
    EXPECT_EQ(class_of(o), retired) << "the owner's id byte alone is enough";
    EXPECT_EQ(class_of(world), retired);
    EXPECT_EQ(class_of(person), retired);
    ASSERT_EQ(neighbours.count(fn::char_attachment_remove), 1u);
    EXPECT_EQ(neighbours.calls_to(fn::char_attachment_remove)[0].u32("owner"), o);
    EXPECT_EQ(neighbours.calls_to(fn::char_attachment_remove)[0].address("character"), character);

    // The remove command broadcasts 62 naming the character; message 0 ends it too.
    bind(so::object_class, ocd::message, 0x15149434);
    // The broadcast finds its receivers through this table of object classes, so it has to be
    // filled before the remove command runs.
    write_u32(sd::event_classes, so::object_class);
    write_u32(sd::event_classes + 4, so::object_class_b);
    const vaddr a = U32(call(game::aim_dot_create_command, character));
    // A second dot with another owner shows that the broadcast ends the named character's dot and
    // passes over the rest.
    const vaddr b = U32(call(game::aim_dot_create_command, other));
    call(game::aim_dot_remove_command, character);
    EXPECT_EQ(class_of(a), retired);
    EXPECT_EQ(class_of(b), so::object_class);
    // This test last set byte 4 to 9, while b's owner has id 11. It is therefore not a matching id
    // that ends b here.
    write_u32(message_data, other);
    call(game::simple_object_message, b, message_data, 0u);
    EXPECT_EQ(class_of(b), retired);

    // An owner whose slot is reused ends at its next update.
    const vaddr c = U32(call(game::aim_dot_create_command, character));
    write_u8(character + 0x3B, 10);
    call(game::simple_object_update, c);
    EXPECT_EQ(class_of(c), retired);
}

// ---- the joint beam ----

class JointBeams : public CharacterEffects {
protected:
    // Builds the beam by hand instead of through its spawn routine: a handler, the sprite it draws
    // and the controller of its light. The base SetUp must come first, since it starts the heap
    // the three objects are made on.
    void SetUp() override {
        CharacterEffects::SetUp();
        // Update number 84 and kind 52 must match the ones given to the spawn call below, or the
        // handler would run without these routines.
        write_u32(sd::update_handlers + 4 * 84, 0x150F6178);
        write_u32(sd::kind_destroy + 4 * 52, 0x150F6368);
        write_u32(sd::kind_free + 4 * 52, 0x150F6394);
        // The sprite's class gets its own destroy routine, through which a sprite that goes first
        // clears its address in the handler.
        bind(sprite_class, ocd::destroy, 0x150F6420);
        bind(sprite_class, ocd::free, 0x150F644C);
        // The beam's end points in the joint's own space: A at the origin and B one unit along x.
        for (uint32_t i = 0; i < 3; i++) {
            write_f32(jb::point_a + 4 * i, 0.0f);
            write_f32(jb::point_b + 4 * i, i == 0 ? 1.0f : 0.0f);
        }
        // The payload is 16 bytes, room for the four words written at the end of this SetUp.
        handler = U32(call(game::spawn_simple_object, 300u, U32(-1), 84u, U32(-1), 0u, 52u, 16u, 0xFFu, 1u));
        sprite = U32(call(game::object_create, sprite_class, 1u, 0x170u, 1u, 0xFFu, 1u));
        // Clears the object's body so that fields not set here start at zero. The first 0x10 bytes
        // are left alone because they hold the list links and the class number.
        for (uint32_t i = 0x10; i < 0x170; i += 4) write_u32(sprite + i, 0);
        // The link back from sprite to handler. Together with the handler's own pointer to the
        // sprite, it lets either one be destroyed first.
        write_u32(sprite + jb::sprite_handler.offset, handler);
        controller = U32(call(game::object_create, 53u, 1u, 0x18u, 1u, 0xFFu, 1u));
        write_u32(controller + 0x14, light_record);
        const vaddr p = handler + so::payload;
        write_u32(p, character);
        // Memory is big-endian, so this word puts 9 in its first byte, the owner's id. If it
        // differed from the character's id byte, the first update would end the handler.
        write_u32(p + 4, 0x09000000);
        write_u32(p + 8, sprite);
        write_u32(p + 12, controller);
    }
    static constexpr uint32_t sprite_class = 10;
    vaddr handler = 0, sprite = 0, controller = 0;
};

TEST_F(JointBeams, TheBeamFollowsTheRootJointAndHidesWithTheItemFlag) {
    call(game::simple_object_update, handler);
    EXPECT_EQ(read_u8(sprite + jb::sprite_shown.offset) & 1, 1u);
    // Point A is the origin, so joint 0 carries it to (5, 6, 7) and the sprite's first position
    // word becomes 5.
    EXPECT_EQ(read_f32(sprite + jb::sprite_pos), 5.0f);
    EXPECT_EQ(read_f32(sprite + jb::sprite_angle), 6.0f);
    // In this byte of the light record, 0 leaves the light on and 1 turns it off. The position is
    // held as 16-bit whole numbers, x at 0x0E and z at 0x12.
    EXPECT_EQ(read_u8(light_record + 9), 0u);
    EXPECT_EQ(read_u16(light_record + 0x0E), 5u);
    EXPECT_EQ(read_u16(light_record + 0x12), 7u);
    EXPECT_EQ(game::load(rdram, sprite, jb::sprite_width_b), 8.0f);

    write_u32(character + 0x94, 0x2);
    // The joint moves while the beam is hidden. Had the update still followed it, the sprite and
    // the light would read 50 instead of 5.
    test::write_float_matrix(rdram, joints, test::translation_matrix(50.0f, 6.0f, 7.0f));
    // Zeroed so that the 4 found below can only come from this update.
    write_f32(sprite + jb::sprite_width_a.offset, 0.0f);
    call(game::simple_object_update, handler);
    EXPECT_EQ(read_u8(sprite + jb::sprite_shown.offset) & 1, 0u);
    EXPECT_EQ(read_u8(light_record + 9), 1u) << "light off";
    EXPECT_EQ(read_f32(sprite + jb::sprite_pos), 5.0f) << "points keep their last values";
    EXPECT_EQ(read_u16(light_record + 0x0E), 5u);
    EXPECT_EQ(game::load(rdram, sprite, jb::sprite_width_a), 4.0f) << "rewritten while hidden too";
}

TEST_F(JointBeams, ASpriteEndingFirstClearsTheHandlersField) {
    // Goes through the sprite's class handler, as when the sprite ends for reasons of its own. The
    // handler's field must become 0 so that later updates and the teardown do not touch a retired
    // object.
    call(game::object_destroy, sprite);
    EXPECT_EQ(class_of(sprite), retired);
    EXPECT_EQ(payload_word(handler, jb::sprite), 0u);
    test::write_float_matrix(rdram, joints, test::translation_matrix(50.0f, 6.0f, 7.0f));
    call(game::simple_object_update, handler);
    EXPECT_EQ(read_u16(light_record + 0x0E), 50u) << "the light moves alone";
    // An id that no longer matches the stored 9 ends the handler at its next update. The sprite is
    // already gone, so the teardown must cope with an empty field and still destroy the light's
    // controller.
    write_u8(character + 0x3B, 3);
    call(game::simple_object_update, handler);
    EXPECT_EQ(class_of(handler), retired);
    EXPECT_EQ(class_of(controller), retired) << "the teardown destroys what is left";
}

// ---- the puff and arc emitters ----

TEST_F(CharacterEffects, PuffsStreamFromJointFiveAtTheirRate) {
    write_u32(sd::update_handlers + 4 * ce::puff_update_index, 0x150F5C98);
    write_u32(sd::kind_destroy + 4 * ce::puff_kind, 0x1514933C);
    // A frame of 2 and every data word apart, so that the rate's random part,
    // the frame time and each range show in what the puffs get.
    write_f32(0x800BE9A4, 2.0f);
    write_f32(ce::puff_rate, 1.0f);
    write_f32(ce::puff_rate_range, 0.5f);
    write_f32(ce::puff_tail, 0.75f);
    write_f32(ce::puff_gravity_range, 3.0f);
    write_f32(ce::puff_gravity, -2.0f);
    write_f32(ce::puff_speed_range, 4.0f);
    write_f32(ce::puff_speed, 3.0f);
    // Joint 5 moves points by (505, 56, 2): A = (506, 58, 5), B = (508, 59, 3), D = (2, 1, -2).
    const float a[3] = {1.0f, 2.0f, 3.0f}, b[3] = {3.0f, 3.0f, 1.0f};
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(ce::puff_point_a + 4 * i, a[i]);
        write_f32(ce::puff_point_b + 4 * i, b[i]);
    }
    call(game::type_spawn_handler_a, character, 40u, 0x21u, 1u);
    // The emitter's address is taken from the head of its class list, where the newest object
    // stands.
    const vaddr o = read_u32(game::object_list_head(1, so::object_class));
    ASSERT_NE(o, 0u);
    // The 40 given to the spawn becomes the timer, and this flag makes it run down, so the emitter
    // has a limited life.
    EXPECT_EQ(read_u8(o + so::flags.offset), so::counts_down);
    EXPECT_EQ(game::load(rdram, o, so::timer), 40);
    // Rate fraction, then per puff: lifetime, alpha, size, gravity, speed,
    // position fraction, the two mirror tosses. (1 + 0.5 x 0.5) x 2 = 2.5:
    // two puffs, 0.5 kept.
    draws->script_unit({0.5f});
    draws->script_u32({15, 30});
    draws->script_unit({0.5f, 0.5f, 0.25f, 0.25f});
    // This group spans two puffs: 1 and 0 are the first puff's mirror tosses, 7 and 3 the second
    // one's lifetime and alpha.
    draws->script_u32({1, 0, 7, 3});
    draws->script_unit({0.25f, 0.75f, 0.5f, 0.75f});
    draws->script_u32({0, 1});
    call(game::simple_object_update, o);
    // One letter per draw, R for a fraction and U for a whole number: one R for the rate, then
    // UURRRRUU for each of the two puffs. A draw added, dropped or moved in the emitter shows
    // here.
    EXPECT_EQ(draws->order(), "RUURRRRUUUURRRRUU");
    EXPECT_EQ(draws->unused(), 0u);
    ASSERT_EQ(listed(82), 2u);
    EXPECT_FLOAT_EQ(game::load(rdram, o + so::payload, ce::puff_accumulator), 0.5f);
    const struct {
        int16_t life;
        uint8_t alpha;
        float size, gravity;
        std::array<float, 3> velocity, position;
        uint32_t mirrors;
    } puffs[] = {
        // life 20 + 15, alpha 8 + 30 mod 26; speed 4 x 0.25 + 3 = 4; ahead 0.25 x 2.
        {35, 12, 183.0f, -0.5f, {8, 4, -8}, {510, 60, 1}, 0x80},
        // life 20 + 7, alpha 8 + 3; speed 4 x 0.5 + 3 = 5; ahead 0.75 x 2.
        {27, 11, 165.5f, 0.25f, {10, 5, -10}, {521, 65.5f, -10}, 0x40},
    };
    // The list's head is the newest: the first made is the second.
    const vaddr newest = read_u32(game::object_list_head(1, 82));
    const vaddr made[2] = {read_u32(newest + game::listed_object::next), newest};
    for (uint32_t n = 0; n < 2; n++) {
        SCOPED_TRACE(n);
        const vaddr t = made[n] + 0x10;
        const auto& want = puffs[n];
        EXPECT_EQ(game::load(rdram, t, et::timer), want.life);
        EXPECT_EQ(game::load(rdram, t, et::fade_start), want.life);
        // This is a whole-number division: 255 / 35 gives 7 and 255 / 27 gives 9. Rounding down
        // keeps rate times lifetime, 245 and 243, from passing 255.
        EXPECT_EQ(game::load(rdram, t, et::fade_rate), 255 / want.life);
        EXPECT_EQ(game::load(rdram, t, et::resize_start), want.life);
        EXPECT_EQ(read_u8(t + et::colour_b_alpha.offset), want.alpha);
        EXPECT_EQ(game::load(rdram, t, et::width), want.size);
        EXPECT_EQ(game::load(rdram, t, et::height), want.size);
        EXPECT_EQ(game::load(rdram, t, et::vertical_acceleration), want.gravity);
        EXPECT_EQ(read_vec(t + et::velocity), want.velocity);
        EXPECT_EQ(read_vec(t + et::position), want.position) << "joint 5's point, moved on by the velocity";
        EXPECT_EQ(read_u32(t + et::flags.offset), 0x0084CE07u | want.mirrors);
        EXPECT_EQ(read_f32(made[n] + 0xA8), 0.75f);
        EXPECT_EQ(game::load(rdram, t, et::update_callback), 16);
    }

    // An accumulator of exactly 1.0 emits nothing: 0.5 + (0 + 0.5 x 0.5) x 2.
    write_f32(ce::puff_rate, 0.0f);
    draws->clear();
    draws->script_unit({0.5f});
    // A puff needs strictly more than 1 in the accumulator. In the first update 2.5 and 1.5 each
    // gave one and 0.5 stayed behind; here the sum is exactly 1 and stays whole.
    call(game::simple_object_update, o);
    EXPECT_EQ(listed(82), 2u);
    // The rate's random part is drawn at each update, even when no puff follows.
    EXPECT_EQ(draws->order(), "R");
}

TEST_F(CharacterEffects, TheArcEmitterCracklesThenWaitsAndFreezesWithTheItemFlag) {
    write_u32(sd::update_handlers + 4 * ce::arc_update_index, 0x150F64DC);
    write_u32(game::arc_data::frame_callbacks + 4, 0x15107E48);
    // The arcs cast rays through the same fake as the aim dot, and kind 0 makes them hit nothing.
    hit_kind = 0;
    uint32_t light_life = 0;
    // The light's lifetime is copied while the call runs, because the caller may reuse the
    // template's memory before the update returns.
    neighbours.fake(fn::light_at_position, [&](uint8_t* r, recomp_context*) {
        light_life = game::read_u16(r, neighbours.last(fn::light_at_position).address("templ") + 2);
    });
    const vaddr o = U32(call(game::spawn_simple_object, 300u, U32(-1), 85u, U32(-1), 0u, 66u, 8u, 0x22u, 1u));
    write_u32(o + so::payload, character);
    write_u32(o + so::payload + 4, 0x09000000);
    // Each arc: its alpha, yaw, pitch and lifetime, its width fraction,
    // then the arc's own draws (a re-jitter time, four sideways offsets and
    // its glows), here all 0.
    struct Arc {
        uint32_t alpha, yaw, pitch, life;
        float width;
        uint8_t want_alpha, want_yaw;
        int16_t want_pitch, want_life;
        float want_width;
    };
    // Alpha is 155 + n mod 101, yaw keeps the low eight bits (0x1F3 becomes 0xF3), pitch is n mod
    // 43 - 50 and lifetime 5 + n mod 18. The width fits 20 + 16 x fraction, so 0.25 gives 24. The
    // rows reach the limits: alpha 255 is the highest, pitch -50 and -8 are the two ends, and
    // lifetimes 22 and 5 the longest and shortest.
    const Arc arcs[] = {
        {250, 0x1F3, 50, 40, 0.25f, 155 + 250 % 101, 0xF3, 50 % 43 - 50, 5 + 40 % 18, 24.0f},
        {17, 0x40, 86, 17, 0.5f, 155 + 17, 0x40, -50, 5 + 17, 28.0f},
        {100, 200, 42, 18, 0.75f, 255, 200, 42 - 50, 5, 32.0f},
    };
    draws->script_u32({1, 13, 70});  // three arcs; light life 10 + 13 mod 9, radius 60 + 70 mod 61
    for (const Arc& a : arcs) {
        draws->script_u32({a.alpha, a.yaw, a.pitch, a.life, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        draws->script_unit({a.width, 0.0f, 0.0f, 0.0f, 0.0f});
    }
    draws->script_u32({200});  // the next crackle in 90 + 200 mod 91
    call(game::simple_object_update, o);
    EXPECT_EQ(draws->unused(), 0u);
    // One sound and one light serve the whole crackle, however many arcs it throws.
    ASSERT_EQ(neighbours.count(fn::sound_play_3d), 1u);
    const auto s = neighbours.calls_to(fn::sound_play_3d)[0];
    // The sound plays at the character's own position (10, 20, 30), while the light below sits at
    // the root joint, whose x is 5.
    EXPECT_EQ((std::vector<uint32_t>{s.u32("id"), s.u32("volume"), s.u32("x"), s.u32("y"), s.u32("z"), s.u32("near"),
                                     s.u32("far")}),
              (std::vector<uint32_t>{0x679, 6350, 10, 20, 30, 31000, 32000}));
    ASSERT_EQ(neighbours.count(fn::light_at_position), 1u);
    const auto light = neighbours.calls_to(fn::light_at_position)[0];
    EXPECT_EQ(game::read_s32(rdram, light.address("position")), 5) << "the root joint's point";
    EXPECT_EQ(light_life, 14u);
    EXPECT_EQ(light.u32("strength"), 69u);
    // The 0x22 and the group 1 given to the emitter's spawn are handed on to its light, and the
    // 0x22 is found again in each arc.
    EXPECT_EQ(light.words({"red", "green", "blue", "group_mask", "off", "size", "tag", "group"}),
              (std::vector<uint32_t>{255, 255, 255, 255, 0, 0, 0x22, 1}));
    // The list's head is the newest arc.
    std::vector<vaddr> made;
    for (vaddr a = read_u32(game::object_list_head(1, game::arc_effect::object_class)); a != 0;
         a = read_u32(a + game::listed_object::next)) {
        // Inserting at the front turns the newest-first list into creation order, so that made[n],
        // rays[n] and arcs[n] speak of the same arc.
        made.insert(made.begin(), a);
    }
    ASSERT_EQ(made.size(), 3u) << "2 + (1 & 1) arcs from the root joint";
    const auto rays = neighbours.calls_to(fn::ray_cast_world_chars);
    ASSERT_EQ(rays.size(), 3u);
    const vaddr dir = 0x80690300;
    for (uint32_t n = 0; n < 3; n++) {
        SCOPED_TRACE(n);
        const Arc& a = arcs[n];
        EXPECT_EQ(read_u32(made[n] + game::arc_effect::color), 0xA0A0FF00u | a.want_alpha);
        EXPECT_EQ(game::load(rdram, made[n], game::arc_effect::lifetime), a.want_life);
        EXPECT_EQ(game::load(rdram, made[n], game::arc_effect::half_width), a.want_width);
        EXPECT_EQ(game::load(rdram, made[n], game::arc_effect::jitter), 27.0f);
        EXPECT_EQ(game::load(rdram, made[n], game::arc_effect::samples), 4);
        EXPECT_EQ(game::load(rdram, made[n], game::arc_effect::rejitter_min), 0);
        EXPECT_EQ(game::load(rdram, made[n], game::arc_effect::rejitter_range), 2);
        EXPECT_EQ(read_u8(made[n] + 0x0C), 0x22u);
        // The expected direction comes from the game's own angle routine, so this checks the
        // angles each arc was given and not the trigonometry. The pitch is widened as signed
        // first, since it is negative.
        call(game::dir_from_angles, uint32_t{a.want_yaw}, U32(static_cast<int32_t>(a.want_pitch)), float_bits(1.0f), dir);
        EXPECT_EQ((std::vector<float>{rays[n].f32("dx"), rays[n].f32("dy"), rays[n].f32("dz")}),
                  (std::vector<float>{read_f32(dir), read_f32(dir + 4), read_f32(dir + 8)}))
            << "thrown along its yaw and pitch";
    }
    // 200 mod 91 is 18, and 90 + 18 = 108 until the next crackle.
    EXPECT_EQ(game::load(rdram, o + so::payload, ce::arc_countdown), 108);

    write_u32(character + 0x94, 0x2);
    neighbours.clear_calls();
    call(game::simple_object_update, o);
    EXPECT_EQ(game::load(rdram, o + so::payload, ce::arc_countdown), 108) << "frozen while hidden";
    write_u32(character + 0x94, 0);
    // With the flag cleared the countdown goes on from 108, neither restarted nor advanced for the
    // hidden update. It has not run out, so there is no new sound.
    call(game::simple_object_update, o);
    EXPECT_EQ(game::load(rdram, o + so::payload, ce::arc_countdown), 107);
    EXPECT_EQ(neighbours.count(fn::sound_play_3d), 0u);
}

// The three owner-bound message handlers: a departure naming another
// character leaves the object, a swap hands it to the other character, and
// the owner's departure ends it.
TEST_F(CharacterEffects, OwnerBoundMessagesFollowASwapAndEndWithTheOwner) {
    // The number just picks the table entries filled in below and has nothing to do with message
    // 62 of the aim dot.
    constexpr uint8_t kind = 62;
    write_u32(sd::kind_destroy + 4 * kind, fn::simple_object_destroy_retire.address);
    // The three routines are separate, but they must keep the same rules, so each goes through the
    // same steps with a fresh object.
    for (const vaddr handler : {fn::owner_bound_message.address, fn::owner_bound_message_b.address,
                                fn::owner_bound_message_c.address}) {
        SCOPED_TRACE(testing::Message() << std::hex << handler);
        write_u32(sd::kind_message + 4 * kind, handler);
        const vaddr o = U32(call(game::spawn_simple_object, 300u, U32(-1), 0u, U32(-1), 0u, kind, 12u, 0xFFu, 1u));
        ASSERT_NE(o, 0u);
        write_u32(o + so::payload, character);
        write_u32(o + so::payload + 4, 0x09000000);
        write_u32(message_data, other);
        write_u32(message_data + 4, 0x0B000000);
        call(game::simple_object_message, o, message_data, 0u);
        EXPECT_EQ(class_of(o), so::object_class) << "another character leaves";
        // Message 45 carries two character addresses, at 0 and 4, and their id bytes at 8 and 9.
        // The object has to take over both the address and the id, or its owner checks would fail
        // afterwards.
        write_u32(message_data, character);
        write_u32(message_data + 4, other);
        write_u8(message_data + 8, 9);
        write_u8(message_data + 9, 11);
        call(game::simple_object_message, o, message_data, 45u);
        EXPECT_EQ(payload_word(o, ce::owner), other) << "the swap hands it over";
        EXPECT_EQ(read_u8(o + so::payload + 4), 11u);
        // The same data as in the first send, which the object ignored. After the swap it names
        // the owner, so now it ends the object.
        write_u32(message_data, other);
        write_u32(message_data + 4, 0x0B000000);
        call(game::simple_object_message, o, message_data, 0u);
        EXPECT_EQ(class_of(o), retired) << "its owner leaves";
    }
}

// Script command 36 of the object commands gives the placed character an
// aim dot and enters it in its attachments; command 36 of the second
// dispatcher takes it away again.
TEST_F(CharacterEffects, ScriptCommandsAddAndRemoveTheAimDot) {
    constexpr vaddr block = 0x80690400;
    // Placement 12 resolves to the character and other indexes to 0, which is how a script command
    // finds that no character is placed there.
    neighbours.fake(fn::char_by_placement_index, [this](uint8_t*, recomp_context* c) {
        c->r2 = neighbours.last(fn::char_by_placement_index).u32("index") == 12 ? character : 0;
    });
    neighbours.fake(fn::char_attachment_add);
    // Needed by the removal at the end, which reaches the dot through the broadcast over these
    // classes.
    write_u32(sd::event_classes, so::object_class);
    write_u32(sd::event_classes + 4, so::object_class_b);
    // Lays out a command as the dispatchers read it: the command number in the first word, its
    // argument in the next, and a count of 2. The number is also passed on its own as the first
    // parameter.
    auto command = [&](recomp_func_t* dispatcher, uint32_t placement) {
        write_u32(block, 36);
        write_u32(block + 4, placement);
        write_u32(game::script_vm::arg_count, 2);
        call(dispatcher, 36u, block);
    };
    command(game::script_command_objects, 12);
    const vaddr o = read_u32(game::object_list_head(1, so::object_class));
    ASSERT_NE(o, 0u);
    EXPECT_EQ(read_u8(o + so::kind.offset), ad::kind);
    ASSERT_EQ(neighbours.count(fn::char_attachment_add), 1u);
    const auto k = neighbours.calls_to(fn::char_attachment_add)[0];
    // In the attachment calls, the owner parameter is the aim dot's handler object and the
    // character parameter the one it is attached to.
    EXPECT_EQ((std::vector<uint32_t>{k.address("owner"), k.address("character"), k.u32("kind")}),
              (std::vector<uint32_t>{o, character, ad::attachment_kind}));
    // The lookup gives 0 for placement 13, so the command must end without removing the dot that
    // belongs to placement 12.
    command(game::func_1509D780, 13);
    EXPECT_EQ(class_of(o), so::object_class) << "no character placed there";
    command(game::func_1509D780, 12);
    EXPECT_EQ(class_of(o), retired);
}

} // namespace aim_dots_test
