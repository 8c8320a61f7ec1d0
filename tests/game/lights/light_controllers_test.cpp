// Light controllers over recording fakes of the object lists: lifetimes,
// dispatch of kinds and messages, ending and freeing, and the update kinds
// that animate and place their lights; the ambient pulse object.
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "game/attach_effects/attach_list.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/effects/halos.h"
#include "game/emitters/effect_table.h"
#include "game/frame.h"
#include "game/gfx/backdrops.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "light_fixture.h"
#include "support/game_maths.h"
#include "support/joint_matrices.h"
#include "support/library_copies.h"

namespace {

using game::vaddr;
namespace lc = game::light_controller;
namespace lt = game::light_tables;
namespace lr = game::light_record;
namespace cr = game::character_record;

// Runs the controller routines on planted memory and checks the light's fields, the controller's
// block and the recorded calls. make() adds a real light, builds a controller over it at one fixed
// address and zeroes its block; a test then fills in the block for its kind, calls a routine and
// reads the light back through light() or light_state(). Memory, fakes, scripted draws and the
// call log are shared by the cases of a test, so the order counts: make() clears the log, and a
// per-case value in the block has to be written after it.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
constexpr vaddr lp_flash_chance = game::light_presets::flash_chance;
// Addresses that exist only as fakes. Tests plant them in the game's dispatch tables and count the
// calls, which shows that a routine was reached through its table entry.
constexpr vaddr kind_routine = 0x15AA0000, type_routine = 0x15AA0100, action_routine = 0x15AA0200;

// Three separate memory areas serve the tests: the controller with its block, the message data or
// template, and a character record. Cases overwrite them in place, so a value a case does not set
// may be left over from the one before.
class LightControllers : public test::LightFixture {
protected:
    static constexpr vaddr controller = 0x80460000;
    static constexpr vaddr data = 0x80461000;
    static constexpr vaddr character = 0x80470000;

    void SetUp() override {
        LightFixture::SetUp();
        // The end-of-life calls are faked, so an ended controller's memory stays intact and its
        // fields can still be checked afterwards. The base SetUp has to come first, because these
        // fakes are added to what it prepares.
        for (vaddr quiet : {game::fn::object_destroy.address, game::fn::object_retire.address, game::fn::object_unlink_free.address, game::fn::object_broadcast_class.address,
                            game::fn::object_broadcast_classes.address, game::fn::broadcast_halo_classes.address, game::fn::sound_play_3d.address,
                            game::fn::char_attachment_remove.address, game::fn::backdrop_select.address, kind_routine, type_routine,
                            action_routine}) {
            neighbours.fake(quiet);
        }
        // Object creation hands back the same address each time, so a second make() replaces the
        // first controller rather than adding one.
        neighbours.fake(game::fn::object_create, controller);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        neighbours.clear_calls();
    }

    // A controller of the type driving a fresh light at (10, 20, 30).
    vaddr make(uint8_t flags, int8_t kind, int16_t lifetime, uint8_t type, uint32_t block_size = 64) {
        // The values differ from one another and recur in later expectations: position (10, 20,
        // 30), strength 40, colour (1, 2, 3). A case expecting {10, 20, 30, 40, 0} from
        // light_state() is checking that the light was left alone.
        const vaddr light = U32(call(game::light_add, 10u, 20u, 30u, 40u, 1u, 2u, 3u, 2u, 0u, 0u));
        const vaddr c = game::create_light_controller(rdram, &ctx, {flags, kind, lifetime, type}, light, block_size, 0, 0);
        // A zero block is a real starting state for the kinds, not a neutral one: a zero pointer
        // means no object, and a zero chain byte selects entry 0, where -1 means no chain. Tests
        // therefore set the chain byte explicitly.
        for (uint32_t i = 0; i < block_size; i += 4) write_u32(c + lc::block + i, 0);
        neighbours.clear_calls();
        return c;
    }
    vaddr light() { return game::load(rdram, controller, lc::light); }
    // The real point transform in place of the fixture's identity view.
    void real_matrices() {
        // Both steps are needed for real coordinates: the maths data is planted in memory, and the
        // fixture's fake, which returns points unchanged, is replaced by the game's own transform.
        test::plant_game_maths(rdram);
        neighbours.fake(game::fn::mtx_xform_point, [](uint8_t* r, recomp_context* c) { game::mtx_xform_point(r, c); });
    }
    size_t destroyed() { return neighbours.count(game::fn::object_destroy); }
    // Gives x, y, z, strength and the off byte, widened to int so that one array comparison covers
    // them and a failure prints numbers rather than characters.
    std::array<int, 5> light_state() {
        const vaddr l = light();
        return {game::load(rdram, l, lr::pos[0]), game::load(rdram, l, lr::pos[1]), game::load(rdram, l, lr::pos[2]),
                game::load(rdram, l, lr::strength), game::load(rdram, l, lr::off)};
    }
};

TEST_F(LightControllers, LifetimeAndKinds) {
    struct Case {
        const char* name;
        uint8_t flags;
        int8_t kind;
        int16_t lifetime;
        uint32_t ticks;
        gpr kind_result;
        bool ends, kind_runs;
        int16_t lifetime_after;
    };
    // Kind 3's routine, the table's fourth entry: the kind picks its entry.
    const Case cases[] = {
        {"lifetime 0 ends on the first update", 1, 3, 0, 1, 1, true, false, -1},
        {"lifetime n lives n ticks", 1, 3, 5, 5, 1, false, true, 0},
        {"a timed kind -1 is a pure timer", 1, -1, 2, 1, 0, false, false, 1},
        {"the pure timer ends", 1, -1, 2, 3, 0, true, false, -1},
        {"an untimed lifetime is not counted", 2, 3, 300, 6, 1, false, true, 300},
        {"a kind answering 0 ends it", 0, 3, 300, 1, 0, true, true, 300},
        {"a kind past the table is not run", 0, 30, 300, 1, 0, false, false, 300},
    };
    write_u32(lt::kind_table + 4 * 3, kind_routine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.flags, c.kind, c.lifetime, 5);
        neighbours.fake(kind_routine, c.kind_result);
        // The tick count is a global that outlives the case, so each case writes its own after
        // building the controller.
        write_u32(frame_ticks, c.ticks);
        call(game::light_controller_update, controller);
        EXPECT_EQ(destroyed(), c.ends ? 1u : 0u);
        EXPECT_EQ(neighbours.count(kind_routine), c.kind_runs ? 1u : 0u);
        EXPECT_EQ(game::load(rdram, controller, lc::lifetime), c.lifetime_after);
    }
}

TEST_F(LightControllers, MessagesByType) {
    struct Case {
        uint32_t message;
        uint8_t data_type;
        uint8_t off_after;
        int8_t kind_after;
        bool ends, sound, passed;
    };
    // The controller has type 7. Messages 23, 24, 28, 31 and 34 are acted on only when the data's
    // type byte is also 7; the others go to the type's own routine even when the data says 8.
    // Message 23 clears the off byte, 24 sets it, 28 plays a sound, 31 changes the kind to 11 and
    // 34 ends the controller.
    const Case cases[] = {
        {23, 7, 0, 4, false, false, false}, {23, 8, 2, 4, false, false, false}, {24, 7, 1, 4, false, false, false},
        {24, 8, 2, 4, false, false, false}, {28, 7, 2, 4, false, true, false},  {28, 8, 2, 4, false, false, false},
        {31, 7, 0, 11, false, false, false}, {31, 8, 2, 4, false, false, false}, {34, 7, 2, 4, true, false, false},
        {34, 8, 2, 4, false, false, false}, {25, 8, 2, 4, false, false, true},  {26, 8, 2, 4, false, false, true},
        {27, 8, 2, 4, false, false, true},  {29, 8, 2, 4, false, false, true},  {30, 8, 2, 4, false, false, true},
        {32, 8, 2, 4, false, false, true},  {33, 8, 2, 4, false, false, true},
    };
    write_u32(lt::type_message_table + 4 * 7, type_routine);
    for (uint32_t i = 0; i < 10; i++) write_u32(lt::sound_ids + 4 * i, 100 + i);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << c.message << " for type " << int{c.data_type});
        make(0, 4, 300, 7);
        // An off byte of 2 is neither of the values the messages write, so "set to 0", "set to 1"
        // and "left alone" can be told apart.
        game::store(rdram, light(), lr::off, 2);
        write_u8(data, c.data_type);
        // 13 % 10 = 3 picks the fourth planted id, 103. The draw is scripted only for the case
        // that plays a sound, so the other cases leave no value behind in the queue.
        if (c.sound) draws->script_u32({13});
        call(game::light_controller_message, controller, data, c.message);
        EXPECT_EQ(game::load(rdram, light(), lr::off), c.off_after);
        EXPECT_EQ(game::load(rdram, controller, lc::kind), c.kind_after);
        EXPECT_EQ(destroyed(), c.ends ? 1u : 0u);
        EXPECT_EQ(neighbours.count(type_routine), c.passed ? 1u : 0u);
        const auto sounds = neighbours.calls_to(game::fn::sound_play_3d);
        ASSERT_EQ(sounds.size(), c.sound ? 1u : 0u);
        if (c.sound) {
            EXPECT_EQ(sounds[0].u32("id"), 103u) << "id 3 of ten by rand_u32 % 10";
            EXPECT_EQ(sounds[0].u32("volume"), 16000u);
            const test::DeclaredCall& k = sounds[0];
            EXPECT_EQ((std::vector<uint32_t>{k.u32("x"), k.u32("y"), k.u32("z"), k.u32("near"), k.u32("far")}),
                      (std::vector<uint32_t>{10, 20, 30, 500, 1000}));
        }
    }
}

// The ten ids are copied to the stack by memcpy before the draw picks one;
// the pass-through words and the whole-unit position reach the sound as given.
TEST_F(LightControllers, ASoundAtALightIsPickedFromACopyOfTheTenIds) {
    // The watch has to be in place before the call, because it is what records the memcpy that the
    // test looks for.
    test::watch_library_copies(neighbours);
    for (uint32_t i = 0; i < 10; i++) write_u32(lt::sound_ids + 4 * i, 200 + 3 * i);
    // The fractions show truncation toward zero: 1.7 gives 1, -2.2 gives -2 (0xFFFFFFFE as a word)
    // and 3.9 gives 3. Rounding down would turn -2.2 into -3. The id is 27 % 10 = 7, so 200 + 3 x
    // 7 = 221.
    const float position[3] = {1.7f, -2.2f, 3.9f};
    for (uint32_t i = 0; i < 3; i++) write_f32(data + 4 * i, position[i]);
    draws->script_u32({27});
    call(game::light_sound_random, 25000u, 0x1234u, 0x56u, 0x789Au, data, 500u, 1500u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(test::on_stack, lt::sound_ids, 40)});
    std::vector<vaddr> order;
    for (const auto& c : neighbours.calls()) {
        if (c.vram == game::fn::memcpy.address || c.vram == game::fn::rand_u32.address) order.push_back(c.vram);
    }
    EXPECT_EQ(order, (std::vector<vaddr>{game::fn::memcpy.address, game::fn::rand_u32.address})) << "copied, then drawn";
    const auto sounds = neighbours.calls_to(game::fn::sound_play_3d);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].words({"id", "volume", "pitch", "fx", "spare", "x", "y", "z", "near", "far"}),
              (std::vector<uint32_t>{221, 25000, 0x1234, 0x56, 0x789A, 1, 0xFFFFFFFE, 3, 500, 1500}))
        << "id 7 of ten by rand_u32 % 10";
}

TEST_F(LightControllers, TypesPastTheTablesCallNoStrayAddress) {
    write_u32(lt::kind_table, kind_routine);
    // Type 50 lies past the per-type tables, so the message, destroy and free lookups must skip
    // their table calls. Ending still has to complete: destroy retires the object once and free
    // unlinks it once.
    make(0, 0, 300, 50);
    call(game::light_controller_message, controller, data, 25u);
    call(game::light_controller_destroy, controller);
    call(game::light_controller_free, controller);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_retire).size(), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_unlink_free).size(), 1u);
}

TEST_F(LightControllers, EndingRemovesOnlyAnOwnedLight) {
    // The destroy and free tables get different routines, so the later check also tells which of
    // the two tables was used.
    write_u32(lt::type_destroy_table + 4 * 9, type_routine);
    write_u32(lt::type_free_table + 4 * 9, kind_routine);
    for (const auto& [flags, free] : {std::pair<uint8_t, bool>{2, false}, {0, false}, {2, true}}) {
        // Emptying the list makes the new light its only member. The head is then 0 if the light
        // was removed and the light's own address if it was kept. Flag bit 1 marks ownership;
        // without it the light outlives its controller.
        write_u32(game::light_globals::light_list, 0);
        make(flags, -1, 300, 9);
        call(free ? game::light_controller_free : game::light_controller_destroy, controller);
        EXPECT_EQ(read_u32(game::light_globals::light_list), flags & 2 ? 0u : light()) << int{flags};
        EXPECT_EQ(neighbours.calls_to(free ? kind_routine : type_routine).at(0).args[0], controller);
    }
    // The attached variants leave the character's attachment list first,
    // then finish through the plain variant's entry.
    neighbours.fake_all(game::fn::light_controller_destroy_retire, game::fn::light_controller_destroy_free);
    write_u32(controller + lc::block, character);
    const std::pair<recomp_func_t*, vaddr> attached[] = {
        {game::light_attached_destroy_retire, game::fn::light_controller_destroy_retire.address},
        {game::light_attached_destroy_retire_b, game::fn::light_controller_destroy_retire.address},
        {game::light_attached_destroy_free, game::fn::light_controller_destroy_free.address},
        {game::light_attached_destroy_free_b, game::fn::light_controller_destroy_free.address},
    };
    for (const auto& [routine, plain] : attached) {
        neighbours.clear_calls();
        call(routine, controller);
        // Exactly two calls in a fixed order: the attachment is removed while the block still
        // names the character, and only then does the plain variant finish the controller. The
        // other order would need the block of a controller already handed over.
        ASSERT_EQ(neighbours.calls().size(), 2u);
        EXPECT_EQ(neighbours.calls()[0].vram, game::fn::char_attachment_remove.address);
        EXPECT_EQ(neighbours.calls_to(game::fn::char_attachment_remove).at(0).address("character"), character);
        EXPECT_EQ(neighbours.calls()[1].vram, plain);
        EXPECT_EQ(neighbours.calls()[1].args[0], controller);
    }
}

// A light, a light state and a light set are cleared with bzero as they are
// allocated, and a controller takes its template by memcpy.
TEST_F(LightControllers, BlocksAreClearedAndTemplatesCopiedByTheLibrary) {
    test::watch_library_copies(neighbours);
    const vaddr state = U32(call(game::light_state_alloc));
    const vaddr set = U32(call(game::light_array_alloc, 11u));
    write_u32(data, 1);
    write_u32(data + 4, 2);
    write_u32(data + 8, 3);
    // The six template bytes are flags 0, kind 1, lifetime 0x012C = 300 (high byte first), type 5
    // and a zero. The copy puts them at +0x0E of the controller in one piece, so their order must
    // match the controller's fields.
    write_bytes(data + 16, {0, 1, 0x01, 0x2C, 5, 0});
    ASSERT_EQ(U32(call(game::light_at_position, data + 16, data, 9u, 1u, 2u, 3u, 4u, 0u, 16u, 0xFFu, 1u)), controller);
    const vaddr light = game::load(rdram, controller, lc::light);
    // Sizes are part of the check: 16 bytes for a state, 11 x 96 = 1056 for a set of eleven, 52
    // for a light. Clearing less would leave old memory in a reused block.
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_clear(state, 16), test::library_clear(set, 11 * 96),
                                        test::library_clear(light, 52), test::library_copy(controller + 0x0E, data + 16, 6)}));
}

TEST_F(LightControllers, LightAtPositionLeavesNoLightWithoutAController) {
    // The light is added before its controller is requested. When the request fails, the light has
    // to be taken out again, because no controller would be left to remove it; hence an empty list
    // and a result of 0.
    neighbours.fake(game::fn::object_create, 0);
    write_u32(data, 1);
    write_u32(data + 4, 2);
    write_u32(data + 8, 3);
    write_bytes(data + 16, {0, 1, 0x01, 0x2C, 5, 0});
    const vaddr c = U32(call(game::light_at_position, data + 16, data, 9u, 1u, 2u, 3u, 4u, 0u, 16u, 0xFFu, 1u));
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(read_u32(game::light_globals::light_list), 0u);

    neighbours.fake(game::fn::object_create, controller);
    ASSERT_EQ(U32(call(game::light_at_position, data + 16, data, 9u, 1u, 2u, 3u, 4u, 0u, 16u, 0xFFu, 1u)), controller);
    // The template's flags were 0, so the ownership bit is set by the routine itself. That is what
    // makes the light go away with its controller.
    EXPECT_EQ(game::load(rdram, controller, lc::flags), 2) << "owns its light";
    EXPECT_EQ(game::load(rdram, controller, lc::lifetime), 300);
    EXPECT_EQ(light_state(), (std::array<int, 5>{1, 2, 3, 9, 0}));
    // The size of 40 is the 24 bytes in front of the block plus the 16 asked for.
    const auto create = neighbours.calls_to(game::fn::object_create).back();
    EXPECT_EQ((std::vector<uint32_t>{create.u32("cls"), create.u32("group"), create.u32("size"), create.u32("alignment"), create.u32("tag"),
                                     create.u32("request")}),
              (std::vector<uint32_t>{53, 1, 40, 1, 0xFF, 1}));

    // The controller comes from light_controller_create's entry (a mod's
    // replacement is reached), handed the caller's template and the new light.
    for (const vaddr given : {vaddr{0}, controller + 0x100}) {
        write_u32(game::light_globals::light_list, 0);
        write_u8(controller + 0x100 + lc::flags.offset, 1);
        neighbours.fake(game::fn::light_controller_create, given);
        neighbours.clear_calls();
        EXPECT_EQ(U32(call(game::light_at_position, data + 16, data, 9u, 1u, 2u, 3u, 4u, 0u, 16u, 0x1FFu, 7u)), given);
        const auto created = neighbours.calls_to(game::fn::light_controller_create);
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].address("templ"), data + 16);
        EXPECT_EQ((std::vector<uint32_t>{created[0].u32("size"), created[0].u32("tag"), created[0].u32("group")}),
                  (std::vector<uint32_t>{16, 0xFF, 7}));
        EXPECT_EQ(read_u32(game::light_globals::light_list), given == 0 ? 0u : created[0].address("light"));
    }
    EXPECT_EQ(read_u8(controller + 0x100 + lc::flags.offset), 3) << "owns its light";
}

TEST_F(LightControllers, AddressingByType) {
    // The broadcast reaches the whole of class 53, and the type travels in the data's first byte.
    // Each controller compares it with its own type, as MessagesByType shows, so that byte is what
    // narrows the message down.
    call(game::light_controllers_message, 7u, 24u, 0x1234u);
    const auto sent = neighbours.calls_to(game::fn::object_broadcast_class);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].u32("cls"), 53u);
    EXPECT_EQ(sent[0].u32("message"), 24u);
    // The data block lived on the sender's stack: the type byte, three spare
    // bytes, then the value word.
    EXPECT_EQ(sent[0].held<uint8_t>("data", 8), (std::vector<uint8_t>{7, 0, 0, 0, 0x00, 0x00, 0x12, 0x34}));

    // The event-33 broadcast goes to the one class game data lists.
    call(game::broadcast_event33_lights, data, 33u);
    const auto listed = neighbours.calls_to(game::fn::object_broadcast_classes);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].words({"classes", "count", "data", "message"}),
              (std::vector<uint32_t>{lt::event33_classes, 1, data, 33}));
}

TEST_F(LightControllers, StrengthConversion) {
    // The level is truncated to an integer and its low 8 bits are kept, with no clamp: 300 - 256 =
    // 44, 256 wraps to 0, and -1 becomes 255, while -0.5 truncates to 0.
    for (const auto& [level, expected] : {std::pair<float, uint8_t>{256.0f, 0}, {300.0f, 44}, {-1.0f, 255}, {-0.5f, 0},
                                          {255.9f, 255}}) {
        make(0, 20, 300, 39);
        write_f32(controller + lc::block, level);
        call(game::light_kind_decay, controller);
        EXPECT_EQ(game::load(rdram, light(), lr::strength), expected) << level;
    }
}

// Kinds 0, 1, 2 and 4 animate the strength; 1 and 4 reach their step and
// flash routines through the routines' entries.
TEST_F(LightControllers, StrengthKinds) {
    const vaddr b = controller + lc::block;
    const auto strength = [&] { return int{game::load(rdram, light(), lr::strength)}; };

    make(0, 0, 300, 5);
    EXPECT_EQ(call(game::light_kind_full_strength, controller), 1u);
    EXPECT_EQ(strength(), 255);

    // Pulse: base 50, amplitude 40 from phase 0, then pi/2 on.
    make(0, 1, 300, 5);
    // The block holds base, amplitude, phase and speed. The first call uses sin 0 and gives 50,
    // then moves the phase by 0.7854 x 2 = 1.5708; the second uses that crest and gives 50 + 40 =
    // 90.
    for (auto [at, v] : {std::pair{0u, 50.0f}, {4u, 40.0f}, {8u, 0.0f}, {12u, 0.785398185f}}) write_f32(b + at, v);
    write_f32(frame_time, 2.0f);
    EXPECT_EQ(call(game::light_kind_pulse, controller), 1u);
    EXPECT_EQ(strength(), 50);
    EXPECT_FLOAT_EQ(read_f32(b + 8), 1.57079637f);
    call(game::light_kind_pulse, controller);
    EXPECT_EQ(strength(), 90);
    // With the step faked, the calls show which block address each caller passes. The chained
    // pulse keeps its values at controller + 0x30, behind the 0x18 bytes the follow kind uses.
    neighbours.fake(game::fn::light_pulse_step);
    call(game::light_kind_pulse, controller);
    EXPECT_EQ(neighbours.last(game::fn::light_pulse_step).address("block"), b);
    EXPECT_EQ(neighbours.last(game::fn::light_pulse_step).address("controller"), controller);
    EXPECT_EQ(call(game::light_follow_chain_pulse, controller), 1u);
    EXPECT_EQ(neighbours.last(game::fn::light_pulse_step).address("block"), controller + 0x30) << "after the follow block";
    write_f32(frame_time, 1.0f);

    // Flicker: a spent timer draws the interval, the branch, then the target;
    // the current strength covers the smoothing's share of the way.
    make(0, 2, 300, 6);
    // From +0 the levels are middle 20, low 10 and high 60; the timer is at +0x10, the longest
    // interval at +0x14, the smoothing at +0x18 and the current strength at +0x1C.
    for (auto [at, v] : {std::pair{0u, 20.0f}, {4u, 10.0f}, {8u, 60.0f}, {16u, 0.0f}, {20u, 10.0f}, {24u, 0.5f}, {28u, 127.0f}}) {
        write_f32(b + at, v);
    }
    draws->clear();
    // The scripted values are used in call order: 0.25 x 10 = 2.5 for the timer, then 10 + 0.5 x
    // (20 - 10) = 15 for the target. The second call takes the remaining pair, with 4 as its
    // branch word: its low two bits are clear, so the target is 20 + 0.5 x (60 - 20) = 40.
    draws->script_unit({0.25f, 0.5f, 0.25f, 0.5f});
    draws->script_u32({1, 4});
    call(game::light_kind_flicker, controller);
    EXPECT_EQ(draws->order(), "RUR");
    EXPECT_FLOAT_EQ(read_f32(b + 16), 2.5f) << "timer: unit x longest interval";
    EXPECT_FLOAT_EQ(read_f32(b + 12), 15.0f) << "three chances in four: low + unit x (middle - low)";
    EXPECT_EQ(strength(), 71);  // 127 + (15 - 127) / 2
    write_f32(b + 16, -1.0f);
    call(game::light_kind_flicker, controller);
    EXPECT_FLOAT_EQ(read_f32(b + 12), 40.0f) << "low bits clear: middle + unit x (high - middle)";

    // Flashes: idle at the peak, a burst drops to 0 and climbs back.
    make(0, 4, 300, 14);
    for (auto [at, v] : {std::pair{0u, 60.0f}, {4u, 60.0f}}) write_f32(b + at, v);
    write_f32(lp_flash_chance, 0.5f);
    // A burst begins when the draw is below the chance of 0.5: 0.75 leaves the light at its peak,
    // and the 0.25 drawn later starts one. The remaining draws then set the rise per step and the
    // delay.
    draws->script_unit({0.75f});
    call(game::light_kind_flashes, controller);
    EXPECT_EQ(strength(), 60) << "no burst begins";
    neighbours.fake(game::fn::light_sound_random);
    write_u8(b + 0x12, 1);
    draws->script_unit({0.25f, 0.5f, 0.5f});
    draws->script_u32({7});
    call(game::light_kind_flashes, controller);
    EXPECT_EQ(game::load(rdram, b, game::RecordField<int16_t>{0x10}), 3) << "7 mod 5 + 1 flashes";
    EXPECT_EQ(strength(), 0);
    EXPECT_FLOAT_EQ(read_f32(b + 8), 60.0f / 14.0f);
    EXPECT_FLOAT_EQ(read_f32(b + 12), 15.0f);
    const test::DeclaredCall sound = neighbours.last(game::fn::light_sound_random);
    EXPECT_EQ((std::vector<uint32_t>{sound.u32("volume"), sound.u32("near"), sound.u32("far")}),
              (std::vector<uint32_t>{25000, 500, 1500}));
    neighbours.fake(game::fn::light_flash_start);
    // The count of flashes is put back to 0, because a burst still in progress would not draw for
    // a new one and the start routine would not be reached. It receives pointers into the block,
    // not values.
    write_u16(b + 0x10, 0);
    draws->script_unit({0.25f});
    draws->script_u32({0});
    call(game::light_kind_flashes, controller);
    const test::DeclaredCall start = neighbours.last(game::fn::light_flash_start);
    EXPECT_EQ((std::vector<uint32_t>{start.address("level"), start.address("peak"), start.address("rate"), start.address("delay"),
                                     start.address("controller")}),
              (std::vector<uint32_t>{b + 4, b, b + 8, b + 12, controller}));
}

TEST_F(LightControllers, CyclePhases) {
    namespace lp = game::light_presets;
    // High, low, start, low time, ramp, high time: t1 6, t2 10, t3 30, t4 34
    // (the low time is not the low level, so neither stands in for the other).
    const float preset[6] = {200, 10, 0, 6, 4, 20};
    const vaddr tables[6] = {lp::cycle_high, lp::cycle_low, lp::cycle_start, lp::cycle_low_time, lp::cycle_ramp_time,
                             lp::cycle_high_time};
    write_u32(lt::cycle_action_table + 4, action_routine);
    const auto create = [&](float start) {
        // Only the start differs between cases. Creation turns it into a starting phase: 6 is
        // already rising, 33 is falling, and 45, past the end at 34, gives 4, a phase that the
        // update does not keep.
        for (uint32_t i = 0; i < 6; i++) write_f32(tables[i], i == 2 ? start : preset[i]);
        const vaddr l = U32(call(game::light_add, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 2u, 0u, 0u));
        return U32(call(game::light_controller_cycle_create, l, 0u, 5u, 2u, 300u, 12u, 0xFFu, 0xFFu, 0xFFu, 1u, 1u, 0u, 1u));
    };
    const auto phase = [&] { return read_u8(controller + lc::block + 0x24); };
    create(6.0f);
    EXPECT_EQ(phase(), 1) << "a start at t1 is rising";
    EXPECT_EQ(neighbours.calls_to(game::fn::object_create).back().u32("size"), 24u + 48 + 1);

    create(33.0f);
    EXPECT_EQ(phase(), 3);
    call(game::light_kind_cycle, controller);
    // At t = 33 the fall is three quarters over: 10 + 190 x 0.25 = 57.5, stored as 57. The
    // strength comes from the time before the step, which then moves t to 34.
    EXPECT_EQ(game::load(rdram, light(), lr::strength), 57) << "10 + 190 x (1 - 3 / 4)";
    EXPECT_FLOAT_EQ(read_f32(controller + lc::block + 0x0C), 34.0f) << "t = t4 is not wrapped";
    EXPECT_EQ(neighbours.count(action_routine), 0u) << "the phase byte already held phase 3";

    create(45.0f);
    EXPECT_EQ(phase(), 4);
    // The phase changes from 4 to 3, and it is this change that fires phase 3's action. Starting
    // at 33 fired nothing, because the stored phase was already right. Then 45 + 1 = 46 and 46 -
    // 34 = 12.
    call(game::light_kind_cycle, controller);
    EXPECT_EQ(phase(), 3);
    ASSERT_EQ(neighbours.count(action_routine), 1u);
    EXPECT_EQ(neighbours.calls_to(action_routine)[0].args[1], 3u);
    EXPECT_FLOAT_EQ(read_f32(controller + lc::block + 0x0C), 12.0f) << "46 wraps once";

    // The low hold, the rise and the high hold, each entered from the phase
    // before it; phase 1's action 1 is called with the controller and 1.
    const struct {
        float t;
        uint8_t before, phase;
        int strength;
        size_t actions;
    } holds[] = {{5, 3, 0, 10, 0}, {8, 0, 1, 105, 1}, {20, 1, 2, 200, 0}, {20, 2, 2, 200, 0}};
    // Writing the time and the previous phase straight into the block tests one transition without
    // running up to it. Halfway up the rise, t = 8 gives 10 + 190 x 2 / 4 = 105. An action byte of
    // 0xFF means none.
    for (const auto& c : holds) {
        SCOPED_TRACE(c.t);
        create(0.0f);
        const vaddr b = controller + lc::block;
        write_f32(b + 0x0C, c.t);
        write_u8(b + 0x24, c.before);
        for (uint32_t p = 0; p < 4; p++) write_u8(b + 0x25 + p, p == 1 ? 1 : 0xFF);  // action 1 on entering phase 1
        neighbours.clear_calls();
        call(game::light_kind_cycle, controller);
        EXPECT_EQ(phase(), c.phase);
        EXPECT_EQ(game::load(rdram, light(), lr::strength), c.strength);
        ASSERT_EQ(neighbours.count(action_routine), c.actions);
        if (c.actions) {
            EXPECT_EQ(neighbours.calls_to(action_routine)[0].args[0], controller);
            EXPECT_EQ(neighbours.calls_to(action_routine)[0].args[1], 1u);
        }
    }

    // Ramps of no length: a first update past the end of the high hold is in
    // the falling phase, whose fall is already over (the low level), not at
    // the full height a factor of 0 would give.
    for (uint32_t i = 0; i < 6; i++) write_f32(tables[i], std::array<float, 6>{200, 10, 40, 10, 0, 20}[i]);
    {
        const vaddr l = U32(call(game::light_add, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 2u, 0u, 0u));
        call(game::light_controller_cycle_create, l, 0u, 5u, 2u, 300u, 12u, 0xFFu, 0xFFu, 0xFFu, 0xFFu, 0u, 0u, 1u);
        call(game::light_kind_cycle, controller);
        EXPECT_EQ(phase(), 3);
        EXPECT_EQ(game::load(rdram, light(), lr::strength), 10) << "a zero-length fall ends at the low level";
    }

    // A preset of no length neither divides by zero nor loops.
    for (uint32_t i = 0; i < 6; i++) write_f32(tables[i], 0.0f);
    const vaddr l = U32(call(game::light_add, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 2u, 0u, 0u));
    call(game::light_controller_cycle_create, l, 0u, 5u, 2u, 300u, 12u, 0xFFu, 0xFFu, 0xFFu, 0xFFu, 0u, 0u, 1u);
    EXPECT_EQ(read_f32(controller + lc::block + 0x20), 0.0f);
    // With a length of 0, wrapping would subtract nothing and could not bring the time back below
    // the end. The time simply moves on to 1, one frame.
    call(game::light_kind_cycle, controller);
    EXPECT_FLOAT_EQ(read_f32(controller + lc::block + 0x0C), 1.0f);
}

// The cycle's scenery actions: bit 0 of the object's flag word, then the
// message to the halo classes with the type's offset from 21.
TEST_F(LightControllers, CycleSceneryActions) {
    const vaddr object = 0x804B0000;
    for (const auto& [routine, found, flags, message] :
         {std::tuple{&game::light_cycle_dbobj_on, true, 0x80000002u, 36u}, {&game::light_cycle_dbobj_off, true, 0x80000002u, 37u},
          {&game::light_cycle_dbobj_on, false, 0x80000003u, 36u}}) {
        SCOPED_TRACE(message);
        neighbours.fake(game::fn::dbobj_find, found ? object : vaddr{0});
        // Each case starts from the opposite bit, so the switch is visible: on turns 0x80000002
        // into 0x80000003, and off does the reverse. The other bits must survive.
        write_u32(object + 0x7C, 0x80000003u);
        if (message == 36 && found) write_u32(object + 0x7C, 0x80000002u);
        make(0, 12, 300, 23);
        write_u8(controller + lc::block + 0x30, 0x41);
        uint32_t sent = 0;
        // The message data is read inside the fake, at the moment of the call, because its memory
        // need not hold the same bytes once the routine has returned.
        neighbours.fake(game::fn::broadcast_halo_classes, [&](uint8_t* r, recomp_context* c) { sent = game::read_u32(r, U32(c->r4)); });
        call(routine, controller, 1u);
        EXPECT_EQ(neighbours.last(game::fn::dbobj_find).u32("id"), 0x41u);
        // When the object is not found its word stays as planted, yet the halo message is still
        // sent; the two effects do not depend on each other.
        EXPECT_EQ(read_u32(object + 0x7C), message == 36 && found ? 0x80000003u : flags);
        EXPECT_EQ(neighbours.last(game::fn::broadcast_halo_classes).u32("message"), message);
        EXPECT_EQ(sent, 2u << 24) << "type 23 - 21 in the first byte";
    }
}

// Kinds 4 and 13 inside a burst: the delay, the rise to the peak and the
// next flash; the timed flashes of kind 13.
TEST_F(LightControllers, FlashesInABurst) {
    const auto strength = [&] { return static_cast<int>(game::load(rdram, light(), lr::strength)); };
    struct Flash {
        const char* name;
        int16_t left;
        float level, delay;
        int16_t left_after;
        float level_after, delay_after;
    };
    // The peak is 60 and the rise 5 per step. A positive delay only counts down, 3 to 2. Once it
    // is spent the level rises, 10 to 15. 58 + 5 passes the peak and uses up a flash: if one is
    // left, the level drops to 0 with a newly drawn delay; if it was the last, the level stays at
    // 60.
    const Flash flashes[] = {
        {"waiting out the delay", 2, 10, 3, 2, 10, 2},
        {"rising", 2, 10, -1, 2, 15, -1},
        {"the peak starts the next flash", 2, 58, -1, 1, 0, 15},
        {"the last flash stays at the peak", 1, 58, -1, 0, 60, -1},
    };
    for (const Flash& c : flashes) {
        SCOPED_TRACE(c.name);
        make(0, 4, 300, 14);
        const vaddr b = controller + lc::block;
        write_f32(b, 60.0f);
        write_f32(b + 4, c.level);
        write_f32(b + 8, 5.0f);
        write_f32(b + 12, c.delay);
        write_u16(b + 0x10, static_cast<uint16_t>(c.left));
        // Only the case that starts another flash consumes draws. Together with the unused check
        // below, this shows that the other paths draw nothing.
        if (c.left_after == 1) draws->script_unit({0.5f, 0.5f});  // the next flash's rise and delay
        call(game::light_kind_flashes, controller);
        EXPECT_EQ(static_cast<int16_t>(read_u16(b + 0x10)), c.left_after);
        EXPECT_FLOAT_EQ(read_f32(b + 4), c.level_after);
        EXPECT_FLOAT_EQ(read_f32(b + 12), c.delay_after);
        EXPECT_EQ(strength(), static_cast<int>(c.level_after));
        EXPECT_EQ(draws->unused(), 0u);
    }

    struct Burst {
        const char* name;
        float timer;
        int32_t left_after;
        float level_after, timer_after;
    };
    // One frame takes 3 to 2, so the level just decays, 80 x 0.5 = 40. From 0.5 the timer is
    // spent: the first draw gives the level 0.25 x 100 + 20 = 45, the second the wait 0.5 x 4 + 2
    // = 4, and one flash is used up.
    const Burst bursts[] = {
        {"between flashes", 3.0f, 2, 40.0f, 2.0f},
        {"a flash", 0.5f, 1, 0.25f * 100 + 20, 0.5f * 4 + 2},
    };
    for (const Burst& c : bursts) {
        SCOPED_TRACE(c.name);
        make(0, 13, 300, 0);
        const vaddr b = controller + lc::block;
        const float block[] = {80, 0.5f, 9, 0, 0, 0, 0, 0, c.timer, 2, 4, 20, 100};
        for (uint32_t i = 0; i < 13; i++) write_f32(b + 4 * i, block[i]);
        // The count at +0x14 is an integer in a block otherwise written as floats, so it has to be
        // written after the loop, which would store a float there.
        write_u32(b + 0x14, 2);
        if (c.left_after == 1) draws->script_unit({0.25f, 0.5f});
        EXPECT_EQ(call(game::light_kind_burst_flashes, controller), 1u);
        // Both cases show 80: the light gets the level as it stood on entry, and the decayed or
        // newly drawn level appears one update later.
        EXPECT_EQ(strength(), 80);
        EXPECT_EQ(static_cast<int32_t>(read_u32(b + 0x14)), c.left_after);
        EXPECT_FLOAT_EQ(read_f32(b), c.level_after);
        EXPECT_FLOAT_EQ(read_f32(b + 0x20), c.timer_after);
        EXPECT_FLOAT_EQ(read_f32(b + 8), 9.0f) << "the burst timer waits";
        EXPECT_EQ(draws->unused(), 0u);
    }
}

// Kind 15 swells once and ends past its limit; kind 17 pulses until its
// scenery object is removed.
TEST_F(LightControllers, PulseOnceAndPulseOnScenery) {
    write_f32(game::light_presets::pulse_limit, 3.0f);
    write_f32(frame_time, 2.0f);
    const struct {
        float phase;
        uint32_t result;
    } once[] = {{0.5f, 1}, {1.5f, 1}, {2.5f, 0}, {3.5f, 0}};
    // Each call adds 0.75 x 2 = 1.5 to the phase and compares the result with the limit of 3. 1.5
    // lands exactly on 3 and goes on; 2.5 reaches 4 and ends. The strength is still written in the
    // ending call, from the phase before the step.
    for (const auto& c : once) {
        SCOPED_TRACE(c.phase);
        make(0, 15, 300, 0);
        const vaddr b = controller + lc::block;
        for (auto [at, v] : {std::pair{0u, 50.0f}, {4u, 40.0f}, {8u, c.phase}, {12u, 0.75f}}) write_f32(b + at, v);
        EXPECT_EQ(call(game::light_kind_pulse_once, controller), c.result) << "a phase at the limit goes on";
        EXPECT_EQ(game::load(rdram, light(), lr::strength), static_cast<int>(50 + 40 * std::sin(c.phase)));
        EXPECT_FLOAT_EQ(read_f32(b + 8), c.phase + 0.75f * 2) << "speed x frame time";
    }
    const vaddr object = 0x804B0000;
    // Only state 1 of a held object ends the pulse; state 2 does not. With no object held, the
    // planted state of 1 must not matter. The 50 differs from the light's initial 40, so the pulse
    // ran in the ending case too.
    for (const auto& [held, state, result] : {std::tuple<vaddr, uint8_t, uint32_t>{object, 0, 1}, {object, 1, 0}, {object, 2, 1}, {0, 1, 1}}) {
        make(0, 17, 300, 0);
        const vaddr b = controller + lc::block;
        for (auto [at, v] : {std::pair{0u, 50.0f}, {4u, 40.0f}, {8u, 0.0f}, {12u, 1.0f}}) write_f32(b + at, v);
        write_u32(b + 0x10, held);
        write_u8(object + 0x6E, state);
        EXPECT_EQ(call(game::light_kind_pulse_dbobj, controller), result) << int{state};
        EXPECT_EQ(game::load(rdram, light(), lr::strength), 50) << "pulsed";
    }
}

// Kind 14 puts its light at three floats of someone else's record, each
// truncated toward zero, and hands its whole result on from a chained routine.
TEST_F(LightControllers, FollowCoordinatesAndTheirChain) {
    constexpr vaddr floats = 0x804C0000;
    const vaddr chained = kind_routine;
    write_u32(lt::coords_chain_table + 4, chained);
    neighbours.fake(chained, [](uint8_t*, recomp_context* c) { c->r2 = 0x300; });
    write_f32(floats, -12.75f);
    // The three floats are neither adjacent nor in x, y, z order, so a routine that read them as
    // one vector instead of following the block's three pointers would fail.
    write_f32(floats + 0x40, 345.5f);
    write_f32(floats + 0x20, 70000.9f);  // past 16 bits: the halfword keeps the low bits
    // A chain byte of -1 means none and the result is 1. With entry 1 the whole 0x300 is returned,
    // unlike the follow-joint kind, which keeps only the low byte. The third coordinate becomes
    // 70000 - 65536 = 4464.
    for (const auto& [chain, result] : {std::pair<int8_t, uint32_t>{-1, 1}, {1, 0x300}}) {
        SCOPED_TRACE(int{chain});
        make(0, 14, 300, 31);
        const vaddr b = controller + lc::block;
        write_u32(b, floats);
        write_u32(b + 4, floats + 0x40);
        write_u32(b + 8, floats + 0x20);
        write_u8(b + 0x0C, static_cast<uint8_t>(chain));
        EXPECT_EQ(call(game::light_kind_follow_coords, controller), result);
        const std::array<int, 5> s = light_state();
        EXPECT_EQ((std::array<int, 3>{s[0], s[1], s[2]}), (std::array<int, 3>{-12, 345, static_cast<int16_t>(70000)}));
        EXPECT_EQ(neighbours.count(chained), chain == -1 ? 0u : 1u);
        if (chain != -1) {
            EXPECT_EQ(neighbours.calls_to(chained)[0].args[0], controller);
        }
        neighbours.clear_calls();
    }
}

TEST_F(LightControllers, BeamLights) {
    // Joint points are the offsets themselves; the ray reports what the case says.
    std::vector<std::array<uint32_t, 4>> carried;  // the two offsets' words, the matrix, the count
    neighbours.fake(game::fn::joint_points_to_world, [&](uint8_t* r, recomp_context* c) {
        // The first two words are pointers to the offsets, read here while the caller's pointer
        // array is valid. Copying each point across unchanged lets the cases give the beam
        // directly in world coordinates.
        carried.push_back({game::read_u32(r, U32(c->r4)), game::read_u32(r, U32(c->r4) + 4), U32(c->r6), U32(c->r7)});
        for (uint32_t p = 0; p < 2; p++) {
            const vaddr from = game::read_u32(r, U32(c->r4) + 4 * p), to = game::read_u32(r, U32(c->r5) + 4 * p);
            for (uint32_t i = 0; i < 12; i += 4) game::write_u32(r, to + i, game::read_u32(r, from + i));
        }
    });
    neighbours.fake(game::fn::vec3_normalize, [](uint8_t* r, recomp_context* c) {
        float v[3], length = 0;
        for (uint32_t i = 0; i < 3; i++) {
            v[i] = game::read_f32(r, U32(c->r4) + 4 * i);
            length += v[i] * v[i];
        }
        length = std::sqrt(length);
        // A zero length returns 0 and leaves the output unwritten. The beam has to stop at that
        // answer, since it has no direction to cast along.
        c->r2 = length != 0;
        for (uint32_t i = 0; length != 0 && i < 3; i++) game::write_f32(r, U32(c->r5) + 4 * i, v[i] / length);
    });
    struct Case {
        const char* name;
        float aim_z, per_unit, distance;
        uint8_t hit_kind, switches;
        std::array<int, 5> light;  // x, y, z, strength, off
        uint32_t reaction;
    };
    // Strength is distance x per_unit, so 50 x 2 = 100, and 50 x 10 is clamped to 255. A hit at
    // distance 0 gives strength 0 with the light on, so the off byte tells a hit from a miss.
    // Without a hit the light returns to the character's position, truncated to (7, 8, 9). The
    // reaction needs hit kind 2 and switch bit 1.
    const Case cases[] = {
        {"coincident start and aim", 0, 2, 50, 1, 1, {7, 8, 9, 0, 1}, 0},
        {"a hit at distance 50", 10, 2, 50, 1, 1, {100, 200, 300, 100, 0}, 0},
        {"strength clamps at 255", 10, 10, 50, 1, 1, {100, 200, 300, 255, 0}, 0},
        {"a hit at distance 0 is on", 10, 2, 0, 1, 1, {100, 200, 300, 0, 0}, 0},
        {"no hit", 10, 2, 50, 0, 1, {7, 8, 9, 0, 1}, 0},
        {"beam switched off", 10, 2, 50, 1, 0, {7, 8, 9, 0, 1}, 0},
        {"type 158 reacts", 10, 2, 50, 2, 3, {100, 200, 300, 100, 0}, 1},
        {"type 158 left alone without the switch", 10, 2, 50, 2, 1, {100, 200, 300, 100, 0}, 0},
    };
    const vaddr target = 0x80480000;
    game::store(rdram, character, cr::class_word, 1u);
    game::store(rdram, character, cr::id, 5);
    game::store(rdram, character, cr::joints, 0x80490000u);
    for (uint32_t i = 0; i < 3; i++) game::store(rdram, character, cr::pos[i], 7.5f + static_cast<float>(i));
    game::store(rdram, target, cr::type, 158);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> ray;
        std::vector<uint32_t> flags;
        neighbours.fake(game::fn::ray_cast_world_chars, [&](uint8_t* r, recomp_context* cx) {
            const test::DeclaredCall cast = neighbours.last(game::fn::ray_cast_world_chars);
            for (const char* name : {"x", "y", "z", "dx", "dy", "dz", "range"}) ray.push_back(cast.f32(name));
            flags = cast.words({"skip_world", "skip_chars", "plain", "filter", "filter_arg", "slot_mask"});
            const vaddr hit = cast.address("hit");
            // The fill covers the record from end to end, so it must come before the single fields
            // are written or it would wipe them out.
            cast.fill(r, "hit");  // the whole record, as the cast writes it
            game::write_u32(r, hit, target);
            game::write_f32(r, hit + 4, c.distance);
            game::write_f32(r, hit + 8, 100.5f);
            game::write_f32(r, hit + 12, 200.5f);
            game::write_f32(r, hit + 16, 300.5f);
            game::write_u8(r, hit + 0x59, c.hit_kind);
        });
        // The reaction is stored in the target's own record, which the cases share, so it is
        // cleared before each one.
        game::store(rdram, target, cr::held, 0u);
        make(0, 6, 300, 17);
        const vaddr b = controller + lc::block;
        write_u32(b, character);
        write_u8(b + 4, 5);
        write_u8(b + 5, 3);  // joint 3's matrix carries the two points
        carried.clear();
        // The beam from (5, 2, 3) towards its aim, (2, 3, 6) beyond it for
        // an aim of 10.
        const float start[3] = {5, 2, 3}, step[3] = {2, 3, 6};
        for (uint32_t i = 0; i < 3; i++) {
            write_f32(b + 0x08 + 4 * i, start[i]);
            // Despite its name, aim_z scales all three components: 10 puts the aim a full (2, 3,
            // 6) away, and 0 puts it on the start. That vector has length 7, hence the direction
            // 2/7, 3/7, 6/7.
            write_f32(b + 0x14 + 4 * i, start[i] + step[i] * c.aim_z / 10.0f);
        }
        write_f32(b + 0x20, c.per_unit);
        write_u8(b + 0x24, c.switches);
        EXPECT_EQ(call(game::light_kind_beam, controller), 1u);
        if ((c.switches & 1) != 0) {
            EXPECT_EQ(carried, (std::vector<std::array<uint32_t, 4>>{{b + 0x08, b + 0x14, 0x80490000 + 3 * 64, 2}}));
        }
        if (c.aim_z != 0 && (c.switches & 1) != 0) {
            EXPECT_EQ(ray, (std::vector<float>{5, 2, 3, 2.0f / 7.0f, 3.0f / 7.0f, 6.0f / 7.0f, 0})) << "cast from the start along the aim";
            EXPECT_EQ(flags, (std::vector<uint32_t>{0, 0, 1, 0xFFFFFFFF, 0, 0})) << "world and characters, every character";
        }
        EXPECT_EQ(light_state(), c.light);
        EXPECT_EQ(game::load(rdram, target, cr::held), c.reaction);
    }
    // The block still names id 5. The character pointer alone would not reveal that the slot now
    // belongs to someone else, so the kind compares the id and ends on a mismatch.
    write_u8(character + cr::id, 6);
    EXPECT_EQ(call(game::light_kind_beam, controller), 0u) << "a reused slot ends the beam";
}

TEST_F(LightControllers, SpawnRecordLightsClampAndWriteBack) {
    // Records are 68 bytes long, and the block holds an index, here 2, not a pointer. The table's
    // address is read from a global.
    const vaddr records = 0x804A0000, record = records + 2 * 68;
    write_u32(0x800C3958, records);
    const float values[] = {1.9f, 2.0f, -3.5f};
    for (uint32_t i = 0; i < 3; i++) write_f32(record + 4 * i, values[i]);
    write_f32(record + 0x18, 40.0f);
    write_f32(record + 0x24, 300.0f);
    write_f32(record + 0x28, -5.0f);
    write_f32(record + 0x2C, 100.0f);
    make(0, 9, 300, 20);
    write_u32(controller + lc::block, 2);
    write_u8(0x800C35EA, 0);
    call(game::light_kind_spawn_record, controller);
    EXPECT_EQ(light_state(), (std::array<int, 5>{10, 20, 30, 40, 0})) << "no cutscene: unchanged";
    write_u8(0x800C35EA, 1);
    call(game::light_kind_spawn_record, controller);
    EXPECT_EQ(light_state(), (std::array<int, 5>{1, 2, -3, 40, 0}));
    // Colours are clamped to 0..255, 300 to 255 and -5 to 0, and the clamped floats are stored
    // back in the record. The position is truncated toward zero, so -3.5 becomes -3.
    for (uint32_t c = 0; c < 3; c++) EXPECT_EQ(game::load(rdram, light(), lr::colour[c]), (std::array<int, 3>{255, 0, 100}[c]));
    EXPECT_EQ(read_f32(record + 0x24), 255.0f);
    EXPECT_EQ(read_f32(record + 0x28), 0.0f);
}

TEST_F(LightControllers, CharacterMessages) {
    const vaddr submessage = type_routine;
    write_u32(lt::char_submessage_table + 4, submessage);
    const auto fresh = [&] {
        // The block names the character, its id 5 and, at +5, the entry of the submessage table
        // that receives what is passed on.
        make(0, 10, 300, 21);
        write_u32(controller + lc::block, character);
        write_u8(controller + lc::block + 4, 5);
        write_u8(controller + lc::block + 5, 1);
    };
    struct Case {
        const char* name;
        uint32_t message, first, second;
        uint8_t first_id, second_id;
        bool ends, passed;
        vaddr character_after;
        uint8_t id_after;
    };
    const vaddr other = 0x80470400;
    // Message 0 matches by pointer or by id, and either is enough. Message 45 names two characters
    // with their ids and works in both directions: whichever of the two the block holds is
    // replaced by the other, id included. Even a message that ends the controller is passed on.
    const Case cases[] = {
        {"message 0 for the character ends it and still passes on", 0, character, 0, 9, 0, true, true, character, 5},
        {"message 0 with its id byte ends it and still passes on", 0, other, 0, 5, 0, true, true, character, 5},
        {"message 0 for another character passes on", 0, other, 0, 9, 0, false, true, character, 5},
        {"hand-over to the second", 45, character, other, 5, 8, false, true, other, 8},
        {"hand-over back to the first", 45, other, character, 8, 5, false, true, other, 8},
        {"hand-over of others changes nothing", 45, other, other + 4, 1, 2, false, true, character, 5},
        {"other messages pass on", 12, 0, 0, 0, 0, false, true, character, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        write_u32(data, c.first);
        // The two messages lay out the same data differently: message 0 carries its id in the
        // first byte at +4, where message 45 has the second character's pointer. Shifting by 24
        // puts the id in that byte.
        write_u32(data + 4, c.message == 0 ? uint32_t{c.first_id} << 24 : c.second);
        write_u8(data + 8, c.first_id);
        write_u8(data + 9, c.second_id);
        call(game::light_char_message, controller, data, c.message);
        EXPECT_EQ(destroyed(), c.ends ? 1u : 0u);
        ASSERT_EQ(neighbours.count(submessage), c.passed ? 1u : 0u);
        if (c.passed) {
            const test::NeighbourCall passed = neighbours.calls_to(submessage)[0];
            EXPECT_EQ((std::array<uint32_t, 3>{passed.args[0], passed.args[1], passed.args[2]}),
                      (std::array<uint32_t, 3>{controller, data, c.message}));
        }
        EXPECT_EQ(read_u32(controller + lc::block), c.character_after);
        EXPECT_EQ(read_u8(controller + lc::block + 4), c.id_after);
    }
}

// The per-type message routines of the later kinds: each handles its own
// messages and passes others on through its table, indexed by its own byte
// of the block.
TEST_F(LightControllers, KindMessageRoutines) {
    const vaddr routine_b = type_routine, routine_c = action_routine, routine_coords = kind_routine;
    write_u32(lt::char_message_table_b + 4, routine_b);
    write_u32(lt::char_message_table_c, routine_c);
    write_u32(lt::coords_message_table, routine_coords);
    const vaddr other = 0x80470400;
    game::store(rdram, character, cr::id, 9);
    const auto fresh = [&](int8_t kind, uint8_t type) {
        make(0, kind, 300, type);
        const vaddr b = controller + lc::block;
        write_u32(b, character);
        // The index bytes are set to suit the planted tables: entry 0 by +0x0D, entry 1 by +0x15
        // and entry 0 by +0x25. Each variant must read its own byte to find its routine.
        write_u8(b + 4, 5);
        write_u8(b + 0x0D, 0);
        write_u8(b + 0x15, 1);
        write_u8(b + 0x25, 0);
        game::store(rdram, light(), lr::off, 2);
        return b;
    };
    const auto passed_to = [&](vaddr routine) {
        const auto calls = neighbours.calls_to(routine);
        return calls.size() == 1 && calls[0].args[0] == controller && calls[0].args[1] == data && calls[0].args[2] == 77;
    };

    // Messages 0 and 45 are the routine's own; others go to the table named
    // by +0x15 (b) or +0x25 (c).
    for (const auto& [routine, own] : {std::pair{&game::light_char_message_b, routine_b}, std::pair{&game::light_char_message_c, routine_c}}) {
        const vaddr b = fresh(5, 17);
        write_u32(data, other);
        write_u32(data + 4, character);
        write_u8(data + 8, 8);
        write_u8(data + 9, 5);
        call(routine, controller, data, 45);
        EXPECT_EQ(read_u32(b), other) << "the second becomes the first";
        EXPECT_EQ(read_u8(b + 4), 8);
        // The pointer now matches nobody, so only the id byte can end the controller. It is 8, the
        // id taken over by message 45 just before, not the original 5.
        write_u32(data, 0x80470800);
        write_u8(data + 4, 8);
        call(routine, controller, data, 0);
        EXPECT_EQ(destroyed(), 1u) << "message 0 with its id byte";
        EXPECT_EQ(neighbours.count(routine_b) + neighbours.count(routine_c), 0u) << "0 and 45 are not passed on";
        call(routine, controller, data, 77);
        EXPECT_TRUE(passed_to(own));
        EXPECT_EQ(neighbours.count(routine_b) + neighbours.count(routine_c), 1u);
    }
    fresh(14, 0);
    call(game::light_coords_message, controller, data, 77);
    EXPECT_TRUE(passed_to(routine_coords)) << "every message, by +0x0D";
    write_u8(controller + lc::block + 0x0D, 1);
    // The count stays at 1 from the call before: entry 1 of this table was not planted, and a zero
    // entry has to be checked before it is called.
    call(game::light_coords_message, controller, data, 77);
    EXPECT_EQ(neighbours.count(routine_coords), 1u) << "an empty entry calls nothing";

    // The switches: 39 and 40 set the off byte one way or the other.
    for (const auto& [message, off_on, on_off] : {std::tuple<uint32_t, int, int>{39, 1, 0}, {40, 0, 1}, {41, 2, 2}}) {
        fresh(0, 35);
        call(game::light_message_off_on, controller, data, message);
        EXPECT_EQ(game::load(rdram, light(), lr::off), off_on) << message;
        fresh(0, 36);
        call(game::light_message_on_off, controller, data, message);
        EXPECT_EQ(game::load(rdram, light(), lr::off), on_off) << message;
    }

    // Release (41): the record at data +4 names a character and an id byte.
    const vaddr record = 0x80461100;
    struct Release {
        const char* name;
        uint32_t message;
        vaddr named;
        uint8_t id;
        bool ends;
    };
    // Three different matches release the light: the pointer, the id 5 kept in the block, or the
    // id 9 in the character's own record. The last message would match by pointer and by id, but
    // its number is not 41.
    const Release releases[] = {
        {"the block's character", 41, character, 1, true},
        {"the block's id byte", 41, other, 5, true},
        {"the character's own id byte", 41, other, 9, true},
        {"another character", 41, other, 1, false},
        {"another message", 40, character, 5, false},
    };
    for (const Release& c : releases) {
        SCOPED_TRACE(c.name);
        fresh(10, 21);
        write_u32(data + 4, record);
        write_u32(record, c.named);
        write_u8(record + 4, c.id);
        call(game::light_char_release_message, controller, data, c.message);
        EXPECT_EQ(destroyed(), c.ends ? 1u : 0u);
    }

    // Flash (51): the level and colour of the data for its own id byte.
    for (const auto& [message, id, takes] : {std::tuple<uint32_t, uint8_t, bool>{51, 5, true}, {51, 6, false}, {50, 5, false}}) {
        const vaddr b = fresh(20, 0);
        write_f32(data, 99.5f);
        write_u8(data + 4, id);
        for (uint8_t c = 0; c < 3; c++) write_u8(data + 5 + c, static_cast<uint8_t>(200 + c));
        call(game::light_flash_message, controller, data, message);
        // The level lands in the block's first word. A message not taken leaves the character
        // pointer that fresh() stored there, and the light keeps its initial colour of 1, 2, 3.
        EXPECT_EQ(read_u32(b), takes ? game::float_bits(99.5f) : character) << message << " " << int{id};
        for (uint32_t c = 0; c < 3; c++) {
            EXPECT_EQ(game::load(rdram, light(), lr::colour[c]), takes ? 200 + static_cast<int>(c) : 1 + static_cast<int>(c));
        }
    }

    // The beam switch: 64 sets bit 0, 65 clears it, the other bits kept.
    for (const auto& [message, before, after] : {std::tuple<uint32_t, uint8_t, uint8_t>{64, 0x82, 0x83}, {65, 0x83, 0x82}, {63, 0x83, 0x83}}) {
        const vaddr b = fresh(6, 0);
        write_u8(b + 0x24, before);
        call(game::light_block_flag_message, controller, data, message);
        EXPECT_EQ(read_u8(b + 0x24), after) << message;
    }
}

TEST_F(LightControllers, BurstFlashes) {
    const auto fresh = [&](int32_t minimum, int32_t range) {
        make(0, 13, 300, 0);
        const vaddr b = controller + lc::block;
        write_f32(b, 80.0f);            // level
        write_f32(b + 4, 0.5f);         // decay
        write_f32(b + 8, 0.5f);         // burst timer
        write_u32(b + 0x18, U32(minimum));
        write_u32(b + 0x1C, U32(range));
        return b;
    };
    vaddr b = fresh(2, 3);
    // The off check comes before everything else: neither the decay nor the burst timer moves, so
    // the flashes resume where they stopped once the light is back on.
    game::store(rdram, light(), lr::off, 1);
    call(game::light_kind_burst_flashes, controller);
    EXPECT_EQ(read_f32(b), 80.0f) << "a switched-off light freezes";
    EXPECT_EQ(read_f32(b + 8), 0.5f);

    // The count is the minimum plus the draw modulo range + 1: 2 + 7 % 4 = 5, and 2 + 7 % 1 = 2
    // for a range of 0. A range of -1 would make the divisor 0, and the minimum is used instead.
    // Both draws are consumed in each case.
    for (const auto& [range, flashes] : {std::pair<int32_t, int32_t>{0, 2}, {-1, 2}, {3, 2 + 7 % 4}}) {
        b = fresh(2, range);
        // Two ticks in one frame apply the decay twice, 80 x 0.5 x 0.5 = 20, so the fade does not
        // depend on the frame rate.
        write_u32(frame_ticks, 2);
        draws->script_u32({7});
        draws->script_unit({0.25f});
        EXPECT_EQ(call(game::light_kind_burst_flashes, controller), 1u) << "kept, whatever the draws left in v0";
        EXPECT_EQ(game::load(rdram, light(), lr::strength), 80) << "the level of the previous frame";
        EXPECT_EQ(read_f32(b), 20.0f) << "decayed once per tick";
        EXPECT_EQ(static_cast<int32_t>(read_u32(b + 0x14)), flashes) << "range " << range;
        EXPECT_EQ(draws->unused(), 0u);
    }
}

TEST_F(LightControllers, KindsKeepTheirLightWhenTheirSourceIsMissing) {
    // Kind 3 without its scenery object stays put.
    make(0, 3, 300, 8);
    write_u32(controller + lc::block, 0);
    // A missing object is not an end: the result is still 1, and the light keeps its position
    // instead of being placed from address 0.
    EXPECT_EQ(call(game::light_kind_on_dbobj, controller), 1u);
    EXPECT_EQ(light_state(), (std::array<int, 5>{10, 20, 30, 40, 0}));

    // Kind 16 with an index past the effect table keeps the strength.
    neighbours.fake(game::fn::effect_table_float, [](uint8_t* r, recomp_context* c) {
        // An index past the table leaves the output unwritten, so the caller cannot rely on it
        // having been set. The 40 expected below is the strength from make().
        if (U32(c->r4) < 2) game::write_f32(r, U32(c->r5), 0.5f);
    });
    make(2, 16, 300, 0);
    write_f32(controller + lc::block + 4, 10.0f);
    write_f32(controller + lc::block + 8, 100.0f);
    write_u32(controller + lc::block, 5);
    call(game::light_kind_effect_table, controller);
    EXPECT_EQ(game::load(rdram, light(), lr::strength), 40);
    write_u32(controller + lc::block, 1);
    call(game::light_kind_effect_table, controller);
    EXPECT_EQ(game::load(rdram, light(), lr::strength), 60) << "10 + 100 x 0.5";
}

// The kinds bound to characters: the slot checks, the joint point or the
// character's position, and a chained routine's result cut to its low byte.
TEST_F(LightControllers, CharacterBoundKinds) {
    real_matrices();
    const vaddr joints = 0x80490000, chained = kind_routine;
    // The matrix belongs to joint 2, at 64 bytes per joint, and only translates. The block's
    // offset (1.5, 2.5, 3.5) therefore lands at (1001.5, 2002.5, 3003.5) and is truncated.
    test::write_float_matrix(rdram, joints + 2 * 64, test::translation_matrix(1000, 2000, 3000));
    write_u32(lt::follow_chain_table + 4, chained);
    neighbours.fake(chained, [](uint8_t*, recomp_context* c) { c->r2 = 0x300; });
    const auto plant = [&](uint32_t class_word, uint8_t id, uint8_t type, vaddr joint_array, uint8_t idle) {
        game::store(rdram, character, cr::class_word, class_word);
        game::store(rdram, character, cr::id, id);
        game::store(rdram, character, cr::type, type);
        game::store(rdram, character, cr::joints, joint_array);
        game::store(rdram, character, cr::idle_bits, idle);
        for (uint32_t i = 0; i < 3; i++) game::store(rdram, character, cr::pos[i], 7.5f + static_cast<float>(i));
    };
    struct Case {
        const char* name;
        uint32_t class_word;
        uint8_t id, type;
        vaddr joints;
        uint8_t idle;
        int8_t chain;
        uint32_t result;
        std::array<int, 3> at;
    };
    // 0x17 and 0x1F differ only in bit 0x08, which sends the light to the character instead of the
    // joint. The chained 0x300 has a low byte of 0, so the kind answers 0, though the light was
    // already moved. A failed slot check comes earlier and leaves the light at (10, 20, 30).
    const Case follow_joint[] = {
        {"the joint's point", 1, 5, 3, joints, 0x17, -1, 1, {1001, 2002, 3003}},
        {"no type does not end it", 1, 5, 0xFF, joints, 0, -1, 1, {1001, 2002, 3003}},
        {"idle joints: the character", 1, 5, 3, joints, 0x1F, -1, 1, {7, 8, 9}},
        {"no joints: the character", 1, 5, 3, 0, 0, -1, 1, {7, 8, 9}},
        {"the chained routine's low byte", 1, 5, 3, joints, 0, 1, 0, {1001, 2002, 3003}},
        {"an emptied slot ends it", 0, 5, 3, joints, 0, -1, 0, {10, 20, 30}},
        {"a reused slot ends it", 1, 6, 3, joints, 0, -1, 0, {10, 20, 30}},
    };
    for (const Case& c : follow_joint) {
        SCOPED_TRACE(c.name);
        plant(c.class_word, c.id, c.type, c.joints, c.idle);
        make(0, 5, 300, 17);
        const vaddr b = controller + lc::block;
        write_u32(b, character);
        write_u8(b + 4, 5);
        write_u8(b + 5, 2);
        for (uint32_t i = 0; i < 3; i++) write_f32(b + 8 + 4 * i, 1.5f + static_cast<float>(i));
        write_u8(b + 0x14, static_cast<uint8_t>(c.chain));
        EXPECT_EQ(call(game::light_kind_follow_joint, controller), c.result);
        const std::array<int, 5> s = light_state();
        EXPECT_EQ((std::array<int, 3>{s[0], s[1], s[2]}), c.at);
        EXPECT_EQ(neighbours.count(chained), c.chain == -1 ? 0u : 1u);
        if (c.chain != -1) {
            EXPECT_EQ(neighbours.calls_to(chained)[0].args[0], controller);
        }
        neighbours.clear_calls();
    }
    // This kind is stricter than the joint one: type 0xFF ends it. The joint array is planted but
    // not used, as the light goes to the character's own position.
    const Case follow_char[] = {
        {"the character's position", 1, 5, 3, 0, 0, -1, 1, {7, 8, 9}},
        {"no type ends it", 1, 5, 0xFF, 0, 0, -1, 0, {10, 20, 30}},
        {"an emptied slot ends it", 0, 5, 3, 0, 0, -1, 0, {10, 20, 30}},
        {"a reused slot ends it", 1, 4, 3, 0, 0, -1, 0, {10, 20, 30}},
    };
    for (const Case& c : follow_char) {
        SCOPED_TRACE(c.name);
        plant(c.class_word, c.id, c.type, joints, 0);
        make(0, 10, 300, 21);
        write_u32(controller + lc::block, character);
        write_u8(controller + lc::block + 4, 5);
        EXPECT_EQ(call(game::light_kind_follow_char, controller), c.result);
        const std::array<int, 5> s = light_state();
        EXPECT_EQ((std::array<int, 3>{s[0], s[1], s[2]}), c.at);
    }
    const vaddr other = 0x80470400;
    const struct {
        uint32_t class_word;
        uint8_t type;
        vaddr other;
        // Live needs a nonzero class word, a type other than 0xFF and a different character: a
        // character is not "other" to itself.
        uint32_t live;
    } live_cases[] = {{1, 3, other, 1}, {0, 3, other, 0}, {1, 0xFF, other, 0}, {1, 3, character, 0}};
    for (const auto& c : live_cases) {
        plant(c.class_word, 5, c.type, 0, 0);
        EXPECT_EQ(call(game::char_is_other_live, character, c.other), c.live) << c.class_word << " " << int{c.type};
    }
}

// The kinds that carry a point by a scenery object's rotation (degrees) and
// position, through the real matrices: half turns about each axis tell the
// three angles apart, quarter turns the swing's two.
TEST_F(LightControllers, SceneryKindsCarryTheirPoints) {
    real_matrices();
    const vaddr object = 0x804B0000;
    const auto plant_object = [&](std::array<float, 3> angles, std::array<int16_t, 3> at) {
        for (uint32_t i = 0; i < 3; i++) {
            write_f32(object + 4 * i, angles[i]);
            write_u16(object + 0x10 + 2 * i, static_cast<uint16_t>(at[i]));
        }
    };
    const auto position = [&] {
        const std::array<int, 5> s = light_state();
        return std::array<int, 3>{s[0], s[1], s[2]};
    };
    // The offset is (10.5, 20.5, 30.5). A half turn negates the two axes it does not turn about:
    // about x, y becomes -2000 - 20.5, truncated to -2020, and z becomes 3000 - 30.5, truncated to
    // 2969. The halves keep small rounding errors in the sines from changing the truncated result.
    for (uint32_t i = 0; i < 3; i++) write_f32(game::light_presets::scenery_offset + 4 * i, 10.5f + 10.0f * static_cast<float>(i));
    const struct {
        std::array<float, 3> angles;
        std::array<int, 3> at;
    } on_object[] = {
        {{0, 0, 0}, {1010, -1979, 3030}},
        {{180, 0, 0}, {1010, -2020, 2969}},
        {{0, 180, 0}, {989, -1979, 2969}},
        {{0, 0, 180}, {989, -2020, 3030}},
    };
    for (const auto& c : on_object) {
        SCOPED_TRACE(c.angles[0] + 2 * c.angles[1] + 4 * c.angles[2]);
        plant_object(c.angles, {1000, -2000, 3000});
        make(0, 3, 300, 8);
        write_u32(controller + lc::block, object);
        EXPECT_EQ(call(game::light_kind_on_dbobj, controller), 1u);
        EXPECT_EQ(position(), c.at);
    }

    plant_object({0, 0, 180}, {100, -200, 300});
    make(0, 0, 300, 8);
    const vaddr point = controller + lc::block;
    for (uint32_t i = 0; i < 3; i++) write_f32(point + 4 * i, 5.5f + static_cast<float>(i));
    write_u32(point + 0x0C, object);
    EXPECT_EQ(call(game::light_kind_on_dbobj_point, controller), 1u);
    // Here the point comes from the block, not from game data, and the object pointer follows it
    // at +0x0C. The half turn about z gives 100 - 5.5 = 94.5 and -200 - 6.5 = -206.5, and leaves z
    // at 307.5.
    EXPECT_EQ(position(), (std::array<int, 3>{94, -206, 307}));

    // A lamp of arm -150.5 under a pivot, swung by the object's first and
    // third angles times 4.5; its second angle is not the swing's.
    const struct {
        std::array<float, 3> angles;
        std::array<int, 3> at;
    } swings[] = {
        {{0, 30, 0}, {100, 50, 300}},
        {{20, 30, 0}, {100, 200, 150}},
        {{0, 30, 20}, {251, 200, 300}},
    };
    for (const auto& c : swings) {
        SCOPED_TRACE(c.angles[0] + 2 * c.angles[2]);
        plant_object(c.angles, {0, 0, 0});
        make(0, 23, 300, 8);
        const vaddr b = controller + lc::block;
        write_f32(b, -150.5f);
        write_f32(b + 4, 4.5f);
        write_u32(b + 8, object);
        for (uint32_t i = 0; i < 3; i++) write_f32(b + 0x0C + 4 * i, 100.5f + 100.0f * static_cast<float>(i));
        EXPECT_EQ(call(game::light_kind_swing, controller), 1u);
        EXPECT_EQ(position(), c.at);
    }
}

TEST_F(LightControllers, ColourPulseAfterMessage31) {
    // Message 31 switches the controller to kind 11, and the next update calls through that table
    // entry, so it has to be filled beforehand.
    write_u32(lt::kind_table + 4 * 11, 0x15162510);
    make(0, -1, 300, 33);
    const vaddr b = controller + lc::block;
    // From phase 0.5 (s = 0.4794): base + s x amplitude, each channel its own.
    const float block[8] = {15, 100, 250, 40, 50, 100, 0.5f, 0.25f};
    for (uint32_t i = 0; i < 8; i++) write_f32(b + 4 * i, block[i]);
    call(game::light_controller_update, controller);
    EXPECT_EQ(game::load(rdram, light(), lr::colour[0]), 1) << "kind -1 keeps the colour it was made with";
    write_u8(data, 33);
    // The same controller first idles as kind -1, with its block already in place. The message
    // changes only the kind, so the phase starts from the 0.5 in the block.
    call(game::light_controller_message, controller, data, 31u);
    call(game::light_controller_update, controller);
    EXPECT_EQ(game::load(rdram, light(), lr::colour[0]), 34);
    EXPECT_EQ(game::load(rdram, light(), lr::colour[1]), 123);
    EXPECT_EQ(game::load(rdram, light(), lr::colour[2]), 41) << "297.9 keeps the low 8 bits of 297";
    EXPECT_FLOAT_EQ(read_f32(b + 0x18), 0.75f);
}

// The ambient pulse: a handler object made from game data, whose update
// asks for the room's ambient colour from the same pulse block.
TEST_F(LightControllers, AmbientPulseObjectStartsWithTheBuiltInBlock) {
    constexpr vaddr object = 0x80480000, block = object + 0x28;
    write_f32(game::light_presets::ambient_pulse_rate, 0.125f);
    neighbours.fake(game::fn::spawn_simple_object, object);
    game::fn::ambient_pulse_spawn(rdram, &ctx);
    const auto made = neighbours.calls_to(game::fn::spawn_simple_object);
    ASSERT_EQ(made.size(), 1u);
    const std::vector<std::string> words = {"timer", "expire", "update", "draw", "flags",
                                            "kind", "payload_size", "tag", "group"};
    std::vector<uint32_t> given;
    for (const std::string& w : words) given.push_back(made[0].u32(w));
    EXPECT_EQ(given, (std::vector<uint32_t>{300, 0xFFFFFFFF, 30, 0xFFFFFFFF, 0, 0, 32, 0xFF, 1}));
    std::vector<float> pulse;
    for (uint32_t i = 0; i < 8; i++) pulse.push_back(read_f32(block + 4 * i));
    // Base and amplitude triples, a phase of 0 and the rate. Only the rate was planted in memory,
    // so the test pins the other seven values as built in.
    EXPECT_EQ(pulse, (std::vector<float>{42.5f, 15.0f, 0.0f, 37.5f, 15.0f, 0.0f, 0.0f, 0.125f}));
    // No object: the block goes nowhere (a write through address 0 would stop the test).
    neighbours.fake(game::fn::spawn_simple_object, 0u);
    game::fn::ambient_pulse_spawn(rdram, &ctx);
}

TEST_F(LightControllers, AmbientPulseAsksForTheSineOfItsPhase) {
    constexpr vaddr object = 0x80480000, block = object + 0x28;
    neighbours.fake(game::fn::ambient_color_request);
    write_f32(frame_time, 2.0f);
    constexpr float up = 1.5707964f;
    struct Case {
        std::array<float, 6> base_amplitude;
        float phase;
        std::vector<uint32_t> request;  // red, green, blue, priority
    };
    // At the crest the sine is 1, so red is 42.5 + 37.5 = 80; at the trough it is 5. In the last
    // case 10 - 20 = -10 becomes 246 in a byte. The priority of 0 means that stronger requests in
    // the frame win.
    const Case cases[] = {
        {{42.5f, 15.0f, 0.0f, 37.5f, 15.0f, 0.0f}, up, {80, 30, 0, 0}},   // the crest of the built-in block
        {{42.5f, 15.0f, 0.0f, 37.5f, 15.0f, 0.0f}, -up, {5, 0, 0, 0}},    // its trough
        {{10.0f, 200.0f, 0.5f, 20.0f, 100.0f, 0.0f}, -up, {246, 100, 0, 0}},  // truncated, low 8 bits, no clamp
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        for (uint32_t i = 0; i < 6; i++) write_f32(block + 4 * i, c.base_amplitude[i]);
        write_f32(block + 0x18, c.phase);
        write_f32(block + 0x1C, 0.25f);
        game::fn::ambient_pulse_update(rdram, &ctx, game::into(object));
        const auto asked = neighbours.calls_to(game::fn::ambient_color_request);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ((std::vector<uint32_t>{asked[0].u32("red"), asked[0].u32("green"), asked[0].u32("blue"),
                                         asked[0].u32("priority")}),
                  c.request)
            << c.phase;
        EXPECT_FLOAT_EQ(read_f32(block + 0x18), c.phase + 0.25f * 2.0f) << "rate x frame time, wrapped";
    }
}

} // namespace
