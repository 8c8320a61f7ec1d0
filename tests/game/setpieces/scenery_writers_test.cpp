// The level-object handlers that write vertices: texture-coordinate steps
// between the two frame buffers, the one-shot scroll start, and key-frame
// morphs read from a synthetic cartridge into the real heap.
#include <cstring>
#include <functional>
#include <vector>

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/asset_loader.h"
#include "game/setpieces/tex_scroll.h"
#include "game/setpieces/texture_frames.h"
#include "game/setpieces/vertex_handlers.h"
#include "support/cartridge_fixture.h"
#include "support/db_objects.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/game_heap.h"
#include "game/tables.h"
#include "game/setpieces/ripple.h"
#include "game/setpieces/external_routines.h"
#include "game/setpieces/spinners.h"
#include "game/modes/scene_player.h"
#include "game/setpieces/water_wave.h"
#include "game/setpieces/following.h"
#include "game/setpieces/texture_animators.h"
#include "game/hud/projection.h"
#include "game/characters/character_services.h"
#include "game/gfx/leaf_maths.h"

namespace scenery_writers_test {

using game::vaddr;
namespace db = game::dbobj;
namespace md = game::vertex_morph_data;
namespace ms = game::vertex_morph_state;
namespace rec = game::tex_scroll_record;
namespace td = game::texture_frames_data;
namespace as = game::assets;

// Puts two level objects into console memory, gives the first one two vertex buffers and supplies
// the tables that the vertex-writing handlers read. A vertex record is 16 bytes: x, y and z as
// halfwords at 0, 2 and 4, a flag halfword at 6, s and t at 8 and 10, and the shade bytes from 12.
// The fixtures further down build on this one and call its SetUp first, since they write into the
// object made here.
class SceneryWriters : public test::CartridgeFixture {
protected:
    // The buffers are 0x1000 bytes apart, room for 256 vertices each, so the few that the tests
    // use cannot run from one into the other.
    static constexpr vaddr buffer_a = 0x80400000, buffer_b = 0x80401000;
    static constexpr uint32_t file = 3, file_rom = 0x2000;
    // The base SetUp has to come first because the objects are built on rdram. position_scale
    // makes a morph position of 1024 one whole run through the key frames, and next_key starts at
    // -2, the key that the first scroll record made without an asset carries.
    void SetUp() override {
        CartridgeFixture::SetUp();
        objects.emplace(rdram, 2);
        object().u32(db::vertex_buffers, buffer_a).u32(db::vertex_buffers + 4, buffer_b);
        write_f32(md::position_scale, 1.0f / 1024.0f);
        game::write_u32(rdram, game::tex_scroll_globals::next_key, static_cast<uint32_t>(-2));
    }
    test::DbObject object() { return (*objects)[0]; }
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
    void vertex_st(vaddr buffer, uint32_t i, int16_t s, int16_t t) {
        write_u16(buffer + 16 * i + 8, static_cast<uint16_t>(s));
        write_u16(buffer + 16 * i + 10, static_cast<uint16_t>(t));
    }
    // Key frames of `vertices` (x, y, z) records each, as one cartridge file
    // on morph row `row`.
    void key_frames(uint32_t row, const std::vector<std::vector<int16_t>>& frames, uint8_t count) {
        // Cartridge data is big-endian, so each halfword goes in high byte first; -2 becomes FF
        // FE. A vertex takes 6 bytes, and the frames follow one another without a header.
        test::Bytes data;
        for (const auto& f : frames) {
            for (int16_t v : f) {
                data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
                data.push_back(static_cast<uint8_t>(v));
            }
        }
        cartridge.put(file_rom, data);
        write_u8(md::table + 2 * row, file);
        write_u8(md::table + 2 * row + 1, count);
        write_u32(md::rom_files + 8 * file, file_rom);
        // The file table holds a start and an end address. Three frames of two vertices are 36
        // bytes, so that file runs from 0x2000 to 0x2024.
        write_u32(md::rom_files + 8 * file + 4, file_rom + static_cast<uint32_t>(data.size()));
    }
    // The rate goes into the high half of the parameter word and the table row into the low half.
    // The pointer to the loaded frames is not touched: an object that has a block goes on using
    // it, so a test that moves to another row must clear ms::frames itself.
    void morph(int32_t position, int32_t target, int16_t rate, uint16_t row, uint16_t vertices) {
        object()
            .u32(db::routine_params, static_cast<uint32_t>(static_cast<uint16_t>(rate)) << 16 | row)
            .u32(ms::position, static_cast<uint32_t>(position))
            .u32(ms::target, static_cast<uint32_t>(target))
            .u16(db::vertex_count, vertices);
    }
    std::vector<int16_t> xyz(vaddr buffer, uint32_t i) { return {s16(buffer + 16 * i), s16(buffer + 16 * i + 2), s16(buffer + 16 * i + 4)}; }

    // An optional, because the objects need rdram and so cannot be built before the base SetUp has
    // run. It also lets a test rebuild the set with another number of objects.
    std::optional<test::DbObjects> objects;
};

// The high half of the parameter word is the signed s step and the low half the signed t step.
// frame_parity picks the buffer to write; the other one is the source, so the steps add up from
// frame to frame instead of starting from the model each time. The sums wrap as 16-bit values.
TEST_F(SceneryWriters, TheTextureStepMovesEachCoordinateByItsHalfAndWraps) {
    object().u16(db::vertex_count, 2);
    vertex_st(buffer_a, 0, 32767, 100);
    vertex_st(buffer_a, 1, -5, -32768);
    write_u16(buffer_b + 16 * 2 + 8, 0x7777);  // past the count
    object().u32(db::routine_params, 0x00010000);
    write_u8(md::frame_parity, 1);  // into buffer B from buffer A
    call(game::texture_scroll_update, object().at);
    EXPECT_EQ(s16(buffer_b + 8), -32768) << "32767 wraps";
    EXPECT_EQ(s16(buffer_b + 10), 100) << "the high half moves only s";
    EXPECT_EQ(s16(buffer_b + 16 + 8), -4);
    EXPECT_EQ(read_u16(buffer_b + 32 + 8), 0x7777u);

    // 0xFFFF is a t step of -1 with an s step of 0. This pass runs from B back to A, so vertex 1
    // starts from the -32768 that the first pass copied into B.
    object().u32(db::routine_params, 0x0000FFFF);
    write_u8(md::frame_parity, 0);
    call(game::texture_scroll_update, object().at);
    EXPECT_EQ(s16(buffer_a + 8), -32768);
    EXPECT_EQ(s16(buffer_a + 16 + 10), 32767) << "t - 1 wraps from -32768";
}

// The handler tries again each frame while ms::target is 0 and keeps the record's address there
// once it has one. The failed first try has already zeroed the parameter word, so a late start has
// lost its speeds, its doubling and its asset number.
TEST_F(SceneryWriters, TheScrollStartRepeatsUntilARecordIsMade) {
    const vaddr list = 0x80410000;
    object().u32(db::display_list, list);
    write_u32(list, 0xDF000000);
    object().u32(db::routine_params, 0x05028000u | 12);  // t 2, s 5, doubled, asset 12
    call(game::event_start_update, object().at);
    EXPECT_EQ(object().u32(ms::target), 0u) << "no tile: nothing started";
    EXPECT_EQ(object().u32(db::routine_params), 0u) << "the next try goes with a zero word";

    // With the word gone the next try matches any texture.
    write_u32(list, 0xFD100000);
    write_u32(list + 4, 0x80420000);
    // Display-list commands are two words each. 0xF2 sets the tile size, with 0x03E for both
    // lower-right coordinates here, and the record's wrap length of 64 comes from it; the 0xDF
    // after it ends the list.
    write_u32(list + 8, 0xF2000000);
    write_u32(list + 12, 0x0003E03E);
    write_u32(list + 16, 0xDF000000);
    call(game::event_start_update, object().at);
    const vaddr r = object().u32(ms::target);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(r + rec::key)), -2);
    EXPECT_EQ(read_u16(r + rec::wrap_s), 64u) << "not doubled";
    call(game::event_start_update, object().at);
    EXPECT_EQ(object().u32(ms::target), r) << "started once";

    // The word's fields as the scroll start reads them.
    object().u32(ms::target, 0).u32(db::routine_params, 0xF8028000u);  // s -8, t 2, doubled, any texture
    call(game::event_start_update, object().at);
    const vaddr r2 = object().u32(ms::target);
    ASSERT_NE(r2, 0u);
    EXPECT_EQ(read_u16(r2 + rec::wrap_s), 128u) << "bit 15 doubles";
    EXPECT_EQ(static_cast<int8_t>(read_u8(r2 + rec::speed_s)), -8);
    EXPECT_EQ(static_cast<int8_t>(read_u8(r2 + rec::speed_t)), 2);
}

// Position 448 over three frames gives 448 x 3 / 1024 = 1.3125. Vertex 0 is then 0.3125 of the way
// from (100, 200, 300) to (200, 400, 600), at (131.25, 262.5, 393.75). The object's x is added to
// x, but its z goes to the vertex's y and its y to the vertex's z, so the results are 1131, 3262
// and 2393 with the fraction dropped.
TEST_F(SceneryWriters, AMorphBlendsKeyFramesWithTheObjectsPositionCrosswise) {
    key_frames(4, {{0, 0, 0, 10, 20, 30}, {100, 200, 300, 10, 20, 30}, {200, 400, 600, 0, 0, 0}}, 3);
    object().u16(db::pos, 1000).u16(db::pos + 2, 2000).u16(db::pos + 4, 3000);
    morph(448, 900, 100, 4, 2);  // f = 1.3125: from frame 1 toward frame 2
    call(game::vertex_morph_update, object().at);
    const vaddr block = object().u32(ms::frames);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(xyz(buffer_a, 0), (std::vector<int16_t>{1131, 3262, 2393}));
    EXPECT_EQ(xyz(buffer_a, 1), (std::vector<int16_t>{1006, 3013, 2020}));
    // The blend used the position as it stood before the call; the rate of 100 is added for the
    // next frame.
    EXPECT_EQ(object().s32(ms::position), 548);
    call(game::vertex_morph_update, object().at);
    EXPECT_EQ(object().u32(ms::frames), block) << "loaded once";

    // Inside the last frame's interval there is no frame to blend toward.
    morph(900, 900, 0, 4, 2);  // f = 2.64
    // 900 x 3 / 1024 is past the start of the last frame. A frame 3 would lie behind the loaded
    // data, so frame 2 shows unblended, here (200, 400, 600) plus the object's position.
    call(game::vertex_morph_update, object().at);
    EXPECT_EQ(xyz(buffer_a, 0), (std::vector<int16_t>{1200, 3400, 2600}));
    EXPECT_EQ(xyz(buffer_a, 1), (std::vector<int16_t>{1000, 3000, 2000}));

    // At the very end the last frame shows unchanged; the position stops at the target.
    morph(1024, 1000, 50, 4, 2);
    // At 1024 the frame index works out as 3, one more than the last, and has to be held at 2. The
    // target lies below the position and a full step of 50 would reach 974, so the step is cut
    // short at 1000.
    call(game::vertex_morph_update, object().at);
    EXPECT_EQ(xyz(buffer_a, 0), (std::vector<int16_t>{1200, 3400, 2600}));
    EXPECT_EQ(object().s32(ms::position), 1000);
    call(game::vertex_morph_update, object().at);
    EXPECT_EQ(object().s32(ms::position), 1000);
}

// Rate 0 and a target equal to the position hold each case still. The positions cover the start,
// the middle, the last one before the end, the end and one far beyond it; a single key has to show
// in all of them, also where the index computed from the position would be larger than 0.
TEST_F(SceneryWriters, AOneKeyMorphAlwaysShowsItsFrame) {
    key_frames(1, {{7, 8, 9}}, 1);
    for (const int32_t position : {0, 400, 1023, 1024, 5000}) {
        morph(position, position, 0, 1, 1);
        call(game::vertex_morph_update, object().at);
        EXPECT_EQ(xyz(buffer_a, 0), (std::vector<int16_t>{7, 8, 9})) << position;
    }
}

// The object's vertex count bounds the writing, not the length of the key frame. The file holds
// three vertices for an object of two, and the 0x5555 in the x behind the object's last vertex
// would be replaced by 3 if the handler went by the file.
TEST_F(SceneryWriters, AMorphWritesNoMoreVerticesThanTheObjectHasAndEmptyRowsNothing) {
    key_frames(2, {{1, 1, 1, 2, 2, 2, 3, 3, 3}}, 1);
    write_u16(buffer_a + 32, 0x5555);
    morph(0, 0, 0, 2, 2);
    call(game::vertex_morph_update, object().at);
    EXPECT_EQ(s16(buffer_a + 16), 2);
    EXPECT_EQ(read_u16(buffer_a + 32), 0x5555u) << "the third key vertex has no object vertex";

    const size_t blocks = live_blocks();
    write_u8(md::table + 2 * 5, file);
    write_u8(md::table + 2 * 5 + 1, 0);  // no key frames
    // Cleared so that the handler has to look at row 5 anew. With the block of row 2 still
    // attached, the missing load could not be told from one that was not needed.
    object().u32(ms::frames, 0);
    write_u16(buffer_a, 0x4444);
    morph(0, 10, 1, 5, 2);
    call(game::vertex_morph_update, object().at);
    EXPECT_EQ(read_u16(buffer_a), 0x4444u);
    EXPECT_EQ(object().u32(ms::frames), 0u);
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(object().s32(ms::position), 0) << "the row does nothing at all";
}

// The target gives the direction and the rate the size of a step: 25 toward 0 at rate 10 goes to
// 15. A step larger than what remains lands on the target, as from 20 to 25. Even a rate of -10
// ends at 0 from 5 and does not drive the position away.
TEST_F(SceneryWriters, TheFramePositionApproachesFromBothSidesWithoutOvershoot) {
    key_frames(1, {{0, 0, 0}}, 1);
    struct Case {
        int32_t from, target;
        int16_t rate;
        int32_t after;
    } cases[] = {{0, 25, 10, 10}, {20, 25, 10, 25}, {25, 0, 10, 15}, {5, 0, 10, 0}, {5, 0, -10, 0}, {7, 7, 3, 7}};
    for (const Case& c : cases) {
        morph(c.from, c.target, c.rate, 1, 1);
        call(game::vertex_morph_update, object().at);
        EXPECT_EQ(object().s32(ms::position), c.after) << c.from << " -> " << c.target;
    }
}

// ---- Flip-book textures ----------------------------------------------------------

class SceneryWritersFrames : public SceneryWriters {
protected:
    static constexpr vaddr list = 0x80430000, frame_ids = 0x80431000, inflated = 0x80440000;
    // Gives the object group 5 and a display list with two images, and sets the current room to
    // 12, since rows are matched by room and group. The frame table is zeroed first, so a test
    // sees just the rows it writes itself. Frame ids run from 100 to 107, which lets a shown frame
    // be read off a load as its id less 100.
    void SetUp() override {
        SceneryWriters::SetUp();
        for (uint32_t i = 0; i < td::row_count * td::row_size; i += 4) write_u32(td::table + i, 0);
        for (uint32_t i = 0; i < 8; i++) write_u32(frame_ids + 4 * i, 100 + i);
        // Frame images inflate to 0x1000 bytes each, at an address by id.
        neighbours.fake(game::fn::asset_load_inflate, [this](uint8_t* rdram, recomp_context* c) {
            // The load also reports the inflated size through a pointer, which may be null. The
            // handler needs that size to find the palette at the end of the image.
            const test::DeclaredCall received = neighbours.last(game::fn::asset_load_inflate);
            const uint32_t id = received.u32("n");
            if (const game::vaddr out = static_cast<uint32_t>(received.address("size")); out != 0)
                game::write_u32(rdram, out, 0x1000);
            // Each id gets an address of its own, 0x1000 apart. Id 999 yields 0x80000000, which
            // the handler has to treat as a failed load.
            c->r2 = id == 999 ? game::reg_of(0x80000000) : game::reg_of(inflated + 0x1000 * (id - 100));
        });
        // The real override routine runs here, not a fake, so the tests can check the table entry
        // it writes.
        enter(game::fn::segment_override_add.address, game::segment_override_add);
        write_u8(as::segment_override_count, 0);
        object().u32(db::display_list, list).u16(db::model_id, 5);
        plant_list(2);
        write_u32(0x800BE9F0, 12);
    }
    // Each image is a pair of commands, 0xFD and 0xF5, behind one leading command. With two images
    // the 0xFD commands are numbers 1 and 3; with one image there is just number 1.
    void plant_list(int images) {
        uint32_t i = 0;
        write_u32(list + 8 * i++, 0xE7000000);
        for (int k = 0; k < images; k++) {
            write_u32(list + 8 * i++, 0xFD100000);
            write_u32(list + 8 * i++, 0xF5000000);
        }
        write_u32(list + 8 * i, 0xDF000000);
    }
    // A row is a pointer to the frame ids followed by single bytes for frame count, group, room,
    // period and mode. Room -1 stands for any room, and mode 1 plays back and forth where mode 0
    // loops.
    void row(uint32_t r, uint8_t frames, uint8_t group, int8_t room, uint8_t period, uint8_t mode) {
        const vaddr at = td::table + td::row_size * r;
        write_u32(at, frame_ids);
        write_u8(at + 4, frames);
        write_u8(at + 5, group);
        write_u8(at + 6, static_cast<uint8_t>(room));
        write_u8(at + 7, period);
        write_u8(at + 8, mode);
    }
    // The frame each step shows, by the inflated asset ids, and the counters.
    std::vector<int> steps(int n) {
        // Runs n frames one by one. The recorded calls are dropped before each, so the last load
        // seen belongs to this frame, and the override count goes back to 0, so the entry lands in
        // the first slot and the table does not fill up. A frame without a load gives -1.
        std::vector<int> out;
        for (int i = 0; i < n; i++) {
            neighbours.clear_calls();
            write_u8(as::segment_override_count, 0);
            call(game::event_object_texture_update, object().at);
            const auto c = neighbours.calls_to(game::fn::asset_load_inflate);
            out.push_back(c.empty() ? -1 : static_cast<int>(c.back().u32("n")) - 100);
        }
        return out;
    }
    int16_t counter() { return static_cast<int16_t>(object().u32(ms::position) & 0xFFFF); }
};

// The counter moves on before the frame is chosen as counter / period. Starting from 0 it is 1 and
// then 2, so frame 0 shows just twice at the beginning, while the frames after it get three calls
// each. A round has 4 x 3 = 12 counts, and the twelfth call brings the counter back to 0.
TEST_F(SceneryWritersFrames, ALoopRunsEachFrameForItsPeriod) {
    row(0, 4, 5, -1, 3, 0);
    EXPECT_EQ(steps(13), (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0}));
    // The command numbers are cached in one word, the first image in the low half and the second
    // in the high half.
    EXPECT_EQ(object().u32(ms::frames), (3u << 16) | 1u) << "the two image commands, found once";
    const vaddr e = as::segment_override_table;
    EXPECT_EQ(read_u32(e), object().at);
    EXPECT_EQ(read_u32(e + 4), inflated);
    EXPECT_EQ(read_u32(e + 8), inflated + 0x1000 - 32) << "the palette is the image's last 32 bytes";
    EXPECT_EQ(read_u8(e + 0xC), 4u);
    EXPECT_EQ(read_u8(e + 0xD), 5u);
}

// A bobbing object bobs, then steps its frames; while the cutscene holds it
// its bob starts again from phase 0 every frame.
TEST_F(SceneryWritersFrames, ABobbingObjectRestartsItsBobWhileTheCutsceneHoldsIt) {
    row(0, 4, 5, -1, 3, 0);
    bool held = false;
    neighbours.fake(game::fn::scene_holds_scenery, [&](uint8_t*, recomp_context* c) { c->r2 = held ? 1 : 0; });
    std::vector<std::pair<uint32_t, float>> bobbed;  // the phase and height the bob found
    neighbours.fake(game::fn::bob_update, [&, this](uint8_t* r, recomp_context*) {
        // The fake notes phase and height at the moment it is called, so a reset shows here if it
        // comes before the bob, and not if it comes after.
        const vaddr o = neighbours.last(game::fn::bob_update).address("object");
        bobbed.emplace_back(game::read_u32(r, o + db::update_state_a), game::read_f32(r, o + db::height_offset));
    });
    // The scene is asked about the object by its index: let the table start
    // two records before it.
    write_u32(game::dbobjs, object().at - 2 * db::size);
    const uint32_t index = 2;
    struct Case {
        const char* what;
        uint8_t cutscene;
        bool held, restarts;
    };
    // The third case sets held as well, to show that outside a cutscene the scene is not asked at
    // all and its answer cannot restart the bob.
    for (const Case& k : {Case{"held by the cutscene", 1, true, true}, Case{"in a cutscene that does not hold it", 1, false, false},
                          Case{"outside a cutscene", 0, true, false}}) {
        SCOPED_TRACE(k.what);
        neighbours.clear_calls();
        bobbed.clear();
        held = k.held;
        write_u8(game::setpiece_at::cutscene_flag, k.cutscene);
        // Neither value is what a reset leaves behind: a bob that goes on finds both unchanged, a
        // restarted one finds 0 in both.
        object().u32(db::update_state_a, 0x1234);
        write_f32(object().at + db::height_offset, 6.5f);
        write_u8(as::segment_override_count, 0);
        call(game::bobbing_object_texture_update, object().at);
        ASSERT_EQ(bobbed.size(), 1u);
        EXPECT_EQ(bobbed[0], (k.restarts ? std::pair{0u, 0.0f} : std::pair{0x1234u, 6.5f}));
        const auto asked = neighbours.calls_to(game::fn::scene_holds_scenery);
        ASSERT_EQ(asked.size(), k.cutscene == 1 ? 1u : 0u);
        if (!asked.empty()) {
            EXPECT_EQ(asked[0].words({"n", "slot"}), (std::vector<uint32_t>{index, 0}));
        }
        EXPECT_EQ(neighbours.count(game::fn::asset_load_inflate), 1u) << "the frames step after the bob";
    }
}

// Three frames of period 2 give the counters 0 to 5. At the top the counter goes 4, 5, 4, so frame
// 2 stays for three calls. At the bottom it goes 1, 0, 2 and skips a count, so frame 0 stays for
// two calls and no longer.
TEST_F(SceneryWritersFrames, BackAndForthTurnsAtBothEnds) {
    row(0, 3, 5, -1, 2, 1);
    std::vector<int16_t> counters;
    for (int i = 0; i < 14; i++) {
        steps(1);
        counters.push_back(counter());
    }
    EXPECT_EQ(counters, (std::vector<int16_t>{1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 2, 3, 4, 5}));
}

TEST_F(SceneryWritersFrames, RowsMatchByRoomAndGroupAndKeepByRoom) {
    // A room-local row wants the group with bit 15 set; a row for any room the plain group.
    row(0, 1, 5, 12, 1, 0);
    // An id list of its own, with 107 in it, makes row 0 recognisable: it shows as 7, while row 1
    // shows as 0.
    write_u32(0x80432000, 107);
    write_u32(td::table, 0x80432000);
    row(1, 1, 5, -1, 1, 0);
    EXPECT_EQ(steps(1), (std::vector<int>{0})) << "group 5 in room 12 takes the any-room row";
    object().u16(db::model_id, 0x8005);
    EXPECT_EQ(steps(1), (std::vector<int>{7}));
    write_u32(0x800BE9F0, 13);
    EXPECT_EQ(steps(1), (std::vector<int>{-1})) << "0x8005 is not group 5 of any room";
    row(2, 1, 0xFF, -1, 1, 0);
    EXPECT_EQ(steps(1), (std::vector<int>{0})) << "group 0xFF takes any object";

    // The retain argument depends on the room but is not its number: 3 in rooms 6 and 59, 62 in
    // rooms 62 and 13. Row 2 matches in each of them, so there is a load to look at.
    for (const auto& [room, keep] : std::vector<std::pair<int32_t, uint32_t>>{{6, 3}, {59, 3}, {62, 62}, {13, 62}}) {
        write_u32(0x800BE9F0, static_cast<uint32_t>(room));
        steps(1);
        EXPECT_EQ(neighbours.calls_to(game::fn::asset_load_inflate).back().u32("retain"), keep) << room;
    }
}

// With one image command the high half of the cached word stays 0, and the override entry then
// carries palette 0. Two frames of period 1 make the first step show frame 1 and the second return
// to frame 0, whose id has become 999 by then.
TEST_F(SceneryWritersFrames, OneImageHasNoPaletteAndAFailedLoadNoOverride) {
    plant_list(1);
    row(0, 2, 5, -1, 1, 0);
    steps(1);
    EXPECT_EQ(object().u32(ms::frames), 1u);
    EXPECT_EQ(read_u32(as::segment_override_table + 8), 0u);
    write_u32(frame_ids, 999);  // the next step shows frame 0
    steps(1);
    EXPECT_EQ(read_u8(as::segment_override_count), 0u);
    EXPECT_EQ(counter(), 0) << "the counter still moves on";
}

// A frame count or a period of 0 leaves nothing to divide or wrap the counter by, so such a row is
// dropped before any state is written. In the second part one row is empty and the other wants
// group 5 while the object is in group 6.
TEST_F(SceneryWritersFrames, EmptyRowsAndNoRowLeaveTheObjectAlone) {
    for (const auto& [frames, period] : std::vector<std::pair<uint8_t, uint8_t>>{{0, 3}, {4, 0}}) {
        row(0, frames, 5, -1, period, 0);
        object().u32(ms::position, 0).u32(ms::frames, 0);
        EXPECT_EQ(steps(2), (std::vector<int>{-1, -1}));
        EXPECT_EQ(object().u32(ms::position), 0u);
    }
    row(0, 0, 0, 0, 0, 0);
    object().u16(db::model_id, 6);
    row(1, 2, 5, -1, 1, 0);
    EXPECT_EQ(steps(1), (std::vector<int>{-1}));
    EXPECT_EQ(object().u32(ms::frames), 0u);
}

// The search returns the command number of the first 0xFD and stores that of the second through
// the pointer; a third is ignored. A result of 0 means either no image or an image in command 0,
// as the second case shows. 0xDF ends the search, so an 0xFD behind it does not count.
TEST_F(SceneryWritersFrames, TheImageSearchStopsAtTheEndOrTheCap) {
    const vaddr out = 0x80450000;
    struct Case {
        std::vector<uint32_t> ops;
        int32_t first, second;
    } cases[] = {{{0xE7, 0xFD, 0xF5, 0xFD, 0xFD, 0xDF}, 1, 3},
                 {{0xFD, 0xDF, 0xFD}, 0, 0},
                 {{0xE7, 0xDF, 0xFD, 0xFD}, 0, 0}};
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.ops.size(); i++) write_u32(list + 8 * static_cast<uint32_t>(i), c.ops[i] << 24);
        // A value the search would not produce, so the 0 read afterwards shows that the second
        // result is written even when there is no second image.
        write_u32(out, 0xAAAA);
        EXPECT_EQ(S32(call(game::dl_find_texture_images, list, out)), c.first);
        EXPECT_EQ(static_cast<int32_t>(read_u32(out)), c.second);
    }
    // This overwrites the earlier end commands too, so within this stretch the cap alone ends the
    // search.
    for (uint32_t i = 0; i < td::command_cap + 4; i++) write_u32(list + 8 * i, 0xE7000000);
    write_u32(list + 8 * (td::command_cap + 2), 0xFD000000);
    EXPECT_EQ(S32(call(game::dl_find_texture_images, list, out)), 0) << "past the cap is not looked at";
}

// ---- The rippling surface ----------------------------------------------------------

class SceneryWritersRipple : public SceneryWriters {
protected:
    static constexpr vaddr source = 0x80460000;
    // Enters the real object, matrix, angle and graphics routines, so the handlers work with true
    // sines and matrices. The vertices lie 0, 10, 20, 30 and 30 from the centre, and the high half
    // of the parameter word sets the radius R to 20, which puts vertices inside, on and outside
    // it.
    void SetUp() override {
        SceneryWriters::SetUp();
        for (const game::FunctionTable table : {game::dbobj_functions, game::matrix_functions, game::hud_angle_functions,
                                                game::gfx_functions}) {
            for (const game::GameFunction& f : table) enter(f.vram, f.func);
        }
        test::plant_game_maths(rdram);
        write_f32(game::ripple_data::radial_factor, 0.5f);
        write_f32(game::ripple_data::decay_factor, 0.75f);
        // Five vertices on the x axis, the last two at one place.
        const int16_t xs[] = {0, 10, 20, 30, 30};
        for (uint32_t j = 0; j < 5; j++) {
            for (uint32_t k = 0; k < 16; k += 4) write_u32(source + 16 * j + k, 0);
            write_u16(source + 16 * j, static_cast<uint16_t>(xs[j]));
        }
        for (uint32_t k = 0; k < 16 * 5; k += 4) write_u32(buffer_a + k, 0);
        object().u16(db::vertex_count, 5).u32(db::source_vertices, source).u32(db::routine_params, 20u << 16);
    }
    // This word is 0 until the first tick has allocated the state block, so a test has to tick
    // once before it reads any of the arrays.
    vaddr state() { return object().u32(game::ripple_data::state_word); }
    // The arrays are reached through pointers inside the state block: array_word is the offset of
    // the pointer, j the element behind it.
    float f32_at(vaddr array_word, uint32_t j) { return read_f32(read_u32(state() + array_word) + 4 * j); }
    void tick() { call(game::ripple_surface_update, object().at); }
};

TEST_F(SceneryWritersRipple, TheFirstTickSetsUpWeightsAndAdvancesTheClocks) {
    // The fake hands the call on to the real routine, so the call is recorded and the work is
    // still done.
    neighbours.fake(game::fn::dbobj_texture_frames_step,
                    [](uint8_t* r, recomp_context* c) { game::dbobj_texture_frames_step(r, c); });
    tick();
    ASSERT_NE(state(), 0u);
    namespace rs = game::ripple_state;
    const auto frames = neighbours.calls_to(game::fn::dbobj_texture_frames_step);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].address("cache"), state() + rs::frames_cache);
    EXPECT_EQ(frames[0].address("state"), state() + rs::frames_state);
    // Four byte clocks share this word and advance by 1, 2, 3 and 4 a tick. The top one gets to 4
    // x 64 = 256 after 64 ticks and so reads 0 again at the end of the test.
    EXPECT_EQ(object().u32(game::ripple_data::clocks), 0x04030201u);
    // The weight is 1 - r / R: 1 at the centre and 1 - 30 / 20 = -0.5 at vertex 3. The response
    // falls more slowly, by the radial factor 0.5: 1 - 0.5 x 20 / 20 = 0.5 at vertex 2 and 1 - 0.5
    // x 30 / 20 = 0.25 at vertex 4.
    EXPECT_FLOAT_EQ(f32_at(rs::weights, 0), 1.0f);
    EXPECT_FLOAT_EQ(f32_at(rs::weights, 3), -0.5f) << "beyond R the weight turns negative";
    EXPECT_FLOAT_EQ(f32_at(rs::responses, 2), 0.5f);
    EXPECT_FLOAT_EQ(f32_at(rs::responses, 4), 0.25f);
    const vaddr phases = read_u32(state() + rs::phases);
    EXPECT_EQ(read_u8(phases + 3), read_u8(phases + 4)) << "vertices at one place share a phase";
    EXPECT_EQ(read_u8(state() + rs::active), 0u);
    // No shimmer radius and no wave: the vertices stay where the source puts them.
    EXPECT_EQ(s16(buffer_a + 32), 20);
    for (int i = 0; i < 63; i++) tick();
    EXPECT_EQ(object().u32(game::ripple_data::clocks) >> 24, 0u) << "clock 3 wraps after 64 ticks";
}

// A wave is asked for through the low half of the set-up byte; the high half, 1 here, has to
// survive when the request is cleared. The phase reads 7 after the starting tick but 0 when the
// start routine is called by itself further down, because the tick also moves the new wave on.
TEST_F(SceneryWritersRipple, AnImpactDecaysByHalfWavesUntilItEnds) {
    neighbours.fake(game::fn::ripple_impact_start, [](uint8_t* r, recomp_context* c) { game::ripple_impact_start(r, c); });
    tick();
    namespace rs = game::ripple_state;
    object().u8(db::set_up_byte, 0x13);
    tick();
    EXPECT_EQ(object().u8(db::set_up_byte), 0x10u) << "state 3 starts the wave and is cleared";
    const auto starts = neighbours.calls_to(game::fn::ripple_impact_start);
    ASSERT_EQ(starts.size(), 1u) << "through the routine a mod may replace";
    EXPECT_EQ(starts[0].address("object"), object().at);
    EXPECT_EQ(read_u8(state() + rs::active), 1u);
    EXPECT_EQ(read_u8(state() + rs::phase), 7u);
    EXPECT_FLOAT_EQ(read_f32(state() + rs::amplitude), 260.0f);
    EXPECT_NE(s16(buffer_a + 2), 0) << "the centre heaves";
    std::vector<float> amplitudes{260.0f};
    // Notes each new amplitude once. The limit of 400 ticks ends the loop should the wave not die
    // out, and the check after it then fails.
    for (int i = 0; i < 400 && read_u8(state() + rs::active) != 0; i++) {
        tick();
        const float a = read_f32(state() + rs::amplitude);
        if (a != amplitudes.back()) amplitudes.push_back(a);
    }
    ASSERT_EQ(read_u8(state() + rs::active), 0u);
    // From 100 upward the amplitude is multiplied by the decay factor 0.75, below that by 0.5,
    // until it is 3 or less: 260, 195, 146.25, 109.69, 82.27, 41.13, 20.57, 10.28, 5.14, 2.57. The
    // products are exact in float, which allows a comparison for equality.
    std::vector<float> expected{260.0f};
    while (expected.back() > 3.0f) expected.push_back(expected.back() * (expected.back() < 100.0f ? 0.5f : 0.75f));
    EXPECT_EQ(amplitudes, expected);
    tick();
    EXPECT_EQ(s16(buffer_a + 2), 0) << "a calm surface does not heave";
    // An impact from outside starts the same wave at once.
    write_f32(read_u32(state() + rs::heights), 9.0f);
    // The first height was just set to 9, so the 0 found below shows that a start clears the
    // heights and a new wave takes over nothing from an old one.
    call(game::ripple_impact_start, object().at);
    EXPECT_EQ(read_u8(state() + rs::active), 1u);
    EXPECT_EQ(read_u8(state() + rs::phase), 0u);
    EXPECT_FLOAT_EQ(read_f32(state() + rs::amplitude), 260.0f);
    EXPECT_EQ(read_f32(read_u32(state() + rs::heights)), 0.0f) << "the surface starts flat";
}

// 0x4000 in the flag halfword marks vertex 2 as fixed. The low half of the parameter word now
// gives a shimmer radius of 8, which moves vertex 1, and the impact would heave the surface as
// well; vertex 2 has to stay at (20, 0, 0) through both.
TEST_F(SceneryWritersRipple, FixedVerticesNeitherShimmerNorHeave) {
    object().u32(db::routine_params, (20u << 16) | 8);
    write_u16(buffer_a + 16 * 2 + 6, 0x4000);
    tick();
    object().u8(db::set_up_byte, 3);
    for (int i = 0; i < 5; i++) {
        tick();
        EXPECT_EQ(s16(buffer_a + 32), 20);
        EXPECT_EQ(s16(buffer_a + 34), 0);
        EXPECT_EQ(s16(buffer_a + 36), 0);
    }
    EXPECT_NE(std::make_pair(s16(buffer_a + 16), s16(buffer_a + 20)), std::make_pair(int16_t{10}, int16_t{0}))
        << "an unfixed vertex circles";
}

// ---- Texture animators ---------------------------------------------------------------

class SceneryWritersTextures : public SceneryWritersRipple {
protected:
    // Gives the vertices texture coordinates 0x100 and 0x40 apart, so a mix-up of vertices or of s
    // and t shows. The spin scale is a double and is therefore written as 64 raw bits; at 0.5 a
    // rate of 180 means 90 degrees a tick.
    void SetUp() override {
        SceneryWritersRipple::SetUp();
        for (const game::GameFunction& f : game::hud_projection_functions) enter(f.vram, f.func);
        for (uint32_t j = 0; j < 5; j++) {
            write_u16(source + 16 * j + 8, static_cast<uint16_t>(0x100 * j));
            write_u16(source + 16 * j + 10, static_cast<uint16_t>(0x40 * j));
        }
        write_f32(game::vtx2d_rotate_factor, 3.14159265f / 180.0f);
        const double scale = 0.5;
        uint64_t bits;
        std::memcpy(&bits, &scale, 8);
        write_u64(game::texture_animator::spin_rate_scale, bits);
    }
    std::pair<int16_t, int16_t> st(vaddr buffer, uint32_t j) { return {s16(buffer + 16 * j + 8), s16(buffer + 16 * j + 10)}; }
};

// Bits 0-11 of the parameter word are A, bits 12-23 are B and the top byte is V. The offset (A
// cos, B sin) is added to the saved base list, so three calls at one angle all give 0x200 + 32;
// adding it to the buffer's own values would drift by 32 a call.
TEST_F(SceneryWritersTextures, AStillCircleKeepsItsFirstOffsetAndStepsTheFrames) {
    // A = 32, B = 16, V = 0: angle 0 gives (A, 0).
    object().u32(db::routine_params, (16u << 12) | 32);
    for (int i = 0; i < 3; i++) {
        call(game::texture_circle_scroll_update, object().at);
        EXPECT_EQ(st(buffer_a, 2), std::make_pair(int16_t{0x200 + 32}, int16_t{0x80}));
    }
    const vaddr state = object().u32(game::texture_animator::state);
    // The base list has 4 bytes a vertex, s before t, so the entry of vertex 2 starts at byte 8.
    EXPECT_EQ(read_u16(read_u32(state) + 4 * 2), 0x200u) << "the base list keeps the model's coordinates";
    neighbours.fake(game::fn::dbobj_texture_frames_step,
                    [](uint8_t* r, recomp_context* c) { game::dbobj_texture_frames_step(r, c); });
    call(game::texture_circle_scroll_update, object().at);
    const auto frames = neighbours.calls_to(game::fn::dbobj_texture_frames_step);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].address("cache"), state + game::texture_animator::circle_cache);
    EXPECT_EQ(frames[0].address("state"), state + game::texture_animator::circle_frames);

    // A quarter turn of the byte angle (bits 4-11 of the accumulator) moves to (0, B).
    object().u32(game::texture_animator::angle, 64u << 4);
    call(game::texture_circle_scroll_update, object().at);
    EXPECT_EQ(st(buffer_a, 0), std::make_pair(int16_t{0}, int16_t{16}));
    EXPECT_EQ(object().u32(game::texture_animator::angle), 64u << 4);

    object().u32(db::routine_params, 5u << 24);
    write_u32(0x800BE9E4, 3);
    // V times the frame ticks, 5 x 3 = 15, is added. That is less than one step of the byte angle,
    // 16, and the accumulator has to keep it or slow speeds would never turn.
    call(game::texture_circle_scroll_update, object().at);
    EXPECT_EQ(object().u32(game::texture_animator::angle), (64u << 4) + 15);
}

// The first call places the mesh in both buffers, model position plus object position, and saves s
// and t less 0x2000 as the base list. Later calls rewrite the texture coordinates but not the
// positions, so the source x of 500 written further down has no effect and the vertex stays at
// 110.
TEST_F(SceneryWritersTextures, ASpinPlacesTheMeshOnceAndTurnsByItsRate) {
    object().u16(db::pos, 100).u16(db::pos + 2, 200).u16(db::pos + 4, 300);
    object().u32(db::routine_params, (64u << 24) | (64u << 16) | 0);  // rate 0
    call(game::texture_spin_update, object().at);
    const vaddr base = object().u32(game::texture_animator::state);
    EXPECT_EQ(static_cast<int16_t>(read_u16(base + 4)), 0x100 - 0x2000);
    EXPECT_EQ(static_cast<int16_t>(read_u16(base + 6)), 0x40 - 0x2000);
    for (const vaddr b : {buffer_a, buffer_b}) EXPECT_EQ(xyz(b, 1), (std::vector<int16_t>{110, 200, 300}));
    const auto still = st(buffer_a, 1);
    call(game::texture_spin_update, object().at);
    EXPECT_EQ(st(buffer_a, 1), still) << "rate 0 stays at the first angle";

    write_u16(source + 16, 500);  // the model moving later changes nothing
    object().u32(db::routine_params, (64u << 24) | (64u << 16) | 180);  // 90 degrees a tick
    call(game::texture_spin_update, object().at);
    EXPECT_EQ(xyz(buffer_a, 1)[0], 110);
    EXPECT_FLOAT_EQ(object().f32(game::texture_animator::angle), 90.0f);
    const auto left = st(buffer_a, 1);
    object().u32(game::texture_animator::angle, 0);
    object().u32(db::routine_params, (64u << 24) | (64u << 16) | static_cast<uint16_t>(-180));
    // The stored angle was set back to 0, so the negative rate starts from the same place as the
    // positive one and ends at -90.
    call(game::texture_spin_update, object().at);
    EXPECT_FLOAT_EQ(object().f32(game::texture_animator::angle), -90.0f);
    EXPECT_NE(st(buffer_a, 1), left) << "a negative rate turns the other way";

    // The turn is handed the vertex count and the texture's width and height, each in its place.
    neighbours.fake(game::fn::vtx2d_rotate, [](uint8_t* r, recomp_context* c) { game::vtx2d_rotate(r, c); });
    // Width comes from the top byte and height from the byte below it; 64 and 48 differ here so
    // that an exchange of the two would show.
    object().u32(db::routine_params, (64u << 24) | (48u << 16));
    call(game::texture_spin_update, object().at);
    EXPECT_EQ(neighbours.calls_to(game::fn::vtx2d_rotate).at(0).words({"count", "width", "height"}),
              (std::vector<uint32_t>{5, 64, 48}));
}

// Both base lists ask the heap for four bytes a vertex, also of an object
// with none: a replaced heap routine sees the size the steps hand it.
TEST_F(SceneryWritersTextures, TheBaseListsAskForFourBytesAVertex) {
    struct Case {
        void (*handler)(uint8_t*, recomp_context*);
        uint16_t vertices;
    } const cases[] = {{game::texture_circle_scroll_update, 5}, {game::texture_circle_scroll_update, 0},
                       {game::texture_spin_update, 3}, {game::texture_spin_update, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        // A state word of 0 makes the handler run its set-up again, which is where the list is
        // requested. Otherwise the second case of each handler would keep the list of the case
        // before.
        object().u16(db::vertex_count, c.vertices).u32(game::texture_animator::state, 0);
        call(c.handler, object().at);
        EXPECT_EQ(test::last_heap_request(rdram), (std::array<uint32_t, 5>{4u * c.vertices, 1, 0, 0, 0}));
    }
}

// ---- Following scenery -----------------------------------------------------------------

class SceneryWritersFollowing : public SceneryWritersRipple {
protected:
    static constexpr vaddr camera = 0x80470000, character = 0x80471000;
    // The factors are simple numbers so that results can be worked out by hand. Projection offsets
    // of 0 and one texel a unit make a distance in the world equal to the change of s or t.
    void SetUp() override {
        SceneryWritersRipple::SetUp();
        for (const game::GameFunction& f : game::hud_trig_functions) enter(f.vram, f.func);
        namespace fd = game::following_data;
        write_f32(fd::tilt_factor, 1.0f);
        write_f32(fd::wobble_factor_a, 0.01f);
        write_f32(fd::wobble_factor_b, 0.1f);
        write_f32(fd::wobble_easing, 0.5f);
        write_f32(fd::connector_radians, 3.14159265f / 180.0f);
        write_f32(fd::yaw_degrees, 180.0f / 3.14159265f);
        for (vaddr a : {fd::projection_offset_x, fd::projection_offset_z}) write_f32(a, 0.0f);
        for (vaddr a : {fd::texels_per_x, fd::texels_per_z}) write_f32(a, 1.0f);
        neighbours.fake(game::fn::char_lookup, 0);  // char_lookup: nobody
    }
    // Passes the float arguments as raw bits in integer words, which is the form call takes here.
    void uv(float x, float z, float su, float sv) {
        call(game::projected_uv_follow, object().at, game::float_bits(x), game::float_bits(z), game::float_bits(su),
             game::float_bits(sv));
    }
};

// The tilt climbs to 75 before any wobble is added. Then an easing of 0.5 takes the wobble from 0
// half way to its target of 0.5, so the shown angle is 75.25. The base angle is kept apart from
// the shown one; otherwise each wobble would be added on top of the last.
TEST_F(SceneryWritersFollowing, ATiltClimbsADegreeAFrameThenWobbles) {
    neighbours.fake(game::fn::rand_u32, 100);  // rand_u32: a wobble target of 0.5 each frame
    object().u32(db::routine_params, 1);
    for (int i = 0; i < 75; i++) call(game::tilt_wobble_update, object().at);
    EXPECT_EQ(object().f32(game::following_data::base), 75.0f);
    EXPECT_EQ(object().f32(db::angles), 75.0f) << "no wobble while moving";
    call(game::tilt_wobble_update, object().at);
    EXPECT_EQ(object().f32(game::following_data::base), 75.0f);
    EXPECT_FLOAT_EQ(object().f32(db::angles), 75.25f) << "the wobble eases half way to its target";
    object().f32(game::following_data::base, 74.6f);
    call(game::tilt_wobble_update, object().at);
    EXPECT_EQ(object().f32(game::following_data::base), 75.0f) << "a remaining 0.4 closes at once";
}

TEST_F(SceneryWritersFollowing, AConnectorTurnsItsListedVerticesAboutItsNeighbour) {
    // A connector needs two objects before it in the table, so the set is rebuilt with three and
    // the last one connects. The object directly before it supplies the pivot and the angle.
    objects.emplace(rdram, 3);
    test::DbObject c = (*objects)[2], a = (*objects)[1];
    c.u16(db::vertex_count, 2).u32(db::source_vertices, source).u32(db::vertex_buffers, buffer_a);
    write_u16(source + 16, 15);
    write_u16(source + 18, 5);
    write_u16(source + 20, 7);
    write_u16(buffer_a, 0x1111);
    a.u16(db::pos, 5).u16(db::pos + 2, 5).f32(db::angles + 8, 90.0f);
    write_u8(game::following_data::connector_table, 1);
    write_u8(game::following_data::connector_table + 1, 1);
    write_u8(game::following_data::connector_table + 2, 0);
    call(game::connector_mesh_update, c.at);
    EXPECT_EQ(xyz(buffer_a, 1), (std::vector<int16_t>{5, 15, 7})) << "(10, 0) from the pivot turns to (0, 10)";
    EXPECT_EQ(read_u16(buffer_a), 0x1111u) << "unlisted vertices stay";
    // The second and last writing frame. The mark 0x2222 is set after it, so a third write would
    // replace the mark.
    call(game::connector_mesh_update, c.at);
    write_u16(buffer_a + 16, 0x2222);
    call(game::connector_mesh_update, c.at);
    EXPECT_EQ(read_u16(buffer_a + 16), 0x2222u) << "two frames of writing, then idle";

    // The first two objects have no two neighbours; a parameter word stops it.
    for (const uint32_t i : {0u, 1u}) {
        (*objects)[i].u16(db::vertex_count, 2).u32(db::source_vertices, source).u32(db::vertex_buffers, buffer_a);
        // Vertex 1 of buffer_a still holds 0x2222, so a write by either of these objects would
        // show in the final check.
        call(game::connector_mesh_update, (*objects)[i].at);
    }
    c.u32(db::routine_params, 1);
    // The neighbour's angle changes as well, so a handler that ignored the parameter word would
    // have a new position to write.
    a.f32(db::angles + 8, 0.0f);
    call(game::connector_mesh_update, c.at);
    EXPECT_EQ(read_u16(buffer_a + 16), 0x2222u);
}

// With the point on the object the offset is 0 and s stays 0x100. The scale works about 1024: 256
// is 768 below it, and at scale 2 half of that is left, 1024 - 384 = 640. Moving the point to (90,
// 205) adds 100 - 90 = 10 to s but 205 - 200 = 5 to t, so the two axes run in opposite senses.
TEST_F(SceneryWritersFollowing, AProjectedTextureFollowsThePointAndScalesAbout1024) {
    object().u16(db::pos, 100).u16(db::pos + 4, 200);
    for (uint32_t j = 0; j < 5; j++) write_u16(source + 16 * j + 8, static_cast<uint16_t>(0x100 * j));
    uv(100.0f, 200.0f, 1.0f, 1.0f);
    EXPECT_EQ(s16(buffer_a + 16 * 1 + 8), 0x100);
    EXPECT_EQ(xyz(buffer_b, 1), (std::vector<int16_t>{110, 0, 200})) << "both buffers placed in the world";
    uv(100.0f, 200.0f, 2.0f, 1.0f);
    EXPECT_EQ(s16(buffer_a + 16 * 1 + 8), 640) << "half way to 1024";
    uv(90.0f, 205.0f, 1.0f, 1.0f);
    EXPECT_EQ(s16(buffer_a + 16 * 1 + 8), 0x100 + 10);
    EXPECT_EQ(s16(buffer_a + 16 * 1 + 10), 5);

    // Following nobody changes nothing.
    object().u32(db::routine_params, 9);
    write_u16(buffer_a + 16 + 8, 0x3333);
    call(game::projected_uv_follow_character, object().at);
    EXPECT_EQ(read_u16(buffer_a + 16 + 8), 0x3333u);
    write_f32(character + 0x14, 100.0f);
    write_f32(character + 0x1C, 200.0f);
    // With a character already stored here the handler follows it although char_lookup finds
    // nobody. The character's x and z, at 0x14 and 0x1C, equal the object's, so the offset is 0.
    object().u32(game::following_data::followed, character);
    call(game::projected_uv_follow_character, object().at);
    EXPECT_EQ(s16(buffer_a + 16 + 8), 0x100);

    // A second buffer whose vertices would run past the end of RAM is left
    // as it is; the first is placed as before.
    const vaddr last = game::ram_end - 16;
    for (uint32_t i = 0; i < 16; i += 4) write_u32(last + i, 0x5A5A5A5Au);
    write_u16(buffer_a + 16 * 1, 0);
    // Clearing saved_st makes the next call place the mesh again. Five vertices need 80 bytes and
    // 16 are left before the end of RAM, so the second buffer is refused as a whole, including its
    // first vertex, which would still fit.
    object().u32(db::vertex_buffers + 4, last).u32(game::following_data::saved_st, 0);
    uv(100.0f, 200.0f, 1.0f, 1.0f);
    EXPECT_EQ(xyz(buffer_a, 1), (std::vector<int16_t>{110, 0, 200}));
    for (uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(read_u32(last + i), 0x5A5A5A5Au) << i;
}

// The yaw is 0 with the eye straight toward -z from the object at (100, 200), and 90 with the eye
// toward -x, at (50, 200). For the null camera the angle is first set to 1, which neither of the
// earlier positions gives.
TEST_F(SceneryWritersFollowing, AnObjectFacesTheCameraEye) {
    object().u16(db::pos, 100).u16(db::pos + 4, 200);
    write_u32(0x800DBFF0, camera);
    write_f32(camera + 0x2F8, 100.0f);
    write_f32(camera + 0x300, 150.0f);
    call(game::dbobj_face_camera, object().at);
    EXPECT_FLOAT_EQ(object().f32(db::angles + 4), 0.0f);
    write_f32(camera + 0x2F8, 50.0f);
    write_f32(camera + 0x300, 200.0f);
    call(game::dbobj_face_camera, object().at);
    EXPECT_NEAR(object().f32(db::angles + 4), 90.0f, 0.01f);
    write_u32(0x800DBFF0, 0);
    object().f32(db::angles + 4, 1.0f);
    call(game::dbobj_face_camera, object().at);
    EXPECT_EQ(object().f32(db::angles + 4), 1.0f) << "no camera: nothing";
}

// ---- Water wave and shore foam ----------------------------------------------------------

class SceneryWritersWater : public SceneryWritersRipple {
protected:
    // Makes a room 4 vertex's phase simply 100 - z. The shore line at -1000 lies below the z of
    // the source vertices, which keeps the squeeze out until a test moves the line. The routine
    // pointer is set because the foam recognises a wave surface by it.
    void SetUp() override {
        SceneryWritersRipple::SetUp();
        namespace wd = game::water_wave_data;
        write_f32(wd::origin_z, 100.0f);
        write_f32(wd::room4_phase_scale, 1.0f);
        write_f32(wd::squeeze_floor, 0.5f);
        write_f32(wd::shore_line, -1000.0f);
        object().u32(db::routine, game::fn::water_wave_update.address).u8(db::id, 0xF2);
    }
};

// The rooms on both sides of 4 and 19 are tried. The unchanged block count shows that a call in
// another room leaves nothing allocated.
TEST_F(SceneryWritersWater, OutsideRoomsFourAndNineteenTheWaveDoesNothing) {
    const size_t blocks = live_blocks();
    for (const int32_t room : {0, 3, 5, 18, 20}) {
        write_u32(0x800BE9F0, static_cast<uint32_t>(room));
        call(game::water_wave_update, object().at);
        EXPECT_EQ(object().u32(game::water_wave_data::state), 0u) << room;
    }
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(s16(buffer_a + 2), 0);
}

// A mesh without vertices asks the heap for blocks of its size, 0 (the heap
// gives its smallest block): the words the heap sees are the ones handed.
TEST_F(SceneryWritersWater, AMeshWithoutVerticesAsksTheHeapForNoBytes) {
    // Room 4, because in other rooms than 4 and 19 the water handler would turn back before it
    // asks the heap for anything.
    write_u32(0x800BE9F0, 4);
    object().u16(db::vertex_count, 0);
    struct Case {
        const char* what;
        std::function<void()> run;
    } const cases[] = {
        {"ripple", [this] { call(game::ripple_surface_update, object().at); }},
        {"water", [this] { call(game::water_wave_update, object().at); }},
        {"projected texture",
         [this] {
             call(game::projected_uv_follow, object().at, game::float_bits(3.0f), game::float_bits(5.0f),
                  game::float_bits(1.0f), game::float_bits(1.0f));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The words of all three handlers are cleared before each run, so each one goes through
        // its set-up whichever case ran before it.
        for (uint32_t word : {game::ripple_data::state_word, game::water_wave_data::state, game::following_data::saved_st}) {
            object().u32(word, 0);
        }
        c.run();
        EXPECT_EQ(test::last_heap_request(rdram), (std::array<uint32_t, 5>{0, 1, 0, 0, 0}));
    }
}

TEST_F(SceneryWritersWater, ARoomFourWaveLiftsShadesAndMovesOn) {
    write_u32(0x800BE9F0, 4);
    call(game::water_wave_update, object().at);
    const vaddr state = object().u32(game::water_wave_data::state);
    ASSERT_NE(state, 0u);
    namespace ws = game::wave_state;
    EXPECT_EQ(read_u8(read_u32(state + ws::phases)), 100u) << "W - z = 100";
    EXPECT_EQ(read_u8(state + ws::pulse_on), 0u) << "id 0xF2 shades instead of pulsing";
    // Phase 100 of 256: cos is about -0.81, so y = trunc(-81.x).
    EXPECT_LT(s16(buffer_a + 2), -75);
    EXPECT_GT(s16(buffer_a + 2), -85);
    EXPECT_NE(read_u8(buffer_a + 12), 0u);
    EXPECT_NE(read_u16(state + ws::accumulator), 0u);

    // A negative (W - z) gets phase byte 255.
    object().u32(game::water_wave_data::state, 0);
    write_u16(source + 4, 500);
    // With z at 500 the difference is 100 - 500 = -400. It is held at 255 and not cut to its low
    // byte, which would be 112.
    call(game::water_wave_update, object().at);
    EXPECT_EQ(read_u8(read_u32(object().u32(game::water_wave_data::state) + ws::phases)), 255u);
}

// Room 4's step is half the speed raised by the wave's modulation: the
// cosine of the phase plus the modulation offset, taken to 0..1.
TEST_F(SceneryWritersWater, ARoomFourStepIsHalfTheSpeedRaisedByTheModulatedPhase) {
    namespace ws = game::wave_state;
    write_u32(0x800BE9F0, 4);
    write_u32(0x800BE9E4, 3);  // frame ticks
    // The first call sets up the state with its speed and modulation; the second, with a planted
    // accumulator, makes the step that is measured. The accumulator's high byte is the phase, and
    // 0xB3 + 109 = 288 wraps to 32 of 256. The phase runs down, hence the subtraction.
    call(game::water_wave_update, object().at);
    const vaddr state = object().u32(game::water_wave_data::state);
    ASSERT_NE(state, 0u);
    ASSERT_EQ(read_u16(state + ws::speed), 474u);
    ASSERT_EQ(read_u8(state + ws::modulation), 109u);
    // Phase 0xB3 + 109 = 32 (cos 0.7071): 237 + 237 x 0.8536 = 439.3, three ticks.
    write_u16(state + ws::accumulator, 0xB37D);
    call(game::water_wave_update, object().at);
    EXPECT_EQ(read_u16(state + ws::accumulator), 0xB37D - 3 * 439);
}

// A pulsing surface's alpha runs 50..255 with the cosine of its pulse
// (2 a tick) plus its offset: none for id 0xF1, half a turn for the rest.
TEST_F(SceneryWritersWater, ARoomFourPulseOffsetsByHalfATurnBesideIdF1) {
    namespace ws = game::wave_state;
    write_u32(0x800BE9F0, 4);
    write_u32(0x800BE9E4, 3);  // frame ticks
    struct Case {
        uint8_t id, offset, alpha;
    } const cases[] = {{0xF1, 0x00, 219},   // cos(35) = 0.6534
                       {0x47, 0x80, 85}};  // cos(163) = -0.6534
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        object().u32(game::water_wave_data::state, 0).u8(db::id, c.id);
        call(game::water_wave_update, object().at);
        const vaddr state = object().u32(game::water_wave_data::state);
        ASSERT_NE(state, 0u);
        EXPECT_EQ(read_u8(state + ws::pulse_on), 1u);
        EXPECT_EQ(read_u8(state + ws::pulse_offset), c.offset);
        // The pulse goes from 29 to 29 + 2 x 3 = 35. With offset 0 the alpha is 152.5 + 102.5 x
        // 0.6534 = 219.5, cut to 219. With offset 0x80 the phase is 163 and the cosine changes
        // sign, so it is 152.5 - 67.0 = 85.5, cut to 85.
        write_u8(state + ws::pulse, 29);
        call(game::water_wave_update, object().at);
        EXPECT_EQ(read_u8(state + ws::pulse), 35u);
        EXPECT_EQ(object().u8(db::opacity), c.alpha);
    }
}

// The foam finds its surface by the id in the low byte of its parameter word and waits until that
// object has a wave state and runs the wave routine. With either missing it allocates nothing and
// can try again on a later frame, so the foam may be updated before its water.
TEST_F(SceneryWritersWater, FoamFollowsOnlyASurfaceTheWaveRuns) {
    test::DbObject foam = (*objects)[1];
    foam.u16(db::vertex_count, 5).u32(db::source_vertices, source).u32(db::vertex_buffers, 0x80480000)
        .u32(db::vertex_buffers + 4, 0x80481000).u32(db::routine_params, object().u8(db::id));
    const size_t blocks = live_blocks();
    call(game::shore_foam_update, foam.at);
    EXPECT_EQ(foam.u32(game::water_wave_data::state), 0u) << "the surface has no wave yet";
    write_u32(0x800BE9F0, 4);
    call(game::water_wave_update, object().at);
    const size_t with_wave = live_blocks();
    EXPECT_GT(with_wave, blocks);
    // The wave state is still in place and just the routine differs, which tests the second
    // condition by itself.
    object().u32(db::routine, game::fn::texture_scroll_update.address);
    call(game::shore_foam_update, foam.at);
    EXPECT_EQ(foam.u32(game::water_wave_data::state), 0u) << "not a wave surface";
    EXPECT_EQ(live_blocks(), with_wave);
    object().u32(db::routine, game::fn::water_wave_update.address);
    call(game::shore_foam_update, foam.at);
    EXPECT_NE(foam.u32(game::water_wave_data::state), 0u);
    EXPECT_GE(foam.u8(db::opacity), 50u);
    // Then the foam eases toward the wave's line (0 to 1) by its row's step,
    // down as well as up.
    namespace wd = game::water_wave_data;
    write_f32(wd::foam_table, 1.0f);
    write_f32(wd::foam_table + 4, 0.25f);
    // From 2 the line lies below and from -1 above, at least 1 away in both cases. With a gain of
    // 1 that is more than the step of 0.25, so the speed is the plain step with the sign of the
    // direction.
    for (const auto& [from, speed] : {std::pair{2.0f, -0.25f}, std::pair{-1.0f, 0.25f}}) {
        SCOPED_TRACE(from);
        write_f32(foam.at + wd::foam_position, from);
        write_f32(foam.at + wd::foam_speed, 0.0f);
        call(game::shore_foam_update, foam.at);
        EXPECT_EQ(read_f32(foam.at + wd::foam_speed), speed);
        EXPECT_EQ(read_f32(foam.at + wd::foam_position), from + speed);
    }
}

// Room 4 squeezes a vertex short of the shore line toward it by the wave
// and shades it by the squeezed factor; one at or past the line keeps its z.
TEST_F(SceneryWritersWater, ARoomFourVertexShortOfTheShoreIsSqueezedAndShadedByTheSqueeze) {
    write_u32(0x800BE9F0, 4);
    // Vertex 0, at z 0, is now 50 short of the line. The squeeze factor runs from the floor 0.5 to
    // 1 and is taken of the distance to the line, so the vertex ends somewhere between its own z
    // and half way to the line.
    write_f32(game::water_wave_data::shore_line, 50.0f);
    write_u16(source + 16 * 1 + 4, 60);  // vertex 1 beyond the line
    call(game::water_wave_update, object().at);
    // Vertex 0: phase 100 (cos -0.773), g = 0.1135, factor 0.5 x g + 0.5.
    EXPECT_EQ(s16(buffer_a + 4), 22) << "trunc(50 - 50 x 0.5568)";
    EXPECT_EQ(read_u8(buffer_a + 12), 226u) << "32.5 x (g + 1) + 190";
    EXPECT_EQ(read_u8(buffer_a + 13), 226u);
    EXPECT_EQ(s16(buffer_a + 16 + 4), 60) << "past the line: the first tick's z";
}

// Room 19: speed 601 and amplitude 36, the effect family started once with
// the room's word, and only the surface with id 0xFE turning its texture,
// by the rate once per call whatever the ticks.
TEST_F(SceneryWritersWater, ARoomNineteenSurfaceStartsItsEffectAndOnlyIdFETurnsItsTexture) {
    namespace ws = game::wave_state;
    namespace wd = game::water_wave_data;
    write_u32(0x800BE9F0, 19);
    write_u32(0x800BE9E4, 3);  // frame ticks
    write_f32(wd::turn_rate, 7.5f);
    write_u32(wd::room19_effect_word, 0x1234);
    // Chosen so that 0x100 and 0x10 are left once the handler has taken 0x2000 off each for its
    // base list.
    vertex_st(source, 0, 0x2100, 0x2010);
    neighbours.fake(game::fn::tex_scroll_add_dbobj, 0x80490000u);
    std::vector<float> angles;
    neighbours.fake(game::fn::vtx2d_rotate, [&](uint8_t*, recomp_context*) {
        angles.push_back(neighbours.last(game::fn::vtx2d_rotate).f32("angle"));
    });
    object().u8(db::id, 0xFE);
    call(game::water_wave_update, object().at);
    const vaddr state = object().u32(wd::state);
    ASSERT_NE(state, 0u);
    EXPECT_EQ(read_u16(state + ws::speed), 601u);
    EXPECT_EQ(read_f32(state + ws::amplitude), 36.0f);
    EXPECT_EQ(read_u32(state + ws::effect), 0x80490000u);
    const auto started = neighbours.calls_to(game::fn::tex_scroll_add_dbobj);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{started[0].address("object"), started[0].u32("asset"), started[0].u32("doubling"),
                                     started[0].u32("which"), started[0].u32("new_record"), started[0].u32("s_speed"),
                                     started[0].u32("t_speed")}),
              (std::vector<uint32_t>{object().at, 0x1234, 0, 0, 0, 0, 8}));
    const vaddr base = read_u32(state + ws::base_st);
    ASSERT_NE(base, 0u);
    EXPECT_EQ((std::vector<int16_t>{s16(base), s16(base + 2)}), (std::vector<int16_t>{0x100, 0x10}));
    const auto turn = neighbours.calls_to(game::fn::vtx2d_rotate);
    ASSERT_EQ(turn.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{turn[0].address("out"), turn[0].address("in"), turn[0].u32("count"),
                                     turn[0].u32("width"), turn[0].u32("height")}),
              (std::vector<uint32_t>{buffer_a, base, 5, 32, 32}));
    // The accumulator is unsigned and runs down from 0 by 601 for each of the 3 ticks, so it wraps
    // to 65536 - 1803 = 63733.
    EXPECT_EQ(read_u16(state + ws::accumulator), static_cast<uint16_t>(-601 * 3));
    call(game::water_wave_update, object().at);
    // The angle is handed over before the rate is added, so the first turn is by 0.
    EXPECT_EQ(angles, (std::vector<float>{0.0f, 7.5f})) << "7.5 a call, not a tick";
    EXPECT_EQ(neighbours.count(game::fn::tex_scroll_add_dbobj), 1u) << "started on the first tick only";

    // Another room-19 surface keeps its texture.
    object().u32(wd::state, 0).u8(db::id, 0xF1);
    neighbours.clear_calls();
    call(game::water_wave_update, object().at);
    EXPECT_EQ(read_u32(object().u32(wd::state) + ws::base_st), 0u);
    EXPECT_EQ(neighbours.count(game::fn::vtx2d_rotate), 0u);
}

// The foam follows its water object's wave with a speed that grows by the
// row's step and is clamped to the remaining scaled distance; s is its base
// less the offset, t goes on from last frame's buffer.
TEST_F(SceneryWritersWater, FoamSpeedGrowsByItsStepAndStopsAtTheScaledDistance) {
    namespace ws = game::wave_state;
    namespace wd = game::water_wave_data;
    constexpr vaddr foam_out = 0x80480000, foam_last = 0x80481000;
    // Row 1 of the table, picked by the 1 in bits 8 and up of the foam's parameter word; the byte
    // below holds the id of the water object.
    const vaddr row = wd::foam_table + wd::foam_row_size;
    write_f32(row + 0x00, 0.5f);    // gain
    write_f32(row + 0x04, 0.125f);  // speed step
    write_u16(row + 0x08, 100);     // s base
    write_u16(row + 0x0A, 30);      // s range
    write_u8(row + 0x0C, 0x40);     // phase offset, added to the water's
    write_u16(row + 0x0E, 30);      // t range
    write_u8(row + 0x10, 0);
    write_u8(row + 0x11, 99);
    for (uint32_t i = 0; i < 5; i++) {
        vertex_st(source, i, static_cast<int16_t>(1000 + i), 0);
        vertex_st(foam_out, i, 0, 0);
        vertex_st(foam_last, i, 0, static_cast<int16_t>(10 * i));
    }
    test::DbObject foam = (*objects)[1];
    // foam_out is buffer A and foam_last buffer B. The frame parity does not change in this test,
    // so each call writes A from B, and vertex 4 gets t = 40 + 7 every time instead of climbing
    // from call to call.
    foam.u16(db::vertex_count, 5).u32(db::source_vertices, source).u32(db::vertex_buffers, foam_out)
        .u32(db::vertex_buffers + 4, foam_last).u32(db::routine_params, 1u << 8 | object().u8(db::id));
    write_u32(0x800BE9F0, 4);
    call(game::water_wave_update, object().at);
    const vaddr wave = object().u32(wd::state);
    ASSERT_NE(wave, 0u);

    struct Step {
        uint16_t accumulator;  // the water's phase, high byte
        float position, speed;
        int16_t s0, t4;        // vertex 0's s, vertex 4's t
    };
    // Phase 0x40 + 0x40 = 128: target 0 (first tick: placed, still);
    // phase 0xC0 + 0x40 = 0 (wrapped): target 1, t wave 0.25.
    const Step steps[] = {{0x4000, 0.0f, 0.0f, 1000 - 100, 40 + 7},
                          {0xC000, 0.125f, 0.125f, 1000 - 103, 40 + 7},
                          {0xC000, 0.375f, 0.25f, 1000 - 111, 40 + 7},
                          {0xC000, 0.6875f, 0.3125f, 1000 - 120, 40 + 7}};  // clamped to (1 - 0.375) x 0.5
    // The speed grows by 0.125 a call to 0.125 and 0.25; the fourth call would make it 0.375 but
    // is held to 0.3125, which keeps the foam from running past its target. s is 1000 less 100 +
    // 30 x position: position 0.375 gives 111.25, cut to 111. The accumulator is planted each time
    // because the phase belongs to the water, not to the foam.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.position);
        write_u16(wave + ws::accumulator, st.accumulator);
        call(game::shore_foam_update, foam.at);
        EXPECT_NEAR(foam.f32(wd::foam_position), st.position, 1e-5f);
        EXPECT_NEAR(foam.f32(wd::foam_speed), st.speed, 1e-5f);
        EXPECT_EQ(s16(foam_out + 8), st.s0);
        EXPECT_EQ(s16(foam_out + 16 * 4 + 10), st.t4);
    }
    EXPECT_EQ(read_u8(row + 0x11), 4 * 2) << "cleared on the first tick, then 2 a tick";

    // Once vertex 0 of this frame's buffer has t of 0x801 or more, the t
    // step comes back by 0x800 for every vertex.
    for (const auto& [t0, back] : {std::pair{0x800, 0}, std::pair{0x801, 0x800}, std::pair{0x1234, 0x800}}) {
        SCOPED_TRACE(t0);
        // The handler looks at what this buffer holds before it writes it, and 0x800 itself is not
        // yet enough. Taking the same amount off each vertex keeps the differences between them:
        // vertex 0 gets 0 + 7 - 0x800 and vertex 4 stays 40 above it.
        vertex_st(foam_out, 0, 0, static_cast<int16_t>(t0));
        call(game::shore_foam_update, foam.at);
        EXPECT_EQ(s16(foam_out + 10), 7 - back);
        EXPECT_EQ(s16(foam_out + 16 * 4 + 10), 40 + 7 - back);
    }
}

} // namespace scenery_writers_test
