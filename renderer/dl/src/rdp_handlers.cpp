// The RDP commands as display lists carry them (opcode = command + 0xC0)
// and as raw RDP command lists carry them (the 6-bit command number), with
// the raw form's triangles in the console's edge/shade/texture/depth format.
#include <cmath>

#include "control_flow.h"
#include "handler_support.h"

namespace Prism {
namespace {

// The four 12-bit corner fields shared by tile, load and rectangle commands.
struct Corners {
    // These names fit the tile and load commands. The rectangle commands carry their lower-right
    // corner in the first word instead, so texRectOperands and fillRect pick their fields by hand.
    uint32_t ulx, uly, lrx, lry;
};
Corners tileCorners(const DisplayList& c) {
    return {bits(c.w0, 12, 12), bits(c.w0, 0, 12), bits(c.w1, 12, 12), bits(c.w1, 0, 12)};
}
uint8_t tileField(const DisplayList& c) { return uint8_t(bits(c.w1, 24, 3)); }

// The reference c goes on naming the first command after cursor has moved, so the corner and tile
// fields read at the end still come from the rectangle itself. If either follower cannot be
// fetched, the list is stopped and nothing is drawn.
void texRectOperands(State& state, const DisplayList*& cursor, bool raw, bool flip) {
    const DisplayList& c = *cursor;
    uint32_t stWord, stepWord;
    if (raw) {
        stWord = cursor[1].w0;
        stepWord = cursor[1].w1;
    } else {
        const DisplayList* second = followingCommand(state, cursor, 1);
        const DisplayList* third = followingCommand(state, cursor, 2);
        if (second == nullptr || third == nullptr) {
            stopList(cursor, ListStop::OutsideMemory);
            return;
        }
        stWord = second->w1;
        stepWord = third->w1;
        cursor = third;
    }
    // Corners are unsigned, while the texture start and steps are signed: a step half of 0xFC00
    // becomes -1024 and walks the texture backwards.
    state.rdp->texRect(int32_t(bits(c.w1, 12, 12)), int32_t(bits(c.w1, 0, 12)), int32_t(bits(c.w0, 12, 12)),
                       int32_t(bits(c.w0, 0, 12)), tileField(c), int16_t(hi16(stWord)), int16_t(lo16(stWord)),
                       int16_t(hi16(stepWord)), int16_t(lo16(stepWord)), flip);
}

template <bool Raw, bool Flip>
void texRectHandler(State& state, const DisplayList*& cursor) {
    texRectOperands(state, cursor, Raw, Flip);
}

void setKeyGB(State& state, const DisplayList*& cursor) {
    const DisplayList& c = *cursor;
    state.rdp->setKeyGB(bits(c.w1, 24, 8), bits(c.w1, 16, 8), bits(c.w0, 12, 12), bits(c.w1, 8, 8), bits(c.w1, 0, 8),
                        bits(c.w0, 0, 12));
}

void setKeyR(State& state, const DisplayList*& cursor) {
    const DisplayList& c = *cursor;
    state.rdp->setKeyR(bits(c.w1, 8, 8), bits(c.w1, 0, 8), bits(c.w1, 16, 12));
}

// The third coefficient straddles the words: its upper four bits end w0 and its lower five begin
// w1, so 10 and 3 give (10 << 5) | 3 = 323. Values go on as raw 0 to 511, with no sign applied
// here.
void setConvert(State& state, const DisplayList*& cursor) {
    const DisplayList& c = *cursor;
    state.rdp->setConvert(int32_t(bits(c.w0, 13, 9)), int32_t(bits(c.w0, 4, 9)),
                          int32_t((bits(c.w0, 0, 4) << 5) | bits(c.w1, 27, 5)), int32_t(bits(c.w1, 18, 9)),
                          int32_t(bits(c.w1, 9, 9)), int32_t(bits(c.w1, 0, 9)));
}

void setScissor(State& state, const DisplayList*& cursor) {
    const Corners r = tileCorners(*cursor);
    state.rdp->setScissor(uint8_t(bits(cursor->w1, 24, 2)), int32_t(r.ulx), int32_t(r.uly), int32_t(r.lrx),
                          int32_t(r.lry));
}

void setPrimDepth(State& state, const DisplayList*& cursor) {
    state.rdp->setPrimDepth(uint16_t(hi16(cursor->w1)), uint16_t(lo16(cursor->w1)));
}

// This goes straight to the RDP and leaves the RSP's other-mode stack as it was, so the next
// RSP::forwardOtherMode replaces what is set here.
void setOtherModeRDP(State& state, const DisplayList*& cursor) {
    state.rdp->setOtherMode(bits(cursor->w0, 0, 24), cursor->w1);
}

// G_LOADTLUT, G_SETTILESIZE, G_LOADBLOCK and G_LOADTILE share their fields.
template <void (RDP::*Operation)(uint8_t, uint16_t, uint16_t, uint16_t, uint16_t)>
void tileRangeHandler(State& state, const DisplayList*& cursor) {
    const Corners r = tileCorners(*cursor);
    ((*state.rdp).*Operation)(tileField(*cursor), uint16_t(r.ulx), uint16_t(r.uly), uint16_t(r.lrx), uint16_t(r.lry));
}

// The second word groups the T fields in bits 10 to 19 and the S fields in bits 0 to 9, but
// setTile takes clamp, mask and shift as T, S pairs. Keep that interleaving when touching the
// arguments.
void setTile(State& state, const DisplayList*& cursor) {
    const DisplayList& c = *cursor;
    state.rdp->setTile(tileField(c), uint8_t(bits(c.w0, 21, 3)), uint8_t(bits(c.w0, 19, 2)), uint16_t(bits(c.w0, 9, 9)),
                       uint16_t(bits(c.w0, 0, 9)), uint8_t(bits(c.w1, 20, 4)), uint8_t(bits(c.w1, 18, 2)),
                       uint8_t(bits(c.w1, 8, 2)), uint8_t(bits(c.w1, 14, 4)), uint8_t(bits(c.w1, 4, 4)),
                       uint8_t(bits(c.w1, 10, 4)), uint8_t(bits(c.w1, 0, 4)));
}

void fillRect(State& state, const DisplayList*& cursor) {
    const DisplayList& c = *cursor;
    state.rdp->fillRect(int32_t(bits(c.w1, 12, 12)), int32_t(bits(c.w1, 0, 12)), int32_t(bits(c.w0, 12, 12)),
                        int32_t(bits(c.w0, 0, 12)));
}

template <void (RDP::*Operation)(uint32_t)>
void colorHandler(State& state, const DisplayList*& cursor) {
    ((*state.rdp).*Operation)(cursor->w1);
}

void setPrimColor(State& state, const DisplayList*& cursor) {
    state.rdp->setPrimColor(uint8_t(bits(cursor->w0, 0, 8)), uint8_t(bits(cursor->w0, 8, 5)), cursor->w1);
}

// w0 goes in whole, so its command byte stays in bits 24 to 31 of the joined value.
void setCombine(State& state, const DisplayList*& cursor) {
    state.rdp->setCombine((uint64_t(cursor->w1) << 32) | cursor->w0);
}

// fmt, siz and width of the image commands.
struct ImageFields {
    uint8_t fmt, siz;
    // The command stores the width less one: 319 means 320, and 4095 gives 4096.
    uint16_t width;
};
ImageFields imageFields(const DisplayList& c) {
    return {uint8_t(bits(c.w0, 21, 3)), uint8_t(bits(c.w0, 19, 2)), uint16_t(bits(c.w0, 0, 12) + 1)};
}

// The address passes through unchanged; segmented ones are resolved by RSP::setTextureImage, which
// calls the same RDP method.
void setTextureImage(State& state, const DisplayList*& cursor) {
    const ImageFields f = imageFields(*cursor);
    state.rdp->setTextureImage(f.fmt, f.siz, f.width, cursor->w1);
}

void setDepthImage(State& state, const DisplayList*& cursor) { state.rdp->setDepthImage(cursor->w1); }

void setColorImage(State& state, const DisplayList*& cursor) {
    const ImageFields f = imageFields(*cursor);
    state.rdp->setColorImage(f.fmt, f.siz, f.width, cursor->w1);
}

// A signed 16.16 attribute assembled from an integer half and a fraction
// half; `high` picks the upper halves.
float fixed1616(uint32_t integerWord, uint32_t fractionWord, bool high) {
    const uint32_t integer = high ? hi16(integerWord) : lo16(integerWord);
    const uint32_t fraction = high ? hi16(fractionWord) : lo16(fractionWord);
    // The halves are joined before the signed conversion: 0xFFFF and 0x8000 form 0xFFFF8000, which
    // is -0.5.
    return float(int32_t((integer << 16) | fraction)) / 65536.0f;
}

// Attribute i (0-3) of a shade or texture block: base, x and edge gradients.
struct Attribute {
    float base, dx, de;
};
// Each word packs two attributes, the even one in its upper half. Attribute 3 thus uses the lower
// halves of w[1] and w[5] for its base, w[3] and w[7] for dx, w[9] and w[13] for de. The y
// gradient in the remaining words is not needed, as de already follows the edge.
Attribute blockAttribute(const uint32_t* w, uint32_t i) {
    const uint32_t k = i / 2;
    const bool high = (i & 1) == 0;
    return {fixed1616(w[k], w[4 + k], high), fixed1616(w[2 + k], w[6 + k], high), fixed1616(w[8 + k], w[12 + k], high)};
}

// The three vertices' positions along the edges, as the raw triangle's
// attributes are sampled there.
struct TriangleSpan {
    float d[3]; // vertical distances of the vertices from the first scanline
    float g;    // the middle vertex's horizontal distance from the major edge
};
// Vertices 0 and 1 lie on the major edge, so the edge gradient is enough for them; vertex 2 also
// needs the step across. Base 10, de 2, dx 3, d {0, 8, 4} and g 5 give 10, 26 and 33.
void sampleAttribute(const Attribute& a, const TriangleSpan& span, float out[3]) {
    out[0] = a.base + span.d[0] * a.de;
    out[1] = a.base + span.d[1] * a.de;
    out[2] = a.base + span.d[2] * a.de + span.g * a.dx;
}

void rawTriangle(State& state, const DisplayList*& cursor) {
    const uint32_t* w = reinterpret_cast<const uint32_t*>(cursor);
    const uint32_t command = bits(w[0], 24, 6);
    const uint8_t tile = uint8_t(bits(w[0], 16, 3));
    const uint8_t levels = uint8_t(bits(w[0], 19, 3));
    const float yl = float(int16_t(lo16(w[0]))) * 0.25f;
    const float ym = float(int16_t(hi16(w[1]))) * 0.25f;
    const float yh = float(int16_t(lo16(w[1]))) * 0.25f;
    const float xl = float(int32_t(w[2])) / 65536.0f;
    const float xh = float(int32_t(w[4])) / 65536.0f;
    const float dxhdy = float(int32_t(w[5])) / 65536.0f;
    // The major edge's x and the attributes are given at the start of the scanline, not at the
    // vertex: yh 10.25 gives y0 10 and d[0] 0.25. Rounding down also holds for negative y, where
    // -0.25 goes to -1.
    const float y0 = std::floor(yh);
    // The order is top, bottom, middle, and positions below must match it. With xh 20, slope 0.5
    // and ym 8 lines down, the edge is at 24, so xl 30 gives g 6.
    const TriangleSpan span{{yh - y0, yl - y0, ym - y0}, xl - (xh + (ym - y0) * dxhdy)};
    float4 positions[3] = {{xh + (yh - y0) * dxhdy, yh, 0, 1}, {xh + (yl - y0) * dxhdy, yl, 0, 1}, {xl, ym, 0, 1}};
    float2 texcoords[3];
    float4 colors[3];
    // The optional blocks follow the eight edge words in a fixed order, and the pointer moves on
    // by 16 words for a shade or texture block that is present. Command 0x0F finds shade at w[8],
    // texture at w[24] and depth at w[40].
    const uint32_t* block = w + 8;
    if (command & 4) {
        for (uint32_t i = 0; i < 4; i++) {
            float v[3];
            sampleAttribute(blockAttribute(block, i), span, v);
            for (int k = 0; k < 3; k++) colors[k][int(i)] = v[k] * (1.0f / 255.0f);
        }
        block += 16;
    }
    if (command & 2) {
        // S and T are S10.5 texels, W a 1.15 fraction of one (0x7FFF): a
        // coordinate is S / 32, or with perspective S / W x 1024. Copy mode
        // steps S per four pixels, as copy-mode rectangles do.
        Attribute sAttribute = blockAttribute(block, 0);
        // Just the step across is divided, since the edge gradient is per scanline. A dx of 128,
        // four texels, becomes 32, one texel a pixel.
        if (state.rdp->otherMode.cycleType() == 2) sAttribute.dx /= 4.0f;
        float s[3], t[3], q[3];
        sampleAttribute(sAttribute, span, s);
        sampleAttribute(blockAttribute(block, 1), span, t);
        sampleAttribute(blockAttribute(block, 2), span, q);
        const bool perspective = (state.rdp->otherMode.high & (1u << 19)) != 0;
        for (int k = 0; k < 3; k++) {
            if (perspective) {
                // The factor is 32768 / 32: s 1600 with q 16384 gives 100, which is 50 texels
                // divided by one half.
                texcoords[k] = {s[k] / q[k] * 1024.0f, t[k] / q[k] * 1024.0f};
                // w follows the inverse of q: 32768 gives 2000 and 16384 gives 4000. Without
                // perspective it stays 1.
                positions[k].w = 65536000.0f / q[k];
            } else {
                texcoords[k] = {s[k] / 32.0f, t[k] / 32.0f};
            }
        }
        block += 16;
    }
    if (command & 1) {
        // Depth values are whole 32-bit words, not split halves; this factor maps 0x40000000 to
        // 0.5.
        constexpr float scale = 1.0f / 2147483648.0f;
        const Attribute z{float(int32_t(block[0])) * scale, float(int32_t(block[1])) * scale,
                          float(int32_t(block[2])) * scale};
        float v[3];
        sampleAttribute(z, span, v);
        for (int k = 0; k < 3; k++) positions[k].z = v[k];
    }
    state.rdp->drawTriangles(1, positions, texcoords, colors, tile, levels);
}

} // namespace

// Makes the unflipped display-list form reachable from outside this anonymous namespace; rdpHalf0
// in the sprite microcodes calls it.
void GBIHandlerTexRect(State& state, const DisplayList*& cursor) { texRectHandler<false, false>(state, cursor); }

void GBIDatabase::setupCommon(GBI& gbi, bool displayListForm) {
    // Command 0x24 lands on entry 0xE4 for display lists and on 0x24 for raw lists.
    const uint32_t base = displayListForm ? 0xC0 : 0x00;
    auto set = [&](uint32_t command, GBIHandler handler) { gbi.map[base + command] = handler; };
    gbi.map[0x00] = nullptr;
    if (displayListForm) {
        set(0x24, texRectHandler<false, false>);
        set(0x25, texRectHandler<false, true>);
    } else {
        set(0x24, texRectHandler<true, false>);
        set(0x25, texRectHandler<true, true>);
        for (uint32_t c = 0x08; c <= 0x0F; c++) set(c, rawTriangle);
    }
    set(0x29, GBIHandlerFullSync);
    set(0x2A, setKeyGB);
    set(0x2B, setKeyR);
    set(0x2C, setConvert);
    set(0x2D, setScissor);
    set(0x2E, setPrimDepth);
    set(0x2F, setOtherModeRDP);
    set(0x30, tileRangeHandler<&RDP::loadTLUT>);
    set(0x32, tileRangeHandler<&RDP::setTileSize>);
    set(0x33, tileRangeHandler<&RDP::loadBlock>);
    set(0x34, tileRangeHandler<&RDP::loadTile>);
    set(0x35, setTile);
    set(0x36, fillRect);
    set(0x37, colorHandler<&RDP::setFillColor>);
    set(0x38, colorHandler<&RDP::setFogColor>);
    set(0x39, colorHandler<&RDP::setBlendColor>);
    set(0x3A, setPrimColor);
    set(0x3B, colorHandler<&RDP::setEnvColor>);
    set(0x3C, setCombine);
    set(0x3D, setTextureImage);
    set(0x3E, setDepthImage);
    set(0x3F, setColorImage);
}

} // namespace Prism
