// The blender. Every operand is kept as a colour plus a weight of the
// colour in memory, so each cycle stays linear in the memory colour: the
// result C + w x memory is then drawn by hardware blending with the second
// output as factor (output 0 x factor + target x (1 - factor)).
//
// The colour path (coordinates, filters, combiner, blender) is `precise`
// throughout: a specialised program folds its constant selectors, and
// without it the compiler may fuse or reorder the remaining arithmetic
// otherwise than in the ubershader, so a value on a half step of the 8-bit
// target rounds the other way and the picture shifts when the specialised
// program arrives.
#ifndef PRISM_BLENDER_GLSL
#define PRISM_BLENDER_GLSL

struct BlendTerm {
    vec3 color;
    float memoryWeight;
};

struct BlenderInputs {
    BlendTerm combined; // the pixel in cycle 0, cycle 0's result in cycle 1
    float combinedAlpha;
    float shadeAlpha;
    vec4 blendColor;
    vec4 fogColor;
};

BlendTerm blendOperand(uint selector, BlenderInputs i) {
    switch (selector) {
    case 0u: return i.combined;
    case 1u: return BlendTerm(vec3(0.0), 1.0);
    case 2u: return BlendTerm(i.blendColor.rgb, 0.0);
    default: return BlendTerm(i.fogColor.rgb, 0.0);
    }
}

float blendFactorA(uint selector, BlenderInputs i) {
    switch (selector) {
    case 0u: return i.combinedAlpha;
    case 1u: return i.fogColor.a;
    case 2u: return i.shadeAlpha;
    default: return 0.0;
    }
}

// The memory alpha is not readable here: B = 1 reads a full coverage.
float blendFactorB(uint selector, float a) {
    switch (selector) {
    case 0u: return 1.0 - a;
    case 1u: return 1.0;
    case 2u: return 1.0;
    default: return 0.0;
    }
}

// One cycle: P x A + M x B, divided by A + B when the sum exceeds one. A
// cycle that does not blend passes P on.
BlendTerm blendCycle(uint omL, uint cycle, bool fullFormula, BlenderInputs i) {
    uint shift = cycle == 0u ? 0u : 2u;
    BlendTerm p = blendOperand((omL >> (30u - shift)) & 3u, i);
    if (!fullFormula) return p;
    BlendTerm m = blendOperand((omL >> (22u - shift)) & 3u, i);
    float a = blendFactorA((omL >> (26u - shift)) & 3u, i);
    float b = blendFactorB((omL >> (18u - shift)) & 3u, a);
    float scale = 1.0 / max(a + b, 1.0);
    precise vec3 c = (p.color * a + m.color * b) * scale;
    precise float w = (p.memoryWeight * a + m.memoryWeight * b) * scale;
    return BlendTerm(c, w);
}

// The two pixel outputs for a blender result.
void blendOutputs(BlendTerm result, float alpha, out vec4 color, out vec4 factor) {
    precise float keep = clamp(1.0 - result.memoryWeight, 0.0, 1.0);
    precise vec3 kept = keep > 0.0 ? result.color / keep : vec3(0.0);
    color = vec4(kept, alpha);
    factor = vec4(vec3(keep), 1.0);
}

#endif
