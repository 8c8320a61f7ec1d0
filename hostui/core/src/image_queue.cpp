// Images handed to the UI by name from any thread: queued without a lock,
// moved into the name map by the render thread, decoded and uploaded each
// time the document layer loads the name.
#include <cstdio>
#include <mutex>

#include "hostui/render_interface.h"
#include "prism/texture_cache.h"

namespace hostui {
namespace {

void log_refused(const std::string& name, const char* why) {
    std::fprintf(stderr, "[hostui] Image \"%s\" not loaded: %s\n", name.c_str(), why);
}

} // namespace

void RmlRenderInterface_Prism_impl::queue_image_from_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Nothing is decoded here, so bad bytes show up first at load time. The size is left at 0 by
    // 0, since upload_image takes it from the decoded texture.
    image_queue_.enqueue(ImageFromBytes{ImageFromBytesKind::Encoded, 0, 0, name, bytes});
}

void RmlRenderInterface_Prism_impl::queue_image_from_bytes_rgba32(const std::string& name,
                                                                  const std::vector<uint8_t>& bytes, int width,
                                                                  int height) {
    image_queue_.enqueue(ImageFromBytes{ImageFromBytesKind::Rgba32, width, height, name, bytes});
}

void RmlRenderInterface_Prism_impl::drain_image_queue() {
    ImageFromBytes image;
    while (image_queue_.try_dequeue(image)) {
        // The first image queued under a name is the one that stays.
        std::string name = image.name;
        // For a name already in the map try_emplace moves nothing, and the image is dropped. The
        // name is a copy because the image that holds it is moved in the same call.
        image_map_.try_emplace(std::move(name), std::move(image));
    }
}

void RmlRenderInterface_Prism_impl::forget_image(const std::string& name) {
    // Images queued before the release would have been dropped at the next
    // load: they go now, so that only what is queued afterwards loads anew.
    drain_image_queue();
    image_map_.erase(name);
}

bool RmlRenderInterface_Prism_impl::load_texture(uidoc::TextureHandle& handle, int& width, int& height,
                                                 const std::string& source) {
    drain_image_queue();
    auto found = image_map_.find(source);
    // A name that nothing was queued for is no error: it gets the shared transparent texture, 1 by
    // 1. The real image appears only if the name is loaded again after it was queued.
    if (found == image_map_.end()) {
        handle = transparentHandle;
        width = height = 1;
        return true;
    }
    return upload_image(found->second, handle, width, height);
}

bool RmlRenderInterface_Prism_impl::upload_image(const ImageFromBytes& image, uidoc::TextureHandle& handle, int& width,
                                                 int& height) {
    // Signs are tested first, so the casts can't turn a negative size into a huge one. In 64 bits
    // even the two largest int values times 4 don't overflow. A 2 by 3 image must bring exactly 24
    // bytes; a short buffer would be read past its end.
    if (image.kind == ImageFromBytesKind::Rgba32 &&
        (image.width <= 0 || image.height <= 0 ||
         image.bytes.size() != uint64_t(image.width) * uint64_t(image.height) * 4)) {
        log_refused(image.name, "its pixel bytes do not match its width and height");
        return false;
    }

    // Holds the pixels the copy commands read, so it has to live until the fence below has been
    // waited for.
    std::unique_ptr<rhi::RenderBuffer> staging;
    std::unique_ptr<Prism::Texture> record;
    copy_list_->begin();
    if (image.kind == ImageFromBytesKind::Encoded) {
        record = Prism::TextureCache::loadTextureFromBytes(device_, copy_list_.get(), image.bytes, staging);
    } else {
        record = std::make_unique<Prism::Texture>();
        const uint32_t pitch = uint32_t(image.width) * 4;
        if (!record->setRGBA32(device_, copy_list_.get(), image.bytes.data(), image.bytes.size(),
                               uint32_t(image.width), uint32_t(image.height), pitch, staging)) {
            record.reset();
        }
    }
    // Closed and submitted even when no record was made, so the next upload can begin the same
    // list again.
    copy_list_->end();
    copy_queue_->executeCommandLists(copy_list_.get(), fence_.get());
    copy_queue_->waitForCommandFence(fence_.get());
    staging.reset();

    if (!record || !record->texture) {
        log_refused(image.name, image.kind == ImageFromBytesKind::Encoded
                                    ? "the bytes are no PNG or DDS file, or the file is damaged"
                                    : "the texture could not be created");
        return false;
    }
    // A failed load uses up no handle. The size comes from the record because an encoded image was
    // queued as 0 by 0.
    handle = next_handle_++;
    width = int(record->width);
    height = int(record->height);
    auto set = device_->createDescriptorSet(texture_set_desc_);
    set->setTexture(texture_slot_, record->texture.get(), rhi::RenderTextureLayout::SHADER_READ);
    // The set was given the raw texture pointer, and moving the owner into the map leaves that
    // address unchanged. The false makes the first draw move the texture to the shader-read
    // layout.
    textures_.insert_or_assign(handle, TextureRecord{std::move(record->texture), std::move(set), false});
    return true;
}

void RmlRenderInterface_Prism::queue_image_from_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Shared, so several threads can queue at once; init and reset take the mutex exclusively to
    // replace impl_, which thus can't go away during the call.
    std::shared_lock lock(mutex_);
    if (!impl_) {
        std::fprintf(stderr, "[hostui] Image \"%s\" dropped: the UI is not set up\n", name.c_str());
        return;
    }
    impl_->queue_image_from_bytes(name, bytes);
}

void RmlRenderInterface_Prism::queue_image_from_bytes_rgba32(const std::string& name,
                                                             const std::vector<uint8_t>& bytes, int width,
                                                             int height) {
    std::shared_lock lock(mutex_);
    if (!impl_) {
        std::fprintf(stderr, "[hostui] Image \"%s\" dropped: the UI is not set up\n", name.c_str());
        return;
    }
    impl_->queue_image_from_bytes_rgba32(name, bytes, width, height);
}

void RmlRenderInterface_Prism::forget_image(const std::string& name) {
    std::shared_lock lock(mutex_);
    if (impl_) {
        impl_->forget_image(name);
    }
}

} // namespace hostui
