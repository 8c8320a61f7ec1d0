// Template effects over recording object lists: the class and size a
// creation asks for, what it copies, and what one update does to life,
// fade, size, animation and callbacks.
#include <string>
#include <vector>

#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "support/library_copies.h"
#include "support/random_draws.h"
#include "template_effect_fixture.h"

namespace {

using game::vaddr;
namespace et = game::effect_template;
namespace ef = game::effect_flags;
namespace ed = game::effect_data;
namespace te = game::template_effect;

// Checks how template effects are created and what one update does to them, with the object lists
// replaced by recording fakes. Creation tests look at the arguments that reach object_create and
// at the bytes left in the planted effect. Update tests set fields of that effect, choose the
// frame's ticks and time, call update and read the fields back. Ending an effect shows as a
// recorded object_destroy call, so loops that check for it clear the record before each case.
class TemplateEffects : public test::TemplateEffectFixture {
protected:
    static constexpr vaddr source = 0x80610000, contact = 0x80610100;
    static constexpr uint8_t four_frames = 7;  // sprite index with 4 frames
    static constexpr uint8_t no_frames = 8;
    // Routines the callback tables name in these tests.
    static constexpr vaddr update_routine = 0x15AA0000, end_routine = 0x15AA0100;

    void SetUp() override {
        TemplateEffectFixture::SetUp();
        // Four frames give the animation its limit of 4 × 65536 - 1. The header of no_frames is
        // not written, so its count stays at zero.
        write_u8(ed::effect_sprites + four_frames * ed::sprite_size + ed::sprite_frames, 4);
        // Entries 3 and 5 of tables with four-byte entries. Tests choose them by index, and the -1
        // set below means no callback.
        write_u32(ed::effect_update_callbacks + 4 * 3, update_routine);
        write_u32(ed::effect_end_callbacks + 4 * 5, end_routine);
        // The second argument points to the position before the move. It is read during the call
        // because the test needs the value the callback itself could see. The answer decides
        // whether the effect goes on: 0 ends it.
        neighbours.fake(update_routine, [this](uint8_t*, recomp_context* c) {
            previous_y = read_f32(U32(c->r5) + 4);
            c->r2 = update_keeps;
        });
        neighbours.fake(end_routine);
        set(et::update_callback, -1);
        set(et::expire_callback, -1);
    }

    void update() { call(game::template_effect_update, effect); }

    // The order the callbacks and the destroy ran in: 'u', 'e', 'd'.
    std::string trail() const {
        // Walks the recorded calls in the order they happened, so the string shows sequence as
        // well as presence. It covers everything since the last clear_calls.
        std::string out;
        for (const test::NeighbourCall& c : neighbours.calls()) {
            if (c.vram == update_routine) out += 'u';
            if (c.vram == end_routine) out += 'e';
            if (c.vram == game::fn::object_destroy.address) out += 'd';
        }
        return out;
    }

    gpr update_keeps = 1;
    float previous_y = 0;
};

TEST_F(TemplateEffects, CreationPicksTheClassAndCopiesTheTemplate) {
    // Neighbouring bytes differ by 7, which shares no factor with 256, so no value repeats within
    // 256 bytes and a copy shifted by a few bytes would not match.
    for (uint32_t i = 0; i < et::size; i++) write_u8(source + i, static_cast<uint8_t>(i * 7 + 1));
    for (uint32_t i = 0; i < 36; i++) write_u8(contact + i, static_cast<uint8_t>(0xC0 + i));
    struct Case {
        uint32_t kind;
        bool with_contact;
        uint32_t cls;
    };
    // Kinds 1 and 2 have classes of their own, 82 and 71. The other kinds tried, 0, 3 and 255,
    // fall back to class 43.
    const Case cases[] = {{0, false, 43}, {3, true, 43}, {255, false, 43}, {1, true, 82}, {2, false, 71}};
    test::watch_library_copies(neighbours);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The fill shows which bytes the creator leaves alone. It is renewed for each case because
        // the same planted object is handed out again.
        for (uint32_t i = 0; i < 0x100; i++) write_u8(effect + i, 0xAA);
        neighbours.clear_calls();
        ASSERT_EQ(U32(call(game::effect_from_template, source, c.kind, c.with_contact ? contact : 0u, 12u, 9u, 1u)),
                  effect);
        // Lists the expected copies in order, the template first and the contact second. Without a
        // contact there must be exactly one.
        std::vector<std::string> copies{test::library_copy(body, source, et::size)};
        if (c.with_contact) copies.push_back(test::library_copy(effect + te::contact, contact, 36));
        EXPECT_EQ(test::library_copies(neighbours, stack_top), copies) << "the template and contact go in with memcpy";
        const auto made = neighbours.calls_to(game::fn::object_create).at(0);
        // The size is the fixed 168 bytes plus the 12 asked for as payload.
        EXPECT_EQ((std::vector<uint32_t>{made.u32("cls"), made.u32("group"), made.u32("size"), made.u32("alignment"),
                                         made.u32("tag"),
                                         made.u32("request")}),
                  (std::vector<uint32_t>{c.cls, 1, 168 + 12, 1, 9, 1}));  // align mode 1, heap owner 1
        for (uint32_t i = 0; i < et::size; i++) ASSERT_EQ(read_u8(body + i), read_u8(source + i)) << i;
        for (uint32_t i = 0; i < 36; i++) {
            // Without a contact the creator clears just the flags byte of that area. The remaining
            // bytes keep the 0xAA fill, so code that uses them has to look at the flags first.
            const uint8_t expected = c.with_contact ? 0xC0 + i : (te::contact + i == te::contact_flags ? 0 : 0xAA);
            ASSERT_EQ(read_u8(effect + te::contact + i), expected) << i;
        }
        EXPECT_EQ(read_u8(effect + te::payload), 0xAA);  // the payload is the creator's to fill
    }
}

TEST_F(TemplateEffects, ShortFormsAndAFullHeap) {
    call(game::effect_from_template_std, source, 2u, 4u, 7u, 1u);
    call(game::effect_from_template_g255, source, 1u, 8u);
    const auto made = neighbours.calls_to(game::fn::object_create);
    ASSERT_EQ(made.size(), 2u);
    // The short form passes on kind, payload, tag and group: kind 2 gives class 71 and a payload
    // of 4 gives 168 + 4 = 172. The other form takes neither tag nor group and uses 255 and 0,
    // with 168 + 8 = 176 bytes.
    EXPECT_EQ((std::vector<uint32_t>{made[0].u32("cls"), made[0].u32("group"), made[0].u32("size"), made[0].u32("tag")}),
              (std::vector<uint32_t>{71, 1, 172, 7}));
    EXPECT_EQ((std::vector<uint32_t>{made[1].u32("cls"), made[1].u32("group"), made[1].u32("size"), made[1].u32("tag")}),
              (std::vector<uint32_t>{82, 0, 176, 255}));
    // From here object_create answers 0, and the creator has to return that 0 to its caller.
    heap_full = true;
    EXPECT_EQ(call(game::effect_from_template, source, 0u, contact, 0u, 1u, 0u), 0);
}

// The short forms and the randomised glow make their effects through the
// full creator's routine (the std form through it, the tag-255 form through
// the std form), so a replacement of a creator makes every one of them.
TEST_F(TemplateEffects, ShortFormsAndTheGlowAskTheCreatorsRoutines) {
    namespace fn = game::fn;
    constexpr vaddr made = 0x80620000;
    neighbours.fake(fn::effect_from_template, made);
    // Returns the arguments of the first recorded call and then clears the record, so the next use
    // sees the call made after it.
    const auto full = [this] {
        const test::DeclaredCall c = neighbours.calls_to(fn::effect_from_template).at(0);
        neighbours.clear_calls();
        return std::vector<uint32_t>{c.address("source"), c.u32("kind"), c.address("contact"), c.u32("payload"),
                                     c.u32("tag"), c.u32("group")};
    };
    EXPECT_EQ(U32(call(game::effect_from_template_std, source, 2u, 4u, 7u, 3u)), made);
    EXPECT_EQ(full(), (std::vector<uint32_t>{source, 2, 0, 4, 7, 3}));
    test::RandomDraws draws(neighbours);
    // Fixed draws make the glow's template the same on each run. They have to be scripted before
    // the spawn call that consumes them.
    draws.script_unit({0.5f, 0.5f});
    draws.script_u32({0, 0});
    EXPECT_EQ(U32(call(game::type_spawn_templated, source, game::float_bits(1.0f), 9u, 5u)), made);
    const std::vector<uint32_t> glow = full();
    // The first word is skipped because the glow passes a template of its own, not the caller's
    // source. The rest shows kind 1, no contact, a payload of 20, and the tag and group as given.
    EXPECT_EQ(std::vector<uint32_t>(glow.begin() + 1, glow.end()), (std::vector<uint32_t>{1, 0, 20, 9, 5}));
    EXPECT_EQ(read_u8(glow[0] + et::animation.offset), 105u) << "the glow's own template";

    // A different address from the full creator's, so the returned value shows which of the two
    // routines the tag-255 form went through.
    neighbours.fake(fn::effect_from_template_std, made + 0x100);
    EXPECT_EQ(U32(call(game::effect_from_template_g255, source, 1u, 8u)), made + 0x100);
    const test::DeclaredCall c = neighbours.calls_to(fn::effect_from_template_std).at(0);
    EXPECT_EQ((std::vector<uint32_t>{c.address("source"), c.u32("kind"), c.u32("payload"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{source, 1, 8, 255, 0}));
}

TEST_F(TemplateEffects, LifeCountsDownAndEndsBelowZero) {
    struct Case {
        int16_t life;
        int32_t ticks;
        uint32_t flags;
        int16_t life_after;
        bool ends;
    };
    // A life of 0 is still alive: with 0 ticks it stays, and with 1 tick it becomes -1 and the
    // effect ends. Without the timed flag, 5 ticks leave the life at 0 and nothing ends.
    const Case cases[] = {{0, 1, ef::timed, -1, true}, {0, 0, ef::timed, 0, false}, {3, 2, ef::timed, 1, false},
                          {0, 5, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.life << " - " << c.ticks);
        // destroyed() looks at all calls since the last clear, so the destroy in the first case
        // would otherwise count for the later ones.
        neighbours.clear_calls();
        set(et::timer, c.life);
        set(et::flags, c.flags);
        set_frame(c.ticks, 0.5f);
        update();
        EXPECT_EQ(get(et::timer), c.life_after);
        EXPECT_EQ(destroyed(), c.ends);
    }
}

TEST_F(TemplateEffects, GravityMovesThenTheCallbackSeesThePreviousPosition) {
    set(et::flags, ef::gravity | ef::moves);
    set(et::vertical_acceleration, -4.0f);
    write_f32(body + et::position + 4, 10.0f);
    write_f32(body + et::velocity + 0, 2.0f);
    write_f32(body + et::velocity + 4, 1.0f);
    set(et::update_callback, 3);
    // Motion follows the time of 0.5 and not the 2 ticks. The velocity is changed first and the
    // position uses the new value: 10 + -1 × 0.5 = 9.5, where the old velocity would give 10.5.
    set_frame(2, 0.5f);
    update();
    EXPECT_FLOAT_EQ(read_f32(body + et::velocity + 4), -1.0f);  // 1 + -4 × 0.5
    EXPECT_FLOAT_EQ(read_f32(body + et::position + 0), 1.0f);
    EXPECT_FLOAT_EQ(read_f32(body + et::position + 4), 9.5f);
    // The body already holds 9.5 when the callback runs; the old height reaches it only through
    // its second argument.
    EXPECT_FLOAT_EQ(previous_y, 10.0f);
}

TEST_F(TemplateEffects, FadeOnlyEverLowersTheAlpha) {
    set(et::flags, ef::fades);
    set(et::fade_start, 100);
    set(et::fade_rate, 20);
    set(et::colour_b_alpha, 150);
    set(et::timer, 10);
    update();
    EXPECT_EQ(get(et::colour_b_alpha), 150);  // 200 is not below 150
    set(et::timer, 5);
    // The faded alpha is life × rate: 5 × 20 = 100, which is below 150 and so replaces it. The
    // timed flag is not set, so the update leaves the life at 5.
    update();
    EXPECT_EQ(get(et::colour_b_alpha), 100);
    set(et::fade_start, 5);  // life no longer below the start
    set(et::colour_b_alpha, 150);
    set(et::timer, 5);
    // The product would again be 100, so an unchanged 150 shows that the start test alone held the
    // fade back.
    update();
    EXPECT_EQ(get(et::colour_b_alpha), 150);
}

TEST_F(TemplateEffects, SizeChangeByFactorOrIncrement) {
    struct Case {
        uint32_t flags;
        float rate;
        int32_t ticks;
        float width, height;
        int16_t start = 1;  // the life is 0
    };
    // A factor is applied once per tick, so three ticks at 0.5 give 0.125, and zero ticks change
    // nothing. An increment is multiplied by the ticks: 2 × 2 adds 4 to both sides unless a
    // width-only or height-only flag leaves one out.
    const Case cases[] = {
        {ef::resize_multiplies, 0.5f, 3, 8.0f * 0.125f, 4.0f * 0.125f},
        {ef::resize_multiplies, 0.5f, 3, 8.0f, 4.0f, 0},  // a life not below the start: no change
        {ef::resize_multiplies | ef::resize_width_only, 0.5f, 3, 1.0f, 4.0f},
        {ef::resize_multiplies | ef::resize_height_only, 0.5f, 1, 8.0f, 2.0f},
        {ef::resize_multiplies, 0.5f, 0, 8.0f, 4.0f},
        {0, 2.0f, 2, 12.0f, 8.0f},
        {ef::resize_height_only, 2.0f, 2, 8.0f, 8.0f},
        {ef::resize_width_only, 2.0f, 2, 12.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " ticks " << c.ticks);
        set(et::flags, ef::resizes | c.flags);
        set(et::resize_start, c.start);
        set(et::timer, 0);
        set(et::resize_factor, c.rate);
        set(et::width, 8.0f);
        set(et::height, 4.0f);
        // The time stays at 0.5 while the ticks vary, so a size change scaled by time would miss
        // the expected values.
        set_frame(c.ticks, 0.5f);
        update();
        EXPECT_FLOAT_EQ(get(et::width), c.width);
        EXPECT_FLOAT_EQ(get(et::height), c.height);
    }
}

TEST_F(TemplateEffects, SpriteAnimationWrapsBouncesOrEnds) {
    // Positions hold the frame in the upper 16 bits and the fraction below. The last position of
    // four frames is 262143, and it is also the length a wrap subtracts or adds.
    constexpr int32_t limit = 4 * 65536 - 1;
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t position, speed;
        int32_t position_after, speed_after;
        bool ends;
        int32_t ticks = 1;
    };
    // Passing the end by 0x10 wraps to 0x10, or with ping_pong reflects to limit - 0x10 and
    // negates the speed. The end flags leave the position where it overshot. Both limits belong to
    // the range, so landing exactly on 0 or on the limit neither wraps, bounces nor ends.
    const Case cases[] = {
        {"steps by the speed once a tick", 0, 0x100, 0x30, 0x190, 0x30, false, 3},
        {"wraps past the end", 0, limit - 0x10, 0x20, 0x10, 0x20, false},
        {"wraps many cycles", 0, 0, 3 * limit + 5, 5, 3 * limit + 5, false},
        {"lands on the limit", 0, limit - 1, 1, limit, 1, false},
        {"bounces off the end", ef::ping_pong, limit - 0x10, 0x20, limit - 0x10, -0x20, false},
        {"ends past the end", ef::end_past_last_frame, limit - 0x10, 0x20, limit + 0x10, 0x20, true},
        {"wraps below zero", 0, 0x10, -0x20, limit - 0x10, -0x20, false},
        {"bounces off zero", ef::ping_pong, 0x10, -0x20, 0x10, 0x20, false},
        {"ends below zero", ef::end_below_first_frame, 0x10, -0x20, -0x10, -0x20, true},
        {"reaching zero is not below it", ef::end_below_first_frame, 0x10, -0x10, 0, -0x10, false},
        {"reaching zero does not bounce", ef::ping_pong, 0x10, -0x10, 0, -0x10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An ending case leaves a destroy in the record, and without the clear the case after it
        // would seem to end too.
        neighbours.clear_calls();
        set(et::flags, c.flags);
        set(et::animation, four_frames);
        set(et::frame_position, c.position);
        set(et::frame_speed, c.speed);
        set_frame(c.ticks, 0.5f);
        update();
        EXPECT_EQ(get(et::frame_position), c.position_after);
        EXPECT_EQ(get(et::frame_speed), c.speed_after);
        EXPECT_EQ(destroyed(), c.ends);
    }
}

// A frame count of 0 makes the limit 0 × 65536 - 1 = -1. The position lies above that, and
// subtracting -1 would raise it further on each pass, so the update has to leave out the wrap and
// keep the plain sum.
TEST_F(TemplateEffects, ASpriteWithoutFramesSkipsTheWrap) {
    set(et::animation, no_frames);
    set(et::frame_position, 0);
    set(et::frame_speed, 0x30000);
    update();  // would never end with a cycle of -1
    EXPECT_EQ(get(et::frame_position), 0x30000);
    EXPECT_FALSE(destroyed());
}

TEST_F(TemplateEffects, CallbacksAroundTheEnd) {
    struct Case {
        const char* name;
        int16_t life;
        gpr verdict;
        int8_t end_callback;
        const char* trail;
    };
    // An effect that ends runs its end callback before object_destroy, so the callback still finds
    // the object in place. The update callback is asked only while life remains: 5 becomes 4 and
    // it runs, 0 becomes -1 and it is skipped.
    const Case cases[] = {
        {"keeps", 5, 1, 5, "u"},
        {"callback ends it", 5, 0, 5, "ued"},
        {"life runs out: no update callback", 0, 1, 5, "ed"},
        {"no end callback", 0, 1, -1, "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // trail() reads the whole record, so letters from the previous case would appear in front
        // of this one's.
        neighbours.clear_calls();
        set(et::flags, ef::timed);
        set(et::timer, c.life);
        set(et::update_callback, 3);
        set(et::expire_callback, c.end_callback);
        update_keeps = c.verdict;
        update();
        EXPECT_EQ(trail(), c.trail);
    }
}

TEST_F(TemplateEffects, SizeStillChangesOnTheLastFrame) {
    set(et::flags, ef::timed | ef::resizes);
    set(et::timer, 0);
    set(et::resize_start, 10);
    set(et::resize_factor, 1.0f);
    set(et::width, 1.0f);
    set(et::height, 1.0f);
    // The life drops from 0 to -1 and ends the effect, yet the increment of 1 for the single tick
    // is still applied, taking the width from 1 to 2.
    update();
    EXPECT_TRUE(destroyed());
    EXPECT_FLOAT_EQ(get(et::width), 2.0f);
}

} // namespace
