#pragma once
// The button-prompt texture pack: the ten prompt pictures as PNG files named
// by their markers' texture hashes, with the pack's "prism.json", in the
// data folder's "key_prompts". It is written again whenever the bindings the
// pictures show change, and the renderer is then asked to reload its packs.
#include <filesystem>
#include <string>

namespace fennik {

// The pack's database, byte for byte.
std::string prompt_pack_database();

// Writes the pack when the bindings changed since it was last written. True
// when the whole pack was written: only then is the signature recorded and
// the folder published, so a pack that could not be written is tried again
// (with one "[prompt]" line per binding signature). UI thread.
bool prompt_texture_pack();
// prompt_texture_pack, then a texture-pack reload when it wrote the pack.
void prompt_textures_refresh();
// The pack folder in UTF-8; empty before the pack was first written. The
// characters stay valid until the next call. Any thread.
const char* prompt_pack_path();
// Writes the ten pictures into an existing folder as "<label>.png" (A.png,
// C-Left.png, ..., Stick.png). False when one could not be written.
bool write_prompt_pictures(const std::filesystem::path& folder);

// Tests only: the pack counts as never written.
void reset_prompt_pack();

} // namespace fennik
