// The changed-attribute set, the attribute names the debugger prints and the
// unit texel-step test.
#include <gtest/gtest.h>

#include <string>

#include "prism/draw_status.h"

namespace draw_status_test {

using namespace Prism;

// Lists the set bits in ascending order by asking for all 32 attributes, so expected lists must be
// sorted too.
std::vector<uint32_t> changed(const DrawStatus& status) {
    std::vector<uint32_t> out;
    for (uint32_t a = 0; a < 32; a++) {
        if (status.isChanged(a)) out.push_back(a);
    }
    return out;
}

TEST(DrawStatus, StoredWordsGiveExactlyTheirBits) {
    EXPECT_FALSE(DrawStatus(0).hasChanges());
    EXPECT_FALSE(DrawStatus().hasChanges());
    EXPECT_EQ(changed(DrawStatus(1)), std::vector<uint32_t>{0});
    // 0x80000100 is bit 31 plus bit 8, which covers the highest bit as well.
    EXPECT_EQ(changed(DrawStatus(0x80000100)), (std::vector<uint32_t>{8, 31}));
    EXPECT_EQ(DrawStatus(0x0FFFFFFF).changedBits, 0x0FFFFFFFu);

    DrawStatus status;
    status.setChanged(DrawAttributeCombine);
    status.setChanged(DrawAttributeExtendedFlags);
    // Marking an attribute twice is the same as marking it once; a toggle would clear it here.
    status.setChanged(DrawAttributeCombine);
    status.setChanged(40); // names no bit
    EXPECT_EQ(changed(status), (std::vector<uint32_t>{7, 27}));
    status.clearChanged(DrawAttributeCombine);
    // Wrapped to 32 bits, 40 would mean bit 8, so numbers past 31 have to be ignored rather than
    // shifted.
    status.clearChanged(40);
    EXPECT_EQ(changed(status), std::vector<uint32_t>{27});
    // 59 - 32 = 27, the one bit still set, so a wrapped lookup would wrongly return true.
    EXPECT_FALSE(status.isChanged(59)) << "bit 27 is not reached by a number past 31";
    status.reset();
    EXPECT_FALSE(status.hasChanges());
}

TEST(DrawStatus, AttributeNames) {
    const std::map<uint32_t, std::string> named = {
        {0, "Zero"},       {1, "UID"},        {2, "Tris"},       {5, "Scissor"},       {7, "Combine"},
        {8, "Texture"},    {9, "OtherMode"},  {11, "GeometryMode"}, {12, "PrimColor"}, {13, "EnvColor"},
        {14, "FogColor"},  {15, "FillColor"}, {16, "BlendColor"}, {18, "Lights"},       {26, "Extended"},
    };
    // Goes past bit 31 and through the gaps in the table, such as 3 and 10, which must give
    // "Unknown" rather than a neighbour's name.
    for (uint32_t a = 0; a < 40; a++) {
        const auto found = named.find(a);
        // The std::string branch makes the expected value a string, so the text is compared and
        // not the pointers.
        EXPECT_EQ(drawAttributeName(a), found == named.end() ? "Unknown" : found->second) << a;
    }
    EXPECT_STREQ(drawAttributeName(0xFFFFFFFF), "Unknown");
}

// Both steps must have a magnitude of exactly 0x0400, with any combination of signs. One unit more
// on either side fails, and so does INT16_MIN, whose magnitude 32768 does not fit in 16 signed
// bits.
TEST(DrawStatus, UnitTexelSteps) {
    const struct {
        int16_t dsdx, dtdy;
        bool unit;
    } cases[] = {
        {0x0400, -0x0400, true},  {-0x0400, -0x0400, true}, {0x0400, 0x0400, true}, {-0x0400, 0x0400, true},
        {0x0400, 0x0200, false},  {0x0800, 0x0400, false},  {0, 0, false},          {0x0400, 0, false},
        {0x0401, 0x0400, false},  {-0x0401, -0x0400, false}, {INT16_MIN, 0x0400, false},
    };
    for (const auto& c : cases) EXPECT_EQ(rectHasUnitTexelStep(c.dsdx, c.dtdy), c.unit) << c.dsdx << ", " << c.dtdy;
}

} // namespace draw_status_test
