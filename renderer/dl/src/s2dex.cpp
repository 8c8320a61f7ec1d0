// The sprite microcodes S2DEX and S2DEX2: object texture loads, the object
// render mode, the texture rectangle behind G_RDPHALF_0, and background
// rectangles cut into strips that fit texture memory (or drawn whole when
// the image is known by its hash or as a framebuffer).
#include <algorithm>
#include <cstring>
#include <string>

#include "console_reads.h"
#include "control_flow.h"
#include "handler_support.h"
#include "rsp_handlers.h"

namespace Prism {
namespace {

// The background record, copy and scaled variants (40 bytes).
struct Background {
    // Image and frame sizes count quarter units, 320 texels being 1280, while imageX, imageY and
    // imageYorig count 1/32 texels. The frame position is signed and can lie off the screen.
    uint16_t imageX, imageW;
    int16_t frameX;
    uint16_t frameW, imageY, imageH;
    int16_t frameY;
    uint16_t frameH;
    uint32_t imagePtr;
    uint16_t imageLoad;
    uint8_t imageFmt, imageSiz;
    uint16_t imagePal, imageFlip;
    uint16_t scaleW, scaleH; // tmemW and tmemH in the copy variant
    int32_t imageYorig;
};
constexpr uint32_t BackgroundSize = 40;

bool readBackground(const State& state, uint32_t physical, Background& bg) {
    if (!state.rdramRangeValid(physical, BackgroundSize)) return false;
    const uint8_t* m = state.rdram;
    const auto half = [&](uint32_t k) { return uint16_t(consoleHalf(m, physical + k)); };
    bg = {half(0),  half(2),  int16_t(half(4)), half(6),  half(8), half(10), int16_t(half(12)),
          half(14), consoleWord(m, physical + 16),  half(20), consoleByte(m, physical + 22),
          consoleByte(m, physical + 23), half(24), half(26), half(28), half(30),
          int32_t(consoleWord(m, physical + 32))};
    return true;
}

void warn(State& state, const std::string& message) {
    if (state.developerMode()) state.addDebuggerWarning(0, message, 0);
}

const EnhancementConfiguration& enhancements(const State& state) {
    static const EnhancementConfiguration defaults;
    return state.ext.enhancementConfig != nullptr ? *state.ext.enhancementConfig : defaults;
}

// The whole image drawn as one rectangle when it is known by its hash or as
// a framebuffer; otherwise the S2D group begins without a hash.
struct WholeImage {
    uint16_t uls, ult, lrs, lrt;
    int32_t ulx, uly, lrx, lry;
    int16_t s, t, dsdx, dtdy;
};
// The texture image and tile 7 must be set beforehand. True means the rectangle is drawn and the
// group flushed. False leaves a group open with hash 0, and the caller must draw its strips and
// flush.
bool drawWholeImage(State& state, const Background& bg, const WholeImage& w) {
    RDP& rdp = *state.rdp;
    uint64_t hash = 0;
    const bool known = rdp.hashTextureImage(7, w.uls, w.ult, w.lrs, w.lrt, bg.imageSiz, bg.imageFmt, bg.imageLoad,
                                            bg.imagePal, hash) ||
                       rdp.loadTileFromFramebuffer(7, w.uls, w.ult, w.lrs, w.lrt);
    if (!known) {
        state.beginS2DCommandGroup(0);
        return false;
    }
    state.beginS2DCommandGroup(hash);
    // The hash is tied to tile 0 for this one rectangle and cleared after it, so later draws
    // through tile 0 do not inherit it.
    rdp.setTileTextureHash(0, hash);
    rdp.setTileSize(0, w.uls, w.ult, w.lrs, w.lrt);
    rdp.loadTile(7, w.uls, w.ult, w.lrs, w.lrt);
    rdp.texRect(w.ulx, w.uly, w.lrx, w.lry, 0, w.s, w.t, w.dsdx, w.dtdy, false);
    rdp.clearTileTextureHash(0);
    state.flushS2DCommandGroup();
    return true;
}

void backgroundCopy(State& state, const DisplayList*& cursor) {
    RSP& rsp = *state.rsp;
    RDP& rdp = *state.rdp;
    Background bg;
    if (!readBackground(state, rsp.segmentedToPhysical(cursor->w1), bg)) return;
    if (bg.imageSiz > 3) {
        warn(state, "BG_COPY: image size " + std::to_string(bg.imageSiz) + " is not a texel size; not drawn");
        return;
    }
    rsp.setTextureImage(bg.imageFmt, bg.imageSiz, uint16_t(bg.imageW >> 2), bg.imagePtr);
    const uint16_t line = uint16_t(bg.imageW >> (bg.imageSiz + 1 + (bg.imageSiz != 3 ? 1 : 0)));
    for (uint8_t tile : {7, 0}) rdp.setTile(tile, bg.imageFmt, bg.imageSiz, line, 0, uint8_t(bg.imagePal), 0, 0, 0, 0, 0, 0);
    // Corners are inclusive, so one texel, 4 quarter units, comes off: 1280 gives 1276.
    const uint16_t W = uint16_t(bg.imageW - 4), H = uint16_t(bg.imageH - 4);
    const int32_t lrx = bg.frameX + bg.frameW - 4;
    if (enhancements(state).s2dexFramebufferFastPath &&
        drawWholeImage(state, bg, {0, 0, W, H, bg.frameX, bg.frameY, lrx, bg.frameY + bg.frameH - 4, 0, 0, 4096, 1024})) {
        return;
    }
    const uint32_t L = bg.imageFmt == 2 ? bg.scaleH / 2u : bg.scaleH; // tmemH
    // Keeps L - 4 from going below zero and the strip count from dividing by zero.
    if (L < 4) {
        warn(state, "BG_COPY: strip height " + std::to_string(L) + " below one line; not drawn");
        state.flushS2DCommandGroup();
        return;
    }
    rdp.setTileSize(0, 0, 0, W, uint16_t(L - 4));
    // Tile 7 takes the loads and tile 0 draws from the same TMEM start. Each strip overwrites the
    // last, so its rectangle must follow its own load, and s and t restart at 0.
    for (uint32_t i = 0; i < bg.imageH / L; i++) {
        const uint32_t y = i * L;
        rdp.loadTile(7, 0, uint16_t(y), W, uint16_t(y + L - 4));
        rdp.texRect(bg.frameX, bg.frameY + int32_t(y), lrx, bg.frameY + int32_t(y + L) - 4, 0, 0, 0, 4096, 1024, false);
    }
    state.flushS2DCommandGroup();
}

// A 32-bit result as the console computes it, wrapped rather than overflowed.
int32_t wrap32(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

// Keeps the high byte of `base` on an address computed from it.
uint32_t keepHighByte(uint32_t address, uint32_t base) { return (address & 0x00FFFFFF) | (base & 0xFF000000); }

// The scaled background's loads into TMEM, strip by strip, wrapping at the
// image's bottom (and its right edge when the visible span crosses it).
struct StripLoader {
    RDP& rdp;
    // B is the resolved image start, P the bytes in an image line and Q the byte offset of the
    // first visible column.
    uint32_t B, P, Q;
    int32_t imageLines;
    int32_t G;
    int32_t bilerp;
    bool wrap;
    uint8_t loadSize;
    bool size32;
    // R is the address of the next line to load and Wl the lines left before the image's bottom.
    // Code that advances one must advance the other, as load and the skip branch in
    // backgroundScaled do.
    uint32_t R = 0;
    int32_t Wl = 0;

    void pointTile7(uint32_t tmem) { rdp.setTile(7, 0, loadSize, uint16_t(G), uint16_t(tmem), 0, 0, 0, 0, 0, 0, 0); }

    // width counts 64-bit words of four 16-bit texels, so (width - 1) << 4 is the last word's
    // first texel in quarter units. n * 4 - 1 falls within line n - 1: six lines give 23.
    void loadLines(int32_t n, uint32_t address, uint32_t tmem, int32_t width, bool setTile = true) {
        if (setTile) pointTile7(tmem);
        rdp.setTextureImage(0, loadSize, uint16_t(P / 2), address);
        rdp.loadTile(7, 0, 0, uint16_t((width - 1) << 4), uint16_t(size32 ? 0 : n * 4 - 1));
    }

    // Loads c lines, plus one when filtering, but advances by c, so the next strip loads the extra
    // line again as its first. On entry tile 7 must point at TMEM 0.
    void load(int32_t c) {
        const int32_t k = c + bilerp;
        // When the span crosses the right edge, a line runs on into the following one in memory.
        // The image's bottom line has no follower there, so it is held back and loaded separately.
        const int32_t d = Wl - (wrap ? 1 : 0);
        const uint32_t t0 = B + Q;
        if (d >= k) {
            loadLines(k, R, 0, G, false);
            R += uint32_t(c) * P;
            Wl -= c;
            return;
        }
        if (k - Wl > 0) {
            const bool odd = (Wl & 1) != 0;
            loadLines(k + (Wl & 1) - Wl, odd ? keepHighByte(t0 - P, B) : t0, uint32_t(G * (Wl & ~1)), G);
        }
        // The bottom line is pieced together: r words from its own end, the other G - r from the
        // start of the image. P 640 and Q 480 give r 20. An odd d again adds a spare line in
        // front, which the load of d lines below replaces.
        if (wrap) {
            const int32_t r = int32_t((P - Q) >> 3);
            const uint32_t A = uint32_t(G * (d & ~1));
            const bool odd = (d & 1) != 0;
            const int32_t lines = (d & 1) + 1;
            loadLines(lines, odd ? keepHighByte(B - P, B) : B, uint32_t(r) + A, G - r);
            loadLines(lines, R + uint32_t(d) * P - (odd ? P : 0), A, r);
        }
        // Either way tile 7 ends up at TMEM 0, which the short path of the next call relies on.
        if (d > 0) loadLines(d, R, 0, G);
        else pointTile7(0);
        const int32_t old = Wl;
        Wl = int16_t(Wl - c);
        // With 240 image lines, Wl 3 and c 5 leave -2, which becomes 238, and R lands two lines
        // below the top.
        if (Wl <= 0) {
            Wl = int16_t(Wl + imageLines);
            R = t0 + uint32_t(c - old) * P;
        } else {
            R += uint32_t(c) * P;
        }
    }
};

void backgroundScaled(State& state, const DisplayList*& cursor) {
    RSP& rsp = *state.rsp;
    RDP& rdp = *state.rdp;
    Background bg;
    if (!readBackground(state, rsp.segmentedToPhysical(cursor->w1), bg)) return;
    const int32_t sw = bg.scaleW != 0 ? bg.scaleW : 1;
    const int32_t sh = bg.scaleH != 0 ? bg.scaleH : 1;
    // A zero width or height could also keep the wrapping loops further down from ending.
    if (bg.imageSiz > 3 || bg.imageW == 0 || bg.imageH == 0) {
        warn(state, "BG_1CYC: image size " + std::to_string(bg.imageSiz) + " or an empty image; not drawn");
        return;
    }
    const uint32_t iw = uint32_t(bg.imageW) * 1024u / uint32_t(sw);
    const uint32_t ih = uint32_t(bg.imageH) * 1024u / uint32_t(sh);
    // ex is the frame's excess over the scaled image: frameW 1280 and iw 1280 give 1280 - 1276 =
    // 4, and fw becomes 1276. A flipped image is moved right by that excess.
    const int32_t ex = int32_t(bg.frameW) - int32_t((iw - 1) & ~3u);
    const int32_t ey = int32_t(bg.frameH) - int32_t((ih - 1) & ~3u);
    const bool flip = (bg.imageFlip & 1) != 0;
    const int32_t x0 = bg.frameX + (flip && ex >= 0 ? ex : 0);
    const int32_t fw = int32_t(bg.frameW) - std::max(ex, 0);
    const int32_t fh = int32_t(bg.frameH) - std::max(ey, 0);

    const FixedRect scissor = rdp.scissorStack.top().rect;
    // In 64 bits: a scissor not yet set is the null rectangle, whose edges
    // lie at the ends of the 32-bit range.
    const int64_t left64 = std::max<int64_t>(int64_t(scissor.ulx) - x0, 0);
    const int64_t right64 = std::max<int64_t>(int64_t(x0) + fw - scissor.lrx, 0);
    const int64_t top64 = std::max<int64_t>(int64_t(scissor.uly) - bg.frameY, 0);
    const int64_t bottom64 = std::max<int64_t>(int64_t(bg.frameY) + fh - scissor.lry, 0);
    if (fw - right64 - left64 < 1 || fh - bottom64 - top64 < 1) return;
    const int32_t left = int32_t(left64), right = int32_t(right64), top = int32_t(top64);
    const int32_t vw = fw - right - left;
    const int32_t vh = fh - int32_t(bottom64) - top;

    int32_t bilerp = int32_t(bits(rsp.objRenderMode, 3, 1));
    if (bilerp != 0 && bits(rdp.otherMode.high, 12, 2) != 2 && enhancements(state).s2dexFixBilerpMismatch) bilerp = 0;

    const int32_t imageW8 = int32_t(bg.imageW) * 8, imageH8 = int32_t(bg.imageH) * 8;
    // The scale has 10 fraction bits and the cut has 2, so shifting by 7 leaves the 5 of sx: scale
    // 1024 and a cut of 40 give 320, ten texels. When flipped, the part cut off on the right is
    // the one skipped.
    int32_t sx = int16_t(bg.imageX + ((int64_t(sw) * (flip ? right : left)) >> 7));
    int32_t sy = int16_t(bg.imageY + ((int64_t(sh) * top) >> 7));
    int32_t oy = bg.imageYorig;
    // Past the right edge, memory continues on the next line, so sy goes down by one line, 32
    // units. oy moves along in both loops, which leaves sy - oy unchanged.
    while (sx >= imageW8) {
        sx = int16_t(sx - imageW8);
        sy = int16_t(sy + 32);
        oy = wrap32(int64_t(oy) + 32);
    }
    while (sy >= imageH8) {
        sy = int16_t(sy - imageH8);
        oy = wrap32(int64_t(oy) - imageH8);
    }
    const int64_t visibleSpan = (int64_t(sw) * vw) >> 7;
    const bool wrap = bilerp * 32 + visibleSpan + sx >= imageW8;

    const int32_t tpw = 512 >> bg.imageSiz;
    int32_t span, budget;
    if (bg.imageSiz == 3) {
        span = 10240;
        budget = 480;
    } else {
        span = int32_t(std::min<int64_t>(imageW8, bilerp * 32 + ((int64_t(sw) * bg.frameW) >> 7)));
        budget = bg.imageFmt == 2 ? 256 : 512;
    }
    // Rounds up and adds a word, because the span may start inside one: span 10240 at 128 a word
    // makes 81. A budget of 512 then gives H 6, or 5 with filtering.
    const int32_t G = int16_t((tpw + span - 1) / tpw + 1);
    const int32_t H = G > 0 ? int16_t(budget / G - bilerp) : 0;
    if (H < 1) {
        warn(state, "BG_1CYC: an image line wider than texture memory; not drawn");
        return;
    }

    // The console's 32-bit arithmetic: odd records wrap rather than overflow.
    const int32_t I = H * 0x100000 / sh;
    int32_t F = wrap32((int64_t(sy) - oy) * 32);
    // Makes the division round down for negative values: -5 over 4 becomes -8 / 4 = -2. K is
    // rounded the same way.
    if (F < 0) F = wrap32(int64_t(F) + 1 - sh);
    F /= sh;
    const int32_t J = wrap32(int64_t(F) * 1024);
    const int32_t K = wrap32(J < 0 ? int64_t(J) - I + 1 : J) / I;
    const int32_t IK = wrap32(int64_t(I) * K);
    const int32_t within = wrap32(int64_t(sh) * (wrap32(int64_t(J) - (IK & ~0x3FF)) >> 10));
    const int32_t lines = within >> 10;
    int32_t M = int16_t((oy >> 5) + int64_t(H) * K + lines);
    if (M < 0) M += bg.imageH / 4;
    if (M >= bg.imageH / 4) M -= bg.imageH / 4;

    const uint32_t P = uint32_t(imageW8 / tpw) << 3;
    const uint32_t Q = uint32_t(sx / tpw) << 3;
    const uint32_t B = rsp.segmentedAddress(bg.imagePtr);
    // S is the texture lines left in the first strip and U the screen lines it covers, with 10
    // fraction bits: here 5 - 2 = 3 and 3072.
    int32_t S = int16_t(H - lines);
    int32_t U = wrap32(int64_t(IK) + I - int64_t(F) * 1024);
    const int16_t V = int16_t(bits(uint32_t(within), 5, 5));
    int16_t s0 = int16_t(sx & (tpw - 1));
    // Tile 0 mirrors, so negative coordinates rising toward -s0 read the span from right to left.
    if (flip) s0 = int16_t(-visibleSpan - s0);
    const uint8_t ls = bg.imageSiz == 3 ? 3 : 2;
    rdp.setTile(7, 0, ls, uint16_t(G), 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, bg.imageFmt, bg.imageSiz, uint16_t(G), 0, uint8_t(bg.imagePal), 1, 1, 15, 15, 0, 0);
    const int32_t ty = bg.frameY + top;
    const int32_t rx = x0 + fw - right;

    StripLoader loader{rdp, B, P, Q, bg.imageH / 4, G, bilerp, wrap, ls, bg.imageSiz == 3};
    loader.R = uint32_t(M) * P + Q + B;
    if (enhancements(state).s2dexFramebufferFastPath) {
        rdp.setTextureImage(0, ls, uint16_t(P / 2), loader.R);
        const uint16_t uls = uint16_t(s0), ult = uint16_t(V);
        const uint16_t lrs = uint16_t(s0 + bg.imageW), lrt = uint16_t(V + bg.imageH);
        rdp.setTileSize(0, uls, ult, lrs, lrt);
        const int32_t uly = ty & ~3;
        if (drawWholeImage(state, bg, {uls, ult, lrs, lrt, left + x0, uly, rx, uly + vh, s0, V, int16_t(sw), int16_t(sh)})) {
            return;
        }
    }

    // Replaces the tile size that the whole-image attempt may have set, since strips are read from
    // the start of TMEM.
    rdp.setTileSize(0, 0, 0, 0, 0);
    loader.Wl = int16_t((imageH8 >> 5) - M);
    int32_t rows = vh >> 2;
    int32_t y = ty >> 2;
    int16_t t = V;
    // The walk ends: U starts above -I and gains I (at least 16) a step, so
    // a strip comes at least every 65 steps.
    while (rows > 0) {
        const int32_t n = U >> 10;
        if (n > 0) {
            // The last strip may need fewer lines: S 5, n 5, 3 rows left and sh 1024 give 5 - 2 +
            // 1 = 4.
            const int32_t load =
                rows - n >= 0 ? S : int32_t(std::min<int64_t>(H, S + ((int64_t(sh) * (rows - n)) >> 10) + 1));
            loader.load(load);
            const int32_t newY = y + (rows - n < 0 ? rows : n);
            rdp.texRect(left + x0, y * 4, rx, newY * 4, 0, s0, t, int16_t(sw), int16_t(sh), false);
            // The fraction carries into the next strip, so rounding does not build up down the
            // screen.
            U &= 0x3FF;
            rows -= n;
            y = newY;
        } else {
            // A strip that covers no whole screen line is skipped: Wl and R move past its texture
            // lines without a load.
            const int32_t old = loader.Wl;
            loader.Wl = int16_t(loader.Wl - S);
            if (loader.Wl < 1) {
                loader.Wl = int16_t(loader.Wl + (imageH8 >> 5));
                loader.R = Q + B - uint32_t(old - S) * P;
            } else {
                loader.R += uint32_t(S) * P;
            }
        }
        t = 0;
        S = H;
        U = wrap32(int64_t(U) + I);
    }
    state.flushS2DCommandGroup();
}

// The texture-load half of the object commands: the record's texture is
// loaded unless its status word says it is in TMEM already.
void objectLoad(State& state, const DisplayList*& cursor) {
    RSP& rsp = *state.rsp;
    // The count is stored less one: 0x17 means 24 bytes. 0xFF wraps to 0, which copies nothing and
    // works on the record already in the buffer.
    const uint32_t n = (bits(cursor->w0, 0, 8) + 1) % 256;
    // The 8-byte alignment keeps the copied 32-bit words whole, so the console reads below work on
    // the copy as they would on RDRAM.
    const uint32_t source = rsp.segmentedToPhysical(cursor->w1) & 0xFFFFF8;
    if (!state.rdramRangeValid(source, n)) return;
    std::memcpy(rsp.objectBuffer.data(), state.rdram + source, n);
    const uint8_t* o = rsp.objectBuffer.data();
    const uint32_t type = consoleWord(o, 0), image = consoleWord(o, 4);
    const uint16_t tmem = uint16_t(consoleHalf(o, 8)), tsize = uint16_t(consoleHalf(o, 10));
    const uint16_t tline = uint16_t(consoleHalf(o, 12)), sid = uint16_t(consoleHalf(o, 14));
    const uint32_t flag = consoleWord(o, 16), mask = consoleWord(o, 20);
    const uint32_t index = (sid & 0xFF) / 4;
    if (index >= rsp.objectStatus.size()) return; // no such status word
    uint32_t& status = rsp.objectStatus[index];
    if ((status & mask) == flag) return;
    status = (status & ~mask) | (flag & mask);
    rsp.objectLoadMarker = 0x81;

    RDP& rdp = *state.rdp;
    rdp.setTextureImage(0, 2, uint16_t(tsize + 1), rsp.segmentedAddress(image));
    // T is laid out like the first word of a set-tile command, so the bit positions used in the
    // setTile handler split it again.
    const uint32_t T = ((uint32_t(int32_t(int8_t(bits(type, 16, 8)))) << 7) & (uint32_t(tsize + 1) << 7)) |
                       (bits(type, 8, 8) << 16) | tmem;
    rdp.setTile(7, uint8_t(bits(T, 21, 3)), uint8_t(bits(T, 19, 2)), uint16_t(bits(T, 9, 9)), uint16_t(bits(T, 0, 9)),
                0, 0, 0, 0, 0, 0, 0);
    const uint32_t v = ((uint32_t(tsize) << 14) | tline) & 0xFFFFFF;
    const uint16_t hiV = uint16_t(bits(v, 12, 12)), loV = uint16_t(bits(v, 0, 12));
    // The low six bits of type are an RDP command number, as in setupCommon. Other values load
    // nothing.
    switch (bits(type, 0, 6)) {
    case 0x33: rdp.loadBlock(7, 0, 0, hiV, loV); break;
    case 0x34: rdp.loadTile(7, 0, 0, hiV, loV); break;
    case 0x30: rdp.loadTLUT(7, 0, 0, hiV, 0); break;
    default: break;
    }
}

void objectRenderMode(State& state, const DisplayList*& cursor) { state.rsp->setObjRenderMode(cursor->w1); }

// G_RDPHALF_0 opens a texture rectangle only when the family's RDPHALF_1
// follows; otherwise it does nothing and consumes nothing.
template <uint8_t Follower>
void rdpHalf0(State& state, const DisplayList*& cursor) {
    // The cursor must still be on the rectangle here, because GBIHandlerTexRect fetches both
    // followers and advances it.
    const DisplayList* next = followingCommand(state, cursor, 1);
    if (next != nullptr && next->opcode() == Follower) GBIHandlerTexRect(state, cursor);
}

template <GBIHandler MoveWord, uint32_t IndexShift>
void moveWordWithoutFog(State& state, const DisplayList*& cursor) {
    // Index 8 is the fog entry. The index lies in the low byte of the F3D command and in bits 16
    // to 23 of the F3DEX2 one.
    if (bits(cursor->w0, IndexShift, 8) != 8) MoveWord(state, cursor);
}

void s2dexTaskStart(State& state) { state.rsp->objRenderMode = 0; }

// Also serves as the reload hook, so reloading the microcode forgets the status words and objects
// are loaded again.
void s2dex2TaskStart(State& state) {
    RSP& rsp = *state.rsp;
    rsp.objRenderMode = 0;
    rsp.objectBuffer = {};
    rsp.objectStatus = {};
    rsp.objectLoadMarker = 128;
}

} // namespace

void GBIDatabase::setupS2DEX(GBI& gbi) {
    setupF3DLineage(gbi);
    auto& m = gbi.map;
    m[0x01] = backgroundScaled;
    m[0x02] = backgroundCopy;
    m[0xAF] = GBIHandlerLoadUCode;
    m[0xB1] = objectRenderMode;
    m[0xBC] = moveWordWithoutFog<GBIHandlerF3DMoveWord, 0>;
    for (uint32_t op = 0xC1; op <= 0xC4; op++) m[op] = objectLoad;
    m[0xE4] = rdpHalf0<0xB4>;
    gbi.taskStartHook = s2dexTaskStart;
    gbi.reloadHook = nullptr;
}

void GBIDatabase::setupS2DEX2(GBI& gbi) {
    setupF3DEX2Lineage(gbi);
    auto& m = gbi.map;
    // One handler serves all four opcodes, because the record's type word selects the kind of
    // load.
    for (uint32_t op = 0x05; op <= 0x08; op++) m[op] = objectLoad;
    m[0x09] = backgroundScaled;
    m[0x0A] = backgroundCopy;
    m[0x0B] = objectRenderMode;
    m[0xDB] = moveWordWithoutFog<GBIHandlerF3DEX2MoveWord, 16>;
    m[0xE4] = rdpHalf0<0xE1>;
    gbi.taskStartHook = s2dex2TaskStart;
    gbi.reloadHook = s2dex2TaskStart;
}

} // namespace Prism
