#pragma once
// Synthetic level content for the room set-up routines: big-endian record
// writers, an asset tree assembled from leaves at index paths, and the
// tables a room's set-up reads (level information, placements, geometry
// groups, level objects and their models, entities, start points, look-at
// points, cameras, record lists, sound tables), each at its asset path.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "support/cartridge.h"

namespace test {

// A big-endian record of a fixed size.
class Record {
public:
    explicit Record(size_t size) : bytes_(size, 0) {}
    Record& u8(size_t at, uint32_t v);
    Record& u16(size_t at, uint32_t v);
    Record& u32(size_t at, uint32_t v);
    Record& f32(size_t at, float v);
    const Bytes& bytes() const { return bytes_; }
    operator const Bytes&() const { return bytes_; }

private:
    Bytes bytes_;
};

// Leaves at index paths; the directories between are made as needed and
// entries nobody set stay empty.
class AssetTreeBuilder {
public:
    void set(const std::vector<uint32_t>& path, AssetNode leaf);
    AssetNode build() const;

private:
    std::map<std::vector<uint32_t>, AssetNode> leaves_;
};

// A display-list command: two words.
using Command = std::pair<uint32_t, uint32_t>;
inline constexpr Command end_command{0xDF000000, 0};

// A geometry group: vertices, then its display list (ended for it), then
// its two tables and its link list (12-byte entries {offset, offset, word}).
struct GeometryGroup {
    uint32_t vertices = 4;
    // The vertices' x, y, z when given (their count then replaces
    // `vertices`); otherwise vertex v lies at x = 10 v.
    std::vector<std::array<int16_t, 3>> positions;
    // Each vertex's colour (r, g, b, a) when given; otherwise zero.
    std::vector<std::array<uint8_t, 4>> colours;
    // Each vertex's texture coordinates (s, t in texels of 10.5 bits) when
    // given; otherwise zero.
    std::vector<std::array<int16_t, 2>> texture_coordinates;
    std::vector<Command> commands;
    Bytes second_table = Bytes(8, 0x22);
    Bytes third_table = Bytes(8, 0x33);
    std::vector<std::array<uint32_t, 3>> links;
};

// A model asset: the table header (display list, two tables), vertices from
// +0x28, then the display list and the tables.
struct Model {
    std::vector<std::array<int16_t, 3>> vertices = {{0, 0, 0}};
    std::vector<Command> commands;
    // Each vertex's texture coordinates (s, t in 10.5) and colour
    // (r, g, b, a) when given; otherwise zero.
    std::vector<std::array<int16_t, 2>> st = {};
    std::vector<std::array<uint8_t, 4>> colours = {};
};

// Where each table of the set-up lives in the asset tree.
namespace level_path {
inline std::vector<uint32_t> level_info(uint32_t room) { return {21, room}; }
inline std::vector<uint32_t> placements(uint32_t room) { return {14, room}; }
inline std::vector<uint32_t> placement_scripts(uint32_t room) { return {16, room}; }
inline std::vector<uint32_t> geometry(uint32_t room) { return {4, room}; }
inline std::vector<uint32_t> first_objects(uint32_t room) { return {11, room}; }
inline std::vector<uint32_t> model(uint32_t id) { return {3, id}; }
inline std::vector<uint32_t> room_table(uint32_t room, uint32_t which) { return {12, room, which}; }
inline std::vector<uint32_t> sound_table(uint32_t kind) { return {18, kind}; }
inline std::vector<uint32_t> sky_image(uint32_t image) { return {13, image}; }
inline std::vector<uint32_t> talk_text(uint32_t variant, uint32_t kind) { return {0x1A, variant, kind}; }
} // namespace level_path

// The room tables of the (12, room, n) directory.
enum class RoomTable : uint32_t {
    second_objects = 2,
    look_points = 3,
    dbobj_groups = 4,
    entities = 5,
    starts = 6,
    cameras = 8,
    record_list = 9,
};

class LevelBuilder {
public:
    LevelBuilder& set(const std::vector<uint32_t>& path, const Bytes& data);
    // A downloaded table whose first entry is the level header.
    LevelBuilder& level_info(uint32_t room, const Bytes& header);
    // The same with the room's script ids as its second entry (the header
    // names how many of them the room loads).
    LevelBuilder& level_info(uint32_t room, const Bytes& header, const std::vector<uint16_t>& script_ids);
    LevelBuilder& room_table(uint32_t room, RoomTable table, const Bytes& data);
    LevelBuilder& records(const std::vector<uint32_t>& path, const std::vector<Bytes>& records);
    LevelBuilder& geometry(uint32_t room, const std::vector<std::optional<GeometryGroup>>& groups);
    LevelBuilder& model(uint32_t id, const Model& model);

    AssetNode tree() const { return tree_.build(); }
    // Lays the tree out on the cartridge.
    void put(Cartridge& cartridge) const { cartridge.put_tree(tree()); }

private:
    AssetTreeBuilder tree_;
};

// Record encoders.
Bytes concat(const std::vector<Bytes>& parts);
Bytes commands_bytes(const std::vector<Command>& commands);
Bytes geometry_group(const GeometryGroup& group);
Bytes model_asset(const Model& model);

} // namespace test
