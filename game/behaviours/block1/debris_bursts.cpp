/*
 * Works a few visual effects directly on the game's memory: a timed sprite source tied to a
 * camera, a slide between two points, and a set of bursts around a character. The spawn routine
 * lays out 8 payload bytes at 0x28 that the tick and message routines then share: the camera word,
 * and the countdown half at 0x2C. The tick launches a sprite once the countdown goes negative and
 * leaves a speed in the sprite's tail for the rise routine to apply. The slide and the character
 * bursts share no state with the rest.
 */
#include "game/behaviours/block1/debris_bursts.h"

#include "burst_records.h"
#include "game/behaviours/common/external_routines.h"
#include "game/kernel/standard_library.h"
#include "game/tables.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/screen_template.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace dd = debris_burst_data;
using namespace block1_bursts;

// The offset counts bytes, not entries, so neighbouring floats are 4 apart: 0x1C is the eighth.
float data(uint8_t* rdram, uint32_t offset) { return read_f32(rdram, dd::burst_floats + offset); }

} // namespace

RECOMP_FUNC void camera_emitter_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, dd::camera_emitter_update, 0xFFFFFFFFu,
                                                0u, dd::camera_emitter_kind, 8u, tag, group));
    if (o == 0) return;
    StackFrame frame(rdram, ctx, 8);
    const vaddr payload = frame.at(0);
    write_u32(rdram, payload, camera);
    // With a count of zero, the first tick that sees any frame ticks goes negative and launches a
    // sprite without a wait.
    write_u32(rdram, payload + 4, 0);  // the countdown and the half after it
    fn::memcpy(rdram, ctx, into(o + 0x28), ptr(payload), 8u);
}

RECOMP_FUNC void camera_sprite_spawner_tick(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const int32_t timer = read_s16(rdram, o + 0x2C) - S32(read_u32(rdram, behaviours_at::frame_ticks));
    write_u16(rdram, o + 0x2C, static_cast<uint16_t>(timer));
    // Zero still waits: a count of 2 less 2 ticks returns here, and a later tick launches.
    if (static_cast<int16_t>(timer) >= 0) return;
    const vaddr camera = read_u32(rdram, o + 0x28);
    StackFrame frame(rdram, ctx, 0xD8);
    // The 88 template bytes run from frame offset 0x20 up to 0x78, where the tail begins, so a
    // longer template means moving the tail.
    const Fill t(rdram, frame.at(0x20), 88);
    const Fill tail(rdram, frame.at(0x78), dd::sprite_tail_size);
    // A draw of 0.5 gives 0, a draw of 0 gives -135. Each draw uses up a random number, so
    // reordering these lines changes which value each field gets.
    t.f(0x00, draw_unit(rdram, ctx) * 270.0f - 135.0f);
    t.f(0x04, -120.0f);
    t.f(0x08, draw_unit(rdram, ctx) * 10.0f + 3.0f);
    t.f(0x0C, draw_unit(rdram, ctx) * 17.0f + 9.0f);
    t.b(0x10, 171);
    t.h(0x12, 1000);
    t.h(0x14, 49);
    t.h(0x16, 1);
    t.h(0x18, 255);
    // The remainder is 0 to 155, which keeps this entry within 100 to 255.
    t.bytes(0x1A, {7, 255, 255, 255, static_cast<int32_t>(100 + draw_u32(rdram, ctx) % 156), 255, 255, 255, 255, 255});
    t.words(0x28, {0x00200004, 0x001F0601, 3, 34, 128, 32});
    t.b(0x41, 7);
    // The byte at 0x23D is read only if the camera's first 0x240 bytes lie in memory; otherwise
    // the field gets 0.
    t.b(0x44, in_ram(camera, 0x240) ? read_u8(rdram, camera + 0x23D) : 0);
    t.f(0x48, 1.0f);
    t.f(0x4C, 1.0f);
    tail.w(0x00, camera);
    tail.f(0x10, draw_unit(rdram, ctx) * read_f32(rdram, dd::rise_speeds) + read_f32(rdram, dd::rise_speeds + 4));
    const vaddr sprite = U32(fn::effect_template_create(rdram, ctx, ptr(t.base), dd::sprite_routine, nullptr, 0u,
                                                        dd::sprite_tail_size, uint32_t{read_u8(rdram, o + 0x0C)}, 0u));
    if (sprite != 0) {
        // Tail offset 0x10 lands at 0x80 of the sprite, where camera_sprite_rise reads its speed.
        // The loop moves whole words, so the tail size has to be a multiple of 4.
        for (uint32_t i = 0; i < dd::sprite_tail_size; i += 4) write_u32(rdram, sprite + 0x70 + i, read_u32(rdram, tail + i));
    }
    // The wait restarts at 25 to 175 ticks even when no sprite could be made, so a failed creation
    // is not retried at once.
    write_u16(rdram, o + 0x2C, static_cast<uint16_t>(25 + draw_u32(rdram, ctx) % 151));
}

RECOMP_FUNC void camera_sprite_spawner_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // Only these two carry a word; other messages may come with no data.
    if ((code != 33 && code != 0) || !in_ram(data, 4)) return;
    const vaddr camera = read_u32(rdram, o + 0x28), named = read_u32(rdram, data);
    // Message 33 names the camera itself; message 0 names an object that must hold this camera at
    // 0x318, hence the 0x31C-byte range check before that word is read.
    const bool ends = code == 33 ? named == camera
                                 : in_ram(named, 0x31C) && read_u32(rdram, named + 0x318) == camera;
    if (ends) fn::object_destroy(rdram, ctx, into(o));
}

RECOMP_FUNC void camera_sprite_rise(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float height = read_f32(rdram, s + 0x14) + read_f32(rdram, s + 0x80) * read_f32(rdram, behaviours_at::frame_time);
    write_f32(rdram, s + 0x14, height);
    // The new height is stored before this test, and a height exactly at the top still returns 1.
    ctx->r2 = height > dd::top ? 0 : 1;
}

RECOMP_FUNC void dbobj_segment_slide(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // Rate and phase are stored as halves in which 16384 stands for 1.0, so 4096 is a quarter of
    // the way.
    float rate = static_cast<float>(read_s16(rdram, o + 0x3C)) / 16384.0f;
    float phase = static_cast<float>(read_s16(rdram, o + 0x3E)) / 16384.0f;
    // The decay takes its share once per call, whatever the frame's ticks; only the phase step
    // below scales with them.
    rate -= rate * read_f32(rdram, dd::slide_decay);
    phase += rate * static_cast<float>(static_cast<int32_t>(read_u32(rdram, behaviours_at::frame_ticks)));
    for (uint32_t axis = 0; axis < 3; axis++) {
        const float start = static_cast<float>(read_s16(rdram, o + 0x7C + 2 * axis));
        const float end = static_cast<float>(read_s16(rdram, o + 0x82 + 2 * axis));
        // With start 100, end 300 and phase 0.25 this writes 100 + 200 x 0.25 = 150.
        write_u16(rdram, o + 0x10 + 2 * axis, static_cast<uint16_t>(trunc32(start + (end - start) * phase)));
    }
    // The clamp bounds the stored phase, not the position already written: 1.0 stores as 16384,
    // while 2.0 would be 32768 and overflow the signed half.
    if (phase > 1.0f) phase = 1.0f;
    write_u16(rdram, o + 0x3C, static_cast<uint16_t>(trunc32(rate * 16384.0f)));
    write_u16(rdram, o + 0x3E, static_cast<uint16_t>(trunc32(phase * 16384.0f)));
}

RECOMP_FUNC void type_death_debris_bursts(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (c == 0) return;
    // The bursts take one size factor, the mean of the two scales: 1.0 and 2.0 give 1.5.
    const float s = (load(rdram, c, ch::scale_h) + load(rdram, c, ch::scale_v)) * 0.5f;
    const auto k = [&](uint32_t offset) { return data(rdram, offset); };
    StackFrame frame(rdram, ctx, 0x120);
    const vaddr centre = frame.at(0x40), radius = frame.at(0x4C), height = frame.at(0x50), contact = frame.at(0x58),
                angles = frame.at(0x88);
    write_vec3(rdram, centre, {});
    fn::char_bounds(rdram, ctx, ptr(c), into(centre), into(radius), into(height));
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    const Vec3 p = read_vec3(rdram, centre);

    // This record and the two after it reuse the same stack space at 0x90, so each burst call must
    // come before the next record is filled.
    const Fill grouped(rdram, frame.at(0x90), 0x44);
    fill_particle_ranges(grouped, {10, 0, p, 0, 255, -64, 50, 13.0f, 9.0f, k(0x00), k(0x04), 75, 40, s, 0.0f, k(0x08)});
    grouped.f(0x3C, 1.0f);
    grouped.b(0x40, 11);
    fn::particle_burst_sprite_list(rdram, ctx, ptr(grouped.base), ptr(dd::grouped_sprites), ptr(dd::grouped_scales),
                                   10u, nullptr, 0u, 0u, 1u, 0xFFFFFFFFu, ptr(contact), 55.0f, 0u, 0u, tag, group);

    const Fill ranged(rdram, frame.at(0x90), particle_ranges_size);
    fill_particle_ranges(ranged, {17, 9, p, 0, 255, -63, 75, 14.0f, 11.0f, k(0x0C), k(0x10), 40, 20, k(0x14), k(0x18),
                                  k(0x1C)});
    fn::particle_burst_from_ranges(rdram, ctx, ptr(ranged.base), ptr(dd::ranged_sprites), ptr(dd::ranged_scales), 1u,
                                   10.0f, 0u, tag, group);

    const Fill a(rdram, angles, 8);
    a.h(0, 0);
    a.h(2, 255);
    a.h(4, -43);
    a.h(6, 26);
    const Fill d(rdram, frame.at(0x90), 0x44);
    d.v3(0x00, p);
    // The six floats fill 0x0C to 0x23 and the eight halves 0x24 to 0x33, ending right before the
    // byte at 0x34 that the last loop sets.
    for (uint32_t i = 0; i < 6; i++) d.copy(0x0C + 4 * i, dd::burst_floats + 0x20 + 4 * i);
    const int16_t halves[] = {4, 3, 3, 3, 30, 20, 155, 100};
    for (uint32_t i = 0; i < 8; i++) d.h(0x24 + 2 * i, halves[i]);
    d.f(0x38, 0.5f);
    d.h(0x3C, 16);
    d.h(0x3E, 15);
    d.w(0x40, 0);
    // Only the byte at 0x34 changes between the three bursts; position, angles and ranges are
    // filled once and used again.
    for (uint32_t kind : {0u, 2u, 10u}) {
        d.b(0x34, static_cast<int32_t>(kind));
        fn::debris_burst_from_ranges(rdram, ctx, ptr(angles), ptr(d.base), ptr(contact), tag, group);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_emitter_spawn, 0x150BDE90, 0),
    GAME_FUNC(camera_sprite_spawner_tick, 0x150BDF0C, 580),
    GAME_FUNC(camera_sprite_spawner_message, 0x150BE150, 116),
    GAME_FUNC(camera_sprite_rise, 0x150BE1C4, 76),
    GAME_FUNC(dbobj_segment_slide, 0x150BE2E8, 0),
    GAME_FUNC(type_death_debris_bursts, 0x150BE494, 0),
};
} // namespace

// A const object at namespace scope is private to its file unless declared extern, so the keyword
// keeps this table linkable from elsewhere.
extern const FunctionTable debris_burst_functions = functions;

} // namespace game
