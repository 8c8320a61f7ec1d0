#pragma once
// Changes of the mods' high-definition texture packs. The mod loader and the
// menus queue them from any thread; the renderer takes them before its next
// display list and reloads its packs once for everything it took.
#include <string>
#include <vector>

namespace hostui::renderer {

// The id of the mod option that switches the mod's texture pack on and off.
inline constexpr const char* texture_pack_option_id = "_recomp_texture_pack_enabled";

enum class TexturePackActionKind { Enable, Disable, Update, SecondaryEnable, SecondaryDisable };

struct TexturePackAction {
    TexturePackActionKind kind;
    std::string mod_id; // empty for Update
    bool operator==(const TexturePackAction&) const = default;
};

void push_texture_pack_action(TexturePackAction action);
void secondary_enable_texture_pack(const std::string& mod_id);
void secondary_disable_texture_pack(const std::string& mod_id);

// Everything queued so far, oldest first; the queue is left empty.
std::vector<TexturePackAction> take_texture_pack_actions();

} // namespace hostui::renderer
