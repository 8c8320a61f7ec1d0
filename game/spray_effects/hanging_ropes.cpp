/*
 * Simulates and draws ropes and lets characters hang from them. hanging_rope_create lays out a
 * chain of nodes, with node 0 at the free lower end and the last node as the fixed anchor;
 * rope_update moves the chain and rope_draw turns it into a four-sided tube. A grab links both
 * sides: the character's state holds the rope and its id, and the rope holds its rider.
 * rope_hang_update then places the character and records the hold node, where rope_update applies
 * the rider's pushes. Release clears the links and leaves a push and a cooldown on the rope.
 */
#include "game/spray_effects/hanging_ropes.h"

#include <cmath>

#include "game/behaviours/common/random.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_lists.h"
#include "game/player/player_state.h"
#include "game/audio/listeners.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/angles.h"
#include "game/hud/angles.h"
#include "game/hud/sprites.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {
namespace hr = hanging_rope;
namespace rn = rope_node;
namespace rr = rope_rider;
namespace hd = hanging_rope_data;
namespace cr = character_record;
namespace ps = player_state;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_parity = 0x800BE9C0;
constexpr vaddr character_records = 0x800CC2D0;
constexpr int32_t nodes = hr::node_count_value;


// The angle is cut to one byte, so sums past 255 wrap round the turn, and the result is picked up
// from f0 straight after the call.
float byte_cos(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::byte_angle_cosf(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}
float byte_sin(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::byte_angle_sinf(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

vaddr node_at(uint8_t* rdram, vaddr rope, int32_t i) {
    return load(rdram, rope, hr::nodes) + hr::node_size * static_cast<uint32_t>(i);
}

// Node indices handed in by the hold routines stay on the rope.
uint32_t clamped_node(uint32_t n) { return n > nodes - 1 ? nodes - 1 : n; }

// Changes the velocity alone. The position follows when rope_update runs its node loop, so pushes
// have to be applied before that loop.
void push_node(uint8_t* rdram, vaddr node, float dx, float dy, float dz) {
    const vaddr v = node + rn::velocity;
    write_f32(rdram, v, read_f32(rdram, v) + dx);
    write_f32(rdram, v + 4, read_f32(rdram, v + 4) + dy);
    write_f32(rdram, v + 8, read_f32(rdram, v + 8) + dz);
}

struct Sprite {
    int32_t width, height;
};

Sprite sprite_of(uint8_t* rdram, uint16_t index) {
    const vaddr e = hd::sprites + 12 * uint32_t{index};
    return {read_s16(rdram, e + 6), read_s16(rdram, e + 8)};
}

// Has to agree with the shift hanging_rope_create chooses for the same sprite, since rope_draw
// works out row coordinates with it again.
int32_t row_shift_of(uint16_t sprite) { return sprite == 54 ? 5 : 4; }

// Gives the held node two pushes: the swing, along swing angle plus yaw, and the rider's own speed
// along the yaw together with a constant 1000 downward. An angle becomes x by its cosine and z by
// minus its sine.
void rider_push(uint8_t* rdram, recomp_context* ctx, vaddr rope, vaddr rider) {
    const vaddr state = load(rdram, rider, cr::player_state);
    if (!in_ram(state, 0x100)) return;
    const vaddr n = node_at(rdram, rope, static_cast<int32_t>(clamped_node(load(rdram, state, ps::hold_node))));
    const uint32_t yaw = load(rdram, rider, cr::heading) >> 8;
    const uint32_t a = (load(rdram, state, ps::swing_angle) + yaw) & 0xFF;
    const float p = load(rdram, state, ps::swing_strength) * read_f32(rdram, hd::swing_factor);
    push_node(rdram, n, p * byte_cos(rdram, ctx, a), 0.0f, -(p * byte_sin(rdram, ctx, a)));
    const float q = load(rdram, rider, cr::speed) * 19.0f;
    push_node(rdram, n, q * byte_cos(rdram, ctx, yaw), -1000.0f, -(q * byte_sin(rdram, ctx, yaw)));
    // Counts once per update. From 1 it reaches 0 and the strength is cleared; from 0 it goes to
    // -1, stored for a moment as 255, and the branch sets it back to 0.
    const int32_t left = int32_t{load(rdram, state, ps::swing_frames)} - 1;
    store(rdram, state, ps::swing_frames, static_cast<uint8_t>(left));
    if (left <= 0) {
        store(rdram, state, ps::swing_strength, 0.0f);
        store(rdram, state, ps::swing_frames, 0);
    }
}

float axis(const Vec3& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
void set_axis(Vec3& v, int k, float f) { (k == 0 ? v.x : k == 1 ? v.y : v.z) = f; }

} // namespace

// Takes the rope's template in r4 and a number of extra bytes in r5, and returns the rope in r2,
// or 0 if the object cannot be made.
RECOMP_FUNC void hanging_rope_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tmpl = U32(ctx->r4);
    const uint32_t tail = U32(ctx->r5);
    const int32_t room = read_s32(rdram, hd::current_room);
    const uint32_t cls = room == 44 ? hr::class_in_room_44 : hr::class_elsewhere;
    const vaddr rope = U32(fn::object_create(rdram, ctx, cls, 0u, hr::size + tail, 1u, 255u, 1u));
    ctx->r2 = 0;
    if (rope == 0) return;
    fn::memcpy(rdram, ctx, into(rope + hr::template_at), ptr(tmpl), hr::template_size);
    // length comes from the template, so the copy above has to be done first.
    store(rdram, rope, hr::inverse_length, 1.0f / load(rdram, rope, hr::length));
    store(rdram, rope, hr::rider, 0u);
    store(rdram, rope, hr::cooldown, 0);
    // The buffers are level blocks: the level change releases them with the rope.
    const vaddr node_buffer = heap::alloc(rdram, ctx, {hr::node_size * hr::node_count_value, heap::Owner::level, heap::Align::mode0});
    store(rdram, rope, hr::nodes, node_buffer);
    const int32_t x = trunc_w_s(load(rdram, rope, hr::top[0])), yt = trunc_w_s(load(rdram, rope, hr::top[1]));
    const int32_t z = trunc_w_s(load(rdram, rope, hr::top[2])), yb = trunc_w_s(load(rdram, rope, hr::bottom[1]));
    store(rdram, rope, hr::node_count, hr::node_count_value);
    for (int32_t i = 0; i < nodes; i++) {
        const vaddr n = node_at(rdram, rope, i);
        // Multiplying before the integer division keeps rounding from piling up: with ends at 0
        // and 100 and 20 nodes, node 1 is at 5 and the last node at exactly 100.
        write_vec3(rdram, n + rn::position,
                   {static_cast<float>(x), static_cast<float>(yb + ((yt - yb) * i) / (nodes - 1)), static_cast<float>(z)});
        write_vec3(rdram, n + rn::velocity, {0.0f, 0.0f, 0.0f});
    }
    // 20 nodes have 19 gaps, so this divisor has to change together with node_count_value. The
    // division is in float: a height of 100 gives a length of about 5.26.
    store(rdram, rope, hr::segment, static_cast<float>(yt - yb) / 19.0f);
    // Room for two copies of the mesh. rope_draw picks one by frame parity, so it does not
    // overwrite vertices that the preceding frame's display list may still be using.
    const vaddr vertices = heap::alloc(rdram, ctx, {2 * nodes * hr::row_bytes, heap::Owner::level, heap::Align::mode2});
    store(rdram, rope, hr::vertices, vertices);
    const uint16_t sprite = room == 11 ? 55 : 54;
    const int32_t shift = room == 11 ? 4 : 5;
    store(rdram, rope, hr::sprite, sprite);
    const uint32_t colour = room == 57 ? 0x584B2CFFu : 0xFFFFFFFFu;
    const Sprite s = sprite_of(rdram, sprite);
    const int32_t q = s.width >> 2, h1 = s.height - 1;
    // Texture coordinates and colour stay the same while the rope swings, so they are written once
    // for both halves; rope_draw fills in the positions.
    for (int32_t half = 0; half < 2; half++) {
        for (int32_t r = 0; r < nodes; r++) {
            for (int32_t k = 0; k < 4; k++) {
                const vaddr v = vertices + hr::row_bytes * static_cast<uint32_t>(half * nodes + r) + 16 * static_cast<uint32_t>(k);
                write_u16(rdram, v + 6, 0);
                // The factor 32 leaves five fraction bits. With a width of 32, q is 8 and column 3
                // gets (256 + 24) * 32 = 8960. No column reaches the full width; rope_draw
                // supplies that value for the closing side.
                write_u16(rdram, v + 8, static_cast<uint16_t>((256 + k * q) * 32));
                write_u16(rdram, v + 10, static_cast<uint16_t>((256 + r * h1) << shift));
                write_u32(rdram, v + 12, colour);
            }
        }
    }
    store(rdram, rope, hr::push, 0.0f);
    ctx->r2 = reg_of(rope);
}

// One step of the rope: cooldown, pushes, node motion from the top down, then the creak sound.
RECOMP_FUNC void rope_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr rope = U32(ctx->r4);
    if (load(rdram, rope, hr::nodes) == 0) return;
    const int16_t cooldown = load(rdram, rope, hr::cooldown);
    if (cooldown != 0) {
        // Stops at 0, since rope_grab refuses any other cooldown: with 2 left and 3 ticks passed,
        // 0 is stored.
        const int32_t left = cooldown - read_s32(rdram, frame_ticks);
        store(rdram, rope, hr::cooldown, static_cast<int16_t>(left < 0 ? 0 : left));
    }
    const vaddr rider = load(rdram, rope, hr::rider);
    if (rider != 0 && in_ram(rider, character_record::size)) rider_push(rdram, ctx, rope, rider);
    const float push = load(rdram, rope, hr::push);
    if (push != 0.0f) {
        const uint32_t c = load(rdram, rope, hr::push_angle);
        const vaddr m = node_at(rdram, rope, static_cast<int32_t>(clamped_node(load(rdram, rope, hr::push_node))));
        // The signs are the reverse of those in rider_push, so a positive push moves the node
        // against the stored heading. What remains after the decay factor is applied again on the
        // next update.
        push_node(rdram, m, -(push * byte_cos(rdram, ctx, c)), 0.0f, push * byte_sin(rdram, ctx, c));
        store(rdram, rope, hr::push, push * read_f32(rdram, hd::push_decay));
    }
    Vec3 before[nodes];
    // Forces are worked out from this snapshot, so they do not depend on which neighbours have
    // already moved in this step.
    for (int32_t i = 0; i < nodes; i++) before[i] = read_vec3(rdram, node_at(rdram, rope, i) + rn::position);
    const float damping = read_f32(rdram, hd::damping);
    const double smoothing = __builtin_bit_cast(double, read_u64(rdram, hd::smoothing));
    const bool room57 = read_s32(rdram, hd::current_room) == 57;
    const float x_limit = read_f32(rdram, hd::room57_x_limit), segment = load(rdram, rope, hr::segment);
    float motion = 0.0f;
    Vec3 k{};
    // Starts one node below the anchor, which therefore stays in place, and runs downward because
    // the length correction needs the new position of node i + 1.
    for (int32_t i = nodes - 2; i >= 0; i--) {
        const vaddr node = node_at(rdram, rope, i);
        k = before[i];
        Vec3 v = read_vec3(rdram, node + rn::velocity);
        const Vec3 d = sub3(before[i], before[i + 1]);
        float l = std::sqrt(dot3(d, d));
        // Two nodes on the same spot would otherwise lead to a division by zero.
        if (l == 0.0f) l = 1.0f;
        const float h = std::sqrt(d.x * d.x + d.z * d.z);
        // u is the part of 9 across the segment and w the part along it. For d = (3, -4, 0), l is
        // 5, u 5.4, w 7.2 and s 1.44, so f is (-4.32, -3.24, 0), a pull back under the node above.
        // A segment hanging straight down gives f = 0.
        const float u = 9.0f * h / l;
        // Rounding can lift u slightly over 9; the test keeps a negative number out of the square
        // root.
        const float w = u * u <= 81.0f ? std::sqrt(81.0f - u * u) : 0.0f;
        const float s = w / l;
        // Gravity less its part along the segment to the node above.
        const Vec3 f{-(d.x * s), -9.0f - d.y * s, -(d.z * s)};
        for (int a = 0; a < 3; a++) {
            float va = (axis(v, a) + axis(f, a)) * damping;
            // Pulls the node toward the midpoint of its two neighbours, which evens out kinks.
            // Node 0 has no lower neighbour and goes without.
            if (i > 0) {
                const float mid = 0.5f * (axis(before[i - 1], a) + axis(before[i + 1], a)) - axis(k, a);
                va = static_cast<float>(static_cast<double>(va) + static_cast<double>(mid) * smoothing);
            }
            set_axis(v, a, va);
            set_axis(k, a, axis(k, a) + va);
            if (a == 0 && room57 && k.x > x_limit) k.x = x_limit;
        }
        motion += std::fabs(v.x) + std::fabs(v.z);
        const Vec3 n = read_vec3(rdram, node_at(rdram, rope, i + 1) + rn::position);
        const Vec3 r = sub3(k, n);
        const float dist = std::sqrt(dot3(r, r));
        // Puts the node back at the fixed segment length from the one above. If both coincide, r
        // is zero and the scale of 1 leaves the node on its neighbour.
        const float scale = dist == 0.0f ? 1.0f : segment / dist;
        const Vec3 placed{n.x + r.x * scale, n.y + r.y * scale, n.z + r.z * scale};
        write_vec3(rdram, node + rn::position, placed);
        // The velocity becomes the distance really moved. The part of a push that the length
        // correction cancels, such as most of the rider's 1000 downward on a taut rope, does not
        // build up from step to step.
        write_vec3(rdram, node + rn::velocity, sub3(placed, before[i]));
    }
    // A stored handle may belong to a sound that has ended, so it is checked before it holds back
    // a new creak. The sound plays at k, which still has node 0's position from the last pass,
    // before the length correction.
    const uint16_t handle = load(rdram, rope, hr::creak);
    if (motion > 250.0f && (handle == 0 || fn::sound_handle_valid(rdram, ctx, uint32_t{handle}) == 0)) {
        const uint32_t id = hd::creak_first + draw_u32(rdram, ctx) % hd::creak_count;
        const uint32_t made = U32(fn::sound_play_3d_impl(rdram, ctx, 0u, id, 30000u, 0u, 0u, 0u,
                                                         static_cast<uint32_t>(trunc_w_s(k.x)),
                                                         static_cast<uint32_t>(trunc_w_s(k.y)),
                                                         static_cast<uint32_t>(trunc_w_s(k.z)), 250u, 0x81F4u));
        store(rdram, rope, hr::creak, static_cast<uint16_t>(made));
    }
}

// Takes the display list position in r4 and returns the position after its own commands in r2.
// With nothing to draw, r4 comes back unchanged, so the caller can go on writing from the result
// either way.
RECOMP_FUNC void rope_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), rope = U32(ctx->r5);
    ctx->r2 = reg_of(start);
    const vaddr vertices = load(rdram, rope, hr::vertices);
    if (vertices == 0 || load(rdram, rope, hr::nodes) == 0) return;
    const uint16_t sprite = load(rdram, rope, hr::sprite);
    const Sprite s = sprite_of(rdram, sprite);
    const int32_t shift = row_shift_of(sprite), h1 = s.height - 1;
    const vaddr half = vertices + hr::row_bytes * nodes * (read_u8(rdram, frame_parity) & 1u);
    for (int32_t i = 0; i < nodes; i++) {
        const Vec3 p = read_vec3(rdram, node_at(rdram, rope, i) + rn::position);
        // The anchor has no node above it, so it gets the cross-section of a vertical rope.
        const Vec3 d = i + 1 < nodes ? sub3(read_vec3(rdram, node_at(rdram, rope, i + 1) + rn::position), p) : Vec3{0.0f, 1.0f, 0.0f};
        const float la = std::sqrt(d.y * d.y + d.z * d.z), lb = std::sqrt(d.x * d.x + d.y * d.y);
        // a and b are at right angles to d, one in the yz plane and one in the xy plane, and
        // normally 4 long. For a vertical segment they are (0, 0, -4) and (-4, 0, 0), and the
        // corners a, b, -a, -b go round the rope in order. The zero tests avoid a division by zero
        // when d lies along x or z.
        const Vec3 a = la == 0.0f ? Vec3{4.0f, 0.0f, 0.0f} : Vec3{0.0f, 4.0f * d.z / la, 4.0f * -d.y / la};
        const Vec3 b = lb == 0.0f ? Vec3{4.0f, 0.0f, 4.0f} : Vec3{4.0f * -d.y / lb, 4.0f * d.x / lb, 0.0f};
        const Vec3 corners[4] = {{p.x + a.x, p.y + a.y, p.z + a.z}, {p.x + b.x, p.y + b.y, p.z + b.z},
                                 {p.x - a.x, p.y - a.y, p.z - a.z}, {p.x - b.x, p.y - b.y, p.z - b.z}};
        for (uint32_t c = 0; c < 4; c++) {
            const vaddr v = half + hr::row_bytes * static_cast<uint32_t>(i) + 16 * c;
            write_u16(rdram, v, static_cast<uint16_t>(trunc_w_s(corners[c].x)));
            write_u16(rdram, v + 2, static_cast<uint16_t>(trunc_w_s(corners[c].y)));
            write_u16(rdram, v + 4, static_cast<uint16_t>(trunc_w_s(corners[c].z)));
        }
    }
    DisplayListWriter w(rdram, start);
    w.put(0xD9FFFFFF, 0x00000400);
    w.put(0xD9FFFDFF, 0x00000000);
    w.put(0xD7000002, 0xFFFFFFFF);
    w.put(0xE7000000, 0x00000000);
    // The loader adds commands of its own and returns where they end, so a second writer carries
    // on from there.
    const vaddr loaded = U32(fn::sprite_load_texture(rdram, ctx, into(w.position()),
                                                     ptr(hd::sprites + 12 * uint32_t{sprite}), 0u, nullptr, 0u, 0u, 0u,
                                                     0u, 256u, 256u, 62u));
    DisplayListWriter d(rdram, loaded);
    d.put(0xFC121824, 0xFF33FFFF);
    // The mask keeps the game-data word within the lower 24 bits, so it cannot alter the command
    // byte 0xEF.
    d.put(0xEF000000 | ((read_u32(rdram, hd::palette_mode) | 0x00082C0Fu) & 0x00FFFFFFu), 0x00552078);
    const uint32_t wrap_s = static_cast<uint32_t>((256 + s.width) * 32) << 16;
    // Each pass loads eight vertices, row r as 0 to 3 and row r + 1 as 4 to 7, so the loop ends
    // one row before the last.
    for (int32_t r = 0; r < nodes - 1; r++) {
        d.put(0x01008010, half + hr::row_bytes * static_cast<uint32_t>(r));
        // Vertex numbers are doubled in the command bytes: 0x05000208 is the triangle 0, 1, 4.
        // These six triangles cover three of the four sides.
        for (uint32_t tri : {0x05000208u, 0x05020A08u, 0x0502040Au, 0x05040C0Au, 0x0504060Eu, 0x05040E0Cu}) d.put(tri, 0);
        // The fourth side runs from column 3 back to column 0, where s would jump to the texture's
        // start. Vertices 0 and 4 get s at the full width instead, which is why this side is drawn
        // after the other three. The shift binds tighter than the mask, so t is shifted and then
        // cut to 16 bits.
        d.put(0x02140000, wrap_s | (static_cast<uint32_t>(256 + r * h1) << shift & 0xFFFF));
        d.put(0x02140008, wrap_s | (static_cast<uint32_t>(256 + (r + 1) * h1) << shift & 0xFFFF));
        d.put(0x0506000E, 0);
        d.put(0x0500080E, 0);
        // Two triangles over row 0 close the lower end; the anchor end stays open.
        if (r == 0) {
            d.put(0x05040200, 0);
            d.put(0x05060400, 0);
        }
    }
    ctx->r2 = reg_of(d.position());
}

// Writes 1 through r5 on a match. On a mismatch r2 is 0 and the byte keeps its old value.
RECOMP_FUNC void char_id_is_one(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), out = U32(ctx->r5);
    ctx->r2 = 0;
    if (load(rdram, c, cr::id) != 1) return;
    write_u8(rdram, out, 1);
    ctx->r2 = 1;
}

RECOMP_FUNC void rope_rider_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t offset = U32(ctx->r5), tail = U32(ctx->r6);
    ctx->r2 = 0;
    if (c == 0) return;
    const vaddr rider = U32(fn::object_create(rdram, ctx, rr::object_class, 0u, rr::size + tail, 1u, 255u, 1u));
    if (rider == 0) return;
    // The test writes its result into the new object, so the object has to exist first; for a
    // character whose id is not 1 it is freed again at once.
    if (fn::char_id_is_one(rdram, ctx, ptr(c), into(rider + rr::id_test)) == 0) {
        fn::object_free(rdram, ctx, into(rider));
        ctx->r2 = 0;
        return;
    }
    store(rdram, rider, rr::owner, c);
    // Turns the record's address into its index in the character table: a record two sizes past
    // the start is slot 2.
    store(rdram, rider, rr::owner_slot, (c - character_records) / character_record::size);
    store(rdram, rider, rr::owner_id, load(rdram, c, cr::id));
    store(rdram, rider, rr::hang_offset, bits_float(offset));
    store(rdram, rider, rr::one, 1u);
    store(rdram, rider, rr::zero, 0u);
    ctx->r2 = reg_of(rider);
}

// Moves the character only while its state holds a rope; at other times the rider object stays
// idle.
RECOMP_FUNC void rope_rider_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr rider = U32(ctx->r4);
    const vaddr c = load(rdram, rider, rr::owner);
    if (!in_ram(c, character_record::size)) return;
    const vaddr state = load(rdram, c, cr::player_state);
    if (in_ram(state, 0x100) && load(rdram, state, ps::pole) != 0) fn::rope_hang_update(rdram, ctx, ptr(rider));
}

RECOMP_FUNC void rope_rider_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr rider = U32(ctx->r4);
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(rider + rr::owner),
                                    into(rider + rr::owner_id), into(rider));
}

namespace {

constexpr uint32_t removed = 0, exchanged = 45;
constexpr uint8_t hanging_action = 18;
constexpr int16_t release_cooldown = 20;
constexpr RecordField<uint8_t> action{0x8A}, busy{0x104}, life{0x1CA};

// Looks at the class and the node buffer before other code follows the pointer, so an object of
// another class, or a rope without nodes, is turned away.
bool is_rope(uint8_t* rdram, vaddr rope) {
    if (!in_ram(rope, hr::size)) return false;
    const uint8_t cls = read_u8(rdram, rope + listed_object::class_no);
    return (cls == hr::class_in_room_44 || cls == hr::class_elsewhere) && load(rdram, rope, hr::nodes) != 0;
}

// The rope a character's state holds, when it is a rope and still the one
// its held id names; 0 otherwise.
vaddr held_rope(uint8_t* rdram, vaddr state) {
    const vaddr rope = load(rdram, state, ps::pole);
    if (rope == 0 || !is_rope(rdram, rope) || load(rdram, rope, hr::id) != load(rdram, state, ps::on_pole)) return 0;
    return rope;
}

vaddr state_of(uint8_t* rdram, vaddr c) {
    if (!in_ram(c, character_record::size)) return 0;
    const vaddr s = load(rdram, c, cr::player_state);
    return in_ram(s, 0x120) ? s : 0;
}

// The highest node a character may hang from: a few segments stay free
// below the anchor for the body; none on a rope whose segments are longer
// than the body, where the anchor itself is the highest hold.
int32_t usable_nodes(uint8_t* rdram, vaddr rope) {
    // With 20 nodes, a segment of 50 gives a reserve of 2 and a result of 17; a segment of 200
    // gives a reserve of 0 and a result of 19, the anchor. A segment of 0 or less makes the count
    // negative, and it becomes 0.
    const float segment = load(rdram, rope, hr::segment);
    const int32_t reserve = segment > 0.0f ? trunc_w_s(140.0f / segment) : nodes;
    const int32_t usable = int32_t{load(rdram, rope, hr::node_count)} - reserve - 1;
    return usable < 0 ? 0 : usable > nodes - 1 ? nodes - 1 : usable;
}

float byte_sine(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::cos_byte_angle(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

} // namespace

// Searches the valid lists of two rope classes, group by group, and returns the first object with
// the id in r2, or 0 if there is none.
RECOMP_FUNC void rope_find_by_id(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t id = static_cast<uint8_t>(ctx->r4);
    ctx->r2 = 0;
    for (uint32_t entry = 0; entry < 2; entry++) {
        const uint32_t cls = read_u32(rdram, hd::rope_classes + 4 * entry);
        for (uint32_t group = 0; group < object_data::group_count; group++) {
            if (!object_list_valid(group, cls, "rope lookup")) continue;
            for (vaddr o = read_u32(rdram, object_list_head(group, cls)); o != 0; o = load(rdram, o, listed_object::next)) {
                if (read_u8(rdram, o + hr::id) == id) {
                    ctx->r2 = reg_of(o);
                    return;
                }
            }
        }
    }
}

// Turns a height into a share of the rope from 0 at the bottom to 1 near the top and writes it to
// out. The height comes as float bits in r7; x and z are not read.
RECOMP_FUNC void rope_height_param(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), rope = U32(ctx->r5);
    const float y = bits_float(U32(ctx->r7));
    const int32_t n = load(rdram, rope, hr::node_count);
    auto height = [&](int32_t i) { return read_f32(rdram, node_at(rdram, rope, i) + rn::position + 4); };
    // Relies on heights rising with the index: the first node at or above y ends the search, and
    // if none is found i stays at the last node.
    int32_t i = n - 1;
    for (int32_t k = 0; k <= n - 2; k++) {
        if (y <= height(k)) {
            i = k;
            break;
        }
    }
    float t;
    if (i >= n - 2) {
        t = 1.0f;
    } else if (i == 0) {
        t = 0.0f;
    } else {
        const float below = height(i - 1), above = height(i);
        const float f = above == below ? 0.0f : (y - below) / (above - below);
        // With 20 nodes, i = 9 and f = 0.5 give 8 / 17 + 0.5 / 19, about 0.497. At i = 17 the sum
        // is at most 16 / 17 + 1 / 19, about 0.994, so t stays under 1 until the first branch
        // takes over.
        t = static_cast<float>(i - 1) / static_cast<float>(n - 3) + f / static_cast<float>(n - 1);
    }
    write_f32(rdram, out, t);
}

RECOMP_FUNC void rope_grab(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t id = static_cast<uint8_t>(ctx->r5);
    const vaddr state = state_of(rdram, c);
    if (state == 0) return;
    const vaddr rope = U32(fn::rope_find_by_id(rdram, ctx, uint32_t{id}));
    // A rope id the room does not hold refuses the grab.
    if (rope == 0 || !is_rope(rdram, rope)) return;
    if (load(rdram, rope, hr::cooldown) != 0 || load(rdram, c, life) == 0 || load(rdram, c, busy) != 0) return;
    const Vec3 p = read_vec3(rdram, c + cr::pos);
    // Comes before the distance test because the node to measure against depends on it, so a grab
    // refused for distance still leaves a new pole_position.
    fn::rope_height_param(rdram, ctx, into(state + ps::pole_position), ptr(rope), p.x, p.y, p.z);
    const int32_t index = trunc_w_s(static_cast<float>(usable_nodes(rdram, rope)) * load(rdram, state, ps::pole_position));
    // Negative indices are raised to 0 first, since as unsigned numbers clamped_node would send
    // them to the last node.
    const Vec3 node = read_vec3(rdram, node_at(rdram, rope, static_cast<int32_t>(clamped_node(static_cast<uint32_t>(index < 0 ? 0 : index)))));
    const Vec3 d = sub3(node, p);
    // The squared distance is compared, so the game-data value counts in squared units.
    if (dot3(d, d) > read_f32(rdram, hd::grab_distance)) return;
    // Id and pointer belong together: held_rope accepts the rope only while its id equals on_pole.
    store(rdram, state, ps::on_pole, id);
    store(rdram, c, action, hanging_action);
    store(rdram, state, ps::pole, rope);
    store(rdram, rope, hr::rider, c);
}

RECOMP_FUNC void rope_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr state = state_of(rdram, c);
    if (state == 0) return;
    const vaddr rope = held_rope(rdram, state);
    // A rope that still checks out gets the character's speed as a push and refuses grabs during
    // the cooldown. The links in the state are cleared in either case, so a stale pointer does not
    // stay behind.
    if (rope != 0) {
        store(rdram, rope, hr::push, load(rdram, c, cr::speed) * read_f32(rdram, hd::release_push));
        store(rdram, rope, hr::push_angle, static_cast<uint8_t>(load(rdram, c, cr::heading) >> 8));
        store(rdram, rope, hr::push_node, static_cast<uint8_t>(clamped_node(load(rdram, state, ps::hold_node))));
        store(rdram, rope, hr::cooldown, release_cooldown);
        store(rdram, rope, hr::rider, 0u);
    }
    store(rdram, state, ps::on_pole, 0);
    store(rdram, state, ps::pole, 0u);
}

RECOMP_FUNC void rope_hang_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const vaddr c = load(rdram, r, rr::owner);
    const vaddr state = state_of(rdram, c);
    if (state == 0) return;
    const vaddr rope = held_rope(rdram, state);
    if (rope == 0) return;
    // A fractional node number: 17 usable nodes and a pole_position of 0.5 give 8.5, so the
    // character hangs halfway between nodes 8 and 9.
    const float u = static_cast<float>(usable_nodes(rdram, rope)) * load(rdram, state, ps::pole_position);
    const int32_t whole = trunc_w_s(u);
    const auto index = static_cast<int32_t>(clamped_node(static_cast<uint32_t>(whole < 0 ? 0 : whole)));
    // rider_push and rope_release read this value, so their pushes act where the character hangs.
    store(rdram, state, ps::hold_node, static_cast<uint8_t>(index));
    const float f = u - static_cast<float>(whole);
    // Held at the anchor (t = 1 on a rope with no reserve) there is no node
    // above, and the fraction is 0.
    const Vec3 a = read_vec3(rdram, node_at(rdram, rope, index));
    const Vec3 b = read_vec3(rdram, node_at(rdram, rope, static_cast<int32_t>(clamped_node(static_cast<uint32_t>(index + 1)))));
    const Vec3 p{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
    const float offset = load(rdram, r, rr::hang_offset);
    // The pair comes from the byte-angle routine at a half and a quarter
    // turn back from the yaw: the character's byte angle (a quarter turn
    // on) less a half turn, and a quarter turn before that.
    const uint32_t turned = U32(fn::byte_angle_from_halfword(rdram, ctx, ptr(c))) - 128;
    const float across_x = byte_sine(rdram, ctx, turned - 64), across_z = byte_sine(rdram, ctx, turned);
    write_vec3(rdram, c + cr::pos, {p.x - offset * across_x, p.y, p.z - offset * across_z});
}

// Grabs the rope whose id is in the entity's byte 0x1B. Meeting the rope already held changes
// nothing; a different one is released first, so its rider link is cleared before the new grab.
RECOMP_FUNC void rope_grab_from_entity(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), entity = U32(ctx->r5);
    // Scratch space for the byte char_id_is_one writes; the return value alone is used.
    StackFrame frame(rdram, ctx, 8);
    if (fn::char_id_is_one(rdram, ctx, ptr(c), into(frame.at(0))) == 0) return;
    const vaddr state = state_of(rdram, c);
    if (state == 0 || !in_ram(entity, 0x34)) return;
    const uint8_t id = read_u8(rdram, entity + 0x1B), held = load(rdram, state, ps::on_pole);
    if (held == id) return;
    if (held != 0) fn::rope_release(rdram, ctx, ptr(c));
    fn::rope_grab(rdram, ctx, into(c), uint32_t{id});
}

// Keeps the rider link in step with the character records: a removed rider is cleared, and an
// exchanged one is replaced by the other record of the pair. Otherwise rope_update would go on
// pushing the rope for the wrong record.
RECOMP_FUNC void rope_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr rope = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if ((code != removed && code != exchanged) || !in_ram(data, 8)) return;
    const vaddr rider = load(rdram, rope, hr::rider), first = read_u32(rdram, data), second = read_u32(rdram, data + 4);
    if (code == removed) {
        if (first == rider) store(rdram, rope, hr::rider, 0u);
    } else if (first == rider) {
        store(rdram, rope, hr::rider, second);
    } else if (second == rider) {
        store(rdram, rope, hr::rider, first);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(rope_rider_create, 0x151ACA60, 216),
    GAME_FUNC(char_id_is_one, 0x151ACB38, 40),
    GAME_FUNC(rope_rider_update, 0x151ACB60, 52),
    GAME_FUNC(rope_rider_message, 0x151ACB94, 64),
    GAME_FUNC(hanging_rope_create, 0x151ACBD4, 1440),
    GAME_FUNC(rope_update, 0x151AD174, 1976),
    GAME_FUNC(rope_draw, 0x151AD92C, 1856),
    GAME_FUNC(rope_grab_from_entity, 0x151AE06C, 120),
    GAME_FUNC(rope_grab, 0x151AE0E4, 384),
    GAME_FUNC(rope_release, 0x151AE264, 88),
    GAME_FUNC(rope_height_param, 0x151AE2BC, 236),
    GAME_FUNC(rope_hang_update, 0x151AE3A8, 488),
    GAME_FUNC(rope_find_by_id, 0x151AE590, 176),
    GAME_FUNC(rope_message, 0x151AE640, 112),
};
} // namespace

extern const FunctionTable hanging_rope_functions = functions;

} // namespace game
