/*
 * Turns HUD text into N64 display-list commands and measures the room a string needs. A text byte
 * becomes a glyph number through font_glyph_index, and the number's range makes it a font glyph, a
 * blank, a control code for colour, pulse or wave, or a picture drawn as a sprite. func_150417AC
 * unpacks the call's arguments for a GlyphDrawer, which moves one pen along the bytes and returns
 * the new end of the list. text_measure walks a zero-ended string without drawing, and both paths
 * take picture sizes from func_150415E0. Effect flags, phases and the last colour sent live in
 * console memory rather than in the drawer.
 */
#include "game/hud/glyphs.h"

#include <algorithm>

#include "game/division.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/hud/sprites.h"
#include "game/hud/trig.h"
#include "game/kernel/scheduler.h"
#include "game/modes/frame_lists.h"
#include "game/kit.h"

namespace game {

namespace {

namespace vr = viewport_record;

// The picture glyphs 0xA8-0xBB: their sprite headers (game data) and how
// the frame follows the picture animation timer.
enum class FrameRule : uint8_t { still, tenths, quarters, halves };
struct Picture {
    vaddr header;
    FrameRule rule;
};
// Indexed by glyph code minus first_picture, so the order of the entries is the order of the codes
// and must not change.
constexpr Picture pictures[] = {
    {0x800915DC, FrameRule::still},    {0x800915EC, FrameRule::still},    {0x8009162C, FrameRule::still},
    {0x8009163C, FrameRule::still},    {0x8009164C, FrameRule::still},    {0x8009165C, FrameRule::still},
    {0x800915FC, FrameRule::still},    {0x8009160C, FrameRule::still},    {0x8009161C, FrameRule::still},
    {0x80091690, FrameRule::tenths},   {0x800916AC, FrameRule::quarters}, {0x800916E4, FrameRule::quarters},
    {0x800916C8, FrameRule::quarters}, {0x80091700, FrameRule::quarters}, {0x80091710, FrameRule::still},
    {0x80091720, FrameRule::still},    {0x80091730, FrameRule::still},    {0x80091740, FrameRule::still},
    {0x80091750, FrameRule::still},    {0x80091764, FrameRule::halves},
};

// The frame comes from the upper bits of the 16-bit timer. A timer of 0x0B00 has a high byte of
// 11, which gives frame 1 for tenths, 3 for quarters and 0 for halves; halves changes every 1024
// counts, the other two every 256.
uint32_t picture_frame(uint8_t* rdram, FrameRule rule) {
    const uint32_t timer = read_u16(rdram, glyph_state::anim_timer);
    switch (rule) {
        case FrameRule::tenths: return (timer >> 8) % 10;
        case FrameRule::quarters: return (timer >> 8) & 3;
        case FrameRule::halves: return (timer >> 10) & 1;
        default: return 0;
    }
}

// The drawer's console frame: its SpriteInstance, the metrics' outputs,
// and the slots the button-prompt hooks read while a picture loads.
namespace slot {
inline constexpr uint32_t instance = 0x40;  // SpriteInstance, 20 bytes
inline constexpr uint32_t width = 0x60;     // s32
inline constexpr uint32_t height = 0x64;    // s32
inline constexpr uint32_t raise = 0x68;     // float
inline constexpr uint32_t keep = 0x6C;      // s32
inline constexpr uint32_t scale = 0x70;     // float
inline constexpr RecordField<float> hook_scale{264};
inline constexpr RecordField<int16_t> hook_width{418};
inline constexpr RecordField<int16_t> hook_height{420};
inline constexpr RecordField<uint8_t> hook_alpha{422};
inline constexpr RecordField<uint8_t> hook_code{439};
inline constexpr uint32_t frame_size = 0x1C0;
// Reaches past the metrics slots, which end at 0x74, but not as far as the hook slots, so code on
// this smaller frame must not write those.
inline constexpr uint32_t measure_frame_size = 0x80;
} // namespace slot

struct Metrics {
    int32_t width, height;
    float raise;
    int32_t keep;
    float scale;
};

// func_150415E0 returns its results through console addresses, so the frame's slots serve as its
// outputs and are read back into a Metrics here.
Metrics picture_metrics(uint8_t* rdram, recomp_context* ctx, const StackFrame& frame, uint32_t code) {
    // Fields the metrics leave alone for codes without a picture.
    write_u32(rdram, frame.at(slot::keep), 0);
    write_f32(rdram, frame.at(slot::scale), 1.0f);
    fn::func_150415E0(rdram, ctx, code, into(frame.at(slot::width)), into(frame.at(slot::height)),
                      into(frame.at(slot::raise)), into(frame.at(slot::keep)), into(frame.at(slot::scale)));
    return {read_s32(rdram, frame.at(slot::width)), read_s32(rdram, frame.at(slot::height)),
            read_f32(rdram, frame.at(slot::raise)), read_s32(rdram, frame.at(slot::keep)),
            read_f32(rdram, frame.at(slot::scale))};
}

uint32_t glyph_index(uint8_t* rdram, recomp_context* ctx, uint32_t byte) {
    return U32(fn::font_glyph_index(rdram, ctx, byte));
}

// The callee-saved pen registers the hooks read, kept for the caller.
class SavedPen {
public:
    // picture() overwrites f20 and f22 with the pen for the hooks. An instance made before drawing
    // starts puts the caller's values back on scope exit.
    explicit SavedPen(recomp_context* ctx) : ctx_(ctx), f20_(ctx->f20), f22_(ctx->f22) {}
    ~SavedPen() {
        ctx_->f20 = f20_;
        ctx_->f22 = f22_;
    }

private:
    recomp_context* ctx_;
    fpr f20_, f22_;
};

// Serves one string: the colour, wave counter and tile size carry over from byte to byte. The
// frame is held by reference and must outlive the drawer.
class GlyphDrawer {
public:
    GlyphDrawer(uint8_t* rdram, recomp_context* ctx, const StackFrame& frame, vaddr list)
        : rdram_(rdram), ctx_(ctx), frame_(frame), out_(rdram, list) {}

    // Draws exactly count bytes; a zero byte does not end the text. With a count of zero or less
    // the list still gains a pipe sync and the colour command.
    vaddr draw(float x, float y, vaddr text, uint32_t r, uint32_t g, uint32_t b, uint32_t a, float scale_x,
               float scale_y, int32_t count) {
        x_ = x;
        y_ = y;
        view_ = read_u32(rdram_, viewports) + vr::size * read_u32(rdram_, current_viewport);
        d2x_ = read_f32(rdram_, draw2d_scale_x);
        d2y_ = read_f32(rdram_, draw2d_scale_y);
        // Scales are in 4096ths: with viewport and 2D scales of 1, a scale_x of 4096 gives big_x_
        // 4096 and sx_ 1.0, which is full size.
        big_x_ = scale_x * read_f32(rdram_, view_ + vr::scale_x) * d2x_;
        big_y_ = scale_y * read_f32(rdram_, view_ + vr::scale_y) * d2y_;
        sx_ = big_x_ / 4096.0f;
        sy_ = big_y_ / 4096.0f;
        // The colour words keep their low byte zero so that an alpha can be ORed in later.
        call_colour_ = colour_ = dl::color_word(r, g, b, 0);
        alpha_ = a & 0xFF;

        out_.put(dl::pipe_sync());
        put_colour(colour_ | alpha_);
        // The flags outlast a call, so they are cleared here to keep one string's effects from
        // running on into the next.
        write_u8(rdram_, glyph_state::pulse_on, 0);
        write_u8(rdram_, glyph_state::wave_on, 0);
        // The phase moves on by 6 per frame tick at every draw call, and the cast wraps it at 256.
        write_u8(rdram_, glyph_state::wave_phase,
                 static_cast<uint8_t>(read_u8(rdram_, glyph_state::wave_phase) + 6 * read_u32(rdram_, frame_ticks)));
        for (int32_t i = 0; i < count; i++) {
            const vaddr before = out_.position();
            step(read_u8(rdram_, text + U32(i)));
            if (frame_list_beyond_limit(rdram_, out_.position())) {
                // The frame list is full: this byte's commands go, and the
                // list ends on a pipe sync the next command may overwrite.
                DisplayListWriter(rdram_, before).put(dl::pipe_sync());
                return before;
            }
        }
        return out_.position();
    }

private:
    // Sends the primitive colour and keeps a copy in console memory, red byte first, so step() can
    // tell whether the next byte needs a new command. 0xFF000080 is stored as 255, 0, 0, 128.
    void put_colour(uint32_t rgba) {
        out_.put(0xFA000100, rgba);
        for (uint32_t i = 0; i < 4; i++) write_u8(rdram_, glyph_state::prim_rgba + i, static_cast<uint8_t>(rgba >> (24 - 8 * i)));
    }
    uint32_t last_colour() {
        uint32_t rgba = 0;
        for (uint32_t i = 0; i < 4; i++) rgba = rgba << 8 | read_u8(rdram_, glyph_state::prim_rgba + i);
        return rgba;
    }
    float cosine(float angle) { return fn::cosf(rdram_, ctx_, angle); }

    // Handles one byte. Colour, pulse and wave are settled before the byte is looked up, so a
    // control code takes effect from the following byte on.
    void step(uint32_t byte) {
        if ((colour_ | alpha_) != last_colour()) put_colour(colour_ | alpha_);
        uint32_t shown_alpha = alpha_;
        if (read_u8(rdram_, glyph_state::pulse_on) != 0) {
            // pulse_ runs from 0 to 1, which moves an alpha of 255 between 127 and 255; at 0.5 it
            // becomes 191. The minimum below keeps an alpha of 127 or less steady, since p never
            // falls under it.
            const int32_t p = trunc_w_s(static_cast<float>(static_cast<int32_t>(alpha_) - 127) * pulse_ + 127.0f);
            shown_alpha = static_cast<uint32_t>(std::min(static_cast<int32_t>(alpha_), p)) & 0xFF;
            out_.put(0xFA000100, colour_ | shown_alpha);
        }
        float wave = 0.0f;
        if (read_u8(rdram_, glyph_state::wave_on) != 0) {
            // While the wave is on, successive bytes take phase offsets 78 apart, wrapping at 256:
            // 0, 78, 156, 234, 56. Neighbouring glyphs therefore sit at different heights.
            const uint32_t phase = (read_u8(rdram_, glyph_state::wave_phase) + wave_counter_) & 0xFF;
            // The cosine plus 1 lies between 0 and 2, so the wave lifts a glyph by 0 to 3 units.
            wave = (cosine(static_cast<float>(phase) * read_f32(rdram_, font_data::wave_factor)) + 1.0f) * 1.5f;
            wave_counter_ = (wave_counter_ + 78) & 0xFF;
        }
        // An escape byte skips the lookup and keeps code 0xFF, the same value an ordinary font
        // glyph stores.
        uint32_t g = glyph::escape;
        uint8_t code = 0xFF;
        if (byte != glyph::escape) {
            g = glyph_index(rdram_, ctx_, byte);
            if (g >= glyph::first_control) code = static_cast<uint8_t>(g);
        }
        write_u8(rdram_, glyph_state::code, code);
        control(code);
        out_.put(dl::pipe_sync());
        // Escapes and control codes end here, so they neither draw nor move the pen.
        if (byte == glyph::escape || (g >= glyph::first_control && g < glyph::first_picture)) return;
        if (g == glyph::blank) {
            // The same 4 units that text_measure counts for a blank; the text scale plays no part.
            x_ += 4.0f * d2x_;
        } else if (g >= glyph::first_picture) {
            // Codes above last_picture have no entry in the pictures table, so this test also
            // guards the index.
            if (g <= glyph::last_picture) picture(g, shown_alpha, wave);
        } else {
            font_glyph(g, wave);
        }
    }

    // Colour codes change colour_ alone; the command goes out when step() next compares it with
    // the last colour sent. Picture codes and 0xFF fall through to the default.
    void control(uint8_t code) {
        switch (code) {
            case 0xA1:
                // Goes back to the colour passed to draw(), not to the one used before the last
                // colour code.
                colour_ = call_colour_;
                write_u8(rdram_, glyph_state::pulse_on, 0);
                write_u8(rdram_, glyph_state::wave_on, 0);
                break;
            case 0xA2: colour_ = 0xFF000000; break;
            case 0xA3: colour_ = 0x00FF0000; break;
            case 0xA4: colour_ = 0x0000FF00; break;
            case 0xA5: colour_ = 0xFFFF0000; break;
            case 0xA6: {
                write_u8(rdram_, glyph_state::pulse_on, 1);
                const uint8_t phase =
                    static_cast<uint8_t>(read_u8(rdram_, glyph_state::pulse_phase) + 8 * read_u32(rdram_, frame_ticks));
                write_u8(rdram_, glyph_state::pulse_phase, phase);
                // Sampled once per 0xA6 code, so the glyphs after it share one brightness until
                // another such code is met.
                pulse_ = (cosine(static_cast<float>(phase) * read_f32(rdram_, font_data::pulse_factor)) + 1.0f) * 0.5f;
                break;
            }
            case 0xA7: write_u8(rdram_, glyph_state::wave_on, 1); break;
            default: break;
        }
    }

    // The glyph's offsets move the pen before drawing. The horizontal part stays, for a total
    // advance of left + w - 1 scaled units, while the vertical part is undone so the next glyph
    // starts from the same line.
    void font_glyph(uint32_t g, float wave) {
        const vaddr e = read_u32(rdram_, font_data::metrics) + 4 * g;
        const int32_t w = read_u8(rdram_, e), h = read_u8(rdram_, e + 1);
        const int32_t left = read_u8(rdram_, e + 2), top = read_u8(rdram_, e + 3);
        x_ += static_cast<float>(left) * d2x_ * sx_;
        const float lift = (static_cast<float>(top) - wave) * d2y_ * sy_;
        y_ += lift;
        // A glyph outside the viewport is not drawn but still advances the pen, so the rest of the
        // string keeps its place.
        const bool inside = x_ + static_cast<float>(w) * d2x_ >= read_f32(rdram_, view_ + vr::left) &&
                            x_ < read_f32(rdram_, view_ + vr::right) &&
                            y_ + static_cast<float>(h) * d2y_ >= read_f32(rdram_, view_ + vr::top) &&
                            y_ < read_f32(rdram_, view_ + vr::bottom);
        const int32_t isx = trunc_w_s(big_x_), isy = trunc_w_s(big_y_);
        // A scale below one 4096th draws nothing rather than divide by 0.
        if (inside && isx != 0 && isy != 0) rectangle(g, w, h, isx, isy);
        x_ += static_cast<float>(w - 1) * d2x_ * sx_;
        y_ -= lift;
    }

    void rectangle(uint32_t g, int32_t w, int32_t h, int32_t isx, int32_t isy) {
        // Texture steps per pixel in 1024ths: full size, 4096, gives 1024 or one texel per pixel,
        // and half size, 2048, gives 2048 or two.
        const int32_t dsdx = div_or(0x400000, isx, 0), dtdy = div_or(0x400000, isy, 0);
        // Texture rows fill whole 64-bit words, eight 8-bit texels each, so the width is rounded
        // up: 13 becomes 16.
        const int32_t w8 = (w + 7) & 0xFFF8;
        // The tile pair goes out when tile 3's size changes; only what was
        // written counts, so a clipped glyph or a picture between leaves
        // no stale tile behind.
        if (w != tile_w_ || h != tile_h_) {
            out_.put(0xF5880000 | ((((w + 7) >> 3) & 0x1FF) << 9), 0x03080200);
            // Tile sizes are in quarter texels and name the last texel. The height goes in as h,
            // not h - 1, so rows 0 to h are reachable, one more than the glyph's height.
            out_.put(0xF2000000, 0x03000000 | ((((w8 - 1) << 2) & 0xFFF) << 12) | ((h << 2) & 0xFFF));
            tile_w_ = w;
            tile_h_ = h;
        }
        out_.put(0xFD900000, read_u32(rdram_, font_data::images) + g * glyph::image_bytes);
        // The block is loaded as 16-bit units and the command takes their number less one. A 13 by
        // 12 glyph has 16 * 13 = 208 bytes, 104 units, so 103 is sent. A single load block takes
        // at most 2048 units, hence the cap.
        const int32_t texels = std::min(2047, ((w8 * (h + 1) + 1) >> 1) - 1);
        out_.put(0xF3000000, 0x01000000 | ((U32(texels) & 0xFFF) << 12));
        // The rectangle's top sits on a whole pixel, while x keeps quarter-pixel steps. The lost
        // part of y is made up in the texture coordinate below.
        const int32_t pen_y = trunc_w_s(y_);
        const int16_t ulx0 = static_cast<int16_t>(trunc_w_s(4.0f * x_));
        const int16_t uly0 = static_cast<int16_t>(low32(int64_t{pen_y} * 4));
        // Size in whole pixels: a width of 12 at scale 6144 gives 18. The products are formed in
        // 64 bits before low32 so that they cannot overflow a signed int.
        const int32_t pw = low32(int64_t{w} * isx) / 4096, ph = low32(int64_t{h} * isy) / 4096;
        // Edges are clamped at 0 because a negative value cut to 12 bits would land far to the
        // right or below.
        const int32_t lrx = std::max(0, trunc_w_s(4.0f * x_ + 4.0f * static_cast<float>(pw)));
        const int32_t lry = std::max(0, low32((int64_t{pen_y} + ph) * 4));
        const int32_t ulx = std::max<int32_t>(0, ulx0), uly = std::max<int32_t>(0, uly0);
        out_.put(0xE4000000 | ((U32(lrx) & 0xFFF) << 12) | (U32(lry) & 0xFFF),
                 0x03000000 | ((U32(ulx) & 0xFFF) << 12) | (U32(uly) & 0xFFF));
        // Skips the texels hidden off the left edge. With ulx0 at -16, four pixels, and dsdx 1024,
        // s becomes 128, which is four texels in 32nds.
        const int32_t s = ulx0 >= 0 ? 0 : -(low32(int64_t{ulx0} * dsdx) >> 7);
        // Fraction of a pixel in 32nds: y 10.25 gives 8.
        const int32_t fraction = trunc_w_s((y_ - static_cast<float>(pen_y)) * 32.0f);
        // At full size with no fraction t is 32, one texel down; a fraction of 8 makes it 24. The
        // sampling slides back towards row 0, so the glyph appears to sit lower by the part of a
        // pixel that was cut off.
        int32_t t = div_or(low32(0x20000 - (int64_t{fraction} << 12)), isy, 0);
        if (uly0 < 0) t -= low32(int64_t{uly0} * dtdy) >> 7;
        // These two commands carry the texture start and steps of the rectangle just sent and must
        // follow it directly, in this order.
        out_.put(0xE1000000, (U32(s) << 16) | (U32(t) & 0xFFFF));
        out_.put(0xF1000000, (U32(dsdx) << 16) | (U32(dtdy) & 0xFFFF));
    }

    // Draws one picture as a sprite around its centre, with the hooks called on either side of the
    // sprite load, then sets up text drawing again.
    void picture(uint32_t g, uint32_t shown_alpha, float wave) {
        const Picture& p = pictures[g - glyph::first_picture];
        const Metrics m = picture_metrics(rdram_, ctx_, frame_, g);
        const float raise = read_u8(rdram_, glyph_state::wave_on) != 0 ? m.raise + wave : m.raise;
        const float half_x = read_f32(rdram_, view_ + vr::scale_x) * (static_cast<float>(m.width >> 1) * m.scale) * d2x_;
        const float half_y = read_f32(rdram_, view_ + vr::scale_y) * (static_cast<float>(m.height >> 1) * m.scale) * d2y_;
        // The pen moves to the picture's centre, which both the hooks and the scaled draw take as
        // their position.
        x_ += half_x;
        y_ += half_y;
        const vaddr instance = frame_.at(slot::instance);
        write_u16(rdram_, instance + sprite_params::scale_x, static_cast<uint16_t>(trunc_w_s(big_x_ * m.scale)));
        write_u16(rdram_, instance + sprite_params::scale_y, static_cast<uint16_t>(trunc_w_s(big_y_ * m.scale)));
        write_u8(rdram_, instance + sprite_params::alpha, static_cast<uint8_t>(shown_alpha));
        write_u8(rdram_, instance + sprite_params::flips, 0);

        out_.put(dl::call_display_list(picture_setup_dl));
        write_u8(rdram_, sprite_tint_off, 1);
        out_.put(dl::other_mode(0x002C3F, read_u32(rdram_, font_data::picture_modes_a) |
                                              read_u32(rdram_, font_data::picture_modes_b) | 4));
        // Pictures 0xB2 and up have keep 0 and get their own colour combiner; the others stay with
        // what the set-up list chose.
        if (m.keep == 0) out_.put(0xFCFFB3FF, 0xFF65FEFF);

        // The button-prompt hooks: before the load they read the cursor, the
        // code, the pen and the picture's size, scale and alpha; after it
        // the new cursor.
        frame_.set(rdram_, slot::hook_code, g);
        frame_.set(rdram_, slot::hook_width, m.width);
        frame_.set(rdram_, slot::hook_height, m.height);
        frame_.set(rdram_, slot::hook_scale, big_x_ * m.scale / 4096.0f);
        frame_.set(rdram_, slot::hook_alpha, shown_alpha);
        ctx_->f20.fl = x_;
        ctx_->f22.fl = y_;
        ctx_->r4 = reg_of(out_.position());
        hooks::prompt_glyph_debug(rdram_, ctx_);
        vaddr end = U32(fn::sprite_draw(rdram_, ctx_, into(out_.position()), ptr(p.header),
                                        picture_frame(rdram_, p.rule) * 256, into(instance), 0, 0, 0, 2, 3));
        ctx_->r2 = reg_of(end);
        hooks::prompt_glyph_fix(rdram_, ctx_);
        // When sprite_image holds the bare base address, the scaled draw is skipped and the list
        // ends where sprite_draw left it.
        if (read_u32(rdram_, sprite_image) != 0x80000000) {
            end = U32(fn::sprite_draw_scaled(rdram_, ctx_, into(end), into(instance), x_, y_ - raise));
        }
        // The sprite calls wrote to the list themselves, so the writer starts again at their end;
        // going on from the old position would overwrite their commands.
        out_ = DisplayListWriter(rdram_, end);
        out_.put(dl::call_display_list(sprite_setup_dl));
        out_.put(dl::call_display_list(font_data::text_setup_dl));
        write_u8(rdram_, sprite_tint_off, 0);
        y_ -= half_y;
        // Added to the earlier move, this makes one and a half times half_x: a picture 32 wide
        // with scales of 1 advances the pen by 24.
        x_ += half_x * 0.5f;
        // The set-up lists may have changed the glyph tile.
        tile_w_ = tile_h_ = -1;
    }

    uint8_t* rdram_;
    recomp_context* ctx_;
    const StackFrame& frame_;
    DisplayListWriter out_;
    vaddr view_ = 0;
    float x_ = 0, y_ = 0, d2x_ = 0, d2y_ = 0, big_x_ = 0, big_y_ = 0, sx_ = 0, sy_ = 0;
    uint32_t call_colour_ = 0, colour_ = 0, alpha_ = 0;
    float pulse_ = 0.0f;
    uint32_t wave_counter_ = 0;
    // Glyph sizes are bytes, so -1 matches none and the first rectangle sends its tile pair.
    int32_t tile_w_ = -1, tile_h_ = -1;
};

// A font glyph's metrics: width, height, left and top offsets.
struct GlyphBox {
    int32_t width, height, left, top;
};
GlyphBox glyph_box(uint8_t* rdram, uint32_t g) {
    const vaddr e = read_u32(rdram, font_data::metrics) + 4 * g;
    return {read_u8(rdram, e), read_u8(rdram, e + 1), read_u8(rdram, e + 2), read_u8(rdram, e + 3)};
}

} // namespace

// Lower case is folded to upper, so 'a' is looked up as 'A', and the first match in the character
// set gives the index. A byte that is not found comes back unchanged, which is how control and
// picture codes get through.
RECOMP_FUNC void font_glyph_index(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t c = U32(ctx->r4) & 0xFF;
    if (c == ' ') {
        ctx->r2 = glyph::blank;
        return;
    }
    const uint32_t key = c >= 'a' && c <= 'z' ? c - 0x20 : c;
    for (uint32_t i = 0; i < font_data::charset_size; i++) {
        if (read_u8(rdram, font_data::charset + i) == key) {
            ctx->r2 = i;
            return;
        }
    }
    ctx->r2 = c;
}

// Writes a picture's size, raise, keep and scale to the addresses given. Codes outside the picture
// range to 0xFF get zero size and raise, while keep and scale stay as the caller left them, so
// callers must preset both.
RECOMP_FUNC void func_150415E0(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r4);
    const vaddr width = U32(ctx->r5), height = U32(ctx->r6), raise = U32(ctx->r7);
    const vaddr keep = arg_word(rdram, ctx, 4), scale = arg_word(rdram, ctx, 5);
    if (code < glyph::first_picture || code > 0xFF) {
        write_u32(rdram, width, 0);
        write_u32(rdram, height, 0);
        write_f32(rdram, raise, 0.0f);
        return;
    }
    write_f32(rdram, scale, 1.0f);
    struct Row {
        uint32_t last;
        int32_t width, height;
        vaddr raise;  // 0: 2.0
        int32_t keep;
        vaddr scale;  // 0: 1.0
    };
    // Sorted by last code; a row covers the codes after the row before it. 0xAC passes the first
    // row and stops at 0xAD: 32 by 27, raise 2.0, scale read from scale_aa. The closing 0xFF row
    // ends the search for any code let in above.
    static constexpr Row rows[] = {
        {0xA9, 32, 18, font_data::raise_a8, 1, 0}, {0xAD, 32, 27, 0, 1, font_data::scale_aa},
        {0xAE, 16, 17, font_data::raise_ae, 1, 0}, {0xB0, 46, 16, 0, 1, 0},
        {0xB1, 38, 24, 0, 1, font_data::scale_b1}, {0xB5, 12, 16, 0, 0, 0},
        {0xB9, 16, 12, 0, 0, 0},                   {0xBA, 55, 12, font_data::raise_ba, 0, 0},
        {0xFF, 12, 16, 0, 0, 0},
    };
    const Row* row = rows;
    while (code > row->last) row++;
    write_u32(rdram, width, U32(row->width));
    write_u32(rdram, height, U32(row->height));
    write_f32(rdram, raise, row->raise != 0 ? read_f32(rdram, row->raise) : 2.0f);
    write_u32(rdram, keep, U32(row->keep));
    if (row->scale != 0) write_f32(rdram, scale, read_f32(rdram, row->scale));
}

// x and y arrive as float bits in integer registers, and everything after the text pointer comes
// from the stack. A null text returns the list unchanged, though the mark hook has already run by
// then.
RECOMP_FUNC void func_150417AC(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), text = U32(ctx->r7);
    const float x = bits_float(ctx->r5), y = bits_float(ctx->r6);
    const uint32_t r = arg_word(rdram, ctx, 4), g = arg_word(rdram, ctx, 5), b = arg_word(rdram, ctx, 6);
    const uint32_t a = arg_word(rdram, ctx, 7);
    const float scale_x = arg_float(rdram, ctx, 8), scale_y = arg_float(rdram, ctx, 9);
    const int32_t count = S32(arg_word(rdram, ctx, 10));
    hooks::prompt_glyph_mark(rdram, ctx);
    if (text == 0) {
        ctx->r2 = reg_of(list);
        return;
    }
    const SavedPen pen(ctx);
    const StackFrame frame(rdram, ctx, slot::frame_size);
    GlyphDrawer drawer(rdram, ctx, frame, list);
    const vaddr end = drawer.draw(x, y, text, r & 0xFF, g & 0xFF, b & 0xFF, a, scale_x, scale_y, count);
    ctx->r2 = reg_of(end);
}

// Returns the widest line, the sum of the line heights and the largest raise, scaled to 2D units.
// A null text leaves the three outputs untouched; an empty one measures 0 wide and 12 high before
// scaling.
RECOMP_FUNC void text_measure(uint8_t* rdram, recomp_context* ctx) {
    const vaddr text = U32(ctx->r4);
    const vaddr width_out = U32(ctx->r5), height_out = U32(ctx->r6), raise_out = U32(ctx->r7);
    if (text == 0) return;
    StackFrame frame(rdram, ctx, slot::measure_frame_size);
    int32_t width = 0, height = read_u8(rdram, text) == 0 ? 12 : 0, raise = 0;
    int32_t widest = 0, line = 0;
    for (vaddr p = text;; p++) {
        const uint32_t c = read_u8(rdram, p);
        if (c == 0) break;
        if (c == glyph::escape) {
            // The escape takes the byte after it along, but never the end.
            if (read_u8(rdram, p + 1) != 0) p++;
            continue;
        }
        const uint32_t g = glyph_index(rdram, ctx, c);
        if (g == glyph::blank) {
            width += 4;
            line = std::max(line, 12);
        } else if (g >= glyph::first_control && g < glyph::first_picture) {
        } else if (g >= glyph::first_picture) {
            const Metrics m = picture_metrics(rdram, ctx, frame, g);
            width = trunc_w_s(static_cast<float>(width) + static_cast<float>(m.width) * m.scale);
            // Height above the line after the raise is taken off: a picture 16 high with scale 1
            // and raise 2 needs 16 - 2 + 1 = 15.
            line = std::max(line, trunc_w_s(static_cast<float>(trunc_w_s(static_cast<float>(m.height) * m.scale)) - m.raise) + 1);
            if (static_cast<float>(raise) < m.raise) raise = trunc_w_s(m.raise);
        } else if (c == '\n') {
            // Closes the line. One without glyphs still counts 12, and clearing line keeps a
            // newline at the very end from adding more height.
            widest = std::max(widest, width);
            width = 0;
            line = std::max(line, 12);
            height += line;
            line = 0;
        } else {
            const GlyphBox e = glyph_box(rdram, g);
            // The same advance font_glyph gives the pen, so a glyph 8 wide with a left offset of 1
            // adds 8.
            width += e.width + e.left - 1;
            line = std::max(line, e.height + e.top);
        }
    }
    // The last line has no newline to record it, so its width and height are added in here.
    width = std::max(width, widest);
    height += line;
    write_u32(rdram, width_out, U32(trunc_w_s(static_cast<float>(width) * read_f32(rdram, draw2d_scale_x))));
    write_u32(rdram, height_out, U32(trunc_w_s(static_cast<float>(height) * read_f32(rdram, draw2d_scale_y))));
    write_u32(rdram, raise_out, U32(trunc_w_s(static_cast<float>(raise) * read_f32(rdram, draw2d_scale_x))));
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(func_150415E0, 0x150415E0, 0x1CC),
    GAME_FUNC(func_150417AC, 0x150417AC, 0x1128),
    GAME_FUNC(text_measure, 0x150428D4, 0x36C),
    GAME_FUNC(font_glyph_index, 0x15042C40, 0x110),
};
} // namespace

extern const FunctionTable glyph_functions = functions;

} // namespace game
