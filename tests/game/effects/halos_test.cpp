// Halos: creation and the live count, messages, the destroy chain, the
// depth sampling over a synthetic depth image, the vertex builder's tests
// with hook bodies that act as the host's wide-screen hooks do at 4:3 and
// 2:1, and the animation handlers.
#include <cmath>
#include <optional>
#include <vector>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/matrix_builders.h"
#include "game/camera/camera_record.h"
#include "game/effects/halos.h"
#include "game/framework/depth_samples.h"
#include "game/framework/lens_flares.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/hud/hud_draw.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "sprite_fixture.h"
#include "support/hook_recorder.h"
#include "support/library_copies.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
namespace se = game::sprite_effect;
namespace ht = game::halo_tail;
namespace hf = game::halo_flags;
namespace hd = game::halo_data;
namespace vr = game::viewport_record;
namespace qv = game::quad_vertex;

using Words = std::vector<uint32_t>;

class Halos : public test::SpriteFixture {
protected:
    static constexpr vaddr tail = sprite + se::tail, tail_source = 0x80612000, templ = 0x80613000;
    static constexpr vaddr overlay = 0x80614000;

    template <typename T, typename V>
    void set_tail(game::RecordField<T> field, V value) { game::store(rdram, tail, field, value); }
    template <typename T>
    T tail_get(game::RecordField<T> field) { return game::load(rdram, tail, field); }

    vaddr create(int8_t gate = -1) {
        return U32(call(game::halo_create, tail_source, 100u, templ, 0u, 7u, 0u, 0u,
                        static_cast<uint32_t>(int32_t{gate}), 0xFFu, 1u));
    }
};

TEST_F(Halos, CreateCountsAndChangesTheTemplate) {
    for (uint32_t i = 0; i < 100; i++) write_u8(tail_source + i, static_cast<uint8_t>(i + 1));
    write_u32(templ + 0x40, 0x00000012);
    write_u32(hd::halo_count, 4);
    test::watch_library_copies(neighbours);
    ASSERT_EQ(create(2), sprite);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_copy(sprite + se::template_at, templ, 88),
                                        test::library_clear(sprite + se::scratch, 16),
                                        test::library_copy(tail, tail_source, 100)}))
        << "the sprite's creation, then the tail through memcpy";
    EXPECT_EQ(read_u8(templ + 1), 3);
    EXPECT_EQ(read_u32(templ + 0x40), 0x40400012u);
    EXPECT_EQ(read_u32(hd::halo_count), 5u);
    EXPECT_EQ(get(se::builder), 1);
    EXPECT_EQ(get(se::motion2), 7);
    EXPECT_EQ(read_u8(tail + 0x63), 0x64) << "the tail is copied";
    EXPECT_EQ(tail_get(ht::overlay), 0u);
    EXPECT_EQ(tail_get(ht::gate), 2);
    // No object: nothing counted, the template stays changed.
    heap_full = true;
    write_u32(templ + 0x40, 0);
    EXPECT_EQ(create(), 0u);
    EXPECT_EQ(read_u32(hd::halo_count), 5u);
    EXPECT_EQ(read_u32(templ + 0x40), 0x40400000u);
}

TEST_F(Halos, MessagesActOnTheirKind) {
    constexpr vaddr kind_message = 0x80700200, data = 0x80640000;
    set_tail(ht::kind, 5);
    plant_routine(hd::halo_kind_messages, 5, kind_message, [](uint8_t*, recomp_context*) {});
    struct Case {
        uint8_t message, data_kind;
        int8_t gate_before, gate_after;
        bool destroyed;
    };
    const Case cases[] = {
        {0x25, 5, -1, 2, false}, {0x24, 5, 2, -1, false}, {0x25, 6, -1, -1, false},
        {0x24, 6, 2, 2, false},  {0x22, 6, -1, -1, false}, {0x22, 5, -1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.message} * 16 + c.data_kind);
        neighbours.clear_calls();
        set_tail(ht::gate, c.gate_before);
        write_u8(data, c.data_kind);
        call(game::halo_message, sprite, data, uint32_t{c.message});
        EXPECT_EQ(tail_get(ht::gate), c.gate_after);
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), c.destroyed ? 1u : 0u);
        // The kind's own routine runs first, whatever the message.
        ASSERT_FALSE(neighbours.calls().empty());
        EXPECT_EQ(neighbours.calls()[0].vram, kind_message);
    }
    // The script's light messages come with no data: nothing is read.
    for (const uint32_t message : {0x53u, 0x54u}) {
        neighbours.clear_calls();
        set_tail(ht::gate, int8_t{2});
        call(game::halo_message, sprite, 0u, message);
        EXPECT_EQ(tail_get(ht::gate), 2);
        ASSERT_EQ(neighbours.calls().size(), 1u);
        EXPECT_EQ(neighbours.calls()[0].args[1], 0u);
    }
}

// Destroy and free each uncount the halo, remove its overlay and end it
// through the kind's routine of their own table.
TEST_F(Halos, DestroyAndFreeCountDownAndRemoveTheOverlay) {
    constexpr vaddr kind_destroy = 0x80700300, kind_free = 0x80700400;
    plant_routine(hd::halo_kind_destroy, 17, kind_destroy, [](uint8_t*, recomp_context*) {});
    plant_routine(hd::halo_kind_free, 17, kind_free, [](uint8_t*, recomp_context*) {});
    neighbours.fake(game::fn::flare_destroy);
    const std::pair<recomp_func_t*, vaddr> ends[] = {{game::halo_destroy, kind_destroy}, {game::halo_free, kind_free}};
    for (const auto& [end, kind_routine] : ends) {
        SCOPED_TRACE(kind_routine == kind_free ? "free" : "destroy");
        neighbours.clear_calls();
        set_tail(ht::kind, 17);
        set_tail(ht::overlay, overlay);
        write_u32(hd::halo_count, 2);
        call(end, sprite);
        EXPECT_EQ(read_u32(hd::halo_count), 1u);
        ASSERT_EQ(neighbours.calls().size(), 2u);
        EXPECT_EQ(neighbours.calls()[0].vram, game::fn::flare_destroy.address);
        EXPECT_EQ(neighbours.calls_to(game::fn::flare_destroy)[0].address("flare"), overlay);
        EXPECT_EQ((Words{neighbours.calls()[1].vram, neighbours.calls()[1].args[0]}), (Words{kind_routine, sprite}));
    }
}

// The kind byte broadcast goes to the two classes of its list with the value
// as a one-byte data block.
TEST_F(Halos, AKindByteBroadcastGoesToBothClasses) {
    write_u32(hd::halo_classes_c, 57);
    write_u32(hd::halo_classes_c + 4, 61);
    Words seen;
    neighbours.fake(game::fn::object_broadcast_classes, [&, this](uint8_t* r, recomp_context*) {
        const test::DeclaredCall sent = neighbours.last(game::fn::object_broadcast_classes);
        const vaddr classes = sent.address("classes");
        seen = {game::read_u32(r, classes), game::read_u32(r, classes + 4), sent.u32("count"),
                game::read_u8(r, sent.address("data")), sent.u32("message")};
    });
    call(game::halo_broadcast_byte, 9u, 0x22u);
    EXPECT_EQ(seen, (Words{57, 61, 2, 9, 0x22}));
}

TEST_F(Halos, DepthSamplesComeFromTheImage) {
    constexpr vaddr image = 0x80660000;
    constexpr uint32_t cls = 40;
    write_u32(game::screen_width, 8);
    write_u32(game::screen_height, 4);
    write_u32(hd::depth_buffer, image);
    for (uint32_t i = 0; i < 32; i++) write_u16(image + 2 * i, static_cast<uint16_t>(0x100 + i));
    for (uint32_t c = 0; c < 4; c++) write_u32(hd::halo_classes + 4 * c, c == 2 ? cls : 0);
    write_u32(game::object_list_head(1, cls), sprite);
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t last_view;
        std::array<int32_t, 4> x, y;
        std::array<uint16_t, 4> samples;
    };
    const Case cases[] = {
        {"inside, off the right edge, unplaced", hf::sampled | hf::depth_tested, 3, {3, 8, -1, 7}, {2, 0, -1, 3},
         {0x113, 0x7FFF, 0x7FFF, 0x11F}},
        {"one viewport", hf::sampled | hf::depth_tested, 0, {3, 3, 3, 3}, {2, 2, 2, 2}, {0x113, 0, 0, 0}},
        {"no depth test", hf::sampled, 3, {3, 3, 3, 3}, {2, 2, 2, 2}, {0, 0, 0, 0}},
        {"not sampled", hf::depth_tested, 3, {3, 3, 3, 3}, {2, 2, 2, 2}, {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(se::flags, c.flags);
        write_u32(game::last_view_index, static_cast<uint32_t>(c.last_view));
        for (uint32_t v = 0; v < 4; v++) {
            set_tail(ht::screen_x[v], c.x[v]);
            set_tail(ht::screen_y[v], c.y[v]);
            set_tail(ht::depth_sample[v], 9);
        }
        call(game::halo_depth_sample);
        std::array<uint16_t, 4> samples;
        for (uint32_t v = 0; v < 4; v++) samples[v] = tail_get(ht::depth_sample[v]);
        EXPECT_EQ(samples, c.samples);
    }
}

class HaloQuad : public Halos {
protected:
    static constexpr vaddr records = 0x80620000, cameras = 0x80630000;

    void SetUp() override {
        Halos::SetUp();
        write_u32(game::viewports, records);
        write_u32(game::screen_width, 320);
        write_f32(records + vr::top, 0.0f);
        write_f32(records + vr::bottom, 240.0f);
        write_f32(records + vr::left, 0.0f);
        write_f32(records + vr::right, 320.0f);
        write_u16(records + vr::rsp_viewports + 4, 100);  // depth scale of parity 0
        write_u32(game::camera_records, cameras);
        set_vec(cameras + game::camera_record::eye.offset, 0, 0, 100);
        write_f32(hd::proximity_limit, 1.0f);
        write_f32(hd::facing_scale, 0.0f);
        neighbours.fake(game::fn::world_to_screen, [this](uint8_t* r, recomp_context* c) {
            const auto call = neighbours.calls_to(game::fn::world_to_screen).back();
            game::write_f32(r, call.address("screen"), sx);
            game::write_f32(r, call.address("screen") + 4, 100.0f);
            game::write_f32(r, call.address("z"), clip_z);
            game::write_f32(r, call.address("w"), 1.0f / inverse_w);
            game::write_f32(r, call.address("inverse_w"), inverse_w);
            c->r2 = projects;
        });
        left.emplace(game::hooks::widen_view_left_bound,
                     [this](uint8_t*, recomp_context* c) { c->f10.fl -= 320.0f * 0.5f * (wide_factor - 1.0f); });
        right.emplace(game::hooks::widen_view_right_bound,
                      [this](uint8_t*, recomp_context* c) { c->f4.fl += 320.0f * 0.5f * (wide_factor - 1.0f); });
        set(se::flags, hf::may_draw);
        set_vec(sprite + se::angles, 0, 0, 1);
        set_tail(ht::width_edge, 10.0f);
        set_tail(ht::height_edge, 5.0f);
        set_tail(ht::opacity_edge, 0.5f);
        set_tail(ht::size, 1.0f);
        set_tail(ht::fade_rate, 0.001f);
        set_tail(ht::gate, int8_t{-1});
    }
    vaddr quad(int16_t view = 0) { return U32(call(game::halo_quad, sprite, static_cast<uint32_t>(int32_t{view}))); }
    std::vector<int16_t> corners_of(vaddr v) {
        std::vector<int16_t> corners;
        for (uint32_t i = 0; i < 4; i++) {
            for (uint32_t a = 0; a < 3; a++) corners.push_back(static_cast<int16_t>(read_u16(v + qv::size * i + 2 * a)));
        }
        return corners;
    }

    float sx = 100.0f, wide_factor = 1.0f, clip_z = 1.0f, inverse_w = 1.0f;
    uint32_t projects = 1;  // what world_to_screen answers
    std::optional<test::HookRecorder> left, right;
};

TEST_F(HaloQuad, OnScreenTestWithWideScreenBounds) {
    struct Case {
        const char* name;
        float factor, x;
        bool drawn;
    };
    const Case cases[] = {
        {"0.2 × width left of the bound, 2:1", 1.5f, -64.0f, true},
        {"0.2 × width left of the bound, 4:3", 1.0f, -64.0f, false},
        {"on the left bound", 1.0f, 0.0f, true},
        {"0.2 × width right of the bound, 2:1", 1.5f, 384.0f, true},
        {"0.2 × width right of the bound, 4:3", 1.0f, 384.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wide_factor = c.factor, sx = c.x;
        EXPECT_EQ(quad() != 0, c.drawn);
    }
    EXPECT_EQ(read_f32(records + vr::left), 0.0f);
    // A point that does not project, and a halo that may not draw: nothing,
    // with the view's screen position forgotten.
    sx = 100.0f;
    ASSERT_NE(quad(), 0u);
    projects = 0;
    EXPECT_EQ(quad(), 0u);
    EXPECT_EQ(static_cast<int32_t>(read_u32(sprite + se::tail + ht::screen_x[0].offset)), -1);
    EXPECT_EQ(static_cast<int32_t>(read_u32(sprite + se::tail + ht::screen_y[0].offset)), -1);
    projects = 1;
    set(se::flags, 0);
    neighbours.clear_calls();
    EXPECT_EQ(quad(), 0u);
    EXPECT_EQ(neighbours.count(game::fn::world_to_screen), 0u) << "not asked";
    set(se::flags, hf::may_draw);
    // A gate that says no (halo_gate_hide, by its address in the table).
    write_u32(hd::halo_gates + 8, 0x15141818);
    set_tail(ht::gate, int8_t{2});
    sx = 100.0f;
    EXPECT_EQ(quad(), 0u);
}

TEST_F(HaloQuad, FirstDrawFacesAndEdgeOnQuad) {
    // The facing point goes 500 out along facing point − position, once.
    set_vec(sprite + se::angles, 0, 0, 2);
    ASSERT_NE(quad(), 0u);
    EXPECT_EQ(read_f32(sprite + se::angles + 8), 500.0f);
    EXPECT_TRUE(get(se::flags) & hf::facing_set);
    // A facing point on the position faces +z.
    set(se::flags, hf::may_draw);
    set_vec(sprite + se::angles, 0, 0, 0);
    ASSERT_NE(quad(), 0u);
    EXPECT_EQ(read_f32(sprite + se::angles + 8), 500.0f);
    // D x 500 / |D| in that order: x and z an ulp off when 500 / |D| comes first.
    set(se::flags, hf::may_draw);
    set_vec(sprite + se::angles, -15, 2, 15);
    ASSERT_NE(quad(), 0u);
    EXPECT_EQ((std::vector<float>{read_f32(sprite + se::angles), read_f32(sprite + se::angles + 4),
                                  read_f32(sprite + se::angles + 8)}),
              (std::vector<float>{-351.992432f, 46.9323273f, 351.992432f}));

    // Facing away: not drawn, unless it may be seen from behind; then the
    // edge-on sizes and opacity hold: a 10 × 5 quad across the view, alpha
    // (255 × 127) >> 8.
    set_vec(sprite + se::angles, 0, 0, -500);
    EXPECT_EQ(quad(), 0u);
    set(se::flags, hf::may_draw | hf::facing_set | hf::from_behind);
    const vaddr v = quad();
    ASSERT_NE(v, 0u);
    const std::vector<int16_t> corners = corners_of(v);
    EXPECT_EQ(corners, (std::vector<int16_t>{-10, 5, 0, 10, 5, 0, 10, -5, 0, -10, -5, 0}));
    EXPECT_EQ(tail_get(ht::visibility[0]), 255);
    EXPECT_EQ(get(se::alpha_level), 126);

    // Seen from above the line: the axes are (v x W) / horiz and (v x H) /
    // (horiz x dist); scaled by W / horiz first, the 8 across comes out 7.
    set_vec(cameras + game::camera_record::eye.offset, 0, 23, 159);
    set_tail(ht::width_edge, 8.0f);
    set_tail(ht::height_edge, 18.0f);
    const vaddr above = quad();
    ASSERT_NE(above, 0u);
    EXPECT_EQ(corners_of(above), (std::vector<int16_t>{-8, 17, -2, 8, 17, -2, 8, -17, 2, -8, -17, 2}));
    // Off to the side as well (E.x, E.y and E.z all apart): R = (-E.z, 0,
    // E.x) x W / horiz and U's x is -E.x x E.y, so each sign shows in x or z.
    set_vec(cameras + game::camera_record::eye.offset, -37, 23, 159);
    const vaddr aside = quad();
    ASSERT_NE(aside, 0u);
    EXPECT_EQ(corners_of(aside), (std::vector<int16_t>{-7, 17, -4, 8, 17, 0, 7, -17, 4, -8, -17, 0}));

    // The eye inside the proximity column, or far enough to fade out: nothing.
    set_vec(cameras + game::camera_record::eye.offset, 0.5f, 0, -0.5f);
    EXPECT_EQ(quad(), 0u);
    set_vec(cameras + game::camera_record::eye.offset, 0, 0, 1000);
    EXPECT_EQ(quad(), 0u) << "fade exactly 0";
}

TEST_F(HaloQuad, FacingWeightBlendsEdgeOnAndFaceOn) {
    // Eye 64 out along the facing line, no distance fade, facing scale
    // 1/512: weight 256 × 64 / 64 / 512 = 0.5, halfway between the two ends
    // of every pair.
    set(se::flags, hf::may_draw | hf::facing_set);
    set_vec(sprite + se::angles, 0, 0, 256);
    set_vec(cameras + game::camera_record::eye.offset, 0, 0, 64);
    write_f32(hd::facing_scale, 1.0f / 512.0f);
    set_tail(ht::fade_rate, 0.0f);
    set_tail(ht::pull_edge, 0.25f);
    set_tail(ht::pull_face, 0.75f);
    set_tail(ht::width_face, 30.0f);
    set_tail(ht::height_face, 15.0f);
    set_tail(ht::opacity_face, 1.0f);
    set_tail(ht::size, 2.0f);
    set_tail(ht::overlay, overlay);
    write_u8(sprite + 0x2B, 128);
    const vaddr v = quad();
    ASSERT_NE(v, 0u);
    const std::vector<int16_t> corners = corners_of(v);
    // Centre pulled half the way to the eye; 20 × 10 halves times the size 2.
    EXPECT_EQ(corners, (std::vector<int16_t>{-40, 20, 32, 40, 20, 32, 40, -20, 32, -40, -20, 32}));
    EXPECT_EQ(get(se::alpha_level), (255 * 191) >> 8) << "opacity 0.75";
    EXPECT_EQ(read_u8(overlay + hd::overlay_intensity), (((255 * 191) >> 8) * 128) >> 8);
}

TEST_F(HaloQuad, VisibilityFollowsTheDepthTest) {
    // Frame parity 1, whose depth scale is 96 and offset 40 (parity 0's are
    // 100 and 7), clip z 0.75 and 1/w 0.5: depth (40 + 0.75 × 0.5 × 96) × 32
    // = 2432. The sample's exponent 2 picks the table's entry {shift 2,
    // offset 16000}: mantissa 804 decodes to (16000 + 804 × 4) >> 3 = 2402,
    // 30 short of the halo's depth (visible, fading in by an eighth of the
    // rest), mantissa 802 to 2401, 31 short (hidden, fading out by an eighth).
    set(se::flags, hf::may_draw | hf::facing_set | hf::depth_tested);
    set_vec(sprite + se::angles, 0, 0, 500);
    write_u8(game::frame_parity, 1);
    write_u16(records + vr::rsp_viewports + 12, 7);
    write_u16(records + vr::rsp_viewports + 16 + 4, 96);
    write_u16(records + vr::rsp_viewports + 16 + 12, 40);
    write_u32(game::depth_sample::decode_table + 16, 2);
    write_u32(game::depth_sample::decode_table + 20, 16000);
    clip_z = 0.75f, inverse_w = 0.5f;
    struct Case {
        const char* name;
        uint16_t sample;
        int32_t difference;
        uint8_t visible;
    };
    const Case cases[] = {
        {"30 behind the sampled surface", 0x4000 | 804 << 2, 30, 80 + ((255 - 80) >> 3)},
        {"31 behind it", 0x4000 | 802 << 2, 31, 80 - 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_tail(ht::depth_sample[0], c.sample);
        set_tail(ht::visibility[0], 80);
        test::HookRecorder seen(game::hooks::skip_age_limit_hook);
        ASSERT_NE(quad(), 0u);
        ASSERT_EQ(seen.count(), 1u);
        EXPECT_EQ(static_cast<int32_t>(U32(seen.calls()[0].r11)), c.difference);
        EXPECT_EQ(tail_get(ht::visibility[0]), c.visible);
        EXPECT_EQ(tail_get(ht::screen_x[0]), 100);
        EXPECT_EQ(tail_get(ht::screen_y[0]), 100);
    }
    // With the host's hook the difference is 0: the hidden one fades in.
    test::HookRecorder skip(game::hooks::skip_age_limit_hook, [](uint8_t*, recomp_context* c) { c->r11 = 0; });
    set_tail(ht::visibility[0], 80);
    ASSERT_NE(quad(), 0u);
    EXPECT_EQ(tail_get(ht::visibility[0]), 80 + ((255 - 80) >> 3));
    ASSERT_EQ(skip.count(), 1u);
    EXPECT_EQ(static_cast<int32_t>(U32(skip.calls()[0].r11)), 31) << "t3 holds the depth difference";
    // A rejected viewport keeps its screen position unplaced.
    sx = -100.0f;
    EXPECT_EQ(quad(), 0u);
    EXPECT_EQ(tail_get(ht::screen_x[0]), -1);
}

TEST_F(Halos, AnimationHandlers) {
    constexpr vaddr block = tail + ht::block;
    // Flash: rise 10..20, full until 40, period 60, base 1, swing 2, peak 3, ramp 0.1.
    const float flash[] = {3, 1, 2, 0, 10, 20, 40, 60, 0.1f};
    for (uint32_t i = 0; i < 9; i++) write_f32(block + 4 * i, flash[i]);
    set_frame(1, 1.0f);
    struct Case {
        float clock, size, clock_after;
    };
    for (const Case& c : {Case{5, 1, 6}, Case{15, 2, 16}, Case{30, 3, 31}, Case{45, 2, 46}, Case{59.5f, -0.9f, 0.5f}}) {
        SCOPED_TRACE(c.clock);
        write_f32(block + 0x0C, c.clock);
        EXPECT_EQ(call(game::halo_flash, sprite), 1u);
        EXPECT_FLOAT_EQ(tail_get(ht::size), c.size);
        EXPECT_FLOAT_EQ(read_f32(block + 0x0C), c.clock_after);
    }
    // A period of 0 does not loop: the clock runs on.
    write_f32(block + 0x1C, 0.0f);
    write_f32(block + 0x0C, 70.0f);
    call(game::halo_flash, sprite);
    EXPECT_EQ(read_f32(block + 0x0C), 71.0f);

    // Pulse with amplitude 0 stays at its base.
    const float pulse[] = {1.5f, 0, 30, 10};
    for (uint32_t i = 0; i < 4; i++) write_f32(block + 4 * i, pulse[i]);
    write_f32(game::behaviour_angle_data::wrap_span, 360.0f);
    call(game::halo_pulse, sprite);
    EXPECT_EQ(tail_get(ht::size), 1.5f);

    // Flicker with time to go only steps toward the old target.
    const float flicker[] = {2, 1, 4, 3, 2, 10, 0.5f};
    for (uint32_t i = 0; i < 7; i++) write_f32(block + 4 * i, flicker[i]);
    set_tail(ht::size, 1.0f);
    call(game::halo_flicker, sprite);
    EXPECT_EQ(tail_get(ht::size), 2.0f);
    EXPECT_EQ(read_f32(block + 0x10), 1.0f);

    // Flicker past its time: a new time left, then r, then the target's
    // draw; r AND 3 not 0 picks the usual range, 0 the flare range.
    struct Draw {
        uint32_t r;
        float target;
    };
    for (const Draw d : {Draw{1, 1.25f}, Draw{4, 2.5f}}) {
        SCOPED_TRACE(d.r);
        test::RandomDraws draws(neighbours);
        draws.script_unit({0.5f, 0.25f});
        draws.script_u32({d.r});
        for (uint32_t i = 0; i < 7; i++) write_f32(block + 4 * i, flicker[i]);
        write_f32(block + 0x10, 0.5f);
        set_tail(ht::size, 1.0f);
        call(game::halo_flicker, sprite);
        EXPECT_EQ(draws.order(), "RUR");
        EXPECT_EQ(read_f32(block + 0x10), 5.0f) << "half the longest time";
        EXPECT_EQ(read_f32(block + 0x0C), d.target);
        EXPECT_EQ(tail_get(ht::size), 1.0f + (d.target - 1.0f) * 0.5f);
    }

    // Pulse: the size from the phase before the step, then the phase
    // steps by rate × frame time and wraps.
    const float swinging[] = {1.5f, 2, 350, 10};
    for (uint32_t i = 0; i < 4; i++) write_f32(block + 4 * i, swinging[i]);
    set_frame(2, 2.0f);
    call(game::halo_pulse, sprite);
    EXPECT_NEAR(tail_get(ht::size), 1.5f + 2.0f * std::sin(350.0f), 1e-4f);
    EXPECT_NEAR(read_f32(block + 0x08), 10.0f, 1e-4f);

    // On an arm with both angles 0: pivot + (0, length, 0), facing point
    // 500 × scale × length above it.
    constexpr vaddr angles = 0x80640000;
    set_vec(angles, 0, 0, 0);
    write_f32(block, 4.0f);
    write_f32(block + 4, 0.5f);
    write_u32(block + 8, angles);
    set_vec(block + 0x0C, 10, 20, 30);
    call(game::halo_arm_update, sprite);
    EXPECT_EQ(read_f32(sprite + se::position + 4), 24.0f);
    EXPECT_EQ(read_f32(sprite + se::position), 10.0f);
    EXPECT_EQ(read_f32(sprite + se::angles + 4), 24.0f + 1000.0f);

    // The arm turns about x by its first angle and about z by its second:
    // about x alone it keeps the pivot's x, about z alone the pivot's z.
    struct Turn {
        float about_x, about_z;
        bool keeps_x, keeps_z;
    };
    for (const Turn t : {Turn{90, 0, true, false}, Turn{0, 90, false, true}}) {
        SCOPED_TRACE(testing::Message() << "about x " << t.about_x << ", about z " << t.about_z);
        set_vec(angles, t.about_x, 0, t.about_z);
        call(game::halo_arm_update, sprite);
        const float dx = read_f32(sprite + se::position) - 10.0f, dz = read_f32(sprite + se::position + 8) - 30.0f;
        EXPECT_EQ(std::abs(dx) < 1e-3f, t.keeps_x) << dx;
        EXPECT_EQ(std::abs(dz) < 1e-3f, t.keeps_z) << dz;
        EXPECT_NEAR(read_f32(sprite + se::position + 4), 20.0f, 1e-3f) << "a quarter turn lays the arm flat";
    }
    set_vec(angles, 0, 0, 0);
    call(game::halo_arm_update, sprite);

    // The overlay follows the position, when there is one.
    set_tail(ht::overlay, overlay);
    call(game::halo_overlay_follow, sprite);
    EXPECT_EQ(read_f32(overlay + 4), 24.0f);
}

} // namespace
