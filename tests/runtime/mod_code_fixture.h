#pragma once
// A small "game" for mod-code tests and the helpers that load mods into it.
//
// The game is two registered code sections of native routines whose MIPS
// words lie in a synthetic cartridge image:
//   level (ROM 0x2D4B0, console 0x15000000, row 0, relocation table):
//     0x00 add_one    v0 = a0 + 1
//     0x10 twice      v0 = a0 + a0
//     0x20 library    a console-library routine: no MIPS size, not hookable
//     0x30 add_three  a0 += 2, then calls add_one (a relocated jal)
//   menu  (ROM 0x40000, console 0x16000000, row 1, no relocation table):
//     0x00 pick       v0 = 7
// Mods are MIPS code assembled in the test, translated by live code handles
// and linked by the one mod manager, as a game start does.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mipsrecomp/context.h"
#include "recomp/mods.h"
#include "recomp/mods/code_handles.h"
#include "recomp/mods/context.h"
#include "recomp/mods/patching.h"
#include "support/console_fixture.h"
#include "support/mips_assembler.h"
#include "support/temp_folder.h"

#include "mod_context_access.h"

namespace test::mod_game {

constexpr uint32_t level_rom = 0x2D4B0;
constexpr uint32_t level_ram = 0x15000000;
constexpr uint32_t menu_rom = 0x40000;
constexpr uint32_t menu_ram = 0x16000000;
constexpr uint16_t level_row = 0;
constexpr uint16_t menu_row = 1;

RECOMP_FUNC void add_one(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void twice(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void library(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void add_three(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void pick(uint8_t* rdram, recomp_context* ctx);

// Registers both sections (replacing whatever was registered) and gives the
// cartridge image holding their words.
std::vector<uint8_t> register_sections();

// Big-endian words at a ROM address of an image, growing it as needed.
void write_words(std::vector<uint8_t>& image, uint32_t rom, const std::vector<uint32_t>& words);

} // namespace test::mod_game

namespace test {

// A mod's code: one section at `vram` assembled from `source`. Every label
// listed starts a function that runs to the next listed label (or the end).
struct ModCode {
    mipsrecomp::Context context;
    mips::Assembly assembly;

    ModCode(std::string_view source, const std::vector<std::string>& functions, uint32_t vram = 0x81000000);
    size_t index(std::string_view label) const;
    // Gives the function its export name.
    ModCode& exported(std::string_view label, const std::string& name);
    // A relocation of the instruction at `label` + `offset`.
    ModCode& relocate(std::string_view label, uint32_t offset, uint16_t target_section, uint32_t target, uint8_t type = 4);
    ModCode& hook(std::string_view label, uint32_t section_vrom, uint32_t vram, bool at_return = false);
    ModCode& replace(std::string_view label, uint32_t section_vrom, uint32_t vram, bool force = false);

    std::vector<std::string> labels;
};

// A hook or callback body: appends `id` to the log at console 0x80200000
// (count, then one word per entry) and leaves a0 at 0x5EED, so that a
// change leaking into the next hook would show.
std::string log_append(std::string_view label, int id);

// One line per failure, "<mod id>: <error text> (<detail>)"; "" when none.
std::string describe(const std::vector<recomp::mods::ModLoadErrorDetails>& errors);

class ModCodeTest : public ConsoleFixture {
protected:
    static constexpr uint32_t log_address = 0x80200000;

    void SetUp() override;
    void TearDown() override;

    // Opens a mod with this code into the mod manager; gives its index.
    // Dependencies are declared in its manifest as given.
    size_t open(const std::string& id, const std::string& display_name, ModCode code,
                std::vector<recomp::mods::ModDependency> dependencies = {});
    // The user's load order, as mod indices first to last.
    void set_load_order(const std::vector<size_t>& order);
    // Loads the mods as a game start does once their code is placed: numbers
    // events and hook slots, makes live code handles, links.
    std::vector<recomp::mods::ModLoadErrorDetails> load(std::vector<size_t> mod_indices,
                                                         const recomp::mods::BasePatchedFunctions& base_patched = {});
    recomp::mods::ModHandle& mod(size_t index) { return access.opened_mods()[index]; }
    recomp_func_t* mod_function(size_t mod_index, std::string_view label);

    std::vector<uint32_t> hook_log();
    void clear_log();

    mips::RecompilerDecoding decoding;
    std::vector<uint8_t> image;
    TempFolder folder;
    recomp::mods::ModContext& mods = recomp::mods::mod_context();
    recomp::mods::ModContextTestAccess access{mods};

private:
    std::vector<std::pair<recomp_func_t*, recomp::mods::SavedCode>> original_routines;
    std::vector<std::vector<std::string>> labels_of_mod;
};

} // namespace test
