#version 450
// Shows the traced image: moved along its flow and exposed by the measured
// average luminance.
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;
layout(set = 0, binding = 0) uniform RtParams { float exposure; } gParams;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform texture2D gFlow;
layout(set = 0, binding = 3) uniform texture2D gLumaAvg;
layout(set = 0, binding = 4) uniform sampler gSampler;

void main() {
    vec2 flow = texture(sampler2D(gFlow, gSampler), texCoord).xy;
    vec3 c = texture(sampler2D(gInput, gSampler), texCoord - flow).rgb;
    float average = max(texture(sampler2D(gLumaAvg, gSampler), vec2(0.5)).r, 0.0001);
    outColor = vec4(c * gParams.exposure / average, 1.0);
}
