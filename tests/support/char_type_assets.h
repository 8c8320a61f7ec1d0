#pragma once
// A character type's assets as the cartridge holds them: the model asset
// (seven sections, the vertices and the display lists they name) and the
// animation asset (header, id table ended by 999, move keys, actions).
#include <algorithm>
#include <utility>
#include <vector>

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
    // When given: the vertex records (16 bytes each, in place of `vertices`
    // made-up ones) and the skeleton's joint records (16 bytes each, in
    // place of `joints` filler records).
    Bytes vertex_records;
    Bytes skeleton;
};

inline Bytes model_asset_bytes(const ModelSpec& m) {
    constexpr uint32_t header = 0x38;
    Bytes sections[7];
    Record groups(4);
    groups.u32(0, m.vertex_group_start);
    if (m.vertex_groups) sections[0] = groups;
    sections[2] = m.skeleton.empty() ? Bytes(16 * m.joints, 0x5A) : m.skeleton;
    Record textures(12 * m.textures.size());
    for (size_t i = 0; i < m.textures.size(); i++) textures.u32(12 * i, m.textures[i]).u32(12 * i + 4, m.textures[i]);
    sections[3] = textures;
    sections[4] = Bytes(8, 0x44);
    sections[6] = m.joint_bytes;
    // Sections 1 and 5 are the list tables; their offsets are known once
    // the lists' place is.
    sections[1] = Bytes(4 * m.lists.size(), 0);
    sections[5] = Bytes(4 * m.alt_lists.size(), 0);
    const uint32_t vertices = m.vertex_records.empty() ? m.vertices : static_cast<uint32_t>(m.vertex_records.size() / 16);
    uint32_t at = header + 16 * vertices;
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
    std::copy(m.vertex_records.begin(), m.vertex_records.end(), out.begin() + header);
    for (uint32_t v = 0; m.vertex_records.empty() && v < m.vertices; v++) {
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
// from the table and a key byte), then the table entries and the end entry.
// The action list (24-byte actions), when given, follows the move keys.
struct AnimSpec {
    std::vector<std::pair<uint16_t, uint32_t>> entries;  // id, offset from the table (or a segment word)
    std::vector<std::pair<uint32_t, uint8_t>> move_keys; // a move's offset from the table, its key
    Bytes actions;
};

inline Bytes anim_asset_bytes(const AnimSpec& a) {
    const uint32_t table_bytes = 8 * static_cast<uint32_t>(a.entries.size() + 1);
    const uint32_t keys_at = 16 + table_bytes;
    const uint32_t actions_at = keys_at + 8 * static_cast<uint32_t>(a.move_keys.size() + 1);
    Record out(actions_at + std::max<uint32_t>(32, static_cast<uint32_t>(a.actions.size())));
    out.u32(0, a.move_keys.empty() ? 0 : keys_at).u32(4, keys_at);
    if (a.actions.empty()) {
        out.u32(8, keys_at).u32(12, 24);
    } else {
        out.u32(8, actions_at).u32(12, static_cast<uint32_t>(a.actions.size()));
        for (size_t i = 0; i < a.actions.size(); i++) out.u8(actions_at + i, a.actions[i]);
    }
    for (size_t i = 0; i < a.entries.size(); i++) out.u16(16 + 8 * i, a.entries[i].first).u32(16 + 8 * i + 4, a.entries[i].second);
    out.u16(16 + 8 * a.entries.size(), 999);
    for (size_t i = 0; i < a.move_keys.size(); i++) out.u32(keys_at + 8 * i, a.move_keys[i].first).u8(keys_at + 8 * i + 4, a.move_keys[i].second);
    return out.bytes();
}

} // namespace test
