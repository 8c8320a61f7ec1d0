#include <gtest/gtest.h>

#include <vector>

#include "game/framework/scene_hooks.h"
#include "game/gfx/world_pass.h"
#include "support/display_list_decoder.h"
#include "tests/game/gfx/frame_fixture.h"

namespace world_pass_test {

using namespace game::world_pass_state;
using game::vaddr;

// The common case for these tests: parity 1, room 12, the collision trees marked ready and one
// geometry list in place.
class WorldPass : public test::FrameFixture {
protected:
    // The room's geometry lists sit in three consecutive words. SetUp fills the first; a test that
    // needs the second or third writes it itself.
    static constexpr vaddr world = 0x80250000, second = 0x80251000, third = 0x80252000;

    void SetUp() override {
        FrameFixture::SetUp();
        write_u8(game::frame_parity, 1);
        write_u32(room_geometry_lists, world);
        write_u32(game::current_room, 12);
        write_u8(col_trees_ready, 1);
        // The walk copies one command of the room's list.
        on("world_dl_build_visible", [](uint8_t* mem, recomp_context* c) {
            game::write_u32(mem, U32(c->r5), 0xDE000000);
            game::write_u32(mem, U32(c->r5) + 4, 0x12345678);
            // The walk returns the next free place in v0, sign-extended as MIPS keeps 32-bit
            // values. Without it the pass would go on writing at a wrong address.
            c->r2 = (gpr)(int32_t)(U32(c->r5) + 8);
        });
    }

    // Both logs are emptied first, so a test may run several passes and still count the calls of
    // the latest one alone.
    std::vector<test::DlRecord> pass(uint32_t v = 0) {
        log.clear();
        neighbours.clear_calls();
        // The routine returns the address just past its last command, which bounds the decoding.
        const vaddr end = U32(call(game::func_1510B9D0, list1, v));
        return test::decode_display_list(rdram, list1, end);
    }

    // The display lists called, in order.
    static std::vector<uint32_t> lists_called(const std::vector<test::DlRecord>& cmds) {
        std::vector<uint32_t> out;
        for (const auto& c : cmds) {
            // 0xDE000000 is the F3DEX2 command that calls another display list, with that list's
            // address in the second word.
            if (c.w0 == 0xDE000000) out.push_back(c.w1);
        }
        return out;
    }
};

// One row of game state with the lists, calls and state byte it should lead to. An empty list of
// calls means that the world was hidden.
struct WorldRow {
    const char* what;
    uint32_t room;
    uint8_t trees, cutscene, world_hidden;
    uint16_t death_hidden;
    std::vector<uint32_t> lists;
    std::vector<std::string> calls;
    uint8_t ucode_b;
};

// Covers which geometry lists a pass calls, by room, by whether the trees are ready, and by what
// hides the world for this view.
TEST_F(WorldPass, RowsByRoomTreesAndHiddenViews) {
    write_u32(room_geometry_lists + 4, second);
    write_u32(room_geometry_lists + 8, third);
    const std::vector<uint32_t> all{0x12345678, second, third};
    const std::vector<std::string> walked{"world_dl_build_visible", "light_set_emit_cached"};
    // A cutscene hides the world when its flag is exactly 1 and the hide byte is set; a flag of 2
    // does not. The death word has one bit per view, so for view 0 a value of 1 hides and 2 does
    // not.
    const WorldRow rows[] = {
        {"walked", 12, 1, 0, 0, 0, all, walked, 0},
        {"trees not ready", 12, 0, 0, 0, 0, {world, third}, {"light_set_emit_cached"}, 1},
        {"whole list in room 50", 50, 1, 0, 0, 0, {world, second, third}, {"light_set_emit_cached"}, 0},
        {"room 5: no lists 0 and 1", 5, 1, 0, 0, 0, {third}, {"light_set_emit_cached"}, 1},
        {"hidden by a cutscene", 12, 1, 1, 1, 0, {}, {}, 1},
        {"a cutscene that hides nothing", 12, 1, 1, 0, 0, all, walked, 0},
        {"the hide byte outside a cutscene", 12, 1, 0, 1, 0, all, walked, 0},
        {"the cutscene flag at 2", 12, 1, 2, 1, 0, all, walked, 0},
        {"hidden by the death sequence", 12, 1, 0, 0, 1, {}, {}, 1},
        {"another view's death", 12, 1, 0, 0, 2, all, walked, 0},
    };
    for (const WorldRow& r : rows) {
        SCOPED_TRACE(r.what);
        // Every condition is written anew for each row, so no row depends on the one before it.
        write_u32(game::current_room, r.room);
        write_u8(col_trees_ready, r.trees);
        write_u8(game::cutscene_flag, r.cutscene);
        write_u8(cutscene_world_hidden, r.world_hidden);
        write_u16(game::frame_state::death_hide_views, r.death_hidden);
        const auto cmds = pass();
        EXPECT_EQ(lists_called(cmds), r.lists);
        EXPECT_EQ(calls_among({"world_dl_build_visible", "light_set_emit_cached"}), r.calls);
        // In these rows the byte is 0 exactly where the second list is called and 1 where it is
        // not, whether the cause is the room, the trees or a hidden world.
        EXPECT_EQ(read_u8(game::frame_state::ucode_b_from_start), r.ucode_b);
        // Every view gets its preamble, look-at records, tint, light set and
        // probes, and ends with a pipe sync.
        EXPECT_EQ(calls_among({"gfx_viewport_begin", "light_set_emit", "depth_probes_run"}),
                  (std::vector<std::string>{"gfx_viewport_begin", "light_set_emit", "depth_probes_run"}));
        EXPECT_EQ(cmds[0].w0, 0xDC08000Au);
        EXPECT_EQ(cmds[0].w1, game::frame_state::lookat_pairs + 32);
        // The tint comes third, after the look-at commands, and is a set-primitive-colour command.
        EXPECT_EQ(cmds[2].w0, 0xFA00F200u);
        EXPECT_EQ(cmds.back().w0, 0xE7000000u);
    }
}

// View 2 shows both steps: its matrix is 2 × 64 = 128 bytes into the array, and its visibility bit
// is 1 << 2 = 4.
TEST_F(WorldPass, WalkGetsTheViewsMatrixAndBit) {
    pass(2);
    const auto walks = calls_to("world_dl_build_visible");
    ASSERT_EQ(walks.size(), 1u);
    EXPECT_EQ(walks[0].address("world"), world);
    EXPECT_EQ(walks[0].address("matrix"), view_matrices + 128);
    EXPECT_EQ(walks[0].u32("mask"), 4u) << "1 << view";
}

// Follows view 1's light call argument by argument, then checks what the later cached call reuses
// from it.
TEST_F(WorldPass, LightSetsFromTheTruncatedEyeAndTheViewsRecords) {
    const vaddr camera = cameras + game::camera_record::size;
    // Truncation toward zero turns -12.75 into -12 and -0.5 into 0; rounding down would give -13
    // and -1.
    write_f32(camera + 0x2F8, -12.75f);
    write_f32(camera + 0x2FC, 34.5f);
    write_f32(camera + 0x300, -0.5f);
    write_u32(view_light_sets + 4, 0x80261000);
    // View 0 gets a different set address, so a pass that used the wrong view's entry would be
    // noticed.
    write_u32(view_light_sets, 0x80262000);
    write_u8(view_light_set_size, 11);
    write_u8(light_cache_byte, 0x33);
    // The light routine leaves its count in the byte it is handed; the
    // cached call is handed that byte's value afterwards.
    on("light_set_emit", [](uint8_t* mem, recomp_context* c) {
        // Argument 9 is the address of the count byte. The cached call must read the byte after
        // this write: 0x85, and not the 0x33 planted before.
        game::write_u8(mem, game::arg_word(mem, c, 9), 0x85);
    });
    pass(1);
    // View 1's ambient record is 16 bytes into the array, and the part handed over starts 8 bytes
    // into that record.
    const vaddr ambient = view_ambient_records + 16 + 8;
    const auto emit = calls_to("light_set_emit");
    ASSERT_EQ(emit.size(), 1u);
    EXPECT_EQ(emit[0].words({"view", "x", "y", "z", "shade", "slots", "group_mask", "flags"}),
              (std::vector<uint32_t>{1, U32(-12), 34, 0, 0, 11, 1, 37}))
        << "the eye truncated toward zero";
    EXPECT_EQ(emit[0].address("lights"), 0x80261000u);
    EXPECT_EQ(emit[0].address("ambient"), ambient);
    EXPECT_EQ(emit[0].address("count"), light_cache_byte);
    EXPECT_EQ(emit[0].raw().stack[7], 0u) << "no previous set";
    EXPECT_EQ(emit[0].address("chosen"), light_cache_block);
    const auto cached = calls_to("light_set_emit_cached");
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0].address("lights"), 0x80261000u);
    EXPECT_EQ(cached[0].words({"slots", "count"}), (std::vector<uint32_t>{11, 0x85}));
    EXPECT_EQ(cached[0].address("ambient"), ambient);
}

// Some rooms have a routine of their own that loads assets during the pass. Each must run exactly
// once.
TEST_F(WorldPass, RoomBindingsAndScrollTiles) {
    // The second list is planted for room 53, whose tiles are scrolled a second time just before
    // that list.
    write_u32(room_geometry_lists + 4, second);
    const std::pair<uint32_t, const char*> rooms[] = {{19, "block3_assets_load"}, {20, "block2_assets_load_b"},
                                                      {26, "block4_assets_load"}, {51, "block2_assets_load"}};
    for (auto [room, routine] : rooms) {
        write_u32(game::current_room, room);
        pass();
        EXPECT_EQ(calls_among({routine}).size(), 1u) << room;
    }
    write_u32(game::current_room, 53);
    pass();
    EXPECT_EQ(calls_among({"texture_scroll_tiles"}).size(), 2u) << "before the world and before list 1";
}

TEST_F(WorldPass, AmbientRecordOnlyWhileTheAmbientColourIsUnchanged) {
    auto cmds = pass(1);
    const vaddr ambient = view_ambient_records + 16 + 8;
    // The command's position in the pass does not matter here, so the whole list is searched for
    // it.
    EXPECT_TRUE(std::any_of(cmds.begin(), cmds.end(), [&](auto& c) { return c.w0 == 0xDC280C0A && c.w1 == ambient; }));
    // Once the changed flag is set, the pass must leave out the command that loads the ambient
    // record.
    write_u32(ambient_color_changed, 1);
    cmds = pass(1);
    EXPECT_FALSE(std::any_of(cmds.begin(), cmds.end(), [](auto& c) { return c.w0 == 0xDC280C0A; }));
}

TEST_F(WorldPass, CameraScreenPassWhenTheCameraAsksForIt) {
    // Both camera fields have to agree: the byte set and the word at 8. With the byte still set
    // and the word at 4, the last pass here draws nothing extra.
    write_u8(cameras + 0x8B8, 1);
    write_u32(cameras + 0x84, 8);
    pass();
    EXPECT_EQ(calls_among({"camera_screen_pass_draw"}).size(), 1u);
    // The pass is handed the view's camera: it reads that camera's depth
    // row and row buffer.
    const vaddr second_camera = cameras + game::camera_record::size;
    write_u8(second_camera + 0x8B8, 1);
    write_u32(second_camera + 0x84, 8);
    pass(1);
    const auto passes = calls_to("camera_screen_pass_draw");
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].address("camera"), second_camera);
    write_u32(cameras + 0x84, 4);
    pass();
    EXPECT_TRUE(calls_among({"camera_screen_pass_draw"}).empty());
}

// Adds the pulse's inputs: the bit in view 0's camera, a cosine chosen by the test, and two ticks
// a frame, which move a level by up to 4.
class LevelColours : public WorldPass {
protected:
    void SetUp() override {
        WorldPass::SetUp();
        write_u32(cameras + 0x5F0, 1);
        on("byte_angle_cosf", [this](uint8_t*, recomp_context* c) { c->f0.fl = cosine; });
        write_u32(game::frame_ticks, 2);
    }
    float cosine = 0.0f;

    // Sets one of view 0's three channels. The default target is kept per channel and is also used
    // by other views, while level and depth belong to the view.
    void channel(uint32_t k, uint8_t level, uint8_t depth, uint8_t target) {
        write_u8(colour_pulse_levels + k, level);
        write_u8(colour_pulse_depths + k, depth);
        write_u8(colour_pulse_default_target + k, target);
    }
};

// The offset is level - 127 + depth × cosine. A positive one is added to the primitive colour, and
// the size of a negative one to the environment colour.
TEST_F(LevelColours, PulseRaisesTheTintAndSaturatesAt127) {
    // Worked through: 137 gives +10, so 5 becomes 15, and 117 gives -10, so the environment's 5
    // becomes 15. The sum is cut to a byte first and limited to 127 after that, so 150 ends as 127
    // but 300 becomes 44 and stays 44.
    struct Case {
        uint8_t level, depth, prim_before, env_before;
        float cosine;
        uint8_t prim, env;
    } cases[] = {
        {127, 0, 0, 0, 1.0f, 0, 0},        // neutral
        {137, 0, 5, 0, 1.0f, 15, 0},       // +10
        {117, 0, 0, 5, 1.0f, 0, 15},       // -10 goes to the environment colour
        {127, 100, 100, 0, 0.5f, 127, 0},  // 150 reads 127
        {127, 100, 200, 0, 1.0f, 44, 0},   // 300 wraps to 44 before the test
        {127, 100, 0, 0, -0.999f, 0, 99},  // truncation toward zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.level) << " " << int(c.depth) << " " << c.cosine);
        // The target equals the level, so the level does not move and the offset comes from the
        // row alone.
        channel(0, c.level, c.depth, c.level);
        write_u8(level_prim_colours, c.prim_before);
        write_u8(level_env_colours, c.env_before);
        cosine = c.cosine;
        call(game::level_colour_pulse, 0);
        EXPECT_EQ(read_u8(level_prim_colours), c.prim);
        EXPECT_EQ(read_u8(level_env_colours), c.env);
    }
}

// Each level moves towards its target by 2 for every tick and stops there instead of passing it.
TEST_F(LevelColours, LevelsMoveTowardTheirTargetAndPhasesStep) {
    channel(0, 100, 0, 103);  // 3 away, step 4: reaches it
    channel(1, 100, 0, 110);  // steps by 4
    channel(2, 100, 0, 90);
    write_u8(colour_pulse_speeds + 2, 0x10);
    // The phase adds its speed once per call, whatever the ticks: 0xFF8 + 0x10 = 0x1008, which is
    // 0x008 in 12 bits.
    write_u16(colour_pulse_phases + 4, 0xFF8);
    call(game::level_colour_pulse, 0);
    EXPECT_EQ(read_u8(colour_pulse_levels), 103);
    EXPECT_EQ(read_u8(colour_pulse_levels + 1), 104);
    EXPECT_EQ(read_u8(colour_pulse_levels + 2), 96);
    EXPECT_EQ(read_u16(colour_pulse_phases + 4), 0x008) << "12-bit phase";
    // A view's own target lasts one frame.
    write_u8(colour_pulse_targets, 200);
    write_u8(colour_pulse_targets + 1, 104);
    write_u8(colour_pulse_targets + 2, 96);
    call(game::level_colour_pulse, 0);
    EXPECT_EQ(read_u8(colour_pulse_levels), 107);
    // The view's target is cleared once used, and with 0 there the next call goes back to the
    // default.
    EXPECT_EQ(read_u8(colour_pulse_targets), 0);
    // No ticks: the level stays unless it is there already.
    write_u32(game::frame_ticks, 0);
    call(game::level_colour_pulse, 0);
    EXPECT_EQ(read_u8(colour_pulse_levels), 107);
    // Without the camera's pulse bit nothing moves.
    write_u32(cameras + 0x5F0, 0);
    // The ticks are put back to 2, so the missing camera bit is the one thing left that can hold
    // the level at 107.
    write_u32(game::frame_ticks, 2);
    call(game::level_colour_pulse, 0);
    EXPECT_EQ(read_u8(colour_pulse_levels), 107);
}

// View 1's bytes start 3 into each array and its phases 6, since phases are halfwords. The default
// targets are shared and have no part for each view.
TEST_F(LevelColours, EachViewPulsesItsOwnChannelsByItsOwnCamera) {
    const vaddr camera1 = cameras + game::camera_record::size;
    write_u32(cameras + 0x5F0, 0);  // view 0's camera does not pulse
    write_u32(camera1 + 0x5F0, 1);
    cosine = 1.0f;
    for (uint32_t k = 0; k < 3; k++) {
        write_u8(colour_pulse_levels + 3 + k, static_cast<uint8_t>(130 + k));
        write_u8(colour_pulse_depths + 3 + k, static_cast<uint8_t>(2 * k));
        write_u8(colour_pulse_default_target + k, static_cast<uint8_t>(130 + k));
        write_u8(colour_pulse_speeds + 3 + k, static_cast<uint8_t>(0x10 + k));
        write_u16(colour_pulse_phases + 6 + 2 * k, static_cast<uint16_t>(0x100 * (k + 1)));
    }
    write_u8(colour_pulse_targets + 3, 140);  // view 1's own targets
    write_u8(colour_pulse_targets + 4, 131);
    write_u8(colour_pulse_targets + 5, 120);
    std::vector<uint32_t> angles;
    on("byte_angle_cosf", [&](uint8_t*, recomp_context* c) {
        // The angle is taken before the phase steps: 0x300 >> 4 is 0x30, whereas the stepped 0x312
        // would give 0x31.
        angles.push_back(U32(c->r4));
        c->f0.fl = cosine;
    });
    call(game::level_colour_pulse, 1);
    const auto three = [&](vaddr at) { return std::vector<int>{read_u8(at), read_u8(at + 1), read_u8(at + 2)}; };
    EXPECT_EQ(angles, (std::vector<uint32_t>{0x10, 0x20, 0x30})) << "phase >> 4 of each channel";
    // From 130, 131 and 132 towards 140, 131 and 120 in steps of at most 4.
    EXPECT_EQ(three(colour_pulse_levels + 3), (std::vector<int>{134, 131, 128}));
    // The offsets use the levels just moved: 134 - 127 + 0 = 7, 131 - 127 + 2 = 6 and 128 - 127 +
    // 4 = 5.
    EXPECT_EQ(three(level_prim_colours + 3), (std::vector<int>{7, 6, 5}));
    EXPECT_EQ(read_u16(colour_pulse_phases + 6 + 4), 0x312u);
    EXPECT_EQ(read_u8(colour_pulse_targets + 3), 0);
    EXPECT_EQ(three(level_prim_colours), (std::vector<int>{0, 0, 0})) << "view 0's tint is left";
}

TEST_F(LevelColours, ColourCommands) {
    write_bytes(level_prim_colours + 3, {1, 2, 3});
    write_bytes(level_env_colours + 3, {4, 5, 6});
    // The two alphas are cut to a byte, so 0x1FF ends as 0xFF and does not spill into the blue
    // value beside it.
    const vaddr end = U32(call(game::gfx_level_colours, list1, 0x1FF, 0x80, 1));
    const auto cmds = test::decode_display_list(rdram, list1, end);
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].w0, 0xFA00F200u);
    EXPECT_EQ(cmds[0].w1, 0x010203FFu);
    EXPECT_EQ(cmds[1].w0, 0xFB000000u);
    EXPECT_EQ(cmds[1].w1, 0x04050680u);
}

// Fog presets, the environment record and the level's scene hooks.
class SceneHooks : public WorldPass {
protected:
    static constexpr vaddr header = 0x80230000;
    void SetUp() override {
        WorldPass::SetUp();
        write_u32(game::scene_state::level_info_header, header);
        // 0xFF reads as -1 in a signed byte and means that the level names no preset.
        write_u8(header + game::scene_state::info_preset, 0xFF);
        write_u16(header + 0, 9000);  // far
        write_u16(header + 2, 50);    // near
    }
    // A preset is 16 bytes: four colour bytes, four parameter halfwords from +4, then near at +0xC
    // and far at +0xE. Near and far are signed, because -1 asks for the level's own distance.
    void preset(uint32_t entry, std::initializer_list<uint8_t> colour, std::initializer_list<uint16_t> params,
                int16_t near, int16_t far) {
        const vaddr p = game::scene_state::fog_presets + 16 * entry;
        write_bytes(p, colour);
        uint32_t k = 0;
        for (uint16_t v : params) write_u16(p + 4 + 2 * k++, v);
        write_u16(p + 0xC, static_cast<uint16_t>(near));
        write_u16(p + 0xE, static_cast<uint16_t>(far));
    }
    // t runs from 0 (all a) to 4096 (all b). A destination of -1 writes the current environment; a
    // valid entry number writes that preset instead.
    void blend(uint32_t a, uint32_t b, uint32_t t, int32_t destination = -1) {
        call(game::fog_blend, a, b, 0, t, static_cast<uint32_t>(destination));
    }
    static constexpr vaddr env = game::scene_state::env_current;
};

// Code 0x7C reads entry 1 and 0x7F reads entry 2. At t = 0 and t = 4096 the result is one preset
// copied whole, with the level's distance put in where the preset has -1.
TEST_F(SceneHooks, FogBlendCopiesAtTheEndsAndTakesTheLevelsDistances) {
    preset(1, {10, 20, 30, 40}, {100, 200, 300, 400}, -1, 1000);
    preset(2, {50, 60, 70, 80}, {500, 600, 700, 800}, 20, -1);
    blend(0x7C, 0x7D, 0);
    EXPECT_EQ(read_u32(env), 0x0A141E28u);
    // The environment record is laid out differently from a preset. Its +4 takes the third
    // parameter and its +8 the first, and the blend factor sits at +0xC, which moves near and far
    // on by two bytes.
    EXPECT_EQ(read_u16(env + 4), 300) << "preset +8 first";
    EXPECT_EQ(read_u16(env + 8), 100);
    EXPECT_EQ(read_u16(env + 0xC), 0) << "the factor";
    EXPECT_EQ(read_u16(env + 0xE), 50) << "-1 near takes the level's";
    EXPECT_EQ(read_u16(env + 0x10), 1000);
    blend(0x7C, 0x7F, 4096);
    EXPECT_EQ(read_u32(env), 0x323C4650u);
    EXPECT_EQ(read_u16(env + 0xE), 20);
    EXPECT_EQ(read_u16(env + 0x10), 9000) << "-1 far takes the level's";
    // Half way into entry 3. The -1 distances are replaced before the blend, so near mixes 50 with
    // 20 and far mixes 1000 with 9000. An entry has no factor, and its +0xC holds near.
    blend(1, 2, 2048, 3);
    EXPECT_EQ(read_u8(game::scene_state::fog_presets + 48), 30);
    EXPECT_EQ(read_u16(game::scene_state::fog_presets + 48 + 0xE), 5000) << "(1000 + 9000) / 2";
    EXPECT_EQ(read_u16(game::scene_state::fog_presets + 48 + 0xC), 35) << "(50 + 20) / 2";
}

// Each field moves by (B - A) x t / 4096 truncated toward zero: a fall of a
// fraction keeps the nearer whole value, a rise is not rounded up.
TEST_F(SceneHooks, FogBlendTruncatesTheStepTowardZero) {
    // The first byte moves by -9 × 1000 / 4096, about -2.2, which is cut to -2 and gives 18.
    // Rounding the result down would give 17.
    preset(1, {20, 0, 200, 9}, {100, 0, 0, 0}, -1, 1000);
    preset(2, {11, 255, 100, 9}, {500, 0, 0, 0}, 20, 1003);
    blend(1, 2, 1000);
    EXPECT_EQ(read_u32(env), 0x123EB009u) << "20 - 2.2, 0 + 62.3, 200 - 24.4, 9";
    EXPECT_EQ(read_u16(env + 8), 197) << "100 + 97.7";
    EXPECT_EQ(read_u16(env + 0xE), 43) << "the level's 50 - 7.3";
    EXPECT_EQ(read_u16(env + 0x10), 1000) << "1000 + 0.7";
    EXPECT_EQ(read_u16(env + 0xC), 1000) << "the factor";
}

// Code 0x7E asks for the preset that the level names. When it names none, or a code lies outside
// the table, entry 0 is read; a destination outside the table is ignored.
TEST_F(SceneHooks, CodesOutsideTheTableReadTheLevelsOwnEntry) {
    preset(0, {1, 1, 1, 1}, {1, 1, 1, 1}, 7, 8);
    preset(1, {9, 9, 9, 9}, {9, 9, 9, 9}, 9, 9);
    blend(0x7E, 0x7E, 0);  // the level names no preset (-1)
    EXPECT_EQ(read_u32(env), 0x01010101u);
    blend(200, 1, 0);
    EXPECT_EQ(read_u32(env), 0x01010101u);
    const uint32_t before = read_u32(game::scene_state::fog_presets + 16 * 9);
    blend(1, 1, 0, 9);
    EXPECT_EQ(read_u32(game::scene_state::fog_presets + 16 * 9), before) << "no entry 9 to write";
    // Now the level names entry 1, so the same code reads the nines.
    write_u8(header + game::scene_state::info_preset, 1);
    blend(0x7E, 0x7E, 0);
    EXPECT_EQ(read_u32(env), 0x09090909u);
    // The level's preset is room_env_preset's answer, asked with the blend's
    // third word: a mod's answer there decides it.
    preset(2, {3, 4, 5, 6}, {2, 2, 2, 2}, 2, 2);
    uint32_t asked = 0;
    neighbours.fake(game::fn::room_env_preset, [&](uint8_t*, recomp_context* c) {
        asked = U32(c->r4);
        c->r2 = 2;
    });
    // Called directly because the helper passes 0 as the third word, and this check needs a value
    // it can recognise.
    call(game::fog_blend, 0x7E, 1, 0x5A, 0, static_cast<uint32_t>(-1));
    EXPECT_EQ(read_u32(env), 0x03040506u) << "entry 2, the answer, not the level's 1";
    EXPECT_EQ(asked, 0x5Au);
}

// Entry 0 is the level's own preset. The init routine fills it from the header, then sets the
// current environment from it or from the preset that the level names.
TEST_F(SceneHooks, PresetsInitFromTheLevel) {
    write_bytes(header + 0x42, {1, 2, 3, 4});
    write_u16(header + 0x3A, 11);
    write_u16(header + 0x3E, 33);
    call(game::fog_presets_init, 0);
    // The raised value is written back into the header itself, not just into the preset built from
    // it.
    EXPECT_EQ(read_u16(header + 0x40), 100) << "fog parameters 2 and 4 both 0";
    const vaddr own = game::scene_state::fog_presets;
    EXPECT_EQ((std::vector<uint16_t>{read_u16(own + 4), read_u16(own + 6), read_u16(own + 8), read_u16(own + 0xA),
                                     read_u16(own + 0xC), read_u16(own + 0xE)}),
              (std::vector<uint16_t>{11, 0, 33, 100, 50, 9000}))
        << "the four parameters, then the level's near and far";
    // The four bytes planted at +0x42 of the header are the fog colour.
    EXPECT_EQ(read_u32(env), 0x01020304u);
    EXPECT_EQ((std::vector<uint16_t>{read_u16(env + 4), read_u16(env + 8), read_u16(env + 0xE), read_u16(env + 0x10)}),
              (std::vector<uint16_t>{33, 11, 50, 9000}));
    EXPECT_EQ(read_u8(game::scene_state::level_names_preset), 0);

    // A level naming a preset takes that preset whole.
    preset(2, {50, 60, 70, 80}, {500, 600, 700, 800}, 20, 30);
    // Entry 2 has its own near and far, so the level's 50 and 9000 no longer appear in the
    // environment.
    write_u8(header + game::scene_state::info_preset, 2);
    call(game::fog_presets_init, 0);
    EXPECT_EQ(read_u8(game::scene_state::level_names_preset), 1);
    EXPECT_EQ(read_u32(env), 0x323C4650u);
    EXPECT_EQ(read_u16(env + 8), 500);
    EXPECT_EQ(read_u16(env + 0xE), 20);
}

// Only a level whose second and fourth fog parameters are both 0 gets 100
// for the fourth.
TEST_F(SceneHooks, PresetsInitRaisesTheFourthParameterOnlyWhenBothAreZero) {
    struct Row {
        uint16_t second, fourth, fourth_after;
    };
    for (const Row& r : {Row{0, 0, 100}, Row{0, 7, 7}, Row{5, 0, 0}, Row{5, 5, 5}}) {
        SCOPED_TRACE(testing::Message() << r.second << " " << r.fourth);
        // Both words are planted again for each row, because the routine may have changed the
        // fourth in the row before.
        write_u16(header + 0x3C, r.second);
        write_u16(header + 0x40, r.fourth);
        call(game::fog_presets_init, 0);
        EXPECT_EQ(read_u16(header + 0x40), r.fourth_after);
        // Offset 0x0A in entry 0 is the fourth parameter. It must agree with the header after the
        // change, so the raise happens before the copy.
        EXPECT_EQ(read_u16(game::scene_state::fog_presets + 0x0A), r.fourth_after);
    }
}

// The backdrop comes from the header's three bytes, or from preset 6 when the camera's pulse bit
// is set. A level with its own preset named leaves it alone.
TEST_F(SceneHooks, EnvironmentSetsTheBackdropColourUnlessTheLevelFixesIt) {
    write_bytes(header + 5, {7, 8, 9});
    preset(6, {40, 50, 60, 70}, {0, 0, 0, 0}, 1, 2);
    call(game::room_environment_update, 0);
    EXPECT_EQ(read_u8(game::scene_state::backdrop_colour), 7);
    write_u32(cameras + 0x5F0, 1);
    call(game::room_environment_update, 0);
    EXPECT_EQ(read_u8(game::scene_state::backdrop_colour + 1), 50) << "preset 6";
    write_u8(header + game::scene_state::info_preset, 5);
    // The colour is zeroed so that any write would show. The camera bit is still set, so the
    // level's preset takes precedence over it.
    write_u8(game::scene_state::backdrop_colour, 0);
    call(game::room_environment_update, 0);
    EXPECT_EQ(read_u8(game::scene_state::backdrop_colour), 0) << "a fixed preset changes nothing";
}

// With no level routine both hooks write a pipe sync and load the same matrix twice; a level
// routine writes its commands between the two loads.
TEST_F(SceneHooks, DrawHooksWriteSyncAndTwoMatrixLoads) {
    for (recomp_func_t* hook : {&game::scene_draw_hook, &game::room_draw_hook_b}) {
        const vaddr end = U32(call(hook, list1, 12, 0));
        const auto cmds = test::decode_display_list(rdram, list1, end);
        ASSERT_EQ(cmds.size(), 3u);
        EXPECT_EQ(cmds[0].w0, 0xE7000000u);
        EXPECT_EQ(cmds[1].w0, 0xDA380003u);
        EXPECT_EQ(cmds[1].w1, 0x80089470u);
        EXPECT_EQ(cmds[2].w1, 0x80089470u);
    }
    // A level routine draws between the matrices with the view. Each hook
    // takes its own header byte (+0x0C, +0x0D) and its own table (the second's
    // starts two words into the first's): routine k of the words planted from
    // the first table on answers.
    write_u8(header + 0x0C, 4);
    // The two bytes differ, so a hook that read the other's byte or table would run a routine
    // other than the expected one.
    write_u8(header + 0x0D, 3);
    std::vector<std::pair<uint32_t, uint32_t>> ran;  // (routine k, view)
    for (uint32_t k = 0; k < 9; k++) {
        const vaddr planted_routine = 0x15300000 + 0x100 * k;  // a level's draw routine the test plants, where no routine lies
        write_u32(game::scene_state::level_draw_routines + 4 * k, planted_routine);
        neighbours.fake(planted_routine, [&ran, k](uint8_t* mem, recomp_context* c) {
            ran.push_back({k, U32(c->r5)});
            draw_commands(mem, c, 3);
        });
    }
    struct Case {
        recomp_func_t* hook;
        uint32_t routine;
    };
    // The second hook's byte 3 counts from its own table, two words further on, so it runs planted
    // routine 5.
    for (const Case& c : {Case{&game::scene_draw_hook, 4}, Case{&game::room_draw_hook_b, 2 + 3}}) {
        SCOPED_TRACE(c.routine);
        ran.clear();
        const vaddr end = U32(call(c.hook, list1, 12, 3));
        EXPECT_EQ(test::decode_display_list(rdram, list1, end).size(), 6u);
        EXPECT_EQ(ran, (std::vector<std::pair<uint32_t, uint32_t>>{{c.routine, 3}}));
    }
}

// Checks the fixed order of the per-frame calls. A routine byte of 0 leaves out the level's
// routine, and the arena flag leaves out the animated surfaces and the effect table.
TEST_F(SceneHooks, FrameHooksRunTheLevelsRoutineAndTheSurfacesOutsideTheArenas) {
    namespace ss = game::scene_state;
    constexpr vaddr planted_routine = 0x15300000;  // a level's frame routine the test plants, where no routine lies
    write_u32(ss::level_frame_routines + 4 * 3, planted_routine);
    write_u32(ss::tile_offset_args, 0x80261000);
    write_u32(ss::tile_offset_args + 4, 0x80262000);
    std::vector<uint32_t> handed;
    neighbours.fake(planted_routine, [&](uint8_t*, recomp_context* c) {
        log.push_back("level routine");
        handed.push_back(U32(c->r4));
    });
    write_u32(game::frame_ticks, 3);
    struct Case {
        uint8_t routine, arena;
        uint16_t phase, phase_after;
        std::vector<std::string> calls;
    };
    // Three ticks add 3 × 64 = 0xC0: 0xFFE0 becomes 0x100A0 and is kept as 0x00A0, while 0x1234
    // becomes 0x12F4. The phase moves in arenas too.
    const Case cases[] = {
        {3, 0, 0xFFE0, 0x00A0,
         {"scene_frame_stub", "tex_scroll_update", "texture_wobble_update", "level routine", "anim_surface_frame_driver",
          "effect_table_update"}},
        {0, 1, 0x1234, 0x12F4, {"scene_frame_stub", "tex_scroll_update", "texture_wobble_update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.arena});
        log.clear();
        neighbours.clear_calls();
        handed.clear();
        write_u8(header + ss::info_frame_routine, c.routine);
        write_u8(ss::mp_room_flag, c.arena);
        write_u16(ss::glyph_phase, c.phase);
        call(game::scene_frame_hooks, 12u, 0x55u);
        EXPECT_EQ(log, c.calls);
        EXPECT_EQ(handed, c.routine != 0 ? std::vector<uint32_t>{0x55} : std::vector<uint32_t>{}) << "the hook's second word";
        const auto scroll = calls_to("tex_scroll_update").at(0);
        EXPECT_EQ((std::vector<uint32_t>{scroll.address("list_a"), scroll.address("list_b")}),
                  (std::vector<uint32_t>{0x80261000, 0x80262000}));
        EXPECT_EQ(read_u16(ss::glyph_phase), c.phase_after) << "64 a tick, wrapping at 16 bits";
    }
}

// At two ticks a call, 2 and 4 do not pass the limit of 4 but 6 does, so the frame changes on each
// third call. The count then starts from nothing; keeping the 2 left over would bring the next
// change a call early. Frame 2 is followed by 0.
TEST_F(SceneHooks, SharedAnimationCounter) {
    write_u32(game::frame_ticks, 2);
    std::vector<int> frames;
    for (int i = 0; i < 9; ++i) {
        call(game::shared_anim_counter_step, 4, 3);
        frames.push_back(read_u8(game::scene_state::shared_anim_frame));
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 0}));
}

// A level above 200 is first cut to 200, then falls by 30 a tick, 60 a call: 140, 80, 20. The next
// step would reach -40, so the level stays at 20 and the halfword at +0x38 is cleared.
TEST_F(SceneHooks, ScrollFadeStopsOnceTheLevelWouldGoNegative) {
    const vaddr r = 0x80260000;
    write_u32(r + 0x14, static_cast<uint32_t>(-10));  // (8 x -10) / 7 = -11 toward zero
    write_u32(r + 0x18, 30);
    write_u8(r + 0x3F, 250);
    write_u16(r + 0x38, 1);
    write_u32(game::frame_ticks, 2);
    std::vector<int> levels;
    for (int i = 0; i < 5; ++i) {
        call(game::scroll_fade_step, r);
        levels.push_back(read_u8(r + 0x3F));
    }
    EXPECT_EQ(levels, (std::vector<int>{140, 80, 20, 20, 20})) << "starts from 200";
    EXPECT_EQ(read_u16(r + 0x38), 0);
    // The scroll moves by -10 and -11 on each of the three calls that lower the level, giving -30
    // and -33, and stops with it.
    EXPECT_EQ(static_cast<int16_t>(read_u16(r + 0x34)), -30);
    EXPECT_EQ(static_cast<int16_t>(read_u16(r + 0x36)), -33) << "floor would give -36, 8 x (-10 / 7) -24";
}

// The eye's height is cut to a whole number and must be greater than the limit: 100.9 becomes 100
// and is not above 100, while 101 is.
TEST_F(SceneHooks, HeightLimitComparesTheTruncatedEye) {
    write_u8(header + 0x14, 1);
    write_u16(header + 0x16, 100);
    for (auto [eye, above] : {std::pair{100.9f, 0u}, {101.0f, 1u}, {100.0f, 0u}}) {
        write_f32(cameras + 0x2FC, eye);
        EXPECT_EQ(U32(call(game::camera_above_level_limit, 0)), above) << eye;
    }
}

} // namespace world_pass_test

namespace world_pass_test {

// The tint needs two commands but starts 8 bytes before the end, so the first is written and the
// second is dropped and counted.
TEST_F(LevelColours, CommandsStopAtTheListsPhysicalEnd) {
    // The lists are adjacent: a command past the end of parity 1's buffer
    // would land in memory that is not this list's.
    const vaddr end = list1 + 8 * list_commands;
    write_u32(end, 0xA5A5A5A5);
    // The count of dropped commands runs on from earlier calls, so the check is on its increase.
    const uint64_t dropped = game::frame_list_dropped_commands();
    // The returned address is the end itself and not 8 bytes past it, so a caller that goes on
    // from there stays at the limit.
    EXPECT_EQ(U32(call(game::gfx_level_colours, end - 8, 0xFF, 0xFF, 0)), end);
    EXPECT_EQ(read_u32(end - 8), 0xFA00F200u);
    EXPECT_EQ(read_u32(end), 0xA5A5A5A5u);
    EXPECT_EQ(game::frame_list_dropped_commands(), dropped + 1);
}

} // namespace world_pass_test
