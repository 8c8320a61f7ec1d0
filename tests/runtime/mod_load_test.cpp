// Loading the enabled mods at a game's start: selection, ROM patches,
// dependencies, placing code in console memory, native libraries, code
// handles, and the message a failed load shows. Mods are folders written by
// the test and opened as a scan would; their code is assembled MIPS.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "bps_writer.h"
#include "mipsrecomp/mod_symbols.h"
#include "mod_code_fixture.h"
#include "mod_files.h"
#include "platform/memory.h"
#include "recomp/overlays.h"
#include "recomp/pi.h"
#include "recomp/version.h"

namespace mod_load_test {

namespace fs = std::filesystem;
using namespace recomp::mods;
using nlohmann::json;
using test::ModCode;

// The folder copy_native takes its libraries from; tests copy them beside the mods rather than
// load them from here.
const fs::path native_mods = NATIVE_MOD_DIR;
// Console address 0x80000000 is the start of memory, so this is offset 0x1000000 into rdram,
// inside the range that SetUp makes writable.
constexpr uint32_t mod_base = 0x81000000;

// A function of `words` words returning `value`.
std::string returning(std::string_view label, int value, size_t words = 4) {
    // The addiu sits in the delay slot of jr, so it still runs before the return. The value must
    // fit a signed 16-bit immediate.
    std::string source = std::string(label) + ": jr $ra\n addiu $v0, $zero, " + std::to_string(value) + "\n";
    // The two instructions above are words 0 and 1, so the padding starts at 2: the default of 4
    // words adds two nops and makes 0x10 bytes. Asking for fewer than 2 still gives 2.
    for (size_t i = 2; i < words; i++) {
        source += " nop\n";
    }
    return source;
}

// Fixture for a whole load. A test describes mods with add, which writes, opens and enables them,
// then calls start and compares the described errors, the selection and console memory. To load
// again it must call unload_mods first, and close_all_mods too when the next case brings its own
// mods.
class ModLoad : public test::ModCodeTest {
protected:
    void SetUp() override {
        ModCodeTest::SetUp();
        // Mod code and the runtime heap live above the first 8 MiB.
        ASSERT_TRUE(platform::protect_memory(rdram + 0x800000, 0x20000000 - 0x800000, platform::Protection::read_write));
        // The runtime gets a copy, so image keeps the unpatched bytes for tests that compare
        // against them after a ROM patch.
        recomp::set_rom(std::vector<uint8_t>(image));
        // Tests of minimum versions count from this 1.0.0 unless they set another version
        // themselves.
        recomp::set_project_version({1, 0, 0, ""});
        entry.display_name = "Fennik";
        entry.game_id = "fennik.test";
        // Mods are matched to the game by this id, the one their manifests name, and not by
        // game_id; the two differ here so that mixing them up would show.
        entry.mod_game_id = "fennik";
        fs::create_directories(mods_folder);
    }

    void TearDown() override {
        // The ROM is state of the whole program, so it is emptied here rather than left for the
        // next test.
        recomp::set_rom({});
        ModCodeTest::TearDown();
    }

    // Writes a mod folder (its symbol file and binary from `code` when
    // given), opens it and enables it when asked.
    void add(const std::string& id, json manifest = json::object(), ModCode* code = nullptr,
             test::ModFiles files = {}, bool enable = true, std::string folder_name = "") {
        // The caller's JSON is merged into a manifest for the id, so a test gives just the fields
        // it cares about. The file list is taken by value and grows here without touching the
        // caller's.
        files.push_back({"mod.json", test::mod_manifest(id, manifest)});
        if (code != nullptr) {
            mipsrecomp::Context& context = code->context;
            // Every function is put in section 0, so code passed to add must have a single
            // section. Resetting the list first means that stale indices never reach the symbol
            // file.
            context.function_indices_of_section.assign(1, {});
            for (size_t i = 0; i < context.functions.size(); i++) {
                context.function_indices_of_section[0].push_back(i);
            }
            const std::vector<uint8_t> symbols = mipsrecomp::write_mod_symbol_file(context);
            // A failed ASSERT returns from add alone, not from the test that called it, so the
            // test goes on and its later checks fail as well.
            ASSERT_FALSE(symbols.empty());
            files.push_back({"mod_syms.bin", std::string(symbols.begin(), symbols.end())});
            files.push_back({"mod_binary.bin", std::string(context.rom_image.begin(), context.rom_image.end())});
        }
        // The folder's name is the mod's id by default. Offline mods need a name ending in
        // .offline.nrm, which they pass here; the id in the manifest stays as it was.
        const fs::path path = mods_folder / (folder_name.empty() ? id : folder_name);
        test::write_mod_folder(path, files);
        std::string error_param;
        ASSERT_EQ(mods.open_mod_at_path(path, error_param, {}, true), ModOpenError::Good) << error_param;
        if (enable) {
            mods.enable_mod(id, true, false);
        }
    }

    std::vector<ModLoadErrorDetails> start(const std::string& game_mode = "") {
        // The mutex is held for the whole load. ram_used belongs to the fixture, so a test reads
        // it after start returns.
        std::lock_guard lock(mod_mutex());
        return mods.load_mods(entry, game_mode, rdram, mod_base, ram_used);
    }

    std::vector<std::string> selected() {
        std::vector<std::string> ids;
        for (const auto& [id, index] : access.loaded_mods_by_id()) {
            ids.push_back(id);
        }
        // Sorting frees the tests from the map's iteration order, so expected ids are written
        // alphabetically.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    void copy_native(const std::string& file) {
        fs::copy_file(native_mods / file, mods_folder / file, fs::copy_options::overwrite_existing);
    }

    fs::path mods_folder = folder / "mods";
    recomp::GameEntry entry;
    // A value no load here produces, so a test that finds 0 knows the load wrote it.
    uint32_t ram_used = 0xDEAD;
};

TEST_F(ModLoad, AGameNoModNamesGivesOneInvalidGameEntry) {
    entry.mod_game_id = "unknown";
    EXPECT_EQ(test::describe(start()), "unknown: Invalid game ()\n");
    // The byte count is reset to 0 even when the load stops at the game check.
    EXPECT_EQ(ram_used, 0u);
}

TEST_F(ModLoad, ModsAreSelectedByGameEnabledStateAndGameMode) {
    mods.register_game("other");
    ModCode plain(returning("f", 1), {"f"});
    // Of the four mods this one passes every check; each of the others misses one: it is disabled,
    // needs its game mode, or belongs to another game.
    add("plain", json::object(), &plain);
    add("off", json::object(), nullptr, {}, false);
    add("mode", {{"custom_gamemode", true}});
    add("elsewhere", {{"game_id", "other"}});

    EXPECT_EQ(test::describe(start()), "");
    EXPECT_EQ(selected(), (std::vector<std::string>{"plain"}));
    EXPECT_EQ(access.loaded_game_index(), 0u);

    // Without this the next start would find mods loaded and return early, leaving the old
    // selection in place.
    mods.unload_mods();
    // The game mode is named by the id of the mod that provides it, and ordinary mods are still
    // selected beside it.
    EXPECT_EQ(test::describe(start("mode")), "");
    EXPECT_EQ(selected(), (std::vector<std::string>{"mode", "plain"}));
}

TEST_F(ModLoad, ASecondLoadAfterReplacementsChangesNothing) {
    ModCode code(returning("five", 5), {"five"});
    // The target is named by its section's ROM address and its own RAM address. The game's routine
    // there doubles its argument, so 4 gives 8 before the load and 5 after it.
    code.replace("five", test::mod_game::level_rom, test::mod_game::level_ram + 0x10);
    add("replacer", json::object(), &code);
    ASSERT_EQ(test::describe(start()), "");
    EXPECT_EQ(call(test::mod_game::twice, 4), 5u) << "the mod's routine runs in place of the game's";

    ::testing::internal::CaptureStdout();
    // Set back to the marker, so the 0 below must come from the second start and not from the
    // first.
    ram_used = 0xDEAD;
    EXPECT_TRUE(start().empty());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[mods] Mods already loaded!\n");
    EXPECT_EQ(ram_used, 0u);
    EXPECT_EQ(call(test::mod_game::twice, 4), 5u);
    // Still one entry: had the second start replaced the routine again, the list of patched
    // functions could have grown.
    EXPECT_EQ(access.patched_funcs().size(), 1u);
}

// The terminal names each mod it loads as the mods list shows it: a mod by
// the name its manifest gives, a pack without one by its file's name read
// as text, never by the escapes of its id.
TEST_F(ModLoad, EachModLoadedIsNamedAsTheModsListShowsIt) {
    add("plain");
    const ModContentTypeId pack = mods.register_content_type({.content_filename = "prism.json"});
    // The byte FC is the letter u with two dots in Latin-1 but is not valid UTF-8 by itself. The
    // escape ends before the r, which is no hex digit, so the name holds a single odd byte.
    const fs::path latin1 = mods_folder / "Texturen f\xfcr Fennik.rtz";
    test::write_mod_archive(latin1, {{"prism.json", "{}"}});
    std::string error_param;
    ASSERT_EQ(mods.open_mod_at_path(latin1, error_param, {pack}, false), ModOpenError::Good) << error_param;
    // A pack without a manifest takes its id from the file name without its extension, with the
    // odd byte written as %FC; enabling goes by that id.
    mods.enable_mod("Texturen f%FCr Fennik", true, false);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(test::describe(start()), "");
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(selected(), (std::vector<std::string>{"Texturen f%FCr Fennik", "plain"}));
    EXPECT_NE(output.find("[mods] Loading mod Mod plain\n"), std::string::npos) << output;
    EXPECT_NE(output.find("[mods] Loading mod Texturen f\u00fcr Fennik\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("%FC"), std::string::npos) << output;
}

// One mod failing to link undoes what the mods linked before it did.
TEST_F(ModLoad, AFailedLinkPutsBackTheRoutinesReplacedBeforeIt) {
    ModCode replacer(returning("five", 5), {"five"});
    replacer.replace("five", test::mod_game::level_rom, test::mod_game::level_ram + 0x10);
    add("replacer", json::object(), &replacer);
    ModCode stray(returning("six", 6), {"six"});
    // The section exists but holds no function at this address, so the mod is opened without
    // trouble and fails when its code is linked.
    stray.replace("six", test::mod_game::level_rom, 0x15000044);
    add("stray", json::object(), &stray);
    EXPECT_EQ(test::describe(start()), "stray: Failed to load mod code (Function to be replaced does not "
                                       "exist:section: 0x2d4b0 func: 0x15000044)\n");
    EXPECT_EQ(call(test::mod_game::twice, 4), 8u) << "the game's own routine runs again";
    EXPECT_TRUE(access.load_state_empty());
}

TEST_F(ModLoad, ModsNeedingANewerProgramOrMissingDependenciesPlaceNothing) {
    // A marker word at the load address: if it is still there after a failed start, no section was
    // copied.
    write_u32(mod_base, 0x5EED5EED);
    ModCode a(returning("f", 1), {"f"});
    ModCode b(returning("f", 1), {"f"});
    add("dep", {{"version", "1.0.0"}});
    add("new", {{"minimum_recomp_version", "1.0.1"}}, &a);
    // The opened dep is 1.0.0, one patch version too old, and gone is not there at all, so this
    // one mod gives two different errors.
    add("needs", {{"dependencies", {"dep:1.0.1", "gone:1.0.0"}}}, &b);

    // Every selected mod is checked before the start stops: each failure of
    // each kind is named at once.
    EXPECT_EQ(test::describe(start()),
              "new: Mod requires a newer version of this project (1.0.1)\n"
              "needs: Wrong dependency version (requires mod \"dep\" 1.0.1, got 1.0.0)\n"
              "needs: Missing dependency (gone)\n");
    EXPECT_EQ(read_u32(mod_base), 0x5EED5EEDu);
    EXPECT_TRUE(access.load_state_empty());

    // 1.0.1-beta meets a minimum of 1.0.1, so the error of the mod named new goes while the
    // dependency errors stay and still stop the load.
    recomp::set_project_version({1, 0, 1, "-beta"}); // the suffix takes no part
    EXPECT_EQ(test::describe(start()),
              "needs: Wrong dependency version (requires mod \"dep\" 1.0.1, got 1.0.0)\n"
              "needs: Missing dependency (gone)\n");
    EXPECT_EQ(read_u32(mod_base), 0x5EED5EEDu);
    EXPECT_TRUE(access.load_state_empty());
}

TEST_F(ModLoad, RomPatchesReplaceTheCartridgeImageOrLeaveIt) {
    const std::vector<uint8_t> original = image;
    // Builds a patch that keeps the first 4 bytes and adds two new ones, giving a 6-byte target
    // that differs from the original in length as well as content. A damaged patch carries a
    // target checksum with one bit flipped, so its output cannot match.
    auto patch_file = [&](bool damaged) {
        test::bps::Patch patch;
        patch.source = original;
        test::bps::source_read(patch.actions, 4);
        test::bps::target_read(patch.actions, {0xAB, 0xCD});
        patch.target = {original[0], original[1], original[2], original[3], 0xAB, 0xCD};
        patch.target_crc_xor = damaged ? 1 : 0;
        const test::bps::Bytes bytes = patch.bytes();
        return test::ModFile{"patch.bps", std::string(bytes.begin(), bytes.end())};
    };
    // With two patches the second mod gets the error and the first is named in it; the image stays
    // as it was, so the first patch is not kept either.
    struct Case {
        const char* what;
        std::vector<bool> patches; // one mod each; true: the patch is damaged
        std::string errors;
        bool patched;
    } cases[] = {
        {"one patch", {false}, "", true},
        {"a damaged patch", {true}, "p0: Invalid ROM patch ()\n", false},
        {"two patches", {false, false}, "p1: ROM patch mod conflict (conflicts with Mod p0)\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mods.unload_mods();
        mods.close_all_mods();
        // An earlier case may have replaced the image, and each patch is made against the
        // original, so it is put back before the mods are added.
        recomp::set_rom(std::vector<uint8_t>(original));
        for (size_t i = 0; i < c.patches.size(); i++) {
            add("p" + std::to_string(i), json::object(), nullptr, {patch_file(c.patches[i])});
        }
        EXPECT_EQ(test::describe(start()), c.errors);
        const std::span<const uint8_t> rom = recomp::get_rom();
        if (c.patched) {
            EXPECT_EQ(std::vector<uint8_t>(rom.begin(), rom.end()),
                      (std::vector<uint8_t>{original[0], original[1], original[2], original[3], 0xAB, 0xCD}));
        } else {
            EXPECT_EQ(std::vector<uint8_t>(rom.begin(), rom.end()), original);
            EXPECT_TRUE(access.load_state_empty());
        }
    }
}

// A ROM patch that rewrites a routine's cartridge words changes the data the
// game reads, not its translated routines: a hooked routine is rebuilt from
// the words it was translated from, so it computes as before and runs its hook.
TEST_F(ModLoad, AHookedRoutineIsRebuiltFromTheImageBeforeTheRomPatch) {
    const std::vector<uint8_t> original = image;
    std::vector<uint8_t> patched = original;
    const uint32_t twice_rom = test::mod_game::level_rom + 0x10;
    test::mod_game::write_words(patched, twice_rom, {0x24820064}); // addiu $v0, $a0, 100
    test::bps::Patch patch;
    patch.source = original;
    // The three actions cover the whole image: everything before the routine, its 4 new bytes, and
    // the rest, whose length is the size less twice_rom and 4.
    test::bps::source_read(patch.actions, twice_rom);
    test::bps::target_read(patch.actions, test::bps::Bytes(patched.begin() + twice_rom, patched.begin() + twice_rom + 4));
    test::bps::source_read(patch.actions, original.size() - twice_rom - 4);
    patch.target = patched;
    const test::bps::Bytes bytes = patch.bytes();
    add("patcher", json::object(), nullptr, {{"patch.bps", std::string(bytes.begin(), bytes.end())}});
    ModCode hooker(test::log_append("hook", 3), {"hook"});
    hooker.hook("hook", test::mod_game::level_rom, test::mod_game::level_ram + 0x10);
    add("hooker", json::object(), &hooker);

    ASSERT_EQ(test::describe(start()), "");
    const std::span<const uint8_t> rom = recomp::get_rom();
    EXPECT_EQ(std::vector<uint8_t>(rom.begin(), rom.end()), patched) << "the game reads the patched image";
    // The patched word computes a0 + 100, which for 21 is 121; getting 42 shows that the rebuild
    // used the words from before the patch.
    EXPECT_EQ(call(test::mod_game::twice, 21), 42u) << "the rebuilt routine adds a0 to itself, as translated";
    EXPECT_EQ(hook_log(), (std::vector<uint32_t>{3}));
}

TEST_F(ModLoad, SectionsArePlacedOneAfterAnotherWithTheirBss) {
    // The expected addresses leave 0x400 bytes after a section and round up to 16. First case:
    // 0x10 + 0x400 = 0x410, then 0x410 + 0x20 + 0x400 = 0x830. Second case: 0x11 + 3 + 0x400 =
    // 0x414, rounded to 0x420, then 0x420 + 0x10 + 0x400 = 0x830.
    struct Case {
        const char* what;
        uint32_t first_size, first_bss, second_size;
        uint32_t second_at, ram_used;
    } cases[] = {
        {"0x10 and 0x20 bytes", 0x10, 0, 0x20, 0x81000410, 0x830},
        {"0x11 bytes and 3 of bss", 0x11, 3, 0x10, 0x81000420, 0x820 + 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mods.unload_mods();
        mods.close_all_mods();
        // Memory is filled with ones, so zero bytes found in the bss later were cleared by the
        // load. The 0x1000 bytes cover both mods, which end by 0x830.
        for (uint32_t a = mod_base; a < mod_base + 0x1000; a += 4) {
            write_u32(a, 0xFFFFFFFF);
        }
        // The word count rounds up: 0x11 bytes need 5 words, or 0x14 bytes, and the next line then
        // sets the section's size back to 0x11.
        ModCode first(returning("one", 1, (c.first_size + 3) / 4), {"one"});
        first.context.sections[0].size = c.first_size;
        first.context.sections[0].bss_size = c.first_bss;
        // The second mod ends in a word that holds its own address, moved
        // with the section.
        ModCode second(returning("two", 2, c.second_size / 4 - 1) + "data: .word two\n", {"two"});
        second.context.functions[0].words.pop_back(); // the word is data, not code
        // The word was assembled with the address the section had in the source, so it is right
        // after the load only if this relocation was applied.
        second.context.sections[0].relocs.push_back({second.assembly.address("data"), 0, 0, 0, 2, false});
        add("a", json::object(), &first);
        add("b", json::object(), &second);

        ASSERT_EQ(test::describe(start()), "");
        EXPECT_EQ(ram_used, c.ram_used);
        // Load addresses are stored signed, and those from 0x80000000 up are negative as int32_t,
        // so the expected values are cast the same way.
        EXPECT_EQ(mod(0).section_load_addresses, std::vector<int32_t>{int32_t(mod_base)});
        EXPECT_EQ(mod(1).section_load_addresses, std::vector<int32_t>{int32_t(c.second_at)});
        EXPECT_EQ(read_u32(mod_base), first.assembly.words[0]);
        EXPECT_EQ(read_u32(c.second_at), second.assembly.words[0]);
        // In the second case this checks bytes 0x11 to 0x13; in the first there is no bss and the
        // loop does not run.
        for (uint32_t b = c.first_size; b < c.first_size + c.first_bss; b++) {
            EXPECT_EQ(read_u8(mod_base + b), 0) << "bss byte " << b;
        }
        // The data word is the section's last: in the first case it lies at 0x81000410 + 0x20 - 4
        // = 0x8100042C and must hold 0x81000410.
        EXPECT_EQ(read_u32(c.second_at + c.second_size - 4), c.second_at) << "the relocated word";
        EXPECT_EQ(call(get_function(c.second_at), 0), 2u) << "found by its console address";
    }
}

// A fixed-address section is run where it already lies: nothing is copied
// and the next mod's code still starts at the load address.
TEST_F(ModLoad, AFixedAddressSectionStaysInPlace) {
    constexpr uint32_t fixed_at = 0x81100000;
    ModCode code(returning("f", 1), {"f"}, fixed_at);
    code.context.sections[0].fixed_address = true;
    code.context.sections[0].globally_loaded = true;
    add("fixed", json::object(), &code);
    // Two markers, one at the usual load address and one where the fixed section lies; neither may
    // change.
    write_u32(mod_base, 0x5EED5EED);
    write_u32(fixed_at, 0x0FF1CE00);

    ASSERT_EQ(test::describe(start()), "");
    EXPECT_EQ(mod(0).section_load_addresses, std::vector<int32_t>{int32_t(fixed_at)});
    EXPECT_EQ(ram_used, 0u);
    EXPECT_EQ(read_u32(fixed_at), 0x0FF1CE00u) << "not copied";
    EXPECT_EQ(read_u32(mod_base), 0x5EED5EEDu);
    // This returns 1 although memory there holds the marker, because the call runs the translated
    // function and not the words in console memory.
    EXPECT_EQ(call(get_function(fixed_at), 0), 1u) << "found at its own address";
}

// Only data relocations are applied to the placed words; a call into the
// game is left to the translation, which links it to the game's routine.
TEST_F(ModLoad, ACallIntoTheGameIsLinkedByTheTranslation) {
    ModCode code(R"(
caller: addiu $sp, $sp, -24
        sw $ra, 16($sp)
        jal 0x81000000
        nop
        lw $ra, 16($sp)
        jr $ra
        addiu $sp, $sp, 24
)",
                 {"caller"});
    code.context.reference_sections = {{test::mod_game::level_rom, true}, {test::mod_game::menu_rom, false}};
    // Offset 8 is the jal, the third word of caller, and the section the relocation names is
    // looked up in the reference list set above.
    code.relocate("caller", 8, test::mod_game::menu_row, 0);
    add("caller", json::object(), &code);
    ASSERT_EQ(test::describe(start()), "");
    EXPECT_EQ(read_u32(mod_base + 8), code.assembly.words[2]) << "the jal as assembled";
    EXPECT_EQ(call(get_function(mod_base), 0), 7u) << "the menu's pick ran";
}

// Code the translation cannot take (here a jump in a delay slot) fails the
// load, naming the function by its address when it has no name.
TEST_F(ModLoad, CodeThatCannotBeTranslatedIsRefused) {
    // The second jr fills the delay slot of the first, so it would run before that jump completes.
    ModCode code("f: jr $ra\n jr $ra\n nop\n nop\n", {"f"});
    add("broken", json::object(), &code);
    EXPECT_EQ(test::describe(start()),
              "broken: Failed to load mod code (Failed to recompile mod:func_81000000 could not be translated)\n");
    EXPECT_TRUE(access.load_state_empty());
}

TEST_F(ModLoad, DamagedCodeFilesAreRefused) {
    // Each case damages the code or its files before add writes them, so the fault is in the
    // symbol file the load reads. The lambdas capture nothing, which is what lets them convert to
    // a plain function pointer.
    struct Case {
        const char* what;
        void (*damage)(ModCode&, test::ModFiles&);
        std::string detail;
    } cases[] = {
        {"a section past the binary's end", [](ModCode& c, test::ModFiles&) { c.context.sections[0].size = 0x100; },
         "Failed to load mod code (Failed to parse mod symbol file:section 0 lies outside mod_binary.bin)"},
        {"a data relocation past its section",
         [](ModCode& c, test::ModFiles&) {
             // The function has 4 words, so section 0 spans 0x81000000 to 0x8100000F and this is
             // the first address past it.
             c.context.sections[0].relocs.push_back({0x81000010, 0, 0, 0, 2, false});
         },
         "Failed to load mod code (Failed to parse mod symbol file:a data relocation at 0x81000010 lies outside "
         "section 0)"},
        {"a dependency the manifest lacks", [](ModCode& c, test::ModFiles&) { c.context.register_dependency("ghost"); },
         "Failed to load mod code (Dependency is present in mod symbols but not in the manifest:ghost)"},
        // Code would read such an address from the game's section table,
        // past its two entries.
        {"a relocated address naming an event",
         [](ModCode& c, test::ModFiles&) {
             // The event is registered, so index 0 exists; the refusal is for the kind of section
             // the address names, not for a bad index.
             c.context.register_event("worn");
             c.relocate("f", 4, mipsrecomp::EVENT_SECTION, 0, 6);
         },
         "Failed to load mod code (Failed to parse mod symbol file:a relocated address at 0x81000004 names an "
         "event, which is not one of the game's 2 code sections)"},
        {"a relocated address naming an import",
         [](ModCode& c, test::ModFiles&) {
             // As with the event, import 0 exists. The parse error comes out because the symbol
             // file is checked before its dependencies are compared with the manifest.
             c.context.register_dependency("*");
             c.context.register_import("size", 0);
             c.relocate("f", 4, mipsrecomp::IMPORT_SECTION, 0, 6);
         },
         "Failed to load mod code (Failed to parse mod symbol file:a relocated address at 0x81000004 names an "
         "import, which is not one of the game's 2 code sections)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mods.unload_mods();
        mods.close_all_mods();
        write_u32(mod_base, 0x5EED5EED);
        ModCode code(returning("f", 1), {"f"});
        test::ModFiles files;
        // This must come before add, which turns the context into bytes; a later change would not
        // reach the mod.
        c.damage(code, files);
        add("m", json::object(), &code, files);
        EXPECT_EQ(test::describe(start()), "m: " + c.detail + "\n");
        EXPECT_EQ(read_u32(mod_base), 0x5EED5EEDu) << "nothing written";
        EXPECT_TRUE(access.load_state_empty());
    }

    // A symbol file alone (a binary alone makes no code mod).
    mods.close_all_mods();
    add("syms_only", json::object(), nullptr, {{"mod_syms.bin", "x"}});
    // This mod is enabled too, but it is treated as having no code, so the expected errors name
    // just the other one.
    add("binary_only", json::object(), nullptr, {{"mod_binary.bin", "x"}});
    EXPECT_EQ(test::describe(start()), "syms_only: Failed to load mod code (Mod has a symbol file but no binary file)\n");

    // No unload_mods is needed here: the failed start left nothing loaded, so the next one does
    // not return early.
    mods.close_all_mods();
    // Both files are there this time, so the refusal comes from reading the symbol file, and its
    // message carries no detail.
    add("garbled", json::object(), nullptr, {{"mod_syms.bin", "N64RSYMS?"}, {"mod_binary.bin", "x"}});
    EXPECT_EQ(test::describe(start()), "garbled: Failed to load mod code (Failed to parse mod symbol file)\n");
}

// Sections go one after another from the load address; one that would pass
// the end of console memory stops the load before anything is written.
TEST_F(ModLoad, ASectionPastTheEndOfConsoleMemoryIsRefused) {
    ModCode code(returning("f", 1), {"f"});
    // The binary keeps its 0x10 bytes and the bss alone is too large: it is as big as all of
    // console memory, and the section does not start at the beginning of it.
    code.context.sections[0].bss_size = 0x20000000;
    add("huge", json::object(), &code);
    write_u32(mod_base, 0x5EED5EED);
    EXPECT_EQ(test::describe(start()), "huge: Failed to load mod code (Failed to parse mod symbol file:section 0 does "
                                       "not fit in console memory at 0x81000000)\n");
    EXPECT_EQ(read_u32(mod_base), 0x5EED5EEDu);
    EXPECT_TRUE(access.load_state_empty());
}

// Without the game's code image to rebuild from, a mod may replace routines
// but not hook them.
TEST_F(ModLoad, HooksNeedTheGamesCodeImage) {
    // This marks the game as one whose code image mods cannot rebuild routines from. The hook must
    // then be refused, while the replacement further down loads, as it swaps a whole routine and
    // rebuilds none.
    entry.mods_use_prepared_image = true;
    ModCode hooker(test::log_append("hook", 1), {"hook"});
    hooker.hook("hook", test::mod_game::level_rom, test::mod_game::level_ram + 0x10);
    add("hooker", json::object(), &hooker);
    EXPECT_EQ(test::describe(start()), "hooker: Failed to load mod code (Function hooks are currently unavailable in "
                                       "this project)\n");

    mods.unload_mods();
    mods.close_all_mods();
    ModCode replacer(returning("five", 5), {"five"});
    replacer.replace("five", test::mod_game::level_rom, test::mod_game::level_ram + 0x10);
    add("replacer", json::object(), &replacer);
    EXPECT_EQ(test::describe(start()), "");
}

TEST_F(ModLoad, NativeLibrariesBesideTheMod) {
    for (const char* file : {"native_mod_complete.so", "native_mod_index_names.so", "native_mod_no_api_version.so",
                             "libnative_mod_helper.so"}) {
        copy_native(file);
    }
    // A key is a library's file name without .so, and its list names the exports the mod takes
    // from it. Export names must be unique across all of a mod's libraries, hence the duplicate
    // error.
    struct Case {
        const char* what;
        // A braced list becomes a JSON object when each of its elements is a pair starting with a
        // string. A plain list of two names, such as hat_size and brim, therefore stays an array.
        json libraries;
        std::string errors;
    } cases[] = {
        {"two libraries", {{"native_mod_complete", {"hat_size"}}, {"native_mod_index_names", {"mod_func_0"}}}, ""},
        {"no interface version", {{"native_mod_no_api_version", {"hat_size"}}},
         "m: Failed to load mod code (Mod DLL does not specify an API version:native_mod_no_api_version.so)\n"},
        {"a missing export", {{"native_mod_complete", {"hat_size", "brim"}}},
         "m: Failed to load mod code (Failed to find native export:native_mod_complete:brim)\n"},
        {"an export twice", {{"native_mod_complete", {"mod_func_1"}}, {"native_mod_index_names", {"mod_func_1"}}},
         "m: Failed to load mod code (Duplicate exports in mod:mod_func_1)\n"},
        {"no such file", {{"absent", {"x"}}}, "m: Failed to load mod code (Failed to load mod library:absent.so)\n"},
        {"a name outside the mods folder", {{"../native_mods/native_mod_complete", {"hat_size"}}},
         "m: Failed to load mod code (Failed to load mod library:../native_mods/native_mod_complete.so)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mods.unload_mods();
        mods.close_all_mods();
        ModCode code(returning("f", 1), {"f"});
        add("m", {{"native_libraries", c.libraries}}, &code);
        EXPECT_EQ(test::describe(start()), c.errors);
        if (c.errors.empty()) {
            // Every library's exports stay reachable.
            GenericFunction hat, first;
            // The two names come from different libraries, so finding both shows that loading the
            // second did not displace the first.
            EXPECT_TRUE(mod(0).get_export_function("hat_size", hat));
            EXPECT_TRUE(mod(0).get_export_function("mod_func_0", first));
        }
    }
}

TEST_F(ModLoad, AnOfflineModCannotReplaceAHookedRoutine) {
    ModCode hooker(test::log_append("hook", 1), {"hook"});
    hooker.hook("hook", test::mod_game::level_rom, test::mod_game::level_ram + 0x10);
    ModCode offline(returning("five", 5), {"five"});
    offline.replace("five", test::mod_game::level_rom, test::mod_game::level_ram + 0x10);
    add("hooker", json::object(), &hooker);
    // The folder name makes this an offline mod. No library is put beside it, yet the error is
    // about the hook, so that clash is found before the library is looked for.
    add("x", json::object(), &offline, {}, true, "x.offline.nrm");
    EXPECT_EQ(test::describe(start()),
              "x: Failed to load mod code (Offline recompiled mod has a function hooked by another mod)\n");
}

// A mod named NAME.offline.nrm brings its code as the library
// NAME.offline.so beside it, which must hold every routine of the mod and
// state interface version 1.
TEST_F(ModLoad, AnOfflineModRunsFromTheLibraryBesideIt) {
    copy_native("libnative_mod_helper.so");
    // The id names the mod, its folder and its library file, and appears in the expected error. A
    // null library means that no file is copied, leaving the mod without one.
    struct Case {
        const char* id;
        const char* library;
        std::string errors;
        bool handle_kept; // a library that loaded stays with its mod until the next scan
    } cases[] = {
        {"fit", "native_mod_index_names.so", "", true},
        {"other_version", "native_mod_index_names_api_version_2.so",
         "other_version: Failed to load mod code (Mod DLL has an unsupported API version:other_version.offline.so:2)\n",
         true},
        {"lacking", "native_mod_complete.so",
         "lacking: Failed to load mod code (Failed to load offline mod library:" +
             (mods_folder / "lacking.offline.so").string() + ")\n",
         false},
        {"absent", nullptr,
         "absent: Failed to load mod code (Failed to load offline mod library:" +
             (mods_folder / "absent.offline.so").string() + ")\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        mods.unload_mods();
        mods.close_all_mods();
        const std::string name = std::string(c.id) + ".offline";
        if (c.library != nullptr) {
            // Copying without overwriting works because each case has its own id and so its own
            // file name; a repeated id would make copy_file throw.
            fs::copy_file(native_mods / c.library, mods_folder / (name + ".so"));
        }
        ModCode code(returning("f", 1), {"f"});
        add(c.id, json::object(), &code, {}, true, name + ".nrm");
        EXPECT_EQ(test::describe(start()), c.errors);
        // A mod stays opened after a failed load, so its handle can still be read. The lacking
        // case ends with none although its file exists, and its error is the same text as for an
        // absent file.
        EXPECT_EQ(mod(0).code_handle != nullptr, c.handle_kept);
    }
}

TEST_F(ModLoad, TheFailureMessageListsEachMod) {
    add("a", {{"minimum_recomp_version", "9.0.0"}});
    add("b", {{"minimum_recomp_version", "1.2.0"}});
    // The mods were opened under version 1.0.0; minimum versions are checked at the start, against
    // the version set by then. 1.1.7 is older than 1.2.0 because the minor number counts before
    // the patch number.
    recomp::set_project_version({1, 1, 7, ""});
    // The name is shared by the whole program, so it is put back below. The check in between is an
    // EXPECT, since a failed ASSERT would return before that.
    const std::string name = recomp::get_project_name();
    recomp::set_project_name("Test Program");
    const std::vector<ModLoadErrorDetails> errors = start();
    EXPECT_EQ(describe_load_errors(errors), "Error loading mods:\n\n"
                                            "Mod a: Mod needs Test Program 9.0.0 or newer (this is version 1.1.7)\n"
                                            "Mod b: Mod needs Test Program 1.2.0 or newer (this is version 1.1.7)\n");
    recomp::set_project_name(name);
    // No mod called ghost was opened, so the line starts with the id rather than a manifest name,
    // and the empty parameter adds nothing after the message.
    EXPECT_EQ(describe_load_errors({{"ghost", ModLoadError::InvalidGame, ""}}), "Error loading mods:\n\nghost: Invalid game\n");
}

} // namespace mod_load_test
