// Template effect callbacks, variant routines and the randomised glow:
// damping, the landing test and bounce over faked world queries, the
// oscillators on the game's cosine table, and the glow's draws and record.
#include <cmath>
#include <vector>

#include "game/behaviours/common/entities.h"
#include "game/frame.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "support/random_draws.h"
#include "template_effect_fixture.h"

namespace {

using game::vaddr;
namespace et = game::effect_template;
namespace ef = game::effect_flags;
namespace ed = game::effect_data;
namespace te = game::template_effect;
namespace el = game::effect_landing;
namespace gf = game::grow_fade_payload;

// A vector outside the effect, for the damping routines that are handed an address and a factor
// directly.
constexpr vaddr vector = 0x80610000;

// Fixture that puts an effect in a world answered by fakes. The bounds test and the floor search
// return what inside_world and floor_found say, the floor lies at height 2, and a landing handler
// notes the point it is given. Tests change those members and the effect's payload, then call a
// callback with the effect and its previous position.
class TemplateCallbacks : public test::TemplateEffectFixture {
protected:
    // The velocity and position are the effect's own, inside its body. The previous position is
    // separate memory, passed to the callbacks as their second argument.
    static constexpr vaddr payload = effect + te::payload, velocity = body + et::velocity;
    static constexpr vaddr position = body + et::position, previous = 0x80610020;
    static constexpr vaddr handler = 0x15AA0200;

    void SetUp() override {
        TemplateEffectFixture::SetUp();
        // The fakes read the members when they are called, so a test can change an answer between
        // cases without registering the fake again.
        neighbours.fake(game::fn::pos_in_world_bounds, [this](uint8_t*, recomp_context* c) { c->r2 = inside_world; });
        // The contact address comes from the newest recorded call, which works because a call is
        // recorded before its fake runs. The height is written even when no floor is reported, so
        // the result alone must decide.
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t*, recomp_context* c) {
            write_f32(neighbours.calls_to(game::fn::floor_find_cached).back().address("contact"), 2.0f);
            c->r2 = floor_found;
        });
        neighbours.fake(handler, [this](uint8_t*, recomp_context* c) {
            // The third argument points at the hit. Its values are copied during the call, as the
            // memory may be reused once the handler returns.
            hit = {read_f32(U32(c->r6)), read_f32(U32(c->r6) + 4), read_f32(U32(c->r6) + 8)};
            c->r2 = 0x100 | 7;  // only the low byte counts
        });
        // The depth and the rest height are multiples of the effect's height, while the rest speed
        // is compared with the speed after the rebound. The expected numbers in the landing and
        // bounce tests follow from these three.
        write_f32(ed::landing_search_depth, 1.5f);
        write_f32(ed::landing_rest_height, 0.5f);
        write_f32(ed::landing_rest_speed, 1.0f);
    }

    void set_vector(vaddr at, float x, float y, float z) {
        write_f32(at, x);
        write_f32(at + 4, y);
        write_f32(at + 8, z);
    }
    std::vector<float> vector_at(vaddr at) { return {read_f32(at), read_f32(at + 4), read_f32(at + 8)}; }

    gpr inside_world = 1, floor_found = 1;
    std::vector<float> hit;
};

TEST_F(TemplateCallbacks, DampingPerTickOnItsAxes) {
    struct Case {
        recomp_func_t* routine;
        bool on_effect;  // a callback: the factor is the effect's payload
        int32_t ticks;
        std::vector<float> after;
    };
    // The factor applies once per tick: two ticks at 0.5 multiply by 0.25, so 8 becomes 2 and -16
    // becomes -4. Zero ticks leave the vector as it was, and the components off the named axes
    // stay untouched.
    const Case cases[] = {
        {game::vec3_damp_per_tick, false, 2, {2.0f, -4.0f, 1.0f}},
        {game::vec3_damp_per_tick, false, 0, {8.0f, -16.0f, 4.0f}},
        {game::vec3_damp_y_per_tick, false, 1, {8.0f, -8.0f, 4.0f}},
        {game::vec3_damp_xz_per_tick, false, 1, {4.0f, -16.0f, 2.0f}},
        {game::vec3_damp_wrap, true, 2, {2.0f, -4.0f, 1.0f}},
        {game::vec3_damp_y_wrap, true, 1, {8.0f, -8.0f, 4.0f}},
        {game::vec3_damp_xz_wrap, true, 1, {4.0f, -16.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (&c - cases));
        set_frame(c.ticks, 0.5f);
        const vaddr target = c.on_effect ? velocity : vector;
        set_vector(target, 8.0f, -16.0f, 4.0f);
        // A callback finds its factor at the start of the payload and damps the effect's velocity.
        // The plain routines get both the vector and the factor as arguments.
        if (c.on_effect) {
            write_f32(payload, 0.5f);
            EXPECT_EQ(call(c.routine, effect, previous), 1);
        } else {
            call(c.routine, vector, game::float_bits(0.5f));
        }
        EXPECT_EQ(vector_at(target), c.after);
    }
}

// The damping callbacks damp through the routine of their axes, so a
// replacement of one reaches every effect that names its callback.
TEST_F(TemplateCallbacks, DampingCallbacksAskTheRoutineOfTheirAxes) {
    namespace fn = game::fn;
    // The faked dampers change nothing, so any change to the velocity would come from a callback
    // doing the arithmetic itself.
    neighbours.fake_all(fn::vec3_damp_per_tick, fn::vec3_damp_y_per_tick, fn::vec3_damp_xz_per_tick);
    // A result other than the usual 1, so the two landing callbacks are seen to return the landing
    // check's answer rather than their own.
    neighbours.fake(fn::effect_landing_check, 7u);
    const test::RoutineList dampers = test::routines(fn::vec3_damp_per_tick, fn::vec3_damp_y_per_tick,
                                                     fn::vec3_damp_xz_per_tick);
    const struct {
        recomp_func_t* callback;
        const game::RoutineShape& damping;
        gpr result;
    } rows[] = {
        {game::vec3_damp_wrap, fn::vec3_damp_per_tick.shape, 1},
        {game::vec3_damp_y_wrap, fn::vec3_damp_y_per_tick.shape, 1},
        {game::vec3_damp_xz_wrap, fn::vec3_damp_xz_per_tick.shape, 1},
        {game::effect_damp_land, fn::vec3_damp_per_tick.shape, 7},
        {game::effect_damp_xz_land, fn::vec3_damp_xz_per_tick.shape, 7},
    };
    set_vector(velocity, 8.0f, -16.0f, 4.0f);
    // Differs from the 0.5 used elsewhere, so the factor seen by the damper must have been read
    // from this payload.
    write_f32(payload, 0.375f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.damping.name);
        neighbours.clear_calls();
        EXPECT_EQ(call(row.callback, effect, previous), row.result);
        std::vector<std::pair<vaddr, uint32_t>> asked;
        for (const test::NeighbourCall& c : neighbours.calls()) {
            // Picks the damping calls out of everything recorded, such as the landing check, and
            // reads their arguments through the matching declaration.
            for (const game::RoutineShape* d : dampers) {
                if (c.vram != d->address) continue;
                const test::DeclaredCall damped(*d, c);
                asked.emplace_back(c.vram, damped.address("vector"));
                EXPECT_EQ(damped.f32("factor"), 0.375f);
            }
        }
        // Comparing the whole list also rules out a second damping call or one for the wrong axes.
        EXPECT_EQ(asked, (std::vector<std::pair<vaddr, uint32_t>>{{row.damping.address, velocity}}));
        EXPECT_EQ(vector_at(velocity), (std::vector<float>{8.0f, -16.0f, 4.0f})) << "damped by the routine alone";
    }
}

TEST_F(TemplateCallbacks, LandingTestDecidesWhetherToSearch) {
    struct Case {
        const char* name;
        uint8_t flags;
        int8_t handler_index;
        float previous_y;
        gpr inside, found;
        gpr result;
        size_t searches;
    };
    // Each row but the last breaks one condition of a landing. Only leaving the world returns 0;
    // the other refusals return 1. A previous height of 4 below the present 5 means rising, and
    // the search is reached only when every earlier condition holds.
    const Case cases[] = {
        {"test off", 0, 0, 9.0f, 1, 1, 1, 0},
        {"no handler", 1, -1, 9.0f, 1, 1, 1, 0},
        {"empty table entry", 1, 1, 9.0f, 1, 1, 1, 0},
        {"rising", 1, 0, 4.0f, 1, 1, 1, 0},
        {"outside the world", 1, 0, 9.0f, 0, 1, 0, 0},
        {"no floor", 1, 0, 9.0f, 1, 0, 1, 1},
        {"lands", 1, 0, 9.0f, 1, 1, 7, 1},
    };
    // Only entry 0 is filled. The row with handler index 1 relies on the next entry being left
    // empty.
    write_u32(ed::effect_landing_handlers, handler);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the calls and the hit in each round leaves those of the last row, the landing
        // one, for the checks after the loop.
        neighbours.clear_calls();
        hit.clear();
        set_vector(position, 1.0f, 5.0f, 3.0f);
        set_vector(previous, 0.0f, c.previous_y, 0.0f);
        set(et::height, 2.0f);
        game::store(rdram, payload, el::flags, c.flags);
        game::store(rdram, payload, el::handler, c.handler_index);
        inside_world = c.inside;
        floor_found = c.found;
        EXPECT_EQ(call(game::effect_landing_wrap, effect, previous), c.result);
        EXPECT_EQ(neighbours.count(game::fn::floor_find_cached), c.searches);
    }
    // The search runs from the old height down to 1.5 heights below the
    // new one, into the effect's own contact; the hit is on that floor.
    const auto search = neighbours.calls_to(game::fn::floor_find_cached).at(0);
    EXPECT_EQ(read_f32(search.address("point") + 4), 9.0f);
    // The depth is 1.5 times the height of 2, so the search stops at 5 - 3 = 2.
    EXPECT_EQ(search.f32("limit"), 5.0f - 3.0f);
    EXPECT_EQ(search.address("contact"), effect + te::contact);
    // x and z come from the new position, and y is the height the floor search wrote into the
    // contact.
    EXPECT_EQ(hit, (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

TEST_F(TemplateCallbacks, BounceReboundsUntilItComesToRest) {
    struct Case {
        float rebound;
        std::vector<float> velocity;
        bool rests;
    };
    // At 0.5 the fall of -10 turns into a rise of 5 and the sideways speed halves. At 0.05 the
    // rise would be 0.5, under the rest speed of 1, so the effect stops on all axes.
    const Case cases[] = {{0.5f, {1.0f, 5.0f, 2.0f}, false}, {0.05f, {0.0f, 0.0f, 0.0f}, true}};
    const vaddr hit_point = 0x80610040;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rebound);
        set_vector(velocity, 2.0f, -10.0f, 4.0f);
        set_vector(hit_point, 1.0f, 2.0f, 3.0f);
        set(et::height, 4.0f);
        set(et::vertical_acceleration, -3.0f);
        set(et::flags, ef::timed | ef::gravity | ef::moves);
        // Bit 0 turns the landing test on. The high bit is set as well to show that coming to rest
        // leaves the other flags alone.
        game::store(rdram, payload, el::flags, 0x81);
        game::store(rdram, payload, el::rebound, c.rebound);
        EXPECT_EQ(call(game::effect_land_bounce, effect, previous, hit_point, payload), 1);
        EXPECT_EQ(vector_at(velocity), c.velocity);
        // The hit height of 2 plus 0.5 × the height of 4 gives 4, whether the effect bounces or
        // rests.
        EXPECT_FLOAT_EQ(read_f32(position + 4), 4.0f);  // on the floor, half a height up
        // At rest, gravity and movement are switched off but the timer keeps running, so the
        // effect still expires.
        EXPECT_EQ(get(et::flags), c.rests ? ef::timed : ef::timed | ef::gravity | ef::moves);
        // With bit 0 cleared, a resting effect is not tested for landing again on later updates.
        EXPECT_EQ(game::load(rdram, payload, el::flags), c.rests ? 0x80 : 0x81);
        EXPECT_EQ(get(et::vertical_acceleration), c.rests ? 0.0f : -3.0f);
    }
}

TEST_F(TemplateCallbacks, GrowAndFadeUntilTheEndTime) {
    struct Case {
        float time, decay;
        float size;
        uint8_t alpha;
        gpr keeps;
    };
    // Size is growth × √time, so 10 × √4 = 20. Alpha is the start less decay × time²: with a decay
    // of 240 / 36 it reaches 0 exactly at the end time of 6, and at time 4 it is 133.33, stored as
    // 133.
    const Case cases[] = {
        {0.0f, 240.0f / 36, 0.0f, 240, 1},
        {4.0f, 240.0f / 36, 20.0f, 133, 1},  // 240 - 106.67
        {6.0f, 240.0f / 36, 10.0f * std::sqrt(6.0f), 0, 0},
        {4.0f, 100.0f, 20.0f, 0, 1},  // a decay that outruns the end: clamped, not wrapped
    };
    set_frame(1, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        game::store(rdram, payload, gf::time, c.time);
        game::store(rdram, payload, gf::end_time, 6.0f);
        game::store(rdram, payload, gf::growth, 10.0f);
        game::store(rdram, payload, gf::alpha_start, 240.0f);
        game::store(rdram, payload, gf::alpha_decay, c.decay);
        // The result depends on the time alone: the row clamped to alpha 0 at time 4 still returns
        // 1, as the end at 6 is not reached.
        EXPECT_EQ(call(game::effect_grow_fade, effect, previous), c.keeps);
        EXPECT_FLOAT_EQ(get(et::width), c.size);
        EXPECT_FLOAT_EQ(get(et::height), c.size);
        EXPECT_EQ(get(et::colour_b_alpha), c.alpha);
        // The step of 0.5 is added after size and alpha are worked out, so they belong to the old
        // time. It is added on the final call too.
        EXPECT_FLOAT_EQ(game::load(rdram, payload, gf::time), c.time + 0.5f);
    }
}

TEST_F(TemplateCallbacks, OscillatorsOnTheByteCosine) {
    // Phases and speeds are two bytes each, one per axis; amplitudes and outputs are two floats
    // each.
    const vaddr phases = 0x80610060, speeds = 0x80610064, amplitudes = 0x80610068, out = 0x80610070;
    set_frame(2, 0.5f);
    // osc_2axis advances first, then takes the cosine of phase - 64:
    // 60 + 2 × 2 = 64 gives cos 0 = 1, 0 - 32 × 2 = 192 gives cos 128 = -1.
    write_bytes(phases, {60, 0});
    // Here the speed is a signed byte, so -32 turns the phase backwards, and 0 - 64 wraps to 192.
    write_bytes(speeds, {2, static_cast<uint8_t>(-32)});
    write_f32(amplitudes, 2.0f);
    write_f32(amplitudes + 4, 3.0f);
    call(game::osc_2axis, phases, speeds, game::float_bits(5.0f), amplitudes, out, out + 4);
    // The base of 5 plus amplitude × cosine: 5 + 2 × 1 = 7 for the first axis and 5 + 3 × -1 = 2
    // for the second.
    EXPECT_NEAR(read_f32(out), 7.0f, 1e-3);
    EXPECT_NEAR(read_f32(out + 4), 2.0f, 1e-3);
    // The advanced phases are stored back, so the next call goes on from them.
    EXPECT_EQ(read_u8(phases), 64);
    EXPECT_EQ(read_u8(phases + 1), 192);

    // The wobble reads the phases before they advance (speeds unsigned).
    write_bytes(phases, {64, 0});
    write_bytes(speeds, {200, 3});
    call(game::wobble_2axis_update, effect, amplitudes, phases, speeds);
    // Phase 64 gives cos 0 = 1, times 2. Phase 0 gives the cosine of 192, which is 0, so the
    // second offset is 0. That one goes to z, 8 bytes on; the wobble has no y part.
    EXPECT_NEAR(read_f32(body + et::draw_offset), 2.0f, 1e-3);
    EXPECT_NEAR(read_f32(body + et::draw_offset + 8), 0.0f, 1e-3);
    // Two ticks at 200 add 400, and 464 wraps to 208 in the byte.
    EXPECT_EQ(read_u8(phases), static_cast<uint8_t>(64 + 400));
    EXPECT_EQ(read_u8(phases + 1), 6);

    // The pulse drives width and height from its payload.
    write_bytes(payload, {64, 192, 0, 0});
    // After two phase bytes and two speed bytes come the base size and the two amplitudes. With
    // zero speeds the phases stay at 64 and 192, so width is 5 + 2 and height 5 - 3.
    write_f32(payload + 4, 5.0f);
    write_f32(payload + 8, 2.0f);
    write_f32(payload + 12, 3.0f);
    EXPECT_EQ(call(game::effect_pulse_size, effect, previous), 1);
    EXPECT_NEAR(get(et::width), 7.0f, 1e-3);
    EXPECT_NEAR(get(et::height), 2.0f, 1e-3);
}

TEST_F(TemplateCallbacks, VariantRoutinesFollowTheVariantFlag) {
    const vaddr entry0 = 0x15AA0300, entry2 = 0x15AA0304, message = 0x15AA0308;
    // The tables hold one word per variant, so variant 2 lies 8 bytes in. Entry 0 serves effects
    // without the variant flag.
    write_u32(ed::effect_variant_table_a, entry0);
    write_u32(ed::effect_variant_table_a + 8, entry2);
    write_u32(ed::effect_variant_table_b + 8, entry2);
    write_u32(ed::effect_variant_table_b, entry0);
    // Entry 0 of the message table is not filled, and the rows that fall back to it expect no
    // message.
    write_u32(ed::effect_variant_messages + 8, message);
    for (vaddr routine : {entry0, entry2}) {
        // Each fake returns the low byte of its own address, 0x00 or 0x04, so the result tells
        // which entry was chosen.
        neighbours.fake(routine, [routine](uint8_t*, recomp_context* c) { c->r2 = routine & 0xFF; });
    }
    neighbours.fake(message);
    struct Case {
        uint32_t flags;
        uint8_t variant;
        gpr chosen;
        size_t messages;
    };
    // The sub kind counts only while the variant flag is set: the middle row holds 2 without the
    // flag and still takes entry 0.
    const Case cases[] = {{ef::variant, 2, 0x04, 1}, {0, 2, 0x00, 0}, {ef::variant, 0, 0x00, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " variant " << int{c.variant});
        neighbours.clear_calls();
        set(et::flags, c.flags);
        set(et::sub_kind, c.variant);
        // Through the declarations: the further words go on and the entry's result comes back.
        EXPECT_EQ(game::fn::effect_variant_dispatch_a(rdram, &ctx, game::into(effect), 11u, 12u, 13u, 14u), c.chosen);
        EXPECT_EQ(game::fn::effect_variant_dispatch_b(rdram, &ctx, game::into(effect), 11u, 12u, 13u, 14u), c.chosen);
        // The first recorded call is the one from dispatch a. Four words travel in registers and
        // the fifth on the stack, so checking stack[0] shows that the stacked word is passed on as
        // well.
        const test::NeighbourCall forwarded = neighbours.calls().at(0);
        EXPECT_EQ((std::vector<uint32_t>{forwarded.args[0], forwarded.args[1], forwarded.args[2], forwarded.args[3],
                                         forwarded.stack[0]}),
                  (std::vector<uint32_t>{effect, 11, 12, 13, 14}));
        // The message routine picks its entry by the same flag and sub kind, and hands on the
        // effect and both further words unchanged.
        call(game::template_effect_message, effect, 0x80610080u, 45u);
        ASSERT_EQ(neighbours.count(message), c.messages);
        if (c.messages != 0) {
            const test::NeighbourCall sent = neighbours.calls_to(message).at(0);
            EXPECT_EQ((std::vector<uint32_t>{sent.args[0], sent.args[1], sent.args[2]}),
                      (std::vector<uint32_t>{effect, 0x80610080u, 45}));
        }
    }
}

TEST_F(TemplateCallbacks, BroadcastAndPlainDestroyRoutines) {
    call(game::effect_broadcast_classes, 0x80610080u, 67u);
    call(game::destroy_retire_wrap_b, effect);
    call(game::destroy_free_wrap, effect);
    // The three routines run against one log, so the index of a call tells which routine made it,
    // and the size of 3 shows that each makes a single call.
    const auto& calls = neighbours.calls();
    ASSERT_EQ(calls.size(), 3u);
    // The caller's two words move to third and fourth place, behind the class list's address and
    // its count of 3.
    EXPECT_EQ((std::vector<uint32_t>{calls[0].vram, calls[0].args[0], calls[0].args[1], calls[0].args[2],
                                     calls[0].args[3]}),
              (std::vector<uint32_t>{game::fn::object_broadcast_classes.address, ed::broadcast_classes, 3, 0x80610080u,
                                     67}));
    // Both wrappers pass the effect straight on, but one retires it while the other unlinks and
    // frees it, so they cannot stand in for each other.
    EXPECT_EQ((std::vector<uint32_t>{calls[1].vram, calls[1].args[0], calls[2].vram, calls[2].args[0]}),
              (std::vector<uint32_t>{game::fn::object_retire.address, effect, game::fn::object_unlink_free.address,
                                     effect}));
}

TEST_F(TemplateCallbacks, RandomisedGlowDrawsThenBuildsItsRecord) {
    const vaddr point = 0x806100A0;
    set_vector(point, 1.0f, 2.0f, 3.0f);
    set_vector(ed::glow_offset, 0.0f, 0.25f, 0.0f);
    write_f32(ed::glow_growth, 4.0f);
    test::RandomDraws draws(neighbours);

    // Even when no object can be made, all four draws are taken first. A failed spawn thus moves
    // the random sequence on as far as a successful one.
    heap_full = true;
    draws.script_unit({0.5f, 0.5f});
    draws.script_u32({1, 1});
    EXPECT_EQ(call(game::type_spawn_templated, point, game::float_bits(2.0f), 9u, 0u), 0);
    EXPECT_EQ(draws.order(), "RRUU");

    heap_full = false;
    draws.clear();
    // End 5.7 and alpha 250.5: a / end / end is a bit off a / end², and
    // rounding the alpha would give 251.
    draws.script_unit({0.35f, 0.7f});
    draws.script_u32({3, 2});         // mirrored left to right only
    ASSERT_EQ(U32(call(game::type_spawn_templated, point, game::float_bits(2.0f), 9u, 1u)), effect);
    EXPECT_EQ(draws.order(), "RRUU");
    // The failed attempt asked for an object as well, so the newest request is the one to check.
    const auto made = neighbours.calls_to(game::fn::object_create).back();
    EXPECT_EQ((std::vector<uint32_t>{made.u32("cls"), made.u32("group"), made.u32("size"), made.u32("tag")}),
              (std::vector<uint32_t>{82, 1, 188, 9}));
    // The low bits of the last two draws decide the mirroring: 3 gives 1 and sets mirror_x, 2
    // gives 0 and leaves the other direction unset.
    EXPECT_EQ(get(et::flags), 0x4C000u | ef::mirror_x);
    EXPECT_EQ(get(et::colour_b_alpha), 250);
    EXPECT_EQ(get(et::update_callback), ed::glow_callback);
    EXPECT_EQ(get(et::timer), 300);
    EXPECT_EQ(get(et::animation), 105);
    EXPECT_EQ(vector_at(position), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // Velocity and draw offset both match glow_offset. The size argument of 2 scales neither of
    // them.
    EXPECT_EQ(vector_at(velocity), (std::vector<float>{0.0f, 0.25f, 0.0f}));
    EXPECT_EQ(vector_at(body + et::draw_offset), (std::vector<float>{0.0f, 0.25f, 0.0f}));
    // Worked out in single precision and compared exactly, so the order of the operations matters
    // here.
    const float end = 2.0f * 0.35f + 5.0f, alpha = 15.0f * 0.7f + 240.0f;
    // Growth is the table's 4 times the size argument of 2. The decay is chosen so that alpha runs
    // out at the end time when effect_grow_fade subtracts decay × time². The payload keeps the
    // full 250.5, although the colour byte holds 250.
    EXPECT_EQ((std::vector<float>{game::load(rdram, payload, gf::time), game::load(rdram, payload, gf::end_time),
                                  game::load(rdram, payload, gf::growth), game::load(rdram, payload, gf::alpha_start),
                                  game::load(rdram, payload, gf::alpha_decay)}),
              (std::vector<float>{0.0f, end, 8.0f, alpha, alpha / (end * end)}));
}

} // namespace
