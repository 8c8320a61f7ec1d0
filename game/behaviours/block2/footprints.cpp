/*
 * Leaves a footprint where a character's foot meets the floor, together with a camera shake, a
 * rumble and two rings of dust and debris. The foot's joint gives a world point, a floor search
 * turns it into a contact, and the print takes its height and its colours from what lies there. A
 * created print goes into a queue and stays until released, which starts its final fade; the
 * per-frame update handles the early growth and that fade. The decal callbacks reuse the same fade
 * with the alpha stored elsewhere.
 */
#include "game/behaviours/block2/footprints.h"

#include "game/behaviours/block2/ground_tint.h"

#include "game/behaviours/common/footsteps.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/behaviours/common/joints.h"
#include "game/camera/camera.h"
#include "game/emitters/effect_queue.h"
#include "game/modes/object_lists.h"
#include "game/effects/sprite_effects.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/debris_effects/rumble.h"

namespace game {

namespace {

namespace at = footprint_at;
namespace pd = footprint_data;
namespace ps = footprint_sprite;
namespace chr = character_record;

constexpr uint32_t contact_triangle = 0x04;
constexpr vaddr character_facing_word = 0x7A;  // s16: its high byte is a byte angle

void zero(uint8_t* rdram, vaddr at, uint32_t size) {
    // Clears whole words, so a size that is not a multiple of four is rounded up: 6 would clear 8
    // bytes.
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, at + i, 0);
}

// The fade both the print update and the decal callback share: over the
// last 32 ticks the alpha follows 8 x life down, never up.
void fade_last_ticks(uint8_t* rdram, vaddr o, RecordField<uint8_t> alpha) {
    const int16_t life = load(rdram, o, ps::life);
    // With life 20 an alpha of 255 drops to 160, while an alpha of 100 is left alone until life 12
    // gives 96. A print that was already faint therefore does not brighten when its fade begins.
    if (life < pd::fade_ticks && life * 8 < int32_t{load(rdram, o, alpha)}) {
        store(rdram, o, alpha, static_cast<uint8_t>(life * 8));
    }
}

} // namespace

RECOMP_FUNC void foot_floor_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), c = U32(ctx->r5), contact = U32(ctx->r6);
    const uint32_t foot = U32(ctx->r7) & 0xFF;
    // Set before the foot check so that an unknown foot number returns 0, the same answer the
    // caller treats as no floor.
    ctx->r2 = 0;
    if (foot != 1 && foot != 2) return;
    const uint32_t joint = foot == 1 ? pd::foot1_joint : pd::foot2_joint;
    const vaddr offset = foot == 1 ? pd::foot1_offset : pd::foot2_offset;
    // The offset is in the joint's own space. The joint matrix is found by index from the
    // character's joint array, which has to exist; footprint_effect checks that before calling.
    fn::joint_point_to_world(rdram, ctx, ptr(offset), into(out),
                             ptr(load(rdram, c, chr::joints) + joint * character_record::joint_matrix_size));
    ctx->r2 = foot_floor_search(rdram, ctx, out, c, contact, 100.0f, 500.0f);
}

RECOMP_FUNC void footprint_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t foot = U32(ctx->r5);
    if (load(rdram, c, chr::joints) == 0) return;
    // The template's last 16 bytes stay clear: the tail follows it.
    StackFrame frame(rdram, ctx, 0x118);
    // The areas are packed by hand into the one frame: the contact has 0x28 bytes before the tint
    // begins, and the template's tail follows it directly. Enlarging one means moving those after
    // it.
    const vaddr f = frame.at(0x40), k = frame.at(0x50), tint = frame.at(0x78), colours = frame.at(0x88);
    const vaddr t = frame.at(0xB0), tail = t + sprite_template::size, ring_colour = tail + 8;
    zero(rdram, k, floor_contact::size);
    // Without a floor the whole effect is dropped, including the shake and the rumble.
    if (U32(fn::foot_floor_point(rdram, ctx, into(f), ptr(c), into(k), foot & 0xFF)) == 0) return;
    const Vec3 p = read_vec3(rdram, f);

    const vaddr camera = read_u32(rdram, pd::camera_records) + read_u32(rdram, pd::shake_camera_index) * camera_record::size;
    fn::camera_shake_start(rdram, ctx, ptr(camera), 7u, 1u);
    fn::rumble_at_position(rdram, ctx, ptr(f), 1502.0f, 3000.0f, std::bit_cast<float>(0x39AEC33Eu), 12u, 15u, 255u, 0u);

    const GroundTint g = ground_tint_bytes(rdram, ctx, p.z, tint);
    // Kept aside because the debris ring further down needs the same ground colour as the print.
    const uint8_t rgb[3] = {g.r, g.g, g.b};
    ground_tint_corners(rdram, colours, g);

    zero(rdram, t, sprite_template::size);
    write_u8(rdram, t + 0x00, foot == 1 ? 76 : 75);
    write_u16(rdram, t + 0x02, 0x2603);
    write_u16(rdram, t + 0x04, 2);
    for (uint32_t i = 0x10; i < 0x14; i++) write_u8(rdram, t + i, 255);
    const float size = (draw_unit(rdram, ctx) * 50.0f + read_f32(rdram, pd::size_base)) * read_f32(rdram, pd::size_scale);
    write_f32(rdram, t + 0x14, size);
    write_f32(rdram, t + 0x18, size);
    // Horizontal place comes from the foot, height from the contact's first float plus 10, so the
    // print lies just above the floor however high the foot point is.
    write_vec3(rdram, t + 0x1C, {p.x, read_f32(rdram, k) + 10.0f, p.z});
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x34 + 4 * i, 1.0f);
    write_u32(rdram, t + 0x40, 0x401C0000);
    // Gives 160 to 210: a draw of 100 leaves 49 and yields 209.
    write_u8(rdram, t + 0x44, static_cast<uint8_t>(160 + draw_u32(rdram, ctx) % 51));
    write_u8(rdram, t + 0x45, 255);
    write_u8(rdram, t + 0x47, 6);

    zero(rdram, tail, 8);
    write_u16(rdram, tail, static_cast<uint16_t>(7 + (draw_u32(rdram, ctx) & 3)));
    // The growth is proportional to the size just drawn, so large and small prints spread by a
    // similar share.
    write_f32(rdram, tail + 4, (draw_unit(rdram, ctx) * 30.0f + 30.0f) * size * read_f32(rdram, pd::growth_scale));

    // The shift keeps the sign, and the mask on the next line folds the result back into one turn
    // of 256. Each foot is turned 8 steps, about 11 degrees, to its own side: facing 3 becomes 11
    // for foot 1 and 251 for the other.
    const uint32_t facing = U32(int32_t{read_s16(rdram, c + character_facing_word)} >> 8);
    const uint32_t angle = (foot == 1 ? facing + 8 : facing - 8) & 0xFF;
    const vaddr print = U32(fn::sprite_effect_create_b(rdram, ctx, ptr(t), ptr(colours), 0u, pd::update_callback, 0u, 0u, angle,
                                                       500.0f, 500.0f, nullptr, ptr(k + contact_triangle), 1u, 8u, 255u, 0u));
    if (print != 0) {
        // Done before the ring colour is written, and limited to the first eight tail bytes; the
        // colour lies just behind them.
        for (uint32_t i = 0; i < 8; i += 4) write_u32(rdram, print + 0x128 + i, read_u32(rdram, tail + i));
        const vaddr list = read_u32(rdram, pd::footprint_list);
        // A print the list cannot hold would never be released: it goes at once.
        if (U32(fn::effect_queue_push(rdram, ctx, into(list), print, pd::release_kind)) == 0) {
            fn::object_destroy(rdram, ctx, into(print));
        }
    }

    // Gives 10 to 25 pieces of dust; the debris count below gives 5 to 20. Both rings appear even
    // when no print could be created.
    const uint32_t dust = 10 + (draw_u32(rdram, ctx) & 15);
    const float dust_radius = 80.0f + draw_unit(rdram, ctx) * 59.0f;
    fn::ring_spawn_callback(rdram, ctx, p.x, p.y, p.z, dust_radius, 0u, 255u, dust, pd::dust_ring_kind, 0u, 0.0f, 0u,
                            255u);
    const uint32_t debris = 5 + (draw_u32(rdram, ctx) & 15);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, ring_colour + i, rgb[i]);
    const float debris_radius = 70.0f + draw_unit(rdram, ctx) * 59.0f;
    fn::ring_spawn_callback(rdram, ctx, p.x, p.y, p.z, debris_radius, 0u, 255u, debris, pd::debris_ring_kind, 0u, 0.0f,
                            ring_colour, 255u);
}

RECOMP_FUNC void footprint_sprite_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // Counts down in ticks and stops the growth at zero or below. Starting at 7 with two ticks a
    // frame, the print grows on three frames (5, 3, 1) and not at -1.
    const int16_t left = static_cast<int16_t>(load(rdram, o, ps::spread) - read_s32(rdram, at::frame_ticks));
    store(rdram, o, ps::spread, left);
    if (left > 0) {
        const float grow = load(rdram, o, ps::growth) * read_f32(rdram, at::frame_time);
        store(rdram, o, ps::width, load(rdram, o, ps::width) + grow);
        store(rdram, o, ps::height, load(rdram, o, ps::height) + grow);
    }
    // Until the flag is set the life value is ignored here and the print keeps its alpha.
    if ((load(rdram, o, ps::flags) & ps::ages) != 0) fade_last_ticks(rdram, o, ps::alpha);
    ctx->r2 = 1;
}

RECOMP_FUNC void footprint_release_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // Life starts at the full fade length, so an untouched alpha of 255 begins to drop as soon as
    // the count falls below it.
    store(rdram, o, ps::life, pd::fade_ticks);
    store(rdram, o, ps::flags, load(rdram, o, ps::flags) | ps::ages);
}

RECOMP_FUNC void decal_fade_last_ticks(uint8_t* rdram, recomp_context* ctx) {
    // Life is read from the same place as for a print, but this kind of object keeps its alpha at
    // 0x28.
    fade_last_ticks(rdram, U32(ctx->r4), RecordField<uint8_t>{0x28});
    ctx->r2 = 1;
}

RECOMP_FUNC void decal_fade_last_ticks_b(uint8_t* rdram, recomp_context* ctx) {
    fade_last_ticks(rdram, U32(ctx->r4), RecordField<uint8_t>{0x28});
    ctx->r2 = 1;
}

RECOMP_FUNC void const_handler_11(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = 11; }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(decal_fade_last_ticks, 0x150CA9D0, 0),
    GAME_FUNC(foot_floor_point, 0x150CB0E0, 0),
    GAME_FUNC(const_handler_11, 0x150CB1E0, 0),
    GAME_FUNC(footprint_effect, 0x150CB1F4, 0),
    GAME_FUNC(decal_fade_last_ticks_b, 0x150CB7CC, 0),
    GAME_FUNC(footprint_sprite_update, 0x150CBA30, 0),
    GAME_FUNC(footprint_release_fade, 0x150CBF5C, 0),
};
} // namespace

extern const FunctionTable footprint_functions = functions;

} // namespace game
