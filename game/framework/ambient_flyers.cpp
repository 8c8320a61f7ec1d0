/*
 * Creates small ambient flying creatures and moves them on every update. The spawners take objects
 * from the shared object lists, clear them and fill in flags, mode, region and slot; those fields
 * then decide which steps the update routines run. flyer_update is the common flight path: it
 * fades, steers, sets pitch and roll, moves the flyer and may end it. Flyers that wait for the
 * player or stand on the ground have their own update, which handles those modes and hands over to
 * flyer_update once airborne. Flyers share the asset slot table and per-group bytes, through which
 * a whole group is switched off or takes turns to call.
 */
#include "game/framework/ambient_flyers.h"

#include <algorithm>
#include <cmath>

#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "scene_effect_kit.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block4/small_queries.h"
#include "game/collision/height_queries.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/hud/vectors.h"
#include "game/modes/object_lists.h"

namespace game {

namespace af = ambient_flyer;
namespace fp = flyer_params;
namespace eas = effect_asset_slot;
using namespace flyer_data;
using namespace ambient_data;
using namespace scene_fx;
using scene_fx_data::frame_ticks;

namespace {

// Class 0x13 is 19, the class flyer_scatter_spawn creates, so scattered flyers make the timed
// group call in flyer_update.
constexpr uint32_t flock_class = 10, call_class = 0x13;
constexpr uint16_t flock_sound = 0xA2, call_sound = 16;

// Signed, so that a timer minus the ticks can drop below zero and be caught by a test such as
// timer <= 0.
int32_t ticks(uint8_t* rdram) { return S32(read_u32(rdram, frame_ticks)); }
vaddr slot_record(uint32_t slot) { return effect_asset_slots + eas::size * slot; }
vaddr params_of(uint8_t* rdram, vaddr f) { return ambient_slot_anim_params + fp::size * load(rdram, f, af::slot); }
// The index counts from 1: n = 1 reads the first float and n = 12 the one 44 bytes in. Zero would
// read in front of the table.
float k_orbit(uint8_t* rdram, uint32_t n) { return read_f32(rdram, orbit_constants + 4 * (n - 1)); }

// Corrects by one turn only, so the input must lie from -360 to below 720. For example -15 becomes
// 345 and 375 becomes 15.
float wrap_once(float heading) {
    if (heading < 0.0f) return heading + 360.0f;
    if (heading >= 360.0f) return heading - 360.0f;
    return heading;
}

// A flyer object with every field defined: what a spawner does not set is 0.
vaddr new_flyer(uint8_t* rdram, recomp_context* ctx, uint32_t cls) {
    const vaddr f = create_object(rdram, ctx, cls, size, 1);
    if (f == 0) return 0;
    // Clearing matters to the updates: an alpha of 0 starts the fade-in, mode 0 means waiting, and
    // timers at 0 make steer and bob pick their first targets at once.
    for (uint32_t i = af::matrices; i < size; i += 4) write_u32(rdram, f + i, 0);
    return f;
}

void set_position(uint8_t* rdram, vaddr f, float x, float y, float z) {
    store(rdram, f, af::pos[0], x);
    store(rdram, f, af::pos[1], y);
    store(rdram, f, af::pos[2], z);
}

// The slot decides both the asset record and the flight limits found by params_of, so slot and
// starting pose are set together.
void set_slot(uint8_t* rdram, vaddr f, uint32_t slot) {
    store(rdram, f, af::slot, slot);
    store(rdram, f, af::pose, load(rdram, slot_record(slot), eas::pose_b));
}

// The random factor runs from 0 to just under 2, not 1. With base 1.0, range 0.5 and a low half of
// 0xC000 the factor is 1.5 and the size 1.75.
float spawn_size(uint8_t* rdram, recomp_context* ctx, float base, float range) {
    return base + static_cast<float>(rand_word(rdram, ctx) & 0xFFFF) / 32768.0f * range;
}

// The camera's heading towards the point, in whole degrees.
int32_t camera_yaw(uint8_t* rdram, recomp_context* ctx, uint32_t camera, int32_t x, int32_t y, int32_t z) {
    const vaddr c = camera_of_view(rdram, camera);
    const StackVector v(ctx, static_cast<float>(x) - load(rdram, c, camera_record::eye[0]),
                        static_cast<float>(y) - load(rdram, c, camera_record::eye[1]),
                        static_cast<float>(z) - load(rdram, c, camera_record::eye[2]), rdram);
    // The angle comes back in the float return register, so it has to be read before another call
    // replaces it.
    fn::yaw_deg_of_vec(rdram, ctx, ptr(v.address()));
    return whole(ctx->f0.fl);
}

// Adds -15 to 16 degrees, so a yaw of 350 with an offset of 16 gives 366, wrapped to 6.
float yaw_spread(uint8_t* rdram, recomp_context* ctx, int32_t yaw) {
    return wrap_once(static_cast<float>(yaw + static_cast<int32_t>(rand_word(rdram, ctx) & 0x1F) - 15));
}

float small_angle(uint8_t* rdram, recomp_context* ctx) {
    return static_cast<float>(static_cast<int32_t>(rand_word(rdram, ctx) & 0x1F) - 15);
}

// The random part runs from -128 to 127, so a flyer may start turning either way; the scale is
// read from game data.
float turn_spread(uint8_t* rdram, recomp_context* ctx, vaddr scale) {
    return static_cast<float>(static_cast<int32_t>(rand_word(rdram, ctx) & 0xFF) - 128) * read_f32(rdram, scale);
}

// The ground under the point and its attribute word (0 without a hit).
struct Ground {
    float height;
    uint32_t surface;
};
Ground ground_at(uint8_t* rdram, recomp_context* ctx, int32_t x, int32_t y, int32_t z) {
    StackFrame frame(rdram, ctx, 8);
    // Cleared first because a zero entry after the query is what marks "no hit" below.
    write_u32(rdram, frame.at(0), 0);
    const int32_t h = S32(fn::col_height_nearest(rdram, ctx, x, y, z, into(frame.at(0))));
    const vaddr entry = read_u32(rdram, frame.at(0));
    if (entry == 0) return {static_cast<float>(h), 0};
    // Entries are 12 bytes each and attribute words 4, in parallel tables. An entry 36 bytes past
    // the start has index 3, so its attribute lies 12 bytes into the other table.
    const uint32_t index = (entry - read_u32(rdram, col_entries)) / 12;
    return {static_cast<float>(h), read_u32(rdram, read_u32(rdram, col_attributes) + 4 * index)};
}

// Bits 5 and 6 of the attribute word pick one of four levels; 0x60, for instance, picks level 3.
uint8_t shade_for(uint8_t* rdram, uint32_t surface) { return read_u8(rdram, shade_levels + ((surface >> 5) & 3)); }

// Flags are merged, not replaced, so call this after the spawner has stored its own. flyer_update
// later refreshes ground height and surface but leaves the shade chosen here.
void follow_ground_from_spawn(uint8_t* rdram, vaddr f, const Ground& g) {
    store(rdram, f, af::flags, load(rdram, f, af::flags) | af::follow_ground);
    store(rdram, f, af::surface, g.surface);
    store(rdram, f, af::shade, shade_for(rdram, g.surface));
}

// The handle is kept in the flyer so that flyer_update can move the sound along with it; a stored
// 0 means the flyer has no sound.
uint16_t start_flock_sound(uint8_t* rdram, recomp_context* ctx, vaddr f) {
    return static_cast<uint16_t>(fn::sound_play_3d_impl(rdram, ctx, 0u, uint32_t{flock_sound}, 0x7D00u, 0u, 0u, 0u,
                                                        whole(load(rdram, f, af::pos[0])),
                                                        whole(load(rdram, f, af::pos[1])),
                                                        whole(load(rdram, f, af::pos[2])), 1000u, 4000u));
}

// steer reads the centre and the two distances, and only for tethered flyers. random_height reads
// the base height and the spread.
void set_region(uint8_t* rdram, vaddr f, int32_t x, int32_t y, int32_t z, int32_t inner, int32_t outer, int32_t spread) {
    store(rdram, f, af::centre_x, x);
    store(rdram, f, af::base_height, y);
    store(rdram, f, af::centre_z, z);
    store(rdram, f, af::inner, inner);
    store(rdram, f, af::outer, outer);
    store(rdram, f, af::height_spread, spread);
}

} // namespace

RECOMP_FUNC void flyer_flock_spawn(uint8_t* rdram, recomp_context* ctx) {
    const int32_t count = S32(ctx->r4), x = S32(ctx->r6), y = S32(ctx->r7), z = S32(arg_word(rdram, ctx, 4));
    const uint32_t group = U32(ctx->r5), camera = arg_word(rdram, ctx, 5), ground_flags = arg_word(rdram, ctx, 8);
    const float size_base = arg_float(rdram, ctx, 6), size_range = arg_float(rdram, ctx, 7);
    StackFrame frame(rdram, ctx, 0x40);
    // Computed once before the loop, so the whole flock shares one general direction and differs
    // only by yaw_spread.
    const int32_t yaw = camera_yaw(rdram, ctx, camera, x, y, z);
    for (int32_t i = 0; i < count; i++) {
        const vaddr f = new_flyer(rdram, ctx, flock_class);
        // Running out of objects ends the batch; the flyers already made stay alive.
        if (f == 0) return;
        // Without the tether and bob flags the flock never turns back to its spawn point. It ends
        // when it leaves the view.
        store(rdram, f, af::flags, af::keep_pose | af::leave_view_ends);
        // Offsets run from -63 to 64 units around the spawn point on x, and likewise on z.
        const float fx = static_cast<float>(x + static_cast<int32_t>(rand_word(rdram, ctx) & 0x7F) - 63);
        const float fz = static_cast<float>(z + static_cast<int32_t>(rand_word(rdram, ctx) & 0x7F) - 63);
        set_position(rdram, f, fx, static_cast<float>(y), fz);
        store(rdram, f, af::group, group);
        store(rdram, f, af::speed, 10 + rand_below(rdram, ctx, 15));
        // fly_free adds this on each update, so the flyer speeds up until it reaches the slot's
        // maximum speed.
        store(rdram, f, af::speed_change, 1);
        store(rdram, f, af::heading, yaw_spread(rdram, ctx, yaw));
        // Negative pitch means climbing, since move_free subtracts the sine of the pitch from the
        // height. The nose therefore rises until the pitch limit stops it.
        store(rdram, f, af::pitch_rate, -1.0f);
        store(rdram, f, af::pitch, small_angle(rdram, ctx));
        store(rdram, f, af::turn_rate, turn_spread(rdram, ctx, flock_turn_scale));
        store(rdram, f, af::scale, spawn_size(rdram, ctx, size_base, size_range));
        set_slot(rdram, f, rand_word(rdram, ctx) & 1);
        // The class update reads the mode and the region: a flock wanders
        // from its spawn point like the general spawner's flyers.
        store(rdram, f, af::mode, 2);
        // Zero distances and spread do no harm here, because the code that uses them runs only
        // with the tether or bob flag.
        set_region(rdram, f, x, y, z, 0, 0, 0);
        // Only the first flyer carries the sound, so the flock is heard once, from that flyer's
        // position.
        store(rdram, f, af::sound, i == 0 ? start_flock_sound(rdram, ctx, f) : 0);
        if ((ground_flags & 1) != 0) {
            const Ground g = ground_at(rdram, ctx, whole(fx), y, whole(fz));
            store(rdram, f, af::ground, g.height);
            follow_ground_from_spawn(rdram, f, g);
        }
    }
}

RECOMP_FUNC void flyer_scatter_spawn(uint8_t* rdram, recomp_context* ctx) {
    const int32_t count = S32(ctx->r4), x = S32(ctx->r6), height = S32(ctx->r7), z = S32(arg_word(rdram, ctx, 4));
    const uint32_t group = U32(ctx->r5), square = arg_word(rdram, ctx, 5);
    const bool aloft = arg_word(rdram, ctx, 7) != 0;
    const float size_base = arg_float(rdram, ctx, 8), size_range = arg_float(rdram, ctx, 9);
    StackFrame frame(rdram, ctx, 0x40);
    if (!aloft) fn::col_select_set(rdram, ctx, 0u);
    // Offsets are drawn over the full square and shifted back by half: a square of 400 gives -200
    // to 199.
    const int32_t half = S32(square) >> 1;
    for (int32_t i = 0; i < count; i++) {
        const vaddr f = new_flyer(rdram, ctx, 19);
        if (f == 0) return;
        const int32_t fx = x + static_cast<int32_t>(rand_below(rdram, ctx, square)) - half;
        const int32_t fz = z + static_cast<int32_t>(rand_below(rdram, ctx, square)) - half;
        set_position(rdram, f, static_cast<float>(fx), static_cast<float>(height), static_cast<float>(fz));
        store(rdram, f, af::group, group);
        store(rdram, f, af::speed, 4 + rand_below(rdram, ctx, 3));
        store(rdram, f, af::pitch, small_angle(rdram, ctx));
        store(rdram, f, af::heading, static_cast<float>(rand_below(rdram, ctx, 360)));
        store(rdram, f, af::roll, small_angle(rdram, ctx));
        store(rdram, f, af::turn_rate, 3.0f);
        store(rdram, f, af::scale, spawn_size(rdram, ctx, size_base, size_range));
        set_slot(rdram, f, scatter_slot);
        const int32_t hits = S32(fn::coltree_query_point(rdram, ctx, fx, fz));
        // Nothing lies below this point, so the object is given back and the loop goes on. Fewer
        // than count flyers may result.
        if (hits <= 0) {
            fn::object_free(rdram, ctx, into(f));
            continue;
        }
        // The hit records are 16 bytes apart and start with the height. At least one exists here,
        // so the first can seed the search for the lowest surface.
        int32_t lowest = S32(read_u32(rdram, col_hits));
        for (int32_t h = 1; h < hits; h++) lowest = std::min(lowest, S32(read_u32(rdram, col_hits + 16 * static_cast<uint32_t>(h))));
        // Hit heights carry 8 fraction bits: 25600 becomes 100.
        const float ground = static_cast<float>(lowest >> 8);
        store(rdram, f, af::ground, ground);
        if (!aloft) {
            // Mode stays 0 from new_flyer, which is the standing state in ground_flyer_update. The
            // flyer is placed 10 units above the ground found, replacing the height passed in.
            store(rdram, f, af::flags, af::keep_pose);
            store(rdram, f, af::pos[1], ground + 10.0f);
        } else {
            store(rdram, f, af::mode, 2);
            store(rdram, f, af::flags, af::tether);
            // Target and starting height are drawn separately, each 300 to 427 above the ground,
            // so flyers already aloft begin by climbing or sinking a little.
            store(rdram, f, af::target_height, ground + 300.0f + static_cast<float>(rand_word(rdram, ctx) & 0x7F));
            store(rdram, f, af::pos[1], ground + 300.0f + static_cast<float>(rand_word(rdram, ctx) & 0x7F));
        }
        // The outer distance is half the square, so a tethered flyer is turned back about where
        // the spawn area ends.
        set_region(rdram, f, x, height, z, 0, half, 0);
    }
}

RECOMP_FUNC void flyer_spawn(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[18];
    for (uint32_t i = 0; i < 18; i++) a[i] = arg_word(rdram, ctx, i);
    const auto count = S32(a[0]);
    const int32_t x = S32(a[2]), y = S32(a[3]), z = S32(a[4]), outer = S32(a[5]), spread = S32(a[7]), inner = S32(a[8]);
    const uint32_t group = a[1], camera = a[6], flags = a[9], first_class = a[10], classes = a[11], first_slot = a[12];
    const int32_t mask = S32(a[13]);
    const uint8_t mode = a[14] & 0xFF;
    const float size_base = bits_float(a[15]), size_range = bits_float(a[16]);
    const bool ground_lookup = (a[17] & 1) != 0;
    // bob draws its heights below the spread, so a bobbing flyer needs a spread above zero;
    // otherwise nothing is spawned.
    if ((flags & af::bob) != 0 && spread <= 0) return;
    StackFrame frame(rdram, ctx, 0x60);
    const int32_t yaw = (flags & af::camera_heading) != 0 ? camera_yaw(rdram, ctx, camera, x, y, z) : 0;
    for (int32_t i = 0; i < count; i++) {
        // Picks among consecutive classes starting at first_class; a count of 0 always gives
        // first_class itself.
        const uint32_t cls = first_class + (classes != 0 ? rand_below(rdram, ctx, classes) : 0);
        const vaddr f = new_flyer(rdram, ctx, cls);
        if (f == 0) return;
        // A square ring: at least inner and less than outer from the centre on each axis.
        auto offset = [&] {
            // The draw is pushed outwards by inner on its own side. With inner 100 and outer 300,
            // v = 50 becomes 150 and v = -50 becomes -150.
            const int32_t v = rand_signed_below(rdram, ctx, outer - inner);
            return v >= 0 ? v + inner : v - inner;
        };
        const int32_t fx = x + offset(), fz = z + offset();
        Ground g{0.0f, 0};
        // Mode 0 flyers start on the ground, so they need the height even when the caller did not
        // ask for a lookup.
        if (mode == 0 || ground_lookup) {
            g = ground_at(rdram, ctx, fx, y, fz);
            store(rdram, f, af::ground, g.height);
        }
        // A spread of 0 means exactly y. Otherwise the height is drawn upwards from y, never below
        // it.
        const float fy = mode == 0 ? g.height
                                   : static_cast<float>(spread != 0 ? y + static_cast<int32_t>(rand_below(rdram, ctx, U32(spread))) : y);
        store(rdram, f, af::group, group);
        store(rdram, f, af::flags, flags);
        set_position(rdram, f, static_cast<float>(fx), fy, static_cast<float>(fz));
        store(rdram, f, af::mode, mode);
        store(rdram, f, af::speed, 10 + rand_below(rdram, ctx, 15));
        store(rdram, f, af::heading,
              (flags & af::camera_heading) != 0 ? yaw_spread(rdram, ctx, yaw) : static_cast<float>(rand_below(rdram, ctx, 360)));
        if ((flags & af::start_climbing) != 0) {
            store(rdram, f, af::pitch, small_angle(rdram, ctx));
            store(rdram, f, af::pitch_rate, -1.0f);
        }
        store(rdram, f, af::turn_rate, turn_spread(rdram, ctx, spawn_turn_scale));
        store(rdram, f, af::scale, spawn_size(rdram, ctx, size_base, size_range));
        // The mask is applied to a random word, so 3 gives first_slot to first_slot + 3. Both 0
        // and -1 mean no choice: first_slot is used.
        set_slot(rdram, f, mask != 0 && mask != -1 ? first_slot + (rand_word(rdram, ctx) & U32(mask)) : first_slot);
        set_region(rdram, f, x, y, z, inner, outer, spread);
        // The test looks at first_class, not at the class drawn for this flyer.
        store(rdram, f, af::sound, i == 0 && first_class == flock_class ? start_flock_sound(rdram, ctx, f) : 0);
        if (ground_lookup) follow_ground_from_spawn(rdram, f, g);
    }
}

namespace {

// Either word being zero means the slot's asset cannot be used, so the callers destroy the flyer
// at once without a fade.
bool slot_gone(uint8_t* rdram, vaddr f) {
    const uint32_t slot = load(rdram, f, af::slot);
    return load(rdram, slot_record(slot), eas::block) == 0 || read_u32(rdram, ambient_asset_slot_dls + 4 * slot) == 0;
}

// Fades in while the group runs, out once it ends; false when the flyer
// has faded out and was destroyed.
bool fade(uint8_t* rdram, recomp_context* ctx, vaddr f, bool group_ends) {
    const int32_t step = 4 * ticks(rdram);
    const int32_t alpha = load(rdram, f, af::alpha);
    if (load(rdram, f, af::ending) == 0) {
        if (group_ends) store(rdram, f, af::ending, 1);
        else store(rdram, f, af::alpha, std::min(alpha + step, 255));
        return true;
    }
    // Tested before the subtraction, so a flyer stays for the update in which alpha reaches 0 and
    // is destroyed on the next.
    if (alpha == 0) {
        destroy_object(rdram, ctx, f);
        return false;
    }
    store(rdram, f, af::alpha, std::max(alpha - step, 0));
    return true;
}

// Player 0's estimated ground distance to the flyer.
int32_t player_distance(uint8_t* rdram, recomp_context* ctx, vaddr f) {
    const vaddr player = character_of_slot(0);
    return S32(fn::dist2d_approx(rdram, ctx, whole(load(rdram, player, character_record::pos[0])),
                                 whole(load(rdram, player, character_record::pos[2])),
                                 whole(load(rdram, f, af::pos[0])), whole(load(rdram, f, af::pos[2]))));
}

bool group_disabled(uint8_t* rdram, vaddr f) { return read_u8(rdram, ambient_set_in_use + load(rdram, f, af::group)) == 0; }

// Gives base_height up to base_height + spread - 1; the spread must be above zero.
float random_height(uint8_t* rdram, recomp_context* ctx, vaddr f) {
    const int32_t spread = load(rdram, f, af::height_spread);
    return static_cast<float>(static_cast<int32_t>(rand_below(rdram, ctx, U32(spread))) + load(rdram, f, af::base_height));
}

// The far distance is passed in so that the caller tests both views with the same value.
bool outside_view(uint8_t* rdram, recomp_context* ctx, vaddr f, uint32_t view, float far) {
    return fn::func_1510AEE0(rdram, ctx, ptr(view_matrices + 64 * view), read_f32(rdram, f + af::pos[0]),
                             read_f32(rdram, f + af::pos[1]), read_f32(rdram, f + af::pos[2]),
                             read_f32(rdram, near_plane), far, read_f32(rdram, view_cone_x),
                             read_f32(rdram, view_cone_y), nullptr, nullptr) != 0;
}

// Mode 3 turns towards target_heading; mode 2 straightens out and waits for the timer before
// choosing a new heading. Leaving the tethered region overrides both. In other modes the turn rate
// is only clamped.
void steer(uint8_t* rdram, recomp_context* ctx, vaddr f, vaddr p) {
    const float t = static_cast<float>(ticks(rdram));
    const uint16_t flags = load(rdram, f, af::flags);
    const float x = load(rdram, f, af::pos[0]), z = load(rdram, f, af::pos[2]);
    if ((flags & af::tether) != 0) {
        const int32_t cx = load(rdram, f, af::centre_x), cz = load(rdram, f, af::centre_z);
        const int32_t d = S32(fn::dist2d_approx(rdram, ctx, whole(x), whole(z), cx, cz));
        // Being too near the centre counts only for flyers flagged to shun it; being too far
        // counts for every tethered flyer.
        const bool inside = (flags & af::shun_centre) != 0 && d < load(rdram, f, af::inner);
        if (d > load(rdram, f, af::outer) || inside) {
            const StackVector v(ctx, static_cast<float>(cx) - x, 0.0f, static_cast<float>(cz) - z, rdram);
            uint32_t a = U32(fn::byte_angle_of_xz(rdram, ctx, ptr(v.address())));
            // The angle points at the centre in 256 steps per turn, so half a turn makes it point
            // away. For example 0xC0 + 0x80 is 0x140, which wraps to 0x40, or 90 degrees.
            if (inside) a += 0x80;
            if (a >= 0x100) a -= 0x100;
            store(rdram, f, af::target_heading, static_cast<float>(a) * 1.40625f);
            store(rdram, f, af::mode, 3);
            // This timer runs in mode 2, so after turning back the flyer flies straight for a
            // while before it wanders again.
            store(rdram, f, af::mode_timer, load(rdram, p, fp::tether_ticks));
        }
    }
    float turn = load(rdram, f, af::turn_rate);
    if (load(rdram, f, af::mode) == 3) {
        const float heading = load(rdram, f, af::heading), target = load(rdram, f, af::target_heading);
        float step = 0.5f * t;
        // The two sign changes pick the shorter way round. From 350 to 10 the target is smaller,
        // giving a left step, but the gap of 340 flips it back, so the turn goes through 360.
        if (target < heading) step = -step;
        if (std::fabs(target - heading) >= 180.0f) step = -step;
        // A step against the current turn means the target has been passed or the flyer is turning
        // the wrong way. Mode 2, handled just below in the same call, then brings the turn down to
        // zero first.
        if ((step > 0.0f && turn < 0.0f) || (step < 0.0f && turn > 0.0f)) store(rdram, f, af::mode, 2);
        else turn += step;
    }
    if (load(rdram, f, af::mode) == 2) {
        // The limits at 0 stop the turn from swinging over to the other side.
        if (turn > 0.0f) turn = std::max(turn - 0.5f * t, 0.0f);
        else if (turn < 0.0f) turn = std::min(turn + 0.5f * t, 0.0f);
        const int32_t timer = load(rdram, f, af::mode_timer) - ticks(rdram);
        store(rdram, f, af::mode_timer, timer);
        if (timer <= 0) {
            store(rdram, f, af::target_heading, static_cast<float>(rand_below(rdram, ctx, 360)));
            store(rdram, f, af::mode, 3);
            store(rdram, f, af::mode_timer, load(rdram, p, fp::wander_ticks));
        }
    }
    const float limit = load(rdram, p, fp::max_turn);
    store(rdram, f, af::turn_rate, std::clamp(turn, -limit, limit));
}

// Alternates between two phases. With level_timer at 0 or more the flyer levels out; at -1 it
// climbs or dives to target_height. A new flyer has timer 0 and so picks its first height on the
// first call.
void bob(uint8_t* rdram, recomp_context* ctx, vaddr f) {
    const float y = load(rdram, f, af::pos[1]), pitch = load(rdram, f, af::pitch);
    const int32_t timer = load(rdram, f, af::level_timer);
    if (timer >= 0) {
        const int32_t left = timer - ticks(rdram);
        store(rdram, f, af::level_timer, left);
        if (left > 0) {
            // Pushes the nose back towards level from whichever side it is on.
            if (pitch > 0.0f) store(rdram, f, af::pitch_rate, -1.0f);
            else if (pitch < 0.0f) store(rdram, f, af::pitch_rate, 1.0f);
            return;
        }
        store(rdram, f, af::level_timer, -1);
        const float target = random_height(rdram, ctx, f);
        store(rdram, f, af::target_height, target);
        store(rdram, f, af::pitch_rate, y < target ? -1.0f : 1.0f);
        return;
    }
    const float rate = load(rdram, f, af::pitch_rate), target = load(rdram, f, af::target_height);
    // A positive rate is a dive and a negative one a climb, so this is true once the target height
    // is passed. Reversing the rate starts the pull-out, and 120 ticks are given to level off.
    if ((rate > 0.0f && y < target) || (rate < 0.0f && y > target)) {
        store(rdram, f, af::pitch_rate, -rate);
        store(rdram, f, af::level_timer, 120);
    }
}

// Changes angles and speed by a fixed amount per call; only the distance in move_free scales with
// ticks. bob and steer must run first, since their rates are used here.
void fly_free(uint8_t* rdram, vaddr f, vaddr p) {
    const float k5 = k_orbit(rdram, 5);
    const float pitch_limit = load(rdram, p, fp::pitch_limit), roll_limit = load(rdram, p, fp::roll_limit);
    store(rdram, f, af::pitch,
          std::clamp(load(rdram, f, af::pitch) + load(rdram, f, af::pitch_rate), -pitch_limit, pitch_limit));
    const float turn = load(rdram, f, af::turn_rate);
    float roll = load(rdram, f, af::roll);
    // Turn rates within k5 count as flying straight: the heading holds and the roll returns to
    // level.
    if (std::fabs(turn) > k5) {
        store(rdram, f, af::heading, wrap_once(load(rdram, f, af::heading) + turn));
        if ((load(rdram, f, af::flags) & af::no_roll) == 0) {
            store(rdram, f, af::roll_rate, -turn);
            // The roll runs against the sign of the turn, so the flyer banks as it turns, up to
            // the slot's roll limit.
            roll = std::clamp(roll - turn, -roll_limit, roll_limit);
        }
    } else {
        if (roll > 0.0f) store(rdram, f, af::roll_rate, -1.0f);
        else if (roll < 0.0f) store(rdram, f, af::roll_rate, 1.0f);
        roll += load(rdram, f, af::roll_rate);
        // Snaps a nearly level roll to zero so that the fixed steps of 1 do not keep it rocking
        // about level.
        if (std::fabs(roll) < k5) roll = 0.0f;
    }
    store(rdram, f, af::roll, roll);
    int32_t speed = load(rdram, f, af::speed) + load(rdram, f, af::speed_change);
    if (speed < load(rdram, p, fp::min_speed)) speed = load(rdram, p, fp::min_speed);
    else if (speed > load(rdram, p, fp::max_speed)) speed = load(rdram, p, fp::max_speed);
    store(rdram, f, af::speed, speed);
}

void swap_pose(uint8_t* rdram, vaddr f, vaddr p) {
    const vaddr slot = slot_record(load(rdram, f, af::slot));
    const uint32_t a = load(rdram, slot, eas::pose_a), b = load(rdram, slot, eas::pose_b), pose = load(rdram, f, af::pose);
    const float w = load(rdram, p, fp::wing_angle), v = load(rdram, p, fp::swap_window);
    // The pose may change only while the wing angle is near zero, strictly within the window on
    // both sides; at other times the old pose stays.
    if (!(-v < w && w < v)) return;
    const float pitch = load(rdram, f, af::pitch);
    // Level or sinking flyers use pose b and climbing ones pose a. A pose that is neither is left
    // alone.
    if (pitch >= 0.0f && pose == a) store(rdram, f, af::pose, b);
    else if (pitch < 0.0f && pose == b) store(rdram, f, af::pose, a);
}

bool gathering_goes_on(uint8_t* rdram) {
    return read_u8(rdram, scene_fx_data::cutscene_flag) != 0 && read_u8(rdram, room_sequence_step) == 15;
}

// The scripted orbit of slots 8 and 9; false when the flyer ended.
bool orbit_step(uint8_t* rdram, recomp_context* ctx, vaddr f) {
    const float t = static_cast<float>(ticks(rdram));
    const float angle = load(rdram, f, af::pitch_rate) + load(rdram, f, af::turn_rate) * t;
    store(rdram, f, af::pitch_rate, angle);
    store(rdram, f, af::turn_rate, std::min(load(rdram, f, af::turn_rate) + k_orbit(rdram, 7), k_orbit(rdram, 6)));
    // The radius shrinks to 60 and no further, which also keeps the divisor in the sinking step at
    // 4 or more.
    const float radius = std::max(load(rdram, f, af::roll_rate) - k_orbit(rdram, 8) * t, 60.0f);
    store(rdram, f, af::roll_rate, radius);
    store(rdram, f, af::pos[0], k_orbit(rdram, 9) + radius * fn::fast_cosf(rdram, ctx, angle));
    store(rdram, f, af::pos[2], k_orbit(rdram, 10) + radius * fn::fast_sinf(rdram, ctx, angle));
    // Sinking gets faster as the circle tightens: at radius 160 the drop is 100 / 104, just under
    // 1 per call, and at radius 60 it is 25.
    const float y = load(rdram, f, af::pos[1]) - 100.0f / (radius - 60.0f + 4.0f);
    store(rdram, f, af::pos[1], y);
    if (y < k_orbit(rdram, 11) || !gathering_goes_on(rdram)) {
        destroy_object(rdram, ctx, f);
        return false;
    }
    return true;
}

// Heading 0 moves along positive z and 90 along positive x. A negative pitch raises y.
void move_free(uint8_t* rdram, recomp_context* ctx, vaddr f) {
    const float k12 = k_orbit(rdram, 12);
    const float p = load(rdram, f, af::pitch) * k12, h = load(rdram, f, af::heading) * k12;
    const float sp = fn::fast_sinf(rdram, ctx, p), cp = fn::fast_cosf(rdram, ctx, p);
    const float sh = fn::fast_sinf(rdram, ctx, h), ch = fn::fast_cosf(rdram, ctx, h);
    const float distance = static_cast<float>(load(rdram, f, af::speed) * ticks(rdram));
    store(rdram, f, af::pos[0], load(rdram, f, af::pos[0]) + cp * sh * distance);
    store(rdram, f, af::pos[1], load(rdram, f, af::pos[1]) + -sp * distance);
    store(rdram, f, af::pos[2], load(rdram, f, af::pos[2]) + cp * ch * distance);
}

void gather(uint8_t* rdram, recomp_context* ctx, vaddr f) {
    if (read_s32(rdram, current_room) != gathering_room || !gathering_goes_on(rdram)) return;
    // Dropping group_fade keeps these flyers alive through the scene even if their group is
    // switched off. flyer_update calls this before its group test for that reason.
    uint16_t flags = load(rdram, f, af::flags) & ~af::group_fade;
    // The orbit flag makes the setup below run once; repeating it would reset the angle, speed and
    // radius.
    if (read_s32(rdram, room_sequence_time) >= 60 && (flags & af::orbit) == 0) {
        // bob has to go because it writes pitch_rate, which now holds the orbit angle, and the
        // tether because it would send the flyer back to its region.
        flags = (flags & ~(af::tether | af::group_fade | af::bob)) | af::orbit;
        const float dx = load(rdram, f, af::pos[0]) - k_orbit(rdram, 1), dz = load(rdram, f, af::pos[2]) - k_orbit(rdram, 2);
        // Angle and radius are taken from the flyer's present position, so that each one enters
        // the circle from where it was flying.
        store(rdram, f, af::pitch_rate, k_orbit(rdram, 3) - fn::atan2f_positive(rdram, ctx, dx, dz));
        store(rdram, f, af::turn_rate, k_orbit(rdram, 4));
        store(rdram, f, af::roll_rate, std::sqrt(dx * dx + dz * dz));
    }
    store(rdram, f, af::flags, flags);
}

} // namespace

RECOMP_FUNC void flyer_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr f = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x58);
    if (slot_gone(rdram, f)) {
        destroy_object(rdram, ctx, f);
        return;
    }
    const uint32_t slot = load(rdram, f, af::slot);
    const vaddr p = params_of(rdram, f);
    if (slot == 8 || slot == 9) gather(rdram, ctx, f);
    const bool faded_group = (load(rdram, f, af::flags) & af::group_fade) != 0 && group_disabled(rdram, f);
    if (!fade(rdram, ctx, f, faded_group)) return;
    // Written again on each update, after the fade, so a flyer that has just been destroyed no
    // longer marks its slot.
    write_u8(rdram, ambient_asset_slot_state + slot, 1);

    auto whole_pos = [&](uint32_t i) { return U32(whole(load(rdram, f, af::pos[i]))); };
    if (const uint16_t handle = load(rdram, f, af::sound); handle != 0) {
        // A handle that is no longer valid is cleared to 0, so later updates skip the sound calls.
        if (fn::sound_handle_valid(rdram, ctx, uint32_t{handle}) != 0)
            fn::sound_update_position(rdram, ctx, uint32_t{handle}, 0x7D00u, 0u, 0u, 0u, whole_pos(0), whole_pos(1),
                                      whole_pos(2), 1000u, 4000u);
        else store(rdram, f, af::sound, 0);
    }
    steer(rdram, ctx, f, p);
    if ((load(rdram, f, af::flags) & af::follow_ground) != 0) {
        const Ground g = ground_at(rdram, ctx, S32(whole_pos(0)), S32(whole_pos(1)), S32(whole_pos(2)));
        store(rdram, f, af::ground, g.height);
        store(rdram, f, af::surface, g.surface);
    }
    // Runs before fly_free so that a new pitch rate takes effect in this same update.
    if ((load(rdram, f, af::flags) & af::bob) != 0) bob(rdram, ctx, f);
    const bool orbiting = (load(rdram, f, af::flags) & af::orbit) != 0;
    // fly_free would apply the orbit's angle and radius as pitch and roll rates, so orbiting
    // flyers skip it.
    if (!orbiting) fly_free(rdram, f, p);
    if ((load(rdram, f, af::flags) & af::keep_pose) == 0) swap_pose(rdram, f, p);
    if (orbiting) {
        // The flyer has been destroyed, so nothing below may read it.
        if (!orbit_step(rdram, ctx, f)) return;
    } else {
        move_free(rdram, ctx, f);
    }
    const uint32_t group = load(rdram, f, af::group);
    // The timer belongs to the group: the first flyer to find it at 0 calls and sets it to between
    // 30 and 93, which keeps the others quiet meanwhile.
    if (load(rdram, f, af::class_no) == call_class && read_u8(rdram, ambient_set_timers + group) == 0) {
        const uint32_t variation = rand_word(rdram, ctx) & 0x7F;
        fn::sound_play_3d(rdram, ctx, uint32_t{call_sound}, 0x7FFFu, variation, 0u, 0u, whole_pos(0), whole_pos(1),
                          whole_pos(2), 500u, 4000u);
        write_u8(rdram, ambient_set_timers + group, static_cast<uint8_t>(30 + (rand_word(rdram, ctx) & 0x3F)));
    }
    if ((load(rdram, f, af::flags) & af::leave_view_ends) != 0) {
        const float far = read_f32(rdram, far_plane);
        // With one view, being outside it is enough. When the second view test is on, the flyer
        // must be outside both, or it would vanish in front of the other viewer.
        if (outside_view(rdram, ctx, f, 0, far) && (read_u32(rdram, scene_fx_data::second_view_test) != 1 ||
                                                    outside_view(rdram, ctx, f, 1, far)))
            destroy_object(rdram, ctx, f);
    }
}

// Mode 0 waits in pose a until player 0 comes nearer than 200, then switches to free flight.
// Unlike flyer_update, this fades the flyer whenever its group is off, whether or not group_fade
// is set.
RECOMP_FUNC void flyer_update_wake(uint8_t* rdram, recomp_context* ctx) {
    const vaddr f = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    if (slot_gone(rdram, f)) {
        destroy_object(rdram, ctx, f);
        return;
    }
    if (!fade(rdram, ctx, f, group_disabled(rdram, f))) return;
    const uint32_t slot = load(rdram, f, af::slot);
    write_u8(rdram, ambient_asset_slot_state + slot, 1);
    switch (load(rdram, f, af::mode)) {
    case 0: {
        const int32_t d = player_distance(rdram, ctx, f);
        if (d < 200) {
            store(rdram, f, af::mode, 2);
            store(rdram, f, af::target_height, random_height(rdram, ctx, f));
            store(rdram, f, af::pose, load(rdram, slot_record(slot), eas::pose_b));
        } else {
            store(rdram, f, af::pose, load(rdram, slot_record(slot), eas::pose_a));
        }
        // Waiting flyers do not move, and one that has just woken starts flying on the next
        // update.
        return;
    }
    case 4:
        // Mode 4 flyers end on dropping below the stored ground height; until then they fly like
        // the rest.
        if (load(rdram, f, af::pos[1]) < load(rdram, f, af::ground)) {
            destroy_object(rdram, ctx, f);
            return;
        }
        [[fallthrough]];
    default:
        fn::flyer_update(rdram, ctx, into(f));
    }
}

RECOMP_FUNC void ground_flyer_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr f = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    // A switched-off group ends these flyers at once, without fading.
    if (group_disabled(rdram, f)) {
        destroy_object(rdram, ctx, f);
        return;
    }
    write_u8(rdram, ambient_asset_slot_state + load(rdram, f, af::slot), 1);
    const float y = load(rdram, f, af::pos[1]), ground = load(rdram, f, af::ground);
    switch (load(rdram, f, af::mode)) {
    case 0: {
        const int32_t d = player_distance(rdram, ctx, f);
        // Player 0 nearer than 400 starts the take-off: nose up at -8 and a pitch rate from -1 to
        // -4 that steepens the climb. The climb itself begins on the next update.
        if (d < 400) {
            store(rdram, f, af::mode, 1);
            store(rdram, f, af::pitch, -8.0f);
            store(rdram, f, af::pitch_rate, -1.0f - static_cast<float>(rand_word(rdram, ctx) & 3));
            return;
        }
        // Pecking: the head dips to 45, may bounce back above 25, and rests
        // once it is down to 10 again.
        float step = load(rdram, f, af::perch);
        if (step == 0.0f) {
            const uint32_t r = rand_word(rdram, ctx) & 0xFF;
            // A resting flyer starts to peck in 25 of 256 updates. In 13 of those it also gets a
            // small turn of -3 to 2 degrees, otherwise none.
            if (r < 25) {
                store(rdram, f, af::perch, 5.0f);
                store(rdram, f, af::turn_rate,
                      r < 13 ? static_cast<float>(static_cast<int32_t>(rand_below(rdram, ctx, 6)) - 3) : 0.0f);
            }
            return;
        }
        const float pitch = load(rdram, f, af::pitch) + step;
        store(rdram, f, af::pitch, pitch);
        // From 10 the head goes 15, 20 up to 50, where the step flips, then back through 45 and 40
        // to 10, where it stops. While it comes up the body turns by turn_rate per update, and
        // above 25 there is a chance of 51 in 256 to dip again.
        if (step < 0.0f) {
            store(rdram, f, af::heading, load(rdram, f, af::heading) + load(rdram, f, af::turn_rate));
            if (pitch > 25.0f) {
                if ((rand_word(rdram, ctx) & 0xFF) < 51) step = 5.0f;
            } else if (pitch <= 10.0f) {
                step = 0.0f;
            }
        } else if (pitch > 45.0f) {
            step = -5.0f;
        }
        store(rdram, f, af::perch, step);
        return;
    }
    case 1:
        // At 300 above the ground the climb ends and the flyer becomes a tethered wanderer.
        // Clearing keep_pose lets swap_pose change its pose from now on.
        if (y >= ground + 300.0f) {
            store(rdram, f, af::mode, 2);
            store(rdram, f, af::flags, (load(rdram, f, af::flags) & ~af::keep_pose) | af::tether);
            store(rdram, f, af::target_height, ground + 300.0f + static_cast<float>(rand_word(rdram, ctx) & 0x7F));
        }
        break;
    default:
        // Holds the flyer near target_height: below it the nose goes up, above it a raised nose is
        // brought down. A nose already level or down keeps its present rate.
        if (y < load(rdram, f, af::target_height)) store(rdram, f, af::pitch_rate, -1.5f);
        else if (load(rdram, f, af::pitch) < 0.0f) store(rdram, f, af::pitch_rate, 1.5f);
        break;
    }
    // Comes last because fly_free applies the pitch rate chosen above.
    fn::flyer_update(rdram, ctx, into(f));
}

namespace {
// Ties each routine to its address in the game, so an entry must name the routine that belongs
// there.
const GameFunction functions[] = {
    GAME_FUNC(flyer_flock_spawn, 0x15174BF0, 0),
    GAME_FUNC(flyer_scatter_spawn, 0x15174FA4, 0),
    GAME_FUNC(flyer_spawn, 0x15175390, 0),
    GAME_FUNC(flyer_update, 0x15175958, 0),
    GAME_FUNC(ground_flyer_update, 0x1517685C, 0),
    GAME_FUNC(flyer_update_wake, 0x15176B84, 0),
};
} // namespace

// A const at namespace scope is private to its source file by default; extern makes the table
// visible to the rest of the program.
extern const FunctionTable ambient_flyer_functions = functions;

} // namespace game
