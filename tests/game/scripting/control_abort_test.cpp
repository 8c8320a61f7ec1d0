// A control command that ends the running script, issued from inside a run
// nested in another: the innermost run ends at the command, the outer run
// carries on with its frame as it was.
#include "game/scripting/control_commands.h"
#include "game/scripting/script_lists.h"
#include "game/scripting/task_progress.h"
#include "script_fixture.h"

namespace control_abort_test {

using game::vaddr;
using namespace test;
namespace sc = game::script_commands;
namespace vm = game::script_vm;

TEST_F(ScriptVm, TaskDoneOnTheRunningScriptEndsItsRunAtTheCommand) {
    constexpr vaddr progress = 0x80720000;
    write_u32(game::task_progress::progress_bits, progress);
    for (uint32_t i = 0; i < 27; i++) write_u8(progress + i, 0);
    write_u32(vm::natives + 4, game::fn::script_native_command_a.address);  // the command native of table a
    write_u32(sc::table_a + 8, game::fn::func_1509F850.address);  // dispatcher 3

    ScriptAssembler inner;
    inner.set_id(10);
    inner.set_data_size(8);
    inner.op(op_push, {imm(1)});       // sub-command 1: task done
    inner.op(op_push, {imm(0x300A)});  // dispatcher 3, task 10
    inner.op(op_call, {native(1)});
    inner.op(op_move, {data(0), imm(1)});
    inner.op(op_end);
    const vaddr in = place(inner, second_image_at);
    call(game::script_list_insert, in);
    write_u32(game::script_lists::script_current_id, 10);
    native_fake(2, [&](uint8_t*, recomp_context*) { run(in); });

    ScriptAssembler outer;
    outer.set_data_size(8);
    outer.op(op_enter, {imm(4)});
    outer.op(op_move, {frame(-4), imm(0x1234)});
    outer.op(op_call, {native(2)});
    outer.op(op_move, {data(0), frame(-4)});
    outer.op(op_end);
    const vaddr out = place(outer);
    const gpr sp = ctx.r29;
    run(out);

    EXPECT_EQ(read_u8(progress + 1), 0x04);
    EXPECT_EQ(read_u16(in) & game::script_lists::finished, game::script_lists::finished);
    EXPECT_EQ(data_word(in, 0), 0);  // not reached
    EXPECT_EQ(data_word(out, 0), 0x1234);
    EXPECT_EQ(ctx.r29, sp);
}

} // namespace control_abort_test
