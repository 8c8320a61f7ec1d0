// A character's trail set: a spray emitter that throws red pieces along the
// character's path (only while few views and players run), a ribbon of
// camera-facing quads through the points it passed, fading point by point,
// and a white light on it. Each keeps its own owner reference and ends
// once the character goes.

#include "../effects/effect_kit.h"
#include "game/behaviours/common/camera_strip.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/vectors.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/effects/emitters.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/type_effects/point_ring.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/modes/object_lists.h"
#include "game/type_effects/ranged_sprays.h"
#include "game/lights/light_controllers.h"

namespace game {

namespace {
namespace ct = char_trail;
namespace cp = char_trail_point;
namespace cd = char_trail_data;
namespace lo = lit_object;
namespace lod = lit_object_desc;
namespace cr = character_record;
namespace te = tracked_emitter;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
constexpr uint32_t removed = 0, exchanged = 45;

vaddr tail_of(uint8_t* rdram, vaddr trail) { return load(rdram, trail, lo::tail); }
// The ring is worked on as a local copy; changes reach the trail only through store_ring.
point_ring::Ring ring_of(uint8_t* rdram, vaddr trail) { return point_ring::ring_of(rdram, trail, ct::point_size); }

// The owner reference {record, id byte} still names a character in play.
bool owner_holds(uint8_t* rdram, vaddr owner, uint8_t id) {
    // The range test comes first because the other two tests read through the address.
    return in_ram(owner, cr::size) && read_u32(rdram, owner) != 0 && load(rdram, owner, cr::id) == id;
}

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scale(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// Only sets a flag. The trail goes on ageing and drawing until trail_age_update finds fewer than
// two points, so the ribbon fades instead of vanishing.
void mark_dying(uint8_t* rdram, vaddr trail) {
    store(rdram, trail, lo::flags, static_cast<uint16_t>(load(rdram, trail, lo::flags) | ct::dying));
}

uint32_t word_of(int32_t v) { return static_cast<uint32_t>(v); }

} // namespace

// Creates the spray, the trail and the light one after another. Each result is tested on its own,
// so one failed create does not stop the others.
RECOMP_FUNC void lit_object_light_pair(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (!in_ram(ch, cr::size)) return;
    const uint8_t id = load(rdram, ch, cr::id);
    const vaddr pos = ch + cr::pos.offset;
    // The longest call below passes 15 words, 60 bytes, which fits in the 0x48 bytes kept free
    // under the three templates.
    StackFrame frame(rdram, ctx, 0x48 + te::template_size + lod::size + 8);
    const vaddr block = frame.at(0x48), desc = block + te::template_size, light = desc + lod::size;
    for (uint32_t i = 0; i < te::template_size + lod::size + 8; i += 4) write_u32(rdram, block + i, 0);

    // The view value is an index counted from 0, so below 2 means at most two views; the other
    // test allows up to four players.
    if (read_s32(rdram, cd::last_view_index) < 2 && read_s8(rdram, cd::player_count) < 5) {
        // The template gets the addresses of the three coordinates, not their values, so the
        // emitter can follow the character. The light below is given the same addresses, and so
        // both depend on the record staying in use.
        for (uint32_t axis = 0; axis < 3; axis++) write_u32(rdram, block + 4 * axis, pos + 4 * axis);
        write_f32(rdram, block + 0x0C, 15.0f);
        write_f32(rdram, block + 0x10, read_f32(rdram, cd::spray_rate) * read_f32(rdram, cd::detail_scale));
        write_u16(rdram, block + 0x14, 300);
        write_u8(rdram, block + 0x16, tracked_emitter_flags::has_condition);
        write_u8(rdram, block + 0x17, 4);
        write_u8(rdram, block + 0x18, te::owner_messages);
        write_u8(rdram, block + 0x19, 0);
        const vaddr spray = U32(fn::effect_class42_create(rdram, ctx, into(block), 8u, tag, group));
        if (spray != 0) {
            store(rdram, spray, char_trail_spray::owner, ch);
            store(rdram, spray, char_trail_spray::owner_id, id);
        }
    }

    const Vec3 p = read_vec3(rdram, pos);
    write_vec3(rdram, desc + lod::position, p);
    store(rdram, desc, lod::timer, 300);
    store(rdram, desc, lod::flags, ct::flags);
    store(rdram, desc, lod::kind, ct::kind);
    // The part count is the ring's capacity, and trail_draw sizes its scratch memory from it.
    store(rdram, desc, lod::part_count, ct::capacity);
    const vaddr trail = U32(fn::lit_object_create(rdram, ctx, ptr(desc), ct::tail_size, ct::point_size,
                                                  uint32_t{ct::routine}, uint32_t{ct::routine}, uint32_t{ct::routine},
                                                  0u, 0u, nullptr, tag, group));
    if (trail != 0) {
        const vaddr t = tail_of(rdram, trail);
        store(rdram, t, ct::owner, ch);
        store(rdram, t, ct::owner_id, id);
        // The starting position is also the last laid point; left at zero, the first update would
        // measure its distance from the world origin.
        write_vec3(rdram, t + ct::last, p);
        store(rdram, t, ct::owed, 0.0f);
        store(rdram, t, ct::time_carry, 0.0f);
        // Both texture coordinates start equal, so the first points begin at start_u and advance
        // only with distance travelled.
        store(rdram, t, ct::owner_u, ct::start_u);
        store(rdram, t, ct::last_u, ct::start_u);
    }

    // Controller template {flags 2, kind 14, lifetime 300, parameter 31}.
    write_u8(rdram, light, 2);
    write_u8(rdram, light + 1, 14);
    write_u16(rdram, light + 2, 300);
    write_u8(rdram, light + 4, 31);
    const vaddr c = U32(fn::light_follow_coords_create(rdram, ctx, ptr(light), ptr(pos), ptr(pos + 4), ptr(pos + 8), 0u, 0u, 40u, 255u,
                                                       255u, 255u, 255u, 0u, 8u, tag, group));
    if (c != 0) {
        store(rdram, c, char_trail_light::owner, ch);
        store(rdram, c, char_trail_light::owner_id, id);
    }
}

RECOMP_FUNC void spray_piece_from_point(uint8_t* rdram, recomp_context* ctx) {
    // By the MIPS calling convention the first two floats come in f12 and f14; the next two come
    // as raw bits in integer registers, and the rest on the stack.
    const Vec3 at_point{ctx->f12.fl, ctx->f14.fl, bits_float(ctx->r6)};
    const Vec3 v{bits_float(ctx->r7), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const vaddr source = arg_word(rdram, ctx, 6);
    // The draws are separate declarations, which fixes their order. Moved into the call's
    // arguments they would run in an unspecified order and give different pieces from the same
    // random sequence.
    const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx);
    const float u1 = draw_unit(rdram, ctx), u2 = draw_unit(rdram, ctx), u3 = draw_unit(rdram, ctx),
                u4 = draw_unit(rdram, ctx);
    const uint32_t r3 = draw_u32(rdram, ctx), r4 = draw_u32(rdram, ctx);
    StackFrame frame(rdram, ctx, 0x48 + 36);
    const vaddr position = frame.at(0x48), offset = position + 12, velocity = offset + 12;
    // The remainder is 0 to 64, so the pitch runs from -32 to 32: a draw of 130 gives -32. The
    // other angle uses the full 0 to 255.
    const int32_t pitch = static_cast<int32_t>(r2 % 65) - 32;
    fn::dir_from_angles(rdram, ctx, r1 & 0xFF, word_of(pitch), u1 * 1680.0f * read_f32(rdram, cd::piece_speed),
                        into(velocity));
    // Each component is pushed by ((-v) x T) x the bracket, in that order.
    const float t = read_f32(rdram, cd::frame_time_inverse);
    const float push = (u2 * 202.0f + 208.0f) * read_f32(rdram, cd::piece_push);
    // The velocity is read once before being rewritten. Float products round at each step, so
    // grouping t with push first could change the last bits.
    const Vec3 moving = read_vec3(rdram, velocity);
    write_vec3(rdram, velocity, {moving.x + -v.x * t * push, moving.y + -v.y * t * push, moving.z + -v.z * t * push});
    write_vec3(rdram, position, at_point);
    write_vec3(rdram, offset, {0.0f, 0.0f, 0.0f});
    const float fall = (u3 * read_f32(rdram, cd::piece_fall_scale) + read_f32(rdram, cd::piece_fall_base)) *
                       read_f32(rdram, cd::piece_fall_factor);
    // A source outside RAM gives tag 0xFF and group 0 instead of a read through it.
    const uint32_t tag = in_ram(source, 16) ? read_u8(rdram, source + 0x0C) : 0xFFu;
    const uint32_t group = in_ram(source, 16) ? read_u8(rdram, source + 0x01) : 0u;
    // The two integer ranges are 20 to 35, from r3 & 15, and 55 to 255, from r4 % 201, so the
    // second just fits a byte.
    fn::effect_spray_random(rdram, ctx, ptr(position), ptr(offset), ptr(velocity), 1.0f, fall, u4 * 124.0f + 202.0f, 20u + (r3 & 15),
                            55u + r4 % 201, 15u, 15u, 0u, 0xFFFFFFFFu, 203u, 0u, 0u, tag, group);
}

// Ages the points, drops the expired ones and returns 0 in v0 once a dying trail has fewer than
// two left, the fewest that can form a ribbon.
RECOMP_FUNC void trail_age_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    point_ring::Ring r = ring_of(rdram, trail);
    ctx->r2 = 0;
    // A live trail with fewer than two points is kept, since a new one starts out empty and is
    // filled by trail_emit_update.
    if (r.count < 2 && (load(rdram, trail, lo::flags) & ct::dying)) return;
    const int32_t ticks = read_s32(rdram, frame_ticks);
    if (r.next != r.oldest && r.count > 0) {
        // Walks from newest to oldest. Points are laid with the same timer and lose the same
        // ticks, so once one has expired the older ones have too. Keeping the expired one holds
        // the tail end in place; in a dying trail, the newest point finally expires and leaves a
        // count of one.
        for (int i = r.newest();; i = r.previous(i)) {
            const vaddr p = r.at(i);
            const int32_t timer = static_cast<int16_t>(load(rdram, p, cp::timer) - ticks);
            store(rdram, p, cp::timer, static_cast<int16_t>(timer));
            if (timer < 0) {
                // Every older point goes; the expired one stays as the end.
                r.keep_from(i);
                break;
            }
            // The fade only ever lowers alpha: a timer of 4 gives 100, but a point already at 60
            // stays there. Being below a byte value also means the product fits a byte.
            if (timer < cp::fading_below && timer * 25 < load(rdram, p, cp::alpha)) {
                store(rdram, p, cp::alpha, static_cast<uint8_t>(timer * 25));
            }
            // The for loop has no end condition of its own, so this stops it from going round the
            // ring again.
            if (i == r.oldest) break;
        }
        point_ring::store_ring(rdram, trail, r);
    }
    // The light sits at the oldest point that is left, or at the origin when there is none.
    write_vec3(rdram, trail + lo::light_position, r.count > 0 ? read_vec3(rdram, r.at(r.oldest)) : Vec3{0, 0, 0});
    ctx->r2 = 1;
}

// Turns distance travelled into evenly spaced points, carrying the unused fraction of a point from
// one update to the next.
RECOMP_FUNC void trail_emit_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    const vaddr t = tail_of(rdram, trail);
    ctx->r2 = 1;
    const vaddr owner = load(rdram, t, ct::owner);
    if (!owner_holds(rdram, owner, load(rdram, t, ct::owner_id))) {
        // The result stays 1, so the points already laid can still age and fade.
        mark_dying(rdram, trail);
        return;
    }
    const Vec3 now = read_vec3(rdram, owner + cr::pos.offset);
    // trail_draw uses this position as the ribbon's leading end when the from_owner flag is set.
    write_vec3(rdram, trail + lo::position, now);
    const Vec3 last = read_vec3(rdram, t + ct::last);
    // Measured from the place where the next point is due, which is not always where the character
    // was on the previous update.
    const Vec3 delta = sub3(now, last);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr delta_at = frame.at(0x10);
    write_vec3(rdram, delta_at, delta);
    const float d = fn::vec3_length(rdram, ctx, ptr(delta_at)), dt = read_f32(rdram, frame_time);
    ctx->r2 = 1;  // the result again: the call may have changed v0
    float owed = load(rdram, t, ct::owed) + d * read_f32(rdram, cd::emit_rate) * dt;
    const float owner_u = load(rdram, t, ct::owner_u) + d * read_f32(rdram, cd::u_rate);
    // Saved even when no point is laid, so the distance is not lost from the texture coordinate.
    store(rdram, t, ct::owner_u, owner_u);
    // Above 1 the inverse is well defined. With 3.5 owed over a delta of 7, the step is 2: points
    // go down at 0, 2 and 4, the next is due at 6, and 0.5 stays owed.
    if (owed > 1.0f) {
        const float inverse = 1.0f / owed;
        const Vec3 step = scale(delta, inverse);
        float time = load(rdram, t, ct::time_carry) + dt;
        // Negative, because the elapsed time is used up as points are laid. With 3.5 owed, three
        // steps leave a seventh of it to carry.
        const float time_step = -time * inverse;
        float u = load(rdram, t, ct::last_u);
        const float u_step = (owner_u - u) * inverse;
        Vec3 p = last;
        point_ring::Ring r = ring_of(rdram, trail);
        while (owed > 1.0f) {
            // The slot at next is filled before push moves the index on.
            const vaddr q = r.at(r.next);
            write_vec3(rdram, q + cp::position, p);
            store(rdram, q, cp::timer, cp::laid_timer);
            store(rdram, q, cp::alpha, cp::laid_alpha);
            // The stored coordinate stays within the vertex's 16-bit range;
            // the running one does not wrap.
            float stored = u;
            while (stored > 16384.0f) stored -= 32768.0f;
            // For example, 20000 is stored as -12768, while 16384 is kept as it is.
            store(rdram, q, cp::u, stored);
            r.push();
            u += u_step;
            p = add(p, step);
            time += time_step;
            owed -= 1.0f;
        }
        point_ring::store_ring(rdram, trail, r);
        // This is the place of the first point not yet laid, not the character's position; storing
        // the latter would lose the distance still owed.
        write_vec3(rdram, t + ct::last, p);
        store(rdram, t, ct::last_u, u);
        store(rdram, t, ct::time_carry, time);
    }
    store(rdram, t, ct::owed, owed);
}

// Returns the end of the display list in v0. The early exits hand back the list they were given,
// so the caller can go on writing from there.
RECOMP_FUNC void trail_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), list = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    ctx->r2 = reg_of(list);
    const point_ring::Ring r = ring_of(rdram, trail);
    if (r.count < 2) return;
    // Allows 32 bytes a point, enough for a pair of 16-byte vertices, plus 160. The capacity is
    // used and not the live count, so the request does not change as the trail grows.
    const uint32_t bytes = uint32_t{load(rdram, trail, lo::part_count)} * 32 + 160;
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr out = frame.at(0x30), sync = frame.at(0x34);
    // Zeroed first, so that a call which stores nothing reads back as no scratch memory.
    write_u32(rdram, out, 0);
    fn::frame_scratch_get(rdram, ctx, into(trail + lo::scratch_slots), word_of(view), bytes, into(out), nullptr);
    const vaddr scratch = read_u32(rdram, out);
    // Set again because the scratch call may have changed v0, and the return below depends on it.
    ctx->r2 = reg_of(list);
    if (scratch == 0) return;
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, word_of(view))));

    write_u8(rdram, sync, 1);
    // Each state call returns the new end of the list, which has to be passed to the next one or
    // its commands would be overwritten.
    vaddr dl = list;
    dl = U32(
        fn::rs_set_texture(rdram, ctx, into(dl), ptr(cd::texture), 0u, 0u, 0u, 0u, 31u, 0u, nullptr, into(sync), 3u));
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), 255u, 255u, 255u, 255u, into(sync)));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), cd::combiner, into(sync)));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 0x00200005u, 0x001F0600u));
    // Entry 3 of a table of 8-byte entries; its two words are combined into one mode value.
    const vaddr mode = cd::render_modes + 8 * 3;
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, cd::othermode_base) | 0x00080000u | 0x2CA0u,
                                  read_u32(rdram, mode) | read_u32(rdram, mode + 4), into(sync)));

    struct Point {
        Vec3 at;
        float u;
        uint8_t alpha;
    };
    const auto point = [&](int i) {
        const vaddr p = r.at(i);
        return Point{read_vec3(rdram, p + cp::position), load(rdram, p, cp::u), load(rdram, p, cp::alpha)};
    };
    // The plus side takes t 0, the minus side 2047; s is the point's u.
    StripTexture texture{0, 2047, true, 0, false};
    texture.given_sides = true;
    CameraFacingStrip strip(rdram, ctx, scratch, bytes, eye, dl, texture);
    // A pair's side: the cross product of its segment (newer minus older)
    // and the eye line, scaled to the half width, none for a segment that
    // points at the eye.
    const float w = cd::half_width;
    // Dividing by the cross product's length makes the side one half width long, however long the
    // segment is. A length of zero gives k = 0, so the pair closes to a line and there is no
    // division by zero.
    const auto pair = [&](const Point& p, const Vec3& segment) {
        const Vec3 c = vec3_cross_of(rdram, ctx, segment, sub3(p.at, eye));
        const float length = vec3_length_of(rdram, ctx, c);
        const float k = length == 0.0f ? 0.0f : w / length;
        return StripPair{p.at, {c.x * k, c.y * k, c.z * k}, w, 0, p.alpha, 0, p.u};
    };
    int older = r.newest();
    Point newer = point(older);
    // With the flag set, an extra pair at the trail's current position leads the ribbon, at half
    // alpha, so that it reaches past the newest laid point. Otherwise the newest point leads and
    // the walk begins one point further back.
    if (load(rdram, trail, lo::flags) & ct::from_owner) {
        newer = {read_vec3(rdram, trail + lo::position), 0.0f, 128};
    } else {
        older = r.previous(older);
    }
    Point o = point(older);
    // The first pair has no newer neighbour, so it takes its side from the segment to the next
    // point, the same one the second pair uses.
    strip.add(pair(newer, sub3(newer.at, o.at)));
    // The count bounds the walk even if the index never meets the oldest point. The strip can also
    // end it early by refusing a pair.
    for (int segments = 0; segments < r.count; segments++) {
        if (!strip.add(pair(o, sub3(newer.at, o.at)))) break;
        if (older == r.oldest) break;
        newer = o;
        older = r.previous(older);
        o = point(older);
    }
    ctx->r2 = reg_of(strip.display_list());
}

RECOMP_FUNC void trail_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if (!in_ram(data, 10)) return;
    const vaddr t = tail_of(rdram, trail);
    if (code == removed) {
        if (effect_kit::owner_matches(rdram, t + ct::owner.offset, t + ct::owner_id.offset, data)) {
            // Unlike the spray, the trail is not destroyed here; it is left to fade out through
            // trail_age_update.
            store(rdram, trail, lo::second, 0);
            mark_dying(rdram, trail);
        }
    } else if (code == exchanged) {
        // The kept address and id are passed by location so both can follow the exchange. Without
        // this, trail_emit_update could take the exchanged character for a lost one and let the
        // trail die.
        effect_kit::follow_exchanged_owner(rdram, t + ct::owner.offset, t + ct::owner_id.offset, data);
    }
}

RECOMP_FUNC void trail_spray_keep_alive(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = load(rdram, U32(ctx->r4), char_trail_spray::owner);
    // Tests only the record's first word, so four readable bytes are enough. The id byte is not
    // compared here.
    ctx->r2 = in_ram(owner, 4) && read_u32(rdram, owner) != 0 ? 1 : 0;
}

RECOMP_FUNC void trail_spray_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr spray = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if (!in_ram(data, 10)) return;
    const vaddr owner_at = spray + char_trail_spray::owner.offset, id_at = spray + char_trail_spray::owner_id.offset;
    if (code == removed) {
        // No laid points belong to the emitter itself, so it can go at once.
        if (effect_kit::owner_matches(rdram, owner_at, id_at, data)) fn::object_destroy(rdram, ctx, into(spray));
    } else if (code == exchanged) {
        effect_kit::follow_exchanged_owner(rdram, owner_at, id_at, data);
    }
}

RECOMP_FUNC void trail_light_keep_alive(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Also compares the id byte, so the light ends when the record is taken over by a different
    // character, even though its address is still in use.
    ctx->r2 = owner_holds(rdram, load(rdram, c, char_trail_light::owner), load(rdram, c, char_trail_light::owner_id)) ? 1 : 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(lit_object_light_pair, 0x151BC104, 620),
    GAME_FUNC(spray_piece_from_point, 0x151BC370, 528),
    GAME_FUNC(trail_spray_keep_alive, 0x151BC580, 36),
    GAME_FUNC(trail_spray_message, 0x151BC5A4, 168),
    GAME_FUNC(trail_age_update, 0x151BC64C, 328),
    GAME_FUNC(trail_emit_update, 0x151BC794, 764),
    GAME_FUNC(trail_draw, 0x151BCA90, 1932),
    GAME_FUNC(trail_message, 0x151BD21C, 160),
    GAME_FUNC(trail_light_keep_alive, 0x151BD2BC, 60),
};
} // namespace

extern const FunctionTable char_trail_set_functions = functions;

} // namespace game
