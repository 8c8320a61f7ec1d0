// The Fast3D command set, its three studio variants (four-triangle commands,
// colour-table vertices, indices stored times five) and F3DEX.
#include "control_flow.h"
#include "handler_support.h"
#include "rsp_handlers.h"

namespace Prism {
namespace {

// Vertex index `position` (0 the top) of a triangle word, as each family
// stores it: bytes times 10, bytes times 5, or 7-bit fields times 2.
using IndexOf = uint32_t (*)(uint32_t word, unsigned position);
// The word 0x000A141E holds the bytes 10, 20 and 30 at positions 1 to 3, which come out as
// vertices 1, 2 and 3. The division drops any remainder.
uint32_t byteOver10(uint32_t word, unsigned position) { return bits(word, 24 - 8 * position, 8) / 10; }
uint32_t byteOver5(uint32_t word, unsigned position) { return bits(word, 24 - 8 * position, 8) / 5; }
// Each field is a byte without its lowest bit, so 0x00020406 gives vertices 1, 2 and 3 at
// positions 1 to 3.
uint32_t sevenBits(uint32_t word, unsigned position) { return bits(word, 25 - 8 * position, 7); }

// Position 0 is left out because the top byte of w0 is the opcode, and triangle2 passes w0 through
// here as well as w1.
template <IndexOf Index>
void drawWordTriangle(State& state, uint32_t word) {
    state.rsp->drawTriangle(Index(word, 1), Index(word, 2), Index(word, 3));
}

template <IndexOf Index>
void triangle1(State& state, const DisplayList*& cursor) {
    drawWordTriangle<Index>(state, cursor->w1);
}

template <IndexOf Index>
void triangle2(State& state, const DisplayList*& cursor) {
    drawWordTriangle<Index>(state, cursor->w0);
    drawWordTriangle<Index>(state, cursor->w1);
}

// G_LINE3D draws a quadrangle (a, b, c, d) as two triangles.
template <IndexOf Index>
void quadrangle(State& state, const DisplayList*& cursor) {
    const uint32_t w = cursor->w1;
    // Both halves share the edge from a to c and run in the same direction, so culling treats them
    // alike.
    state.rsp->drawTriangle(Index(w, 0), Index(w, 1), Index(w, 2));
    state.rsp->drawTriangle(Index(w, 0), Index(w, 2), Index(w, 3));
}

// Up to four triangles of 4-bit indices: two from each byte of w1 (from the
// bottom), the third from the next nibble of w0; it ends at the first point
// where no non-zero byte of w1 is left.
void fourTriangles(State& state, const DisplayList*& cursor) {
    uint32_t w1 = cursor->w1, w0 = cursor->w0;
    // With w1 = 0x3210 and 0x42 as the low byte of w0, the first pass draws (0, 1, 2) and the
    // second (2, 3, 4); the next shift leaves w1 at zero and the loop ends. A zero byte below a
    // non-zero one does not end it and is passed on as (0, 0, x).
    for (uint32_t n = 0; n < 4 && w1 != 0; n++, w1 >>= 8, w0 >>= 4) {
        state.rsp->drawTriangle(bits(w1, 0, 4), bits(w1, 4, 4), bits(w0, 0, 4));
    }
}

void f3dMatrix(State& state, const DisplayList*& cursor) { state.rsp->matrix(cursor->w1, uint8_t(bits(cursor->w0, 16, 8))); }

void f3dMoveMem(State& state, const DisplayList*& cursor) {
    RSP& rsp = *state.rsp;
    const uint32_t index = bits(cursor->w0, 16, 8);
    switch (index) {
    case 0x80: rsp.setViewport(cursor->w1); break;
    case 0x82: rsp.setLookAt(1, cursor->w1); break;
    case 0x84: rsp.setLookAt(0, cursor->w1); break;
    case 0x9E: {
        // The matrix is taken whole from the address in this first command. The cursor is a
        // reference to the caller's pointer, so moving it is what skips the rest; it is left on
        // the third following command, not past it. If that command cannot be reached, the list is
        // stopped instead.
        rsp.forceMatrix(cursor->w1);
        // The matrix's other three commands follow and are not run.
        const DisplayList* last = followingCommand(state, cursor, 3);
        if (last == nullptr) stopList(cursor, ListStop::OutsideMemory);
        else cursor = last;
        break;
    }
    default:
        // Lights use the even indices 0x86 to 0x94, giving slots 0 to 7; 0x8A, for example, is
        // light 2. Odd or other indices are ignored.
        if (index >= 0x86 && index <= 0x94 && index % 2 == 0) rsp.setLight((index - 0x86) / 2, cursor->w1);
        break;
    }
}

// The count is stored less one, so the 4-bit field covers 1 to 16 vertices, and the first slot is
// 0 to 15.
void vertex(State& state, const DisplayList*& cursor) {
    state.rsp->setVertex(cursor->w1, bits(cursor->w0, 20, 4) + 1, bits(cursor->w0, 16, 4));
}

void colorTableVertex(State& state, const DisplayList*& cursor) {
    state.rsp->setVertexColorTable(cursor->w1, bits(cursor->w0, 20, 4) + 1, bits(cursor->w0, 16, 4));
}

// Here the count is stored as it is, without the one that vertex adds, and the first slot is
// scaled by five just as the triangle indices are.
void index5Vertex(State& state, const DisplayList*& cursor) {
    state.rsp->setVertex(cursor->w1, bits(cursor->w0, 9, 7), bits(cursor->w0, 16, 8) / 5);
}

// The first slot is stored doubled, which is why its field starts at bit 17 and not 16, in step
// with sevenBits.
void f3dexVertex(State& state, const DisplayList*& cursor) {
    state.rsp->setVertex(cursor->w1, bits(cursor->w0, 10, 6), bits(cursor->w0, 17, 7));
}

void colorBase(State& state, const DisplayList*& cursor) { state.rsp->setVertexColorBase(cursor->w1); }

// The vertex index is stored doubled, so bit 0 is passed over; bits 16 to 23 select what is
// changed in the vertex.
void f3dModifyVertex(State& state, const DisplayList*& cursor) {
    state.rsp->modifyVertex(bits(cursor->w0, 1, 15), bits(cursor->w0, 16, 8), cursor->w1);
}

void clearGeometryMode(State& state, const DisplayList*& cursor) { state.rsp->clearGeometryMode(cursor->w1); }
void setGeometryMode(State& state, const DisplayList*& cursor) { state.rsp->setGeometryMode(cursor->w1); }

void f3dTexture(State& state, const DisplayList*& cursor) {
    const DisplayList& c = *cursor;
    state.rsp->setTexture(uint8_t(bits(c.w0, 8, 3)), uint8_t(bits(c.w0, 11, 3)), uint8_t(bits(c.w0, 0, 8)),
                          uint16_t(hi16(c.w1)), uint16_t(lo16(c.w1)));
}

// Only a model-view pop (w1 = 0) pops; the projection has no stack here.
void f3dPopMatrix(State& state, const DisplayList*& cursor) {
    if (cursor->w1 == 0) state.rsp->popMatrix(1);
}

// Gives look-at and fog a starting value, so a list that sets neither does not inherit those of
// the task before it.
void taskStart(State& state) {
    state.rsp->setLookAtVectors({0, 1, 0}, {1, 0, 0});
    state.rsp->setFog(256, 0);
}

} // namespace

// The offset sits in the middle 16 bits and the index in the low byte, while F3DEX2 has the index
// above the offset. The two formats therefore need separate handlers even where the cases agree.
void GBIHandlerF3DMoveWord(State& state, const DisplayList*& cursor) {
    RSP& rsp = *state.rsp;
    const uint32_t offset = bits(cursor->w0, 8, 16);
    const uint32_t value = cursor->w1;
    switch (bits(cursor->w0, 0, 8)) {
    // The value is 32 times the light count plus one, with the top bit set as well. For 0x80000040
    // the shift and subtraction give 0x4000001, and the cast to 8 bits leaves 1.
    case 2: rsp.setLightCount(uint8_t((value >> 5) - 1)); break;
    // Offsets 4, 12, 20 and 28 select components 0 to 3.
    case 4: rsp.setClipRatioComponent((offset - 4) >> 3, int16_t(value)); break;
    // This is the offset divided by four: offset 0x18 names segment 6.
    case 6: rsp.setSegment(bits(cursor->w0, 10, 4), value); break;
    case 8: rsp.setFog(int16_t(hi16(value)), int16_t(lo16(value))); break;
    // A light takes 32 bytes, so offsets 0x20 and 0x24 both reach light 1.
    case 10: rsp.setLightColor(offset >> 5, value); break;
    // A vertex takes 40 bytes here: offset 96 is byte 16 of vertex 2.
    case 12: rsp.modifyVertex(offset / 40, offset % 40, value); break;
    default: break;
    }
}

// Length and shift are stored directly in this family; the F3DEX2 handlers have to work the shift
// out first.
void GBIHandlerF3DOtherModeL(State& state, const DisplayList*& cursor) {
    state.rsp->setOtherModeL(bits(cursor->w0, 0, 8), bits(cursor->w0, 8, 8), cursor->w1);
}

void GBIHandlerF3DOtherModeH(State& state, const DisplayList*& cursor) {
    state.rsp->setOtherModeH(bits(cursor->w0, 0, 8), bits(cursor->w0, 8, 8), cursor->w1);
}

// The families give different numbers to the same flags, so RSP::setGBI looks them up here by id.
// Clearing first leaves no value from an earlier set-up behind.
void setGBIConstants(GBI& gbi, bool f3dex2Values) {
    struct Row {
        GBIConstant id;
        uint32_t f3d, f3dex2;
    };
    static constexpr Row rows[] = {
        {G_MTX_MODELVIEW, 0, 0},         {G_MTX_PROJECTION, 0x1, 0x4},      {G_MTX_MUL, 0, 0},
        {G_MTX_LOAD, 0x2, 0x2},          {G_MTX_NOPUSH, 0, 0},              {G_MTX_PUSH, 0x4, 0x1},
        {G_TEXTURE_ENABLE, 0x2, 0},      {G_SHADING_SMOOTH, 0x200, 0x200000}, {G_CULL_FRONT, 0x1000, 0x200},
        {G_CULL_BACK, 0x2000, 0x400},    {G_CULL_BOTH, 0x3000, 0x600},
    };
    gbi.constants.clear();
    for (const Row& row : rows) gbi.constants[row.id] = f3dex2Values ? row.f3dex2 : row.f3d;
}

// Entries not assigned here keep what GBIDatabase::setupCommon put in the map, because detect runs
// that before the family's set-up.
void setupF3DLineage(GBI& gbi) {
    setGBIConstants(gbi, false);
    auto& m = gbi.map;
    m[0x00] = GBIHandlerExtended;
    m[0x06] = GBIHandlerDL;
    m[0xB3] = GBIHandlerRDPHalf2;
    m[0xB4] = GBIHandlerRDPHalf1;
    m[0xB8] = GBIHandlerEndDL;
    m[0xB9] = GBIHandlerF3DOtherModeL;
    m[0xBA] = GBIHandlerF3DOtherModeH;
    m[0xFD] = GBIHandlerSetTextureImage;
    m[0xFE] = GBIHandlerSetDepthImage;
    m[0xFF] = GBIHandlerSetColorImage;
}

namespace {

// What F3D and F3DEX share besides the lineage's commands.
void setupF3DCommon(GBI& gbi) {
    setupF3DLineage(gbi);
    auto& m = gbi.map;
    m[0x01] = f3dMatrix;
    m[0x03] = f3dMoveMem;
    m[0x09] = nullptr; // G_SPRITE2D_BASE
    m[0xB6] = clearGeometryMode;
    m[0xB7] = setGeometryMode;
    m[0xBB] = f3dTexture;
    m[0xBC] = GBIHandlerF3DMoveWord;
    m[0xBD] = f3dPopMatrix;
    m[0xBE] = GBIHandlerCullDL;
    m[0xC0] = nullptr;
    gbi.taskStartHook = taskStart;
}

} // namespace

void GBIDatabase::setupF3D(GBI& gbi) {
    setupF3DCommon(gbi);
    auto& m = gbi.map;
    m[0x04] = vertex;
    m[0xB5] = quadrangle<byteOver10>;
    m[0xBF] = triangle1<byteOver10>;
    gbi.reloadHook = nullptr;
}

// The variants call setupF3D first and then replace single entries; in the other order its
// assignments would overwrite theirs.
void GBIDatabase::setupF3DTri4(GBI& gbi) {
    setupF3D(gbi);
    gbi.map[0xB1] = fourTriangles;
    gbi.map[0xBD] = GBIHandlerF3DMoveWord;
}

void GBIDatabase::setupF3DColorTable(GBI& gbi) {
    setupF3D(gbi);
    gbi.map[0x04] = colorTableVertex;
    gbi.map[0x07] = colorBase;
    gbi.map[0xB1] = fourTriangles;
}

// The two half-word commands sit one opcode lower than in the lineage, at 0xB2 and 0xB3, so the
// old entry at 0xB4 has to be emptied.
void GBIDatabase::setupF3DIndex5(GBI& gbi) {
    setupF3D(gbi);
    auto& m = gbi.map;
    m[0x04] = index5Vertex;
    m[0xB1] = triangle2<byteOver5>;
    m[0xB2] = GBIHandlerRDPHalf2;
    m[0xB3] = GBIHandlerRDPHalf1;
    m[0xB4] = nullptr;
    m[0xB5] = quadrangle<byteOver5>;
    m[0xBF] = triangle1<byteOver5>;
}

void GBIDatabase::setupF3DEX(GBI& gbi) {
    setupF3DCommon(gbi);
    auto& m = gbi.map;
    m[0x04] = f3dexVertex;
    m[0xAF] = GBIHandlerLoadUCode;
    m[0xB0] = GBIHandlerBranchZ;
    m[0xB1] = triangle2<sevenBits>;
    m[0xB2] = f3dModifyVertex;
    m[0xB5] = quadrangle<sevenBits>;
    m[0xBF] = triangle1<sevenBits>;
    // F3DEX resets look-at and fog on a microcode reload too, where setupF3D leaves that hook
    // empty.
    gbi.reloadHook = taskStart;
}

} // namespace Prism
