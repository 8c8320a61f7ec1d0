/*
 * Animates water surfaces in rooms 4 and 19, and the foam that follows them along the shore. The
 * first tick of a surface allocates a wave state with one phase byte per vertex; later ticks take
 * the cosine of phase plus a running angle to set heights, shades and, near the shore in room 4,
 * the z position. The foam routine finds its water object, reads that surface's running angle and
 * slides its own texture after it, so it does nothing until the water has ticked once. Both write
 * the vertex buffer of the current frame parity.
 */
#include "game/setpieces/water_wave.h"

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/heap.h"
#include "game/setpieces/external_routines.h"
#include "game/setpieces/handler_fields.h"
#include "game/setpieces/tex_scroll.h"
#include "game/hud/angles.h"
#include "game/hud/projection.h"

namespace game {

namespace {

namespace ws = wave_state;
namespace wd = water_wave_data;
namespace at = setpiece_at;

constexpr uint32_t vertex_bytes = 16;
constexpr vaddr frame_parity = 0x800BE9C0;
// Object ids that change the treatment: the first turns its texture in room 19, the second has no
// opacity pulse in room 4, and the third starts its pulse at angle 0 instead of half a turn on.
constexpr uint8_t turning_id = 0xFE, unpulsed_id = 0xF2, pulse_zero_id = 0xF1;

uint32_t parity(uint8_t* rdram) { return read_u8(rdram, frame_parity) != 0 ? 1 : 0; }
vaddr buffer(uint8_t* rdram, vaddr object, uint32_t p) { return read_u32(rdram, object + dbobj::vertex_buffers + 4 * p); }
int32_t pos(uint8_t* rdram, vaddr object, uint32_t k) { return read_s16(rdram, object + dbobj::pos + 2 * k); }

// The game routine leaves its result in f0, which must be read before another call replaces it.
// The mask lets callers add angles freely, 256 being a full turn.
float byte_cos(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::byte_angle_cosf(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}
float byte_sin(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::byte_angle_sinf(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

// Maps the cosine to an opacity between 50 and 255: a cosine of 1 gives 255, and -1 gives 50.
uint8_t pulse_alpha(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    return static_cast<uint8_t>(float_to_unsigned(((byte_cos(rdram, ctx, a) + 1.0f) * 0.5f) * 205.0f + 50.0f));
}

vaddr block(uint8_t* rdram, recomp_context* ctx, uint32_t size) {
    return heap::alloc(rdram, ctx, {size, heap::Owner::level});
}

// Builds the wave state and writes the x and z that the ticks do not compute. It writes through
// the output buffer unchecked, so the caller must have tested the vertex ranges first.
vaddr first_tick(uint8_t* rdram, recomp_context* ctx, vaddr object, bool room4, bool turns, float w) {
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    const vaddr model = read_u32(rdram, object + dbobj::source_vertices), out = buffer(rdram, object, parity(rdram));
    const vaddr state = block(rdram, ctx, ws::size);
    const vaddr phases = block(rdram, ctx, n);
    if (state == 0 || phases == 0) return 0;
    for (uint32_t i = 0; i < ws::size; i += 4) write_u32(rdram, state + i, 0);
    // The state is attached only after both allocations have succeeded; until then the object's
    // field stays 0 and a later tick comes back here.
    write_u32(rdram, object + wd::state, state);
    write_u32(rdram, state + ws::phases, phases);
    if (turns) {
        // The turn needs the unturned coordinates, because turning the previous result again would
        // pile up rounding. They are stored less 0x2000, so that value becomes the zero point of
        // the rotation. Without memory the base stays 0, and the update leaves out the turn but
        // keeps the wave.
        const vaddr base = block(rdram, ctx, 4 * n);
        for (uint32_t i = 0; i < n && base != 0; i++) {
            write_u16(rdram, base + 4 * i, static_cast<uint16_t>(read_s16(rdram, model + vertex_bytes * i + 8) - 0x2000));
            write_u16(rdram, base + 4 * i + 2, static_cast<uint16_t>(read_s16(rdram, model + vertex_bytes * i + 10) - 0x2000));
        }
        write_u32(rdram, state + ws::base_st, base);
        write_f32(rdram, state + ws::angle, 0.0f);
    }
    // The speed is taken from a 16-bit angle once per tick, so 601 makes a full turn in about 109
    // ticks. Room 4 treats its 474 as an upper limit.
    write_u16(rdram, state + ws::speed, room4 ? 474 : 601);
    write_u8(rdram, state + ws::modulation, 109);
    write_f32(rdram, state + ws::amplitude, room4 ? 100.0f : 36.0f);
    const float scale = room4 ? read_f32(rdram, wd::room4_phase_scale) : 1.0f;
    for (uint32_t i = 0; i < n; i++) {
        const vaddr m = model + vertex_bytes * i, b = out + vertex_bytes * i;
        // The phase is the distance in z from the wave origin, cut to a byte. At scale 1 a
        // distance of 300 becomes 44, so points 256 apart move together.
        write_u8(rdram, phases + i, static_cast<uint8_t>(float_to_unsigned((w - static_cast<float>(read_s16(rdram, m + 4))) * scale)));
        write_u16(rdram, b, static_cast<uint16_t>(read_s16(rdram, m) + pos(rdram, object, 0)));
        write_u16(rdram, b + 4, static_cast<uint16_t>(read_s16(rdram, m + 4) + pos(rdram, object, 2)));
    }
    const uint8_t id = read_u8(rdram, object + dbobj::id);
    if (room4 && id != unpulsed_id) {
        write_u8(rdram, state + ws::pulse_on, 1);
        // Half a turn between the two offsets puts one surface at its most opaque while the other
        // is at its faintest, as long as their counters agree.
        write_u8(rdram, state + ws::pulse_offset, id == pulse_zero_id ? 0 : 0x80);
    }
    if (!room4) {
        write_u32(rdram, state + ws::effect,
                  U32(fn::tex_scroll_add_dbobj(rdram, ctx, ptr(object), read_u32(rdram, wd::room19_effect_word), 0u, 0u,
                                               0u, 0u, 8u)));
    }
    return state;
}

} // namespace

// Hands back one stored value through the pointer in r5 and does not use the object in r4. A
// pointer outside RAM is left unwritten.
RECOMP_FUNC void wave_origin_z(uint8_t* rdram, recomp_context* ctx) {
    if (const vaddr out = U32(ctx->r5); in_ram(out, 4)) write_f32(rdram, out, read_f32(rdram, wd::origin_z));
}

RECOMP_FUNC void water_wave_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const int32_t room = read_s32(rdram, at::current_room);
    if (room != 4 && room != 19) return;
    const bool room4 = room == 4;
    const bool turns = !room4 && read_u8(rdram, object + dbobj::id) == turning_id;
    float w;
    {
        StackFrame frame(rdram, ctx, 0x18);
        const vaddr origin = frame.at(0x10);
        fn::wave_origin_z(rdram, ctx, ptr(object), into(origin));
        // Taking off the object's z here lets the phase loop subtract model z alone and still get
        // a world distance.
        w = read_f32(rdram, origin) - static_cast<float>(pos(rdram, object, 2));
    }
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    const vaddr model = read_u32(rdram, object + dbobj::source_vertices), out = buffer(rdram, object, parity(rdram));
    // This has to come before first_tick, which reads the model and writes the output without
    // checks of its own.
    if (!in_ram(model, n * vertex_bytes) || !in_ram(out, n * vertex_bytes)) return;
    vaddr state = read_u32(rdram, object + wd::state);
    if (state == 0 && (state = first_tick(rdram, ctx, object, room4, turns, w)) == 0) return;

    // The high byte is the angle and the low byte its fraction, so 0x1280 is angle 0x12 and slow
    // speeds lose nothing.
    const uint32_t p = read_u16(rdram, state + ws::accumulator) >> 8;
    const float amplitude = read_f32(rdram, state + ws::amplitude);
    const float sq = read_f32(rdram, wd::shore_line), k = read_f32(rdram, wd::squeeze_floor);
    const bool pulsed = read_u8(rdram, state + ws::pulse_on) != 0;
    const vaddr phases = read_u32(rdram, state + ws::phases);
    for (uint32_t i = 0; i < n; i++) {
        const vaddr m = model + vertex_bytes * i, b = out + vertex_bytes * i;
        const float c = byte_cos(rdram, ctx, read_u8(rdram, phases + i) + p);
        // Height is worked out from the model on each tick, so errors do not build up. Model y 10,
        // object y 200, amplitude 36 and cosine 0.5 give 228.
        write_u16(rdram, b + 2, static_cast<uint16_t>(setpieces::trunc(
                                    static_cast<float>(read_s16(rdram, m + 2) + pos(rdram, object, 1)) + c * amplitude)));
        float g = c;
        if (room4) {
            const float z = static_cast<float>(read_s16(rdram, m + 4) + pos(rdram, object, 2));
            if (z < sq) {
                // Beyond the shore line the vertex is drawn towards it by a factor between k and 1
                // that follows the wave. If k and g were both 0.5 the factor would be 0.75, and a
                // vertex 40 from the line would end 30 from it.
                g = (c + 1.0f) * 0.5f;
                write_u16(rdram, b + 4, static_cast<uint16_t>(setpieces::trunc(sq + (z - sq) * ((1.0f - k) * g + k))));
            }
        }
        if (!pulsed) {
            // Brightness runs from 190 in a trough to 255 on a crest, or from about 222 where g
            // was remapped to 0..1 above. The alpha byte at offset 15 is not touched.
            const uint8_t shade = static_cast<uint8_t>(float_to_unsigned(32.5f * (g + 1.0f) + 190.0f));
            for (uint32_t ch = 0; ch < 3; ch++) write_u8(rdram, b + 12 + ch, shade);
        }
    }
    const uint32_t ticks = U32(read_s32(rdram, at::frame_ticks));
    uint32_t step = read_u16(rdram, state + ws::speed);
    if (room4) {
        // The speed swings between half and full with the wave's own angle: 474 gives h 237 and
        // steps from 237 to 474.
        const float h = static_cast<float>(step >> 1);
        const float mod = byte_cos(rdram, ctx, p + read_u8(rdram, state + ws::modulation));
        step = float_to_unsigned(h + h * (mod + 1.0f) * 0.5f) & 0xFFFF;
    }
    // Counting down, with 16-bit wrap as a full turn, makes crests move towards larger phases,
    // which in room 19 means smaller z.
    write_u16(rdram, state + ws::accumulator, static_cast<uint16_t>(read_u16(rdram, state + ws::accumulator) - step * ticks));
    if (pulsed) {
        // Two units per tick on a byte repeat the pulse every 128 ticks.
        const uint8_t acc = static_cast<uint8_t>(read_u8(rdram, state + ws::pulse) + 2 * ticks);
        write_u8(rdram, state + ws::pulse, acc);
        write_u8(rdram, object + dbobj::opacity, pulse_alpha(rdram, ctx, acc + read_u8(rdram, state + ws::pulse_offset)));
    }
    if (turns && read_u32(rdram, state + ws::base_st) != 0) {
        float angle = read_f32(rdram, state + ws::angle);
        // The saved coordinates are turned by the current angle, which is advanced only
        // afterwards, so the first tick shows the texture unturned.
        fn::vtx2d_rotate(rdram, ctx, into(out), ptr(read_u32(rdram, state + ws::base_st)), n, angle, 32u, 32u);
        angle += read_f32(rdram, wd::turn_rate);
        if (angle >= 360.0f) angle -= 360.0f;
        else if (angle < 0.0f) angle += 360.0f;
        write_f32(rdram, state + ws::angle, angle);
    }
}

// The low byte of the parameter word is the id of the water object, the next byte the row of the
// foam table. The s coordinate swings with the wave through a damped position, while t drifts on
// from the previous frame.
RECOMP_FUNC void shore_foam_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t word = read_u32(rdram, object + dbobj::routine_params);
    const vaddr water = U32(fn::dbobj_find(rdram, ctx, word & 0xFF));
    // Only a surface the wave handler runs has a wave to follow.
    if (water == 0 || read_u32(rdram, water + dbobj::routine) != fn::water_wave_update.address) return;
    const vaddr wave = read_u32(rdram, water + wd::state);
    if (wave == 0) return;
    const vaddr row = wd::foam_table + wd::foam_row_size * ((word >> 8) & 0xFF);
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    const vaddr model = read_u32(rdram, object + dbobj::source_vertices);
    const vaddr out = buffer(rdram, object, parity(rdram)), last = buffer(rdram, object, parity(rdram) ^ 1);
    if (!in_ram(model, n * vertex_bytes) || !in_ram(out, n * vertex_bytes) || !in_ram(last, n * vertex_bytes)) return;

    // The field that holds the wave state on a water object holds this object's saved s
    // coordinates here. Zero marks the first tick.
    vaddr base = read_u32(rdram, object + wd::state);
    const bool first = base == 0;
    if (first) {
        base = block(rdram, ctx, 2 * n);
        if (base == 0) return;
        for (uint32_t i = 0; i < n; i++) write_u16(rdram, base + 2 * i, read_u16(rdram, model + vertex_bytes * i + 8));
        write_u32(rdram, object + wd::state, base);
        // The pulse counter lives in the table row, not in the object, so foam objects that use
        // the same row share it.
        write_u8(rdram, row + 0x11, 0);
    }
    const uint32_t a = ((read_u16(rdram, wave + ws::accumulator) >> 8) + read_u8(rdram, row + 0x0C)) & 0xFF;
    const float target = (byte_cos(rdram, ctx, a) + 1.0f) * 0.5f;
    // This runs from -0.25 to 0.75, so the drift in t goes forwards more than back.
    const float tw = (byte_sin(rdram, ctx, a) + 0.5f) * 0.5f;
    float position = read_f32(rdram, object + wd::foam_position), speed = read_f32(rdram, object + wd::foam_speed);
    if (first) {
        position = target;
        speed = 0.0f;
    } else {
        // The speed moves towards a share of the remaining gap by at most one step and is cut off
        // there. With a gap of 0.4, a share of 0.5 and a step of 0.05, a speed of 0.18 becomes
        // 0.2, not 0.23.
        const float d = (target - position) * read_f32(rdram, row);
        const float step = read_f32(rdram, row + 4);
        if (d > 0.0f) {
            speed += step;
            if (speed > d) speed = d;
        } else {
            speed -= step;
            if (speed < d) speed = d;
        }
        position += speed;
    }
    write_f32(rdram, object + wd::foam_position, position);
    write_f32(rdram, object + wd::foam_speed, speed);
    const int32_t so = setpieces::trunc(position * static_cast<float>(read_u16(rdram, row + 0x0A))) + read_u16(rdram, row + 0x08);
    int32_t to = setpieces::trunc(static_cast<float>(read_u16(rdram, row + 0x0E)) * tw);
    // The first vertex decides for the whole strip, so the spacing between vertices is kept. It
    // must be read before the loop below overwrites it.
    if (read_s16(rdram, out + 10) >= 0x801) to -= 0x800;
    for (uint32_t i = 0; i < n; i++) {
        write_u16(rdram, out + vertex_bytes * i + 8, static_cast<uint16_t>(read_s16(rdram, base + 2 * i) - so));
        write_u16(rdram, out + vertex_bytes * i + 10, static_cast<uint16_t>(read_s16(rdram, last + vertex_bytes * i + 10) + to));
    }
    const uint8_t acc = static_cast<uint8_t>(read_u8(rdram, row + 0x11) + 2 * U32(read_s32(rdram, at::frame_ticks)));
    write_u8(rdram, row + 0x11, acc);
    write_u8(rdram, object + dbobj::opacity, pulse_alpha(rdram, ctx, acc + read_u8(rdram, row + 0x10)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(wave_origin_z, 0x1511CB2C, 24),
    GAME_FUNC(water_wave_update, 0x1511CB44, 2128),
    GAME_FUNC(shore_foam_update, 0x1511D394, 1064),
};
} // namespace

extern const FunctionTable water_wave_functions = functions;

} // namespace game
