// Scripts move the player between rooms and entrances and ask about the
// entrance state. Positions come as three halves and a 16.16 angle word;
// argument wn is word n of the block (w1 the operation).
#include "game/scripting/room_commands.h"

#include "game/camera/camera_record.h"
#include "dispatch_kit.h"
#include "game/kit.h"
#include "game/characters/character_services.h"
#include "game/modes/scene_player.h"

namespace game {

using namespace room_commands;

namespace {

using dispatch::Block;

// The top four bits of the low half mark a reference: 0x2005 is the character with index 5, while
// 0x0012 is a plain room number.
bool is_character_reference(int32_t w) { return (U32(w) & 0xF000) == 0x2000; }

// The position group starting at word n: x, y, z halves and the angle.
template <typename Store>
void set_entry_position(uint8_t* rdram, recomp_context* ctx, const Store& store, const Block& b, uint32_t n) {
    // Uses four words, so a group at word 2 needs an argument count of 6 and one at word 4 a count
    // of 8.
    store(rdram, ctx, b.half(n), b.half(n + 1), b.half(n + 2), b.fixed(n + 3));
}

bool in_cutscene(uint8_t* rdram) { return read_u8(rdram, cutscene_flag) != 0; }

int32_t enter(uint8_t* rdram, recomp_context* ctx, int32_t room, uint32_t entrance, uint32_t w2 = 0, uint32_t w3 = 0) {
    fn::scene_start(rdram, ctx, U32(room), entrance, 0u, w2, w3);
    return 1;
}

// Operations 1, 3 and 4 start a room change at once and return 1, or return 0 during a cutscene.
// Operations 2 and 5 only record a placement for later and return 0. The argument count tells
// which optional part was given.
int32_t operation(uint8_t* rdram, recomp_context* ctx, uint32_t e, int32_t v, const Block& b) {
    const int32_t n = dispatch::arg_count(rdram);
    switch (v) {
    case 1: {
        if (in_cutscene(rdram)) return 0;
        int32_t room = read_s32(rdram, room_commands::current_room);
        if (n == 6) {
            set_entry_position(rdram, ctx, fn::scene_anchor_store, b, 2);
        } else if (n == 3) {
            // A reference takes the position from that character and stays in the current room;
            // any other value is the room to enter.
            if (is_character_reference(b.w(2))) {
                fn::entry_position_from_char(rdram, ctx, b.u(2), 0u);
            } else {
                room = b.w(2);
            }
        }
        return enter(rdram, ctx, room, e);
    }
    case 2:
    case 5:
        // Stored plus one, so entrance 0 is kept as 1.
        write_u8(rdram, placement_entrance, static_cast<uint8_t>(e + 1));
        write_u8(rdram, placement_room, static_cast<uint8_t>(v == 2 ? read_s32(rdram, room_commands::current_room) : hub_room));
        if (v == 2) write_u8(rdram, placement_pending, 1);
        if (n == 6) {
            set_entry_position(rdram, ctx, fn::scene_next_anchor_store, b, 2);
        } else if (n == 3 && v == 2) {
            // Passes 1 so that the position goes to the next anchor, where operation 1 passes 0
            // for the current one.
            if (is_character_reference(b.w(2))) {
                fn::entry_position_from_char(rdram, ctx, b.u(2), 1u);
            } else {
                write_u8(rdram, placement_room, static_cast<uint8_t>(b.w(2)));
            }
        }
        return 0;
    case 3: {
        if (in_cutscene(rdram)) return 0;
        int32_t room = read_s32(rdram, room_commands::current_room);
        // Words 2 and 3 are handed on to the scene start, so the optional part begins two words
        // later than in operation 1.
        if (n == 8) {
            set_entry_position(rdram, ctx, fn::scene_anchor_store, b, 4);
        } else if (n == 5) {
            room = b.w(4);
        }
        return enter(rdram, ctx, room, e, b.u(2), b.u(3));
    }
    case 4: {
        if (in_cutscene(rdram)) return 0;
        if (n == 6) set_entry_position(rdram, ctx, fn::scene_anchor_store, b, 2);
        const uint32_t room = read_u32(rdram, room_commands::current_room);
        // The hub stands in as the current room while the scene starts; the real room was read
        // beforehand and is put back afterwards.
        write_u32(rdram, room_commands::current_room, U32(hub_room));
        enter(rdram, ctx, hub_room, e);
        write_u32(rdram, room_commands::current_room, room);
        return 1;
    }
    case 6: write_u8(rdram, room_change_hold, 1); return 0;
    default: return 0;
    }
}

// A cutscene flag other than 0 or 1 counts as no cutscene for queries 2, 3, 4 and 6, but not for
// query 1, which tests for 0. A flag of 2 gives 0 for query 2 and 1 for query 4.
int32_t query(uint8_t* rdram, uint32_t e, int32_t v) {
    const uint8_t cutscene = read_u8(rdram, cutscene_flag);
    switch (v) {
    case 1:
        if (read_u8(rdram, pending_change_entrance) != 0) return 0;
        return cutscene == 0 || read_u8(rdram, last_entrance) != e;
    case 2: return cutscene == 1 && read_u8(rdram, last_entrance) == e;
    case 3:
    case 6: return cutscene == 1 && read_u8(rdram, player_entrances) == e;
    case 4: return cutscene != 1;
    case 5: return read_u8(rdram, room_entry_flag);
    default: return 0;
    }
}

} // namespace

// r4 is the entrance, r5 the operation and r6 the address from which the argument block is found.
RECOMP_FUNC void func_1509C440(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t e = U32(ctx->r4);
    const int32_t v = S32(ctx->r5);
    ctx->r2 = operation(rdram, ctx, e, v, Block::from_first_argument(rdram, U32(ctx->r6)));
}

// contract: 3 words -> v0
RECOMP_FUNC void entrance_state_query(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = query(rdram, U32(ctx->r4), S32(ctx->r5));
}

RECOMP_FUNC void entry_position_from_char(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t ref = U32(ctx->r4), which = U32(ctx->r5);
    const vaddr c = U32(fn::char_by_placement_index(rdram, ctx, ref & 0xFFF));
    // Returning here or below stores nothing, so the anchor keeps its earlier position while the
    // calling operation carries on.
    if (c == 0 || !in_ram(c, 0x20)) return;
    const vaddr cam = read_u32(rdram, camera_records);
    if (!in_ram(cam, camera_record::size)) return;
    const bool aiming = (read_u32(rdram, cam + camera_record::mode_flags.offset) & 0x100) != 0;
    // The mode bit selects which of two camera angles counts. The half turn is added without
    // wrapping, so 270 becomes 450.
    const float a = read_f32(rdram, cam + (aiming ? 0x760 : camera_record::yaw.offset)) + 180.0f;
    // Cut towards zero, narrowed to 16 bits and sign-extended: -12.7 is passed as -12.
    const auto coordinate = [&](uint32_t off) { return U32(static_cast<int16_t>(trunc_w_s(read_f32(rdram, c + off)))); };
    if (which != 0) {
        fn::scene_next_anchor_store(rdram, ctx, coordinate(0x14), coordinate(0x18), coordinate(0x1C), a);
    } else {
        fn::scene_anchor_store(rdram, ctx, coordinate(0x14), coordinate(0x18), coordinate(0x1C), a);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1509C440, 0x1509C440, 0),
    GAME_FUNC(entrance_state_query, 0x1509C7C8, 0),
    GAME_FUNC(entry_position_from_char, 0x1509C8FC, 0),
};
} // namespace

extern const FunctionTable room_command_functions = functions;

} // namespace game
