#pragma once
// The mods and the texture pack a player puts into the mods folder, made up
// for the test cartridge: each changes a part of the picture of room 1 of
// its own, so that one picture shows what each did.
//
// The sky of room 1 is cleared in the backdrop colour the room's set-up
// writes (console bytes 0x800DBEA8, red, green, blue):
//   sky_red    a folder mod whose MIPS code hooks the HUD's per-frame update
//              (the game routine is rebuilt from its cartridge code with the
//              hook): the red byte becomes sky_red_value;
//   sky_green  a folder mod with a native library: its MIPS hook of the same
//              routine calls the library, which sets the green byte;
//   sky_band   an ".nrm" archive whose MIPS code replaces the plain backdrop
//              routine through the live recompiler: only the top band_rows
//              rows of the view are cleared (through the game's own clear),
//              in the backdrop colour, the rows below left to the frame's
//              black clear;
//   sky_blue   a folder mod that would zero the blue byte, switched off;
//   needs_absent  a mod that needs another no one installed;
//   floor_pack an ".rtz" texture pack that replaces room 1's floor texture.
// The mod list file names them in an order of its own; each carries a
// thumbnail of one colour, so the mod menu's list shows its order.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test::host_mods {

using Rgb = std::array<uint8_t, 3>;

inline constexpr uint8_t sky_red_value = 0xE0, sky_green_value = 0x20;
inline constexpr uint32_t band_rows = 60;
// The pack's floor: the texture's two colours replaced by these.
inline constexpr Rgb pack_light = {0xF0, 0x30, 0xF0}, pack_dark = {0x60, 0xF0, 0x30};

struct HostMod {
    std::string id;
    std::string display_name;
    Rgb thumbnail;
};

// In the order the mod list file gives them.
const std::vector<HostMod>& host_mods();
inline constexpr const char* missing_dependency_mod = "needs_absent";
inline constexpr const char* switched_off_mod = "sky_blue";
inline constexpr const char* texture_pack = "floor_pack";

// Writes every mod into the data folder's "mods" folder (the native library
// copied beside them) and the mod list file, with all but the switched-off
// mod enabled.
void install_host_mods(const std::filesystem::path& data_folder, const std::filesystem::path& native_library);

// The floor texture's hash as the renderer computes it, which the pack's
// database names.
uint64_t floor_texture_hash();

} // namespace test::host_mods
