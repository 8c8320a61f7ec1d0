// The shared steps of the event handlers: joint points, yaw vectors and the
// forwarding rows.
#include "handler_kit.h"

#include <algorithm>

#include "game/char_behaviours/move_control.h"
#include "game/characters/character_services.h"
#include "game/kit.h"
#include "game/behaviours/common/joints.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/motion.h"
#include "game/characters/placements.h"
#include "game/characters/turning.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/kernel/segment_library.h"
#include "game/lights/lights.h"
#include "game/behaviours/block4/follow_streaks.h"

namespace game::handler_kit {

// The game function writes its results through pointers, so they need room in game memory; three
// adjacent floats let them be read back as one vector.
Vec3 xform(uint8_t* rdram, recomp_context* ctx, vaddr matrix, const Vec3& local) {
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr out = frame.at(0x20);
    fn::mtx_xform_point(rdram, ctx, ptr(matrix), local.x, local.y, local.z, into(out), into(out + 4), into(out + 8));
    return read_vec3(rdram, out);
}

// The offset is an address in game memory, not a value. The character must have a joint array,
// because the matrix address is computed from it without a test.
Vec3 joint_point(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t joint, vaddr offset) {
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr out = frame.at(0x10);
    fn::joint_point_to_world(rdram, ctx, ptr(offset), into(out),
                             ptr(load(rdram, c, cr::joints) + cr::joint_matrix_size * joint));
    return read_vec3(rdram, out);
}

// The result is either the joint's own matrix or the caller's scratch filled with a converted
// copy. Treat it as read-only and use it no longer than the scratch lasts.
vaddr joint_float_matrix(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t joint, vaddr scratch) {
    const vaddr m = load(rdram, c, cr::joints) + cr::joint_matrix_size * joint;
    if (read_u8(rdram, char_matrices_fixed) == 0) return m;
    fn::util_mtx_fixed_to_float(rdram, ctx, into(scratch), ptr(m));
    return scratch;
}

Vec3 yaw_vector(uint8_t* rdram, recomp_context* ctx, uint32_t yaw, float length, float pitch) {
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr out = frame.at(0x10);
    // The outputs are not passed in x, y, z order: the second goes to z at out + 8 and the third
    // to y at out + 4.
    fn::vec_from_yaw16_pitch(rdram, ctx, yaw & 0xFFFF, length, pitch, into(out), into(out + 8), into(out + 4));
    return read_vec3(rdram, out);
}

float atan2_positive(uint8_t* rdram, recomp_context* ctx, float y, float x) {
    return fn::atan2f_positive(rdram, ctx, y, x);
}

uint16_t yaw_from_delta(uint8_t* rdram, recomp_context* ctx, float a, float b) {
    return static_cast<uint16_t>(fn::yaw16_from_delta(rdram, ctx, a, b));
}

void set_animation(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t anim, float speed, float blend,
                   float start) {
    fn::char_set_animation(rdram, ctx, into(c), anim & 0xFFFF, speed, blend, start, 0.0f, 0u);
}

// The caller supplies one block of game memory: the offset at 0, the vector at 0x0C, the pair at
// 0x18, two pointers at 0x2C and 0x30, and the world point at glow_world. These must not overlap.
void glow_sprite(uint8_t* rdram, recomp_context* ctx, vaddr c, const GlowSprite& g, vaddr locals) {
    const vaddr offset = locals, vector = locals + 0x0C, pair = locals + 0x18, world = locals + glow_world;
    write_vec3(rdram, offset, read_vec3(rdram, g.offset_data));
    write_vec3(rdram, vector, read_vec3(rdram, g.vector_data));
    for (int i = 0; i < 2; i++) write_f32(rdram, pair + 4 * i, fn::rand_unit(rdram, ctx) * g.pair_scale[i] + g.pair_add[i]);
    // Both routes compute the same kind of world point; this one passes it through one-entry
    // pointer lists, which is why the two pointers are stored first.
    if (g.point_list) {
        write_u32(rdram, locals + 0x2C, offset);
        write_u32(rdram, locals + 0x30, world);
        fn::joint_points_to_world(rdram, ctx, ptr(locals + 0x2C), ptr(locals + 0x30),
                                  ptr(load(rdram, c, cr::joints) + cr::joint_matrix_size * g.joint), 1u);
    } else {
        write_vec3(rdram, world, joint_point(rdram, ctx, c, g.joint, offset));
    }
    // The random numbers are drawn into locals because C++ leaves the evaluation order of call
    // arguments open, and drawing them inside the call could swap them.
    const uint32_t r1 = fn::rand_u32(rdram, ctx), r2 = fn::rand_u32(rdram, ctx);
    const float u = fn::rand_unit(rdram, ctx);
    fn::sprite_follow_spawn(rdram, ctx, ptr(c), g.joint, ptr(offset), ptr(vector), ptr(pair),
                            r1 % g.count_mod + g.count_add, r2 % g.value_mod + g.value_add,
                            u * g.size_scale + g.size_add, ptr(world), 255u, 0u, 0xFFFFFFFFu, 255u, g.last_word);
}

void give_lights(uint8_t* rdram, recomp_context* ctx, vaddr n) {
    const int32_t last = read_s32(rdram, last_view_index);
    // The index of the last view becomes a count from 0 to 4: -1 gives 0, 0 gives 1, and anything
    // above 3 gives 4.
    const int32_t views = last < 0 ? 0 : last > 3 ? 4 : last + 1;
    uint32_t array = 0;
    for (int32_t i = 0; i < views; i++) {
        array = U32(fn::light_array_alloc(rdram, ctx, 1u));
        store(rdram, n, cr::lights[i], array);
    }
    // After the loop, array holds the last view's allocation, so lit follows that one and stays
    // unset when there are no views.
    if (array != 0) store(rdram, n, chr::lit, 1);
    store(rdram, n, cr::light_state, U32(fn::light_state_alloc(rdram, ctx)));
}

// Only the low byte of the id counts, so callers may pass a whole command word.
int32_t placement_index(uint8_t* rdram, recomp_context* ctx, uint32_t id) {
    return static_cast<int32_t>(fn::room_placement_index(rdram, ctx, id & 0xFF));
}

vaddr character_from_placement(uint8_t* rdram, recomp_context* ctx, int32_t i) {
    // The low byte of the result is a slot number plus one, which is why it is converted by
    // record_of_slot_plus_one.
    const uint32_t s = U32(fn::char_init_from_placement(rdram, ctx, ptr(placement_record(rdram, i)),
                                                        static_cast<uint32_t>(i), 0u, 0u, 0u)) & 0xFF;
    return record_of_slot_plus_one(static_cast<uint8_t>(s));
}

uint8_t route_count(uint8_t* rdram, vaddr c) {
    const vaddr at = read_u32(rdram, move_control::placement_route_counts) + load(rdram, c, cr::placement);
    // The address is checked before it is read, and one outside memory counts as no route.
    return in_ram(at, 1) ? read_u8(rdram, at) : 0;
}

// A nonzero path_length wins. Otherwise it is the count less one, held at zero: 5 gives 4, and
// both 1 and 0 give 0.
uint32_t route_points(uint8_t* rdram, vaddr c) {
    const uint8_t end = load(rdram, c, cr::path_length);
    return end != 0 ? end : static_cast<uint32_t>(std::max(route_count(rdram, c) - 1, 0));
}

void jump(uint8_t* rdram, recomp_context* ctx, uint8_t n) { fn::move_script_skip(rdram, ctx, uint32_t{n}); }

void switch_move(uint8_t* rdram, recomp_context* ctx, uint8_t key) {
    const vaddr move = U32(fn::char_type_find_move(rdram, ctx, 0u, uint32_t{key}));
    // The script pointer is set one instruction before the move's start, while start_move_now
    // stores the start itself. The two are not interchangeable.
    store(rdram, current(rdram), cr::move_script, move - behaviour_frame::instruction_size);
}

void start_move_now(uint8_t* rdram, recomp_context* ctx, vaddr other, uint8_t key) {
    // The other character must be current during the lookup, which takes no character argument;
    // the guard puts the previous one back on return.
    AsCurrent as(rdram, other);
    store(rdram, other, cr::move_script, U32(fn::char_type_find_move(rdram, ctx, 0u, uint32_t{key})));
    store(rdram, other, cr::move_timer, 0);
}

// The current character and its slot are saved before either is overwritten, and both are switched
// together so that code reading one agrees with code reading the other.
AsCurrent::AsCurrent(uint8_t* rdram, vaddr other)
    : rdram_(rdram), saved_(current(rdram)), saved_slot_(static_cast<uint8_t>(slot(rdram))) {
    write_u32(rdram, behaviour_frame::current_character, other);
    write_u8(rdram, behaviour_frame::current_character_slot, static_cast<uint8_t>(slot_of_character(other)));
}

// Restoring in the destructor covers every way out of the scope, and nested guards unwind in
// reverse order.
AsCurrent::~AsCurrent() {
    write_u32(rdram_, behaviour_frame::current_character, saved_);
    write_u8(rdram_, behaviour_frame::current_character_slot, saved_slot_);
}

int32_t slot_by_id(uint8_t* rdram, recomp_context* ctx, uint8_t id) {
    return S32(fn::char_slot_by_id(rdram, ctx, uint32_t{id}));
}

float distance_xz(uint8_t* rdram, recomp_context* ctx, vaddr a, vaddr b) {
    fn::char_distance_xz(rdram, ctx, ptr(a), ptr(b));
    // The result is a float left in f0, so it must be read before another game call can overwrite
    // the register.
    return ctx->f0.fl;
}

float distance(uint8_t* rdram, recomp_context* ctx, vaddr a, vaddr b) {
    fn::char_distance(rdram, ctx, ptr(a), ptr(b));
    return ctx->f0.fl;
}

namespace fwd {

void run(uint8_t* rdram, recomp_context* ctx, std::span<const Call> calls, uint8_t kind) {
    for (const Call& k : calls) {
        // Each value is read when its call is made: an earlier call may
        // have changed the character or the word.
        uint32_t words[max_args] = {};
        // The character is fetched anew for each call, and k.count must not exceed max_args, the
        // size of words.
        const vaddr c = current(rdram);
        for (size_t i = 0; i < k.count; i++) {
            const Arg& a = k.args[i];
            switch (a.from) {
            case From::value: words[i] = a.value; break;
            case From::character: words[i] = c; break;
            case From::slot: words[i] = slot(rdram); break;
            case From::word: words[i] = word(rdram); break;
            // The argument value is the first kind of a group, so kind 7 with value 5 passes
            // variant 2.
            case From::variant: words[i] = (kind - a.value) & 0xFF; break;
            case From::char_byte: words[i] = read_u8(rdram, c + a.value); break;
            case From::data_byte: words[i] = read_u8(rdram, a.value); break;
            // The float travels as its raw bits, since the arguments are handed over as words.
            case From::data_float: words[i] = read_u32(rdram, a.value); break;
            case From::camera: words[i] = current_camera_record(rdram); break;
            case From::operand: words[i] = op(rdram, a.value); break;
            // The byte is sign-extended to the full word: 0xFE is passed as 0xFFFFFFFE, that is
            // -2.
            case From::operand_signed: words[i] = static_cast<uint32_t>(static_cast<int8_t>(op(rdram, a.value))); break;
            case From::operand_pair: words[i] = uint32_t{op(rdram, a.value)} << 8 | op(rdram, a.value + 1); break;
            }
        }
        call_function(rdram, ctx, LOOKUP_FUNC(k.callee), words, k.count);
    }
}

} // namespace fwd

} // namespace game::handler_kit
