/*
 * Runs effects that are drawn as textured rectangles on the screen. effect_template_create copies
 * a template into a new object, unless a live effect of a listed kind already overlaps it; after
 * that the object is read on its own. effect_template_update counts down its time, runs its
 * callback and fades it, and destroys it at the end. effect_template_draw appends its state and
 * rectangle to a display list and returns the new end of the list. Messages go to a handler picked
 * by the effect's kind byte, the same byte that the overlap test compares.
 */
#include "game/attach_effects/screen_template.h"

#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/lit_kit.h"
#include "game/frame.h"
#include "game/host_hooks.h"
#include "game/hud/refusal_log.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/menus/iris.h"
#include "game/menus/screen_fades.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace se = screen_effect;
namespace sd = screen_effect_data;


RefusalLog bad_list_log("screen template effect: a class list leaves RAM or goes round; overlap test stopped");

uint16_t flags_of(uint8_t* rdram, vaddr e) { return read_u16(rdram, e + se::flags); }

// The draw's console frame: the edges the rectangle hook reads, the blended
// colours and the changed flag.
constexpr uint32_t draw_frame = 0x70;
constexpr RecordField<float> edge_x0{0x60}, edge_y0{0x5C}, edge_x1{0x58}, edge_y1{0x54};
// A colour is four 16-bit values, 8 bytes, so env starts where prim ends and the changed flag
// follows env.
constexpr uint32_t prim_at = 0x30, env_at = 0x38, changed_at = 0x40;

// Gives the texture distance covered by the part of a rectangle beyond a screen edge. The edge is
// in quarter pixels, the step in 1/1024 texel per pixel and the result in 1/32 texel, so 4 * 1024
// / 32 = 128, a shift by 7. An edge of -40 (10 pixels) with a step of 1024 gives -320, which is 10
// texels.
int32_t product_shift(int32_t edge, int32_t step) {
    const int64_t product = int64_t{edge} * step;
    const int32_t shifted = low32(product) >> 7;
    // A wrapped product whose sign no longer matches counts as no shift.
    if ((shifted < 0) != (product < 0)) return 0;
    return shifted;
}

} // namespace

RECOMP_FUNC void effect_template_overlaps(uint8_t* rdram, recomp_context* ctx) {
    const vaddr templ = U32(ctx->r4);
    const vaddr extents = U32(ctx->r5);
    const vaddr kinds = U32(ctx->r6);
    const int32_t count = S32(ctx->r7);
    ctx->r2 = 0;
    if (count <= 0) return;
    const float tx = read_f32(rdram, templ), ty = read_f32(rdram, templ + 4);
    const float ex = read_f32(rdram, extents), ey = read_f32(rdram, extents + 4);
    // No more objects of this size fit in RAM, so a walk with more steps than this must be going
    // in a circle.
    constexpr uint32_t most = (ram_end - ram_start) / se::payload;
    for (uint32_t group = 0; group < object_data::group_count; group++) {
        for (uint32_t c = 0; c < 2; c++) {
            const uint32_t cls = read_u32(rdram, sd::screen_effect_classes + 4 * c);
            if (!object_list_valid(group, cls, "screen template overlap")) continue;
            uint32_t steps = 0;
            for (vaddr o = read_u32(rdram, object_list_head(group, cls)); o != 0; o = load(rdram, o, listed_object::next)) {
                // Tested before any field of the object is read, including the link to the next
                // one. The break leaves only this list; the remaining classes and groups are still
                // searched.
                if (!in_ram(o, se::payload) || ++steps > most) {
                    bad_list_log.report();
                    break;
                }
                const uint32_t kind = read_u8(rdram, o + se::overlap_kind);
                bool listed = false;
                // The kinds are 32-bit words compared with a byte, so a word above 255 matches
                // nothing.
                for (int32_t i = count - 1; i >= 0 && !listed; i--) listed = read_u32(rdram, kinds + 4 * static_cast<uint32_t>(i)) == kind;
                if (!listed) continue;
                // Both sizes are half extents, so two boxes meet when their centres are no further
                // apart than the sums. Half widths of 2 and 3 reach 5 to either side, and boxes
                // that just touch count as overlapping.
                const float w = read_f32(rdram, o + se::scale_x) + ex, h = read_f32(rdram, o + se::scale_y) + ey;
                const float ox = read_f32(rdram, o + se::x), oy = read_f32(rdram, o + se::y);
                if (tx - w <= ox && ox <= tx + w && ty - h <= oy && oy <= ty + h) {
                    ctx->r2 = 1;
                    return;
                }
            }
        }
    }
}

RECOMP_FUNC void effect_template_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr templ = U32(ctx->r4);
    const uint8_t behaviour = static_cast<uint8_t>(ctx->r5);
    const vaddr kinds = U32(ctx->r6);
    const int32_t count = S32(ctx->r7);
    const uint32_t tail = arg_word(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF;
    const uint32_t group = arg_word(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, 32);
    ctx->r2 = 0;
    // Without a kind list the test is skipped and the effect is made whatever else is on screen.
    // The template's own extents follow its x and y, hence the offset of 8.
    if (kinds != 0 && count > 0 &&
        fn::effect_template_overlaps(rdram, ctx, ptr(templ), ptr(templ + 8), ptr(kinds), static_cast<uint32_t>(count)) == 1) {
        ctx->r2 = 0;
        return;
    }
    const uint32_t cls = (read_u16(rdram, templ + 0x14) & se::alt_class) ? se::class_alt : se::class_main;
    const vaddr e = U32(fn::object_create(rdram, ctx, cls, group, se::payload + tail, 1u, tag, 1u));
    if (e == 0) {
        ctx->r2 = 0;
        return;
    }
    fn::memcpy(rdram, ctx, into(e + se::body), ptr(templ), se::template_size);
    // The bytes after the template and the caller's tail start at zero, not
    // as the heap left them.
    for (uint32_t i = se::routine; i < se::payload + tail; i++) write_u8(rdram, e + i, 0);
    // Has to follow the clearing loop, which starts at this very byte.
    write_u8(rdram, e + se::routine, behaviour);
    ctx->r2 = reg_of(e);
}

RECOMP_FUNC void effect_template_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    bool ending = false;
    const uint16_t flags = flags_of(rdram, e);
    if (flags & se::timed) {
        // The effect ends only below zero: with a life of 3 and 2 ticks per update, the first
        // leaves 1 and the second leaves -1 and ends it.
        const int16_t life = static_cast<int16_t>(read_s16(rdram, e + se::lifetime) - read_s32(rdram, attach_at::frame_ticks));
        write_u16(rdram, e + se::lifetime, static_cast<uint16_t>(life));
        ending = life < 0;
    }
    // Only the low four bits choose a callback, and 0 means none.
    const uint32_t n = read_u8(rdram, e + se::routine) & 0x0F;
    const vaddr callback = n != 0 ? read_u32(rdram, sd::screen_effect_callbacks + 4 * n) : 0;
    // An effect whose time is up no longer gets its callback; otherwise a callback that returns 0
    // ends it.
    if (callback != 0 && !ending) ending = call_address(rdram, ctx, callback, e) == 0;
    // Read again because the callback may have changed it. The flags are not, so a change to them
    // counts from the next update.
    const int16_t life = read_s16(rdram, e + se::lifetime);
    if ((flags & se::fades) && life < read_s16(rdram, e + se::fade_start)) {
        const int16_t a = static_cast<int16_t>(life * read_s16(rdram, e + se::fade_factor));
        // The fade can only lower alpha: a life of 5 with a factor of 20 gives 100, which replaces
        // 255 but leaves 80 alone.
        if (a < static_cast<int32_t>(read_u8(rdram, e + se::alpha))) write_u8(rdram, e + se::alpha, static_cast<uint8_t>(a));
    }
    if (ending) fn::object_destroy(rdram, ctx, into(e));
}

RECOMP_FUNC void effect_template_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const vaddr data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const vaddr h = read_u32(rdram, sd::screen_effect_msg_handlers + 4 * read_u8(rdram, e + se::overlap_kind));
    // Kinds without a handler ignore their messages.
    if (h == 0) return;
    StackFrame frame(rdram, ctx, 24);
    call_address(rdram, ctx, h, e, data, code);
}

RECOMP_FUNC void broadcast_event_table(uint8_t* rdram, recomp_context* ctx) {
    const vaddr data = U32(ctx->r4);
    const uint32_t code = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 32);
    const vaddr classes = frame.at(0x18);
    write_u32(rdram, classes, read_u32(rdram, sd::event_table_classes));
    write_u32(rdram, classes + 4, read_u32(rdram, sd::event_table_classes + 4));
    fn::object_broadcast_classes(rdram, ctx, ptr(classes), 2u, ptr(data), code);
}

RECOMP_FUNC void effect_template_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    const vaddr e = U32(ctx->r5);
    const int16_t v = static_cast<int16_t>(ctx->r6);
    // Each early return hands back the list unchanged, so the caller goes on writing at the same
    // place.
    ctx->r2 = reg_of(list);
    const uint16_t flags = flags_of(rdram, e);
    if ((flags & se::one_view) && v != read_u8(rdram, e + se::viewport)) return;
    if ((flags & se::no_cutscene) && read_u8(rdram, sd::cutscene_flag) == 1) return;
    StackFrame frame(rdram, ctx, draw_frame);
    // The range check comes first so that the shift stays within the four per-view flags; other
    // view numbers skip the iris and fade test.
    if (v >= 0 && v < 4 && (flags & (se::iris_view0 << v))) {
        if (fn::iris_is_clear(rdram, ctx, static_cast<int32_t>(v)) == 0 ||
            S32(fn::fade_level(rdram, ctx, static_cast<int32_t>(v))) >= 201) {
            ctx->r2 = reg_of(list);
            return;
        }
    }
    const vaddr changed = frame.at(changed_at);
    write_u8(rdram, changed, 1);
    const uint8_t t = read_u8(rdram, e + se::sprite);
    const vaddr record = sd::sprite_textures + 12 * t;
    if (t != 0xFF) {
        // Each state call returns the list position after its own commands. The result must be
        // carried on, or later commands would overwrite earlier ones.
        list = U32(fn::rs_set_texture(rdram, ctx, into(list), ptr(record), 0u, (flags & se::texture_phase0) ? 0u : 2u,
                                      0u, 0u, uint32_t{t}, 0u, nullptr, into(changed),
                                      (flags & se::texture_last_3e) ? 0x3Eu : 3u));
    }
    list = U32(fn::rs_set_geometry_mode(rdram, ctx, into(list), read_u32(rdram, e + se::geometry_set),
                                        read_u32(rdram, e + se::geometry_clear)));
    const vaddr prim = frame.at(prim_at), env = frame.at(env_at);
    const uint32_t level = read_u8(rdram, e + se::fade_level);
    lit_kit::blend(rdram, ctx, lit_kit::Blend::prim, prim, e + se::colour_b, e + se::colour_a, level,
                   read_s8(rdram, e + se::prim_blend));
    lit_kit::blend(rdram, ctx, lit_kit::Blend::env, env, e + se::colour_b, e + se::colour_a, level,
                   read_s8(rdram, e + se::env_blend));
    const auto colour = [&](vaddr at) { return static_cast<uint32_t>(int32_t{read_s16(rdram, at)}); };
    list = U32(fn::rs_set_env_color(rdram, ctx, into(list), colour(env), colour(env + 2), colour(env + 4),
                                    colour(env + 6), into(changed)));
    list = U32(fn::rs_set_prim_color(rdram, ctx, into(list), 0u, 0u, colour(prim), colour(prim + 2), colour(prim + 4),
                                     colour(prim + 6), into(changed)));
    list = U32(fn::rs_set_combine(rdram, ctx, into(list), uint32_t{read_u8(rdram, e + se::combiner)}, into(changed)));
    const vaddr pair = sd::render_mode_pairs + 8 * read_u32(rdram, e + se::render_mode);
    const uint32_t high = read_u32(rdram, e + se::other_bits) | read_u32(rdram, sd::tlut_mode_bits) | 0x2C00u |
                          read_u32(rdram, e + se::other_bits_b) | read_u32(rdram, e + se::other_bits_c);
    // The render mode is a full word used as an index, so the pair's address is checked, and one
    // outside RAM counts as 0.
    list = U32(fn::rs_set_othermode(rdram, ctx, into(list), high,
                                    in_ram(pair, 8) ? read_u32(rdram, pair) | read_u32(rdram, pair + 4) : 0u,
                                    into(changed)));

    const vaddr view = read_u32(rdram, sd::viewports) + 384 * read_u32(rdram, sd::current_view_index);
    // Position and size are relative to the view: with a centre and scale of 160, an x of -0.5
    // lands at 160 - 80 = 80.
    float cx = read_f32(rdram, view + 0x34) + read_f32(rdram, e + se::x) * read_f32(rdram, view + 0x14);
    const float cy = read_f32(rdram, view + 0x38) + read_f32(rdram, e + se::y) * read_f32(rdram, view + 0x18);
    float hw = read_f32(rdram, e + se::scale_x) * read_f32(rdram, view + 0x14);
    const float hh = read_f32(rdram, e + se::scale_y) * read_f32(rdram, view + 0x18);
    const int32_t tw = read_u16(rdram, record + 6), th = read_u16(rdram, record + 8);

    // The host may widen a span that reaches a side edge.
    ctx->f14.fl = cx;
    ctx->f18.fl = hw;
    hooks::widescreen_stretch_span(rdram, ctx);
    // Taken back before the edges are worked out, so that the texture step below fits the widened
    // span.
    cx = ctx->f14.fl;
    hw = ctx->f18.fl;

    // Edges are in quarter pixels, the unit of the rectangle command.
    const float x1f = (cx + hw) * 4.0f, x0f = (cx - hw) * 4.0f;
    const float y1f = (cy + hh) * 4.0f, y0f = (cy - hh) * 4.0f;
    float sx = x1f - x0f + 1.0f, sy = y1f - y0f + 1.0f;
    // The span divides the texture size below, so a smaller factor means more repeats: 0.5 doubles
    // the step and shows the texture twice.
    if (flags & se::repeats) {
        sx *= read_f32(rdram, e + se::repeat_s);
        sy *= read_f32(rdram, e + se::repeat_t);
    }
    // 4096 is 4 quarter pixels times 1024 step units: a 32-texel texture over a span of 128 gives
    // 1024, one texel per pixel. A zero span gives a zero step instead of a division by zero.
    int32_t dsdx = sx == 0.0f ? 0 : trunc_w_s(4096.0f * static_cast<float>(tw) / sx);
    int32_t dtdy = sy == 0.0f ? 0 : trunc_w_s(4096.0f * static_cast<float>(th) / sy);
    int32_t s0 = 0, t0 = 0;
    // Mirroring starts at the last texel and steps backwards. Starts are in 1/32 texel, so a width
    // of 64 begins at 63 * 32 = 2016.
    if (flags & se::mirror_a) {
        s0 = (tw - 1) * 32;
        dsdx = static_cast<int16_t>(-dsdx);
    }
    if (flags & se::mirror_b) {
        t0 = (th - 1) * 32;
        dtdy = static_cast<int16_t>(-dtdy);
    }
    if (flags & se::offsets) {
        s0 = trunc_w_s(static_cast<float>(s0) + read_f32(rdram, e + se::offset_s));
        t0 = trunc_w_s(static_cast<float>(t0) + read_f32(rdram, e + se::offset_t));
    }
    const int32_t x1 = static_cast<int16_t>(trunc_w_s(x1f)), y1 = static_cast<int16_t>(trunc_w_s(y1f));
    const int32_t x0 = static_cast<int16_t>(trunc_w_s(x0f)), y0 = static_cast<int16_t>(trunc_w_s(y0f));
    // The left and top edges are clamped to 0 below, so the texture must start further in by the
    // part cut off, or the picture would slide instead of being clipped.
    const int32_t ds = x0 < 0 ? product_shift(x0, dsdx) : 0;
    const int32_t dt = y0 < 0 ? product_shift(y0, dtdy) : 0;
    // A negative edge must become 0 before the mask: -4 cut to 12 bits would read as 4092, far off
    // to the right or bottom.
    const auto clamp0 = [](int32_t a) { return static_cast<uint32_t>(a < 0 ? 0 : a) & 0xFFF; };
    write_u32(rdram, list, 0xE4000000u | clamp0(x1) << 12 | clamp0(y1));
    write_u32(rdram, list + 4, clamp0(x0) << 12 | clamp0(y0));
    write_u32(rdram, list + 8, 0xE1000000u);
    // The mask keeps the sign bits of a negative t from spilling into the s half of the word.
    write_u32(rdram, list + 12, static_cast<uint32_t>(s0 - ds) << 16 | (static_cast<uint32_t>(t0 - dt) & 0xFFFF));
    write_u32(rdram, list + 16, 0xF1000000u);
    write_u32(rdram, list + 20, static_cast<uint32_t>(dsdx) << 16 | (static_cast<uint32_t>(dtdy) & 0xFFFF));

    // The host may redraw a rectangle that starts off the 4:3 screen in place.
    frame.set(rdram, edge_x0, x0f);
    frame.set(rdram, edge_y0, y0f);
    frame.set(rdram, edge_x1, x1f);
    frame.set(rdram, edge_y1, y1f);
    // The hook gets the unclamped edges from the frame and the texture start before the cut-off
    // shift, in addition to the commands already written.
    ctx->r12 = reg_of(list + 8);
    ctx->r13 = static_cast<gpr>(s0);
    ctx->r31 = static_cast<gpr>(t0);
    ctx->r11 = static_cast<gpr>(dsdx);
    ctx->r10 = static_cast<gpr>(dtdy);
    hooks::widescreen_offscreen_rect(rdram, ctx);
    // Three commands of 8 bytes were written, so the list moves on by 24.
    ctx->r2 = reg_of(list + 24);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_template_update, 0x15154C90, 240),
    GAME_FUNC(effect_template_draw, 0x15154D80, 1804),
    GAME_FUNC(effect_template_create, 0x1515548C, 216),
    GAME_FUNC(effect_template_message, 0x15155564, 72),
    GAME_FUNC(effect_template_overlaps, 0x151555AC, 384),
    GAME_FUNC(broadcast_event_table, 0x1515572C, 84),
};
} // namespace

extern const FunctionTable screen_template_functions = functions;

} // namespace game
