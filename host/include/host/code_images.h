#pragma once
// The game's code where the rest of the system needs it as data: written back
// uncompressed into a prepared cartridge image, and copied into console
// memory at its link addresses when the game starts.
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "host/host_state.h"
#include "host/release.h"
#include "recomp.h"

namespace fennik {

// A copy of `stored` with both code images written back at their cartridge
// offsets, then the patch words; grown with zeros where a write lies beyond
// its end. Returns `out`.
std::vector<uint8_t>& rom_image_builder(std::vector<uint8_t>& out, std::span<const uint8_t> stored);
std::vector<uint8_t>& rom_image_builder(std::vector<uint8_t>& out, std::span<const uint8_t> stored,
                                        const ReleaseProfile& profile);

void register_code_sections();
void mark_code_sections_loaded();
// Opens the window span that holds one image and copies its words there;
// false (after a "[segments]" line) when the span cannot be opened.
bool map_code_image(uint8_t* rdram, uint32_t vram, const uint32_t* words, uint64_t size);
// Both images of the profile; an image that cannot be placed ends the start-up.
void load_code_images(uint8_t* rdram, const ReleaseProfile& profile);

// The game's init and thread-init callbacks.
void game_init_hook(uint8_t* rdram, recomp_context* context);
void thread_init_hook(uint8_t* rdram, recomp_context* context);

} // namespace fennik
