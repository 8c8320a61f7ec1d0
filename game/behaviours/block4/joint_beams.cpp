// The joint beam's handler keeps its sprite and light on the owner's root
// joint, hides both while the owner has no model or carries the item flag
// that hides it, and owns their teardown; the sprite clears the handler's
// reference when it ends first, so the handler never touches it again.
#include "game/behaviours/block4/joint_beams.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/behaviours/common/joints.h"
#include "game/effects/sprite_effects.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace jb = joint_beam;
namespace so = simple_object;

// LightRecord fields the beam moves.
constexpr uint32_t light_record = 0x14, light_off = 0x09, light_position = 0x0E;

// Copies three words as raw bits, so floats arrive unchanged and no conversion takes place.
void copy3(uint8_t* rdram, vaddr to, vaddr from) {
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, to + i, read_u32(rdram, from + i));
}

} // namespace

RECOMP_FUNC void joint_beam_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload;
    const vaddr c = load(rdram, p, jb::owner);
    // The owner's address alone is not proof enough, since a record can be emptied or taken by
    // another character. A zero first word or an id that differs from the one noted sets the timer
    // to -1 and leaves sprite and light as they are.
    if (read_u32(rdram, c) == 0 || read_u8(rdram, c + 0x3B) != load(rdram, p, jb::owner_id)) {
        store(rdram, o, so::timer, -1);
        return;
    }
    // Either reference may be 0, so each is tested before use. The light is reached through its
    // controller, and the two are driven independently: losing the sprite does not stop the light
    // from following.
    const vaddr sprite = load(rdram, p, jb::sprite), controller = load(rdram, p, jb::light);
    const vaddr light = controller != 0 ? read_u32(rdram, controller + light_record) : 0;
    const vaddr joints = read_u32(rdram, c + 0x1D4);
    if (joints != 0 && (read_u32(rdram, c + 0x94) & jb::hidden_items) == 0) {
        // The 40 bytes hold two input pointers, two output pointers and two three-float results.
        // Both points go through the first matrix of the array, which is why no joint offset is
        // added.
        StackFrame frame(rdram, ctx, 40);
        const vaddr inputs = frame.at(0), outputs = frame.at(8), a = frame.at(16), b = frame.at(28);
        write_u32(rdram, inputs, jb::point_a);
        write_u32(rdram, inputs + 4, jb::point_b);
        write_u32(rdram, outputs, a);
        write_u32(rdram, outputs + 4, b);
        fn::joint_points_to_world(rdram, ctx, ptr(inputs), ptr(outputs), ptr(joints), 2u);
        if (sprite != 0) {
            store(rdram, sprite, jb::sprite_shown, static_cast<uint8_t>(load(rdram, sprite, jb::sprite_shown) | 1));
            copy3(rdram, sprite + jb::sprite_pos, a);
            // Despite its name, sprite_angle receives the second transformed point, a world
            // position like the first.
            copy3(rdram, sprite + jb::sprite_angle, b);
        }
        if (light != 0) {
            write_u8(rdram, light + light_off, 0);
            for (uint32_t i = 0; i < 3; i++) {
                // The light follows the first point only, each coordinate cut to a 16-bit whole
                // number towards zero.
                write_u16(rdram, light + light_position + 2 * i, static_cast<uint16_t>(trunc_w_s(read_f32(rdram, a + 4 * i))));
            }
        }
    } else {
        // Only bit 0 is changed here and in the branch above, so the sprite's other bits in that
        // byte survive hiding and showing.
        if (sprite != 0) store(rdram, sprite, jb::sprite_shown, static_cast<uint8_t>(load(rdram, sprite, jb::sprite_shown) & ~1u));
        if (light != 0) write_u8(rdram, light + light_off, 1);
    }
    // The widths are written again at each update that reaches this point, whether the sprite is
    // shown or hidden, so a change made elsewhere does not last.
    if (sprite != 0) {
        store(rdram, sprite, jb::sprite_width_a, 4.0f);
        store(rdram, sprite, jb::sprite_width_b, 8.0f);
    }
}

// Destroys whichever of the two still exists. It must run while the handler's memory is valid,
// because the sprite's own teardown writes back into the handler's payload.
RECOMP_FUNC void joint_beam_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4) + so::payload;
    if (const vaddr s = load(rdram, p, jb::sprite)) fn::object_destroy(rdram, ctx, into(s));
    if (const vaddr l = load(rdram, p, jb::light)) fn::object_destroy(rdram, ctx, into(l));
}

// The children go first and the handler last. The address is kept in a local because the calls
// pass their arguments through the same registers.
RECOMP_FUNC void joint_beam_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::joint_beam_release(rdram, ctx, ptr(o));
    fn::simple_object_destroy_retire(rdram, ctx, into(o));
}

// Same order as the retiring variant, ending with the call that frees the handler.
RECOMP_FUNC void joint_beam_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::joint_beam_release(rdram, ctx, ptr(o));
    fn::simple_object_destroy_free(rdram, ctx, ptr(o));
}

// Zeroes the handler's sprite word, which joint_beam_update and joint_beam_release both test. A
// sprite with no handler needs nothing done.
RECOMP_FUNC void beam_sprite_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr handler = load(rdram, U32(ctx->r4), jb::sprite_handler);
    if (handler != 0) store(rdram, handler + so::payload, jb::sprite, 0u);
}

// The link is cut before the sprite is torn down, while its handler field can still be read.
RECOMP_FUNC void beam_sprite_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    fn::beam_sprite_release(rdram, ctx, ptr(s));
    fn::sprite_effect_destroy_retire(rdram, ctx, into(s));
}

RECOMP_FUNC void beam_sprite_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    fn::beam_sprite_release(rdram, ctx, ptr(s));
    fn::sprite_effect_destroy_free(rdram, ctx, into(s));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(joint_beam_update, 0x150F6178, 420),
    GAME_FUNC(joint_beam_release, 0x150F631C, 76),
    GAME_FUNC(joint_beam_destroy_retire, 0x150F6368, 44),
    GAME_FUNC(joint_beam_destroy_free, 0x150F6394, 44),
    GAME_FUNC(beam_sprite_release, 0x150F6400, 32),
    GAME_FUNC(beam_sprite_destroy_retire, 0x150F6420, 44),
    GAME_FUNC(beam_sprite_destroy_free, 0x150F644C, 44),
};
} // namespace

// The extern matters: a const at namespace scope is otherwise private to its source file.
extern const FunctionTable joint_beam_functions = functions;

} // namespace game
