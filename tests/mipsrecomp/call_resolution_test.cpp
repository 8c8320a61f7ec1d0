#include <gtest/gtest.h>

#include <functional>

#include "recompiler_fixture.h"

using namespace mipsrecomp;
using Lines = std::vector<std::string>;

namespace {

class CallResolution : public test::mips::RecompilerTest {
public:
    // f's first instruction is the one under test, followed by a delay slot
    // that sets $a0 (the operation "D" below); g starts right after f.
    static std::string source(const std::string& instruction) {
        return "f: " + instruction + R"(
        addiu $a0, $zero, 1
        jr    $ra
        nop
end:
g:      jr    $ra
        nop
)";
    }

    static Lines expand(const Lines& ops) {
        Lines out{"start f 0"};
        for (const std::string& op : ops) out.push_back(op == "D" ? "binary Add32 Rt(4) Rs(0) ImmS16(0x1)" : op);
        out.push_back("end");
        return out;
    }

    // Another section at `vram` holding one function "h" there.
    void other_section(uint32_t vram, bool relocatable) {
        const test::mips::Assembly code = section("h: jr $ra\nnop\n", vram, relocatable);
        function(code, "h");
    }

    void relocate_first(uint8_t type, uint16_t target_section, uint32_t symbol_index) {
        Reloc r;
        r.address = 0x80000000;
        r.type = type;
        r.target_section = target_section;
        r.symbol_index = symbol_index;
        r.references_symbol = true;
        context.sections[0].relocs = {r};
    }
};

const char* const error_end = "Error in recompiling f, clearing output file\n";

TEST_F(CallResolution, EachTransferOfControlResolves) {
    struct Case {
        const char* name;
        std::string instruction;
        std::function<void(CallResolution&)> setup;
        Lines ops;  // between start and end
        std::string out, err;
    };
    const auto none = [](CallResolution&) {};
    const Lines call_then_return = {"D", "call_function 1", "goto after_0", "D", "label after_0", "return 0"};
    const Case cases[] = {
        {"j to itself is an idle loop", "j f", none, {"label L_80000000", "pause_self", "D", "return 0"}, "", ""},
        {"j to another function is a tail call", "j g", none,
         {"D", "call_function 1", "return 0", "D", "return 0"}, "[Info] Tail call in f to 0x80000010\n", ""},
        {"jal to a function of the section", "jal g", none, call_then_return, "", ""},
        {"every call through the lookup", "jal g", [](CallResolution& t) { t.context.lookup_all_calls = true; },
         {"D", "call_by_address 0x80000010", "goto after_0", "D", "label after_0", "return 0"}, "", ""},
        {"one fixed section elsewhere holds the target", "jal 0x80100000",
         [](CallResolution& t) { t.other_section(0x80100000, false); },
         {"D", "call_function 2", "goto after_0", "D", "label after_0", "return 0"}, "", ""},
        {"two fixed sections hold the target", "jal 0x80100000",
         [](CallResolution& t) {
             t.other_section(0x80100000, false);
             t.other_section(0x80100000, false);
         },
         {"D", "call_by_address 0x80100000", "goto after_0", "D", "label after_0", "return 0"}, "",
         "[Info] Ambiguous jal target 0x80100000 in function f, falling back to function lookup\n"},
        // The relocation names the section to look in: looked up in f's own
        // section, a relocatable section's function is never a candidate.
        {"a relocated call into a relocatable section", "jal 0x80100000",
         [](CallResolution& t) {
             t.other_section(0x80100000, true);
             t.relocate_first(4, 1, 0);
             t.context.sections[0].relocs[0].references_symbol = false;
         },
         {"D", "call_function 2", "goto after_0", "D", "label after_0", "return 0"}, "", ""},
        {"a relocated call to an event", "jal f",
         [](CallResolution& t) {
             t.context.register_event("first");
             t.context.register_event("second");
             t.relocate_first(4, EVENT_SECTION, 1);
         },
         {"D", "trigger_event 1", "goto after_0", "D", "label after_0", "return 0"}, "", ""},
        {"a relocated call to an import", "jal f",
         [](CallResolution& t) {
             t.context.register_dependency("other_mod");
             t.context.register_import("helper", 0);
             t.relocate_first(4, IMPORT_SECTION, 0);
         },
         {"D", "call_reference_symbol 0xFFFD 0 0x0", "goto after_0", "D", "label after_0", "return 0"}, "", ""},
        {"jr $ra returns after its delay slot", "jr $ra", none, {"D", "return 0", "D", "return 0"}, "", ""},
        {"jr of another register is an indirect tail call", "jr $t9", none,
         {"D", "call_by_register 25", "return 0", "D", "return 0"}, "[Info] Indirect tail call in f\n", ""},
        {"jalr through $ra", "jalr $t9", none,
         {"D", "call_by_register 25", "goto after_0", "D", "label after_0", "return 0"}, "", ""},
        {"bgezal calls inside its condition", "bgezal $a0, g", none,
         {"branch_condition GreaterEqual Signed(Rs(4)) Zero", "D", "call_function 1", "goto after_0", "branch_close",
          "D", "label after_0", "return 0"},
         "", ""},
        {"a conditional branch to another function", "beq $a0, $zero, g", none,
         {"branch_condition Equal Rs(4) Rt(0)", "D", "call_function 1", "return 0", "branch_close", "D",
          "return 0"},
         "Tail call in f to 0x80000010\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context = Context{};
        const test::mips::Assembly code = section(source(c.instruction));
        const size_t f = function(code, "f", "end");
        function(code, "g");
        c.setup(*this);
        const Result r = translate(f);
        ASSERT_TRUE(r.ok) << r.err;
        EXPECT_EQ(r.ops, expand(c.ops));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(CallResolution, UnresolvableTransfersFail) {
    struct Case {
        const char* name;
        std::string instruction;
        std::function<void(CallResolution&)> setup;
        std::string err;
    };
    const auto none = [](CallResolution&) {};
    const Case cases[] = {
        {"j where no function starts", "j 0x80000100", none,
         "Unhandled branch in f at 0x80000000 to 0x80000100\n"},
        {"jal where no function starts, outside the section", "jal 0x80100000", none,
         "No function found for jal target: 0x80100000\n"},
        // Relocatable sections are placed at load time: never a candidate
        // from another section.
        {"jal into a relocatable section", "jal 0x80100000",
         [](CallResolution& t) { t.other_section(0x80100000, true); },
         "No function found for jal target: 0x80100000\n"},
        {"jal with a HI16 relocation", "jal f",
         [](CallResolution& t) {
             t.context.register_dependency("other_mod");
             t.context.register_import("helper", 0);
             t.relocate_first(5, IMPORT_SECTION, 0);
         },
         "Unsupported reloc type 5 on jal instruction in f\n"},
        {"jal with a word relocation to an event", "jal f",
         [](CallResolution& t) {
             t.context.register_event("first");
             t.relocate_first(2, EVENT_SECTION, 0);
         },
         "Unsupported reloc type 2 on jal instruction in f\n"},
        {"jalr into another register", "jalr $a0, $t9", none, "Invalid return address reg for jalr: f4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context = Context{};
        const test::mips::Assembly code = section(source(c.instruction));
        const size_t f = function(code, "f", "end");
        function(code, "g");
        c.setup(*this);
        const Result r = translate(f);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.err, c.err + error_end);
        EXPECT_NE(r.ops.back(), "end");
    }
}

TEST_F(CallResolution, CallIntoTheSectionWhereNoFunctionStarts) {
    const test::mips::Assembly code = section(source("jal 0x80000008"));
    const size_t f = function(code, "f", "end");
    statics.resize(1);
    Result r = translate(f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.ops, expand({"D", "call_named static_0_80000008", "goto after_0", "D", "label after_0", "return 0"}));
    EXPECT_EQ(statics[0], std::vector<uint32_t>{0x80000008});

    // Without a list for the section the call is still named.
    statics.clear();
    r = translate(f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.ops[2], "call_named static_0_80000008");
}

TEST_F(CallResolution, JumpThroughATableOfThreeEntries) {
    const test::mips::Assembly code = section(R"(
f:      lui   $at, %hi(table)
        addu  $at, $at, $t6
        lw    $t6, %lo(table)($at)
        jr    $t6
        addiu $a0, $zero, 1
c0:     jr    $ra
        nop
c1:     jr    $ra
        nop
end:
table:  .word c1, c0, c1
)");
    const Result r = translate(function(code, "f", "end"));
    ASSERT_TRUE(r.ok) << r.err;
    const Lines expected{
        "start f 0",
        "unary LuiShift Rt(1) ImmU16(0x8000)",
        "jump_table_addend 0x80000024 14",
        "binary Add32 Rd(1) Rs(1) Rt(14)",
        "binary Add32 Rt(14) Rs(1) ImmS16(0x24)",
        "binary Add32 Rt(4) Rs(0) ImmS16(0x1)",
        "switch 0x80000024 14",
        "switch_case 0 L_8000001C",
        "switch_case 1 L_80000014",
        "switch_case 2 L_8000001C",
        "switch_error 0x8000000C 0x80000024",
        "switch_close",
        "binary Add32 Rt(4) Rs(0) ImmS16(0x1)",
        "label L_80000014",
        "return 0",
        "label L_8000001C",
        "return 0",
        "end",
    };
    EXPECT_EQ(r.ops, expected);
}

}  // namespace
