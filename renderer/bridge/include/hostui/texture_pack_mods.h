#pragma once
// The mod loader's side of the texture packs: the callbacks of the texture-
// pack content type, which queue actions for the renderer, and the check of
// a mod's option that switches its pack on and off.
#include <cstdint>
#include <memory>
#include <string>

#include "recomp/config.h"

namespace recomp::mods {
class ModContext;
struct ModHandle;
struct ModFileHandle;
enum class ModOpenError : int32_t;
} // namespace recomp::mods

namespace hostui::renderer {

// What enabling a pack reads of a mod's configuration.
class ModConfigReader {
public:
    virtual ~ModConfigReader() = default;
    // Null or empty for a mod without one.
    virtual std::shared_ptr<recomp::config::Config> config(const std::string& mod_id) = 0;
    virtual recomp::config::ConfigValue value(const std::string& mod_id, const std::string& option_id) = 0;
};

// Whether the option is a usable pack switch: the special id and either a
// bool or an enumeration of exactly two values. With report_errors, an
// option with the special id but the wrong kind is reported to the user.
bool is_texture_pack_option(const recomp::config::ConfigOption& option, bool report_errors);

// Queues the mod's pack as enabled, then, when the mod has a usable switch,
// whether the switch keeps the pack on (the second value, or true) or off.
void enable_texture_pack(const std::string& mod_id, ModConfigReader& reader);
void enable_texture_pack(recomp::mods::ModContext& context, const recomp::mods::ModHandle& mod);
void disable_texture_pack(const recomp::mods::ModHandle& mod);
// The texture-pack content type's check of a mod before it opens: Good when
// its "prism.json" reads as a pack database; ContentParseFailed when it is
// no JSON text (`reason` says where and what, as for a broken mod.json);
// else InvalidContent with why (an empty file, a member of the wrong type).
recomp::mods::ModOpenError check_texture_pack(recomp::mods::ModFileHandle& files, std::string& reason);

// After the mod order changed or the prompt pack was rewritten.
void trigger_texture_pack_update();

} // namespace hostui::renderer
