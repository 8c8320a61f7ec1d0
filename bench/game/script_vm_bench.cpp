// The script machine: instructions per second on a mixed loop (arithmetic,
// compares, jumps, pushes and a native call), and one frame's script pass
// over 30 loaded scripts. The reference does the loop's memory traffic by
// hand: the bare cost of the words the machine reads and writes.
#include <benchmark/benchmark.h>

#include "game/kernel/heap.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/script_lists.h"
#include "game/scripting/script_vm.h"
#include "game/scripting/task_progress.h"
#include "game/sections.h"
#include "game/sections/console_library.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_heap.h"
#include "support/script_images.h"

namespace script_vm_bench {

using game::vaddr;
using namespace test;

constexpr vaddr image_at = 0x80600000;
constexpr uint32_t loops = 10000;
constexpr uint32_t loop_instructions = 5;
constexpr vaddr answer_one = 0x15FF0000;
constexpr vaddr answer_none = 0x15FF0010;

void nothing(uint8_t*, recomp_context*) {}
void one(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }

class ScriptWorld : public bench::GameConsole {
public:
    ScriptWorld() {
        register_game_routines();
        for (vaddr a : {game::fn::set_interrupt_mask_recomp.address, answer_none, 0x15096D08u, 0x15096970u}) {
            recomp::overlays::add_loaded_function(a, nothing);
        }
        recomp::overlays::add_loaded_function(answer_one, one);
        test::init_game_heap(rdram, &ctx, 1u << 20);
        plant_script_machine(rdram);
        game::write_u32(rdram, game::script_vm::natives, 0x150AE1B0);  // half ticks
        game::write_u32(rdram, game::script_commands::table_a + 4, answer_one);
        game::write_u32(rdram, game::script_commands::table_b + 4, answer_none);
        game::write_u32(rdram, game::task_progress::progress_bits, 0x80700000);
    }
};

ScriptAssembler mixed_loop() {
    ScriptAssembler a;
    a.set_data_size(16);
    a.op(op_enter, {imm(4)});
    const uint32_t loop = a.op(op_add, {data(0), data(0), imm(1)});
    a.op(op_mul, {frame(-4), data(0), imm(3)});
    // A native call without arguments: each pushed argument would stay on
    // the script stack, which holds about 1,500 words.
    a.op(op_call, {native(0)});
    a.op(op_lt, {data(4), data(0), imm(loops)});
    a.op(op_jump_if_nonzero, {data(4), imm(static_cast<int32_t>(loop))});
    a.op(op_end);
    return a;
}

void BM_ScriptVmMixed(benchmark::State& state) {
    ScriptWorld w;
    const vaddr s = mixed_loop().place(w.rdram, image_at);
    const vaddr data = s + game::load(w.rdram, s, game::script_header::data_offset);
    for (auto _ : state) {
        game::write_u32(w.rdram, data, 0);
        game::call(w.rdram, &w.ctx, game::func_150ADAF0, s, 0u);
        if (game::read_u32(w.rdram, data) != loops) {
            state.SkipWithError("the script run ended before its last loop");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * loops * loop_instructions);
}
BENCHMARK(BM_ScriptVmMixed)->Unit(benchmark::kMicrosecond);

// The loop's traffic by hand: per instruction its halfwords and operand words.
void BM_ScriptVmReference(benchmark::State& state) {
    ScriptWorld w;
    const vaddr s = mixed_loop().place(w.rdram, image_at);
    const vaddr data = s + 0x100;
    for (auto _ : state) {
        uint32_t sp = game::script_vm::stack_top - 4;
        for (uint32_t i = 0; i < loops; i++) {
            for (uint32_t k = 0; k < loop_instructions; k++) benchmark::DoNotOptimize(game::read_u16(w.rdram, s + 0x22 + 8 * k));
            game::write_u32(w.rdram, data, game::read_u32(w.rdram, data) + 1);
            game::write_u32(w.rdram, sp - 4, game::read_u32(w.rdram, data) * 3);
            game::write_u32(w.rdram, data + 4, game::read_u32(w.rdram, data) < loops);
            benchmark::DoNotOptimize(game::read_u32(w.rdram, data + 4));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * loops * loop_instructions);
}
BENCHMARK(BM_ScriptVmReference)->Unit(benchmark::kMicrosecond);

// One per-frame pass (kind 2) over 30 loaded scripts, each entry 2 a short
// count in its data block.
void BM_ScriptPass30(benchmark::State& state) {
    ScriptWorld w;
    for (uint16_t id = 0; id < 30; id++) {
        ScriptAssembler a;
        a.set_id(id);
        a.set_data_size(8);
        a.op(op_end);
        const uint32_t entry2 = a.op(op_enter, {imm(0)});
        a.op(op_add, {data(0), data(0), imm(1)});
        a.op(op_gt, {data(4), data(0), imm(100)});
        a.op(op_return);
        a.set_entry(2, entry2);
        game::call(w.rdram, &w.ctx, game::script_list_insert, a.place(w.rdram, image_at + 0x400 * id));
    }
    for (auto _ : state) game::call(w.rdram, &w.ctx, game::scripts_frame_update, 2u);
}
BENCHMARK(BM_ScriptPass30)->Unit(benchmark::kMicrosecond);

} // namespace script_vm_bench
