/*
 * Prepares the state that the light tests share. SetUp starts a game heap and scripted random
 * draws and fakes the sine, angle, matrix and volume routines, so results depend on what a test
 * plants. plant_lights then builds a linked list of lights in game memory, and words_to reads
 * memory back up to a given end.
 */
#include "light_fixture.h"

#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "game/scripting/entity_volumes.h"
#include "support/game_heap.h"

namespace test {
namespace lr = game::light_record;

void LightFixture::SetUp() {
    GameFixture::SetUp();
    enter_game_routines();
    start_game_heap(rdram, &ctx, neighbours, 0x10000);
    draws.emplace(neighbours);
    neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
    neighbours.fake(game::fn::wrap_angle_360, [](uint8_t*, recomp_context* c) { c->f0.fl = c->f12.fl; });
    // The identity view: a light's view-space position is its world position.
    neighbours.fake(game::fn::mtx_xform_point, [](uint8_t* r, recomp_context* c) {
        for (unsigned i = 0; i < 3; i++) game::write_u32(r, game::arg_word(r, c, 4 + i), game::arg_word(r, c, 1 + i));
    });
    // The answer is inverted: 0 means the point is inside, so a zone that is not in
    // zones_holding_point gives 1.
    neighbours.fake(game::fn::entity_volume_test,
                    [this](uint8_t*, recomp_context* c) { c->r2 = zones_holding_point.count(U32(c->r5)) ? 0 : 1; });
    neighbours.clear_calls();
}

std::vector<game::vaddr> LightFixture::plant_lights(const std::vector<PlantedLight>& planted) {
    std::vector<game::vaddr> out;
    // Holds the address of the word to fill next: the list head first, then each light's next
    // field. With nothing planted, the closing zero goes to the head and empties the list.
    game::vaddr link = game::light_globals::light_list;
    for (const PlantedLight& p : planted) {
        const game::vaddr l = lights + 64 * static_cast<uint32_t>(out.size());
        for (uint32_t i = 0; i < 64; i += 4) write_u32(l + i, 0);
        game::store(rdram, l, lr::colour[0], p.red);
        game::store(rdram, l, lr::colour[1], p.green);
        game::store(rdram, l, lr::colour[2], p.blue);
        game::store(rdram, l, lr::group_mask, p.group_mask);
        game::store(rdram, l, lr::pos[0], p.x);
        game::store(rdram, l, lr::pos[1], p.y);
        game::store(rdram, l, lr::pos[2], p.z);
        game::store(rdram, l, lr::strength, p.strength);
        write_u32(link, l);
        link = l + lr::next;
        out.push_back(l);
    }
    write_u32(link, 0);
    return out;
}

std::vector<uint32_t> LightFixture::words_to(game::vaddr end) {
    std::vector<uint32_t> out;
    for (game::vaddr a = dl; a < end; a += 4) out.push_back(read_u32(a));
    return out;
}

} // namespace test
