#pragma once
// A console for the sprite, panel and rectangle writers: a 320 × 240 view
// with sprite factors of 1, the game's maths and load tables planted, a few
// loaded images, and helpers to read back the words written.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/hud/projection.h"
#include "game/hud/sprites.h"
#include "support/display_list_decoder.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/sprites.h"

namespace test {

struct Words {
    uint32_t w0, w1;
    friend bool operator==(const Words&, const Words&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Words& w) {
    return out << describe_command(w.w0, w.w1);
}

class SpriteWords : public GameFixture {
protected:
    static constexpr game::vaddr list = 0x80300000;
    static constexpr game::vaddr records = 0x80310000;
    static constexpr game::vaddr header = 0x80320000;
    static constexpr game::vaddr params = 0x80320100;
    static constexpr game::vaddr image = 0x80400000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        plant_texture_size_tables(rdram);
        write_u32(game::viewports, records);
        write_u32(game::current_viewport, 0);
        const std::pair<uint32_t, float> fields[] = {
            {game::viewport_record::scale_x, 1.0f}, {game::viewport_record::scale_y, 1.0f}, {game::viewport_record::proj_factor_x, 1.0f}, {game::viewport_record::proj_factor_y, 1.0f},
            {game::viewport_record::left, 0.0f}, {game::viewport_record::right, 320.0f}, {game::viewport_record::top, 0.0f}, {game::viewport_record::bottom, 240.0f},
        };
        for (const auto& [offset, value] : fields) write_f32(records + offset, value);
        write_f32(game::draw2d_scale_x, 1.0f);
        write_f32(game::draw2d_scale_y, 1.0f);
        write_u8(game::frame_state::frame_half_ticks, 1);
        for (uint32_t id = 0; id < 8; id++) plant_loaded_asset(rdram, 100 + id, image + 0x1000 * id, 0x200);
    }

    // The commands from list up to end, an end inside the list's own area
    // (a list carried on elsewhere and back would still decode).
    std::vector<Words> words(game::vaddr end) {
        EXPECT_TRUE(end >= list && end < records) << std::hex << "the list ends at " << end;
        std::vector<Words> out;
        for (const DlRecord& r : decode_display_list(rdram, list, end)) out.push_back({r.w0, r.w1});
        return out;
    }
    std::vector<Words> only(const std::vector<Words>& all, uint8_t opcode) {
        std::vector<Words> out;
        for (const Words& w : all) {
            if (w.w0 >> 24 == opcode) out.push_back(w);
        }
        return out;
    }

    // A sprite load through sprite_draw (tile origin 256, 256).
    game::vaddr load(const SpriteHeader& h, uint32_t frame = 0, uint32_t tile = 0, uint32_t wrap = 2) {
        h.write(rdram, header);
        return U32(call(game::sprite_draw, list, header, frame, params, 0, tile, 0, wrap, 3));
    }
    // A sprite of the given size and scale loaded and placed at (x, y).
    game::vaddr draw_scaled(uint16_t w, uint16_t h, int16_t scale, float x, float y) {
        const game::vaddr at = load({.image = 100, .width = w, .height = h});
        write_u16(params + game::sprite_params::scale_x, static_cast<uint16_t>(scale));
        write_u16(params + game::sprite_params::scale_y, static_cast<uint16_t>(scale));
        write_u8(params + game::sprite_params::alpha, 0x80);
        return U32(call(game::sprite_draw_scaled, at, params, game::float_bits(x), game::float_bits(y)));
    }

    // View 0 with w = -z and depth = z / 2 + 25, near plane 10, this
    // frame's depth terms (scale 0x180, offset 0x1C0; the other frame's
    // differ); a 16 × 16 sprite at scale 1 loaded.
    void world_view() {
        write_f32(game::near_plane, 10.0f);
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, -1, 0, 0, 25, 0};
        for (uint32_t i = 0; i < 16; i++) write_f32(game::sprite_view_matrices + 4 * i, m[i]);
        write_f32(records + game::viewport_record::half_width, 155.0f);
        write_f32(records + game::viewport_record::half_height, 115.0f);
        write_f32(records + game::viewport_record::centre_x, 160.0f);
        write_f32(records + game::viewport_record::centre_y, 120.0f);
        write_f32(records + game::viewport_record::proj_factor_x, 0.05f);
        write_f32(records + game::viewport_record::proj_factor_y, 0.0625f);
        write_u8(game::frame_parity, 1);
        write_u16(records + game::viewport_record::rsp_viewports + 16 + 4, 0x180);   // depth scale
        write_u16(records + game::viewport_record::rsp_viewports + 16 + 12, 0x1C0);  // depth offset
        write_u16(records + game::viewport_record::rsp_viewports + 4, 0x7FF);        // the other frame's
        write_u16(records + game::viewport_record::rsp_viewports + 12, 0x3FF);
        write_f32(game::sprite_world_depth_half, 16383.5f);
        load({.image = 100, .width = 16, .height = 16});
        write_u16(params + game::sprite_params::scale_x, 4096);
        write_u16(params + game::sprite_params::scale_y, 4096);
    }
    game::vaddr draw_at(int16_t x, int16_t y, int16_t z) {
        write_u16(params + 0, static_cast<uint16_t>(x));
        write_u16(params + 2, static_cast<uint16_t>(y));
        write_u16(params + 4, static_cast<uint16_t>(z));
        return U32(call(game::sprite_draw_at_world, list, params));
    }

    // Tile assets 300 on, each at its own address.
    void plant_tiles() {
        for (uint32_t id = 0; id < 40; id++) plant_loaded_asset(rdram, 300 + id, tile_image(300 + id), 0x800);
    }
    static game::vaddr tile_image(uint32_t id) { return 0x80500000 + 0x1000 * (id - 300); }
    // One tile drawn: the image it loaded, the local header's size (from the
    // tile size), and its rectangle's three commands.
    struct Tile {
        uint32_t image, width, height;
        std::vector<Words> rect;
        std::vector<Words> load;  // the image, tile, load and size commands before the rectangle
    };
    std::vector<Tile> draw_sheet(const SpriteHeader& sheet, float sx, float sy, float x, float y, int32_t w,
                                 int32_t h, uint32_t flags, int32_t frame = 0, int32_t s_offset = 0, int32_t extra = 0) {
        sheet.write(rdram, header);
        const game::vaddr end = U32(call(game::sprite_draw_transformed, list, header, game::float_bits(sx), game::float_bits(sy),
                                         game::float_bits(x), game::float_bits(y), w, h, flags, s_offset, extra, frame));
        const std::vector<Words> all = words(end);
        std::vector<Tile> tiles;
        for (size_t i = 0; i + 9 <= all.size(); i += 9) {
            const Words& size = all[i + 5];
            tiles.push_back({all[i + 1].w1, ((size.w1 >> 12 & 0xFFF) - (size.w0 >> 12 & 0xFFF)) / 4 + 1,
                             ((size.w1 & 0xFFF) - (size.w0 & 0xFFF)) / 4 + 1,
                             std::vector<Words>(all.begin() + i + 6, all.begin() + i + 9),
                             std::vector<Words>(all.begin() + i, all.begin() + i + 6)});
        }
        EXPECT_EQ(all.size() % 9, 0u);
        return tiles;
    }
};

} // namespace test
