// Model piece bursts and the spawn hooks: the parameter blocks the builders
// hand to the class-16 creator, their draws and asset uses, and the calls
// each hook makes by object id, character type and room.
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "game/frame.h"
#include "game/sprite_particles/model_pieces.h"
#include "game/sprite_particles/spawn_hooks.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/block1/burst_set_piece.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block2/stomp_bursts.h"
#include "game/characters/character_life.h"
#include "game/emitters/effect_assets.h"
#include "game/modes/sprite_objects.h"
#include "game/sprite_particles/particle_bursts.h"
#include "sprite_particle_fixture.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
using game::float_bits;
namespace mp = game::model_piece_params;
namespace mpd = game::model_piece_data;
using Words = std::vector<uint32_t>;

// Runs the real piece builders against fakes for the asset loader, the release, the ring burst and
// the class-16 creator. The creator fake keeps a copy of each parameter block, so a test reads a
// piece's values from the bytes the builder handed over and not from a finished object.
class ModelPieces : public test::SpriteParticleFixture {
protected:
    // The loader fake returns dl as its display list. It must not be 0, because a zero display
    // list in a block is what the creator fake takes for a failed load.
    static constexpr vaddr object = 0x80640000, dl = 0x06001000;

    void SetUp() override {
        SpriteParticleFixture::SetUp();
        // The draws hook into the fixture's neighbours, so they can only be built once the base
        // SetUp has run; that is why the member is an optional.
        random.emplace(neighbours);
        neighbours.fake(game::fn::effect_asset_load, [this](uint8_t*, recomp_context* c) {
            loads.push_back(neighbours.last(game::fn::effect_asset_load).u32("n"));
            c->r2 = load_fails ? 0 : dl;
        });
        neighbours.fake(game::fn::effect_asset_release);
        neighbours.fake(game::fn::particle_ring_burst);
        // The block is copied while the call is in progress, since the builder may fill the same
        // storage again for its next piece. Copies kept per call let a test compare piece 0 with
        // piece 2.
        neighbours.fake(game::fn::object_create_class16, [this](uint8_t* r, recomp_context* c) {
            std::array<uint8_t, mp::size> block;
            game::read_bytes(r, neighbours.last(game::fn::object_create_class16).address("record"), block.data(),
                             block.size());
            blocks.push_back(block);
            // As its owner: no piece for a block without a display list.
            const bool has_list = block[mp::display_list.offset] | block[mp::display_list.offset + 1] |
                                  block[mp::display_list.offset + 2] | block[mp::display_list.offset + 3];
            // A full heap also gives 0, even for a block that has its display list. That is the
            // case in which an asset use was taken but no piece exists to hold it.
            c->r2 = heap_full || !has_list ? 0 : 0x80650000;
        });
        // The object starts zeroed, then gets its position as three signed halfwords at 0x10, 0x12
        // and 0x14: (100, 200, -300), with -300 stored as 0xFED4. The position expectations of the
        // debris and set piece tests are counted from these numbers.
        for (uint32_t i = 0; i < 0x80; i += 4) write_u32(object + i, 0);
        write_u16(object + 0x10, 100);
        write_u16(object + 0x12, 200);
        write_u16(object + 0x14, static_cast<uint16_t>(-300));
    }

    // The block holds raw big-endian bytes, so the word is put together by hand and its bits
    // copied into a float. blocks.at throws when fewer pieces were made than the test asks for,
    // instead of reading past the vector.
    float f(size_t piece, game::RecordField<float> field) {
        float v;
        const uint8_t* b = blocks.at(piece).data() + field.offset;
        const uint32_t w = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
        std::memcpy(&v, &w, 4);
        return v;
    }
    uint32_t byte(size_t piece, game::RecordField<uint8_t> field) { return blocks.at(piece)[field.offset]; }
    uint32_t word(size_t piece, uint32_t offset) {
        const uint8_t* b = blocks.at(piece).data() + offset;
        return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    }

    // model_piece_burst(count, asset, x, y, z, speed, smallest, largest, spread, landing, life, bounce, tag, group)
    void burst(uint32_t count) {
        // Float arguments travel as their bit patterns in the word list. The tests work back from
        // these values: centre (10, 20, 30), speed -4, scale 0.5 to 1, spread 64, landing action
        // 2, life 90, bounce -0.5, tag 7 and group 1.
        const uint32_t args[] = {count, 11, float_bits(10), float_bits(20), float_bits(30), float_bits(-4),
                                 float_bits(0.5f), float_bits(1.0f), float_bits(64), 2, 90, float_bits(-0.5f), 7, 1};
        game::call_function(rdram, &ctx, game::model_piece_burst, args, 14);
    }

    std::optional<test::RandomDraws> random;
    std::vector<std::array<uint8_t, mp::size>> blocks;
    std::vector<uint32_t> loads;
    bool heap_full = false, load_fails = false;
};

TEST_F(ModelPieces, BurstBlocksAndDraws) {
    // The factors are planted in memory, so the expected numbers follow from this test alone. With
    // speed -4 and a draw of 0x8000, the rise is -4 * (0x8000 / 65536 - 2) = -4 * -1.5 = 6.
    write_f32(mpd::burst_rise_factor, 1.0f / 65536);
    write_f32(mpd::burst_rise_base, -2.0f);
    write_f32(mpd::burst_spin_damping, 0.25f);
    write_f32(mpd::burst_floor_factor, 10.0f);
    // The first piece's twelve draws: position, velocity, spin, scale.
    random->script_u32({0x80000000, 0x40000000, 0, 0x80000000, 0x8000, 0x7FFF0000, 0x40000000, 0, 0, 0, 0x8000, 0xFFFF});
    burst(3);
    // Twelve draws for each of three pieces. The script covers the first piece only, so exact
    // values are checked on piece 0 and ranges on the others.
    EXPECT_EQ(random->order(), std::string(36, 'U'));
    EXPECT_EQ(loads, (Words{11, 11, 11}));
    ASSERT_EQ(blocks.size(), 3u);
    // A position draw counts by its upper half, taken as signed, over 65536 and times the spread
    // 64: 0x80000000 gives -32768 / 65536 * 64 = -32, and 0x40000000 gives 16. The x velocity
    // works the same way with a span of 15, hence -7.5.
    EXPECT_EQ((std::vector<float>{f(0, mp::position[0]), f(0, mp::position[1]), f(0, mp::position[2])}),
              (std::vector<float>{10 - 32, 20 + 16, 30}));
    EXPECT_FLOAT_EQ(f(0, mp::velocity[0]), -7.5f);
    EXPECT_FLOAT_EQ(f(0, mp::velocity[1]), 0x8000 * (-4.0f / 65536) + 8.0f);
    EXPECT_FLOAT_EQ(f(0, mp::velocity[2]), 32767 * 15.0f / 65536);
    EXPECT_FLOAT_EQ(f(0, mp::spin[0]), 2.5f);
    // Scale draws count by their lower half, unsigned: 0 gives the smallest 0.5, 0x8000 gives
    // 0.75, and 0xFFFF comes just short of the largest, 1.0.
    EXPECT_EQ((std::vector<float>{f(0, mp::scale[0]), f(0, mp::scale[1]), f(0, mp::scale[2])}),
              (std::vector<float>{0.5f, 0.75f, 0.5f + 0xFFFF / 65536.0f * 0.5f}));
    // The floor offset grows with the sum of the three scales: about 2.25 times the planted 10,
    // plus 20, is 42.4999, which is cut to 42.
    EXPECT_EQ(byte(0, mp::floor_offset), static_cast<uint32_t>((0.5f + 0.75f + 0.5f + 0xFFFF / 65536.0f * 0.5f) * 10 + 20));
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        for (uint32_t axis = 0; axis < 3; axis++) {
            EXPECT_GE(f(i, mp::scale[axis]), 0.5f);
            // The upper limit is exclusive, because the largest lower half is 0xFFFF and the
            // division is by 65536.
            EXPECT_LT(f(i, mp::scale[axis]), 1.0f);
        }
        EXPECT_EQ((Words{word(i, mp::life), word(i, mp::display_list), byte(i, mp::routine_kind), byte(i, mp::alpha),
                         byte(i, mp::asset), byte(i, mp::landing_action), byte(i, mp::draw_mode),
                         byte(i, mp::shade_combine), byte(i, mp::flags)}),
                  (Words{90, dl, 2, 255, 11, 2, 1, 1, 0}));
        // The bounce argument -0.5 arrives unchanged as the vertical bounce, and the spin damping
        // is the planted 0.25.
        EXPECT_EQ((std::vector<float>{f(i, mp::horizontal_bounce), f(i, mp::vertical_bounce), f(i, mp::spin_damping)}),
                  (std::vector<float>{0.375f, -0.5f, 0.25f}));
    }
    const auto made = neighbours.calls_to(game::fn::object_create_class16).at(0);
    EXPECT_EQ((Words{made.u32("tag"), made.u32("group")}), (Words{7, 1}));
    // Each of the three loads took a use that its piece now holds, so a release here would take
    // the asset away from a living piece.
    EXPECT_EQ(neighbours.count(game::fn::effect_asset_release), 0u);
}

TEST_F(ModelPieces, AssetUsesOfPiecesThatAreNotMade) {
    // The creates field serves twice: as the count passed to the burst and as the number of blocks
    // expected at the creator. A piece that cannot be made therefore must not end the loop early.
    struct Case {
        const char* name;
        bool heap_full, load_fails;
        size_t creates, releases;
    };
    const Case cases[] = {
        {"the heap is full: each use is given back", true, false, 2, 2},
        {"the asset did not load: the creator makes no piece, no use to give back", false, true, 2, 0},
        {"nothing for a count of 0", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heap_full = c.heap_full;
        load_fails = c.load_fails;
        blocks.clear();
        neighbours.clear_calls();
        burst(c.creates);
        // Every block goes to the creator, which decides on the display list.
        ASSERT_EQ(blocks.size(), c.creates);
        for (size_t i = 0; i < blocks.size(); i++) EXPECT_EQ(word(i, mp::display_list.offset), c.load_fails ? 0u : dl);
        const auto releases = neighbours.calls_to(game::fn::effect_asset_release);
        EXPECT_EQ(releases.size(), c.releases);
        // The release has to name the asset that was loaded, 11 in the burst's arguments, or the
        // use count of another asset would drop.
        for (const test::DeclaredCall& r : releases) EXPECT_EQ(r.u32("n"), 11u);
    }
}

TEST_F(ModelPieces, DebrisOfALevelObject) {
    // The table's ids 31 to 36 share nothing with base + piece (1 to 6), so the list of loads
    // shows which rule chose the assets.
    write_bytes(mpd::debris_asset_ids, {31, 32, 33, 34, 35, 36});
    // Each offset is three floats, 12 bytes apart. The y part alternates between 20 and -20 so
    // that pieces on both sides of the object's origin are covered.
    for (uint32_t i = 0; i < 6; i++) {
        write_f32(mpd::debris_piece_offsets + 12 * i, 10.0f * i);
        write_f32(mpd::debris_piece_offsets + 12 * i + 4, i % 2 ? -20.0f : 20.0f);
        write_f32(mpd::debris_piece_offsets + 12 * i + 8, -5.0f);
    }
    write_f32(mpd::debris_speed, 0.5f);
    struct Case {
        const char* name;
        uint32_t base, mode;
        Words assets;
    };
    const Case cases[] = {
        {"mode 1: base + piece", 1, 1, {1, 2, 3, 4, 5, 6}},
        {"mode 3: the table wins", 1, 3, {31, 32, 33, 34, 35, 36}},
        {"mode 0: the base for all", 169, 0, {169, 169, 169, 169, 169, 169}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loads.clear();
        blocks.clear();
        neighbours.clear_calls();
        // Each run leaves this mark at 1, as the last check of the loop expects. Without the
        // reset, the later cases would pass on the mark of the first.
        write_u8(object + mpd::dbobj_removed, 0);
        // The number of draws is taken as a difference, so it does not matter what earlier cases
        // left in the log. Six pieces with six draws each make 36.
        const size_t before = random->order().size();
        // Piece 0's draws: r16 of 0x4000, -0x4000, 0x2000 add 1, -1, 0.5 to
        // its velocity; 0x1000, -0x1000, 0x6666 give its spins. Piece 1's are 0.
        random->script_u32({0x40000000, 0xC0000000, 0x20000000, 0x10000000, 0xF0000000, 0x66660000,
                            0, 0, 0, 0, 0, 0});
        // After the object come the base id, landing action 8, the mode, the tag and the group.
        // The 8 reappears in the blocks below.
        const uint32_t args[] = {object, c.base, 8, c.mode, 7, 1};
        game::call_function(rdram, &ctx, game::spawn_hook_debris, args, 6);
        EXPECT_EQ(loads, c.assets);
        EXPECT_EQ(random->order().size() - before, 36u);
        ASSERT_EQ(blocks.size(), 6u);
        // Offset (0, 20, -5) at speed 0.5: (0, 10 + 7, -2.5) plus the draws.
        EXPECT_EQ((std::vector<float>{f(0, mp::velocity[0]), f(0, mp::velocity[1]), f(0, mp::velocity[2])}),
                  (std::vector<float>{1.0f, 16.0f, -2.0f}));
        // Spins take the signed upper half of a draw with a span of 5: 0x1000 is 4096, and 4096 *
        // 5 / 65536 = 0.3125.
        EXPECT_EQ((std::vector<float>{f(0, mp::spin[0]), f(0, mp::spin[1]), f(0, mp::spin[2])}),
                  (std::vector<float>{0.3125f, -0.3125f, 0x6666 * 5.0f / 65536}));
        // Below or above the origin, pieces rise alike.
        EXPECT_FLOAT_EQ(f(1, mp::velocity[1]), 17.0f);
        EXPECT_EQ((std::vector<float>{f(1, mp::position[0]), f(1, mp::position[1]), f(1, mp::position[2])}),
                  (std::vector<float>{110, 180, -305}));
        EXPECT_EQ((Words{byte(2, mp::landing_action), byte(2, mp::floor_offset), byte(2, mp::draw_mode),
                         byte(2, mp::asset), word(2, mp::life)}),
                  (Words{8, 60, 0, c.assets[2], 60}));
        // The ring takes the object's x and z, but its y is 80 less than the object's: 200 becomes
        // 120.
        const auto ring = neighbours.calls_to(game::fn::particle_ring_burst).at(0);
        EXPECT_EQ((std::vector<float>{ring.f32("x"), ring.f32("y"), ring.f32("z"), ring.f32("radius"),
                                      ring.f32("size_spread")}),
                  (std::vector<float>{100, 120, -300, 70, 300.0f / 65536}));
        EXPECT_EQ(
            (Words{ring.u32("size_base"), ring.u32("colour"), ring.u32("count"), ring.u32("tag"), ring.u32("group")}),
            (Words{500, 0, 10, 7, 1}));
        EXPECT_EQ(read_u8(object + mpd::dbobj_removed), 1);
    }
}

TEST_F(ModelPieces, SetPieceBurstLandsAndStops) {
    // An entry is a halfword asset id followed, from byte 4, by six floats. Here they are 1, -8,
    // 3, 4, 5 and 6: the first three are the piece's offset, and the last comes back as its z
    // rotation.
    for (uint32_t i = 0; i < 6; i++) {
        const vaddr e = mpd::model_burst_pieces + mpd::model_burst_entry * i;
        write_u16(e, static_cast<uint16_t>(0x100 + i));
        for (uint32_t w = 0; w < 6; w++) write_f32(e + 4 + 4 * w, w == 1 ? -8.0f : 1.0f + w);
    }
    write_f32(mpd::model_rise, 0.5f);
    write_f32(mpd::model_speed, 0.25f);
    write_f32(mpd::model_spin_factor, 3.0f);
    random->script_unit({0.5f, 0.25f});
    const uint32_t args[] = {object, 7, 1};
    game::call_function(rdram, &ctx, game::effect_model_burst, args, 3);
    // The ids lie above 255, so this list shows that the loader receives the whole halfword, while
    // the block's one-byte asset field reads 0 for id 0x100.
    EXPECT_EQ(loads, (Words{0x100, 0x101, 0x102, 0x103, 0x104, 0x105}));
    // Two unit draws for each of six pieces, logged as R where the word draws of the other bursts
    // are logged as U.
    EXPECT_EQ(random->order(), std::string(12, 'R'));
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ((Words{byte(0, mp::asset), byte(0, mp::landing_action), byte(0, mp::draw_mode), byte(0, mp::shade_combine)}),
              (Words{0, 6, 2, 1}));
    // The y offset -8 at rise 0.5 becomes a positive 4. The scripted draws 0.5 and 0.25 give the
    // spins 0 and -2.5, which fits (draw - 0.5) * 10.
    EXPECT_EQ((std::vector<float>{f(0, mp::velocity[1]), f(0, mp::spin[0]), f(0, mp::spin[1]), f(0, mp::spin[2]),
                                  f(0, mp::rotation[2]), f(0, mp::scale[1])}),
              (std::vector<float>{4.0f, 12.0f, 0.0f, -2.5f, 6.0f, 2.0f}));
    // Offset (1, -8, 3) from the object at (100, 200, -300); x and z thrown at 0.25 of it.
    EXPECT_EQ((std::vector<float>{f(0, mp::position[0]), f(0, mp::position[1]), f(0, mp::position[2]),
                                  f(0, mp::velocity[0]), f(0, mp::velocity[2])}),
              (std::vector<float>{101, 192, -297, 0.25f, 0.75f}));
    EXPECT_EQ(read_u8(object + mpd::dbobj_removed), 1);
}

// Adds nothing to the fixture; the separate name makes the test runner list the hook tests as
// their own suite.
class SpawnHooks : public ModelPieces {};

TEST_F(SpawnHooks, CallsByIdTypeAndRoom) {
    namespace shd = game::spawn_hook_data;
    // With the routines behind the hooks faked, only the choice of calls is under test. The debris
    // routine, which runs for real in its own test above, is a fake here too.
    neighbours.fake_all(game::fn::rect_edge_burst, game::fn::spawn_hook_debris, game::fn::chunk_burst_sin,
                        game::fn::char_joint_line_spawns, game::fn::char_floor_ring_burst,
                        game::fn::spawn_burst_set_piece, game::fn::char_remove, game::fn::sound_play_character_voice);
    const vaddr character = 0x800CC2D0 + 812 * 3;
    struct Case {
        const char* name;
        recomp_func_t* hook;
        Words args;
        uint8_t id, type;
        uint32_t room;
        std::vector<std::pair<uint32_t, Words>> calls;  // address, first declared words
    };
    const Case cases[] = {
        {"edge burst 0xF6", game::dbobj_edge_burst, {object, 7, 1}, 0xF6, 0, 0,
         {{game::fn::rect_edge_burst.address, {object, float_bits(200), float_bits(400), float_bits(-1800), float_bits(-1000),
                                 float_bits(-1200), 2, 5, 4, 10, float_bits(1.0f), 7, 1}}}},
        {"edge burst 0xF8 reads its height", game::dbobj_edge_burst, {object, 7, 1}, 0xF8, 0, 0,
         {{game::fn::rect_edge_burst.address, {object, float_bits(100), float_bits(160), float_bits(-2500), float_bits(-75.5f),
                                 float_bits(0), 2, 5, 4, 4, float_bits(0.5f), 7, 1}}}},
        {"edge burst of another id", game::dbobj_edge_burst, {object, 7, 1}, 0xF7, 0, 0, {}},
        {"code 41 in room 2", game::spawn_hook_debris_by_room, {object, 7, 1}, 0, 0, 2,
         {{game::fn::spawn_hook_debris.address, {object, 1, 1, 1, 7, 1}}}},
        {"code 41 in room 16", game::spawn_hook_debris_by_room, {object, 7, 1}, 0, 0, 16,
         {{game::fn::spawn_hook_debris.address, {object, 169, 8, 0, 7, 1}}}},
        {"code 41 in room 5", game::spawn_hook_debris_by_room, {object, 7, 1}, 0, 0, 5, {}},
        {"burst of type 0x13", game::spawn_hook_burst, {character, 7}, 0, 0x13, 0,
         {{game::fn::chunk_burst_sin.address, {character, 7}}, {game::fn::sound_play_character_voice.address, {0x69, character, 32000, 200, 2000}}}},
        {"burst of type 0x1E", game::spawn_hook_burst, {character, 7}, 0, 0x1E, 0,
         {{game::fn::char_joint_line_spawns.address, {character, 7}}}},
        {"burst of type 0x54", game::spawn_hook_burst, {character, 7}, 0, 0x54, 0,
         {{game::fn::char_floor_ring_burst.address, {character, 7}}}},
        {"burst of another type", game::spawn_hook_burst, {character, 7}, 0, 0x12, 0, {}},
        {"remove type 0x33", game::spawn_hook_remove, {character}, 0, 0x33, 0,
         {{game::fn::spawn_burst_set_piece.address, {character}}, {game::fn::char_remove.address, {character, 1}}}},
        {"remove another type", game::spawn_hook_remove, {character}, 0, 0x32, 0, {{game::fn::char_remove.address, {character, 1}}}},
    };
    // The 0xF8 case expects this number as the fifth word of its call, so a height fixed in the
    // code would fail.
    write_f32(shd::edge_offset_f8, -75.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Id, type and room are all written for each case, also where the hook reads just one of
        // them, so no value from an earlier case can decide a later one.
        write_u8(object + shd::dbobj_id, c.id);
        write_u8(character + shd::character_type, c.type);
        write_u32(shd::current_room, c.room);
        write_u8(object + mpd::dbobj_removed, 0);
        neighbours.clear_calls();
        game::call_function(rdram, &ctx, c.hook, c.args.data(), c.args.size());
        std::vector<std::pair<uint32_t, Words>> calls;
        for (const test::NeighbourCall& n : neighbours.calls()) {
            // Looks up how many argument words the case lists for this routine. A call the case
            // does not list gets 0 words but still joins the list, so the comparison below fails
            // on it. Two expected calls to one routine would both use the first one's count.
            const size_t count = [&] {
                for (const auto& e : c.calls) if (e.first == n.vram) return e.second.size();
                return size_t{0};
            }();
            calls.emplace_back(n.vram, test::declared_words(n, count));
        }
        // The vectors are compared in order, so type 0x33 must spawn its set piece before the
        // character is removed.
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(read_u8(object + mpd::dbobj_removed), 0) << "the hooks themselves never mark the object";
    }
}

} // namespace
