#pragma once
// A framebuffer operation run before or after a pair's draws: an upload of
// changed console memory into a render target, a tile copy cut out of a
// target, or the reinterpretation of a tile copy in another pixel format.
// The kind selects which payload is meaningful (the others stay zero); the
// builders fill every field of theirs.
#include <cstdint>

#include "prism/framebuffers/tile_copy_key.h"

namespace Prism {

struct FramebufferOperation {
    enum Type : uint32_t { None = 0, WriteChanges = 1, CreateTileCopy = 2, ReinterpretTile = 3 };

    struct WriteChangesPayload {
        uint32_t address;   // of the framebuffer
        uint64_t textureId; // the pool texture holding the uploaded rows
    };
    struct CreateTileCopyPayload {
        uint32_t address; // the key's
        uint64_t id;
        TileCopyKey key;
    };
    struct ReinterpretTilePayload {
        uint64_t srcId;
        uint8_t srcSiz, srcFmt;
        uint64_t dstId;
        uint8_t dstSiz, dstFmt;
        bool ulScale[2]; // S, T
        int32_t texelShift[2];
        int32_t texelMask[2];
        uint64_t tlutHash; // 0: no palette
        uint32_t tlut;     // other-mode palette bits: 0, 0x8000 RGBA16, 0xC000 IA16
    };

    uint32_t type = None;
    WriteChangesPayload writeChanges{};
    CreateTileCopyPayload createTileCopy{};
    ReinterpretTilePayload reinterpretTile{};

    static FramebufferOperation makeWriteChanges(uint32_t address, uint64_t textureId);
    static FramebufferOperation makeCreateTileCopy(uint64_t id, const TileCopyKey& key);
    static FramebufferOperation makeReinterpretTile(uint64_t srcId, uint8_t srcSiz, uint8_t srcFmt, uint64_t dstId,
                                                    uint8_t dstSiz, uint8_t dstFmt, bool ulScaleS, bool ulScaleT,
                                                    const int32_t texelShift[2], const int32_t texelMask[2],
                                                    uint64_t tlutHash, uint32_t tlut);
};

} // namespace Prism
