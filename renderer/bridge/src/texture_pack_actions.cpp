#include "hostui/texture_pack_actions.h"

#include <mutex>
#include <utility>

namespace hostui::renderer {
namespace {

// Pushes hold the lock only to append, so a producer never waits on the
// renderer's reload.
std::mutex queue_mutex;
std::vector<TexturePackAction> queued;

} // namespace

void push_texture_pack_action(TexturePackAction action) {
    std::lock_guard lock(queue_mutex);
    queued.push_back(std::move(action));
}

void secondary_enable_texture_pack(const std::string& mod_id) {
    push_texture_pack_action({TexturePackActionKind::SecondaryEnable, mod_id});
}

void secondary_disable_texture_pack(const std::string& mod_id) {
    push_texture_pack_action({TexturePackActionKind::SecondaryDisable, mod_id});
}

std::vector<TexturePackAction> take_texture_pack_actions() {
    std::lock_guard lock(queue_mutex);
    return std::exchange(queued, {});
}

} // namespace hostui::renderer
