// The point ring shared by the lit-object streams and ribbons: appends past
// capacity, the walk order and the trim of a chain to a length.
#include <vector>

#include "game/type_effects/point_ring.h"
#include "support/console_fixture.h"

namespace point_ring_test {

using game::vaddr;
using game::point_ring::Ring;

constexpr vaddr points = 0x80300000;
constexpr uint32_t point_size = 40;

class PointRing : public test::ConsoleFixture {
protected:
    Ring ring(int capacity) { return Ring{points, 0, 0, 0, capacity, point_size}; }
    // Lays a point at x along the x axis, its segment length the distance to
    // the previous point laid.
    void lay(Ring& r, float x, float length) {
        write_f32(r.at(r.next), x);
        write_f32(r.at(r.next) + 4, 0.0f);
        write_f32(r.at(r.next) + 8, 0.0f);
        write_f32(r.at(r.next) + 0x0C, length);
        r.push();
    }
    std::vector<int> walk(const Ring& r) {
        std::vector<int> order;
        r.walk_newest_first([&](int i) { order.push_back(i); });
        return order;
    }
};

TEST_F(PointRing, HoldsOneFewerThanItsCapacityAndWalksNewestFirst) {
    Ring r = ring(25);
    for (int i = 0; i < 24; i++) lay(r, float(i), 1.0f);
    EXPECT_EQ(r.oldest, 0);
    EXPECT_EQ(r.next, 24);
    EXPECT_EQ(r.count, 24);
    lay(r, 24.0f, 1.0f);
    EXPECT_EQ(r.count, 24);
    EXPECT_EQ(r.oldest, 1);
    EXPECT_EQ(r.next, 0);
    EXPECT_EQ(r.newest(), 24);
    const std::vector<int> order = walk(r);
    ASSERT_EQ(order.size(), 24u);
    EXPECT_EQ(order.front(), 24);
    EXPECT_EQ(order[1], 23);
    EXPECT_EQ(order.back(), 1);
    EXPECT_TRUE(walk(ring(25)).empty());
}

TEST_F(PointRing, TrimCutsInsideASegmentOntoTheCut) {
    Ring r = ring(25);
    lay(r, 0.0f, 0.0f);
    lay(r, 10.0f, 10.0f);
    lay(r, 20.0f, 10.0f);
    // The cut falls in the oldest segment: its older end moves onto the cut.
    EXPECT_FLOAT_EQ(r.trim_to_length(rdram, 15.0f), 15.0f);
    EXPECT_EQ(r.count, 3);
    EXPECT_FLOAT_EQ(read_f32(r.at(0)), 5.0f);
    EXPECT_FLOAT_EQ(read_f32(r.at(1) + 0x0C), 5.0f);
    // A cut in the newer segment drops the points behind it.
    EXPECT_FLOAT_EQ(r.trim_to_length(rdram, 4.0f), 4.0f);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.oldest, 1);
    EXPECT_FLOAT_EQ(read_f32(r.at(1)), 16.0f);
    EXPECT_FLOAT_EQ(read_f32(r.at(2) + 0x0C), 4.0f);

    // A chain within the limit is left alone and its length reported.
    EXPECT_FLOAT_EQ(r.trim_to_length(rdram, 100.0f), 4.0f);
    EXPECT_EQ(r.count, 2);
}

TEST_F(PointRing, TrimAtAZeroLengthSegmentOnlyDropsPoints) {
    Ring r = ring(25);
    lay(r, 0.0f, 0.0f);
    lay(r, 10.0f, 10.0f);
    lay(r, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(r.trim_to_length(rdram, -1.0f), -1.0f);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.oldest, 1);
    EXPECT_FLOAT_EQ(read_f32(r.at(1)), 10.0f);
    EXPECT_FLOAT_EQ(read_f32(r.at(2) + 0x0C), 0.0f);
}

TEST_F(PointRing, AChainOfOnePointIsNotTrimmed) {
    Ring r = ring(25);
    lay(r, 0.0f, 5.0f);
    EXPECT_FLOAT_EQ(r.trim_to_length(rdram, -1.0f), 0.0f);
    EXPECT_EQ(r.count, 1);
}

} // namespace point_ring_test
