#pragma once
// The application's two settings records that are not saved: how the
// console is emulated, and the renderer's own improvements. The inspector
// edits them; the frame pipeline and the HLE state read them.
#include <cstdint>

namespace Prism {

struct EmulatorConfiguration {
    bool ditherPostBlendNoise = true;
    bool ditherPostBlendNoiseNegative = false;
    bool framebufferRenderToRAM = true;
    bool framebufferCopyWithGPU = true;
};
static_assert(sizeof(EmulatorConfiguration) == 4);

struct EnhancementConfiguration {
    enum class PresentationMode : int32_t { Console = 0, SkipBuffering = 1, PresentEarly = 2 };

    bool framebufferReinterpretationFixULS = true;
    PresentationMode presentationMode = PresentationMode::SkipBuffering;
    bool presentationRemoveBlackBorders = true;
    bool rectFixLRWithScissor = true;
    bool f3dexForceBranch = false;
    bool s2dexFixBilerpMismatch = true;
    bool s2dexFramebufferFastPath = true;
    bool textureScaleLOD = false;
};

} // namespace Prism
