// Code handles over native mod libraries (built beside this test from
// native_mods/) and over live-recompiled MIPS code.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>

#include "mod_code_fixture.h"

namespace mod_code_handles_test {

using namespace recomp::mods;
using test::ModCode;
namespace fs = std::filesystem;

// NATIVE_MOD_DIR is a macro the build has to define as the folder that holds the compiled test
// libraries.
const fs::path native_mods = NATIVE_MOD_DIR;

// Event numbers in the order they were triggered. The runtime takes a plain function pointer,
// which can carry no test object, so the log sits at namespace scope and outlives a single test.
std::vector<uint32_t> triggered;
void record_trigger(uint8_t*, recomp_context*, uint32_t event) {
    triggered.push_back(event);
}
// The fakes are compared by address, so their bodies can stay trivial. Each input has a function
// of its own, so that a pointer bound to the wrong library variable shows as a mismatch.
recomp_func_t* fake_get_function(uint32_t) {
    return nullptr;
}
void fake_status_write(recomp_context*, gpr) {}
gpr fake_status_read(recomp_context*) {
    return 0;
}
void fake_switch_error(const char*, uint32_t, uint32_t) {}
void fake_break(uint32_t) {}
// Bound as import 0. Called straight from the live mod it leaves 5 in v0; called through the
// native "hat_size" it ends up as 5 + 1000 = 1005.
void import_gives_five(uint8_t*, recomp_context* ctx) {
    ctx->r2 = 5;
}

// The context a native library's symbol file describes: "hat_size" and one
// unnamed function, two imports, two events and two sections whose
// relocations give three reference slots among others that take none.
mipsrecomp::Context library_context() {
    mipsrecomp::Context context;
    context.sections.resize(2);
    // Slots are numbered through the sections in order, counting just the entries that refer to a
    // game section, are flagged as a reference and have type 4. Adding or moving an entry here
    // shifts the slot numbers the tests compare.
    context.sections[0].relocs = {
        {0x81000000, 0x00, 0, test::mod_game::level_row, 4, true},    // slot 0: add_one
        {0x81000004, 0x00, 0, mipsrecomp::IMPORT_SECTION, 4, true},   // an import
        {0x81000008, 0x00, 1, mipsrecomp::EVENT_SECTION, 4, true},    // an event
        {0x8100000C, 0x10, 0, test::mod_game::level_row, 4, false},   // not a reference
        {0x81000010, 0x10, 0, test::mod_game::level_row, 5, true},    // not a jump target
    };
    context.sections[1].relocs = {
        {0x81000100, 0x10, 0, test::mod_game::level_row, 4, true}, // slot 1: twice
        {0x81000104, 0x00, 0, test::mod_game::menu_row, 4, true},  // slot 2: pick
    };
    // The second function keeps an empty name on purpose: a library must then export it under a
    // name made from its index, which the cases of ALibraryLackingAnySymbolIsNotUsable tell apart
    // from a real name.
    context.functions.resize(2);
    context.functions[0].name = "hat_size";
    // Registration order gives the numbers used elsewhere: "size" is import 0, "colour" import 1,
    // "worn" event 0 and "dropped" event 1.
    context.register_dependency("other");
    context.register_import("size", 0);
    context.register_import("colour", 0);
    context.register_event("worn");
    context.register_event("dropped");
    return context;
}

// The section table is static because the inputs hold just a pointer to it, which must stay valid
// after this function returns. The base event index is not zero, so that an event passed on
// without adding it would be noticed: event 1 has to arrive as 7 + 1 = 8.
ModCodeHandleInputs fake_inputs() {
    static int32_t section_table[4];
    ModCodeHandleInputs inputs;
    inputs.base_event_index = 7;
    inputs.recomp_trigger_event = record_trigger;
    inputs.get_function = fake_get_function;
    inputs.cop0_status_write = fake_status_write;
    inputs.cop0_status_read = fake_status_read;
    inputs.switch_error = fake_switch_error;
    inputs.do_break = fake_break;
    inputs.reference_section_addresses = section_table;
    return inputs;
}

// The loaded library's own view of a contract variable.
template <typename T>
T& library_variable(void* module, const char* name) {
    // dlsym gives the address of the variable itself, so the result is a live view that shows
    // later writes by the handle. Nothing checks T against the library's declaration, and the
    // symbol must exist, since a null result would be dereferenced.
    return *static_cast<T*>(dlsym(module, name));
}

class ModCodeHandles : public test::ModCodeTest {
protected:
    // The log is cleared here because events from an earlier test in the same process would
    // otherwise still be in it.
    void SetUp() override {
        ModCodeTest::SetUp();
        triggered.clear();
    }
};

TEST_F(ModCodeHandles, ACompleteLibraryIsBoundToTheRuntimeAndUnloadsWithItsHandle) {
    // Copied away from the build folder: the helper library it depends on is
    // found beside it.
    for (const char* file : {"native_mod_complete.so", "libnative_mod_helper.so"}) {
        fs::copy_file(native_mods / file, folder / file);
    }
    const fs::path path = folder / "native_mod_complete.so";
    const mipsrecomp::Context context = library_context();
    const ModCodeHandleInputs inputs = fake_inputs();
    // Held by pointer so that the test can destroy the handle before its own end and look at what
    // is left loaded.
    auto handle = std::make_unique<DynamicLibraryCodeHandle>(path, context, inputs);
    ASSERT_TRUE(handle->good());
    EXPECT_EQ(handle->get_api_version(), 1);

    // RTLD_NOLOAD succeeds only if the library is already in the process, so this finds the
    // handle's own copy instead of loading another. It also adds a reference, which has to be
    // given back before the unload check.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(library_variable<uint32_t>(module, "base_event_index"), 7u);
    EXPECT_EQ(handle->get_base_event_index(), 7u);
    EXPECT_EQ(library_variable<void*>(module, "recomp_trigger_event"), reinterpret_cast<void*>(record_trigger));
    EXPECT_EQ(library_variable<void*>(module, "get_function"), reinterpret_cast<void*>(fake_get_function));
    EXPECT_EQ(library_variable<void*>(module, "cop0_status_write"), reinterpret_cast<void*>(fake_status_write));
    EXPECT_EQ(library_variable<void*>(module, "cop0_status_read"), reinterpret_cast<void*>(fake_status_read));
    EXPECT_EQ(library_variable<void*>(module, "switch_error"), reinterpret_cast<void*>(fake_switch_error));
    EXPECT_EQ(library_variable<void*>(module, "do_break"), reinterpret_cast<void*>(fake_break));
    EXPECT_EQ(library_variable<int32_t*>(module, "reference_section_addresses"), inputs.reference_section_addresses);
    // The symbol is an array: taking the address of its first element makes the other entries
    // reachable by index.
    const auto* sections = &library_variable<int32_t>(module, "section_addresses");
    EXPECT_EQ(sections[1], 0) << "section addresses are written only when given";

    handle->set_imported_function(0, import_gives_five);
    handle->set_local_section_address(1, 0x81000420);
    EXPECT_EQ(sections[1], 0x81000420);
    std::string detail;
    // Fills the three slots from the same context the handle was made with. The offsets 0x00 and
    // 0x10 in the level and 0x00 in the menu lead to add_one, twice and pick.
    ASSERT_EQ(handle->populate_reference_symbols(context, detail), CodeModLoadError::Good) << detail;
    const auto* slots = &library_variable<uint64_t>(module, "reference_symbol_funcs");
    EXPECT_EQ(slots[0], reinterpret_cast<uint64_t>(test::mod_game::add_one));
    EXPECT_EQ(slots[1], reinterpret_cast<uint64_t>(test::mod_game::twice));
    EXPECT_EQ(slots[2], reinterpret_cast<uint64_t>(test::mod_game::pick));

    // hat_size: import 0 plus the helper's 1000; function 1: reference slot
    // 1 (twice), then the mod's second event.
    std::get<recomp_func_t*>(handle->get_function_handle(0))(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 1005u);
    // a0 = 21 goes through slot 1, twice, and comes back as 42. The event that follows is the
    // mod's number 1, logged as 7 + 1 = 8.
    ctx.r4 = 21;
    std::get<recomp_func_t*>(handle->get_function_handle(1))(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 42u);
    EXPECT_EQ(triggered, (std::vector<uint32_t>{8}));

    // The order matters: with the test's own reference still open, the library would stay loaded
    // after the handle is gone and the last check would fail.
    dlclose(module);
    handle.reset();
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was unloaded";
}

TEST_F(ModCodeHandles, ALibraryLackingAnySymbolIsNotUsable) {
    // Each case pairs a library with an edit of the symbol context. An empty failure text is
    // itself expected: the cases with a missing symbol or file give none, while a section array
    // that is too small gives a message.
    struct Case {
        const char* what;
        const char* library;
        void (*change)(mipsrecomp::Context&);
        bool good;
        std::string failure = "";
    };
    const auto unchanged = [](mipsrecomp::Context&) {};
    const auto unnamed_first = [](mipsrecomp::Context& context) { context.functions[0].name.clear(); };
    // The context has two sections, so entries 0 and 1 must exist. The message names the first
    // entry that does not fit: entry 1 for an array of one, entry 0 when the size is unknown and
    // counts as zero.
    const Case cases[] = {
        {"everything there", "native_mod_complete.so", unchanged, true},
        {"no section_addresses", "native_mod_no_section_addresses.so", unchanged, false},
        {"a section array too small for the symbol file", "native_mod_one_section.so", unchanged, false,
         "\"section_addresses\" holds 1 entries, the mod's code indexes entry 1"},
        {"a section array of no known size", "native_mod_unsized_sections.so", unchanged, false,
         "\"section_addresses\" holds 0 entries, the mod's code indexes entry 0"},
        {"a named function only under its index name", "native_mod_index_names.so", unchanged, false},
        {"an unnamed function under its index name", "native_mod_index_names.so", unnamed_first, true},
        {"an unnamed function only under a name", "native_mod_complete.so", unnamed_first, false},
        {"a third function missing", "native_mod_complete.so",
         [](mipsrecomp::Context& context) { context.functions.resize(3); }, false},
        {"no such file", "native_mod_missing.so", unchanged, false},
    };
    // The context is built afresh for every case, so that one case's edit cannot reach the next.
    for (const Case& c : cases) {
        mipsrecomp::Context context = library_context();
        c.change(context);
        DynamicLibraryCodeHandle handle(native_mods / c.library, context, fake_inputs());
        EXPECT_EQ(handle.good(), c.good) << c.what;
        EXPECT_EQ(handle.failure(), c.failure) << c.what;
    }
}

TEST_F(ModCodeHandles, OnlyInterfaceVersionOneIsAccepted) {
    struct Case {
        const char* library;
        int32_t version;
        CodeModLoadError error;
        const char* detail;
    };
    // A library without the version symbol reports -1 and still makes a good handle. The refusal
    // comes from check_api_version, whose detail is the library name, followed by ":2" when the
    // version is known but not supported.
    const Case cases[] = {
        {"native_mod_complete.so", 1, CodeModLoadError::Good, ""},
        {"native_mod_no_api_version.so", -1, CodeModLoadError::NoApiVersion, "native_mod_no_api_version.so"},
        {"native_mod_api_version_2.so", 2, CodeModLoadError::UnsupportedApiVersion, "native_mod_api_version_2.so:2"},
    };
    for (const Case& c : cases) {
        DynamicLibraryCodeHandle handle(native_mods / c.library, library_context(), fake_inputs());
        EXPECT_TRUE(handle.good()) << c.library << ": the version is the load's to judge";
        EXPECT_EQ(handle.get_api_version(), c.version) << c.library;
        std::string detail;
        EXPECT_EQ(check_api_version(handle.get_api_version(), c.library, detail), c.error) << c.library;
        EXPECT_EQ(detail, c.detail);
    }
}

TEST_F(ModCodeHandles, AReferenceToAMissingGameRoutineNamesItsPlace) {
    mipsrecomp::Context context = library_context();
    // This entry is slot 1, formerly twice at 0x10. The level's routines start at 0x00, 0x10, 0x20
    // and 0x30, so 0x44 matches none and the detail names section 0 with that offset.
    context.sections[1].relocs[0].target_offset = 0x44; // no routine starts there
    DynamicLibraryCodeHandle handle(native_mods / "native_mod_complete.so", context, fake_inputs());
    ASSERT_TRUE(handle.good());
    std::string detail;
    EXPECT_EQ(handle.populate_reference_symbols(context, detail), CodeModLoadError::ReferenceSymbolNotFound);
    EXPECT_EQ(detail, "section: 0 func offset: 0x44");
    // The handle is still alive here, so its library can be reopened without loading. Slot 0 was
    // filled before the failing entry and is not rolled back.
    void* module = dlopen((native_mods / "native_mod_complete.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    const auto* slots = &library_variable<uint64_t>(module, "reference_symbol_funcs");
    EXPECT_EQ(slots[0], reinterpret_cast<uint64_t>(test::mod_game::add_one)) << "slots before it stay written";
    dlclose(module);
}

TEST_F(ModCodeHandles, ALiveHandleBindsImportsGameRoutinesEventsAndSections) {
    ModCode code(R"(
call_import: addiu $sp, $sp, -24
             sw $ra, 16($sp)
             jal 0x81000000
             nop
             lw $ra, 16($sp)
             jr $ra
             addiu $sp, $sp, 24
call_game:   addiu $sp, $sp, -24
             sw $ra, 16($sp)
             jal 0x81000000
             nop
             lw $ra, 16($sp)
             jr $ra
             addiu $sp, $sp, 24
fire:        addiu $sp, $sp, -24
             sw $ra, 16($sp)
             jal 0x81000000
             nop
             lw $ra, 16($sp)
             jr $ra
             addiu $sp, $sp, 24
data_at:     lui $v0, 0
             jr $ra
             addiu $v0, $v0, 0
)",
                 {"call_import", "call_game", "fire", "data_at"});
    // A reference, not a copy: the relocations added through `code` below and the registrations
    // made here have to land in the same context.
    mipsrecomp::Context& context = code.context;
    context.register_dependency("other");
    context.register_import("size", 0);
    context.register_event("worn");
    context.register_event("dropped");
    // All three calls are assembled with the same target, so only the relocation decides where
    // each goes. The offset 8 is the jal, the third instruction after the stack adjustment and the
    // save of the return address.
    code.relocate("call_import", 8, mipsrecomp::IMPORT_SECTION, 0)
        .relocate("call_game", 8, test::mod_game::level_row, 0x10)
        .relocate("fire", 8, mipsrecomp::EVENT_SECTION, 1);
    // data_at: the address of offset 0x20 of the mod's data section, placed
    // after the code was made.
    context.sections.push_back({});
    // The new section has index 1, and its address is supplied later through
    // set_local_section_address. The lui at offset 0 takes the high half and the addiu at offset
    // 8, in the delay slot of jr, the low half.
    context.sections[1].relocatable = true;
    code.relocate("data_at", 0, 1, 0x20, 5).relocate("data_at", 8, 1, 0x20, 6);
    // Section number 1 is both the mod's data section and the menu's row in the game. The flag
    // tells them apart: cleared, the number means the mod's own section; set, it would mean the
    // game's.
    for (mipsrecomp::Reloc& reloc : context.sections[0].relocs) {
        reloc.references_symbol = reloc.target_section != 1;
    }

    LiveRecompilerCodeHandle handle(context, fake_inputs(), {}, {}, {}, false);
    ASSERT_TRUE(handle.good()) << handle.failure();
    EXPECT_EQ(handle.get_api_version(), 1);
    EXPECT_EQ(handle.get_base_event_index(), 7u);
    std::string detail;
    ASSERT_EQ(handle.populate_reference_symbols(context, detail), CodeModLoadError::Good) << detail;
    handle.set_imported_function(0, import_gives_five);
    handle.set_local_section_address(1, 0x80100000);

    // Functions are fetched by their index in the context, which code.index looks up from the
    // label.
    auto run = [&](const char* label) {
        std::get<recomp_func_t*>(handle.get_function_handle(code.index(label)))(rdram, &ctx);
    };
    run("call_import");
    EXPECT_EQ(ctx.r2, 5u);
    ctx.r4 = 21;
    run("call_game");
    EXPECT_EQ(ctx.r2, 42u);
    run("fire");
    EXPECT_EQ(triggered, (std::vector<uint32_t>{8}));
    // 0x80100000 + 0x20 = 0x80100020, and a 32-bit result is sign-extended into the 64-bit
    // register, hence the leading ones in the expected value.
    run("data_at");
    EXPECT_EQ(ctx.r2, 0xFFFFFFFF80100020ull);

    // A context without functions has nothing that can fail to translate, so the handle is good.
    mipsrecomp::Context empty;
    EXPECT_TRUE(LiveRecompilerCodeHandle(empty, fake_inputs(), {}, {}, {}, false).good());
}

TEST_F(ModCodeHandles, ALiveHandleStopsAtTheFirstFunctionThatFails) {
    // The third function has a branch in a delay slot; so has the fourth, at
    // another address. Only the third is ever translated.
    ModCode code(R"(
first:  jr $ra
        nop
second: jr $ra
        nop
third:  beq $a0, $zero, third
        beq $a1, $zero, third
        jr $ra
        nop
fourth: beq $a2, $zero, fourth
        beq $a3, $zero, fourth
        jr $ra
        nop
)",
                 {"first", "second", "third", "fourth"});
    // Only the constructor runs while stderr is captured, because translation happens there and
    // its messages are what the test inspects.
    testing::internal::CaptureStderr();
    LiveRecompilerCodeHandle handle(code.context, fake_inputs(), {}, {}, {}, false);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(handle.good());
    EXPECT_EQ(handle.get_api_version(), 1);
    // The name comes from the address: two functions of two instructions take 16 bytes, so the
    // third starts at 0x81000010. Its own four instructions put the fourth at 0x81000020, and the
    // absence of that name shows that translation stopped.
    EXPECT_EQ(handle.failure(), "func_81000010 could not be translated");
    EXPECT_NE(messages.find("func_81000010"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("func_81000020"), std::string::npos) << messages;
}

} // namespace mod_code_handles_test
