// What a view's camera gets from the water: bubble columns near it while it
// stays under, ten drops running down its screen when it surfaces, and
// those drops gone again when it dives.
#include "game/attach_effects/screen_template.h"
#include "game/attach_effects/water_effects.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/attach_effects/external_routines.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/image_passes.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace bt = bubble_tail;
namespace ld = lens_drop;

// This address holds a pointer to the camera records, not the records themselves, so camera_of
// reads it afresh on each call.
constexpr vaddr camera_records = 0x800DBFF0;
constexpr uint32_t camera_eye = 0x2F8, camera_yaw = 0x380;
// Table of guest routine addresses, indexed by room effect variant. A zero entry means the variant
// has no chooser.
constexpr vaddr lens_drop_sprite_choosers = 0x8008FD04;
constexpr vaddr frame_time = 0x800BE9A4;

float gd(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

vaddr camera_of(uint8_t* rdram, int16_t view) {
    return read_u32(rdram, camera_records) + static_cast<uint32_t>(static_cast<int32_t>(view)) * camera_record::size;
}

// Takes the low 16 bits of r4 as a signed number, so whatever the upper half of the register holds
// is ignored.
int16_t view_arg(const recomp_context* ctx) { return static_cast<int16_t>(ctx->r4); }

} // namespace

// contract: 1 word -> none
RECOMP_FUNC void camera_water_hook_above(uint8_t*, recomp_context*) {}
// contract: 1 word -> none
RECOMP_FUNC void camera_water_hook_surface_quiet(uint8_t*, recomp_context*) {}

RECOMP_FUNC void camera_water_hook_under(uint8_t* rdram, recomp_context* ctx) {
    fn::camera_bubble_column_spawn(rdram, ctx, static_cast<int32_t>(view_arg(ctx)));
}
RECOMP_FUNC void camera_water_hook_surface(uint8_t* rdram, recomp_context* ctx) {
    fn::lens_drops_spawn(rdram, ctx, static_cast<int32_t>(view_arg(ctx)));
}
RECOMP_FUNC void camera_water_hook_dive(uint8_t* rdram, recomp_context* ctx) {
    fn::lens_drops_clear(rdram, ctx, static_cast<int32_t>(view_arg(ctx)));
}
RECOMP_FUNC void camera_water_hook_dive_b(uint8_t* rdram, recomp_context* ctx) {
    fn::lens_drops_clear(rdram, ctx, static_cast<int32_t>(view_arg(ctx)));
}

// Starts one bubble column ahead of the camera, on about one call in sixteen. It ends without a
// column when the first floor search finds nothing or the object cannot be created.
RECOMP_FUNC void camera_bubble_column_spawn(uint8_t* rdram, recomp_context* ctx) {
    const int16_t view = view_arg(ctx);
    if ((draw_u32(rdram, ctx) & 0xF) != 0) return;
    StackFrame frame(rdram, ctx, 0x90);
    const vaddr camera = camera_of(rdram, view);
    const float ex = read_f32(rdram, camera + camera_eye), ey = read_f32(rdram, camera + camera_eye + 4);
    const float ez = read_f32(rdram, camera + camera_eye + 8);
    const int32_t yaw = trunc_w_s(read_f32(rdram, camera + camera_yaw) * gd(rdram, 0x800A6420));
    // Centres the draw on the yaw: 0 gives yaw - 20 and 40 gives yaw + 20, in steps of 256 to a
    // turn, or about 28 degrees to either side.
    const int16_t angle = static_cast<int16_t>(draw_range(rdram, ctx, 0, 40) + yaw - 20);
    const float distance = draw_unit(rdram, ctx) * gd(rdram, 0x800A6424) + 107.0f;
    const uint32_t a = static_cast<uint32_t>(angle) & 0xFF;
    // The cosine a quarter turn back serves as the sine, so x and z lie at the drawn distance from
    // the eye along the chosen angle.
    const float x = ex - distance * cosine_of_byte_angle(rdram, ctx, (a - 64) & 0xFF);
    const float z = ez - distance * cosine_of_byte_angle(rdram, ctx, a);
    const vaddr point = frame.at(0x20), up = frame.at(0x30), down = frame.at(0x58);
    write_f32(rdram, point, x);
    write_f32(rdram, point + 4, gd(rdram, 0x800A6428));
    write_f32(rdram, point + 8, z);
    // Both 36-byte result records start zeroed, and the first word of each is then preset from
    // game data before its search. That same word is read back as the height found.
    for (uint32_t i = 0; i < 36; i += 4) {
        write_u32(rdram, up + i, 0);
        write_u32(rdram, down + i, 0);
    }
    write_f32(rdram, up, gd(rdram, 0x800A642C));
    const bool roof = fn::floor_find(rdram, ctx, ptr(point), 0u, ey, into(up)) != 0;
    // Without a hit in the second search, the column's foot stays 250 units below the eye.
    float top = 0.0f, ground = ey - 250.0f;
    if (roof) {
        top = read_f32(rdram, up);
        write_f32(rdram, down, gd(rdram, 0x800A6430));
        // The second search reuses the same x and z but starts at eye height, with 250 units below
        // the eye as its other bound.
        write_f32(rdram, point + 4, ey);
        if (fn::floor_find(rdram, ctx, ptr(point), 0u, ey - 250.0f, into(down)) != 0) ground = read_f32(rdram, down);
    }
    // The value is dropped, but the draw still advances the random sequence, and it does so before
    // the roof test, so both outcomes use it up.
    draw_unit(rdram, ctx);
    if (!roof) return;
    const int32_t life = draw_range(rdram, ctx, 5, 60);
    const vaddr h = U32(fn::spawn_simple_object_nq(rdram, ctx, static_cast<uint32_t>(life), 0xFFFFFFFFu, 12u, 1u, 7u,
                                                   24u, 0xFFu, 0u));
    if (h == 0) return;
    // From 0x28 on, the object holds the foot position, the spawn rate, the running count and the
    // top height. bubble_column_update reads this same layout, so the two must change together.
    write_f32(rdram, h + 0x28, x);
    write_f32(rdram, h + 0x2C, ground);
    write_f32(rdram, h + 0x30, z);
    write_f32(rdram, h + 0x34, 195.0f * gd(rdram, 0x800A6434));
    write_f32(rdram, h + 0x38, 0.0f);
    write_f32(rdram, h + 0x3C, top);
}

// Adds rate times frame time to a running count and releases a bubble while the count is above 1.
// A count of 2.5 releases two and keeps 0.5 for later, so the rate holds at uneven frame times.
RECOMP_FUNC void bubble_column_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4);
    const vaddr pl = h + 0x28;
    float acc = read_f32(rdram, pl + 0x10) + read_f32(rdram, pl + 0x0C) * read_f32(rdram, frame_time);
    write_f32(rdram, pl + 0x10, acc);
    // A count of exactly 1 releases nothing yet. Leaving here also skips building the template on
    // frames without a bubble.
    if (acc <= 1.0f) return;
    StackFrame frame(rdram, ctx, 0xC0);
    const vaddr t = frame.at(0x20), tail = frame.at(0x90);
    // The template and tail are cleared first because only some of their fields are written below.
    // What is set before the loop is common to all bubbles of this call.
    for (uint32_t i = 0; i < 112; i += 4) write_u32(rdram, t + i, 0);
    for (uint32_t i = 0; i < bt::size; i += 4) write_u32(rdram, tail + i, 0);
    write_u32(rdram, t + 0x00, 0x200005);
    write_u16(rdram, t + 0x08, 0xC01);
    write_u8(rdram, t + 0x1C, 0xFF);
    write_u8(rdram, t + 0x1D, 0x2F);
    write_u16(rdram, t + 0x1E, 50);
    write_u16(rdram, t + 0x20, 5);
    // Bubbles start at the column's foot, the first three floats of the payload.
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, t + 0x30 + i, read_u32(rdram, pl + i));
    uint32_t flags = 0x3207;
    // Two separate draws set these bits independently, so four combinations can occur.
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    write_u32(rdram, t + 0x58, flags);
    write_u8(rdram, t + 0x60, 5);
    write_u8(rdram, t + 0x61, 5);
    write_u8(rdram, t + 0x62, 4);
    write_u8(rdram, t + 0x63, 0xFF);
    write_f32(rdram, tail + bt::max_rise, gd(rdram, 0x800A6438));
    write_f32(rdram, tail + bt::drift_scale, gd(rdram, 0x800A643C));
    write_f32(rdram, tail + bt::top, read_f32(rdram, pl + 0x14));
    while (read_f32(rdram, pl + 0x10) > 1.0f) {
        write_f32(rdram, t + 0x4C, draw_unit(rdram, ctx) * 12.0f * gd(rdram, 0x800A644C));
        write_u16(rdram, t + 0x0A, static_cast<uint16_t>(draw_range(rdram, ctx, 150, 151)));
        write_u8(rdram, t + 0x1B, static_cast<uint8_t>(draw_range(rdram, ctx, 55, 150)));
        // Gives 100 for a draw of 0 and 200 for 0.5. The sway and drift amounts below are
        // multiplied by this size, so they grow with the bubble.
        const float size = draw_unit(rdram, ctx) * 200.0f + 100.0f;
        write_f32(rdram, t + 0x28, size);
        write_f32(rdram, t + 0x2C, size);
        write_f32(rdram, tail + bt::base, size);
        // Both bounds are 4, which fixes the speed; the calls still take their place in the order
        // of draws.
        write_u8(rdram, tail + bt::speed_x, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
        write_u8(rdram, tail + bt::speed_y, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
        write_f32(rdram, tail + bt::amp_x, (draw_unit(rdram, ctx) * 0.25f + gd(rdram, 0x800A6448)) * size);
        write_f32(rdram, tail + bt::amp_y, (draw_unit(rdram, ctx) * 0.25f + gd(rdram, 0x800A6448)) * size);
        // The mask leaves 0 to 3, so the drift speeds run from 2 to 5 and are never zero.
        write_u8(rdram, tail + bt::drift_speed_x, static_cast<uint8_t>((draw_u32(rdram, ctx) & 3) + 2));
        write_u8(rdram, tail + bt::drift_speed_z, static_cast<uint8_t>((draw_u32(rdram, ctx) & 3) + 2));
        write_f32(rdram, tail + bt::drift_x, (draw_unit(rdram, ctx) * gd(rdram, 0x800A6444) + gd(rdram, 0x800A6440)) * size);
        write_f32(rdram, tail + bt::drift_z, (draw_unit(rdram, ctx) * gd(rdram, 0x800A6444) + gd(rdram, 0x800A6440)) * size);
        write_f32(rdram, t + 0x54, (draw_unit(rdram, ctx) * gd(rdram, 0x800A6450) + 600.0f) * gd(rdram, 0x800A6454));
        const vaddr e = U32(fn::effect_from_template_g255(rdram, ctx, ptr(t), 2u, bt::size));
        // The effect is created with bt::size extra bytes, and the tail is copied into them
        // afterwards. A failed creation returns 0 and has nowhere to copy to.
        if (e != 0) fn::memcpy(rdram, ctx, into(e + bt::at), ptr(tail), bt::size);
        // The count drops even when no effect was created. Otherwise a full effect pool would keep
        // this loop running forever.
        write_f32(rdram, pl + 0x10, read_f32(rdram, pl + 0x10) - 1.0f);
    }
}

// Creates up to ten drops for one view. Each gets its own template and tail, and a failed creation
// skips that drop without stopping the rest.
RECOMP_FUNC void lens_drops_spawn(uint8_t* rdram, recomp_context* ctx) {
    const int16_t view = view_arg(ctx);
    draw_u32(rdram, ctx);
    StackFrame frame(rdram, ctx, 0xA8);
    const vaddr t = frame.at(0x20), tail = frame.at(0x80);
    const float k = gd(rdram, 0x800A6460), s = gd(rdram, 0x800A645C);
    for (int i = 0; i < 10; i++) {
        // Clearing both blocks on each pass keeps values of the previous drop from leaking into
        // this one.
        for (uint32_t b = 0; b < screen_effect::template_size; b += 4) write_u32(rdram, t + b, 0);
        for (uint32_t b = 0; b < ld::tail_size; b += 4) write_u32(rdram, tail + b, 0);
        // lens_drop_message compares this stored view with the one broadcast, so it decides which
        // clear request removes the drop.
        write_u16(rdram, tail + ld::view, static_cast<uint16_t>(view));
        write_f32(rdram, tail + ld::acceleration, (draw_unit(rdram, ctx) * 105.0f + 105.0f) * k);
        write_f32(rdram, tail + ld::speed, draw_unit(rdram, ctx) * 3008.0f * k);
        const float base = (draw_unit(rdram, ctx) * gd(rdram, 0x800A6458) + gd(rdram, 0x800A6464)) * s;
        write_f32(rdram, tail + ld::base, base);
        write_f32(rdram, tail + ld::stretch, (draw_unit(rdram, ctx) * gd(rdram, 0x800A6468) + 94.0f) * s);
        // Across draws from 0 to 1, x runs from -100 to 100 but y from -100 to 48, so the starting
        // area is shorter toward positive y.
        write_f32(rdram, t + 0x00, draw_unit(rdram, ctx) * 200.0f - 100.0f);
        write_f32(rdram, t + 0x04, draw_unit(rdram, ctx) * 148.0f - 100.0f);
        // Both scales start at the same base. lens_drop_update later rewrites the y scale from the
        // base, stretch and speed in the tail.
        write_f32(rdram, t + 0x08, base);
        write_f32(rdram, t + 0x0C, base);
        const uint32_t variant = U32(fn::room_effect_variant(rdram, ctx)) & 0xFF;
        const vaddr chooser = read_u32(rdram, lens_drop_sprite_choosers + 4 * variant);
        // The chooser is a guest routine whose low result byte becomes the sprite. Without one,
        // the byte is 0xFF.
        write_u8(rdram, t + 0x10, chooser != 0 ? static_cast<uint8_t>(call_address(rdram, ctx, chooser)) : 0xFF);
        write_u16(rdram, t + 0x12, static_cast<uint16_t>(draw_range(rdram, ctx, 50, 50)));
        write_u8(rdram, t + 0x1E, static_cast<uint8_t>(draw_range(rdram, ctx, 100, 100)));
        uint16_t flags = 0x19;
        // Each bit has its own draw, so the two are set independently of each other.
        if (draw_u32(rdram, ctx) & 1) flags |= 2;
        if (draw_u32(rdram, ctx) & 1) flags |= 4;
        write_u16(rdram, t + 0x14, flags);
        write_u16(rdram, t + 0x16, 20);
        write_u16(rdram, t + 0x18, 12);
        write_u8(rdram, t + 0x1A, 1);
        for (uint32_t b = 0x1B; b <= 0x1D; b++) write_u8(rdram, t + b, 255);
        for (uint32_t b = 0x1F; b <= 0x23; b++) write_u8(rdram, t + b, 255);
        write_u32(rdram, t + 0x30, 7);
        write_u32(rdram, t + 0x34, 60);
        write_u32(rdram, t + 0x38, 128);
        write_u32(rdram, t + 0x3C, 32);
        write_u8(rdram, t + 0x41, 9);
        write_u8(rdram, t + 0x44, static_cast<uint8_t>(view));
        const vaddr drop = U32(fn::effect_template_create(rdram, ctx, ptr(t), 2u, nullptr, 0u, ld::tail_size, 0xFFu, 1u));
        // The template does not carry the tail, so it is copied into the extra bytes requested at
        // creation, and only when a drop exists.
        if (drop != 0) fn::memcpy(rdram, ctx, into(drop + ld::tail), ptr(tail), ld::tail_size);
    }
}

RECOMP_FUNC void lens_drop_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const float dt = read_f32(rdram, frame_time);
    const float v = read_f32(rdram, d + ld::tail + ld::speed), a = read_f32(rdram, d + ld::tail + ld::acceleration);
    // The move is summed whole before it joins y.
    write_f32(rdram, d + screen_effect::y, read_f32(rdram, d + screen_effect::y) + (v * dt + 0.5f * a * dt));
    // v keeps the speed from before this step, because the stretch below needs both the old and
    // the new value.
    const float speed = v + a * dt;
    write_f32(rdram, d + ld::tail + ld::speed, speed);
    // The y scale follows the mean of both speeds: with 10 before and 14 after, it is base + 12 *
    // stretch, so a faster drop is drawn longer when stretch is positive.
    write_f32(rdram, d + screen_effect::scale_y,
              read_f32(rdram, d + ld::tail + ld::base) + read_f32(rdram, d + ld::tail + ld::stretch) * (speed + v) * 0.5f);
    ctx->r2 = 1;
}

// Destroys the drop when a clear message names its view. Other messages, a data address outside
// RAM and other views leave it alone.
RECOMP_FUNC void lens_drop_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4), data = U32(ctx->r5);
    if ((U32(ctx->r6) & 0xFF) != ld::message_clear || !in_ram(data, 2)) return;
    if (read_s16(rdram, data) != read_s16(rdram, d + ld::tail + ld::view)) return;
    StackFrame frame(rdram, ctx, 24);
    fn::object_destroy(rdram, ctx, into(d));
}

// Sends one broadcast and lets each drop compare views for itself. The view number lives in this
// call's stack frame, so a receiver must read it before the broadcast returns.
RECOMP_FUNC void lens_drops_clear(uint8_t* rdram, recomp_context* ctx) {
    const int16_t view = view_arg(ctx);
    StackFrame frame(rdram, ctx, 32);
    write_u16(rdram, frame.at(0x18), static_cast<uint16_t>(view));
    fn::broadcast_event_table(rdram, ctx, ptr(frame.at(0x18)), ld::message_clear);
}

namespace {
// Each entry pairs a function with its guest address and byte length. The entries are contiguous:
// 0x1515AF90 + 652 = 0x1515B21C, the next address.
const GameFunction functions[] = {
    GAME_FUNC(camera_bubble_column_spawn, 0x1515AF90, 652),
    GAME_FUNC(bubble_column_update, 0x1515B21C, 984),
    GAME_FUNC(lens_drops_clear, 0x1515B5F4, 56),
    GAME_FUNC(lens_drop_message, 0x1515B62C, 72),
    GAME_FUNC(lens_drops_spawn, 0x1515B674, 800),
    GAME_FUNC(lens_drop_update, 0x1515B994, 124),
    GAME_FUNC(camera_water_hook_above, 0x1515BA10, 12),
    GAME_FUNC(camera_water_hook_under, 0x1515BA1C, 44),
    GAME_FUNC(camera_water_hook_surface_quiet, 0x1515BA48, 12),
    GAME_FUNC(camera_water_hook_surface, 0x1515BA54, 44),
    GAME_FUNC(camera_water_hook_dive, 0x1515BA80, 44),
    GAME_FUNC(camera_water_hook_dive_b, 0x1515BAAC, 52),
};
} // namespace

// A const at namespace scope is local to its file by default; extern makes the table visible to
// the rest of the program.
extern const FunctionTable camera_water_functions = functions;

} // namespace game
