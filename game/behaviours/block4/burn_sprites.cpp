// The burn-out of a character and its sprite's handlers. The width and the
// final phase are judged on the time left before this frame's decrease, so
// a frame long enough to take it from above 10 to below 0 ends the sprite
// without the final hit, sound, rumble, shake and marks (kept as the game
// has it). The sprite owns its light and floor sprite: its release takes
// them and its sounds away with it.
#include "game/behaviours/block4/burn_sprites.h"

#include "sprite_look.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/hud/trig.h"
#include "game/tables.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block4/arcs.h"
#include "game/characters/attacks.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"
#include "game/debris_effects/rumble.h"

namespace game {

namespace {

namespace bt = burn_tail;
namespace bd = burn_data;
namespace se = sprite_effect;
namespace cr = character_record;
namespace fc = floor_contact;

constexpr vaddr frame_time = 0x800BE9A4;
// The upright quad turned by a quarter: vertices 0 and 3 at the bottom, 1 and 2 at the top.
constexpr vaddr default_corner_colours = 0x800A4AA0;
// Held as bits so the exact float reaches the rumble and the shake. The 1013 is also the larger of
// the two distances they are given.
constexpr uint32_t falloff_factor_bits = 0x3A8163D3;  // 1 / 1013

using block4_sprites::SpriteLook;
using block4_sprites::fill_sprite_template;

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

// Cuts toward zero and keeps the sign in two's complement: -3.7 becomes -3, passed as 0xFFFFFFFD.
uint32_t whole(float v) { return U32(trunc_w_s(v)); }

// The character the tail names while it is still the one it named; a gone
// one is dropped.
vaddr burning(uint8_t* rdram, vaddr tail) {
    // The address alone is not enough, since another character may have taken its place, so the id
    // must match too. Dropping a stale one clears the address, and later frames go on without a
    // character.
    const vaddr c = load(rdram, tail, bt::character);
    if (c == 0) return 0;
    if (read_u32(rdram, c) != 0 && load(rdram, c, cr::id) == load(rdram, tail, bt::id)) return c;
    store(rdram, tail, bt::character, 0u);
    return 0;
}

// The effects of the moment the sprite starts to shrink.
void finish(uint8_t* rdram, recomp_context* ctx, vaddr sprite, vaddr c) {
    // burn_frame calls this before it writes the new position, so the effects below happen where
    // the sprite stood on the frame before.
    const vaddr tail = sprite + bt::at, pos = sprite + se::position;
    const uint32_t tag = read_u8(rdram, sprite + 0x0C), group = read_u8(rdram, sprite + 0x01);
    const Vec3 p = read_vec3(rdram, pos);
    // The hit and the sound need a character that is still there; the rumble, the shake and the
    // floor marks come without one.
    if (c != 0) {
        fn::char_hit_from_object(rdram, ctx, into(c), 22u, uint32_t{load(rdram, c, cr::yaw)}, U32(-1));
        fn::sound_play_3d(rdram, ctx, bd::end_sound, 32000u, 0u, 0u, 0u, whole(p.x), whole(p.y), whole(p.z), 500u,
                          3000u);
    }
    // Set with or without a character, and ahead of the early return below, so burn_frame cannot
    // run this a second time.
    store(rdram, tail, bt::finished, uint8_t{1});
    fn::rumble_at_position(rdram, ctx, ptr(pos), 506.0f, 1013.0f, std::bit_cast<float>(falloff_factor_bits), 15u, 20u,
                           tag, group);
    fn::view_shake_at_position(rdram, ctx, ptr(pos), 506.0f, 1013.0f, std::bit_cast<float>(falloff_factor_bits), 5u, tag,
                               group);
    // The marks need the floor height and triangle found when the burn began, which mean nothing
    // if no floor was found.
    if (load(rdram, tail, bt::on_floor) == 0) return;
    StackFrame frame(rdram, ctx, 16);
    write_vec3(rdram, frame.at(0), {p.x, load(rdram, tail, bt::floor_height), p.z});
    // Drawn one by one before the call so their order is fixed, which it would not be among the
    // arguments.
    const float f = draw_unit(rdram, ctx);
    const uint32_t a = draw_u32(rdram, ctx), b = draw_u32(rdram, ctx);
    const float size = f * 78.0f + 125.0f;
    // The draws give 180 to 255 and 302 to 508, and a size of 164 for an f of 0.5.
    fn::splat_random_on_surface(rdram, ctx, size, 180 + a % 76, ptr(tail + bt::floor_triangle), ptr(frame.at(0)),
                                302 + b % 207,
                                0u, 1u, 0u, 0u, 0u, tag, 0u);
    const uint32_t life = 243 + draw_u32(rdram, ctx) % 80;
    fn::simple_object_with_payload(rdram, ctx, ptr(frame.at(0)), life, tag, group);
}

int32_t burn_frame(uint8_t* rdram, recomp_context* ctx, vaddr sprite) {
    const vaddr tail = sprite + bt::at;
    const uint32_t tag = read_u8(rdram, sprite + 0x0C), group = read_u8(rdram, sprite + 0x01);
    const float dt = k(rdram, frame_time);
    const vaddr c = burning(rdram, tail);
    // Starts from the sprite's own place, so a sprite that has lost its character burns on where
    // it is. The height is never followed, even with a character.
    float x = read_f32(rdram, sprite + se::position), z = read_f32(rdram, sprite + se::position + 8);
    if (c != 0) {
        x = load(rdram, c, cr::pos[0]);
        z = load(rdram, c, cr::pos[2]);
        fn::char_tint_set(rdram, ctx, into(c), 255u, 0u, 0u, 255u, 0u, 4u);
        // Bursts come at a rate over time rather than one a frame: the rate times dt is added up
        // and the fraction left is kept in the tail for the next frame.
        float acc = load(rdram, tail, bt::flash_acc) +
                    (k(rdram, bd::flash_rate) + draw_unit(rdram, ctx) * k(rdram, bd::flash_rate_range)) * dt;
        // A sum of 2.3 gives two bursts and carries about 0.3 over; a sum of exactly 1 gives none
        // yet.
        for (; acc > 1.0f; acc -= 1.0f) {
            const uint32_t a = draw_u32(rdram, ctx), b = draw_u32(rdram, ctx);
            // The second number runs from -63 to 37 and is passed as a signed value in a register.
            fn::char_flash_burst(rdram, ctx, ptr(c), a & 0xFF, U32(static_cast<int32_t>(b % 101) - 63), tag, group);
        }
        store(rdram, tail, bt::flash_acc, acc);
    }
    // t counts down from 50 and picks the phase: growing above 20, full width above 10, shrinking
    // from 10 on. s is the full half width, 60 as char_burn_command sets it.
    const float t = load(rdram, tail, bt::remaining), s = load(rdram, tail, bt::size_factor);
    float width;
    if (t > 20.0f) {
        // Growth is measured from the starting 50, so the width is 0 on the first frame and, at t
        // = 30, is 20 times the scale times s.
        width = (50.0f - t) * k(rdram, bd::grow_scale) * s;
    } else if (t > 10.0f) {
        width = s;
    } else {
        // Proportional to the time left, so the width reaches 0 together with t.
        width = t * k(rdram, bd::shrink_scale) * s;
        if (load(rdram, tail, bt::finished) == 0) finish(rdram, ctx, sprite, c);
    }
    store(rdram, sprite, se::half_width, width);

    const float pulse = load(rdram, tail, bt::pulse);
    // The sine keeps this within 141 to 255, so it fits the byte without wrapping.
    const uint8_t alpha =
        static_cast<uint8_t>(truncation_to_unsigned(fn::sinf(rdram, ctx, pulse) * 57.0f + 198.0f));
    store(rdram, sprite, se::alpha_level, alpha);
    // The pulse moves on after it has been used, so the first frame shows its random start; the
    // two waves below move on before they are used.
    store(rdram, tail, bt::pulse, fn::wrap_angle_360(rdram, ctx, pulse + k(rdram, bd::pulse_speed) * dt));
    const float w1 = fn::wrap_angle_360(rdram, ctx, load(rdram, tail, bt::wave1) + k(rdram, bd::wave1_speed) * dt);
    const float w2 = fn::wrap_angle_360(rdram, ctx, load(rdram, tail, bt::wave2) + k(rdram, bd::wave2_speed) * dt);
    store(rdram, tail, bt::wave1, w1);
    store(rdram, tail, bt::wave2, w2);
    // These two swing separately and become the texture coordinates of the quad's lower and upper
    // edges in burn_sprite_vertices, which stretches and slides the picture.
    store(rdram, tail, bt::s_low,
          fn::fast_sinf(rdram, ctx, w1) * k(rdram, bd::wave1_scale) + k(rdram, bd::wave1_base));
    store(rdram, tail, bt::s_high, fn::fast_sinf(rdram, ctx, w2) * 1192.0f + k(rdram, bd::wave2_base));

    // The address is 0 when no floor was found or no floor sprite was made. The floor sprite stays
    // square, fades with the flame and follows it sideways, but keeps the height it was placed at.
    if (const vaddr f = load(rdram, tail, bt::floor_sprite)) {
        const float size = width * k(rdram, bd::floor_scale);
        store(rdram, f, se::half_width, size);
        store(rdram, f, se::half_height, size);
        store(rdram, f, se::alpha_level, alpha);
        write_f32(rdram, f + se::position, x);
        write_f32(rdram, f + se::position + 8, z);
    }
    write_f32(rdram, sprite + se::position, x);
    write_f32(rdram, sprite + se::position + 8, z);
    // The decrease comes last, so everything above used the old time. Exactly 0 left still returns
    // 1 and gives one more frame; anything below returns 0.
    const float left = t - dt;
    store(rdram, tail, bt::remaining, left);
    return left < 0.0f ? 0 : 1;
}

} // namespace

RECOMP_FUNC void char_burn_command(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // A character that is not fully opaque is refused before anything is changed or started.
    if (load(rdram, c, cr::alpha) != 0xFF) return;
    // One frame holds five blocks in a row: the tail, the probe point, the sprite template, the
    // light position and the light description. The addresses below must follow the same sizes.
    StackFrame frame(rdram, ctx, bt::size + 16 + sprite_template::size + 16 + 8);
    const vaddr tail = frame.at(0), probe = frame.at(bt::size), templ = probe + 16, light_pos = templ + sprite_template::size;
    const vaddr light_desc = light_pos + 16;
    // Zero means none for the light, floor sprite and sound handles, and not yet for finished, so
    // the tail must start clear. The loop writes whole words, so the size has to be a multiple of
    // 4 or it would run into the probe.
    for (uint32_t i = 0; i < bt::size; i += 4) write_u32(rdram, tail + i, 0);
    // The floor contact lies inside the tail, so what the search finds goes along to the sprite
    // when the tail is copied.
    const vaddr contact = tail + bt::floor;
    Vec3 p = read_vec3(rdram, c + cr::pos.offset);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    write_vec3(rdram, probe, {p.x, p.y + 100.0f, p.z});
    const bool on_floor =
        fn::floor_find_cached(rdram, ctx, ptr(probe), 0u, -10000.0f, into(contact)) != 0;
    // From here p stands on the floor that was found, or stays at the character's own height, and
    // the sound, sprite and light all use it.
    if (on_floor) p.y = load(rdram, contact, fc::height);
    fn::char_hit_from_object(rdram, ctx, into(c), 57u, uint32_t{load(rdram, c, cr::yaw)}, U32(-1));

    store(rdram, tail, bt::character, c);
    // Kept beside the address so that burning can tell this character from a later one at the same
    // place.
    store(rdram, tail, bt::id, load(rdram, c, cr::id));
    store(rdram, tail, bt::size_factor, 60.0f);
    // burn_frame's growing phase subtracts from the same 50; changing one alone would make the
    // sprite start at a width other than 0.
    store(rdram, tail, bt::remaining, 50.0f);
    // Random starts here and for the two waves keep sprites lit together from moving in step.
    store(rdram, tail, bt::pulse, draw_unit(rdram, ctx) * k(rdram, bd::pulse_start));
    store(rdram, tail, bt::s_low, -2048.0f);
    store(rdram, tail, bt::s_high, -2048.0f);
    store(rdram, tail, bt::wave1, draw_unit(rdram, ctx) * k(rdram, bd::wave1_start));
    store(rdram, tail, bt::wave2, draw_unit(rdram, ctx) * k(rdram, bd::wave2_start));
    store(rdram, tail, bt::on_floor, static_cast<uint8_t>(on_floor ? 1 : 0));
    // The start sound takes its coordinates as 16-bit halves, so -5 goes in as 0xFFFB.
    const uint32_t x = whole(p.x) & 0xFFFF, y = whole(p.y) & 0xFFFF, z = whole(p.z) & 0xFFFF;
    store(rdram, tail, bt::sound,
          static_cast<uint16_t>(fn::sound_play_at_position(rdram, ctx, bd::start_sound, x, y, z, 32000u, 3000u, 500u,
                                                           0u, 0u, 0u, 0u, 0u)));

    fill_sprite_template(rdram, templ,
                         {89, 11, 0x5B, 0x1A, 0xFF0000FF, 0.0f, k(rdram, bd::sprite_height), p, {1.0f, 0.0f, 1.0f},
                          0x24EC0008, 255, 6, 255, 1, 255});
    // Passing bt::size asks for room behind the sprite for the tail, and the two indices choose
    // its update and vertex handlers.
    const vaddr sprite = U32(fn::sprite_effect_create(rdram, ctx, ptr(templ), ptr(bd::corner_colours), 0u,
                                                      uint32_t{bd::update_index}, 0u, uint32_t{bd::vertex_index}, 0u,
                                                      0u, 0u, bt::size, tag, group));
    // Without a sprite there is no tail to own a light or a floor sprite, so neither is made.
    if (sprite == 0) return;
    const vaddr st = sprite + bt::at;
    // The copy must come before the light and floor sprite are stored: done later, it would put
    // the zeros of the frame's tail over their addresses.
    fn::memcpy(rdram, ctx, into(st), ptr(tail), bt::size);

    // Both words are cleared first because the fields set below leave the last three bytes
    // untouched.
    write_u32(rdram, light_desc, 0);
    write_u32(rdram, light_desc + 4, 0);
    write_u8(rdram, light_desc, 2);
    write_u8(rdram, light_desc + 1, 2);
    write_u16(rdram, light_desc + 2, 300);
    write_u8(rdram, light_desc + 4, 6);
    // The light takes whole numbers, unlike the sprite template, which holds floats.
    write_u32(rdram, light_pos, whole(p.x));
    write_u32(rdram, light_pos + 4, whole(p.y));
    write_u32(rdram, light_pos + 8, whole(p.z));
    store(rdram, st, bt::light,
          U32(fn::light_at_position_ex(rdram, ctx, ptr(light_desc), ptr(light_pos), 255u, 0u, 0u, 255u, 0u, 0u, 23u, tag, group)));
    // The floor sprite's address stays 0, which burn_frame and the release take as nothing to move
    // or destroy.
    if (!on_floor) return;
    // The template's space is used again now that the flame has been made. p.y is the floor height
    // here, so this sprite lies 5 above the floor.
    fill_sprite_template(rdram, templ,
                         {3, 0, 0x31, 0x03, 0xFF0000FF, 1.0f, 1.0f, {p.x, p.y + 5.0f, p.z}, {1.0f, 1.0f, 1.0f},
                          0x04EC0008, 255, 6, 255, 1, 255});
    store(rdram, st, bt::floor_sprite,
          U32(fn::sprite_spawn_at(rdram, ctx, ptr(templ), ptr(default_corner_colours), 0u, 0u, 0u, 0u, 0u, 50.0f, 50.0f, nullptr,
                                  ptr(st + bt::floor_triangle), 0u, 0u, 0u, 0u, tag, group)));
}

RECOMP_FUNC void burn_sprite_update(uint8_t* rdram, recomp_context* ctx) {
    const int32_t keep = burn_frame(rdram, ctx, U32(ctx->r4));
    // Set last, since the calls inside burn_frame use the same register for their own results.
    ctx->r2 = keep;
}

RECOMP_FUNC void burn_sprite_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tail = U32(ctx->r4) + bt::at, data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // Codes other than 0 and 45 are ignored, and so is data that does not lie in memory for its
    // full 12 bytes, of which the code below reads up to byte 9.
    if ((code != 0 && code != 45) || !in_ram(data, 12)) return;
    const vaddr c = load(rdram, tail, bt::character);
    if (code == 0) {
        // Either match is enough, the address or the id. The sprite is not ended: it loses its
        // character and burns out in place.
        if (read_u32(rdram, data) == c || read_u8(rdram, data + 4) == load(rdram, tail, bt::id)) {
            store(rdram, tail, bt::character, 0u);
        }
        return;
    }
    // Code 45 names a pair of characters with their ids at bytes 8 and 9. A sprite on either one
    // moves to the other, taking address and id together, since burning would drop it if they
    // disagreed.
    const vaddr a = read_u32(rdram, data), b = read_u32(rdram, data + 4);
    if (c == a) {
        store(rdram, tail, bt::character, b);
        store(rdram, tail, bt::id, read_u8(rdram, data + 9));
    } else if (c == b) {
        store(rdram, tail, bt::character, a);
        store(rdram, tail, bt::id, read_u8(rdram, data + 8));
    }
}

RECOMP_FUNC void burn_sprite_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), tail = sprite + bt::at;
    const vaddr v = U32(fn::sprite_quad_upright_turned(rdram, ctx, into(sprite), U32(ctx->r5)));
    // The quad's end goes back to the caller unchanged, including 0 when no quad was made, in
    // which case there are no vertices to alter.
    ctx->r2 = reg_of(v);
    if (v == 0) return;
    const int16_t low = static_cast<int16_t>(trunc_w_s(load(rdram, tail, bt::s_low)));
    const int16_t high = static_cast<int16_t>(trunc_w_s(load(rdram, tail, bt::s_high)));
    // Vertices 0 and 3 are the bottom and 1 and 2 the top, hence low, high, high, low. The quad's
    // other fields stay as the builder wrote them.
    const int16_t s[4] = {low, high, high, low};
    for (uint32_t i = 0; i < 4; i++) store(rdram, v + quad_vertex::size * i, quad_vertex::s, s[i]);
}

RECOMP_FUNC void burn_sprite_release(uint8_t* rdram, recomp_context* ctx) {
    // The handles are read from the sprite's tail, so this has to run while the sprite's memory is
    // still its own. Zero handles are skipped, which covers a burn without a floor.
    const vaddr tail = U32(ctx->r4) + bt::at;
    if (const vaddr l = load(rdram, tail, bt::light)) fn::object_destroy(rdram, ctx, into(l));
    if (const vaddr f = load(rdram, tail, bt::floor_sprite)) fn::object_destroy(rdram, ctx, into(f));
    if (const uint16_t h = load(rdram, tail, bt::sound)) fn::sound_stop(rdram, ctx, uint32_t{h});
    if (const uint16_t h = load(rdram, tail, bt::sound_b)) fn::sound_stop(rdram, ctx, uint32_t{h});
}

RECOMP_FUNC void burn_sprite_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    // The release comes first because the call after it gives the sprite up, and its tail with it.
    fn::burn_sprite_release(rdram, ctx, ptr(sprite));
    fn::sprite_effect_destroy_retire(rdram, ctx, into(sprite));
}

RECOMP_FUNC void burn_sprite_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    // The same order as in the retiring variant; the two differ in how the sprite itself is given
    // up afterwards.
    fn::burn_sprite_release(rdram, ctx, ptr(sprite));
    fn::sprite_effect_destroy_free(rdram, ctx, into(sprite));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_burn_command, 0x150FCFD4, 1344),
    GAME_FUNC(burn_sprite_update, 0x150FD514, 1528),
    GAME_FUNC(burn_sprite_message, 0x150FDB0C, 148),
    GAME_FUNC(burn_sprite_vertices, 0x150FDBA0, 140),
    GAME_FUNC(burn_sprite_release, 0x150FDC2C, 128),
    GAME_FUNC(burn_sprite_destroy_retire, 0x150FDCAC, 44),
    GAME_FUNC(burn_sprite_destroy_free, 0x150FDCD8, 56),
};
} // namespace

extern const FunctionTable burn_sprite_functions = functions;

} // namespace game
