// The raster pixel program: texture reads, the colour combiner in one or
// two cycles, alpha compare, coverage and the blender.
#extension GL_GOOGLE_include_directive : require
#define PIXEL_PROGRAM
#include "raster/render_params.glsl"
#include "raster/combiner.glsl"
#include "raster/blender.glsl"
#include "raster/texture_sampling.glsl"
#include "raster/noise.glsl"

layout(location = 0) in vec2 vertexUV;
layout(location = 1) in vec4 vertexSmoothColor;
#ifdef FLAT_COLOR
layout(location = 2) flat in vec4 vertexFlatColor;
#endif
layout(location = 3) in vec4 lightPos;
layout(location = 4) in vec4 lightBase;
layout(location = 5) in vec4 lightNorm;
layout(location = 6) flat in vec2 lightInfo;

layout(location = 0, index = 0) out vec4 pixelColor;
layout(location = 0, index = 1) out vec4 pixelAlpha;

// The share of the pixel's samples the primitive covers.
float pixelCoverage(RenderParams rp) {
#ifdef MULTISAMPLED
    uint samples = 1u << (rp.flags >> 30);
    return float(bitCount(uint(gl_SampleMaskIn[0]) & ((1u << samples) - 1u))) / float(samples);
#else
    return 1.0;
#endif
}

vec4 unpackHighlight(uint c) { return vec4(c & 255u, (c >> 8) & 255u, (c >> 16) & 255u, c >> 24) / 255.0; }

void main() {
    RenderParams rp = currentRenderParams();
    RenderIndices ri = currentRenderIndices();
    RDPParams rdp = instanceRDPParams[ri.instanceIndex];
    uint cycle = cycleType(rp);
    // Level of detail from the screen-space texel footprint; derivatives
    // are taken before any branch.
    vec2 footprint = max(abs(dFdx(vertexUV)), abs(dFdy(vertexUV)));
    float lod = log2(max(max(footprint.x, footprint.y), 1.0 / 1024.0));

#ifdef FLAT_COLOR
    vec4 shade = bitOf(rp.flags, FlagSmoothShading) ? vertexSmoothColor : vertexFlatColor;
#else
    vec4 shade = vertexSmoothColor;
#endif
    // Bilinear other modes filter as the console does, or with the GPU's
    // filter where the draw asks for native filtering.
    uint texelFilter = FilterPoint;
    if (cycle != CycleCopy && bitsOf(rp.omH, 12u, 2u) == 2u) {
        texelFilter = bitOf(rp.flags, FlagNativeFiltering) ? FilterFourTap : FilterThreePoint;
    }
    uint tlut = rp.omH & 0xC000u;
    bool mayExceedTMEM = bitOf(rp.flags, FlagExceedsTMEM);
    vec4 texel0 = vec4(0.0), texel1 = vec4(0.0);
    if (ri.rdpTileCount > 0u) {
        texel0 = sampleTile(ri.rdpTileIndex, vertexUV, texelFilter, tlut, mayExceedTMEM);
        texel1 = ri.rdpTileCount > 1u ? sampleTile(ri.rdpTileIndex + 1u, vertexUV, texelFilter, tlut, mayExceedTMEM)
                                      : texel0;
    }

    if (cycle >= CycleCopy) {
        // Copies write texels as they are. A triangle in fill mode writes
        // its fill colour, which its draw carries in the primitive colour
        // (fill rectangles are clears and never get here).
        if (cycle == CycleFill) {
            pixelColor = rdp.primColor;
        } else {
            if (bitOf(rp.omL, 0u) && texel0.a == 0.0) discard;
            pixelColor = texel0;
        }
        pixelAlpha = vec4(1.0);
        return;
    }

    CombinerInputs inputs;
    inputs.combined = vec4(0.0);
    inputs.texel0 = texel0;
    inputs.texel1 = texel1;
    inputs.prim = rdp.primColor;
    inputs.shade = shade;
    inputs.env = rdp.envColor;
    inputs.keyCenter = rdp.keyCenter;
    inputs.keyScale = rdp.keyScale;
    inputs.lodFraction = bitOf(rp.omH, 16u) ? clamp(fract(max(lod, 0.0)), 0.0, 1.0) : 0.0;
    inputs.primLodFraction = rdp.primLOD.x;
    uvec2 pixel = uvec2(gl_FragCoord.xy);
    inputs.noise = noiseValue(pixel, FrParams.frameCount, gConstants.renderIndex);
    inputs.k4 = float(rdp.convertK[4]) / 255.0;
    inputs.k5 = float(rdp.convertK[5]) / 255.0;

    // One cycle combines with the second cycle's selectors. In two cycles
    // the second sees the two texels the other way round.
    if (cycle == CycleTwo) {
        inputs.combined = combineCycle(rp.ccL, rp.ccH, 0u, inputs);
        inputs.texel0 = texel1;
        inputs.texel1 = texel0;
    }
    vec4 combined = combineCycle(rp.ccL, rp.ccH, 1u, inputs);

    // Alpha compare against the blend alpha, or a random threshold with
    // alpha dither.
    if (bitOf(rp.omL, 0u)) {
        float threshold = bitOf(rp.omL, 1u) ? noiseValue(pixel, FrParams.frameCount + 1u, gConstants.renderIndex)
                                            : rdp.blendColor.a;
        if (combined.a < threshold) discard;
    }

    float coverage = pixelCoverage(rp);
    float alpha = combined.a;
    if (bitOf(rp.omL, 13u)) alpha = bitOf(rp.omL, 12u) ? coverage * combined.a : coverage;

    BlenderInputs blender;
    blender.combined = BlendTerm(combined.rgb, 0.0);
    blender.combinedAlpha = combined.a;
    blender.shadeAlpha = shade.a;
    blender.blendColor = rdp.blendColor;
    blender.fogColor = rdp.fogColor;
    bool forceBlend = bitOf(rp.omL, 14u);
    BlendTerm result = blendCycle(rp.omL, 0u, forceBlend || cycle == CycleTwo, blender);
    if (cycle == CycleTwo) {
        blender.combined = result;
        result = blendCycle(rp.omL, 1u, forceBlend, blender);
    }
    vec4 color, factor;
    blendOutputs(result, alpha, color, factor);

    if (ri.highlightColor != 0u) {
        color = unpackHighlight(ri.highlightColor);
        factor = vec4(1.0);
    }
#ifdef UBERSHADER
    // "Ubershaders Visible": tint what the ubershaders draw.
    if (FrParams.viewUbershaders != 0u) color.rgb = mix(color.rgb, vec3(1.0, 0.0, 1.0), 0.5);
#endif
    pixelColor = color;
    pixelAlpha = factor;
}
