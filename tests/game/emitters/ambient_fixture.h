#pragma once
// The ambient slots and sets on the real heap: slot downloads served from
// the heap (or refused for the slots a test names), recording fakes for the
// textures, the slot animations and the ambient creators, and a camera that
// follows a character.
#include <set>
#include <vector>

#include "game/camera/camera_record.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/emitters/ambient_sets.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/framework/ambient_flyers.h"
#include "game/framework/particle_clusters.h"
#include "game/framework/tumbling_pieces.h"
#include "game/gfx/asset_loader.h"
#include "game/lights/quad_effects.h"
#include "support/cartridge_fixture.h"
#include "game/framework/asset_tree.h"

namespace test {

namespace ambient_fixture {

using game::vaddr;
using namespace game::ambient_data;
namespace at = game::emitters_at;
namespace eas = game::effect_asset_slot;
namespace fp = game::flyer_params;
namespace cr = game::character_record;
using Words = std::vector<uint32_t>;

class Ambient : public CartridgeFixture {
protected:
    static constexpr vaddr cameras = 0x80710000, character = 0x80720000, player = 0x80730000;
    const game::RoutineShape* creators[4] = {&game::fn::flyer_spawn.shape, &game::fn::flyer_flock_spawn.shape,
                                             &game::fn::flyer_scatter_spawn.shape,
                                             &game::fn::particle_cluster_spawn.shape};

    void SetUp() override {
        CartridgeFixture::SetUp();
        call(game::heap_find_largest);
        for (uint32_t s = 0; s < slot_count; s++) write_u8(ambient_asset_slot_state + s, static_cast<uint8_t>(released));
        write_u32(game::character_frame::frame_ticks, 1);
        // Slot n's asset: four sections of 0x40 bytes each after the table.
        neighbours.fake(game::fn::asset_download, [this](uint8_t*, recomp_context* c) {
            const uint32_t slot = game::arg_word(rdram, c, 5) - first_asset;
            asked.push_back(slot);
            if (failing.count(slot) != 0) {
                c->r2 = 0;
                return;
            }
            const vaddr block = game::heap::alloc(rdram, c, {0x140, game::heap::Owner::level});
            for (uint32_t k = 0; k < 4; k++) write_u32(block + 8 * k, block + 0x40 * (k + 1));
            downloads.push_back(slot);
            c->r2 = block;
        });
        neighbours.fake(game::fn::gfx_dl_load_textures, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::gfx_dl_load_textures);
            game::write_u32(r, received.address("ids"), 0x80610000 + received.address("list") % 0x1000);
        });
        neighbours.fake_all(game::fn::texture_release_list, game::fn::vertex_pair_swing, game::fn::flyer_wing_animate,
                            game::fn::effect_vertex_sway);
        neighbours.fake_all(game::fn::flyer_spawn, game::fn::flyer_flock_spawn, game::fn::flyer_scatter_spawn,
                            game::fn::particle_cluster_spawn);
        // Camera 1 follows a character; the recipes' floats are 1, 2, 3, ...
        for (uint32_t k = 0; k < 9; k++) write_f32(set_size_floats + 4 * k, 1.0f + static_cast<float>(k));
        write_u32(game::camera_records, cameras);
        write_u32(cameras + game::camera_record::size + game::camera_record::followed.offset, character);
        write_f32(character + cr::speed.offset, 24.0f);
        for (uint32_t i = 0; i < 3; i++) write_f32(character + cr::pos[i].offset, -10.75f + 100.0f * i);
        neighbours.fake(game::fn::chunk_burst);
    }

    vaddr slot(uint32_t n) { return effect_asset_slots + eas::size * n; }
    vaddr block(uint32_t n) { return read_u32(slot(n) + eas::block.offset); }
    vaddr word(uint32_t n, game::RecordField<uint32_t> f) { return read_u32(slot(n) + f.offset); }
    vaddr dl(uint32_t n) { return read_u32(ambient_asset_slot_dls + 4 * n); }
    int8_t state(uint32_t n) { return static_cast<int8_t>(read_u8(ambient_asset_slot_state + n)); }
    void mark(uint32_t n) { write_u8(ambient_asset_slot_state + n, 1); }
    void pass() { call(game::ambient_slots_frame_update); }
    size_t releases_of(vaddr textures) {
        size_t k = 0;
        for (const auto& c : neighbours.calls_to(game::fn::texture_release_list)) k += c.address("ids") == textures;
        return k;
    }

    // (x, y, z, count, kind, unused, camera 1, size1..3, extra)
    int32_t start(uint32_t kind, uint32_t count = 3, uint32_t size1 = 5) {
        // Every slot download fails, so the slots asked for show.
        for (uint32_t n = 0; n < slot_count; n++) failing.insert(n);
        asked.clear();
        neighbours.clear_calls();
        return S32(call(game::func_15183290, 100u, 200u, static_cast<uint32_t>(-300), count, kind, 0xDEADu, 1u, size1,
                        6u, 7u, 0xE0u));
    }
    uint8_t in_use(uint32_t i) { return read_u8(ambient_set_in_use + i); }
    // The creator that was called, and its declared argument words.
    std::pair<vaddr, Words> made() {
        for (const game::RoutineShape* creator : creators) {
            const auto calls = neighbours.calls_to(creator->address);
            if (calls.empty()) continue;
            EXPECT_EQ(calls.size(), 1u);
            return {creator->address, test::declared_words(calls[0], creator->words)};
        }
        return {0, {}};
    }
    static uint32_t f(uint32_t k) { return game::float_bits(1.0f + static_cast<float>(k)); }

    std::vector<uint32_t> downloads;  // the slots served
    std::vector<uint32_t> asked;      // every slot asked for
    std::set<uint32_t> failing;
};

} // namespace ambient_fixture
} // namespace test
