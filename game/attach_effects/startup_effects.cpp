#include "game/attach_effects/startup_effects.h"

#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/trigger_marker.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace cr = character_record;
namespace node = char_attachment_node;
namespace sd = startup_data;

RefusalLog bad_entry_log("start-up effects: a set-up table entry lies outside RAM; skipped");

constexpr int8_t none = -1;

// Kind index by character type (types 187 and above have none).
constexpr int8_t kind_of_type(uint8_t type) {
    switch (type) {
    case 0: case 1: case 2: case 3: case 4: case 150: return 0;
    case 8: return 2;
    case 10: return 3;
    case 41: case 42: return 4;
    case 83: return 5;
    case 119: return 6;
    case 71: return 7;
    case 40: return 8;
    case 123: return 9;
    case 18: return 10;
    case 141: return 11;
    case 147: return 12;
    case 159: case 160: return 13;
    case 148: return 14;
    case 146: return 15;
    case 107: return 16;
    case 173: return 17;
    case 134: return 18;
    case 82: return 19;
    case 137: case 186: return 20;
    case 153: return 21;
    case 127: return 22;
    case 16: case 46: return 23;
    case 154: return 24;
    case 94: return 25;
    case 37: return 26;
    case 95: return 27;
    default: return none;
    }
}

// A room's set and the member rule: `single_id` gives member 0 (or the
// listed member for the rooms with a list); none means no member ever.
struct RoomSet {
    int32_t room;
    int8_t set;
};
constexpr RoomSet room_sets[] = {
    {0, 16}, {2, 0}, {4, 6}, {6, 2}, {7, 5}, {10, 1}, {12, 3}, {14, 7}, {16, 4}, {20, 8}, {23, 9},
    {27, 10}, {28, 13}, {29, 20}, {30, 11}, {35, 15}, {38, 12}, {40, 14}, {43, 21}, {44, 17}, {47, 18}, {53, 19},
};

int8_t member_of(int32_t room, uint8_t id, uint8_t type) {
    switch (room) {
    case 0: case 4: case 23: case 27: case 28: case 30: case 35: case 38: case 40: case 44: case 47: case 53:
        return id == 1 ? 0 : none;
    case 2:
        if (id == 7) return 1;
        if (id == 9) return 0;
        if (id == 13) return 3;
        if (id == 14 || id == 15 || id == 23 || id == 25) return 2;
        return none;
    case 7: case 20: return id == 16 ? 0 : none;
    case 10:
        if (id >= 6 && id <= 13) return static_cast<int8_t>(id - 6);
        return id == 15 ? 8 : none;
    case 14:
        if (id == 1) return 1;
        return id == 8 ? 0 : none;
    case 16: return id == 6 ? 0 : none;
    case 29: return id == 9 ? 0 : none;
    // This room goes by the type, not the id.
    case 43: return type == 156 || type == 157 ? 0 : none;
    default: return none;  // rooms 6 and 12: a set, never a member
    }
}

// The routine in game data a handler number selects.
vaddr setup_handler(uint8_t* rdram, uint32_t number) {
    const vaddr entry = sd::char_setup_handlers + 4 * number;
    return read_u32(rdram, entry);
}

void run_setup(uint8_t* rdram, recomp_context* ctx, vaddr routine, vaddr character) {
    if (routine == 0) return;
    call_address(rdram, ctx, routine, character);
}

// Takes a node out of the list without destroying it, so that an owner's
// destroy handler that removes its own nodes cannot find it again.
void unlink_only(uint8_t* rdram, vaddr character, vaddr n) {
    const vaddr next = load(rdram, n, node::next);
    const vaddr previous = load(rdram, n, node::previous);
    if (load(rdram, character, cr::effect_list) == n) store(rdram, character, cr::effect_list, next);
    if (next != 0) store(rdram, next, node::previous, previous);
    if (previous != 0) store(rdram, previous, node::next, next);
    store(rdram, n, node::next, 0u);
    store(rdram, n, node::previous, 0u);
}

// Out words of the classification, on the console stack.
constexpr RecordField<int32_t> member_out{0x18}, room_out{0x1C}, kind_out{0x20};

} // namespace

RECOMP_FUNC void func_1514CA80(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const vaddr member_at = U32(ctx->r5);
    const vaddr room_at = U32(ctx->r6);
    const vaddr kind_at = U32(ctx->r7);
    uint8_t flags = 0;
    const int8_t kind = kind_of_type(load(rdram, character, cr::type));
    if (kind != none) {
        write_u32(rdram, kind_at, static_cast<uint32_t>(kind));
        flags |= sd::kind_found;
    }
    const int32_t room = read_s32(rdram, sd::current_room);
    for (const RoomSet& r : room_sets) {
        if (r.room != room) continue;
        write_u32(rdram, room_at, static_cast<uint32_t>(r.set));
        flags |= sd::room_found;
        const int8_t member = member_of(room, load(rdram, character, cr::id), load(rdram, character, cr::type));
        if (member != none) {
            write_u32(rdram, member_at, static_cast<uint32_t>(member));
            flags |= sd::member_found;
        }
        break;
    }
    ctx->r2 = flags;
}

RECOMP_FUNC void char_group1_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    if (load(rdram, character, cr::effect_list) != 0) {
        ctx->r2 = 0;
        return;
    }
    StackFrame frame(rdram, ctx, 0x28);
    const uint32_t slot = slot_of_character(character);
    // A destroyed marker leaves the class-80 lists, so the search ends.
    for (vaddr m; (m = U32(fn::trigger_marker_find(rdram,ctx,slot & 0xFF))) != 0;) {
        fn::object_destroy(rdram, ctx, into(m));
    }
    if (slot == 0 && read_u8(rdram, sd::multiplayer_flag) == 0) {
        fn::trigger_marker_create(rdram, ctx, 0u, 0xFFu);
    }
    // A zero word would be a call to nowhere: skipped.
    run_setup(rdram, ctx, read_u32(rdram, sd::char_setup_common_hook), character);
    frame.set(rdram, member_out, -1);
    frame.set(rdram, room_out, -1);
    frame.set(rdram, kind_out, -1);
    const uint32_t flags = U32(
        fn::func_1514CA80(rdram, ctx, ptr(character), into(frame.at(member_out)), into(frame.at(room_out)),
                          into(frame.at(kind_out))));
    if (flags == 0) {
        ctx->r2 = 0;
        return;
    }
    const int32_t kind = frame.get(rdram, kind_out);
    const int32_t room_set = frame.get(rdram, room_out);
    const int32_t member = frame.get(rdram, member_out);
    if (flags & sd::kind_found) {
        const uint8_t h = read_u8(rdram, sd::char_setup_kind_fx + static_cast<uint32_t>(kind));
        if (h != 0) run_setup(rdram, ctx, setup_handler(rdram, h), character);
    }
    if (flags & sd::room_found) {
        const uint8_t h = read_u8(rdram, sd::char_setup_room_fx + static_cast<uint32_t>(room_set));
        if (h != 0) run_setup(rdram, ctx, setup_handler(rdram, h), character);
    }
    if ((flags & sd::room_found) && (flags & sd::member_found)) {
        const vaddr list = read_u32(rdram, sd::char_setup_member_fx + 4 * static_cast<uint32_t>(room_set));
        // A room set without a member list has no member set-ups.
        if (list != 0 && in_ram(list + static_cast<uint32_t>(member))) {
            run_setup(rdram, ctx, setup_handler(rdram, read_u8(rdram, list + static_cast<uint32_t>(member))),
                      character);
        } else if (list != 0) {
            bad_entry_log.report();
        }
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void char_group1_cleanup(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // Each node leaves the list before its owner is released, and the head is
    // read again afterwards: a release that removes other nodes of the list
    // (the owner's own, the one that would have come next) leaves nothing
    // stale to follow, and every node is destroyed once.
    uint32_t steps = 0;
    for (vaddr n; (n = load(rdram, character, cr::effect_list)) != 0;) {
        if (!attachment_step_ok(n, steps)) break;
        const vaddr owner = load(rdram, n, node::owner);
        const int16_t release = attach_kind_read(rdram, load(rdram, n, node::kind)).release_handler;
        unlink_only(rdram, character, n);
        if (release != attach_kind_entry::none) {
            call_address(rdram, ctx, read_u32(rdram, attach_table_entry(attach_data::attach_release_handlers, release)),
                         owner);
        }
        fn::object_destroy(rdram, ctx, into(n));
    }
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1514CA80, 0x1514CA80, 1756),
    GAME_FUNC(char_group1_init, 0x1514D15C, 436),
    GAME_FUNC(char_group1_cleanup, 0x1514D310, 160),
};
} // namespace

extern const FunctionTable startup_effect_functions = functions;

} // namespace game
