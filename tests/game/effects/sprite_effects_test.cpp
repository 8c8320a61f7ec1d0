// Sprite effects: creation (class, size, quad, lights), the update with its
// handlers, fades and frame cycle, the draw's commands through the real
// render-state cache, the messages and the destroy routines.
#include <vector>

#include "game/behaviours/common/lit_objects.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/gfx/display_list.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"
#include "sprite_fixture.h"
#include "support/library_copies.h"

namespace {

using game::vaddr;
namespace se = game::sprite_effect;
namespace sf = game::sprite_flags;
namespace sd = game::sprite_data;
namespace lb = game::object_light_block;
namespace qv = game::quad_vertex;

using Words = std::vector<uint32_t>;

// The tests follow a sprite effect from its template through update, draw and messages to its
// release. create() fills the object from the source, and two derived fixtures plant the handlers
// that the update and the draw look up by index. Those handlers return whatever a test has put in
// a member, so one planted routine serves several outcomes. Creation and destruction are judged by
// the recorded calls, and heap blocks by the owner tag in the word before them.
class SpriteEffects : public test::SpriteFixture {
protected:
    // The template's flags word, in the source.
    void template_flags(uint32_t flags) { write_u32(source + se::flags.offset - se::template_at, flags); }

    // The sprite index is the template's first byte and is written on every call, over whatever a
    // test has put there. Motion, second motion, end and builder are 1 to 4 so that swapped
    // arguments show. The tag 0x1A5 is wider than a byte on purpose.
    vaddr create(uint32_t lights = 0, uint32_t tail = 8, uint32_t flip = 0) {
        write_u8(source, sprite_index);
        return U32(call(game::sprite_effect_create, source, colours, 1u, 2u, 3u, 4u, flip, lights, 0x77u, tail, 0x1A5u,
                        1u));
    }
};

TEST_F(SpriteEffects, CreateChoosesClassSizeAndTag) {
    struct Case {
        uint32_t flags;
        uint32_t cls;
    };
    // The flag for class 86 wins over that for 73 when both are set, and 28 is the class without
    // either.
    const Case cases[] = {
        {sf::class_86 | sf::class_73, 86},
        {sf::class_73, 73},
        {0, 28},
        // Bit 31 would hand the linked block to the next sweep: tag 1 all the same.
        {sf::short_lived_block, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        neighbours.clear_calls();
        template_flags(c.flags);
        ASSERT_EQ(create(0, 24), sprite);
        const auto made = neighbours.calls_to(game::fn::object_create);
        ASSERT_EQ(made.size(), 1u);
        // The object is 272 bytes plus the tail asked for, here 24.
        EXPECT_EQ((test::declared_words(made[0].raw(), 4)), (Words{c.cls, 1, 272 + 24, 1}));
        // Only the low byte of the tag goes on: 0x1A5 becomes 0xA5.
        EXPECT_EQ((Words{made[0].u32("tag"), made[0].u32("request")}), (Words{0xA5, 1}));
    }
    heap_full = true;
    EXPECT_EQ(create(), 0u);
}

TEST_F(SpriteEffects, CreateFillsTheObject) {
    // Word i of the 88 bytes repeats i + 1 in each byte, so the word at offset 4 must read
    // 0x02020202 after the copy.
    for (uint32_t i = 0; i < 88; i += 4) write_u32(source + i, 0x01010101 * (i / 4 + 1));
    // Corner n: r, g, b, a = 0x1n0, 0x1n1, ... as 16-bit values; vertex n keeps the low bytes.
    for (uint32_t n = 0; n < 4; n++) {
        for (uint32_t c = 0; c < 5; c++) write_u16(colours + 10 * n + 2 * c, static_cast<uint16_t>(0x100 + 16 * n + c));
    }
    write_f32(sd::created_float, 2.5f);
    // The scratch slots start dirty, as zeros found there later then prove that creation cleared
    // them.
    write_u32(sprite + se::scratch, 0xDEADBEEF);
    test::watch_library_copies(neighbours);
    ASSERT_EQ(create(), sprite);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_copy(sprite + se::template_at, source, 88),
                                        test::library_clear(sprite + se::scratch, 16)}))
        << "the template goes in with memcpy, the scratch slots are cleared with bzero";
    EXPECT_EQ(read_u32(sprite + se::template_at + 4), 0x02020202u);
    EXPECT_EQ(get(se::sprite), sprite_index);
    EXPECT_EQ((Words{get(se::motion), get(se::motion2), get(se::end), get(se::builder)}), (Words{1, 2, 3, 4}));
    EXPECT_EQ(get(se::active), 1u);
    EXPECT_EQ(get(se::float_78), 2.5f);
    EXPECT_EQ(read_u32(sprite + se::scratch), 0u);
    EXPECT_EQ(read_u32(sprite + se::light_block + lb::parameter), 0x77u);
    // 32 × 16: s 0, 1984, 1984, 0 and t 0, 0, 960, 960.
    Words st, rgba;
    // The sprite is 32 by 16 and the far edge is (32 - 1) x 64 = 1984 in s and (16 - 1) x 64 = 960
    // in t. Each word packs s in the high half and t in the low half, so 0x07C003C0 is the far
    // corner.
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr v = sprite + se::quad + qv::size * i;
        st.push_back(read_u32(v + qv::s.offset));
        rgba.push_back(read_u32(v + qv::rgba.offset));
    }
    EXPECT_EQ(st, (Words{0x00000000, 0x07C00000, 0x07C003C0, 0x000003C0}));
    EXPECT_EQ(rgba, (Words{0x00010203, 0x10111213, 0x20212223, 0x30313233}));
}

TEST_F(SpriteEffects, LightArraysFollowTheViewports) {
    // Three lights are asked for and two arrays are made, one for each viewport, with room for
    // three lights each. The remaining two of the four slots must stay 0.
    ASSERT_EQ(create(3), sprite);
    const vaddr arrays = sprite + se::light_block + lb::arrays;
    EXPECT_NE(read_u32(arrays), 0u);
    EXPECT_NE(read_u32(arrays + 4), 0u);
    EXPECT_EQ(read_u32(arrays + 8), 0u);
    EXPECT_EQ(read_u32(arrays + 12), 0u);
    EXPECT_NE(read_u32(sprite + se::light_block + lb::light_state), 0u);
    EXPECT_EQ(neighbours.count(game::fn::light_array_alloc), 2u);
    EXPECT_EQ(neighbours.calls_to(game::fn::light_array_alloc)[0].u32("n"), 3u);
    // Unlit: nothing is made.
    neighbours.clear_calls();
    // The block is filled with ones first, so the zeros read below were written by creation and
    // not left from before.
    for (uint32_t i = 0; i < 32; i += 4) write_u32(sprite + se::light_block + i, 0xFFFFFFFF);
    ASSERT_EQ(create(0), sprite);
    EXPECT_EQ(neighbours.count(game::fn::light_array_alloc) + neighbours.count(game::fn::light_state_alloc), 0u);
    EXPECT_EQ(read_u32(arrays), 0u);
    EXPECT_EQ(read_u32(sprite + se::light_block + lb::light_state), 0u);
}

class SpriteUpdate : public SpriteEffects {
protected:
    // Any addresses would do as long as they differ, since the tests count the calls made to them.
    static constexpr vaddr motion_routine = 0x80700010, end_routine = 0x80700020;

    void SetUp() override {
        SpriteEffects::SetUp();
        plant_routine(sd::motion_handlers, 2, motion_routine, [this](uint8_t*, recomp_context* c) { c->r2 = motion_result; });
        plant_routine(sd::end_handlers, 1, end_routine, [this](uint8_t*, recomp_context* c) { c->r2 = end_result; });
        set(se::active, 1u);
        set(se::sprite, sprite_index);
    }
    // The calls are cleared first, so the answer is about this one update: true when it asked for
    // the object to be destroyed.
    bool update() {
        neighbours.clear_calls();
        call(game::sprite_effect_update, sprite);
        return neighbours.count(game::fn::object_destroy) != 0;
    }
    // The defaults let a sprite live: a motion result of 0 would end it. An end handler works on a
    // sprite that is about to go, where 0 agrees and 1 keeps it.
    gpr motion_result = 1, end_result = 0;
};

TEST_F(SpriteUpdate, LifeHandlersAndEnd) {
    set_frame(3, 0.5f);  // life counts down by the frame's ticks
    struct Case {
        const char* name;
        uint32_t flags;
        int16_t life;
        uint8_t motion, end;
        gpr motion_result, end_result;
        int16_t life_after;
        bool destroyed;
    };
    // With 3 ticks a life of 2 falls to -1 and ends, while 3 falls to 0 and goes on. Without the
    // timed flag the life is not touched.
    const Case cases[] = {
        {"life runs out; the motion handler still runs", sf::timed, 2, 2, 0, 1, 0, -1, true},
        {"life left", sf::timed, 3, 2, 0, 1, 0, 0, false},
        {"untimed life stays", 0, 0, 2, 0, 1, 0, 0, false},
        {"the motion handler ends it", 0, 5, 2, 0, 0, 0, 5, true},
        {"an end handler keeps it", sf::timed, 0, 0, 1, 1, 1, -3, false},
        {"an end handler lets it go", sf::timed, 0, 0, 1, 1, 0, -3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(se::flags, c.flags);
        set(se::life, c.life);
        set(se::motion, c.motion);
        set(se::end, c.end);
        motion_result = c.motion_result, end_result = c.end_result;
        EXPECT_EQ(update(), c.destroyed);
        EXPECT_EQ(get(se::life), c.life_after);
        // Handler index 0 means none, so the count also shows that a motion handler runs in the
        // very frame in which the life runs out.
        EXPECT_EQ(neighbours.count(motion_routine), c.motion != 0 ? 1u : 0u);
    }
    // An inactive sprite is left alone.
    set(se::active, 0u);
    set(se::flags, sf::timed);
    set(se::life, 0);
    // Without the active check this timed life of 0 would drop to -3 and end the sprite.
    EXPECT_FALSE(update());
    EXPECT_EQ(get(se::life), 0);
}

TEST_F(SpriteUpdate, FadesAndFrameCycle) {
    // Fade start 20, factor 25, levels 150: life 10 gives 250, kept; life 5
    // gives 125. Each flag lowers its own level; a sprite that is ending
    // keeps its levels and its frame position.
    set_frame(3, 0.5f);
    set(se::fade_start, 20);
    set(se::fade_factor, 25);
    set(se::frame_speed, 0);
    struct Fade {
        uint32_t flags;
        int16_t life;
        uint8_t alpha_after, colour_alpha_after;
    };
    // No case has the timed flag, so the life stays at 10 or 5 through the update and the product
    // with 25 is exact. The fade takes the smaller of product and level: 250 leaves 150 alone, 125
    // replaces it.
    const Fade fades[] = {
        {sf::fade_alpha_level | sf::fade_colour_alpha, 10, 150, 150},
        {sf::fade_alpha_level | sf::fade_colour_alpha, 5, 125, 125},
        {sf::fade_alpha_level, 5, 125, 150},
        {sf::fade_colour_alpha, 5, 150, 125},
    };
    for (const Fade& c : fades) {
        SCOPED_TRACE(testing::Message() << c.flags << " life " << c.life);
        set(se::flags, c.flags);
        set(se::life, c.life);
        set(se::alpha_level, 150);
        set(se::colour_alpha, 150);
        EXPECT_FALSE(update());
        EXPECT_EQ((Words{get(se::alpha_level), get(se::colour_alpha)}), (Words{c.alpha_after, c.colour_alpha_after}));
    }
    set(se::flags, sf::timed | sf::fade_alpha_level | sf::fade_colour_alpha);
    set(se::life, 2);
    set(se::alpha_level, 150);
    set(se::colour_alpha, 150);
    set(se::frame_position, 1000);
    set(se::frame_speed, 30);
    // A life of 2 less 3 ticks is below 0, so this update ends the sprite before the fade and the
    // frame step.
    EXPECT_TRUE(update());
    EXPECT_EQ((Words{get(se::alpha_level), get(se::colour_alpha)}), (Words{150, 150})) << "ending: no fade";
    EXPECT_EQ(get(se::frame_position), 1000) << "ending: no frame step";

    // Each step moves the position by the speed times the frame's 3 ticks.
    struct Case {
        const char* name;
        uint32_t flags;
        uint8_t frames;
        int32_t position, speed, position_after, speed_after;
        bool destroyed;
    };
    // A position holds the frame number above 16 fraction bits, so this is the last position
    // within four frames.
    constexpr int32_t limit = 4 * 65536 - 1;
    // A speed of 30 over 3 ticks is a step of 90. From limit - 10 it overshoots by 80: wrapping
    // subtracts the limit and leaves 80, turning round reflects to limit - 80 and negates the
    // speed, and ending keeps limit + 80 as it is.
    const Case cases[] = {
        {"wraps past the last frame", 0, 4, limit - 10, 30, 80, 30, false},
        {"turns round past the last frame", sf::ping_pong, 4, limit - 10, 30, limit - 80, -30, false},
        {"ends past the last frame", sf::end_past_last_frame, 4, limit - 10, 30, limit + 80, 30, true},
        {"wraps below 0", 0, 4, 10, -30, limit - 80, -30, false},
        {"ends below 0", sf::end_below_first_frame, 4, 10, -30, -80, -30, true},
        // No frames: no cycle to wrap into, the step stands.
        {"a sprite without frames", 0, 0, 10, 30, 100, 30, false},
    };
    const vaddr header = game::effect_data::effect_sprites + game::effect_data::sprite_size * sprite_index;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(se::flags, c.flags);
        // The frame count belongs to the shared sprite header and not to the object, so it is set
        // again for each case.
        write_u8(header + game::effect_data::sprite_frames, c.frames);
        set(se::frame_position, c.position);
        set(se::frame_speed, c.speed);
        // The life is still -1 from the ending case above. It does no harm here because no case
        // sets the timed flag.
        EXPECT_EQ(update(), c.destroyed);
        EXPECT_EQ(get(se::frame_position), c.position_after);
        EXPECT_EQ(get(se::frame_speed), c.speed_after);
    }
}

class SpriteDraw : public SpriteEffects {
protected:
    static constexpr vaddr list = 0x80680000, builder_routine = 0x80700030, vertices = 0x80690000;

    // Builder slot 5 hands back the vertex address that the draw puts into its vertex command.
    // Render mode 2 is the third pair of words, 16 bytes into the table, and its halves 0x10 and
    // 0x200 are joined to 0x210 in the other-mode command.
    void SetUp() override {
        SpriteEffects::SetUp();
        plant_routine(sd::vertex_builders, 5, builder_routine, [this](uint8_t*, recomp_context* c) {
            c->r2 = builder_result;
        });
        set(se::active, 1u);
        set(se::builder, 5);
        set(se::sprite, sprite_index);
        set(se::render_mode, 2);
        write_u32(game::effect_data::effect_render_modes + 16, 0x00000010);
        write_u32(game::effect_data::effect_render_modes + 20, 0x00000200);
    }
    // The draw returns the end of what it wrote, so the words between the list's start and that
    // address are its output, and a sprite that draws nothing gives an empty list.
    Words draw(int16_t view = 0) {
        const vaddr end = U32(call(game::sprite_effect_draw, list, sprite, static_cast<uint32_t>(int32_t{view})));
        Words words;
        for (vaddr a = list; a < end; a += 4) words.push_back(read_u32(a));
        return words;
    }
    // The commands' opcodes and the words of those that this routine
    // chooses (geometry, texture marker, other modes, vertices, triangles).
    static Words opcodes(const Words& w) {
        Words ops;
        // Commands are two words long with the opcode in the top byte of the first, so every
        // second word is looked at.
        for (size_t i = 0; i < w.size(); i += 2) ops.push_back(w[i] >> 24);
        return ops;
    }
    gpr builder_result = game::reg_of(vertices);
};

TEST_F(SpriteDraw, CommandsInOrder) {
    struct Case {
        const char* name;
        uint8_t sprite;
        uint32_t flags, palette;
        Words ops, other_mode, geometry_set;
    };
    const Case cases[] = {
        {"textured after a palette texture", sprite_index, 0, 0x8000,
         {0xD9, 0xD9, 0x7E, 0xFB, 0xFA, 0xFC, 0xEF, 0x01, 0x06}, {0xEF08ACAF, 0x00000210}, {0xD9FFFFFF, 0x00000001}},
        {"untextured: the sync is owed to the first colour", se::untextured, sf::two_cycle, 0x8000,
         {0xD9, 0xD9, 0xE7, 0xFB, 0xFA, 0xFC, 0xEF, 0x01, 0x06}, {0xEF182CAF, 0x00000210}, {0xD9FFFFFF, 0x00000001}},
        {"culling and lighting", sprite_index, sf::cull_front | sf::cull_back | sf::lit, 0,
         {0xD9, 0xD9, 0x7E, 0xFB, 0xFA, 0xFC, 0xEF, 0x01, 0x06}, {0xEF082CAF, 0x00000210}, {0xD9FFFFFF, 0x00020601}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache leaves out state that is already set. Without a reset the second and third
        // case would find the first one's state and emit fewer commands.
        game::render_state_cache_reset(rdram);
        set(se::sprite, c.sprite);
        set(se::flags, c.flags);
        // This word supplies the palette bits of the other modes: 0x8000 turns 0x2CAF into 0xACAF
        // for a textured sprite. The untextured case has the same word planted and must not pick
        // it up.
        write_u32(0x800D2C9C, c.palette);
        const Words w = draw();
        ASSERT_EQ(opcodes(w), c.ops);
        // The first geometry command clears both culling bits, 0x600, and sets nothing; the second
        // clears nothing and sets depth testing, plus culling and lighting when the flags ask for
        // them.
        EXPECT_EQ((Words{w[0], w[1]}), (Words{0xD9FFF9FF, 0}));
        EXPECT_EQ((Words{w[2], w[3]}), c.geometry_set);
        EXPECT_EQ((Words{w[12], w[13]}), c.other_mode);
        EXPECT_EQ(w[8] & 0x00FFFF00, 0x0000F200u) << "primitive colour at minimum level 0xF2";
        // Four vertices are loaded and drawn as two triangles. The triangle bytes are vertex
        // numbers times two, so 0, 2, 4 and 0, 4, 6 mean corners 0, 1, 2 and 0, 2, 3.
        EXPECT_EQ(Words(w.end() - 4, w.end()), (Words{0x01004008, vertices, 0x06000204, 0x00000406}));
    }
    const auto lights = neighbours.calls_to(game::fn::object_lights_emit);
    ASSERT_FALSE(lights.empty());
    EXPECT_EQ((Words{lights[0].address("block"), lights[0].u32("viewport"), lights[0].address("position"),
                     lights[0].u32("flags")}),
              (Words{sprite + se::light_block, 0, sprite + se::position, 2}));
}

TEST_F(SpriteDraw, HiddenViewsHandTheirScratchBack) {
    struct Case {
        const char* name;
        uint32_t flags;
        int16_t view;
        gpr builder;
        bool drawn;
    };
    // A view is drawn when its bit is in the mask, and the mask 0x01 admits viewport 0 alone. A
    // builder that returns 0 hides the sprite just as a mask does.
    const Case cases[] = {
        {"view mask 0x01, viewport 1", sf::view_masked, 1, game::reg_of(vertices), false},
        {"view mask 0x01, viewport 0", sf::view_masked, 0, game::reg_of(vertices), true},
        {"linked object hidden in viewport 1", sf::linked_view_mask, 1, game::reg_of(vertices), false},
        {"no vertices", 0, 0, 0, false},
    };
    constexpr vaddr linked = 0x80630000;
    // For the linked flag the mask is the halfword at offset 2 of the other object, not the
    // sprite's own.
    write_u16(linked + 2, 0x0001);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(se::flags, c.flags);
        set(se::view_mask, 0x01);
        set(se::linked, linked);
        builder_result = c.builder;
        // Every case gets a new block, since a hidden view gives its block away: the slot goes to
        // 0 and the owner tag from 1 to 2. A drawn view must keep both.
        const vaddr block = game::heap::alloc(rdram, &ctx, {128, game::heap::Owner::level});
        write_u32(sprite + se::scratch + 4 * static_cast<uint32_t>(c.view), block);
        EXPECT_EQ(!draw(c.view).empty(), c.drawn);
        EXPECT_EQ(read_u32(sprite + se::scratch + 4 * static_cast<uint32_t>(c.view)), c.drawn ? block : 0u);
        EXPECT_EQ(read_u32(block - 4) >> 24, c.drawn ? 1u : 2u) << "owner tag of the scratch block";
    }
    set(se::active, 0u);
    EXPECT_TRUE(draw().empty());
}

// The two wrappers hand the creator every word in its place, the default
// colours or their own, and no lights.
TEST_F(SpriteEffects, WrappersHandTheirWordsToTheCreator) {
    // The creator is replaced, so no object is made and the recorded words are exactly what the
    // wrappers passed.
    neighbours.fake(game::fn::sprite_effect_create, game::reg_of(sprite));
    const auto words = [](const test::DeclaredCall& c) {
        return c.words({"source", "colours", "motion", "motion2", "end", "builder", "flip", "lights",
                        "light_parameter", "tail", "tag", "group"});
    };
    EXPECT_EQ(U32(call(game::sprite_effect_create_std, source, 11u, 12u, 13u, 14u, 3u, 40u, 0x5Au, 1u)), sprite);
    EXPECT_EQ(U32(call(game::sprite_effect_create_c, source, colours, 21u, 22u, 23u, 24u, 2u, 44u, 0x6Bu, 0u)), sprite);
    const auto made = neighbours.calls_to(game::fn::sprite_effect_create);
    ASSERT_EQ(made.size(), 2u);
    // The first wrapper takes no colours and supplies the default ones. Neither takes lights, so
    // the light count and its parameter arrive as 0.
    EXPECT_EQ(words(made[0]), (Words{source, sd::default_colors, 11, 12, 13, 14, 3, 0, 0, 40, 0x5A, 1}));
    EXPECT_EQ(words(made[1]), (Words{source, colours, 21, 22, 23, 24, 2, 0, 0, 44, 0x6B, 0}));
}

// Destroy and free reach the routine of the behaviour kind (kind 0 without
// flag bit 22) with the object; the free form releases as the destroy form
// does and unlinks the object at once.
TEST_F(SpriteEffects, KindRoutinesAndTheFreeForm) {
    // The destroy routines lie from 0x80700300 and the free routines from 0x80700400, so an
    // address tells both the table and the kind.
    for (uint32_t k : {0u, 6u}) {
        plant_routine(sd::behaviour_table_a, k, 0x80700300 + 4 * k, [](uint8_t*, recomp_context*) {});
        plant_routine(sd::behaviour_table_b, k, 0x80700400 + 4 * k, [](uint8_t*, recomp_context*) {});
    }
    set(se::behaviour_kind, 6);
    for (uint32_t flags : {sf::behaviour, 0u}) {
        SCOPED_TRACE(flags);
        set(se::flags, flags);
        neighbours.clear_calls();
        call(game::sprite_effect_kind_destroy, sprite);
        call(game::sprite_effect_kind_free, sprite);
        ASSERT_EQ(neighbours.calls().size(), 2u);
        // The object keeps kind 6 throughout. Without the behaviour flag that number is not used
        // and slot 0 is called.
        const uint32_t k = flags != 0 ? 6 : 0;
        EXPECT_EQ((Words{neighbours.calls()[0].vram, neighbours.calls()[1].vram}),
                  (Words{0x80700300 + 4 * k, 0x80700400 + 4 * k}));
        EXPECT_EQ((Words{neighbours.calls()[0].args[0], neighbours.calls()[1].args[0]}), (Words{sprite, sprite}));
    }

    neighbours.clear_calls();
    ASSERT_EQ(create(2), sprite);
    const vaddr scratch = game::heap::alloc(rdram, &ctx, {128, game::heap::Owner::level});
    // The block goes into the second slot, and the second light array is the one checked, so a
    // release that stops after the first viewport would fail here.
    write_u32(sprite + se::scratch + 4, scratch);
    const vaddr array = read_u32(sprite + se::light_block + lb::arrays + 4);
    const vaddr state = read_u32(sprite + se::light_block + lb::light_state);
    call(game::sprite_effect_destroy_free, sprite);
    EXPECT_EQ(read_u32(scratch - 4) >> 24, 3u);
    EXPECT_EQ(read_u32(array - 4) >> 24, 4u);
    EXPECT_EQ(read_u32(state - 4) >> 24, 4u);
    // The free form must not leave the object to the later retirement, which is the destroy form's
    // way.
    EXPECT_EQ(neighbours.count(game::fn::object_unlink_free), 1u);
    EXPECT_EQ(neighbours.count(game::fn::object_retire), 0u);
}

TEST_F(SpriteEffects, MessagesAndDestroy) {
    // Behaviour kinds to message routines, through the table.
    const uint8_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // Entry i is the table slot expected for kinds[i]. The numbering is not the kind's own: kind 3
    // goes to slot 4 and kind 5 to slot 2, while kinds 0, 2, 10 and 13 share slot 0.
    const uint32_t routines[] = {0, 1, 0, 4, 8, 2, 3, 5, 6, 7, 0, 9, 10, 0};
    for (uint32_t k = 0; k <= 10; k++) {
        plant_routine(sd::behaviour_messages, k, 0x80700100 + 4 * k, [](uint8_t*, recomp_context*) {});
    }
    set(se::flags, sf::behaviour);
    for (size_t i = 0; i < std::size(kinds); i++) {
        SCOPED_TRACE(int{kinds[i]});
        neighbours.clear_calls();
        set(se::behaviour_kind, kinds[i]);
        call(game::func_1513DF9C, sprite, 0x80640000u, 26u);
        ASSERT_EQ(neighbours.calls().size(), 1u);
        EXPECT_EQ(neighbours.calls()[0].vram, 0x80700100 + 4 * routines[i]);
        // The object, the data address and the message number must reach the routine unchanged.
        EXPECT_EQ((Words{neighbours.calls()[0].args, neighbours.calls()[0].args + 3}),
                  (Words{sprite, 0x80640000, 26}));
    }

    // The owner in the tail: removed, exchanged, or someone else's.
    constexpr vaddr data = 0x80640000, owner = 0x80650000, other = 0x80651000;
    // The tail begins with the owner's address, followed by its id byte at offset 4. An exchange
    // has to replace both, or the sprite would follow the new owner under the old id.
    write_u32(sprite + se::tail, owner);
    write_u8(sprite + se::tail + 4, 7);
    write_u32(data, 0x80659999);
    write_u32(data + 4, 0x80658888);
    // An exchange carries two addresses and then their two ids. When the first address is the
    // owner, the second address and the second id, 2, move into the tail.
    write_bytes(data + 8, {1, 2});
    call(game::sprite_owner_message, sprite, data, 45u);
    EXPECT_EQ(read_u32(sprite + se::tail), owner) << "neither character: unchanged";
    write_u32(data, owner);
    write_u32(data + 4, other);
    call(game::sprite_owner_message, sprite, data, 45u);
    EXPECT_EQ(read_u32(sprite + se::tail), other);
    EXPECT_EQ(read_u8(sprite + se::tail + 4), 2);
    neighbours.clear_calls();
    write_u32(data, 0x80659999);
    // A removal has its id byte at offset 4, where an exchange has its second address. The address
    // is a stranger's, so the match rests on the id 2 that the exchange above left in the tail.
    write_u8(data + 4, 2);
    call(game::sprite_owner_message, sprite, data, 26u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u) << "the id byte matches";

    // Destroy: the scratch blocks go back with tag 3, the lights with tag 4,
    // then the object is retired.
    neighbours.clear_calls();
    // The lights have to be made anew here, as the blocks released below belong to this creation.
    // Their addresses are read before the destroy call so that the tags can still be looked up
    // afterwards.
    ASSERT_EQ(create(2), sprite);
    const vaddr scratch = game::heap::alloc(rdram, &ctx, {128, game::heap::Owner::level});
    write_u32(sprite + se::scratch, scratch);
    const vaddr array = read_u32(sprite + se::light_block + lb::arrays);
    call(game::sprite_effect_destroy_retire, sprite);
    EXPECT_EQ(read_u32(scratch - 4) >> 24, 3u);
    EXPECT_EQ(read_u32(array - 4) >> 24, 4u);
    EXPECT_EQ(neighbours.count(game::fn::object_retire), 1u);
}

} // namespace
