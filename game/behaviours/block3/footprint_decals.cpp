// Footprints: a mark on the floor under one foot, turned to the character's
// facing and mirrored for the second foot; and room 4's step kind.
#include "game/behaviours/block3/footprint_decals.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/footsteps.h"
#include "game/behaviours/common/joints.h"
#include "game/hud/floor_contact.h"

namespace game {

namespace {

namespace fd = footprint_data;

// Address of the word holding the current room number, which room4_step_kind compares with 4.
constexpr vaddr current_room = 0x800BE9F0;
constexpr uint32_t facing = 0x40, joint_matrices = 0x1D4;

} // namespace

// Writes the foot's position to out and, if a contact was passed, looks up the floor under it. The
// result is 0 for a foot other than 1 or 2, with out untouched, 1 when contact is 0, and otherwise
// whatever the floor search returns.
RECOMP_FUNC void func_150EAF50(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), c = U32(ctx->r5), contact = U32(ctx->r6);
    const uint32_t foot = U32(ctx->r7) & 0xFF;
    ctx->r2 = 0;
    if (foot != 1 && foot != 2) return;
    fn::joint_translation(rdram, ctx, ptr(read_u32(rdram, c + joint_matrices)),
                          foot == 1 ? fd::foot1_joint : fd::foot2_joint, into(out));
    ctx->r2 = 1;
    if (contact == 0) return;
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    StackFrame frame(rdram, ctx, 16);
    const vaddr from = frame.at(0);
    const float y = read_f32(rdram, out + 4);
    write_u32(rdram, from, read_u32(rdram, out));
    // The search starts 10 above the foot and is given a height 50 below it, so a foot at y 100
    // yields 110 and 50.
    write_f32(rdram, from + 4, y + 10.0f);
    write_u32(rdram, from + 8, read_u32(rdram, out + 8));
    ctx->r2 = reg_of(fn::floor_find_cached(rdram, ctx, ptr(from), 0u, y - 50.0f, into(contact)));
}

RECOMP_FUNC void footprint_decal(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t foot = U32(ctx->r5) & 0xFF;
    const int32_t size = S32(ctx->r6);
    // func_150EAF50 reads the joint matrices without testing the pointer, so a character lacking
    // them has to be turned away here.
    if (c == 0 || read_u32(rdram, c + joint_matrices) == 0) return;
    StackFrame frame(rdram, ctx, 16 + floor_contact::size);
    const vaddr p = frame.at(0), contact = frame.at(16);
    if (fn::func_150EAF50(rdram, ctx, into(p), ptr(c), into(contact), foot) == 0) return;
    const float factor = static_cast<float>(size) * read_f32(rdram, fd::size_factor);
    // The masked angle wraps at 256, so a scaled facing of 300 becomes 44.
    const uint32_t angle = truncation_to_unsigned(read_f32(rdram, c + facing) * read_f32(rdram, fd::angle_factor)) & 0xFF;
    fn::splat_random_palette(rdram, ctx, 10u, ptr(contact), factor, angle, ptr(p), foot);
}

// Yields 0xFFFFFFFF unless the kind is 1 and the room is 4; there it picks 6 when the player check
// is nonzero and 3 otherwise.
RECOMP_FUNC void room4_step_kind(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = U32(ctx->r4);
    const vaddr c = U32(ctx->r5);
    if (kind != 1 || read_u32(rdram, current_room) != 4) {
        ctx->r2 = reg_of(0xFFFFFFFFu);
        return;
    }
    ctx->r2 = reg_of(fn::player_entity_check(rdram, ctx, ptr(c))) != 0 ? 6 : 3;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_150EAF50, 0x150EAF50, 0),
    GAME_FUNC(room4_step_kind, 0x150EB030, 0),
    GAME_FUNC(footprint_decal, 0x150EB090, 0),
};
} // namespace

extern const FunctionTable footprint_decal_functions = functions;

} // namespace game
