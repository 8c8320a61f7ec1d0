/*
 * Sets up a beam entity as a sprite effect. The entity's rotation and position give the two end
 * points; its parameter bytes give the look, the colour and the beam kind. A template and a tail
 * are assembled in a block on the game's stack and passed to halo_create, and some kinds then have
 * an additional block copied onto the new sprite. The routine returns 1 whether or not a sprite
 * was made.
 */
#include "game/behaviours/common/beam_sprites.h"

#include <cmath>

#include "entity_setup_kit.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/standard_library.h"
#include "game/effects/halos.h"
#include "sprite_templates.h"
#include "game/debris_effects/random_effects.h"

namespace game {

namespace {
namespace bd = beam_sprite_data;
namespace ent = level_entity;
using namespace entity_setup_kit;
using sprite_templates::SpriteTemplate;

// Layout of the stack block: the matrix, then the template, then the tail. kind_block equals
// tail_size, so a kind's own data starts directly behind the tail.
constexpr uint32_t matrix_at = 0, template_at = 0x40, tail_at = template_at + sprite_template::size;
constexpr uint32_t tail_size = 96, kind_block = 0x60;

// What the beam kind adds: the tail's behaviour byte, the creator's two
// behaviour bytes and the size of the block behind the plain tail.
struct BeamCase {
    uint8_t behaviour = 0;
    uint8_t h0 = 0, h1 = 0;
    // Used both for the size requested from halo_create and for the later copy, so the two always
    // agree.
    uint32_t extra = 0;
};

// The game's memory is big-endian, so the lowest byte of a word is at offset 3.
uint8_t low_byte_of(uint8_t* rdram, vaddr word) { return read_u8(rdram, word + 3); }

// Kinds 1 to 4 and 9 to 12 index their tables by the kind itself, while 5 to 7 count from 5. Kinds
// 9 to 12 read the same look_words table that also supplies draw words. A kind outside these
// ranges gets all zeros.
BeamCase beam_case(uint8_t* rdram, uint32_t kind) {
    if (kind >= 1 && kind <= 4) return {low_byte_of(rdram, bd::kind_bytes_1_4 + 4 * kind)};
    if (kind >= 5 && kind <= 7) return {low_byte_of(rdram, bd::kind_bytes_5_7 + 4 * (kind - 5))};
    if (kind == 8) return {0, 0, 41, 16};
    if (kind >= 9 && kind <= 12) return {low_byte_of(rdram, bd::look_words + 4 * kind)};
    if (kind >= 13 && kind <= 18) return {0, 37, 0, 24};
    if (kind == 19) return {17};
    return {};
}
} // namespace

RECOMP_FUNC void func_150130B4(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    // Done first, so the entity counts as set up even when a missing object ends the routine
    // early.
    mark_set_up(rdram, entity);
    // The last 24 bytes hold the largest kind block, that of kinds 13 to 18.
    StackBlock block(rdram, ctx, tail_at + tail_size + 24);
    const vaddr tail = block.at(tail_at);
    rotation_of(rdram, ctx, block.at(matrix_at), entity);
    const Vec3 start = position_of(rdram, entity);
    // The beam runs along the entity's local -z axis; the rotated vector is an offset and is added
    // to the start below.
    const Vec3 ahead = transform(rdram, ctx, block.at(matrix_at), {0.0f, 0.0f, -static_cast<float>(bd::beam_reach)});
    const uint32_t look = read_u8(rdram, entity + ent::param_a);
    const uint32_t kind = load(rdram, entity, ent::param_b);
    const bool tied = read_u8(rdram, entity + ent::param_c) != 0;

    SpriteTemplate t;
    t.look = low_byte_of(rdram, bd::look_sprites + 4 * look);
    t.behaviour = 3;
    t.draw_word = static_cast<uint16_t>(read_u32(rdram, bd::look_words + 4 * look) + 3);
    // The colour is stored in reverse behind the look byte: red at offset 3, green at 2, blue at
    // 1. Alpha is fixed at 255.
    t.rgba = {read_u8(rdram, entity + ent::param_a + 3), read_u8(rdram, entity + ent::param_a + 2),
              read_u8(rdram, entity + ent::param_a + 1), 255};
    t.start = start;
    t.end = {start.x + ahead.x, start.y + ahead.y, start.z + ahead.z};
    t.flags = bd::base_flags;
    if (read_u8(rdram, entity + ent::param_c + 1) != 0) t.flags |= bd::depth_tested;
    t.modes = {255, 255, 0, 6};
    if (tied) {
        t.region = region_under(rdram, ctx, entity);
        t.flags |= bd::region_tied;
    }
    // Must follow the assignment of base_flags, which would otherwise overwrite the cleared bit.
    if (kind == 19) t.flags &= ~bd::may_draw;

    const float e1 = static_cast<float>(load(rdram, entity, ent::extent[0]));
    const float e2 = static_cast<float>(load(rdram, entity, ent::extent[1]));
    const float factor = read_f32(rdram, bd::tail_factor);
    // Each extent fills two neighbouring floats, the first extent the first pair and the second
    // extent the next.
    block.f32(tail_at + 0x00, e1);
    block.f32(tail_at + 0x04, e1);
    block.f32(tail_at + 0x08, e2);
    block.f32(tail_at + 0x0C, e2);
    block.f32(tail_at + 0x10, read_f32(rdram, bd::tail_floats));
    block.f32(tail_at + 0x14, read_f32(rdram, bd::tail_floats + 4));
    block.f32(tail_at + 0x18, static_cast<float>(read_u8(rdram, entity + ent::param_c + 2)) * factor);
    block.f32(tail_at + 0x1C, static_cast<float>(read_u8(rdram, entity + ent::param_c + 3)) * factor);
    block.f32(tail_at + 0x20, read_f32(rdram, bd::tail_floats + 8));
    block.f32(tail_at + 0x48, 1.0f);

    const BeamCase beam = beam_case(rdram, kind);
    block.byte(tail_at + 0x58, beam.behaviour);
    const uint32_t extra = tail_at + kind_block;
    if (kind == 8) {
        block.f32(extra + 0x0, read_f32(rdram, bd::kind8_block));
        block.f32(extra + 0x4, read_f32(rdram, bd::kind8_block + 4));
        block.f32(extra + 0x8, 0.0f);
        block.f32(extra + 0xC, read_f32(rdram, bd::kind8_block + 8));
    } else if (kind >= 13 && kind <= 18) {
        // The table starts at kind 13, so kind 15 reads its third entry.
        const uint32_t id = read_u8(rdram, bd::tied_object_ids + kind - 13);
        const vaddr object = U32(fn::dbobj_find(rdram, ctx, id));
        // Without its object the beam is given up before halo_create, so no sprite exists.
        if (object == 0) {
            ctx->r2 = 1;
            return;
        }
        block.f32(extra + 0x00, -80.0f);
        block.f32(extra + 0x04, std::fabs(read_f32(rdram, bd::tied_reach)));
        block.word(extra + 0x08, object);
        // Three signed halfwords of the object are stored as floats, a snapshot taken at setup;
        // the object's address is kept beside them.
        for (uint32_t i = 0; i < 3; i++) {
            block.f32(extra + 0x0C + 4 * i, static_cast<float>(read_s16(rdram, object + 0x10 + 2 * i)));
        }
    }
    sprite_templates::write_sprite_template(rdram, block.at(template_at), t);
    const vaddr sprite = U32(fn::halo_create(rdram, ctx, ptr(tail), tail_size + beam.extra, into(block.at(template_at)),
                                             uint32_t{beam.h0}, uint32_t{beam.h1}, 0u, 0u, 0xFFFFFFFFu, 255u, 1u));
    // The kind's block, at the sprite's +0x170 (the tail's +0x60).
    if (sprite != 0 && beam.extra != 0) {
        // The sprite was created with beam.extra bytes of room behind the plain tail, which this
        // copy fills.
        fn::memcpy(rdram, ctx, into(sprite + sprite_effect::tail + kind_block), ptr(block.at(extra)), beam.extra);
    }
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_150130B4, 0x150130B4, 1624),
};
} // namespace

extern const FunctionTable beam_sprite_functions = functions;

} // namespace game
