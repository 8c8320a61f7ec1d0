// The F3DEX2 command set and the families built on it: F3DZEX2 (a W
// branch), L3DEX2 and the game's own microcode with its lit vertices,
// packed triangles, light records and geometry-mode handling.
#include "control_flow.h"
#include "handler_support.h"
#include "rsp_handlers.h"

namespace Prism {
namespace {

// These three bits are kept out of the RSP's geometry mode for the game's microcode:
// gameGeometryMode moves them into fields of their own.
constexpr uint32_t LightingBit = 1u << 17;
constexpr uint32_t TexGenBit = 1u << 18;
constexpr uint32_t TexGenLinearBit = 1u << 19;

} // namespace

// The constants must be the F3DEX2 column: matrix relies on the push flag being 0x1, where F3D has
// 0x4.
void setupF3DEX2Lineage(GBI& gbi) {
    setGBIConstants(gbi, true);
    auto& m = gbi.map;
    m[0xDD] = GBIHandlerLoadUCode;
    m[0xDE] = GBIHandlerDL;
    m[0xDF] = GBIHandlerEndDL;
    m[0xE0] = GBIHandlerExtended;
    m[0xE1] = GBIHandlerRDPHalf1;
    m[0xE2] = GBIHandlerF3DEX2OtherModeL;
    m[0xE3] = GBIHandlerF3DEX2OtherModeH;
    m[0xEF] = GBIHandlerSetOtherMode;
    m[0xF1] = GBIHandlerRDPHalf2;
    m[0xFD] = GBIHandlerSetTextureImage;
    m[0xFE] = GBIHandlerSetDepthImage;
    m[0xFF] = GBIHandlerSetColorImage;
}

namespace {

// G_VTX's count and first slot (end minus count, which may come out negative:
// such a load names no slot and loads nothing).
template <void (RSP::*Load)(uint32_t, uint32_t, uint32_t)>
void vertexHandler(State& state, const DisplayList*& cursor) {
    // Signed arithmetic lets the subtraction go below zero instead of wrapping to a huge slot.
    // With w0 = 0x0100400C the count is 4 and the end 6, so slots 2 to 5 are loaded.
    const int32_t count = int32_t(bits(cursor->w0, 12, 8));
    const int32_t first = int32_t(bits(cursor->w0, 1, 7)) - count;
    if (first < 0) return;
    ((*state.rsp).*Load)(cursor->w1, uint32_t(count), uint32_t(first));
}

void modifyVertex(State& state, const DisplayList*& cursor) {
    state.rsp->modifyVertex(bits(cursor->w0, 1, 15), bits(cursor->w0, 16, 8), cursor->w1);
}

// Indices are stored doubled in the low three bytes, which leaves the top byte free for the
// opcode. So w0 and w1 can be read alike: 0x05000204 gives (0, 1, 2).
void drawWordTriangle(State& state, uint32_t word) {
    state.rsp->drawTriangle(bits(word, 17, 7), bits(word, 9, 7), bits(word, 1, 7));
}

void triangle1(State& state, const DisplayList*& cursor) { drawWordTriangle(state, cursor->w0); }

void triangle2(State& state, const DisplayList*& cursor) {
    drawWordTriangle(state, cursor->w0);
    drawWordTriangle(state, cursor->w1);
}

// The flag is read when the command runs, not when the map is built, because versions of one
// family share a GBI record and detect rewrites its flags. makeVersion sets mvpRecalc for two
// versions only; for the others the command does nothing.
void special1(State& state, const DisplayList*& cursor) {
    const GBI* gbi = state.ext.interpreter != nullptr ? state.ext.interpreter->gbi : nullptr;
    if (gbi != nullptr && gbi->flags.mvpRecalc != 0 && bits(cursor->w0, 0, 8) == 1) state.rsp->computeModelViewProj();
}

void texture(State& state, const DisplayList*& cursor) {
    const DisplayList& c = *cursor;
    state.rsp->setTexture(uint8_t(bits(c.w0, 8, 3)), uint8_t(bits(c.w0, 11, 3)), uint8_t(bits(c.w0, 1, 7)),
                          uint16_t(hi16(c.w1)), uint16_t(lo16(c.w1)));
}

// The operand counts bytes and a matrix takes 64, so 128 pops two and anything below 64 pops none.
void popMatrix(State& state, const DisplayList*& cursor) { state.rsp->popMatrix(cursor->w1 >> 6); }

// The low 24 bits of w0 are the mask of bits to keep and w1 holds the bits to set, so one command
// can both clear and set.
void geometryMode(State& state, const DisplayList*& cursor) {
    state.rsp->modifyGeometryMode(bits(cursor->w0, 0, 24), cursor->w1);
}

void matrix(State& state, const DisplayList*& cursor) {
    const uint32_t push = state.rsp->pushFlag;
    // The command stores the push bit inverted, and the exclusive-or turns it back: a parameter
    // byte of 0 becomes 1 and pushes, while 1 becomes 0 and does not.
    state.rsp->matrix(cursor->w1, uint8_t(bits(cursor->w0, 0, 8) ^ push));
}

} // namespace

// The F3DEX2 move-word table; the game's family reaches it for the indices
// it does not handle itself.
void GBIHandlerF3DEX2MoveWord(State& state, const DisplayList*& cursor) {
    RSP& rsp = *state.rsp;
    const uint32_t offset = bits(cursor->w0, 0, 16);
    const uint32_t value = cursor->w1;
    switch (bits(cursor->w0, 16, 8)) {
    case 0: rsp.insertMatrix(offset, value); break;
    // A light takes 24 bytes in this family, so 48 means two lights; setLightColor's index below
    // is found by the same division.
    case 2: rsp.setLightCount(value / 24); break;
    case 4: rsp.setClipRatioComponent((offset - 4) >> 3, int16_t(value)); break;
    case 6: rsp.setSegment(bits(cursor->w0, 2, 4), value); break;
    case 8: rsp.setFog(int16_t(hi16(value)), int16_t(lo16(value))); break;
    case 10: rsp.setLightColor(offset / 24, value); break;
    // Zero marks the combined matrix as out of date; any other value marks it as current.
    case 12: rsp.setModelViewProjChanged(value == 0); break;
    default: break;
    }
}

namespace {

void moveMem(State& state, const DisplayList*& cursor) {
    RSP& rsp = *state.rsp;
    switch (bits(cursor->w0, 0, 8)) {
    case 8: rsp.setViewport(cursor->w1); break;
    case 10: {
        // The offset is stored in units of 8 bytes and a record takes 24, hence the division by
        // three. The two look-at records come first: a stored 6 is byte 48, which gives n = 2 and
        // so light 0.
        const uint32_t n = bits(cursor->w0, 8, 5) / 3;
        if (n < 2) rsp.setLookAt(n, cursor->w1);
        else rsp.setLight(n - 2, cursor->w1);
        break;
    }
    case 14: rsp.forceMatrix(cursor->w1); break;
    default: break;
    }
}

// The other-mode commands: length L + 1 at shift 31 - L - S (0 when that is
// not positive).
struct OtherModeField {
    uint32_t length, shift;
};
// For L = 2 and S = 26 the field is 3 bits long at shift 31 - 2 - 26 = 3. The sum is done signed
// so that a negative shift can be seen and raised to 0 before the conversion.
OtherModeField otherModeField(uint32_t w0) {
    const int32_t l = int32_t(bits(w0, 0, 8));
    const int32_t s = int32_t(bits(w0, 8, 8));
    const int32_t shift = 31 - l - s;
    return {uint32_t(l + 1), uint32_t(shift > 0 ? shift : 0)};
}

} // namespace

void GBIHandlerF3DEX2OtherModeL(State& state, const DisplayList*& cursor) {
    const OtherModeField f = otherModeField(cursor->w0);
    state.rsp->setOtherModeL(f.length, f.shift, cursor->w1);
}

void GBIHandlerF3DEX2OtherModeH(State& state, const DisplayList*& cursor) {
    const OtherModeField f = otherModeField(cursor->w0);
    state.rsp->setOtherModeH(f.length, f.shift, cursor->w1);
}

void GBIHandlerSetOtherMode(State& state, const DisplayList*& cursor) {
    state.rsp->setOtherMode(bits(cursor->w0, 0, 24), cursor->w1);
}

namespace {

struct RSPImage {
    uint8_t fmt, siz;
    uint16_t width;
};
// The width is stored less one: 0x13F means 320 pixels, and the largest field, 0xFFF, gives 4096,
// which still fits 16 bits.
RSPImage rspImage(uint32_t w0) {
    return {uint8_t(bits(w0, 21, 3)), uint8_t(bits(w0, 19, 2)), uint16_t(bits(w0, 0, 12) + 1)};
}

} // namespace

void GBIHandlerSetTextureImage(State& state, const DisplayList*& cursor) {
    const RSPImage i = rspImage(cursor->w0);
    state.rsp->setTextureImage(i.fmt, i.siz, i.width, cursor->w1);
}

void GBIHandlerSetDepthImage(State& state, const DisplayList*& cursor) { state.rsp->setDepthImage(cursor->w1); }

void GBIHandlerSetColorImage(State& state, const DisplayList*& cursor) {
    const RSPImage i = rspImage(cursor->w0);
    state.rsp->setColorImage(i.fmt, i.siz, i.width, cursor->w1);
}

namespace {

void clipRatioHook(State& state) { state.rsp->setClipRatio(2); }

// The target address is not in this command but in rdpHalf1, so the half-word command that fills
// it has to run first. The cursor is handed on by reference so that a taken branch can move it.
void branchW(State& state, const DisplayList*& cursor) {
    state.rsp->branchW(state.rdpHalf1, bits(cursor->w0, 1, 7), cursor->w1, cursor);
}

// The game's microcode.

// Four triangles of 5-bit indices; triangle 1's first index takes the
// opcode's low nibble, so sixteen opcodes share this handler.
void packedTriangles(State& state, const DisplayList*& cursor) {
    const uint32_t w0 = cursor->w0, w1 = cursor->w1;
    // The third index of the first triangle straddles the words: 5 in bits 15 to 17 of w0 and 2 in
    // the top bits of w1 give 5 * 4 + 2 = 22.
    const uint32_t triangles[4][3] = {
        {bits(w0, 23, 5), bits(w0, 18, 5), (bits(w0, 15, 3) << 2) | bits(w1, 30, 2)},
        {bits(w0, 10, 5), bits(w0, 5, 5), bits(w0, 0, 5)},
        {bits(w1, 25, 5), bits(w1, 20, 5), bits(w1, 15, 5)},
        {bits(w1, 10, 5), bits(w1, 5, 5), bits(w1, 0, 5)},
    };
    for (const auto& t : triangles) {
        // A triangle that repeats an index has no area, so unused places, such as all-zero ones,
        // are dropped here.
        if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) state.rsp->drawTriangle(t[0], t[1], t[2]);
    }
}

void gameGeometryMode(State& state, const DisplayList*& cursor) {
    RSP& rsp = *state.rsp;
    // Lighting is put back before the mask is applied, since the RSP's own mode does not hold it.
    // Without this, a command that keeps the lighting bit would switch lighting off.
    const uint32_t current = rsp.geometryMode() | (rsp.lightingEnabled == 1 ? LightingBit : 0);
    const uint32_t m = (current & bits(cursor->w0, 0, 24)) | cursor->w1;
    rsp.lightingEnabled = (m & LightingBit) != 0 ? 1 : 0;
    rsp.texGenEnabled = (m & TexGenBit) != 0 ? 1 : 0;
    rsp.texGenLinear = (m & TexGenLinearBit) != 0 ? 1 : 0;
    // The keep mask is 0 because m is already the complete new mode; the old bits were merged in
    // above.
    rsp.modifyGeometryMode(0, m & ~(LightingBit | TexGenBit | TexGenLinearBit));
}

void gameMoveWord(State& state, const DisplayList*& cursor) {
    switch (bits(cursor->w0, 16, 8)) {
    // Light records take 48 bytes here instead of 24, so 96 means two. This case is not passed on
    // to the shared table, whose division by 24 would double the count.
    case 2: state.rsp->lightRecordCount = cursor->w1 / 48; break;
    case 0x10: state.rsp->setLightPositionParams(cursor->w0, cursor->w1); break;
    default: GBIHandlerF3DEX2MoveWord(state, cursor); break;
    }
}

void gameMoveMem(State& state, const DisplayList*& cursor) {
    RSP& rsp = *state.rsp;
    switch (bits(cursor->w0, 0, 8)) {
    case 8: rsp.setViewport(cursor->w1); break;
    case 10: {
        // Starting at bit 5 instead of 8 multiplies the stored offset by eight, giving bytes; bits
        // 5 to 7 are zero because the low byte is 10 in this case. A stored 12 becomes 96, so n =
        // 2 and record 0 is set.
        const uint32_t n = bits(cursor->w0, 5, 14) / 48;
        if (n < 2) rsp.setLookAt(n, cursor->w1);
        else rsp.setLightRecord(n - 2, cursor->w1);
        break;
    }
    // The address is resolved now, with the segments as they stand, so a later segment change does
    // not move the table.
    case 14: rsp.normalTableAddress = rsp.segmentedToPhysical(cursor->w1); break;
    default: break;
    }
}

// Stays on until gameTaskStart clears it for the next task; the reload hook, inherited from
// F3DEX2, does not touch it.
void advancedLightingOn(State& state, const DisplayList*&) { state.rsp->advancedLighting = 1; }

void gameTaskStart(State& state) {
    state.rsp->setClipRatio(2);
    state.rsp->advancedLighting = 0;
}

} // namespace

void GBIDatabase::setupF3DEX2(GBI& gbi) {
    setupF3DEX2Lineage(gbi);
    auto& m = gbi.map;
    m[0x00] = nullptr;
    m[0xC0] = nullptr;
    m[0x01] = vertexHandler<&RSP::setVertex>;
    m[0x02] = modifyVertex;
    m[0x03] = GBIHandlerCullDL;
    m[0x04] = GBIHandlerBranchZ;
    m[0x05] = triangle1;
    m[0x06] = triangle2;
    m[0x07] = triangle2;
    m[0x08] = nullptr; // G_LINE3D draws nothing
    m[0xD5] = special1;
    m[0xD6] = nullptr; // G_DMA_IO
    m[0xD7] = texture;
    m[0xD8] = popMatrix;
    m[0xD9] = geometryMode;
    m[0xDA] = matrix;
    m[0xDB] = GBIHandlerF3DEX2MoveWord;
    m[0xDC] = moveMem;
    gbi.taskStartHook = clipRatioHook;
    gbi.reloadHook = clipRatioHook;
}

void GBIDatabase::setupF3DZEX2(GBI& gbi) {
    setupF3DEX2(gbi);
    gbi.map[0x04] = branchW;
}

void GBIDatabase::setupL3DEX2(GBI& gbi) {
    setupF3DEX2(gbi);
    gbi.map[0x08] = nullptr;
}

// Runs on top of setupF3DEX2, so commands not replaced here, such as the single and double
// triangles, keep their F3DEX2 form.
void GBIDatabase::setupF3DEXGame(GBI& gbi) {
    setupF3DEX2(gbi);
    auto& m = gbi.map;
    m[0x01] = vertexHandler<&RSP::setVertexLit>;
    for (uint32_t op = 0x10; op <= 0x1F; op++) m[op] = packedTriangles;
    m[0xD9] = gameGeometryMode;
    m[0xDB] = gameMoveWord;
    m[0xDC] = gameMoveMem;
    m[0xDD] = advancedLightingOn;
    gbi.taskStartHook = gameTaskStart;
}

} // namespace Prism
