#pragma once
// The console for the scene effects' tests: every game routine entered with
// the game's maths planted and its generator seeded (draws counted), objects
// from a pool linked at the head of their class list in group 0 (a creation
// can be refused), their ends recorded, and the view test scripted (every
// point in view unless a test queues results). The view's planes and cone
// are distinct values, so a test can tell each word of the view test apart.
#include <array>
#include <deque>
#include <optional>
#include <vector>

#include "game/behaviours/block4/small_queries.h"
#include "game/framework/scene_effect_routines.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/view_setup.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace test {

class SceneEffectFixture : public GameFixture {
protected:
    static constexpr game::vaddr pool = 0x80400000;
    static constexpr float near_distance = 20.0f, far_distance = 9000.0f, cone_x = 0.75f, cone_y = 0.5f;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        write_u64(game::rand_state, 0x2545F4914F6CDD1DULL);
        random.emplace(neighbours);
        neighbours.fake(game::fn::object_create, [this](uint8_t*, recomp_context* c) {
            const uint32_t cls = neighbours.last(game::fn::object_create).u32("cls");
            c->r2 = refuse_after-- == 0 ? 0 : static_cast<gpr>(static_cast<int32_t>(make(cls)));
        });
        neighbours.fake(game::fn::object_destroy);
        neighbours.fake(game::fn::func_1510AEE0, [this](uint8_t*, recomp_context* c) {
            c->r2 = outside.empty() ? 0 : outside.front();
            if (!outside.empty()) outside.pop_front();
        });
        write_u32(game::scene_fx_data::frame_ticks, 1);
        write_f32(game::near_plane, near_distance);
        write_f32(game::far_plane, far_distance);
        write_f32(game::view_cone_x, cone_x);
        write_f32(game::view_cone_y, cone_y);
    }

    // The last view test: view n's matrix, the point, the planes and the cone.
    void expect_last_view_test(uint32_t view, float x, float y, float z) {
        const auto test = neighbours.calls_to(game::fn::func_1510AEE0).back();
        EXPECT_EQ(test.address("matrix"), game::view_matrices + 64 * view);
        EXPECT_EQ((std::array{test.f32("x"), test.f32("y"), test.f32("z")}), (std::array{x, y, z})) << "the point";
        EXPECT_EQ((std::array{test.f32("near_distance"), test.f32("far_distance"), test.f32("side_x"), test.f32("side_y")}),
                  (std::array{near_distance, far_distance, cone_x, cone_y}))
            << "the planes and the cone";
    }

    // A pooled object of the class, its payload filled with a pattern.
    game::vaddr make(uint32_t cls) {
        const game::vaddr o = pool + 0x100 * static_cast<uint32_t>(created.size());
        for (uint32_t i = 0; i < 0x100; i += 4) write_u32(o + i, 0xA5A5A5A5);
        write_u8(o, static_cast<uint8_t>(cls));
        const game::vaddr head = game::object_list_head(0, cls);
        write_u32(o + game::listed_object::next, read_u32(head));
        write_u32(head, o);
        created.push_back(o);
        return o;
    }

    bool destroyed(game::vaddr o) const {
        for (const auto& c : neighbours.calls_to(game::fn::object_destroy))
            if (c.address("object") == o) return true;
        return false;
    }

    std::optional<RandomDraws> random;
    std::vector<game::vaddr> created;
    int refuse_after = -1;    // creations left before one is refused
    std::deque<gpr> outside;  // the view test's next answers, 1 outside
};

} // namespace test
