#pragma once
// A console for the world walk: one view looking down -z from the origin
// (identity view matrix, both cone factors 1, far at -10000), the triangle
// visibility bytes, a writer of region trees laid out by hand and display
// lists compared through the decoder's texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/collision/world.h"
#include "game/framework/collision_build.h"
#include "game/gfx/display_list.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/world_walk.h"
#include "support/collision_world.h"
#include "support/display_list_decoder.h"
#include "support/game_fixture.h"

namespace world_test {

using game::DlCommand;
using game::vaddr;
namespace tn = game::collision_tree_node;

inline constexpr vaddr matrix_at = 0x80300000;
inline constexpr vaddr tree_at = 0x80310000;
inline constexpr vaddr visibility_at = 0x80320000;
inline constexpr vaddr source_at = 0x80330000;
inline constexpr vaddr output_at = 0x80340000;

// A node of a region tree: its box and either children or a leaf list
// (triangle indices, or the list's bytes as they stand).
struct Box {
    int16_t cx = 0, cz = 0;
    uint16_t half = 1000;
    int16_t y0 = -100, y1 = 100;
    std::vector<Box> children;
    std::vector<uint32_t> triangles;
    std::vector<uint8_t> list_bytes;
};

inline Box leaf(int16_t cx, int16_t cz, uint16_t half, std::vector<uint32_t> triangles = {}, int16_t y0 = -100,
                int16_t y1 = 100) {
    Box b;
    b.cx = cx, b.cz = cz, b.half = half, b.y0 = y0, b.y1 = y1, b.triangles = std::move(triangles);
    return b;
}
inline Box inner(int16_t cx, int16_t cz, uint16_t half, std::vector<Box> children, int16_t y0 = -100, int16_t y1 = 100) {
    Box b = leaf(cx, cz, half, {}, y0, y1);
    b.children = std::move(children);
    return b;
}

inline std::vector<std::string> texts(const std::vector<DlCommand>& commands) {
    std::vector<std::string> out;
    for (const DlCommand& c : commands) out.push_back(test::describe_command(c.w0, c.w1));
    return out;
}

class WorldFixture : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        for (uint32_t i = 0; i < 16; i++) write_f32(matrix_at + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        write_f32(game::view_cone_x, 1.0f);
        write_f32(game::view_cone_y, 1.0f);
        write_f32(game::view_far_z, -10000.0f);
        visibility_bytes(64);
    }

    void visibility_bytes(uint32_t n) {
        write_u32(game::triangle_visibility_start, visibility_at);
        write_u32(game::triangle_visibility_end, visibility_at + n);
    }

    // Lays the tree out from tree_at in pre-order and makes it the active
    // set's; returns the nodes' addresses in pre-order.
    std::vector<vaddr> tree(const Box& root) {
        std::vector<vaddr> nodes;
        vaddr at = tree_at;
        auto write = [&](auto& self, const Box& b) -> vaddr {
            const vaddr n = at;
            nodes.push_back(n);
            write_u16(n + tn::y_min_vis, static_cast<uint16_t>(b.y0));
            write_u16(n + tn::y_max, static_cast<uint16_t>(b.y1));
            write_u16(n + tn::next, 0);
            write_u16(n + tn::half, b.half);
            write_u16(n + tn::cx, static_cast<uint16_t>(b.cx));
            write_u16(n + tn::cz, static_cast<uint16_t>(b.cz));
            at = n + tn::size;
            if (b.children.empty()) {
                write_u16(n + tn::child, 0);
                const std::vector<uint8_t> list = b.list_bytes.empty() ? test::leaf_list_bytes(b.triangles) : b.list_bytes;
                for (const uint8_t byte : list) write_u8(at++, byte);
            } else {
                write_u16(n + tn::child, static_cast<uint16_t>(((at + 3) & ~3u) - n));
            }
            at = (at + 3) & ~3u;
            vaddr previous = 0;
            for (const Box& c : b.children) {
                const vaddr child = self(self, c);
                if (previous != 0) write_u16(previous + tn::next, static_cast<uint16_t>(child - previous));
                previous = child;
            }
            return n;
        };
        write(write, root);
        // Each subtree's last node leads on to what follows its parent.
        auto link = [&](auto& self, const Box& b, vaddr n, vaddr next) -> void {
            if (game::read_u16(rdram, n + tn::next) == 0 && next != 0) write_u16(n + tn::next, static_cast<uint16_t>(next - n));
            vaddr child = b.children.empty() ? 0 : n + game::read_s16(rdram, n + tn::child);
            for (size_t i = 0; i < b.children.size(); i++) {
                const int16_t skip = game::read_s16(rdram, child + tn::next);
                const vaddr after = i + 1 < b.children.size() ? child + skip : next;
                self(self, b.children[i], child, after);
                child = after;
            }
        };
        link(link, root, tree_at, 0);
        write_u32(game::col_tree_root, tree_at);
        return nodes;
    }

    vaddr put_list(vaddr at, const std::vector<DlCommand>& commands) {
        game::DisplayListWriter w(rdram, at);
        for (const DlCommand& c : commands) w.put(c);
        w.put(game::dl::end_display_list());
        return at;
    }

    // Walks for the view with this mask and compacts `source`; returns the
    // commands written.
    std::vector<DlCommand> walk(uint32_t mask, const std::vector<DlCommand>& source = {}) {
        put_list(source_at, source);
        const vaddr end = U32(call(game::world_dl_build_visible, source_at, output_at, matrix_at, 0u, 0u, mask));
        std::vector<DlCommand> out;
        for (vaddr a = output_at; a < end; a += 8) out.push_back({read_u32(a), read_u32(a + 4)});
        return out;
    }

    std::vector<uint32_t> visible() {
        std::vector<uint32_t> out;
        for (vaddr a = visibility_at; a < read_u32(game::triangle_visibility_end); a++) {
            if (read_u8(a) != 0) out.push_back(a - visibility_at);
        }
        return out;
    }

    bool seen(vaddr node, uint32_t mask) { return (read_u16(node + tn::y_max) & mask) != 0; }
};

} // namespace world_test
