#pragma once
// A decal planted where the sprite fixture puts its object, with a faked
// height-gradient query, the real triangle maths, and readers for the
// stored quad and the 40-byte template at `source`.
#include <array>
#include <initializer_list>
#include <vector>

#include "game/effects/decals.h"
#include "game/gfx/shadows.h"
#include "sprite_fixture.h"

namespace test {

class DecalFixture : public SpriteFixture {
protected:
    static constexpr game::vaddr decal = sprite;
    static constexpr game::vaddr packed = 0x80620100;       // 18 bytes
    static constexpr game::vaddr pointer_tri = 0x80620200;  // only the fake reads it
    static constexpr uint8_t angle_zero = 0;                // s 1, c 0
    static constexpr uint8_t angle_three_q = 192;           // s 0, c -1

    using Corner = std::array<int16_t, 3>;
    using Quad = std::vector<Corner>;

    void SetUp() override {
        SpriteFixture::SetUp();
        neighbours.fake(game::fn::tri_plane_gradients, [this](uint8_t* r, recomp_context* c) {
            c->r2 = plane ? 1 : 0;
            if (!plane) return;
            const auto call = neighbours.calls_to(game::fn::tri_plane_gradients).back();
            game::write_f32(r, call.address("gx"), slope_x);
            game::write_f32(r, call.address("gz"), slope_z);
        });
    }

    // The template's field, by its object offset.
    template <typename T, typename V>
    void set_template(game::RecordField<T> field, V value) {
        game::store(rdram, source - game::decal::template_at, field, value);
    }
    void triangle(std::initializer_list<int16_t> coords) {
        uint32_t i = 0;
        for (int16_t v : coords) write_u16(packed + 2 * i++, static_cast<uint16_t>(v));
    }
    void fill(game::vaddr at, uint32_t bytes, uint32_t word) {
        for (uint32_t i = 0; i < bytes; i += 4) write_u32(at + i, word);
    }
    Quad quad() {
        namespace qv = game::quad_vertex;
        Quad q;
        for (uint32_t i = 0; i < 4; i++) {
            const game::vaddr v = decal + game::decal::quad + qv::size * i;
            q.push_back({game::load(rdram, v, qv::x), game::load(rdram, v, qv::y), game::load(rdram, v, qv::z)});
        }
        return q;
    }

    bool plane = true;
    float slope_x = 0, slope_z = 0;
};

} // namespace test
