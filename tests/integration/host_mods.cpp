/*
 * Assembles small MIPS routines, wraps them with manifests and thumbnails, and writes the results
 * into a mods folder as plain folders, a zip archive, a native library and a texture pack.
 * install_host_mods drives the work: a mod's own function gets its code through code_files,
 * mod_files adds the manifest and thumbnail, and write_folder or archive gives the set its form on
 * disk. The table in host_mods() is the shared source of ids, names, colours and order, and by_id
 * looks entries up there. The texture pack carries no code and is tied to the cartridge's floor by
 * floor_texture_hash.
 */
#include "host_mods.h"

#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

#include <functional>
#include <stdexcept>
#include <string_view>

#include "game/gfx/backdrops.h"
#include "game/hud/hud_meters.h"
#include "mipsrecomp/mod_symbols.h"
#include "prism/texture_cache.h"
#include "support/mips_assembler.h"
#include "support/temp_folder.h"
#include "support/test_cartridge.h"
#include "support/zip_writer.h"

namespace test::host_mods {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The game segment's code section (its cartridge address names it in a
// mod's hooks and references) and the routines the mods meet.
constexpr uint32_t game_section_rom = 0x2D4B0;
// Subtracted from a game routine's address to give the section offset that a relocation carries,
// as sky_band_files does for the game's clear.
constexpr uint32_t game_section_ram = 0x15000000;
constexpr uint32_t mod_base = 0x81000000;
// The MIPS ELF relocation number for the 26-bit target of a jal.
constexpr uint32_t jal_reloc = 4;

struct File {
    std::string name;
    Bytes data;
};

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// An n x n PNG whose pixel (x, y) has the colour `at` gives.
Bytes png(uint32_t n, const std::function<const Rgb&(uint32_t x, uint32_t y)>& at) {
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < n; y++) {
        for (uint32_t x = 0; x < n; x++) {
            const Rgb& c = at(x, y);
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    }
    Bytes out;
    // The callback appends, so the PNG comes out whole even if the encoder delivers it in several
    // pieces. Rows are packed without padding, hence the stride of 3 * n bytes.
    stbi_write_png_to_func(
        [](void* to, void* data, int size) {
            auto* bytes = static_cast<uint8_t*>(data);
            static_cast<Bytes*>(to)->insert(static_cast<Bytes*>(to)->end(), bytes, bytes + size);
        },
        &out, static_cast<int>(n), static_cast<int>(n), 3, pixels.data(), static_cast<int>(3 * n));
    return out;
}

Bytes thumbnail(const Rgb& colour) {
    // The written-out reference return type keeps the result bound to `colour`; a lambda returning
    // Rgb by value would leave the std::function with a reference to a dead temporary.
    return png(32, [&](uint32_t, uint32_t) -> const Rgb& { return colour; });
}

// The reference stays valid after the call because it points into a static list. An id that is not
// in the table throws, so a new mod needs its table entry first.
const HostMod& by_id(const std::string& id) {
    for (const HostMod& mod : host_mods()) {
        if (mod.id == id) return mod;
    }
    throw std::out_of_range(id);
}

Bytes manifest(const HostMod& mod, const json& extra) {
    json m = {{"game_id", "fennik"},
              {"id", mod.id},
              {"display_name", mod.display_name},
              {"version", "1.0.0"},
              {"authors", {"The tests"}},
              {"minimum_recomp_version", "0.1.0"}};
    // update replaces whole top-level values: a key in `extra` wins over the default above, and an
    // empty object changes nothing.
    m.update(extra);
    return bytes_of(m.dump());
}

// A mod's code: one section at the mod base assembled from `source`, a
// function at each label listed (to the next, or the end), and what `link`
// adds (hooks, replacements, imports, relocations); its symbol file and
// binary.
std::vector<File> code_files(std::string_view source, const std::vector<std::string>& functions,
                             const std::function<void(mipsrecomp::Context&, const mips::Assembly&)>& link) {
    const mips::Assembly assembly = mips::assemble(source, mod_base);
    mipsrecomp::Context context;
    const uint16_t section = mips::add_section(context, mod_base, assembly.words);
    const uint32_t end = mod_base + 4 * static_cast<uint32_t>(assembly.words.size());
    context.function_indices_of_section.assign(1, {});
    for (size_t i = 0; i < functions.size(); i++) {
        const uint32_t from = assembly.address(functions[i]);
        // Labels must come in rising address order, since each function runs up to the next one
        // listed. The four instructions of sky_red span 0x81000000 to 0x81000010, which gives a
        // size of 0x10 / 4 = 4 words.
        const uint32_t to = i + 1 < functions.size() ? assembly.address(functions[i + 1]) : end;
        context.function_indices_of_section[0].push_back(mips::add_function(context, section, from, (to - from) / 4));
    }
    // Runs after the section and functions are added, because callbacks append relocations to
    // sections[0], and before the symbol file is written, or their additions would be missing from
    // it.
    link(context, assembly);
    const std::vector<uint8_t> symbols = mipsrecomp::write_mod_symbol_file(context);
    if (symbols.empty()) throw std::runtime_error("a mod's symbol file cannot be written");
    return {{"mod_syms.bin", symbols}, {"mod_binary.bin", context.rom_image}};
}

void hook_hud_update(mipsrecomp::Context& context) {
    context.hooks.push_back({0, game_section_rom, game::fn::hud_meters_update.address, 0});
}

// Stores `value` into the backdrop colour's byte `channel` (0 red, 1 green,
// 2 blue), at 0x800DBEA8 + channel = 0x800E0000 - 0x4158 + channel.
std::string store_channel(std::string_view label, int channel, int value) {
    // The offset is negative because sb sign-extends its 16-bit immediate and 0xBEA8 is above
    // 0x7FFF, so lui loads the next 64 KiB step up. Channel 2 gives -16728 + 2 = -16726. The store
    // sits in the delay slot of jr and so still runs before the return.
    return std::string(label) + ": lui $t0, 0x800E\n addiu $t1, $zero, " + std::to_string(value) +
           "\n jr $ra\n sb $t1, " + std::to_string(-0x4158 + channel) + "($t0)\n";
}

std::vector<File> sky_red_files() {
    return code_files(store_channel("sky_red", 0, sky_red_value), {"sky_red"},
                      [](mipsrecomp::Context& context, const mips::Assembly&) { hook_hud_update(context); });
}

std::vector<File> sky_blue_files() {
    return code_files(store_channel("sky_blue", 2, 0), {"sky_blue"},
                      [](mipsrecomp::Context& context, const mips::Assembly&) { hook_hud_update(context); });
}

// The hook calls its own native library's "sky_green" (an import of the
// mod itself, ".").
std::vector<File> sky_green_files() {
    // This routine makes a call, so it has to save $ra; 16($sp) lies just above the 16 bytes the
    // calling convention reserves for the callee's register arguments. The real target of the jal
    // comes from the relocation below.
    constexpr std::string_view source = R"(
sky_green: addiu $sp, $sp, -24
           sw $ra, 16($sp)
           jal 0x81000000
           nop
           lw $ra, 16($sp)
           jr $ra
           addiu $sp, $sp, 24
)";
    return code_files(source, {"sky_green"}, [](mipsrecomp::Context& context, const mips::Assembly& assembly) {
        hook_hud_update(context);
        context.register_dependency(".");
        // The dependency has to be registered first: at() throws if "." has no index yet.
        context.register_import("sky_green", context.dependency_index_by_name.at("."));
        // The jal is the third instruction, after addiu and sw, hence the label plus 8
        // (0x81000008). An instruction inserted before it would shift this offset.
        context.sections[0].relocs.push_back(
            {assembly.address("sky_green") + 8, 0, 0, mipsrecomp::IMPORT_SECTION, jal_reloc, true});
    });
}

// The plain backdrop's place, (list) -> list, taken by a clear of the top
// rows of the view through the game's own clear, (list, left, top, right,
// bottom, red, green, blue) -> list, in the backdrop colour.
std::vector<File> sky_band_files() {
    // Of the clear's eight arguments, $a0 still holds the incoming list, $a1 to $a3 take left, top
    // and right, and the rest go on the stack at 16, 20, 24 and 28, with $ra saved above them at
    // 32. The colour is read on each call (0x800E0000 - 16728 = 0x800DBEA8), so bytes stored by
    // the other mods show in the band. Nothing touches $v0 after the call, so the list the clear
    // returns is also this routine's result.
    const std::string source = R"(
sky_band: addiu $sp, $sp, -40
          sw $ra, 32($sp)
          lui $t0, 0x800E
          lbu $t1, -16728($t0)
          sw $t1, 20($sp)
          lbu $t1, -16727($t0)
          sw $t1, 24($sp)
          lbu $t1, -16726($t0)
          sw $t1, 28($sp)
          addiu $t1, $zero, )" + std::to_string(band_rows) + R"(
          sw $t1, 16($sp)
          addiu $a1, $zero, 0
          addiu $a2, $zero, 0
          addiu $a3, $zero, )" + std::to_string(test_cart::video::width - 1) + R"(
clear:    jal 0x81000000
          nop
          lw $ra, 32($sp)
          jr $ra
          addiu $sp, $sp, 40
)";
    return code_files(source, {"sky_band"}, [](mipsrecomp::Context& context, const mips::Assembly& assembly) {
        context.replacements.push_back({0, game_section_rom, game::fn::backdrop_clear_viewport.address, 0});
        context.reference_sections.push_back({game_section_rom, false});
        // The label `clear` marks the jal itself, so instructions can be added before it without
        // changing this address. The target is given as an offset into the reference section
        // pushed just above.
        context.sections[0].relocs.push_back(
            {assembly.address("clear"), game::fn::gfx_clear_rect.address - game_section_ram, 0, 0, jal_reloc, true});
    });
}

// The texture four times as large, its quarters in the pack's colours.
Bytes floor_pack() {
    constexpr uint32_t n = test_cart::floor_texture_size * 4, half = n / 2;
    const Bytes floor = png(n, [](uint32_t x, uint32_t y) -> const Rgb& {
        // A two by two checkerboard: (0, 0) compares true with true and is light, (half, 0)
        // compares false with true and is dark, (half, half) is light again.
        return ((x < half) == (y < half)) ? pack_light : pack_dark;
    });
    // Sixteen hex digits and the terminating zero; the format pads with leading zeros, so the
    // width is fixed.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(floor_texture_hash()));
    // The extra pair of braces under "textures" makes an array of one object; without it the
    // library would build a bare object.
    const json database = {
        {"configuration", {{"configurationVersion", 3}, {"hashVersion", 5}}},
        {"textures", {{{"path", "floor.png"}, {"hashes", {{"prism", hash}, {"rice", ""}}}, {"operation", "preload"}}}},
    };
    return zip_archive({{.name = "prism.json", .data = bytes_of(database.dump())},
                        {.name = "floor.png", .data = floor},
                        {.name = "thumb.png", .data = thumbnail(by_id(texture_pack).thumbnail)}});
}

void write_folder(const fs::path& folder, const std::vector<File>& files) {
    fs::create_directories(folder);
    // The string is built from an iterator range, so zero bytes inside binaries and images do not
    // cut it short.
    for (const File& f : files) write_text(folder / f.name, std::string(f.data.begin(), f.data.end()));
}

Bytes archive(const std::vector<File>& files) {
    std::vector<ZipMember> members;
    // Method 8 is deflate in the zip format.
    for (const File& f : files) members.push_back({.name = f.name, .data = f.data, .method = 8});
    return zip_archive(members);
}

// A mod's files: its manifest, its thumbnail and its own.
std::vector<File> mod_files(const std::string& id, const json& extra, std::vector<File> own) {
    const HostMod& mod = by_id(id);
    own.push_back({"mod.json", manifest(mod, extra)});
    own.push_back({"thumb.png", thumbnail(mod.thumbnail)});
    return own;
}

} // namespace

const std::vector<HostMod>& host_mods() {
    // The order here becomes mod_order in the list file. The display name of floor_pack reaches no
    // file, since its archive has no mod.json.
    static const std::vector<HostMod> mods = {
        {"sky_red", "Red Sky", {0xFF, 0x00, 0x00}},
        {"sky_band", "Sky Band", {0x00, 0x00, 0xFF}},
        {"sky_green", "Green Sky", {0x00, 0xFF, 0x00}},
        {"floor_pack", "floor_pack", {0xFF, 0xFF, 0x00}},
        {"sky_blue", "No Blue", {0x00, 0xFF, 0xFF}},
        {"needs_absent", "Needs Another", {0xFF, 0x00, 0xFF}},
    };
    return mods;
}

void install_host_mods(const fs::path& data_folder, const fs::path& native_library) {
    const fs::path mods = data_folder / "mods";
    fs::create_directories(mods);
    write_folder(mods / "sky_red", mod_files("sky_red", json::object(), sky_red_files()));
    write_folder(mods / "sky_blue", mod_files("sky_blue", json::object(), sky_blue_files()));
    write_folder(mods / "sky_green",
                 mod_files("sky_green", {{"native_libraries", {{"sky_green_lib", {"sky_green"}}}}}, sky_green_files()));
    // The file name without its extension matches the key under native_libraries in the manifest
    // above. Overwriting lets the install be repeated on the same folder.
    fs::copy_file(native_library, mods / "sky_green_lib.so", fs::copy_options::overwrite_existing);
    const Bytes band = archive(mod_files("sky_band", json::object(), sky_band_files()));
    write_text(mods / "sky_band.nrm", std::string(band.begin(), band.end()));
    write_folder(mods / missing_dependency_mod,
                 mod_files(missing_dependency_mod, {{"dependencies", {"absent_mod:1.0.0"}}}, {}));
    const Bytes pack = floor_pack();
    write_text(mods / (std::string(texture_pack) + ".rtz"), std::string(pack.begin(), pack.end()));

    json enabled = json::array(), order = json::array();
    for (const HostMod& mod : host_mods()) {
        order.push_back(mod.id);
        // All six ids go into the order and five into the enabled list; needs_absent stays enabled
        // although its dependency is not installed.
        if (mod.id != switched_off_mod) enabled.push_back(mod.id);
    }
    write_text(data_folder / "mods.json",
               json{{"enabled_mods", enabled}, {"mod_order", order}, {"latest_game_mode", ""}}.dump(4));
}

uint64_t floor_texture_hash() {
    // The block load leaves the texels in texture memory as the bank holds
    // them (see the cartridge's floor texture).
    std::vector<uint8_t> tmem(4096, 0);
    // Texture memory is 4,096 bytes, so the texels must fit in that; the remainder stays zero.
    const Bytes texels = floor_texels();
    std::copy(texels.begin(), texels.end(), tmem.begin());
    Prism::TileDescriptor tile;
    tile.fmt = 0;
    tile.siz = 2;
    // Row length in 64-bit words at 2 bytes a texel: a side of 16 gives 16 * 2 / 8 = 4. The masks
    // wrap at 2^4 = 16 texels and do not follow floor_texture_size, so a new size means changing
    // them too. The lower right corner is in quarter texels: (16 - 1) << 2 = 60.
    tile.line = test_cart::floor_texture_size * 2 / 8;
    tile.masks = tile.maskt = 4;
    tile.lrs = tile.lrt = (test_cart::floor_texture_size - 1) << 2;
    const auto size = static_cast<uint16_t>(test_cart::floor_texture_size);
    return Prism::TextureCache::hashTMEM(tmem.data(), tile, size, size, 0, 5);
}

} // namespace test::host_mods
