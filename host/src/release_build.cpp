// Compiled alone, with the packager's values as its definitions, so that
// changing them rebuilds this file only.
#include "host/release_build.h"

namespace fennik {

const char* const* release_build_values() {
#ifdef FENNIK_RELEASE_DIGEST
    static const char* const values[5] = {FENNIK_RELEASE_BOOT_CRC, FENNIK_RELEASE_CHUNK_KEY, FENNIK_RELEASE_DIGEST,
                                          FENNIK_RELEASE_GAME_CODE_DIGEST, FENNIK_RELEASE_OVERLAY_CODE_DIGEST};
    return values;
#else
    return nullptr;
#endif
}

} // namespace fennik
