#include "host/settings/renderer_link.h"

#include <atomic>
#include <mutex>

namespace fennik {

namespace {

// Before the bridge's link: nothing to update, no sample positions, and the
// callback kept for the link that comes.
class NoRenderer final : public RendererLink {
public:
    void request_config_update() override {}
    void set_user_configuration_callback(UserConfigurationCallback) override {}
    bool get_sample_positions_supported() override { return false; }
};

NoRenderer no_renderer;
std::atomic<RendererLink*> current{&no_renderer};
std::mutex callback_mutex;
UserConfigurationCallback kept_callback;

// Stands in front of whichever link is installed and remembers the callback.
class Front final : public RendererLink {
public:
    void request_config_update() override { current.load()->request_config_update(); }
    void set_user_configuration_callback(UserConfigurationCallback callback) override {
        std::lock_guard lock{callback_mutex};
        kept_callback = callback;
        current.load()->set_user_configuration_callback(std::move(callback));
    }
    bool get_sample_positions_supported() override { return current.load()->get_sample_positions_supported(); }
    void trigger_texture_pack_update() override { current.load()->trigger_texture_pack_update(); }
};

Front front;

} // namespace

void set_renderer_link(RendererLink* link) {
    std::lock_guard lock{callback_mutex};
    current = link != nullptr ? link : &no_renderer;
    if (link != nullptr && kept_callback) link->set_user_configuration_callback(kept_callback);
}

RendererLink& renderer_link() { return front; }

bool renderer_link_installed() { return current.load() != &no_renderer; }

} // namespace fennik
