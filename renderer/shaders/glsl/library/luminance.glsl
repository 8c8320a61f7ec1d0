// The luminance histogram shared by the exposure programs.
#ifndef PRISM_LUMINANCE_GLSL
#define PRISM_LUMINANCE_GLSL

const uint HistogramBins = 256u;
const float DarkLuminance = 0.0001;

float luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

#endif
