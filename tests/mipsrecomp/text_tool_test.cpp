// mipsrecomp-text run as its own process on a symbol file written by the
// symbol-file writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mipsrecomp/mod_symbols.h"
#include "support/mips_assembler.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace {

using test::ToolRun;

// Runs the command-line translator on files in a temporary folder and checks its exit status,
// standard output and standard error. Each test first has one of the two writers build a context,
// save it as a symbol file and a binary, and then passes their paths on the command line. Status 0
// means that everything asked for was printed, 1 that the input could not be read, found or
// translated, and 2 that the arguments were wrong.
ToolRun run_tool(const test::TempFolder& folder, const std::vector<std::string>& arguments) {
    return test::run_tool(folder, MIPSRECOMP_TEXT_TOOL, arguments);
}

// A mod of four functions, written as its two files. Only exported
// functions keep their names in a symbol file: the others have none. The
// third reads a word of the game's code section at ROM 0x1000, the fourth
// dispatches through a jump table in the binary.
void write_mod(const test::TempFolder& folder) {
    test::mips::RecompilerDecoding decoding;
    mipsrecomp::Context context;
    // At this base the functions start at 0x81000000, 0x81000008, 0x81000010 and 0x8100001C, and
    // the table lies at 0x8100003C, after the last of them. The tests below spell out some of
    // these addresses, so adding an instruction here changes what they must expect.
    const auto code = test::mips::assemble(R"(
double: jr $ra
        addu $v0, $a0, $a0
other:  jr $ra
        nop
game:   lui $at, 0
        jr $ra
        lw $v0, 0($at)
switch: sll $t6, $a0, 2
        lui $at, %hi(table)
        addu $at, $at, $t6
        lw $t6, %lo(table)($at)
        jr $t6
        nop
c0:     jr $ra
        nop
end:
table:  .word c0, c0
)", 0x81000000);
    const uint16_t section = test::mips::add_section(context, 0x81000000, code.words, true);
    test::mips::add_function(context, section, code.address("double"), 2, "double_it");
    test::mips::add_function(context, section, code.address("other"), 2);
    test::mips::add_function(context, section, code.address("game"), 3);
    // Eight words take in the two at c0, which the table jumps to, and stop right before the
    // table.
    test::mips::add_function(context, section, code.address("switch"), 8);
    // One inner list per section, holding function indices in the order of the calls above; the
    // section lists and the functions have to agree.
    context.function_indices_of_section = {{0, 1, 2, 3}};
    context.exports = {0};
    context.reference_sections = {{0x1000, true}};
    // The lui gets the high half (5) and the lw two words later the low half (6) of the same
    // place, offset 0x80 in the game section. Both encoded immediates are 0, so the address comes
    // from the relocations alone.
    context.sections[0].relocs = {{code.address("game"), 0x80, 0, 0, 5, true},
                                  {code.address("game") + 8, 0x80, 0, 0, 6, true}};
    const std::vector<uint8_t> symbols = mipsrecomp::write_mod_symbol_file(context);
    // An empty result means that nothing could be written. A failed ASSERT leaves this helper but
    // not the test that called it, which then runs without the files.
    ASSERT_FALSE(symbols.empty());
    // The string is built from an iterator range so that zero bytes in the data are kept.
    test::write_text(folder / "mod_syms.bin", std::string(symbols.begin(), symbols.end()));
    test::write_text(folder / "mod_binary.bin", std::string(context.rom_image.begin(), context.rom_image.end()));
}

// Two exported functions; the second jumps in a delay slot, which has no
// translation.
void write_mod_with_a_broken_function(const test::TempFolder& folder) {
    test::mips::RecompilerDecoding decoding;
    mipsrecomp::Context context;
    // The second function starts at 0x81000008, so its first jr is at 0x8100000C and the one in
    // the delay slot at 0x81000010, the address the error message must give.
    const auto code = test::mips::assemble(R"(
fine:   jr $ra
        addu $v0, $a0, $a0
broken: addiu $v0, $zero, 1
        jr $ra
        jr $ra
        nop
)", 0x81000000);
    const uint16_t section = test::mips::add_section(context, 0x81000000, code.words, true);
    test::mips::add_function(context, section, code.address("fine"), 2, "fine");
    test::mips::add_function(context, section, code.address("broken"), 4, "broken");
    context.function_indices_of_section = {{0, 1}};
    // Both are exported so that both keep their names, which the test uses to select them and to
    // recognise the error.
    context.exports = {0, 1};
    const std::vector<uint8_t> symbols = mipsrecomp::write_mod_symbol_file(context);
    ASSERT_FALSE(symbols.empty());
    test::write_text(folder / "mod_syms.bin", std::string(symbols.begin(), symbols.end()));
    test::write_text(folder / "mod_binary.bin", std::string(context.rom_image.begin(), context.rom_image.end()));
}

}  // namespace

TEST(SourceText, AFunctionThatCannotBeTranslatedLeavesNoTextAndTheOnesBeforeItStayWhole) {
    test::TempFolder folder;
    write_mod_with_a_broken_function(folder);
    const std::string symbols = (folder / "mod_syms.bin").string(), binary = (folder / "mod_binary.bin").string();
    // The valid function by itself supplies the text that the full run is compared with.
    const ToolRun fine = run_tool(folder, {symbols, binary, "fine"});
    ASSERT_EQ(fine.status, 0) << fine.err;

    const ToolRun all = run_tool(folder, {symbols, binary});
    EXPECT_EQ(all.status, 1);
    // An instruction of the second function comes before the faulty jump, so text written as
    // translation went along would show up here.
    EXPECT_EQ(all.out, fine.out) << "the first function whole, nothing of the second";
    // Two messages are expected: the translator's reason with address and function, then the
    // tool's own line, which must be the last.
    EXPECT_NE(all.err.find("Branch or jump in a delay slot at 0x81000010 in broken\n"), std::string::npos) << all.err;
    EXPECT_TRUE(all.err.ends_with("mipsrecomp-text: broken cannot be translated\n")) << all.err;

    const ToolRun broken = run_tool(folder, {symbols, binary, "broken"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, "");
}

TEST(SourceText, ToolPrintsTheFunctionsOfASymbolFile) {
    test::TempFolder folder;
    write_mod(folder);
    const std::string symbols = (folder / "mod_syms.bin").string(), binary = (folder / "mod_binary.bin").string();

    // The option maps a section's ROM address to an index, and the ROM address is read as
    // hexadecimal with or without 0x: 1000 here and 0x1000 below match the same section.
    const ToolRun one = run_tool(folder, {"--game-section", "1000=0", symbols, binary, "double_it"});
    EXPECT_EQ(one.status, 0) << one.err;
    // The text ends in one newline more than a translated function has by itself, leaving a blank
    // line after it.
    EXPECT_EQ(one.out,
              "RECOMP_FUNC void double_it(uint8_t* rdram, recomp_context* ctx) {\n"
              "    uint64_t hi = 0, lo = 0, result = 0;\n"
              "    int c1cs = 0;\n"
              "    // 0x81000000: jr          $ra\n"
              "    // 0x81000004: addu        $v0, $a0, $a0\n"
              "    ctx->r2 = ADD32(ctx->r4, ctx->r4);\n"
              "    return;\n"
              "    // 0x81000004: addu        $v0, $a0, $a0\n"
              "    ctx->r2 = ADD32(ctx->r4, ctx->r4);\n"
              ";}\n\n");

    // A game section the mod refers to gets the index given for it.
    const ToolRun game = run_tool(folder, {"--game-section", "0x1000=3", symbols, binary, "2"});
    // The plain number 2 selects the third function. In its text 3 comes from the option and 0X80
    // from the relocation's offset.
    EXPECT_EQ(game.status, 0) << game.err;
    EXPECT_NE(game.out.find("ctx->r1 = S32(REF_RELOC_HI16(3, 0X80) << 16);\n"), std::string::npos) << game.out;
    EXPECT_NE(game.out.find("ctx->r2 = MEM_W(ctx->r1, (int16_t)REF_RELOC_LO16(3, 0X80));\n"), std::string::npos);

    // By index; an unnamed function is named after its address.
    const ToolRun all = run_tool(folder, {"--game-section", "1000=0", symbols, binary});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("RECOMP_FUNC void double_it("), std::string::npos);
    EXPECT_NE(all.out.find("RECOMP_FUNC void func_81000008("), std::string::npos);
    // The jump is the fifth instruction of the function at 0x8100001C, so its address is
    // 0x8100001C + 16 = 0x8100002C.
    EXPECT_NE(all.out.find("switch (jr_addend_8100002C >> 2) {\n"), std::string::npos) << all.out;
    // Position 0 shows that the output begins with the selected function and that the one before
    // it was not printed.
    EXPECT_EQ(run_tool(folder, {"--game-section", "1000=0", symbols, binary, "1"}).out.find("RECOMP_FUNC void func_81000008("), 0u);
}

TEST(SourceText, ToolReportsBadArgumentsAndFiles) {
    test::TempFolder folder;
    write_mod(folder);
    const std::string symbols = (folder / "mod_syms.bin").string(), binary = (folder / "mod_binary.bin").string();

    const ToolRun bare = run_tool(folder, {});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.out, "");
    // rfind with start 0 tests for a prefix, which leaves room for further help after the usage
    // line.
    EXPECT_EQ(bare.err.rfind("usage: mipsrecomp-text [--game-section ROM=INDEX]... SYMBOLS BINARY [FUNCTION...]\n", 0),
              0u);
    // An option without an equals sign, and next one whose index is not a number, count as wrong
    // usage and not as bad input.
    EXPECT_EQ(run_tool(folder, {"--game-section", "1000", symbols, binary}).status, 2);
    EXPECT_EQ(run_tool(folder, {"--game-section", "1000=zero", symbols, binary}).status, 2);

    // Without the game section's index the mod cannot be read.
    const ToolRun unmapped = run_tool(folder, {symbols, binary});
    EXPECT_EQ(unmapped.status, 1);
    EXPECT_NE(unmapped.err.find(": corrupt symbol file\n"), std::string::npos);

    const ToolRun missing = run_tool(folder, {"--game-section", "1000=0", symbols, binary, "no_such_function"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "mipsrecomp-text: no function no_such_function\n");
    // Four functions have indices 0 to 3, so 4 is the first past the end and is reported like an
    // unknown name.
    const ToolRun past = run_tool(folder, {"--game-section", "1000=0", symbols, binary, "4"});
    EXPECT_EQ(past.status, 1);
    EXPECT_EQ(past.err, "mipsrecomp-text: no function 4\n");

    // A later format, and a binary too short for the functions.
    std::string later = test::read_text(symbols);
    // Byte 8 belongs to the format version. The rest of the file is left as written, so the
    // version alone causes the refusal.
    later[8] = 2;
    const std::string later_path = (folder / "later.bin").string();
    test::write_text(later_path, later);
    const ToolRun unknown = run_tool(folder, {"--game-section", "1000=0", later_path, binary});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "mipsrecomp-text: " + later_path + ": unknown symbol file version\n");
    const std::string short_path = (folder / "short.bin").string();
    // Eight bytes hold the first function's two words and nothing of the second. The message names
    // the symbol file, since its entry is what reaches too far.
    test::write_text(short_path, test::read_text(binary).substr(0, 8));
    const ToolRun cut = run_tool(folder, {"--game-section", "1000=0", symbols, short_path});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "mipsrecomp-text: " + symbols + ": a function extends past the end of the binary\n");

    // No section mapping is given, yet the complaint is about the kind of file, so that is checked
    // before the sections are.
    const ToolRun swapped = run_tool(folder, {binary, symbols});
    EXPECT_EQ(swapped.status, 1);
    EXPECT_EQ(swapped.err, "mipsrecomp-text: " + binary + ": not a mod symbol file\n");

    const ToolRun absent = run_tool(folder, {(folder / "none.bin").string(), binary});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.err, "mipsrecomp-text: cannot read " + (folder / "none.bin").string() + "\n");
}
