// A seeded mutation run over function analysis and translation: random and
// mutated instruction sequences with random relocations and context tables
// must be translated or refused with a message, never read outside the
// context, and a translated function must keep the generator's calling
// order (one start and end, branch blocks that never nest, whole switches,
// every goto to a label of the function defined in it).

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <sstream>

#include "mipsrecomp/live_generator.h"
#include "mipsrecomp/translate.h"
#include "support/mips_assembler.h"

using namespace mipsrecomp;
using namespace test::mips;

namespace {

// Checks the calling order while it records nothing else.
class ContractChecker final : public Generator {
public:
    // `last_links`: the function ends with a call, whose return label would
    // follow the last instruction and so is never placed.
    ContractChecker(uint32_t vram, uint32_t end, bool last_links) : vram_(vram), end_(end), last_links_(last_links) {}

    // Violations are collected instead of asserted on the spot, so the translation runs to its end
    // and the test reports the first one with its run number.
    std::vector<std::string> faults;
    // Set by the function's end alone, which lets the test compare it with the success the
    // translation reports.
    bool ended = false;

    // Holds the checks that need the whole function, so it must be called after translation. A
    // refused function stops midway and may rightly have open blocks or missing labels, hence the
    // early return.
    void finish() {
        if (!ended) return;
        if (open_branch_) fault("branch block left open");
        // Return labels are numbered from 0 in the order they are placed. If after_0 and after_1
        // exist and the function ends with a call, that call's label would be after_2, the one
        // goto target allowed to be missing.
        size_t after_labels = 0;
        for (const std::string& label : labels_) after_labels += label.starts_with("after_");
        const std::string unplaced = last_links_ ? "after_" + std::to_string(after_labels) : "";
        for (const std::string& label : gotos_) {
            if (label == unplaced) continue;
            // Numbered labels belong to the translator and must exist. An L_ label must exist only
            // if its address lies in the function, where the end is exclusive: a jump to the first
            // address past the last word is not held against it. Other labels go unchecked.
            const bool numbered = label.starts_with("after_") || label.starts_with("skip_");
            bool inside = false;
            if (label.starts_with("L_")) {
                const uint32_t target = uint32_t(std::stoul(label.substr(2), nullptr, 16));
                inside = target >= vram_ && target < end_;
            }
            if ((numbered || inside) && !labels_.count(label)) fault("goto to undefined " + label);
        }
    }

    void generate_binary_op(const BinaryOp&, const InstructionOperands&) override { body(); }
    void generate_unary_op(const UnaryOp&, const InstructionOperands&) override { body(); }
    void generate_store_op(const StoreOp&, const InstructionOperands&) override { body(); }
    // Cannot go through body(), which reports a fault until the start has been seen.
    void generate_function_start(std::string_view, size_t) override {
        if (started_) fault("second start");
        started_ = true;
    }
    // The position check comes before the flag is set, so a first end passes while a second one,
    // or an operation after it, is a fault.
    void generate_function_end() override {
        body();
        ended = true;
    }
    void generate_call_by_address(uint32_t) override { body(); }
    void generate_call_by_register(uint32_t reg) override {
        body();
        if (reg > 31) fault("register out of range");
    }
    // The index is checked against the imports alone; for other sections it is left unchecked.
    // Events have an operation of their own and must not arrive here.
    void generate_call_reference_symbol(const Context& context, uint16_t section, size_t symbol, uint32_t) override {
        body();
        if (section == IMPORT_SECTION && symbol >= context.imports.size()) fault("import out of range");
        if (section == EVENT_SECTION) fault("event called as a symbol");
    }
    void generate_call_function(const Context& context, size_t index) override {
        body();
        if (index >= context.functions.size()) fault("function out of range");
    }
    void generate_call_named(std::string_view) override { body(); }
    // The label may still come later in the function, so the name is only noted and finish() looks
    // it up.
    void generate_goto(std::string_view label) override {
        body();
        gotos_.emplace(label);
    }
    // emplace reports false for a name already in the set, which is how a second definition is
    // caught.
    void generate_label(std::string_view label) override {
        body();
        if (!labels_.emplace(label).second) fault("label defined twice: " + std::string(label));
    }
    void generate_jump_table_addend(const JumpTable&, uint32_t) override { body(); }
    // One flag is enough to follow the blocks because a second one may not open before the first
    // is closed.
    void generate_branch_condition(const BranchOp&, const InstructionOperands&) override {
        body();
        if (open_branch_) fault("nested branch block");
        open_branch_ = true;
    }
    void generate_branch_close() override {
        body();
        if (!open_branch_) fault("branch close without a block");
        open_branch_ = false;
    }
    // The switch state is set after the position check, or the switch would count as an operation
    // inside itself. The counters restart for each table.
    void generate_switch(const Context&, const JumpTable& table, uint32_t) override {
        body();
        if (table.targets.empty()) fault("switch without entries");
        switch_cases_ = table.targets.size();
        next_case_ = 0;
        in_switch_ = true;
    }
    // Skips body(), which faults inside a switch. Cases must arrive as 0, 1, 2 and so on without
    // gaps, and their labels are held to the same rules as those of a goto.
    void generate_switch_case(uint32_t index, std::string_view label) override {
        if (!in_switch_ || index != next_case_++) fault("switch case out of order");
        gotos_.emplace(label);
    }
    // The default branch has to follow the last case: with three targets, cases 0 to 2 leave
    // next_case_ at 3, which then equals switch_cases_.
    void generate_switch_error(uint32_t, uint32_t) override {
        if (!in_switch_ || next_case_ != switch_cases_) fault("switch error before every case");
    }
    void generate_switch_close() override {
        if (!in_switch_) fault("switch close without a switch");
        in_switch_ = false;
    }
    void generate_return(const Context&, size_t) override { body(); }
    void generate_fr_check(uint32_t) override { body(); }
    void generate_nan_check(uint32_t, bool) override { body(); }
    void generate_status_read(uint32_t) override { body(); }
    void generate_status_write(uint32_t) override { body(); }
    void generate_fpu_control_read(uint32_t) override { body(); }
    void generate_fpu_control_write(uint32_t) override { body(); }
    void generate_muldiv(InstructionId, uint32_t, uint32_t) override { body(); }
    void generate_syscall(uint32_t) override { body(); }
    void generate_break(uint32_t) override { body(); }
    void generate_pause_self() override { body(); }
    void generate_trigger_event(uint32_t) override { body(); }
    void generate_comment(std::string_view) override { body(); }

private:
    uint32_t vram_, end_;
    bool last_links_;
    bool started_ = false, open_branch_ = false, in_switch_ = false;
    size_t switch_cases_ = 0, next_case_ = 0;
    std::set<std::string> labels_, gotos_;

    void fault(const std::string& what) { faults.push_back(what); }
    // The position rule shared by ordinary operations: after the start, before the end, and not
    // between a switch's opening and its close.
    void body() {
        if (!started_ || ended) fault("operation outside the function");
        if (in_switch_) fault("operation inside a switch");
    }
};

// Functions are built at this address and the seeds assembled for it, so that the absolute
// addresses in their code and tables fall inside the section.
constexpr uint32_t base = 0x80000000;

// Makes the inputs, drawing all randomness from one engine with a given seed, so that a run number
// in a failure can be found again. Adding, removing or moving a draw changes the inputs that
// follow it.
class Fuzzer {
public:
    explicit Fuzzer(uint32_t seed) : rng_(seed) {}

    // Gives 0 to n - 1, and 0 without a draw when n is 0, which avoids a division by zero.
    uint32_t below(uint32_t n) { return n == 0 ? 0 : uint32_t(rng_() % n); }
    bool chance(uint32_t percent) { return below(100) < percent; }
    // Favours registers 0 to 7 and 24 to 31. With fewer registers in play, an instruction is more
    // likely to read what an earlier one wrote, which a table dispatch depends on.
    uint32_t reg() { return chance(70) ? below(8) + (chance(50) ? 0 : 24) : below(32); }

    // An instruction the analysis and the translator have rules for, or noise.
    // No control transfer when `in_delay_slot`, most of the time.
    uint32_t instruction(size_t index, size_t count, bool in_delay_slot = false) {
        const uint32_t here = base + 4 * uint32_t(index);
        // Up to three words past the end plus the end itself can be hit, and one time in ten the
        // target moves back by 16 words, possibly to before the function.
        const uint32_t target = base + 4 * below(uint32_t(count) + 4) - (chance(10) ? 0x40 : 0);
        // Branch offsets count words from the delay slot. From index 5 to index 2 the difference
        // is 8 - 20 - 4 = -16 bytes; the unsigned shift spoils only the top bits, and the low 16
        // are 0xFFFC, which is -4.
        const uint16_t offset = uint16_t((target - here - 4) >> 2);
        // Offset of one of the four words after the function, where build() puts possible table
        // entries. Together with an upper half of 0x8000 it forms their address.
        const uint16_t table_low = uint16_t(4 * (count + below(4)));
        const uint32_t pick = below(100);
        if (pick < 1) return uint32_t(rng_());
        // In a delay slot nine out of ten transfers become plain instructions, since a jump there
        // is refused and would leave few random functions translatable.
        if (pick < 30 && !(in_delay_slot && chance(90))) {
            switch (below(7)) {  // control transfers
                case 0: return r_type(0, chance(30) ? 31 : reg(), 0, 0, 0, 0x08);                 // jr
                case 1: return i_type(0x04 + below(2) + (chance(30) ? 0x10 : 0), reg(), reg(), offset);  // beq/bne(l)
                // The low two bits choose the comparison and the likely form, and 0x10 adds the
                // link.
                case 2: return i_type(0x01, reg(), below(4) | (chance(40) ? 0x10 : 0), offset);  // bltz .. bgezall
                case 3: return j_type(2 + below(2), chance(90) ? target : uint32_t(rng_()));     // j / jal
                case 4: return r_type(0, reg(), 0, chance(90) ? 31 : reg(), 0, 0x09);           // jalr
                case 5: return i_type(0x04, 0, 0, offset);                                     // b
                // The encoder leaves the low 16 bits clear for these arguments, so the offset can
                // be or-ed in.
                default: return r_type(0x11, 8, below(4), 0, 0, 0) | offset;                     // bc1f .. bc1tl
            }
        }
        switch (below(14)) {
            // 0x8000 is the upper half of the base address, so most of these can begin a table
            // address that a later addu and lw complete.
            case 0: return i_type(0x0F, 0, reg(), chance(80) ? 0x8000 : uint16_t(rng_()));  // lui
            case 1: return r_type(0, reg(), reg(), reg(), 0, 0x21);                            // addu
            case 2: return i_type(0x23, reg(), reg(), chance(70) ? table_low : uint16_t(rng_()));  // lw
            case 3: return i_type(0x09, reg(), reg(), chance(50) ? table_low : uint16_t(rng_()));  // addiu
            // Stack offsets are multiples of 4 from 0 to 60. One in twenty is lowered by 6, which
            // makes it misaligned and sometimes negative, as with 0 - 6 = -6.
            case 4: return i_type(0x2B, 29, reg(), uint16_t(int16_t(4 * below(16)) - (chance(5) ? 6 : 0)));
            case 5: return i_type(0x23, 29, reg(), uint16_t(int16_t(4 * below(16)) - (chance(5) ? 6 : 0)));
            case 6: return r_type(0, reg(), 0, reg(), 0, 0x25);                                // or (a move)
            // Mostly names register 12, the status register, with a few others mixed in; the float
            // control moves below do the same with 31.
            case 7: return r_type(0x10, below(2) * 4, reg(), chance(95) ? 12 : below(32), 0, 0);  // mfc0/mtc0
            case 8: return r_type(0x11, chance(50) ? 2 : 6, reg(), chance(95) ? 31 : below(32), 0, 0);  // cfc1/ctc1
            case 9: return cop1_type(16 + below(2), below(32), below(32), below(32), below(16));
            case 10: return r_type(0, reg(), reg(), 0, 0, 0x18 + below(8));                  // mult .. ddivu
            case 11: return 0x0000000C | below(2);                                          // syscall / break
            case 12: return i_type(0x20 + below(16), reg(), reg(), uint16_t(rng_()));          // loads and stores
            default: return 0;
        }
    }

    // A function of random words and the image after it: random words and
    // addresses inside the function, which make table entries.
    void build(Context& context, std::vector<uint32_t> words) {
        const uint32_t end = base + 4 * uint32_t(words.size());
        // The section starts with the function's own words, so code read through the function and
        // data read through the section agree unless the image is cut below.
        std::vector<uint32_t> image = words;
        for (uint32_t n = below(12); n > 0; n--) {
            // Seven in ten extra words are addresses from the function's start up to one word past
            // its end, so a table may also hold targets just outside.
            image.push_back(chance(70) ? base + 4 * below(uint32_t(words.size()) + 2) : uint32_t(rng_()));
        }
        // The cut can fall anywhere, even inside the function or at length 0, while the function
        // keeps all its words.
        if (chance(10)) image.resize(below(uint32_t(image.size()) + 1));
        add_section(context, base, image, chance(50));
        // One in ten sizes is unrelated to the image, so bounds cannot be taken from the recorded
        // size alone.
        context.sections[0].size = chance(90) ? uint32_t(4 * image.size()) : uint32_t(rng_());

        Function function;
        function.vram = base;
        function.rom_address = chance(90) ? 0 : below(64);
        function.name = "f";
        for (uint32_t word : words) function.words.push_back(image_word(word));
        // Must be the first function added, since the tests take index 0 to be this one.
        context.add_function(std::move(function));

        // Other functions: inside f, right after it, in other sections.
        for (uint32_t n = below(4); n > 0; n--) {
            if (chance(40)) add_section(context, chance(50) ? end : base + 0x100000, {0, 0x03E00008}, chance(50));
            Function other;
            other.vram = chance(50) ? end : base + 4 * below(uint32_t(words.size()) + 4);
            // The index may point up to two past the last section, one time in ten.
            other.section_index = uint16_t(below(uint32_t(context.sections.size()) + (chance(10) ? 2 : 0)));
            // A return and its empty delay slot in image byte order: 0x0800E003 is 0x03E00008 with
            // its bytes reversed. One in five functions stays without words.
            if (chance(80)) other.words = {0x0800E003, 0};
            context.add_function(std::move(other));
        }
        // The context holds at most four functions, so most of these indices name none, and a
        // lookup by address must cope with that.
        if (chance(5)) context.function_indices_by_vram[end].push_back(below(100));

        // Events and imports have to be registered before the relocations are made, as those pick
        // their symbol indices from the tables' sizes.
        for (uint32_t n = below(3); n > 0; n--) context.register_event("event");
        if (chance(50)) {
            context.register_dependency("dependency");
            for (uint32_t n = below(3); n > 0; n--) context.register_import("import", 0);
        }
        context.lookup_all_calls = chance(10);
        context.reference_sections_relocatable = chance(70);
        context.reference_sections.resize(below(3));
        context.skip_reference_symbol_checks = chance(80);
        context.reference_symbols.resize(below(3));
        if (chance(5)) context.bss_owner_by_section[uint16_t(below(4))] = uint16_t(below(4));

        // Mostly relocations a symbol file could hold; some naming nothing.
        static constexpr uint16_t wild_sections[] = {1, 2, 3, 9, ABSOLUTE_SECTION, IMPORT_SECTION, EVENT_SECTION};
        static constexpr uint8_t types[] = {0, 2, 4, 5, 6, 7};
        std::vector<Reloc>& relocs = context.sections[0].relocs;
        for (uint32_t n = below(6); n > 0; n--) {
            Reloc r;
            // The range includes the address right after the last word, where there is no
            // instruction to relocate.
            r.address = base + 4 * below(uint32_t(words.size()) + 1);
            r.type = types[below(std::size(types))];
            r.target_offset = below(0x100);
            if (chance(85)) {
                switch (below(4)) {
                    case 0: r.target_section = uint16_t(below(uint32_t(context.sections.size()))); break;
                    case 1: r.target_section = ABSOLUTE_SECTION; break;
                    case 2:
                        // With no imports there is no index to choose, so the relocation keeps its
                        // default target; events are treated alike.
                        if (context.imports.empty()) break;
                        r.target_section = IMPORT_SECTION;
                        r.references_symbol = true;
                        r.symbol_index = below(uint32_t(context.imports.size()));
                        break;
                    default:
                        if (context.events.empty()) break;
                        r.target_section = chance(50) ? EVENT_SECTION : uint16_t(below(4));
                        r.references_symbol = true;
                        r.symbol_index = below(uint32_t(context.events.size()));
                        break;
                }
            } else {
                // Section, symbol flag and index are drawn independently here, so they may
                // contradict one another or point outside the tables.
                r.target_section = chance(80) ? wild_sections[below(std::size(wild_sections))] : uint16_t(rng_());
                r.references_symbol = chance(50);
                r.symbol_index = chance(80) ? below(4) : uint32_t(rng_());
            }
            relocs.push_back(r);
        }
        if (chance(80)) {
            // One list in five stays in the order it was drawn. Several relocations may share an
            // address, and sorting keeps them all.
            std::sort(relocs.begin(), relocs.end(), [](const Reloc& a, const Reloc& b) { return a.address < b.address; });
        }
    }

    std::vector<uint32_t> random_function() {
        // At least one word, because the callers read the last one.
        const size_t count = 1 + below(48);
        std::vector<uint32_t> words;
        for (size_t i = 0; i < count; i++) {
            // A word after a branch or jump is its delay slot. The index test also keeps back()
            // away from an empty vector, and address 0 will do because only the kind of
            // instruction is asked for.
            const bool after_transfer =
                i > 0 && (Instruction(words.back(), 0).is_branch() || Instruction(words.back(), 0).is_jump());
            words.push_back(instruction(i, count, after_transfer));
        }
        return words;
    }

    std::vector<uint32_t> mutate(std::vector<uint32_t> words) {
        for (uint32_t edits = 1 + below(4); edits > 0; edits--) {
            // Valid in each round because no edit removes the last remaining word.
            const size_t at = below(uint32_t(words.size()));
            switch (below(4)) {
                case 0: words[at] ^= 1u << below(32); break;
                case 1: words[at] = instruction(at, words.size()); break;
                // Later words move by one without their branch offsets being adjusted, so a branch
                // across this point now reaches a different instruction.
                case 2: words.insert(words.begin() + long(at), instruction(at, words.size())); break;
                default:
                    if (words.size() > 1) words.erase(words.begin() + long(at));
                    break;
            }
        }
        return words;
    }

private:
    std::mt19937 rng_;
};

// Functions that reach every rule: a dispatch through a table, calls,
// likely branches, a loop.
std::vector<std::vector<uint32_t>> seeds() {
    // The first source guards its table with sltiu against 3, the number of entries. Its words
    // include the table itself, so mutation can alter entries and the translated function also
    // runs over them.
    const char* sources[] = {
        R"(
f:      sltiu $at, $a0, 3
        beq   $at, $zero, out
        sll   $t6, $a0, 2
        lui   $at, %hi(table)
        addu  $at, $at, $t6
        lw    $t6, %lo(table)($at)
        jr    $t6
        nop
c0:     jal   c1
        addiu $v0, $zero, 1
c1:     beql  $v0, $zero, out
        addiu $v0, $zero, 2
out:    jr    $ra
        nop
table:  .word c0, c1, out
)",
        R"(
f:      addiu $sp, $sp, -24
        sw    $ra, 20($sp)
loop:   addiu $a0, $a0, -1
        bgezal $a0, loop
        nop
        mfc0  $v0, $12
        cfc1  $v1, $31
        add.s $f0, $f2, $f4
        c.lt.s $f0, $f2
        bc1tl loop
        nop
        lw    $ra, 20($sp)
        jr    $ra
        addiu $sp, $sp, 24
)",
    };
    std::vector<std::vector<uint32_t>> out;
    for (const char* source : sources) out.push_back(assemble(source, base).words);
    return out;
}

TEST(TranslationFuzz, RandomAndMutatedFunctions) {
    RecompilerDecoding decoding;
    Fuzzer fuzzer(20240611);
    const auto pool = seeds();
    size_t translated = 0;
    for (int run = 0; run < 4000; run++) {
        // Even runs are random, odd ones take the seeds in turn: run 1 mutates the first, run 3
        // the second, run 5 the first again.
        std::vector<uint32_t> words =
            run % 2 == 0 ? fuzzer.random_function() : fuzzer.mutate(pool[size_t(run / 2) % pool.size()]);
        Context context;
        fuzzer.build(context, std::move(words));
        const uint32_t end = base + 4 * uint32_t(context.functions[0].words.size());
        // The function stores its words in image byte order, so the last one is swapped back
        // before decoding. Whether it links tells the checker if one return label may be missing.
        const Instruction last(__builtin_bswap32(context.functions[0].words.back()), end - 4);
        ContractChecker checker(base, end, last.does_link());
        std::ostringstream text;
        // There can be fewer lists than the context has sections, so the translation must not rely
        // on one being present for each.
        StaticFunctionLists statics(fuzzer.below(3));

        // Both streams must be released again before the first assertion: a failed one leaves the
        // test, and the capture would still be active.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = drive_live_recompile<Generator>(checker, context, 0, text, statics, fuzzer.chance(50));
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();

        // The sanitizer's reports land in the captured text too.
        ASSERT_EQ(err.find("runtime error"), std::string::npos) << "run " << run << ": " << err;
        checker.finish();
        // Success without an end, or a refusal after one, breaks the agreement between the return
        // value and the calls made.
        ASSERT_EQ(ok, checker.ended) << "run " << run;
        ASSERT_TRUE(checker.faults.empty()) << "run " << run << ": " << checker.faults.front();
        // A refusal always says why.
        if (!ok) {
            ASSERT_NE(err, "") << "run " << run;
        }
        translated += ok;
    }
    // The generator keeps enough inputs translatable to exercise the rules.
    EXPECT_GT(translated, 800u);
}

// The same inputs through the live generator, with the function's
// neighbours translated too: the output links, or the generator says why it
// cannot. Nothing is run: random code has no meaning to run.
TEST(LiveGenerator, RandomAndMutatedFunctionsLinkOrSayWhyNot) {
    RecompilerDecoding decoding;
    Fuzzer fuzzer(20240917);
    const auto pool = seeds();
    // Four entries cover the most sections build() can add, one for the function and up to three
    // for the others.
    const int32_t section_addresses[4] = {int32_t(base), int32_t(base + 0x100000), 0, 0};
    size_t linked = 0;
    for (int run = 0; run < 2000; run++) {
        std::vector<uint32_t> words =
            run % 2 == 0 ? fuzzer.random_function() : fuzzer.mutate(pool[size_t(run / 2) % pool.size()]);
        Context context;
        fuzzer.build(context, std::move(words));
        LiveGeneratorInputs inputs;
        // One in five runs gives no addresses, and the generator must then report what it cannot
        // resolve instead of reading through null.
        inputs.local_section_addresses = fuzzer.chance(80) ? section_addresses : nullptr;
        inputs.reference_section_addresses = fuzzer.chance(80) ? section_addresses : nullptr;
        // Does nothing and is never reached, as the code is not run; what counts is whether a
        // handler is present when linking.
        if (fuzzer.chance(80)) inputs.trigger_event = [](uint8_t*, recomp_context*, uint32_t) {};
        // Sized for all functions up front, since they share one generator and calls between them
        // are resolved when it finishes.
        LiveGenerator generator(context.functions.size(), inputs);
        StaticFunctionLists statics;

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool translated = true;
        // Stops at the first refusal, leaving the remaining functions without code.
        for (size_t i = 0; i < context.functions.size() && translated; i++) {
            std::ostringstream text;
            translated = recompile_function_live(generator, context, i, text, statics, true);
        }
        // Also called after a refusal, so that finishing a partly filled generator is tested, and
        // still under capture so that its reports are seen.
        const LiveRecompilerOutput output = finish_live_output(generator);
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();

        ASSERT_EQ(err.find("runtime error"), std::string::npos) << "run " << run << ": " << err;
        if (output.good) {
            ASSERT_EQ(output.functions.size(), context.functions.size()) << "run " << run;
            ASSERT_TRUE(output.code) << "run " << run;
        } else {
            // A failed result must be empty on both counts, so no caller can pick up functions
            // from code that was not linked.
            ASSERT_TRUE(output.functions.empty() && !output.code) << "run " << run;
            // A translated mod whose code cannot be made says why.
            if (translated) {
                // Asked for only if all functions were translated, because a refusal has already
                // been explained on the error stream.
                ASSERT_NE(generator.failure(), "") << "run " << run;
            }
        }
        linked += translated && output.good;
    }
    // At least one run in twenty has to translate and link, so the checks on good output are known
    // to be reached.
    EXPECT_GT(linked, 100u);
}

}  // namespace
