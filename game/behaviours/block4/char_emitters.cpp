// Emitters bound to a character by a handler object: grey puffs streaming
// out of joint 5 along the joint's axis, and now and then a crackle of arcs
// with a sound and a flash from the root joint. Both end at the first update
// after their character leaves its slot; what they made lives on.
#include "game/behaviours/block4/joint_beams.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_messages.h"
#include "game/tables.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/joints.h"
#include "game/lights/light_controllers.h"
#include "game/behaviours/block4/arcs.h"

namespace game {

namespace {

namespace ce = char_emitters;
namespace so = simple_object;
namespace et = effect_template;

// The two clocks are used differently: frame_ticks is an integer taken off the arc countdown,
// frame_time a float that scales the puff rate and the head start of each puff.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
constexpr vaddr shared_zero_vector = 0x800A5480;
constexpr uint32_t puff_flags = 0x0084CE07;

// The owner test both updates begin with: false (and the object ends) once
// the owner's slot is emptied or holds another character.
bool owner_present(uint8_t* rdram, vaddr o) {
    // The id saved at spawn is what tells the original owner from a newcomer in the same slot. On
    // failure the timer is set to -1 and the caller must return at once without using the owner.
    const vaddr p = o + so::payload, c = load(rdram, p, ce::owner);
    if (read_u32(rdram, c) != 0 && read_u8(rdram, c + 0x3B) == load(rdram, p, ce::owner_id)) return true;
    store(rdram, o, so::timer, -1);
    return false;
}

// Tag and group are read from the handler object's own bytes, so everything an emitter makes
// carries the same pair as the emitter.
uint32_t tag_of(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + 0x0C); }
uint32_t group_of(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + 0x01); }

// Fills in what all puffs of one update share, so it runs once per batch. puff() then overwrites
// the fields that vary, and the initial clearing leaves the rest at zero.
void puff_template(uint8_t* rdram, vaddr t) {
    for (uint32_t i = 0; i < et::size; i += 4) write_u32(rdram, t + i, 0);
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::geometry_clear, 0x009F0600u);
    store(rdram, t, et::combiner, 0x51);
    store(rdram, t, et::render_mode, 0x03);
    write_u32(rdram, t + et::colour_a.offset, 0xFFFFFFFF);
    // Only three bytes of colour_b are set here; its alpha is drawn for each puff.
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + et::colour_b.offset + i, 180);
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, 108);
    store(rdram, t, et::resize_factor, read_f32(rdram, ce::puff_grow));
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, t + et::draw_offset + i, read_u32(rdram, shared_zero_vector + i));
    store(rdram, t, et::colour_mode_a, 8);
    store(rdram, t, et::colour_mode_b, 6);
    store(rdram, t, et::update_callback, 16);
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, -1);
    store(rdram, t, et::viewport_mask, 255);
    store(rdram, t, et::min_screen_size, 1000);
    store(rdram, t, et::max_screen_size, 1000.0f);
}

// One puff from A along D, its looks drawn in the order the game draws them.
void puff(uint8_t* rdram, recomp_context* ctx, vaddr o, vaddr t, Vec3 a, Vec3 d) {
    const int32_t life = draw_range(rdram, ctx, 20, 20);
    store(rdram, t, et::timer, static_cast<int16_t>(life));
    store(rdram, t, et::fade_start, static_cast<int16_t>(life));
    // Integer division spreads the fade over the puff's life: a life of 30 gives a rate of 8,
    // which takes off 240 of the 255 by the end. The life must never be 0, as it is the divisor.
    store(rdram, t, et::fade_rate, static_cast<int16_t>(255 / life));
    store(rdram, t, et::resize_start, static_cast<int16_t>(life));
    store(rdram, t, et::colour_b_alpha, static_cast<uint8_t>(draw_range(rdram, ctx, 8, 25)));
    // One draw serves both width and height, so the puff is square. A draw of 0.5 gives 183.
    const float size = 148.0f + 70.0f * draw_unit(rdram, ctx);
    store(rdram, t, et::width, size);
    store(rdram, t, et::height, size);
    store(rdram, t, et::vertical_acceleration,
          draw_unit(rdram, ctx) * read_f32(rdram, ce::puff_gravity_range) + read_f32(rdram, ce::puff_gravity));
    const float speed = draw_unit(rdram, ctx) * read_f32(rdram, ce::puff_speed_range) + read_f32(rdram, ce::puff_speed);
    // D is the full difference between the two joint points, not a unit vector, so the distance
    // between those points scales the speed as well.
    const Vec3 v{d.x * speed, d.y * speed, d.z * speed};
    write_vec3(rdram, t + et::velocity, v);
    // Each puff starts a random part of one frame along its path, so several made in the same
    // update do not pile up at A. With a velocity of 10, a frame time of 2 and a draw of 0.5 it
    // starts 10 units ahead.
    const float ahead = draw_unit(rdram, ctx) * read_f32(rdram, frame_time);
    write_vec3(rdram, t + et::position, {a.x + v.x * ahead, a.y + v.y * ahead, a.z + v.z * ahead});
    uint32_t flags = puff_flags;
    if (draw_u32(rdram, ctx) & 1) flags |= effect_flags::mirror_y;
    if (draw_u32(rdram, ctx) & 1) flags |= effect_flags::mirror_x;
    store(rdram, t, et::flags, flags);
    const vaddr made = U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, 4u, tag_of(rdram, o), group_of(rdram, o)));
    // This word goes into the finished effect, not the template, so it has to wait for the spawn
    // and be skipped when none was made.
    if (made != 0) write_u32(rdram, made + 0xA8, read_u32(rdram, ce::puff_tail));
}

// The two copies that call the owner-message helper themselves.
void owner_helper_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload;
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(p + ce::owner.offset),
                                    into(p + ce::owner_id.offset), into(o));
}

} // namespace

RECOMP_FUNC void type_spawn_handler_a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t lifetime = U32(static_cast<int32_t>(static_cast<int16_t>(ctx->r5)));
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    // The object only carries the 12-byte payload and the index of its update function; the puffs
    // come from joint_puff_emitter_update.
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, lifetime, U32(-1), U32(ce::puff_update_index), U32(-1),
                                                uint32_t{so::counts_down}, uint32_t{ce::puff_kind}, 12u, tag, group));
    if (o == 0) return;
    const vaddr p = o + so::payload;
    store(rdram, p, ce::owner, c);
    write_u32(rdram, p + 4, 0);
    store(rdram, p, ce::owner_id, read_u8(rdram, c + 0x3B));
    // Starting from zero means no puff appears until the accumulator has passed 1.
    store(rdram, p, ce::puff_accumulator, 0.0f);
}

RECOMP_FUNC void joint_puff_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload;
    if (!owner_present(rdram, o)) return;
    const vaddr c = load(rdram, p, ce::owner), joints = read_u32(rdram, c + 0x1D4);
    // Returns before the accumulator is touched, so time spent without joint matrices does not
    // build up into a burst later.
    if (joints == 0) return;
    // The rate is drawn anew at each update and scaled by frame time, which turns it into a
    // possibly fractional number of puffs owed.
    float acc = load(rdram, p, ce::puff_accumulator) +
                (read_f32(rdram, ce::puff_rate) + draw_unit(rdram, ctx) * read_f32(rdram, ce::puff_rate_range)) *
                    read_f32(rdram, frame_time);
    // Stored before the early return, so amounts too small for a whole puff still add up over
    // several frames.
    store(rdram, p, ce::puff_accumulator, acc);
    if (!(acc > 1.0f)) return;
    StackFrame frame(rdram, ctx, 40 + et::size);
    const vaddr inputs = frame.at(0), outputs = frame.at(8), a_at = frame.at(16), b_at = frame.at(28), t = frame.at(40);
    // joint_points_to_world takes a list of input addresses and a list of output addresses. The
    // two lists take 8 bytes each, the two points 12 each, and the template starts at 40.
    write_u32(rdram, inputs, ce::puff_point_a);
    write_u32(rdram, inputs + 4, ce::puff_point_b);
    write_u32(rdram, outputs, a_at);
    write_u32(rdram, outputs + 4, b_at);
    fn::joint_points_to_world(rdram, ctx, ptr(inputs), ptr(outputs), ptr(joints + 5 * 64), 2u);
    const Vec3 a = read_vec3(rdram, a_at), b = read_vec3(rdram, b_at);
    const Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    puff_template(rdram, t);
    // One puff is paid for each whole unit and the remainder is carried on: 2.3 makes two puffs
    // and leaves 0.3. The test is strict, so exactly 1.0 waits for the next update.
    while (acc > 1.0f) {
        puff(rdram, ctx, o, t, a, d);
        acc -= 1.0f;
    }
    store(rdram, p, ce::puff_accumulator, acc);
}

RECOMP_FUNC void joint_arc_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload;
    if (!owner_present(rdram, o)) return;
    const vaddr c = load(rdram, p, ce::owner), joints = read_u32(rdram, c + 0x1D4);
    // While the matrices are missing or bit 0x2 of the word at +0x94 is set, the countdown stands
    // still instead of running out unseen.
    if (joints == 0 || (read_u32(rdram, c + 0x94) & 0x2) != 0) return;
    const int16_t left = static_cast<int16_t>(load(rdram, p, ce::arc_countdown) - read_s32(rdram, frame_ticks));
    store(rdram, p, ce::arc_countdown, left);
    // Fires below zero, not at zero. With 3 left and 2 ticks a frame, the first update leaves 1
    // and the second reaches -1 and fires.
    if (left >= 0) return;
    const uint32_t tag = tag_of(rdram, o), group = group_of(rdram, o);
    // Sound and light take whole-number coordinates. The fraction is cut toward zero, so -12.7
    // becomes -12.
    auto whole = [&](vaddr at) { return U32(trunc_w_s(read_f32(rdram, at))); };
    fn::sound_play_3d(rdram, ctx, ce::arc_sound, 6350u, 0u, 0u, 0u, whole(c + 0x14), whole(c + 0x18), whole(c + 0x1C),
                      31000u, 32000u);
    // The low bit of one draw decides between two and three arcs.
    const int32_t n = 2 + static_cast<int32_t>(draw_u32(rdram, ctx) & 1);
    StackFrame frame(rdram, ctx, 40);
    const vaddr point = frame.at(0), position = frame.at(12), controller = frame.at(24), colour = frame.at(32);
    // The light sits at the same joint point the arcs start from, whereas the sound above uses the
    // character's own position.
    fn::joint_point_to_world(rdram, ctx, ptr(ce::arc_point), into(point), ptr(joints));
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, position + 4 * i, whole(point + 4 * i));
    write_u8(rdram, controller, 3);
    write_u8(rdram, controller + 1, 0xFF);
    write_u16(rdram, controller + 2, static_cast<uint16_t>(draw_range(rdram, ctx, 10, 8)));
    write_u16(rdram, controller + 4, 0);
    const uint32_t radius = U32(draw_range(rdram, ctx, 60, 60));
    fn::light_at_position(rdram, ctx, ptr(controller), ptr(position), radius, 255u, 255u, 255u, 255u, 0u, 0u, tag, group);
    for (int32_t k = 0; k < n; k++) {
        // The upper three bytes are fixed and only the lowest is drawn: 200 gives 0xA0A0FFC8. The
        // drawn value must fit in one byte or it would spill into its neighbour. char_joint_arc
        // takes the colour by address, hence the frame slot.
        write_u32(rdram, colour, 0xA0A0FF00u | U32(draw_range(rdram, ctx, 155, 100)));
        const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
        // The shift by 50 turns the drawn value into a mostly downward-counting angle: a draw of
        // 10 gives -40.
        const int32_t pitch = draw_range(rdram, ctx, 0, 42) - 50;
        const int32_t life = draw_range(rdram, ctx, 5, 17);
        const float width = 20.0f + 16.0f * draw_unit(rdram, ctx);
        // The returned arc is not kept, because char_joint_arc stores its own anchor to the
        // character and needs nothing more from this emitter.
        fn::char_joint_arc(rdram, ctx, ptr(c), 0u, ptr(ce::arc_point), yaw, pitch, life, 4, 27.0f, width, 0, 2,
                           ptr(colour), tag, group);
    }
    // The wait is drawn afresh, so any overshoot below zero is dropped rather than carried over.
    store(rdram, p, ce::arc_countdown, static_cast<int16_t>(draw_range(rdram, ctx, 90, 90)));
}

RECOMP_FUNC void owner_bound_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload;
    // Passes the same three addresses as owner_helper_message, but through effect_message_default.
    fn::effect_message_default(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(p + ce::owner.offset),
                               into(p + ce::owner_id.offset), into(o));
}
// This and the next function share one body but need separate definitions, since each has its own
// entry and address in the table.
RECOMP_FUNC void owner_bound_message_b(uint8_t* rdram, recomp_context* ctx) { owner_helper_message(rdram, ctx); }
RECOMP_FUNC void owner_bound_message_c(uint8_t* rdram, recomp_context* ctx) { owner_helper_message(rdram, ctx); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_handler_a, 0x150F5C08, 144),
    GAME_FUNC(joint_puff_emitter_update, 0x150F5C98, 1184),
    GAME_FUNC(owner_bound_message, 0x150F6138, 64),
    GAME_FUNC(owner_bound_message_b, 0x150F63C0, 64),
    GAME_FUNC(joint_arc_emitter_update, 0x150F64DC, 884),
    GAME_FUNC(owner_bound_message_c, 0x150F6850, 64),
};
} // namespace

extern const FunctionTable char_emitter_functions = functions;

} // namespace game
