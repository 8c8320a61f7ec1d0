// The script action dispatcher's frame and its actions that store operands
// into the character's record; the actions on services, placement and the
// player side live in the script_*_actions.cpp files beside it.
#include "game/hud/script_actions.h"

#include "game/kit.h"
#include "game/characters/character_services.h"
#include "script_action_kit.h"

namespace game {

using namespace script_actions;
using namespace script_action_kit;

namespace {

constexpr uint32_t placement_pointer = 0x144;
constexpr uint32_t flags = 0x25C;

// Codes that store the low byte of op1 into a record byte.
struct ByteField {
    uint8_t code;
    uint16_t offset;
};
// These codes are reached only through the default case of field_action, so a code given its own
// case there would no longer use its row. Only the low byte is kept: op1 = 0x1FF stores 0xFF.
constexpr ByteField byte_fields[] = {
    {11, 0x13D}, {19, 0x125}, {24, 0x247}, {26, 0x20A}, {41, 0x251}, {45, 0x21E}, {48, 0x104},
    {49, 0x239}, {50, 0x10A}, {55, 0x1E4}, {56, 0x232}, {57, 0x221}, {63, 0x08A}, {73, 0x1C9},
    {79, 0x03B}, {83, 0x089}, {86, 0x065}, {88, 0x140}, {124, 0x23E}, {129, 0x275}, {131, 0x238},
    {134, 0x23D},
};

// Codes that store op1 into a record halfword, word or float.
enum class Store : uint8_t { half, word, fixed, whole };
struct ValueField {
    uint8_t code;
    uint16_t offset;
    Store store;
};
// `fixed` reads op1 as 16.16, so 0x18000 is stored as 1.5, while `whole` converts the integer
// itself, so 150 becomes 150.0. Codes 12 and 13 write the same float.
constexpr ValueField value_fields[] = {
    {87, 0x21C, Store::half}, {104, 0x010, Store::half}, {137, 0x22E, Store::half},
    {115, 0x000, Store::word}, {12, 0x03C, Store::fixed}, {13, 0x03C, Store::fixed},
    {14, 0x020, Store::fixed}, {15, 0x024, Store::fixed}, {21, 0x0B8, Store::fixed},
    {22, 0x048, Store::fixed}, {65, 0x1CC, Store::whole}, {142, 0x180, Store::whole},
};

// The operand lists of codes 34 and 35 and the indexed bytes: where they
// start and how many elements lie there; an index past them changes nothing.
constexpr uint32_t float_list = 0x2D8, float_list_length = 3;
// The run spans 0x2E4 to 0x32C and overlaps fields that other codes use: element 5 covers the
// halfword at 0x2F8, and element 14 is the PlayerState pointer at 0x31C.
constexpr uint32_t word_list = 0x2E4, word_list_length = 18;
constexpr uint32_t marker_bytes = 0x20B, marker_bytes_length = 4;
constexpr uint32_t eye_bytes = 0x6C, eye_bytes_length = 2;
constexpr uint32_t face_bytes = 0x68, face_bytes_length = 4;

// Returns false without touching the record when neither table lists the code, which lets the
// dispatcher try the next group.
bool table_field(const Action& a) {
    for (const ByteField& f : byte_fields) {
        if (f.code != a.code) continue;
        a.byte(f.offset, a.uop(1));
        return true;
    }
    for (const ValueField& f : value_fields) {
        if (f.code != a.code) continue;
        const vaddr at = a.rec + f.offset;
        switch (f.store) {
        case Store::half: write_u16(a.rdram, at, static_cast<uint16_t>(a.uop(1))); break;
        case Store::word: write_u32(a.rdram, at, a.uop(1)); break;
        case Store::fixed: write_f32(a.rdram, at, a.fixed(1)); break;
        case Store::whole: write_f32(a.rdram, at, static_cast<float>(a.op(1))); break;
        }
        return true;
    }
    return false;
}

// Runs one action on a character already known to exist. Codes with their own case are finished
// here; the others go to the tables and then to the action groups.
void field_action(const Action& a) {
    uint8_t* const rdram = a.rdram;
    const vaddr rec = a.rec;
    switch (a.code) {
    // op1 chooses between setting and clearing, and op2 is the mask. Flags 0x9 with op1 = 0 and
    // op2 = 0x8 become 0x1.
    case 1: a.word_bits(flags, a.op(1) != 0, a.uop(2)); break;
    case 2: a.word_bits(flags, true, 0x8); break;
    case 3: a.word_bits(flags, false, 0x8); break;
    case 4: a.word_bits(flags, true, 0x10); break;
    case 5: a.word_bits(flags, true, 0x1); break;
    case 6:
        a.word_bits(flags, true, 0x4);
        a.word_bits(flags, false, 0x1);
        break;
    case 10: a.word_bits(flags, false, 0x4); break;
    // Only op1 = 1 sets the bits here; other values, including 2, clear them, unlike code 1.
    case 27: a.word_bits(0x9C, a.op(1) == 1, a.uop(2)); break;
    case 29:
        for (uint32_t o : {0x89u, 0x8Au, 0x83u}) a.byte(o, a.op(1) != 0 ? 0xFF : 0);
        break;
    case 30: a.byte_bits(0x2FA, a.op(1) != 0, 0x80); break;
    case 61:
        // Three modes: op1 = 0 replaces the whole word, 1 clears the op2 bits, and other values
        // set them. In the first mode bit 0 always ends up clear: op2 = 6 stores ~7, which is
        // 0xFFFFFFF8.
        if (a.op(1) == 0) write_u32(rdram, rec + 0x94, ~(a.uop(2) | 1));
        else a.word_bits(0x94, a.op(1) != 1, a.uop(2));
        break;
    case 64: a.word_bits(0xF8, a.op(1) != 0, a.uop(2)); break;
    // Clears the op2 bits, then sets the op1 bits. 0x35 with op2 = 0x0F and op1 = 0x02 becomes
    // 0x32.
    case 80: a.byte(0x74, (read_u8(rdram, rec + 0x74) & ~a.uop(2)) | a.uop(1)); break;
    case 106: a.byte_bits(0x101, a.op(1) != 0, 1); break;
    case 107: a.byte_bits(0x101, a.op(1) == 1, a.uop(2)); break;
    case 117: {
        const uint16_t v = read_u16(rdram, rec + 0x2F8), bits = static_cast<uint16_t>(a.uop(2));
        write_u16(rdram, rec + 0x2F8, static_cast<uint16_t>(a.op(1) != 0 ? v | bits : v & ~bits));
        break;
    }
    case 25: {
        // A negative operand is stored as it is, so -1 becomes 0xFF. Otherwise op1 names a
        // placement whose slot is looked up, and the byte stays unchanged when no character is
        // found.
        if (a.op(1) < 0) {
            a.byte(0x222, a.uop(1));
            break;
        }
        const int32_t s = S32(fn::char_slot_by_placement(rdram, a.ctx, a.uop(1) & script_conditions::kind_bits));
        if (s != -1) a.byte(0x222, U32(s));
        break;
    }
    case 66:
        // Splits op1 over two bytes that are not adjacent: 0x1234 puts 0x12 at 0x246 and 0x34 at
        // 0x249.
        a.byte(0x246, U32(a.op(1) >> 8));
        a.byte(0x249, a.uop(1));
        break;
    case 70:
        a.byte(0x234, a.uop(1));
        a.byte(0x236, a.uop(2));
        a.byte(0x237, a.uop(3));
        break;
    // This code takes the value first and the index second, while 110 and 111 take the index
    // first. A negative index becomes a huge unsigned number and fails the length test.
    case 89: a.indexed_byte(marker_bytes, marker_bytes_length, a.uop(2), a.uop(1)); break;
    case 110: a.indexed_byte(eye_bytes, eye_bytes_length, a.uop(1), a.uop(2) + 10); break;
    case 111: a.indexed_byte(face_bytes, face_bytes_length, a.uop(1), a.uop(2)); break;
    case 114: {
        // A PlayerState in RAM takes the byte and a null pointer sends it to the record instead. A
        // nonzero pointer outside RAM leaves both unchanged.
        const vaddr ps = read_u32(rdram, rec + ps_pointer);
        if (ps != 0 && in_ram(ps + 0x129)) write_u8(rdram, ps + 0x129, static_cast<uint8_t>(a.uop(1)));
        else if (ps == 0) a.byte(0x222, a.uop(1));
        break;
    }
    // Stored one higher than the operand, so -1 gives 0.
    case 125: a.byte(0x328, a.uop(1) + 1); break;
    case 138:
        a.byte(0xA4, a.uop(1));
        a.byte(0xA5, a.uop(2));
        a.byte(0xA6, a.uop(3));
        write_u32(rdram, rec + 0xA0, a.uop(4));
        a.byte(0xA7, a.uop(5));
        break;
    case 127: {
        const vaddr placement = read_u32(rdram, rec + placement_pointer);
        if (in_ram(placement, 2)) write_u16(rdram, placement, static_cast<uint16_t>(a.uop(1)));
        break;
    }
    case 28:
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, rec + 0x154 + 4 * i, a.fixed(i + 1));
        break;
    case 72:
        a.byte(0xD0, a.uop(1));
        write_f32(rdram, rec + 0x114, static_cast<float>(a.op(2)));
        break;
    case 95: {
        const float v = static_cast<float>(a.op(1));
        // This code can only lower the value; an equal or larger operand leaves it alone.
        if (v < read_f32(rdram, rec + 0x44)) write_f32(rdram, rec + 0x44, v);
        break;
    }
    case 34:
        // A short argument block changes only the elements it supplies. The marker for leaving an
        // element alone is compared with the raw operand, before the conversion to float.
        for (uint32_t i = 0; i < a.operand_count() && i < float_list_length; i++) {
            if (a.op(i + 1) != keep_float) write_f32(rdram, rec + float_list + 4 * i, a.fixed(i + 1));
        }
        break;
    case 35:
        for (uint32_t i = 0; i < a.operand_count() && i < word_list_length; i++) {
            if (a.op(i + 1) != keep) write_u32(rdram, rec + word_list + 4 * i, a.uop(i + 1));
        }
        break;
    default:  // 82 and 94 do nothing
        // The first group that claims the code ends the search. The answer of player_action is
        // dropped, so an unclaimed code passes without effect.
        if (!table_field(a) && !service_action(a) && !placement_action(a)) player_action(a);
        break;
    }
}

} // namespace

RECOMP_FUNC void func_15097A8C(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t target = U32(ctx->r4), code = U32(ctx->r5);
    const vaddr block = U32(ctx->r6);
    const vaddr rec = U32(fn::char_by_placement_index(rdram, ctx, target));
    // The subtraction is unsigned, so code 0 wraps to 0xFFFFFFFF and is refused by the same
    // comparison as codes that are too large.
    if (rec == 0 || code - 1 >= code_count) {
        ctx->r2 = 0;
        return;
    }
    field_action(Action{rdram, ctx, rec, target, code, block});
    // 1 means that the character exists and the code is in range, not that something changed: code
    // 82 also answers 1.
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_15097A8C, 0x15097A8C, 0),
};
} // namespace

extern const FunctionTable script_action_functions = functions;

} // namespace game
