/*
 * Moves lights that are bound to characters, scenery objects, cutscene records or stored
 * coordinates. A kind routine gets its controller in r4, reads its binding from the controller's
 * block, sets the light's position and leaves a result in r2. The character kinds first check that
 * their character is still the one they were made for and return 0 if it is not. Several kinds
 * share helpers that rotate a point by angles or follow a character, and two can hand over to a
 * further routine chosen by a chain index in the block.
 */
#include "game/characters/character_record.h"
#include "game/lights/controller_kit.h"
#include "game/kit.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/matrix_builders.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/attacks.h"
#include "game/gfx/matrix.h"
#include "game/lights/light_controllers.h"
#include "game/modes/scene_player.h"

namespace game {

using namespace light_kit;
namespace cr = character_record;
namespace lr = light_record;

namespace {

// The block head of the character-bound kinds: the character and the id
// byte it had when the light was made.
namespace char_block {
inline constexpr RecordField<uint32_t> character{0x00};
inline constexpr RecordField<uint8_t> id{0x04};
inline constexpr RecordField<uint8_t> joint{0x05};
inline constexpr uint32_t offset = 0x08;      // kind 5: 3 floats; kind 6: the beam start
// Shares its offset with the aim point below, so it may be read only from a kind 5 block; in a
// kind 6 block the byte belongs to a float.
inline constexpr RecordField<int8_t> chain{0x14};  // kind 5
inline constexpr uint32_t aim = 0x14;         // kind 6: 3 floats
inline constexpr RecordField<float> strength_per_unit{0x20};
inline constexpr RecordField<uint8_t> switches{0x24};  // bit 0 beam on, bit 1 react on type 158
} // namespace char_block

namespace coords_block {
// Follows three pointers to floats, one for each axis, at offsets 0, 4 and 8.
inline constexpr RecordField<int8_t> chain{0x0C};
}
namespace swing_block {
inline constexpr RecordField<float> arm{0x00}, factor{0x04};
inline constexpr RecordField<uint32_t> object{0x08};
// Three floats, passed by address to light_place_swung.
inline constexpr uint32_t pivot = 0x0C;
} // namespace swing_block

inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr vaddr spawn_records = 0x800C3958;
inline constexpr uint8_t beam_reacting_type = 158;

// A character slot can be reused, so a live class word alone is not enough: a changed id means
// another character now occupies it. With type_too, type 0xFF counts as gone as well.
bool character_gone(uint8_t* rdram, vaddr block, bool type_too) {
    const vaddr c = load(rdram, block, char_block::character);
    return load(rdram, c, cr::class_word) == 0 || load(rdram, c, cr::id) != load(rdram, block, char_block::id) ||
           (type_too && load(rdram, c, cr::type) == 0xFF);
}

// The joint matrices count as usable unless all four low idle bits are set: 0x7 passes, 0xF does
// not.
bool joints_usable(uint8_t* rdram, vaddr c) {
    return load(rdram, c, cr::joints) != 0 && (load(rdram, c, cr::idle_bits) & 0xF) != 0xF;
}

// The light at the point a matrix built from angles and a translation
// carries `point` to.
void place_by_matrix(uint8_t* rdram, recomp_context* ctx, vaddr controller, const float (&angles)[3],
                     const float (&translation)[3], const float (&point)[3]) {
    StackFrame frame(rdram, ctx, 64 + 12);
    const vaddr m = frame.at(0), out = frame.at(64);
    fn::mtx_from_angles(rdram, ctx, into(m), angles[0], angles[1], angles[2]);
    // Bytes 48 to 59 are the translation row of the 4x4 float matrix. They are filled in after the
    // builder has written the rotation, so the point is rotated first and then moved.
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, m + 48 + 4 * i, translation[i]);
    fn::mtx_xform_point(rdram, ctx, ptr(m), point[0], point[1], point[2], into(out), into(out + 4), into(out + 8));
    set_position_at_floats(rdram, controller, out);
}

// Keeps the light bound to its character but dark, so the beam can come back on a later call.
void beam_fallback(uint8_t* rdram, vaddr controller, vaddr c) {
    set_position_at_floats(rdram, controller, c + cr::pos);
    const vaddr light = light_of(rdram, controller);
    store(rdram, light, lr::strength, 0);
    store(rdram, light, lr::off, 1);
}

// Casts the beam; false when it finds nothing to light.
bool cast_beam(uint8_t* rdram, recomp_context* ctx, vaddr controller, vaddr c) {
    const vaddr b = block_of(controller);
    StackFrame frame(rdram, ctx, 64 + ray_hit::size);
    // Frame layout: three vectors of 12 bytes, two length outputs at 36, two pointer pairs at 44
    // and 52, and the hit record at 64.
    const vaddr start = frame.at(0), aim = frame.at(12), dir = frame.at(24), length = frame.at(36);
    const vaddr offsets = frame.at(44), outputs = frame.at(52), hit = frame.at(64);
    write_u32(rdram, offsets, b + char_block::offset);
    write_u32(rdram, offsets + 4, b + char_block::aim);
    write_u32(rdram, outputs, start);
    write_u32(rdram, outputs + 4, aim);
    const vaddr matrix = load(rdram, c, cr::joints) + character_record::joint_matrix_size * load(rdram, b, char_block::joint);
    // Start and aim go through the same joint matrix in one call, so the beam turns with the
    // joint.
    fn::joint_points_to_world(rdram, ctx, ptr(offsets), ptr(outputs), ptr(matrix), 2u);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, dir + 4 * i, read_f32(rdram, aim + 4 * i) - read_f32(rdram, start + 4 * i));
    // When start and aim coincide there is no direction to cast along, and the caller falls back.
    if (fn::vec3_normalize(rdram, ctx, ptr(dir), into(dir), into(length), into(length + 4)) == 0) return false;
    // The record is cleared first so that a kind of 0 after the cast means nothing was hit.
    for (uint32_t i = 0; i < ray_hit::size; i += 4) write_u32(rdram, hit + i, 0);
    store(rdram, hit, ray_hit::distance, -1.0f);
    fn::ray_cast_world_chars(rdram, ctx, ptr(c), read_f32(rdram, start), read_f32(rdram, start + 4),
                             read_f32(rdram, start + 8), read_f32(rdram, dir), read_f32(rdram, dir + 4),
                             read_f32(rdram, dir + 8), into(hit), 0.0f, 0u, 0u, 1u, 0xFFFFFFFFu, 0u, 0u);
    const uint8_t kind = load(rdram, hit, ray_hit::kind);
    if (kind == 0) return false;
    const vaddr target = load(rdram, hit, ray_hit::character);
    // A character is marked as held only if the block asks for it, the hit is of kind 2 or more,
    // and the type matches. Nothing here clears the mark again.
    if ((load(rdram, b, char_block::switches) & 2) && kind >= 2 && target != 0 &&
        load(rdram, target, cr::type) == beam_reacting_type) {
        store(rdram, target, cr::held, 1u);
    }
    set_position_at_floats(rdram, controller, hit + ray_hit::point);
    // The strength rises with the distance to the hit: at 0.5 per unit, 100 units give 50, while
    // 600 give 300, which is cut to 255.
    float level = load(rdram, b, char_block::strength_per_unit) * load(rdram, hit, ray_hit::distance);
    level = level < 0.0f ? 0.0f : level > 255.0f ? 255.0f : level;
    const vaddr light = light_of(rdram, controller);
    store(rdram, light, lr::strength, light_byte(level));
    // Undoes the off state that an earlier fallback may have left.
    store(rdram, light, lr::off, 0);
    return true;
}

float clamp_byte(float f) { return f < 0.0f ? 0.0f : f > 255.0f ? 255.0f : f; }

} // namespace

RECOMP_FUNC void light_kind_on_dbobj(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4), object = read_u32(rdram, block_of(controller));
    set_return(ctx, 1);
    // A room without the scenery object keeps the light where it is.
    if (object == 0) return;
    const float angles[3] = {read_f32(rdram, object), read_f32(rdram, object + 4), read_f32(rdram, object + 8)};
    const float position[3] = {static_cast<float>(read_s16(rdram, object + 0x10)),
                               static_cast<float>(read_s16(rdram, object + 0x12)),
                               static_cast<float>(read_s16(rdram, object + 0x14))};
    // The offset is one preset shared by all lights of this kind; the object's angles turn it and
    // the object's position moves it.
    const vaddr o = light_presets::scenery_offset;
    const float offset[3] = {read_f32(rdram, o), read_f32(rdram, o + 4), read_f32(rdram, o + 8)};
    place_by_matrix(rdram, ctx, controller, angles, position, offset);
    set_return(ctx, 1);  // again after the matrix calls
}

RECOMP_FUNC void light_kind_follow_joint(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4), b = block_of(controller);
    if (character_gone(rdram, b, false)) return set_return(ctx, 0);
    const vaddr c = load(rdram, b, char_block::character);
    // Without usable joints the light drops back to the character's own position and the chain
    // still runs.
    if (joints_usable(rdram, c)) {
        StackFrame frame(rdram, ctx, 16);
        const vaddr matrix = load(rdram, c, cr::joints) + character_record::joint_matrix_size * load(rdram, b, char_block::joint);
        fn::joint_point_to_world(rdram, ctx, ptr(b + char_block::offset), into(frame.at(0)), ptr(matrix));
        set_position_at_floats(rdram, controller, frame.at(0));
    } else {
        set_position_at_floats(rdram, controller, c + cr::pos);
    }
    const int8_t chain = load(rdram, b, char_block::chain);
    if (chain == -1) return set_return(ctx, 1);
    // The index is taken as unsigned, so only -1 means no chain. Index 2 reads the entry 8 bytes
    // into the table. The routine runs after the position is set and can therefore change it.
    const vaddr routine = read_u32(rdram, light_tables::follow_chain_table + 4 * static_cast<uint8_t>(chain));
    // Only the low byte of the chained result is returned, unlike in light_kind_follow_coords,
    // which returns the whole word.
    set_return(ctx, U32(call_address(rdram, ctx, routine, controller)) & 0xFF);
}

RECOMP_FUNC void light_kind_beam(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4), b = block_of(controller);
    if (character_gone(rdram, b, false)) return set_return(ctx, 0);
    const vaddr c = load(rdram, b, char_block::character);
    const bool on = (load(rdram, b, char_block::switches) & 1) != 0;
    // The order of the tests matters: cast_beam reads the joint matrix, so it may run only after
    // joints_usable has passed. Any failure ends in the same dark fallback.
    if (!(on && joints_usable(rdram, c) && cast_beam(rdram, ctx, controller, c))) beam_fallback(rdram, controller, c);
    set_return(ctx, 1);
}

RECOMP_FUNC void light_kind_spawn_record(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    set_return(ctx, 1);
    // Unless the flag is exactly 1 the light keeps its last position and colour, and the result is
    // still 1.
    if (read_u8(rdram, cutscene_flag) != 1) return;
    // The first word of the block is an index into the record array, whose base is itself read
    // from memory.
    const vaddr record = read_u32(rdram, spawn_records) + scene_track_state::size * read_u32(rdram, block_of(controller));
    set_position_at_floats(rdram, controller, record);
    const vaddr light = light_of(rdram, controller);
    const std::pair<uint32_t, uint32_t> fields[] = {{0x24, lr::colour[0]}, {0x28, lr::colour[1]}, {0x2C, lr::colour[2]},
                                                    {0x18, lr::strength}};
    for (const auto& [from, to] : fields) {
        const float value = clamp_byte(read_f32(rdram, record + from));
        // The clamped value is written back to the record too, so 300 leaves 255 in both the
        // record and the light.
        write_f32(rdram, record + from, value);
        write_u8(rdram, light + to, light_byte(value));
    }
}

// Takes the block as its own argument, so it also serves a caller whose character binding lies
// elsewhere than at the start of the controller's block.
RECOMP_FUNC void light_follow_char_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4), b = U32(ctx->r5);
    if (character_gone(rdram, b, true)) return set_return(ctx, 0);
    set_position_at_floats(rdram, controller, load(rdram, b, char_block::character) + cr::pos);
    set_return(ctx, 1);
}

// The step's result stays in r2 and becomes this routine's result; another call placed after it
// could overwrite that.
RECOMP_FUNC void light_kind_follow_char(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    fn::light_follow_char_step(rdram, ctx, ptr(controller), ptr(block_of(controller)));
}

// Gives 1 for a character in use, of a type other than 0xFF, that is not the one passed in r5.
RECOMP_FUNC void char_is_other_live(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    set_return(ctx, load(rdram, c, cr::class_word) != 0 && load(rdram, c, cr::type) != 0xFF && c != U32(ctx->r5) ? 1 : 0);
}

RECOMP_FUNC void light_kind_follow_coords(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4), b = block_of(controller);
    // The floats are read through their pointers on each call, so the light follows whatever
    // updates them. Fractions are cut towards zero: -3.7 becomes -3.
    const auto coordinate = [&](uint32_t i) { return trunc_w_s(read_f32(rdram, read_u32(rdram, b + 4 * i))); };
    set_position(rdram, controller, coordinate(0), coordinate(1), coordinate(2));
    const int8_t chain = load(rdram, b, coords_block::chain);
    if (chain == -1) return set_return(ctx, 1);
    const vaddr routine = read_u32(rdram, light_tables::coords_chain_table + 4 * static_cast<uint8_t>(chain));
    set_return(ctx, U32(call_address(rdram, ctx, routine, controller)));
}

RECOMP_FUNC void light_place_swung(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4), pivot = U32(ctx->r5);
    const float arm = bits_float(ctx->r6), angle_x = bits_float(ctx->r7), angle_z = arg_float(rdram, ctx, 4);
    const float translation[3] = {read_f32(rdram, pivot), read_f32(rdram, pivot + 4), read_f32(rdram, pivot + 8)};
    // The arm lies along y before turning, so at zero angles the light sits at the pivot's height
    // plus the arm: a pivot at 300 with an arm of -100 gives 200.
    place_by_matrix(rdram, ctx, controller, {angle_x, 0.0f, angle_z}, translation, {0.0f, arm, 0.0f});
}

RECOMP_FUNC void light_kind_swing(uint8_t* rdram, recomp_context* ctx) {
    namespace sb = swing_block;
    const vaddr controller = U32(ctx->r4), b = block_of(controller), object = load(rdram, b, sb::object);
    const float factor = load(rdram, b, sb::factor);
    // The object's first and third angles are scaled by the factor, so 20 with a factor of 0.5
    // swings the light by 10. The middle angle is left out, and the pivot comes from the block,
    // not the object.
    fn::light_place_swung(rdram, ctx, ptr(controller), ptr(b + sb::pivot), load(rdram, b, sb::arm),
                          read_f32(rdram, object) * factor, read_f32(rdram, object + 8) * factor);
    set_return(ctx, 1);
}

RECOMP_FUNC void light_place_on_dbobj(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4), b = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 20);
    // The rotation routine takes lists of pointers, so the frame holds a one-entry input list, a
    // one-entry output list and then the result itself. The input is the point at the start of the
    // block; its object pointer follows at 0x0C.
    write_u32(rdram, frame.at(0), b);
    write_u32(rdram, frame.at(4), frame.at(8));
    fn::point_rotate_by_angles(rdram, ctx, ptr(read_u32(rdram, b + 0x0C)), ptr(frame.at(0)), ptr(frame.at(4)), 1u);
    set_position_at_floats(rdram, controller, frame.at(8));
}

RECOMP_FUNC void light_kind_on_dbobj_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    fn::light_place_on_dbobj(rdram, ctx, ptr(controller), ptr(block_of(controller)));
    // Set after the nested call, which may leave its own value in r2.
    set_return(ctx, 1);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(light_kind_on_dbobj, 0x151606A8, 252),
    GAME_FUNC(light_kind_follow_joint, 0x15160B74, 360),
    GAME_FUNC(light_kind_beam, 0x15160E30, 1032),
    GAME_FUNC(char_is_other_live, 0x15161238, 68),
    GAME_FUNC(light_kind_spawn_record, 0x15161A68, 956),
    GAME_FUNC(light_kind_follow_char, 0x15161F2C, 32),
    GAME_FUNC(light_kind_follow_coords, 0x15163504, 164),
    GAME_FUNC(light_follow_char_step, 0x15163F50, 156),
    GAME_FUNC(light_kind_on_dbobj_point, 0x151643F8, 36),
    GAME_FUNC(light_place_on_dbobj, 0x1516441C, 140),
    GAME_FUNC(light_kind_swing, 0x151644A8, 76),
    GAME_FUNC(light_place_swung, 0x151644F4, 208),
};
} // namespace

extern const FunctionTable light_bound_functions = functions;

} // namespace game
