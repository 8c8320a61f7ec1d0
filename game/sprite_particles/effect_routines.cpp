// Effect routines of model pieces, falling sprites, puffs and bouncing
// particles, each run once a frame through a routine table.
#include "game/sprite_particles/effect_routines.h"

#include <algorithm>
#include <cmath>

#include "emitter_args.h"
#include "game/behaviours/common/random.h"
#include "game/sprite_particles/emitter_particles.h"
#include "game/sprite_particles/floor_decals.h"
#include "game/collision/height_queries.h"
#include "game/collision/world.h"
#include "game/emitters/effect_assets.h"
#include "game/hud/angles.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "game/sprite_particles/model_pieces.h"
#include "game/sprite_particles/particle_bursts.h"

namespace game {

namespace {

namespace mo = model_piece_object;
namespace erd = effect_routine_data;
namespace ep = emitter_particle;
using sprite_particles::trunc32;

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }
// Frame time in ticks. Motion, wobble, fade and life are multiplied or reduced by it, so a slow
// frame covers more ground in one call.
int32_t ticks(uint8_t* rdram) { return read_s32(rdram, emitter_particle_data::frame_ticks); }

// Takes whole-number coordinates, so callers with float positions truncate them first. The height
// comes back as an integer too.
int32_t floor_height(uint8_t* rdram, recomp_context* ctx, int32_t x, int32_t y, int32_t z) {
    return static_cast<int32_t>(fn::col_height_nearest(rdram, ctx, x, y, z, nullptr));
}

struct Ring {
    float y_above_floor, radius;
    uint32_t base;
    float spread;
    uint32_t count;
};

// The piece's bursts: (count, asset, speed, smallest, largest, spread,
// landing action, life, bounce).
struct Burst {
    // The initialisers in land rely on this field order. In case 1 the fragments get landing
    // action 2, not 1, so when they land they take the default bounce path instead of shattering
    // again.
    uint32_t count, asset;
    float speed, smallest, largest, spread;
    uint32_t landing, life;
    float bounce;
};

// A thin view of one piece in game memory: get and put go straight to that memory, so const
// methods still change the piece. The view must not be used after end().
class Piece {
public:
    Piece(uint8_t* rdram, recomp_context* ctx, vaddr p) : rdram_(rdram), ctx_(ctx), p_(p) {}

    float get(uint32_t offset) const { return read_f32(rdram_, p_ + offset); }
    void put(uint32_t offset, float v) const { write_f32(rdram_, p_ + offset, v); }
    uint8_t byte(uint32_t offset) const { return read_u8(rdram_, p_ + offset); }
    uint32_t tag() const { return read_u8(rdram_, p_ + 0x0C); }
    uint32_t group() const { return read_u8(rdram_, p_ + 0x01); }

    void burst(const Burst& b) const {
        fn::model_piece_burst(rdram_, ctx_, b.count, b.asset, get(mo::position), get(mo::position + 4),
                              get(mo::position + 8), b.speed, b.smallest, b.largest, b.spread, b.landing, b.life,
                              b.bounce, tag(), group());
    }
    void ring(const Ring& r) const {
        // The piece's y includes its floor_offset, because model_piece_fly has just set it to
        // floor plus offset. Subtracting the byte gives the floor itself, from which y_above_floor
        // is measured.
        const float x = get(mo::position), y = get(mo::position + 4) - byte(mo::floor_offset) + r.y_above_floor;
        fn::particle_ring_burst(rdram_, ctx_, x, y, get(mo::position + 8), r.radius, r.base, r.spread, 0u, r.count,
                                tag(), group());
    }
    void sparks(float speed) const {
        fn::particle_spark_burst(rdram_, ctx_, trunc32(get(mo::position)), trunc32(get(mo::position + 4) + 10.0f),
                                 trunc32(get(mo::position + 8)), 4u, speed, tag(), group());
    }
    // Releases the asset and destroys the piece.
    void end() const {
        // The asset number lives in the piece, so it has to be read and released before the object
        // is destroyed.
        fn::effect_asset_release(rdram_, ctx_, uint32_t{byte(mo::asset)});
        fn::object_destroy(rdram_, ctx_, into(p_));
    }
    void stop() const {
        for (uint32_t i = 0; i < 3; i++) {
            put(mo::velocity + 4 * i, 0.0f);
            put(mo::spin + 4 * i, 0.0f);
        }
    }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    vaddr p_;
};

// True when the landing ended the piece; `held` when it stopped for good.
bool land(uint8_t* rdram, recomp_context* ctx, const Piece& piece, vaddr p, bool& held) {
    // The caller calls land only while the piece is falling, so vy is negative here. A negative
    // vertical_bounce therefore gives a positive speed: -8 with a factor of -0.5 gives 4 upward.
    const float vy = piece.get(mo::velocity + 4);
    const float landing_speed = vy * piece.get(mo::vertical_bounce);
    switch (piece.byte(mo::landing_action)) {
    case 1:
        // Bursts and rings read position, tag and group from the piece, so they all come before
        // end(). Returning true then tells model_piece_fly to leave without touching the piece
        // again.
        piece.burst({4, 11, landing_speed, 0.5f, 1.0f, 60.0f, 2, 255, k(rdram, erd::shatter_bounce)});
        piece.ring({30, 50, 40, 200.0f / 65536, 20});
        piece.ring({15, 30, 40, 200.0f / 65536, 10});
        piece.end();
        return true;
    case 4:
        piece.burst({3, 11, landing_speed, 0.5f, k(rdram, erd::crumble_largest), 40.0f, 2, 60, -0.5f});
        piece.end();
        return true;
    case 3:
        piece.burst({2, 203, 6.0f, 0.5f, 1.0f, 60.0f, 5, 60, k(rdram, erd::spark_bounce)});
        piece.sparks(vy * 200.0f);
        piece.end();
        return true;
    case 6:
        piece.stop();
        // With a zero bounce and landing action 0, later landings take the default path with an
        // upward speed of zero, which stops the piece again. Gravity still pulls each frame, and
        // the landing test puts it back on the floor.
        piece.put(mo::vertical_bounce, 0.0f);
        write_u8(rdram, p + mo::landing_action, 0);
        // Starts a fresh 60 ticks of rest, whatever life was left, even if it was 0 for unlimited.
        // The held flag keeps this landing's frame from being deducted.
        write_u32(rdram, p + mo::life, 60);
        held = true;
        return false;
    case 8:
        piece.end();
        return true;
    default:
        break;
    }
    piece.put(mo::velocity, piece.get(mo::velocity) * piece.get(mo::horizontal_bounce));
    piece.put(mo::velocity + 8, piece.get(mo::velocity + 8) * piece.get(mo::horizontal_bounce));
    const float up = vy * piece.get(mo::vertical_bounce);
    piece.put(mo::velocity + 4, up);
    // Rebounds slower than 2 end the bouncing, so a piece comes to rest instead of hopping ever
    // lower. A landing at -3 with a factor of -0.5 gives 1.5 and stops; one at -8 gives 4 and goes
    // on.
    if (up < 2.0f) {
        piece.stop();
    } else {
        piece.ring({15, 20, 50, 30.0f / 65536, 4});
        const uint8_t action = piece.byte(mo::landing_action);
        // The random draw is made only for action 2, because the test short-circuits; other
        // actions leave the random sequence alone. One bit of the draw decides whether the piece
        // gets a new spin.
        if (action == 2 && (draw_u32(rdram, ctx) & 0x8000)) {
            // The upper 16 bits taken as signed run from -32768 to 32767, which scales to -5 up to
            // just under 5. With the 40 added, the new spin lies between 35 and 45, before the
            // damping below.
            const float spin = static_cast<float>(static_cast<int16_t>(draw_u32(rdram, ctx) >> 16)) * 10.0f / 65536.0f;
            piece.put(mo::spin, spin + 40.0f);
        } else if (action == 5) {
            piece.sparks(up * 200.0f);
        }
    }
    piece.put(mo::spin, piece.get(mo::spin) * piece.get(mo::spin_damping));
    piece.put(mo::spin + 8, piece.get(mo::spin + 8) * piece.get(mo::spin_damping));
    return false;
}

} // namespace

RECOMP_FUNC void model_piece_fly(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const Piece piece(rdram, ctx, p);
    const int32_t n = ticks(rdram);
    const float t = static_cast<float>(n);
    piece.put(mo::position, piece.get(mo::position) + piece.get(mo::velocity) * t);
    piece.put(mo::position + 8, piece.get(mo::position + 8) + piece.get(mo::velocity + 8) * t);
    for (uint32_t i = 0; i < 3; i++) {
        piece.put(mo::rotation + 4 * i, piece.get(mo::rotation + 4 * i) + piece.get(mo::spin + 4 * i) * t);
    }
    // Velocity is updated before height, so this frame's fall already includes this frame's
    // gravity. For t = 2 a resting piece gets speed -1 and drops by 2.
    piece.put(mo::velocity + 4, piece.get(mo::velocity + 4) + -0.5f * t);
    piece.put(mo::position + 4, piece.get(mo::position + 4) + piece.get(mo::velocity + 4) * t);
    const uint8_t flags = piece.byte(mo::flags);
    if (flags & 0x01) {
        // The byte wraps at 256, so at 8 per tick the wobble repeats every 32 ticks. The scale is
        // worked out from wobble_base each time, so errors do not build up.
        const uint8_t phase = static_cast<uint8_t>(piece.byte(mo::wobble_phase) + 8 * n);
        write_u8(rdram, p + mo::wobble_phase, phase);
        const float s = sprite_particles::byte_sin(rdram, ctx, phase);
        piece.put(mo::scale_y, (s * k(rdram, erd::wobble_depth) + 1.0f) * piece.get(mo::wobble_base));
    }
    if (flags & 0x02) {
        // Turns the piece to face along its flight. This replaces the first two rotation angles
        // that spin has just advanced; the third keeps its spin.
        const float vx = piece.get(mo::velocity), vy = piece.get(mo::velocity + 4), vz = piece.get(mo::velocity + 8);
        piece.put(mo::rotation + 4, fn::atan2f_positive(rdram, ctx, vx, vz) * k(rdram, erd::yaw_unit));
        piece.put(mo::rotation, fn::atan2f_positive(rdram, ctx, -vy, std::sqrt(vx * vx + vz * vz)) *
                                    k(rdram, erd::pitch_unit));
    }
    fn::col_select_set(rdram, ctx, 0u);
    const float floor = static_cast<float>(
        floor_height(rdram, ctx, trunc32(piece.get(mo::position)), trunc32(piece.get(mo::position + 4)),
                     trunc32(piece.get(mo::position + 8))) + piece.byte(mo::floor_offset));
    bool held = false;
    // A piece below the floor but moving up is left alone, so a rebound is not taken for a second
    // landing.
    if (piece.get(mo::position + 4) < floor && piece.get(mo::velocity + 4) < 0.0f) {
        piece.put(mo::position + 4, floor);
        if (land(rdram, ctx, piece, p, held)) return;
    }
    const int32_t life = read_s32(rdram, p + mo::life);
    // A life of 0 means no time limit, so such a piece never starts to fade here.
    if (held || life == 0) return;
    if (life - n > 0) {
        write_u32(rdram, p + mo::life, static_cast<uint32_t>(life - n));
        return;
    }
    write_u8(rdram, p + mo::draw_mode, 2);
    const int32_t alpha = piece.byte(mo::alpha) - 4 * n;
    if (alpha > 0) {
        write_u8(rdram, p + mo::alpha, static_cast<uint8_t>(alpha));
        // Life is held at 1 during the fade, since 0 would mean unlimited and freeze the piece
        // half transparent. From alpha 255 at one tick a frame, 63 steps leave 3 and the 64th ends
        // the piece.
        write_u32(rdram, p + mo::life, 1);
    } else {
        piece.end();
    }
}

RECOMP_FUNC void sprite_fall_land(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x30);
    const int32_t x = read_s16(rdram, s + 0x20), y = read_s16(rdram, s + 0x22), z = read_s16(rdram, s + 0x24);
    const int32_t bottom = y + read_s16(rdram, s + 0x2A);
    // The floor height kept at 0x14 is looked up again only once the sprite's bottom has reached
    // it. The fresh value then decides whether the sprite has really landed or there is a lower
    // floor to fall to.
    if (read_s32(rdram, s + 0x14) >= bottom) {
        fn::col_select_set(rdram, ctx, 0u);
        write_u32(rdram, s + 0x14, static_cast<uint32_t>(floor_height(rdram, ctx, x, y, z)));
    }
    const int32_t floor = read_s32(rdram, s + 0x14);
    if (floor < bottom) {
        // Still in the air: both 16-bit speeds are scaled by the drag factor and truncated toward
        // zero.
        for (uint32_t speed : {0x26u, 0x28u}) {
            write_u16(rdram, s + speed, static_cast<uint16_t>(trunc32(read_s16(rdram, s + speed) * k(rdram, erd::air_drag))));
        }
        return;
    }
    write_u16(rdram, s + 0x38, 0);
    const vaddr t = frame.at(0x10);
    // Clears all 24 bytes of the template, because the writes below leave gaps that would
    // otherwise hold old stack contents.
    for (uint32_t i = 0; i < 24; i += 4) write_u32(rdram, t + i, 0);
    const uint32_t b = read_u8(rdram, s + 0x3B);
    // Integer arithmetic maps the byte to a size from 204 to 408: 0 gives 204, 100 gives 80 + 204
    // = 284, and 255 gives 204 + 204 = 408.
    const uint16_t size = static_cast<uint16_t>(b * 4096 / 5100 + 204);
    write_u32(rdram, t + 0x00, read_u32(rdram, erd::puff_sprite));
    write_u16(rdram, t + 0x06, 0x100);
    write_u16(rdram, t + 0x08, static_cast<uint16_t>(x));
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(floor + 10));
    write_u16(rdram, t + 0x0C, static_cast<uint16_t>(z));
    write_u16(rdram, t + 0x0E, size);
    write_u16(rdram, t + 0x10, size);
    write_u8(rdram, t + 0x14, 3);
    write_u8(rdram, t + 0x15, static_cast<uint8_t>(b));
    fn::object_create_from_template24(rdram, ctx, ptr(t), uint32_t{read_u8(rdram, s + 0x0C)},
                                      uint32_t{read_u8(rdram, s + 0x01)});
}

RECOMP_FUNC void puff_leave_decal(uint8_t* rdram, recomp_context* ctx) {
    const vaddr puff = U32(ctx->r4);
    // Nothing happens until the puff's counter reaches 0x300, so the decal appears late in the
    // puff's run.
    if (read_s16(rdram, puff + 0x14) < 0x300) return;
    StackFrame frame(rdram, ctx, 24);
    const uint32_t which = draw_u32(rdram, ctx) % 3;
    const uint32_t angle = draw_u32(rdram, ctx) % 360;
    // The size grows from 25 to 50 with the puff's byte: 0 gives 25, 128 gives 25 + 12 = 37, and
    // 255 gives 50. The 10 taken off y below matches the 10 that sprite_fall_land adds to the
    // floor height.
    const uint32_t size = 25 + 25 * uint32_t{read_u8(rdram, puff + 0x25)} / 255;
    fn::floor_decal_create(rdram, ctx, static_cast<float>(read_s16(rdram, puff + 0x18)),
                           static_cast<float>(read_s16(rdram, puff + 0x1A) - 10),
                           static_cast<float>(read_s16(rdram, puff + 0x1C)), 100u, 0u, 32u + which,
                           static_cast<float>(angle), 0u, size, 0u, 0x100u, 0u, uint32_t{read_u8(rdram, puff + 0x0C)},
                           uint32_t{read_u8(rdram, puff + 0x01)});
}

RECOMP_FUNC void particle_behave_bounce(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const int32_t n = ticks(rdram);
    // emitter_particle_update has already lowered the timer for this frame before it calls this
    // behaviour.
    const int32_t timer = load(rdram, p, ep::timer);
    int32_t alpha = load(rdram, p, ep::alpha);
    // Fades in by 16 per tick while the timer runs, so 0 reaches 255 in 16 ticks. Once the timer
    // is 0 it fades out by 4 per tick, taking 64 ticks from full.
    alpha = timer != 0 ? std::min(255, alpha + 16 * n) : std::max(0, alpha - 4 * n);
    store(rdram, p, ep::alpha, alpha);
    if (timer == 0 && alpha == 0) {
        // The result 1 makes emitter_particle_update expire the timed entry and destroy the
        // particle, so it must be returned only when the fade is complete.
        ctx->r2 = 1;
        return;
    }
    StackFrame frame(rdram, ctx, 24);
    // The vertical step follows in emitter_particle_update after this returns, so this only
    // changes the speed. Any bounce below therefore already shapes this frame's movement.
    store(rdram, p, ep::speed_y, load(rdram, p, ep::speed_y) - 300);
    fn::particle_move_horizontal(rdram, ctx, into(p));
    const int32_t f = floor_height(rdram, ctx, load(rdram, p, ep::position[0]), load(rdram, p, ep::position[1]),
                                   load(rdram, p, ep::position[2])) + 10;
    write_u16(rdram, p + ep::param, static_cast<uint16_t>(f));
    // f is the floor height plus 10, so the particle turns back 10 above the floor. A speed of
    // -1200 becomes 600, half as fast and upward.
    if (load(rdram, p, ep::position[1]) < f) {
        store(rdram, p, ep::position[1], f);
        store(rdram, p, ep::speed_y, trunc32(static_cast<float>(load(rdram, p, ep::speed_y)) * -0.5f));
        fn::particle_scale_vxz(rdram, ctx, into(p), 230u);
    }
    // Set last because the calls above run on the same context and may leave their own value in
    // r2.
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(model_piece_fly, 0x15169C70, 0),
    GAME_FUNC(sprite_fall_land, 0x1516A3F4, 0),
    GAME_FUNC(puff_leave_decal, 0x1516A538, 0),
    GAME_FUNC(particle_behave_bounce, 0x1516A648, 0),
};
} // namespace

// A const object at namespace scope has internal linkage by default; extern makes the table
// visible to other source files.
extern const FunctionTable effect_routine_functions = functions;

} // namespace game
