/*
 * Finds the floor point under a character's foot and, from it, draws a splat and a debris burst
 * for strong steps. Two character classes share this code and differ only in a joint table and in
 * the addresses of their tuning values. The probe runs first, and nothing is drawn when it returns
 * 0; the position and contact block passed to it then feed the splat and the debris. Apart from
 * that, small routines pick a reaction number for a step, and one copies the results of script
 * tests into an object's flag word.
 */
#include "game/behaviours/block1/footstep_probes.h"

#include "game/behaviours/common/footsteps.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/behaviours/common/joints.h"
#include "game/scripting/script_commands.h"

namespace game {

namespace {

namespace pd = footstep_probe_data;
namespace chr = character_record;

constexpr uint32_t contact_surface = 0x18;

// Joints of feet 4, 5, 6 and any other foot, per class.
constexpr uint32_t class_a_joints[] = {23, 20, 12, 16};
constexpr uint32_t class_b_joints[] = {25, 22, 12, 16};

// The joint's position goes into out first, because the floor search then works from that same
// point; its result is left in r2 for the caller. The joints pointer is used without a test here,
// so a character must have one before this runs, which class_print checks.
void foot_floor(uint8_t* rdram, recomp_context* ctx, const uint32_t (&joints)[4]) {
    const vaddr out = U32(ctx->r4), c = U32(ctx->r5), contact = U32(ctx->r6);
    const uint32_t foot = U32(ctx->r7) & 0xFF;
    // The lower bound is needed because foot is unsigned, so foot - 4 would wrap for 0 to 3. In
    // class_a_joints, foot 5 gives entry 1, joint 20, while feet 0 and 7 both give entry 3, joint
    // 16.
    const uint32_t joint = joints[foot >= 4 && foot <= 6 ? foot - 4 : 3];
    fn::joint_translation(rdram, ctx, ptr(load(rdram, c, chr::joints)), joint, into(out));
    ctx->r2 = foot_floor_search(rdram, ctx, out, c, contact, 10.0f, 50.0f);
}

// The unsigned compare lets through 0 and 1 alone: a negative word becomes a huge number and gives
// -1, just as 2 does.
void pick(recomp_context* ctx, int32_t reaction) { ctx->r2 = reg_of(U32(U32(ctx->r4) <= 1 ? reaction : -1)); }

} // namespace

RECOMP_FUNC void char_foot_floor_a(uint8_t* rdram, recomp_context* ctx) { foot_floor(rdram, ctx, class_a_joints); }
RECOMP_FUNC void char_foot_floor_b(uint8_t* rdram, recomp_context* ctx) { foot_floor(rdram, ctx, class_b_joints); }
// The pickers do not read the character they are handed.
// contract: 2 words -> v0
RECOMP_FUNC void step_pick_17(uint8_t* rdram, recomp_context* ctx) { pick(ctx, 17); }
// contract: 2 words -> v0
RECOMP_FUNC void step_pick_18(uint8_t* rdram, recomp_context* ctx) { pick(ctx, 18); }

namespace {

// A class's print under a foot joint: a kind-11 splat sized by the strength,
// turned by the character's facing, and debris from 76 on.
struct ClassPrint {
    RoutineOf<uint32_t(Out, Ptr, OutOrNull, uint8_t)> probe;  // the foot's floor
    vaddr size_a, size_b;  // second factor 0: a plain 2
    vaddr turn, debris_speed;
};
// The order of the initialisers matters: splat_shade lands in the turn slot, so here it scales the
// facing.
constexpr ClassPrint class_a_print{fn::char_foot_floor_a, pd::splat_size_a, pd::splat_size_b, pd::splat_shade,
                                   pd::splat_debris_speed};
constexpr ClassPrint class_b_print{fn::char_foot_floor_b, pd::print_size, 0, pd::print_turn, pd::debris_speed};

void class_print(uint8_t* rdram, recomp_context* ctx, const ClassPrint& k) {
    const vaddr c = U32(ctx->r4);
    const uint32_t foot = U32(ctx->r5) & 0xFF;
    const int32_t t = S32(ctx->r6);
    if (load(rdram, c, chr::joints) == 0) return;
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr pos = frame.at(0x18), contact = frame.at(0x28);
    // Stack memory holds old values, so the block is cleared before the probe; the surface word
    // read for the debris is then 0 unless something wrote it.
    for (uint32_t i = 0; i < floor_contact::size; i += 4) write_u32(rdram, contact + i, 0);
    if (k.probe(rdram, ctx, into(pos), ptr(c), into(contact), static_cast<uint8_t>(foot)) == 0) return;
    const float second = k.size_b != 0 ? read_f32(rdram, k.size_b) : 2.0f;
    // Size grows in step with the strength. For class b, a strength of 80 and a factor of 0.5 give
    // 80 * 0.5 * 2 = 80.
    const float size = static_cast<float>(t) * read_f32(rdram, k.size_a) * second;
    // Keeping the low byte wraps the turn at 256, so a product of 300 becomes 44.
    const uint32_t turn = float_to_unsigned(load(rdram, c, chr::facing) * read_f32(rdram, k.turn)) & 0xFF;
    fn::splat_random_palette(rdram, ctx, 11u, ptr(contact), size, turn, ptr(pos), foot);
    // The splat has been made by this point, so a weaker step still leaves its print and lacks
    // only the debris.
    if (t >= pd::debris_strength) {
        fn::debris_burst_wrap(rdram, ctx, 2u, ptr(pos), read_u32(rdram, contact + contact_surface),
                              std::bit_cast<float>(pd::debris_size_bits), read_f32(rdram, k.debris_speed));
    }
}

bool script_test(uint8_t* rdram, recomp_context* ctx, uint32_t command, uint32_t argument) {
    return fn::script_command_call_a(rdram, ctx, 1u, command, 6u, argument) != 0;
}

} // namespace

RECOMP_FUNC void joint_splat_effect(uint8_t* rdram, recomp_context* ctx) { class_print(rdram, ctx, class_a_print); }
RECOMP_FUNC void step_footprint_b(uint8_t* rdram, recomp_context* ctx) { class_print(rdram, ctx, class_b_print); }

// The first two tests share one group of bits and are joined by ||, so the second command runs
// only when the first returns 0. The third test has its own bit and runs on every call.
RECOMP_FUNC void object_flags_from_script_tests(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    // Both groups are rewritten on every call, so a test turning false
    // clears its bits the next time round.
    const auto set = [&](uint32_t bits, bool on) {
        // The word is read after the test has run, so a change the script command makes to other
        // bits is kept.
        const uint32_t w = read_u32(rdram, r + pd::script_flags);
        write_u32(rdram, r + pd::script_flags, on ? w | bits : w & ~bits);
    };
    set(pd::either_test_bits, script_test(rdram, ctx, 0x4063, 0x2000) || script_test(rdram, ctx, 0x4001, 0x9000));
    set(pd::third_test_bit, script_test(rdram, ctx, 0x4069, 0x2000));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_foot_floor_a, 0x150BE9B0, 248),
    GAME_FUNC(step_pick_17, 0x150BEAA8, 36),
    GAME_FUNC(joint_splat_effect, 0x150BEACC, 356),
    GAME_FUNC(char_foot_floor_b, 0x150BEC30, 248),
    GAME_FUNC(step_pick_18, 0x150BED28, 36),
    GAME_FUNC(step_footprint_b, 0x150BED4C, 356),
    GAME_FUNC(object_flags_from_script_tests, 0x150BEEB0, 192),
};
} // namespace

extern const FunctionTable footstep_probe_functions = functions;

} // namespace game
