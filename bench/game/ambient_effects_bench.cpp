// The class-52 mosaic over a whole 320 x 240 frame buffer, and each ambient
// emitter of block 3 at a 6-tick frame with a given credit (time should grow
// linearly with the credit). The creators the emitters hand their pieces to
// answer 0 here, so only the emitters' own work is measured.
#include <benchmark/benchmark.h>

#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/lights/light_controllers.h"
#include "game_console.h"
#include "recomp/overlays.h"

namespace ambient_effects_bench {

using game::vaddr;
namespace jm = game::joint_mosaic;

// Emulated addresses for the 16-bit frame buffer, the mosaic's rectangle record and the one
// emitter record that every emitter case reuses. The buffer takes 320 * 240 * 2 = 153,600 bytes,
// so it ends at 0x80425800.
constexpr vaddr buffer = 0x80400000, box = 0x80300000, emitter = 0x80310000;
constexpr uint32_t width = 320, height = 240;

void answer_nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
void eye_at(uint8_t*, recomp_context* ctx) { ctx->r2 = game::reg_of(0x80320000); }
// The result goes through the pointer in the second argument register, r5, and r2 is left as it
// was.
void point_out(uint8_t* rdram, recomp_context* ctx) { game::write_vec3(rdram, U32(ctx->r5), {10.0f, 0.0f, 10.0f}); }

class Ambient : public bench::GameConsole {
public:
    Ambient() {
        register_game_routines();
        for (vaddr creator : {game::fn::effect_from_template_std.address, game::fn::effect_from_template.address, game::fn::particle_spawn_simple.address,
                              game::fn::particle_spawn.address, game::fn::light_at_position.address, game::fn::spawn_simple_object.address, game::fn::object_hidden_in_all_views.address}) {
            recomp::overlays::add_loaded_function(creator, answer_nothing);
        }
        recomp::overlays::add_loaded_function(game::fn::camera_eye_position.address, eye_at);
        recomp::overlays::add_loaded_function(game::fn::func_1514470C.address, point_out);
        recomp::overlays::add_loaded_function(game::fn::entity_random_point.address, answer_nothing);
        game::write_u32(rdram, jm::screen_width, width);
        game::write_f32(rdram, 0x800A138C, 1.0e9f);
        game::write_f32(rdram, 0x800A13C4, 1.0e9f);
        // The region list gets a single record, and its value at +8 equals weight_sum. Both are 1,
        // so a change to one needs the same change to the other.
        game::write_u32(rdram, game::emitter_regions::head, 0x80330000);
        game::write_f32(rdram, 0x80330008, 1.0f);
        game::write_f32(rdram, game::emitter_regions::weight_sum, 1.0f);
        game::write_u16(rdram, 0x80340002, 1);                  // a leaf every view sees
        game::write_u8(rdram, game::crossing_emitter::presets, 1);
        game::write_u32(rdram, game::crossing_emitter::presets + 4, 0x80350000);
        game::write_u32(rdram, game::crossing_emitter::presets + 8, 0x80350010);
        game::write_f32(rdram, 0x80350010, 1.0f);
        // The same frame length is kept twice, as an integer tick count and as a float. Change
        // both together, or emitters reading different ones will see different frames.
        game::write_u32(rdram, 0x800BE9E4, 6);
        game::write_f32(rdram, 0x800BE9A4, 6.0f);
    }
    void fill() {
        // Each pixel gets the low 16 bits of its index, so neighbours differ. The count passes
        // 65,535, so pixel 65,536 (row 204, column 256) starts again at 0.
        for (uint32_t i = 0; i < width * height; i++) game::write_u16(rdram, buffer + 2 * i, static_cast<uint16_t>(i));
        game::store(rdram, box, jm::visible, uint8_t{1});
        game::store(rdram, box, jm::left, 0);
        game::store(rdram, box, jm::top, 0);
        // The right and bottom edges are inclusive: 319 and 239 cover the whole 320 x 240 picture.
        game::store(rdram, box, jm::right, static_cast<int32_t>(width - 1));
        game::store(rdram, box, jm::bottom, static_cast<int32_t>(height - 1));
        game::store(rdram, box, jm::step, jm::default_step);
    }
};

void BM_MosaicWholeFrame(benchmark::State& state) {
    Ambient a;
    // Filled once, outside the timed loop, so later iterations work on whatever the earlier ones
    // left in the buffer.
    a.fill();
    for (auto _ : state) {
        game::call(a.rdram, &a.ctx, game::joint_screen_rect_mosaic, box, buffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_MosaicWholeFrame);

// One emitter under test. prepare runs once on the cleared record before timing; the credit at the
// given offset is written again before every update.
struct EmitterCase {
    recomp_func_t* update;
    uint32_t credit;  // offset of the credit word
    void (*prepare)(uint8_t* rdram);
};

void nothing(uint8_t*) {}
// 0x80340000 is the leaf the constructor marks as seen by every view.
void vent(uint8_t* rdram) {
    game::write_u32(rdram, emitter + 0x2C, 0x80370000);  // a DbObject at rest
    game::write_u32(rdram, emitter + 0x30, 0x80340000);
}
void floor_lights(uint8_t* rdram) {
    game::write_f32(rdram, emitter + 0x30, 100.0f);
    game::write_f32(rdram, emitter + 0x5C, 2.0f);
}
void crossing(uint8_t* rdram) {
    game::write_u32(rdram, emitter + 0x28, 0x80360000);
    game::write_u8(rdram, emitter + 0x30, 0xFF);
}

// The order is shared with names and with the 0 to 9 range of the benchmark's first argument, so a
// new emitter needs an entry here, a name at the same index and a wider range. No prepare function
// writes to its own case's credit word.
const EmitterCase cases[] = {
    {game::region_emitter_update_a, 0x30, nothing},      {game::puff_cloud_emitter_update, 0x3C, nothing},
    {game::falling_piece_emitter_update, 0x3C, nothing}, {game::flash_cloud_emitter_update, 0x34, nothing},
    {game::volume_emitter_update, 0x34, nothing},        {game::point_emitter_update, 0x34, nothing},
    {game::region_spark_emitter_update, 0x3C, nothing},  {game::vent_emitter_update, 0x34, vent},
    {game::floor_light_emitter_update, 0x58, floor_lights}, {game::view_crossing_emitter_update, 0x2C, crossing},
};
const char* const names[] = {"region", "puff_cloud", "falling_pieces", "flash_cloud", "volume",
                             "point",  "region_sparks", "vent", "floor_lights", "view_crossing"};

// Argument 0: the emitter; argument 1: the credit (items per frame).
void BM_EmitterFrame(benchmark::State& state) {
    Ambient a;
    const EmitterCase& c = cases[state.range(0)];
    // Clearing comes before prepare, which sets fields inside this range. The 0x80 bytes cover
    // every offset used by the cases, the highest being 0x5C.
    for (uint32_t i = 0; i < 0x80; i += 4) game::write_u32(a.rdram, emitter + i, 0);
    c.prepare(a.rdram);
    // The extra half keeps the credit away from a whole number: 4 becomes 4.5 and 64 becomes 64.5,
    // so a small rounding error cannot change the whole part.
    const float credit = static_cast<float>(state.range(1)) + 0.5f;
    for (auto _ : state) {
        // Restored on each pass because the update may change it; otherwise only the first
        // iteration would be sure to start with the requested credit. Other emitter fields carry
        // over between iterations.
        game::write_f32(a.rdram, emitter + c.credit, credit);
        game::call(a.rdram, &a.ctx, c.update, emitter);
    }
    state.SetLabel(names[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * state.range(1));
}
// Ten emitters at two credits make 20 runs. From 4 to 64 the items grow 16 times, which shows
// whether the time per item stays level.
BENCHMARK(BM_EmitterFrame)->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {4, 64}});

} // namespace ambient_effects_bench
