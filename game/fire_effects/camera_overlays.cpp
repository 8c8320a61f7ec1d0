/*
 * Builds the sprites laid over a camera's view: reticles, scope frames, meters, gauges, tapes and
 * edge bars. A builder holds one template and one payload on the console stack; chained calls
 * change them, and making a sprite uses their current state, so settings carry over to the next
 * sprite until changed. The mode start routine broadcasts the removal of the old overlays, then
 * picks a set by mode, and the scripted set combines several of the others. The payloads filled in
 * here are what the overlay update and message routines read later, and the number of views
 * selects sizes, textures and level ranges.
 */
#include "game/fire_effects/camera_overlays.h"

#include "game/fire_effects/camera_overlay_broadcasts.h"
#include "game/fire_effects/scope_lens.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/hud/hud_draw.h"
#include "game/kit.h"
#include "game/screen_globals.h"
#include "game/attach_effects/screen_template.h"
#include "game/behaviours/block1/debris_bursts.h"
#include "game/lights/class52.h"
#include "game/spray_effects/screen_filter.h"

namespace game {

namespace {

namespace co = camera_overlay_set;

constexpr uint16_t one_view = 0x10, alt_class = 0x20, hidden_in_cutscenes = 0x40, mirror_across = 0x02,
                   mirror_up_down = 0x04;
constexpr uint32_t tag_none = 0xFF;

// This is the index of the last view and not a count: 0 means one view, 1 means two.
int32_t views(uint8_t* rdram) { return read_s32(rdram, co::last_view_index); }
// Two-entry tables hold first the entry for any count but two views.
uint32_t two_views(uint8_t* rdram) { return views(rdram) == 1 ? 1u : 0u; }
// A colour float truncated toward zero, its low 8 bits kept.
uint8_t byte_of(float f) { return static_cast<uint8_t>(truncation_to_unsigned(f)); }

// One overlay being built: the template and the payload on the console
// stack, each sprite made from them and handed its own payload copy.
class Overlay {
public:
    // The frame is split into 88 bytes of template and 88 of payload. Both are cleared first, so
    // fields a set leaves alone reach the sprite as 0 and not as old stack contents.
    Overlay(uint8_t* rdram, recomp_context* ctx, vaddr camera, uint16_t flags, bool view_bit)
        : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, 2 * 88), t_(frame_.at(0)), p_(frame_.at(88)) {
        for (uint32_t i = 0; i < 2 * 88; i += 4) write_u32(rdram, t_ + i, 0);
        const uint8_t view = read_u8(rdram, camera + co::camera_index);
        // Each view has its own bit from bit 11 up: view 0 adds 0x800 and view 1 adds 0x1000.
        if (view_bit) flags = static_cast<uint16_t>(flags | (1u << (11 + view)));
        write_u16(rdram, t_ + 0x12, 300);
        write_u16(rdram, t_ + 0x14, flags);
        write_u16(rdram, t_ + 0x16, 1);
        write_u16(rdram, t_ + 0x18, 255);
        write_u8(rdram, t_ + 0x1A, 7);
        // Starts at 0x1F because 0x1B to 0x1E hold the colour, which colour() and colour_of()
        // write.
        for (uint32_t i = 0x1F; i <= 0x23; i++) write_u8(rdram, t_ + i, 255);
        write_u32(rdram, t_ + 0x28, 0x00200004);
        write_u32(rdram, t_ + 0x2C, 0x001F0601);
        write_u32(rdram, t_ + 0x38, 128);
        write_u32(rdram, t_ + 0x3C, 32);
        write_u8(rdram, t_ + 0x44, view);
        write_u32(rdram, p_ + co::p_camera, camera);
    }
    Overlay& at(float x, float y) { return f(0x00, x).f(0x04, y); }
    Overlay& half(float w, float h) { return f(0x08, w).f(0x0C, h); }
    Overlay& texture(uint32_t n) { write_u8(rdram_, t_ + 0x10, static_cast<uint8_t>(n)); return *this; }
    // Replaces both mirror bits and does not add to them, so a piece never inherits the mirroring
    // of the one before; the other flags stay.
    Overlay& flip(uint16_t bits) {
        write_u16(rdram_, t_ + 0x14, static_cast<uint16_t>((read_u16(rdram_, t_ + 0x14) & ~(mirror_across | mirror_up_down)) | bits));
        return *this;
    }
    Overlay& colour(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        const uint32_t c[] = {r, g, b, a};
        for (uint32_t i = 0; i < 4; i++) write_u8(rdram_, t_ + 0x1B + i, static_cast<uint8_t>(c[i]));
        return *this;
    }
    Overlay& colour_of(vaddr record) {  // four floats
        for (uint32_t i = 0; i < 4; i++) write_u8(rdram_, t_ + 0x1B + i, byte_of(read_f32(rdram_, record + 4 * i)));
        return *this;
    }
    Overlay& modes(uint32_t render, uint32_t combiner, uint32_t b41) {
        write_u32(rdram_, t_ + 0x30, render);
        write_u32(rdram_, t_ + 0x34, combiner);
        write_u8(rdram_, t_ + 0x41, static_cast<uint8_t>(b41));
        return *this;
    }
    Overlay& f(vaddr offset, float v) { write_f32(rdram_, t_ + offset, v); return *this; }
    // Payload fields.
    Overlay& pf(vaddr offset, float v) { write_f32(rdram_, p_ + offset, v); return *this; }
    Overlay& pb(vaddr offset, uint32_t v) { write_u8(rdram_, p_ + offset, static_cast<uint8_t>(v)); return *this; }
    // Fills the fields camera_overlay_level works from. Each table holds a pair of floats, the
    // second for exactly two views. The upper bound is fixed at 0.
    Overlay& level(uint8_t* rdram, vaddr min_table, vaddr scale_table, uint32_t record) {
        const uint32_t d = 4 * two_views(rdram);
        // Writes the whole flags byte, so it drops flags set earlier. A record of 0xFF is -1 as a
        // signed byte and leaves from_record off, which makes the level come from the camera.
        pb(co::p_flags, static_cast<int8_t>(record) != -1 ? co::from_record : 0);
        pf(co::p_level_min, read_f32(rdram, min_table + d)).pf(co::p_level_max, 0.0f);
        pf(co::p_level_scale, read_f32(rdram, scale_table + d));
        return pb(co::p_record, record);
    }
    // Also clears the flags and the sub-kind, so call it before setting either of them.
    Overlay& fade_payload() { return pf(co::p_alpha, 0.0f).pf(co::p_alpha_target, 130.0f).pb(co::p_flags, 0).pb(co::p_sub_kind, 0); }

    // A sprite that cannot be made is skipped; the set goes on.
    vaddr make(uint32_t kind, uint32_t tag, uint32_t group) {
        const vaddr s = U32(fn::effect_template_create(rdram_, ctx_, ptr(t_), kind, nullptr, 0u, co::payload_size, tag,
                                                       group));
        // The sprite gets its own copy, so later changes to the builder do not reach sprites
        // already made.
        if (s != 0) fn::memcpy(rdram_, ctx_, into(s + co::payload), ptr(p_), co::payload_size);
        return s;
    }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    // Must stay declared before t_ and p_. Members are initialised in order of declaration, and
    // both addresses are taken from this frame, which lasts as long as the builder.
    StackFrame frame_;
    vaddr t_, p_;
};

// Only the low byte of the argument counts: 0x100 gives no bit.
uint16_t hide_bit(uint32_t hide) { return (hide & 0xFF) != 0 ? hidden_in_cutscenes : 0; }

// The four mirrored quarters of a scope frame around the view's centre.
void quarter_frames(uint8_t* rdram, recomp_context* ctx, vaddr camera, uint32_t texture, uint32_t fade) {
    Overlay o(rdram, ctx, camera, one_view | hidden_in_cutscenes, true);
    o.half(25.0f, 25.0f).texture(texture).colour(0, 255, 0, 130).modes(8, 68, 10).fade_payload();
    // Half sizes of 25 at centres 25 from the middle make the four pieces meet there and span 100
    // each way. The piece at -25, -25 shows the texture as it is; the others mirror it.
    const struct { float x, y; uint16_t flips; } quarters[] = {
        {25.0f, 25.0f, mirror_across | mirror_up_down}, {-25.0f, 25.0f, mirror_up_down}, {-25.0f, -25.0f, 0},
        {25.0f, -25.0f, mirror_across}};
    for (const auto& q : quarters) o.at(q.x, q.y).flip(q.flips).make(fade != 0 ? 4u : 0u, tag_none, 1);
}

} // namespace

RECOMP_FUNC void camera_overlay_reticle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const uint32_t fade = U32(ctx->r5) & 0xFF;
    // One view gives a half size of 12, two or more give 24.
    const float s = views(rdram) <= 0 ? 1.0f : 2.0f;
    Overlay o(rdram, ctx, camera, one_view | hidden_in_cutscenes, true);
    o.at(0.0f, 0.0f).half(12.0f * s, 12.0f * s).texture(100).colour(255, 200, 0, 130).modes(8, 68, 10).fade_payload();
    o.make(fade != 0 ? 4u : 0u, tag_none, 1);
}

// A single large reticle in the caller's colour; unlike camera_overlay_reticle it takes no fade
// argument and keeps its size for any number of views.
RECOMP_FUNC void camera_overlay_reticle_wide(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const uint32_t red = U32(ctx->r5), green = U32(ctx->r6), blue = U32(ctx->r7);
    Overlay o(rdram, ctx, camera, one_view | hidden_in_cutscenes, true);
    o.at(0.0f, 0.0f).half(65.0f, 65.0f).texture(180).colour(red, green, blue, 180);
    o.modes(8, 68, 10).fade_payload().make(0, tag_none, 1);
}

RECOMP_FUNC void camera_overlay_crosshair(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    // r4 to r7 carry arguments 0 to 3, and arg_word counts on from there: 4 is the hide switch and
    // 5 is the tag.
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF;
    Overlay o(rdram, ctx, camera, static_cast<uint16_t>(one_view | hide_bit(arg_word(rdram, ctx, 4))), true);
    o.colour(U32(ctx->r5), U32(ctx->r6), U32(ctx->r7), 180).modes(8, 68, 10).fade_payload();
    // Makes a centre piece, four marks 55 out along the axes and four at 44, 44, about 62 from the
    // middle. Three textures serve the eight outer marks through mirroring, so a changed flip here
    // turns a mark the wrong way.
    const struct { float x, y, half; uint32_t texture; uint16_t flips; } pieces[] = {
        {0.0f, 0.0f, 12.0f, 100, 0},       {55.0f, 0.0f, 7.0f, 157, 0},
        {-55.0f, 0.0f, 7.0f, 157, mirror_across}, {0.0f, 55.0f, 7.0f, 156, mirror_up_down},
        {0.0f, -55.0f, 7.0f, 156, 0},      {44.0f, 44.0f, 6.0f, 158, mirror_across | mirror_up_down},
        {-44.0f, 44.0f, 6.0f, 158, mirror_up_down}, {-44.0f, -44.0f, 6.0f, 158, 0},
        {44.0f, -44.0f, 6.0f, 158, mirror_across}};
    for (const auto& p : pieces) o.at(p.x, p.y).half(p.half, p.half).texture(p.texture).flip(p.flips).make(0, tag, 1);
}

RECOMP_FUNC void camera_overlay_scope_dial(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const bool split = views(rdram) > 0;
    quarter_frames(rdram, ctx, camera, split ? 115 : 93, U32(ctx->r5) & 0xFF);
    // Differs from split above, which holds for two views or more: with four views the frame takes
    // the split texture, while the level range stays the one for a single view.
    const bool two = views(rdram) == 1;
    Overlay o(rdram, ctx, camera, one_view | hidden_in_cutscenes, true);
    o.at(0.0f, 0.0f).half(3.0f, 3.0f).texture(153).colour(0, 255, 0, 130).modes(8, 68, 10).fade_payload();
    o.pf(co::p_level_min, two ? -62.0f : -50.0f).pf(co::p_level_max, 0.0f);
    o.pf(co::p_level_scale, read_f32(rdram, two ? co::dial_scale_two_views : co::dial_scale));
    // camera_overlay_dial_update moves a mark only when the level differs from this value; until
    // then the marks stay at the centre where they are made.
    o.pf(co::p_last_level, read_f32(rdram, co::dial_last_level));
    const float step = read_f32(rdram, co::dial_angle_step);
    // The twelve marks differ only in base angle, a whole number of steps each, so one builder
    // serves them all.
    for (int k = 0; k < 12; k++) o.pf(co::p_base_angle, static_cast<float>(k) * step).make(7, tag_none, 1);
}

// Makes the frame for any game, but the lens object only outside multiplayer.
RECOMP_FUNC void camera_overlay_scope_lens(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    quarter_frames(rdram, ctx, camera, views(rdram) > 0 ? 114 : 101, U32(ctx->r5) & 0xFF);
    if (read_u8(rdram, hud_draw_state::multiplayer_mode) != 0) return;
    StackFrame frame(rdram, ctx, class52::template_size + scope_lens::set_up_size);
    const vaddr block = frame.at(0);
    // The header is cleared first because bytes 3 and 7 are not written below and must read 0.
    write_u32(rdram, block, 0);
    write_u32(rdram, block + 4, 0);
    write_u8(rdram, block + 0, 14);
    write_u8(rdram, block + 1, 0xFF);
    write_u8(rdram, block + 2, 1);
    write_u16(rdram, block + 4, 300);
    write_u8(rdram, block + 6, 1);
    const vaddr lens = U32(fn::light_class52_create(rdram, ctx, ptr(block), 1176u, tag_none, 1u));
    if (lens == 0) return;
    // The lens's five words are built beside the header and copied in as one block.
    const vaddr view = read_u32(rdram, hud_radar::viewports) + 384u * read_u8(rdram, camera + co::camera_index);
    // Each viewport record is 384 bytes, so camera index 1 reads the one that starts 384 bytes in.
    const vaddr words = frame.at(class52::template_size);
    write_u32(rdram, words + 0x00, camera);
    write_u32(rdram, words + 0x04, view);
    write_u32(rdram, words + 0x08, lens + scope_lens::saved);
    // The corner lies 12 left of and 12 above the centre: a centre of 160, 120 gives 148 here and
    // a top row of 108.
    write_u32(rdram, words + 0x0C, U32(trunc_w_s(read_f32(rdram, view + scope_lens::centre_x) - 12.0f)));
    const int32_t top = trunc_w_s(read_f32(rdram, view + scope_lens::centre_y) - 12.0f);
    // Stores the start of the top row as a count of pixels: row 108 on a screen 320 wide gives
    // 34560.
    write_u32(rdram, words + 0x10, static_cast<uint32_t>(top) * read_u32(rdram, screen_width));
    fn::memcpy(rdram, ctx, into(lens + scope_lens::camera), ptr(words), scope_lens::set_up_size);
}

RECOMP_FUNC void camera_overlay_class90(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    if (read_u8(rdram, hud_draw_state::multiplayer_mode) == 0) return;
    const vaddr tint = U32(fn::effect_class90_create(rdram, ctx, 0u, 0u, 0u, 255u, 0u,
                                                     uint32_t{read_u8(rdram, camera + co::camera_index)}, 1u, 4u));
    // camera_class90_message compares this word with the camera named in a removal, so without it
    // the object would not be matched to its camera.
    if (tint != 0) write_u32(rdram, tint + 0x20, camera);
}

// Makes two sprites from one builder: the bar that follows the level, then a border 2 units larger
// on each side.
RECOMP_FUNC void camera_overlay_meter(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const uint32_t k = U32(ctx->r5) & 0xFF, record = U32(ctx->r7) & 0xFF, tag = arg_word(rdram, ctx, 4) & 0xFF;
    // Kind k steps through tables of different strides: 4 bytes for a single float, 8 for a pair
    // chosen by view count, 16 for a colour of four floats. Kind 2 therefore reads at 8, 16 and
    // 32.
    const float half_w = read_f32(rdram, co::meter_half_width + 4 * k);
    const float half_h = read_f32(rdram, co::meter_half_height + 4 * k);
    const vaddr base = co::meter_base_colours + 16 * k;
    Overlay o(rdram, ctx, camera, static_cast<uint16_t>(one_view | hide_bit(U32(ctx->r6))), true);
    o.pf(co::p_alpha, 0.0f).pf(co::p_alpha_target, 130.0f).pb(co::p_sub_kind, 3);
    o.level(rdram, co::meter_level_min + 8 * k, co::meter_level_scale + 8 * k, record);
    o.pf(co::p_last_level, read_f32(rdram, co::meter_last_level));
    for (uint32_t i = 0; i < 4; i++) {
        o.pf(co::p_flash_colour + 4 * i, read_f32(rdram, co::meter_flash_colour + 4 * i));
        o.pf(co::p_base_colour + 4 * i, read_f32(rdram, base + 4 * i));
    }
    // Stored one short because camera_overlay_meter_update adds 1 back; at the minimum level the
    // bar then has exactly half_h.
    o.pf(co::p_meter_half, half_h - 1.0f);
    o.at(read_f32(rdram, co::meter_x + 4 * k), 0.0f).half(half_w, half_h).texture(255).colour_of(base).modes(8, 84, 10);
    // Must come before the border's settings, which overwrite the bar's size, colour and sub-kind
    // in the same builder.
    o.make(8, tag, 1);
    // The border keeps its size and colour while the meter changes.
    o.half(half_w + 2.0f, half_h + 2.0f).colour_of(co::meter_border_colours + 16 * k).pb(co::p_sub_kind, 0);
    o.make(0, tag, 0);
}

// Makes two sprites per side, stacked at one place. r5 becomes the sub-kind, and
// camera_overlay_side_gauge_update lowers y by 20 when it is 2.
RECOMP_FUNC void camera_overlay_side_gauges(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const uint32_t record = U32(ctx->r7) & 0xFF, tag = arg_word(rdram, ctx, 4) & 0xFF;
    Overlay o(rdram, ctx, camera, static_cast<uint16_t>(alt_class | one_view | mirror_across | hide_bit(U32(ctx->r6))), true);
    o.pf(co::p_alpha, 255.0f).pf(co::p_alpha_target, 255.0f).pb(co::p_sub_kind, U32(ctx->r5));
    o.pf(co::p_phase, 0.0f).pf(co::p_gauge_alpha, 255.0f).level(rdram, co::gauge_level_min, co::gauge_level_scale, record);
    o.half(49.0f, 18.0f).colour(255, 255, 255, 0).modes(7, 34, 7);
    // Texture 123 starts at alpha 255 and 124 at 0, matching the complement the update keeps
    // between them. The last column is the side that a gauge reset message must name: 0 at x = 88
    // and 1 at x = -88.
    const struct { float x; uint32_t texture; uint16_t flips; uint32_t alpha, side; } gauges[] = {
        {88.0f, 123, mirror_across, 255, 0}, {88.0f, 124, mirror_across, 0, 0},
        {-88.0f, 123, 0, 255, 1}, {-88.0f, 124, 0, 0, 1}};
    for (const auto& g : gauges) {
        o.at(g.x, 91.0f).texture(g.texture).flip(g.flips).pb(co::p_side, g.side);
        o.colour(255, 255, 255, g.alpha).make(5, tag, 0);
    }
}

RECOMP_FUNC void camera_overlay_heading_tapes(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF;
    Overlay o(rdram, ctx, camera, static_cast<uint16_t>(0x390 | hide_bit(arg_word(rdram, ctx, 4))), true);
    // Template offsets 0x50 and 0x54 become 0x60 and 0x64 in the sprite, the scroll offsets that
    // camera_overlay_tape_update writes.
    o.fade_payload().colour(U32(ctx->r5), U32(ctx->r6), U32(ctx->r7), 130).modes(8, 68, 10).f(0x50, 0.0f).f(0x54, 0.0f);
    // The texture number also steers the update: 154 scrolls with the heading through the first
    // offset, while 155 takes the other branch and scrolls with the pitch.
    o.at(0.0f, -37.0f).half(28.0f, read_f32(rdram, co::heading_half_height)).texture(154);
    o.f(0x48, read_f32(rdram, co::heading_scale)).f(0x4C, 1.0f).make(9, tag, 1);
    o.at(-37.0f, 0.0f).half(read_f32(rdram, co::pitch_half_width), 28.0f).texture(155);
    o.f(0x48, 1.0f).f(0x4C, read_f32(rdram, co::pitch_scale)).make(9, tag, 1);
}

RECOMP_FUNC void camera_overlay_edge_bars(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const uint32_t record = U32(ctx->r6) & 0xFF, tag = U32(ctx->r7) & 0xFF;
    // The bars belong to no viewport's iris or fade.
    Overlay o(rdram, ctx, camera, static_cast<uint16_t>(alt_class | one_view | hide_bit(U32(ctx->r5))), false);
    o.pf(co::p_alpha, 0.0f).pf(co::p_alpha_target, 130.0f).level(rdram, co::bar_level_min, co::bar_level_scale, record);
    o.half(35.75f, 16.0f).colour(255, 255, 255, 255).modes(8, 19, 0).f(0x48, 1.0f).f(0x4C, 1.0f).f(0x50, 0.0f).f(0x54, 0.0f);
    // The sub-kind tells camera_overlay_bar_slide_update which way a row moves: 4 toward negative
    // y, 5 toward positive. These y values hold only until that update writes its own.
    const struct { float y; uint32_t sub_kind; uint16_t flips; } rows[] = {{-90.0f, 4, 0}, {92.0f, 5, mirror_up_down}};
    for (const auto& row : rows) {
        o.pb(co::p_sub_kind, row.sub_kind).flip(row.flips);
        for (uint32_t i = 0; i < 4; i++) {
            // Bars of half width 35.75 set 71.5 apart touch without overlapping. Their centres are
            // -107.25, -35.75, 35.75 and 107.25, so a row covers -143 to 143.
            o.at(71.5f * static_cast<float>(i) + 35.75f - 143.0f, row.y).texture(read_u8(rdram, co::edge_bar_textures + i));
            o.make(11, tag, 1);
        }
    }
}

// Replaces a camera's overlays with the set for a mode. The mode in r5 is only a request, since
// the type of the followed character's owner can force mode 27.
RECOMP_FUNC void camera_mode_overlays_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    int32_t mode = static_cast<int32_t>(U32(ctx->r5));
    // Has to run before anything is made: the message removes overlays by camera, so sent later it
    // would take the new set away too. It also turns the radar off.
    fn::broadcast_event33_all(rdram, ctx, camera);
    // The caller promises a followed character; a camera following nobody
    // only loses its overlays.
    const vaddr followed = read_u32(rdram, camera + co::followed);
    if (followed == 0) return;
    // Owners count from 1, hence the subtraction below; 0 means none, and the mode stays as given.
    const uint32_t owner = read_u8(rdram, followed + co::owner);
    if (owner != 0) {
        const uint8_t type = read_u8(rdram, hud_radar::characters + character_record::size * (owner - 1) + co::type);
        if (type == 35 || type == 138) mode = 27;
    }
    // The record argument is masked to 0xFF, which is -1 as a signed byte, so these meters read
    // their level from the camera.
    const auto meter = [&](uint32_t kind) { fn::camera_overlay_meter(rdram, ctx, ptr(camera), kind, 1u, 0xFFFFFFFFu, 0xFFu); };
    switch (mode) {
    case 12: case 22:
        // These two calls complement each other: the lens object is made only outside multiplayer,
        // the class 90 object only in it.
        fn::camera_overlay_scope_lens(rdram, ctx, ptr(camera), 0u);
        fn::camera_overlay_class90(rdram, ctx, ptr(camera));
        return;
    // These modes make nothing, so the camera is left with no overlays after the broadcast.
    case 18: case 24: case 56: case 59: return;
    case 27:
        // In this one room, mode 27 hands over to the scripted set, which makes its own meter and
        // gauges; the return keeps a second set from being added.
        if (read_s32(rdram, hud_draw_state::current_room) == co::scripted_room) {
            fn::camera_overlay_scripted_set(rdram, ctx, ptr(camera), 1u, 0xFFFFFFFFu, 0xFFu, 1u);
            return;
        }
        // A single view gets two tapes and nine crosshair pieces; with more views one wide reticle
        // stands in for all eleven.
        if (views(rdram) == 0) {
            fn::camera_overlay_heading_tapes(rdram, ctx, ptr(camera), 255u, 0u, 0u, 1u, 0xFFu);
            fn::camera_overlay_crosshair(rdram, ctx, ptr(camera), 255u, 0u, 0u, 1u, 0xFFu);
        } else {
            fn::camera_overlay_reticle_wide(rdram, ctx, ptr(camera), 255u, 0u, 0u);
        }
        meter(3);
        fn::camera_overlay_side_gauges(rdram, ctx, ptr(camera), 1u, 1u, 0xFFFFFFFFu, 0xFFu);
        return;
    case 31: case 41:
        meter(2);
        fn::camera_overlay_scope_lens(rdram, ctx, ptr(camera), 0u);
        return;
    case 35: case 36:
        // Mode 35 takes meter kind 1 and mode 36 kind 0; the dial is the same for both.
        meter(mode == 35 ? 1 : 0);
        fn::camera_overlay_scope_dial(rdram, ctx, ptr(camera), 0u);
        return;
    default: fn::camera_overlay_reticle(rdram, ctx, ptr(camera), 0u); return;
    }
}

// Passes one hide switch, record and tag on to its parts, so the level-driven ones follow the same
// source. Only the emitter takes the group, which arrives on the stack.
RECOMP_FUNC void camera_overlay_scripted_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const uint32_t hide = U32(ctx->r5) & 0xFF, record = U32(ctx->r6) & 0xFF, tag = U32(ctx->r7) & 0xFF;
    const uint32_t group = arg_word(rdram, ctx, 4);
    fn::camera_overlay_meter(rdram, ctx, ptr(camera), 4u, hide, record, tag);
    fn::camera_overlay_heading_tapes(rdram, ctx, ptr(camera), 0u, 50u, 255u, hide, tag);
    fn::camera_overlay_crosshair(rdram, ctx, ptr(camera), 0u, 50u, 255u, hide, tag);
    fn::camera_overlay_edge_bars(rdram, ctx, ptr(camera), hide, record, tag);
    fn::camera_emitter_spawn(rdram, ctx, ptr(camera), tag, group);
    fn::camera_overlay_side_gauges(rdram, ctx, ptr(camera), 2u, hide, record, tag);
    // camera_mode_overlays_start has already turned the radar off through its broadcast, so this
    // must come after it for the radar to show in the scripted room.
    if (read_s32(rdram, hud_draw_state::current_room) == co::scripted_room) write_u8(rdram, hud_draw_state::radar_enabled, 1);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_overlay_reticle, 0x151CAB78, 432),
    GAME_FUNC(camera_overlay_reticle_wide, 0x151CCD1C, 376),
    GAME_FUNC(camera_overlay_crosshair, 0x151CC840, 1244),
    GAME_FUNC(camera_overlay_scope_dial, 0x151CA6A0, 1068),
    GAME_FUNC(camera_overlay_scope_lens, 0x151CAD28, 1000),
    GAME_FUNC(camera_overlay_class90, 0x151CCE94, 116),
    GAME_FUNC(camera_overlay_meter, 0x151C9F38, 1896),
    GAME_FUNC(camera_overlay_side_gauges, 0x151CB5FC, 796),
    GAME_FUNC(camera_overlay_heading_tapes, 0x151CC524, 600),
    GAME_FUNC(camera_overlay_edge_bars, 0x151CCF08, 796),
    GAME_FUNC(camera_mode_overlays_start, 0x151C9BA0, 584),
    GAME_FUNC(camera_overlay_scripted_set, 0x151C9DE8, 236),
};
} // namespace

// A const object at namespace scope has internal linkage by default; extern lets other files link
// to the table.
extern const FunctionTable camera_overlay_functions = functions;

} // namespace game
