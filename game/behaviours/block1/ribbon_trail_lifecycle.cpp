/*
 * Creates, stops and destroys ribbon trails, and sheds chunks from their emitters. A preset fills
 * a parameter block and a position on the stack and hands them to the create routine, which
 * extends the block into a full tail record, makes the object, starts its sound and copies the
 * tail in. Message 5 detaches the trail from its emitter. Both destroy routines silence the sound
 * before giving up the object, and shedding spends the amount owed in the tail, one unit for each
 * chunk.
 */
#include "game/behaviours/block1/ribbon_trail.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/modes/object_lists.h"
#include "game/kit.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/character_sounds.h"

namespace game {

namespace {

namespace rt = ribbon_trail;
namespace tl = ribbon_tail;
namespace rr = ribbon_trail_routines;
namespace rd = ribbon_trail_data;
namespace sr = ribbon_shed_record;
namespace lo = lit_object;
namespace ld = lit_object_desc;
namespace lc = lit_chunk;

RefusalLog ring_size_log("ribbon trail ring size outside 1..127: not created");
RefusalLog variant_log("ribbon trail preset variant above 2: none made");

// The sound's coordinates: truncated, then wrapped to 16 bits, so a trail
// beyond ±32767 stops the very sound it started.
uint32_t sound_coordinate(float v) {
    // For example 40000.7 truncates to 40000 and wraps to -25536.
    return static_cast<uint32_t>(static_cast<int16_t>(trunc_w_s(v)));
}

// The sound is found by position and key, not by a handle, so the coordinates must go through the
// same conversion as when it was started.
void stop_sound(uint8_t* rdram, recomp_context* ctx, vaddr trail) {
    const Vec3 at = read_vec3(rdram, trail + rt::emitter);
    fn::sound_stop_at_position(rdram, ctx, rr::sound, sound_coordinate(at.x), sound_coordinate(at.y),
                               sound_coordinate(at.z), rr::sound_key);
}

} // namespace

// The signed-byte ring indices allow at most 127 slots; an empty ring has
// nowhere to write its first point.
RECOMP_FUNC void ribbon_emitter_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr params = U32(ctx->r4), position = U32(ctx->r5);
    // Just the low byte counts: a request for 256 becomes 0 and is refused.
    const auto ring_size = static_cast<uint8_t>(ctx->r6);
    ctx->r2 = 0;
    if (ring_size == 0 || ring_size > rt::max_ring_size) return ring_size_log.report();
    StackFrame frame(rdram, ctx, 0xA8);
    const vaddr tail = frame.at(0x30), desc = tail + tl::size;
    fn::memcpy(rdram, ctx, into(tail), ptr(params), tl::params_size);
    // The caller supplies only the first part of the tail; the running state after it is set here,
    // because the stack memory is not cleared. The scale and its target start equal, at base plus
    // amplitude.
    const float scale = load(rdram, tail, tl::scale_base) + load(rdram, tail, tl::scale_amplitude);
    store(rdram, tail, tl::scale, scale);
    store(rdram, tail, tl::target_scale, scale);
    store(rdram, tail, tl::owed, 0.0f);
    store(rdram, tail, tl::coordinate, uint8_t{0});
    store(rdram, tail, tl::phase, uint8_t{0});
    store(rdram, tail, tl::sparks_owed, 0.0f);
    // Descriptor fields not stored below must read as 0, whatever the stack held before.
    for (vaddr a = desc; a < desc + ld::size; a += 4) write_u32(rdram, a, 0);
    const Vec3 at = read_vec3(rdram, position);
    write_vec3(rdram, desc, at);
    store(rdram, desc, ld::timer, int16_t{500});
    store(rdram, desc, ld::flags, rt::from_emitter);
    store(rdram, desc, ld::kind, rd::kind);
    store(rdram, desc, ld::part_count, ring_size);
    const uint32_t hooks = rd::hooks;
    const vaddr trail = U32(fn::lit_object_create(rdram, ctx, ptr(desc), tl::size, ribbon_point::size, hooks, hooks,
                                                  hooks, 0u, 0u, nullptr, rd::tag, rd::group));
    // Leaving before the sound starts means a failed creation leaves no sound playing without a
    // trail to stop it.
    if (trail == 0) return;
    const uint32_t pitch_bit = draw_u32(rdram, ctx) & 0x40;
    fn::sound_play_at_position(rdram, ctx, rr::sound, sound_coordinate(at.x), sound_coordinate(at.y),
                               sound_coordinate(at.z), 25000u, rr::sound_key, 600u, fn::sound_owner_hold.address, 0u, 0u, 8u,
                               pitch_bit);
    fn::memcpy(rdram, ctx, into(load(rdram, trail, rt::tail)), ptr(tail), tl::size);
    // Set last, since the calls above use r2 for their own results.
    ctx->r2 = reg_of(trail);
}

// Variant 0 pours along byte angle 0xAA from 150 units behind its spot;
// the others take their direction from a yaw and pitch and their position
// from the table.
RECOMP_FUNC void ribbon_trail_preset(uint8_t* rdram, recomp_context* ctx) {
    namespace pd = ribbon_preset_data;
    const uint32_t v = ctx->r4 & 0xFF;
    if (v >= pd::variants) return variant_log.report();
    StackFrame frame(rdram, ctx, 0x90);
    const vaddr params = frame.at(0x40), position = params + tl::params_size;
    // Parameters that no line below sets reach the create routine as 0.
    for (vaddr a = params; a < params + tl::params_size; a += 4) write_u32(rdram, a, 0);
    if (v == 0) {
        // 0xEA is 0xAA plus a quarter turn of 0x40, so the second cosine gives minus the sine of
        // the first angle. With 256 steps to a turn, x is about -0.51 and z about 0.86: the
        // emission is near (-5.1, 3, 8.6), and the start lies about 77 up in x and 129 down in z
        // from the origin.
        const float x = cosine_of_byte_angle(rdram, ctx, 0xAA), z = cosine_of_byte_angle(rdram, ctx, 0xEA);
        write_vec3(rdram, params + tl::emission, {10.0f * x, 3.0f, 10.0f * z});
        const Vec3 origin = read_vec3(rdram, pd::origin);
        write_vec3(rdram, position, {origin.x - 150.0f * x, origin.y, origin.z - 150.0f * z});
    } else {
        const int32_t yaw = v == 1 ? -69 : 24, pitch = v == 1 ? 28 : 15;
        fn::dir_from_angles(rdram, ctx, yaw, pitch, 9.35f, into(params + tl::emission));
        // The table is indexed by the variant number itself, 12 bytes to a vector, so variant 1
        // reads from byte 12 and not from the start.
        write_vec3(rdram, position, read_vec3(rdram, pd::positions + 12 * v));
    }
    store(rdram, params, tl::lift, read_f32(rdram, pd::lift + 4 * v));
    store(rdram, params, tl::phase_range, uint8_t{4});
    store(rdram, params, tl::scale_base, read_f32(rdram, pd::scale_base));
    store(rdram, params, tl::scale_amplitude, read_f32(rdram, pd::scale_amplitude));
    // Bits 2 and 4 turn on the fades at the oldest and the newest end when the trail is drawn.
    store(rdram, params, tl::flags, uint8_t{6});
    store(rdram, params, tl::rate, read_f32(rdram, pd::rate));
    store(rdram, params, tl::grey, uint8_t{128});
    store(rdram, params, tl::alpha_scale, int16_t{255});
    store(rdram, params, tl::growth, read_f32(rdram, pd::growth + 4 * v));
    store(rdram, params, tl::new_half_width, read_f32(rdram, pd::half_width + 4 * v));
    const uint8_t steps[] = {2, 5, 5, 51, 3, 85};  // coordinate step and range, the two fades
    // The bytes go to consecutive offsets, so their order must follow the fields' order in the
    // tail. For the fades, 5 x 51 and 3 x 85 both come to 255, the full alpha.
    for (uint32_t i = 0; i < sizeof steps; i++) write_u8(rdram, params + tl::coordinate_step.offset + i, steps[i]);
    store(rdram, params, tl::new_life, static_cast<int16_t>(read_u16(rdram, pd::life + 2 * v)));
    store(rdram, params, tl::spark_rate, read_f32(rdram, pd::shed_rate));
    // Ring sizes are halfwords 4 bytes apart, while the lives above are 2 bytes apart. The create
    // routine still applies its own limits to the value read.
    fn::ribbon_emitter_create(rdram, ctx, ptr(params), ptr(position), uint32_t{read_u16(rdram, pd::ring_size + 4 * v)});
}

RECOMP_FUNC void ribbon_trail_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // Must come before the destroy call, because the sound's position is read from the trail
    // itself.
    stop_sound(rdram, ctx, trail);
    fn::lit_object_destroy_retire(rdram, ctx, ptr(trail));
}

RECOMP_FUNC void ribbon_emitter_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    stop_sound(rdram, ctx, trail);
    fn::lit_object_destroy_free(rdram, ctx, ptr(trail));
}

RECOMP_FUNC void ribbon_trail_message(uint8_t* rdram, recomp_context* ctx) {
    if ((ctx->r6 & 0xFF) == 5) fn::ribbon_emitter_stop(rdram, ctx, into(U32(ctx->r4)));
}

// Once the emitter flag is cleared, drawing begins at the newest ring point instead of at the
// emitter. The object, its points and its sound stay: the sound is stopped by the destroy
// routines.
RECOMP_FUNC void ribbon_emitter_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), tail = load(rdram, trail, rt::tail);
    store(rdram, trail, rt::flags, static_cast<uint16_t>(load(rdram, trail, rt::flags) & ~rt::from_emitter));
    store(rdram, trail, lo::second, uint8_t{0});
    store(rdram, tail, tl::flags, static_cast<uint8_t>(load(rdram, tail, tl::flags) | tl::stopped));
}

// Each chunk flies along the emission direction pushed by a random offset
// on a sphere of the record's spread radius. Its caller enters only with
// the accumulator above 1, so one attempt is always made.
RECOMP_FUNC void ribbon_emitter_shed_chunks(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), tail = load(rdram, trail, rt::tail);
    const vaddr record = rd::shed_records + sr::size * load(rdram, tail, tl::shed_record);
    const uint32_t tag = load(rdram, trail, listed_object::tag), group = load(rdram, trail, listed_object::group);
    StackFrame frame(rdram, ctx, 0xB0);
    const vaddr desc = frame.at(0x40), header = desc + 0x20, render = header + lc::header_size;
    // Clears the descriptor and the chunk header together, as they lie back to back; the render
    // block after them is filled by its own call.
    for (vaddr a = desc; a < render; a += 4) write_u32(rdram, a, 0);
    write_vec3(rdram, desc, read_vec3(rdram, trail + rt::emitter));
    store(rdram, desc, ld::flags, lo::counts_down);
    store(rdram, header, lc::flags, uint8_t{8});
    store(rdram, header, lc::sprite, uint8_t{6});
    store(rdram, header, lc::fade_level, load(rdram, tail, tl::grey));
    // Narrowed to a byte: 255 passes unchanged, but a scale of 256 would give alpha 0.
    store(rdram, header, lc::alpha, static_cast<uint8_t>(load(rdram, tail, tl::alpha_scale)));
    write_plain_chunk_render(rdram, render);
    const Vec3 emission = read_vec3(rdram, tail + tl::emission);
    const float spread = load(rdram, record, sr::spread);
    do {
        // Every draw advances the random sequence, in the order speed, yaw, pitch, length, life,
        // width, gravity. Swapping them changes the chunks that a given random state produces.
        const float speed = draw_unit(rdram, ctx) * load(rdram, record, sr::speed_range) + load(rdram, record, sr::speed_base);
        const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
        const uint32_t pitch = draw_u32(rdram, ctx) & 0xFF;
        // Pitch splits the spread between the vertical and the level part, and yaw turns the level
        // part, so the offset's length is always the spread. With spread 2, yaw 0 and pitch 64, a
        // quarter turn, the level part is 0 and the offset is (0, -2, 0).
        const float level = spread * cosine_of_byte_angle(rdram, ctx, pitch);
        const Vec3 d{emission.x + level * sine_of_byte_angle(rdram, ctx, yaw),
                     emission.y - spread * sine_of_byte_angle(rdram, ctx, pitch),
                     emission.z + level * cosine_of_byte_angle(rdram, ctx, yaw)};
        store(rdram, desc, ld::part_count,
              static_cast<uint8_t>(draw_range(rdram, ctx, load(rdram, record, sr::length_base),
                                              load(rdram, record, sr::length_range))));
        store(rdram, desc, ld::timer,
              static_cast<int16_t>(draw_range(rdram, ctx, load(rdram, record, sr::life_base),
                                              load(rdram, record, sr::life_range))));
        store(rdram, header, lc::half_width,
              draw_unit(rdram, ctx) * load(rdram, record, sr::width_range) + load(rdram, record, sr::width_base));
        store(rdram, header, lc::gravity,
              draw_unit(rdram, ctx) * load(rdram, record, sr::gravity_range) + load(rdram, record, sr::gravity_base));
        // The pushed direction is not normalised, so the emission's length counts as well: length
        // 10 at speed 0.5 flies at about 5 before the offset.
        store(rdram, header, lc::velocity_x, speed * d.x);
        store(rdram, header, lc::velocity_y, speed * d.y);
        store(rdram, header, lc::velocity_z, speed * d.z);
        // The same descriptor and header serve every pass; only the randomly drawn fields are
        // stored again, and the rest keep the values set before the loop.
        fn::lit_model_chunk_create(rdram, ctx, into(desc), ptr(header), 0u, 1u, 7u, 0u, 0u, 0u, 0u, 0u, 0u, ptr(render),
                                   nullptr, tag, group);
        // The unit is spent whether or not a chunk was made, so the loop ends even when creation
        // fails. Owing 3.4 gives three attempts and leaves 0.4 for later; owing exactly 2 gives
        // one and leaves 1, since the test is strictly above 1.
        store(rdram, tail, tl::sparks_owed, load(rdram, tail, tl::sparks_owed) - 1.0f);
    } while (load(rdram, tail, tl::sparks_owed) > 1.0f);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ribbon_trail_destroy_retire, 0x150B3E74, 0),
    GAME_FUNC(ribbon_emitter_destroy_free, 0x150B3EE8, 0),
    GAME_FUNC(ribbon_emitter_create, 0x150B3F5C, 0),
    GAME_FUNC(ribbon_emitter_stop, 0x150B5060, 0),
    GAME_FUNC(ribbon_emitter_shed_chunks, 0x150B5088, 0),
    GAME_FUNC(ribbon_trail_message, 0x150B538C, 0),
    GAME_FUNC(ribbon_trail_preset, 0x150B648C, 0),
};
} // namespace

extern const FunctionTable ribbon_trail_lifecycle_functions = functions;

} // namespace game
