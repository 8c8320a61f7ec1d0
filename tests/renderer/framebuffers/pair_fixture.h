#pragma once
// A workload with one framebuffer pair, built projection by projection, for
// the framebuffer renderer's layout and recording tests.
#include "prism/frame/workload.h"

namespace prismtest {

// A rectangle in whole pixels, as 10.2 units.
inline Prism::FixedRect pixels(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return Prism::FixedRect(left * 4, top * 4, right * 4, bottom * 4);
}

// Other-mode high word of a cycle type (0 one-cycle, 2 copy, 3 fill).
constexpr uint32_t cycle(uint32_t type) { return type << 20; }

struct PairBuilder {
    Prism::Workload workload;

    // A `width`-pixel colour image of pixel size `siz` whose scissor is `scissor`.
    explicit PairBuilder(uint16_t width = 320, Prism::FixedRect scissor = pixels(0, 0, 320, 240), uint8_t siz = 2) {
        workload.begin(1);
        workload.addFramebufferPair(0x100000, 0, siz, width, 0x200000);
        pair().scissorRect = scissor;
    }
    Prism::FramebufferPair& pair() { return workload.fbPairs[workload.fbPairCount - 1]; }

    // A transform group whose viewport spans translate ± scale (in pixels)
    // through its clip ratios (-1, -1, 1, 1), with a horizontal origin.
    uint32_t transform(Prism::float2 translate, Prism::float2 scale, uint16_t origin = 2048) {
        Prism::DrawData& d = workload.drawData;
        d.rspViewports.push_back({{scale.x, scale.y, 1.0f}, {translate.x, translate.y, 0.0f}});
        d.clipRatios.push_back({-1, -1, 1, 1});
        d.viewportOrigins.push_back(origin);
        return uint32_t(d.rspViewports.size() - 1);
    }
    void projection(uint32_t type, uint32_t transformIndex = 0) { pair().addProjection(transformIndex, type); }
    void draw(Prism::DrawCall call) {
        call.workloadIndex = workload.drawCallCounter++;
        pair().addDrawCall(call);
    }
};

inline Prism::DrawCall triangles(uint32_t count, uint32_t faceStart, Prism::FixedRect scissor = pixels(0, 0, 320, 240)) {
    Prism::DrawCall call;
    call.triangleCount = count;
    call.faceIndicesStart = faceStart;
    call.scissor = scissor;
    return call;
}

inline Prism::DrawCall rectangle(Prism::FixedRect rect, uint32_t otherModeH = cycle(0), uint32_t otherModeL = 0) {
    Prism::DrawCall call;
    call.triangleCount = 2;
    call.rect = rect;
    call.scissor = rect;
    call.otherModeH = otherModeH;
    call.otherModeL = otherModeL;
    return call;
}

inline Prism::DrawCall fill(Prism::FixedRect rect, uint32_t fillColor) {
    Prism::DrawCall call = rectangle(rect, cycle(3));
    call.fillColor = fillColor;
    return call;
}

} // namespace prismtest
