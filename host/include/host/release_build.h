#pragma once
// The release constants a packager builds in (CMake options
// FENNIK_RELEASE_DIGEST, FENNIK_RELEASE_BOOT_CRC, FENNIK_RELEASE_CHUNK_KEY,
// FENNIK_RELEASE_GAME_CODE_DIGEST, FENNIK_RELEASE_OVERLAY_CODE_DIGEST).

namespace fennik {

// The five texts in the order boot CRC, chunk key, digest, game-code digest,
// overlay-code digest; null when the build has none.
const char* const* release_build_values();

} // namespace fennik
