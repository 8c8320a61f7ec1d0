// Joint lit-model cues: three handlers that fill the lit model's 284-byte
// descriptor (the JointSprayParams block) in their console stack frame and
// hand it to char_joint_lit_model. Fields the table does not name stay 0.
#include "game/char_behaviours/joint_cues.h"

#include <bit>

#include "game/kit.h"
#include "game/type_effects/joint_effects.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;

namespace {

// How many bytes of a value are stored, which must match the field: a word written at 0x38 would
// also overwrite the byte fields at 0x39 to 0x3B.
enum class Width : uint8_t { byte, half, word };
enum class Source : uint8_t { value, data, character, id };

// What `bits` means depends on the source: the value itself, the address to read it from, or
// nothing for character and id, which are looked up when the cue runs.
struct Value {
    Source source;
    uint32_t bits;
};
constexpr Value I(uint32_t v) { return {Source::value, v}; }
// The float travels as its bit pattern and is stored unconverted, so it belongs in word fields:
// 26.0 is written as 0x41D00000.
constexpr Value F(float v) { return {Source::value, std::bit_cast<uint32_t>(v)}; }
constexpr Value D(vaddr a) { return {Source::data, a}; }  // a float of game data
// Inside this unnamed namespace the name hides handler_kit's `chr` field list, which is why record
// fields are reached through `cr` here.
constexpr Value chr{Source::character, 0};
constexpr Value id{Source::id, 0};

// One descriptor field with its value for each handler; the index into v is the column that the
// handler passes to lit_model_cue.
struct Field {
    uint16_t offset;
    Width width;
    Value v[3];  // handlers 0x1506F1A8, 0x1506F54C, 0x15070898
};

constexpr Width B = Width::byte, H = Width::half, W = Width::word;

// Offsets rise and the fields do not overlap; the last, a half at 0x11A, ends exactly at 284
// bytes. Gaps such as 0x0A, 0x3F and 0x96 have no row. Some data addresses serve several fields:
// in the third column 0x80099EAC feeds 0x14, 0x20, 0xA4 and 0xE8, so changing that float changes
// all four.
constexpr Field desc_fields[] = {
    {0x00, W, {I(15), I(15), I(15)}},
    {0x04, W, {chr, chr, chr}},
    {0x08, B, {id, id, id}},
    {0x09, B, {I(12), I(13), I(9)}},
    {0x0C, W, {F(0.0f), F(22.0f), D(0x80099EBC)}},
    {0x10, W, {F(0.0f), F(22.0f), D(0x80099EC0)}},
    {0x14, W, {F(80.0f), F(165.0f), D(0x80099EAC)}},
    {0x18, W, {F(0.0f), F(22.0f), D(0x80099EB0)}},
    {0x1C, W, {F(0.0f), F(22.0f), D(0x80099EB4)}},
    {0x20, W, {F(102.0f), F(193.0f), D(0x80099EAC)}},
    {0x24, W, {D(0x80099DAC), D(0x80099E2C), D(0x80099EC4)}},
    {0x28, W, {D(0x80099DB0), D(0x80099E30), D(0x80099EC8)}},
    {0x2C, W, {F(1200.0f), F(370.0f), F(312.0f)}},
    {0x30, W, {F(26.0f), D(0x80099E38), D(0x80099ED0)}},
    {0x34, W, {D(0x80099DB8), D(0x80099E3C), F(5.0f)}},
    {0x38, B, {I(255), I(0), I(255)}},
    {0x39, B, {I(2), I(255), I(1)}},
    {0x3A, B, {I(255), I(0), I(255)}},
    {0x3B, B, {I(0), I(0), I(255)}},
    {0x3C, B, {I(0), I(0), I(255)}},
    {0x3D, B, {I(0), I(0), I(255)}},
    {0x3E, B, {I(200), I(159), I(180)}},
    {0x40, W, {D(0x80099DB4), D(0x80099E34), D(0x80099ECC)}},
    {0x44, W, {F(-187.0f), F(-191.0f), F(-232.0f)}},
    {0x48, W, {D(0x80099DBC), D(0x80099E40), D(0x80099ED4)}},
    {0x4C, B, {I(255), I(255), I(255)}},
    {0x50, B, {I(60), I(60), I(60)}},
    {0x51, B, {I(255), I(255), I(255)}},
    {0x52, B, {I(235), I(235), I(235)}},
    {0x53, B, {I(82), I(82), I(82)}},
    {0x54, B, {I(1), I(1), I(17)}},
    {0x58, W, {D(0x80099DC0), D(0x80099E44), D(0x80099ED8)}},
    {0x5C, W, {D(0x80099DC4), D(0x80099E48), D(0x80099EDC)}},
    {0x60, H, {I(30), I(35), I(25)}},
    {0x62, H, {I(15), I(10), I(10)}},
    {0x64, W, {D(0x80099DC8), D(0x80099E4C), D(0x80099EE0)}},
    {0x68, W, {D(0x80099DD0), D(0x80099E54), D(0x80099EE8)}},
    {0x6C, W, {D(0x80099DCC), D(0x80099E50), D(0x80099EE4)}},
    {0x70, W, {D(0x80099DD4), D(0x80099E58), D(0x80099EEC)}},
    {0x74, W, {D(0x80099DD8), D(0x80099E5C), D(0x80099EF0)}},
    {0x78, W, {D(0x80099DDC), D(0x80099E60), D(0x80099EF4)}},
    {0x7C, W, {D(0x80099DE0), F(0.0f), F(0.125f)}},
    {0x80, W, {D(0x80099DE4), D(0x80099E64), D(0x80099EF8)}},
    {0x84, W, {D(0x80099DE8), D(0x80099E68), D(0x80099EFC)}},
    {0x88, W, {D(0x80099DEC), D(0x80099E6C), D(0x80099F00)}},
    {0x8C, H, {I(12), I(15), I(12)}},
    {0x8E, H, {I(21), I(17), I(21)}},
    {0x90, W, {D(0x80099DF0), D(0x80099E70), D(0x80099F04)}},
    {0x94, B, {I(80), I(80), I(80)}},
    {0x95, B, {I(120), I(80), I(80)}},
    {0x98, W, {D(0x80099DF4), D(0x80099E74), D(0x80099F08)}},
    {0x9C, W, {F(0.0f), F(22.0f), D(0x80099EB0)}},
    {0xA0, W, {F(5.0f), F(58.0f), D(0x80099EB4)}},
    {0xA4, W, {F(100.0f), F(212.0f), D(0x80099EAC)}},
    {0xA8, W, {D(0x80099DF8), D(0x80099E24), D(0x80099EB8)}},
    {0xAC, W, {D(0x80099DFC), D(0x80099E78), D(0x80099F0C)}},
    {0xB0, W, {I(4), I(3), I(4)}},
    {0xB4, W, {I(2), I(2), I(2)}},
    {0xB8, H, {I(30), I(25), I(26)}},
    {0xBA, H, {I(17), I(10), I(16)}},
    {0xBC, W, {F(14.0f), F(6.0f), F(6.0f)}},
    {0xC0, W, {F(9.0f), F(10.0f), F(5.0f)}},
    {0xC4, W, {F(0.5f), D(0x80099E7C), D(0x80099EB8)}},
    {0xC8, W, {F(0.5f), D(0x80099E24), D(0x80099EB8)}},
    {0xCC, W, {F(25.0f), F(37.0f), F(50.0f)}},
    {0xD0, W, {D(0x80099E00), D(0x80099E80), F(0.0f)}},
    {0xD4, W, {D(0x80099E04), D(0x80099E84), D(0x80099F10)}},
    {0xD8, H, {I(80), I(80), I(80)}},
    {0xDA, H, {I(120), I(80), I(120)}},
    {0xDC, H, {I(16), I(15), I(15)}},
    {0xDE, H, {I(15), I(17), I(17)}},
    {0xE0, W, {F(0.0f), F(22.0f), D(0x80099EB0)}},
    {0xE4, W, {F(5.0f), F(130.0f), D(0x80099EB4)}},
    {0xE8, W, {F(100.0f), F(306.0f), D(0x80099EAC)}},
    {0xEC, W, {D(0x80099E08), D(0x80099E88), D(0x80099F14)}},
    {0xF0, W, {D(0x80099E0C), D(0x80099E8C), D(0x80099F18)}},
    {0xF4, H, {I(40), I(35), I(30)}},
    {0xF6, H, {I(15), I(15), I(15)}},
    {0xF8, H, {I(80), I(80), I(80)}},
    {0xFA, H, {I(80), I(100), I(80)}},
    {0xFC, W, {F(402.0f), F(198.0f), F(140.0f)}},
    {0x100, W, {D(0x80099E10), F(102.0f), F(182.0f)}},
    {0x104, W, {D(0x80099E14), D(0x80099E28), D(0x80099F1C)}},
    {0x108, W, {D(0x80099E18), D(0x80099E28), D(0x80099F20)}},
    {0x10C, W, {F(45.0f), F(89.0f), F(42.0f)}},
    {0x110, W, {D(0x80099E1C), D(0x80099E90), D(0x80099F24)}},
    {0x114, W, {D(0x80099E20), D(0x80099E94), D(0x80099F28)}},
    {0x118, H, {I(20), I(15), I(10)}},
    {0x11A, H, {I(12), I(17), I(25)}},
};

// Builds the descriptor for the current character from one column of the table. The column is used
// as an index unchecked and must be 0, 1 or 2.
void lit_model_cue(uint8_t* rdram, recomp_context* ctx, int column) {
    const vaddr c = current(rdram);
    // The descriptor starts at 0x18, and the 4 bytes added after its 284 bring the frame to 312, a
    // multiple of 8.
    StackFrame frame(rdram, ctx, 0x18 + joint_spray_params::size + 4);
    const vaddr desc = frame.at(0x18);
    // Clearing has to come before the table is applied: the gaps between fields would otherwise
    // hold whatever the stack had there, and clearing later would wipe the fields.
    for (uint32_t i = 0; i < joint_spray_params::size; i += 4) write_u32(rdram, desc + i, 0);
    for (const Field& f : desc_fields) {
        const Value& v = f.v[column];
        uint32_t bits = v.bits;
        // For game data `bits` is an address, and the word found there replaces it. At 0x30 the
        // second column reads 0x80099E38, where the first stores its literal 26.0. The read
        // happens on every call, so the cue follows the current game data.
        if (v.source == Source::data) bits = read_u32(rdram, v.bits);
        else if (v.source == Source::character) bits = c;
        else if (v.source == Source::id) bits = load(rdram, c, cr::id);
        const vaddr a = desc + f.offset;
        // Narrow fields keep the low bits only. The table uses game data and floats in word rows
        // alone, so nothing but small integers and the character's id is cut down here.
        if (f.width == Width::byte) write_u8(rdram, a, static_cast<uint8_t>(bits));
        else if (f.width == Width::half) write_u16(rdram, a, static_cast<uint16_t>(bits));
        else write_u32(rdram, a, bits);
    }
    // The descriptor lies in this function's frame, so its address holds good only until the cue
    // returns.
    fn::char_joint_lit_model(rdram, ctx, 0u, ptr(desc), 255u, 0u);
}

} // namespace

// The three handlers differ only in the column they choose, and none reads the event kind in a0. A
// new variant needs a further value in each row of desc_fields and a larger v in Field.
RECOMP_FUNC void func_1506F1A8(uint8_t* rdram, recomp_context* ctx) { lit_model_cue(rdram, ctx, 0); }
RECOMP_FUNC void func_1506F54C(uint8_t* rdram, recomp_context* ctx) { lit_model_cue(rdram, ctx, 1); }
RECOMP_FUNC void func_15070898(uint8_t* rdram, recomp_context* ctx) { lit_model_cue(rdram, ctx, 2); }

namespace {
// The same name is used for the table in joint_cues.cpp; the unnamed namespace keeps the two
// apart.
const GameFunction functions[] = {
    GAME_FUNC(func_1506F1A8, 0x1506F1A8, 0),
    GAME_FUNC(func_1506F54C, 0x1506F54C, 0),
    GAME_FUNC(func_15070898, 0x15070898, 0),
};
} // namespace

// A const at namespace scope is local to its source file by default; `extern` gives this table
// external linkage so that other files can refer to it.
extern const FunctionTable joint_lit_model_functions = functions;

} // namespace game
