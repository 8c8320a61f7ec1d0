#include <gtest/gtest.h>

#include "host/hooks/accessors.h"
#include "host/hooks/matrix_groups.h"
#include "host/hooks/widescreen.h"
#include "prism/extended_gbi.h"
#include "widescreen_fixture.h"

namespace matrix_groups_test {

using fennik::GbiCommand;
namespace ex = Prism::extended_gbi;

constexpr GbiCommand enable{ex::enable_w0, ex::enable_w1};
constexpr GbiCommand drawing{0x01020040, 0x06000000}; // what the drawer itself writes

class MatrixGroups : public test::WideScreenFixture {
protected:
    // One run of the effect pass for a view: the push hook, the pass's own
    // drawing (view 0 only), the pop hook; the cursor it returns.
    uint32_t effect_pass(uint32_t view) {
        ctx.r4 = game::reg_of(list);
        ctx.r5 = view;
        fennik::tag_effect_matrix_push(rdram, &ctx);
        uint32_t cursor = fennik::reg_word(ctx.r4);
        if (view == 0) cursor = put(cursor, {drawing});
        ctx.r2 = game::reg_of(cursor);
        fennik::tag_effect_matrix_pop(rdram, &ctx);
        return fennik::reg_word(ctx.r2);
    }
    void next_frame() { fennik::matrix_group_frame_advance(); }
};

TEST_F(MatrixGroups, CharacterModelIsGroupedByPassAndIndex) {
    write_u32(fennik::reg_word(ctx.r29) + 0x168, 0x1203); // draw pass 3 in the low byte
    ctx.r4 = game::reg_of(list);
    ctx.r5 = 0x10005;
    fennik::tag_object_matrix_push(rdram, &ctx);
    const uint32_t after_push = fennik::reg_word(ctx.r4);
    EXPECT_EQ(after_push, list + 24);
    ctx.r2 = game::reg_of(put(after_push, {drawing}));
    fennik::tag_object_matrix_pop(rdram, &ctx);
    EXPECT_EQ(fennik::reg_word(ctx.r2), list + 32 + 8);
    EXPECT_EQ(commands(list, 5), (std::vector<GbiCommand>{enable,
                                                           {ex::push_matrix_group, 0x43030005},
                                                           {0x02015555, 0},
                                                           drawing,
                                                           {ex::pop_matrix_group, 1}}));
}

TEST_F(MatrixGroups, EffectGroupExistsFromItsSecondFrameInARow) {
    // The first frame after start-up draws nothing and pushes nothing.
    EXPECT_EQ(effect_pass(0), list);
    next_frame();
    EXPECT_EQ(effect_pass(0), list + 40);
    EXPECT_EQ(commands(list, 5), (std::vector<GbiCommand>{enable,
                                                           {ex::push_matrix_group, 0x53480000},
                                                           {0x02410001, 0},
                                                           drawing,
                                                           {ex::pop_matrix_group, 1}}));
    next_frame();
    EXPECT_EQ(effect_pass(0), list + 40);
    // After two frames without the pass it starts over.
    next_frame();
    next_frame();
    next_frame();
    EXPECT_EQ(effect_pass(0), list);
    next_frame();
    EXPECT_EQ(effect_pass(0), list + 40);
    // One frame without it is enough to start over.
    next_frame();
    next_frame();
    EXPECT_EQ(effect_pass(0), list);
    next_frame();
    EXPECT_EQ(effect_pass(0), list + 40);
}

TEST_F(MatrixGroups, OtherViewsLeaveTheListWhereItWas) {
    EXPECT_EQ(effect_pass(0), list);
    EXPECT_EQ(effect_pass(1), list);
    next_frame();
    EXPECT_EQ(effect_pass(0), list + 40);
    // View 1's id was tagged in the frame before: its push and pop stay.
    EXPECT_EQ(effect_pass(1), list + 32);
    EXPECT_EQ(commands(list + 8, 1)[0], (GbiCommand{ex::push_matrix_group, 0x53480001}));
}

TEST_F(MatrixGroups, CursorOutsideConsoleRamIsLeftAlone) {
    ctx.r4 = game::reg_of(0x807FFFF0); // 24 bytes would pass the end of RAM
    ctx.r5 = 1;
    fennik::tag_object_matrix_push(rdram, &ctx);
    EXPECT_EQ(fennik::reg_word(ctx.r4), 0x807FFFF0u);
}

} // namespace matrix_groups_test
