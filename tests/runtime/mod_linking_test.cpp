// Linking loaded mods to the game and to each other: imports, callbacks,
// replacements of game routines, hooks carried by replacements, unloading.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <unistd.h>

#include "recomp/mods/hooks.h"
#include "recomp/overlays.h"

#include "mod_code_fixture.h"

namespace mod_linking_test {

using namespace recomp::mods;
using namespace test::mod_game;
using test::describe;
using test::ModCode;

// A function that calls the import of index `import` and returns.
std::string import_caller(const std::string& label) {
    return label + R"(:
        addiu $sp, $sp, -24
        sw $ra, 16($sp)
        jal 0x81000000
        nop
        lw $ra, 16($sp)
        jr $ra
        addiu $sp, $sp, 24
)";
}

void base_export(uint8_t*, recomp_context* ctx) {
    ctx->r2 = 0xBA5E;
}
std::string ext_export_caller;
void extended_export(uint8_t*, recomp_context* ctx, const std::string& mod_id) {
    ext_export_caller = mod_id;
    ctx->r2 = 0xE77;
}

// A mod whose function `f` gives v0 = a0 + `add`, replacing the routine.
ModCode replacement(uint32_t vram, int add, bool force = false) {
    ModCode code("f: jr $ra\n addiu $v0, $a0, " + std::to_string(add) + "\n", {"f"});
    code.replace("f", level_rom, vram, force);
    return code;
}

class ModLinking : public test::ModCodeTest {};

TEST_F(ModLinking, ModsReachEachOtherAndTheProgramThroughImportsCallbacksAndEvents) {
    recomp::overlays::register_base_export("test_base", base_export);
    recomp::overlays::register_ext_base_export("test_extended", extended_export);

    ModCode provider(R"(
helper:   jr $ra
          addiu $v0, $a0, 100
announce: addiu $sp, $sp, -24
          sw $ra, 16($sp)
          jal 0x81000000
          nop
          lw $ra, 16($sp)
          jr $ra
          addiu $sp, $sp, 24
)" + test::log_append("on_own_ready", 1),
                     {"helper", "announce", "on_own_ready"});
    provider.exported("helper", "helper");
    provider.context.register_event("ready");
    provider.relocate("announce", 8, mipsrecomp::EVENT_SECTION, 0);
    provider.context.register_dependency(".");
    size_t own_ready = 0;
    provider.context.register_dependency_event("ready", provider.context.dependency_index_by_name.at("."), own_ready);
    provider.context.register_callback(own_ready, provider.index("on_own_ready"));

    ModCode user(import_caller("use_helper") + import_caller("use_base") + import_caller("use_extended") +
                     import_caller("use_own") + "own: jr $ra\n addiu $v0, $zero, 55\n" +
                     test::log_append("on_ready", 2),
                 {"use_helper", "use_base", "use_extended", "use_own", "own", "on_ready"}, 0x81100000);
    user.exported("own", "own");
    mipsrecomp::Context& context = user.context;
    context.register_dependency("provider");
    context.register_dependency("*");
    context.register_dependency(".");
    context.register_import("helper", 0);
    context.register_import("test_base", 1);
    context.register_import("test_extended", 1);
    context.register_import("own", 2);
    size_t ready = 0;
    context.register_dependency_event("ready", 0, ready);
    context.register_callback(ready, user.index("on_ready"));
    user.relocate("use_helper", 8, mipsrecomp::IMPORT_SECTION, 0)
        .relocate("use_base", 8, mipsrecomp::IMPORT_SECTION, 1)
        .relocate("use_extended", 8, mipsrecomp::IMPORT_SECTION, 2)
        .relocate("use_own", 8, mipsrecomp::IMPORT_SECTION, 3);

    const size_t p = open("provider", "Provider", std::move(provider));
    const size_t u = open("user", "User", std::move(user), {{"provider", {}, false}});
    ASSERT_EQ(describe(load({p, u})), "");

    ctx.r4 = 1;
    mod_function(u, "use_helper")(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 101u);
    mod_function(u, "use_base")(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0xBA5Eu);
    mod_function(u, "use_extended")(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0xE77u);
    EXPECT_EQ(ext_export_caller, "user") << "an extended export learns which mod calls it";
    mod_function(u, "use_own")(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 55u);
    mod_function(p, "announce")(rdram, &ctx);
    EXPECT_EQ(hook_log(), (std::vector<uint32_t>{1, 2})) << "the provider's own callback, then the user's";

    mods.unload_mods();
    EXPECT_TRUE(access.load_state_empty());
}

TEST_F(ModLinking, AMissingImportOrEventNamesWhatWasLookedFor) {
    struct Case {
        const char* what;
        std::function<void(ModCode&)> change;
        const char* error;
    };
    const auto import_from = [](const char* dependency, const char* name) {
        return [=](ModCode& code) {
            code.context.register_dependency(dependency);
            code.context.register_import(name, code.context.dependency_index_by_name.at(dependency));
            code.relocate("f", 8, mipsrecomp::IMPORT_SECTION, 0);
        };
    };
    const auto callback_on = [](const char* dependency, const char* event) {
        return [=](ModCode& code) {
            code.context.register_dependency(dependency);
            size_t index = 0;
            code.context.register_dependency_event(event, code.context.dependency_index_by_name.at(dependency), index);
            code.context.register_callback(index, 0);
        };
    };
    const Case cases[] = {
        {"an export the other mod lacks", import_from("provider", "missing"),
         "user: Failed to load mod code (Imported function not found:provider:missing)\n"},
        {"a base export that does not exist", import_from("*", "nothing"),
         "user: Failed to load mod code (Imported function not found:*:nothing)\n"},
        {"a dependency neither loaded nor declared", import_from("ghost", "boo"),
         "user: Failed to load mod code (Code mod loading internal error:Failed to find import dependency while "
         "loading code: ghost)\n"},
        {"an event of the base program, which has none", callback_on("*", "start"),
         "user: Failed to load mod code (Event for callback not found:*:start)\n"},
        {"an event the other mod lacks", callback_on("provider", "nope"),
         "user: Failed to load mod code (Event for callback not found:provider:nope)\n"},
        {"an event the mod itself lacks", callback_on(".", "nope"),
         "user: Failed to load mod code (Event for callback not found:.:nope)\n"},
        {"an event of a required dependency that is not loaded", callback_on("required", "tick"),
         "user: Failed to load mod code (Code mod loading internal error:Failed to find callback dependency while "
         "loading code: required)\n"},
        {"a game routine that does not exist", [](ModCode& code) { code.relocate("f", 8, level_row, 0x44); },
         "user: Failed to load mod code (Reference symbol does not exist:section: 0 func offset: 0x44)\n"},
        {"a hook of a function the mod does not have",
         [](ModCode& code) { code.context.hooks.push_back({9, level_rom, level_ram, 0}); },
         "user: Failed to load mod code (Code mod loading internal error:Hook uses function 9, but the mod has 1 "
         "functions)\n"},
        {"a replacement by a function the mod does not have",
         [](ModCode& code) { code.context.replacements.push_back({4, level_rom, level_ram, 0}); },
         "user: Failed to load mod code (Code mod loading internal error:Replacement uses function 4, but the mod "
         "has 1 functions)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mods.unload_mods();
        mods.close_all_mods();
        ModCode provider("helper: jr $ra\n nop\n", {"helper"});
        provider.exported("helper", "helper");
        provider.context.register_event("ready");
        ModCode user(import_caller("f"), {"f"});
        c.change(user);
        const size_t p = open("provider", "Provider", std::move(provider));
        const size_t u = open("user", "User", std::move(user), {{"provider", {}, false}, {"required", {}, false}});
        EXPECT_EQ(describe(load({p, u})), c.error);
    }
}

TEST_F(ModLinking, AnOptionalDependencyThatIsNotLoadedFailsOnlyWhenCalled) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ModCode code(import_caller("f") + test::log_append("on_shine", 1), {"f", "on_shine"});
    code.context.register_dependency("extras");
    code.context.register_import("sparkle", 0);
    size_t shine = 0;
    code.context.register_dependency_event("shine", 0, shine);
    code.context.register_callback(shine, code.index("on_shine"));
    code.relocate("f", 8, mipsrecomp::IMPORT_SECTION, 0);
    const size_t bee = open("bee", "Bee Mod", std::move(code), {{"extras", {}, true}});
    ASSERT_EQ(describe(load({bee})), "") << "the import links and the callback is dropped";

    EXPECT_EXIT(mod_function(bee, "f")(rdram, &ctx), ::testing::ExitedWithCode(1),
                "Fatal error in mod \"Bee Mod\": Called function \"sparkle\" in unmet optional dependency "
                "\"extras\"\\.");
}

TEST_F(ModLinking, TheLowerModIndexWinsAReplacementAndUnloadingPutsTheRoutineBack) {
    const SavedCode original = read_function_start(add_one);
    const size_t first = open("first", "First", replacement(level_ram, 10));
    const size_t second = open("second", "Second", replacement(level_ram, 20));
    set_load_order({second, first});
    EXPECT_EQ(describe(load({first, second})), "second: Failed to load mod code (Conflicts with other mod:first)\n");
    EXPECT_EQ(call(add_one, 1), 11u) << "the first mod's replacement runs";

    mods.unload_mods();
    EXPECT_EQ(read_function_start(add_one), original);
    EXPECT_EQ(call(add_one, 1), 2u);
}

TEST_F(ModLinking, OnlyAForcedReplacementOverridesTheProgramsOwnPatch) {
    const BasePatchedFunctions base_patched{{add_one, {0, 0}}};
    struct Case {
        bool force;
        const char* error;
        gpr result;
    };
    const Case cases[] = {
        {false,
         "m: Failed to load mod code (Attempted to replace a function that's been patched by the base recomp:section: "
         "0x2d4b0 func: 0x15000000)\n",
         2},
        {true, "", 11},
    };
    for (const Case& c : cases) {
        mods.unload_mods();
        mods.close_all_mods();
        const size_t m = open("m", "M", replacement(level_ram, 10, c.force));
        EXPECT_EQ(describe(load({m}, base_patched)), c.error) << c.force;
        EXPECT_EQ(call(add_one, 1), c.result) << c.force;
    }
}

TEST_F(ModLinking, AReplacementNamesTheRoutineItCannotReplace) {
    struct Case {
        uint32_t section_vrom;
        uint32_t vram;
        const char* error;
    };
    const Case cases[] = {
        {level_rom, 0x15000044, "(Function to be replaced does not exist:section: 0x2d4b0 func: 0x15000044)"},
        {0x2D4B1, level_ram, "(Function to be replaced does not exist:section: 0x2d4b1 func: 0x15000000)"},
        {0x99, 0x80, "(Function to be replaced does not exist:section: 0x99 func: 0x00000080)"},
    };
    for (const Case& c : cases) {
        mods.unload_mods();
        mods.close_all_mods();
        ModCode code("f: jr $ra\n nop\n", {"f"});
        code.replace("f", c.section_vrom, c.vram);
        const size_t m = open("m", "M", std::move(code));
        EXPECT_EQ(describe(load({m})), std::string("m: Failed to load mod code ") + c.error + "\n");
    }
}

TEST_F(ModLinking, TwoModsHookingOneRoutineShareASlotAndItIsRebuiltOnce) {
    ModCode a(test::log_append("h", 1), {"h"});
    a.hook("h", level_rom, level_ram);
    ModCode b(test::log_append("h", 2), {"h"});
    b.hook("h", level_rom, level_ram);
    const size_t ia = open("a", "A", std::move(a));
    const size_t ib = open("b", "B", std::move(b));
    set_load_order({ib, ia});

    testing::internal::CaptureStdout();
    const std::string errors = describe(load({ia, ib}));
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(errors, "");
    EXPECT_EQ(access.hook_slots().size(), 1u);
    EXPECT_NE(log.find("Routine 0x15000000 "), std::string::npos) << log;
    EXPECT_EQ(log.find("Routine 0x15000000 "), log.rfind("Routine 0x15000000 ")) << log;

    EXPECT_EQ(call(add_one, 5), 6u) << "the routine still sees its own a0";
    EXPECT_EQ(hook_log(), (std::vector<uint32_t>{2, 1})) << "in load order";
}

TEST_F(ModLinking, AHookOnARoutineAReplacementCarriesNeedsNoRebuiltRoutine) {
    ModCode hooks(test::log_append("before", 7) + test::log_append("after", 8), {"before", "after"});
    hooks.hook("before", level_rom, level_ram).hook("after", level_rom, level_ram, true);
    const size_t replacer = open("replacer", "Replacer", replacement(level_ram, 10));
    const size_t hooker = open("hooker", "Hooker", std::move(hooks));
    ASSERT_EQ(describe(load({replacer, hooker})), "");
    EXPECT_EQ(access.regenerated_game_code(), nullptr);
    EXPECT_EQ(access.processed_hook_slots(), (std::vector<bool>{true, true}));
    EXPECT_EQ(call(add_one, 1), 11u);
    EXPECT_EQ(hook_log(), (std::vector<uint32_t>{7, 8}));
}

// Two routines of the translated shape; RECOMP_FUNC keeps each on a 16-byte
// boundary, so a replacement of the first never reaches the second.
RECOMP_FUNC void one_instruction(uint8_t*, recomp_context*) {}
RECOMP_FUNC void neighbour(uint8_t*, recomp_context* ctx) {
    ctx->r2 = 0x77;
}
void stand_in(uint8_t*, recomp_context* ctx) {
    ctx->r2 = 0x99;
}

TEST_F(ModLinking, ReplacingAOneInstructionRoutineLeavesTheNextUntouched) {
    auto* start = reinterpret_cast<const uint8_t*>(one_instruction);
    uint8_t before[64];
    std::memcpy(before, start, sizeof before);
    const SavedCode saved = read_function_start(one_instruction);

    ASSERT_TRUE(patch_function(one_instruction, stand_in));
    EXPECT_EQ(start[0], 0x48);
    EXPECT_EQ(start[1], 0xB8);
    const uint64_t target = reinterpret_cast<uint64_t>(stand_in);
    EXPECT_EQ(std::memcmp(start + 2, &target, sizeof target), 0);
    EXPECT_EQ(start[10], 0xFF);
    EXPECT_EQ(start[11], 0xE0);
    EXPECT_EQ(std::memcmp(start + 12, before + 12, sizeof before - 12), 0) << "nothing past the jump changes";
    EXPECT_EQ(call(one_instruction), 0x99u);
    EXPECT_EQ(call(neighbour), 0x77u);

    ASSERT_TRUE(unpatch_function(one_instruction, saved));
    EXPECT_EQ(std::memcmp(start, before, sizeof before), 0);
    ctx.r2 = 5;
    one_instruction(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 5u);
}

TEST_F(ModLinking, ARoutineOffA16ByteBoundaryIsNeverWritten) {
    auto* unaligned = reinterpret_cast<recomp_func_t*>(reinterpret_cast<uintptr_t>(neighbour) + 4);
    const SavedCode before = read_function_start(neighbour);
    EXPECT_FALSE(patch_function(unaligned, stand_in));
    EXPECT_EQ(read_function_start(neighbour), before);

    // A game section whose routine table points off the boundary.
    static SectionFunctionEntry functions[] = {{unaligned, 0, 0x10}};
    static CodeSectionEntry section[] = {{level_rom, level_ram, 0x10, functions, 1, nullptr, 0, 5}};
    static uint32_t no_overlays[1] = {0};
    recomp::overlays::register_overlays({section, 1, 8}, {no_overlays, 0});
    recomp::overlays::reset_code_sections();
    const size_t m = open("m", "M", replacement(level_ram, 10));
    EXPECT_EQ(describe(load({m})),
              "m: Failed to load mod code (Code mod loading internal error:the native routine of section: 0x2d4b0 "
              "func: 0x15000000 does not start on a 16-byte boundary)\n");
    EXPECT_EQ(read_function_start(neighbour), before);

    // Nor is it redirected to a rebuild carrying a hook.
    mods.unload_mods();
    mods.close_all_mods();
    ModCode hook(test::log_append("h", 1), {"h"});
    hook.hook("h", level_rom, level_ram);
    const size_t h = open("h", "H", std::move(hook));
    EXPECT_EQ(describe(load({h})), ": Failed to load mod code (Code mod loading internal error:the native routine of "
                                   "section: 0x2d4b0 func: 0x15000000 does not start on a 16-byte boundary)\n");
    EXPECT_EQ(read_function_start(neighbour), before);
}

} // namespace mod_linking_test
