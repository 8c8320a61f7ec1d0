// Joint sprite, light and debris cues. Offsets, vectors, joint lists and
// most ranges are game data named by console address.
#include "game/char_behaviours/joint_cues.h"

#include "game/kit.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/block3/explosions.h"
#include "game/debris_effects/puff_bursts.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/floor_contact.h"
#include "game/lights/light_controllers.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/debris.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;

namespace {

// A float of the table or one of game data.
struct Num {
    vaddr data;
    float value;
    // An address of 0 marks a literal, so K(0) yields 0.0, while G(a) is read from game data
    // afresh on each call.
    float get(uint8_t* rdram) const { return data != 0 ? read_f32(rdram, data) : value; }
};
constexpr Num K(float v) { return {0, v}; }
constexpr Num G(vaddr a) { return {a, 0.0f}; }

// Arguments of one class11 spawn: triple a is passed before triple b, and the last two fields end
// the call.
struct Launch {
    uint32_t kind;
    Num a[3], b[3];
    uint32_t last_byte;
    float last_float;
};

// The four launch handlers pick their row by index, so moving a row changes which handler launches
// what.
constexpr Launch launches[] = {
    {20, {K(482), K(-127), K(-45)}, {G(0x80099E98), K(-211), K(-114)}, 0, 0.0f},
    {20, {K(241), K(-127), K(-45)}, {K(418), K(-211), K(-114)}, 0, 0.0f},
    {26, {K(-181), K(-218), K(-1)}, {G(0x80099E9C), K(-584), K(-2)}, 0, 0.0f},
    {1, {K(0), K(0), G(0x80099EA0)}, {K(0), K(0), K(414)}, 1, 50.0f},
};

// Besides the row and the current character, only one random draw varies the spawn: u becomes 10 u
// + 40, so 0.5 passes 45.0.
void launch_class11(uint8_t* rdram, recomp_context* ctx, const Launch& l) {
    const vaddr c = current(rdram);
    const float u = fn::rand_unit(rdram, ctx);
    fn::class11_spawn_facing_b(rdram, ctx, ptr(c), uint32_t{load(rdram, c, cr::id)}, l.kind, 0xFFFFFFFFu,
                               l.a[0].get(rdram), l.a[1].get(rdram), l.a[2].get(rdram), l.b[0].get(rdram),
                               l.b[1].get(rdram), l.b[2].get(rdram), 3u, 3u, 5u, 20.0f, u * 10.0f + 40.0f, l.last_byte,
                               l.last_float);
}

// Rounds toward zero and keeps a negative as its two's complement bits: -3.7 becomes -3, stored as
// 0xFFFFFFFD.
uint32_t trunc_int(float f) { return U32(trunc_w_s(f)); }

// A light at a point: the LightCtrlBlock {3, 255, lifetime, 0} in the frame,
// the point as three integers in the frame too, handed by address;
// lifetime drawn before size.
void point_light(uint8_t* rdram, recomp_context* ctx, const Vec3& p, uint32_t life_add, uint32_t life_mod,
                 uint32_t size_add, uint32_t size_mod, uint32_t last_word) {
    // Both pointers handed to light_at_position lie in this frame, so it has to stay open until
    // that call returns.
    StackFrame frame(rdram, ctx, 0x48);
    const vaddr block = frame.at(0x40), point = frame.at(0x30);
    write_u32(rdram, point, trunc_int(p.x));
    write_u32(rdram, point + 4, trunc_int(p.y));
    write_u32(rdram, point + 8, trunc_int(p.z));
    write_u8(rdram, block, 3);
    write_u8(rdram, block + 1, 255);
    // The parameters come as add, then mod, the reverse of the count and value pairs in
    // GlowSprite. With 10 and 6 the lifetime is 10 to 15; a mod of 0 would divide by zero.
    write_u16(rdram, block + 2, static_cast<uint16_t>(life_add + fn::rand_u32(rdram, ctx) % life_mod));
    write_u8(rdram, block + 4, 0);
    // With 55 and 201 the size is 55 to 255. Swapping the two draws would hand each value the
    // other's random number.
    const uint32_t size = size_add + fn::rand_u32(rdram, ctx) % size_mod;
    fn::light_at_position(rdram, ctx, ptr(block), ptr(point), size, 255u, 255u, 255u, 255u, 0u, 0u, 255u, last_word);
}

// The floor contact under c in the frame (36 bytes at `contact`): the
// record first, the character second.
void floor_touch(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr contact) {
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
}

constexpr vaddr glow1_offset = 0x80099B88, glow1_vector = 0x80099B94, glow1_size_add = 0x80099F2C;
constexpr vaddr glow_shake_offset = 0x80099BA0, glow_shake_vector = 0x80099BAC;
// These four bytes end where joint15_offset begins, so an index past 3 would take bytes of that
// offset for a joint number.
constexpr vaddr flash_joints = 0x80099BB8;    // four joint numbers
constexpr vaddr flash_offset = 0x800A5480;
constexpr vaddr joint15_offset = 0x80099BBC;
// Three offsets fill the space up to 0x80099BEC, the first burst table, so raising the count in
// joint7_debris_cue would read that table as a point.
constexpr vaddr joint7_offsets = 0x80099BC8;  // three 12-byte offsets
constexpr vaddr burst_tables[2] = {0x80099BEC, 0x80099C04};
// Kept as bits so that the exact float is passed. It belongs to the 1013.0 handed just before it;
// change both together.
constexpr float shake_reciprocal = std::bit_cast<float>(0x3A8163D3u);  // about 1/1013

} // namespace

RECOMP_FUNC void func_1506F8F0(uint8_t* rdram, recomp_context* ctx) { launch_class11(rdram, ctx, launches[0]); }
RECOMP_FUNC void func_1506F9C0(uint8_t* rdram, recomp_context* ctx) { launch_class11(rdram, ctx, launches[1]); }
RECOMP_FUNC void func_1506FA90(uint8_t* rdram, recomp_context* ctx) { launch_class11(rdram, ctx, launches[2]); }
RECOMP_FUNC void func_1506FD30(uint8_t* rdram, recomp_context* ctx) { launch_class11(rdram, ctx, launches[3]); }

// Lifetime is 4 to 8 and size 4 to 6. The point is the record's own position, so no joint matrix
// is needed and drawn() is not asked.
RECOMP_FUNC void char_feet_light(uint8_t* rdram, recomp_context* ctx) {
    point_light(rdram, ctx, read_vec3(rdram, current(rdram) + cr::pos), 4, 5, 4, 3, 1);
}

// The low byte of a0 is handed on unchanged. The flash is placed at the current character even
// when another character is its source.
RECOMP_FUNC void char_ground_flash_cue(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t b = U32(ctx->r4) & 0xFF;
    const vaddr c = current(rdram);
    // The byte holds slot + 1: 3 gives the record of slot 2. For 0 or a number past the records
    // the result is 0, and the character becomes its own source.
    const vaddr hitter = record_of_slot_plus_one(load(rdram, c, cr::target));
    const vaddr source = hitter != 0 ? hitter : c;
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr p = frame.at(0x24);
    // The callee gets the address of this copy, not one inside the character's record.
    write_vec3(rdram, p, read_vec3(rdram, c + cr::pos));
    fn::char_ground_flash(rdram, ctx, ptr(source), ptr(c), ptr(p), b, 0u, 255u, 0);
}

// The shared cue takes its flag from a0 and its C++ signature has no parameter for it, so these
// two pass 1 and 0 through the fn:: call.
RECOMP_FUNC void func_15070CDC(uint8_t* rdram, recomp_context* ctx) { fn::char_ground_flash_cue(rdram, ctx, 1u); }
RECOMP_FUNC void func_15070D00(uint8_t* rdram, recomp_context* ctx) { fn::char_ground_flash_cue(rdram, ctx, 0u); }

// The drawn() test comes before any draw, so a character that is hidden in all views or has no
// joints uses up no random numbers here.
RECOMP_FUNC void joint1_glow_cue(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (!drawn(rdram, c)) return;
    StackFrame frame(rdram, ctx, 0x20 + glow_locals);
    const vaddr locals = frame.at(0x20);
    // Pairs here are mod, then add: the count is 5 to 10 and the value 100 to 255. The size pair
    // is 101 u + 151 and 4 u + 4.
    const GlowSprite g{1, glow1_offset, glow1_vector, {101.0f, 4.0f}, {151.0f, 4.0f}, 6, 5, 156, 100,
                       2496.0f, read_f32(rdram, glow1_size_add), 0, false};
    glow_sprite(rdram, ctx, c, g, locals);
    // The light reads the world point that glow_sprite leaves in the locals, so it must come
    // second.
    point_light(rdram, ctx, read_vec3(rdram, locals + glow_world), 10, 6, 55, 201, 0);
}

RECOMP_FUNC void joint_glow_shake_cue(uint8_t* rdram, recomp_context* ctx) {
    // Any nonzero low byte of a0 selects joint 1, and zero selects joint 2.
    const uint32_t joint = (U32(ctx->r4) & 0xFF) != 0 ? 1 : 2;
    const vaddr c = current(rdram);
    if (!drawn(rdram, c)) return;
    StackFrame frame(rdram, ctx, 0x20 + glow_locals);
    const vaddr locals = frame.at(0x20), world = locals + glow_world;
    const GlowSprite g{joint, glow_shake_offset, glow_shake_vector, {180.0f, 2.0f}, {150.0f, 2.5f}, 5, 5, 156, 100,
                       4000.0f, 4000.0f, 0, false};
    glow_sprite(rdram, ctx, c, g, locals);
    point_light(rdram, ctx, read_vec3(rdram, world), 3, 5, 55, 201, 0);
    // The rumble and the view shake share the glow's world point and the same distance arguments.
    // The point is still valid after point_light, which works in a frame of its own.
    fn::rumble_at_position(rdram, ctx, ptr(world), 506.0f, 1013.0f, shake_reciprocal, 15u, 20u, 255u, 0u);
    fn::view_shake_at_position(rdram, ctx, ptr(world), 506.0f, 1013.0f, shake_reciprocal, 5u, 255u, 0u);
}

RECOMP_FUNC void func_15071230(uint8_t* rdram, recomp_context* ctx) { fn::joint_glow_shake_cue(rdram, ctx, 0u); }
RECOMP_FUNC void func_15071254(uint8_t* rdram, recomp_context* ctx) { fn::joint_glow_shake_cue(rdram, ctx, 1u); }

RECOMP_FUNC void random_joint_flash_cue(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (!drawn(rdram, c)) return;
    // The mask keeps the index at 0 to 3, the length of the joint list.
    const uint32_t joint = read_u8(rdram, flash_joints + (fn::rand_u32(rdram, ctx) & 3));
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr w = frame.at(0x18);
    Vec3 p = joint_point(rdram, ctx, c, joint, flash_offset);
    // Only x and z come from the joint; the height is replaced, so a floor at 100 puts the flash
    // at 120 whatever the pose.
    p.y = load(rdram, c, cr::floor_y) + 20.0f;
    write_vec3(rdram, w, p);
    fn::flash_burst_spawn(rdram, ctx, ptr(w), 255u, 1u);
}

RECOMP_FUNC void joint15_debris_cue(uint8_t* rdram, recomp_context* ctx) {
    // Odd draws end the cue, about half of them. This draw precedes the drawn() test, so a hidden
    // character uses one up too.
    if ((fn::rand_u32(rdram, ctx) & 1) != 0) return;
    const vaddr c = current(rdram);
    if (!drawn(rdram, c)) return;
    const vaddr player = character_of_slot(0);
    // The record in slot 0 decides this, whichever character is current: both its action_hold and
    // its life must be nonzero.
    if (load(rdram, player, cr::action_hold) == 0 || load(rdram, player, cr::life) == 0) return;
    StackFrame frame(rdram, ctx, 0x60);
    // The contact's 36 bytes run from 0x18 to 0x3B, leaving w at 0x40 clear of them.
    const vaddr contact = frame.at(0x18), w = frame.at(0x40);
    floor_touch(rdram, ctx, c, contact);
    write_vec3(rdram, w, joint_point(rdram, ctx, c, 15, joint15_offset));
    fn::debris_and_effect_burst(rdram, ctx, ptr(w), ptr(contact), 0u, 255u, 1u);
}

// Debris and the particle burst are gated by separate draws, so a run may give both, either or
// neither. It takes three draws, or four when debris is spawned, and their order fixes which
// decision gets which number.
RECOMP_FUNC void joint7_debris_cue(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (!drawn(rdram, c)) return;
    StackFrame frame(rdram, ctx, 0xA0);
    const vaddr contact = frame.at(0x20), w = frame.at(0x48), d = frame.at(0x58);
    // Picks one of the three joint 7 offsets; k = 2 reads at 0x80099BE0.
    const uint32_t k = fn::rand_u32(rdram, ctx) % 3;
    const Vec3 p = joint_point(rdram, ctx, c, 7, joint7_offsets + 12 * k);
    write_vec3(rdram, w, p);
    floor_touch(rdram, ctx, c, contact);
    if ((fn::rand_u32(rdram, ctx) & 1) != 0) {
        pick((fn::rand_u32(rdram, ctx) & 1) != 0, fn::debris_effect_burst_b, fn::debris_and_effect_burst)(
            rdram, ctx, ptr(w), ptr(contact), 0u, 255u, 1u);
    }
    if ((fn::rand_u32(rdram, ctx) & 1) == 0) return;
    // The 60-byte range descriptor of the particle burst.
    write_u32(rdram, d + 0x00, 8);
    // The descriptor is not cleared first, so the writes here must cover all 60 bytes, 0x00 to
    // 0x3B.
    write_u32(rdram, d + 0x04, 5);
    write_vec3(rdram, d + 0x08, p);
    write_u16(rdram, d + 0x14, 0);
    write_u16(rdram, d + 0x16, 255);
    // Stored in two's complement as 0xFFC0.
    write_u16(rdram, d + 0x18, static_cast<uint16_t>(-64));
    write_u16(rdram, d + 0x1A, 60);
    write_f32(rdram, d + 0x1C, 10.0f);
    write_f32(rdram, d + 0x20, 10.0f);
    // Copied as raw words, which keeps the bits of the game data exactly.
    write_u32(rdram, d + 0x24, read_u32(rdram, 0x80099F34));
    write_u32(rdram, d + 0x28, read_u32(rdram, 0x80099F38));
    write_u16(rdram, d + 0x2C, 25);
    write_u16(rdram, d + 0x2E, 20);
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, d + 0x30 + 4 * i, read_u32(rdram, 0x80099F3C + 4 * i));
    fn::particle_burst_from_ranges(rdram, ctx, ptr(d), ptr(burst_tables[0]), ptr(burst_tables[1]), 6u, 25.0f, 0u, 255u,
                                   1u);
}

namespace {
// Pairs each handler with its console address; a new handler needs a row here as well.
const GameFunction functions[] = {
    GAME_FUNC(func_1506F8F0, 0x1506F8F0, 0),
    GAME_FUNC(func_1506F9C0, 0x1506F9C0, 0),
    GAME_FUNC(func_1506FA90, 0x1506FA90, 0),
    GAME_FUNC(func_1506FD30, 0x1506FD30, 0),
    GAME_FUNC(char_feet_light, 0x15070224, 0),
    GAME_FUNC(char_ground_flash_cue, 0x15070C40, 0),
    GAME_FUNC(func_15070CDC, 0x15070CDC, 0),
    GAME_FUNC(func_15070D00, 0x15070D00, 0),
    GAME_FUNC(joint1_glow_cue, 0x15070D24, 0),
    GAME_FUNC(joint_glow_shake_cue, 0x15070F60, 0),
    GAME_FUNC(func_15071230, 0x15071230, 0),
    GAME_FUNC(func_15071254, 0x15071254, 0),
    GAME_FUNC(random_joint_flash_cue, 0x150718E4, 0),
    GAME_FUNC(joint15_debris_cue, 0x15071A64, 0),
    GAME_FUNC(joint7_debris_cue, 0x15071B18, 0),
};
} // namespace

extern const FunctionTable joint_cue_functions = functions;

} // namespace game
