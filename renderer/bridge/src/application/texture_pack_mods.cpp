/*
 * Translates the state of mods into texture pack actions and checks a pack's database when its mod
 * is opened. Enabling, disabling and updating only push actions onto a queue; PrismContext takes
 * the queued actions before it sends a display list. A mod may also carry a special config option
 * that switches its pack on or off while the mod itself stays enabled.
 */
#include "hostui/texture_pack_mods.h"

#include <variant>

#include "hostui/prism_context.h"
#include "hostui/texture_pack_actions.h"
#include "prism/packs/replacement_database.h"
#include "recomp/mods/context.h"

namespace hostui::renderer {
namespace {

using recomp::config::ConfigOptionEnum;
using recomp::config::ConfigOptionType;

// Adapts a ModContext to the reader interface, so the enabling logic does not depend on the
// context itself. It keeps only a reference and must not outlive that context.
class ContextConfigReader : public ModConfigReader {
public:
    explicit ContextConfigReader(recomp::mods::ModContext& context) : context(context) {}
    std::shared_ptr<recomp::config::Config> config(const std::string& mod_id) override {
        return context.get_mod_config(mod_id);
    }
    recomp::config::ConfigValue value(const std::string& mod_id, const std::string& option_id) override {
        return context.get_mod_config_value(mod_id, option_id);
    }

private:
    recomp::mods::ModContext& context;
};

void report(const recomp::config::ConfigOption& option, const char* problem) {
    context_neighbours().report_error(
        "Mod has the special config option id for enabling an HD texture pack (\"" + option.id + "\"), but the config option " +
        problem);
}

} // namespace

// Accepts a boolean, or an enum with exactly two choices, because the value is later read as plain
// off or on. With report_errors false the answer is the same but no message is sent.
bool is_texture_pack_option(const recomp::config::ConfigOption& option, bool report_errors) {
    if (option.id != texture_pack_option_id) return false;
    switch (option.type) {
    case ConfigOptionType::Enum: {
        const auto* choices = std::get_if<ConfigOptionEnum>(&option.variant);
        if (choices != nullptr && choices->options.size() == 2) return true;
        if (report_errors) report(option, "doesn't have exactly 2 values.");
        return false;
    }
    case ConfigOptionType::Bool:
        return true;
    default:
        if (report_errors) report(option, "is not an enum.");
        return false;
    }
}

void enable_texture_pack(const std::string& mod_id, ModConfigReader& reader) {
    // Queued before the option is looked at, so a mod without the option, or with an unsuitable
    // one, still has its pack enabled. The option only adds a second switch after this action.
    push_texture_pack_action({TexturePackActionKind::Enable, mod_id});
    const std::shared_ptr<recomp::config::Config> config = reader.config(mod_id);
    if (!config || !config->has_option(texture_pack_option_id)) return;
    const recomp::config::ConfigOption option = config->get_option_by_id(texture_pack_option_id);
    if (!is_texture_pack_option(option, false)) return;
    const recomp::config::ConfigValue value = reader.value(mod_id, texture_pack_option_id);
    const auto* index = std::get_if<uint32_t>(&value);
    const auto* on = std::get_if<bool>(&value);
    // A value of the other kind than its option's switches the pack off.
    const bool enumOn = option.type == ConfigOptionType::Enum && index != nullptr && *index != 0;
    const bool boolOn = option.type == ConfigOptionType::Bool && on != nullptr && *on;
    if (enumOn || boolOn) {
        secondary_enable_texture_pack(mod_id);
    } else {
        secondary_disable_texture_pack(mod_id);
    }
}

void enable_texture_pack(recomp::mods::ModContext& context, const recomp::mods::ModHandle& mod) {
    ContextConfigReader reader(context);
    enable_texture_pack(mod.manifest.mod_id, reader);
}

void disable_texture_pack(const recomp::mods::ModHandle& mod) {
    push_texture_pack_action({TexturePackActionKind::Disable, mod.manifest.mod_id});
}

// Concerns no particular mod, so the id is left empty.
void trigger_texture_pack_update() { push_texture_pack_action({TexturePackActionKind::Update, {}}); }

// Fills in reason for the caller: it is empty when the database is accepted and otherwise explains
// the refusal. A missing file and readable but unacceptable content both give InvalidContent,
// while text that cannot be parsed gives ContentParseFailed.
recomp::mods::ModOpenError check_texture_pack(recomp::mods::ModFileHandle& files, std::string& reason) {
    using recomp::mods::ModOpenError;
    bool exists = false;
    const std::vector<char> bytes = files.read_file("prism.json", exists);
    if (!exists) {
        reason = "cannot be read";
        return ModOpenError::InvalidContent;
    }
    // The same reading the texture cache gives the file later, without its
    // message on the terminal: the reason goes to the mod list instead.
    const Prism::DatabaseProblem problem =
        Prism::replacementDatabaseProblem(std::string_view(bytes.data(), bytes.size()));
    reason = problem.reason;
    return problem.reason.empty() ? ModOpenError::Good
           : problem.unparsed     ? ModOpenError::ContentParseFailed
                                  : ModOpenError::InvalidContent;
}

} // namespace hostui::renderer
