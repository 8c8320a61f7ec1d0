// Records the renderer's GPU programs read from the draw buffers and push
// constants. Declare the buffers and push-constant blocks that hold them
// with layout(scalar): the host records are packed to these exact offsets
// (renderer/frame/include/prism/frame/draw_records.h).
#ifndef PRISM_DRAW_RECORDS_GLSL
#define PRISM_DRAW_RECORDS_GLSL
#extension GL_EXT_scalar_block_layout : require

struct RDPParams {
    vec4 primColor;
    vec2 primLOD;
    vec2 primDepth;
    vec4 envColor;
    vec4 fogColor;
    vec4 blendColor;
    vec3 keyCenter;
    vec3 keyScale;
    int convertK[6];
};

struct RenderParams {
    uint ccL;
    uint ccH;
    uint omL;
    uint omH;
    uint flags;
};

struct RDPTile {
    int fmt;
    int siz;
    int stride;
    int address;
    int palette;
    int masks;
    int maskt;
    float shifts;
    float shiftt;
    float uls;
    float ult;
    float lrs;
    float lrt;
    int cms;
    int cmt;
    uint nativeSampler;
};

// GPUTile.flags bit 3: the tile reaches past texture memory, and its
// texture slot holds the memory's image.
const uint GPUTileFlagWholeImage = 8u;

struct GPUTile {
    vec2 ulScale;
    vec2 tcScale;
    uvec2 texelShift;
    uvec2 texelMask;
    uint textureIndex;
    vec3 textureDimensions;
    uint flags;
    uint neighbourRight;
    uint neighbourDown;
    uint neighbourPad;
};

struct RSPViewport {
    vec3 scale;
    vec3 translate;
};

struct RSPFog {
    float mul;
    float offset;
};

// kc, kl and kq are the console's attenuation bytes.
struct RSPLight {
    vec3 posDir;
    vec3 col;
    vec3 colc;
    uint kc;
    uint kl;
    uint kq;
};

struct RSPLookAt {
    vec3 x;
    vec3 y;
};

struct FLNOPixelLight {
    vec4 posCa;
    vec4 col;
    vec4 dir;
};

struct FLNOPixelLightSet {
    uint count;
    uint pad0;
    uint pad1;
    uint pad2;
    FLNOPixelLight lights[10];
};

struct RSPProcessCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};
#define RSPWorldCB RSPProcessCB

struct RSPModifyCB {
    uint modifyCount;
};

struct RSPVertexTestZCB {
    vec2 resolutionScale;
    uint vertexIndex;
    uint srcIndexStart;
    uint dstIndexStart;
    uint indexCount;
};

struct RSPSmoothNormalCB {
    uint indexStart;
    uint indexCount;
};

#endif
