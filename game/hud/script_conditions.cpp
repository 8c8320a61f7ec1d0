// The script condition evaluator's frame and its questions about character,
// player and game state; the position questions live in
// script_position_conditions.cpp.
#include "game/hud/script_conditions.h"

#include "game/characters/character_record.h"
#include "game/kit.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/characters/player_stats.h"
#include "game/chardraw/attachments.h"
#include "game/menus/match.h"
#include "script_condition_kit.h"

namespace game {

using namespace script_conditions;
using namespace script_condition_kit;

namespace {

constexpr uint32_t ps_pointer = 0x31C;
// Bounds the word list read by question 178.
constexpr uint32_t record_size = character_record::size;

// How a plain field read turns into the answer.
enum class Read : uint8_t { u8, s8, u16, masked, trunc, fixed, nonzero, equals };
enum class From : uint8_t { record, player_state, global };

struct FieldQuestion {
    uint16_t code;
    From from;
    uint32_t offset;  // into the record or PlayerState, or a console address
    Read read;
    uint32_t arg = 0;  // the mask of `masked`, the value of `equals`
};

// This table is searched before the position questions and state_answer, so a code added here
// takes precedence over a case there. A `masked` row answers with the bits themselves: code 163
// gives 0x40 or 0, not 1 or 0.
constexpr FieldQuestion field_questions[] = {
    {145, From::record, 0x232, Read::u8},           // move key
    {146, From::record, 0x21C, Read::u16},
    {147, From::record, 0x1CA, Read::u8},
    {148, From::record, 0x13D, Read::nonzero},      // held by someone
    {150, From::record, 0x0AD, Read::equals, 1},    // in water
    {159, From::record, 0x048, Read::trunc},        // animation speed
    {160, From::record, 0x223, Read::u8},
    {161, From::record, 0x234, Read::u8},
    {162, From::player_state, 0x57, Read::nonzero},
    {163, From::record, 0x25C, Read::masked, 0x40},
    {164, From::record, 0x07A, Read::u16},          // yaw
    {168, From::record, 0x104, Read::nonzero},
    {169, From::player_state, 0x77, Read::u8},
    {170, From::player_state, 0x78, Read::u8},      // held weapon kind
    {171, From::player_state, 0x79, Read::u8},
    {173, From::record, 0x251, Read::u8},
    {174, From::record, 0x03C, Read::trunc},        // speed
    {179, From::record, 0x040, Read::fixed},        // facing
    {180, From::record, 0x10A, Read::u8},
    {184, From::record, 0x2CA, Read::s8},
    {188, From::record, 0x13C, Read::u8},           // raw holding link
    {190, From::record, 0x020, Read::trunc},        // vertical speed
    {192, From::player_state, 0x1B, Read::u8},
    {193, From::player_state, 0x4E, Read::u8},
    {194, From::record, 0x03B, Read::u8},           // character id
    {195, From::record, 0x0F4, Read::masked, 0xFFFFFFFF},
    {196, From::record, 0x25C, Read::masked, 0xFFFFFFFF},
    {197, From::record, 0x089, Read::u8},
    {212, From::player_state, 0x78, Read::u8},
    {216, From::record, 0x0AD, Read::u8},
    {217, From::record, 0x0A9, Read::equals, 2},
    {218, From::record, 0x180, Read::trunc},
    {221, From::player_state, 0x23, Read::s8},
    {223, From::player_state, 0x1AE, Read::s8},
    {224, From::record, 0x150, Read::fixed},
    {225, From::record, 0x125, Read::u8},
    {226, From::player_state, 0x7D, Read::u8},
    {227, From::global, respawn_flag, Read::u8},
    {228, From::global, death_flag, Read::u8},
    {229, From::record, 0x275, Read::u8},
    {232, From::record, 0x084, Read::u16},          // animation id
    {233, From::player_state, 0x51, Read::u8},
    {236, From::player_state, 0x95, Read::u8},
    {239, From::record, 0x000, Read::masked, 0xFFFFFFFF},
    {243, From::record, 0x0A9, Read::equals, 2},
};

// The PlayerState of a character, or 0 for one without (every PlayerState
// question then answers 0).
vaddr player_state(const Question& q) {
    // The whole 0x200 bytes must lie in RAM, which covers the PlayerState offsets read by the
    // table and by state_answer.
    const vaddr ps = read_u32(q.rdram, q.rec + ps_pointer);
    return in_ram(ps, 0x200) ? ps : 0;
}

// An empty result means that the code is not in the table. That differs from an answer of 0, which
// ends the search in the caller.
std::optional<uint32_t> field_answer(const Question& q) {
    for (const FieldQuestion& f : field_questions) {
        if (f.code != q.code) continue;
        // Stays 0 for global rows, whose offset is already a full address.
        vaddr base = 0;
        if (f.from == From::record) base = q.rec;
        else if (f.from == From::player_state && (base = player_state(q)) == 0) return 0u;
        const vaddr a = base + f.offset;
        switch (f.read) {
        case Read::u8: return read_u8(q.rdram, a);
        // Sign-extended, so a byte of 0xFF answers 0xFFFFFFFF, which is -1 to a script.
        case Read::s8: return U32(read_s8(q.rdram, a));
        case Read::u16: return read_u16(q.rdram, a);
        case Read::masked: return read_u32(q.rdram, a) & f.arg;
        // Rounds toward zero: -2.7 answers -2. The `fixed` case below scales first and so keeps
        // the fraction: 1.5 answers 98304.
        case Read::trunc: return U32(trunc_w_s(read_f32(q.rdram, a)));
        case Read::fixed: return U32(trunc_w_s(read_f32(q.rdram, a) * 65536.0f));
        case Read::nonzero: return read_u8(q.rdram, a) != 0 ? 1u : 0u;
        case Read::equals: return read_u8(q.rdram, a) == f.arg ? 1u : 0u;
        }
    }
    return std::nullopt;
}

// The record of slot s, or 0 past the records.
vaddr record_of(int64_t s) {
    // The parameter is signed and wide because callers subtract 1 or 100 from a stored byte, and a
    // result below zero has to mean no record.
    return s >= 0 && s < character_data::slot_count ? character_of_slot(static_cast<uint32_t>(s)) : 0;
}

// Takes bit `bit` of the halfword at +0x22C once.
uint32_t take_flag(const Question& q, uint16_t bit) {
    // Asking changes the record: the bit is cleared as it is read, so a second question answers 0
    // until the bit is set again. The answer is the bit's own value, 0x100 or 0x200.
    const uint16_t v = read_u16(q.rdram, q.rec + 0x22C);
    write_u16(q.rdram, q.rec + 0x22C, v & static_cast<uint16_t>(~bit));
    return v & bit;
}

uint32_t moves_class(uint32_t m) {
    switch (m) {
    case 3: case 9: case 21: return 2;
    case 20: case 22: case 24: case 35: case 36: case 55: case 56: case 57: case 63: case 65: return 1;
    case 33: case 34: return 3;
    default: return 0;
    }
}

// Last stage of the search, where a code without a case answers 0. Codes 182, 209, 210 and 230
// also write to memory, so repeating one of them can give a different answer.
uint32_t state_answer(const Question& q) {
    uint8_t* const rdram = q.rdram;
    recomp_context* const ctx = q.ctx;
    const vaddr ps = player_state(q);
    switch (q.code) {
    case 149: {
        const uint8_t link = q.u8(0x13C);
        const int32_t s = S32(fn::char_slot_by_placement(rdram, ctx, U32(q.op(1)) & kind_bits));
        // Links are stored as slot + 100, so a link of 103 matches slot 3. Without the s >= 0
        // test, a failed lookup of -1 would match a link byte of 99.
        return s >= 0 && link == s + 100 ? 1 : 0;  // no such character: no link
    }
    case 165:
        return U32(fn::func_150859AC(rdram, ctx, U32(static_cast<int16_t>(q.target)),
                                     U32(static_cast<int16_t>(q.op(1)))));
    case 166: return q.f(0x1CC) - q.f(0x18) > 150.0f ? 1 : 0;
    case 167: return U32(fn::player_mode_byte(rdram, ctx, ptr(q.rec))) | 0xD000;
    case 175:
        if (ps == 0) return 0;
        // The byte at +0x16 takes precedence: when both fields are nonzero the answer is 2.
        return read_u8(rdram, ps + 0x16) != 0 ? 2 : read_s16(rdram, ps + 8) != 0 ? 1 : 0;
    case 178: {
        // The word list has 18 words before the record ends.
        const uint32_t i = U32(q.op(1));
        // The bound is computed in 64 bits. In 32 bits an index of 0x40000000 would wrap to offset
        // 0 and pass; here it answers 0, as a negative operand does.
        return 0x2E4 + 4ull * i + 4 <= record_size ? read_u32(rdram, q.rec + 0x2E4 + 4 * i) : 0;
    }
    case 181: {
        const uint8_t v = q.u8(0x10A);
        // Bit 7 says that the low seven bits hold a slot: 0x83 means slot 3, while 0x03 means none
        // and answers 0xFFFF.
        const vaddr other = (v & 0x80) != 0 ? record_of(v & 0x7F) : 0;
        return other != 0 ? read_u32(rdram, other) : 0xFFFF;
    }
    case 182: {
        const vaddr a = last_attacker + U32(q.slot());
        const uint8_t b = read_u8(rdram, a);
        // Clears the top bit after the read, so the answer carries it once and later ones hold
        // only the low seven bits.
        write_u8(rdram, a, b & 0x7F);
        return b;
    }
    case 187: {
        // The byte holds slot + 1. Zero becomes -1, which record_of turns into no record, and the
        // answer is then 0xFFFFFFFF.
        const vaddr owner = record_of(int64_t{q.u8(0x65)} - 1);
        return owner != 0 ? read_u8(rdram, owner + 0x13F) : 0xFFFFFFFF;
    }
    // The fraction is dropped before scaling, unlike in a `fixed` table row: 2.75 answers 131072,
    // not 180224.
    case 191: return U32(trunc_w_s(static_cast<float>(trunc_w_s(q.f(0x28))) * 65536.0f));
    case 198: {
        const int32_t s = q.slot();
        // The lookup is made only for slots below the player count; characters past it answer 0.
        return s < read_s8(rdram, character_data::player_count)
                   ? U32(fn::func_150859AC(rdram, ctx, U32(s), 6u))
                   : 0;
    }
    // The two ways to a nonzero answer give different values: 1 for the 0xFF byte, 0x800 for the
    // flag.
    case 199: return q.u8(0x211) == 0xFF ? 1 : read_u32(rdram, q.rec + 0x25C) & 0x800;
    case 209: return take_flag(q, 0x100);
    case 210: return take_flag(q, 0x200);
    case 211: return ps != 0 ? moves_class(read_u8(rdram, ps + 0x75) & 0x7F) : 0;
    case 213: return U32(fn::mp_free_for_all(rdram, ctx));
    case 214: return U32(fn::func_151E565C(rdram, ctx));
    case 215:
        // The second test is an exact float comparison, so it holds only while the field equals
        // the global value, not when it is merely near it.
        return q.f(0x1CC) - q.f(0x18) > 600.0f && q.f(0x118) == read_f32(rdram, deep_fall_value) ? 1 : 0;
    case 220:
        if (ps == 0 || read_s8(rdram, ps + 0x195) == 0) return 0;
        // The byte is sign-extended before bit 7 is set: 5 answers 0x85, while -1 answers
        // 0xFFFFFFFF.
        return U32(int32_t{read_s8(rdram, ps + 0x196)}) | 0x80;
    case 222: return U32(q.slot());
    case 230: {
        const uint8_t v = q.u8(0x275);
        if (v == 0) return 0;
        // Cleared before the comparison, so asking about the wrong character uses up the event
        // too. Code 229 reads the same byte without clearing it.
        write_u8(rdram, q.rec + 0x275, 0);
        const vaddr other = record_of(int64_t{v} - 1);
        return other != 0 && read_u8(rdram, other + 4) == U32(q.op(1)) ? 1 : 0;
    }
    case 234: {
        const uint32_t a = U32(fn::char_find_attachment(rdram, ctx, ptr(q.rec), q.op(1), q.op(2)));
        return a != 0 ? read_u32(rdram, a + 0x38) : 0;
    }
    // The low 12 bits of the target index an array of halfwords, so target 2 reads at +4.
    case 237: return read_u16(rdram, pad_new_buttons + 2 * (q.target & 0xFFF));
    case 240: return U32(int32_t{read_s8(rdram, round_places + q.u8(0x128))});
    case 241: return (q.u8(0x74) & 0xF) == 0xF ? 1 : 0;
    case 242: {
        const uint8_t link = q.u8(0x13C);
        // Link values 1 to 99 give a negative slot and answer 0, as does no link. A held character
        // whose byte is 5 answers 0x2005.
        const vaddr held = link != 0 ? record_of(int64_t{link} - 100) : 0;
        return held != 0 ? 0x2000 | read_u8(rdram, held + 0x13F) : 0;
    }
    default: return 0;
    }
}

} // namespace

namespace script_condition_kit {

int32_t Question::slot() const { return static_cast<int32_t>(slot_of_character(rec)); }

vaddr Question::character(uint32_t n) const {
    return U32(fn::char_by_placement_index(rdram, ctx, U32(op(n)) & kind_bits));
}

} // namespace script_condition_kit

// Answers one question in r2. Codes that make sense without a character are settled first; the
// rest need a record and a code in range, or the answer is 0.
RECOMP_FUNC void func_15099C14(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t target = U32(ctx->r4), code = U32(ctx->r5);
    const vaddr block = U32(ctx->r6);
    // Handled before the lookup because it concerns the room placement itself, whether or not a
    // character belongs to it.
    if (code == 183) {
        ctx->r2 = reg_of(fn::room_placement_index(rdram, ctx, target & 0xFF));
        return;
    }
    const vaddr rec = U32(fn::char_by_placement_index(rdram, ctx, target));
    const bool found = rec != 0;
    if (code == 176 || code == 177) {
        const uint32_t first = found ? read_u32(rdram, rec) : 0;
        // Here a missing character counts as yes. Code 177 also says yes when the record's first
        // word is 8 or 39.
        ctx->r2 = !found || (code == 177 && (first == 8 || first == 39)) ? 1 : 0;
        return;
    }
    if (!found || code < first_code || code > last_code) {
        ctx->r2 = 0;
        return;
    }
    const Question q{rdram, ctx, rec, target, code, block};
    std::optional<uint32_t> answer = field_answer(q);
    // The order matters: state_answer has no way to decline a code, so it must come after the two
    // that can.
    if (!answer) answer = position_answer(q);
    // The cast through int32_t sign-extends the answer into the register, so 0xFFFFFFFF arrives as
    // -1.
    ctx->r2 = static_cast<gpr>(static_cast<int32_t>(answer ? *answer : state_answer(q)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_15099C14, 0x15099C14, 0),
};
} // namespace

extern const FunctionTable script_condition_functions = functions;

} // namespace game
