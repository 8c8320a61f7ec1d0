// Entity tests for players and cameras, and the script dispatchers on
// entities.
#include <algorithm>
#include <cmath>

#include "entity_kit.h"
#include "game/scripting/script_vm.h"
#include "game/kit.h"
#include "game/characters/character_services.h"
#include "game/fire_effects/wall_beams.h"
#include "game/gfx/leaf_maths.h"
#include "game/scripting/entity_volumes.h"

namespace game {

using namespace entity_kit;

namespace {

// Script references carry a tag in bits 12 to 15; the mask leaves the id, so 0x2005 names entity
// 5.
constexpr uint32_t id_bits = 0xFFF;
constexpr uint32_t placement_index = 0x13F;
constexpr uint32_t character_id = 0x3B;
// The word at this offset in a character record is itself an address; held_weapon is an offset in
// the block it points to, not in the record.
constexpr uint32_t player_state = 0x31C;
constexpr uint32_t held_weapon = 0x78;
constexpr vaddr mp_player_count = 0x8008FD90;

// entity_at does no range check of its own, so this has to pass before an id is turned into a
// record address.
bool valid(uint8_t* rdram, uint32_t id) { return id < entity_count(rdram); }

bool masked_player(uint8_t* rdram, uint32_t n) {
    // The slot limit is tested before the shift, which would be undefined for a count of 32 or
    // more. With active_players at 0x0005, slots 0 and 2 pass.
    return n < eg::mask_slots && ((read_u16(rdram, eg::active_players) >> n) & 1) != 0;
}

// Whether the character in slot n is inside entity id: from its mask for
// an active player, else by the padded volume test.
bool char_inside(uint8_t* rdram, recomp_context* ctx, uint32_t n, uint32_t id) {
    // This reads a stored answer instead of testing the volume, so it is as fresh as the mask.
    // Entity 70 is bit 6 of the second 64-bit word, at byte offset 8. The caller must have checked
    // the id.
    if (masked_player(rdram, n)) return set_has(rdram, ctx, mask_of(n), id);
    return inside(rdram, ctx, character_at(n), entity_at(rdram, id), true);
}

// Gives the lowest active slot whose mask holds the entity, or -1. Positions are not tested here,
// and characters without a mask are not considered.
int32_t first_player(uint8_t* rdram, recomp_context* ctx, uint32_t id) {
    if (!valid(rdram, id)) return -1;
    for (uint32_t n = 0; n < eg::mask_slots; n++) {
        if (masked_player(rdram, n) && set_has(rdram, ctx, mask_of(n), id)) return static_cast<int32_t>(n);
    }
    return -1;
}

// Turns the offset from the entity by its yaw and then its tilt, and looks only at the resulting
// local z. A point exactly on the plane counts as behind. Without rotation, an entity at z 100 and
// a point at z 90 give -10, so true.
bool behind_plane(uint8_t* rdram, vaddr e, float x, float y, float z) {
    const float dx = x - load(rdram, e, ent::pos[0]), dy = y - load(rdram, e, ent::pos[1]), dz = z - load(rdram, e, ent::pos[2]);
    const float z1 = dz * load(rdram, e, ent::yaw_cos) + dx * load(rdram, e, ent::yaw_sin);
    return z1 * load(rdram, e, ent::tilt_cos) - dy * load(rdram, e, ent::tilt_sin) <= 0.0f;
}

// 1 outside the table, 0 for other shapes, else the plane side of the point.
int32_t gate_side(uint8_t* rdram, recomp_context* ctx, uint32_t id, vaddr point) {
    // This 1 is the same number a point on or behind the plane gives, so a caller cannot tell a
    // bad id from that side.
    if (!valid(rdram, id)) return 1;
    const vaddr e = entity_at(rdram, id);
    if (shape_of(rdram, e) != ent::gate) return 0;
    return fn::entity_plane_side(rdram, ctx, ptr(e), read_f32(rdram, point), read_f32(rdram, point + 4),
                                 read_f32(rdram, point + 8));
}

struct V3 {
    float x, y, z;
};

V3 read_v3(uint8_t* rdram, vaddr a) { return {read_f32(rdram, a), read_f32(rdram, a + 4), read_f32(rdram, a + 8)}; }

// Moves the segment into the cylinder's own frame, with the base centre at the origin and the axis
// along y, and narrows the range of t (0 at start, 1 at end) first by height and then by the round
// side. The first point in both ranges is turned back to world space. On false, out is left
// untouched.
bool segment_entry(uint8_t* rdram, recomp_context* ctx, vaddr e, vaddr start, vaddr end, vaddr out) {
    const float ys = load(rdram, e, ent::yaw_sin), yc = load(rdram, e, ent::yaw_cos);
    const float ts = load(rdram, e, ent::tilt_sin), tc = load(rdram, e, ent::tilt_cos);
    const V3 base{static_cast<float>(load(rdram, e, ent::pos[0])), static_cast<float>(load(rdram, e, ent::pos[1])),
                  static_cast<float>(load(rdram, e, ent::pos[2]))};
    // Yaw is applied first and tilt second. The way back at the end must undo them in the opposite
    // order, tilt and then yaw.
    const auto local = [&](V3 p) {
        const float dx = p.x - base.x, dy = p.y - base.y, dz = p.z - base.z;
        const float x1 = dx * yc - dz * ys, z1 = dz * yc + dx * ys;
        return V3{x1, dy * tc + z1 * ts, z1 * tc - dy * ts};
    };
    const V3 a = local(read_v3(rdram, start)), b = local(read_v3(rdram, end));
    const V3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    const int32_t radius = load(rdram, e, ent::extent[0]);
    const float height = static_cast<float>(load(rdram, e, ent::extent[1]));
    float tlow = 0.0f, thigh = 1.0f;
    // Finds where the segment crosses the base and top heights. From y -10 to 30 with height 20,
    // ta is 0.25 and tb is 0.75, so only that middle half can hit. A rising or falling segment may
    // swap the two, hence min and max.
    if (d.y != 0.0f) {
        const float ta = -a.y / d.y, tb = (height - a.y) / d.y;
        tlow = std::min(ta, tb);
        thigh = std::max(ta, tb);
        if (thigh < 0.0f || tlow > 1.0f) return false;
        tlow = std::max(tlow, 0.0f);
        thigh = std::min(thigh, 1.0f);
    } else if (a.y < 0.0f || a.y > height) {
        return false;
    }
    const float qa = d.x * d.x + d.z * d.z;
    // qa is a divisor below, so zero has to leave here; a segment parallel to the axis therefore
    // returns false.
    if (qa == 0.0f) return false;
    // Solves for the t at which the distance from the axis equals the radius. With radius 5 and x
    // from -10 to 10 through the axis, qa is 400, qb -400 and qc 75; the discriminant is 40000 and
    // the roots are 0.25 and 0.75, so the entry is at x = -5.
    const float qb = 2.0f * (a.z * d.z + a.x * d.x);
    const float qc = a.z * a.z + a.x * a.x - static_cast<float>(radius * radius);
    const float disc = qb * qb - 4.0f * qa * qc;
    if (disc < 0.0f) return false;
    const float root = std::sqrt(disc), half = 0.5f / qa;
    const float t1 = (-qb + root) * half, t2 = (-qb - root) * half;
    float clow = std::min(t1, t2), chigh = std::max(t1, t2);
    if (chigh < 0.0f || clow > 1.0f) return false;
    clow = std::max(clow, 0.0f);
    chigh = std::min(chigh, 1.0f);
    // Both ranges must overlap: a segment can cross the round side only at heights above or below
    // the cylinder.
    if (chigh < tlow || thigh < clow) return false;
    // The later of the two starts is where the segment is first inside both limits. If it starts
    // inside the cylinder, t is 0 and the point written is the start itself.
    const float t = std::max(clow, tlow);
    const V3 h{a.x + t * d.x, a.y + t * d.y, a.z + t * d.z};
    // The return rotation is worked out again from the stored angles, negated, through the
    // console's sine and cosine routines, and does not use the stored sines and cosines read
    // above.
    const float back_tilt = -(load(rdram, e, ent::tilt) * read_f32(rdram, eg::segment_tilt_to_radians));
    const float s = fn::fast_sinf(rdram, ctx, back_tilt), c = fn::fast_cosf(rdram, ctx, back_tilt);
    float oz = h.z * c - h.y * s;
    const float oy = h.y * c + h.z * s;
    const float back_yaw = -(load(rdram, e, ent::yaw) * read_f32(rdram, eg::segment_yaw_to_radians));
    const float s2 = fn::fast_sinf(rdram, ctx, back_yaw), c2 = fn::fast_cosf(rdram, ctx, back_yaw);
    // ox needs the z from before the yaw is undone, so it must be computed before the next line
    // overwrites oz.
    const float ox = h.x * c2 - oz * s2;
    oz = oz * c2 + h.x * s2;
    // Both ends were read in full before this first write, so out may share memory with start or
    // end.
    write_f32(rdram, out, ox + base.x);
    write_f32(rdram, out + 4, oy + base.y);
    write_f32(rdram, out + 8, oz + base.z);
    return true;
}

// An ActorReference: a character by placement index (tag 2) or a camera
// (tag 9); other tags name nothing.
struct Actor {
    // The slot is filled in for tag 2 only; for tag 9 the camera number is in value.
    uint32_t tag;
    int32_t slot;  // -1 when no character has the placement index
    uint32_t value;
};

Actor actor_of(uint8_t* rdram, recomp_context* ctx, uint32_t reference) {
    // For 0x2005 the tag is 2 and the value 5. Only bits 12 to 15 are removed, so bits from 16 up
    // stay in the value.
    const uint32_t tag = (reference >> 12) & 0xF, value = reference & ~0xF000u;
    Actor a{tag, -1, value};
    if (tag == 2) {
        const vaddr c = U32(fn::char_by_placement_index(rdram, ctx, value));
        // Without the zero test slot_of would subtract the table address from 0 and give a
        // meaningless slot in place of -1.
        if (c != 0) a.slot = static_cast<int32_t>(slot_of(c));
    }
    return a;
}

// Here n counts from the start of the block, so word 2 is at block + 8.
uint32_t arg(uint8_t* rdram, vaddr block, uint32_t n) { return read_u32(rdram, block + 4 * n); }

// Operation 16: an active player inside, else a camera of the players.
uint32_t anyone_inside(uint8_t* rdram, recomp_context* ctx, uint32_t id, vaddr block) {
    if (fn::entity_first_player(rdram, ctx, id) != -1) return 1;
    const int32_t cameras = read_s8(rdram, mp_player_count);
    // A two-word command has no words 2 and 3, so the count is tested before word 3 is read.
    // Without a condition, a camera inside is enough.
    const bool unconditioned = read_u32(rdram, script_vm::arg_count) == 2 || arg(rdram, block, 3) == 0;
    for (int32_t c = 0; c < cameras; c++) {
        // The routine answers 0 for inside, so a nonzero result means this camera is out and the
        // next one is tried.
        if (fn::camera_in_entity(rdram, ctx, c, id) != 0) continue;
        if (unconditioned) return 1;
        // With a condition, a camera inside the entity counts only if it is also inside the second
        // entity named by word 2, and the character in the slot with the camera's number has a
        // held_weapon byte other than 3.
        const uint32_t other = arg(rdram, block, 2) & ~0xF000u;
        const vaddr s = read_u32(rdram, character_at(static_cast<uint32_t>(c)) + player_state);
        if (read_u8(rdram, s + held_weapon) != 3 && fn::camera_in_entity(rdram, ctx, c, other) == 0) return 1;
    }
    return 0;
}

// Operations 11 and 12: the first of slots 0-24 of a class inside.
int32_t class_member_inside(uint8_t* rdram, recomp_context* ctx, uint32_t id, uint32_t cls) {
    for (uint32_t s = 0; s < 25; s++) {
        // The class word at the start of the record is compared first, so the inside test runs
        // only for characters of that class. As elsewhere, 0 means inside.
        if (read_u32(rdram, character_at(s)) == cls && fn::entity_test_for_player(rdram, ctx, s, id) == 0) {
            return static_cast<int32_t>(s);
        }
    }
    return -1;
}

uint32_t query(uint8_t* rdram, recomp_context* ctx, uint32_t id, uint32_t op, vaddr block) {
    // When the id is past the table, e is 0 and must not be read, so each operation that loads
    // from the record tests ok. The others pass the id to routines that make the test themselves.
    const bool ok = valid(rdram, id);
    const vaddr e = ok ? entity_at(rdram, id) : 0;
    switch (op) {
    case 6: {
        const Actor a = actor_of(rdram, ctx, arg(rdram, block, 2));
        // A missing character has slot -1, which must be stopped here before it is used as a slot
        // number.
        if (a.tag == 2) return a.slot >= 0 && fn::entity_test_for_player(rdram, ctx, a.slot, id) == 0 ? 1 : 0;
        if (a.tag == 9) return fn::camera_in_entity(rdram, ctx, a.value, id) == 0 ? 1 : 0;
        return 0;
    }
    case 7: return ok ? load(rdram, e, ent::state) : 0;
    // Operations 8 and 9 differ only in the flag value they want, 0 or 1. With any other flag
    // value both answer 0.
    case 8: return ok && load(rdram, e, ent::param_b) != 0 && read_u8(rdram, eg::cutscene_flag) == 0 ? 1 : 0;
    case 9: return ok && load(rdram, e, ent::param_b) != 0 && read_u8(rdram, eg::cutscene_flag) == 1 ? 1 : 0;
    case 10:
        // x goes in the upper half and z in the lower: x = -2 and z = 300 give 0xFFFE012C.
        return ok ? (static_cast<uint32_t>(load(rdram, e, ent::pos[0])) << 16) | (static_cast<uint32_t>(load(rdram, e, ent::pos[2])) & 0xFFFF) : 0;
    case 11:
    case 12: {
        const int32_t s = class_member_inside(rdram, ctx, id, arg(rdram, block, 2));
        if (s < 0) return 0;
        const vaddr c = character_at(static_cast<uint32_t>(s));
        // Operation 11 returns a tagged reference that actor_of can take apart again, so placement
        // 0 comes back as 0x2000 and differs from the 0 for nobody. Operation 12 returns the bare
        // byte, where a 0 can mean either.
        return op == 11 ? 0x2000u | read_u8(rdram, c + placement_index) : read_u8(rdram, c + character_id);
    }
    case 13: {
        const Actor a = actor_of(rdram, ctx, arg(rdram, block, 2));
        if (a.tag == 2) return a.slot < 0 ? 0 : U32(fn::char_gate_side(rdram, ctx, a.slot, id));
        if (a.tag == 9) return U32(fn::camera_gate_side(rdram, ctx, a.value, id));
        return 0;
    }
    case 14: return ok ? static_cast<uint32_t>(static_cast<int32_t>(load(rdram, e, ent::pos[1]))) : 0;
    case 15: return fn::entity_first_player(rdram, ctx, id) != -1 ? 1 : 0;
    case 16: return anyone_inside(rdram, ctx, id, block);
    case 17: {
        if (!ok) return 0;
        // Word 2 chooses which field of the entity is returned; a selector above 3 gives 0.
        switch (arg(rdram, block, 2)) {
        case 0: return load(rdram, e, ent::sub_kind);
        case 1: return load(rdram, e, ent::param_a);
        case 2: return load(rdram, e, ent::param_b);
        case 3: return load(rdram, e, ent::param_c);
        default: return 0;
        }
    }
    // The fraction is cut toward zero, so a yaw of 90.7 is reported as 90.
    case 18: return ok ? static_cast<uint32_t>(trunc_w_s(load(rdram, e, ent::yaw))) : 0;
    default: return 0;
    }
}

} // namespace

RECOMP_FUNC void entity_test_for_player(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4), id = U32(ctx->r5) & id_bits;
    // The result is inverted: 0 is inside, and 1 is outside or an id past the table. Callers in
    // this source compare with 0.
    ctx->r2 = valid(rdram, id) && char_inside(rdram, ctx, n, id) ? 0 : 1;
}

RECOMP_FUNC void entity_list_test_for_player(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    const int32_t count = S32(ctx->r5);
    const vaddr ids = U32(ctx->r6);
    // The list is searched in order and the first match wins, so the order of the ids is their
    // priority. Ids past the table are skipped, and a count of zero or less goes straight to the
    // -1 answer.
    for (int32_t k = 0; k < count; k++) {
        const uint32_t id = read_u32(rdram, ids + 4 * static_cast<uint32_t>(k)) & id_bits;
        if (valid(rdram, id) && char_inside(rdram, ctx, n, id)) {
            ctx->r2 = id;
            return;
        }
    }
    ctx->r2 = reg_of(0xFFFFFFFF);
}

RECOMP_FUNC void entity_first_player(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = first_player(rdram, ctx, U32(ctx->r4) & id_bits);
}

RECOMP_FUNC void camera_in_entity(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t c = U32(ctx->r4), id = U32(ctx->r5) & id_bits;
    // Uses the same inverted answer as the character test, with 1 also for an id past the table.
    ctx->r2 = valid(rdram, id) && camera_inside(rdram, ctx, c, entity_at(rdram, id)) ? 0 : 1;
}

RECOMP_FUNC void entity_plane_side(uint8_t* rdram, recomp_context* ctx) {
    // The coordinates arrive as raw float bits in integer registers, so they are reinterpreted,
    // not converted.
    ctx->r2 = behind_plane(rdram, U32(ctx->r4), bits_float(ctx->r5), bits_float(ctx->r6), bits_float(ctx->r7)) ? 1 : 0;
}

RECOMP_FUNC void char_gate_side(uint8_t* rdram, recomp_context* ctx) {
    // The entity id is in the second register and the character slot in the first. The slot is not
    // range checked, so the caller must pass a real one.
    ctx->r2 = gate_side(rdram, ctx, U32(ctx->r5) & id_bits, character_at(U32(ctx->r4)) + entity_object::pos);
}

RECOMP_FUNC void camera_gate_side(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = gate_side(rdram, ctx, U32(ctx->r5) & id_bits, camera_at(rdram, U32(ctx->r4)) + camera_eye);
}

RECOMP_FUNC void entity_segment_test(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    // An entity in state 1 or of another shape answers 0, and the output point is not written.
    if (load(rdram, e, ent::state) == 1 || shape_of(rdram, e) != ent::upright_cylinder) {
        ctx->r2 = 0;
        return;
    }
    ctx->r2 = fn::entity_segment_test_rotated(rdram, ctx, ptr(e), ptr(U32(ctx->r5)), ptr(U32(ctx->r6)), into(U32(ctx->r7)));
}

RECOMP_FUNC void entity_segment_test_rotated(uint8_t* rdram, recomp_context* ctx) {
    // Neither state nor shape is tested on this entry. It reads the extents as radius and height,
    // so a direct caller must already know that the entity is an upright cylinder.
    ctx->r2 = segment_entry(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)) ? 1 : 0;
}

// The acting half of the entity operations, 0 to 5; the queries from 6 up are in func_150A04D8.
// Operations 0 to 2 answer 1, and 3 to 5 answer 0 even when they have done their work.
RECOMP_FUNC void func_150A03B0(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4) & id_bits, op = U32(ctx->r5);
    const vaddr block = U32(ctx->r6);
    const bool ok = valid(rdram, id);
    uint32_t result = 0;
    switch (op) {
    case 0:
    case 1:
        // The operation number doubles as the new state, 0 or 1.
        fn::entity_set_state(rdram, ctx, id, op);
        result = 1;
        break;
    case 2:
        fn::entity_set_params(rdram, ctx, id, arg(rdram, block, 2), arg(rdram, block, 3));
        result = 1;
        break;
    case 3:
        if (ok) fn::entity_find_by_position(rdram, ctx, id, arg(rdram, block, 2) & 0xFFFF, arg(rdram, block, 3),
                                            arg(rdram, block, 4));
        break;
    case 4:
        if (ok) {
            fn::entity_set_params_masked(rdram, ctx, id, arg(rdram, block, 2) & 0xFFFF,
                                         arg(rdram, block, 3) & 0xFF, arg(rdram, block, 4), arg(rdram, block, 5),
                                         arg(rdram, block, 6));
        }
        break;
    case 5: {
        // Word 2 is mapped to a message value: 999 becomes 2, 0 becomes 1, and anything else, such
        // as 5, becomes 0.
        const uint32_t a = arg(rdram, block, 2);
        // An id past the table names no entity to hand out.
        if (ok) fn::broadcast_message4_wrap(rdram, ctx, a == 999 ? 2u : a == 0 ? 1u : 0u, entity_at(rdram, id));
        break;
    }
    default: break;
    }
    ctx->r2 = result;
}

RECOMP_FUNC void func_150A04D8(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4) & id_bits, op = U32(ctx->r5);
    // Operations outside 6 to 18 answer 0 without reading the entity table or the block.
    ctx->r2 = reg_of(op >= 6 && op <= 18 ? query(rdram, ctx, id, op, U32(ctx->r6)) : 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_150A03B0, 0x150A03B0, 0),
    GAME_FUNC(func_150A04D8, 0x150A04D8, 0),
    GAME_FUNC(entity_test_for_player, 0x150A29C8, 0),
    GAME_FUNC(entity_list_test_for_player, 0x150A2AEC, 0),
    GAME_FUNC(entity_first_player, 0x150A2CA4, 0),
    GAME_FUNC(camera_in_entity, 0x150A2D84, 0),
    GAME_FUNC(entity_plane_side, 0x150A2E4C, 0),
    GAME_FUNC(char_gate_side, 0x150A2EE4, 0),
    GAME_FUNC(camera_gate_side, 0x150A2FA4, 0),
    GAME_FUNC(entity_segment_test, 0x150A34B0, 0),
    GAME_FUNC(entity_segment_test_rotated, 0x150A3504, 0),
};
} // namespace

extern const FunctionTable entity_test_functions = functions;

} // namespace game
