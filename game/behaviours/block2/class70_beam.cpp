/*
 * Keeps a beam object alive between two points and draws it as a flat textured strip turned toward
 * the camera. Creation copies a descriptor into the object and measures the distance between the
 * ends. On update, an optional follower routine moves end_b, and its zero result destroys the
 * beam. Drawing reads those same ends and the stored length, writes four vertices into the
 * object's own storage and appends commands to the display list. Messages remove the beam or hand
 * it to another owner. Arguments arrive in r4 onwards and results leave in r2.
 */
#include "game/behaviours/block2/class70_beam.h"

#include <cmath>

#include "game/behaviours/common/vectors.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/hud/refusal_log.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/screen_globals.h"
#include "game/attach_effects/attach_list.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/modes/object_lists.h"
#include "owner_messages.h"

namespace game {

namespace {

namespace cb = class70_beam;
namespace bd = class70_beam_data;
namespace cr = character_record;
namespace om = owner_messages;

RefusalLog kind_log("class-70 beam kind past its routine tables: entry 0 used");

constexpr uint32_t header_size = 0xC8;
constexpr int16_t across_s = 960;

// Creation and update both measure the beam through this difference, so the stored length always
// refers to the same pair of ends.
Vec3 a_minus_b(uint8_t* rdram, vaddr beam) {
    return sub3(read_vec3(rdram, beam + cb::end_a), read_vec3(rdram, beam + cb::end_b));
}

// Entry of a per-kind table: kinds past the tables take entry 0.
vaddr kind_routine(uint8_t* rdram, vaddr table, vaddr beam) {
    uint32_t kind = load(rdram, beam, cb::kind);
    if (kind >= bd::kind_tables) {
        kind_log.report();
        kind = 0;
    }
    // Entries are four-byte addresses, so kind 2 reads the word at table + 8.
    return read_u32(rdram, table + 4 * kind);
}

void kind_call(uint8_t* rdram, recomp_context* ctx, vaddr table) {
    // The three arguments are taken out of the registers before the call, which passes its own
    // arguments through the same context. The routine's result becomes this function's result in
    // r2.
    const vaddr beam = U32(ctx->r4);
    const uint32_t a = U32(ctx->r5), b = U32(ctx->r6);
    ctx->r2 = call_address(rdram, ctx, kind_routine(rdram, table, beam), beam, a, b);
}

// Fills the position at bytes 0 to 5 and the texture coordinates at 8 to 11 of a 16-byte vertex.
// Bytes 6, 7 and 12 to 15 keep the zeros that creation put there. Fractions are cut toward zero,
// so 12.9 becomes 12 and -12.9 becomes -12.
void write_vertex(uint8_t* rdram, vaddr v, const Vec3& at, int16_t s, int16_t t) {
    write_u16(rdram, v, static_cast<uint16_t>(trunc_w_s(at.x)));
    write_u16(rdram, v + 2, static_cast<uint16_t>(trunc_w_s(at.y)));
    write_u16(rdram, v + 4, static_cast<uint16_t>(trunc_w_s(at.z)));
    write_u16(rdram, v + 8, static_cast<uint16_t>(s));
    write_u16(rdram, v + 10, static_cast<uint16_t>(t));
}

} // namespace

RECOMP_FUNC void class70_effect_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr desc = U32(ctx->r4);
    const uint32_t extra = U32(ctx->r5);
    // The caller's extra bytes follow the fixed part: an extra of 0x10 asks for 0xD8 bytes in all.
    const vaddr beam = U32(fn::object_create(rdram, ctx, uint32_t{cb::object_class}, 0u, header_size + extra, 1u, 0xFFu,
                                             1u));
    // Set before the test so that a failed allocation returns 0 to the caller.
    ctx->r2 = reg_of(beam);
    if (beam == 0) return;
    fn::memcpy(rdram, ctx, into(beam + cb::descriptor), ptr(desc), cb::descriptor_size);
    // The vertices' flag halfwords and colours are never written by the draw.
    zero_words(rdram, beam + cb::vertices, 128 / 4);
    // This has to follow the descriptor copy, which supplies the ends being measured. beam_update
    // refreshes the length only on a change, so a beam that stays still keeps this first value.
    store(rdram, beam, cb::length, vec3_length_of(rdram, ctx, a_minus_b(rdram, beam)));
    store(rdram, beam, cb::active, 1u);
    store(rdram, beam, cb::reserved, 0u);
    // r2 is set again because the calls above share the register context and can leave their own
    // results there.
    ctx->r2 = reg_of(beam);
}

RECOMP_FUNC void beam_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4);
    // With bit 0 clear the beam is neither moved nor destroyed here, and beam_draw skips it on the
    // same bit.
    if (!(load(rdram, beam, cb::active) & 1)) return;
    // Must be read before the follower runs, since the follower overwrites end_b in place.
    const Vec3 before = a_minus_b(rdram, beam);
    // -1 means no follower: both ends stay where they are and the beam is not ended from here.
    const int8_t follower = load(rdram, beam, cb::follower);
    bool goes_on = true;
    if (follower != -1) {
        goes_on = call_address(rdram, ctx, read_u32(rdram, bd::followers + 4 * static_cast<uint8_t>(follower)), beam) != 0;
    }
    if (!goes_on) {
        // Return at once, because the beam must not be read after it has been destroyed.
        fn::object_destroy(rdram, ctx, into(beam));
        return;
    }
    const Vec3 now = a_minus_b(rdram, beam);
    // Comparing the difference rather than the ends skips the length calculation when both ends
    // shift equally. If both move by (5, 0, 0), the difference and the length stay as they were.
    if (now.x != before.x || now.y != before.y || now.z != before.z) {
        store(rdram, beam, cb::length, vec3_length_of(rdram, ctx, now));
    }
}

RECOMP_FUNC void beam_follow_char(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), owner = load(rdram, beam, cb::owner);
    ctx->r2 = 0;
    // A zero first word in the owner's record returns 0, which makes beam_update destroy the beam.
    if (read_u32(rdram, owner) == 0) return;
    copy_words(rdram, beam + cb::end_b, owner + cr::pos.offset, 3);
    ctx->r2 = 1;
}

RECOMP_FUNC void beam_follow_joint(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), owner = load(rdram, beam, cb::owner);
    ctx->r2 = 0;
    // The id must match as well, so the beam ends instead of jumping to another character that now
    // occupies the same record.
    if (read_u32(rdram, owner) == 0 || load(rdram, owner, cr::id) != load(rdram, beam, cb::id)) return;
    const vaddr joints = load(rdram, owner, cr::joints);
    // Without a joint array the end falls back to the character's own position, and the beam goes
    // on.
    if (joints == 0) {
        copy_words(rdram, beam + cb::end_b, owner + cr::pos.offset, 3);
    } else {
        // Joint matrices are 64 bytes apart, so joint 3 starts 192 bytes into the array. The
        // beam's local offset is carried through that matrix into end_b.
        fn::joint_point_to_world(rdram, ctx, ptr(beam + cb::local_offset), into(beam + cb::end_b),
                                 ptr(joints + 64 * uint32_t{load(rdram, beam, cb::joint)}));
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void beam_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), beam = U32(ctx->r5);
    const uint32_t view = U32(ctx->r6);
    // An inactive beam adds no commands, so the caller gets its own list position back.
    ctx->r2 = reg_of(start);
    if (!(load(rdram, beam, cb::active) & 1)) return;
    StackFrame frame(rdram, ctx, 8);
    const vaddr sync = frame.at(0);
    write_u8(rdram, sync, 1);
    vaddr dl = start;
    // Each state call returns the position after whatever it wrote. Dropping one of these results
    // would let the next call overwrite its commands.
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 1u, 0x600u));
    dl = U32(
        fn::rs_set_texture(rdram, ctx, into(dl), ptr(bd::texture), 0u, 0u, 0u, 0u, 54u, 0u, nullptr, into(sync), 3u));
    const vaddr camera = camera_of_view(rdram, view);
    if (load(rdram, camera, camera_record::condition_flags) & 1) {
        // Both tables hold three colour bytes for each view, so view 2 starts at byte 6.
        const vaddr env = bd::env_colours + 3 * view, prim = bd::prim_colours + 3 * view;
        dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), uint32_t{read_u8(rdram, env)},
                                      uint32_t{read_u8(rdram, env + 1)}, uint32_t{read_u8(rdram, env + 2)}, 255u,
                                      into(sync)));
        dl = U32(fn::rs_set_prim_color(rdram, ctx, into(dl), 0xF2u, 0u, uint32_t{read_u8(rdram, prim)},
                                       uint32_t{read_u8(rdram, prim + 1)}, uint32_t{read_u8(rdram, prim + 2)}, 255u,
                                       into(sync)));
        dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 0x1Eu, into(sync)));
    } else {
        dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), 0u, 0u, 0u, 0u, into(sync)));
        dl = U32(fn::rs_set_prim_color(rdram, ctx, into(dl), 0u, 0u, 0u, 0u, 0u, 0u, into(sync)));
        dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 0x13u, into(sync)));
    }
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, 0x800D2C9C) | 0x00082CA0u,
                                  read_u32(rdram, bd::render_mode_b) | read_u32(rdram, bd::render_mode_a), into(sync)));

    const Vec3 a = read_vec3(rdram, beam + cb::end_a), b = read_vec3(rdram, beam + cb::end_b);
    const Vec3 eye = read_vec3(rdram, camera + camera_record::eye.offset);
    // The cross product is at right angles to both the beam and the line from the eye to end_b.
    // Widening the quad along it therefore turns its flat side to the viewer.
    Vec3 n = cross3(sub3(b, a), sub3(b, eye));
    const float squared = dot3(n, n);
    // A beam seen end on, or of no length, has no side: the quad is a line.
    if (squared == 0.0f) {
        // Dividing by the zero length would give corners that are not numbers.
        n = {0.0f, 0.0f, 0.0f};
    } else {
        // Scaled by the half width, then divided by the length: forming
        // half width / length first rounds the corners otherwise.
        const float w = read_f32(rdram, bd::half_width), length = std::sqrt(squared);
        n = {n.x * w / length, n.y * w / length, n.z * w / length};
    }
    // Texture repeats follow the beam's length, so a longer beam tiles rather than stretches. A
    // length of 100 with a repeat of 0.25 gives 1600. Length times repeat has to stay below 512 to
    // fit the signed 16 bits.
    const auto t_end = static_cast<int16_t>(trunc_w_s(load(rdram, beam, cb::length) * load(rdram, beam, cb::repeat) * 64.0f));
    // The object holds two sets of four vertices, 64 bytes each. Alternating by frame parity keeps
    // this frame's writes away from the set that the previous frame's display list refers to.
    const vaddr v = beam + cb::vertices + 64 * (read_u8(rdram, frame_parity) & 1);
    // The corners go round the quad as b+n, b-n, a-n, a+n. The two triangles share the diagonal
    // from vertex 0 to vertex 2, so changing this order would fold the strip.
    write_vertex(rdram, v, {b.x + n.x, b.y + n.y, b.z + n.z}, 0, 0);
    write_vertex(rdram, v + 16, {b.x - n.x, b.y - n.y, b.z - n.z}, across_s, 0);
    write_vertex(rdram, v + 32, {a.x - n.x, a.y - n.y, a.z - n.z}, across_s, t_end);
    write_vertex(rdram, v + 48, {a.x + n.x, a.y + n.y, a.z + n.z}, 0, t_end);
    DisplayListWriter out(rdram, dl);
    out.put(dl::vertex(4, 0, v));
    out.put(dl::triangle(0, 1, 2));
    out.put(dl::triangle(0, 2, 3));
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void beam_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    const vaddr owner = load(rdram, beam, cb::owner);
    if (message == om::removed) {
        // The beam goes only when the message matches both its owner and its stored id.
        if (om::names_owner(rdram, data, owner, load(rdram, beam, cb::id))) fn::object_destroy(rdram, ctx, into(beam));
    } else if (om::Owner taker; message == om::exchanged && om::exchanged_owner(rdram, data, owner, taker)) {
        // Record and id are replaced together, because beam_follow_joint compares the two and
        // would end the beam on a mismatch.
        store(rdram, beam, cb::owner, taker.record);
        store(rdram, beam, cb::id, taker.id);
    }
}

RECOMP_FUNC void beam_kind_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    // A zero table entry means this kind ignores messages, and nothing is called.
    if (const vaddr routine = kind_routine(rdram, bd::kind_messages, beam)) {
        call_address(rdram, ctx, routine, beam, data, message);
    }
}

RECOMP_FUNC void beam_kind_call_a(uint8_t* rdram, recomp_context* ctx) { kind_call(rdram, ctx, bd::kind_calls_a); }
RECOMP_FUNC void beam_kind_call_b(uint8_t* rdram, recomp_context* ctx) { kind_call(rdram, ctx, bd::kind_calls_b); }

RECOMP_FUNC void beam_retire(uint8_t* rdram, recomp_context* ctx) {
    fn::object_retire(rdram, ctx, into(U32(ctx->r4)));
}
RECOMP_FUNC void beam_unlink_free(uint8_t* rdram, recomp_context* ctx) {
    fn::object_unlink_free(rdram, ctx, into(U32(ctx->r4)));
}

RECOMP_FUNC void beam_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4);
    // Detaching comes first: it needs the beam's address and its owner field, which must still be
    // intact. beam_destroy_free keeps the same order.
    fn::char_attachment_remove(rdram, ctx, beam, into(load(rdram, beam, cb::owner)));
    fn::object_retire(rdram, ctx, into(beam));
}
RECOMP_FUNC void beam_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4);
    fn::char_attachment_remove(rdram, ctx, beam, into(load(rdram, beam, cb::owner)));
    fn::object_unlink_free(rdram, ctx, into(beam));
}

RECOMP_FUNC void attach_kind_test_21b(uint8_t* rdram, recomp_context* ctx) {
    // The two tests send the same attachment kind and differ only in the code passed, 1 here and 2
    // in attach_kind_test_21.
    ctx->r2 = reg_of(fn::attach_kind_message(rdram, ctx, ptr(U32(ctx->r4)), bd::attachment_kind, 1u, 0u));
}
RECOMP_FUNC void attach_kind_test_21(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(fn::attach_kind_message(rdram, ctx, ptr(U32(ctx->r4)), bd::attachment_kind, 2u, 0u));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(class70_effect_create, 0x150C5370, 0),
    GAME_FUNC(beam_retire, 0x150C5430, 0),
    GAME_FUNC(beam_unlink_free, 0x150C5450, 0),
    GAME_FUNC(beam_kind_call_a, 0x150C5470, 0),
    GAME_FUNC(beam_kind_call_b, 0x150C54C0, 0),
    GAME_FUNC(beam_destroy_retire, 0x150C5510, 0),
    GAME_FUNC(beam_destroy_free, 0x150C553C, 0),
    GAME_FUNC(beam_update, 0x150C5568, 0),
    GAME_FUNC(beam_draw, 0x150C56A4, 0),
    GAME_FUNC(beam_follow_char, 0x150C5B88, 0),
    GAME_FUNC(beam_follow_joint, 0x150C5BD4, 0),
    GAME_FUNC(attach_kind_test_21b, 0x150C5C74, 0),
    GAME_FUNC(attach_kind_test_21, 0x150C5C9C, 0),
    GAME_FUNC(beam_kind_message, 0x150C5CC4, 0),
    GAME_FUNC(beam_message, 0x150C5D0C, 0),
};
} // namespace

extern const FunctionTable class70_beam_functions = functions;

} // namespace game
