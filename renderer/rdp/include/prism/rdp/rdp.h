#pragma once
// The emulated rasteriser's command state between draw calls: texture
// memory, the images, the eight tile descriptors, other modes, combiner and
// constant colours, the scissor, and the renderer's extensions (alignment
// records for wide-screen placement and a 16-deep stack per value). It draws
// nothing itself: changes report draw attributes to the State, which copies
// them into the draw call it builds. Loads and rectangles add to the State's
// workload.
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "prism/fixed_rect.h"
#include "prism/frame/tile_records.h"
#include "prism/vectors.h"

namespace Prism {

struct State;

// Horizontal placement of a rectangle or scissor: origins are anchors in
// 1/1024ths of the colour image's width (0x800 and above: none), offsets are
// 10.2 units added to the edges, and the min/max clamps apply to scissors.
struct ExtendedAlignment {
    static constexpr uint16_t NoOrigin = 0x800;

    uint16_t ulxOrigin = NoOrigin;
    uint16_t lrxOrigin = NoOrigin;
    int32_t ulxOffset = 0;
    int32_t ulyOffset = 0;
    int32_t lrxOffset = 0;
    int32_t lryOffset = 0;
    int32_t minX = INT32_MIN;
    int32_t minY = INT32_MIN;
    int32_t maxX = INT32_MAX;
    int32_t maxY = INT32_MAX;
};

// A value with the extended command set's push and pop: the plain commands
// write the top; push copies the top one level up (ignored at 16), pop drops
// it (ignored at 1).
template <typename T>
struct RDPStack {
    static constexpr int32_t Capacity = 16;
    std::array<T, Capacity> entries{};
    int32_t depth = 1;

    T& top() { return entries[size_t(depth - 1)]; }
    const T& top() const { return entries[size_t(depth - 1)]; }
    bool push() {
        if (depth >= Capacity) return false;
        entries[size_t(depth)] = entries[size_t(depth - 1)];
        depth++;
        return true;
    }
    bool pop() {
        if (depth < 2) return false;
        depth--;
        return true;
    }
};

struct PrimColorLevel {
    float4 color; // RGBA, 0..1
    float4 lod;   // LOD fraction / 256, minimum level / 32
};

struct ScissorLevel {
    FixedRect rect;
    uint8_t mode = 0;
    uint16_t ulxOrigin = ExtendedAlignment::NoOrigin;
    uint16_t lrxOrigin = ExtendedAlignment::NoOrigin;
};

struct OtherMode {
    uint32_t low = 0;
    uint32_t high = 0;

    uint32_t cycleType() const { return (high >> 20) & 3; } // 0 one, 1 two, 2 copy, 3 fill
    bool copyOrFill() const { return cycleType() >= 2; }
    bool zUpdate() const { return (low & 0x20) != 0; }
    friend bool operator==(const OtherMode&, const OtherMode&) = default;
};

struct RDP {
    static constexpr uint32_t TMEMBytes = 4096;
    static constexpr uint32_t MaxCommandWords = 22;

    std::array<uint8_t, TMEMBytes> tmem{}; // byte k is TMEM byte k; RGBA32 splits over the halves
    ImageDescriptor textureImage;
    std::array<TileDescriptor, 8> tiles{};
    std::array<uint64_t, 8> tileTextureHashes{}; // 0: none
    ImageDescriptor colorImage;
    bool colorImageChanged = false;
    uint32_t depthAddress = 0;
    bool depthImageChanged = false;
    ExtendedAlignment rectAlign;
    ExtendedAlignment scissorAlign;
    uint8_t scissorAlignMode = 0;
    uint32_t extendedFlags = 0;
    std::array<LoadOperation, 512> tmemLoadOperations{};
    const void* commandTable = nullptr; // the raw command handler table
    std::array<uint8_t, 256> commandLengths{};
    State* state;
    OtherMode otherMode;
    RDPStack<uint64_t> combineStack;
    RDPStack<float4> envColorStack;
    RDPStack<PrimColorLevel> primColorStack;
    RDPStack<float4> primDepthStack; // z, delta z; never pushed
    RDPStack<float4> blendColorStack;
    RDPStack<float4> fogColorStack;
    RDPStack<uint32_t> fillColorStack;
    RDPStack<ScissorLevel> scissorStack;
    std::array<int32_t, 6> convertK{};
    float4 keyCenter;
    float4 keyScale;
    // A raw command cut at the end of a command buffer.
    uint32_t pendingCommandBytes = 0;
    uint32_t pendingCommandMissing = 0;
    alignas(8) std::array<uint8_t, MaxCommandWords * 8> pendingCommand{};
    // Scratch of the raw-triangle handler and of framebuffer loads.
    std::vector<uint64_t> triangleCommands;
    std::vector<float4> trianglePositions;
    std::vector<float2> triangleTexcoords;
    std::vector<float4> triangleColors;
    std::vector<uint32_t> tileCopyReferences; // indices into the framebuffer manager's TMEM ranges

    explicit RDP(State* state);
    void reset();
    void resetExtended();
    void setCommandTable(const void* table) { commandTable = table; }

    // Images and tiles.
    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setDepthImage(uint32_t address);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette, uint8_t cmt,
                 uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts);
    void setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void setTileTextureHash(uint8_t tile, uint64_t hash);
    void clearTileTextureHash(uint8_t tile);

    // Modes and constants.
    void setOtherMode(uint32_t high, uint32_t low);
    void setCombine(uint64_t combine);
    void setEnvColor(uint32_t rgba);
    void setPrimColor(uint8_t lodFraction, uint8_t minLevel, uint32_t rgba);
    void setFogColor(uint32_t rgba);
    void setBlendColor(uint32_t rgba);
    void setFillColor(uint32_t word);
    void setPrimDepth(uint16_t z, uint16_t deltaZ);
    void setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5);
    void setKeyR(uint32_t centre, uint32_t scale, uint32_t width);
    void setKeyGB(uint32_t centreG, uint32_t scaleG, uint32_t widthG, uint32_t centreB, uint32_t scaleB, uint32_t widthB);
    void setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void setScissorWithAlign(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                             const ExtendedAlignment& alignment);

    // Extended commands.
    void setRectAlign(const ExtendedAlignment& alignment) { rectAlign = alignment; }
    void setScissorAlign(const ExtendedAlignment& alignment) { scissorAlign = alignment; }
    void setScissorAlignMode(uint8_t mode) { scissorAlignMode = mode & 3; }
    void setExtendedFlagBit0(bool on);
    void setExtendedFlagBits1to2(uint32_t value);
    void setExtendedFlagBit3(bool on);
    void pushCombine() { combineStack.push(); }
    void pushEnvColor() { envColorStack.push(); }
    void pushPrimColor() { primColorStack.push(); }
    void pushBlendColor() { blendColorStack.push(); }
    void pushFogColor() { fogColorStack.push(); }
    void pushFillColor() { fillColorStack.push(); }
    void pushScissor() { scissorStack.push(); }
    void popCombine();
    void popEnvColor();
    void popPrimColor();
    void popBlendColor();
    void popFogColor();
    void popFillColor();
    void popScissor();

    // Image bookkeeping and addresses.
    void checkImageChanges();
    void checkFramebufferOverlap(uint32_t start, uint32_t end);
    uint32_t physicalAddress(uint32_t address) const;
    int32_t applyOrigin(int32_t x, uint16_t origin) const;

    // Texture-memory loads: recorded while display lists run, executed into
    // `tmem` when replayed.
    void loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt);
    void loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void applyLoadTile(const TileDescriptor& tile, const ImageDescriptor& image, bool recordOnly);
    void applyLoadBlock(const TileDescriptor& tile, const ImageDescriptor& image, bool recordOnly);
    void applyLoadTLUT(const TileDescriptor& tile, const ImageDescriptor& image, bool recordOnly);
    // Replays a recorded load into `tmem`.
    void executeLoadOperation(const LoadOperation& operation);
    void trackFramebufferLoad(uint32_t tmemStart, uint32_t tmemWords, uint32_t mask, uint32_t start, uint32_t end,
                              uint32_t lineTexels, uint32_t rows, bool rgba32, bool tileOrBlock);
    bool loadTileFromFramebuffer(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    bool hashTextureImage(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t extra0,
                          uint8_t extra1, uint16_t extra2, uint16_t extra3, uint64_t& hash);

    // Rectangles and raw triangles.
    void fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void fillRectWithAlign(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment& alignment);
    void texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t, int16_t dsdx,
                 int16_t dtdy, bool flip);
    void texRectWithAlign(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                          int16_t dsdx, int16_t dtdy, bool flip, const ExtendedAlignment& alignment);
    void drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx, int16_t dtdy,
                  bool flip, const ExtendedAlignment& alignment);
    // `count` triangles of three vertices: positions (x, y, z, w) in pixels,
    // texture coordinates (s, t), RGBA colours; levels is the tile count - 1.
    void drawTriangles(uint32_t count, const float4* positions, const float2* texcoords, const float4* colors,
                       uint8_t tile, uint8_t levels);
    void updateTileSampleBounds(float s, float t);

private:
    void markChanged(uint32_t attribute);
    // Adds a load warning, the formatted `detail` numbered with the next load.
    void addLoadWarning(const std::string& detail);
    // Whether a load's source lies in console memory; one that does not
    // records nothing and is reported in developer mode.
    bool loadSourceInside(int64_t start, int64_t end, const char* command);
    // Developer mode: a warning when the image and the tile differ in pixel size.
    void warnPixelSizeMismatch(uint8_t tile, const char* command);
    void appendLoadOperation(uint32_t type, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
};

// The command lengths in 64-bit words, by command byte.
std::array<uint8_t, 256> rdpCommandLengths();

} // namespace Prism
