/*
 * Finds the floor under a point and the ceiling above it, over the collision sets that are
 * switched on. col_probe selects each set in turn, lets that set's query fill the shared hit list,
 * and picks from the list before the next query overwrites it; the best floor and the lowest
 * ceiling so far carry over from set to set. The results go to the addresses the caller gave and,
 * when a character is given, into its record and the contact data of the object it stands on. The
 * three wrappers at the end run col_probe with some arguments fixed.
 */
#include "game/collision/probe.h"

#include <algorithm>
#include <array>

#include "game/characters/character_record.h"
#include "game/collision/char_meshes.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/point_queries.h"
#include "game/frame.h"
#include "game/framework/level_resets.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/collision/world.h"
#include "game/gfx/dynamic_gather.h"
#include "triangle_kit.h"

namespace game {

using namespace collision_kit;
namespace cr = character_record;
namespace hf = collision_hit;

namespace {

constexpr uint32_t probe_args = 15;
constexpr uint32_t surface_kind_upper = 8;  // a ceiling or floor of this kind marks the upper surface
constexpr float stood_on_reach = 10.0f;

uint32_t tri_index(uint8_t* rdram, vaddr tri) { return (tri - read_u32(rdram, col_triangles)) / collision_tri::size; }

// The surface word of a hit in set n: set 0 from the static words, set 2
// from its object (per-triangle words when it has them), else 0.
uint32_t surface_word_of(uint8_t* rdram, uint32_t n, vaddr hit) {
    const vaddr tri = load(rdram, hit, hf::tri);
    if (n == 0) {
        const vaddr words = read_u32(rdram, static_surface_words);
        return words == 0 ? 0 : read_u32(rdram, words + 4 * tri_index(rdram, tri));
    }
    if (n == 2) {
        const vaddr obj = dbobj_at(rdram, static_cast<uint32_t>(load(rdram, hit, hf::owner)));
        const vaddr words = read_u32(rdram, obj + dbobj::collision_b);
        if (words == 0) return read_u32(rdram, obj + dbobj::collision_a);
        // The object's words start at its own first triangle: with set2_first 120, triangle 130
        // reads word 10, at byte 40.
        return read_u32(rdram, words + 4 * (tri_index(rdram, tri) - read_u16(rdram, obj + dbobj::set2_first)));
    }
    return 0;
}

// The out fields are addresses, and 0 means the caller does not want that result. floor_out is the
// exception: it is written and read back without a test, so it must be a real address.
struct ProbeArgs {
    vaddr tri_out, corners_out, floor_out, upper_out, surface_out, set_out;
    float x, y, z, y_ref;
    uint32_t skip_object;
    vaddr ch;
    float gather_lo, gather_hi;
    bool no_fallback;
};

ProbeArgs read_args(uint8_t* rdram, const recomp_context* ctx) {
    uint32_t w[probe_args];
    for (uint32_t i = 0; i < probe_args; i++) w[i] = arg_word(rdram, ctx, i);
    const auto f = [&](uint32_t i) { return bits_float(w[i]); };
    return {w[0], w[1], w[2], w[3], w[4], w[5], f(6), f(7), f(8), f(9), w[10] & 0xFFFF, w[11], f(12), f(13), w[14] != 0};
}

// Runs col_probe with the first `keep` argument words of the wrapper and
// the rest given.
void forward_probe(uint8_t* rdram, recomp_context* ctx, uint32_t keep, std::initializer_list<uint32_t> rest) {
    // keep and the length of rest must add up to 15 (14 + 1 or 12 + 3 below): fewer would leave
    // words unset, more would write past the array.
    uint32_t w[probe_args];
    for (uint32_t i = 0; i < keep; i++) w[i] = arg_word(rdram, ctx, i);
    std::copy(rest.begin(), rest.end(), w + keep);
    fn::col_probe(rdram, ctx, into(w[0]), into(w[1]), into(w[2]), into(w[3]), into(w[4]), into(w[5]), bits_float(w[6]),
                  bits_float(w[7]), bits_float(w[8]), bits_float(w[9]), w[10], into(w[11]), bits_float(w[12]),
                  bits_float(w[13]), w[14]);
}

} // namespace

// Takes a hit's index and answers 1 when the y part of the cross product of its edges 0-1 and 0-2
// is zero or more. An upright triangle, with y exactly 0, therefore counts as facing up, and a hit
// without a triangle does not.
RECOMP_FUNC void col_hit_faces_up(uint8_t* rdram, recomp_context* ctx) {
    const vaddr hit = collision_hit_at(S32(ctx->r4));
    const vaddr tri = load(rdram, hit, hf::tri);
    if (tri == 0) {
        ctx->r2 = 0;
        return;
    }
    Corner c[3];
    read_corners(rdram, tri, load(rdram, hit, hf::vertex_base), c);
    const auto f = [](int32_t v) { return static_cast<float>(v); };
    const RecordField<float> a{0x10}, b{0x1C}, out{0x28};
    StackFrame frame(rdram, ctx, 0x38);
    write_vec3(rdram, frame.at(a), {f(c[1].x) - f(c[0].x), f(c[1].y) - f(c[0].y), f(c[1].z) - f(c[0].z)});
    write_vec3(rdram, frame.at(b), {f(c[2].x) - f(c[0].x), f(c[2].y) - f(c[0].y), f(c[2].z) - f(c[0].z)});
    fn::fast_vec3_cross(rdram, ctx, ptr(frame.at(a)), ptr(frame.at(b)), into(frame.at(out)));
    ctx->r2 = frame.get(rdram, out[1]) >= 0.0f ? 1 : 0;
}

RECOMP_FUNC void col_probe(uint8_t* rdram, recomp_context* ctx) {
    const ProbeArgs a = read_args(rdram, ctx);
    const float no_floor = read_f32(rdram, col_no_floor);
    if (a.tri_out != 0) write_u32(rdram, a.tri_out, 0);
    // How far above the point (or above y_ref, when the point is lower) a surface may lie and
    // still qualify as the floor.
    const float step = a.ch != 0 ? read_f32(rdram, level_reset_data::col_probe_reach) : 50.0f;
    write_f32(rdram, a.floor_out, no_floor);
    if (a.upper_out != 0) write_f32(rdram, a.upper_out, no_floor);
    auto set_surface = [&](uint32_t w) {
        if (a.surface_out != 0) write_u32(rdram, a.surface_out, w);
    };
    // Only ever lowered, by whichever set, so a later set's ceiling must lie under the earlier
    // ones.
    float ceiling = read_f32(rdram, col_no_ceiling);
    uint32_t ceiling_word = 0, floor_word = 0;
    bool floor_chosen = false;
    vaddr floor_tri = 0, floor_base = 0;
    uint32_t object_no = 0, char_no = 0;
    if (a.ch != 0) store(rdram, a.ch, cr::floor_tri_index, 0);
    const int32_t xi = TRUNC_W_S(a.x), zi = TRUNC_W_S(a.z);

    int32_t total = 0;
    bool queried = false;
    float best = no_floor;
    for (uint32_t n = 0; n < collision_set_count; n++) {
        if (read_u8(rdram, collision_set_enabled + n) != 1) continue;
        if (n == 3 && a.ch != 0 && (load(rdram, a.ch, cr::flags) & char_ignores_meshes) != 0) continue;
        fn::col_select_set(rdram, ctx, n);
        int32_t count;
        if (n < 2) {
            count = S32(fn::coltree_query_point(rdram, ctx, xi, zi));
        } else if (n == 2) {
            uint32_t count_a, count_b;
            {
                const RecordField<uint32_t> count_slot{0x20};
                StackFrame frame(rdram, ctx, 0x28);
                count_a = U32(fn::col_gather_dynamic_impl(rdram, ctx, xi, zi, into(frame.at(count_slot)), a.skip_object,
                                                          xi, zi, TRUNC_W_S(a.gather_lo), TRUNC_W_S(a.gather_hi)));
                count_b = frame.get(rdram, count_slot);
            }
            count_a = std::min(count_a, dynamic_ids_a_room);
            count_b = std::min(count_b, dynamic_ids_b_room);
            fn::col_update_dynamic_meshes(rdram, ctx, count_a, ptr(dynamic_ids_a), 0u);
            if (a.upper_out != 0) {
                // The highest surface of the objects gathered without a
                // vertical test that lies below the ceiling found so far.
                fn::col_update_dynamic_meshes(rdram, ctx, count_b, ptr(dynamic_ids_b), 0u);
                // This query and the one for the first id list below fill the same hit list, so
                // the upper surface has to be worked out first.
                const int32_t m = S32(fn::col_query_dynamic_list(rdram, ctx, xi, zi, count_b, ptr(dynamic_ids_b)));
                float upper = no_floor;
                bool found = false;
                for (int32_t i = 0; i < m; i++) {
                    // Heights are stored in 1/256 units: 2560 is 10.0.
                    const float h = static_cast<float>(load(rdram, collision_hit_at(i), hf::height)) / 256.0f;
                    if (h > no_floor && h < ceiling && (!found || h > upper)) upper = h, found = true;
                }
                write_f32(rdram, a.upper_out, upper);
            }
            count = S32(fn::col_query_dynamic_list(rdram, ctx, xi, zi, count_a, ptr(dynamic_ids_a)));
        } else {
            count = S32(fn::col_query_char_meshes(rdram, ctx, xi, zi));
        }
        total += count;
        if (!queried) best = no_floor, queried = true;

        // Facing per hit: -1 not asked yet, else 0 or 1. It saves repeated calls for one hit and
        // is new for each set, because the indices then mean other hits.
        std::array<int8_t, collision_hit_room> up;
        up.fill(-1);
        auto faces_up = [&](int32_t i) {
            if (up[i] < 0) up[i] = static_cast<int8_t>(fn::col_hit_faces_up(rdram, ctx, i) != 0);
            return up[i] == 1;
        };
        auto height_of = [&](int32_t i) { return static_cast<float>(load(rdram, collision_hit_at(i), hf::height)) / 256.0f; };

        // The floor: surfaces from y_ref up to a step above the point win over
        // those below y_ref and the lowest of them wins; below y_ref the
        // highest wins; a point below y_ref takes the highest under
        // y_ref + step. The last upward hit is the set's fallback.
        int32_t candidate = -1, fallback = -1;
        // With y 100, y_ref 80, step 50 and upward hits at 60, 90, 120 and 160, best goes from 60
        // to 90; 120 is not lower than 90 and 160 is not under 150, so 90 wins. With y 50 instead,
        // the limit is 130 and the highest hit under it, 120, wins.
        for (int32_t i = 0; i < count; i++) {
            const float h = height_of(i);
            if (!a.no_fallback && !floor_chosen && read_f32(rdram, a.floor_out) == no_floor && faces_up(i)) fallback = i;
            bool qualifies;
            if (a.y < a.y_ref) {
                qualifies = h < a.y_ref + step && h > best;
            } else {
                qualifies = h < a.y + step && ((h < a.y_ref && h > best) || (h >= a.y_ref && (best < a.y_ref || h < best)));
            }
            if (qualifies && faces_up(i)) best = h, candidate = i;
        }
        // A fallback leaves best alone, so a later set's first qualifying hit still replaces it.
        const int32_t chosen = candidate >= 0 ? candidate : fallback;
        if (chosen >= 0) {
            const vaddr hit = collision_hit_at(chosen);
            const vaddr tri = load(rdram, hit, hf::tri), base = load(rdram, hit, hf::vertex_base);
            const int32_t owner = load(rdram, hit, hf::owner);
            floor_chosen = true;
            if (a.set_out != 0) write_u16(rdram, a.set_out, static_cast<uint16_t>(n));
            write_f32(rdram, a.floor_out, std::max(height_of(chosen), no_floor));
            floor_tri = tri, floor_base = base;
            if (a.ch != 0 && n == 3) {
                const uint32_t type = load(rdram, character_of_slot(static_cast<uint32_t>(owner)), cr::type);
                const vaddr table = read_u32(rdram, char_mesh_triangles + 4 * type);
                store(rdram, a.ch, cr::floor_tri_index, (tri - table) / collision_tri::size);
            } else if (a.ch != 0 && base == 0) {
                store(rdram, a.ch, cr::floor_tri_index, tri_index(rdram, tri));
            }
            if (base == 0 && a.tri_out != 0) write_u32(rdram, a.tri_out, tri);
            if (n == 2) object_no = static_cast<uint32_t>(owner) + 1;
            if (n == 3) char_no = static_cast<uint32_t>(owner) + 1;
            // Read at once: the hit and the triangle table it is counted from change with the next
            // set.
            floor_word = surface_word_of(rdram, n, hit);
            set_surface(floor_word);
        }

        // The lowest downward-facing surface above the floor and the point.
        if (count >= 2) {
            // A set with a single hit is not searched. The floor must be settled first, as it
            // bounds the search: with floor 20 and y 35, a downward surface at 30 is passed over
            // and one at 90 becomes the ceiling, until another at 70 lowers it.
            const float m = std::max(read_f32(rdram, a.floor_out), a.y);
            for (int32_t i = 0; i < count; i++) {
                const float h = height_of(i);
                if (m < h && h < ceiling && !faces_up(i)) {
                    ceiling = h;
                    ceiling_word = surface_word_of(rdram, n, collision_hit_at(i));
                }
            }
        }
    }

    if (a.upper_out != 0) {
        // The low five bits of a surface word are its kind: 0x48 & 31 is 8. Under a ceiling of
        // that kind the height at col_kind8_upper replaces whatever the object query found; a
        // floor of that kind only fills in when there is still no upper surface.
        if (ceiling != read_f32(rdram, col_kind8_upper) && (ceiling_word & 31) == surface_kind_upper) {
            write_f32(rdram, a.upper_out, read_f32(rdram, col_kind8_upper));
        }
        if (read_f32(rdram, a.upper_out) == no_floor && floor_chosen && (floor_word & 31) == surface_kind_upper) {
            write_f32(rdram, a.upper_out, read_f32(rdram, a.floor_out));
        }
    }
    // Corners are written as three s16 triples, corner k at byte 6k, 18 bytes in all. Asking for
    // them clears tri_out, so a caller gets the corners or the triangle's address, not both.
    if (floor_chosen && a.corners_out != 0) {
        Corner c[3];
        read_corners(rdram, floor_tri, floor_base, c);
        for (uint32_t k = 0; k < 3; k++) {
            write_u16(rdram, a.corners_out + 6 * k, static_cast<uint16_t>(c[k].x));
            write_u16(rdram, a.corners_out + 6 * k + 2, static_cast<uint16_t>(c[k].y));
            write_u16(rdram, a.corners_out + 6 * k + 4, static_cast<uint16_t>(c[k].z));
        }
        if (a.tri_out != 0) write_u32(rdram, a.tri_out, 0);
    }
    if (a.ch != 0) {
        const bool close = a.y - read_f32(rdram, a.floor_out) < stood_on_reach;
        store(rdram, a.ch, cr::stood_object, object_no);
        if (object_no != 0 && close) {
            const vaddr obj = dbobj_at(rdram, object_no - 1);
            write_u8(rdram, obj + dbobj::collision_flags, read_u8(rdram, obj + dbobj::collision_flags) | dbobj::carries | dbobj::contact_valid);
            // One word of contact bits per object, one bit per character slot: slot 3 sets 8.
            // Other characters' bits stay.
            const vaddr mask = read_u32(rdram, dbobj_contact_masks) + 4 * (object_no - 1);
            write_u32(rdram, mask, read_u32(rdram, mask) | (1u << slot_of_character(a.ch)));
        }
        store(rdram, a.ch, cr::stood_char, char_no != 0 && close ? char_no : 0);
    }
    if (total == 0) {
        write_f32(rdram, a.floor_out, no_floor);
        set_surface(0);
    }
    if (a.ch != 0) store(rdram, a.ch, cr::ceiling_y, ceiling);
}

RECOMP_FUNC void col_probe_surfaces(uint8_t* rdram, recomp_context* ctx) {
    // The last word 0 leaves no_fallback false, so the fallback floor is allowed.
    forward_probe(rdram, ctx, 14, {0});
}

RECOMP_FUNC void col_probe_floor_b(uint8_t* rdram, recomp_context* ctx) {
    forward_probe(rdram, ctx, 12,
                  {read_u32(rdram, col_probe_floor_b_window), read_u32(rdram, col_probe_floor_b_window + 4), 0});
}

RECOMP_FUNC void col_find_floor(uint8_t* rdram, recomp_context* ctx) {
    // Words 12 and 13 of the caller are ignored, while word 14 still decides about the fallback.
    forward_probe(rdram, ctx, 12,
                  {read_u32(rdram, col_find_floor_window), read_u32(rdram, col_find_floor_window + 4),
                   arg_word(rdram, ctx, 14)});
}

} // namespace game
