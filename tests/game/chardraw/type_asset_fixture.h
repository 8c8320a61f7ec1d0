#pragma once
// Character type assets on the real heap over a synthetic cartridge: hand-
// made model, info and animation assets at their asset paths, small
// numbered textures, and recording fakes for the routines of other
// subsystems the loaders reach (the triangle-table builder, the model
// release, the pose).
#include <optional>
#include <vector>

#include "character_fixture.h"
#include "game/chardraw/external_routines.h"
#include "game/chardraw/type_assets.h"
#include "game/gfx/asset_loader.h"
#include "support/level_builder.h"

namespace test {

// A type's model asset: seven (offset, size) pairs, the vertices, the
// sections and then the display lists they name (offsets from the block).
struct ModelSpec {
    uint32_t vertices = 4;
    bool vertex_groups = true;
    std::vector<std::vector<Command>> lists = {{{0xDF000000, 0}}};
    std::vector<std::vector<Command>> alt_lists;
    uint32_t joints = 3;
    std::vector<uint32_t> textures;  // texture numbers, one record each
    Bytes joint_bytes;               // section 6; empty: absent
    uint32_t vertex_group_start = 0;
};

inline Bytes model_asset_bytes(const ModelSpec& m) {
    constexpr uint32_t header = 0x38;
    Bytes sections[7];
    Record groups(4);
    groups.u32(0, m.vertex_group_start);
    if (m.vertex_groups) sections[0] = groups;
    sections[2] = Bytes(16 * m.joints, 0x5A);
    Record textures(12 * m.textures.size());
    for (size_t i = 0; i < m.textures.size(); i++) textures.u32(12 * i, m.textures[i]).u32(12 * i + 4, m.textures[i]);
    sections[3] = textures;
    sections[4] = Bytes(8, 0x44);
    sections[6] = m.joint_bytes;
    // Sections 1 and 5 are the list tables; their offsets are known once
    // the lists' place is.
    sections[1] = Bytes(4 * m.lists.size(), 0);
    sections[5] = Bytes(4 * m.alt_lists.size(), 0);
    uint32_t at = header + 16 * m.vertices;
    uint32_t offsets[7];
    for (uint32_t n = 0; n < 7; n++) {
        offsets[n] = at;
        at += static_cast<uint32_t>((sections[n].size() + 7) & ~size_t{7});
    }
    Bytes out(at, 0);
    const auto put = [&](uint32_t where, uint32_t v) {
        for (uint32_t i = 0; i < 4; i++) out[where + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    const auto add_lists = [&](const std::vector<std::vector<Command>>& lists, uint32_t table) {
        for (size_t i = 0; i < lists.size(); i++) {
            put(table + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(out.size()));
            const Bytes bytes = commands_bytes(lists[i]);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    };
    for (uint32_t v = 0; v < m.vertices; v++) {
        // Texture coordinates s and t that tell the vertices apart.
        out[header + 16 * v + 8] = 0x10;
        out[header + 16 * v + 9] = static_cast<uint8_t>(v);
        out[header + 16 * v + 10] = 0x20;
        out[header + 16 * v + 11] = static_cast<uint8_t>(v);
    }
    for (uint32_t n = 0; n < 7; n++) {
        const bool present = !sections[n].empty();
        put(8 * n, present ? offsets[n] : 0xFFFFFFFF);
        put(8 * n + 4, static_cast<uint32_t>(sections[n].size()));
        std::copy(sections[n].begin(), sections[n].end(), out.begin() + offsets[n]);
    }
    add_lists(m.lists, offsets[1]);
    add_lists(m.alt_lists, offsets[5]);
    return out;
}

// An animation asset: the header's move-key list (entries of one offset
// from the table and a word), then the table entries and the end entry.
struct AnimSpec {
    std::vector<std::pair<uint16_t, uint32_t>> entries;  // id, offset from the table (or a segment word)
    std::vector<uint32_t> move_keys;                     // offsets from the table
};

inline Bytes anim_asset_bytes(const AnimSpec& a) {
    const uint32_t table_bytes = 8 * static_cast<uint32_t>(a.entries.size() + 1);
    const uint32_t keys_at = 16 + table_bytes;
    Record out(keys_at + 8 * (a.move_keys.size() + 1) + 32);
    out.u32(0, a.move_keys.empty() ? 0 : keys_at).u32(4, keys_at).u32(8, keys_at).u32(12, 24);
    for (size_t i = 0; i < a.entries.size(); i++) out.u16(16 + 8 * i, a.entries[i].first).u32(16 + 8 * i + 4, a.entries[i].second);
    out.u16(16 + 8 * a.entries.size(), 999);
    for (size_t i = 0; i < a.move_keys.size(); i++) out.u32(keys_at + 8 * i, a.move_keys[i]).u32(keys_at + 8 * i + 4, 7);
    return out.bytes();
}

class TypeAssetFixture : public CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        namespace at = game::chardraw_at;
        neighbours.fake(at::char_type_mesh_tables_build, [this](uint8_t*, recomp_context* c) {
            const uint32_t type = U32(c->r4);
            if (tables_result == 0) {
                const game::vaddr tables = alloc(24);
                write_u32(game::type_assets::char_type_tri_tables + 4 * type, tables);
            }
            c->r2 = tables_result;
        });
        neighbours.fake(at::effect_asset_release);
    }

    // Serves the assets given so far (call again after adding more).
    void serve() { cartridge.put_tree(tree.build()); }
    void model(uint32_t type, const ModelSpec& spec) { model(type, model_asset_bytes(spec)); }
    void model(uint32_t type, Bytes bytes) { tree.set({1, type}, AssetNode::plain(std::move(bytes))); }
    void info(uint32_t type, Bytes record = Bytes(0x40, 0)) {
        tree.set({17, type}, AssetNode::plain(loaded_table({record, Bytes(8, 0)})));
    }
    void anims(uint32_t type, const AnimSpec& spec) { tree.set({15, type}, AssetNode::plain(anim_asset_bytes(spec))); }
    void small_model(uint32_t n, std::vector<std::vector<Command>> lists, uint32_t joints = 2) {
        std::vector<std::optional<Bytes>> items = {Bytes(4 * lists.size(), 0), Bytes(16 * joints, 0x11), Bytes(8, 0x33)};
        Bytes table = loaded_table(items);
        // The list offsets count from the asset's start; the lists follow.
        Record offsets(4 * lists.size());
        const uint32_t first_item = static_cast<uint32_t>(8 * items.size());
        for (size_t i = 0; i < lists.size(); i++) {
            offsets.u32(4 * i, static_cast<uint32_t>(table.size()));
            const Bytes bytes = commands_bytes(lists[i]);
            table.insert(table.end(), bytes.begin(), bytes.end());
        }
        std::copy(offsets.bytes().begin(), offsets.bytes().end(), table.begin() + first_item);
        tree.set({9, n}, AssetNode::plain(table));
    }

    // A small texture as numbered asset 5.
    void plant_texture() {
        using namespace game::assets;
        const std::vector<std::optional<Bytes>> assets = {std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                          std::nullopt, Bytes(64, 0x77)};
        const std::vector<uint16_t> packed = cartridge.put_numbered_assets(assets);
        for (uint32_t n = 0; n < asset_count; n++) {
            write_u16(asset_packed_sizes + 2 * n, n < packed.size() ? packed[n] : 0);
            write_u16(asset_unpacked_sizes + 2 * n, n < assets.size() && assets[n] ? 64 : 0);
            write_u32(texture_slot_keys + 4 * n, not_loaded);
            write_u8(texture_slot_state + n, 0);
        }
        write_u32(texture_dirty_low, 65535);
        write_u32(texture_dirty_high, U32(-1));
    }

    uint32_t load_model(uint32_t type, uint32_t textures = 0, uint32_t flags = 0, game::vaddr placement = 0) {
        return U32(call(game::char_type_load_model, type, 0u, placement, textures, flags));
    }
    // Cartridge reads of every kind since the fakes were last cleared.
    size_t reads() { return fakes->transfers().size() + fakes->word_reads(); }
    game::vaddr table_word(game::vaddr table, uint32_t type) { return read_u32(table + 4 * type); }
    uint16_t table_half(game::vaddr table, uint32_t type) { return read_u16(table + 2 * type); }

    AssetTreeBuilder tree;
    uint32_t tables_result = 0;
};

} // namespace test
