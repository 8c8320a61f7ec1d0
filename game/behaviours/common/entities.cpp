/*
 * Answers questions about level entities, which are volumes with a position, extents and a shape,
 * and about characters and listed objects. Functions take their arguments from the console's
 * registers and answer in r2, in f0 or through addresses passed in. The shape decides how extents
 * are read: for cylinders and spheres the first is the radius, while for boxes the first and third
 * are half-widths. Some functions also act, either shaking the camera and pads for a player inside
 * an entity or marking a character as finished.
 */
#include "game/behaviours/common/entities.h"

#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/random.h"
#include "game/behaviours/common/scalars.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/framework/main_loop.h"
#include "game/framework/room_change.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/modes/object_lists.h"
#include "game/scripting/level_entity.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/debris_effects/rumble.h"
#include "game/player/character_death.h"
#include "game/scripting/entity_volumes.h"

namespace game {

using namespace behaviour_entity_data;
namespace chr = character_record;
namespace ent = level_entity;

namespace {

float coord(uint8_t* rdram, vaddr e, RecordField<int16_t> f, uint32_t i) {
    return static_cast<float>(load(rdram, e, f[i]));
}

// The volume's turns: about its own x axis (tilt), then about y (heading).
Vec3 turned(uint8_t* rdram, vaddr e, float a, float b, float c) {
    const float tilt_sin = load(rdram, e, ent::tilt_sin), tilt_cos = load(rdram, e, ent::tilt_cos);
    const float heading_sin = load(rdram, e, ent::yaw_sin), heading_cos = load(rdram, e, ent::yaw_cos);
    // t is the depth after the tilt, and the heading then mixes it with a. With no tilt and a
    // heading of 90 degrees (sine 1, cosine 0), the offset (1, 0, 0) becomes (0, 0, -1).
    const float t = b * tilt_sin + c * tilt_cos;
    const float y = b * tilt_cos - c * tilt_sin;
    return {a * heading_cos + t * heading_sin, y, t * heading_cos - a * heading_sin};
}

} // namespace

RECOMP_FUNC void entity_random_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), x_out = U32(ctx->r5), z_out = U32(ctx->r6), top_out = U32(ctx->r7);
    // Only four arguments travel in registers; the fifth is read from the caller's stack.
    const vaddr bottom_out = arg_word(rdram, ctx, 4);
    const int32_t y = load(rdram, e, ent::pos[1]), h = load(rdram, e, ent::extent[1]);
    const float x0 = coord(rdram, e, ent::pos, 0), z0 = coord(rdram, e, ent::pos, 2);
    const float r = coord(rdram, e, ent::extent, 0);
    // These start values are the entity's own position, which stays the answer for a shape the
    // switch does not know.
    float x = x0, z = z0;
    int32_t bottom = y;
    switch (ent::shape_of(rdram, e)) {
        case ent::upright_cylinder:
        case ent::sphere: {
            const uint32_t a = draw_u32(rdram, ctx) & 0xFF;
            // The distance grows in step with the draw, so even draws crowd points towards the
            // centre: half of them fall within half the radius, which is a quarter of the area.
            const float distance = draw_unit(rdram, ctx) * r;
            x = x0 + distance * cosine_of_byte_angle(rdram, ctx, a);
            z = z0 - distance * sine_of_byte_angle(rdram, ctx, a);
            // A sphere reaches below its position as well as above it. The cylinder and box stand
            // on theirs, so their bottom stays y.
            if (ent::shape_of(rdram, e) == ent::sphere) bottom = y - h;
            break;
        }
        case ent::box: {
            // Only the heading is applied here, converted to a 0 to 255 angle; the tilt is not
            // used, unlike in func_1514470C.
            const float heading = load(rdram, e, ent::yaw) * read_f32(rdram, box_heading_bytes);
            const uint32_t a = float_to_unsigned(heading) & 0xFF;
            const float w = coord(rdram, e, ent::extent, 2);
            // Maps a draw from 0 to 1 onto -r to r: with r = 50, a draw of 0.25 gives 25 - 50 =
            // -25.
            const float u = draw_unit(rdram, ctx) * (2.0f * r) - r;
            const float v = draw_unit(rdram, ctx) * (2.0f * w) - w;
            const float cos_a = cosine_of_byte_angle(rdram, ctx, a), sin_a = sine_of_byte_angle(rdram, ctx, a);
            x = x0 + (u * cos_a + v * sin_a);
            z = z0 + (v * cos_a - u * sin_a);
            break;
        }
        default:
            bottom = y - h;
            break;
    }
    write_f32(rdram, x_out, x);
    write_f32(rdram, z_out, z);
    write_f32(rdram, top_out, static_cast<float>(y + h));
    write_f32(rdram, bottom_out, static_cast<float>(bottom));
}

RECOMP_FUNC void func_1514470C(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), out = U32(ctx->r5);
    const Vec3 centre{coord(rdram, e, ent::pos, 0), coord(rdram, e, ent::pos, 1), coord(rdram, e, ent::pos, 2)};
    const float e1 = coord(rdram, e, ent::extent, 0), e2 = coord(rdram, e, ent::extent, 1);
    const float e3 = coord(rdram, e, ent::extent, 2);
    Vec3 offset{0.0f, 0.0f, 0.0f};
    switch (ent::shape_of(rdram, e)) {
        case ent::box: {
            const float a = draw_unit(rdram, ctx) * (2.0f * e1) - e1;
            // The height runs from 0 up to e2 while a and c run both ways, because the box's
            // position is the middle of its base. turned() then swings the offset round that
            // point.
            const float b = draw_unit(rdram, ctx) * e2;
            const float c = draw_unit(rdram, ctx) * (2.0f * e3) - e3;
            offset = turned(rdram, e, a, b, c);
            break;
        }
        case ent::upright_cylinder: {
            const float r = draw_unit(rdram, ctx) * e1;
            // The draws go radius, angle, height. Changing their order would give different points
            // for the same random sequence.
            const uint32_t h = draw_u32(rdram, ctx) & 0xFF;
            const float a = r * sine_of_byte_angle(rdram, ctx, h);
            const float c = r * cosine_of_byte_angle(rdram, ctx, h);
            const float b = draw_unit(rdram, ctx) * e2;
            offset = turned(rdram, e, a, b, c);
            break;
        }
        case ent::sphere: {
            const float k = read_f32(rdram, sphere_angle_scale);
            // Drawn into named values one by one, because C++ does not fix the order in which call
            // arguments are evaluated.
            const float u1 = draw_unit(rdram, ctx);
            const float u2 = draw_unit(rdram, ctx);
            const float u3 = draw_unit(rdram, ctx);
            StackFrame frame(rdram, ctx, 0x28);
            // The called routine writes its result to a console address, so the vector needs a
            // place on the console's stack and cannot be a C++ local.
            const vaddr local = frame.at(0x18);
            fn::dir_from_angles_rad(rdram, ctx, u1 * k, u2 * k, u3 * e1, into(local));
            offset = read_vec3(rdram, local);
            break;
        }
        default:
            break;
    }
    write_vec3(rdram, out, {centre.x + offset.x, centre.y + offset.y, centre.z + offset.z});
}

// Gives the entity's ground area in f0, or 1 for an unknown shape.
RECOMP_FUNC void object_scale_by_mode(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const int32_t e1 = load(rdram, e, ent::extent[0]), e3 = load(rdram, e, ent::extent[2]);
    switch (ent::shape_of(rdram, e)) {
        case ent::upright_cylinder:
        case ent::sphere:
            ctx->f0.fl = static_cast<float>(e1 * e1) * read_f32(rdram, footprint_round);
            break;
        // The extents are half-widths, so the factor 4 makes the full rectangle: 10 and 20 give
        // 800, which is 20 by 40.
        case ent::box: ctx->f0.fl = static_cast<float>(e1 * e3) * 4.0f; break;
        default: ctx->f0.fl = 1.0f; break;
    }
}

RECOMP_FUNC void entity_shape_volume(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const int32_t r = load(rdram, e, ent::extent[0]), h = load(rdram, e, ent::extent[1]);
    const int32_t w = load(rdram, e, ent::extent[2]);
    const float rf = static_cast<float>(r);
    switch (ent::shape_of(rdram, e)) {
        case ent::upright_cylinder:
            // The grouping sets where each float rounding happens; regrouping the factors could
            // change the last bits of the result.
            ctx->f0.fl = (static_cast<float>(r * r) * read_f32(rdram, shape_volume_cylinder)) * static_cast<float>(h);
            break;
        case ent::sphere: ctx->f0.fl = ((rf * read_f32(rdram, shape_volume_sphere)) * rf) * rf; break;
        // Each product is formed in 64 bits and cut to its low 32, so large boxes wrap without
        // signed overflow in C++. Three extents of 2000 make 8,000,000,000, which does not fit and
        // wraps.
        case ent::box: ctx->f0.fl = static_cast<float>(low32(int64_t{low32(int64_t{r} * h)} * w)); break;
        default: ctx->f0.fl = 1.0f; break;
    }
}

RECOMP_FUNC void entity_find_by_fields(uint8_t* rdram, recomp_context* ctx) {
    // Bits 0 to 10 choose the fields to compare, and bit 12 asks for all of them to match instead
    // of any one.
    const uint32_t mask = U32(ctx->r6) & 0xFFFF;
    const vaddr pattern = U32(ctx->r7);
    ctx->r2 = 0;
    if (pattern == 0) return;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr first_at = frame.at(0x18), end_at = frame.at(0x1C);
    write_u32(rdram, first_at, U32(ctx->r4));
    write_u32(rdram, end_at, U32(ctx->r5));
    // Limits the range to the existing entities by changing both numbers in place, which is why
    // they are put on the console's stack first. The end is exclusive.
    fn::index_range_clamp(rdram, ctx, into(first_at), into(end_at), 0, read_u32(rdram, room_data::entity_count));
    const int32_t first = read_s32(rdram, first_at), end = read_s32(rdram, end_at);
    vaddr result = 0;
    for (int32_t i = first; i < end; i++) {
        const vaddr e = level_entity_at(rdram, U32(i));
        const auto same_vec = [&](RecordField<int16_t> f) {
            return load(rdram, e, f[0]) == load(rdram, pattern, f[0]) && load(rdram, e, f[1]) == load(rdram, pattern, f[1]) &&
                   load(rdram, e, f[2]) == load(rdram, pattern, f[2]);
        };
        // The position in this array is the field's bit number in the mask, so the order must not
        // change. Mask 0x1021 wants position and kind both equal; 0x0021 accepts either.
        const bool equal[11] = {
            same_vec(ent::pos),
            same_vec(ent::extent),
            load(rdram, e, ent::tilt) == load(rdram, pattern, ent::tilt),
            load(rdram, e, ent::yaw) == load(rdram, pattern, ent::yaw),
            load(rdram, e, ent::state) == load(rdram, pattern, ent::state),
            // The pattern holds the kind unshifted.
            (load(rdram, e, ent::kind_shape) >> 2) == load(rdram, pattern, ent::kind_shape),
            load(rdram, e, ent::flags) == load(rdram, pattern, ent::flags),
            load(rdram, e, ent::sub_kind) == load(rdram, pattern, ent::sub_kind),
            load(rdram, e, ent::param_a) == load(rdram, pattern, ent::param_a),
            load(rdram, e, ent::param_b) == load(rdram, pattern, ent::param_b),
            load(rdram, e, ent::param_c) == load(rdram, pattern, ent::param_c),
        };
        bool all_passed = true, any_matched = false;
        for (uint32_t f = 0; f < 11; f++) {
            const bool selected = (mask >> f) & 1;
            // A field that is not selected counts as passed here but never as a match below. Mask
            // 0x1000 alone therefore accepts every entity in the range, and mask 0 accepts none.
            all_passed = all_passed && (!selected || equal[f]);
            any_matched = any_matched || (selected && equal[f]);
        }
        // The loop does not stop at a match, so the last matching entity in the range is returned,
        // or 0 if there is none.
        if ((mask & 0x1000) ? all_passed : any_matched) result = e;
    }
    ctx->r2 = reg_of(result);
}

namespace {

// Whether a living player stands in the entity; the camera shakes and the
// pads rumble when one does.
bool shake_for_player_in(uint8_t* rdram, recomp_context* ctx, uint32_t preset, uint32_t id) {
    // The index is that of the last view, so one more gives the number of players to look at.
    const int32_t players = read_s32(rdram, last_view_index) + 1;
    bool anyone_alive = false;
    for (int32_t p = 0; p < players; p++) anyone_alive = anyone_alive || load(rdram, character_of_slot(U32(p)), chr::life) != 0;
    if (!anyone_alive) return false;
    bool inside = false;
    for (int32_t p = 0; p < players && !inside; p++) {
        // The test answers 0 for a player inside, and the loop stops at the first one.
        inside = fn::entity_test_for_player(rdram, ctx, p, id) == 0;
    }
    if (!inside) return false;
    // The camera that word names, not necessarily the player's.
    const vaddr camera = read_u32(rdram, camera_records) +
                         read_u32(rdram, main_loop_data::requested_last_view) * camera_record_size;
    fn::camera_shake_start(rdram, ctx, ptr(camera), preset, 1);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr rumble = frame.at(0x18);
    // Clearing all eight bytes first leaves 0 in bytes 1 and 7, which are not set below.
    write_u64(rdram, rumble, 0);
    write_u8(rdram, rumble, 1);
    // Gives a length of 20 to 35, and the next draw a strength of 4 to 7. Neither draw is made
    // unless a player is inside, so a failed test uses up no random numbers here.
    const uint32_t length = 20 + (draw_u32(rdram, ctx) & 15);
    write_u16(rdram, rumble + 2, static_cast<uint16_t>(length));
    const uint32_t strength = 4 + (draw_u32(rdram, ctx) & 3);
    write_u8(rdram, rumble + 4, static_cast<uint8_t>(strength));
    write_u8(rdram, rumble + 5, 1);
    write_u8(rdram, rumble + 6, 0xFF);
    fn::rumble_start(rdram, ctx, ptr(rumble), 0, 255, 0);
    return true;
}

} // namespace

RECOMP_FUNC void player_entity_shake_rumble(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = shake_for_player_in(rdram, ctx, U32(ctx->r4), U32(ctx->r5)) ? 1 : 0;
}

RECOMP_FUNC void pos_in_world_bounds(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 p = read_vec3(rdram, U32(ctx->r4));
    const float limit = read_f32(rdram, world_limit), floor = read_f32(rdram, world_floor);
    // A point exactly on a limit is still within bounds. Height has a lower bound of its own,
    // while x and z use the same limit both ways.
    ctx->r2 = std::fabs(p.x) > limit || std::fabs(p.z) > limit || p.y > limit || p.y < floor ? 0 : 1;
}

RECOMP_FUNC void player_entity_check(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Turns the record's address back into its index: an offset of two record sizes gives 2. The
    // address must therefore point into the character record array.
    const int32_t player = S32(c - character_data::character_records) / static_cast<int32_t>(chr::size);
    StackFrame frame(rdram, ctx, 0x30);
    // From 0x18 to the end of the 0x30-byte frame there is room for six ids; a longer list needs a
    // larger frame.
    const vaddr ids = frame.at(0x18);
    for (uint32_t i = 0; i < entity_player_count; i++) {
        write_u32(rdram, ids + 4 * i, read_u32(rdram, entity_player_list + 4 * i));
    }
    const int32_t found =
        S32(fn::entity_list_test_for_player(rdram, ctx, player, entity_player_count, ptr(ids)));
    ctx->r2 = found == -1 ? 0 : 1;
}

RECOMP_FUNC void dbobj_flag_test(uint8_t* rdram, recomp_context* ctx) {
    const int32_t index = S32(ctx->r4);
    // A negative index answers 1 at once, before any object address is formed from it.
    ctx->r2 = index < 0 || (read_u8(rdram, dbobj_at(rdram, U32(index)) + dbobj::state) & 0x80) != 0 ? 1 : 0;
}

RECOMP_FUNC void object_hidden_in_all_views(uint8_t* rdram, recomp_context* ctx) {
    const int32_t last = read_s32(rdram, last_view_index);
    uint32_t views = 0;
    // Builds one bit per active view, so a last index of 1 gives 3. The bound of 32 keeps the
    // shift within the width of the word.
    for (int32_t v = 0; v <= last && v < 32; v++) views |= 1u << v;
    // Answers 1 only if none of the active views has its bit set in the object's mask; bits of
    // inactive views do not count.
    ctx->r2 = (load(rdram, U32(ctx->r4), listed_object::view_mask) & views) == 0 ? 1 : 0;
}

RECOMP_FUNC void char_anim_blending(uint8_t* rdram, recomp_context* ctx) {
    const vaddr anim = load(rdram, U32(ctx->r4), chr::anim_state);
    // Read as signed, so both zero and negative values mean no blending.
    ctx->r2 = read_s16(rdram, anim + 0x3C) > 0 ? 1 : 0;
}

RECOMP_FUNC void char_mark_finished(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Stored before the room test, so the character is marked even in the room where nothing else
    // is done.
    store(rdram, c, chr::sub_kind, 3);
    if (read_u32(rdram, current_room) == finished_room) return;
    const uint32_t state = load(rdram, c, chr::class_word);
    // With the room flag set, or in one of these three states, the character goes to state 5 and
    // does not get the fading body.
    if (read_u8(rdram, room_state::mp_room_flag) != 0 || state == 1 || state == 5 || state == 21) {
        store(rdram, c, chr::class_word, 5);
        const vaddr ps = load(rdram, c, chr::player_state);
        // The player state address may be 0, and the byte is then left out.
        if (ps != 0) write_u8(rdram, ps + 0x78, 0);
        return;
    }
    fn::char_set_fading_body(rdram, ctx, into(c));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_entity_check, 0x151420F8, 0),
    GAME_FUNC(char_anim_blending, 0x15142A5C, 36),
    GAME_FUNC(entity_random_point, 0x151432BC, 1016),
    GAME_FUNC(entity_find_by_fields, 0x151438D8, 1088),
    GAME_FUNC(player_entity_shake_rumble, 0x15143E94, 392),
    GAME_FUNC(object_scale_by_mode, 0x15144598, 0),
    GAME_FUNC(entity_shape_volume, 0x1514462C, 224),
    GAME_FUNC(func_1514470C, 0x1514470C, 0),
    GAME_FUNC(char_mark_finished, 0x15145A50, 136),
    GAME_FUNC(dbobj_flag_test, 0x15145C90, 0),
    GAME_FUNC(object_hidden_in_all_views, 0x151464B8, 0),
    GAME_FUNC(pos_in_world_bounds, 0x1514672C, 0),
};
} // namespace

extern const FunctionTable entity_helper_functions = functions;

} // namespace game
