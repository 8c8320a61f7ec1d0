/*
 * Chooses the lights that shine on an object in one view and writes the display list commands that
 * load them. light_set_emit works out the ambient and fill colours, ranks the lights in the global
 * list by distance, fills slots in the half of the buffer that frame_parity selects, and emits the
 * commands. It can save a count byte, from which light_set_emit_cached emits the same set again
 * without ranking anything. The lights themselves carry per-view bits that say whether a scene
 * pass chose them and whether their view position is already known.
 */
#include <algorithm>

#include "game/behaviours/common/vectors.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/lights/ambient.h"
#include "game/lights/external_routines.h"
#include "game/lights/lights.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/gfx/matrix.h"

namespace game {

namespace lg = light_globals;
namespace lr = light_record;
namespace ls = light_slot;

namespace {

// Doubles as the starting value of each place in Candidates. As offer() takes only a smaller
// distance, a light given this value is never chosen.
constexpr int32_t out_of_reach = 0x7FFFFFFF;

// The per-view masks are bytes, so the shift is kept to 0 to 7.
uint8_t view_bit(uint32_t v) { return static_cast<uint8_t>(1u << (v & 7)); }

// Each colour is stored twice, 4 bytes apart, and the fourth byte of each copy is left as it was.
void write_pair(uint8_t* rdram, vaddr slot, uint32_t offset, const Rgb& c) {
    for (uint32_t i = 0; i < 3; i++) {
        write_u8(rdram, slot + offset + i, c[i]);
        write_u8(rdram, slot + offset + 4 + i, c[i]);
    }
}

// Squared distance in 64 bits; a sum that would not fit the game's signed
// 32-bit arithmetic is out of reach instead of wrapping to a near value.
int32_t squared_distance(const LightPosition& r, const LightPosition& p) {
    const int64_t dx = int64_t{r.x} - p.x, dy = int64_t{r.y} - p.y, dz = int64_t{r.z} - p.z;
    const int64_t d = dz * dz + dx * dx + dy * dy;
    // A difference of 50000 on one axis squares to 2500000000, which is over the limit and returns
    // out_of_reach.
    return d > out_of_reach - 1 ? out_of_reach : static_cast<int32_t>(d);
}

// The point distances are measured from: the position, or 1000 units ahead
// of it along the view's camera direction.
LightPosition reference_point(uint8_t* rdram, recomp_context* ctx, uint32_t v, int32_t x, int32_t y, int32_t z,
                              uint32_t flags) {
    // Coordinates wrap to signed 16 bits: 40000 becomes -25536.
    const auto as_short = [](int32_t c) { return int32_t{static_cast<int16_t>(c)}; };
    if ((flags & light_flags::reference_ahead) == 0) return {as_short(x), as_short(y), as_short(z)};
    const vaddr cam = read_u32(rdram, camera_records) + camera_record_size * v;
    const auto along = [&](uint32_t i) {
        return load(rdram, cam, camera_record::lookat[i]) - load(rdram, cam, camera_record::eye[i]);
    };
    const Vec3 d{along(0), along(1), along(2)};
    const float length = vec3_length_of(rdram, ctx, d);
    // When eye and look-at point coincide there is no direction, and the plain position is used
    // instead of dividing by 0. Otherwise a direction of length 50 is scaled by 20 to reach 1000
    // units.
    if (length == 0.0f) return {as_short(x), as_short(y), as_short(z)};
    const float scale = 1000.0f / length;
    return {as_short(trunc_w_s(static_cast<float>(x) + d.x * scale)),
            as_short(trunc_w_s(static_cast<float>(y) + d.y * scale)),
            as_short(trunc_w_s(static_cast<float>(z) + d.z * scale))};
}

void fill_record(uint8_t* rdram, recomp_context* ctx, vaddr light, uint32_t v, vaddr slot, int32_t x, int32_t y,
                 int32_t z, uint32_t flags) {
    const LightPosition p = light_world_position(rdram, light);
    int32_t dir[3] = {0, 0, 127};
    if (flags & light_flags::balance) {
        const float d[3] = {static_cast<float>(p.x - x), static_cast<float>(p.y - y), static_cast<float>(p.z - z)};
        const float length = vec3_length_of(rdram, ctx, {d[0], d[1], d[2]});
        // The direction runs from the object to the light, scaled to length 127: (30, 0, 40) has
        // length 50 and gives (76, 0, 101). A light exactly at the object has no direction and
        // gets (127, 0, 0).
        for (uint32_t i = 0; i < 3; i++) dir[i] = length == 0.0f ? (i == 0 ? 127 : 0) : trunc_w_s(d[i] * 127.0f / length);
    }
    int16_t q[3];
    const uint8_t bit = view_bit(v);
    // The position in view space is worked out once for each light and view, then reused while the
    // bit is set. Whatever moves the light or the view has to clear the bit, or the old position
    // stays in use.
    if (load(rdram, light, lr::view_cached) & bit) {
        for (uint32_t i = 0; i < 3; i++) q[i] = load(rdram, light, lr::view_pos[3 * v + i]);
    } else {
        StackFrame frame(rdram, ctx, 16);
        fn::mtx_xform_point(rdram, ctx, ptr(view_matrices + 64 * v), static_cast<float>(p.x), static_cast<float>(p.y),
                            static_cast<float>(p.z), into(frame.at(0)), into(frame.at(4)), into(frame.at(8)));
        for (uint32_t i = 0; i < 3; i++) {
            q[i] = static_cast<int16_t>(trunc_w_s(read_f32(rdram, frame.at(4 * i))));
            store(rdram, light, lr::view_pos[3 * v + i], q[i]);
        }
        store(rdram, light, lr::view_cached, load(rdram, light, lr::view_cached) | bit);
    }
    for (uint32_t i = 0; i < 3; i++) {
        write_u8(rdram, slot + ls::colour + i, load(rdram, light, lr::colour[i]));
        write_u8(rdram, slot + ls::colour_copy + i, load(rdram, light, lr::colour[i]));
        write_u8(rdram, slot + ls::direction + i, static_cast<uint8_t>(dir[i]));
        write_u16(rdram, slot + ls::view_pos + 2 * i, static_cast<uint16_t>(q[i]));
        write_u16(rdram, slot + ls::view_pos_copy + 2 * i, static_cast<uint16_t>(q[i]));
    }
    write_u8(rdram, slot + ls::strength, load(rdram, light, lr::strength));
}

// The nearest reaching lights, nearest first, equal distances in list order.
struct Candidates {
    uint32_t places = 0, k = 0;
    int32_t distance[ls::max_slots - 1];
    vaddr light[ls::max_slots - 1];

    void offer(int32_t d, vaddr l) {
        for (uint32_t j = 0; j < places; j++) {
            // An equal distance moves on to the next place, which keeps list order among ties.
            // With 10, 20, 30 held, another 20 goes in third and the 30 drops out.
            if (distance[j] <= d) continue;
            // Shifts from the back, so each entry is copied before it is overwritten.
            for (uint32_t m = places - 1; m > j; m--) {
                distance[m] = distance[m - 1];
                light[m] = light[m - 1];
            }
            distance[j] = d;
            light[j] = l;
            k = std::min(k + 1, places);
            return;
        }
    }
};

// The light commands of a computed set: k lights from the buffer's current
// half, the blank light when k is odd, then the fill light and the ambient.
vaddr emit_commands(uint8_t* rdram, vaddr dl, vaddr buffer, uint32_t n, uint32_t k, vaddr ambient) {
    // For k = 3 one blank light is added: the count is 5 slots, the lights load at slots 2 to 4,
    // the blank at 5, the fill at 6 and the ambient at 7. The blank is not in the buffer, where
    // the fill directly follows the k lights. The half starts n slots in, so n and the parity must
    // be those the set was computed with.
    const uint32_t p = k & 1, half = (read_u8(rdram, frame_parity) & 1) * n;
    DisplayListWriter out(rdram, dl);
    out.put(light_words::count, (k + p + 1) * ls::size);
    for (uint32_t i = 0; i < k; i++) out.put(light_words::movemem((i + 2) * ls::size), buffer + (half + i) * ls::size);
    if (p) out.put(light_words::movemem((k + 2) * ls::size), lg::blank_light);
    out.put(light_words::movemem((k + p + 2) * ls::size), buffer + (half + k) * ls::size);
    out.put(light_words::movemem((k + p + 3) * ls::size), ambient);
    return out.position();
}

} // namespace

// The count byte, the previous colour and the chosen list are optional, and an address of 0 skips
// each. The buffer needs room for 2 * n slots, one half for each parity.
RECOMP_FUNC void light_set_emit(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[14];
    for (unsigned i = 0; i < 14; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr dl = a[0];
    const uint32_t v = a[1], shade = a[5], group = a[10], flags = a[12];
    const int32_t x = static_cast<int32_t>(a[2]), y = static_cast<int32_t>(a[3]), z = static_cast<int32_t>(a[4]);
    const vaddr buffer = a[6], ambient_record = a[8], count_at = a[9], previous = a[11], chosen = a[13];
    const uint32_t n = std::min(a[7], ls::max_slots);

    Rgb ambient = object_ambient(rdram, ctx, x, y, z, group, shade, flags);
    Rgb fill{};
    if (flags & light_flags::balance) {
        const BalanceValues b = zone_balance(rdram, ctx, x, y, z);
        for (uint32_t c = 0; c < 3; c++) {
            // The fill has to be worked out first, since both colours start from the same ambient
            // value and the next line overwrites it. Without the balance flag the fill stays
            // black.
            fill[c] = static_cast<uint8_t>(lift_and_tint(ambient[c], b.fill_tint[c], b.fill_lift));
            ambient[c] = static_cast<uint8_t>(lift_and_tint(ambient[c], b.ambient_tint[c], b.ambient_lift));
        }
    }
    if (previous != 0) {
        for (uint32_t c = 0; c < 3; c++) {
            if ((flags & light_flags::no_smoothing) == 0) {
                // Moves a quarter of the way to the new colour: 100 before and 200 now give 500 >>
                // 2 = 125. With no_smoothing the new value is still saved below, so a later
                // smoothed call starts from it.
                ambient[c] = static_cast<uint8_t>((3 * read_u8(rdram, previous + c) + ambient[c]) >> 2);
            }
            write_u8(rdram, previous + c, ambient[c]);
        }
    }
    write_pair(rdram, ambient_record, 0, ambient);

    const LightPosition r = reference_point(rdram, ctx, v, x, y, z, flags);
    Candidates best;
    // One slot of each half is kept for the fill light. Capping n at max_slots also keeps the
    // places within the arrays of Candidates.
    best.places = n > 0 ? n - 1 : 0;
    std::fill(std::begin(best.distance), std::end(best.distance), out_of_reach);
    const uint8_t bit = view_bit(v);
    for (vaddr l = read_u32(rdram, lg::light_list); l != 0; l = load(rdram, l, lr::next)) {
        const uint8_t mask = load(rdram, l, lr::group_mask);
        // Lights with bit 0 in their group mask count outside a scene pass only if a scene pass
        // has already chosen them for this view, so that pass has to come first.
        if ((load(rdram, l, lr::level_chosen) & bit) == 0 && (flags & light_flags::scene_pass) == 0 && (mask & 1)) continue;
        if ((mask & group) == 0 || load(rdram, l, lr::off) != 0 || (load(rdram, l, lr::view_exclude) & bit)) continue;
        // Only positional lights exist; another kind has no position to rank.
        if (load(rdram, l, lr::kind) != 0) continue;
        int32_t d = squared_distance(r, light_world_position(rdram, l));
        // The reach squared is strength * 131072. A strength of 8 gives 1048576, which is a reach
        // of 1024 units, and a light at exactly that distance still counts.
        if ((flags & light_flags::no_reach_test) == 0 && (int32_t{load(rdram, l, lr::strength)} << 17) < d) d = out_of_reach;
        best.offer(d, l);
    }

    // The ambient record and the previous colour are already updated by now, so they stay current
    // even when there is no room for lights.
    if (n == 0) {
        if (count_at != 0) write_u8(rdram, count_at, 0);
        DisplayListWriter out(rdram, dl);
        out.put(light_words::count, 0);
        ctx->r2 = reg_of(out.position());
        return;
    }
    const uint32_t k = best.k, p = k & 1;
    // The blank light takes an entry of 0 in the chosen list, so the list needs room for k + 1
    // entries when k is odd.
    if (p && chosen != 0) write_u32(rdram, chosen + 4 * k, 0);
    // The count takes in the fill and any blank light, and the top bit marks the blank: k = 2
    // saves 3, and k = 3 saves 5 | 0x80 = 0x85.
    if (count_at != 0) write_u8(rdram, count_at, static_cast<uint8_t>(p ? (k + p + 1) | 0x80 : k + 1));
    const uint32_t half = (read_u8(rdram, frame_parity) & 1) * n;
    const vaddr fill_slot = buffer + (half + k) * ls::size;
    for (uint32_t i = 0; i < 3; i++) {
        write_u8(rdram, fill_slot + ls::direction + i, read_u8(rdram, lg::fill_light_dirs + 3 * v + i));
    }
    write_pair(rdram, fill_slot, ls::colour, fill);
    for (uint32_t i = 0; i < k; i++) {
        const vaddr l = best.light[i];
        if (chosen != 0) write_u32(rdram, chosen + 4 * i, l);
        if (flags & light_flags::scene_pass) store(rdram, l, lr::level_chosen, load(rdram, l, lr::level_chosen) | bit);
        // Passes the object's own position and not the reference point, so ranking may use a point
        // ahead of the camera while light directions are still measured from the object.
        fn::light_record_fill(rdram, ctx, into(l), v, into(buffer + (half + i) * ls::size), x, y, z, flags);
    }
    ctx->r2 = reg_of(emit_commands(rdram, dl, buffer, n, k, ambient_record));
}

RECOMP_FUNC void light_set_emit_cached(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = U32(ctx->r4), buffer = U32(ctx->r5), ambient = arg_word(rdram, ctx, 4);
    const uint32_t n = std::min(U32(ctx->r6), ls::max_slots), count = U32(ctx->r7) & 0xFF;
    // Undoes the count byte: 0x85 gives c = 5 and p = 1, so k is 5 - 1 - 1 = 3.
    const uint32_t c = count & 0x7F, p = count >> 7;
    // A set that was never computed (count byte 0) has no lights to point at.
    if (c < p + 1) {
        DisplayListWriter out(rdram, dl);
        out.put(light_words::count, 0);
        ctx->r2 = reg_of(out.position());
        return;
    }
    ctx->r2 = reg_of(emit_commands(rdram, dl, buffer, n, c - p - 1, ambient));
}

// Register entry to fill_record, which light_set_emit also goes through: light, view, slot and x
// come in registers, the rest as argument words.
RECOMP_FUNC void light_record_fill(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = S32(ctx->r7), y = static_cast<int32_t>(arg_word(rdram, ctx, 4));
    const int32_t z = static_cast<int32_t>(arg_word(rdram, ctx, 5));
    const uint32_t flags = arg_word(rdram, ctx, 6);
    fill_record(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), x, y, z, flags);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(light_set_emit, 0x1515D914, 2404),
    GAME_FUNC(light_set_emit_cached, 0x1515E544, 836),
    GAME_FUNC(light_record_fill, 0x1515EC78, 764),
};
} // namespace

// A const object at namespace scope is private to its file by default; extern makes the table
// visible to others.
extern const FunctionTable light_emit_functions = functions;

} // namespace game
