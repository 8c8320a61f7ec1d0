// Lit objects and lit model chunks on the real object lists: creation with
// per-view light storage, the update's index guards and routine results, the
// draw's light set and the kind dispatch, the chunk's motion, floor test,
// fade and shedding.
#include <cmath>
#include <numbers>

#include "game/behaviours/block1/effect_callbacks.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/screen_globals.h"
#include "object_family_fixture.h"
#include "support/random_draws.h"
#include "game/effects/decals.h"
#include "game/hud/floor_contact.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"

namespace {

using game::vaddr;
namespace lo = game::lit_object;
namespace ld = game::lit_object_data;
namespace lc = game::lit_chunk;
namespace cp = game::chunk_part;
namespace cd = game::lit_chunk_data;
namespace at = game::behaviours_at;

// Fixed input blocks 0x100 bytes apart. The two creation helpers below rewrite desc on each call,
// so a test that compares an object with desc must do it before it makes the next object.
constexpr vaddr desc = 0x80520000, contact = 0x80520100, header = 0x80520200, render = 0x80520300;
constexpr vaddr dl = 0x80700000;

// The descriptor fields a test may choose; the rest keep these defaults. Designated initialisers
// must follow the order of declaration. A third index of -1 stands for no third routine.
struct Desc {
    int16_t timer = 300;
    uint16_t flags = 0;
    int32_t kind = 0;
    int8_t third = -1;
    uint8_t parts = 4;
    uint32_t light_word = 0;
};

// Fills the descriptor and creates a lit object with an 8-byte tail and parts of 20 bytes each,
// which is where the sizes in the creation test come from. The 0x33 reappears in the object's byte
// 0x0C and the 0x1234 as its light parameter. Returns 0 when the object could not be created.
vaddr make_lit(uint8_t* rdram, recomp_context* ctx, const Desc& d, uint8_t first, uint8_t second,
               uint8_t draw, uint32_t lights, vaddr floor = 0) {
    game::write_vec3(rdram, desc, {1.5f, -2.5f, 300.75f});
    game::store(rdram, desc, game::lit_object_desc::timer, d.timer);
    game::store(rdram, desc, game::lit_object_desc::flags, d.flags);
    game::store(rdram, desc, game::lit_object_desc::kind, d.kind);
    game::store(rdram, desc, game::lit_object_desc::third, d.third);
    game::store(rdram, desc, game::lit_object_desc::part_count, d.parts);
    game::store(rdram, desc, game::lit_object_desc::light_word, d.light_word);
    return U32(game::call(rdram, ctx, game::lit_object_create, desc, 8u, 20u, uint32_t{first}, uint32_t{second},
                          uint32_t{draw}, lights, 0x1234u, floor, 0x33u, 0u));
}

} // namespace

// Creation is checked three ways: with two lights and a contact, with neither, and with the object
// allocation failing.
TEST_F(HandlerObjects, LitCreateKeepsTheDescriptorAndLightStorage) {
    // Each byte holds its offset plus one, so the 29 found later at 0x7C can only be the contact's
    // byte 28.
    for (int i = 0; i < 36; i++) write_u8(contact + i, static_cast<uint8_t>(i + 1));
    const vaddr o = make_lit(rdram, &ctx, Desc{.flags = lo::second_class, .parts = 5}, 3, 4, 5, 2, contact);
    ASSERT_NE(o, 0u);
    EXPECT_TRUE(listed(77, o));
    EXPECT_EQ(read_u8(o + 0x0C), 0x33u);
    // The 160-byte object is followed by the 8-byte tail at 0xA0 and the parts at 0xA8. Five parts
    // of 20 bytes make the smallest block 160 + 8 + 100 = 268 bytes.
    EXPECT_GE(game::heap::data_size(rdram, o), 160u + 8 + 5 * 20);
    EXPECT_EQ(game::load(rdram, o, lo::tail), o + 0xA0);
    EXPECT_EQ(game::load(rdram, o, lo::parts), o + 0xA8);
    for (uint32_t i = 0; i < 28; i++) EXPECT_EQ(read_u8(o + 0x10 + i), read_u8(desc + i)) << i;
    // The three part counters start at zero, and the bytes after them are the first, second and
    // draw routine indices, 3, 4 and 5.
    EXPECT_EQ(std::vector<int>({read_u8(o + 0x2C), read_u8(o + 0x2D), read_u8(o + 0x2E), read_u8(o + 0x2F),
                                read_u8(o + 0x30), read_u8(o + 0x31)}),
              std::vector<int>({0, 0, 0, 3, 4, 5}));
    EXPECT_EQ(read_u8(o + 0x7C), 29u) << "the contact copied";
    EXPECT_EQ(game::load(rdram, o, lo::lights), 2u);
    EXPECT_EQ(game::load(rdram, o, lo::light_param), 0x1234u);
    // The light arrays are held one word per view from 0x3C on. Views 0 and 1 get storage and view
    // 2's word stays zero.
    EXPECT_NE(read_u32(o + 0x3C), 0u);
    EXPECT_NE(read_u32(o + 0x40), 0u);
    EXPECT_EQ(read_u32(o + 0x44), 0u) << "views 0 and 1 only";
    EXPECT_NE(game::load(rdram, o, lo::light_state), 0u);

    // The lit object above has already allocated light storage, so its calls are cleared before
    // counting those of the unlit one.
    neighbours.clear_calls();
    const vaddr dark = make_lit(rdram, &ctx, Desc{}, 0, 0, 0, 0);
    EXPECT_TRUE(listed(34, dark));
    EXPECT_EQ(neighbours.count(game::fn::light_array_alloc) + neighbours.count(game::fn::light_state_alloc), 0u);
    // Covers the four view words from 0x3C to 0x48 and the light state at 0x4C.
    for (uint32_t i = 0; i < 20; i += 4) EXPECT_EQ(read_u32(dark + 0x3C + i), 0u);
    EXPECT_EQ(read_u8(dark + 0x7C), 0u) << "no contact: its flags cleared";

    // With no object to own it, light storage must not be allocated even though two lights are
    // asked for. The failure comes back as 0.
    neighbours.fake(game::fn::object_create, 0);
    EXPECT_EQ(make_lit(rdram, &ctx, Desc{}, 0, 0, 0, 2), 0u);
    EXPECT_EQ(neighbours.count(game::fn::light_array_alloc), 0u);
}

// The last usable indices are 14, 17 and 7 for the first, second and third routine. An index past
// its table must retire the object without a call through the table.
TEST_F(HandlerObjects, LitUpdateIndicesBeyondTheirTablesDestroy) {
    struct Case {
        const char* what;
        uint8_t first, second;
        int8_t third;
        bool ran, destroyed;
    };
    // The third index is signed and -1 is its one harmless negative value: nothing runs and the
    // object stays. With -2 the object is destroyed, just as with 8.
    const Case cases[] = {
        {"first 14 runs", 14, 0, -1, true, false},   {"first 15 destroys", 15, 0, -1, false, true},
        {"second 17 runs", 0, 17, -1, true, false},  {"second 18 destroys", 0, 18, -1, false, true},
        {"third 7 runs", 0, 0, 7, true, false},      {"third -1 is none", 0, 0, -1, false, false},
        {"third -2 destroys", 0, 0, -2, false, true}, {"third 8 destroys", 0, 0, 8, false, true},
    };
    // A counted routine that answers 1, which keeps the object alive, sits in the last entry of
    // each table. Reaching the end of a table is thus told apart from stepping over it.
    const vaddr a = answering(ld::update_a, 14, 1), b = answering(ld::update_b, 17, 1), c = answering(ld::update_c, 7, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        neighbours.clear_calls();
        // uses_third is set in each row, so the rows for the first and second index also show that
        // a third index of -1 does not end the object.
        const vaddr o = make_lit(rdram, &ctx, Desc{.flags = lo::uses_third, .third = k.third}, k.first, k.second, 0, 0);
        call(game::lit_object_update, o);
        EXPECT_EQ(neighbours.count(a) + neighbours.count(b) + neighbours.count(c), k.ran ? 1u : 0u);
        EXPECT_EQ(class_of(o), k.destroyed ? retired : 34u);
    }
}

// An object can end before its routines run, by the timer, or between them, by an answer of 0. In
// both cases the remaining routines are skipped and the object is retired in the same update.
TEST_F(HandlerObjects, LitUpdateEndsOnTheTimerOrARoutinesZero) {
    const vaddr stops = answering(ld::update_a, 2, 0), later = answering(ld::update_b, 3, 1);
    const vaddr expired = make_lit(rdram, &ctx, Desc{.timer = 0, .flags = lo::counts_down}, 2, 3, 0, 0);
    call(game::lit_object_update, expired);
    EXPECT_EQ(neighbours.count(stops) + neighbours.count(later), 0u) << "ended before any routine";
    EXPECT_EQ(class_of(expired), retired);

    const vaddr stopped = make_lit(rdram, &ctx, Desc{}, 2, 3, 0, 0);
    call(game::lit_object_update, stopped);
    EXPECT_EQ(neighbours.count(stops), 1u);
    EXPECT_EQ(neighbours.count(later), 0u) << "skipped once ended";
    EXPECT_EQ(class_of(stopped), retired);
}

TEST_F(HandlerObjects, LitDrawEmitsTheLightSetThenTheRoutine) {
    // The fake light set advances the display list by 16 bytes and the draw routine below by 8, so
    // the cursor returned by the draw shows which of them ran.
    neighbours.fake(game::fn::light_set_emit, [this](uint8_t*, recomp_context* c) {
        c->r2 = game::reg_of(neighbours.last(game::fn::light_set_emit).address("dl") + 16);
    });
    const vaddr draw18 = routine_at(ld::draw_routines, 18, [](uint8_t*, recomp_context* c) { c->r2 = c->r5 + 8; });
    // Index 18 is the last usable draw routine; 19, further down, is the first one past the end.
    const vaddr dark = make_lit(rdram, &ctx, Desc{}, 0, 0, 18, 0);
    EXPECT_EQ(U32(call(game::lit_object_draw, dl, dark, 1u)), dl + 8);
    EXPECT_EQ(neighbours.count(game::fn::light_set_emit), 0u) << "no lights, no light commands";
    const auto d = neighbours.calls_to(draw18).at(0);
    // A draw routine takes the object first, then the display list cursor and the view.
    EXPECT_EQ(test::declared_words(d, 3), (std::vector<uint32_t>{dark, dl, 1u}));

    const vaddr lit = make_lit(rdram, &ctx, Desc{.flags = lo::passes_light_word, .light_word = 0xABCD}, 0, 0, 0, 3);
    // The position is handed on as whole numbers cut towards zero: 10.9 gives 10, -3.7 gives -3
    // (0xFFFFFFFD) and not -4. 70000.5 gives 70000, which does not fit 16 bits, so a narrowing on
    // the way would show.
    game::write_vec3(rdram, lit + lo::light_position, {10.9f, -3.7f, 70000.5f});
    EXPECT_EQ(U32(call(game::lit_object_draw, dl, lit, 1u)), dl + 16);
    const auto e = neighbours.calls_to(game::fn::light_set_emit).at(0);
    EXPECT_EQ(test::declared_words(e, 0, 4), (std::vector<uint32_t>{dl, 1u, 10u, 0xFFFFFFFDu}));
    // The array at 0x40 is the one for view 1, the view being drawn (0x3C + 4 x 1). After it come
    // the light count, the light state and the address and parameter given at creation.
    EXPECT_EQ(test::declared_words(e, 4, 14),
              (std::vector<uint32_t>{70000u, 0xABCDu, read_u32(lit + 0x40), 3u, read_u32(lit + 0x4C), lit + 0x38,
                                     0x1234u, 0u, 0x18u, 0u}))
        << "flags 2 give bits 0x08 | 0x10";

    // An index past the table adds no commands, so the cursor comes back as it went in, and the
    // object is retired by the draw itself.
    const vaddr bad = make_lit(rdram, &ctx, Desc{}, 0, 0, 19, 0);
    EXPECT_EQ(U32(call(game::lit_object_draw, dl, bad, 0u)), dl);
    EXPECT_EQ(class_of(bad), retired);
}

// Lights come from one of three places: the character's own cached set, the room's cached set or a
// freshly built one. The addresses and counts planted for each differ, so the recorded arguments
// tell them apart.
TEST_F(HandlerObjects, LightsEmitPicksTheCharacterRoomOrFreshSet) {
    constexpr vaddr block = 0x80530000, position = 0x80530100;
    // The block has the light fields in the same spacing as a lit object: one array word per view,
    // with the light state 16 bytes after the first. View 2 is used throughout, so its words are 8
    // bytes into each array list.
    write_u32(block + 0x08 + 4 * 2, 0x80540000);  // view 2's array
    write_u32(block + 0x18, 0x80540800);          // light state
    write_u32(char_a, 1);
    write_u8(char_a + 0x04, 3);
    write_u8(char_a + 0x301, 5);
    write_u8(char_a + 0x302, 6);
    write_u32(char_a + 0x304 + 8, 0x80550000);
    write_u32(char_a + 0x314, 0x77);
    write_u32(ld::room_arrays + 8, 0x80560000);
    write_u8(ld::room_byte_a, 1);
    write_u8(ld::room_byte_b, 2);
    write_u8(game::frame_parity, 1);
    neighbours.fake(game::fn::light_set_emit_cached);
    neighbours.fake(game::fn::light_set_emit);
    struct Case {
        const char* what;
        uint32_t mode;
        vaddr character;
        uint8_t id;
        std::vector<uint32_t> cached;  // empty: a fresh set
        uint32_t in_use = 1;           // the character's first word, type and lit byte
        uint8_t type = 3, lit = 6;
        uint32_t flags = 0, fresh_bits = 0x08;
    };
    const std::vector<uint32_t> room{dl, 0x80560000, 1, 2, 0x800D9BD0 + 32 + 8};
    // The character's own set needs all of these: mode 1, a matching id, a slot in use, a type
    // other than 0xFF and a non-zero light byte. Each of the next four rows breaks one condition
    // and must fall back to the room's set. In the fresh rows 0x08 is always present, flag bit 0
    // adds 0x02 and bit 1 adds 0x10, so flags 3 give 0x1A.
    const Case cases[] = {
        {"the character's own set", 1, char_a, 7, {dl, 0x80550000, 5, 6, 0x77}},
        {"another id: the room's", 1, char_a, 8, room},
        {"an empty slot: the room's", 1, char_a, 7, room, 0},
        {"type 0xFF: the room's", 1, char_a, 7, room, 1, 0xFF},
        {"no lights of its own: the room's", 1, char_a, 7, room, 1, 3, 0},
        {"mode 2: the room's", 2, 0, 0, room},
        {"mode 1 without a character: fresh", 1, 0, 0, {}},
        {"mode 0: fresh", 0, char_a, 7, {}},
        {"fresh, flag bit 0", 0, 0, 0, {}, 1, 3, 6, 1, 0x0A},
        {"fresh, flag bits 0 and 1", 3, 0, 0, {}, 1, 3, 6, 3, 0x1A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        neighbours.clear_calls();
        // The three character fields are written again for each row, since an earlier row may have
        // left the slot empty, the type 0xFF or the light byte 0.
        write_u32(char_a, c.in_use);
        write_u8(char_a + 0x04, c.type);
        write_u8(char_a + 0x302, c.lit);
        call(game::object_lights_emit, dl, block, c.mode, c.character, uint32_t{c.id}, 2u, position, c.flags, 0u);
        // Exactly one of the two emitters may run. An empty expected list stands for the fresh
        // one.
        ASSERT_EQ(neighbours.count(game::fn::light_set_emit_cached), c.cached.empty() ? 0u : 1u);
        EXPECT_EQ(neighbours.count(game::fn::light_set_emit), c.cached.empty() ? 1u : 0u);
        if (c.cached.empty()) {
            EXPECT_EQ(neighbours.last(game::fn::light_set_emit).u32("flags"), c.fresh_bits);
            continue;
        }
        const auto k = neighbours.calls_to(game::fn::light_set_emit_cached)[0];
        EXPECT_EQ(
            std::vector<uint32_t>({k.address("dl"), k.address("lights"), k.u32("slots"), k.u32("count"), k.address("ambient")}),
            c.cached);
    }
    neighbours.clear_calls();
    // The light state is a precondition for all three sources: without it even a fresh set is
    // skipped and the cursor is returned unchanged.
    write_u32(block + 0x18, 0);
    EXPECT_EQ(U32(call(game::object_lights_emit, dl, block, 0u, 0u, 0u, 2u, position, 0u, 0u)), dl);
    EXPECT_EQ(neighbours.calls().size(), 0u) << "no light state: nothing";
}

// A kind outside the table, on either side, is treated as kind 0 and does not end the object. The
// loop then destroys each object to see its storage released.
TEST_F(HandlerObjects, LitKindsDispatchClampedAndEndFormsReleaseStorage) {
    const vaddr heard = routine_at(ld::kind_message, 0);
    for (int32_t kind : {25, -1, 20}) {
        SCOPED_TRACE(kind);
        neighbours.clear_calls();
        const vaddr o = make_lit(rdram, &ctx, Desc{.kind = kind}, 0, 0, 0, 2);
        call(game::lit_object_message, o, message_data, 45u);
        EXPECT_EQ(neighbours.count(heard), 1u) << "kind 0's message routine";
        // The addresses are taken while the object is still alive, so the later checks do not
        // depend on what destruction leaves in its fields.
        const vaddr arrays[2] = {read_u32(o + 0x3C), read_u32(o + 0x40)};
        const vaddr state = read_u32(o + 0x4C), scratch = heap_block(64);
        // A heap block is put in the second scratch slot, so the release must go through the slots
        // and not stop at the empty first one.
        write_u32(o + lo::scratch_slots + 4, scratch);
        destroy(o);
        EXPECT_EQ(class_of(o), retired);
        // The two light arrays and the light state must end with heap tag 4, the scratch block
        // with tag 3.
        EXPECT_EQ(std::vector<uint32_t>({heap_tag(arrays[0]), heap_tag(arrays[1]), heap_tag(state), heap_tag(scratch)}),
                  std::vector<uint32_t>({4, 4, 4, 3}));
    }
    const vaddr freed = make_lit(rdram, &ctx, Desc{.kind = 25}, 0, 0, 0, 0);
    free(freed);
    EXPECT_EQ(heap_tag(freed), 0u) << "kind 0's free form";
}

// The class free routine hands the kind's routine every word it was given
// and gives back what it answers.
TEST_F(HandlerObjects, LitKindHookPassesEveryWordAndGivesTheKindsResult) {
    // Kind 6 is in range, so the hook must use entry 6 itself. Its answer of 0xF6 is unlike all
    // the words passed in, so an argument returned by mistake would be noticed.
    const vaddr o = make_lit(rdram, &ctx, Desc{.kind = 6}, 0, 0, 0, 0);
    const vaddr freer = answering(ld::kind_free, 6, 0xF6);
    EXPECT_EQ(game::fn::lit_object_kind_hook(rdram, &ctx, game::ptr(o), 11u, 22u, 33u, 44u), 0xF6u);
    ASSERT_EQ(neighbours.count(freer), 1u);
    const test::NeighbourCall c = neighbours.calls_to(freer)[0];
    // Four words travel in registers and the fifth on the stack, so 44 is looked for in the stack
    // words.
    EXPECT_EQ((std::vector<uint32_t>{c.args[0], c.args[1], c.args[2], c.args[3], c.stack[0]}),
              (std::vector<uint32_t>{o, 11, 22, 33, 44}));
}

// Lit model chunks.

namespace {

struct ChunkPoint {
    float x, y, z, vy;
};

// Creates a chunk and then plants its parts by hand, as a ring that may start at any slot. There
// must be no more parts than slots, or the later ones would overwrite the first. Tests can rely on
// a sideways velocity of (2, -4), a gravity of 10 and a timer of 300 with no countdown.
vaddr make_chunk(uint8_t* rdram, recomp_context* ctx, uint8_t flags,
                 const std::vector<ChunkPoint>& parts, uint8_t ring = 4, uint8_t first_index = 0,
                 uint32_t settings = 0) {
    // The six setting bytes: settings, settings + 1, ... or all 0.
    const auto setting = [settings](uint32_t i) { return settings == 0 ? 0u : settings + i; };
    for (uint32_t i = 0; i < 32; i++) {
        game::write_u8(rdram, header + i, 0);
        game::write_u8(rdram, render + i, static_cast<uint8_t>(0x40 + i));
    }
    game::store(rdram, header, lc::velocity_x, 2.0f);
    game::store(rdram, header, lc::velocity_z, -4.0f);
    game::store(rdram, header, lc::gravity, 10.0f);
    game::store(rdram, header, lc::flags, flags);
    game::store(rdram, header, lc::alpha, uint8_t{255});
    game::write_vec3(rdram, desc, {0, 0, 0});
    game::store(rdram, desc, game::lit_object_desc::timer, int16_t{300});
    game::store(rdram, desc, game::lit_object_desc::flags, uint16_t{0});
    // The chunk creation is expected to replace this kind with 1, so the 7 only shows whether it
    // was overwritten.
    game::store(rdram, desc, game::lit_object_desc::kind, 7);
    game::store(rdram, desc, game::lit_object_desc::part_count, ring);
    const vaddr o = U32(game::call(rdram, ctx, game::lit_model_chunk_create, desc, header, 4u, settings,
                                   setting(1), setting(2), setting(3), setting(4), setting(5), 0u, 0u, render, 0u,
                                   0xFFu, 1u));
    const vaddr array = game::load(rdram, o, lo::parts);
    for (uint32_t i = 0; i < parts.size(); i++) {
        // Slots wrap at the ring's length: two parts from index 3 in a ring of 4 take slots 3 and
        // 0, and the end index becomes 1.
        const vaddr p = array + cp::size * ((first_index + i) % ring);
        game::write_vec3(rdram, p, {parts[i].x, parts[i].y, parts[i].z});
        game::store(rdram, p, cp::velocity_y, parts[i].vy);
        // A marker no weight calculation here yields, so a part whose weight was left alone can be
        // recognised.
        game::store(rdram, p, cp::weight, uint16_t{0xEEEE});
    }
    // These three must agree with the parts planted above: how many are live, the slot of the
    // oldest, and the slot after the newest.
    game::store(rdram, o, lo::live, static_cast<int8_t>(parts.size()));
    game::store(rdram, o, lo::first_part, static_cast<int8_t>(first_index));
    game::store(rdram, o, lo::end_part, static_cast<int8_t>((first_index + parts.size()) % ring));
    return o;
}

} // namespace

TEST_F(HandlerObjects, ChunkCreateIsALitObjectOfKindOne) {
    const vaddr o = make_chunk(rdram, &ctx, 0x08, {}, 4, 0, 11);
    ASSERT_NE(o, 0u);
    EXPECT_TRUE(listed(34, o, 1));
    EXPECT_EQ(game::load(rdram, o, lo::kind), 1);
    EXPECT_EQ(std::vector<int>({read_u8(o + 0x2F), read_u8(o + 0x30), read_u8(o + 0x31)}), std::vector<int>({1, 0, 1}));
    const vaddr tail = game::load(rdram, o, lo::tail);
    // The six settings follow the 0x20-byte header, and the 32 render bytes run from 0x28 to 0x47.
    // The parts start after the 4 extra bytes asked for by make_chunk.
    EXPECT_EQ(game::load(rdram, o, lo::parts), tail + 0x48 + 4);
    EXPECT_EQ(game::load(rdram, tail, lc::gravity), 10.0f);
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_u8(tail + 0x20 + i), 11u + i);
    for (uint32_t i = 0; i < 32; i++) EXPECT_EQ(read_u8(tail + 0x28 + i), 0x40u + i);
}

TEST_F(HandlerObjects, ChunkShrinkDropsTheNewestAndRampsTheWeights) {
    struct Case {
        const char* what;
        uint8_t flags;
        uint32_t live, first;
        int keep;
        std::vector<uint16_t> weights;  // from the first live part on
    };
    // Weights are spread again over the parts that remain, in steps of 4096 divided by their
    // number. Three parts leave two, so the step is 2048. Four leave three, giving 1365 and 2730.
    // With ramp_down the same steps are taken off 4096, so the oldest part starts at the full
    // weight.
    const Case cases[] = {
        {"three parts", 0, 3, 0, 1, {0, 2048}},
        {"three parts, ramp down", lc::ramp_down, 3, 0, 1, {4096, 2048}},
        {"four parts across the wrap", 0, 4, 3, 1, {0, 1365, 2730}},
        {"two parts end the chunk", 0, 2, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ChunkPoint> parts(c.live, ChunkPoint{0, 0, 0, 0});
        const vaddr o = make_chunk(rdram, &ctx, c.flags, parts, 4, static_cast<uint8_t>(c.first));
        EXPECT_EQ(static_cast<int>(call(game::lit_chunk_shrink, o)), c.keep);
        if (!c.keep) {
            // When only two parts are live the answer is 0 and nothing is dropped; the count stays
            // at 2.
            EXPECT_EQ(read_u8(o + 0x2C), c.live);
            continue;
        }
        EXPECT_EQ(read_u8(o + 0x2C), c.live - 1);
        // The end index steps back to the slot just freed. With four parts from slot 3 that is (3
        // + 3) % 4 = 2.
        EXPECT_EQ(read_u8(o + 0x2E), (c.first + c.live - 1) % 4);
        const vaddr array = game::load(rdram, o, lo::parts);
        for (uint32_t i = 0; i < c.weights.size(); i++) {
            EXPECT_EQ(game::load(rdram, array + cp::size * ((c.first + i) % 4), cp::weight), c.weights[i]) << i;
        }
        EXPECT_EQ(game::load(rdram, array + cp::size * ((c.first + c.live - 1) % 4), cp::weight), 0xEEEEu)
            << "the dropped part keeps its weight";
    }
}

// A falling first part is tested against the floor between its old and its new height. The floor
// routine's answer becomes the answer of the whole move, and without a floor test that answer is
// 1.
TEST_F(HandlerObjects, ChunkMovesPartsAndTestsTheFloorFromTheSavedStart) {
    write_f32(0x800BE9A4, 0.5f);  // frame_time
    std::vector<std::vector<uint32_t>> floors;
    neighbours.fake(game::fn::floor_find_cached, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall call = neighbours.last(game::fn::floor_find_cached);
        const vaddr p = call.address("point");
        floors.push_back({game::read_u32(r, p), game::read_u32(r, p + 4), game::read_u32(r, p + 8),
                          game::float_bits(call.f32("limit"))});
        // The fake reports a floor at height -1 on each query. The contact kind is not written
        // here; each row plants it in the object.
        game::write_f32(r, call.address("contact"), -1.0f);  // the floor's height
        c->r2 = 1;
    });
    // The two tables get different indices and opposite answers, so a routine taken from the wrong
    // table or by the wrong index byte would fail the row.
    const vaddr hit = answering(cd::floor_routines, 12, 0), hit3 = answering(cd::floor_routines_3, 13, 1);
    struct Case {
        const char* what;
        uint8_t flags, contact_kind;
        float vy;
        vaddr routine;  // 0: no floor test
        int result;
    };
    // Either flag 0x01 or flag 0x10 is enough for the floor test. The upward speed of 20 is still
    // 15 after gravity, so that part is rising and skips it.
    const Case cases[] = {
        {"falling, flag 0x01", 0x01, 0, 0, hit, 0},
        {"falling, flag 0x10 alone", 0x10, 0, 0, hit, 0},
        {"contact kind 3", 0x01, 3, 0, hit3, 1},
        {"rising", 0x01, 0, 20, 0, 1},
        {"no floor flags", 0x20, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        floors.clear();
        neighbours.clear_calls();
        // Starting at slot 3 puts the second part in slot 0, so the move has to follow the wrap to
        // reach it.
        const vaddr o = make_chunk(rdram, &ctx, c.flags, {{1, 2, 3, c.vy}, {5, 6, 7, 0}}, 4, 3);
        const vaddr tail = game::load(rdram, o, lo::tail);
        write_u8(tail + 0x23, 12);
        write_u8(tail + 0x24, 13);
        write_u8(o + lo::floor_contact + cd::contact_kind, c.contact_kind);
        EXPECT_EQ(static_cast<int>(call(game::lit_chunk_move_parts, o)), c.result);
        const vaddr first = game::load(rdram, o, lo::parts) + cp::size * 3;
        // Gravity is applied before the position: 10 x 0.5 takes 5 off the speed, and the new
        // speed moves the part. From a speed of 0 the height goes from 2 to 2 - 2.5 = -0.5.
        const float vy = c.vy - 5.0f;
        EXPECT_EQ(game::load(rdram, first, cp::velocity_y), vy);
        const game::Vec3 now = game::read_vec3(rdram, first);
        EXPECT_EQ(std::vector<float>({now.x, now.y, now.z}), std::vector<float>({2.0f, 2.0f + vy * 0.5f, 1.0f}));
        EXPECT_EQ(game::read_vec3(rdram, game::load(rdram, o, lo::parts)).x, 6.0f) << "the second part moves too";
        if (c.routine == 0) {
            EXPECT_TRUE(floors.empty());
            continue;
        }
        ASSERT_EQ(floors.size(), 1u);
        EXPECT_EQ(floors[0], (std::vector<uint32_t>{game::float_bits(2), game::float_bits(2), game::float_bits(1),
                                                    game::float_bits(now.y)}))
            << "from above the new point at the saved height down to the new height";
        const auto r = neighbours.calls_to(c.routine).at(0);
        // The routine is given the part's position from before the move, (1, 2, 3), although the
        // part itself has already moved, followed by the floor's height and the packed contact.
        EXPECT_EQ(test::declared_words(r, 6),
                  (std::vector<uint32_t>{o, game::float_bits(1), game::float_bits(2), game::float_bits(3),
                                         game::float_bits(-1.0f), o + lo::floor_contact + 4}));
    }
}

// The chunk starts in slot 2, so a light placed from slot 0 would miss the first live part.
TEST_F(HandlerObjects, ChunkUpdateFadesRunsTheEndRoutineAndPlacesTheLight) {
    const vaddr keep = answering(cd::first_routines, 2, 1), stop = answering(cd::first_routines, 3, 0);
    const vaddr end = routine_at(cd::end_routines, 1);
    const vaddr o = make_chunk(rdram, &ctx, lc::fades, {{1, 2, 3, 0}, {4, 5, 6, 0}}, 4, 2);
    const vaddr tail = game::load(rdram, o, lo::tail);
    game::store(rdram, tail, lc::fade_start, int16_t{100});
    game::store(rdram, tail, lc::fade_rate, int16_t{2});
    write_u8(tail + 0x20, 2);
    write_u8(tail + 0x22, 1);
    // Below the fade start the alpha is the timer times the rate: 99 x 2 = 198. At 100 itself no
    // fade applies, so the 198 of the previous step must survive. That is why 99 comes before 100
    // in the list.
    for (const auto& [t, alpha] : {std::pair{120, 255}, {99, 198}, {100, 198}, {50, 100}, {0, 0}}) {
        game::store(rdram, o, lo::timer, static_cast<int16_t>(t));
        EXPECT_EQ(call(game::lit_chunk_update, o), 1);
        EXPECT_EQ(read_u8(tail + 0x1B), alpha) << "timer " << t;
    }
    EXPECT_EQ(neighbours.count(keep), 5u);
    EXPECT_EQ(neighbours.count(end), 0u);
    const game::Vec3 light = game::read_vec3(rdram, o + lo::light_position);
    EXPECT_EQ(std::vector<float>({light.x, light.y, light.z}), std::vector<float>({1, 2, 3})) << "the first live part";
    game::store(rdram, o, lo::live, int8_t{1});
    game::write_vec3(rdram, o + lo::light_position, {0, 0, 0});
    EXPECT_EQ(call(game::lit_chunk_update, o), 1);
    EXPECT_EQ(game::read_vec3(rdram, o + lo::light_position).y, 2.0f) << "a single live part still places it";

    // The first routine now answers 0, which makes the update run the end routine and answer 0
    // itself. With no live part the light's x must be 0, although the last update had placed it on
    // a part.
    write_u8(tail + 0x20, 3);
    game::store(rdram, o, lo::live, int8_t{0});
    EXPECT_EQ(call(game::lit_chunk_update, o), 0);
    EXPECT_EQ(neighbours.count(stop), 1u);
    EXPECT_EQ(neighbours.count(end), 1u);
    EXPECT_EQ(game::read_vec3(rdram, o + lo::light_position).x, 0.0f);
}

TEST_F(HandlerObjects, TypeSpawnChunkFliesAlongItsAngles) {
    // A full turn is 256 steps, so these 65 entries are a quarter turn with both ends included.
    // The sine of yaw 40 is the cosine of 64 - 40 = 24, which lies in the same entries.
    for (uint32_t i = 0; i <= 64; i++) {
        write_f32(game::byte_cos_table + 4 * i, static_cast<float>(std::cos(i * std::numbers::pi / 128)));
    }
    for (const auto& [sprite, flags] : {std::pair{10, 0x28}, {3, 0x08}}) {
        SCOPED_TRACE(sprite);
        // What earlier calls left on the stack must not reach the chunk.
        for (vaddr a = stack_top - 0x1000; a < stack_top; a += 4) write_u32(a, 0xA5A5A5A5);
        // Yaw 40 and pitch 20: every sine and cosine its own value.
        const vaddr o = U32(call(game::type_spawn_chunk, uint32_t(sprite), game::float_bits(1), game::float_bits(2),
                                 game::float_bits(3), 2u, 40u, 20u, game::float_bits(10), 40u, game::float_bits(0.5f),
                                 game::float_bits(9), 0x44u));
        ASSERT_NE(o, 0u);
        EXPECT_TRUE(listed(34, o, 1));
        EXPECT_EQ(read_u8(o + 0x0C), 0x44u);
        EXPECT_EQ(game::load(rdram, o, lo::part_count), 5u);
        EXPECT_EQ(game::load(rdram, o, lo::timer), 40);
        EXPECT_EQ(game::load(rdram, o, lo::flags), lo::counts_down);
        EXPECT_EQ(game::load(rdram, o, lo::lights), 0u);
        const vaddr tail = game::load(rdram, o, lo::tail);
        EXPECT_EQ(read_u8(tail + 0x18), uint32_t(flags));
        EXPECT_EQ(std::vector<int>({read_u8(tail + 0x19), read_u8(tail + 0x1A), read_u8(tail + 0x1B), read_u8(tail + 0x20)}),
                  std::vector<int>({sprite, 255, 255, 1}));
        const double turn = std::numbers::pi / 128, yaw = 40 * turn, pitch = 20 * turn;
        // With a speed of 10, yaw 40 (56.25 degrees) and pitch 20 (28.125 degrees), the velocity
        // is about (7.33, -4.71, 4.90). Because no two of the sines and cosines are equal,
        // swapping any of them changes a component.
        EXPECT_NEAR(game::load(rdram, tail, lc::velocity_x), 10 * std::cos(pitch) * std::sin(yaw), 1e-5);
        EXPECT_NEAR(game::load(rdram, tail, lc::velocity_y), -10 * std::sin(pitch), 1e-5) << "a positive pitch falls";
        EXPECT_NEAR(game::load(rdram, tail, lc::velocity_z), 10 * std::cos(pitch) * std::cos(yaw), 1e-5);
        EXPECT_EQ(game::load(rdram, tail, lc::half_width), 0.5f) << "the header parameter";
        EXPECT_EQ(game::load(rdram, tail, lc::gravity), 9.0f);
        EXPECT_EQ(read_u8(tail + 0x28 + 0x13), 16u) << "combiner mode";
        EXPECT_EQ(read_u8(tail + 0x28 + 0x1D), 9u) << "environment colour mode";
        // The stack was filled with 0xA5 before the call, so a zero here means the field was
        // really cleared and not just left over.
        EXPECT_EQ(std::vector<uint32_t>({read_u8(o + lo::desc + 0x14), read_u16(o + lo::desc + 0x16),
                                         game::load(rdram, o, lo::light_word)}),
                  std::vector<uint32_t>({0, 0, 0}))
            << "the descriptor's unset bytes: the third part, the pad and the light word";
        EXPECT_EQ(std::vector<uint32_t>({read_u32(tail + 0x14), read_u32(tail + 0x1C)}), std::vector<uint32_t>({0, 0}))
            << "the header's unset bytes: the word past the gravity and the fade ramp";
    }
}

// The routine chosen by tail byte 0x21 sets the alpha from the remaining life, with 255 as the
// ceiling.
TEST_F(HandlerObjects, ChunkFadeCallbacksTieTheAlphaToTheLife) {
    write_u32(cd::second_routines + 4 * 2, 0x150AED9C);  // life x 8
    write_u32(cd::second_routines + 4 * 3, 0x150AF1C0);  // life x 32
    write_u32(cd::second_routines + 4 * 7, 0x150B378C);  // life x 16, only lowered
    write_u32(cd::second_routines + 4 * 9, 0x151490C8);  // life x 8
    struct Case {
        uint8_t index;
        int16_t life;
        uint8_t before, after;
    };
    // A life of 31 gives 31 x 8 = 248, while 32 x 8 = 256 is held at 255. Routine 7 takes the
    // product only when it is lower: 10 x 16 = 160 replaces 200 but leaves 100 alone, and 20 x 16
    // = 320 changes nothing.
    const Case cases[] = {
        {2, 31, 100, 248}, {2, 32, 100, 255}, {2, 0, 200, 0},  {3, 7, 255, 224}, {9, 10, 0, 80}, {9, 40, 0, 255},
        {3, 8, 0, 255},    {7, 10, 200, 160}, {7, 20, 200, 200}, {7, 10, 100, 100},
    };
    const vaddr o = make_chunk(rdram, &ctx, 0, {{0, 0, 0, 0}});
    const vaddr tail = game::load(rdram, o, lo::tail);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "routine " << int{c.index} << ", life " << c.life);
        write_u8(tail + 0x21, c.index);
        game::store(rdram, o, lo::timer, c.life);
        // One chunk serves all rows, so its alpha is set afresh each time. For routine 7 the
        // result also depends on this value.
        write_u8(tail + 0x1B, c.before);
        EXPECT_EQ(call(game::lit_chunk_update, o), 1);
        EXPECT_EQ(read_u8(tail + 0x1B), c.after);
    }
}

// Each call drifts the points already laid and adds one at the object's position. A ring of 4
// takes three points; the next call adds none and switches the chunk to another first routine, 3
// with flag 0x10 and 2 otherwise.
TEST_F(HandlerObjects, TrailGrowsToOneShortOfItsSlotsThenHandsOver) {
    write_f32(0x800BE9A4, 0.5f);
    for (const auto& [flags, rows, handover] :
         {std::tuple{uint8_t{0}, std::vector<uint16_t>{0, 0x800, 0x1000}, 2}, {lc::ramp_down, {0x1000, 0x800, 0}, 2},
          {uint8_t{0x10}, {0, 0x800, 0x1000}, 3}}) {
        SCOPED_TRACE(int{flags});
        const vaddr o = make_chunk(rdram, &ctx, flags, {}, 4, 2);
        const vaddr tail = game::load(rdram, o, lo::tail);
        game::store(rdram, tail, lc::velocity_y, 6.0f);
        // Index 9 is neither of the two handover values, so finding it still there after three
        // calls proves the switch did not come early.
        write_u8(tail + 0x20, 9);
        const vaddr array = game::load(rdram, o, lo::parts);
        for (int i = 0; i < 3; i++) {
            game::write_vec3(rdram, o + lo::position, {float(i), 100, 0});
            EXPECT_EQ(call(game::lit_chunk_trail_grow, o), 1);
        }
        EXPECT_EQ(read_u8(o + 0x2C), 3u);
        EXPECT_EQ(read_u8(o + 0x2E), 1u) << "wrapped from slot 3 to 0, then 1";
        for (uint32_t i = 0; i < 3; i++) {
            // With three points the weights go up in steps of 4096 / 2 = 0x800 from the oldest to
            // the newest, or down when ramp_down is set.
            EXPECT_EQ(game::load(rdram, array + cp::size * ((2 + i) % 4), cp::weight), rows[i]) << i;
        }
        // The oldest point drifted twice: speed 6 - 5 - 5, height 100 + 0.5 - 2.
        EXPECT_EQ(game::load(rdram, array + cp::size * 2, cp::velocity_y), -4.0f);
        EXPECT_EQ(read_f32(array + cp::size * 2 + 4), 98.5f);
        EXPECT_EQ(read_f32(array + cp::size * 2), 2.0f) << "x drifts by 2 per unit of time";
        EXPECT_EQ(read_u8(tail + 0x20), 9u);
        call(game::lit_chunk_trail_grow, o);
        EXPECT_EQ(read_u8(o + 0x2C), 3u) << "full";
        EXPECT_EQ(read_u8(tail + 0x20), uint32_t(handover));
    }
}

TEST_F(HandlerObjects, TrailDriftMovesEveryPointOnce) {
    write_f32(0x800BE9A4, 1.0f);
    const vaddr o = make_chunk(rdram, &ctx, 0, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 4, 3);
    const vaddr array = game::load(rdram, o, lo::parts);
    // make_chunk leaves the free slot unwritten, so it gets a known value here, against which an
    // unwanted drift would show.
    write_f32(array + cp::size * 2, 0.0f);
    call(game::lit_chunk_trail_drift, o);
    for (uint32_t i : {3u, 0u, 1u}) EXPECT_EQ(read_f32(array + cp::size * i), 2.0f) << i;
    EXPECT_EQ(read_f32(array + cp::size * 2), 0.0f) << "the free slot stays";
    const vaddr tail = game::load(rdram, o, lo::tail);
    call(game::lit_chunk_switch_a4, o);
    EXPECT_EQ(read_u8(tail + 0x20), 4u);
}

// Follows one landing from the floor test through the mark it leaves to the second chunk it throws
// up. It reaches the splat through the real part move, so the ring order and the saved contact
// take part as well.
TEST_F(HandlerObjects, FloorSplatMarksTheFloorAndThrowsUpACopy) {
    test::RandomDraws draws(neighbours);
    draws.script_unit({0.5f, 1.0f});
    // The first draw picks the frame: 4 % 3 = 1 selects the second halfword, planted below as
    // 0x0142, of which only the low byte 0x42 reaches the mark. The second draw is cut to its low
    // byte 0x34, and the last two add up to the 2 in the mark's arguments.
    draws.script_u32({4, 0x1234, 1, 1});
    write_u16(0x80088700 + 2, 0x0142);
    write_u32(cd::floor_routines + 4 * 5, 0x150B37C8);
    std::vector<uint8_t> descriptor(40);
    // The 40 bytes are copied while the call is in progress, the moment at which the source
    // address is sure to hold the mark.
    neighbours.fake(game::fn::decal_on_surface_at, [&](uint8_t* r, recomp_context*) {
        game::read_bytes(r, neighbours.last(game::fn::decal_on_surface_at).address("source"), descriptor.data(), 40);
    });
    neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
        game::write_f32(r, neighbours.last(game::fn::floor_find_cached).address("contact"), -3.0f);
        c->r2 = 1;
    });
    write_f32(0x800BE9A4, 0.5f);
    // The oldest part in slot 2 of the ring.
    const vaddr o = make_chunk(rdram, &ctx, 0x01, {{7, 2, 9, 0}, {5, 6, 7, 0}}, 4, 2);
    const vaddr tail = game::load(rdram, o, lo::tail);
    game::store(rdram, tail, lc::half_width, 8.0f);
    write_u8(tail + 0x19, 12);
    write_u8(tail + 0x1A, 90);
    write_u8(tail + 0x1B, 200);
    write_u8(tail + 0x23, 5);
    write_u8(o + 0x0C, 0x55);
    EXPECT_EQ(call(game::lit_chunk_move_parts, o), 1);
    EXPECT_EQ(read_u8(tail + 0x20), 4u) << "the landed chunk switches to routine 4";

    const auto mark = neighbours.calls_to(game::fn::decal_on_surface_at).at(0);
    const vaddr first = game::load(rdram, o, lo::parts) + 2 * cp::size;
    EXPECT_EQ(std::vector<uint32_t>({mark.u32("motion"), mark.u32("end"), mark.address("packed")}),
              (std::vector<uint32_t>{1, 0, o + lo::floor_contact + 4}));
    // The mark lies where the part is after the move, x = 7 + 2 x 0.5 = 8 and z = 9 - 4 x 0.5 = 7,
    // but at the floor's height of -3 and not at the part's own.
    EXPECT_EQ(test::declared_words(mark, 4, 14),
              (std::vector<uint32_t>{read_u32(first), game::float_bits(-3.0f), read_u32(first + 8),
                                     game::float_bits(75), game::float_bits(75), 0x34, 2, 0, 0x55, 1}));
    // The mark: kind word 17, life 150, the frame byte U % 3 picks (the low
    // byte of its halfword), then the chunk's alpha and fade level.
    std::vector<uint8_t> expected(40, 0);
    expected[3] = 17;
    expected[5] = 150;
    expected[6] = 0x42;
    expected[0x10] = 200;
    expected[0x11] = 90;
    expected[0x15] = 0xFF;
    expected[0x19] = 0x03;
    expected[0x1B] = 0x02;
    EXPECT_EQ(descriptor, expected);

    // The copy: a second chunk of this list, at the oldest point on the floor.
    vaddr copy = 0;
    // Newly made chunks share the list with the original, so the walk follows the link at offset 8
    // and keeps the one that is not the original.
    for (vaddr c = read_u32(game::object_list_head(1, 34)); c != 0; c = read_u32(c + 8)) {
        if (c != o) copy = c;
    }
    ASSERT_NE(copy, 0u);
    const vaddr copy_tail = game::load(rdram, copy, lo::tail);
    EXPECT_EQ(read_u8(copy + 0x0C), 0x55u);
    EXPECT_EQ(game::load(rdram, copy, lo::timer), 60);
    EXPECT_EQ(game::load(rdram, copy, lo::part_count), 4u);
    EXPECT_EQ(read_f32(copy + 0x14), -3.0f);
    // The copy is three quarters as wide as the chunk that landed, 8 x 0.75 = 6, and goes upwards
    // at 30 while the original was falling.
    EXPECT_EQ(game::load(rdram, copy_tail, lc::half_width), 6.0f);
    EXPECT_EQ(game::load(rdram, copy_tail, lc::velocity_y), 30.0f);
    EXPECT_EQ((std::vector<float>{game::load(rdram, copy_tail, lc::velocity_x), game::load(rdram, copy_tail, lc::velocity_z),
                                  game::load(rdram, copy_tail, lc::gravity)}),
              (std::vector<float>{2.0f, -4.0f, 10.0f}))
        << "the chunk's drifts and gravity";
    // Flags of 8 hold neither 0x01 nor 0x10, the two that ask for a floor test, so the copy does
    // not splat in its turn. Colour level and alpha are those of the landed chunk, and second
    // routine 7 is the fade that only lowers the alpha.
    EXPECT_EQ(std::vector<int>({read_u8(copy_tail + 0x18), read_u8(copy_tail + 0x19), read_u8(copy_tail + 0x1A),
                                read_u8(copy_tail + 0x1B), read_u8(copy_tail + 0x20), read_u8(copy_tail + 0x21),
                                read_u8(copy_tail + 0x23)}),
              std::vector<int>({8, 12, 90, 200, 1, 7, 0}));
    // R is a unit draw and U a whole-number draw. The scripted values mean something only in this
    // order, so a moved or extra draw must fail here.
    EXPECT_EQ(draws.order(), "RUUUUR");
}

// Both mark sizes are run through the same landing, with the random draws scripted so that size,
// frame and variant can be worked out by hand.
TEST_F(HandlerObjects, ContactMarksFitTheTriangleMetUnderTheCurrentPart) {
    struct Case {
        vaddr routine;
        float unit;
        uint32_t frame_draw, r1, r2;
        float size;
        uint8_t frame, colour;
        uint32_t variant;
    };
    // The large mark measures 10 + 70 x unit, so 0.5 gives 45; the small one 10 + 10 x unit, so
    // 0.5 gives 15. An odd frame draw takes the upper frame of the pair, 30 over 29 or 28 over 27.
    // The variant is the sum of the last two draws, from 0 to 2.
    const Case cases[] = {
        {game::fn::chunk_contact_mark_large.address, 0.5f, 1, 1, 1, 45.0f, 30, 0xFF, 2},
        {game::fn::chunk_contact_mark_large.address, 0.0f, 2, 0, 1, 10.0f, 29, 0xFF, 1},
        {game::fn::chunk_contact_mark_small.address, 0.5f, 0, 1, 0, 15.0f, 27, 170, 1},
        {game::fn::chunk_contact_mark_small.address, 1.0f, 3, 0, 0, 20.0f, 28, 170, 0},
    };
    std::vector<uint8_t> mark(game::decal::template_size);
    neighbours.fake(game::fn::decal_on_surface_at, [&mark, this](uint8_t* r, recomp_context* c) {
        for (uint32_t i = 0; i < mark.size(); i++)
            mark[i] = game::read_u8(r, neighbours.last(game::fn::decal_on_surface_at).address("source") + i);
        // Answering 0 reports that no mark was made. The chunk must still go on to routine 4, so
        // the landing does not depend on the mark.
        c->r2 = 0;  // no mark could be fitted
    });
    neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
        game::write_f32(r, neighbours.last(game::fn::floor_find_cached).address("contact"), -3.0f);
        c->r2 = 1;
    });
    write_f32(0x800BE9A4, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << " " << c.unit);
        neighbours.clear_calls();
        // Each row gets its own script of draws, so the order checked at its end covers that row
        // alone.
        test::RandomDraws draws(neighbours);
        draws.script_unit({c.unit});
        draws.script_u32({c.frame_draw, 0x1234, c.r1, c.r2});
        write_u32(cd::floor_routines + 4 * 6, c.routine);
        // The oldest part is in slot 1, and slot 0 is left unplanted, so a mark placed from the
        // start of the array would carry the wrong position.
        const vaddr o = make_chunk(rdram, &ctx, 0x01, {{7, 2, 9, 0}, {5, 6, 7, 0}}, 4, 1);
        const vaddr tail = game::load(rdram, o, lo::tail);
        write_u8(tail + 0x23, 6);
        write_u8(o + 0x0C, 0x55);
        // What earlier calls left on the stack must not reach the mark.
        for (vaddr a = stack_top - 0x1000; a < stack_top; a += 4) write_u32(a, 0xA5A5A5A5);
        EXPECT_EQ(call(game::lit_chunk_move_parts, o), 1);
        EXPECT_EQ(read_u8(tail + 0x20), 4u) << "motion routine 4 even without a mark";

        const auto made = neighbours.calls_to(game::fn::decal_on_surface_at).at(0);
        const vaddr part = game::load(rdram, o, lo::parts) + cp::size;
        EXPECT_EQ(std::vector<uint32_t>({made.u32("motion"), made.u32("end"), made.address("packed")}),
                  (std::vector<uint32_t>{5, 0, o + lo::floor_contact + 4}));
        EXPECT_EQ(
            test::declared_words(made, 4, 14),
            (std::vector<uint32_t>{read_u32(part), game::float_bits(-3.0f), read_u32(part + 8),
                                   game::float_bits(c.size), game::float_bits(c.size), 0x34, c.variant, 0, 0x55, 1}));
        // Apart from the frame in byte 6 and the colour in byte 21 the rows share one mark. The
        // zeros count as much as the values, because the stack was filled with 0xA5 before the
        // landing.
        const std::vector<uint8_t> expected = {0, 0, 0, 0x11, 0, 100, c.frame, 0, 0, 0, 0, 0, 0, 0,
                                               0, 0, 0xFF, 0xFF, 0, 0, 0, c.colour, 0, 0, 0, 3, 0, 2,
                                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(mark, expected);
        EXPECT_EQ(draws.order(), "RUUUU");
    }
}
