#pragma once
// Marker textures: while the keyboard and mouse are in use, each button
// glyph texture the game prepares in its memory is overwritten with a plain
// key cap whose texture hash names the matching picture of the prompt
// texture pack; the renderer then draws that picture instead. Switching back
// to the controller writes the game's own texels back.
#include <cstdint>
#include <string>
#include <vector>

#include "recomp.h"

namespace fennik {

// The marker of a picture row, one 32-bit value per texel: the RGBA8888 word
// for 32-bit rows, the RGBA5551 value in the low half for 16-bit rows.
// Tests read it: the marker texels a picture row is stamped with.
const std::vector<uint32_t>& prompt_marker_texels(int row);
// The renderer's texture hash of the row's marker as the game loads it, in
// 16 lower-case hexadecimal digits: the name of its picture in the pack.
const std::string& prompt_marker_hash(int row);

// The device the prompts are for; when it has just turned to the controller,
// the saved texels go back first. Game thread.
uint8_t prompt_art_active(uint8_t* rdram);
// Writes the row's marker over the texture at `address`, keeping what it
// replaces; a texture that already shows the marker is left as it is.
void apply_prompt_marker(uint8_t* rdram, uint32_t address, int row);
// Writes the saved texels back where the marker is still in place (a
// texture the game has loaded again keeps the game's texels), then forgets
// them.
void restore_prompt_textures(uint8_t* rdram);

// Hook bodies. The asset loader's return (v0 the asset, s0 its number):
// marks the stick picture of assets 2023..2028. The glyph drawer, before a
// picture glyph's load (a0 the cursor, the code at sp+439; prints a "[prompt]"
// line while FENNIK_PROMPT_DEBUG is set) and after it (v0 the new cursor):
// marks the texture the load block read.
void prompt_asset_fix(uint8_t* rdram, recomp_context* ctx);
void prompt_glyph_debug(uint8_t* rdram, recomp_context* ctx);
void prompt_glyph_fix(uint8_t* rdram, recomp_context* ctx);

// Puts the three hook bodies into the game's hook slots.
void install_prompt_hooks();

// Tests only: forgets saved texels, the glyph in progress and the device seen.
void reset_prompt_markers();

} // namespace fennik
