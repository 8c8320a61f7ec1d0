// Dialogue box placement: the anchor the tail points at, the tail angle,
// the clamp that keeps the box inside the first viewport, and the text
// centre the drawing starts from.
#include <bit>

#include "game/dialogue/dialogue_box.h"
#include "game/frame.h"
#include "game/hud/trig.h"
#include "game/gfx/viewports.h"

namespace game {

namespace {

namespace box = dialogue_box_record;
namespace rec = message_record;
namespace dd = dialogue_data;

// first_viewport fills this by position, so the field order must match the order of its reads.
struct Viewport {
    float width, height, top, bottom, left, right;
};

// The first viewport; all zero when the game has none in RAM.
Viewport first_viewport(uint8_t* rdram) {
    const vaddr v = read_u32(rdram, dd::viewports);
    // The 0x34 bytes reach just past the last float read, at 0x30.
    if (!in_ram(v, 0x34)) return {};
    return {read_f32(rdram, v + 0x04), read_f32(rdram, v + 0x08), read_f32(rdram, v + 0x24),
            read_f32(rdram, v + 0x28), read_f32(rdram, v + 0x2C), read_f32(rdram, v + 0x30)};
}

float sprite_dimension(uint8_t* rdram, vaddr header, uint32_t offset) {
    return static_cast<float>(read_u16(rdram, header + offset));
}

// The float an owner's placement address points at; 0 outside RAM.
float owner_float(uint8_t* rdram, vaddr at) { return in_ram(at, 4) ? read_f32(rdram, at) : 0.0f; }

// Cuts toward zero, not down: -2.5 becomes -2.
float whole(float f) { return static_cast<float>(trunc_w_s(f)); }

// Maps t from 0 to 1 onto 55 to 125, with 0.5 giving 90, then multiplies by the unit read from
// RAM.
float tail_angle_of(float t, uint8_t* rdram, vaddr unit) { return (70.0f * t + 55.0f) * read_f32(rdram, unit); }

void capture_world_point(uint8_t* rdram, recomp_context* ctx, vaddr b, vaddr record) {
    {
        // The projection's third result goes to this scratch frame and is not kept.
        StackFrame frame(rdram, ctx, 8);
        fn::view_project_point(rdram, ctx, 0u, load(rdram, record, rec::world_point[0]),
                               load(rdram, record, rec::world_point[1]), load(rdram, record, rec::world_point[2]),
                               into(b + box::projected_x), into(b + box::projected_y), into(frame.at(0)));
    }
    const vaddr speaker = dd::characters + character_record::size * load(rdram, record, rec::speaker);
    const vaddr camera = read_u32(rdram, dd::camera_records);
    const float yaw = in_ram(camera + dd::camera_yaw, 4) ? read_f32(rdram, camera + dd::camera_yaw) : 0.0f;
    // With both angles within 0 to 360 this lies between -540 and 180, which the single wrap in
    // dialogue_box_place can bring into -180 to 180.
    store(rdram, b, box::facing, read_f32(rdram, speaker + dd::character_facing) - yaw - 180.0f);
    // Marks the projection as taken, so later placements reuse the stored point and facing for as
    // long as this stays set.
    store(rdram, b, box::placed, 1);
}

} // namespace

// The order matters: the anchor and tail angle must be stored before the clamp, which reads both,
// and the draw and text positions are derived from the clamped anchor.
RECOMP_FUNC void dialogue_box_place(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4);
    const vaddr record = load(rdram, b, box::record);
    const uint32_t flags = load(rdram, record, rec::flags);
    const vaddr anchor_x = b + box::anchor_x, anchor_y = b + box::anchor_y;
    if (flags & message_flag::screen_placed) {
        const Viewport vp = first_viewport(rdram);
        const float k = read_f32(rdram, dd::fraction_scale);
        const float fx = owner_float(rdram, load(rdram, record, rec::screen_floats[0]));
        const float fy = owner_float(rdram, load(rdram, record, rec::screen_floats[1]));
        const float fz = owner_float(rdram, load(rdram, record, rec::screen_floats[2]));
        store(rdram, b, box::anchor_x, fx * k * vp.width);
        // The vertical fraction is inverted: a scaled value of 0.25 in a viewport 240 high gives
        // 180.
        store(rdram, b, box::anchor_y, (1.0f - fy * k) * vp.height);
        float t = fz * k;
        // Limiting t keeps the angle between 55 and 125 units whatever the owner's float holds.
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        store(rdram, b, box::tail_angle, tail_angle_of(t, rdram, dd::screen_angle_unit));
        if (flags & message_flag::keep_on_screen) {
            fn::dialogue_box_clamp(rdram, ctx, ptr(b), into(anchor_x), into(anchor_y), b + box::tail_angle);
        }
    } else {
        if (load(rdram, b, box::placed) == 0) capture_world_point(rdram, ctx, b, record);
        // The anchor restarts from the stored projection on each call, so clamp shifts do not add
        // up.
        store(rdram, b, box::anchor_x, load(rdram, b, box::projected_x));
        store(rdram, b, box::anchor_y, load(rdram, b, box::projected_y));
        float d = load(rdram, b, box::facing);
        if (d < 0.0f) d += 360.0f;
        if (d > 180.0f) d -= 360.0f;
        // Folds angles beyond the side onto the front half: 120 becomes 60. The lower limit is
        // stored as a double, hence the comparison in double.
        if (d > 90.0f) d = 180.0f - d;
        else if (static_cast<double>(d) < std::bit_cast<double>(read_u64(rdram, dd::fold_limit))) d = -180.0f - d;
        // 90 gives 0, 0 gives 0.5 and -90 gives 1, so a facing of 0 yields the middle angle.
        const float t = d / -180.0f + 0.5f;
        store(rdram, b, box::tail_angle, tail_angle_of(t, rdram, dd::world_angle_unit));
        fn::dialogue_box_clamp(rdram, ctx, ptr(b), into(anchor_x), into(anchor_y), b + box::tail_angle);
    }
    // Read back after the clamp, which may have moved the anchor in place.
    const float ax = read_f32(rdram, anchor_x), ay = read_f32(rdram, anchor_y);
    store(rdram, b, box::draw_x, ax);
    store(rdram, b, box::draw_y, ay);

    const float w = load(rdram, b, box::width), h = load(rdram, b, box::height);
    // The same tail offsets as in draw_box, but without progress and cut to whole numbers.
    const float tail_w = whole(w / sprite_dimension(rdram, dd::body_sprite, 6) * sprite_dimension(rdram, dd::tail_sprite, 6) * 0.25f);
    const float tail_h = whole(h / sprite_dimension(rdram, dd::body_sprite, 8) * sprite_dimension(rdram, dd::tail_sprite, 8) * 0.5f);
    const float angle = load(rdram, b, box::tail_angle);
    const float cx = fn::cosf(rdram, ctx, angle + read_f32(rdram, dd::text_x_angle));
    // Progress is left out, so the text centre is that of the full-size box even while the box is
    // still growing. The x is cut to a whole number; the y keeps its fraction.
    store(rdram, b, box::text_x, whole(cx * w * 0.5f * read_f32(rdram, dd::text_x_scale) + ax - tail_w));
    const float sy = fn::sinf(rdram, ctx, angle + read_f32(rdram, dd::text_y_angle));
    store(rdram, b, box::text_y, sy * h * 0.5f * read_f32(rdram, dd::text_y_scale) + ay - tail_h);
}

// Takes the addresses of x and y and rewrites both in place, while size, progress and tail angle
// come from the box record.
RECOMP_FUNC void dialogue_box_clamp(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4), px = U32(ctx->r5), py = U32(ctx->r6);
    const Viewport vp = first_viewport(rdram);
    float x = read_f32(rdram, px), y = read_f32(rdram, py);
    const float w = load(rdram, b, box::width), h = load(rdram, b, box::height), p = load(rdram, b, box::progress);
    const float tail = w / sprite_dimension(rdram, dd::body_sprite, 6) * sprite_dimension(rdram, dd::tail_sprite, 6) * 0.25f * p;
    const float half = w * 0.5f;
    const float cos_term = fn::cosf(rdram, ctx, load(rdram, b, box::tail_angle) + read_f32(rdram, dd::clamp_angle));
    // Estimates the body's centre as draw_box does, with progress applied to its offset; the half
    // width on either side is the full-size one.
    const float centre = cos_term * half * read_f32(rdram, dd::clamp_scale) * p + x - tail;
    const float left = centre - half, right = centre + half, top = y - h;
    // With h 60, y 50 and a viewport top of 8, the box top is -10, so y becomes 68. A box too tall
    // for the viewport is fitted to the top, as that test comes first.
    if (top < vp.top) y = vp.top + h;
    else if (y > vp.bottom) y = vp.bottom;
    // The centre keeps a fixed distance from x, so shifting x by the overshoot shifts the edge
    // equally: a left edge at -12 against a limit of 8 adds 20. When both sides overflow, the left
    // one wins.
    if (left < vp.left) x += vp.left - left;
    else if (right > vp.right) x -= right - vp.right;
    write_f32(rdram, px, whole(x));
    write_f32(rdram, py, whole(y));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dialogue_box_place, 0x1516CC58, 0x474),
    GAME_FUNC(dialogue_box_clamp, 0x1516D0CC, 0x214),
};
} // namespace

extern const FunctionTable dialogue_placement_functions = functions;

} // namespace game
