/*
 * Creates two sets of effects from templates built on the console stack: four beams at set places,
 * and a glow tied to one character. For the beams, one template and one tail of extra data are
 * reused, with new end points for each halo_create call. For the glow, a handler object is spawned
 * first, then a sprite whose tail carries the object's address, then a light; the object keeps the
 * addresses of both, so object and sprite refer to each other.
 */
#include "game/behaviours/common/fixed_beams.h"

#include "entity_setup_kit.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/effects/halos.h"
#include "game/effects/sprite_effects.h"
#include "sprite_templates.h"
#include "game/debris_effects/random_effects.h"

namespace game {

namespace {
namespace fb = fixed_beam_data;
namespace gd = char_glow_data;
using entity_setup_kit::StackBlock;
using entity_setup_kit::plain_light;
using sprite_templates::SpriteTemplate;

// A coordinate of a beam end: a fixed value or the float at a game-data
// address.
struct Coordinate {
    float value;
    // Zero means no data address, so the fixed value is used; an address takes precedence over the
    // value.
    vaddr data = 0;
    float in(uint8_t* rdram) const { return data != 0 ? read_f32(rdram, data) : value; }
};
struct Beam {
    Coordinate start[3], end[3];
};
// The third beam runs along x at height 70, from a stored x to -584; the others hold x and y and
// differ only in z between their ends.
constexpr Beam beams[fb::beam_count] = {
    {{{520}, {72}, {0, 0x800964D8}}, {{520}, {72}, {0, 0x800964DC}}},
    {{{-520}, {72}, {0, 0x800964F4}}, {{-520}, {72}, {0, 0x800964F8}}},
    {{{0, 0x80096500}, {70}, {0, 0x800964FC}}, {{-584}, {70}, {0, 0x800964FC}}},
    {{{506}, {47}, {0, 0x80096504}}, {{506}, {47}, {-208}}},
};
Vec3 point(uint8_t* rdram, const Coordinate (&c)[3]) { return {c[0].in(rdram), c[1].in(rdram), c[2].in(rdram)}; }

constexpr uint32_t beam_tail_size = 124, glow_tail_size = 92;
constexpr uint8_t character_id = 0x3B;
constexpr uint32_t character_scale_a = 0x14C, character_scale_b = 0x150;
} // namespace

// The extra block (tail +0x60) travels in the tail copy, at the sprite's +0x170.
RECOMP_FUNC void room_beam_sprites(uint8_t* rdram, recomp_context* ctx) {
    const StackBlock tail(rdram, ctx, beam_tail_size);
    const StackBlock templ(rdram, ctx, sprite_template::size);
    for (uint32_t i = 0; i < 2; i++) {
        tail.f32(0x00 + 4 * i, read_f32(rdram, fb::tail_widths));
        tail.f32(0x08 + 4 * i, read_f32(rdram, fb::tail_widths + 4));
    }
    for (uint32_t i = 0; i < 5; i++) tail.f32(0x10 + 4 * i, read_f32(rdram, fb::tail_floats + 4 * i));
    tail.f32(0x48, 1.0f);
    for (uint32_t i = 0; i < 3; i++) tail.f32(0x60 + 4 * i, read_f32(rdram, fb::block_floats + 4 * i));
    tail.f32(0x6C, 1.0f);
    tail.f32(0x70, 0.0f);
    tail.f32(0x74, 7.0f);
    // The last word of the tail: 0x78 + 4 is 0x7C, the 124 bytes passed to halo_create.
    tail.f32(0x78, read_f32(rdram, fb::block_floats + 12));

    SpriteTemplate t;
    t.look = 3;
    t.draw_word = 0x3403;
    t.rgba = {230, 100, 0, 255};
    t.width = t.length = 100.0f;
    t.flags = fb::template_flags;
    t.modes = {255, 255, 0, 6};
    // One template for the four: the creator marks it (its behaviour byte and
    // flags) and the later beams are handed it so, only their points changed.
    sprite_templates::write_sprite_template(rdram, templ.at(0), t);
    for (const Beam& beam : beams) {
        write_vec3(rdram, templ.at(sprite_template::first_point), point(rdram, beam.start));
        write_vec3(rdram, templ.at(sprite_template::second_point), point(rdram, beam.end));
        fn::halo_create(rdram, ctx, ptr(tail.at(0)), beam_tail_size, into(templ.at(0)), 0u, uint32_t{fb::beam_behaviour}, 0u,
                        0u, 0xFFFFFFFFu, 255u, 1u);
    }
}

RECOMP_FUNC void char_glow_attach(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5), group = U32(ctx->r6);
    // Spawned before the sprite and the light, because the sprite's tail needs the object's
    // address; without an object neither is made.
    const vaddr object = U32(fn::spawn_simple_object(rdram, ctx, 300, -1, int32_t{gd::update_handler}, -1, 0u,
                                                     uint32_t{gd::kind}, 16u, tag, group));
    if (object == 0) return;
    const uint8_t id = read_u8(rdram, character + character_id);
    write_u32(rdram, object + char_glow::character, character);
    // The id goes in the top byte, the first in the console's big-endian order, and the other
    // three bytes are cleared: id 5 is stored as 0x05000000.
    write_u32(rdram, object + char_glow::id, uint32_t{id} << 24);
    // Both links start at 0, so the object holds no leftover address until the creators below have
    // answered.
    write_u32(rdram, object + char_glow::sprite, 0);
    write_u32(rdram, object + char_glow::light, 0);

    const StackBlock templ(rdram, ctx, sprite_template::size);
    const StackBlock tail(rdram, ctx, glow_tail_size);
    SpriteTemplate t;
    t.look = gd::glow_sprite;
    t.behaviour = 9;
    t.draw_word = 0x2203;
    t.rgba = {255, 255, 255, 255};
    t.start = t.end = read_vec3(rdram, gd::glow_point);
    t.flags = gd::template_flags;
    t.modes = {0, 255, 0, 7};
    sprite_templates::write_sprite_template(rdram, templ.at(0), t);
    // The floats at 0x80096508.. fill tail +0x08 .. +0x20 in this order.
    constexpr uint32_t float_order[7] = {0x00, 0x0C, 0x04, 0x10, 0x08, 0x18, 0x14};
    tail.word(0x00, character);
    tail.byte(0x04, id);
    // Entry i is the source of tail +0x08 + 4 * i: entry 2 is 0x04, so the float at table offset
    // 0x04 goes to tail +0x10.
    for (uint32_t i = 0; i < 7; i++) tail.f32(0x08 + 4 * i, read_f32(rdram, gd::tail_floats + float_order[i]));
    tail.f32(0x2C, 160.0f);
    tail.f32(0x30, 95.0f);
    tail.f32(0x34, read_f32(rdram, gd::tail_floats + 0x1C));
    for (uint32_t i = 0; i < 4; i++) tail.f32(0x40 + 4 * i, 1.0f);
    tail.word(0x50, object);
    tail.f32(0x54, (read_f32(rdram, character + character_scale_a) + read_f32(rdram, character + character_scale_b)) * 0.5f);

    // Bit 0 is set either way; the random draw decides only bit 1.
    const uint32_t flip = (draw_u32(rdram, ctx) & 1) ? 3 : 1;
    const vaddr sprite = U32(fn::sprite_effect_create(rdram, ctx, ptr(templ.at(0)), ptr(gd::motion_table), 0u, 37u, 0u, 29u, flip,
                                                      0u, 0u, glow_tail_size, tag, group));
    write_u32(rdram, object + char_glow::sprite, sprite);
    if (sprite != 0) {
        // The sprite was created with glow_tail_size extra bytes, so exactly that many are copied;
        // tail words left unwritten above, such as +0x24 and +0x58, arrive as zero.
        for (uint32_t i = 0; i < glow_tail_size; i++) {
            write_u8(rdram, sprite + sprite_templates::sprite_tail + i, read_u8(rdram, tail.at(i)));
        }
    }
    // The light is made even when the sprite failed, so the object can end up with a light and a
    // sprite link of 0.
    const vaddr light = plain_light(rdram, ctx, {0, 0, 0, 40, 255, 255, 255, 1}, tag, group);
    write_u32(rdram, object + char_glow::light, light);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(room_beam_sprites, 0x150113E0, 892),
    GAME_FUNC(char_glow_attach, 0x1501175C, 796),
};
} // namespace

extern const FunctionTable fixed_beam_functions = functions;

} // namespace game
