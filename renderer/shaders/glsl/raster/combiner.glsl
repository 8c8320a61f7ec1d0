// The colour combiner: per cycle (A - B) x C + D for colour and for alpha.
// Selectors are decoded into one input numbering for colour and one for
// alpha, the numbering the debugger shows.
#ifndef PRISM_COMBINER_GLSL
#define PRISM_COMBINER_GLSL

// Colour inputs.
const uint CC_COMBINED = 0u, CC_TEXEL0 = 1u, CC_TEXEL1 = 2u, CC_PRIMITIVE = 3u, CC_SHADE = 4u, CC_ENVIRONMENT = 5u,
           CC_KEY_CENTER = 6u, CC_KEY_SCALE = 7u, CC_COMBINED_ALPHA = 8u, CC_TEXEL0_ALPHA = 9u,
           CC_TEXEL1_ALPHA = 10u, CC_PRIMITIVE_ALPHA = 11u, CC_SHADE_ALPHA = 12u, CC_ENV_ALPHA = 13u,
           CC_LOD_FRACTION = 14u, CC_PRIM_LOD_FRAC = 15u, CC_NOISE = 16u, CC_K4 = 17u, CC_K5 = 18u, CC_ONE = 19u,
           CC_ZERO = 20u;
// Alpha inputs.
const uint AC_COMBINED = 0u, AC_TEXEL0 = 1u, AC_TEXEL1 = 2u, AC_PRIMITIVE = 3u, AC_SHADE = 4u, AC_ENVIRONMENT = 5u,
           AC_LOD_FRACTION = 6u, AC_PRIM_LOD_FRAC = 7u, AC_ONE = 8u, AC_ZERO = 9u;

uint decodeColorCombinerSubA(uint s) { return s <= 5u ? s : (s == 6u ? CC_ONE : (s == 7u ? CC_NOISE : CC_ZERO)); }
uint decodeColorCombinerSubB(uint s) { return s <= 6u ? s : (s == 7u ? CC_K4 : CC_ZERO); }
uint decodeColorCombinerMultiply(uint s) {
    if (s <= 5u) return s;
    if (s <= 14u) return s == 6u ? CC_KEY_SCALE : s + 1u;
    return s == 15u ? CC_K5 : CC_ZERO;
}
uint decodeColorCombinerAdd(uint s) { return s <= 5u ? s : (s == 6u ? CC_ONE : CC_ZERO); }
uint decodeAlphaCombinerMultiply(uint s) {
    return s == 0u ? AC_LOD_FRACTION : (s <= 5u ? s : (s == 6u ? AC_PRIM_LOD_FRAC : AC_ZERO));
}
// A, B and D of alpha share one decoding.
uint decodeAlphaCombinerAddSub(uint s) { return s <= 5u ? s : (s == 6u ? AC_ONE : AC_ZERO); }

struct CombinerInputs {
    vec4 combined;
    vec4 texel0;
    vec4 texel1;
    vec4 prim;
    vec4 shade;
    vec4 env;
    vec3 keyCenter;
    vec3 keyScale;
    float lodFraction;
    float primLodFraction;
    float noise;
    float k4;
    float k5;
};

vec3 colorInput(uint index, CombinerInputs i) {
    switch (index) {
    case CC_COMBINED: return i.combined.rgb;
    case CC_TEXEL0: return i.texel0.rgb;
    case CC_TEXEL1: return i.texel1.rgb;
    case CC_PRIMITIVE: return i.prim.rgb;
    case CC_SHADE: return i.shade.rgb;
    case CC_ENVIRONMENT: return i.env.rgb;
    case CC_KEY_CENTER: return i.keyCenter;
    case CC_KEY_SCALE: return i.keyScale;
    case CC_COMBINED_ALPHA: return vec3(i.combined.a);
    case CC_TEXEL0_ALPHA: return vec3(i.texel0.a);
    case CC_TEXEL1_ALPHA: return vec3(i.texel1.a);
    case CC_PRIMITIVE_ALPHA: return vec3(i.prim.a);
    case CC_SHADE_ALPHA: return vec3(i.shade.a);
    case CC_ENV_ALPHA: return vec3(i.env.a);
    case CC_LOD_FRACTION: return vec3(i.lodFraction);
    case CC_PRIM_LOD_FRAC: return vec3(i.primLodFraction);
    case CC_NOISE: return vec3(i.noise);
    case CC_K4: return vec3(i.k4);
    case CC_K5: return vec3(i.k5);
    case CC_ONE: return vec3(1.0);
    default: return vec3(0.0);
    }
}

float alphaInput(uint index, CombinerInputs i) {
    switch (index) {
    case AC_COMBINED: return i.combined.a;
    case AC_TEXEL0: return i.texel0.a;
    case AC_TEXEL1: return i.texel1.a;
    case AC_PRIMITIVE: return i.prim.a;
    case AC_SHADE: return i.shade.a;
    case AC_ENVIRONMENT: return i.env.a;
    case AC_LOD_FRACTION: return i.lodFraction;
    case AC_PRIM_LOD_FRAC: return i.primLodFraction;
    case AC_ONE: return 1.0;
    default: return 0.0;
    }
}

// One cycle of the combiner; cycle 0 or 1 picks the selector fields of the
// combine words (high word first as the command stores them).
vec4 combineCycle(uint ccL, uint ccH, uint cycle, CombinerInputs i) {
    uint a, b, c, d, aa, ab, ac, ad;
    if (cycle == 0u) {
        a = (ccH >> 20) & 15u;
        c = (ccH >> 15) & 31u;
        aa = (ccH >> 12) & 7u;
        ac = (ccH >> 9) & 7u;
        b = (ccL >> 28) & 15u;
        d = (ccL >> 15) & 7u;
        ab = (ccL >> 12) & 7u;
        ad = (ccL >> 9) & 7u;
    } else {
        a = (ccH >> 5) & 15u;
        c = ccH & 31u;
        b = (ccL >> 24) & 15u;
        aa = (ccL >> 21) & 7u;
        ac = (ccL >> 18) & 7u;
        d = (ccL >> 6) & 7u;
        ab = (ccL >> 3) & 7u;
        ad = ccL & 7u;
    }
    precise vec3 rgb = (colorInput(decodeColorCombinerSubA(a), i) - colorInput(decodeColorCombinerSubB(b), i)) *
                   colorInput(decodeColorCombinerMultiply(c), i) +
               colorInput(decodeColorCombinerAdd(d), i);
    precise float alpha = (alphaInput(decodeAlphaCombinerAddSub(aa), i) - alphaInput(decodeAlphaCombinerAddSub(ab), i)) *
                      alphaInput(decodeAlphaCombinerMultiply(ac), i) +
                  alphaInput(decodeAlphaCombinerAddSub(ad), i);
    return clamp(vec4(rgb, alpha), 0.0, 1.0);
}

#endif
