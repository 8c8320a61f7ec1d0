#pragma once
// What the settings ask of the renderer bridge. The front end installs the
// bridge's own link; until then a configuration update request does
// nothing and programmable sample positions count as unsupported. The
// user-configuration callback is kept and handed to every link installed.
#include <functional>

#include "prism/user_configuration.h"

namespace fennik {

using UserConfigurationCallback = std::function<void(Prism::UserConfiguration&)>;

class RendererLink {
public:
    virtual ~RendererLink() = default;
    // The renderer re-reads its configuration on the graphics thread.
    virtual void request_config_update() = 0;
    // Runs after the graphics tab is mapped onto the user configuration and
    // before that is applied.
    virtual void set_user_configuration_callback(UserConfigurationCallback callback) = 0;
    virtual bool get_sample_positions_supported() = 0;
    // Queues a reload of the texture packs (the mods' and the button
    // prompts'); the renderer applies it on its own thread.
    virtual void trigger_texture_pack_update() {}
};

// The link must outlive its use; null puts the empty one back.
void set_renderer_link(RendererLink* link);
RendererLink& renderer_link();
// Whether a link other than the empty one is installed.
bool renderer_link_installed();

} // namespace fennik
