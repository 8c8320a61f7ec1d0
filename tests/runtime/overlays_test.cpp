/*
 * Exercises the tables that turn a game address into a native routine as code sections load, move
 * and unload, plus the patch, export and event registries beside them. Small tagged routines stand
 * in for game code, so a lookup is proved by calling its result and reading back the number. The
 * fixture registers three sections and resets the tables before each of its tests; a test then
 * loads sections and queries them. The registry is shared by the whole process, so a test must put
 * back, or register anew, the state it relies on. Lookups that end the process are checked in
 * death tests, whose child process leaves the parent's tables as they were.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

#include "recomp/overlays.h"
#include "support/console_fixture.h"

namespace runtime_overlays_test {

using namespace recomp::overlays;

// Distinct routines, told apart by the value they leave in v0.
template <int N>
void tagged(uint8_t*, recomp_context* ctx) {
    ctx->r2 = N;
}

// Runs the routine on a zeroed context with a null memory pointer, so it suits only routines like
// the tagged ones that touch no memory. A null func would crash here.
int tag_of(recomp_func_t* func) {
    recomp_context ctx{};
    func(nullptr, &ctx);
    return static_cast<int>(ctx.r2);
}

// Three code sections shaped like the game's, registered out of cartridge order.
class Sections : public test::ConsoleFixture {
protected:
    SectionFunctionEntry overlay_funcs[1] = {{tagged<30>, 0x0, 0x20}};
    // Each entry is routine, offset from the section's start, size. The offsets are deliberately
    // unsorted, and the last entry has size 0: it marks an address but covers no bytes.
    SectionFunctionEntry boot_funcs[3] = {{tagged<11>, 0x40, 0x20}, {tagged<10>, 0x0, 0x40}, {tagged<12>, 0x60, 0}};
    SectionFunctionEntry game_funcs[2] = {{tagged<20>, 0x0, 0x10}, {tagged<21>, 0x10, 0x30}};
    // Columns: cartridge offset, link address, size, functions and their count, relocations and
    // their count, section number. The number (7, 3, 5) is unrelated to the row, so a test that
    // mixes up the two kinds of index fails.
    CodeSectionEntry rows[3] = {
        {0x300000, 0x16000000, 0x100, overlay_funcs, 1, nullptr, 0, 7},
        {0x1000, 0x10001000, 0x800, boot_funcs, 3, nullptr, 0, 3},
        {0x200000, 0x15000000, 0x1000, game_funcs, 2, nullptr, 0, 5},
    };
    uint32_t overlay_ids[1] = {0xFFFFFFFF};

    void SetUp() override {
        ConsoleFixture::SetUp();
        // The 11 sizes the table indexed by section number, valid from 0 to 10, while 3 counts the
        // rows. Registration comes first because the reset works on the registered rows.
        register_overlays({rows, 3, 11}, {overlay_ids, 1});
        reset_code_sections();
    }
    void start_like_the_game() {
        // The range covers cartridge bytes 0x1000 to 0x101000, which holds only the boot section
        // whole. The next call loads that section again at its link address, so both copies answer
        // lookups and the address table keeps the later one, 0x10001000.
        load_overlays(0x1000, static_cast<int32_t>(0x80001000), 0x100000);
        load_overlays(0x1000, 0x10001000, 0x800);
        load_overlays(0x200000, 0x15000000, 0x1000);
        load_overlays(0x300000, 0x16000000, 0x100);
    }
};

TEST_F(Sections, ResetSortsRowsByCartridgeOffsetAndSeedsAddresses) {
    // The fixture's own array has been reordered: this row was declared second. The registry
    // therefore works on the caller's rows in place, and they must stay alive while registered.
    EXPECT_EQ(rows[0].rom, 0x1000u);
    EXPECT_EQ(rows[2].rom, 0x300000u);
    EXPECT_EQ(get_code_sections_by_rom().at(0x200000), 1);
    int32_t* addresses = get_base_section_addresses();
    EXPECT_EQ(addresses[3], 0x10001000);
    EXPECT_EQ(addresses[5], 0x15000000);
    EXPECT_EQ(addresses[7], 0x16000000);
    // Section numbers that no row uses read as 0, up to the table's last index.
    EXPECT_EQ(addresses[0], 0);
    EXPECT_EQ(addresses[10], 0);
    // Mod code numbers sections as the cartridge map does: by row.
    const int32_t* by_row = get_code_section_addresses();
    EXPECT_EQ(by_row[0], 0x10001000);
    EXPECT_EQ(by_row[1], 0x15000000);
    EXPECT_EQ(by_row[2], 0x16000000);
    // The argument is a row. Row 1 is section number 5, and both tables must follow the move.
    load_section_at(1, 0x15100000);
    EXPECT_EQ(by_row[1], 0x15100000);
    EXPECT_EQ(addresses[5], 0x15100000);
}

// Mod code is handed both tables and reads them as it runs, also while the
// process exits and the registry is destroyed: the tables outlive it, and a
// later reset refills them in place, or makes larger ones and keeps the old.
TEST_F(Sections, TheAddressTablesModCodeHoldsOutliveTheRegistry) {
    int32_t* by_number = get_base_section_addresses();
    int32_t* by_row = get_code_section_addresses();
    EXPECT_EQ(get_num_code_sections(), 3u);
    load_section_at(1, 0x15100000);
    clear_registry(); // as the registry's destruction at exit
    EXPECT_EQ(by_row[1], 0x15100000);
    EXPECT_EQ(by_number[5], 0x15100000);

    // Same row and number counts as before, so the old storage is large enough and both pointers
    // stay the same, with the link addresses written back over the moved one.
    register_overlays({rows, 3, 11}, {overlay_ids, 1});
    reset_code_sections();
    EXPECT_EQ(get_code_section_addresses(), by_row);
    EXPECT_EQ(get_base_section_addresses(), by_number);
    EXPECT_EQ(by_row[1], 0x15000000);

    // A fourth row with section number 11 outgrows both tables: rows go from 3 to 4, and numbers
    // need 12 places.
    CodeSectionEntry more[4] = {rows[0], rows[1], rows[2],
                                {0x400000, 0x17000000, 0x100, overlay_funcs, 1, nullptr, 0, 11}};
    register_overlays({more, 4, 12}, {overlay_ids, 1});
    reset_code_sections();
    EXPECT_NE(get_code_section_addresses(), by_row);
    EXPECT_EQ(get_code_section_addresses()[3], 0x17000000);
    EXPECT_EQ(get_base_section_addresses()[11], 0x17000000);
    EXPECT_EQ(by_row[1], 0x15000000) << "the older table is still readable";
    // The local array is about to go out of scope, so the registry must let go of it first.
    clear_registry();
}

TEST_F(Sections, BootFunctionsAreFoundAtLinkAndRunAddresses) {
    start_like_the_game();
    EXPECT_EQ(tag_of(get_function(0x10001040)), 11);
    EXPECT_EQ(tag_of(get_function(0x80001040)), 11);
    EXPECT_EQ(tag_of(get_function(0x15000010)), 21);
    EXPECT_EQ(tag_of(get_function(0x16000000)), 30);
    EXPECT_EQ(get_base_section_addresses()[3], 0x10001000);

    uint32_t start = 0, rom = 0, size = 0;
    // 0x80001044 lies 0x44 into the boot section, inside the function at offset 0x40. Its
    // cartridge offset is 0x1000 + 0x40 = 0x1040.
    ASSERT_TRUE(find_function_containing(0x80001044, start, rom, size));
    EXPECT_EQ(start, 0x80001040u) << "the first loaded copy is walked first";
    EXPECT_EQ(rom, 0x1040u);
    EXPECT_EQ(size, 0x20u);
    ASSERT_TRUE(find_function_containing(0x15000030, start, rom, size));
    EXPECT_EQ(start, 0x15000010u);
    // Offset 0x60 is also the exclusive end of the function that starts at 0x40 with size 0x20, so
    // that one does not match either.
    EXPECT_FALSE(find_function_containing(0x10001060, start, rom, size)) << "size-0 entries never match";
    EXPECT_FALSE(find_function_containing(0x17000000, start, rom, size));
}

TEST_F(Sections, OnlyWholeSectionsInsideTheRangeLoad) {
    load_overlays(0x1000, 0x10001000, 0x7FF);  // one byte short of the boot section
    EXPECT_EXIT(get_function(0x10001000), ::testing::ExitedWithCode(1), "Failed to find function");
    // The range ends at cartridge offset 0x201000, exactly where the game section ends, so it just
    // fits. It lands at 0x80000000 + (0x200000 - 0x1000) = 0x801FF000.
    load_overlays(0x1000, static_cast<int32_t>(0x80000000), 0x200000);  // boot and game sections
    EXPECT_EQ(tag_of(get_function(0x80000000)), 10);
    EXPECT_EQ(tag_of(get_function(0x801FF010)), 21);
    EXPECT_EQ(get_base_section_addresses()[5], static_cast<int32_t>(0x801FF000));
    EXPECT_EQ(get_base_section_addresses()[7], 0x16000000) << "the overlay lies outside the range";
}

// Only the sections inside the range unload; others stay where they are.
TEST_F(Sections, UnloadRestoresTheLinkAddress) {
    load_overlays(0x300000, 0x05000000, 0x100);
    load_overlays(0x200000, 0x04000000, 0x1000);
    EXPECT_EQ(get_base_section_addresses()[5], 0x04000000);
    unload_overlays(0x04000000, 0x1000);
    EXPECT_EQ(get_base_section_addresses()[5], 0x15000000);
    EXPECT_EXIT(get_function(0x04000000), ::testing::ExitedWithCode(1), "Failed to find function at 0x04000000");
    EXPECT_EQ(get_base_section_addresses()[7], 0x05000000);
    EXPECT_EQ(tag_of(get_function(0x05000000)), 30);
}

TEST_F(Sections, PartialUnloadIsFatal) {
    load_overlays(0x200000, 0x04000000, 0x1000);
    // The range starts 0x10 bytes into the loaded section, so it overlaps the section without
    // covering it.
    EXPECT_EXIT(unload_overlays(0x04000010, 0x1000), ::testing::ExitedWithCode(1),
                "Cannot partially unload section\n  rom: 0x00200000 size: 0x00001000 loaded_addr: 0x04000000\n"
                "  unloaded_ram: 0x04000010 unloaded_size : 0x00001000\n");
}

TEST_F(Sections, SectionQueries) {
    SectionFunctionEntry entry{};
    EXPECT_TRUE(find_section_function(0, 0x40, entry));
    EXPECT_EQ(tag_of(entry.func), 11);
    // Offset 0x44 is inside the function at 0x40, but this query matches only exact starts, unlike
    // find_function_containing.
    EXPECT_FALSE(find_section_function(0, 0x44, entry));
    EXPECT_FALSE(find_section_function(9, 0, entry));
    EXPECT_EQ(get_section_ram_address(1), 0x15000000u);
    EXPECT_EQ(get_section_relocs(9).first, nullptr);
    // The section is found by cartridge offset and the function by its distance from the link
    // address, here 0x10.
    EXPECT_EQ(tag_of(get_base_function_by_vram(0x200000, 0x15000010)), 21);
    EXPECT_EQ(get_base_function_by_vram(0x9999, 0x15000010), nullptr);
}

TEST_F(Sections, ManualPatchSymbolsAnswerOnlyInTheirRange) {
    // The entry with a null routine ends the list.
    const ManualPatchSymbol symbols[] = {{0x8F000100, tagged<40>}, {0x90000000, tagged<41>}, {0, nullptr}};
    register_manual_patch_symbols(symbols);
    EXPECT_EQ(tag_of(get_base_function_by_section(manual_patch_row, 0x8F000100)), 40);
    EXPECT_EQ(get_base_function_by_section(manual_patch_row, 0x90000000), nullptr);
}

TEST_F(Sections, DuplicateManualPatchSymbolIsFatal) {
    const ManualPatchSymbol symbols[] = {{0x8F000100, tagged<40>}, {0x8F000100, tagged<41>}, {0, nullptr}};
    // Death tests match only what the child writes to stderr, so stdout is pointed there to catch
    // messages printed to either stream.
    EXPECT_EXIT({ dup2(STDERR_FILENO, STDOUT_FILENO); register_manual_patch_symbols(symbols); },
                ::testing::ExitedWithCode(1),
                "Duplicate manual patch symbol address: 8F000100\nDuplicate manual patch symbol address \\(syms.ld\\)!\n"
                "Exiting with exit status '1'");
}

TEST_F(Sections, NoPatchesAnswerEmpty) {
    SectionFunctionEntry entry{};
    EXPECT_FALSE(find_patch_section_function(0, 0, entry));
    EXPECT_EQ(get_patch_section_function(0, 0), nullptr);
    EXPECT_EQ(get_patch_section_rom(0), 0xFFFFFFFFu);
    EXPECT_EQ(get_patch_section_address(0), 0xFFFFFFFFu);
    EXPECT_EQ(get_patch_section_relocs(0).first, nullptr);
    EXPECT_TRUE(get_patched_functions().empty());
    EXPECT_EQ(get_patch_data().second, 0u);
    // A marker value shows that copying with no patches registered leaves memory untouched.
    write_u32(0x80400000, 0xDEADBEEF);
    EXPECT_EQ(copy_patch_code(rdram, 0x80400000), 0u);
    EXPECT_EQ(read_u32(0x80400000), 0xDEADBEEFu);
}

TEST_F(Sections, PatchSectionsEnterTheirFunctionsAndExports) {
    // The second function reuses a base routine, which is what makes it count as patched; the
    // first exists only in the patch.
    SectionFunctionEntry patch_funcs[2] = {{tagged<50>, 0x0, 8}, {boot_funcs[0].func, 0x8, 8}};
    CodeSectionEntry patch_rows[1] = {{0x9000, 0x80400000, 0x10, patch_funcs, 2, nullptr, 0, 0}};
    const char bytes[] = {1, 2, 3, 4, 5};
    register_patches(bytes, sizeof bytes, patch_rows, 1);
    reset_code_sections();
    EXPECT_EQ(tag_of(get_function(0x80400000)), 50);
    EXPECT_EQ(copy_patch_code(rdram, 0x80400000), 5u);
    // The first byte copied is the most significant one of the word. Five bytes also check that a
    // tail shorter than a word arrives.
    EXPECT_EQ(read_u32(0x80400000), 0x01020304u);
    EXPECT_EQ(read_u8(0x80400004), 5);

    auto patched = get_patched_functions();
    ASSERT_EQ(patched.size(), 1u) << "only patch functions that are also base functions";
    EXPECT_EQ(patched.begin()->second, (std::pair<uint16_t, size_t>{0, 1}));

    // 0x80400004 is inside the first patch function but starts none, so that export resolves to
    // nothing.
    const PatchExport exports[] = {{"patch_a", 0x80400000}, {"patch_missing", 0x80400004}, {nullptr, 0}};
    register_patch_exports(exports);
    EXPECT_EQ(tag_of(get_base_export("patch_a")), 50);
    EXPECT_EQ(get_base_export("patch_missing"), nullptr);
}

TEST_F(Sections, BaseExportsKeepTheirFirstFunction) {
    register_base_export("recomp_thing", tagged<60>);
    register_base_export("recomp_thing", tagged<61>);
    EXPECT_EQ(tag_of(get_base_export("recomp_thing")), 60);
    EXPECT_EQ(get_base_export("unknown"), nullptr);
    EXPECT_EQ(get_ext_base_export("unknown"), nullptr);
}

TEST_F(Sections, BaseEventsTakeTheirListPositions) {
    // The repeated P keeps index 0 yet still uses up position 2, so R gets 3. The count is of
    // distinct names, so an index can equal it.
    const char* names[] = {"P", "Q", "P", "R", nullptr};
    recomp::register_base_events(names);
    EXPECT_EQ(recomp::get_base_event_index("P"), 0);
    EXPECT_EQ(recomp::get_base_event_index("Q"), 1);
    EXPECT_EQ(recomp::get_base_event_index("R"), 3);
    EXPECT_EQ(recomp::get_base_event_index("S"), -1);
    EXPECT_EQ(recomp::num_base_events(), 3u);
}

// The lookup table against a plain map under many inserts, overwrites and erases.
TEST(FunctionLookup, AgreesWithAReferenceMapThroughChurn) {
    recomp::overlays::clear_registry();
    std::vector<uint32_t> live;
    uint32_t seed = 12345;
    // A fixed seed with wrapping 32-bit arithmetic gives the same sequence on each run, so a
    // failure can be repeated.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    std::unordered_map<uint32_t, recomp_func_t*> reference;
    recomp_func_t* funcs[3] = {tagged<1>, tagged<2>, tagged<3>};
    for (int i = 0; i < 20000; i++) {
        // Only 4096 word-aligned addresses for 20000 steps, so many steps hit an address used
        // before.
        const uint32_t vram = 0x15000000u + (next() % 4096) * 4;
        if (next() % 3 == 0) {
            reference.erase(vram);
            add_loaded_function(vram, nullptr);  // a null routine removes the entry
        } else {
            recomp_func_t* f = funcs[next() % 3];
            reference[vram] = f;
            add_loaded_function(vram, f);
        }
    }
    // Only surviving entries are looked up, since get_function ends the process for an address it
    // does not know.
    for (const auto& [vram, func] : reference) {
        ASSERT_EQ(get_function(vram), func);
    }
    recomp::overlays::clear_registry();
}

} // namespace runtime_overlays_test
