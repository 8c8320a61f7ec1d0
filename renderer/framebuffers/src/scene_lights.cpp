/*
 * Gathers the lights of a scene and condenses them into an average ambient colour and one main
 * directional light. Lights are added first, merged by direction, and the two query methods then
 * read the sums without changing them. The sums keep growing until clear is called, so it has to
 * run between scenes that should not mix.
 */
#include "prism/framebuffers/scene_lights.h"

#include <bit>
#include <cmath>

namespace Prism {
namespace {

float3 lightColour(const uint8_t* light) { return {light[0] / 255.0f, light[1] / 255.0f, light[2] / 255.0f}; }

// The bytes are signed: 0x7F gives 1.0 and 0x81 gives -1.0. The result is not normalised.
float3 lightDirection(const uint8_t* light) {
    return {int8_t(light[8]) / 127.0f, int8_t(light[9]) / 127.0f, int8_t(light[10]) / 127.0f};
}

} // namespace

void SceneLights::addLight(const uint8_t* light, bool skipPointLights) {
    // Byte 3 tells the kinds of light apart. With the flag off, a light with a nonzero byte is
    // gathered like the others.
    if (skipPointLights && light[3] != 0) return;
    addDirectionalLight(light);
}

void SceneLights::addDirectionalLight(const uint8_t* light) {
    const float3 direction = lightDirection(light);
    const float3 colour = lightColour(light);
    // The weight is the squared length of the colour, so bright lights dominate. White (weight 3)
    // and half grey (weight 0.75) from one direction sum to 3.375 over 3.75, a mean of 0.9 per
    // channel.
    const float w = colour.x * colour.x + colour.y * colour.y + colour.z * colour.z;
    const float3 weighted{colour.x * w, colour.y * w, colour.z * w};
    for (DirectionalLight& entry : directionalLights) {
        // Exact comparison is enough, since equal direction bytes always give equal floats.
        if (entry.direction == direction) {
            entry.colourSum = {entry.colourSum.x + weighted.x, entry.colourSum.y + weighted.y,
                               entry.colourSum.z + weighted.z};
            entry.weight += w;
            return;
        }
    }
    directionalLights.push_back({direction, weighted, w});
}

void SceneLights::accumulateAmbient(const uint8_t* light) {
    const float3 colour = lightColour(light);
    ambientSum = {ambientSum.x + colour.x, ambientSum.y + colour.y, ambientSum.z + colour.z};
    ambientCount++;
}

float3 SceneLights::averageAmbient(float factor) const {
    // With nothing gathered the mean is black rather than 0/0.
    if (ambientCount == 0) return {0.0f, 0.0f, 0.0f};
    const float n = float(ambientCount);
    return {ambientSum.x / n * factor, ambientSum.y / n * factor, ambientSum.z / n * factor};
}

ProjectionLight SceneLights::estimateMainLight(float intensity, float distance) const {
    const DirectionalLight* picked = nullptr;
    for (const DirectionalLight& entry : directionalLights) {
        // Black lights have weight zero and are passed over, which keeps the division by the
        // weight below valid. On a tie the light added first wins.
        if (entry.weight > 0.0f && (picked == nullptr || entry.weight > picked->weight)) picked = &entry;
    }
    const float3 defaultDirection{0.5f, 1.0f, 0.0f};
    float3 d = defaultDirection;
    float3 c{0.8f, 0.7f, 0.6f};
    if (picked != nullptr) {
        d = picked->direction;
        c = {picked->colourSum.x / picked->weight, picked->colourSum.y / picked->weight,
             picked->colourSum.z / picked->weight};
    }
    // A picked light without a direction is placed along the default one,
    // so the position never divides by zero.
    float3 placed = d;
    float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length == 0.0f) {
        placed = defaultDirection;
        length = std::sqrt(placed.x * placed.x + placed.y * placed.y + placed.z * placed.z);
    }
    ProjectionLight r{};
    // The position lies at the given distance along the direction. The default direction has
    // length 1.118, so a distance of 100 gives about (44.7, 89.4, 0).
    r[0] = placed.x / length * distance;
    r[1] = placed.y / length * distance;
    r[2] = placed.z / length * distance;
    r[3] = d.x, r[4] = d.y, r[5] = d.z;
    r[6] = c.x * intensity, r[7] = c.y * intensity, r[8] = c.z * intensity;
    r[9] = std::bit_cast<float>(0x51BA43B7u);
    r[10] = distance * 0.01f;
    r[11] = 1.0f, r[12] = 1.0f;
    r[13] = c.x * intensity * 0.5f, r[14] = c.y * intensity * 0.5f, r[15] = c.z * intensity * 0.5f;
    r[16] = 0.0f;
    r[17] = 1.0f;
    r[18] = 0.0f;
    // This slot holds the bit pattern of the integer 1; writing 1.0f would store different bits.
    r[19] = std::bit_cast<float>(1u);
    return r;
}

void SceneLights::clear() {
    directionalLights.clear();
    ambientSum = {0.0f, 0.0f, 0.0f};
    ambientCount = 0;
}

} // namespace Prism
