/*
 * Puts a script command's code, operands and word count into game memory and calls the command
 * routine on a target placement. SetUp installs the fakes and plants the characters, and ask and
 * act then share run, which differs for them just in the routine it calls. Characters keep their
 * state from one call to the next, so a test that needs a clean start has to call plant_characters
 * again.
 */
#pragma once
// Script command routines run on one planted character (placement 7, slot 3,
// with a PlayerState) and another (placement 9, slot 5), with the argument
// block and its word count planted; character and marker services are
// faked by address.
#include <bit>
#include <functional>
#include <span>
#include <vector>

#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/hud/script_actions.h"
#include "game/hud/script_conditions.h"
#include "game/scripting/room_markers.h"
#include "game/scripting/script_vm.h"
#include "support/game_fixture.h"

namespace test::script_cmd {

namespace sc = game::script_conditions;
using game::vaddr;

// The faked lookup knows the first two placements, while missing stands for one without a
// character and is answered with 0.
constexpr uint32_t own_placement = 7, other_placement = 9, missing = 99;
constexpr vaddr rec = game::character_of_slot(3), other = game::character_of_slot(5);
constexpr vaddr ps = 0x80400000, block = 0x80380000, markers = 0x80390000, routes = 0x803A0000;

class ScriptCommandTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        neighbours.fake(game::fn::char_by_placement_index, [](uint8_t*, recomp_context* c) {
            const uint32_t i = U32(c->r4);
            c->r2 = i == own_placement ? rec : i == other_placement ? other : 0;
        });
        // Knows the other character alone: the own placement 7 is answered with -1, just like an
        // unknown one.
        neighbours.fake(game::fn::char_slot_by_placement, [](uint8_t*, recomp_context* c) {
            c->r2 = U32(c->r4) == other_placement ? 5 : -1;
        });
        neighbours.fake(game::fn::room_placement_index, [](uint8_t*, recomp_context* c) {
            c->r2 = U32(c->r4) == 4 ? 12 : -1;
        });
        plant_characters();
        write_u32(game::room_markers::table, markers);
    }

    // Both characters cleared, with their placements and the PlayerState.
    void plant_characters() {
        // The whole record is zeroed first, since the pointer and the placement bytes written
        // below lie inside it.
        for (vaddr c : {rec, other}) {
            for (uint32_t o = 0; o < game::character_record::size; o += 4) write_u32(c + o, 0);
        }
        for (uint32_t o = 0; o < 0x200; o += 4) write_u32(ps + o, 0);
        write_u32(rec + 0x31C, ps);
        write_u8(rec + 0x13F, own_placement);
        write_u8(other + 0x13F, other_placement);
    }

    // Runs a command routine on (target, code, block) with ops as its operands.
    uint32_t run(recomp_func_t* routine, uint32_t code, const std::vector<int32_t>& ops, uint32_t target) {
        write_u32(block + 4, code);
        // Clears eight operand words so that those of an earlier, longer command are not left
        // behind the new ones.
        for (uint32_t i = 0; i < 8; i++) write_u32(block + 8 + 4 * i, 0);
        for (size_t i = 0; i < ops.size(); i++) write_u32(block + 8 + 4 * static_cast<uint32_t>(i), U32(ops[i]));
        // The count includes the two words before the operands, so a command with two operands has
        // a count of 4.
        write_u32(game::script_vm::arg_count, static_cast<uint32_t>(ops.size() + 2));
        return U32(call(routine, target, code, block));
    }
    uint32_t ask(uint32_t code, std::vector<int32_t> ops = {}, uint32_t target = own_placement) {
        return run(game::func_15099C14, code, ops, target);
    }
    uint32_t act(uint32_t code, std::vector<int32_t> ops = {}, uint32_t target = own_placement) {
        return run(game::func_15097A8C, code, ops, target);
    }

    void place(vaddr c, float x, float y, float z) {
        write_f32(c + 0x14, x);
        write_f32(c + 0x18, y);
        write_f32(c + 0x1C, z);
    }

    struct Case {
        uint32_t code;
        std::vector<int32_t> ops;
        uint32_t answer;
    };
    // Runs the cases one after another on the same planted state.
    void expect_answers(std::span<const Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(ask(c.code, c.ops), c.answer) << "code " << c.code;
    }

    // A marker takes 16 bytes and has its id in byte 7, so marker 2 has it at markers + 39.
    void plant_marker(uint32_t index, uint8_t id) { write_u8(markers + 16 * index + 7, id); }
};

} // namespace test::script_cmd
