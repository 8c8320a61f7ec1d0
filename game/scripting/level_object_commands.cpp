// Level object commands: scripts pause, move and set up the level's movable
// scenery and read its state and contacts.
#include "game/scripting/level_object_commands.h"

#include "game/characters/character_record.h"
#include "game/gfx/dbobj.h"
#include "dispatch_kit.h"
#include "game/kit.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/characters/character_services.h"
#include "game/framework/colour_blends.h"
#include "game/scripting/room_markers.h"

namespace game {

using namespace level_object_commands;

namespace {

using dispatch::Block;

// The object's fields as these commands use them.
constexpr uint32_t rot = dbobj::angles, pos = dbobj::pos, behaviour = dbobj::routine, param_word = dbobj::routine_params,
                   flags_a = dbobj::collision_flags, param_shorts = dbobj::pos_change, param_floats = dbobj::angle_change,
                   paused = dbobj::no_collision, flags_b = dbobj::state, flags_c = dbobj::set_up_byte,
                   param_preset = dbobj::contact_routine, param_triple = dbobj::update_state_a,
                   param_half = dbobj::near_fade, param_byte = dbobj::opacity, preset_byte = dbobj::contact_any;

// Carries out numbered script commands on one level object: change takes the numbers that alter
// it, read_state those that ask about it. Both entry points first look the object up here by the
// low byte of its code, and both answer 0 when the lookup gives nothing that lies wholly in RAM,
// so the commands themselves can use the address without checking it. Arguments come from a block
// of words in game memory, beginning at word 1.
vaddr object_of(uint8_t* rdram, recomp_context* ctx, uint32_t code) {
    const vaddr o = U32(fn::dbobj_find(rdram, ctx, code & 0xFF));
    return in_ram(o, dbobj::size) ? o : 0;
}

// Three components, each left alone where its word is the keep value.
template <typename Write>
void each_kept(const Block& b, Write&& write) {
    for (uint32_t k = 0; k < 3; k++) {
        if (b.w(1 + k) != keep) write(k, b.w(1 + k));
    }
}

// The result belongs to the command and is no success flag: 13 writes and answers 0, while 12
// answers 1 even when its marker is not found.
int32_t change(uint8_t* rdram, recomp_context* ctx, vaddr o, int32_t sub, const Block& b) {
    switch (sub) {
    case 0:
        write_u8(rdram, o + paused, 0);
        // The low four bits are raised only for an object with a behaviour; one without is just
        // unpaused.
        if (read_u32(rdram, o + behaviour) != 0) write_u8(rdram, o + flags_b, read_u8(rdram, o + flags_b) | 0x0F);
        return 1;
    case 1: write_u8(rdram, o + paused, 1); return 1;
    case 2: each_kept(b, [&](uint32_t k, int32_t w) { write_u16(rdram, o + pos + 2 * k, static_cast<uint16_t>(w)); }); return 1;
    case 3:
        // Commands 3 and 4 fill the same three words, here as floats and below as raw integers, so
        // reading them back needs the matching form: 34 after 3, and 33 after 4.
        for (uint32_t k = 0; k < 3; k++) {
            if (b.f(1 + k) != keep_fixed) write_f32(rdram, o + param_triple + 4 * k, b.fixed(1 + k));
        }
        return 1;
    case 4: each_kept(b, [&](uint32_t k, int32_t w) { write_u32(rdram, o + param_triple + 4 * k, U32(w)); }); return 1;
    case 5: write_u32(rdram, o + param_word, b.u(1)); return 1;
    // Replaces bits 0 and 1 and keeps the rest: 0x07 with 2 gives 0x06. Bit 2 is left for command
    // 7.
    case 6: write_u8(rdram, o + flags_c, static_cast<uint8_t>((read_u8(rdram, o + flags_c) & 0xFC) | (b.u(1) & 3))); return 1;
    case 7: {
        const uint8_t v = read_u8(rdram, o + flags_c);
        write_u8(rdram, o + flags_c, static_cast<uint8_t>(b.w(1) != 0 ? v | 4 : v & ~4));
        return 1;
    }
    case 8:
        // Only the upper half of the word changes: 0x00010005 with 2 becomes 0x00020005.
        write_u32(rdram, o + param_word, (read_u32(rdram, o + param_word) & 0xFFFF) | (b.u(1) << 16));
        write_u32(rdram, o + param_triple, b.u(2));
        return 1;
    case 9: fn::dynamic_mesh_effect(rdram, ctx, ptr(o)); return 0;
    case 10: {
        // Only presets whose entry lies in RAM; the table's length is the cartridge's.
        const vaddr entry = behaviour_presets + b.u(1) * preset_size;
        // The sign has its own test because a negative index can give an address before the table
        // that still lies in RAM.
        if (b.w(1) < 0 || !in_ram(entry, preset_size)) return 0;
        write_u32(rdram, o + behaviour, read_u32(rdram, entry));
        write_u32(rdram, o + param_preset, read_u32(rdram, entry + 4));
        write_u8(rdram, o + preset_byte, read_u8(rdram, entry + 11));
        return 0;
    }
    case 11: fn::dbobj_draw_group(rdram, ctx, b.u(1), b.u(2), uint32_t{read_u8(rdram, o + dbobj::id)}); return 0;
    case 12: {
        const uint32_t i = U32(fn::room_marker_index_of_id(rdram, ctx, b.u(1))) & 0xFF;
        if (i == 0xFF) return 1;
        StackFrame frame(rdram, ctx, 16);
        // The marker routine hands its floats back through game addresses, so they need room in a
        // stack frame.
        fn::room_marker_position(rdram, ctx, i, into(frame.at(0)), into(frame.at(4)), into(frame.at(8)));
        write_u16(rdram, o + pos, static_cast<uint16_t>(trunc_w_s(read_f32(rdram, frame.at(0)))));
        // The height offset is added in 64 bits, where the sum cannot overflow, and then cut to
        // 16: 120.7 with 30 gives 150.
        write_u16(rdram, o + pos + 2, static_cast<uint16_t>(low32(int64_t{trunc_w_s(read_f32(rdram, frame.at(4)))} + b.w(2))));
        write_u16(rdram, o + pos + 4, static_cast<uint16_t>(trunc_w_s(read_f32(rdram, frame.at(8)))));
        return 1;
    }
    // Clearing comes before setting, so a bit named in both words ends up set. 0x0C, clearing 4
    // and setting 1, gives 0x09.
    case 13: write_u8(rdram, o + flags_a, static_cast<uint8_t>((read_u8(rdram, o + flags_a) & ~b.u(2)) | b.u(1))); return 0;
    case 14: each_kept(b, [&](uint32_t k, int32_t w) { write_u16(rdram, o + param_shorts + 2 * k, static_cast<uint16_t>(w)); }); return 0;
    case 15: each_kept(b, [&](uint32_t k, int32_t w) { write_f32(rdram, o + param_floats + 4 * k, static_cast<float>(w)); }); return 0;
    case 16: each_kept(b, [&](uint32_t k, int32_t w) { write_f32(rdram, o + rot + 4 * k, static_cast<float>(w)); }); return 0;
    case 17: write_u16(rdram, o + param_half, static_cast<uint16_t>(b.w(1))); return 0;
    case 18: write_u8(rdram, o + param_byte, static_cast<uint8_t>(b.w(1))); return 0;
    default: return 0;
    }
}

int32_t contact(uint8_t* rdram, recomp_context* ctx, vaddr o, int32_t slot) {
    return S32(fn::dbobj_touched_by(rdram, ctx, ptr(o), U32(slot)));
}

int32_t read_state(uint8_t* rdram, recomp_context* ctx, vaddr o, int32_t sub, const Block& b) {
    switch (sub) {
    case 19: return contact(rdram, ctx, o, -1);
    case 20:
        return contact(rdram, ctx, o, S32(fn::char_slot_by_placement(rdram, ctx, b.u(1) & 0xFFFF0FFF)));
    case 21:
        // The search goes on past a character that matches but is not touching, since another slot
        // may hold the same value.
        for (uint32_t slot = 0; slot < 25; slot++) {
            if (read_s32(rdram, character_of_slot(slot)) == b.w(1) && contact(rdram, ctx, o, S32(slot)) != 0) return 1;
        }
        return 0;
    case 22: return (read_u8(rdram, o + flags_a) >> 2) & 1;
    case 23: return S32(U32(fn::dbobj_first_toucher(rdram, ctx, ptr(o))) | 0x2000);
    case 24: return read_u8(rdram, o + flags_a);
    // Compares the raw bits of the first and third words, whichever form they hold; as floats, 0.0
    // and -0.0 therefore count as different.
    case 25: return read_u32(rdram, o + param_triple) == read_u32(rdram, o + param_triple + 8);
    case 26: return read_s32(rdram, o + param_word);
    case 27: return read_u8(rdram, o + flags_c) & 3;
    case 28: return read_u8(rdram, o + paused) == 0;
    case 29:
    case 30:
    // The command number picks the axis: 30 - 29 = 1 reads pos + 2, the height.
    case 31: return read_s16(rdram, o + pos + 2 * U32(sub - 29));
    case 32: return trunc_w_s(read_f32(rdram, o + rot + 8));
    case 33:
    case 34: {
        // The comparison is unsigned, so a negative index is refused as well.
        if (b.u(1) > 2) return 0;
        const vaddr word = o + param_triple + 4 * b.u(1);
        return sub == 33 ? read_s32(rdram, word) : trunc_w_s(read_f32(rdram, word));
    }
    case 35: return (read_u8(rdram, o + flags_c) >> 2) & 1;
    default: return 0;
    }
}

} // namespace

RECOMP_FUNC void func_1509E900(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r4);
    const int32_t sub = S32(ctx->r5);
    const Block b{rdram, U32(ctx->r6)};
    const vaddr o = object_of(rdram, ctx, code);
    ctx->r2 = o != 0 ? change(rdram, ctx, o, sub, b) : 0;
}

// Answers commands 19 to 35; any other number gives 0, the same as a missing object.
RECOMP_FUNC void func_1509ED74(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r4);
    const int32_t sub = S32(ctx->r5);
    const Block b{rdram, U32(ctx->r6)};
    const vaddr o = object_of(rdram, ctx, code);
    ctx->r2 = o != 0 ? read_state(rdram, ctx, o, sub, b) : 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1509E900, 0x1509E900, 0),
    GAME_FUNC(func_1509ED74, 0x1509ED74, 0),
};
} // namespace

extern const FunctionTable level_object_command_functions = functions;

} // namespace game
