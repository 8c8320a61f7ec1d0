// Script actions on the player side of a character and on screen-wide
// state: PlayerState fields, statistics, weapons, lives and deaths, button
// presses, where texts go, view fades, the HUD health and script variables.
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/characters/talk.h"
#include "game/hud/text_queue.h"
#include "game/menus/match.h"
#include "game/menus/screen_fades.h"
#include "game/menus/screens.h"
#include "game/player/context_actions.h"
#include "script_action_kit.h"

namespace game::script_action_kit {

namespace {

using namespace script_actions;

// Codes that store op1 into a PlayerState byte, when there is one.
struct PlayerField {
    uint8_t code;
    uint16_t offset;
    bool as_flag;  // 1 when op1 is non-zero, else 0
};
// These codes are matched before the switch in player_action, so a case added there for one of
// them would not be reached.
constexpr PlayerField player_fields[] = {
    {40, 0x76, false},   {60, 0x1A, true},    {69, 0x7B, false},  {71, 0x1B, false},
    {81, 0x4A, false},   {116, 0x31, false},  {118, 0x1AE, false}, {121, 0x7D, true},
    {123, 0x1AF, false}, {126, 0x7C, false},  {132, 0x4E, false}, {140, 0x11A, false},
};

// Operation numbers handed to func_15085710 through change_stats.
constexpr uint32_t stats_set_byte = 2, stats_add_byte = 3, stats_set_word = 9, stats_add_word = 10;
constexpr uint32_t stats_word_field = 6;
constexpr uint32_t code_bit_51 = 0x200;
constexpr uint32_t no_held_weapon = 0x78;

// Returns true once the code matches, even without a PlayerState, so the action counts as handled
// and nothing is written.
bool player_field(const Action& a, vaddr ps) {
    for (const PlayerField& f : player_fields) {
        if (f.code != a.code) continue;
        // The flag form tests the whole argument before it is narrowed: 256 stores 1 as a flag,
        // but 0 as a plain byte.
        const uint32_t v = f.as_flag ? (a.op(1) != 0 ? 1 : 0) : a.uop(1);
        if (ps != 0) write_u8(a.rdram, ps + f.offset, static_cast<uint8_t>(v));
        return true;
    }
    return false;
}

// With a player count of 2, slots 0 and 1 pass and slot 2 does not.
bool player_slot(const Action& a) { return S32(a.slot()) < read_s8(a.rdram, match::player_count); }

// Does nothing for a character outside the player slots.
void change_stats(const Action& a, uint32_t operation, uint32_t value) {
    if (player_slot(a)) fn::func_15085710(a.rdram, a.ctx, a.slot(), operation, value);
}

void stats_word(const Action& a, uint32_t operation) {
    change_stats(a, operation, a.uop(1));
    // Read back after the change so the copy holds the new total. This step is not limited to
    // player slots, so the copy is refreshed even when change_stats did nothing.
    write_u32(a.rdram, counter_copy, U32(fn::func_150859AC(a.rdram, a.ctx, a.slot(), stats_word_field)));
}

// The pad record of controller c, when it lies in RAM.
vaddr pad_of(uint8_t* rdram, uint32_t c) {
    const vaddr pads = read_u32(rdram, player_pads);
    // The whole pointer table must lie in RAM before one entry is read, and the pad itself must
    // have room for the 16-bit button word. Callers take 0 as no pad.
    if (c >= pad_count || !in_ram(pads, 4 * pad_count)) return 0;
    const vaddr pad = read_u32(rdram, pads + 4 * c);
    return in_ram(pad, 2) ? pad : 0;
}

// Puts buttons both in the new-buttons table and in the pad record, so readers of either see the
// press. With 0x0100 already there, adding 0x4000 gives 0x4100, while replacing leaves 0x4000.
void press(const Action& a, uint32_t c, uint16_t buttons, bool add) {
    if (c >= pad_count) return;
    const vaddr fresh = script_conditions::pad_new_buttons + 2 * c;
    write_u16(a.rdram, fresh, static_cast<uint16_t>(add ? read_u16(a.rdram, fresh) | buttons : buttons));
    // The table entry above is written even when the controller has no usable pad record.
    if (const vaddr pad = pad_of(a.rdram, c)) {
        write_u16(a.rdram, pad, static_cast<uint16_t>(add ? read_u16(a.rdram, pad) | buttons : buttons));
    }
}

void text_pen(const Action& a) {
    fn::text_set_flags(a.rdram, a.ctx, 0u);
    // The value is the last view's index, so 2 and 3 mean three or four views. With fewer, the
    // text flags are still cleared but the pen stays put.
    const int32_t views = read_s32(a.rdram, match::last_view_index);
    if (views != 2 && views != 3) return;
    const int32_t player = a.op(1);
    // Bit 0 of the player number picks the column and bit 1 the row: player 0 is at 10, 0, player
    // 1 at 160, 0, player 2 at 10, 115 and player 3 at 160, 115.
    fn::text_set_pen(a.rdram, a.ctx, U32(static_cast<int16_t>(10 + 150 * (player & 1))),
           U32(static_cast<int16_t>(115 * (player >> 1))));
}

// An op1 of -1 is stored as 0x8000. The fields at 0x8C and 0x8F change for every kind, but those
// at 0x8A and 0x8E only for -1, 4 and 0x2000.
void held_kind(const Action& a, vaddr ps) {
    if (ps == 0) return;
    const bool none = a.op(1) == -1;
    const uint16_t kind = static_cast<uint16_t>(none ? 0x8000 : a.uop(1));
    write_u16(a.rdram, ps + 0x8C, kind);
    write_u8(a.rdram, ps + 0x8F, 0);
    if (none || a.op(1) == 4 || a.op(1) == 0x2000) {
        write_u16(a.rdram, ps + 0x8A, kind);
        write_u8(a.rdram, ps + 0x8E, 2);
    }
}

} // namespace

// The player state may be 0 for a character without one, so each case that writes through ps tests
// it first. As with the placement actions, true means the code was recognised, not that something
// changed.
bool player_action(const Action& a) {
    uint8_t* const rdram = a.rdram;
    const vaddr rec = a.rec, ps = a.player_state();
    if (player_field(a, ps)) return true;
    switch (a.code) {
    case 37:
        if (ps != 0) {
            write_u16(rdram, ps + 0x8, static_cast<uint16_t>(a.uop(1)));
            write_u16(rdram, ps + 0xE, 166);
        }
        break;
    case 54:
        if (ps != 0) {
            // Here op1 chooses between setting and clearing and op2 is the mask; code 112 takes
            // them the other way round. With 0x05 stored and mask 0x04, setting keeps 0x05 and
            // clearing leaves 0x01.
            const uint8_t v = read_u8(rdram, ps + 0x20), bits = static_cast<uint8_t>(a.uop(2));
            write_u8(rdram, ps + 0x20, static_cast<uint8_t>(a.op(1) != 0 ? v | bits : v & ~bits));
        }
        break;
    case 59:
        if (ps != 0) {
            // Bits are only added at 0x32, whereas the value at 0x34 is replaced, and only when
            // the argument count is 4.
            write_u16(rdram, ps + 0x32, static_cast<uint16_t>(read_u16(rdram, ps + 0x32) | a.uop(1)));
            if (a.arg_count() == 4) write_u16(rdram, ps + 0x34, static_cast<uint16_t>(a.uop(2)));
        }
        break;
    case 97: held_kind(a, ps); break;
    case 112:
        if (ps != 0) {
            const uint8_t v = read_u8(rdram, ps + 0x128), bits = static_cast<uint8_t>(a.uop(1));
            write_u8(rdram, ps + 0x128, static_cast<uint8_t>(a.op(2) != 0 ? v | bits : v & ~bits));
        }
        break;
    case 31: fn::player_mode_byte_set(a.rdram, a.ctx, ptr(rec), a.uop(1) & 0xFFF); break;
    case 38: fn::player_state_byte_set(a.rdram, a.ctx, a.target, 0u, a.uop(1)); break;
    case 39:
        fn::player_state_byte_set(a.rdram, a.ctx, a.target, 1u, a.uop(1));
        if (a.arg_count() == 3 && a.op(1) == 0 && ps != 0) write_u8(rdram, ps + no_held_weapon, 0);
        break;
    case 108:
        // Only kinds 9 and 59 do anything; another kind is accepted without effect.
        if (a.op(1) == 9) fn::player_equip_kind9(a.rdram, a.ctx, into(rec));
        if (a.op(1) == 59) fn::player_equip_kind59(a.rdram, a.ctx, into(rec));
        break;
    case 109:
        if (a.op(1) == 9) fn::player_unequip(a.rdram, a.ctx, into(rec));
        break;
    case 33:
        // Goes straight to the target without the player_slot test used by codes 98 to 101. The
        // first two values are sign-extended from 16 bits, so 0xFFFF is passed as -1.
        fn::func_15085710(a.rdram, a.ctx, U32(static_cast<int16_t>(a.target)), U32(static_cast<int16_t>(a.uop(1))), a.uop(2));
        break;
    case 98: stats_word(a, stats_add_word); break;
    case 99: stats_word(a, stats_set_word); break;
    case 100: {
        // Outside a multiplayer room, the code bit replaces the script's own value with 51.
        const bool code_51 = read_u8(rdram, match::multiplayer_room) == 0 &&
                             (read_u32(rdram, screens::code_bits) & code_bit_51) != 0;
        change_stats(a, stats_set_byte, code_51 ? 51 : a.uop(1));
        break;
    }
    case 101: change_stats(a, stats_add_byte, a.uop(1)); break;
    case 130: {
        // The rule options read as 0 while player_respawn runs and are put back afterwards. An
        // early exit between the two writes would leave them cleared.
        const uint16_t saved = read_u16(rdram, match::rule_options);
        write_u16(rdram, match::rule_options, 0);
        fn::player_respawn(a.rdram, a.ctx, into(rec));
        write_u16(rdram, match::rule_options, saved);
        break;
    }
    case 133: fn::player_lose_life(a.rdram, a.ctx, a.slot()); break;
    case 135: fn::func_1507CD64(a.rdram, a.ctx, into(rec), 15u); break;
    case 136: fn::func_1507CD64(a.rdram, a.ctx, into(rec), 9u); break;
    // Replaces the buttons of the controller named by op1, while code 85 adds one button to those
    // of the character's own slot.
    case 46: press(a, a.uop(1), static_cast<uint16_t>(a.uop(2)), false); break;
    case 85: press(a, a.slot(), b_button, true); break;
    case 102: fn::text_set_anchor(a.rdram, a.ctx, ptr(rec), a.uop(1)); break;
    case 103: text_pen(a); break;
    case 139:
        // Slots beyond the last view have no screen area to fade, so they are skipped.
        if (S32(a.slot()) <= read_s32(rdram, match::last_view_index)) {
            fn::fade_start(a.rdram, a.ctx, a.uop(1), a.uop(2), a.uop(3), a.uop(4), a.uop(5), a.slot());
        }
        break;
    case 32:
        a.byte(0x1CA, a.uop(1));
        // With an argument count of 4, the value is also copied to both HUD segment bytes;
        // otherwise only the character's own byte changes.
        if (a.arg_count() == 4) {
            write_u8(rdram, hud_health_segments, static_cast<uint8_t>(a.uop(1)));
            write_u8(rdram, hud_health_segments + 1, static_cast<uint8_t>(a.uop(1)));
        }
        break;
    case 51:
        // The index is compared unsigned, so a negative one becomes very large and is refused like
        // one past the table.
        if (a.uop(1) < script_float_count) write_f32(rdram, script_float_table + 4 * a.uop(1), a.fixed(2));
        break;
    case 105: write_u8(rdram, script_flag_byte, static_cast<uint8_t>(read_u8(rdram, script_flag_byte) | a.uop(1))); break;
    default: return false;
    }
    return true;
}

} // namespace game::script_action_kit
