// Drops on a character's body: the class-32 drip emitter and its waiting
// object, the simple-object kind-15 emitter and the drip follower with its
// templated drops, on the real heap, object lists and simple objects; the
// drop sprites, joint transforms, floor and mark makers are recording fakes
// at their console addresses. DripsRun drives them from their landed
// callers: the effect forwarders of the character behaviours and the event
// 13 announcement, with nothing faked between.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/behaviours/common/handler_objects.h"
#include "game/characters/character_record.h"
#include "game/characters/idle_actions.h"
#include "game/emitters/drip_emitters.h"
#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/object_classes.h"
#include "support/random_draws.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/image_passes.h"
#include "game/debris_effects/landing.h"
#include "game/effects/debris_class.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/spray_effects/spray_debris.h"

namespace drip_emitters_test {

using game::vaddr;
namespace sp = game::drip_request;
namespace de = game::char_drip_emitter;
namespace sl = game::drip_slot;
namespace dd = game::drip_emitter_data;
namespace dk = game::drip_kind;
namespace dr = game::drip_record;
namespace k15 = game::kind15_drip_emitter;
namespace kd = game::kind15_drip_data;
namespace df = game::drip_follower;
namespace fd = game::drip_follower_data;
namespace dp = game::drip_drop;
namespace so = game::simple_object;
namespace sd = game::simple_object_data;
namespace cr = game::character_record;
// sprite_looks is a table of routine addresses, four bytes an entry, indexed by a drop's kind.
// look_routine is an address the tests put in that table and fake, so the look a drop gets comes
// from the test.
constexpr vaddr sprite_looks = 0x8008FCD0, look_routine = 0x15100000;
// Frame time scales the credit an emitter earns, its inverse turns a move over one step into a
// speed, and the ticks count lifetimes and holds down. They are separate words, so a test that
// changes one has to decide about the others itself.
constexpr vaddr frame_time = 0x800BE9A4, frame_time_inverse = 0x800BE9A8, frame_ticks = 0x800BE9E4;
constexpr vaddr current_character = 0x800D154C;
constexpr vaddr event_classes = 0x800A5770;

// Fixed scratch areas in console memory. Joint matrices are 64 bytes apart from joints on, emitter
// points 16 bytes apart from points on. The request in spec_block is rebuilt for each emitter and
// notice for each message, so neither keeps its content between calls.
constexpr vaddr joints = 0x80600000, points = 0x80601000, spec_block = 0x80602000, notice = 0x80602100;
// drop_class is the class number given to the drops made by the fake sprite maker, which lets
// alive() tell a drop from an emitter.
constexpr uint8_t drop_class = 33, the_variant = 3;
// Has to cover the tail that the emitters write from +0x110 on. The furthest byte checked here is
// +0x16C.
constexpr uint32_t drop_size = 0x180;

float fl(gpr r) { return game::bits_float(r); }

// The world shared by all the tests below: real heap, real object classes and simple-object
// tables, one character, and fakes for sprites, joints and floor. Derived fixtures call this SetUp
// first and then add their own tables and fakes, since it resets the character and the frame
// globals.
class DripFixture : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // The heap has to exist before anything is created, because emitters, waiting objects and
        // the fake sprites all come from object_create or the simple-object spawner.
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        draws.emplace(neighbours);
        namespace ocd = game::object_class_descriptor;
        // Creation, destruction and broadcasts find an object's code through its class descriptor.
        // Binding the four real routines here is what lets a message sent during creation end an
        // older emitter.
        const vaddr d32 = game::object_class_descriptor_of(de::object_class);
        write_u32(d32 + ocd::update, game::fn::char_drip_emitter_update.address);
        write_u32(d32 + ocd::message, game::fn::char_drip_emitter_message.address);
        write_u32(d32 + ocd::destroy, game::fn::char_drip_emitter_destroy_retire.address);
        write_u32(d32 + ocd::free, game::fn::char_drip_emitter_destroy_free.address);
        test::bind_class_routines(rdram, so::object_class, test::simple_object_class_routines);
        // Gives each kind the default destroy and free routines. Kind 15 gets its own pair further
        // down, and that has to come after this loop or the defaults would overwrite it.
        for (uint32_t kind = 0; kind < sd::kind_count; kind++) {
            write_u32(sd::kind_destroy + 4 * kind, game::fn::simple_object_destroy_retire.address);
            write_u32(sd::kind_free + 4 * kind, game::fn::simple_object_destroy_free.address);
        }
        // Update handlers are indexed by an object's update number, message handlers by its kind,
        // and the two differ: the waiting object has update 13 but kind 8, and the kind-15 emitter
        // has update 19.
        write_u32(sd::update_handlers + 4 * 13, game::fn::char_drip_emitter_wait_update.address);
        write_u32(sd::update_handlers + 4 * 19, game::fn::drip_emitter_update.address);
        write_u32(sd::update_handlers + 4 * 29, game::fn::char_drip_follower_update.address);
        write_u32(sd::kind_message + 4 * 8, game::fn::char_drip_emitter_wait_message.address);
        write_u32(sd::kind_message + 4 * 15, game::fn::drip_emitter_message.address);
        write_u32(sd::kind_message + 4 * 29, game::fn::func_1519277C.address);
        write_u32(sd::kind_destroy + 4 * 15, game::fn::drip_emitter_destroy.address);
        write_u32(sd::kind_free + 4 * 15, game::fn::drip_emitter_free.address);
        // The event classes: simple objects and one without objects; the
        // pair broadcast's own class is the class-32 emitter's.
        write_u32(event_classes, so::object_class);
        write_u32(event_classes + 4, 34);
        write_u32(dd::broadcast_classes, de::object_class);

        // Drops are objects of their own class, made as the sprite maker
        // would: the template at +0x18, the routine bytes at +0x70.
        neighbours.fake(game::fn::sprite_effect_create_std, [this](uint8_t* rd, recomp_context* cx) {
            uint32_t a[9];
            // Reads all nine arguments before object_create is called through the same context.
            // Word 0 is the template, 1 to 4 the routine bytes, 5 the flip and 7 the tag.
            for (unsigned i = 0; i < 9; i++) a[i] = game::arg_word(rd, cx, i);
            // A zero result stands for a sprite that could not be made. The flag is read at call
            // time, so a test can switch it between updates.
            if (fail_sprites) {
                cx->r2 = 0;
                return;
            }
            const vaddr s = U32(game::call_address(rd, cx, game::fn::object_create.address, uint32_t{drop_class}, 0u, drop_size, 1u, a[7], 1u));
            // Copies the 88 template bytes to +0x18 up to +0x6F, just below the routine bytes at
            // +0x70. A template field at 0x1C is therefore found at +0x34 of the drop, which is
            // why the checks write offsets as 0x18 + field.
            for (uint32_t i = 0; i < 88; i += 4) game::write_u32(rd, s + 0x18 + i, game::read_u32(rd, a[0] + i));
            for (uint32_t i = 0; i < 4; i++) game::write_u8(rd, s + 0x70 + i, static_cast<uint8_t>(a[1 + i]));
            // This word lies inside the template area just copied, so it has to be cleared after
            // the copy. With bit 0 known to be zero, finding it set later proves that the release
            // did it.
            game::write_u32(rd, s + 0x58, 0);
            sprite_flips.push_back(a[5]);
            sprites.push_back(s);
            cx->r2 = game::reg_of(s);
        });
        // The joint's space is the world moved along x by the matrix's first float.
        neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::joint_point_to_world);
            // Of the matrix just the first float counts. With joint 0 at 100, the point (1, 10, 0)
            // comes out as (101, 10, 0), so a drop's x tells which joint and which point placed
            // it.
            const float shift = game::read_f32(rd, received.address("matrix"));
            const vaddr p = received.address("offset"), out = received.address("out");
            for (uint32_t i = 0; i < 3; i++)
                game::write_f32(rd, out + 4 * i, game::read_f32(rd, p + 4 * i) + (i == 0 ? shift : 0.0f));
        });
        neighbours.fake(game::fn::floor_contact_from_object, [this](uint8_t* rd, recomp_context* cx) {
            // A marker word in place of a real contact. Finding it again in a drop or follower
            // shows that the owner's floor contact was copied there.
            game::write_u32(rd, neighbours.last(game::fn::floor_contact_from_object).address("contact"), 0xC0DE0001);
        });
        neighbours.fake(game::fn::room_effect_variant, gpr{the_variant});
        // Returns the member's value at call time, unlike the constant above, so a test can change
        // the class after SetUp.
        neighbours.fake(game::fn::func_15134070, [this](uint8_t*, recomp_context* cx) { cx->r2 = debris_class; });
        // The variant tables are filled at index 3 alone, matching the faked room variant. Sprite
        // 77 on a drop thus shows that the variant was used as the index.
        write_u8(dd::variant_sprites + the_variant, 77);
        write_u8(dd::variant_upright + the_variant, 0);
        write_f32(dd::drag, 0.75f);

        hero = game::character_of_slot(1);
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(hero + i, 0);
        // A nonzero first word marks the record as in use; the tests write zero here to make the
        // character go away.
        write_u32(hero, 1);
        write_u8(hero + 0x04, 0);
        // The id byte. Emitters store a copy, and a slot whose byte no longer agrees counts as
        // holding another character. It has to equal the owner_id that emitter() puts in the
        // request.
        write_u8(hero + 0x3B, 9);
        write_u32(hero + 0x1D4, joints);
        // The water height. A drop is made when its point lies above it, so -1000 keeps the water
        // out of the way of all the points used here.
        write_f32(hero + 0x118, -1000.0f);
        write_f32(joints, 100.0f);           // joint 0 moves points by +100 in x
        write_f32(joints + 64 * 2, 500.0f);  // joint 2 by +500
        // One tick and a frame time of 1 make the credit earned in an update equal to the rate,
        // and a release speed equal to the last move.
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        write_f32(frame_time_inverse, 1.0f);
        // Forgets calls recorded during set-up, so the counts in a test start from zero. Fakes and
        // their behaviour stay in place.
        neighbours.clear_calls();
    }

    uint32_t class_of(vaddr o) { return read_u8(o + game::listed_object::class_no); }
    // Judges by the class number still readable at the old address. An object of the same class
    // later placed in the same memory would also count as alive.
    bool alive(vaddr o, uint32_t cls) { return class_of(o) == cls; }

    // Kind 0 of the class-32 emitter: n points, point i at (i, 10 i, 0) on joint 0.
    void kind(int32_t n, float rate, int32_t limit = 60, int16_t hold = 5, int16_t hold_range = 0) {
        const vaddr k = dd::kinds;
        // Look 2 selects the sprite record filled at the end of this function; the two indices
        // have to agree.
        game::store(rdram, k, dk::look, uint8_t{2});
        game::store(rdram, k, dk::points, n);
        game::store(rdram, k, dk::point_list, points);
        game::store(rdram, k, dk::rate, rate);
        game::store(rdram, k, dk::live_limit, limit);
        game::store(rdram, k, dk::hold_base, hold);
        game::store(rdram, k, dk::hold_range, hold_range);
        // The full n goes into the kind record, but at most 60 point records are written. With n =
        // 0 none are.
        for (int32_t i = 0; i < n && i < 60; i++) {
            const vaddr p = points + 16 * static_cast<uint32_t>(i);
            write_f32(p, static_cast<float>(i));
            write_f32(p + 4, 10.0f * static_cast<float>(i));
            write_f32(p + 8, 0.0f);
            write_u8(p + 12, 0);
        }
        const vaddr r = dd::sprite_records + dd::record_size * 2;
        // A released drop lives base + draw % (range + 1) ticks, here 40 to 49.
        game::store(rdram, r, dr::life_base, int16_t{40});
        game::store(rdram, r, dr::life_range, int16_t{9});
        game::store(rdram, r, dr::width, 3.0f);
        game::store(rdram, r, dr::height, 6.0f);
        game::store(rdram, r, dr::width_amp, 1.0f);
        game::store(rdram, r, dr::height_amp, 2.0f);
    }
    // Builds a fresh request for hero and creates an emitter with tag 0x21 in group 1. Creation
    // ends the hero's earlier emitters, so a second call replaces the first emitter rather than
    // adding one. Without sp::timed in the flags the lifetime does not count down.
    vaddr emitter(int16_t life = 300, uint8_t flags = 0) {
        // Clears the whole request first, since the block is reused and fields not set below would
        // otherwise carry over.
        for (uint32_t i = 0; i < sp::size; i += 4) write_u32(spec_block + i, 0);
        game::store(rdram, spec_block, sp::owner, hero);
        game::store(rdram, spec_block, sp::owner_id, uint8_t{9});
        game::store(rdram, spec_block, sp::lifetime, life);
        game::store(rdram, spec_block, sp::flags, flags);
        game::store(rdram, spec_block, sp::kind, uint8_t{0});
        return U32(call(game::char_drip_emitter_create, spec_block, 0u, 0x21u, 1u));
    }
    // Message 45: record a becomes record b, with their id bytes.
    void send_swap(recomp_func_t* handler, vaddr o, vaddr a, vaddr b, uint8_t id_a, uint8_t id_b) {
        // The swap notice holds two record addresses followed by their two id bytes at +8 and +9,
        // unlike the one-character notice built by send().
        write_u32(notice, a);
        write_u32(notice + 4, b);
        write_u8(notice + 8, id_a);
        write_u8(notice + 9, id_b);
        call(handler, o, notice, 45u);
    }
    // Sends a notice about one character: its address, then its id byte at +4. Address and id are
    // separate arguments, so a test can match by one and not the other.
    uint32_t send(recomp_func_t* handler, vaddr o, vaddr who, uint8_t id, uint32_t message) {
        write_u32(notice, who);
        // Clears the word whose first byte is the id, and so has to come before the id is written.
        write_u32(notice + 4, 0);
        write_u8(notice + 4, id);
        return U32(call(handler, o, notice, message));
    }

    // Held in an optional because it needs neighbours and is built in SetUp, after the base
    // fixture has started.
    std::optional<test::RandomDraws> draws;
    // Addresses of the fake drops in the order they were made. A drop stays listed after it ends,
    // so use alive() before treating an entry as live.
    std::vector<vaddr> sprites;
    std::vector<uint32_t> sprite_flips;
    bool fail_sprites = false;
    // What the faked class query returns. The default 4 matches the entry that Kind15Drips fills
    // in the debris class table.
    uint32_t debris_class = 4;
    vaddr hero = 0;
};

// ---------------------------------------------------------------------------
// The class-32 emitter.

class DripEmitters : public DripFixture {};

TEST_F(DripEmitters, CreationEndsTheCharactersOldEmittersAndFillsTheObject) {
    // Rate 0 earns no credit, so emitters of this kind never make drops and the test sees creation
    // alone.
    kind(4, 0.0f);
    const vaddr first = emitter();
    ASSERT_NE(first, 0u);
    // A waiting object built by hand, with update 13, kind 8 and 12 payload bytes. The payload
    // starts at +0x28 and is copied from the request, so it names the same character as the first
    // emitter.
    const vaddr waiting = U32(call(game::spawn_simple_object_nq, 300u, 0xFFFFFFFFu, 13u, 0u, 8u, 12u, 255u, 0u));
    for (uint32_t i = 0; i < 12; i += 4) write_u32(waiting + 0x28 + i, read_u32(spec_block + i));
    // Another character's emitter stays.
    const vaddr other = game::character_of_slot(2);
    write_u32(other, 2);
    write_u8(other + 0x3B, 4);
    // Reuses the request block for the other character. The waiting object took its copy above, so
    // this does not change it.
    game::store(rdram, spec_block, sp::owner, other);
    game::store(rdram, spec_block, sp::owner_id, uint8_t{4});
    const vaddr others = U32(call(game::char_drip_emitter_create, spec_block, 0u, 0x21u, 1u));
    const vaddr second = emitter(120, sp::timed);
    ASSERT_NE(second, 0u);
    EXPECT_FALSE(alive(first, de::object_class)) << "message 14 about the character ends the old emitter";
    EXPECT_FALSE(alive(waiting, so::object_class)) << "and the waiting object";
    EXPECT_TRUE(alive(others, de::object_class));
    EXPECT_EQ(read_u8(second + 0x01), 1u);
    EXPECT_EQ(read_u8(second + 0x0C), 0x21u);
    EXPECT_EQ(game::load(rdram, second, de::owner), hero);
    EXPECT_EQ(game::load(rdram, second, de::lifetime), 120);
    EXPECT_EQ(game::load(rdram, second, de::flags), sp::timed);
    // Both are addresses inside the object itself: the slots, and the caller's own area, which
    // begins where the base part ends.
    EXPECT_EQ(game::load(rdram, second, de::slot_array), second + de::slots);
    EXPECT_EQ(game::load(rdram, second, de::caller_tail), second + de::base_size);
    EXPECT_EQ(game::load(rdram, second, de::variant), the_variant);
    // A slot with a zero sprite word is free, so a new emitter has to start with all its slots
    // cleared.
    for (uint32_t i = 0; i < de::slot_count * sl::size; i += 4) ASSERT_EQ(read_u32(second + de::slots + i), 0u) << i;
}

TEST_F(DripEmitters, TheAccumulatorSpendsWholeUnitsOnFreePoints) {
    struct Case {
        const char* what;
        int32_t points;
        float rate;
        int32_t limit;
        float water;
        size_t made;
        float left;
        const char* order;
    };
    // Per drop: the pick, alpha, two wobble speeds, the unused draw, the hold.
    // A half-unit frame: the credit is the rate times the frame time.
    write_f32(frame_time, 0.5f);
    // With the half-unit frame, rate 5 earns 2.5: two drops, 0.5 left. Rate 2 earns exactly 1.0,
    // which is not spent because the credit has to exceed 1. Rate 7 with a limit of one drop earns
    // 3.5 and keeps 2.5. Under water, rate 3 earns 1.5 and the unit is spent although no drop
    // appears.
    const Case cases[] = {
        {"2.5 makes two, keeps 0.5", 4, 5.0f, 60, -1000.0f, 2, 0.5f, "UUUUUUUUUUUU"},
        {"exactly 1.0 makes none", 4, 2.0f, 60, -1000.0f, 0, 1.0f, ""},
        {"no points: no credit", 0, 10.0f, 60, -1000.0f, 0, 0.0f, ""},
        {"the live limit keeps the rest", 4, 7.0f, 1, -1000.0f, 1, 2.5f, "UUUUUU"},
        {"not above the water: four draws, no drop", 4, 3.0f, 60, 1000.0f, 0, 0.5f, "UUUU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kind(c.points, c.rate, c.limit);
        write_f32(hero + 0x118, c.water);
        // A new emitter for each case, so the accumulator and the live count start at zero instead
        // of carrying over.
        const vaddr e = emitter();
        sprites.clear();
        // Cleared after creation and right before the update, so the recorded order holds the
        // update's draws alone.
        draws->clear();
        neighbours.clear_calls();
        call(game::char_drip_emitter_update, e);
        EXPECT_EQ(sprites.size(), c.made);
        EXPECT_FLOAT_EQ(game::load(rdram, e, de::accumulator), c.left);
        EXPECT_EQ(draws->order(), c.order);
        EXPECT_EQ(game::load(rdram, e, de::live), static_cast<int32_t>(c.made));
    }
}

TEST_F(DripEmitters, ADropHoldsOnItsPointAndLetsGoWithItsSidewaysSpeed) {
    // The credit of 1.5 makes one drop and leaves 0.5. Hold base 2 with range 0 fixes the hold at
    // 2 whatever the draw is.
    kind(3, 1.5f, 60, 2, 0);
    const vaddr e = emitter();
    // Pick 2 steps from the highest free slot (2): slot 0; alpha 100 + 7.
    draws->script_u32({2, 7, 1, 3, 0, 0});
    call(game::char_drip_emitter_update, e);
    ASSERT_EQ(sprites.size(), 1u);
    const vaddr s = sprites[0];
    EXPECT_EQ(game::load(rdram, e + de::slots, sl::sprite), s);
    EXPECT_EQ(game::load(rdram, e + de::slots, sl::hold), 2);
    EXPECT_EQ(read_u8(s + 0x18), 77u) << "the variant's sprite";
    EXPECT_EQ(read_u16(s + 0x1A), 0x1001u);
    EXPECT_EQ(read_u8(s + 0x18 + 0x44), 107u);
    EXPECT_FLOAT_EQ(read_f32(s + 0x18 + 0x1C), 100.0f) << "point 0 through joint 0";
    EXPECT_EQ(sprite_flips[0], 2u) << "not upright: mirrored";
    // Routine byte 12 belongs to a drop held by its emitter. It turns to 13 on release, and later
    // tests use that byte to tell the two states apart.
    EXPECT_EQ(read_u8(s + 0x70), 12u);
    EXPECT_EQ(read_u8(s + 0x73), 13u);
    EXPECT_FLOAT_EQ(read_f32(s + 0x110 + 0x0C), -1.0f);
    // The drag value that SetUp put in the emitter's data.
    EXPECT_FLOAT_EQ(read_f32(s + 0x110 + 0x10), 0.75f);
    EXPECT_EQ(read_u16(s + 0x110 + 0x14), 15u);
    EXPECT_EQ(read_u16(s + 0x110 + 0x16), 17u);
    EXPECT_EQ(read_u8(s + 0x110 + 0x20), 2u);
    // The scripted wobble draws 1 and 3 arrive here and in the next byte as 5 and 7.
    EXPECT_EQ(read_u8(s + 0x110 + 0x23), 5u);
    EXPECT_EQ(read_u8(s + 0x110 + 0x24), 7u);
    EXPECT_FLOAT_EQ(read_f32(s + 0x110 + 0x2C), 6.0f);
    EXPECT_EQ(read_u32(s + 0x110 + 0x38), 0xC0DE0001u) << "the owner's floor contact";
    EXPECT_EQ(read_u8(s + 0x110 + 0x5C), the_variant);
    // The sprite maker leaves the position at +0x34; the joint moves 4 in x,
    // 3 in z (through the point), and the hold runs out on the third frame.
    game::store(rdram, dd::kinds, dk::rate, 0.0f);
    write_f32(frame_time_inverse, 0.5f);  // the last step's move times 1 / frame time
    // The hold goes 2, 1, 0, -1. Zero still holds, so the drop lets go in the third of these
    // updates and not in the second.
    for (int f = 0; f < 3; f++) {
        write_f32(joints, 100.0f + 4.0f * static_cast<float>(f + 1));
        write_f32(points + 8, 3.0f * static_cast<float>(f + 1));
        draws->script_u32({5});
        call(game::char_drip_emitter_update, e);
    }
    EXPECT_EQ(game::load(rdram, e + de::slots, sl::sprite), 0u);
    EXPECT_EQ(game::load(rdram, e, de::live), 0);
    // The speed is the last step's move times the inverse frame time: 4 x 0.5 = 2 in x, nothing in
    // y, 3 x 0.5 = 1.5 in z. Had the whole path since the start been used, x would be three times
    // as large.
    EXPECT_FLOAT_EQ(read_f32(s + 0x110), 2.0f);
    EXPECT_FLOAT_EQ(read_f32(s + 0x114), 0.0f);
    EXPECT_FLOAT_EQ(read_f32(s + 0x118), 1.5f);
    // From held to falling: the first two routine bytes change while the last keeps its value, so
    // the drop is drawn as before but moves on its own.
    EXPECT_EQ(read_u8(s + 0x70), 13u);
    EXPECT_EQ(read_u8(s + 0x71), 18u);
    EXPECT_EQ(read_u8(s + 0x72), 0u);
    EXPECT_EQ(read_u8(s + 0x73), 13u);
    EXPECT_EQ(game::read_s16(rdram, s + 0x1C), 45) << "40 + 5 % 10";
    EXPECT_EQ(read_u32(s + 0x58) & 1, 1u);
}

// Base 40, range 9: the draw's remainder is unsigned, so a draw with its top
// bit set still lands in 40..49.
TEST_F(DripEmitters, HoldTimesAndLivesTakeTheUnsignedRemainder) {
    kind(3, 1.5f, 60, 40, 9);
    const vaddr e = emitter();
    draws->script_u32({2, 0, 0, 0, 0, 0xFFFFFFF7u});  // pick, alpha, two wobbles, unused, hold
    call(game::char_drip_emitter_update, e);
    ASSERT_EQ(sprites.size(), 1u);
    // 0xFFFFFFF7 is 4294967287, and its remainder by 10 is 7, giving 47. Taken as signed it would
    // be -9 and the hold 31, outside the range.
    EXPECT_EQ(game::load(rdram, e + de::slots, sl::hold), 47);
    draws->script_u32({0xFFFFFFF7u});
    // Lets all held drops fall at once, without waiting for their holds. The drop takes its life
    // from one further draw, again 40 + 7.
    call(game::char_drip_emitter_release_all, e);
    EXPECT_EQ(game::read_s16(rdram, sprites[0] + 0x1C), 47);
    EXPECT_EQ(draws->unused(), 0u);
}

// Follows one emitter through the loss of its owner's joints: it ends, a simple object keeps the
// request and the remaining life, and once the joints are back that object makes a new emitter and
// ends itself.
TEST_F(DripEmitters, WithoutJointsAWaitingObjectMakesItAgain) {
    kind(2, 0.0f);
    const vaddr e = emitter(90, sp::timed);
    fail_sprites = false;
    kind(2, 1.5f);
    call(game::char_drip_emitter_update, e);
    ASSERT_EQ(sprites.size(), 1u);
    const vaddr held = sprites[0];
    // A null joint pointer, as for a character without a pose to hang drops on.
    write_u32(hero + 0x1D4, 0);
    call(game::char_drip_emitter_update, e);
    EXPECT_FALSE(alive(e, de::object_class));
    EXPECT_EQ(read_u8(held + 0x70), 13u) << "the destroy handler lets the held drop fall";
    // The waiting object: the request with the remaining life (90 - 2 ticks).
    vaddr w = 0;
    // Walks the class list through the links at +8 and keeps the last object. The list is group
    // 0's although the emitter was made in group 1: the waiting object does not stay in the
    // emitter's group.
    for (vaddr o = game::read_u32(rdram, game::object_list_head(0, so::object_class)); o != 0; o = read_u32(o + 8)) w = o;
    ASSERT_NE(w, 0u);
    EXPECT_EQ(game::load(rdram, w, so::kind), de::wait_kind);
    EXPECT_EQ(game::load(rdram, w, so::update), 13);
    EXPECT_EQ(game::load(rdram, w, so::flags), 1u);
    // Two updates of one tick have passed, the one that made the drop and the one that found no
    // joints, so 88 of the 90 ticks remain.
    EXPECT_EQ(game::load(rdram, w, so::timer), 88);
    EXPECT_EQ(read_u32(w + 0x28), hero);
    // Still no joints: it waits. With them: a new emitter, the object ends.
    call(game::char_drip_emitter_wait_update, w);
    EXPECT_TRUE(alive(w, so::object_class));
    write_u32(hero + 0x1D4, joints);
    // Changes the object's timer by hand. The new emitter's lifetime of 60 then proves that it
    // comes from the timer and not from a stored copy of the old life.
    write_u16(w + 0x0E, 60);
    call(game::char_drip_emitter_wait_update, w);
    EXPECT_FALSE(alive(w, so::object_class));
    vaddr again = 0;
    for (vaddr o = game::read_u32(rdram, game::object_list_head(0, de::object_class)); o != 0; o = read_u32(o + 8)) again = o;
    ASSERT_NE(again, 0u);
    EXPECT_EQ(game::load(rdram, again, de::lifetime), 60);
    EXPECT_EQ(game::load(rdram, again, de::flags), sp::timed);
    // The new emitter does not get the first one's tag 0x21 and group 1 back; it has tag 255 and
    // group 0.
    EXPECT_EQ(read_u8(again + 0x0C), 255u);
    EXPECT_EQ(read_u8(again + 0x01), 0u);
}

TEST_F(DripEmitters, MessagesEndOrStopTheEmitter) {
    kind(1, 0.0f);
    struct Case {
        uint32_t message;
        bool names_it;
        bool ends;
    };
    // Messages 12, 14, 80 and 0 end the emitter when the notice names its owner. 78 ends it
    // whoever is named, 13 does not end it at once, and an unknown number such as 99 changes
    // nothing even with the right owner.
    for (const Case& c : {Case{12, true, true}, Case{12, false, false}, Case{14, true, true}, Case{80, true, true},
                          Case{80, false, false}, Case{78, false, true}, Case{0, true, true}, Case{0, false, false},
                          Case{13, false, false}, Case{99, true, false}}) {
        const vaddr e = emitter();
        send(game::char_drip_emitter_message, e, c.names_it ? hero : 0x80700000, c.names_it ? 9 : 1, c.message);
        EXPECT_EQ(!alive(e, de::object_class), c.ends) << c.message << " " << c.names_it;
        call(game::object_destroy, e);
    }
    // Message 13 makes even an untimed emitter end 100 ticks later.
    const vaddr e = emitter(300, 0);
    // The address is a foreign one and just the id byte 9 agrees, so this also shows that the id
    // alone is enough to name the owner.
    send(game::char_drip_emitter_message, e, 0x80700000, 9, 13);
    EXPECT_EQ(game::load(rdram, e, de::lifetime), 100);
    EXPECT_EQ(game::load(rdram, e, de::flags), sp::timed);
    // A hundred one-tick updates bring the lifetime from 100 to 0, which still counts as alive.
    // The next one makes it negative and ends the emitter.
    for (int t = 0; t < 100; t++) call(game::char_drip_emitter_update, e);
    EXPECT_TRUE(alive(e, de::object_class));
    call(game::char_drip_emitter_update, e);
    EXPECT_FALSE(alive(e, de::object_class));
    // Message 45 hands the emitter to the new record.
    const vaddr f = emitter();
    const vaddr other = game::character_of_slot(3);
    // Both the address and the id byte have to move to the new record. With a stale id the next
    // update would take the owner for gone.
    send_swap(game::char_drip_emitter_message, f, hero, other, 9, 6);
    EXPECT_EQ(game::load(rdram, f, de::owner), other);
    EXPECT_EQ(game::load(rdram, f, de::owner_id), 6u);
}

// The object waiting for joints follows the emitter's messages: 13 makes
// the emitter it will make end 100 ticks later, the ending messages end it;
// it ends when its owner goes. The free-form destroy lets the drops fall too.
TEST_F(DripEmitters, TheWaitingObjectFollowsTheMessagesAndItsOwner) {
    kind(2, 1.5f);
    // Makes an untimed emitter, takes the joints away and updates it once, which leaves a waiting
    // object. The hero's joint pointer is still null afterwards, so a caller that wants the
    // emitter made again has to restore it.
    const auto waiting = [&] {
        const vaddr e = emitter(90, 0);
        write_u32(hero + 0x1D4, 0);
        call(game::char_drip_emitter_update, e);
        vaddr w = 0;
        for (vaddr o = game::read_u32(rdram, game::object_list_head(0, so::object_class)); o != 0; o = read_u32(o + 8)) w = o;
        return w;
    };
    const vaddr w = waiting();
    ASSERT_NE(w, 0u);
    // Matched by the id byte again. On the waiting object message 13 sets the timer at +0x0E to
    // 100 and the timed bit at +0x0D, and both pass to the emitter made later.
    send(game::char_drip_emitter_wait_message, w, 0x80700000, 9, 13);
    EXPECT_TRUE(alive(w, so::object_class));
    EXPECT_EQ(read_u16(w + 0x0E), 100u);
    EXPECT_EQ(read_u8(w + 0x0D) & 1, 1);
    write_u32(hero + 0x1D4, joints);
    call(game::char_drip_emitter_wait_update, w);
    vaddr again = 0;
    for (vaddr o = game::read_u32(rdram, game::object_list_head(0, de::object_class)); o != 0; o = read_u32(o + 8)) again = o;
    ASSERT_NE(again, 0u);
    EXPECT_EQ(game::load(rdram, again, de::lifetime), 100) << "the emitter made again ends 100 ticks on";
    EXPECT_EQ(game::load(rdram, again, de::flags), sp::timed);
    call(game::object_destroy, again);
    const vaddr untimed = waiting();
    EXPECT_EQ(read_u8(untimed + 0x0D) & 1, 0) << "an untimed emitter waits untimed";
    write_u32(hero + 0x1D4, joints);
    // The counterpart to the timed case: without the timed bit the timer is not handed on, so the
    // emitter gets the default 300 and not 77.
    write_u16(untimed + 0x0E, 77);
    call(game::char_drip_emitter_wait_update, untimed);
    for (vaddr o = game::read_u32(rdram, game::object_list_head(0, de::object_class)); o != 0; o = read_u32(o + 8)) again = o;
    EXPECT_EQ(game::load(rdram, again, de::lifetime), 300);
    EXPECT_EQ(game::load(rdram, again, de::flags), 0u);
    call(game::object_destroy, again);

    struct Case {
        uint32_t message;
        bool names_it, ends;
    };
    for (const Case& c : {Case{12, true, true}, Case{12, false, false}, Case{14, true, true}, Case{80, true, true},
                          Case{78, false, true}, Case{0, true, true}, Case{0, false, false}, Case{99, true, false}}) {
        const vaddr o = waiting();
        send(game::char_drip_emitter_wait_message, o, c.names_it ? hero : 0x80700000, c.names_it ? 9 : 1, c.message);
        EXPECT_EQ(!alive(o, so::object_class), c.ends) << c.message << " " << c.names_it;
        // An object that a message has already ended must not be destroyed a second time.
        if (alive(o, so::object_class)) call(game::object_destroy, o);
    }
    const vaddr gone = waiting();
    // The joints are still null here, so the object can only be ending because the id byte
    // differs, not because it made its emitter.
    write_u8(hero + 0x3B, 10);
    call(game::char_drip_emitter_wait_update, gone);
    EXPECT_FALSE(alive(gone, so::object_class)) << "its owner's slot holds another character";
    write_u8(hero + 0x3B, 9);
    write_u32(hero + 0x1D4, joints);

    const vaddr e = emitter();
    call(game::char_drip_emitter_update, e);
    // The first update makes a drop from 1.5 credit and the second another from 0.5 + 1.5, so
    // sprites.back() is a drop that has just been hung up and is still held.
    call(game::char_drip_emitter_update, e);
    ASSERT_FALSE(sprites.empty());
    const vaddr held = sprites.back();
    // Replaces the final unlink, so the emitter's memory stays as it is and the hand-over to that
    // routine can be counted and its argument checked.
    neighbours.fake(game::fn::object_unlink_free);
    call(game::char_drip_emitter_destroy_free, e);
    EXPECT_EQ(read_u8(held + 0x70), 13u) << "the held drop falls";
    ASSERT_EQ(neighbours.count(game::fn::object_unlink_free), 1u);
    EXPECT_EQ(neighbours.last(game::fn::object_unlink_free).address("object"), e);
}

TEST_F(DripEmitters, AGoneOwnerOrARunOutLifeEndsIt) {
    kind(1, 0.0f);
    // A life of 1 goes to 0 in the first update and to -1 in the second; the emitter ends when the
    // value is negative.
    const vaddr timed = emitter(1, sp::timed);
    call(game::char_drip_emitter_update, timed);
    EXPECT_TRUE(alive(timed, de::object_class)) << "lifetime 0 is not yet negative";
    call(game::char_drip_emitter_update, timed);
    EXPECT_FALSE(alive(timed, de::object_class));
    const vaddr e = emitter();
    write_u8(hero + 0x3B, 10);  // the slot holds another character now
    call(game::char_drip_emitter_update, e);
    EXPECT_FALSE(alive(e, de::object_class));
}

// ---------------------------------------------------------------------------
// The kind-15 emitter.

class Kind15Drips : public DripFixture {
protected:
    void SetUp() override {
        DripFixture::SetUp();
        for (uint32_t i = 0; i < 11; i++) {
            // Both tables have eleven 16-byte points: a joint byte, then x, y and z from +4. They
            // differ in the joint alone, 0 or 2, so a drop near x = 100 came from the common table
            // and one near 500 from the type-54 table.
            for (vaddr table : {kd::body_points, kd::body_points_type54}) {
                write_u8(table + 16 * i, table == kd::body_points ? 0 : 2);
                write_f32(table + 16 * i + 4, static_cast<float>(i));
                write_f32(table + 16 * i + 8, 0.0f);
                write_f32(table + 16 * i + 12, 0.0f);
            }
        }
        // With both factors at 1 and a frame time of 1, the credit of an update is simply its unit
        // draw.
        write_f32(kd::rate_a, 1.0f);
        write_f32(kd::rate_b, 1.0f);
        write_f32(kd::fall_base, 0.0f);
        write_f32(kd::fall_scale, -0.01f);
        write_u8(kd::sprites, 40);
        write_u8(kd::sprites + 1, 41);
        write_u8(kd::debris_classes + 16 * 4, 0);
    }
    // Spawns for hero with tag 0x33 in group 1. A life of -1 is sign-extended by the cast and
    // means no limit.
    vaddr spawn(int16_t life = -1, vaddr second = 0) {
        return U32(call(game::char_drip_emitter_spawn, hero, second, static_cast<uint32_t>(life), 0x33u, 1u));
    }
};

TEST_F(Kind15Drips, TheSecondCharactersDebrisClassPicksTheLookOrRefuses) {
    const vaddr s = game::character_of_slot(4);
    write_u32(s, 4);
    struct Case {
        uint8_t type;
        uint32_t cls;
        uint8_t class_byte;
        bool made;
        uint8_t look;
        size_t class_queries;
    };
    // For an ordinary second character the class is queried, and its table byte gives look 0 or 1,
    // while 2 refuses. Class 99 is refused even with byte 0. Types 83 and 165 skip the query and
    // get look 0, whatever class or byte is set.
    for (const Case& c : {Case{10, 7, 0, true, 0, 1}, Case{10, 7, 1, true, 1, 1}, Case{10, 7, 2, false, 0, 1},
                          Case{10, 99, 0, false, 0, 1}, Case{83, 99, 0, true, 0, 0}, Case{165, 7, 2, true, 0, 0}}) {
        write_u8(s + 0x04, c.type);
        debris_class = c.cls;
        write_u8(kd::debris_classes + 16 * c.cls, c.class_byte);
        neighbours.clear_calls();
        const vaddr e = spawn(-1, s);
        EXPECT_EQ(e != 0, c.made) << int{c.type} << " " << c.cls;
        EXPECT_EQ(neighbours.count(game::fn::func_15134070), c.class_queries);
        if (e != 0) {
            EXPECT_EQ(game::load(rdram, e, k15::look), c.look);
            call(game::object_destroy, e);
        }
    }
    // Without a first character nothing is spawned and the result is zero.
    EXPECT_EQ(U32(call(game::char_drip_emitter_spawn, 0u, 0u, 1000u, 255u, 0u)), 0u);
}

TEST_F(Kind15Drips, LifeMinusOneHasNoLimitAndOtherLivesCountDown) {
    const vaddr forever = spawn(-1);
    // An unlimited emitter still carries 300 in its timer; the clear flag bit is what keeps it
    // from counting down. The 1000-tick one below has the bit set.
    EXPECT_EQ(game::load(rdram, forever, so::timer), 300);
    EXPECT_EQ(game::load(rdram, forever, so::flags), 0u);
    EXPECT_EQ(game::load(rdram, forever, so::kind), k15::kind);
    EXPECT_EQ(game::load(rdram, forever, so::update), 19);
    EXPECT_EQ(read_u8(forever + 0x0C), 0x33u);
    EXPECT_EQ(game::load(rdram, forever, k15::owner), hero);
    EXPECT_EQ(game::load(rdram, forever, k15::owner_id), 9u);
    const vaddr timed = spawn(1000);
    EXPECT_FALSE(alive(forever, so::object_class)) << "one emitter per character";
    EXPECT_EQ(game::load(rdram, timed, so::timer), 1000);
    EXPECT_EQ(game::load(rdram, timed, so::flags), 1u);
}

// Follows one drop from credit to release, with uneven factors, so that a factor left out or
// applied in a different order changes a checked number.
TEST_F(Kind15Drips, DropsClingThenFallStraightFromAStillPoint) {
    const vaddr e = spawn(-1);
    // The credit's two game factors and the frame time each count, and the
    // fall's base is added before its scale.
    write_f32(kd::rate_a, 1.6f);
    write_f32(kd::rate_b, 0.75f);
    write_f32(frame_time, 0.9f);
    write_f32(kd::fall_base, 37.0f);
    // rand_unit 1.5 for the credit; the pick, life 52 + 3, alpha, second
    // alpha, fall unit, two steps, mark flag 1, then the hold 20 + 1.
    draws->script_unit({1.5f, 0.5f});
    draws->script_u32({0, 3, 10, 20, 2, 2, 1, 1});
    call(game::drip_emitter_update, e);
    ASSERT_EQ(sprites.size(), 1u);
    const vaddr s = sprites[0];
    EXPECT_EQ(game::load(rdram, e + k15::slots + sl::size * 10, sl::sprite), s) << "the highest free slot first";
    EXPECT_EQ(game::load(rdram, e, k15::clinging), 1);
    // The credit is 1.5 x 1.6 x 0.75 x 0.9 = 1.62, and one drop costs 1. EXPECT_EQ compares
    // exactly, so the order of the multiplications counts down to the last bit.
    EXPECT_EQ(game::load(rdram, e, k15::accumulator), 1.5f * 1.6f * 0.75f * 0.9f - 1.0f);
    EXPECT_EQ(read_u8(s + 0x18), 40u);
    // Base 52 plus the scripted 3.
    EXPECT_EQ(read_u16(s + 0x1C), 55u);
    EXPECT_EQ(read_u8(s + 0x18 + 0x44), 165u);
    EXPECT_EQ(read_u8(s + 0x18 + 0x45), 120u);
    // Point 10 has x = 10 and joint 0 adds 100. This confirms the slot number: slot and body point
    // share one index.
    EXPECT_FLOAT_EQ(read_f32(s + 0x18 + 0x1C), 110.0f);
    EXPECT_EQ(sprite_flips[0], 2u);
    EXPECT_EQ(read_u8(s + 0x70), 17u);
    EXPECT_EQ(read_u8(s + 0x73), 16u);
    // (506 x 0.5 + 37) x -0.01 = -2.9. Scaling before adding the base would give about 34.5
    // instead, so the order is visible.
    EXPECT_EQ(read_f32(s + 0x11C), (506.0f * 0.5f + 37.0f) * -0.01f);
    EXPECT_EQ(read_u8(s + 0x122), 6u);
    EXPECT_EQ(read_u8(s + 0x123), 6u);
    EXPECT_FLOAT_EQ(read_f32(s + 0x128), 25.0f);
    EXPECT_EQ(read_u8(s + 0x134), 1u);
    EXPECT_EQ(game::load(rdram, e + k15::slots + sl::size * 10, sl::hold), 21);
    // The point does not move: after 22 ticks the drop lets go straight down.
    write_f32(s + 0x34, 110.0f);
    write_f32(s + 0x3C, 0.0f);
    write_f32(kd::rate_a, 0.0f);
    // The hold of 21 reaches 0 after 21 updates and goes negative in the 22nd, which is when the
    // drop lets go.
    for (int t = 0; t < 22; t++) call(game::drip_emitter_update, e);
    EXPECT_EQ(game::load(rdram, e + k15::slots + sl::size * 10, sl::sprite), 0u);
    EXPECT_EQ(game::load(rdram, e, k15::clinging), 0);
    EXPECT_FLOAT_EQ(read_f32(s + 0x110), 0.0f);
    EXPECT_FLOAT_EQ(read_f32(s + 0x118), 0.0f);
    // A clinging drop has 17 in the first routine byte and a falling one 16. These are not the
    // class-32 emitter's 12 and 13.
    EXPECT_EQ(read_u8(s + 0x70), 16u);
    EXPECT_EQ(read_u8(s + 0x71), 27u);
    EXPECT_EQ(read_u8(s + 0x73), 16u);
    EXPECT_EQ(read_u32(s + 0x58) & 1, 1u);
    EXPECT_TRUE(alive(s, drop_class)) << "a released drop lives on by itself";
}

TEST_F(Kind15Drips, AFailedSpriteStillSpendsItsUnitAndBusySlotsStopTheCredit) {
    const vaddr e = spawn(-1);
    fail_sprites = true;
    // Three units of the 3.5 are tried and spent although no sprite comes back. Keeping them would
    // let the credit pile up and burst out once sprites can be made again.
    draws->script_unit({3.5f});
    call(game::drip_emitter_update, e);
    EXPECT_FLOAT_EQ(game::load(rdram, e, k15::accumulator), 0.5f);
    EXPECT_EQ(game::load(rdram, e, k15::clinging), 0);
    // Every slot busy: no free slot, no credit.
    fail_sprites = false;
    for (uint32_t i = 0; i < 11; i++) {
        // Any nonzero word makes a slot busy. The hold of 50 keeps the update from releasing one
        // and so freeing a slot.
        game::store(rdram, e + k15::slots + sl::size * i, sl::sprite, 0x80700000u + 0x200 * i);
        game::store(rdram, e + k15::slots + sl::size * i, sl::hold, 50);
    }
    draws->clear();
    call(game::drip_emitter_update, e);
    EXPECT_FLOAT_EQ(game::load(rdram, e, k15::accumulator), 0.5f);
    // With no free slot the update does not even take the credit draw, so the random sequence is
    // not advanced.
    EXPECT_EQ(draws->order(), "");
}

TEST_F(Kind15Drips, TypeFiftyFourHangsOnItsOwnPointsAndNoPoseDropsTheClinging) {
    write_u8(hero + 0x04, 54);
    const vaddr e = spawn(-1);
    draws->script_unit({1.5f});
    call(game::drip_emitter_update, e);
    ASSERT_EQ(sprites.size(), 1u);
    const vaddr s = sprites[0];
    // The pick is not scripted here, so the drop may sit on any point. The result 99 means no slot
    // holds it, and the ASSERT_LT below catches that before the index is used.
    const auto slot_of = [&] {
        for (uint32_t i = 0; i < 11; i++)
            if (game::load(rdram, e + k15::slots + sl::size * i, sl::sprite) == s) return i;
        return 99u;
    };
    const uint32_t i = slot_of();
    ASSERT_LT(i, 11u);
    EXPECT_FLOAT_EQ(read_f32(s + 0x18 + 0x1C), 500.0f + static_cast<float>(i)) << "joint 2 of the type-54 table";
    // Moves the joint by 100. The clinging drop has to follow in the same update, with its
    // position at +0x34 rewritten from joint and point.
    write_f32(joints + 64 * 2, 600.0f);
    write_f32(kd::rate_a, 0.0f);
    call(game::drip_emitter_update, e);
    EXPECT_FLOAT_EQ(read_f32(s + 0x34), 600.0f + static_cast<float>(i));
    // With this value in the character's byte at +0x74 there is no pose to place the drops by. The
    // clinging ones end at once instead of falling, and the emitter itself goes on.
    write_u8(hero + 0x74, 0x1F);
    call(game::drip_emitter_update, e);
    EXPECT_FALSE(alive(s, drop_class)) << "no pose this frame: the clinging drop ends";
    EXPECT_EQ(game::load(rdram, e, k15::clinging), 0);
    EXPECT_TRUE(alive(e, so::object_class));
}

TEST_F(Kind15Drips, MessagesEndItOrSwapItsCharacter) {
    const vaddr e = spawn(-1);
    const vaddr other = game::character_of_slot(3);
    // Here hero is the second record of the swap, and the emitter moves to the first. The later
    // case has hero first, so together they show that the exchange works both ways.
    send_swap(game::drip_emitter_message, e, other, hero, 6, 9);
    EXPECT_EQ(game::load(rdram, e, k15::owner), other);
    EXPECT_EQ(game::load(rdram, e, k15::owner_id), 6u);
    send(game::drip_emitter_message, e, hero, 9, 0);
    EXPECT_TRUE(alive(e, so::object_class)) << "it follows the other record now";
    // The id byte 6 names its present character, so it is the message number 12 and not the name
    // that is ignored.
    send(game::drip_emitter_message, e, hero, 6, 12);
    EXPECT_TRUE(alive(e, so::object_class)) << "other messages are ignored";
    send(game::drip_emitter_message, e, 0x80700000, 6, 19);
    EXPECT_FALSE(alive(e, so::object_class)) << "the id byte names it";

    // A swap naming its character first moves it to the second record.
    const vaddr f = spawn(-1);
    send_swap(game::drip_emitter_message, f, hero, other, 9, 6);
    EXPECT_EQ(game::load(rdram, f, k15::owner), other);
    EXPECT_EQ(game::load(rdram, f, k15::owner_id), 6u);
}

// An emitter whose character is gone sets its timer to end; the free-form
// destroy takes its clinging drops with it.
TEST_F(Kind15Drips, AGoneCharacterEndsItAndTheFreeFormTakesItsDrops) {
    const vaddr e = spawn(-1);
    write_u32(hero, 0);
    call(game::drip_emitter_update, e);
    // The update does not destroy the emitter itself. It sets the timer negative, and the object
    // ends through its timer.
    EXPECT_EQ(static_cast<int16_t>(read_u16(e + 0x0E)), -1);
    write_u32(hero, 1);
    const vaddr g = spawn(-1);
    draws->script_unit({1.5f, 0.5f});
    draws->script_u32({0, 3, 10, 20, 2, 2, 1, 1});
    call(game::drip_emitter_update, g);
    ASSERT_EQ(sprites.size(), 1u);
    const vaddr clinging = sprites.back();
    // Stops at the hand-over to the default free, so the emitter's clinging count can still be
    // read after its own cleanup.
    neighbours.fake(game::fn::simple_object_destroy_free);
    call(game::drip_emitter_free, g);
    EXPECT_NE(class_of(clinging), drop_class) << "its drops are destroyed";
    EXPECT_EQ(game::load(rdram, g, k15::clinging), 0);
    ASSERT_EQ(neighbours.count(game::fn::simple_object_destroy_free), 1u);
    EXPECT_EQ(neighbours.last(game::fn::simple_object_destroy_free).address("object"), g);
}

// ---------------------------------------------------------------------------
// The drip follower and its templated drops.

class DripFollower : public DripFixture {
protected:
    void SetUp() override {
        DripFixture::SetUp();
        neighbours.fake(game::fn::effect_from_template_std, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::effect_from_template_std);
            std::vector<uint8_t> t(game::effect_template::size);
            // Copies the template while the call is running, because the caller may reuse that
            // memory once the call returns.
            for (uint32_t i = 0; i < game::effect_template::size; i++) t[i] = game::read_u8(rd, received.address("source") + i);
            templates.push_back(t);
            tags.push_back(received.u32("tag"));
            // Effects lie 0x100 apart in the order of the templates recorded. After
            // templates.clear() the next one is at drop_effects again, and the tests count on
            // that.
            const vaddr e = drop_effects + 0x100 * static_cast<uint32_t>(templates.size() - 1);
            cx->r2 = fail_drops ? 0 : game::reg_of(e);
        });
        neighbours.fake(game::fn::pos_in_world_bounds, [this](uint8_t*, recomp_context* cx) { cx->r2 = in_world; });
        neighbours.fake(game::fn::floor_find_cached_ext, [this](uint8_t* rd, recomp_context* cx) {
            // Writes a height of 33 even when the search is set to fail. A drop with 33 in that
            // case would show that the result had not been checked.
            game::write_f32(rd, neighbours.last(game::fn::floor_find_cached_ext).address("contact"), 33.0f);
            cx->r2 = floor_found;
        });
        // A straight line in place of a cosine: the low byte of the angle over 64, so 0 gives 0
        // and 64 gives 1.
        neighbours.fake(game::fn::cos_byte_angle, [this](uint8_t*, recomp_context* cx) {
            cx->f0.fl = float(neighbours.last(game::fn::cos_byte_angle).u32("angle") & 0xFF) / 64;
        });
        neighbours.fake_all(game::fn::splat_on_surface, game::fn::debris_chunk_spawn, game::fn::dir_from_angles_rad);
        write_u32(sprite_looks + 4 * 6, look_routine);
        neighbours.fake(look_routine, gpr{0x5A});
        const uint32_t v = 0;
        write_f32(fd::offsets + 12 * v, 1.0f);
        write_u8(fd::joints + v, 2);
        // Base and range work together. The credit is 0.5 plus the unit draw, the speed 2 to 6,
        // the life 30 to 39 ticks before the drop adds its own 18, and the size 3 to 5.
        write_f32(fd::rate_base + 4 * v, 0.5f);
        write_f32(fd::rate_range + 4 * v, 1.0f);
        write_f32(fd::speed_base + 4 * v, 2.0f);
        write_f32(fd::speed_range + 4 * v, 4.0f);
        write_u16(fd::life_base + 2 * v, 30);
        write_u16(fd::life_range + 2 * v, 9);
        write_f32(fd::size_base + 4 * v, 3.0f);
        write_f32(fd::size_range + 4 * v, 2.0f);
        write_f32(fd::floor_test + 4 * v, 1.0f);
        write_u8(fd::drop_kind + v, 6);
        write_f32(fd::out_of_world_floor, -900.0f);
        write_f32(fd::no_floor, -800.0f);
        write_f32(fd::untested_floor, -700.0f);
        write_f32(fd::amp_a, 0.5f);
        write_f32(fd::amp_b, 1.0f);
    }
    // Makes a follower on hero with tag 0x42 in group 1. A life of -1 means no time limit.
    vaddr follower(int16_t life = 50) {
        return U32(call(game::func_151925C4, hero, static_cast<uint32_t>(life), 0x42u, 1u));
    }

    static constexpr vaddr drop_effects = 0x80680000;
    std::vector<std::vector<uint8_t>> templates;
    std::vector<uint32_t> tags;
    bool fail_drops = false;
    uint32_t in_world = 1, floor_found = 1;
};

TEST_F(DripFollower, OnlyFourFamiliesOfTypesHaveAVariant) {
    struct Case {
        uint8_t type;
        int variant;
    };
    // Types on both sides of the accepted ones are tried: 4 is taken and 5 refused, and 16, 88 and
    // 121 are accepted while the neighbours tested beside them are not.
    for (const Case& c : {Case{0, 0}, Case{4, 0}, Case{5, -1}, Case{15, -1}, Case{16, 1}, Case{17, -1}, Case{87, -1},
                          Case{88, 2}, Case{89, -1}, Case{120, -1}, Case{121, 3}, Case{122, -1}, Case{255, -1}}) {
        write_u8(hero + 0x04, c.type);
        // Gives each variant its own joint, 1 + variant. The stored offset of 64 bytes a joint
        // then tells which variant was chosen; type 88, for example, has to give 192.
        write_u8(fd::joints + (c.variant < 0 ? 0 : c.variant), static_cast<uint8_t>(c.variant < 0 ? 0 : 1 + c.variant));
        const vaddr o = follower();
        EXPECT_EQ(o != 0, c.variant >= 0) << int{c.type};
        if (o != 0) {
            EXPECT_EQ(game::load(rdram, o, df::joint_offset), 64u * static_cast<uint32_t>(1 + c.variant));
            call(game::object_destroy, o);
        }
    }
    EXPECT_EQ(U32(call(game::func_151925C4, 0u, 50u, 255u, 1u)), 0u);
}

TEST_F(DripFollower, ThePayloadCarriesTheVariantAndTheLifeItsTimer) {
    const vaddr o = follower(50);
    ASSERT_NE(o, 0u);
    EXPECT_EQ(game::load(rdram, o, so::kind), df::kind);
    EXPECT_EQ(game::load(rdram, o, so::update), 29);
    EXPECT_EQ(game::load(rdram, o, so::draw), -1);
    EXPECT_EQ(game::load(rdram, o, so::timer), 50);
    EXPECT_EQ(game::load(rdram, o, so::flags), 1u);
    EXPECT_EQ(read_u8(o + 0x0C), 0x42u);
    EXPECT_EQ(game::load(rdram, o, df::owner), hero);
    EXPECT_EQ(game::load(rdram, o, df::owner_id), 9u);
    EXPECT_FLOAT_EQ(read_f32(o + df::offset), 1.0f);
    // Stored as a byte offset and not as a joint number: joint 2 x 64.
    EXPECT_EQ(game::load(rdram, o, df::joint_offset), 128u);
    EXPECT_FLOAT_EQ(game::load(rdram, o, df::rate_range), 1.0f);
    EXPECT_EQ(game::load(rdram, o, df::life_range), 9);
    EXPECT_EQ(game::load(rdram, o, df::alpha_base), 100u);
    EXPECT_EQ(game::load(rdram, o, df::alpha_range), 155u);
    EXPECT_FLOAT_EQ(game::load(rdram, o, df::size_base), 3.0f);
    EXPECT_EQ(game::load(rdram, o, df::drop_kind), 6u);
    EXPECT_EQ(read_u32(o + df::contact), 0xC0DE0001u);
    const vaddr untimed = follower(-1);
    EXPECT_EQ(game::load(rdram, untimed, so::timer), 300);
    EXPECT_EQ(game::load(rdram, untimed, so::flags), 0u);
}

TEST_F(DripFollower, TheCreditMakesDropsAtThePointAboveTheFloorFound) {
    struct Case {
        const char* what;
        float unit;  // the rate draw: 0.5 + unit
        float floor_test;
        uint32_t in_world, found;
        bool joints;
        uint32_t drops;
        float floor, left;
        size_t searches;
    };
    // The credit is 0.5 + unit and has to exceed 1 before a drop is made. At 2.5 there are two
    // drops but one floor search, whose result both share. Without joints the 2.5 still falls to
    // 0.5, so no burst of saved drops follows when the joints return.
    const Case cases[] = {
        {"exactly 1.0: none", 0.5f, 1.0f, 1, 1, true, 0, 0.0f, 1.0f, 0},
        {"2.5: two, the floor found", 2.0f, 1.0f, 1, 1, true, 2, 33.0f, 0.5f, 1},
        {"no floor found", 1.0f, 1.0f, 1, 0, true, 1, -800.0f, 0.5f, 1},
        {"outside the world", 1.0f, 1.0f, 0, 1, true, 1, -900.0f, 0.5f, 0},
        {"floor test 0: the fixed height, no search", 1.0f, 0.0f, 1, 1, true, 1, -700.0f, 0.5f, 0},
        {"no joints: the whole units are lost", 2.0f, 1.0f, 1, 1, false, 0, 0.0f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_f32(fd::floor_test, c.floor_test);
        in_world = c.in_world;
        floor_found = c.found;
        write_u32(hero + 0x1D4, c.joints ? joints : 0);
        const vaddr o = follower();
        // Written after creation, so finding it on the drop shows that the triangle is read from
        // the follower at the time the drop is made.
        write_u32(o + df::contact + 4, 0x00110022);  // the floor triangle's first corner
        templates.clear();
        tags.clear();
        neighbours.clear_calls();
        // The rate; per drop the unused draw, speed, size and the drop's two
        // amplitudes; life, alpha and the drop's six words.
        draws->script_unit({c.unit});
        for (uint32_t d = 0; d < c.drops; d++) {
            draws->script_unit({0.9f, 0.25f, 0.5f, 0.0f, 0.0f});
            draws->script_u32({3, 20, 0, 0, 0, 0, 0, 0});
        }
        call(game::char_drip_follower_update, o);
        EXPECT_EQ(draws->unused(), 0u);
        ASSERT_EQ(templates.size(), c.drops);
        EXPECT_EQ(neighbours.count(game::fn::floor_find_cached_ext), c.searches);
        EXPECT_FLOAT_EQ(game::load(rdram, o, df::accumulator), c.left);
        if (c.drops == 0) continue;
        // Console words are big-endian, so the value is put together from four bytes with the
        // highest first.
        const auto f32 = [&](uint32_t at) {
            const auto& t = templates[0];
            return game::bits_float(uint32_t{t[at]} << 24 | uint32_t{t[at + 1]} << 16 | uint32_t{t[at + 2]} << 8 | t[at + 3]);
        };
        EXPECT_FLOAT_EQ(f32(0x30), 501.0f) << "offset 1 through joint 2";
        EXPECT_FLOAT_EQ(f32(0x48), 0.0f) << "the direction is zero";
        EXPECT_FLOAT_EQ(f32(0x54), 3.0f) << "speed 2 + 0.25 x 4";
        EXPECT_EQ(templates[0][0x0B], 51u) << "life 30 + 3 % 10, + 18";
        EXPECT_EQ(templates[0][0x1B], 120u) << "alpha 100 + 20";
        EXPECT_FLOAT_EQ(f32(0x28), 4.0f) << "size 3 + 0.5 x 2";
        EXPECT_FLOAT_EQ(game::load(rdram, drop_effects, dp::floor_height), c.floor);
        EXPECT_EQ(read_u32(drop_effects + dp::floor_triangle), 0x00110022u) << "the follower's floor triangle";
        EXPECT_EQ(game::load(rdram, drop_effects, dp::kind), 6u);
        EXPECT_EQ(tags[0], 0x42u);
        call(game::object_destroy, o);
    }
}

TEST_F(DripFollower, DropLivesAndAlphasTakeTheUnsignedRemainder) {
    const vaddr o = follower();
    draws->script_unit({1.0f, 0.9f, 0.25f, 0.5f, 0.0f, 0.0f});  // one drop
    // 0xFFFFFFF7 % 10 is 7, and 0xFFFFFFF0 % 156 is 84. Signed remainders would be -9 and -16,
    // giving a life of 39 and an alpha of 84 instead of 55 and 184.
    draws->script_u32({0xFFFFFFF7u, 0xFFFFFFF0u, 0, 0, 0, 0, 0, 0});
    call(game::char_drip_follower_update, o);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0][0x0B], 55u) << "life 30 + 7, + 18";
    EXPECT_EQ(templates[0][0x1B], 184u) << "alpha 100 + (2^32 - 16) % 156";
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(DripFollower, AFollowerWhoseOwnerIsGoneEndsThroughItsTimer) {
    const vaddr o = follower(-1);
    // The id byte differs from the stored 9, so the slot holds somebody else. The timer turns from
    // 300 to -1 even though this follower has no time limit, and no draw is taken.
    write_u8(hero + 0x3B, 1);
    call(game::char_drip_follower_update, o);
    EXPECT_EQ(game::load(rdram, o, so::timer), -1);
    EXPECT_EQ(draws->order(), "");
}

TEST_F(DripFollower, TheDropsTemplateAndTailInDrawOrder) {
    const vaddr pos = 0x80603000, dir = 0x80603010, tri = 0x80603020;
    write_f32(pos, 1.0f), write_f32(pos + 4, 2.0f), write_f32(pos + 8, 3.0f);
    for (uint32_t i = 0; i < 12; i += 4) write_u32(dir + i, 0);
    // Eighteen bytes, all different. The last one is checked on the drop, as a copy made in whole
    // words could stop at 16.
    for (uint32_t i = 0; i < 18; i++) write_u8(tri + i, static_cast<uint8_t>(i + 1));
    draws->script_u32({1, 0, 0x1234, 0x56, 5, 0});
    draws->script_unit({0.0f, 1.0f});
    const vaddr e = U32(call(game::drip_drop_spawn, pos, dir, game::float_bits(7.0f), 40u, 200u, 255u,
                             game::float_bits(4.0f), 1u, game::float_bits(-50.0f), tri, 6u, 0x42u, 2u));
    ASSERT_EQ(e, drop_effects);
    EXPECT_EQ(draws->order(), "UUUUUURR") << "flags, phases, speeds, amplitudes (look between)";
    const auto& t = templates[0];
    const auto word = [&](uint32_t at) { return uint32_t{t[at]} << 24 | uint32_t{t[at + 1]} << 16 | uint32_t{t[at + 2]} << 8 | t[at + 3]; };
    EXPECT_EQ(word(0x00), 0x00200005u);
    EXPECT_EQ(word(0x08), 0x4401003Au) << "lifetime + 18";
    EXPECT_EQ(t[0x1B], 200u);
    EXPECT_EQ(t[0x1C], 255u);
    EXPECT_EQ(t[0x1D], 0x5Au) << "the kind's look routine";
    EXPECT_EQ(word(0x1C) & 0xFFFF, 18u);
    EXPECT_EQ(word(0x20), 14u << 16 | 1u);
    EXPECT_EQ(word(0x58), 0x0001C247u) << "the first coin adds 0x40";
    EXPECT_EQ(word(0x60), 0x06080FFFu);
    EXPECT_EQ(t[0x65], 3u);
    EXPECT_EQ(game::bits_float(word(0x54)), 7.0f);
    EXPECT_EQ(game::bits_float(word(0x28)), 4.0f);
    EXPECT_EQ(game::bits_float(word(0x34)), 2.0f);
    EXPECT_FLOAT_EQ(game::load(rdram, e, dp::size), 4.0f);
    // The phase keeps the low byte of its draw: 0x1234 becomes 0x34.
    EXPECT_EQ(read_u8(e + dp::phases), 0x34u);
    EXPECT_EQ(read_u8(e + dp::phases + 1), 0x56u);
    // Each wobble speed is the scripted draw plus 5: 5 gives 10 and 0 gives 5.
    EXPECT_EQ(read_u8(e + dp::speeds), 10u);
    EXPECT_EQ(read_u8(e + dp::speeds + 1), 5u);
    EXPECT_FLOAT_EQ(game::load(rdram, e, dp::amp_a), 0.5f * 4.0f);
    EXPECT_FLOAT_EQ(game::load(rdram, e, dp::amp_b), 1.25f * 4.0f);
    EXPECT_FLOAT_EQ(game::load(rdram, e, dp::floor_height), -50.0f);
    EXPECT_EQ(read_u8(e + dp::floor_triangle + 17), 18u);
    EXPECT_EQ(game::load(rdram, e, dp::kind), 6u);
    EXPECT_EQ(neighbours.calls_to(game::fn::effect_from_template_std)[0].words({"kind", "payload", "tag", "group"}),
              (std::vector<uint32_t>{1, dp::tail_size, 0x42, 2}))
        << "the drop's tail as payload, in the caller's group";
    // A kind without a look routine makes nothing.
    templates.clear();
    EXPECT_EQ(U32(call(game::drip_drop_spawn, pos, dir, 0u, 40u, 200u, 255u, 0u, 1u, 0u, tri, 200u, 0x42u, 1u)), 0u);
    EXPECT_TRUE(templates.empty());
}

TEST_F(DripFollower, ADropBelowItsFloorMarksItThrowsAChunkAndEnds) {
    const vaddr e = drop_effects;
    for (uint32_t i = 0; i < 0x100; i += 4) write_u32(e + i, 0);
    write_u8(e + 0x0C, 0x42);
    write_u8(e + 0x01, 1);
    game::store(rdram, e, dp::size, 4.0f);
    game::store(rdram, e, dp::alpha, uint8_t{180});
    game::store(rdram, e, dp::kind, uint8_t{6});
    game::store(rdram, e, dp::floor_height, 10.0f);
    game::store(rdram, e, dp::x, 5.0f);
    game::store(rdram, e, dp::z, -5.0f);
    write_f32(fd::mark_size, 2.0f);
    write_f32(fd::chunk_speed, 3.0f);
    write_f32(fd::chunk_size, 0.5f);
    // The five factors are all different, so using one in place of another shows up in the angles
    // checked at the end.
    const float k[] = {0.5f, 2.0f, 10.0f, 4.0f, 1.0f};  // the chunk's angle factors, apart
    for (uint32_t i = 0; i < 5; i++) write_f32(fd::k0 + 4 * i, k[i]);
    game::store(rdram, e, dp::y, 10.0f);
    // A result of 1 keeps the drop and 0 ends it. The comparison is strict: at y = 10 on a floor
    // of 10 nothing happens yet.
    EXPECT_EQ(call(game::drip_drop_routine, e, 0u), 1u) << "at the floor height it is not below it";
    EXPECT_EQ(neighbours.count(game::fn::splat_on_surface), 0u);
    game::store(rdram, e, dp::y, 9.5f);
    draws->script_unit({0.1f, 0.2f, 0.3f, 1.0f});
    draws->script_u32({4, 9});
    EXPECT_EQ(call(game::drip_drop_routine, e, 0u), 0u);
    const auto marks = neighbours.calls_to(game::fn::splat_on_surface);
    const auto chunks = neighbours.calls_to(game::fn::debris_chunk_spawn);
    ASSERT_EQ(marks.size(), 1u);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(marks[0].u32("kind"), 6u);
    EXPECT_FLOAT_EQ(marks[0].f32("size"), 8.0f);
    EXPECT_EQ(marks[0].u32("alpha"), 180u);
    EXPECT_EQ(marks[0].address("triangle"), e + dp::floor_triangle);
    // Measured from the stored floor height 10 and not from the drop's y of 9.5, so the mark's
    // height does not depend on how far the drop sank in its last step.
    EXPECT_FLOAT_EQ(read_f32(marks[0].address("position") + 4), 12.0f) << "2 above the floor";
    EXPECT_EQ(marks[0].u32("lifetime"), 100u);
    EXPECT_EQ(marks[0].words({"render", "lit", "drip", "tag", "group"}),
              (std::vector<uint32_t>{0, 1, 0, read_u8(e + 0x0C), read_u8(e + 0x01)}))
        << "an unlit drip's mark in the drop's list";
    EXPECT_FLOAT_EQ(chunks[0].f32("scalar_b"), 6.0f);
    EXPECT_EQ(chunks[0].u32("lifetime"), 39u);
    EXPECT_EQ(chunks[0].f32("scale"), 2.0f);
    EXPECT_EQ(chunks[0].u32("history"), 7u);
    EXPECT_EQ(chunks[0].u32("material"), 6u);
    EXPECT_EQ(chunks[0].u32("header_1c"), 16u);
    EXPECT_EQ(chunks[0].u32("header_1e"), 15u);
    EXPECT_EQ(chunks[0].u32("tag"), 0x42u);
    // The first three unit draws go into the throw: yaw 0.1 x 2 = 0.2, pitch (200 + 10) x 0.5 =
    // 105 and length (1.2 + 1) x 0.5 = 1.1.
    const auto thrown = neighbours.calls_to(game::fn::dir_from_angles_rad).at(0);
    EXPECT_FLOAT_EQ(thrown.f32("yaw"), 0.1f * 2.0f);
    EXPECT_FLOAT_EQ(thrown.f32("pitch"), (0.2f * 1000.0f + 10.0f) * 0.5f);
    EXPECT_FLOAT_EQ(thrown.f32("length"), (0.3f * 4.0f + 1.0f) * 0.5f);
}

TEST_F(DripFollower, TheWobbleSetsBothSizesFromTheSize) {
    const vaddr e = drop_effects;
    game::store(rdram, e, dp::size, 4.0f);
    write_u8(e + dp::phases, 60);
    write_u8(e + dp::phases + 1, 0);
    write_u8(e + dp::speeds, 2);
    // The speeds are signed bytes. Over two ticks the first phase goes from 60 to 64, and the
    // second from 0 to -2, which wraps to 254.
    write_u8(e + dp::speeds + 1, 0xFF);  // -1
    game::store(rdram, e, dp::amp_a, 64.0f);
    game::store(rdram, e, dp::amp_b, 0.0f);
    write_u32(frame_ticks, 2);
    EXPECT_EQ(call(game::drip_drop_wobble, e), 1u);
    EXPECT_EQ(read_u8(e + dp::phases), 64u);
    EXPECT_EQ(read_u8(e + dp::phases + 1), 254u);
    EXPECT_FLOAT_EQ(game::load(rdram, e, dp::width), 4.0f);  // wave of 0
    EXPECT_FLOAT_EQ(game::load(rdram, e, dp::height), 4.0f);
}

// ---------------------------------------------------------------------------
// The landed callers into the real routines.

class DripsRun : public DripFixture {
protected:
    void SetUp() override {
        DripFixture::SetUp();
        neighbours.fake(game::fn::char_burst_by_class);
        // Counts the drops asked for and returns zero, so none comes into being. The follower
        // spends its credit all the same.
        neighbours.fake(game::fn::effect_from_template_std, [this](uint8_t*, recomp_context* cx) {
            drops++;
            cx->r2 = 0;
        });
        neighbours.fake(game::fn::pos_in_world_bounds, 1);
        neighbours.fake(game::fn::floor_find_cached_ext, 1);
        // The look entry for kind 0, the kind used by these followers. Without a look routine the
        // drop would be refused before the effect maker is reached, and the count would stay at
        // zero.
        write_u32(sprite_looks, look_routine);
        neighbours.fake(look_routine, 1);
        // With range 0 the credit is 2.5 whatever the draw gives.
        write_f32(fd::rate_base, 2.5f);
        write_f32(fd::rate_range, 0.0f);
        write_f32(fd::floor_test, 0.0f);
        // The forwarders are called without arguments and take their character from this word.
        write_u32(current_character, hero);
        for (uint32_t i = 0; i < 11; i++) write_u8(kd::body_points + 16 * i, 0);
        write_f32(kd::rate_a, 1.0f);
        write_f32(kd::rate_b, 1.0f);
    }
    // Collects all live objects of a class in one group by following the links at +8 until zero.
    // Unlike the loops above that keep the last object, this also shows how many there are.
    std::vector<vaddr> of_class(uint32_t group, uint32_t cls) {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + 8)) out.push_back(o);
        return out;
    }
    int drops = 0;
};

TEST_F(DripsRun, TheFollowerCueMakesAFollowerWhoseUpdateLetsDropsFall) {
    LOOKUP_FUNC(0x1506F05C)(rdram, &ctx);
    const auto followers = of_class(1, so::object_class);
    ASSERT_EQ(followers.size(), 1u);
    const vaddr o = followers[0];
    EXPECT_EQ(game::load(rdram, o, so::kind), df::kind);
    EXPECT_EQ(game::load(rdram, o, so::timer), 50);
    // Goes through the simple-object dispatcher, so the update number stored at creation has to
    // lead to the follower's routine.
    call(game::simple_object_update, o);
    EXPECT_EQ(drops, 2) << "2.5 credit: two drops, 0.5 kept";
    EXPECT_FLOAT_EQ(game::load(rdram, o, df::accumulator), 0.5f);
    // The character's removal notice (message 0) reaches it through its kind.
    write_u32(notice, hero);
    write_u8(notice + 4, 9);
    call(game::simple_object_message, o, notice, 0u);
    EXPECT_FALSE(alive(o, so::object_class));
}

TEST_F(DripsRun, ASecondRemainsCueEndsTheFirstEmitterAndItsDrops) {
    LOOKUP_FUNC(0x1507003C)(rdram, &ctx);
    auto emitters = of_class(0, so::object_class);
    ASSERT_EQ(emitters.size(), 1u);
    const vaddr first = emitters[0];
    EXPECT_EQ(game::load(rdram, first, so::timer), 1000);
    // Earns 1.5, enough for one clinging drop, so the second cue has something to take down with
    // the first emitter.
    draws->script_unit({1.5f});
    call(game::simple_object_update, first);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(game::load(rdram, first, k15::clinging), 1);
    LOOKUP_FUNC(0x1507003C)(rdram, &ctx);
    EXPECT_FALSE(alive(first, so::object_class)) << "message 19 ends the first";
    EXPECT_FALSE(alive(sprites[0], drop_class)) << "and the drop clinging to it";
    emitters = of_class(0, so::object_class);
    ASSERT_EQ(emitters.size(), 1u);
    EXPECT_NE(emitters[0], first);
    // One burst for each of the two cues, so ending the old emitter does not suppress the new
    // cue's burst.
    EXPECT_EQ(neighbours.count(game::fn::char_burst_by_class), 2u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sprite_effect_create_std)[0].words({"motion", "motion2", "end", "builder", "flip", "tail", "tag", "group"}),
              (std::vector<uint32_t>{17, 0, 0, 16, 2, 40, 255, 0}))
        << "a held drop's routines";
}

TEST_F(DripsRun, TheEventThirteenAnnouncementStopsTheClassThirtyTwoEmitter) {
    kind(2, 0.0f);
    const vaddr e = emitter(300, 0);
    // The announcement finds the emitter through the broadcast class list set up in the fixture
    // and arrives as message 13, so an untimed emitter becomes a timed one with 100 ticks left.
    call(game::char_event13_announce, hero);
    EXPECT_EQ(game::load(rdram, e, de::lifetime), 100);
    EXPECT_EQ(game::load(rdram, e, de::flags), sp::timed);
}

} // namespace drip_emitters_test
