/*
 * Runs swarms of sprites that trail a moving controller object, and also spawns a single puff near
 * a character. particle_cluster_spawn creates a controller and its sprites, each holding the
 * controller's address. On updates, target_mover_update moves the controller towards its target
 * and sets its spread, view mask and sound, while cluster_sprite_update steers each sprite by the
 * controller's centre and spread. The find, follow, set and destroy calls reach a cluster by its
 * kind. Sprites read their controller freely, so it must outlive them.
 */
#include "game/framework/particle_clusters.h"

#include <algorithm>
#include <cmath>

#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/gfx/matrix.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/modes/object_lists.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/gfx/sphere_visibility.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/hud/vectors.h"
#include "game/kernel/standard_library.h"
#include "game/modes/sprite_objects.h"
#include "scene_effect_kit.h"

namespace game {

namespace cc = cluster_controller;
namespace cs = cluster_sprite;
using namespace cluster_data;
using namespace scene_fx;

namespace {

// Fields of the 56-byte sprite template the two spawners fill.
namespace sprite_template {
inline constexpr RecordField<uint32_t> sprite{0x00};
inline constexpr RecordField<uint32_t> word_04{0x04};
inline constexpr RecordField<uint32_t> word_08{0x08};
inline constexpr RecordField<int16_t> half_0e{0x0E};
inline constexpr RecordField<int16_t> pos{0x10};  // three
inline constexpr RecordField<uint8_t> byte_1f{0x1F};
inline constexpr RecordField<int16_t> half_20{0x20};
inline constexpr RecordField<int16_t> size{0x24};  // twice
inline constexpr RecordField<int16_t> half_28{0x28};
inline constexpr RecordField<uint8_t> turn_rate{0x2B};
// A plain offset rather than a field, because the four colour bytes are written together as one
// word.
inline constexpr uint32_t colour = 0x2C;  // four bytes
} // namespace sprite_template
namespace st = sprite_template;

// A template of zeros with an opaque white colour.
void clear_template(uint8_t* rdram, vaddr t) {
    for (uint32_t i = 0; i < template_size; i += 4) write_u32(rdram, t + i, 0);
    // The colour lies inside the range just zeroed, so it has to be written after the loop.
    write_u32(rdram, t + st::colour, 0xFFFFFFFF);
}

void template_position(uint8_t* rdram, vaddr t, int32_t x, int32_t y, int32_t z) {
    store(rdram, t, st::pos[0], x);
    store(rdram, t, st::pos[1], y);
    store(rdram, t, st::pos[2], z);
}

// The library call leaves its result in floating-point register f0. Angles here are bytes, with
// 256 to a full turn.
float byte_sin(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::byte_angle_sinf(rdram, ctx, a);
    return ctx->f0.fl;
}
float byte_cos(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::byte_angle_cosf(rdram, ctx, a);
    return ctx->f0.fl;
}

// Returns the first controller of the kind in list order, or 0 if there is none. If two clusters
// share a kind, the calls that take a kind reach only the first one.
vaddr find(uint8_t* rdram, uint32_t kind) {
    for (vaddr c = read_u32(rdram, object_list_head(0, cc::class_no)); c != 0; c = load(rdram, c, listed_object::next))
        if (load(rdram, c, cc::kind) == kind) return c;
    return 0;
}

} // namespace

RECOMP_FUNC void char_spawn_puff_ahead(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_of_slot(U32(ctx->r4));
    const int32_t spread = S32(ctx->r5);
    const uint32_t word = U32(ctx->r6), range = U32(ctx->r7);
    // The first four arguments come in registers; index 4 is the fifth, the first that the calling
    // convention puts on the stack.
    const uint32_t size = arg_word(rdram, ctx, 4), word_08 = arg_word(rdram, ctx, 5), half_20 = arg_word(rdram, ctx, 6);
    const uint32_t tag = arg_word(rdram, ctx, 7) & 0xFF, group = arg_word(rdram, ctx, 8);
    // Nothing is spawned unless the water field is zero and water_y is exactly equal to the stored
    // level; the comparison has no tolerance.
    if (load(rdram, c, character_record::water) != 0 ||
        load(rdram, c, character_record::water_y) != read_f32(rdram, puff_water_level))
        return;
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr t = frame.at(0x20);
    const float a = load(rdram, c, character_record::facing) * read_f32(rdram, facing_to_radians);
    // The point lies 10 units from the character against the sine and cosine of its facing: at
    // facing 0, x is unchanged and z is 10 lower. It is also raised by 5.
    float x = load(rdram, c, character_record::pos[0]) - 10.0f * fn::sinf(rdram, ctx, a);
    float z = load(rdram, c, character_record::pos[2]) - 10.0f * fn::cosf(rdram, ctx, a);
    const float y = load(rdram, c, character_record::pos[1]) + 5.0f;
    // A zero spread skips both draws, so the puff sits exactly on the computed point.
    if (spread != 0) {
        x += static_cast<float>(rand_signed_below(rdram, ctx, spread));
        z += static_cast<float>(rand_signed_below(rdram, ctx, spread));
    }
    clear_template(rdram, t);
    store(rdram, t, st::sprite, read_u32(rdram, sprite_table));
    // With a range the word varies upwards from its base by a random amount; a zero range uses the
    // base as it is.
    store(rdram, t, st::word_04, range != 0 ? word + rand_below(rdram, ctx, range) : word);
    store(rdram, t, st::word_08, word_08);
    store(rdram, t, st::half_0e, 0x100);
    template_position(rdram, t, whole(x), whole(y), whole(z));
    store(rdram, t, st::byte_1f, 5);
    store(rdram, t, st::half_20, half_20);
    store(rdram, t, st::size[0], size);
    store(rdram, t, st::size[1], size);
    store(rdram, t, st::half_28, 0x200);
    fn::object_create_from_template56(rdram, ctx, ptr(t), 0u, 0u, 0xFFFFFFFFu, tag, group);
}

// Creates the controller first, because every sprite needs its address. If that allocation fails,
// nothing else is made.
RECOMP_FUNC void particle_cluster_spawn(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t sprites = U32(ctx->r4) & 0xFF, kind = U32(ctx->r6) & 0xFF;
    const vaddr followed = U32(ctx->r5);
    const int32_t x = S32(ctx->r7), y = S32(arg_word(rdram, ctx, 4)), z = S32(arg_word(rdram, ctx, 5));
    const uint32_t half_28 = arg_word(rdram, ctx, 7), tag = arg_word(rdram, ctx, 8) & 0xFF;
    const uint32_t byte_37 = arg_word(rdram, ctx, 9);
    const bool small = arg_word(rdram, ctx, 10) != 0;
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr c = U32(fn::object_create(rdram, ctx, cc::class_no, 0u, cc::size, 0u, tag, 1u));
    if (c == 0) return;
    // Clearing starts at the payload, so the list links that object_create set up in the object's
    // head are kept.
    for (uint32_t i = listed_object::payload; i < cc::size; i += 4) write_u32(rdram, c + i, 0);
    // The follow field has two forms: the address of a vector of three floats, or x and y packed
    // as 16-bit halves with z after them. target_mover_update tells them apart by the marker in
    // follow_z, so both fields must be changed together.
    if (followed != 0) {
        store(rdram, c, cc::follow, followed);
        store(rdram, c, cc::follow_z, cc::follows_vector);
    } else {
        write_u16(rdram, c + cc::follow, static_cast<uint16_t>(x));
        write_u16(rdram, c + cc::follow + 2, static_cast<uint16_t>(y));
        write_u16(rdram, c + cc::follow_z, static_cast<uint16_t>(z));
    }
    // The centre starts at the given point even when a vector is followed; the controller then
    // travels from there.
    store(rdram, c, cc::centre[0], x);
    store(rdram, c, cc::centre[1], y);
    store(rdram, c, cc::centre[2], z);
    store(rdram, c, cc::spread, cc::spread_min);
    store(rdram, c, cc::kind, kind);
    store(rdram, c, cc::sprites, sprites);
    store(rdram, c, cc::sound_on, byte_37);

    const vaddr t = frame.at(0x20);
    clear_template(rdram, t);
    store(rdram, t, st::sprite, read_u32(rdram, sprite_table + 4 * 6));
    // The template carries this address into each sprite, where updates and drawing look up the
    // controller and cluster_destroy recognises its own sprites.
    store(rdram, t, st::word_04, c);
    store(rdram, t, st::byte_1f, 6);
    store(rdram, t, st::size[0], small ? 140 : 280);
    store(rdram, t, st::size[1], small ? 140 : 280);
    store(rdram, t, st::half_28, half_28);
    for (uint32_t i = 0; i < sprites; i++) {
        const uint32_t a = rand_word(rdram, ctx) & 0xFF;
        // The distance is at least 0 and below 50: a draw of 0x8000 gives 25. Together with the
        // random angle it places the sprite around the centre in the horizontal plane.
        const float d = static_cast<float>(rand_word(rdram, ctx) & 0xFFFF) * 50.0f / 65536.0f;
        const int32_t sx = whole(static_cast<float>(x) + d * byte_sin(rdram, ctx, a));
        const int32_t sz = whole(static_cast<float>(z) + d * byte_cos(rdram, ctx, a));
        // Heights run from y - 78 to y + 177.
        const int32_t sy = y + static_cast<int32_t>(rand_word(rdram, ctx) & 0xFF) - 78;
        template_position(rdram, t, sx, sy, sz);
        // Gives each sprite its own turn rate from 7 to 14, so the swarm does not wheel in step.
        store(rdram, t, st::turn_rate, 7 + (rand_word(rdram, ctx) & 7));
        const vaddr sprite = U32(fn::object_create(rdram, ctx, cs::class_no, 0u, cs::size, 0u, tag, 1u));
        // When an object cannot be created the loop stops, and the cluster carries on with the
        // sprites made so far.
        if (sprite == 0) return;
        fn::bcopy(rdram, ctx, ptr(t), into(sprite + listed_object::payload), template_size);
        store(rdram, sprite, cs::end_byte, 0xFF);
    }
}

RECOMP_FUNC void cluster_find(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(find(rdram, U32(ctx->r4) & 0xFF));
}

// Stores the vector's address, not its contents. The mover reads through it on each update, so the
// vector must stay valid for as long as the cluster follows it. An unknown kind is ignored.
RECOMP_FUNC void cluster_follow_ref(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = find(rdram, U32(ctx->r4) & 0xFF);
    if (c == 0) return;
    store(rdram, c, cc::follow, U32(ctx->r5));
    store(rdram, c, cc::follow_z, cc::follows_vector);
    store(rdram, c, cc::height_offset, ctx->r6);
}

RECOMP_FUNC void cluster_set_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = find(rdram, U32(ctx->r4) & 0xFF);
    if (c == 0) return;
    // Packs x into the high half and y into the low half: x = 5 and y = -1 give 0x0005FFFF. The
    // mask stops a negative y from overwriting x.
    store(rdram, c, cc::follow, U32(ctx->r5) << 16 | (U32(ctx->r6) & 0xFFFF));
    // z goes in the high half because the mover reads the 16 bits at the start of this field. A z
    // of -32768 would be taken for the vector marker.
    store(rdram, c, cc::follow_z, U32(ctx->r7) << 16);
    store(rdram, c, cc::height_offset, arg_word(rdram, ctx, 4));
}

RECOMP_FUNC void cluster_distance_to_char(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = find(rdram, U32(ctx->r4) & 0xFF);
    if (c == 0) {
        // With no such cluster the answer is 1, so callers cannot tell a missing cluster from one
        // a single unit away.
        ctx->r2 = 1;
        return;
    }
    const vaddr ch = character_of_slot(U32(ctx->r5));
    int32_t sum = 0;
    for (uint32_t i = 0; i < 3; i++) {
        const int32_t d = whole(load(rdram, ch, character_record::pos[i]) - static_cast<float>(load(rdram, c, cc::centre[i])));
        // The differences are made whole before squaring and the sum is kept to 32 bits after each
        // axis. Differences of 30, 40 and 0 give 2500 and a result of 50.
        sum = low32(static_cast<int64_t>(sum) + static_cast<int64_t>(d) * d);
    }
    ctx->r2 = static_cast<gpr>(whole(std::sqrt(static_cast<float>(sum))));
}

// The sound is stopped while its handle can still be read, and the sprites go before the
// controller because they hold its address.
RECOMP_FUNC void cluster_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    fn::sound_stop(rdram, ctx, uint32_t{load(rdram, c, cc::sound)});
    for (vaddr s = read_u32(rdram, object_list_head(0, cs::class_no)); s != 0;) {
        // The link is fetched first, since the sprite may be destroyed before the loop moves on.
        const vaddr next = load(rdram, s, listed_object::next);
        if (load(rdram, s, cs::controller) == c) destroy_object(rdram, ctx, s);
        s = next;
    }
    fn::object_unlink_free(rdram, ctx, into(c));
}

RECOMP_FUNC void cluster_destroy_by_kind(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = find(rdram, U32(ctx->r4) & 0xFF);
    if (c != 0) fn::cluster_destroy(rdram, ctx, ptr(c));
}

// Steers one sprite for one update: it picks or keeps a target heading, turns towards it, sets
// velocity and wanted climb, and chooses the picture that suits its motion as seen by the camera.
// It stores velocities but does not move the sprite itself.
RECOMP_FUNC void cluster_sprite_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr c = load(rdram, s, cs::controller);
    StackFrame frame(rdram, ctx, 0x40);
    const float gx = static_cast<float>(load(rdram, c, cc::centre[0]));
    const float gy = static_cast<float>(load(rdram, c, cc::centre[1]) + load(rdram, c, cc::height_offset));
    const float gz = static_cast<float>(load(rdram, c, cc::centre[2]));
    // target_mover_update raises the spread above its minimum when the controller is far from its
    // target, which makes the sprites turn twice as fast and aim more often.
    const bool agitated = load(rdram, c, cc::spread) > cc::spread_min;

    // A new heading is chosen every third update of an agitated cluster,
    // every eleventh of a calm one; the turn of that update takes the
    // unreduced target.
    const uint32_t aim = load(rdram, s, cs::aim);
    uint32_t countdown = aim & 0xF;
    int32_t target;
    if (countdown == 0) {
        const StackVector v(ctx, gx - static_cast<float>(load(rdram, s, cs::pos[0])), 0.0f,
                            gz - static_cast<float>(load(rdram, s, cs::pos[2])), rdram);
        // Aims at the cluster's centre with a random error of -15 to +16, so sprites do not all
        // fly through the same point.
        target = S32(fn::byte_angle_of_xz(rdram, ctx, ptr(v.address()))) +
                 static_cast<int32_t>(rand_word(rdram, ctx) & 0x1F) - 15;
        countdown = agitated ? 2 : 10;
    } else {
        target = static_cast<int32_t>(aim >> 4 & 0xFF);
        countdown--;
    }
    // The target is reduced to a byte only for storage: -3 is kept as 253.
    store(rdram, s, cs::aim, (static_cast<uint32_t>(target) & 0xFF) << 4 | countdown);
    const int32_t rate = load(rdram, s, cs::turn_rate) * (agitated ? 2 : 1);
    int32_t heading = load(rdram, s, cs::heading);
    int32_t step = heading < target ? rate : -rate;
    // A gap of half a turn or more is shorter the other way round. From 10 to 250 the gap is 240,
    // so the step turns negative and the heading falls through 0 towards 250.
    if (std::abs(target - heading) >= 128) step = -step;
    heading += step;
    // Spawned rates are at most 14, doubled to 28, so one correction is enough to bring the
    // heading back to 0 to 255.
    if (heading < 0) heading += 256;
    else if (heading > 255) heading -= 256;

    // The cluster's spread serves directly as the sprite's horizontal speed, so a swarm far from
    // its target flies faster and wider.
    const float speed = static_cast<float>(load(rdram, c, cc::spread));
    const int32_t vx = whole(byte_sin(rdram, ctx, U32(heading)) * speed);
    const int32_t vz = whole(-byte_cos(rdram, ctx, U32(heading)) * speed);
    store(rdram, s, cs::velocity_x, vx);
    store(rdram, s, cs::velocity_z, vz);
    store(rdram, s, cs::heading, heading);

    const int32_t wanted = static_cast<int32_t>(rand_word(rdram, ctx) & 0x7F) + 100;
    const int32_t margin = static_cast<int32_t>(rand_word(rdram, ctx) & 0x3F);
    // The wanted climb has a size of 100 to 227. It is negative only when the sprite's y exceeds
    // the cluster's by more than 50 plus a random margin of 0 to 63, which keeps the swarm bobbing
    // at uneven heights.
    store(rdram, s, cs::climb_wanted, gy + 50.0f + static_cast<float>(margin) < static_cast<float>(load(rdram, s, cs::pos[1])) ? -wanted : wanted);
    store(rdram, s, cs::climb, std::clamp<int32_t>(load(rdram, s, cs::climb), -0x400, 0x400));

    // The frame by the sprite's motion across and along the camera's view.
    const float yaw = load(rdram, camera_of_view(rdram, 0), camera_record::view_yaw);
    const uint32_t a = float_to_unsigned(yaw * read_f32(rdram, camera_to_byte_angle)) & 0xFF;
    const float fx = static_cast<float>(vx), fz = static_cast<float>(vz);
    // Rotates the velocity into the axes of view 0's camera to get the sideways part. Other views
    // share the picture chosen here.
    int32_t side = whole(fx * byte_sin(rdram, ctx, a) - fz * byte_cos(rdram, ctx, a));
    // The sign must be taken before abs removes it: direction goes into the mirror value, and the
    // thresholds below then treat both sides alike.
    store(rdram, s, cs::mirror, side < 0 ? 4 : 0);
    side = std::abs(side);
    uint32_t shown;
    // Strong sideways motion uses entry 6 and moderate motion entry 7, so 300 selects 7. At 256 or
    // less, the sign of the motion along the view picks 8 or 9.
    if (side > 512) shown = 6;
    else if (side > 256) shown = 7;
    else shown = whole(fx * byte_cos(rdram, ctx, a) + fz * byte_sin(rdram, ctx, a)) >= 0 ? 8 : 9;
    store(rdram, s, cs::frame, read_u32(rdram, sprite_table + 4 * shown));
    store(rdram, s, cs::flag_word, load(rdram, s, cs::flag_word) ^ 0x100);
}

// The mover has already tested visibility for the whole cluster, so a sprite only checks its
// view's bit. When the bit is clear, the display list pointer is returned unchanged so that the
// caller can go on appending from the same place.
RECOMP_FUNC void cluster_sprite_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), s = U32(ctx->r5);
    const uint32_t view = U32(ctx->r6);
    if ((load(rdram, load(rdram, s, cs::controller), cc::view_mask) >> view & 1) == 0) {
        ctx->r2 = reg_of(list);
        return;
    }
    ctx->r2 = reg_of(fn::sprite_object_draw(rdram, ctx, into(list), ptr(s), view));
}

RECOMP_FUNC void empty_object_handler(uint8_t*, recomp_context*) {}

// Moves the controller first, then uses the new position for the view mask, the sound and the
// spread, so these steps must stay in this order.
RECOMP_FUNC void target_mover_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x40);
    float p[3], t[3];
    for (uint32_t i = 0; i < 3; i++) {
        p[i] = static_cast<float>(load(rdram, c, cc::centre[i]));
        // The old centre is saved here because the step below overwrites it.
        store(rdram, c, cc::previous[i], load(rdram, c, cc::centre[i]));
    }
    // The marker means follow holds an address, so the target is read afresh on each update and
    // may move; otherwise it is the stored fixed point.
    if (read_s16(rdram, c + cc::follow_z) == -32768) {
        const vaddr v = load(rdram, c, cc::follow);
        for (uint32_t i = 0; i < 3; i++) t[i] = read_f32(rdram, v + 4 * i);
    } else {
        for (uint32_t i = 0; i < 3; i++) t[i] = static_cast<float>(read_s16(rdram, c + cc::follow + 2 * i));
    }
    const float dx = t[0] - p[0], dy = t[1] - p[1], dz = t[2] - p[2];
    const float length = fast_vec3_length_of(rdram, ctx, {dx, dy, dz});
    // A step of exactly 16 units: a mover nearer than that passes the point
    // and comes back.
    if (length > 1.0f) {
        // The length test above also keeps the division from meeting zero when the mover is
        // already on its point.
        const float d[3] = {dx, dy, dz};
        for (uint32_t i = 0; i < 3; i++) {
            // With offsets of 30, 0 and 40 the length is 50, so the step is 9.6 in x and 12.8 in z
            // before the position is made whole. p is updated as well because the visibility and
            // sound calls use it.
            p[i] = static_cast<float>(whole(p[i] + d[i] * 16.0f / length));
            store(rdram, c, cc::centre[i], static_cast<int32_t>(p[i]));
        }
    }
    // Bit v stands for view v, so a cluster seen in the first two views gets 3. The mask is
    // rebuilt from zero on each update, and cluster_sprite_draw relies on it.
    uint32_t mask = 0;
    const int32_t last_view = read_s32(rdram, last_view_index);
    for (int32_t v = 0; v <= last_view; v++) {
        const uint32_t view = static_cast<uint32_t>(v);
        if (fn::sphere_in_view(rdram, ctx, ptr(read_u32(rdram, viewports) + viewport_record::size * view),
                               ptr(view_matrices + 64 * view), p[0], p[1], p[2], 100.0f, 100.0f,
                               read_f32(rdram, mover_view_depth)) != 0)
            mask |= 1u << v;
    }
    store(rdram, c, cc::view_mask, mask);
    if (load(rdram, c, cc::sound_on) != 0) {
        const uint32_t x = U32(whole(p[0])), y = U32(whole(p[1])), z = U32(whole(p[2]));
        // A zero handle means no sound is held, so one is started and its handle kept for later
        // updates and for cluster_destroy; otherwise the playing sound is just moved.
        if (const uint16_t handle = load(rdram, c, cc::sound); handle == 0)
            store(rdram, c, cc::sound,
                  fn::sound_play_3d(rdram, ctx, uint32_t{mover_sound}, 10000u, 0u, 0u, 0u, x, y, z, 100u, 800u));
        else
            fn::sound_update_position(rdram, ctx, uint32_t{handle}, 10000u, 0u, 0u, 0u, x, y, z, 100u, 800u);
    }
    // The swarm spreads out while the mover is far from its point.
    int64_t squared = 0;
    // The height offset counts in this distance, though the step above heads for the point without
    // it.
    const int32_t aim[3] = {whole(t[0]), whole(t[1]) + load(rdram, c, cc::height_offset), whole(t[2])};
    for (uint32_t i = 0; i < 3; i++) {
        const int64_t d = aim[i] - load(rdram, c, cc::centre[i]);
        // The squares are summed in 64 bits, so large distances do not overflow.
        squared += d * d;
    }
    // The rate is a fixed 40 plus the frame's ticks: 2 ticks change the spread by 42.
    const int32_t change = S32(read_u32(rdram, scene_fx_data::frame_ticks)) + 40;
    const int32_t spread = load(rdram, c, cc::spread);
    // 10000 is 100 squared, so the spread grows beyond 100 units and shrinks at or within them,
    // with the last step cut short at the maximum or minimum.
    if (squared > 10000) {
        if (spread < cc::spread_max) store(rdram, c, cc::spread, std::min(spread + change, int32_t{cc::spread_max}));
    } else if (spread > cc::spread_min) {
        store(rdram, c, cc::spread, std::max(spread - change, int32_t{cc::spread_min}));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_spawn_puff_ahead, 0x15174690, 0),
    GAME_FUNC(particle_cluster_spawn, 0x15177F90, 0),
    GAME_FUNC(cluster_sprite_update, 0x15178268, 0),
    GAME_FUNC(cluster_sprite_draw, 0x15178750, 0),
    GAME_FUNC(empty_object_handler, 0x151787A4, 0),
    GAME_FUNC(target_mover_update, 0x151787AC, 0),
    GAME_FUNC(cluster_find, 0x15178B98, 0),
    GAME_FUNC(cluster_follow_ref, 0x15178BE4, 0),
    GAME_FUNC(cluster_set_point, 0x15178C34, 0),
    GAME_FUNC(cluster_distance_to_char, 0x15178C9C, 0),
    GAME_FUNC(cluster_destroy, 0x15178DA4, 0),
    GAME_FUNC(cluster_destroy_by_kind, 0x15178E14, 0),
};
} // namespace

extern const FunctionTable particle_cluster_functions = functions;

} // namespace game
