// Template effects on screen: one screen-aligned texture rectangle per
// effect and viewport, sized by perspective, culled against the viewport and
// given a primitive depth, with the wide-screen hooks reaching into the
// culling bounds, the enable command and the rectangle itself.
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/screen_globals.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/lights/lights.h"
#include "game/behaviours/common/matrix_builders.h"

namespace game {

namespace {

namespace et = effect_template;
namespace ef = effect_flags;
namespace ed = effect_data;
namespace fr = effect_draw_frame;

constexpr vaddr palette_word = 0x800D2C9C;  // 0x8000 when the sprite texture loaded last has a palette
constexpr uint32_t pipe_sync = 0xE7000000, set_prim_depth = 0xEE000000;

// The drawer's own locals, below the hooks' slots.
constexpr uint32_t point_at = 0x20, screen_at = 0x2C, z_at = 0x34, w_at = 0x38, inverse_w_at = 0x3C;
// The primitive and environment colours take four 16-bit slots each, so env_at begins exactly
// where the eight bytes of prim_at end. The light colour is read as single bytes.
constexpr uint32_t light_at = 0x40, prim_at = 0x44, env_at = 0x4C, sync_at = 0x57;

// The colour routines' sources: what a mode puts in red, green and blue, and
// in alpha.
enum class Rgb : uint8_t { zero, first, second, grey, first_by_grey };
// first_by_alpha scales the first colour's own alpha by the second's, so fading the second
// colour's alpha fades these modes too.
enum class Alpha : uint8_t { zero, first_by_alpha, alpha };
struct ColourMode {
    Rgb rgb;
    Alpha alpha;
};

// Modes 0..8 of the primitive colour; 0 stands for every mode above 8 too.
constexpr ColourMode prim_modes[] = {
    {Rgb::first_by_grey, Alpha::zero}, {Rgb::zero, Alpha::first_by_alpha}, {Rgb::first, Alpha::first_by_alpha},
    {Rgb::second, Alpha::first_by_alpha}, {Rgb::zero, Alpha::zero}, {Rgb::zero, Alpha::alpha},
    {Rgb::zero, Alpha::zero}, {Rgb::first, Alpha::alpha}, {Rgb::first, Alpha::zero},
};
// Modes 0..9 of the environment colour; 0 stands for every mode above 9.
constexpr ColourMode env_modes[] = {
    {Rgb::grey, Alpha::first_by_alpha}, {Rgb::zero, Alpha::zero}, {Rgb::grey, Alpha::zero},
    {Rgb::first, Alpha::zero}, {Rgb::second, Alpha::alpha}, {Rgb::zero, Alpha::zero},
    {Rgb::second, Alpha::alpha}, {Rgb::grey, Alpha::alpha}, {Rgb::zero, Alpha::alpha},
    {Rgb::first, Alpha::alpha},
};

// Reads the four output pointers from registers and the effect from the first stack argument. The
// table size N is deduced from the array, so the range check on the mode follows the table when
// entries are added.
template <size_t N>
void write_colour(uint8_t* rdram, recomp_context* ctx, const ColourMode (&modes)[N], RecordField<uint8_t> mode_field) {
    const vaddr out[4] = {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)};
    const vaddr t = arg_word(rdram, ctx, 4) + template_effect::body;
    const uint32_t index = load(rdram, t, mode_field);
    // An index past the table falls back to entry 0: mode 9 is the last environment entry, but as
    // a primitive mode it behaves like 0.
    const ColourMode mode = modes[index < N ? index : 0];
    const uint32_t grey = load(rdram, t, et::intensity), alpha = load(rdram, t, et::colour_b_alpha);
    for (uint32_t i = 0; i < 3; i++) {
        const uint32_t first = read_u8(rdram, t + et::colour_a.offset + i);
        uint32_t value = 0;
        switch (mode.rgb) {
        case Rgb::zero: break;
        case Rgb::first: value = first; break;
        case Rgb::second: value = read_u8(rdram, t + et::colour_b.offset + i); break;
        case Rgb::grey: value = grey; break;
        // The shift divides by 256 rather than 255: 200 with grey 128 gives 100, while 255 with
        // grey 255 gives 254, so full grey darkens slightly.
        case Rgb::first_by_grey: value = (first * grey) >> 8; break;
        }
        // Results go out as 16-bit values because the callers reserve short slots two bytes apart,
        // which colour_word later reads back.
        write_u16(rdram, out[i], static_cast<uint16_t>(value));
    }
    const uint32_t a = mode.alpha == Alpha::alpha            ? alpha
                       : mode.alpha == Alpha::first_by_alpha ? (load(rdram, t, et::colour_a_alpha) * alpha) >> 8
                                                             : 0;
    write_u16(rdram, out[3], static_cast<uint16_t>(a));
}

// Bit v of a view mask, as the console's variable shift reads it.
bool in_view(uint32_t mask, int16_t view) { return (mask >> (static_cast<uint32_t>(view) & 31)) & 1; }

// A texture step in 5.10 fixed point: texels over quarter pixels, 0 for an
// empty span.
int32_t texture_step(uint32_t texels, float from4, float to4) {
    // One texel is 1024 in this format, and the span is in quarter pixels, which gives the factor
    // 4096. For 32 texels over 64 pixels the span is 256 and the step 512, half a texel per pixel.
    // The comparison also keeps a zero span out of the division.
    return from4 < to4 ? trunc_w_s(4096.0f * static_cast<float>(texels) / (to4 - from4)) : 0;
}

// Widens the 16-bit slot with its sign, the form in which the colour setters receive their word
// arguments.
uint32_t colour_word(uint8_t* rdram, vaddr at) { return static_cast<uint32_t>(int32_t{read_s16(rdram, at)}); }

} // namespace

RECOMP_FUNC void func_1513137C(uint8_t* rdram, recomp_context* ctx) {
    write_colour(rdram, ctx, prim_modes, et::colour_mode_a);
}

RECOMP_FUNC void func_15131514(uint8_t* rdram, recomp_context* ctx) {
    // The environment colour has its own mode field, so a template combines any entry of this
    // table with any entry of the primitive one.
    write_colour(rdram, ctx, env_modes, et::colour_mode_b);
}

RECOMP_FUNC void effect_colors(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[9];
    // All nine arguments are fetched before the first nested call, which reuses the same argument
    // registers. The first four are the primitive outputs, the next four the environment outputs,
    // and the last is the effect.
    for (unsigned i = 0; i < 9; i++) a[i] = arg_word(rdram, ctx, i);
    fn::func_15131514(rdram, ctx, into(a[4]), into(a[5]), into(a[6]), into(a[7]), ptr(a[8]));
    fn::func_1513137C(rdram, ctx, into(a[0]), into(a[1]), into(a[2]), into(a[3]), ptr(a[8]));
}

namespace {

// The drawer's body: the list position to return, the saved one for every
// rejection.
vaddr draw_effect(uint8_t* rdram, recomp_context* ctx, const StackFrame& frame, vaddr dl, vaddr effect,
                  int16_t view) {
    const vaddr t = effect + template_effect::body;
    const vaddr sync = frame.at(sync_at);
    // Every rejection below happens before the first command is written, so returning this
    // position leaves the display list as it was.
    const vaddr unchanged = dl;
    const uint32_t flags = load(rdram, t, et::flags);
    // The cheapest test comes first, so a view outside the mask does not even run the pre-draw
    // callback. Mask 0x1 admits view 0 and rejects view 1.
    if ((flags & ef::view_masked) && !in_view(load(rdram, t, et::viewport_mask), view)) return unchanged;
    // The flag starts set and is cleared once the pipe sync below is in the list. The state
    // setters get its address, not its value.
    write_u8(rdram, sync, 1);
    const int8_t predraw = load(rdram, t, et::draw_callback);
    // The flag alone is not enough: the glow built by type_spawn_templated sets pre_draw with
    // index -1 and so makes no call.
    if ((flags & ef::pre_draw) && predraw != -1) {
        const vaddr routine = read_u32(rdram, ed::effect_predraw_callbacks + 4 * static_cast<uint32_t>(predraw));
        const uint32_t answer = U32(call_address(rdram, ctx, routine, effect, static_cast<uint32_t>(int32_t{view})));
        // The callback can veto the drawing with 0. The flags were loaded before it ran, so a
        // change it makes to them is not seen by this draw, while fields loaded further down, such
        // as size and colour, are read afresh.
        if (answer == 0) return unchanged;
    }
    const vaddr linked = load(rdram, t, et::linked_record);
    // The linked record keeps its own view mask in the halfword at offset 2. An effect without a
    // record passes this test.
    if ((flags & ef::linked_view_mask) && linked != 0 && !in_view(read_u16(rdram, linked + 2), view)) {
        return unchanged;
    }

    for (uint32_t i = 0; i < 3; i++) {
        float c = read_f32(rdram, t + et::position + 4 * i);
        if (flags & ef::offset_drawn) c += read_f32(rdram, t + et::draw_offset + 4 * i);
        // The sum is built in the frame so that the draw offset never leaks into the stored
        // position. The same point is used again for the light colour.
        write_f32(rdram, frame.at(point_at + 4 * i), c);
    }
    if (U32(fn::world_to_screen(rdram, ctx, ptr(frame.at(point_at)), into(frame.at(screen_at)), into(frame.at(z_at)),
                                into(frame.at(w_at)), into(frame.at(inverse_w_at)),
                                static_cast<uint32_t>(int32_t{view}))) == 0) {
        return unchanged;
    }
    const float sx = read_f32(rdram, frame.at(screen_at)), sy = read_f32(rdram, frame.at(screen_at + 4));
    const float z = read_f32(rdram, frame.at(z_at)), inverse_w = read_f32(rdram, frame.at(inverse_w_at));
    // The viewports global holds a pointer to the records, so it is read first and then indexed by
    // view.
    const vaddr record = read_u32(rdram, viewports) + viewport_record::size * static_cast<uint32_t>(int32_t{view});
    const float k = read_f32(rdram, ed::screen_size_factor);
    // These are half extents, since the rectangle runs from centre minus hw to centre plus hw. The
    // factor inverse_w supplies the perspective: doubling the distance w halves the size.
    float hw = load(rdram, t, et::width) * inverse_w * read_f32(rdram, record + viewport_record::proj_factor_x) * k;
    float hh = load(rdram, t, et::height) * inverse_w * read_f32(rdram, record + viewport_record::proj_factor_y) * k;
    if (flags & ef::clamp_max_size) {
        const float most = load(rdram, t, et::max_screen_size);
        if (hw > most) hw = most;
        if (hh > most) hh = most;
    }
    // The lower limit is applied after the upper one and therefore wins if they conflict: a
    // maximum of 4 with a minimum of 8 gives 8.
    if (flags & ef::clamp_min_size) {
        const auto least = static_cast<float>(load(rdram, t, et::min_screen_size));
        if (hw < least) hw = least;
        if (hh < least) hh = least;
    }

    // The host widens the loaded bounds in the float registers; the record
    // itself keeps its values.
    ctx->f6.fl = read_f32(rdram, record + viewport_record::left);
    hooks::widescreen_shift_element_left(rdram, ctx);
    // The comparison must follow the hook, which may have changed the bound in f6. A rectangle
    // that just touches the edge is kept: with a bound of 0, a centre at -10 passes with half
    // width 10 and fails with 8. Negating the accepting test also rejects a NaN.
    if (!(sx + hw >= ctx->f6.fl)) return unchanged;
    ctx->f10.fl = read_f32(rdram, record + viewport_record::right);
    ctx->f8.fl = sy;
    hooks::widescreen_shift_element_right(rdram, ctx);
    if (!(sx - hw <= ctx->f10.fl)) return unchanged;
    // Only the horizontal bounds go through a hook; the vertical ones are compared as the record
    // holds them.
    if (!(sy + hh >= read_f32(rdram, record + viewport_record::top))) return unchanged;
    if (!(sy - hh <= read_f32(rdram, record + viewport_record::bottom))) return unchanged;

    // Rectangle edges are in quarter pixels: centre 100.5 with half width 8 gives 370 and 434.
    const float left4 = (sx - hw) * 4.0f, top4 = (sy - hh) * 4.0f;
    const float right4 = (sx + hw) * 4.0f, bottom4 = (sy + hh) * 4.0f;

    // The flag is still set here: the pipe sync is the effect's first
    // command, which the host turns into the extended enable.
    write_u32(rdram, dl, pipe_sync);
    write_u32(rdram, dl + 4, 0);
    ctx->r2 = ctx->r9 = reg_of(dl);
    hooks::widescreen_emit_enable(rdram, ctx);
    dl += 8;
    write_u8(rdram, sync, 0);

    // Each record holds two 16-byte viewport structures, picked by the frame parity. Within one,
    // the depth scale is the third halfword and the depth translation the seventh.
    const vaddr transform = record + viewport_record::rsp_viewports + 16 * uint32_t{read_u8(rdram, frame_parity)};
    const float depth_scale = read_s16(rdram, transform + 4), depth_move = read_s16(rdram, transform + 12);
    write_u32(rdram, dl, set_prim_depth);
    // This repeats the viewport's depth transform by hand, as a screen rectangle has no vertices
    // to carry depth. With scale and move both 511 and z * inverse_w at 0.5, the result is 766.5 *
    // 32 = 24528, placed in the upper half of the word; the lower half stays 0.
    write_u32(rdram, dl + 4, U32(trunc_w_s((depth_move + z * inverse_w * depth_scale) * 32.0f)) << 16);
    dl += 8;

    const uint32_t sprite = load(rdram, t, et::animation);
    const vaddr header = ed::effect_sprites + ed::sprite_size * sprite;
    const uint32_t texels_w = read_u16(rdram, header + ed::sprite_width);
    const uint32_t texels_h = read_u16(rdram, header + ed::sprite_height);
    uint32_t dsdx = U32(texture_step(texels_w, left4, right4)), dtdy = U32(texture_step(texels_h, top4, bottom4));
    uint32_t s = 0, tt = 0;
    // Mirroring starts at the last texel and steps backwards. Texture coordinates have 32 units
    // per texel, so a 32-texel sprite starts at 992, and a step of 512 becomes 0xFE00 in 16 bits.
    if (flags & ef::mirror_x) {
        s = (texels_w - 1) * 32;
        dsdx = (0u - dsdx) & 0xFFFF;
    }
    if (flags & ef::mirror_y) {
        tt = (texels_h - 1) * 32;
        dtdy = (0u - dtdy) & 0xFFFF;
    }

    const vaddr prim = frame.at(prim_at), env = frame.at(env_at);
    // A lit effect takes its environment colour from the light at its drawn point instead of from
    // colour_mode_b; only the alpha still comes from the effect. The primitive colour is made the
    // same way in both branches.
    if (flags & ef::lit_by_point) {
        fn::func_1513137C(rdram, ctx, into(prim), into(prim + 2), into(prim + 4), into(prim + 6), ptr(effect));
        const vaddr light = frame.at(light_at);
        fn::light_point_colour(rdram, ctx, static_cast<uint32_t>(int32_t{view}),
                               U32(trunc_w_s(read_f32(rdram, frame.at(point_at)))),
                               U32(trunc_w_s(read_f32(rdram, frame.at(point_at + 4)))),
                               U32(trunc_w_s(read_f32(rdram, frame.at(point_at + 8)))), 255u, into(light), 0u, 0u);
        // The light's bytes are widened into the 16-bit slots so that both branches leave the same
        // layout for the setters below.
        for (uint32_t i = 0; i < 3; i++) write_u16(rdram, env + 2 * i, read_u8(rdram, light + i));
        write_u16(rdram, env + 6, load(rdram, t, et::colour_b_alpha));
    } else {
        fn::effect_colors(rdram, ctx, into(prim), into(prim + 2), into(prim + 4), into(prim + 6), into(env), into(env + 2),
                          into(env + 4), into(env + 6), ptr(effect));
    }

    // Each setter returns the list position behind whatever it wrote. The result has to be carried
    // into the next call, or later commands would overwrite earlier ones.
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), uint32_t{load(rdram, t, et::combiner)}, into(sync)));
    // Two fixed bits join the template's clear mask, so they are cleared whatever the template
    // asks for.
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), load(rdram, t, et::geometry_set),
                                      load(rdram, t, et::geometry_clear) | 0x00010000u | 0x00100000u));
    dl = U32(fn::rs_set_prim_color(rdram, ctx, into(dl), 0u, 0u, colour_word(rdram, prim), colour_word(rdram, prim + 2),
                                   colour_word(rdram, prim + 4), colour_word(rdram, prim + 6), into(sync)));
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), colour_word(rdram, env), colour_word(rdram, env + 2),
                                  colour_word(rdram, env + 4), colour_word(rdram, env + 6), into(sync)));
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(header),
                                static_cast<uint32_t>(load(rdram, t, et::frame_position)), 2u, 0u, 0u, sprite, 0u,
                                nullptr, into(sync), (flags & ef::load_mode_3e) ? 0x3Eu : 3u));
    const vaddr render_mode = ed::effect_render_modes + 8 * uint32_t{load(rdram, t, et::render_mode)};
    // This has to follow rs_set_texture, because palette_word describes the texture loaded last.
    // The render mode entry is a pair of words, merged here into one.
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl),
                                  0x2CA0u | read_u32(rdram, palette_word) | ((flags & ef::two_cycle) ? 0x00100000u : 0u),
                                  read_u32(rdram, render_mode) | read_u32(rdram, render_mode + 4) | 4u, into(sync)));

    // The host writes the rectangle from these slots and stores the list
    // position after it in the saved slot, which the drawer returns.
    frame.set(rdram, fr::left4, left4);
    frame.set(rdram, fr::top4, top4);
    frame.set(rdram, fr::right4, right4);
    frame.set(rdram, fr::bottom4, bottom4);
    frame.set(rdram, fr::s, s);
    frame.set(rdram, fr::t, tt);
    frame.set(rdram, fr::dsdx, dsdx);
    frame.set(rdram, fr::dtdy, dtdy);
    ctx->r2 = reg_of(dl);
    hooks::widescreen_emit_rect(rdram, ctx);
    return frame.get(rdram, fr::list);
}

} // namespace

RECOMP_FUNC void template_effect_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = U32(ctx->r4), effect = U32(ctx->r5);
    // Only the low 16 bits of the register count, taken as signed, and they are sign-extended
    // again wherever the view is passed on.
    const auto view = static_cast<int16_t>(ctx->r6);
    // The list position's home slot is the frame's own.
    StackFrame frame(rdram, ctx, fr::size + 4);
    frame.set(rdram, fr::list, dl);
    // The caller can continue its list from r2 whether or not the effect was drawn.
    ctx->r2 = reg_of(draw_effect(rdram, ctx, frame, dl, effect, view));
}


namespace {
const GameFunction functions[] = {
    GAME_FUNC(template_effect_draw, 0x15130A9C, 0),
    GAME_FUNC(func_1513137C, 0x1513137C, 0),
    GAME_FUNC(func_15131514, 0x15131514, 0),
    GAME_FUNC(effect_colors, 0x1513164C, 0),
};
} // namespace

extern const FunctionTable template_effect_draw_functions = functions;

} // namespace game
