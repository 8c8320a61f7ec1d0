#pragma once
// A console for the shadow routines: every routine entered, the game's maths
// and the real heap, one caster in slot 0 at the origin (joint extents 10,
// 60, 20 when the joint count is faked to 1: no two alike), a camera, view records, the
// frame lists and the shadow game data (synthetic values).
#include "game/camera/camera_record.h"
#include "game/emitters/shadows.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/modes/frame_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "game/chardraw/pose.h"

namespace test {

// The shadow state block at the addresses its owner gives, written out here
// rather than taken from the header: a test reading the header's names would
// pass with two of them exchanged.
namespace shadow_block {
inline constexpr game::vaddr vertex_budget = 0x8008D3E0;
inline constexpr game::vaddr default_light_dir = 0x800DE010;
inline constexpr game::vaddr budget_max = 0x800DE01C;
inline constexpr game::vaddr budget_relax = 0x800DE020;
inline constexpr game::vaddr budget_min = 0x800DE024;
inline constexpr game::vaddr depth = 0x800DE028;
inline constexpr game::vaddr intensity = 0x800DE02C;
inline constexpr game::vaddr depth_bias = 0x800DE030;
inline constexpr game::vaddr default_light_only = 0x800DE034;
inline constexpr game::vaddr per_char_max = 0x800DE038;
inline constexpr game::vaddr light_distance_scale = 0x800DE03C;
inline constexpr game::vaddr light_raise = 0x800DE040;
inline constexpr game::vaddr in_view_only = 0x800DE041;
inline constexpr game::vaddr texture = 0x800DF088;
inline constexpr game::vaddr viewport_copies = 0x800DF090;
inline constexpr game::vaddr persp_norms = 0x800DF0D0;
inline constexpr game::vaddr char_mask = 0x800DF0E0;
inline constexpr game::vaddr shallow_mask = 0x800DF0E1;
inline constexpr game::vaddr dynamic_count = 0x800DF0E4;
inline constexpr game::vaddr receiver_bounds = 0x800DF0E8;
inline constexpr game::vaddr look_at = 0x800DF0F8;
inline constexpr game::vaddr projections = 0x800DF2F8;
inline constexpr game::vaddr light_distance = 0x800DF6F8;
inline constexpr game::vaddr far_z = 0x800D3688;
inline constexpr game::vaddr near_z = 0x800D368C;
inline constexpr game::vaddr mark_end = 0x800D3694;
} // namespace shadow_block

// The shadow game data, synthetic: ranges, factors, the corner signs (bit k
// of corner c: + on axis k) and silhouette parts for one type.
inline void plant_shadow_data(uint8_t* rdram, uint8_t type) {
    namespace sd = game::shadow_data;
    const std::pair<game::vaddr, float> data[] = {
        {sd::light_search_range, 5000.0f}, {sd::light_smoothing, 0.5f},      {sd::raise_slope, 0.1f},
        {sd::casting_range, 3000.0f},      {sd::nearest_depth_start, -1.0e9f}, {sd::zero_depth, -1.0f},
        {sd::min_spread, 0.001f},          {sd::angle_factor, 57.29578f},  {sd::largest_entry, 1.0e9f},
        {sd::deep_fade, 0.01f},            {sd::extent_scale, 1.0f},       {sd::depth_shrink, 0.75f},
        {sd::depth_relax, 0.5f},
    };
    for (const auto& [at, v] : data) game::write_f32(rdram, at, v);
    for (uint32_t c = 0; c < 8; c++)
        for (uint32_t k = 0; k < 3; k++)
            game::write_u8(rdram, sd::corner_signs + 3 * c + k, static_cast<uint8_t>((c >> k) & 1 ? 1 : -1));
    game::write_u32(rdram, sd::silhouette_parts + 4 * type, 0x80630000);
}

class ShadowFixture : public GameFixture {
protected:
    static constexpr game::vaddr caster = 0x800CC2D0;  // slot 0
    static constexpr game::vaddr joints = 0x80600000;
    static constexpr game::vaddr cameras = 0x80610000;
    static constexpr game::vaddr view_records = 0x80618000;
    static constexpr game::vaddr lights = 0x80620000;
    static constexpr game::vaddr type_infos = 0x80628000;
    static constexpr game::vaddr list0 = 0x80680000, list1 = 0x80690000;
    static constexpr uint32_t list_commands = 8192;
    static constexpr game::vaddr light_head = 0x800DCD78;
    static constexpr uint8_t caster_type = 3;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        start_game_heap(rdram, &ctx, neighbours, 0x60000);
        neighbours.fake(game::fn::func_1502DB20, 1);
        plant_shadow_data(rdram, caster_type);
        call(game::shadow_room_setup, 0u);
        write_f32(game::shadow::depth, 400.0f);
        write_u32(game::shadow::vertex_budget, 600);
        // The caster.
        write_u32(caster + 0x00, 1);
        write_u8(caster + 0x04, caster_type);
        write_u8(caster + 0x66, 0x10);
        write_u8(caster + 0x127, 0xFF);
        write_u8(caster + 0x1C8, 0);
        write_u32(caster + 0x1D4, joints);
        write_f32(joints + 0x30, 10.0f);
        write_f32(joints + 0x34, 60.0f);
        write_f32(joints + 0x38, 20.0f);
        // The camera of view 0, near the caster.
        write_u32(game::camera_records, cameras);
        eye(300.0f, 100.0f, 0.0f);
        // View records and the frame lists.
        write_u32(game::viewports, view_records);
        write_u32(game::frame_data::frame_display_lists, list0);
        write_u32(game::frame_data::frame_display_lists + 4, list1);
        write_u32(game::frame_data::dl_command_limit, list_commands - 400);
        for (uint32_t i = 0; i < 16; i += 2) write_u16(view_records + 0x40 + i, static_cast<uint16_t>(0x100 + i));
        write_u16(view_records + 0x40 + 0xC, 1000);
    }

    void eye(float x, float y, float z) {
        write_f32(cameras + 0x2F8, x);
        write_f32(cameras + 0x2FC, y);
        write_f32(cameras + 0x300, z);
    }

    // Light records in list order.
    void set_lights(std::initializer_list<std::array<int16_t, 3>> positions) {
        game::vaddr at = lights;
        write_u32(light_head, positions.size() ? at : 0);
        uint32_t i = 0;
        for (const auto& p : positions) {
            const game::vaddr next = ++i < positions.size() ? at + 0x20 : 0;
            write_u32(at, next);
            write_u8(at + 4, 0);
            write_u8(at + 9, 0);
            for (uint32_t k = 0; k < 3; k++) write_u16(at + 0x0E + 2 * k, static_cast<uint16_t>(p[k]));
            at += 0x20;
        }
    }

    // shadow_light_setup(slot, shadow slot, 10, 60, 20, key) -> f0.
    float light_setup(uint32_t shadow_slot, float key) {
        using game::float_bits;
        call(game::shadow_light_setup, 0u, shadow_slot, float_bits(10.0f), float_bits(60.0f), float_bits(20.0f),
             float_bits(key));
        return ctx.f0.fl;
    }

    std::array<float, 3> slot_light(uint32_t s) {
        const game::vaddr at = game::shadow::light_positions + 12 * s;
        return {read_f32(at), read_f32(at + 4), read_f32(at + 8)};
    }
};

} // namespace test
