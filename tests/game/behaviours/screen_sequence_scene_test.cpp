// The scene script's command 66 reaching the presentation: the real record
// driver and creation dispatcher write the request, the real dispatcher of
// the presentation performs it on real class-94 objects.
#include <gtest/gtest.h>

#include "game/behaviours/block1/screen_sequence.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "modes/scene_fixture.h"
#include "game/spray_effects/screen_filter.h"

namespace screen_sequence_scene_test {

using game::vaddr;
namespace fn = game::fn;
namespace sq = game::screen_seq;
namespace ss = game::screen_sprite;

class ScreenSequenceScene : public test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        write_u8(game::object_data::object_cursor_count, 0xFF);
        neighbours.fake(test::neighbour_address("func_1502460C"), game::func_1502460C);
        neighbours.fake(fn::effect_class90_create, [this](uint8_t* r, recomp_context* c) {
            ++effects_made;
            c->r2 = game::call(r, c, game::object_create, 90u, 0u, 32u, 0u, 0xFFu, 1u);
        });
    }

    // One command-66 record on a scenery-less track, offered at time 0.
    void run_command(int8_t argument) {
        test::SceneTrack t;
        t.kind = 0;
        t.path = {{0, 0, 0}};
        t.events = test::SceneEventList{.scene_end = 1000, .records = {{5, 30, 66, argument}}};
        test::SceneAsset a;
        a.tracks = {t};
        start(a);
        game::call(rdram, &ctx, game::scene_event_run, read_u32(game::scene_data::event_lists) + 32, 0u, 4u, 0u, 0u);
        drop_scene();
    }

    int effects_made = 0;
};

TEST_F(ScreenSequenceScene, Command66StartsThenShowsTheBadge) {
    run_command(0);
    EXPECT_EQ(read_u8(sq::state), 1) << "argument 0 asks for request 1";
    write_u32(sq::slot(7), 0x80123450);  // a sprite of an earlier step: forgotten, never destroyed
    game::call(rdram, &ctx, game::func_150B6BC0);
    EXPECT_EQ(effects_made, 1);
    EXPECT_NE(read_u32(sq::effect), 0u);
    EXPECT_EQ(read_u32(sq::slot(7)), 0u);
    EXPECT_EQ(read_u8(sq::state), sq::idle);

    run_command(4);
    EXPECT_EQ(read_u8(sq::state), 5);
    game::call(rdram, &ctx, game::func_150B6BC0);
    const vaddr badge = read_u32(sq::slot(0));
    ASSERT_NE(badge, 0u);
    EXPECT_EQ(read_u8(badge + game::listed_object::class_no), ss::cls);
    EXPECT_EQ(read_u32(badge + ss::header), sq::badge_sprite);
}

} // namespace screen_sequence_scene_test
