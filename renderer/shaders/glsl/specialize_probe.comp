#version 450
#extension GL_GOOGLE_include_directive : require
// Exercises every kind of code the specialiser folds: an if and a switch on
// specialization constants, values merged by phis, and a division by a
// constant expression. Each invocation reads one word and writes four.
#include "spec_constants.glsl"

layout(local_size_x = 1) in;
layout(constant_id = 0) const uint selectMode = 0u;
layout(constant_id = 1) const uint switchMode = 0u;
layout(constant_id = 2) const bool writeQuotient = false;
layout(constant_id = 3) const int divisor = 1;

layout(std430, set = 0, binding = 0) readonly buffer Inputs { uint inputs[]; };
layout(std430, set = 0, binding = 1) writeonly buffer Outputs { uint outputs[]; };

void main() {
    uint i = gl_GlobalInvocationID.x;
    uint x = inputs[i];
    uint mode = specUint(selectMode);
    uint r;
    if (mode == 3u) {
        r = x * 7u + 1u;
    } else if (mode > 5u) {
        r = (x ^ 0x55u) + mode;
    } else {
        r = x >> (mode & 31u);
    }
    uint extra = 0u;
    switch (specUint(switchMode)) {
    case 0u: r += 10u; break;
    case 1u: r *= 3u; extra = r; break;
    case 5u: case 6u: r -= 4u; break;
    default: r = 99u; break;
    }
    int q = 0;
    if (specBool(writeQuotient)) {
        q = int(x) / specInt(divisor);
    }
    outputs[i * 4u + 0u] = r;
    outputs[i * 4u + 1u] = extra;
    outputs[i * 4u + 2u] = uint(q);
    outputs[i * 4u + 3u] = mode + specUint(switchMode) * 16u;
}
