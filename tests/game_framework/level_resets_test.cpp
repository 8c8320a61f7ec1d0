/*
 * Runs level-start reset routines one at a time against the emulated memory and compares the
 * bytes, calls and heap requests they leave behind. The usual order is to plant inputs or a
 * non-zero filler, invoke the routine through call, then read memory back, so that a store too
 * many shows up as lost filler. Routines reached from the one under test are replaced through
 * neighbours, which also logs the calls; the heap fake notes its arguments and still runs the real
 * allocator, because the block headers are examined afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "framework_fixture.h"
#include "game/frame.h"
#include "game/framework/level_info.h"
#include "game/framework/level_resets.h"
#include "game/framework/room_change.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/audio/music_tracks.h"
#include "game/lights/lights.h"

namespace level_resets_test {

using namespace framework_test;
using namespace game::level_reset_data;

class LevelResets : public FrameworkFixture {};

TEST_F(LevelResets, ProbeReachByRoomAndGameKind) {
    struct Case {
        int32_t room;
        uint8_t mp;
        float reach;
    };
    // The expected reaches are whole numbers that a float holds exactly, so comparing with
    // EXPECT_EQ needs no tolerance.
    for (const Case c : {Case{50, 1, 150.0f}, Case{51, 0, 150.0f}, Case{36, 1, 85.0f}, Case{12, 0, 50.0f}}) {
        write_u8(game::room_state::mp_room_flag, c.mp);
        call(game::col_probe_reach_set, static_cast<uint32_t>(c.room));
        EXPECT_EQ(read_f32(col_probe_reach), c.reach) << c.room;
    }
}

TEST_F(LevelResets, ViewSetUpTakesTheLevelsDistancesAndResetsEachView) {
    uint32_t arrays = 0;
    neighbours.fake(game::fn::level_light_colours_setup);
    // Each allocation returns an address 0x1000 above the previous one, so the pointer stored for
    // a view also proves the order: view 2 must hold 0x80632000.
    neighbours.fake(game::fn::light_array_alloc, [&](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(0x80630000 + 0x1000 * arrays++); });
    write_u16(header_block + 0x00, 0x9000);  // unsigned: still far
    write_u16(header_block + 0x02, 30);
    // The index names the last view and is inclusive, so 0 means one view and 3 means four. The
    // one-view pass shows that slots of absent views are left alone.
    for (const uint32_t last_view : {0u, 3u}) {
        arrays = 0;
        neighbours.clear_calls();
        write_u32(game::last_view_index, last_view);
        // The filler is neither 0 nor 255, the two byte values expected from the clears below, so
        // a byte that was skipped cannot pass for one that was written.
        for (vaddr a = 0x800D9AC0; a < 0x800D9BE0 + 64; a += 4) write_u32(a, 0x01010101);
        for (vaddr a = view_light_sets; a < view_light_sets + 16; a += 4) write_u32(a, 0x01010101);
        call(game::level_view_setup, 5u);
        EXPECT_EQ(read_f32(game::far_plane), 36864.0f);
        EXPECT_EQ(read_f32(game::near_plane), 30.0f);
        // The far distance is subtracted from 100, which gives -36764 here.
        EXPECT_EQ(read_f32(game::view_far_z), 100.0f - 36864.0f);
        EXPECT_EQ(neighbours.count(game::fn::level_light_colours_setup), 1u);
        ASSERT_EQ(arrays, last_view + 1);
        for (const auto& alloc : neighbours.calls_to(game::fn::light_array_alloc)) EXPECT_EQ(alloc.u32("n"), 11u);
        EXPECT_EQ(read_u8(light_set_count), 11u);
        for (uint32_t v = 0; v <= 3; v++) {
            const bool view = v <= last_view;
            EXPECT_EQ(read_u32(view_light_sets + 4 * v), view ? 0x80630000 + 0x1000 * v : 0x01010101u);
            // Only the top three bytes of the word become 255; the filler's last 01 must survive,
            // so a whole-word store would fail. The word at offset 12 of the 16-byte record
            // follows the same pattern.
            EXPECT_EQ(read_u32(view_ambient_records + 16 * v), view ? 0xFFFFFF01u : 0x01010101u);
            EXPECT_EQ(read_u32(view_ambient_records + 16 * v + 12), view ? 0xFFFFFF01u : 0x01010101u);
            EXPECT_EQ(read_u32(game::view_angle_requests + 12 * v), view ? game::float_bits(-1.0f) : 0x01010101u);
            EXPECT_EQ(read_u32(game::view_clip_requests + 8 * v), view ? game::float_bits(-1.0f) : 0x01010101u);
        }
        EXPECT_EQ(read_u8(game::view_angle_requests_pending), 0u);
        EXPECT_EQ(read_u8(game::view_clip_requests_pending), 0u);
        // The two sets of four colour triples and the two triples cleared,
        // the bytes between them kept, the two last bytes 255.
        for (vaddr a = 0x800D9B68; a <= 0x800D9B8C; a++) {
            // From 0x800D9B68 twelve bytes are cleared, four are kept up to 0x800D9B77, and twelve
            // more are cleared up to 0x800D9B83. A triple follows at 0x800D9B84, the single kept
            // byte at 0x800D9B87, a triple at 0x800D9B88, and 255 in 0x800D9B8B and 0x800D9B8C.
            const bool kept = (a >= 0x800D9B74 && a < 0x800D9B78) || a == 0x800D9B87;
            EXPECT_EQ(read_u8(a), kept ? 0x01u : a >= 0x800D9B8B ? 0xFFu : 0u) << std::hex << a;
        }
    }
}

// The small resets each store one field and nothing beside it.
TEST_F(LevelResets, ResetsStoreTheirFieldAlone) {
    struct Case {
        const char* name;
        recomp_func_t* routine;
        vaddr field;
        // Expected bytes in memory order; the length doubles as the width of the field, so a
        // four-byte field needs four entries even when they are all zero.
        std::vector<uint8_t> value;
    };
    const Case cases[] = {
        {"level_texcoord_anims_reset", game::level_texcoord_anims_reset, texcoord_anim_count, {0}},
        {"char_attachments_reset", game::char_attachments_reset, attachments, {0, 0, 0, 0}},
        {"player_flag_bits_reset", game::player_flag_bits_reset, player_flag_bits, {15}},
    };
    for (const Case& c : cases) {
        // The guard zone covers four bytes before the field and at least four after the widest
        // one, enough to catch a word store made where a byte was due.
        for (vaddr a = c.field - 4; a < c.field + 8; a++) write_u8(a, 0xA5);
        call(c.routine);
        for (vaddr a = c.field - 4; a < c.field + 8; a++) {
            const bool in = a >= c.field && a < c.field + c.value.size();
            EXPECT_EQ(read_u8(a), in ? c.value[a - c.field] : 0xA5u) << c.name << " " << std::hex << a;
        }
    }
}

TEST_F(LevelResets, MusicReleaseStopsTheTracksAndNothingElse) {
    neighbours.fake(game::fn::music_release_stopped);
    call(game::level_music_release);
    // The size of the whole log is checked, not just the calls to one routine, so a second
    // recorded call of another kind would fail here. ASSERT also protects the index that follows.
    ASSERT_EQ(neighbours.calls().size(), 1u);
    EXPECT_EQ(neighbours.calls()[0].vram, game::fn::music_release_stopped.address);
}

TEST_F(LevelResets, PerLevelBuffersAreLevelBlocks) {
    std::vector<std::array<uint32_t, 4>> requests;
    // The log is captured by reference and shared by both halves of the test, which is why it is
    // cleared between them.
    neighbours.fake(game::fn::heap_alloc, [&](uint8_t* r, recomp_context* c) {
        requests.push_back({U32(c->r4), U32(c->r5), U32(c->r6), U32(c->r7)});
        game::heap_alloc(r, c);
    });
    write_u16(header_block + 0x1A, 5);
    call(game::char_matrix_buffers_alloc);
    // 64 bytes a matrix, level lifetime, alignment mode 3, fatal policy.
    EXPECT_EQ(requests, (std::vector<std::array<uint32_t, 4>>{{320, 1, 3, 0}, {320, 1, 3, 0}}));
    requests.clear();
    EXPECT_EQ(read_u16(joint_matrix_count), 5u);
    for (uint32_t p = 0; p < 2; p++) {
        const vaddr buffer = read_u32(joint_matrix_buffers + 4 * p);
        // The word just before a block carries the lifetime in its top byte, matching the 1 in the
        // request, and a size in the low 24 bits. The size is tested with GE so that a block
        // larger than the request is accepted.
        EXPECT_EQ(read_u32(buffer - 4) >> 24, 1u);
        EXPECT_GE(read_u32(buffer - 4) & 0xFFFFFF, 320u);
    }

    write_u32(game::last_view_index, 2);
    // Each template byte holds its own offset, so reading 79 at offset 79 of a copy shows that the
    // 80-byte record was copied through to its end.
    for (uint32_t i = 0; i < player_record_size; i++) write_u8(player_record_template + i, static_cast<uint8_t>(i));
    call(game::player_records_setup);
    // View 0 uses the template in place and only views 1 and 2 get copies, hence two requests for
    // three views and a null fourth slot.
    EXPECT_EQ(read_u32(player_records), player_record_template);
    for (uint32_t p = 1; p <= 2; p++) {
        const vaddr copy = read_u32(player_records + 4 * p);
        EXPECT_NE(copy, player_record_template);
        EXPECT_EQ(read_u32(copy - 4) >> 24, 1u);
        EXPECT_EQ(read_u8(copy + 79), 79u);
    }
    EXPECT_EQ(read_u32(player_records + 12), 0u);
    EXPECT_EQ(requests, (std::vector<std::array<uint32_t, 4>>{{80, 1, 2, 0}, {80, 1, 2, 0}}));
}

TEST_F(LevelResets, ModelPartsKeepTheirKindByte) {
    for (vaddr a = model_parts; a < model_parts + 25 * 16; a += 4) write_u32(a, 0xFFFFFFFF);
    call(game::model_parts_reset);
    for (uint32_t i = 0; i < 25; i++) {
        const vaddr part = model_parts + 16 * i;
        EXPECT_EQ(read_u32(part + 0), 0u);
        EXPECT_EQ(read_u32(part + 8), 0u);
        // Of the last word only the lowest byte is cleared; the three bytes above it must keep
        // their filler.
        EXPECT_EQ(read_u32(part + 12), 0xFFFFFF00u);
    }
}

} // namespace level_resets_test
