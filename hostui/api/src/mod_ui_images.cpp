// Mod textures: pictures a mod hands over as RGBA pixels or encoded file
// bytes, queued for the UI's render side under "?/mod_api/<id>", and image
// views that show them.
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "hostui/basic_elements.h"
#include "hostui/mod_ui_api.h"
#include "hostui/ui_state.h"
#include "recomp/overlays.h"

namespace hostui {

namespace {

constexpr const char* images_source = "hostui/api/src/mod_ui_images.cpp";

// Ids are never handed out twice, so a stale id can never name a new picture.
std::mutex texture_mutex;
std::uint32_t next_texture_id = 0;
std::unordered_set<std::uint32_t> live_textures;

std::uint32_t allocate_texture_id() {
    std::lock_guard lock(texture_mutex);
    const std::uint32_t id = next_texture_id++;
    live_textures.insert(id);
    return id;
}

std::string texture_source_name(std::uint32_t id) {
    return "?/mod_api/" + std::to_string(id);
}

void release_texture(std::uint32_t id) {
    const std::string name = texture_source_name(id);
    std::lock_guard lock(texture_mutex);
    if (live_textures.erase(id) == 0) {
        mod_fatal("Fatal error in mod - attempted to destroy texture that doesn't exist!", "release_texture", images_source,
                  __LINE__);
    }
    release_image(name);
}

// The console bytes gathered into the calling thread's scratch buffer; the
// range must lie in console memory.
const std::vector<std::uint8_t>& gather_bytes(std::uint8_t* rdram, std::uint32_t address, std::uint64_t size) {
    static thread_local std::vector<std::uint8_t> scratch;
    check_mod_range(address, size);
    scratch.resize(size);
    const gpr base = static_cast<gpr>(static_cast<std::int64_t>(static_cast<std::int32_t>(address)));
    for (std::uint64_t i = 0; i < size; i++) {
        scratch[i] = static_cast<std::uint8_t>(MEM_BU(static_cast<std::int64_t>(i), base));
    }
    return scratch;
}

void hostui_create_texture_rgba32(std::uint8_t* rdram, recomp_context* ctx) {
    const std::uint32_t width = mod_arg_1(ctx);
    const std::uint32_t height = mod_arg_2(ctx);
    // In 64 bits: a 32-bit product could wrap to a small size and leave the
    // render side reading past the pixels it was given.
    const std::uint64_t size = std::uint64_t{width} * height * 4;
    if (width > INT32_MAX || height > INT32_MAX) {
        mod_fatal("Fatal error in mod - attempted to create a texture of invalid size", "hostui_create_texture_rgba32",
                  images_source, __LINE__);
    }
    const std::vector<std::uint8_t>& pixels = gather_bytes(rdram, mod_arg_0(ctx), size);
    const std::uint32_t id = allocate_texture_id();
    queue_image_from_bytes_rgba32(texture_source_name(id), pixels, static_cast<int>(width), static_cast<int>(height));
    mod_return_u32(ctx, id);
}

void hostui_create_texture_image_bytes(std::uint8_t* rdram, recomp_context* ctx) {
    const std::vector<std::uint8_t>& bytes = gather_bytes(rdram, mod_arg_0(ctx), mod_arg_1(ctx));
    const std::uint32_t id = allocate_texture_id();
    queue_image_from_bytes(texture_source_name(id), bytes);
    mod_return_u32(ctx, id);
}

void hostui_destroy_texture(std::uint8_t*, recomp_context* ctx) {
    release_texture(mod_arg_0(ctx));
}

void hostui_create_imageview(std::uint8_t*, recomp_context* ctx) {
    create_mod_element<Image>(ctx, mod_arg_parent(ctx), texture_source_name(mod_arg_2(ctx)));
}

void hostui_set_imageview_texture(std::uint8_t*, recomp_context* ctx) {
    Style* resource = mod_arg_resource(ctx);
    if (resource == nullptr || !resource->is_element()) {
        mod_fatal("Fatal error in mod - attempted to set texture of non-element", "hostui_set_imageview_texture",
                  images_source, __LINE__);
    }
    static_cast<Element*>(resource)->set_src(texture_source_name(mod_arg_1(ctx)));
}

} // namespace

void register_ui_image_exports() {
    recomp::overlays::register_base_export("hostui_create_texture_rgba32", hostui_create_texture_rgba32);
    recomp::overlays::register_base_export("hostui_create_texture_image_bytes", hostui_create_texture_image_bytes);
    recomp::overlays::register_base_export("hostui_destroy_texture", hostui_destroy_texture);
    recomp::overlays::register_base_export("hostui_create_imageview", hostui_create_imageview);
    recomp::overlays::register_base_export("hostui_set_imageview_texture", hostui_set_imageview_texture);
}

} // namespace hostui
