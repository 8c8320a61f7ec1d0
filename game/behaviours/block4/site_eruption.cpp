// Room 43's set piece: three marked sites that erupt together on a script
// command, and the room's small hooks (camera distances, a falloff seen
// from a view, two per-frame hooks counting the shared site timers down).
// A missing site is skipped; the sounds, shakes and rumble come regardless.
#include "game/behaviours/block4/site_sounds.h"

#include "game/behaviours/common/random.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/rumble.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/scripting/level_entity.h"
#include "game/tables.h"
#include "game/attach_effects/bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/tank.h"
#include "game/behaviours/common/angles.h"
#include "game/lights/view_shake.h"
#include "game/attach_effects/piece_bursts.h"

namespace game {

namespace {

namespace sx = site_eruption_data;
namespace ent = level_entity;

// Holds the index of the last view, not the number of views, so loops over it include the end
// value.
constexpr vaddr last_view_at = 0x80082FA0;

// One eruption sound: its id, a fixed place in the level, and a word handed to the sound's
// callback.
struct SiteSound {
    uint32_t id;
    int16_t x, y, z;
    uint32_t setting;
};
constexpr SiteSound site_sounds[] = {
    {696, -2038, 1560, -2631, 45},
    {695, -319, -273, -3419, 0},
    {694, 1519, 947, -2633, 90},
};

// Gives the site's entity address, or zero both for an index past the table and for an empty
// place, so callers need a single test.
vaddr site(uint8_t* rdram, uint32_t n) { return n < sx::site_count ? read_u32(rdram, sx::site_entities + 4 * n) : 0; }

// Reads a signed halfword field as a float; nothing is divided, so a stored -300 comes back as
// -300.0.
float half(uint8_t* rdram, vaddr e, RecordField<int16_t> f) { return static_cast<float>(load(rdram, e, f)); }

void put_f(uint8_t* rdram, vaddr at, uint32_t offset, float v) { write_f32(rdram, at + offset, v); }

// The descriptor of one ranged burst; only the yaw and the position change
// from burst to burst.
void fill_burst(uint8_t* rdram, vaddr d, uint32_t angle, Vec3 at) {
    // The same buffer is filled again for each burst, so it is cleared before the fixed values go
    // in.
    for (uint32_t i = 0; i < sx::burst_size; i += 4) write_u32(rdram, d + i, 0);
    // The yaw starts 40 below the chosen angle and may go negative: angle 10 gives -30, stored as
    // 0xFFE2.
    write_u16(rdram, d + 0x00, static_cast<uint16_t>(angle - 40));
    write_u16(rdram, d + 0x02, 80);
    write_u16(rdram, d + 0x04, static_cast<uint16_t>(-32));
    write_u16(rdram, d + 0x06, 43);
    write_u32(rdram, d + 0x08, 1);
    write_u32(rdram, d + 0x0C, 8);
    write_vec3(rdram, d + 0x10, at);
    put_f(rdram, d, 0x1C, 249.0f);
    // These table values are moved as raw words, with no conversion between integer and float.
    write_u32(rdram, d + 0x20, read_u32(rdram, sx::burst_floats));
    put_f(rdram, d, 0x24, 506.0f);
    put_f(rdram, d, 0x28, 100.0f);
    write_u32(rdram, d + 0x2C, read_u32(rdram, sx::burst_floats + 4));
    write_u32(rdram, d + 0x30, read_u32(rdram, sx::burst_floats + 8));
    write_u32(rdram, d + 0x34, 3);
    write_u32(rdram, d + 0x38, 2);
    put_f(rdram, d, 0x3C, 90.0f);
    write_u32(rdram, d + 0x40, read_u32(rdram, sx::burst_floats + 12));
    put_f(rdram, d, 0x44, -2.0f);
    write_u32(rdram, d + 0x48, read_u32(rdram, sx::burst_floats + 16));
    const uint16_t shorts[6] = {12, 50, 100, 100, 12, 12};
    for (uint32_t i = 0; i < 6; i++) write_u16(rdram, d + 0x4C + 2 * i, shorts[i]);
    write_u8(rdram, d + 0x58, 0xFF);
}

} // namespace

// Spawns one particle ring at the middle of the site, then three or four bursts around its edge.
// The index is cut to a byte, and a missing site returns before any random number is drawn.
RECOMP_FUNC void site_eruption_burst(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4) & 0xFF;
    const vaddr e = site(rdram, n);
    if (e == 0) return;
    // The entity's y is its base, so half the height is added to reach the middle: base 100 and
    // height 60 give 130.
    const Vec3 centre{half(rdram, e, ent::pos[0]), half(rdram, e, ent::pos[1]) + half(rdram, e, ent::extent[1]) * 0.5f,
                      half(rdram, e, ent::pos[2])};
    // Sixteen bytes for the centre, eight for the x and z pair from polar_to_xz, and the rest for
    // the burst descriptor.
    StackFrame frame(rdram, ctx, 16 + 8 + sx::burst_size);
    const vaddr at = frame.at(0), xz = frame.at(16), burst = frame.at(24);
    write_vec3(rdram, at, centre);
    const float r = draw_unit(rdram, ctx);
    // The remainder is 0 to 55, which keeps the value passed on between 200 and 255.
    const uint32_t a = draw_u32(rdram, ctx) % 56;
    fn::particle_ring_spawn(rdram, ctx, ptr(at), 12.0f + r * 4.0f, std::bit_cast<float>(sx::ring_curve_bits),
                            static_cast<float>(200 + a), read_f32(rdram, sx::ring_tilt), 255u, 1u);
    const uint32_t count = 3 + (draw_u32(rdram, ctx) & 1);
    // Each site has two halfwords in the table, the first angle and the span, hence the stride of
    // four bytes.
    const uint32_t first = read_u16(rdram, sx::angle_ranges + 4 * n), span = read_u16(rdram, sx::angle_ranges + 4 * n + 2);
    for (uint32_t i = 0; i < count; i++) {
        // Adding one makes the span inclusive and keeps the divisor from being zero when the span
        // is 0. The mask wraps a full turn of 256: first 240 plus 20 gives 260, which becomes 4.
        const uint32_t angle = (first + draw_u32(rdram, ctx) % (span + 1)) & 0xFF;
        fn::polar_to_xz(rdram, ctx, angle, half(rdram, e, ent::extent[0]), into(xz), into(xz + 4));
        // polar_to_xz gives offsets from the origin, so the site's x and z are added. The height
        // is drawn at random between the base and the top.
        const Vec3 p{read_f32(rdram, xz) + half(rdram, e, ent::pos[0]),
                     half(rdram, e, ent::pos[1]) + draw_unit(rdram, ctx) * half(rdram, e, ent::extent[1]),
                     read_f32(rdram, xz + 4) + half(rdram, e, ent::pos[2])};
        fill_burst(rdram, burst, angle, p);
        fn::burst_spawn_ranged(rdram, ctx, ptr(burst), 255u, 1u);
    }
}

// Sets off everything at once. Missing sites are dealt with inside site_eruption_burst, so this
// loop and the effects after it need no check.
RECOMP_FUNC void site_eruption_command(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t n = 0; n < sx::site_count; n++) fn::site_eruption_burst(rdram, ctx, n);
    for (const SiteSound& s : site_sounds) {
        // Coordinates travel as the low 16 bits of a word: -2038 is passed as 0xF80A.
        fn::sound_play_at_position(rdram, ctx, s.id, U32(s.x) & 0xFFFF, U32(s.y) & 0xFFFF, U32(s.z) & 0xFFFF, 28000u,
                                   9000u, 7000u, fn::sound_cb_delayed_one_shot.address, s.setting, 0u, 0u, 0u);
    }
    // Read as signed, with the end included: 0 shakes one view, and -1 would shake none.
    const int32_t last = S32(read_u32(rdram, last_view_at));
    for (int32_t v = 0; v <= last; v++) fn::func_15164F0C(rdram, ctx, 4u, U32(v), nullptr, 255u, 1u);
    namespace rd = rumble_descriptor;
    StackFrame frame(rdram, ctx, rd::size);
    const vaddr d = frame.at(0);
    // Both words are cleared first, so descriptor bytes without a store below are zero.
    write_u32(rdram, d, 0);
    write_u32(rdram, d + 4, 0);
    store(rdram, d, rd::flags, uint8_t{1});
    store(rdram, d, rd::duration, int16_t{100});
    store(rdram, d, rd::strength, uint8_t{8});
    store(rdram, d, rd::mask, uint8_t{15});
    store(rdram, d, rd::handler, int8_t{-1});
    fn::rumble_start(rdram, ctx, ptr(d), 0u, 255u, 0u);
}

// Writes the current and the default height together, so the two agree after the call.
RECOMP_FUNC void room_camera_distance_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    store(rdram, camera, camera_record::height_setting, 500.0f);
    store(rdram, camera, camera_record::default_height_setting, 500.0f);
    store(rdram, camera, camera_record::follow_distance, 800.0f);
}

// The result is returned in f0. Only site 0 is measured, and without it the answer is 1.0.
RECOMP_FUNC void site_view_falloff(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), e = site(rdram, 0);
    if (e == 0) {
        ctx->f0.fl = 1.0f;
        return;
    }
    StackFrame frame(rdram, ctx, 16);
    write_vec3(rdram, frame.at(0), {half(rdram, e, ent::pos[0]), half(rdram, e, ent::pos[1]), half(rdram, e, ent::pos[2])});
    // The falloff's own f0 is left in place as this function's result, so nothing that changes f0
    // may follow the call.
    fn::distance_falloff(rdram, ctx, ptr(object), ptr(frame.at(0)), 2007.0f, 9005.0f,
                         read_f32(rdram, sx::falloff_factor));
}

// A call takes a whole frame's ticks off the shared timers, so running two of the tick hooks in
// one frame would count them down twice as fast.
RECOMP_FUNC void site_timers_tick_hook(uint8_t* rdram, recomp_context* ctx) {
    fn::site_timers_tick(rdram, ctx, 0u);
}

RECOMP_FUNC void site_timers_tick_hook_b(uint8_t* rdram, recomp_context* ctx) {
    fn::site_timers_tick(rdram, ctx, U32(ctx->r4));
    // The timers have already been counted down by now; only the tread scrolling depends on the
    // flag, which must be exactly 1.
    if (read_u8(rdram, sx::cutscene_flag) != 1) return;
    // The search does not stop at the first match, so each searched record of this type gets its
    // treads scrolled.
    for (uint32_t i = 0; i < character_data::searched_slots; i++) {
        const vaddr c = character_data::character_records + character_record::size * i;
        if (load(rdram, c, character_record::type) == sx::scrolled_type) {
            fn::tank_tread_scroll(rdram, ctx, ptr(c), 20u, 20u);
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(room_camera_distance_set, 0x150FCA00, 36),
    GAME_FUNC(site_eruption_command, 0x150FCA30, 400),
    GAME_FUNC(site_eruption_burst, 0x150FCBC0, 860),
    GAME_FUNC(site_view_falloff, 0x150FCF1C, 148),
    GAME_FUNC(site_timers_tick_hook, 0x150FCFB0, 36),
    GAME_FUNC(site_timers_tick_hook_b, 0x150FDD10, 144),
};
} // namespace

extern const FunctionTable site_eruption_functions = functions;

} // namespace game
