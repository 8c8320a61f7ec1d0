/*
 * Gives joint chains their sound, attacks, owner flag and light, and starts one built-in chain
 * from a constant table. The routines share the chain's tail, which holds the character, the sound
 * number, the light controller and the held animations, and they read the ring of points through a
 * small view. joint_chain_start_builtin has the chain made by char_joint_lit_model and then adds
 * the two animation words that joint_chain_anim_hold compares later. A spray and its light
 * controller point at each other, so the light's destroy routines cut the spray's link before they
 * destroy the controller.
 */
#include <algorithm>
#include <bit>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/type_effects/joint_effects.h"
#include "game/audio/listeners.h"
#include "game/audio/sound_channels.h"
#include "game/lights/light_controllers.h"
#include "game/characters/attacks.h"

namespace game {

namespace {

namespace jc = joint_chain;
namespace lo = lit_object;
namespace cr = character_record;

// Base of the array of character records. joint_chain_attack_along subtracts it from a record's
// address to get the record's index.
constexpr vaddr character_records = 0x800CC2D0;
// Two parallel tables with six entries: a byte id in the first and an object pointer at the same
// index in the second.
constexpr vaddr id_slot_ids = 0x800A8A9C, id_slot_objects = 0x800E0900;
// Untimed (flag bit 0 clear) controller running routine 2 on channel 34.
constexpr uint8_t spray_light_template[6] = {2, 2, 300 >> 8, 300 & 0xFF, 34, 0};
// Eight floats at +0x18 to +0x37 plus the owner word at +0x38 make 36 bytes.
constexpr uint32_t spray_light_payload = 36;
constexpr vaddr spray_light_level = 0x800A8AF8;  // the float of the block's seventh slot
constexpr uint32_t chain_sound = 426;

vaddr tail_of(uint8_t* rdram, vaddr c) { return load(rdram, c, lo::tail); }

// A snapshot of a chain's circular point buffer. oldest is the first live slot and next is the
// slot after the newest, so walking back from next - 1 visits the points from head to far end.
// Changes made to the chain later do not show up here.
struct Ring {
    vaddr points;
    int count, oldest, next, capacity;
    // Adding the capacity before the second remainder makes negative indices wrap too: with
    // capacity 8, index -1 becomes 7. Loops can therefore count back from next without a special
    // case.
    vaddr at(int i) const { return points + jc::point_size * U32(((i % capacity) + capacity) % capacity); }
};

Ring ring_of(uint8_t* rdram, vaddr c) {
    // A part count of zero is raised to 1 so that the remainders below do not divide by zero; the
    // count is then limited to 0. In general one slot stays free, so a ring of 8 holds at most 7
    // points.
    const int capacity = std::max<int>(load(rdram, c, lo::part_count), 1);
    return {load(rdram, c, lo::parts), std::min<int>(read_u8(rdram, c + lo::live), capacity - 1),
            read_u8(rdram, c + lo::first_part) % capacity, read_u8(rdram, c + lo::end_part) % capacity, capacity};
}

// Looks the chain's character up by id in the six slots and writes the value to byte +0x14 of the
// matching object. The search stops at the first match even when that slot has no object. A
// character address outside RAM leaves everything untouched.
void owner_flag(uint8_t* rdram, vaddr c, uint8_t value) {
    const vaddr ch = load(rdram, tail_of(rdram, c), jc::character);
    if (!in_ram(ch, character_record::size)) return;
    const uint8_t id = load(rdram, ch, cr::id);
    for (uint32_t n = 0; n < 6; n++) {
        if (read_u8(rdram, id_slot_ids + n) != id) continue;
        const vaddr o = read_u32(rdram, id_slot_objects + 4 * n);
        if (o != 0 && in_ram(o + 0x14)) write_u8(rdram, o + 0x14, value);
        return;
    }
}

// The built-in chain's template: words are floats, integers or floats of
// game data; bytes and halfwords are plain values. Unnamed bytes stay 0.
enum class Put : uint8_t { byte, half, word, data };
// One write into the parameter block. For Put::data the value is an address, and the word found
// there is copied when the chain is started; for the other kinds it is the value itself, cut to
// the width of the kind.
struct Slot {
    uint16_t offset;
    Put put;
    uint32_t value;
};
// Turns a float into its bit pattern so that it fits the integer column of the table: F(7.0f) is
// 0x40E00000.
constexpr uint32_t F(float f) { return std::bit_cast<uint32_t>(f); }
constexpr Slot builtin_chain[] = {
    {0x00, Put::word, 15}, {0x09, Put::byte, 9},
    {0x0C, Put::word, F(7.0f)}, {0x10, Put::word, F(-147.0f)}, {0x14, Put::word, F(54.0f)},
    {0x18, Put::word, F(7.0f)}, {0x1C, Put::word, F(-228.0f)}, {0x20, Put::word, F(80.0f)},
    {0x24, Put::data, 0x800A8B04}, {0x28, Put::data, 0x800A8B08}, {0x2C, Put::data, 0x800A8B0C},
    {0x30, Put::data, 0x800A8B14}, {0x34, Put::data, 0x800A8B18},
    {0x38, Put::byte, 0xFF}, {0x39, Put::byte, 0}, {0x3A, Put::byte, 0xFF}, {0x3B, Put::byte, 0}, {0x3C, Put::byte, 0},
    {0x3D, Put::byte, 0}, {0x3E, Put::byte, 200},
    {0x40, Put::data, 0x800A8B10}, {0x44, Put::word, F(-234.0f)}, {0x48, Put::data, 0x800A8B1C}, {0x4C, Put::byte, 0},
    {0x50, Put::byte, 0x3C}, {0x51, Put::byte, 0xFF}, {0x52, Put::byte, 0xEB}, {0x53, Put::byte, 0x52}, {0x54, Put::byte, 0x0F},
    {0x58, Put::data, 0x800A8B20}, {0x5C, Put::data, 0x800A8B24}, {0x60, Put::half, 20}, {0x62, Put::half, 13},
    {0x64, Put::data, 0x800A8B28}, {0x68, Put::data, 0x800A8B30}, {0x6C, Put::data, 0x800A8B2C}, {0x70, Put::data, 0x800A8B34},
    {0x74, Put::data, 0x800A8B38}, {0x78, Put::data, 0x800A8B3C}, {0x7C, Put::data, 0x800A8B40}, {0x80, Put::data, 0x800A8B44},
    {0x84, Put::data, 0x800A8B48}, {0x88, Put::data, 0x800A8B4C}, {0x8C, Put::half, 12}, {0x8E, Put::half, 21},
    {0x90, Put::data, 0x800A8B50}, {0x94, Put::byte, 100}, {0x95, Put::byte, 80}, {0x98, Put::data, 0x800A8B54},
    {0x9C, Put::word, F(7.0f)}, {0xA0, Put::word, F(-218.0f)}, {0xA4, Put::word, F(150.0f)},
    {0xA8, Put::data, 0x800A8B58}, {0xAC, Put::data, 0x800A8B5C}, {0xB0, Put::word, 4}, {0xB4, Put::word, 3},
    {0xB8, Put::half, 50}, {0xBA, Put::half, 21}, {0xBC, Put::word, F(4.0f)}, {0xC0, Put::word, F(6.0f)},
    {0xC4, Put::data, 0x800A8AFC}, {0xC8, Put::data, 0x800A8AFC}, {0xCC, Put::word, F(50.0f)},
    {0xD0, Put::data, 0x800A8B60}, {0xD4, Put::data, 0x800A8B64},
    {0xD8, Put::half, 80}, {0xDA, Put::half, 175}, {0xDC, Put::half, 22}, {0xDE, Put::half, 11},
    {0xE0, Put::word, F(7.0f)}, {0xE4, Put::word, F(-218.0f)}, {0xE8, Put::word, F(150.0f)},
    {0xEC, Put::data, 0x800A8B00}, {0xF0, Put::data, 0x800A8B68},
    {0xF4, Put::half, 60}, {0xF6, Put::half, 20}, {0xF8, Put::half, 155}, {0xFA, Put::half, 100},
    {0xFC, Put::word, F(134.0f)}, {0x100, Put::word, F(120.0f)}, {0x104, Put::data, 0x800A8B00}, {0x108, Put::data, 0x800A8B6C},
    {0x10C, Put::word, F(43.0f)}, {0x110, Put::word, F(-0.25f)}, {0x114, Put::data, 0x800A8B70},
    {0x118, Put::half, 23}, {0x11A, Put::half, 11},
};
constexpr uint32_t builtin_anims = 0x30;  // the handler's two animation words, kept for the keep-alive hook
// Two words of four bytes. This amount is requested as extra tail space when the chain is made,
// and the same number of bytes is copied afterwards.
constexpr uint32_t builtin_extra = 8;

// Follows the controller's owner word at +0x38 to the spray and zeroes the light field in the
// spray's tail. The controller itself is left alone. A zero owner or an address outside RAM ends
// the routine quietly.
void light_detach(uint8_t* rdram, vaddr controller) {
    const vaddr c = read_u32(rdram, controller + 0x38);
    if (c == 0 || !in_ram(c + lo::tail, 4)) return;
    const vaddr t = tail_of(rdram, c);
    if (in_ram(t + jc::light, 4)) store(rdram, t, jc::light, 0u);
}

} // namespace

RECOMP_FUNC void joint_chain_owner_flag_set(uint8_t* rdram, recomp_context* ctx) { owner_flag(rdram, U32(ctx->r4), 1); }
RECOMP_FUNC void char_registered_flag_clear_b(uint8_t* rdram, recomp_context* ctx) { owner_flag(rdram, U32(ctx->r4), 0); }

RECOMP_FUNC void joint_chain_sound_start(uint8_t* rdram, recomp_context* ctx) {
    // The sound number goes back to the caller in r2. The follow and stop routines read theirs
    // from the tail's sound field, which char_joint_lit_model fills with the result of its value
    // hook.
    ctx->r2 = reg_of(fn::sound_play(rdram, ctx, chain_sound, 32767u, 64u, 0u, 0u));
}

// Keeps the sound at the oldest point, the far end of the chain, and not at the joint. An empty
// ring has no such point and sound 0 means there is none, so both cases return early. Coordinates
// are cut towards zero, so -12.9 becomes -12.
RECOMP_FUNC void joint_chain_sound_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const Ring r = ring_of(rdram, c);
    const uint16_t sound = load(rdram, tail_of(rdram, c), jc::sound);
    if (r.count == 0 || sound == 0) return;
    const Vec3 p = read_vec3(rdram, r.at(r.oldest));
    fn::sound_update_position(rdram, ctx, uint32_t{sound}, 32767u, 0u, 0u, 0u, trunc_w_s(p.x), trunc_w_s(p.y),
                              trunc_w_s(p.z), 500u, 5000u);
}

RECOMP_FUNC void joint_chain_sound_stop(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t sound = load(rdram, tail_of(rdram, U32(ctx->r4)), jc::sound);
    if (sound != 0) fn::sound_stop(rdram, ctx, uint32_t{sound});
}

// Returns 1 while the character's current animation equals either of the two stored words, and 0
// otherwise or when the character's address is outside RAM. As a keep-alive hook, a result of 0
// makes joint_chain_update report the chain as finished.
RECOMP_FUNC void joint_chain_anim_hold(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = tail_of(rdram, U32(ctx->r4));
    const vaddr ch = load(rdram, t, jc::character);
    ctx->r2 = 0;
    if (!in_ram(ch, character_record::size)) return;
    const uint32_t anim = load(rdram, ch, cr::anim_id);
    ctx->r2 = anim == read_u32(rdram, t + jc::held_anims) || anim == read_u32(rdram, t + jc::held_anims + 4) ? 1 : 0;
}

// One attack at most per segment, spaced a fraction of the chain's length
// apart from the head.
RECOMP_FUNC void joint_chain_attack_along(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The first argument is a pointer, so under the MIPS o32 convention this float arrives as raw
    // bits in an integer register.
    const float fraction = bits_float(ctx->r5);
    const uint32_t kind = U32(ctx->r6);
    const Ring r = ring_of(rdram, c);
    ctx->r2 = 0;
    if (r.count < 2) return;
    const vaddr t = tail_of(rdram, c);
    const vaddr ch = load(rdram, t, jc::character);
    // Relies on the length that joint_chain_shape stored last. A length of 400 with a fraction of
    // 0.25 puts the marks at 0, 100, 200 and so on.
    const float step = load(rdram, t, jc::length) * fraction;
    float next = 0.0f, run = 0.0f;
    // The walk starts at the object's own position, so the first segment lies between it and the
    // newest point.
    Vec3 newer = read_vec3(rdram, c + lo::position);
    // Index of the record in the character array: the third record gives 2.
    const uint32_t slot = (ch - character_records) / character_record::size;
    const uint32_t yaw = in_ram(ch, character_record::size) ? read_u16(rdram, ch + 0x76) : 0u;
    for (int i = 0; i < r.count; i++) {
        const vaddr p = r.at(r.next - 1 - i);
        const Vec3 q = read_vec3(rdram, p);
        const float segment = read_f32(rdram, p + jc::segment);
        run += segment;
        // next is the distance of the coming mark and run is the distance to the far end of this
        // segment. For a first segment with some length, k is 1 and the attack falls exactly on
        // the head.
        if (next <= run) {
            // A zero-length segment has no line to measure along.
            const float k = segment != 0.0f ? (run - next) / segment : 0.0f;
            // q is the older end of the segment, so k measures back towards the newer one. With
            // run 120, next 100 and a segment of 50, k is 0.4 and the point lies 40% of the way
            // from q to newer.
            const Vec3 a{q.x + (newer.x - q.x) * k, q.y + (newer.y - q.y) * k, q.z + (newer.z - q.z) * k};
            fn::area_attack_at(rdram, ctx, a.x, a.y, a.z, kind & 0xFF, slot, yaw, 0u, ptr(0u));
            next += step;
        }
        // Moves on even when no attack was made, since the next segment begins at this point.
        newer = q;
    }
    ctx->r2 = 0;
}

// Marks are a quarter of the chain's length apart. The two variants below use a half and a fifth,
// with another attack kind.
RECOMP_FUNC void joint_chain_attack_a(uint8_t* rdram, recomp_context* ctx) {
    fn::joint_chain_attack_along(rdram, ctx, ptr(U32(ctx->r4)), 0.25f, 28u);
    ctx->r2 = 0;
}

RECOMP_FUNC void joint_spray_attacks_half(uint8_t* rdram, recomp_context* ctx) {
    fn::joint_chain_attack_along(rdram, ctx, ptr(U32(ctx->r4)), 0.5f, 29u);
    ctx->r2 = 0;
}

RECOMP_FUNC void joint_chain_attack_c(uint8_t* rdram, recomp_context* ctx) {
    fn::joint_chain_attack_along(rdram, ctx, ptr(U32(ctx->r4)), 0.2f, 29u);
    ctx->r2 = 0;
}

// The controller keeps its owner at +0x38 so its destroy routines can find
// the spray again and clear the spray's link to it.
RECOMP_FUNC void joint_spray_light_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr spray = U32(ctx->r4), position = U32(ctx->r5);
    const uint32_t level = U32(ctx->r6) & 0xFF, red = U32(ctx->r7) & 0xFF;
    // Four arguments fit in registers and the rest lie on the stack. Indices count from zero, so
    // index 4 is the fifth argument.
    const uint32_t green = arg_word(rdram, ctx, 4) & 0xFF, blue = arg_word(rdram, ctx, 5) & 0xFF;
    const uint32_t tag = arg_word(rdram, ctx, 6) & 0xFF, group = arg_word(rdram, ctx, 7);
    ctx->r2 = 0;
    if (!in_ram(position, 12)) return;
    const Vec3 p = read_vec3(rdram, position);
    const StackFrame frame(rdram, ctx, 24);
    const vaddr templ = frame.at(0), where = frame.at(8);
    write_bytes(rdram, templ, spray_light_template, sizeof spray_light_template);
    // The light takes whole coordinates, so fractions are cut towards zero.
    write_u32(rdram, where, trunc_w_s(p.x));
    write_u32(rdram, where + 4, trunc_w_s(p.y));
    write_u32(rdram, where + 8, trunc_w_s(p.z));
    const vaddr controller = U32(fn::light_at_position(rdram, ctx, ptr(templ), ptr(where), level, red, green, blue, 255u, 0u,
                                                       spray_light_payload, tag, group));
    // The payload is written only after creation succeeded and its full range lies in RAM. On
    // failure the result is 0, which the chain's tail then keeps as "no light".
    if (controller != 0 && in_ram(controller + 0x18, spray_light_payload)) {
        const float block[8] = {35.0f, 5.0f, 110.0f, 1.0f, 0.0f, 7.0f, read_f32(rdram, spray_light_level), 127.0f};
        for (uint32_t i = 0; i < 8; i++) write_f32(rdram, controller + 0x18 + 4 * i, block[i]);
        // The back link used by light_detach. The floats end at +0x37, so they do not touch this
        // word.
        write_u32(rdram, controller + 0x38, spray);
    }
    ctx->r2 = reg_of(controller);
}

// A handler object makes the built-in chain for the character in its
// payload; the chain ends once that character leaves both its animations.
RECOMP_FUNC void joint_chain_start_builtin(uint8_t* rdram, recomp_context* ctx) {
    namespace sp = joint_spray_params;
    const vaddr h = U32(ctx->r4);
    ctx->r2 = 0;
    // The handler must reach as far as the end of its two animation words, 0x30 + 8 = 0x38 bytes,
    // because they are read after the chain exists.
    if (!in_ram(h, builtin_anims + builtin_extra)) return;
    const vaddr ch = read_u32(rdram, h + simple_object::payload);
    if (!in_ram(ch, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x18 + sp::size + 4);
    const vaddr p = frame.at(0x18);
    // The table sets only some bytes, and the rest of the block must read as zero and not as old
    // stack contents.
    for (uint32_t i = 0; i < sp::size; i += 4) write_u32(rdram, p + i, 0);
    for (const Slot& slot : builtin_chain) {
        const vaddr a = p + slot.offset;
        if (slot.put == Put::byte) write_u8(rdram, a, static_cast<uint8_t>(slot.value));
        else if (slot.put == Put::half) write_u16(rdram, a, static_cast<uint16_t>(slot.value));
        else write_u32(rdram, a, slot.put == Put::data ? read_u32(rdram, slot.value) : slot.value);
    }
    // The owner and its id come from the live character, so they are filled in after the constant
    // rows. char_joint_lit_model refuses a block whose owner is outside RAM.
    store(rdram, p, sp::owner, ch);
    store(rdram, p, sp::id, load(rdram, ch, cr::id));
    const vaddr chain = U32(fn::char_joint_lit_model(rdram, ctx, builtin_extra, ptr(p),
                                                     uint32_t{read_u8(rdram, h + listed_object::tag)},
                                                     uint32_t{read_u8(rdram, h + 0x01)}));
    if (chain != 0) {
        const vaddr t = tail_of(rdram, chain);
        // char_joint_lit_model zeroes the whole tail, extra bytes included, so the animation words
        // can be copied only once it has returned. Hooks that run during creation still see zeros
        // here.
        for (uint32_t i = 0; i < builtin_extra; i++) {
            write_u8(rdram, t + jc::held_anims + i, read_u8(rdram, h + builtin_anims + i));
        }
    }
    ctx->r2 = reg_of(chain);
}

RECOMP_FUNC void joint_chain_light_detach(uint8_t* rdram, recomp_context* ctx) { light_detach(rdram, U32(ctx->r4)); }

RECOMP_FUNC void joint_chain_light_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    // Detaching comes first because it reads the owner word out of the controller, which must
    // still be valid. Without it the spray would keep a pointer to a destroyed light, and
    // joint_chain_release would try to destroy it again.
    fn::joint_chain_light_detach(rdram, ctx, ptr(controller));
    fn::light_controller_destroy_retire(rdram, ctx, into(controller));
}

RECOMP_FUNC void joint_chain_light_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    // Same order as in the retiring variant: the link is cut while the controller's memory still
    // belongs to it.
    fn::joint_chain_light_detach(rdram, ctx, ptr(controller));
    fn::light_controller_destroy_free(rdram, ctx, into(controller));
}

namespace {
// Each row holds a routine, its address and its length in bytes: 0x1519BEB8 plus 104 is
// 0x1519BF20, where the second row starts.
const GameFunction functions[] = {
    GAME_FUNC(char_registered_flag_clear_b, 0x1519BEB8, 104),
    GAME_FUNC(joint_chain_owner_flag_set, 0x1519BF20, 108),
    GAME_FUNC(joint_chain_sound_start, 0x1519BF8C, 48),
    GAME_FUNC(joint_chain_sound_follow, 0x1519BFBC, 176),
    GAME_FUNC(joint_chain_sound_stop, 0x1519C06C, 48),
    GAME_FUNC(joint_spray_light_create, 0x1519C09C, 356),
    GAME_FUNC(joint_chain_light_destroy_retire, 0x1519C200, 44),
    GAME_FUNC(joint_chain_light_destroy_free, 0x1519C22C, 44),
    GAME_FUNC(joint_chain_light_detach, 0x1519C258, 20),
    GAME_FUNC(joint_chain_anim_hold, 0x1519C910, 56),
    GAME_FUNC(joint_chain_attack_a, 0x1519C948, 40),
    GAME_FUNC(joint_spray_attacks_half, 0x1519C970, 40),
    GAME_FUNC(joint_chain_attack_c, 0x1519C998, 44),
    GAME_FUNC(joint_chain_start_builtin, 0x1519C9C4, 928),
    GAME_FUNC(joint_chain_attack_along, 0x1519CDB0, 448),
};
} // namespace

extern const FunctionTable joint_chain_hook_functions = functions;

} // namespace game
