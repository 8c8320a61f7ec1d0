/*
 * Starts emitters on a character's joints and turns their callbacks into drop effects or debris
 * chunks. A start routine gathers its settings in a Trail, and start() writes them into a zeroed
 * template on the guest stack, which joint_effect_create receives. When an emitter fires, a
 * callback unpacks point, displacement, tag and emitter from the argument registers and hands
 * them, with the point in guest memory, to a puff or chip routine. The puff routines share one
 * body driven by constant Puff records. Random numbers come from a shared generator, so the order
 * of the draws is part of the behaviour and must survive any edit.
 */
#include "game/spray_effects/joint_trail_puffs.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/behaviours/common/angles.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/drops.h"
#include "game/effects/debris_class.h"
#include "game/effects/emitters.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace jd = joint_trail_puff_data;
namespace cr = character_record;

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

// Takes the result from f0, where the guest routine leaves it. The mask lets callers pass sums
// that run past a turn or below zero: 10 - 64 becomes 202.
float table_angle(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::cos_byte_angle(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

// Turns an address whose whole record does not lie in RAM into 0, so the start routines need one
// test before they read any field.
vaddr character_at(vaddr c) { return in_ram(c, character_record::size) ? c : 0; }

// Settings in which the start routines differ. Spread and rate are float bit patterns held as
// integers, so they reach the template unchanged. The tail value goes straight to
// joint_effect_create; it is 1 in the start that later writes a byte of its own into the emitter.
struct Trail {
    uint8_t message;  // 0: none
    uint32_t spread_bits, rate_bits;
    int16_t life;
    uint8_t flags, callback, kind, joint;
    Vec3 offset;
    uint32_t tail;
};

constexpr Vec3 no_offset{0.0f, 0.0f, 0.0f}, shoulder{0.0f, -27.0f, 16.0f};

vaddr start(uint8_t* rdram, recomp_context* ctx, vaddr c, const Trail& t, uint32_t tag, uint32_t group) {
    // Sent before the new emitter exists, so the message can reach older objects but not the one
    // about to be made.
    if (t.message != 0) fn::object_broadcast_about(rdram, ctx, 40u, ptr(c), uint32_t{t.message});
    StackFrame frame(rdram, ctx, 0x50);
    const vaddr b = frame.at(0x18);
    // Guest stack memory holds leftovers from earlier calls. Clearing it first makes every
    // template field not set below read as zero.
    for (uint32_t i = 0; i < joint_emitter::template_size; i += 4) write_u32(rdram, b + i, 0);
    write_u8(rdram, b + 0x08, load(rdram, c, cr::id));
    write_u32(rdram, b + 0x0C, c);
    write_u8(rdram, b + 0x10, t.joint);
    write_vec3(rdram, b + 0x14, t.offset);
    write_u32(rdram, b + 0x20, t.spread_bits);
    write_u32(rdram, b + 0x24, t.rate_bits);
    write_u16(rdram, b + 0x28, static_cast<uint16_t>(t.life));
    write_u8(rdram, b + 0x2A, t.flags);
    write_u8(rdram, b + 0x2B, t.callback);
    write_u8(rdram, b + 0x2C, 0xFF);
    write_u8(rdram, b + 0x2D, t.kind);
    return U32(fn::joint_effect_create(rdram, ctx, ptr(b), t.tail, tag, group));
}

// The emission point and the point's motion, as the class-40 emitter hands
// them over.
struct Emission {
    Vec3 p, d;
    uint32_t tag;
    vaddr emitter;
};
// Unpacks the guest call: the first two floats arrive in f12 and f14, the others by argument word,
// and the emitter is word 6. The 16-byte check covers the tag read at offset 0x0C. On false, e is
// left unset and must not be used.
bool emission(uint8_t* rdram, const recomp_context* ctx, Emission& e) {
    const vaddr emitter = arg_word(rdram, ctx, 6);
    if (!in_ram(emitter, 0x10)) return false;
    e = {{ctx->f12.fl, ctx->f14.fl, arg_float(rdram, ctx, 2)},
         {arg_float(rdram, ctx, 3), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)},
         read_u8(rdram, emitter + 0x0C),
         emitter};
    return true;
}

// Says where the flag comes from and, if drawn, whether its draw precedes or follows the other
// four. Moving it would shift the numbers the other values receive.
enum class Flag { given, drawn_first, drawn_last };
// The vaddr members are guest addresses whose floats are read when a puff is made, not when the
// constants are built.
struct Puff {
    vaddr kv, lift_scale, lift_base;  // lift base 0: -1.0
    int32_t life_base;
    bool life_masked;                 // AND 15 in place of a remainder
    int32_t life_range, alpha_base, alpha_range;
    float size_base, size_range;
    vaddr value;                      // 0: 1.0
    Flag flag;
};

// With a base of 60 and a range of 30, the lifetime is 60 plus a remainder from 0 to 29.
constexpr Puff puff_a{jd::puff_a, jd::puff_a + 4, jd::puff_a + 8, 60, false, 30, 155, 100, 77.0f, 219.0f, 0, Flag::given};
// The masked lifetime is 10 plus 0 to 15, so life_range stays 0 and is not used as a divisor.
constexpr Puff puff_b{jd::puff_b, jd::puff_b + 8, jd::puff_b + 12, 10, true, 0, 137, 44, 142.0f, 202.0f, jd::puff_b + 4,
                      Flag::drawn_first};
constexpr Puff puff_variant{jd::variant_kv, jd::variant_lift, 0, 20, false, 30, 155, 100, 109.0f, 152.0f,
                            jd::variant_value, Flag::drawn_last};
constexpr Puff puff_plain{jd::plain_kv, jd::plain_lift, jd::plain_lift + 4, 10, true, 0, 137, 44, 142.0f, 202.0f,
                          jd::plain_value, Flag::drawn_first};

// One puff at the point, flying on with the point's displacement.
void puff(uint8_t* rdram, recomp_context* ctx, const Puff& s, uint32_t kind, uint32_t flag, uint32_t tag) {
    const vaddr point = U32(ctx->r4);
    // Because the first argument is a pointer, the calling convention passes the following floats
    // in integer registers, hence the bit conversion.
    const Vec3 d{bits_float(ctx->r5), bits_float(ctx->r6), bits_float(ctx->r7)};
    if (!in_ram(point, 12)) return;
    if (s.flag == Flag::drawn_first) flag = draw_u32(rdram, ctx) & 1;
    // The draws go into locals one statement or declarator at a time, which fixes their order.
    // Written directly as call arguments they could be evaluated in any order.
    const float r1 = draw_unit(rdram, ctx);
    const uint32_t r2 = draw_u32(rdram, ctx), r3 = draw_u32(rdram, ctx);
    const float r4 = draw_unit(rdram, ctx);
    if (s.flag == Flag::drawn_last) flag = draw_u32(rdram, ctx) & 1;
    const float kv = k(rdram, s.kv);
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr velocity = frame.at(0x48);
    // The displacement is multiplied by minus kv, so the sign of the value stored at kv decides
    // which way the puff moves.
    write_vec3(rdram, velocity, {-d.x * kv, -d.y * kv, -d.z * kv});
    // For a draw of 37, puff_b gives 10 + (37 & 15) = 15, while puff_a gives 60 + 37 % 30 = 67.
    const int32_t life =
        s.life_masked ? s.life_base + static_cast<int32_t>(r2 & 15) : value_in_range(r2, s.life_base, s.life_range);
    const float value = s.value != 0 ? k(rdram, s.value) : 1.0f;
    const float lift = r1 * k(rdram, s.lift_scale) + (s.lift_base != 0 ? k(rdram, s.lift_base) : -1.0f);
    fn::drop_effect_create(rdram, ctx, ptr(point), ptr(velocity), kind, lift, U32(life),
                           U32(value_in_range(r3, s.alpha_base, s.alpha_range)), s.size_base + s.size_range * r4, flag,
                           value, value, 0u, nullptr, 1u, 0u, tag, 1u);
}

// The callbacks' calls on to the emitters, with the point on their stack.
void emit_chip(uint8_t* rdram, recomp_context* ctx, const Emission& e, uint32_t flag) {
    // trail_chip_emit takes the point by guest address, so it is copied into a frame that stays
    // open until the call is over.
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr point = frame.at(0x20);
    write_vec3(rdram, point, e.p);
    fn::trail_chip_emit(rdram, ctx, ptr(point), flag, e.tag);
}
// The point's address and the three displacement floats fill argument words 0 to 3, so the values
// in rest start at word 4, where the puff routines look for them.
template <typename... Rest>
void emit_puff(uint8_t* rdram, recomp_context* ctx, const Emission& e, const auto& routine, Rest... rest) {
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr point = frame.at(0x20);
    write_vec3(rdram, point, e.p);
    routine(rdram, ctx, ptr(point), e.d.x, e.d.y, e.d.z, rest...);
}

} // namespace

RECOMP_FUNC void joint_trail_start_a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_at(U32(ctx->r4));
    const int16_t life = static_cast<int16_t>(ctx->r6);
    // The group is the fifth argument and lies on the guest stack; it is read before start() opens
    // a frame on the same ctx.
    const uint32_t rate = U32(ctx->r5), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    ctx->r2 = 0;
    if (c == 0) return;
    // A life of 0 selects 300 with flags 2. Another value is used as given with flags 6, so 120
    // yields a life of 120 and flags 6.
    const Trail t{jd::message_a, read_u32(rdram, jd::spread_a), rate, life == 0 ? int16_t{300} : life,
                  uint8_t(life == 0 ? 2 : 6), jd::callback_a, jd::kind_a, 1, no_offset, 0};
    ctx->r2 = start(rdram, ctx, c, t, tag, group);
}

// Differs from joint_trail_start_a in that the rate comes from game data and the life is fixed at
// 320.
RECOMP_FUNC void joint_trail_start_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_at(U32(ctx->r4));
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    ctx->r2 = 0;
    if (c == 0) return;
    const Trail t{jd::message_b, read_u32(rdram, jd::spread_b), read_u32(rdram, jd::rate_b), 320, 6,
                  jd::callback_b, jd::kind_b, 1, no_offset, 0};
    ctx->r2 = start(rdram, ctx, c, t, tag, group);
}

// Chooses by a byte from a table with 16-byte rows, indexed by the class. Byte 2 means no effect,
// 1 sets the emitter's variant byte to 1, and other values set it to 0. Class 99 is treated as 2
// without reading the table.
RECOMP_FUNC void joint_effect_by_class(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_at(U32(ctx->r4));
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    ctx->r2 = 0;
    if (c == 0) return;
    const uint32_t cls = U32(fn::func_15134070(rdram, ctx, ptr(c)));
    const uint8_t b = cls == 99 ? 2 : read_u8(rdram, jd::class_bytes + 16 * (cls & 0xFF));
    // The class lookup left its own result in v0, so the zero for the early return has to be set
    // again.
    ctx->r2 = 0;
    if (b == 2) return;
    // The character's older joint emitters are ended before the lifetime is
    // drawn: what their endings draw comes first.
    fn::object_broadcast_about(rdram, ctx, 40u, ptr(c), uint32_t{jd::message_b});
    const auto life = static_cast<int16_t>(draw_range(rdram, ctx, 40, 20));
    // The message is 0 because the broadcast has already gone out above; start() must not send a
    // second one after the lifetime draw.
    const Trail t{0, float_bits(15.0f), read_u32(rdram, jd::variant_rate), life, 6,
                  jd::callback_variant, jd::kind_variant, 2, shoulder, 1};
    const vaddr e = start(rdram, ctx, c, t, tag, group);
    // The variant byte can be written only once the emitter exists. The range check also skips a
    // failed creation, and trail_puff_by_variant later reads the same offset.
    if (in_ram(e, jd::variant + 1)) write_u8(rdram, e + jd::variant, b == 1 ? 1 : 0);
    ctx->r2 = e;
}

// Sends no message first, so emitters already running on the character are not told to end.
RECOMP_FUNC void joint_trail_plain_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_at(U32(ctx->r4));
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    ctx->r2 = 0;
    if (c == 0) return;
    const Trail t{0, read_u32(rdram, jd::plain_spread), read_u32(rdram, jd::plain_rate), 300, 2,
                  jd::callback_plain, jd::kind_plain, 2, shoulder, 0};
    ctx->r2 = start(rdram, ctx, c, t, tag, group);
}

RECOMP_FUNC void owned_trail_83_22(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = character_at(U32(ctx->r4)), owned = character_at(U32(ctx->r5));
    if (owner == 0 || owned == 0) return;
    // Both types must match. The trail is then put on the owned character, not on its owner.
    if (load(rdram, owner, cr::type) != 83 || load(rdram, owned, cr::type) != 22) return;
    fn::joint_trail_plain_start(rdram, ctx, ptr(owned), 255u, 1u);
}

RECOMP_FUNC void trail_emit_puff_or_chip(uint8_t* rdram, recomp_context* ctx) {
    Emission e;
    if (!emission(rdram, ctx, e)) return;
    const float r = draw_unit(rdram, ctx);
    // One draw makes a three-way choice: below the idle threshold nothing appears, from there up
    // to 0.25 a chip, and from 0.25 on a puff. The idle test has to come first, since small draws
    // would also pass the chip test.
    if (r < k(rdram, jd::idle_below)) return;
    if (r < 0.25f) {
        emit_chip(rdram, ctx, e, draw_unit(rdram, ctx) > 0.0f ? 1u : 0u);
        return;
    }
    const uint32_t flag = draw_unit(rdram, ctx) > k(rdram, jd::flag_above) ? 1 : 0;
    emit_puff(rdram, ctx, e, fn::trail_puff_emit_a, flag, e.tag);
}

RECOMP_FUNC void trail_emit_puff_b(uint8_t* rdram, recomp_context* ctx) {
    Emission e;
    if (emission(rdram, ctx, e)) emit_puff(rdram, ctx, e, fn::trail_puff_emit_b, e.tag);
}

RECOMP_FUNC void trail_puff_by_variant(uint8_t* rdram, recomp_context* ctx) {
    Emission e;
    if (!emission(rdram, ctx, e)) return;
    // emission() has vouched for the first 16 bytes only, so the variant's offset needs its own
    // check; variant 0 is used when it fails.
    const uint32_t variant = in_ram(e.emitter, jd::variant + 1) ? read_u8(rdram, e.emitter + jd::variant) : 0;
    emit_puff(rdram, ctx, e, fn::trail_puff_variant_emit, variant, e.tag);
}

RECOMP_FUNC void trail_puff_plain(uint8_t* rdram, recomp_context* ctx) {
    Emission e;
    if (emission(rdram, ctx, e)) emit_puff(rdram, ctx, e, fn::trail_puff_plain_emit, e.tag);
}

RECOMP_FUNC void trail_puff_emit_a(uint8_t* rdram, recomp_context* ctx) {
    // Flag and tag come from stack words 4 and 5, read here before puff() opens its frame.
    puff(rdram, ctx, puff_a, 0, arg_word(rdram, ctx, 4) & 0xFF, arg_word(rdram, ctx, 5) & 0xFF);
}

RECOMP_FUNC void trail_puff_emit_b(uint8_t* rdram, recomp_context* ctx) {
    // The flag passed as 0 is a placeholder that puff() replaces with a drawn one; the tag is word
    // 4 here.
    puff(rdram, ctx, puff_b, 0, 0, arg_word(rdram, ctx, 4) & 0xFF);
}

RECOMP_FUNC void trail_puff_variant_emit(uint8_t* rdram, recomp_context* ctx) {
    // Word 4 serves as the drop's kind here, not as its flag. The flag is drawn last.
    puff(rdram, ctx, puff_variant, arg_word(rdram, ctx, 4) & 0xFF, 0, arg_word(rdram, ctx, 5) & 0xFF);
}

RECOMP_FUNC void trail_puff_plain_emit(uint8_t* rdram, recomp_context* ctx) {
    puff(rdram, ctx, puff_plain, 0, 0, arg_word(rdram, ctx, 4) & 0xFF);
}

RECOMP_FUNC void trail_chip_emit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4);
    const uint32_t flag = U32(ctx->r5) & 0xFF, tag = U32(ctx->r6) & 0xFF;
    if (!in_ram(point, 12)) return;
    const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
    // The pitch runs from -63 to 64 before it is wrapped to a byte: a draw of 0 gives -63, which
    // becomes 193.
    const uint32_t pitch = ((draw_u32(rdram, ctx) & 127) - 63) & 0xFF;
    const float speed = (20.0f + 80.0f * draw_unit(rdram, ctx)) * k(rdram, jd::chip);
    // Lookups 64 steps apart are a quarter of the 256-step turn apart, so they form a sine and
    // cosine pair up to sign. The velocity built from them therefore has the length given by
    // speed.
    const float sp = table_angle(rdram, ctx, pitch), cp = table_angle(rdram, ctx, pitch - 64);
    const float sy = table_angle(rdram, ctx, yaw), cy = table_angle(rdram, ctx, yaw - 64);
    const float motion = k(rdram, jd::chip + 8) + k(rdram, jd::chip + 4) * draw_unit(rdram, ctx);
    const int32_t life = draw_range(rdram, ctx, 60, 40), alpha = draw_range(rdram, ctx, 155, 100);
    const float size = k(rdram, jd::chip + 12) + 4.0f * draw_unit(rdram, ctx);
    const int32_t pieces = draw_range(rdram, ctx, 3, 4);
    StackFrame frame(rdram, ctx, 0x80);
    const vaddr velocity = frame.at(0x60);
    write_vec3(rdram, velocity, {speed * sp * cy, -speed * cp, speed * sp * sy});
    fn::debris_chunk_spawn(rdram, ctx, ptr(point), ptr(velocity), motion, U32(life), U32(alpha), size, U32(pieces), flag, 1.0f,
                           1.0f, 0u, 0u, nullptr, 16u, 15u, 0u, tag, 1u);
}

namespace {
// Ties each routine to its guest address and its length in bytes. The first entry's address plus
// 224 is the second entry's address.
const GameFunction functions[] = {
    GAME_FUNC(joint_trail_start_a, 0x151AE7B0, 224),
    GAME_FUNC(trail_emit_puff_or_chip, 0x151AE890, 244),
    GAME_FUNC(trail_puff_emit_a, 0x151AE984, 304),
    GAME_FUNC(trail_chip_emit, 0x151AEAB4, 492),
    GAME_FUNC(joint_trail_start_b, 0x151AF270, 200),
    GAME_FUNC(trail_emit_puff_b, 0x151AF338, 80),
    GAME_FUNC(trail_puff_emit_b, 0x151AF388, 328),
    GAME_FUNC(joint_effect_by_class, 0x151B4CD0, 380),
    GAME_FUNC(trail_puff_by_variant, 0x151B4E4C, 88),
    GAME_FUNC(trail_puff_variant_emit, 0x151B4EA4, 316),
    GAME_FUNC(joint_trail_plain_start, 0x151B4FE0, 196),
    GAME_FUNC(trail_puff_plain, 0x151B50A4, 80),
    GAME_FUNC(trail_puff_plain_emit, 0x151B50F4, 332),
    GAME_FUNC(owned_trail_83_22, 0x151B5BA0, 80),
};
} // namespace

// A const object at namespace scope has internal linkage by default; extern makes the table
// visible to other translation units.
extern const FunctionTable joint_trail_puff_functions = functions;

} // namespace game
