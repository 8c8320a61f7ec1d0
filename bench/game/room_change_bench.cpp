// The transition set-up of a room: every level set-up step of the framework
// real on a synthetic cartridge, the other subsystems' routines answered by
// stand-ins. The goal: a level with 150 level objects and 192 entities
// builds in under 5 ms of CPU. The reference is the same set-up of a room
// with one object and one entity.
#include <benchmark/benchmark.h>

#include "game/gfx/frame_routine.h"
#include "game/framework/room_change.h"
#include "game/framework/room_resets.h"
#include "game/kernel/heap.h"
#include "room_run_fixture.h"

namespace {

struct Entered {};

class Level : public room_run::RoomRunFixture {
public:
    Level(uint32_t objects, uint32_t entities) {
        level = room_run::two_rooms(objects, entities);
        SetUp();
        neighbours.fake(game::fn::game_frame_sync, [](uint8_t*, recomp_context*) { throw Entered{}; });
        try {
            call(game::func_15007830);
        } catch (const Entered&) {
        }
    }
    ~Level() override { TearDown(); }
    void TestBody() override {}

    // The frame lists go when the room's frames end; then room A again.
    void change() {
        for (uint32_t p = 0; p < 2; p++) game::heap::free(rdram, &ctx, read_u32(game::room_resets::frame_display_lists + 4 * p));
        write_u32(game::room_state::pending_room, room_run::room_a);
        call(game::func_15007B3C);
    }
};

void run(benchmark::State& state, uint32_t objects, uint32_t entities) {
    Level level(objects, entities);
    for (auto _ : state) level.change();
}

void BM_RoomChange(benchmark::State& state) { run(state, 150, 192); }
void BM_RoomChangeReference(benchmark::State& state) { run(state, 1, 1); }

BENCHMARK(BM_RoomChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomChangeReference)->Unit(benchmark::kMillisecond);

} // namespace
