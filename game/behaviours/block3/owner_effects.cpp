// Effects that stay with one character: the pulsing aura glow, the dust
// trail, the tint objects, and the message handlers through which every
// owner-bound effect of this block learns that its owner went (0), was
// handed over (45) or asked it to stop (67). A reference matches a message
// when either its owner word or its id byte agrees, so a reused record
// still matches by word and a moved character by id.
#include "game/behaviours/block3/owner_effects.h"

#include "game/behaviours/common/random.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/standard_library.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/fire_effects/death_impact_effects.h"
#include "game/hud/trig.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace et = effect_template;

inline constexpr vaddr frame_time = 0x800BE9A4, frame_time_b = 0x800BE9A8, unit_vector = 0x800A5480;
// Owner references start at payload in the simple objects and at effect_tail in effects made from
// a template.
inline constexpr uint32_t payload = 0x28, timer = 0x0E, effect_tail = 0xA8, char_id = 0x3B, char_pos = 0x14;

// Game data of the aura and the dust trail.
namespace ad {
inline constexpr vaddr glow_max_size = 0x800A1860;
inline constexpr vaddr phase_ranges = 0x800A1864;  // 3 floats
inline constexpr vaddr phase1_speed = 0x800A1870, phase2_speed = 0x800A1874;
inline constexpr vaddr dust_rate = 0x800A1878, dust_rate_spread = 0x800A187C;
inline constexpr vaddr puff_tail_float = 0x800A1880, puff_resize = 0x800A1884, puff_speed = 0x800A1888;
inline constexpr vaddr puff_gravity_spread = 0x800A188C, puff_gravity = 0x800A1890, puff_size_spread = 0x800A1894;
} // namespace ad

void destroy(uint8_t* rdram, recomp_context* ctx, vaddr o) { fn::object_destroy(rdram, ctx, into(o)); }

bool matches(uint8_t* rdram, vaddr word, vaddr id, vaddr block) {
    return read_u32(rdram, word) == read_u32(rdram, block + owner_ref::owner) ||
           read_u8(rdram, id) == read_u8(rdram, block + owner_ref::id);
}

// Owner A becomes B and B becomes A; any other owner stays.
void hand_over(uint8_t* rdram, vaddr word, vaddr id, vaddr block) {
    // A handover block holds two owner words at 0 and 4 and their ids in bytes 8 and 9. Only the
    // word decides here, not the id. Word and id are rewritten together, because matches accepts
    // either one and a stale id would still answer to the old owner.
    const uint32_t owner = read_u32(rdram, word), a = read_u32(rdram, block), b = read_u32(rdram, block + 4);
    if (owner == a) {
        write_u32(rdram, word, b);
        write_u8(rdram, id, read_u8(rdram, block + 9));
    } else if (owner == b) {
        write_u32(rdram, word, a);
        write_u8(rdram, id, read_u8(rdram, block + 8));
    }
}

// The common member: destroy on a match for the codes listed, hand over on 45.
void owner_message(uint8_t* rdram, recomp_context* ctx, vaddr o, vaddr word, bool on_gone, bool on_handover,
                   bool on_stop) {
    // Block and code come from the registers of the calling handler, so a handler must call this
    // before anything changes r5 or r6. The id is expected at owner_ref::id after the word. A code
    // whose flag is false does nothing.
    const vaddr block = U32(ctx->r5);
    const uint8_t code = U32(ctx->r6) & 0xFF;
    if ((code == owner_ref::gone && on_gone) || (code == owner_ref::stop_effect && on_stop)) {
        if (matches(rdram, word, word + owner_ref::id, block)) destroy(rdram, ctx, o);
    } else if (code == owner_ref::handover && on_handover) {
        hand_over(rdram, word, word + owner_ref::id, block);
    }
}

float wrap360(uint8_t* rdram, recomp_context* ctx, float v) { return fn::wrap_angle_360(rdram, ctx, v); }
float sine(uint8_t* rdram, recomp_context* ctx, float v) { return fn::sinf(rdram, ctx, v); }

// A record whose first word is zero counts as left even if the id byte agrees, for instance when
// both ids are 0.
bool owner_left(uint8_t* rdram, vaddr owner, uint8_t id) {
    return read_u32(rdram, owner) == 0 || read_u8(rdram, owner + char_id) != id;
}

} // namespace

// The template gives the starting look. The 20-byte tail keeps the owner word, its id and three
// phases, which char_aura_glow_update reads back from the effect.
RECOMP_FUNC void char_aura_glow_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, et::size + 20);
    const vaddr t = frame.at(0), tail = frame.at(et::size);
    for (uint32_t i = 0; i < et::size; i += 4) write_u32(rdram, t + i, 0);
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::geometry_clear, 0x00070600u);
    write_u16(rdram, t + 0x08, 0x4403);
    store(rdram, t, et::timer, int16_t{300});
    const uint8_t colours[] = {255, 255, 255, 255, 255, 217, 160, 255, 255, 43};
    for (uint32_t i = 0; i < 10; i++) write_u8(rdram, t + 0x14 + i, colours[i]);
    store(rdram, t, et::fade_start, int16_t{1});
    store(rdram, t, et::fade_rate, int16_t{255});
    store(rdram, t, et::resize_start, int16_t{1});
    store(rdram, t, et::resize_factor, 1.0f);
    store(rdram, t, et::width, 250.0f);
    store(rdram, t, et::height, 250.0f);
    write_vec3(rdram, t + et::position, read_vec3(rdram, c + char_pos));
    // Copied as words, so the float bits pass unchanged into both the offset and the velocity.
    for (uint32_t k = 0; k < 3; k++) {
        write_u32(rdram, t + et::draw_offset + 4 * k, read_u32(rdram, unit_vector + 4 * k));
        write_u32(rdram, t + et::velocity + 4 * k, read_u32(rdram, unit_vector + 4 * k));
    }
    uint32_t flags = 0x0004C000;
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x40;
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x80;
    store(rdram, t, et::flags, flags);
    const uint8_t modes[] = {6, 6, 37, 255, 255, 10, 255};
    for (uint32_t i = 0; i < 7; i++) write_u8(rdram, t + 0x60 + i, modes[i]);
    store(rdram, t, et::max_screen_size, read_f32(rdram, ad::glow_max_size));

    write_u32(rdram, tail, c);
    // The whole word is cleared first so that the three bytes after the id are zero and not stack
    // leftovers.
    write_u32(rdram, tail + 4, 0);
    write_u8(rdram, tail + 4, read_u8(rdram, c + char_id));
    for (uint32_t k = 0; k < 3; k++) {
        const float u = draw_unit(rdram, ctx);
        // Each phase gets its own draw, so several glows do not pulse in step. A draw of 0.5 gives
        // exactly the value in phase_ranges.
        write_f32(rdram, tail + 8 + 4 * k, 2.0f * u * read_f32(rdram, ad::phase_ranges + 4 * k));
    }
    // The 20 reserves room for the tail and must match the size of the copy below.
    const vaddr e = U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, 20u, 255u, 1u));
    if (e == 0) return;
    fn::memcpy(rdram, ctx, into(e + effect_tail), ptr(tail), 20u);
}

// r2 is 0 on the early return and 1 at the end. The 1 is written last because the calls in between
// may use the register.
RECOMP_FUNC void char_aura_glow_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), owner = read_u32(rdram, e + effect_tail);
    ctx->r2 = 0;
    // Only a changed id ends it: an emptied record has its id cleared too.
    if (read_u8(rdram, owner + char_id) != read_u8(rdram, e + effect_tail + 4)) return;
    write_vec3(rdram, e + 0x40, read_vec3(rdram, owner + char_pos));
    const float t = read_f32(rdram, frame_time);
    const vaddr p = e + 0xB0;
    const float speeds[3] = {read_f32(rdram, ad::phase1_speed), read_f32(rdram, ad::phase2_speed), 0.25f};
    float phases[3];
    for (uint32_t k = 0; k < 3; k++) {
        // Wrapping keeps the phase small, so the float does not lose precision however long the
        // glow lasts.
        phases[k] = wrap360(rdram, ctx, read_f32(rdram, p + 4 * k) + speeds[k] * t);
        write_f32(rdram, p + 4 * k, phases[k]);
    }
    // The phases are degrees but go to the sine as radians, as the game has it.
    write_f32(rdram, e + 0x38, sine(rdram, ctx, phases[0]) * 243.0f + 780.0f);
    // This value and the one before it swing between 537 and 1023, each on its own phase, so they
    // need not peak together.
    write_f32(rdram, e + 0x3C, sine(rdram, ctx, phases[1]) * 243.0f + 780.0f);
    // Runs from 150 to 250, so it fits the byte.
    write_u8(rdram, e + 0x2B, static_cast<uint8_t>(truncation_to_unsigned(sine(rdram, ctx, phases[2]) * 50.0f + 200.0f)));
    ctx->r2 = 1;
}

RECOMP_FUNC void char_dust_trail_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The payload is 24 bytes: owner word, id, credit and last position.
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, 76u, 0xFFFFFFFFu, 0u, 58u, 24u, 255u, 1u));
    if (o == 0) return;
    const vaddr p = o + payload;
    write_u32(rdram, p, c);
    write_u32(rdram, p + 4, 0);
    write_u8(rdram, p + 4, read_u8(rdram, c + char_id));
    write_f32(rdram, p + 8, 0.0f);
    // Starting from the current position makes the first update measure a real step and not one
    // from the origin.
    write_vec3(rdram, p + 0x0C, read_vec3(rdram, c + char_pos));
}

RECOMP_FUNC void char_dust_trail_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), p = s + payload, owner = read_u32(rdram, p);
    // Taken before the payload is overwritten with the new position, as the path needs both ends.
    const Vec3 last = read_vec3(rdram, p + 0x0C);
    if (owner_left(rdram, owner, read_u8(rdram, p + 4))) {
        // 0xFFFF is -1 in the 16-bit timer. The return comes before the owner's position is read,
        // so no puffs follow another character.
        write_u16(rdram, s + timer, 0xFFFF);
        return;
    }
    const Vec3 now = read_vec3(rdram, owner + char_pos);
    write_vec3(rdram, p + 0x0C, now);
    const Vec3 d{now.x - last.x, now.y - last.y, now.z - last.z};
    const float t = read_f32(rdram, frame_time);
    float credit = read_f32(rdram, p + 8) +
                   (read_f32(rdram, ad::dust_rate) + draw_unit(rdram, ctx) * read_f32(rdram, ad::dust_rate_spread)) * t;
    if (credit > 1.0f) {
        const uint32_t tag = read_u8(rdram, s + 0x0C), group = read_u8(rdram, s + 0x01);
        StackFrame frame(rdram, ctx, et::size + 16);
        const vaddr tp = frame.at(0), tail = frame.at(et::size);
        // Fields that are the same for every puff are written once, before the loop; the loop
        // rewrites the rest in the same template.
        for (uint32_t i = 0; i < et::size; i += 4) write_u32(rdram, tp + i, 0);
        store(rdram, tp, et::geometry_set, 0x00200005u);
        write_u16(rdram, tp + 0x08, 0x5103);
        const uint8_t colours[] = {221, 211, 205, 255, 87, 85, 90, 0, 255, 108};
        for (uint32_t i = 0; i < 10; i++) write_u8(rdram, tp + 0x14 + i, colours[i]);
        store(rdram, tp, et::fade_start, int16_t{35});
        store(rdram, tp, et::fade_rate, int16_t{7});
        store(rdram, tp, et::resize_start, int16_t{35});
        store(rdram, tp, et::resize_factor, read_f32(rdram, ad::puff_resize));
        store(rdram, tp, et::flags, 0x0090DE07u);
        const uint8_t modes[] = {8, 6, 32, 255, 255, 0};
        for (uint32_t i = 0; i < 6; i++) write_u8(rdram, tp + 0x60 + i, modes[i]);
        // Each component: d times the first factor, then the second.
        const float t_inverse = read_f32(rdram, frame_time_b), speed = read_f32(rdram, ad::puff_speed);
        while (credit > 1.0f) {
            const float u = draw_unit(rdram, ctx);
            // One draw serves all three components, so the puff lies on the straight line between
            // the two positions: with last.x 100, d.x 40 and u 0.25 it is at 110.
            write_vec3(rdram, tp + et::position, {last.x + d.x * u, last.y + d.y * u, last.z + d.z * u});
            // Scaled from the owner's step, so an owner standing still gives zero velocity.
            write_vec3(rdram, tp + et::velocity, {d.x * t_inverse * speed, d.y * t_inverse * speed, d.z * t_inverse * speed});
            write_u8(rdram, tail + 0, static_cast<uint8_t>(draw_u32(rdram, ctx)));
            write_u8(rdram, tail + 1, static_cast<uint8_t>(draw_u32(rdram, ctx)));
            // The remainder of 5 gives values from 4 to 8.
            write_u8(rdram, tail + 2, static_cast<uint8_t>(4 + draw_u32(rdram, ctx) % 5));
            write_u8(rdram, tail + 3, static_cast<uint8_t>(4 + draw_u32(rdram, ctx) % 5));
            write_f32(rdram, tail + 4, 39.0f * draw_unit(rdram, ctx));
            write_f32(rdram, tail + 8, 39.0f * draw_unit(rdram, ctx));
            write_f32(rdram, tail + 12, read_f32(rdram, ad::puff_tail_float));
            store(rdram, tp, et::vertical_acceleration,
                  draw_unit(rdram, ctx) * read_f32(rdram, ad::puff_gravity_spread) + read_f32(rdram, ad::puff_gravity));
            // The template is reused, so the mirror bits of the previous puff must go first;
            // otherwise they would pile up until the puffs all had both.
            uint32_t flags = load(rdram, tp, et::flags) & ~0xC0u;
            if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x80;
            if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x40;
            store(rdram, tp, et::flags, flags);
            // Gives 80 to 150; the timer below gets 60 to 90 in the same way.
            store(rdram, tp, et::colour_b_alpha, static_cast<uint8_t>(80 + draw_u32(rdram, ctx) % 71));
            store(rdram, tp, et::timer, static_cast<int16_t>(60 + draw_u32(rdram, ctx) % 31));
            // One draw for both sides keeps the puff square.
            const float size = draw_unit(rdram, ctx) * read_f32(rdram, ad::puff_size_spread) + 404.0f;
            store(rdram, tp, et::width, size);
            store(rdram, tp, et::height, size);
            const vaddr e = U32(fn::effect_from_template(rdram, ctx, ptr(tp), 1u, nullptr, 16u, tag, group));
            if (e != 0) fn::memcpy(rdram, ctx, into(e + effect_tail), ptr(tail), 16u);
            // Spent even when creation failed, which ends the loop when no effect can be made.
            credit -= 1.0f;
        }
    }
    // The remainder carries over, so a rate below one puff per update still makes puffs in time.
    write_f32(rdram, p + 8, credit);
}

// The object keeps two owner references with different weight: both follow a handover, but a gone
// message is tested against the first alone.
RECOMP_FUNC void beam_composite_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), block = U32(ctx->r5);
    const uint8_t code = U32(ctx->r6) & 0xFF;
    const vaddr first = o + 0x110, second = o + 0x118;
    if (code == owner_ref::gone) {
        if (matches(rdram, first, first + 4, block)) destroy(rdram, ctx, o);
    } else if (code == owner_ref::handover) {
        hand_over(rdram, first, first + 4, block);
        hand_over(rdram, second, second + 4, block);
    } else if (code == owner_ref::stop_effect) {
        // Byte 0x11D lies 5 bytes into the second reference. It must agree as well, so a stop for
        // the same owner with another value there leaves this beam alone.
        if (matches(rdram, first, first + 4, block) && read_u8(rdram, block + 5) == read_u8(rdram, o + 0x11D)) {
            destroy(rdram, ctx, o);
        }
    }
}

RECOMP_FUNC void beam_trail_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // The reference is not in the object itself: the word at 0x60 holds its address. A stop is
    // ignored here.
    owner_message(rdram, ctx, o, read_u32(rdram, o + 0x60), true, true, false);
}

RECOMP_FUNC void beam_glow_sprite_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    owner_message(rdram, ctx, o, o + 0x170, true, true, false);
}

RECOMP_FUNC void char_aura_glow_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // The tail starts with the owner word and the id, the layout owner_message expects, and all
    // three codes act.
    owner_message(rdram, ctx, o, o + effect_tail, true, true, true);
}

RECOMP_FUNC void char_dust_trail_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), block = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // Only the stop is handled here. The return keeps it from the default handler, which gets the
    // other codes.
    if (code == owner_ref::stop_effect) {
        owner_message(rdram, ctx, o, o + payload, false, false, true);
        return;
    }
    fn::effect_message_default(rdram, ctx, ptr(block), code, into(o + payload), into(o + payload + 4), into(o));
}

RECOMP_FUNC void char_light_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // A stop is the one code that ends the light through this handler; gone and handover do
    // nothing.
    owner_message(rdram, ctx, o, o + 0x18, false, false, true);
}

// (character, r, g, b, sp: alpha, mode, lifetime, tag, group).
RECOMP_FUNC void char_tint_object_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The order matters: these become payload bytes 5 to 9 as red, green, blue, alpha and mode,
    // and char_tint_object_update reads them from there.
    const uint8_t bytes[] = {static_cast<uint8_t>(ctx->r5), static_cast<uint8_t>(ctx->r6), static_cast<uint8_t>(ctx->r7),
                             static_cast<uint8_t>(arg_word(rdram, ctx, 4)), static_cast<uint8_t>(arg_word(rdram, ctx, 5))};
    const auto life = static_cast<int16_t>(arg_word(rdram, ctx, 6));
    const uint32_t tag = arg_word(rdram, ctx, 7) & 0xFF, group = arg_word(rdram, ctx, 8);
    const uint8_t id = read_u8(rdram, c + char_id);
    // A life of -1 means no limit: it spawns with 300 and flag 0, while 90 spawns with 90 and flag
    // 1.
    const bool timed = life != -1;
    StackFrame frame(rdram, ctx, 16);
    const vaddr p = frame.at(0);
    write_u32(rdram, p, c);
    write_u32(rdram, p + 4, 0);
    // Also zeroes bytes 10 and 11, which the 12-byte copy takes along.
    write_u32(rdram, p + 8, 0);
    write_u8(rdram, p + 4, id);
    for (uint32_t i = 0; i < 5; i++) write_u8(rdram, p + 5 + i, bytes[i]);
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, timed ? uint32_t{static_cast<uint16_t>(life)} : 300u,
                                                0xFFFFFFFFu, 93u, 0xFFFFFFFFu, timed ? 1u : 0u, 69u, 12u, tag, group));
    if (o != 0) fn::memcpy(rdram, ctx, into(o + payload), ptr(p), 12u);
}

RECOMP_FUNC void char_tint_object_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + payload, c = read_u32(rdram, p);
    // Checked before the tint is set, or a new character in the same record would be coloured.
    if (owner_left(rdram, c, read_u8(rdram, p + 4))) {
        write_u16(rdram, o + timer, 0xFFFF);
        return;
    }
    fn::char_tint_set(rdram, ctx, into(c), uint32_t{read_u8(rdram, p + 5)}, uint32_t{read_u8(rdram, p + 6)},
                      uint32_t{read_u8(rdram, p + 7)}, uint32_t{read_u8(rdram, p + 8)}, 0u,
                      uint32_t{read_u8(rdram, p + 9)});
}

RECOMP_FUNC void char_tint_object_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(o + payload),
                                    into(o + payload + 4), into(o));
}

RECOMP_FUNC void script_char_ring_tint(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    fn::explosion_floor_ring(rdram, ctx, ptr(c), tag, group);
    // Green at full alpha in mode 4. The lifetime narrows to -1, so char_tint_object_create takes
    // its branch without a limit.
    fn::char_tint_object_create(rdram, ctx, ptr(c), 0u, 255u, 0u, 255u, 4u, 0xFFFFFFFFu, tag, group);
}

namespace {
// Entries follow the game addresses, not the order of the definitions above.
const GameFunction functions[] = {
    GAME_FUNC(char_tint_object_create, 0x150ECA68, 0),
    GAME_FUNC(char_tint_object_message, 0x150ECB4C, 0),
    GAME_FUNC(char_tint_object_update, 0x150ECB8C, 0),
    GAME_FUNC(script_char_ring_tint, 0x150ECC00, 0),
    GAME_FUNC(beam_composite_message, 0x150EF910, 0),
    GAME_FUNC(beam_trail_message, 0x150F07E4, 0),
    GAME_FUNC(beam_glow_sprite_message, 0x150F088C, 0),
    GAME_FUNC(char_aura_glow_create, 0x150F0BEC, 0),
    GAME_FUNC(char_aura_glow_update, 0x150F0E48, 0),
    GAME_FUNC(char_aura_glow_message, 0x150F1020, 0),
    GAME_FUNC(char_dust_trail_create, 0x150F10D4, 0),
    GAME_FUNC(char_dust_trail_update, 0x150F1170, 0),
    GAME_FUNC(char_dust_trail_message, 0x150F15F8, 0),
    GAME_FUNC(char_light_message, 0x150F1684, 0),
};
} // namespace

extern const FunctionTable owner_effect_functions = functions;

} // namespace game
