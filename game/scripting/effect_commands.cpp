// Set-piece events, light controllers, the query and stop side of moving
// path objects, particle clusters of the current room, the script smoothing
// values, and the stub dispatchers that fill table slots. Argument wn is
// word n of the block; several dispatchers act on w1 as an event value.
#include "game/characters/character_record.h"
#include "game/modes/object_lists.h"
#include "dispatch_kit.h"
#include "game/scripting/match_commands.h"
#include "game/scripting/object_commands.h"
#include "game/kit.h"
#include "game/behaviours/block1/script_callbacks.h"
#include "game/behaviours/block2/class70_beam.h"
#include "game/behaviours/block2/room_scenery.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block3/owner_effects.h"
#include "game/behaviours/block4/aim_dots.h"
#include "game/behaviours/block4/stage_break.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/character_services.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/falling_streams.h"
#include "game/effects/halos.h"
#include "game/framework/particle_clusters.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/modes/object_messages.h"
#include "game/type_effects/joint_effects.h"
#include "game/behaviours/block3/room_scenery.h"

namespace game {

using namespace object_commands;

namespace {

using dispatch::Block;
using dispatch::light_message;
using dispatch::placed_character;

// Block::w adds 4 to its base, so the base taken 4 lower makes wn the word at r + 4n: w1 at r + 4,
// w2 at r + 8.
Block block_of(uint8_t* rdram, gpr r) { return Block::from_first_argument(rdram, U32(r)); }

// Codes 4, 5 and 6 in the low six bits address the moving path objects;
// bits 6-11 carry the handle (0 for all of them).
bool is_path_code(uint32_t code) {
    // Only the low six bits choose the kind, so a code with a handle still matches: 0x45 has low
    // bits 5 and handle 1, while a plain 5 has handle 0.
    const uint32_t sub = code & 0x3F;
    return sub >= 4 && sub <= 6;
}
// The mask keeps handles in 0 to 63; bits from 12 up are dropped.
uint32_t path_handle_of(uint32_t code) { return (code >> 6) & 0x3F; }

// The character slot of placement w2 (its kind bit 13 cleared), when one has it.
int32_t placed_slot(uint8_t* rdram, recomp_context* ctx, const Block& b) {
    // A reference such as 0x2005 is looked up as placement 5. The result is used to index
    // character records, so anything outside 0 to slot_count - 1 is turned into -1 and callers
    // need only test the sign.
    const int32_t slot = S32(fn::char_slot_by_placement(rdram, ctx, b.u(2) & ~0x2000u));
    return slot >= 0 && U32(slot) < character_data::slot_count ? slot : -1;
}

// Only code 9 passes a routine's result back. The other codes answer 0, whether they did something
// or were not recognised.
int32_t setpiece_event(uint8_t* rdram, recomp_context* ctx, uint32_t code, const Block& b) {
    // This test has to come before the switch: a path code with a handle is a number like 0x45,
    // which matches no case below and would fall to the default.
    if (is_path_code(code)) {
        fn::strafe_finish_by_handle(rdram, ctx, path_handle_of(code));
        return 0;
    }
    switch (code) {
    case 2: write_u8(rdram, setpiece_switch_flag, 0); return 0;
    case 8: fn::script_broadcast_msg5_msg24(rdram, ctx); return 0;
    case 9:
        // The mask drops the kind bits above the 12-bit placement index. placed_character gives 0
        // when there is no usable record, and the answer is then 0 without a call.
        if (const vaddr c = placed_character(rdram, ctx, b.u(1) & 0xFFF)) return S32(fn::attach_kind_test_21(rdram, ctx,
                                                                                                             ptr(c)));
        return 0;
    case 10: fn::room_decals_clear(rdram, ctx); return 0;
    case 18: fn::broadcast_event_code24(rdram, ctx, b.u(1)); return 0;
    // The id is sign-extended from its low halfword, so 0xFFFF goes out as 0xFFFFFFFF and not as
    // 65535.
    case 19: fn::glow_fade_out_by_id(rdram, ctx, b.half(1)); return 0;
    case 21: light_message(rdram, ctx, 0x20, 0x18); return 0;
    case 22:
        light_message(rdram, ctx, 0x23, 0x28);
        light_message(rdram, ctx, 0x24, 0x28);
        return 0;
    case 26: light_message(rdram, ctx, 0x26, 0x18); return 0;
    case 36:
        if (const vaddr c = placed_character(rdram, ctx, b.u(1) & 0xFFF)) fn::aim_dot_remove_command(rdram, ctx, ptr(c));
        return 0;
    case 38: light_message(rdram, ctx, 0x29, 0x18); return 0;
    case 39: fn::stage_break_finish_command(rdram, ctx, b.byte(1)); return 0;
    case 41: fn::scripted_explosion(rdram, ctx); return 0;
    default: return 0;
    }
}

// A payload byte on the console stack for the broadcasts that take a pointer.
template <typename Broadcast>
void with_payload_byte(uint8_t* rdram, recomp_context* ctx, uint8_t value, Broadcast broadcast) {
    // The broadcast gets an address inside this frame, so the frame has to stay in scope until the
    // broadcast returns. The payload is good for the length of that call only.
    StackFrame frame(rdram, ctx, 8);
    write_u8(rdram, frame.at(0), value);
    broadcast(frame.at(0));
}

// The event value comes in as v, and the block is read from w2 on. The result is 0 except for code
// 28 with an index out of range, which answers 1.
int32_t light_event(uint8_t* rdram, recomp_context* ctx, uint32_t code, int32_t v, const Block& b) {
    if (code >= 11 && code <= 14) {
        // Codes 11 to 14 become message targets 1 to 4. A v of 3 sends 0x18 and every other v
        // sends 0x17, so here no event value is ignored.
        light_message(rdram, ctx, code - 10, v == 3 ? 0x18 : 0x17);
        return 0;
    }
    switch (code) {
    case 17: fn::light_controllers_message34(rdram, ctx, b.byte(2), v == 3 ? 1u : 0u); return 0;
    case 28:
        if (v != 5) return 0;
        // The index picks one of three 16-byte records, so w2 = 2 sends the address event_records
        // + 32 and w2 = 3 answers 1 with nothing sent. The signed test must come first, because
        // the address is built from the unsigned word.
        if (b.w(2) < 0 || b.w(2) > 2) return 1;
        fn::broadcast_event(rdram, ctx, ptr(event_records + 16 * b.u(2)), 0x32u);
        return 0;
    case 29:
        if (v == 5) {
            // The payload fills the 8 bytes exactly: a float at 0 from w3, a byte at 4 from w2,
            // and bytes 5 to 7 from w4 to w6. w3 is converted as a whole number, not as 16.16
            // fixed point.
            StackFrame frame(rdram, ctx, 8);
            write_f32(rdram, frame.at(0), b.f(3));
            write_u8(rdram, frame.at(4), static_cast<uint8_t>(b.byte(2)));
            for (uint32_t k = 0; k < 3; k++) write_u8(rdram, frame.at(5 + k), static_cast<uint8_t>(b.byte(4 + k)));
            fn::object_broadcast_class(rdram, ctx, 0x35u, ptr(frame.at(0)), 0x33u);
        }
        return 0;
    case 30:
        if (v == 2) {
            with_payload_byte(rdram, ctx, static_cast<uint8_t>(b.byte(2)),
                              [&](vaddr payload) { fn::broadcast_event(rdram, ctx, ptr(payload), 0x34u); });
        }
        return 0;
    case 31:
        if (v == 5) {
            with_payload_byte(rdram, ctx, static_cast<uint8_t>(b.byte(2)),
                              [&](vaddr payload) { fn::broadcast_halo_classes(rdram, ctx, ptr(payload), 0x36u); });
        }
        return 0;
    case 40:
        if (v == 2 || v == 3) {
            // Owners 4 and 5 are set opposite to each other: v 2 gives 4 a 1 and 5 a 0, and v 3
            // swaps them. Other values leave both as they are.
            fn::light_set_by_owner(rdram, ctx, 4u, v == 2 ? 1u : 0u);
            fn::light_set_by_owner(rdram, ctx, 5u, v == 2 ? 0u : 1u);
        }
        return 0;
    case 45: fn::room_light_groups_setup(rdram, ctx, v == 6 ? 1u : 0u); return 0;
    case 50:
        if (v == 2 || v == 3) fn::broadcast_halo_classes(rdram, ctx, nullptr, v == 2 ? 0x53u : 0x54u);
        return 0;
    case 52:
        if (v == 3) {
            // The placement index is fixed at 3 here; nothing is read from the block.
            if (const vaddr c = placed_character(rdram, ctx, 3)) fn::msg_send_type2_code8(rdram, ctx, ptr(c));
        }
        return 0;
    default: return 0;
    }
}

// Query 25 with v 4: 0 while an object of the watched classes is in state 2.
int32_t watched_objects_idle(uint8_t* rdram, recomp_context* ctx) {
    bool busy = false;
    for (uint32_t k = 0; k < 3 && !busy; k++) {
        const uint32_t cls = read_u32(rdram, event_table3_classes + 4 * k);
        for (uint32_t group = 0; group < object_data::group_count && !busy; group++) {
            // The callback cannot end the walk, so later objects of the group are still visited.
            // The "busy ||" keeps a match from being overwritten by a later object in another
            // state; the loop conditions then stop further groups and classes.
            object_walk(rdram, ctx, group, cls, [&](vaddr o) { busy = busy || read_u8(rdram, o + 0x48) == 2; });
        }
    }
    return busy ? 0 : 1;
}

// 4 is the answer for whatever is not handled here, so a caller can take it for "no such query"
// only where 4 cannot also be a coordinate result.
int32_t path_query(uint8_t* rdram, recomp_context* ctx, uint32_t code, int32_t v) {
    const uint32_t h = path_handle_of(code);
    // Handle 0 stands for all path objects, which have no single position to report, so it falls
    // through to the 4 at the end.
    if (is_path_code(code) && (v == 0 || v == 1) && h != 0) {
        StackFrame frame(rdram, ctx, 12);
        // The words are cleared first so that an output the routine leaves unwritten reads as 0
        // and not as old stack contents.
        for (uint32_t k = 0; k < 3; k++) write_u32(rdram, frame.at(4 * k), 0);
        fn::strafe_aim_by_handle(rdram, ctx, h, into(frame.at(0)), into(frame.at(4)), into(frame.at(8)));
        const uint32_t x = read_u32(rdram, frame.at(0)), y = read_u32(rdram, frame.at(4)), z = read_u32(rdram, frame.at(8));
        // With v 0 the low halves of x and z share one word: x = 0x12 and z = -1 give 0x0012FFFF.
        // Without the mask a negative z would fill the upper half with ones and destroy x. With v
        // 1 the whole y word is returned.
        return v == 0 ? S32((x << 16) | (z & 0xFFFF)) : S32(y);
    }
    if (code == 25 && v == 4) return watched_objects_idle(rdram, ctx);
    return 4;
}

} // namespace

RECOMP_FUNC void func_1509D780(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = setpiece_event(rdram, ctx, U32(ctx->r4), block_of(rdram, ctx->r5));
}

RECOMP_FUNC void func_1509D8FC(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = light_event(rdram, ctx, U32(ctx->r4), S32(ctx->r5), block_of(rdram, ctx->r6));
}

// contract: 3 words -> v0
RECOMP_FUNC void path_object_query(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = path_query(rdram, ctx, U32(ctx->r4), S32(ctx->r5));
}

// These four do the same thing but are each registered under an address of their own in the table
// below, so merging them would leave addresses without a function.
RECOMP_FUNC void script_command_true_a(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }
RECOMP_FUNC void script_command_true_b(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }
RECOMP_FUNC void script_command_true_c(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }
RECOMP_FUNC void script_command_true_d(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }

RECOMP_FUNC void script_command_particle_cluster(uint8_t* rdram, recomp_context* ctx) {
    const Block b = block_of(rdram, ctx->r5);
    // The first two arguments are cut to their low byte and w3 to w7 go through whole. The script
    // gets 1 whatever the spawn returns.
    fn::particle_cluster_spawn(rdram, ctx, b.byte(1), nullptr, b.byte(2), b.u(3), b.u(4), b.u(5), b.u(6), 0x7FFFu, 0xFFu,
                               b.u(7), 0u);
    ctx->r2 = 1;
}

RECOMP_FUNC void script_command_cluster_destroy(uint8_t* rdram, recomp_context* ctx) {
    fn::cluster_destroy_by_kind(rdram, ctx, U32(ctx->r4) & 0xFF);
    ctx->r2 = 0;
}

RECOMP_FUNC void script_command_cluster_move(uint8_t* rdram, recomp_context* ctx) {
    // The arguments are copied out of the registers before any call, since a called routine may
    // reuse r4 to r6.
    const uint32_t cluster = U32(ctx->r4) & 0xFF;
    const int32_t v = S32(ctx->r5);
    const Block b = block_of(rdram, ctx->r6);
    // This 0 is the answer for a v other than 0 and 1. The branches write their 1 after their
    // calls, because r2 is the result register and a call can overwrite it.
    ctx->r2 = 0;
    if (v == 0) {
        if (const int32_t slot = placed_slot(rdram, ctx, b); slot >= 0) {
            fn::cluster_follow_ref(rdram, ctx, cluster, ptr(character_of_slot(U32(slot)) + 0x14), b.half(3));
        }
        // The answer is 1 even when no character has the placement: it says that v was recognised,
        // not that the cluster now follows someone.
        ctx->r2 = 1;
    } else if (v == 1) {
        fn::cluster_set_point(rdram, ctx, cluster, b.u(2), b.u(3), b.u(4), b.u(5));
        ctx->r2 = 1;
    }
}

RECOMP_FUNC void script_command_cluster_attach(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t cluster = U32(ctx->r4) & 0xFF;
    const int32_t v = S32(ctx->r5);
    const Block b = block_of(rdram, ctx->r6);
    // The lookup is made for v 0 only. An unknown v and a missing character both end as -1 and
    // answer 0, the same number a distance of zero would give.
    const int32_t slot = v == 0 ? placed_slot(rdram, ctx, b) : -1;
    ctx->r2 = slot >= 0 ? fn::cluster_distance_to_char(rdram, ctx, cluster, U32(slot)) : 0;
}

RECOMP_FUNC void script_smooth_value_set(uint8_t* rdram, recomp_context* ctx) {
    const Block b = block_of(rdram, ctx->r5);
    ctx->r2 = 0;
    const uint32_t n = b.u(2);
    // The index is unsigned, so a negative w2 becomes a huge number and is refused by the same
    // comparison. The word count must be exactly 3, or nothing is written.
    if (b.w(1) != 1 || dispatch::arg_count(rdram) != 3 || n >= match_commands::smooth_count) return;
    // w3 is 16.16 fixed point: 0x00018000 is 98304, which becomes 1.5.
    const float f = b.f(3) * (1.0f / 65536.0f);
    // Velocity and value start from the same number, and the byte marks entry n as set. The two
    // float arrays step by 4 bytes, the flags by 1.
    write_f32(rdram, smooth_velocity + 4 * n, f);
    write_f32(rdram, smooth_value + 4 * n, f);
    write_u8(rdram, smooth_set + n, 1);
}

RECOMP_FUNC void script_command_nop(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1509D780, 0x1509D780, 0),
    GAME_FUNC(func_1509D8FC, 0x1509D8FC, 0),
    GAME_FUNC(path_object_query, 0x1509DBBC, 0),
    GAME_FUNC(script_command_true_a, 0x1509DD10, 0),
    GAME_FUNC(script_command_true_b, 0x1509DD20, 0),
    GAME_FUNC(script_command_true_c, 0x1509DD30, 0),
    GAME_FUNC(script_command_true_d, 0x1509DD40, 0),
    GAME_FUNC(script_command_particle_cluster, 0x1509DD50, 0),
    GAME_FUNC(script_command_cluster_destroy, 0x1509DDC4, 0),
    GAME_FUNC(script_command_cluster_move, 0x1509DDFC, 0),
    GAME_FUNC(script_command_cluster_attach, 0x1509DEC4, 0),
    GAME_FUNC(script_smooth_value_set, 0x1509DF20, 0),
    GAME_FUNC(script_command_nop, 0x1509DFB4, 0),
};
} // namespace

// A const object at namespace scope is private to its source file unless declared extern. The
// array itself is in an unnamed namespace, so this is the name by which other sources reach it.
extern const FunctionTable effect_command_functions = functions;

} // namespace game
