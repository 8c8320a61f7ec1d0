/*
 * Recolours the vertices of a character's model from up to five colour gradients. A group number
 * inside each vertex picks the gradient, the caller supplies the position along it, and the
 * blended colour goes into the vertex buffer of the current frame parity.
 */
#include "game/gfx/vertex_gradients.h"

#include "game/characters/character_record.h"
#include "game/screen_globals.h"

namespace game {

namespace {

constexpr uint32_t gradient_count = 5;
constexpr uint32_t vertex_bytes = 16;

struct Rgb {
    uint8_t r, g, b;
};

Rgb stop_colour(uint8_t* rdram, vaddr stops, uint32_t i) {
    return {read_u8(rdram, stops + 3 * i), read_u8(rdram, stops + 3 * i + 1), read_u8(rdram, stops + 3 * i + 2)};
}

uint8_t channel(uint8_t c0, uint8_t c1, float f) {
    // The difference is signed so that a channel can fall: 200 to 100 at 0.25 gives 175.
    const float d = static_cast<float>(static_cast<int32_t>(c1) - static_cast<int32_t>(c0));
    return static_cast<uint8_t>(trunc_w_s(static_cast<float>(c0) + d * f));
}

// The colour at position t of gradient k. Positions are held within 0..1,
// so the stop read is always one of the gradient's own.
Rgb gradient_colour(uint8_t* rdram, uint32_t k, float t) {
    const uint32_t n = read_u8(rdram, char_gradient_stops + k);
    const vaddr stops = read_u32(rdram, char_gradient_tables + 4 * k);
    if (n < 2) return stop_colour(rdram, stops, 0);
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    const float step = 1.0f / static_cast<float>(n - 1);
    // With 5 stops the step is 0.25, so t = 0.6 gives segment 2 and f = 0.4, a blend of stops 2
    // and 3.
    uint32_t seg = static_cast<uint32_t>(trunc_w_s(t / step)) & 0xFF;
    if (seg > n - 1) seg = n - 1;
    const float f = (t - static_cast<float>(seg) * step) / step;
    const Rgb c0 = stop_colour(rdram, stops, seg);
    // At t = 1 the segment can be the last stop, which has no successor, so it blends with itself.
    const Rgb c1 = seg + 1 < n ? stop_colour(rdram, stops, seg + 1) : c0;
    return {channel(c0.r, c1.r, f), channel(c0.g, c1.g, f), channel(c0.b, c1.b, f)};
}

} // namespace

RECOMP_FUNC void char_vertex_gradients_apply(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), positions = U32(ctx->r5);
    const bool per_group = U32(ctx->r6) != 0;
    const uint32_t variant = load(rdram, c, character_record::model_pair);
    // Each model variant has two buffer pointers, one per frame parity, hence 8 bytes a variant.
    const vaddr buffer = read_u32(rdram, c + character_record::models.offset + 8 * variant +
                                             4 * (read_u8(rdram, frame_parity) & 1));
    const int32_t count = read_s16(rdram, char_type_vertex_counts + 2 * load(rdram, c, character_record::type));
    if (buffer == 0 || count <= 0) return;
    uint32_t remembered = 0;
    Rgb colour{};
    for (int32_t i = 0; i < count; i++) {
        const vaddr v = buffer + vertex_bytes * static_cast<uint32_t>(i);
        // The group is the low seven bits of byte 6; group 0 and groups above 5 keep their
        // colours.
        const uint32_t group = (read_u16(rdram, v + 6) >> 8) & 0x7F;
        if (group == 0 || group > gradient_count) continue;
        // Neighbouring vertices of one group reuse the colour. 0 is never a drawn group, so the
        // first one is always computed.
        if (group != remembered) {
            const uint32_t k = group - 1;
            colour = gradient_colour(rdram, k, read_f32(rdram, positions + (per_group ? 4 * k : 0)));
            remembered = group;
        }
        // Only red, green and blue are written; the byte at +15 stays.
        write_u8(rdram, v + 12, colour.r);
        write_u8(rdram, v + 13, colour.g);
        write_u8(rdram, v + 14, colour.b);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_vertex_gradients_apply, 0x1501B660, 0),
};
} // namespace

extern const FunctionTable vertex_gradient_functions = functions;

} // namespace game
