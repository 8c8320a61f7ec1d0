// Game routines that mods hook, rebuilt from their MIPS words with the hook
// calls in them.
#include <gtest/gtest.h>

#include <cstring>

#include "recomp/mods/hooks.h"
#include "recomp/mods/regeneration.h"
#include "recomp/overlays.h"

#include "mod_code_fixture.h"

namespace hook_regeneration_test {

using namespace recomp::mods;
using namespace test::mod_game;
using test::describe;
using test::ModCode;

// A return hook that stores the hooked routine's v0 at 0x80300000, read
// through the hook-return export it imports.
ModCode return_reader() {
    // The routine makes a call of its own, so it saves $ra on the stack first, or the jal would
    // overwrite the address it must return to.
    ModCode code(R"(
on_return: addiu $sp, $sp, -24
           sw $ra, 16($sp)
           jal 0x81000000
           nop
           lui $t0, 0x8030
           sw $v0, 0($t0)
           lw $ra, 16($sp)
           jr $ra
           addiu $sp, $sp, 24
)",
                 {"on_return"});
    code.context.register_dependency("*");
    code.context.register_import("recomphook_get_return_s32", 0);
    // The jal is the third word, at byte 8; this relocation binds it to import 0, the export
    // registered just above, in place of the address written in the assembly.
    code.relocate("on_return", 8, mipsrecomp::IMPORT_SECTION, 0);
    return code;
}

class HookRegeneration : public test::ModCodeTest {
protected:
    void SetUp() override {
        ModCodeTest::SetUp();
        register_hook_exports();
    }
};

TEST_F(HookRegeneration, TheContextHoldsEachSectionsRoutinesAndRelocations) {
    RegenerationInput input;
    // The two numbers after the row give where a section's routines and relocations start in the
    // lists below. A section owns the entries up to the next section's start, so the level section
    // gets routines 0 and 1 and both relocations, and the menu section gets routine 2 and no
    // relocation.
    input.sections = {{level_rom, level_ram, level_row, 0, 0, true}, {menu_rom, menu_ram, menu_row, 2, 2, false}};
    input.functions = {{0x00, 0x10}, {0x30, 0x20}, {0x00, 0x10}};
    input.relocs = {{0x38, level_row, 0x00, 4}, {0x3C, mipsrecomp::EVENT_SECTION, 3, 4}};
    mipsrecomp::Context context;
    ASSERT_TRUE(build_regeneration_context(context, input, image));

    EXPECT_EQ(context.rom_image, image);
    ASSERT_EQ(context.sections.size(), 2u);
    EXPECT_EQ(context.sections[0].name, "patch_section_0");
    EXPECT_EQ(context.sections[1].name, "patch_section_1");
    EXPECT_TRUE(context.sections[0].relocatable);
    EXPECT_FALSE(context.sections[1].relocatable);
    EXPECT_EQ(context.sections[1].rom_address, menu_rom);
    EXPECT_EQ(context.sections[1].ram_address, menu_ram);
    EXPECT_EQ(context.function_indices_of_section, (std::vector<std::vector<size_t>>{{0, 1}, {2}}));

    struct Expected {
        const char* name;
        uint32_t vram, rom;
        size_t words;
        uint16_t section;
    };
    const Expected functions[] = {{"patch_function_0", level_ram, level_rom, 4, 0},
                                  {"patch_function_1", level_ram + 0x30, level_rom + 0x30, 8, 0},
                                  {"patch_function_2", menu_ram, menu_rom, 4, 1}};
    ASSERT_EQ(context.functions.size(), 3u);
    for (size_t f = 0; f < 3; f++) {
        const mipsrecomp::Function& function = context.functions[f];
        EXPECT_EQ(function.name, functions[f].name);
        EXPECT_EQ(function.vram, functions[f].vram);
        EXPECT_EQ(function.rom_address, functions[f].rom);
        EXPECT_EQ(function.section_index, functions[f].section);
        ASSERT_EQ(function.words.size(), functions[f].words);
        EXPECT_EQ(std::memcmp(function.words.data(), image.data() + functions[f].rom, 4 * functions[f].words), 0);
        EXPECT_EQ(context.function_indices_by_vram.at(function.vram), std::vector<size_t>{f});
    }
    // Word 2 of the routine at 0x30 is at offset 0x38, the place the first relocation names. For
    // target 0x15000000 the encoded jal is 0x0C000000 | (0x05000000 >> 2) = 0x0D400000.
    EXPECT_EQ(context.functions[1].words[2], test::mips::image_word(0x0C000000 | (level_ram & 0x0FFFFFFF) >> 2))
        << "the jal to add_one, in the image's byte order";

    const std::vector<mipsrecomp::Reloc>& relocs = context.sections[0].relocs;
    ASSERT_EQ(relocs.size(), 2u);
    EXPECT_EQ(relocs[0].address, level_ram + 0x38);
    EXPECT_EQ(relocs[0].target_section, level_row);
    EXPECT_EQ(relocs[0].target_offset, 0u);
    EXPECT_EQ(relocs[0].symbol_index, 0u);
    EXPECT_EQ(relocs[1].target_section, mipsrecomp::EVENT_SECTION);
    EXPECT_EQ(relocs[1].target_offset, 3u);
    EXPECT_EQ(relocs[1].symbol_index, 3u) << "an event keeps its number as the symbol";
    EXPECT_TRUE(relocs[0].references_symbol && relocs[1].references_symbol);
    EXPECT_TRUE(context.sections[1].relocs.empty());

    // Words the section table places past the image's end are not read.
    mipsrecomp::Context short_context;
    // The cut leaves 8 bytes of the menu section's routine, which needs 16, so the build fails
    // instead of reading past the span.
    EXPECT_FALSE(build_regeneration_context(short_context, input, std::span(image).first(menu_rom + 8)));
}

TEST_F(HookRegeneration, TheInputGroupsHooksBySectionAndRoutine) {
    // Each hook gives a section, a routine, whether it runs on return, and a slot. Slots 0 and 1
    // share add_one, so five hooks come down to four routines.
    const std::vector<UnprocessedHook> hooks = {
        {level_rom, level_ram, false, 0},        {level_rom, level_ram, true, 1},
        {level_rom, level_ram + 0x10, false, 4}, {level_rom, level_ram + 0x30, false, 2},
        {menu_rom, menu_ram, true, 3},
    };
    // The routine twice, at offset 0x10, is replaced by function 1 of patch section 0, so its hook
    // must be left out of the game's routines and listed apart.
    const BasePatchedFunctions base_patched{{twice, {0, 1}}};
    RegenerationInput input;
    ASSERT_EQ(describe(build_game_regeneration_input(hooks, recomp::overlays::get_code_sections_by_rom(),
                                                     base_patched, input)),
              "");

    ASSERT_EQ(input.sections.size(), 2u);
    EXPECT_EQ(input.sections[0].section_index, level_row);
    EXPECT_TRUE(input.sections[0].relocatable);
    EXPECT_EQ(input.sections[1].section_index, menu_row);
    EXPECT_EQ(input.sections[1].ram_address, menu_ram);
    EXPECT_FALSE(input.sections[1].relocatable) << "its game section has no relocation table";
    // Two level routines and one level relocation come first, so the menu section's entries start
    // at index 2 and index 1.
    EXPECT_EQ(input.sections[1].first_function, 2u);
    EXPECT_EQ(input.sections[1].first_reloc, 1u);

    ASSERT_EQ(input.functions.size(), 3u);
    EXPECT_EQ(input.functions[1].offset, 0x30u);
    EXPECT_EQ(input.functions[1].size, 0x20u);
    // This list runs parallel to functions: entry i is the compiled routine that rebuilt function
    // i takes the place of.
    EXPECT_EQ(input.replaced_functions, (std::vector<recomp_func_t*>{add_one, add_three, pick}));
    ASSERT_EQ(input.relocs.size(), 1u) << "only relocations inside hooked routines";
    EXPECT_EQ(input.relocs[0].offset, 0x38u);
    // Both maps go from the index in functions to the hook slot: add_one is 0, with slot 0 on
    // entry and slot 1 on return, and pick is 2, with slot 3 on return.
    EXPECT_EQ(input.entry_hooks, (FunctionHookMap{{0, 0}, {1, 2}}));
    EXPECT_EQ(input.return_hooks, (FunctionHookMap{{0, 1}, {2, 3}}));

    ASSERT_EQ(input.patched_function_hooks.size(), 1u) << "the routine the program's patch code replaces";
    EXPECT_EQ(input.patched_function_hooks[0].patch_section, 0u);
    EXPECT_EQ(input.patched_function_hooks[0].patch_function, 1u);
    EXPECT_EQ(input.patched_function_hooks[0].slot, 4u);
}

TEST_F(HookRegeneration, AHookThatCannotBeBuiltNamesItsPlace) {
    struct Case {
        uint32_t section_vrom, vram;
        const char* detail;
    };
    // The four failures differ: an address that is known but cannot be hooked, one in the middle
    // of a routine, one outside the section, and a ROM address at which no section starts.
    const Case cases[] = {
        {level_rom, level_ram + 0x20, "Function is not hookable:section: 0x2d4b0 func: 0x15000020"},
        {level_rom, level_ram + 0x04, "Function to be hooked does not exist:section: 0x2d4b0 func: 0x15000004"},
        {level_rom, 0x14000000, "Function to be hooked does not exist:section: 0x2d4b0 func: 0x14000000"},
        {0x2D4B1, level_ram, "Function to be hooked does not exist:section: 0x2d4b1 func: 0x15000000"},
    };
    for (const Case& c : cases) {
        RegenerationInput input;
        const auto errors = build_game_regeneration_input({{c.section_vrom, c.vram, false, 0}},
                                                          recomp::overlays::get_code_sections_by_rom(), {}, input);
        EXPECT_EQ(describe(errors), std::string(": Failed to load mod code (") + c.detail + ")\n");

        // Through a load: the record names no mod, since a slot may be shared.
        mods.unload_mods();
        mods.close_all_mods();
        ModCode code(test::log_append("h", 1), {"h"});
        code.hook("h", c.section_vrom, c.vram);
        const size_t m = open("m", "M", std::move(code));
        EXPECT_EQ(describe(load({m})), describe(errors));
    }
}

TEST_F(HookRegeneration, EntryAndReturnHooksOnOneRoutineRebuildItOnce) {
    ModCode entry(test::log_append("on_entry", 1), {"on_entry"});
    entry.hook("on_entry", level_rom, level_ram);
    ModCode on_return = return_reader();
    on_return.hook("on_return", level_rom, level_ram, true);
    const size_t a = open("a", "A", std::move(entry));
    const size_t b = open("b", "B", std::move(on_return));

    testing::internal::CaptureStdout();
    const std::string errors = describe(load({a, b}));
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(errors, "");
    EXPECT_NE(access.regenerated_game_code(), nullptr);
    // The two hooks come from different mods but the log has one line, which shows that the
    // routine was rebuilt once with both in it.
    EXPECT_EQ(log,
              "[mods] Routine 0x15000000 (section 0x2D4B0) runs its MIPS code rebuilt with mod hooks; the program's "
              "own hooks in it do not run\n");

    EXPECT_EQ(call(add_one, 41), 42u);
    EXPECT_EQ(hook_log(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(read_u32(0x80300000), 42u) << "the return hook read the routine's result";
}

TEST_F(HookRegeneration, ARebuiltRoutineCallsTheGameThroughItsRelocation) {
    ModCode hooks(test::log_append("on_three", 3) + test::log_append("on_one", 1), {"on_three", "on_one"});
    hooks.hook("on_three", level_rom, level_ram + 0x30).hook("on_one", level_rom, level_ram);
    const size_t m = open("m", "M", std::move(hooks));
    ASSERT_EQ(describe(load({m})), "");
    EXPECT_EQ(call(add_three, 1), 4u);
    // The entry hook of add_three logs 3 before its body calls add_one, whose hook then logs 1.
    // Had the call gone around the rebuilt add_one, the log would hold 3 alone.
    EXPECT_EQ(hook_log(), (std::vector<uint32_t>{3, 1})) << "add_three's call reached the rebuilt add_one";
}

TEST_F(HookRegeneration, ARoutineTheProgramsPatchCodeReplacesIsRebuiltFromThatCode) {
    // The program's patch code for `twice`: v0 = a0 + 5.
    std::vector<uint8_t> patch_code;
    write_words(patch_code, 0, test::mips::assemble("addiu $v0, $a0, 5\n jr $ra\n nop\n nop\n", 0x17000000).words);
    static SectionFunctionEntry patch_functions[] = {{twice, 0, 0x10}};
    static CodeSectionEntry patch_section[] = {{0, 0x17000000, 0x10, patch_functions, 1, nullptr, 0, 0}};
    recomp::overlays::register_patches(reinterpret_cast<const char*>(patch_code.data()), patch_code.size(),
                                       patch_section, 1);

    ModCode hooks(test::log_append("on_twice", 9) + test::log_append("on_one", 1), {"on_twice", "on_one"});
    hooks.hook("on_twice", level_rom, level_ram + 0x10).hook("on_one", level_rom, level_ram);
    const size_t m = open("m", "M", std::move(hooks));
    // The pair tells the load that twice is replaced by function 0 of patch section 0, so its MIPS
    // words are taken from patch_code and not from the cartridge image.
    ASSERT_EQ(describe(load({m}, {{twice, {0, 0}}})), "");
    EXPECT_NE(access.regenerated_game_code(), nullptr);
    EXPECT_NE(access.regenerated_patch_code(), nullptr);

    // The patch code gives 1 + 5 = 6, where the compiled twice gives 2.
    EXPECT_EQ(call(twice, 1), 6u);
    EXPECT_EQ(call(add_one, 1), 2u);
    EXPECT_EQ(hook_log(), (std::vector<uint32_t>{9, 1}));
}

// Patch code with no MIPS words of its own cannot be rebuilt: the load fails
// before any routine, even one whose rebuild succeeded, is redirected.
TEST_F(HookRegeneration, APatchRoutineWithoutMipsWordsIsNotHookable) {
    // The size 0 says that this routine has no MIPS code, although patch_code has 0x10 bytes at
    // its address.
    static SectionFunctionEntry patch_functions[] = {{twice, 0, 0}};
    static CodeSectionEntry patch_section[] = {{0, 0x17000000, 0x10, patch_functions, 1, nullptr, 0, 0}};
    const std::vector<uint8_t> patch_code(0x10, 0);
    recomp::overlays::register_patches(reinterpret_cast<const char*>(patch_code.data()), patch_code.size(),
                                       patch_section, 1);

    ModCode hooks(test::log_append("on_twice", 9) + test::log_append("on_one", 1), {"on_twice", "on_one"});
    hooks.hook("on_twice", level_rom, level_ram + 0x10).hook("on_one", level_rom, level_ram);
    const size_t m = open("m", "M", std::move(hooks));
    // The message gives the patch section's ROM address 0 and the routine's patch address
    // 0x17000000, not the game address that the hook named.
    EXPECT_EQ(describe(load({m}, {{twice, {0, 0}}})),
              ": Failed to load mod code (Function is not hookable:section: 0x0 func: 0x17000000)\n");
    EXPECT_EQ(call(add_one, 1), 2u);
    EXPECT_EQ(call(twice, 1), 2u);
    EXPECT_TRUE(hook_log().empty());
}

// The rebuilt code reads the game's section address at each relocated
// address's section: an entry of the program's own relocation table naming a
// section past that table is refused before any code is made.
TEST_F(HookRegeneration, ARelocationPastTheGameSectionTableIsRefused) {
    std::vector<uint8_t> patch_code;
    // The lui at offset 0 and the addiu at offset 4 build one address between them, so the
    // relocation table below has an entry for each.
    write_words(patch_code, 0,
                test::mips::assemble("lui $v0, 0\n addiu $v0, $v0, 0\n jr $ra\n nop\n", 0x17000000).words);
    static SectionFunctionEntry patch_functions[] = {{twice, 0, 0x10}};
    struct Case {
        uint32_t target_section;
        const char* named;
    };
    // The game's table has rows 0 and 1, so 2 is the first row past its end; EVENT_SECTION is a
    // marker and not a row.
    for (const Case& c : {Case{mipsrecomp::EVENT_SECTION, "an event"}, Case{2, "game section 2"}}) {
        SCOPED_TRACE(c.named);
        // These statics are initialised on the first pass only. patch_section keeps pointing at
        // relocs, so rewriting the array's entries is what gives the second round its own target
        // section.
        static RelocEntry relocs[2];
        relocs[0] = {0, c.target_section, 0, 5};
        relocs[1] = {4, c.target_section, 0, 6};
        static CodeSectionEntry patch_section[] = {{0, 0x17000000, 0x10, patch_functions, 1, relocs, 2, 0}};
        recomp::overlays::register_patches(reinterpret_cast<const char*>(patch_code.data()), patch_code.size(),
                                           patch_section, 1);
        mods.unload_mods();
        mods.close_all_mods();
        ModCode hooks(test::log_append("on_twice", 9), {"on_twice"});
        hooks.hook("on_twice", level_rom, level_ram + 0x10);
        const size_t m = open("m", "M", std::move(hooks));
        EXPECT_EQ(describe(load({m}, {{twice, {0, 0}}})),
                  std::string(": Failed to load mod code (Code mod loading internal error:the game's relocation table: "
                              "a relocated address at 0x17000000 names ") +
                      c.named + ", which is not one of the game's 2 code sections)\n");
        EXPECT_EQ(access.regenerated_patch_code(), nullptr);
    }
}

TEST_F(HookRegeneration, NoRoutineIsRedirectedUnlessEveryRebuildSucceeds) {
    static SectionFunctionEntry patch_functions[] = {{twice, 0, 0x20}};
    static CodeSectionEntry patch_section[] = {{0, 0x17000000, 0x20, patch_functions, 1, nullptr, 0, 0}};
    struct Case {
        const char* what;
        size_t image_size;
        size_t patch_size;
    };
    // In the first case the patch routine needs 0x20 bytes and has 0x10, while add_one could be
    // rebuilt. In the second the patch code is long enough, but the image ends 8 bytes into
    // add_one, which takes 16. Either failure must stop both redirections.
    const Case cases[] = {
        {"the patch code is shorter than its routine", image.size(), 0x10},
        {"the cartridge image ends inside the routine", level_rom + 8, 0x20},
    };
    // The image belongs to the fixture and is cut in the second round, so each round refills it
    // from this copy.
    const std::vector<uint8_t> full_image = image;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> patch_code(c.patch_size, 0);
        recomp::overlays::register_patches(reinterpret_cast<const char*>(patch_code.data()), patch_code.size(),
                                           patch_section, 1);
        image.assign(full_image.begin(), full_image.begin() + c.image_size);
        mods.unload_mods();
        mods.close_all_mods();
        ModCode hooks(test::log_append("on_twice", 9) + test::log_append("on_one", 1), {"on_twice", "on_one"});
        hooks.hook("on_twice", level_rom, level_ram + 0x10).hook("on_one", level_rom, level_ram);
        // Taken after the unload and before the load, so a redirection written over the routine's
        // start would show in the comparison below.
        const SavedCode add_one_before = read_function_start(add_one);
        const size_t m = open("m", "M", std::move(hooks));

        EXPECT_EQ(describe(load({m}, {{twice, {0, 0}}})), ": Failed to load mod code (Code mod loading internal error)\n");
        EXPECT_EQ(read_function_start(add_one), add_one_before);
        // This holds in the first case too, where the game code by itself could have been rebuilt.
        EXPECT_EQ(access.regenerated_game_code(), nullptr);
    }
}

} // namespace hook_regeneration_test
