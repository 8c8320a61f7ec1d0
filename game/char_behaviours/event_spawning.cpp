// Spawning characters from events. Speeds, gravities and angle factors
// named by address are game data.
#include "game/char_behaviours/event_spawning.h"

#include <cmath>

#include "game/kit.h"
#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/water_watch.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/joint_guns.h"
#include "game/behaviours/common/joints.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/looks.h"
#include "game/player/context_actions.h"
#include "game/spray_effects/joint_ribbon_trails.h"
#include "game/audio/character_sounds.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace event_spawning;

namespace {

// This holds the address of the factor, not the factor itself, so char_spawn_at_joint reads the
// float from game memory on each spawn.
constexpr vaddr yaw_offset_factor = 0x8009A098;  // floats, game data
constexpr RecordField<float> camera_eye{0x2F8};           // three floats of a CameraRecord
constexpr RecordField<uint32_t> attachment_word{0x38};    // CharAttachment handler_word
constexpr RecordField<uint32_t> attachment_word2{0x3C};
// Callers OR this in after the spawn, because char_spawn_at_joint writes char_flags as a whole and
// would overwrite a bit set earlier.
constexpr uint32_t projectile_flag = 0x01000000;
// This bit shares the health field, so it is merged in with OR and the rest of the field keeps its
// value.
constexpr uint32_t made_by_command = 0x80;

float data(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// The offset is in the joint's own space and counts only when the owner has joints and joint is
// not -1. The yaw offset is relative to the owner's yaw_base and is scaled to 16-bit yaw units
// during the spawn.
struct JointSpawn {
    int32_t joint;
    uint32_t kind;
    Vec3 offset;
    float yaw_offset, speed, vel_y, gravity;
};

// The spawn goes through the game function's own calling convention, so the record address comes
// back as the value char_spawn_at_joint leaves in r2.
vaddr spawn(uint8_t* rdram, recomp_context* ctx, vaddr owner, const JointSpawn& j) {
    return U32(fn::char_spawn_at_joint(rdram, ctx, ptr(owner), static_cast<uint32_t>(j.joint), j.kind, j.offset.x,
                                       j.offset.y, j.offset.z, j.yaw_offset, j.speed, j.vel_y, j.gravity, spawn_param));
}

// The result is a whole number from -20 to 19, so the range is not quite symmetric: a remainder of
// 0 gives -20 and 39 gives 19. One random number is consumed per call.
float spread(uint8_t* rdram, recomp_context* ctx) {
    return static_cast<float>(static_cast<int32_t>(fn::rand_u32(rdram, ctx) % 40) - 20);
}

// The fraction is dropped toward zero, so -12.7 becomes -12, and then the low 16 bits are kept,
// which is the width of a route point coordinate.
int16_t trunc16(float f) { return static_cast<int16_t>(trunc_w_s(f)); }

// Variant 0: aimed at the camera's eye one time in five when the eye lies
// within 30 degrees of joint 23's yaw.
void spawn_camera_shot(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    // A character without a camera skips the whole aim test, so no random number is drawn and the
    // shot leaves unaimed.
    const vaddr camera = load(rdram, c, cr::camera);
    bool aim = false;
    Vec3 eye{};
    if (camera != 0) {
        eye = read_vec3(rdram, camera + camera_eye);
        StackFrame frame(rdram, ctx, 0x40);
        const vaddr out = frame.at(0x30);
        // The order around && matters: the random number is drawn only after the angle test
        // succeeds, so swapping the two would shift the random sequence for later users.
        aim = fn::char_look_at_point(rdram, ctx, slot(rdram), 23u, 23u, eye.x, eye.y, eye.z, into(out), 30.0f, 0u, 0u) != 0 &&
              fn::rand_u32(rdram, ctx) % 1000 < 200;
    }
    // The shot starts 16 units along joint 23's local z axis, with its speed, vertical velocity
    // and gravity taken from game data.
    const vaddr n = spawn(rdram, ctx, c, {23, 31, {0, 0, 16.0f}, 0.0f, data(rdram, 0x8009A09C),
                                          data(rdram, 0x8009A0A0), data(rdram, 0x8009A0A4)});
    store(rdram, n, chr::char_flags, load(rdram, n, chr::char_flags) | projectile_flag);
    // An unaimed shot keeps the gravity, velocity and yaw from the spawn; held_value 0 tells it
    // apart from an aimed one, which gets 1.
    if (!aim) {
        store(rdram, n, chr::held_value, 0);
        return;
    }
    // The direction is measured from the new character's position, which is already at the joint,
    // and not from the owner's origin.
    const Vec3 p = read_vec3(rdram, n + cr::pos);
    const float dx = eye.x - p.x, dy = eye.y - p.y, dz = eye.z - p.z;
    // With dx first and dz second, the angle is measured from the z axis toward x.
    float a = atan2_positive(rdram, ctx, dx, dz) * data(rdram, 0x8009A0A8);
    // This folds the angle into the range up to 180 on either side of zero, so 270 becomes -90.
    if (a > 180.0f) a -= 360.0f;
    const float h = std::sqrt(dx * dx + dz * dz);
    // An aimed shot drops its gravity, since the vertical velocity worked out below assumes a
    // straight line to the eye.
    store(rdram, n, cr::gravity, 0.0f);
    store(rdram, n, chr::held_value, 1);
    // The vertical velocity has the same ratio to the horizontal speed as the height difference
    // has to the horizontal distance. With speed 20, dy 30 and h 60 it is 10.
    store(rdram, n, chr::vel_y, load(rdram, n, cr::speed) * dy / h);
    // Subtracting 0x4000 turns the yaw back a quarter turn, and the cast wraps negative results,
    // so an angle of 0 is stored as 0xC000.
    const uint16_t yaw = static_cast<uint16_t>(trunc_w_s(a * data(rdram, 0x8009A0AC)) - 0x4000);
    store(rdram, n, chr::yaw_base, yaw);
    store(rdram, n, chr::yaw, yaw);
}

// The joint a placement character leaves from, by the owner's type; -1 none.
int32_t hand_joint(uint8_t type, uint32_t w) {
    switch (type) {
    case 90: return 19;
    case 117: case 128: return 4;
    // For code 16 the joint number travels in bits 16 to 23 of the command word: 0x00090010
    // selects joint 9. Other codes of this type have no joint, so the caller falls back to a point
    // above the owner.
    case 123: return (w & 0xFFFF) == 16 ? static_cast<int32_t>((w >> 16) & 0xFF) : -1;
    default: return -1;
    }
}

} // namespace

// The first four arguments arrive in r4 to r7 and the rest on the stack. The x offset is a float
// passed in an integer register, so its bits are reinterpreted, not converted.
RECOMP_FUNC void char_spawn_at_joint(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4);
    const int32_t joint = static_cast<int32_t>(U32(ctx->r5));
    const uint32_t kind = U32(ctx->r6);
    const Vec3 offset{bits_float(ctx->r7), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const float yaw_offset = arg_float(rdram, ctx, 6), speed = arg_float(rdram, ctx, 7);
    const float vel_y = arg_float(rdram, ctx, 8), gravity = arg_float(rdram, ctx, 9);
    const uint32_t param = arg_word(rdram, ctx, 10);
    StackFrame frame(rdram, ctx, 0x58);

    const vaddr n = U32(fn::char_alloc_slot(rdram, ctx));
    store(rdram, n, cr::gravity, gravity);
    store(rdram, n, chr::vel_y, vel_y);
    store(rdram, n, cr::speed, speed);
    store(rdram, n, chr::spawn_param, param);
    // The owner's position is the fallback, and the offset is not applied to it. The joint point
    // replaces it only when the owner has a joint array and the caller named a joint.
    Vec3 p = read_vec3(rdram, owner + cr::pos);
    if (load(rdram, owner, cr::joints) != 0 && joint != -1) {
        // The frame leaves 0x40 bytes from 0x18 up, room for the 4x4 float matrix that
        // joint_float_matrix may have to build there.
        p = xform(rdram, ctx, joint_float_matrix(rdram, ctx, owner, static_cast<uint32_t>(joint), frame.at(0x18)), offset);
    }
    write_vec3(rdram, n + cr::pos, p);
    const float v = static_cast<float>(load(rdram, owner, chr::yaw_base)) + yaw_offset * read_f32(rdram, yaw_offset_factor);
    // The conversion goes through a signed integer and then keeps 16 bits, so a sum past a full
    // turn wraps: 65636 is stored as 100.
    const uint16_t yaw = static_cast<uint16_t>(trunc_w_s(v));
    store(rdram, n, chr::yaw_base, yaw);
    store(rdram, n, chr::yaw, yaw);
    store(rdram, n, chr::class_word, joint_spawn_class);
    store(rdram, n, chr::reaction_timer, 255);
    // Kind 66 gets bit 0x2 alone; the others get 0x100E, which includes that bit too.
    store(rdram, n, chr::char_flags, kind == 66 ? 2u : 0x100Eu);
    // Just two draw flag bits are inherited from the owner; the others start cleared.
    store(rdram, n, cr::draw_flags, load(rdram, owner, cr::draw_flags) & 0x0C);
    store(rdram, n, cr::bounds_radius, 10);
    store(rdram, n, cr::bounds_height, 10);
    for (auto f : {cr::bounds_ratio, cr::bounds_ratio_inv, cr::bounds_b_ratio, cr::bounds_b_ratio_inv}) store(rdram, n, f, 1.0f);
    store(rdram, n, cr::scale_x, 0.5f);
    store(rdram, n, cr::scale_y, 0.5f);
    if (kind == 31) store(rdram, n, chr::height_offset, 10.0f);
    store(rdram, n, cr::spawn_kind, kind);
    store(rdram, n, chr::life_state, 5);
    // Ids count down from 255 by slot, so slot 3 gets id 252 and two live characters spawned here
    // do not share one.
    store(rdram, n, cr::id, 255 - slot_of_character(n));
    fn::char_attach(rdram, ctx, into(n), kind, 1.0f, 0u);
    give_lights(rdram, ctx, n);
    const uint32_t e = U32(fn::class46_effect_create(rdram, ctx, ptr(n), 1u, 0u));
    fn::char_attachment_add(rdram, ctx, into(e), into(n), int16_t{19});
    // The new record's address goes back in r2, where spawn() picks it up to adjust the character
    // further.
    ctx->r2 = reg_of(n);
}

RECOMP_FUNC void event_spawn_projectile(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    // The whole command word is the variant number, so a word with higher bits set matches no case
    // and spawns nothing.
    switch (word(rdram)) {
    case 0: spawn_camera_shot(rdram, ctx, c); return;
    case 1: {
        // The three draws are separate statements in effect, which fixes their order: vertical
        // velocity, speed, then yaw. The initializer below uses them in another order, so moving
        // the calls into it would change which number goes where.
        const float r1 = spread(rdram, ctx), r2 = spread(rdram, ctx), r3 = spread(rdram, ctx);
        // The spread grows with the owner's held_value; at zero the shot takes exactly the base
        // values and no yaw offset.
        const float s = static_cast<float>(static_cast<int32_t>(load(rdram, c, chr::held_value))) * data(rdram, 0x8009A0B0);
        spawn(rdram, ctx, c, {14, 66, {0, 0, 16.0f}, r3 * s, data(rdram, 0x8009A0B8) + r2 * s,
                              data(rdram, 0x8009A0B4) + r1 * s, data(rdram, 0x8009A0BC)});
        return;
    }
    case 2: {
        // This variant is given a yaw offset of 180, and its angle_x is set to 180 after the spawn
        // as well.
        const vaddr n = spawn(rdram, ctx, c, {9, 53, {0, data(rdram, 0x8009A0C0), 0}, 180.0f, data(rdram, 0x8009A0C4),
                                              data(rdram, 0x8009A0C8), 3.5f});
        store(rdram, n, chr::char_flags, load(rdram, n, chr::char_flags) | projectile_flag);
        store(rdram, n, chr::angle_x, 180.0f);
        return;
    }
    case 3: {
        const float r1 = spread(rdram, ctx), r2 = spread(rdram, ctx), r3 = spread(rdram, ctx);
        // Unlike variant 1, the spread has a fixed scale of 10, so each value varies from -200 to
        // 190 around its base.
        spawn(rdram, ctx, c, {14, 136, {0, 0, 16.0f}, r3 * 10.0f, data(rdram, 0x8009A0D0) + r2 * 10.0f,
                              data(rdram, 0x8009A0CC) + r1 * 10.0f, data(rdram, 0x8009A0D4)});
        return;
    }
    default: return;
    }
}

RECOMP_FUNC void char_spawn_from_command(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t w = word(rdram), code = w & 0xFFFF;
    const vaddr c = current(rdram);
    // The low byte of the word selects the placement; a negative index means there is none, and
    // nothing is changed.
    const int32_t i = placement_index(rdram, ctx, w);
    if (i < 0) return;
    uint32_t key = 1;
    // The placement is revived before the character is built from it, and a failed build returns
    // with the placement already revived.
    revive_placement(rdram, i);
    const vaddr n = character_from_placement(rdram, ctx, i);
    if (n == 0) return;
    const uint32_t cs = slot(rdram);
    // The source slot is stored plus one, while the id is the slot plus 150: slot 3 gives 4 and
    // 153. Some branches for type 123 replace the id further down.
    store(rdram, n, chr::hit_source_slot, cs + 1);
    store(rdram, n, cr::id, cs + 150);

    const uint8_t type = load(rdram, c, cr::type);
    const int32_t joint = load(rdram, c, cr::joints) != 0 ? hand_joint(type, w) : -1;
    if (joint >= 0) {
        fn::joint_point_to_world(rdram, ctx, nullptr, into(n + cr::pos),
                                 ptr(load(rdram, c, cr::joints) + cr::joint_matrix_size * static_cast<uint32_t>(joint)));
    } else {
        Vec3 p = read_vec3(rdram, c + cr::pos);
        // Without a usable joint the character starts 100 units above its maker's origin.
        p.y += 100.0f;
        write_vec3(rdram, n + cr::pos, p);
    }

    float speed = 40.0f;
    const vaddr p = player_state_of(rdram, c);
    // This branch needs both a multiplayer game and a maker with a PlayerState; other makers keep
    // speed 40 and the velocity and gravity the placement gave.
    if (multiplayer(rdram) && p != 0) {
        key = 5;
        // The charge is copied to the new character here and stays in the PlayerState; the held
        // weapon is what gets cleared.
        const uint16_t charge = load(rdram, p, ps::charge);
        store(rdram, n, chr::held_value, charge);
        store(rdram, p, ps::byte_19b, 0);
        store(rdram, p, ps::held_weapon, 0);
        store(rdram, n, cr::gravity, 4.0f);
        // A longer charge gives a slower throw: charge 0 gives 100, 120 gives 70 and 240 gives 40.
        // Bit 16 of the word makes it a drop with no horizontal speed.
        speed = (w & 0x10000) != 0 ? 0.0f : static_cast<float>(240 - static_cast<int32_t>(charge)) * 60.0f / 240.0f + 40.0f;
        if (load(rdram, p, ps::beam_mode) != 0) {
            // The pitch is taken relative to 45, scaled, truncated and masked to 16 bits, so
            // negative angles wrap as yaw_vector expects.
            const uint32_t angle = U32(trunc_w_s((45.0f - load(rdram, p, ps::aim_pitch)) * data(rdram, 0x8009A0DC))) & 0xFFFF;
            store(rdram, n, chr::vel_y, -yaw_vector(rdram, ctx, angle, 4.0f * speed, 0.0f).z);
        } else {
            store(rdram, n, chr::vel_y, 50.0f);
        }
        const uint32_t set = type == 117 ? 100 : 44;
        const vaddr held = U32(fn::char_find_attachment(rdram, ctx, ptr(c), set, 0u));
        // If the maker still has the attachment, its sound word moves to the new character and the
        // playing sound is rekeyed from the attachment to it, using the id stored earlier.
        if (held != 0) {
            store(rdram, n, cr::voice_sound, load(rdram, held, attachment_word2));
            fn::sound_positional_rekey(rdram, ctx, fn::attach_sound_callback.address, held, c, fn::sound_owner_character.address,
                                       n, uint32_t{load(rdram, n, cr::id)});
        }
    }
    // The yaw is sign-extended before the turn offset is subtracted, and the store wraps the
    // difference. The offset applies to any maker with a PlayerState, not just in multiplayer.
    int32_t facing = static_cast<int16_t>(load(rdram, c, chr::yaw_base));
    if (p != 0) facing -= load(rdram, p, ps::turn_offset);
    store(rdram, n, chr::yaw_base, facing);
    store(rdram, n, chr::yaw, facing);
    store(rdram, n, cr::speed, speed);
    // This copies the starting height before the switch below, so branches that move the character
    // vertically leave last_floor_y at the hand or overhead height.
    store(rdram, n, chr::last_floor_y, load(rdram, n, cr::pos[1]));

    const vaddr player = character_of_slot(0);
    switch (type) {
    // The character stands still, and its first route point is moved to the x and z of slot 0's
    // character; the middle halfword keeps its value.
    case 74: {
        key = 5;
        store(rdram, n, cr::speed, 0.0f);
        fn::char_sound_effect_group4(rdram, ctx, into(n), 255u);
        const vaddr point = route_point0(rdram, n);
        write_u16(rdram, point, trunc16(load(rdram, player, cr::pos[0])));
        write_u16(rdram, point + 4, trunc16(load(rdram, player, cr::pos[2])));
        break;
    }
    case 123:
        if (code == 16) {
            key = 7;
            const vaddr point = route_point0(rdram, n);
            write_u16(rdram, point, trunc16(load(rdram, player, cr::pos[0])));
            // The route point takes the target's x and z but a fixed height of 980.
            write_u16(rdram, point + 2, 980);
            write_u16(rdram, point + 4, trunc16(load(rdram, player, cr::pos[2])));
            store(rdram, n, cr::id, 255 - slot_of_character(n));
            fn::spawn_kind_at(rdram, ctx, ptr(n), 12u, nullptr);
            const uint32_t r = fn::rand_u32(rdram, ctx), q = fn::rand_u32(rdram, ctx);
            fn::char_joint_glow(rdram, ctx, ptr(c), r & 1, q & 3, 255u, 1u);
        } else if (code == 10) {
            key = 14;
            store(rdram, n, cr::pos[1], load(rdram, c, cr::pos[1]));
        } else {
            // Every other code of type 123 lands here: a fixed id of 18, a fixed height and no
            // speed.
            key = 4;
            store(rdram, n, cr::id, 18);
            store(rdram, n, cr::pos[1], 1040.0f);
            store(rdram, n, cr::speed, 0.0f);
        }
        break;
    case 154: {
        // The random turn runs from -0x800 to 0x7FF, about 11 degrees to either side of the
        // maker's yaw.
        const int32_t r = static_cast<int32_t>(fn::rand_u32(rdram, ctx) & 0xFFF) - 0x800;
        const int16_t q = static_cast<int16_t>(fn::rand_u32(rdram, ctx) % 800);
        key = 7;
        // The distance shrinks from 30 as q rises from 0 to 799, and the vector is subtracted
        // below, which places the character opposite to that direction.
        const Vec3 o = yaw_vector(rdram, ctx, (load(rdram, c, chr::yaw) + r) & 0xFFFF,
                                  30.0f - static_cast<float>(q) * data(rdram, 0x8009A0E0), 0.0f);
        store(rdram, n, cr::pos[0], load(rdram, n, cr::pos[0]) - o.x);
        store(rdram, n, cr::pos[2], load(rdram, n, cr::pos[2]) - o.z);
        store(rdram, n, cr::speed, load(rdram, c, cr::speed) * data(rdram, 0x8009A0E4) + 6.0f);
        store(rdram, n, chr::reaction_timer, 255);
        store(rdram, n, chr::vel_y, load(rdram, c, chr::vel_y));
        store(rdram, n, cr::pos[1], load(rdram, c, cr::pos[1]) - 40.0f);
        store(rdram, n, cr::target_slot, load(rdram, c, cr::target_slot));
        break;
    }
    default: break;
    }
    store(rdram, n, chr::health, load(rdram, n, chr::health) | made_by_command);
    // The key is stored last because the multiplayer branch and the type branches may each replace
    // the default of 1, the type branch winning.
    store(rdram, n, chr::move_key, key);
}

RECOMP_FUNC void char_attachment_word_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(fn::char_find_attachment(rdram, ctx, ptr(current(rdram)), 60u, 0u));
    // A character without an attachment from set 60 is left untouched.
    if (a != 0) store(rdram, a, attachment_word, 2400);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_spawn_at_joint, 0x15073118, 0),
    GAME_FUNC(event_spawn_projectile, 0x1507342C, 0),
    GAME_FUNC(char_spawn_from_command, 0x15073FA0, 0),
    GAME_FUNC(char_attachment_word_set, 0x15073F1C, 0),
};
} // namespace

// A const object at namespace scope has internal linkage by default, so extern is what lets other
// files refer to the table.
extern const FunctionTable event_spawn_functions = functions;

} // namespace game
