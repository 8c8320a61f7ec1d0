#pragma once
// Whether a cartridge image can run: the supported release itself, or an image
// that keeps the release's boot area and game code unchanged.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/release.h"

namespace fennik {

// Against the profile in use; refuses everything without one.
// Tests call it; the program checks against the profile it loads (release_source.cpp).
bool rom_acceptance_check(std::span<const uint8_t> image);
// The code is compared word by word with the profile's images, or by the
// code digests while the profile has no images yet.
bool rom_acceptance_check(std::span<const uint8_t> image, const ReleaseProfile& profile);

// The game code the image's chunk table gives with this key, big-endian:
// every chunk inflated in table order, exactly game_code_size bytes in all;
// empty when a chunk start, a chunk's stream or the total is wrong.
std::vector<uint8_t> inflate_game_code(std::span<const uint8_t> image, uint32_t key);
// One raw deflate stream (no zlib header) into `out`: the bytes written, or
// -1 when the stream is bad, does not end or does not fit.
int64_t inflate_chunk(std::span<const uint8_t> in, std::span<uint8_t> out);
// Why the image is too short for what the game reads of it: empty when it
// holds everything its own tables name that can be read without running the
// game (the asset tree's root directory and the nodes it lists, the graphics
// bank its game data's size table lays out); else one sentence for the
// player naming its length, what reaches further and how far.
std::string missing_data_reason(std::span<const uint8_t> image);
// Big-endian word at an offset the caller has checked.
uint32_t image_word(std::span<const uint8_t> image, uint64_t offset);

} // namespace fennik
