#pragma once
// Attachments over the draw fixture: small models planted in the model
// cache as if already downloaded, owners with identity joint matrices, a
// recording fake for the model release, and a way to leave the heap with
// room for exactly the first k of a sequence of requests.
#include <vector>

#include "draw_fixture.h"
#include "game/characters/character_frame.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/model_assets.h"
#include "game/emitters/effect_assets.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "support/game_maths.h"

namespace test {

class AttachmentFixture : public DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        plant_game_maths(rdram);
        released.clear();
        neighbours.fake(game::fn::effect_asset_release,
                        [this](uint8_t*, recomp_context* c) { released.push_back(U32(c->r4)); });
        write_u32(game::attachment_data::char_attachment_list, 0);
        write_u32(game::character_frame::frame_ticks, 1);
    }

    // A model held in the cache by one user: `lists` display lists of one
    // end command each after `vertex_bytes` of vertex data; `extra` is its
    // third section (non-zero allows private vertex copies).
    game::vaddr plant_model(uint8_t n, uint32_t lists = 2, uint32_t vertex_bytes = 64, game::vaddr extra = 0x80001000) {
        using namespace game::model_cache;
        const game::vaddr asset = data(0x18 + vertex_bytes + 4 * lists + 8 * lists);
        const game::vaddr table = asset + 0x18 + vertex_bytes;
        for (uint32_t i = 0; i < vertex_bytes; i++) write_u8(asset + 0x18 + i, static_cast<uint8_t>(i));
        for (uint32_t i = 0; i < lists; i++) {
            const game::vaddr list = table + 4 * lists + 8 * i;
            write_u32(list, 0xDF000000);
            write_u32(table + 4 * i, list);
        }
        write_u32(asset, table);
        write_u32(asset + 4, 4 * lists);
        write_u32(asset + 0x10, extra);
        write_u8(model_asset_refcounts + n, 1);
        write_u32(model_asset_pointers + 4 * n, asset);
        return asset;
    }

    // A character with an id and a joint-matrix block of identities.
    game::vaddr owner(uint32_t slot, uint8_t id, uint32_t joints = 8, uint8_t type = 10) {
        namespace cr = game::character_record;
        const game::vaddr c = drawable(slot, type);
        write_u8(c + cr::id, id);
        const game::vaddr m = data(64 * joints);
        for (uint32_t j = 0; j < joints; j++) write_matrix(m + 64 * j, identity());
        write_u32(c + cr::joints, m);
        return c;
    }

    static game::FloatMatrix identity() {
        game::FloatMatrix m{};
        for (int i = 0; i < 4; i++) m.at(i, i) = 1.0f;
        return m;
    }
    void write_matrix(game::vaddr at, const game::FloatMatrix& m) { game::write_float_matrix(rdram, at, m); }
    game::FloatMatrix read_matrix(game::vaddr at) { return game::read_float_matrix(rdram, at); }
    // A fixed-point matrix (integer halves, then fraction halves) as floats.
    game::FloatMatrix read_fixed(game::vaddr at) {
        game::FloatMatrix m;
        for (uint32_t i = 0; i < 16; i++) {
            const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(read_u16(at + 2 * i)) << 16 | read_u16(at + 32 + 2 * i));
            m.m[i] = static_cast<float>(v) / 65536.0f;
        }
        return m;
    }

    struct Create {
        uint8_t model = 20, joint = 0, flags = 0, byte4 = 0, matrix_mode = 0;
        uint16_t lifetime = 0;
        uint8_t set = 5, handler = 0;
        uint16_t filter[3] = {0, 0, 0};
        int8_t instance_set = -1;
        uint16_t parent_set = 0, parent_joint = 0;
    };
    game::vaddr create(game::vaddr c, const Create& a) {
        const game::vaddr filter = data(8);
        for (uint32_t i = 0; i < 3; i++) write_u16(filter + 2 * i, a.filter[i]);
        return U32(call(game::char_attachment_create, c, a.model, a.joint, a.flags, a.byte4, a.matrix_mode, a.lifetime,
                        a.set, a.handler, filter, static_cast<uint32_t>(static_cast<int32_t>(a.instance_set)),
                        a.parent_set, a.parent_joint));
    }

    std::vector<game::vaddr> listed() {
        std::vector<game::vaddr> out;
        for (game::vaddr r = read_u32(game::attachment_data::char_attachment_list); r != 0;
             r = read_u32(r + game::char_attachment::next)) {
            out.push_back(r);
        }
        return out;
    }

    // The heap keeps room for the first `served` of these requests only,
    // each in its own block (all at the level lifetime, as the game asks).
    struct Need {
        uint32_t size;
        game::heap::Align align;
    };
    void starve(const std::vector<Need>& needs, size_t served) {
        using namespace game::heap;
        const auto take = [&](uint32_t size, Align align) {
            return game::heap::alloc(rdram, &ctx, {size, Owner::level, align, Direction::lowest, Policy::may_fail});
        };
        std::vector<game::vaddr> holes;
        for (size_t i = 0; i < served; i++) {
            holes.push_back(take(needs[i].size, needs[i].align));
            take(16, Align::mode0);  // keeps the holes apart
        }
        while (take(0x10000, Align::mode0) != 0) {
        }
        while (take(16, Align::mode0) != 0) {
        }
        for (game::vaddr h : holes) game::heap::free(rdram, &ctx, h);
    }

    std::vector<uint32_t> released;  // models given back
};

} // namespace test
