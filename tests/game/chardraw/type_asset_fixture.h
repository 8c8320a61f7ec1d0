#pragma once
// Character type assets on the real heap over a synthetic cartridge: hand-
// made model, info and animation assets at their asset paths, small
// numbered textures, and recording fakes for the routines of other
// subsystems the loaders reach (the triangle-table builder, the model
// release, the pose).
#include <optional>
#include <vector>

#include "character_fixture.h"
#include "game/chardraw/type_assets.h"
#include "game/emitters/effect_assets.h"
#include "game/framework/char_type_meshes.h"
#include "game/gfx/asset_loader.h"
#include "support/char_type_assets.h"
#include "support/level_builder.h"

namespace test {

class TypeAssetFixture : public CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        neighbours.fake(game::fn::char_type_mesh_tables_build, [this](uint8_t*, recomp_context* c) {
            const uint32_t type = U32(c->r4);
            if (tables_result == 0) {
                const game::vaddr tables = alloc(24);
                write_u32(game::type_assets::char_type_tri_tables + 4 * type, tables);
            }
            c->r2 = tables_result;
        });
        neighbours.fake(game::fn::effect_asset_release);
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
