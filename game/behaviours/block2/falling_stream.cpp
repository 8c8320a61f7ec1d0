/*
 * Creates lit objects that carry the settings of a falling stream, either for a held item's pour
 * or for a set piece. The settings are assembled on the stack from a field table, and are copied
 * into the object once it exists. A set piece does not build its stream at once: it spawns a delay
 * object with the stream kind in its payload, and the expiry routine reads that byte and calls the
 * builder. The builder returns the object, or 0 if none was made.
 */
#include <bit>

#include "game/behaviours/block2/falling_stream.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/standard_library.h"
#include "game/characters/character_services.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace fs = falling_stream;
namespace ft = fall_tail;
namespace lo = lit_object;

// A tail value: literal bits, or a float the game's data holds.
struct Value {
    // Tells how to read bits: as the value itself, or as the address of the word that holds it.
    bool from_data;
    uint32_t bits;
};
constexpr Value f(float v) { return {false, std::bit_cast<uint32_t>(v)}; }
constexpr Value i(int32_t v) { return {false, static_cast<uint32_t>(v)}; }
// The argument is an offset into one data area, so d(0x74) reads the word at 0x800A0C74 when the
// field is written, not when the table is built.
constexpr Value d(uint32_t low) { return {true, 0x800A0C00u + low}; }

// One tail field for the held item's pour (kinds 0 and 5) and for the set
// piece's streams (kinds 1 to 4).
struct Field {
    // The width is 1, 2 or 4 bytes and must suit the field, since put writes nothing for other
    // widths.
    uint16_t offset;
    uint8_t width;
    Value pour, setpiece;
};

// Offsets missing from this table keep the zeros the stack frame was cleared to. The floor and the
// source x and z are stored separately, because they depend on the kind or on a character.
constexpr Field tail_fields[] = {
    {0x00, 4, f(6.0f), f(22.0f)},     {0x06, 2, i(10), i(6)},          {0x08, 4, d(0x74), f(22.0f)},
    {0x0E, 2, i(5), i(6)},            {0x18, 4, d(0x6C), f(-2.0f)},    {0x1C, 4, d(0x70), d(0xB4)},
    {0x28, 1, i(255), i(255)},        {0x29, 1, i(255), i(255)},       {0x2C, 4, f(14.0f), f(132.0f)},
    {0x30, 4, f(4.0f), d(0xB8)},      {0x36, 2, i(12), i(12)},         {0x38, 4, f(0.0f), d(0xBC)},
    {0x3C, 1, i(2), i(1)},            {0x3E, 2, i(2), i(3)},           {0x41, 1, i(24), i(25)},
    {0x42, 1, i(0x51), i(0x51)},      {0x44, 4, i(8), i(8)},           {0x4C, 4, i(0), i(6)},
    {0x58, 4, i(5), i(0)},            {0x60, 1, i(1), i(2)},           {0x64, 4, f(0.0f), d(0xC0)},
    {0x6C, 4, d(0x78), d(0xC4)},      {0x70, 2, i(63), i(36)},         {0x72, 2, i(0), i(26)},
    {0x74, 4, f(40.0f), d(0xC8)},     {0x78, 4, f(25.0f), d(0xCC)},    {0x7C, 2, i(56), i(600)},
    {0x7E, 2, i(-128), i(-72)},       {0x80, 4, f(-185.0f), f(-51.0f)}, {0x84, 2, i(8), i(6)},
    {0x86, 2, i(10), i(3)},           {0x88, 2, i(385), i(1300)},      {0x8C, 4, d(0x7C), f(500.0f)},
    {0x90, 4, i(0x800903C8), i(0x80090414)}, {0x94, 4, i(0), i(171)},  {0x98, 1, i(-1), i(12)},
    {0x9C, 4, d(0x80), d(0xD0)},      {0xA4, 4, f(25.0f), d(0xD4)},    {0xA8, 2, i(-63), i(-58)},
    {0xAA, 2, i(43), i(11)},          {0xAC, 4, d(0x84), d(0xD8)},     {0xB0, 4, d(0x88), f(25.0f)},
    {0xB4, 4, f(5.0f), f(15.0f)},     {0xB8, 4, f(6.0f), f(12.0f)},    {0xBC, 4, d(0x8C), f(2.75f)},
    {0xC0, 4, d(0x90), d(0xDC)},      {0xC4, 2, i(86), i(70)},         {0xC6, 2, i(3), i(4)},
    {0xC8, 2, i(3), i(2)},            {0xCA, 1, i(12), i(9)},          {0xCC, 4, d(0x94), d(0xE0)},
    {0xD4, 4, d(0x98), f(131.0f)},    {0xD8, 2, i(-62), i(-56)},       {0xDA, 2, i(7), i(10)},
    {0xDC, 4, f(270.0f), d(0xE4)},    {0xE0, 4, f(154.0f), d(0xE8)},   {0xE4, 2, i(56), i(600)},
    {0xE6, 2, i(-57), i(-223)},       {0xE8, 2, i(21), i(64)},         {0xEA, 2, i(7), i(6)},
    {0xEC, 2, i(3), i(4)},            {0xEE, 2, i(309), i(1300)},      {0xF0, 4, f(173.0f), f(500.0f)},
    {0xF4, 4, i(0x800903C8), i(0x80090414)}, {0xF8, 4, i(0), i(171)},  {0xFC, 1, i(-1), i(12)},
    {0x100, 4, f(60.0f), f(3.0f)},    {0x104, 4, f(0.0f), d(0xEC)},    {0x10C, 4, f(100.0f), f(100.0f)},
    {0x110, 4, f(100.0f), f(100.0f)}, {0x116, 2, i(440), i(440)},      {0x118, 2, i(120), i(110)},
};

// The set piece streams' x and z, by kind 1 to 4.
constexpr uint32_t setpiece_xz[4][2] = {{0x9C, 0xA0}, {0xA4, 0xA4}, {0xAC, 0xA8}, {0xB0, 0xB0}};

// The codes do not run in step with the kinds: 0xFD gives 4 and 0xFE gives 3. 0 stands for an
// unknown code, which is unambiguous because kind 0 is not a set piece stream.
constexpr uint32_t setpiece_kind_of_code(uint8_t code) {
    switch (code) {
    case 0xFB: return 1;
    case 0xFC: return 2;
    case 0xFD: return 4;
    case 0xFE: return 3;
    default: return 0;
    }
}

void put(uint8_t* rdram, vaddr at, uint8_t width, Value v) {
    // Narrow fields keep the low bits, so -128 in a two-byte field is stored as 0xFF80 and -1 in
    // one byte as 0xFF.
    const uint32_t bits = v.from_data ? read_u32(rdram, v.bits) : v.bits;
    if (width == 1) write_u8(rdram, at, static_cast<uint8_t>(bits));
    if (width == 2) write_u16(rdram, at, static_cast<uint16_t>(bits));
    if (width == 4) write_u32(rdram, at, bits);
}

} // namespace

RECOMP_FUNC void func_150DBD70(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = U32(ctx->r4) & 0xFF;
    ctx->r2 = 0;
    // An unknown kind returns 0 before the kind is used to pick data.
    if (kind >= fs::kinds) return;
    const bool setpiece = kind >= 1 && kind <= 4;
    StackFrame frame(rdram, ctx, fs::tail_written + lit_object_desc::size);
    const vaddr tail = frame.at(0), desc = frame.at(fs::tail_written);
    // The descriptor directly follows the tail in the frame, so one loop clears both.
    for (uint32_t k = 0; k < fs::tail_written + lit_object_desc::size; k += 4) write_u32(rdram, tail + k, 0);
    Vec3 base;
    if (kind == 0) {
        base = {5.0f, 115.0f, read_f32(rdram, 0x800A0C58)};
    } else if (kind == 5) {
        base = {read_f32(rdram, 0x800A0C60), read_f32(rdram, 0x800A0C64), read_f32(rdram, 0x800A0C68)};
    } else {
        // Rows start at kind 1. Kind 2 takes row 1, whose equal offsets read x and z from the same
        // word.
        const auto& xz = setpiece_xz[kind - 1];
        base = {read_f32(rdram, 0x800A0C00 + xz[0]), 736.0f, read_f32(rdram, 0x800A0C00 + xz[1])};
    }
    for (const Field& field : tail_fields) {
        put(rdram, tail + field.offset, field.width, setpiece ? field.setpiece : field.pour);
    }
    // The tail keeps its own copy of the source x and z, beside the full position written to the
    // descriptor.
    store(rdram, tail, ft::source_x, base.x);
    store(rdram, tail, ft::source_z, base.z);
    if (setpiece) {
        // The set piece's floor depends on this character's animation: 498 for animation 6,
        // otherwise -37. Without the character no stream is created.
        const vaddr c = U32(fn::char_lookup(rdram, ctx, fs::setpiece_character));
        if (c == 0) {
            ctx->r2 = 0;
            return;
        }
        store(rdram, tail, ft::floor, load(rdram, c, character_record::anim_id) == 6 ? 498.0f : -37.0f);
    } else {
        store(rdram, tail, ft::floor, kind == 0 ? read_f32(rdram, 0x800A0C5C) : 90.0f);
    }
    namespace ld = lit_object_desc;
    write_vec3(rdram, desc, base);
    store(rdram, desc, ld::timer, static_cast<int16_t>(setpiece ? 160 : 133));
    store(rdram, desc, ld::flags, lo::counts_down);
    store(rdram, desc, ld::kind, fs::kind);
    // This count has to agree with the one used to clear the parts below. A larger count there
    // would write past the 25 or 30 parts requested here.
    store(rdram, desc, ld::part_count, static_cast<uint8_t>(setpiece ? 30 : 25));
    const vaddr object = U32(fn::lit_object_create(rdram, ctx, ptr(desc), fs::tail_size, fs::part_size,
                                                   uint32_t{fs::handlers}, uint32_t{fs::handlers},
                                                   uint32_t{fs::handlers}, 0u, 0u, nullptr, 0xFFu, 1u));
    // Cleared here so that a failed creation returns 0.
    ctx->r2 = 0;
    if (object == 0) return;
    // The stack copy ends with this routine, so the object needs the settings in its own tail.
    const vaddr own_tail = load(rdram, object, lo::tail);
    fn::memcpy(rdram, ctx, into(own_tail), ptr(tail), fs::tail_written);
    // The tail's last word and the parts start zeroed: the floor-end fade and
    // the ribbon never see colours left from the heap.
    write_u32(rdram, own_tail + fs::tail_written, 0);
    const vaddr parts = load(rdram, object, lo::parts);
    const uint32_t bytes = fs::part_size * (setpiece ? 30u : 25u);
    for (uint32_t k = 0; k < bytes; k += 4) write_u32(rdram, parts + k, 0);
    // Set last, since the copy above works through the same registers and can change r2.
    ctx->r2 = reg_of(object);
}

RECOMP_FUNC void setpiece_fall_stream_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4);
    const uint8_t code = read_u8(rdram, piece + 0x72);
    // The delay object is created before the code is checked, so an unknown code has to destroy it
    // again.
    const vaddr s = U32(fn::spawn_simple_object_nq(rdram, ctx, static_cast<uint32_t>(fs::start_delay),
                                                   static_cast<uint32_t>(fs::delayed_expire), 0xFFFFFFFFu, 1u, 0u, 1u,
                                                   0xFFu, 0u));
    if (s == 0) return;
    const uint32_t kind = setpiece_kind_of_code(code);
    if (kind == 0) {
        fn::object_destroy(rdram, ctx, into(s));
        return;
    }
    // The kind travels in one payload byte, which is all that fall_stream_delayed_expire needs to
    // build the stream later.
    write_u8(rdram, s + simple_object::payload, static_cast<uint8_t>(kind));
}

RECOMP_FUNC void fall_stream_delayed_expire(uint8_t* rdram, recomp_context* ctx) {
    // The builder's result stays in r2; a stream that could not be made is not tried again here.
    fn::func_150DBD70(rdram, ctx, uint32_t{read_u8(rdram, U32(ctx->r4) + simple_object::payload)});
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_150DBD70, 0x150DBD70, 0),
    GAME_FUNC(setpiece_fall_stream_start, 0x150DDED0, 0),
    GAME_FUNC(fall_stream_delayed_expire, 0x150DDF88, 0),
};
} // namespace

extern const FunctionTable falling_stream_functions = functions;

} // namespace game
