// Room ambient effect sets by kind: the set index taken, the slots each
// recipe loads, the objects it makes and their arguments, and the kinds that
// give -1, over recording creators and failing downloads.
#include "ambient_fixture.h"

namespace {

using game::float_bits;
using namespace test::ambient_fixture;

TEST_F(Ambient, EachKindLoadsItsSlotsAndMakesItsObjects) {
    // The arguments are compared as raw 32-bit words, so floats are given by their bit patterns
    // and -300 by its two's complement. f(k) is the bits of 1 + k, the value the fixture plants at
    // index k: f(2) is 3.0.
    const uint32_t half = float_bits(0.5f), minus = static_cast<uint32_t>(-300), all = 0xFFFFFFFF;
    struct Case {
        uint32_t kind;
        std::vector<uint32_t> slots;
        vaddr creator;
        Words args;  // the leading words compared
    };
    // start() makes every download fail, yet each of these kinds must still call its creator.
    // Kinds 2 and 6 ask for both their slots although the first fails, while kinds 4 and 10 stop
    // after slot 7.
    const Case cases[] = {
        {0, {}, game::fn::particle_cluster_spawn.address, {3, 0, 0xFE, 100, 200, minus, 0, 0x7FFF, 0xFF, 1, 0}},
        {1, {}, game::fn::particle_cluster_spawn.address, {3, first_character_position, 0xFE, 100, 200, minus, 0, 0x7FFF, 0xFF, 1, 0}},
        {2, {0, 1}, game::fn::flyer_spawn.address,
         {3, 0, 100, 200, minus, 63, 1, 30, 0, 0x00030003, 10, 0, 0, 1, 2, f(0), half, 0xE0}},
        {4, {7}, game::fn::flyer_scatter_spawn.address, {3, 0, 100, 200, minus, 320, 1, 0, f(2), half}},
        {5, {2, 3, 4, 5}, game::fn::flyer_spawn.address, {3, 0, 100, 200, minus, 80, 1, 96, 112, 77, 21, 3, 2, all, 0, f(4), half, 0xE0}},
        {6, {8, 9}, game::fn::flyer_spawn.address, {3, 0, 100, 200, minus, 80, 1, 96, 112, 125, 68, 2, 8, all, 2, f(6), half, 0xE0}},
        {7, {6}, game::fn::flyer_spawn.address, {3, 0, 100, 200, minus, 80, 1, 96, 112, 77, 20, 0, 6, 0, 2, f(7), f(8), 0xE0}},
        {10, {7}, game::fn::flyer_scatter_spawn.address, {3, 0, 100, 200, minus, 320, 1, 1, f(3), half}},
        {11, {2, 3, 4, 5}, game::fn::flyer_spawn.address, {3, 0, 100, 200, minus, 80, 1, 96, 112, 77, 21, 3, 2, all, 2, f(5), half, 0xE0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each of these kinds keeps its set reserved, so without freeing set 0 the second case
        // would return 1 and the fifth would be refused.
        write_u8(ambient_set_in_use, 0);
        EXPECT_EQ(start(c.kind), 0);
        EXPECT_EQ(in_use(0), 1);
        EXPECT_EQ(asked, c.slots) << "the failed first of a bare pair stops kind 4 at slot 7";
        const auto [creator, words] = made();
        EXPECT_EQ(creator, c.creator);
        EXPECT_EQ(Words(words.begin(), words.begin() + static_cast<long>(c.args.size())), c.args);
    }
}

TEST_F(Ambient, FourSetsInUseRefuseEveryKind) {
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(start(12), static_cast<int32_t>(i)) << "kind 12 reserves and makes nothing";
    EXPECT_EQ(made().first, 0u);
    // Kind 9 is refused too, although it reserves nothing when it succeeds. The free set is looked
    // for before any slot is asked for, hence the empty list.
    for (uint32_t kind : {0u, 5u, 9u, 12u}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(start(kind), -1);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(made().first, 0u);
    }
    EXPECT_EQ(neighbours.count(game::fn::chunk_burst), 0u);
}

// Kind 9 bursts the framework's floor chunks round the followed character.
TEST_F(Ambient, FloorChunksUseTheFollowedCharacterAndReserveNothing) {
    // With sets 0 and 1 taken, kind 9 returns 2, the first free index, but leaves that set's byte
    // clear.
    write_bytes(ambient_set_in_use, {1, 1, 0, 0});
    EXPECT_EQ(start(9, 4), 2);
    EXPECT_EQ(in_use(2), 0);
    // The character stands at (-10.75, 89.25, 189.25) with a size of 24:
    // the point is truncated toward zero.
    const auto bursts = neighbours.calls_to(game::fn::chunk_burst);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0].f32("size"), 24.0f);
    // The negative x tells truncation from rounding down: -10.75 must give -10, not -11. The
    // position passed to start(), (100, 200, -300), plays no part in this kind.
    EXPECT_EQ((std::vector<int32_t>{S32(bursts[0].u32("x")), S32(bursts[0].u32("y")), S32(bursts[0].u32("z")),
                                    S32(bursts[0].u32("count"))}),
              (std::vector<int32_t>{-10, 89, 189, 4}));
    EXPECT_EQ(made().first, 0u) << "no other creator";
}

TEST_F(Ambient, KindsThatGiveMinusOneLeaveTheSetFree) {
    EXPECT_EQ(start(8), -1);
    EXPECT_EQ(start(3), -1) << "the followed character has no player block";
    EXPECT_EQ(in_use(0), 0);
    // Kind 3 needs both a player block and the flag in it, so the two are supplied one at a time,
    // with a refusal expected in between.
    write_u32(character + cr::player_state.offset, player);
    EXPECT_EQ(start(3), -1) << "its flag is clear";
    write_u8(player + 0x57, 2);
    // Getting index 0 here also shows that the three refusals before it did not use up a set.
    EXPECT_EQ(start(3), 0);
    const auto [creator, words] = made();
    EXPECT_EQ(creator, game::fn::flyer_flock_spawn.address);
    EXPECT_EQ(Words(words.begin(), words.begin() + 9),
              (Words{3, 0, 100, 200, static_cast<uint32_t>(-300), 1, f(1), float_bits(0.5f), 0xE0}));
    // The byte stored is 2 but the answer is 1, so the routine returns a truth value and not the
    // byte itself. A null character gives 0.
    EXPECT_EQ(U32(call(game::char_player_flag_test, character)), 1u);
    EXPECT_EQ(U32(call(game::char_player_flag_test, 0u)), 0u);
}

TEST_F(Ambient, ACameraFollowingNoCharacterGivesMinusOne) {
    // start() passes camera 1, so the field cleared is in the second camera record. Kinds 3 and 9
    // both depend on the character found through it.
    write_u32(cameras + game::camera_record::size + game::camera_record::followed.offset, 0);
    for (uint32_t kind : {3u, 9u}) EXPECT_EQ(start(kind), -1) << kind;
    EXPECT_EQ(neighbours.count(game::fn::chunk_burst), 0u);
    EXPECT_EQ(in_use(0), 0);
}

TEST_F(Ambient, ClustersTakeTheLowByteOfTheCount) {
    // 0x1FF does not fit in a byte: the cluster creator must get 0xFF (255), while the flyer
    // creator below gets all 511.
    start(0, 0x1FF);
    EXPECT_EQ(made().second.at(0), 0xFFu);
    write_u8(ambient_set_in_use, 0);
    start(2, 0x1FF);
    EXPECT_EQ(made().second.at(0), 0x1FFu) << "the objects' creators get the whole count";
}

} // namespace
