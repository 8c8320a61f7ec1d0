// The video-interface programs' shared parts: the constants, the photo-mode
// tilt of the coordinate, sampling with the VI's gamma, and the photo-mode
// colour filters and vignette.
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;
layout(push_constant) uniform VideoInterfaceCB {
    vec2 videoResolution;
    vec2 textureResolution;
    float gamma;
    float fennikFilter;
    float fennikVignette;
    float fennikTilt;
} gConstants;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform sampler gSampler;

// Turns the picture by the tilt and enlarges it so that it still fills the
// output.
vec2 tiltedCoordinate(vec2 uv) {
    float t = gConstants.fennikTilt;
    if (t == 0.0) {
        return uv;
    }
    float a = gConstants.videoResolution.x / gConstants.videoResolution.y;
    float c = cos(t);
    float s = sin(t);
    float k = c + max(a, 1.0 / a) * abs(s);
    vec2 p = vec2((uv.x - 0.5) * a, uv.y - 0.5);
    vec2 q = vec2((c * p.x - s * p.y) / k, (s * p.x + c * p.y) / k);
    return vec2(q.x / a + 0.5, q.y + 0.5);
}

// Samples at texture coordinate u, inside the VI's view; black beyond it.
vec3 sampleView(vec2 u) {
    vec2 limit = gConstants.videoResolution / gConstants.textureResolution;
    vec2 clamped = clamp(u, 0.5 / gConstants.textureResolution,
                         (gConstants.videoResolution - 0.5) / gConstants.textureResolution);
    vec4 color = pow(textureLod(sampler2D(gInput, gSampler), clamped, 0.0), vec4(gConstants.gamma));
    vec2 outside = step(limit, u);
    return color.rgb * max(1.0 - outside.x - outside.y, 0.0);
}

vec3 photoFilter(vec3 rgb, vec2 uv0) {
    if (gConstants.fennikFilter <= 0.5 && gConstants.fennikVignette <= 0.5) {
        return rgb;
    }
    int f = int(gConstants.fennikFilter + 0.5);
    float l = dot(rgb, vec3(0.299, 0.587, 0.114));
    if (f == 1) {
        rgb = vec3(l);
    } else if (f == 2) {
        rgb = vec3(dot(rgb, vec3(0.393, 0.769, 0.189)), dot(rgb, vec3(0.349, 0.686, 0.168)),
                   dot(rgb, vec3(0.272, 0.534, 0.131)));
    } else if (f == 3) {
        rgb *= vec3(1.10, 1.02, 0.86);
    } else if (f == 4) {
        rgb *= vec3(0.88, 0.98, 1.14);
    } else if (f == 5) {
        rgb = ((l + (rgb - l) * 1.45) - 0.5) * 1.08 + 0.5;
    } else if (f == 6) {
        rgb = (l + (rgb - l) * 0.65) * 0.85 + 0.10;
    } else if (f == 7) {
        rgb = vec3((l - 0.5) * 1.5 + 0.5);
    }
    if (gConstants.fennikVignette > 0.5 || f == 7) {
        rgb *= 1.0 - 0.55 * smoothstep(0.35, 0.85, 1.2 * length(uv0 - vec2(0.5)));
    }
    return clamp(rgb, 0.0, 1.0);
}
