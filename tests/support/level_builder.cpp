/*
 * Encodes level content as big-endian bytes and gathers it as leaves keyed by index path. Record
 * writes numbers at fixed offsets, and the group and model encoders join records, display lists
 * and tables after computing the offsets their headers name. LevelBuilder wraps such bytes as
 * leaves and hands them to its AssetTreeBuilder. The nested directories are made when the tree is
 * built, so leaves may be set in any order.
 */
#include "support/level_builder.h"

#include <bit>

namespace test {

namespace {

// The most significant byte goes first: 0x1234 with width 2 stores 0x12, then 0x34. Bits above the
// width are dropped, and at() throws when a byte would fall outside the record.
void put_be(Bytes& bytes, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; i++) bytes.at(at + i) = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}

// Builds the directory that holds the leaves under prefix.
AssetNode build_dir(const std::map<std::vector<uint32_t>, AssetNode>& leaves, const std::vector<uint32_t>& prefix) {
    std::map<uint32_t, bool> children;  // index -> is a leaf here
    for (const auto& [path, leaf] : leaves) {
        // The length test comes first, so that both the comparison and path[prefix.size()] stay
        // within the path.
        if (path.size() <= prefix.size() || !std::equal(prefix.begin(), prefix.end(), path.begin())) continue;
        // Paths arrive in lexicographic order, so a leaf at {4} is visited before {4, 2}, and
        // index 4 ends up as a directory.
        children[path[prefix.size()]] = path.size() == prefix.size() + 1;
    }
    std::vector<AssetNode> entries;
    for (const auto& [index, leaf_here] : children) {
        // The indices ascend, so resize only grows the list. With children 2 and 4 it ends with
        // five entries, and 0, 1 and 3 stay default nodes.
        entries.resize(index + 1);
        std::vector<uint32_t> path = prefix;
        path.push_back(index);
        entries[index] = leaf_here ? leaves.at(path) : build_dir(leaves, path);
    }
    return AssetNode::dir(std::move(entries));
}

} // namespace

Record& Record::u8(size_t at, uint32_t v) {
    put_be(bytes_, at, v, 1);
    return *this;
}
Record& Record::u16(size_t at, uint32_t v) {
    put_be(bytes_, at, v, 2);
    return *this;
}
Record& Record::u32(size_t at, uint32_t v) {
    put_be(bytes_, at, v, 4);
    return *this;
}
Record& Record::f32(size_t at, float v) {
    // Stores the bit pattern, not a converted number: 1.0f is written as 3F 80 00 00.
    return u32(at, std::bit_cast<uint32_t>(v));
}

void AssetTreeBuilder::set(const std::vector<uint32_t>& path, AssetNode leaf) {
    // A second leaf at the same path replaces the first.
    leaves_[path] = std::move(leaf);
}

AssetNode AssetTreeBuilder::build() const {
    return build_dir(leaves_, {});
}

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes commands_bytes(const std::vector<Command>& commands) {
    // One more slot than there are commands makes room for the end command, so an empty list still
    // takes 8 bytes. The end command's second word stays at the record's initial zero.
    Record r(8 * (commands.size() + 1));
    for (size_t i = 0; i < commands.size(); i++) r.u32(8 * i, commands[i].first).u32(8 * i + 4, commands[i].second);
    r.u32(8 * commands.size(), end_command.first);
    return r.bytes();
}

Bytes geometry_group(const GeometryGroup& g) {
    const uint32_t vertices = g.positions.empty() ? g.vertices : static_cast<uint32_t>(g.positions.size());
    // Offsets count from the start of the group. With four vertices, no commands and the default
    // tables, the list is at 0x68, the second table at 0x70, the third at 0x78 and any links at
    // 0x80. The order must match the concat at the end.
    const uint32_t list = 0x28 + 16 * vertices;
    const Bytes dl = commands_bytes(g.commands);
    const uint32_t second = list + static_cast<uint32_t>(dl.size());
    const uint32_t third = second + static_cast<uint32_t>(g.second_table.size());
    const uint32_t links = third + static_cast<uint32_t>(g.third_table.size());
    Record head(0x28 + 16 * vertices);
    head.u32(0x00, list).u32(0x08, second).u32(0x10, third).u32(0x20, g.links.empty() ? 0 : links);
    for (uint32_t v = 0; v < vertices; v++) {
        if (g.positions.empty()) {
            head.u16(0x28 + 16 * v, 10 * v);
            // Without positions, the colours and texture coordinates are not written either.
            continue;
        }
        for (uint32_t k = 0; k < 3; k++) head.u16(0x28 + 16 * v + 2 * k, static_cast<uint16_t>(g.positions[v][k]));
        // A shorter list is allowed: the vertices past its end keep zeros here, and likewise for
        // the colours.
        if (v < g.texture_coordinates.size()) {
            for (uint32_t k = 0; k < 2; k++) head.u16(0x28 + 16 * v + 8 + 2 * k, static_cast<uint16_t>(g.texture_coordinates[v][k]));
        }
        if (v < g.colours.size()) {
            for (uint32_t k = 0; k < 4; k++) head.u8(0x28 + 16 * v + 12 + k, g.colours[v][k]);
        }
    }
    // The extra entry stays zero and ends the list.
    Record link_list(12 * (g.links.size() + 1));
    for (size_t i = 0; i < g.links.size(); i++) {
        for (size_t k = 0; k < 3; k++) link_list.u32(12 * i + 4 * k, g.links[i][k]);
    }
    return concat({head, dl, g.second_table, g.third_table, g.links.empty() ? Bytes{} : link_list.bytes()});
}

Bytes model_asset(const Model& m) {
    const uint32_t count = static_cast<uint32_t>(m.vertices.size());
    const Bytes dl = commands_bytes(m.commands);
    const uint32_t list = 0x28 + 16 * count;
    // The default single vertex with no commands puts the list at 0x38 and the two 8-byte tables
    // at 0x40 and 0x48.
    const uint32_t first_table = list + static_cast<uint32_t>(dl.size());
    Record head(0x28 + 16 * count);
    head.u32(0x00, list).u32(0x04, static_cast<uint32_t>(dl.size()));
    head.u32(0x08, first_table).u32(0x0C, 8);
    head.u32(0x10, first_table + 8).u32(0x14, 8);
    head.u32(0x18, 0xFFFFFFFF).u32(0x20, 0xFFFFFFFF).u32(0x24, 0x80000000);
    for (uint32_t v = 0; v < count; v++) {
        const size_t at = 0x28 + 16 * v;
        for (uint32_t k = 0; k < 3; k++) head.u16(at + 2 * k, static_cast<uint16_t>(m.vertices[v][k]));
        if (v < m.st.size()) head.u16(at + 8, static_cast<uint16_t>(m.st[v][0])).u16(at + 10, static_cast<uint16_t>(m.st[v][1]));
        if (v < m.colours.size()) {
            for (uint32_t k = 0; k < 4; k++) head.u8(at + 12 + k, m.colours[v][k]);
        }
    }
    return concat({head, dl, Bytes(8, 0x11), Bytes(8, 0x22)});
}

LevelBuilder& LevelBuilder::set(const std::vector<uint32_t>& path, const Bytes& data) {
    tree_.set(path, AssetNode::plain(data));
    return *this;
}

LevelBuilder& LevelBuilder::level_info(uint32_t room, const Bytes& header) {
    return set(level_path::level_info(room), loaded_table({header}));
}

LevelBuilder& LevelBuilder::level_info(uint32_t room, const Bytes& header, const std::vector<uint16_t>& script_ids) {
    Bytes with_count = header;
    // The count goes into a copy of the header, as a single byte; at() throws if the header is
    // shorter than 0x13 bytes.
    with_count.at(0x12) = static_cast<uint8_t>(script_ids.size());
    Bytes ids;
    for (const uint16_t id : script_ids) {
        ids.push_back(static_cast<uint8_t>(id >> 8));
        ids.push_back(static_cast<uint8_t>(id));
    }
    return set(level_path::level_info(room), loaded_table({with_count, ids}));
}

LevelBuilder& LevelBuilder::room_table(uint32_t room, RoomTable table, const Bytes& data) {
    return set(level_path::room_table(room, static_cast<uint32_t>(table)), data);
}

LevelBuilder& LevelBuilder::records(const std::vector<uint32_t>& path, const std::vector<Bytes>& records) {
    return set(path, concat(records));
}

LevelBuilder& LevelBuilder::geometry(uint32_t room, const std::vector<std::optional<GeometryGroup>>& groups) {
    std::vector<std::optional<Bytes>> items;
    // An absent group stays in the list as an empty item, so the groups after it keep their index.
    for (const auto& g : groups) items.push_back(g ? std::optional<Bytes>(geometry_group(*g)) : std::nullopt);
    return set(level_path::geometry(room), loaded_table(items));
}

LevelBuilder& LevelBuilder::model(uint32_t id, const Model& m) {
    return set(level_path::model(id), model_asset(m));
}

} // namespace test
