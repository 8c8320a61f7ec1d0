#include "game/hud/text_queue.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/hud/glyphs.h"
#include "game/hud/projection.h"
#include "game/hud/refusal_log.h"
#include "game/kernel/heap.h"
#include "game/kernel/print_engine.h"
#include "game/kernel/segment_library.h"
#include "game/kernel/standard_library.h"
#include "game/menus/panels.h"
#include "game/menus/screen_rects.h"
#include "game/kit.h"

namespace game {

namespace {

namespace ts = text_state;
namespace tr = text_record;
namespace td = text_data;

RefusalLog long_conversion{"text conversion longer than 255 characters or with a field of 256 or more: left out"};
RefusalLog bad_pointer{"text conversion of a string or float outside console memory: left out"};

// Console RAM, where a conversion's string or float may lie.

// The most characters a record's line holds before its terminating 0.
constexpr uint32_t line_chars = tr::text_bytes - 1;
constexpr uint32_t argument_words = 16;

// The formatter's console frame: the argument list a conversion is
// measured with (8-aligned for a double) and a buffer for a conversion the
// line has no room for.
namespace slot {
inline constexpr uint32_t arguments = 0x20;
inline constexpr uint32_t list_words = 16;  // the words a conversion's format may take, the unused 0
inline constexpr uint32_t spill = arguments + 4 * list_words;
inline constexpr uint32_t spill_bytes = 256;
inline constexpr uint32_t frame_size = spill + spill_bytes;
} // namespace slot

// Whether a conversion's fields keep its text short enough to measure:
// no width or precision above 255 and none taken from an argument ("*").
bool bounded_fields(uint8_t* rdram, vaddr format) {
    uint32_t number = 0;
    for (vaddr p = format; p < format + 4 + td::conv_spec_bytes; p++) {
        const uint32_t c = read_u8(rdram, p);
        if (c == 0) break;
        if (c == '*') return false;
        number = c >= '0' && c <= '9' ? std::min<uint32_t>(number * 10 + (c - '0'), 1000) : 0;
        if (number >= slot::spill_bytes) return false;
    }
    return true;
}

bool is_conversion(uint32_t c) { return c == 'd' || c == 'x' || c == 'X' || c == 's' || c == 'f' || c == 'F'; }

// One line of a format into a record's text.
class LineWriter {
public:
    LineWriter(uint8_t* rdram, recomp_context* ctx, const StackFrame& frame, vaddr words, uint32_t& next_word)
        : rdram_(rdram), ctx_(ctx), frame_(frame), words_(words), next_word_(next_word) {}

    // Formats from p to the end of the line into text; returns where the
    // format goes on (past a newline, or on the terminating 0).
    vaddr line(vaddr p, vaddr text, uint8_t& picture) {
        text_ = text;
        length_ = 0;
        write_u8(rdram_, text_, 0);
        for (;;) {
            const uint32_t c = read_u8(rdram_, p);
            if (c == 0) return p;
            if (c == '\n') return p + 1;
            if (c == '%') {
                p = conversion(p + 1);
            } else if (c == '#') {
                picture = static_cast<uint8_t>(argument());
                // A "#" that ends the format takes no byte after the end.
                p += read_u8(rdram_, p + 1) != 0 ? 2 : 1;
            } else {
                append(c);
                p++;
            }
        }
    }

private:
    // Words past the sixteen read as 0.
    uint32_t argument() {
        const uint32_t i = next_word_++;
        return i < argument_words ? read_u32(rdram_, words_ + 4 * i) : 0;
    }

    void append(uint32_t c) {
        if (length_ >= line_chars) return;
        write_u8(rdram_, text_ + length_++, static_cast<uint8_t>(c));
        write_u8(rdram_, text_ + length_, 0);
    }

    // Collects "%" and the bytes up to a conversion letter in the
    // conversion buffer, which holds 11 characters and a 0; a longer
    // conversion is left out, its argument still taken. A format that ends
    // inside a conversion ends there.
    vaddr conversion(vaddr p) {
        write_u8(rdram_, td::conv_spec, '%');
        write_u8(rdram_, td::conv_spec + 1, 0);
        uint32_t collected = 1;
        bool too_long = false;
        for (;;) {
            const uint32_t c = read_u8(rdram_, p);
            if (c == 0) return p;
            if (collected < td::conv_spec_bytes - 1) {
                write_u8(rdram_, td::conv_spec + collected++, static_cast<uint8_t>(c));
                write_u8(rdram_, td::conv_spec + collected, 0);
            } else {
                too_long = true;
            }
            p++;
            if (c == '%') {
                append('%');
                return p;
            }
            if (is_conversion(c)) {
                const uint32_t word = argument();
                if (too_long) {
                    long_conversion.report();
                } else {
                    convert(c, word);
                }
                return p;
            }
        }
    }

    // The console's sprintf of one conversion, cut to the room left on the
    // line: measured first with the same argument words, so nothing is
    // written outside the record.
    void convert(uint32_t letter, uint32_t word) {
        const bool real = letter == 'f' || letter == 'F';
        // A string or float the word cannot point at is left out (a string
        // of address 0 prints as nothing).
        const bool in_ram = word >= ram_start && word < ram_end;
        if ((real && !in_ram) || (letter == 's' && word != 0 && !in_ram)) {
            bad_pointer.report();
            return;
        }
        const vaddr format = real ? td::float_format : td::conv_spec;
        if (!bounded_fields(rdram_, format)) {
            long_conversion.report();
            return;
        }
        uint32_t call_words[2 + slot::list_words] = {0, format, word};
        uint32_t* const words = call_words + 2;
        if (real) {
            const uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(read_f32(rdram_, word)));
            words[0] = td::float_text_a;
            words[1] = td::float_text_b;
            words[2] = static_cast<uint32_t>(bits >> 32);
            words[3] = static_cast<uint32_t>(bits);
        }
        const vaddr list = frame_.at(slot::arguments);
        for (uint32_t i = 0; i < slot::list_words; i++) write_u32(rdram_, list + 4 * i, words[i]);
        const int32_t count =
            S32(fn::print_engine(rdram_, ctx_, ptr(fn::print_discard_output.address), 0, ptr(format), ptr(list)));
        if (count <= 0) return;
        const uint32_t room = line_chars - length_;
        if (static_cast<uint32_t>(count) >= slot::spill_bytes && static_cast<uint32_t>(count) > room) {
            long_conversion.report();
            return;
        }
        const vaddr into = static_cast<uint32_t>(count) <= room ? text_ + length_ : frame_.at(slot::spill);
        fn::sprintf(rdram_, ctx_, game::into(into), ptr(format), words[0], words[1], std::span(call_words).subspan(4));
        const uint32_t kept = std::min(static_cast<uint32_t>(count), room);
        if (into != text_ + length_) {
            for (uint32_t i = 0; i < kept; i++) write_u8(rdram_, text_ + length_ + i, read_u8(rdram_, into + i));
        }
        length_ += kept;
        write_u8(rdram_, text_ + length_, 0);
    }

    uint8_t* rdram_;
    recomp_context* ctx_;
    const StackFrame& frame_;
    vaddr words_;
    uint32_t& next_word_;
    vaddr text_ = 0;
    uint32_t length_ = 0;
};

// Queues the format with the words at `words`, as the sixteen-word callers
// do.
void queue_format(uint8_t* rdram, recomp_context* ctx, vaddr format, vaddr words) {
    fn::func_15042ECC(rdram, ctx, ptr(format), ptr(words));
}

// The sixteen argument words a variadic caller was handed from argument
// `first` on, copied into a frame of its own.
template <typename Queue>
void with_argument_copy(uint8_t* rdram, recomp_context* ctx, unsigned first, Queue queue) {
    uint32_t words[argument_words];
    for (uint32_t i = 0; i < argument_words; i++) words[i] = arg_word(rdram, ctx, first + i);
    StackFrame frame(rdram, ctx, 0x18 + 4 * argument_words);
    const vaddr array = frame.at(0x18);
    for (uint32_t i = 0; i < argument_words; i++) write_u32(rdram, array + 4 * i, words[i]);
    queue(array);
}

// A record's colours lie on halfword boundaries: read byte by byte.
uint32_t colour_at(uint8_t* rdram, vaddr at) {
    uint32_t rgba = 0;
    for (uint32_t i = 0; i < 4; i++) rgba = rgba << 8 | read_u8(rdram, at + i);
    return rgba;
}

void copy_colour(uint8_t* rdram, vaddr from, vaddr to) {
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, to + i, read_u8(rdram, from + i));
}

// The text's length by strlen, where its end lies in the record; a record
// without one (no record the queue writes) is cut at its last character.
uint32_t record_text_length(uint8_t* rdram, recomp_context* ctx, vaddr text) {
    for (uint32_t n = 0; n < line_chars; n++) {
        if (read_u8(rdram, text + n) == 0) return U32(fn::strlen(rdram, ctx, ptr(text)));
    }
    return line_chars;
}

// The flush of one record.
class RecordDrawer {
public:
    RecordDrawer(uint8_t* rdram, recomp_context* ctx, vaddr list) : rdram_(rdram), ctx_(ctx), out_(rdram, list) {}

    void put(DlCommand c) { out_.put(c); }
    vaddr position() const { return out_.position(); }

    void text(vaddr r) {
        uint8_t flags = read_u8(rdram_, r + tr::flags);
        int16_t x = read_s16(rdram_, r + tr::x), y = read_s16(rdram_, r + tr::y);
        if (flags & text_flag::pixels) {
            flags &= ~text_flag::pixels;
        } else {
            x = static_cast<int16_t>(trunc_w_s(static_cast<float>(x) * read_f32(rdram_, layout_scale_x)));
            y = static_cast<int16_t>(trunc_w_s(static_cast<float>(y) * read_f32(rdram_, layout_scale_y)));
        }
        const bool shadow = (flags & text_flag::shadow) != 0;
        flags &= ~text_flag::shadow;
        bool visible = true;
        if (const vaddr anchor = read_u32(rdram_, r + tr::anchor)) visible = project(anchor, x, y);
        const float scale = read_f32(rdram_, r + tr::scale);
        const vaddr text = r + tr::text;
        if (flags == text_flag::centre || read_u8(rdram_, r + tr::second_rgba + 3) != 0) {
            const int32_t width = trunc_w_s(static_cast<float>(measure(text)) * scale);
            if (flags == text_flag::centre) x = static_cast<int16_t>(x - (width >> 1));
        }
        write_u8(rdram_, r + tr::flags, flags);
        write_u16(rdram_, r + tr::x, static_cast<uint16_t>(x));
        write_u16(rdram_, r + tr::y, static_cast<uint16_t>(y));
        if (visible) {
            const float s = scale * 4096.0f;
            const uint32_t count = record_text_length(rdram_, ctx_, text);
            const uint32_t a = read_u8(rdram_, r + tr::rgba + 3);
            if (shadow) glyphs(x + 1, y + 1, text, 0, a, s, count);
            glyphs(x, y, text, colour_at(rdram_, r + tr::rgba) & 0xFFFFFF00, a, s, count);
        }
        out_.put(dl::pipe_sync());
    }

    void picture(vaddr r) {
        const uint32_t k = read_u8(rdram_, r + tr::picture);
        const vaddr e = td::picture_table + 8 * (k - 1);
        const float scale = static_cast<float>(read_u8(rdram_, e + 2)) / 128.0f;
        const uint8_t flags = read_u8(rdram_, e + 3);
        const int16_t x = read_s16(rdram_, r + tr::x), y = read_s16(rdram_, r + tr::y);
        out_.put(0xFC12D225, 0xFFA7FFFF);
        if (flags & 0x02) tile_size(16);
        if (flags & 0x01) {
            // The previous entry as a backdrop, and this box's alpha pulsing.
            out_.put(dl::pipe_sync());
            out_.put(dl::env_color(colour_at(rdram_, r + tr::rgba)));
            const vaddr backdrop = e - 8;
            panel(read_u32(rdram_, backdrop + 4), x, y, backdrop, scale);
            uint32_t v = (read_u32(rdram_, td::tick_count) * 2) & 0x7F;
            if (v >= 64) v = 127 - v;
            const uint32_t alpha = std::min<uint32_t>(255, (read_u8(rdram_, r + tr::rgba + 3) * (3 * v + 63)) >> 8);
            write_u8(rdram_, r + tr::rgba + 3, static_cast<uint8_t>(alpha));
        }
        out_.put(dl::pipe_sync());
        out_.put(dl::env_color(colour_at(rdram_, r + tr::rgba)));
        uint32_t image = read_u32(rdram_, e + 4);
        if (k == td::animated_picture) {
            const uint32_t t = (static_cast<uint32_t>(read_s32(rdram_, ts::flush_count)) >> 1) % 10;
            image += t < 6 ? t : 10 - t;
        }
        panel(image, x, y, e, scale);
        out_.put(dl::call_display_list(td::setup_dl));
        out_.put(dl::other_mode(0x002C3F, 0x00504240));
        if (flags & 0x02) tile_size(32);
    }

private:
    // Places an anchored text at its object's point on the screen; false
    // when the point does not project (behind, too near or too far).
    bool project(vaddr anchor, int16_t& x, int16_t& y) {
        write_u32(rdram_, current_viewport, 0);
        StackFrame frame(rdram_, ctx_, 0x38);
        const vaddr out = frame.at(0x20);
        const float px = read_f32(rdram_, anchor + 0x14);
        const float py = read_f32(rdram_, anchor + 0x18) + static_cast<float>(y);
        const float pz = read_f32(rdram_, anchor + 0x1C);
        const gpr seen = fn::viewport_project_point(rdram_, ctx_, px, py, pz, into(out), into(out + 4),
                                                    into(out + 8), into(out + 12), read_f32(rdram_, td::anchor_limit));
        if (seen == 0) return false;
        x = static_cast<int16_t>(trunc_w_s(read_f32(rdram_, out)));
        y = static_cast<int16_t>(trunc_w_s(read_f32(rdram_, out + 4)));
        return true;
    }

    int32_t measure(vaddr text) {
        StackFrame frame(rdram_, ctx_, 0x28);
        const vaddr out = frame.at(0x18);
        fn::text_measure(rdram_, ctx_, ptr(text), into(out), into(out + 4), into(out + 8));
        return read_s32(rdram_, out);
    }

    void glyphs(int32_t x, int32_t y, vaddr text, uint32_t rgb, uint32_t a, float scale, uint32_t count) {
        out_ = DisplayListWriter(rdram_, fn::func_150417AC(rdram_, ctx_, into(out_.position()), static_cast<float>(x),
                                                           static_cast<float>(y), ptr(text), rgb >> 24, (rgb >> 16) & 0xFF,
                                                           (rgb >> 8) & 0xFF, a, scale, scale, count));
    }

    void tile_size(uint16_t texels) {
        write_u16(rdram_, td::picture_panel + 6, texels);
        write_u16(rdram_, td::picture_panel + 8, texels);
    }

    void panel(uint32_t image, int16_t x, int16_t y, vaddr entry, float scale) {
        write_u32(rdram_, td::picture_panel, image);
        out_ = DisplayListWriter(
            rdram_, U32(fn::frontend_panel_draw(rdram_, ctx_, into(out_.position()), ptr(td::picture_panel),
                                                static_cast<int32_t>(x), static_cast<int32_t>(y),
                                                read_u8(rdram_, entry), read_u8(rdram_, entry + 1), scale, 0)));
    }

    uint8_t* rdram_;
    recomp_context* ctx_;
    DisplayListWriter out_;
};

void reset_state(uint8_t* rdram) {
    write_u32(rdram, ts::rgba, 0xFFFFFFFF);
    write_u32(rdram, ts::queue_head, 0);
    write_u32(rdram, ts::queue_tail, 0);
    write_u32(rdram, ts::second_rgba, 0x00000080);
    write_u16(rdram, ts::pen_x, ts::home);
    write_u16(rdram, ts::pen_y, ts::home);
    write_u8(rdram, ts::flags, 0);
    write_u32(rdram, ts::anchor, 0);
    write_f32(rdram, ts::scale, 1.0f);
}

} // namespace

RECOMP_FUNC void func_15042ECC(uint8_t* rdram, recomp_context* ctx) {
    const vaddr format = U32(ctx->r4), words = U32(ctx->r5);
    StackFrame frame(rdram, ctx, slot::frame_size);
    uint32_t next_word = 0;
    LineWriter writer(rdram, ctx, frame, words, next_word);
    vaddr p = format;
    while (read_u8(rdram, p) != 0) {
        const vaddr r = heap::alloc(rdram, ctx, {.size = tr::size, .owner = heap::Owner::level,
                                                 .policy = heap::Policy::refuse_when_low});
        // Out of memory: the lines queued stay, the rest is dropped, the
        // anchor stays set.
        if (r == 0) return;
        write_u32(rdram, r + tr::next, 0);
        const vaddr tail = read_u32(rdram, text_state::queue_tail);
        write_u32(rdram, tail != 0 ? tail + tr::next : text_state::queue_head, r);
        uint8_t picture = 0;
        write_u8(rdram, r + tr::picture, 0);
        p = writer.line(p, r + tr::text, picture);
        write_u8(rdram, r + tr::picture, picture);

        uint8_t flags = read_u8(rdram, text_state::flags);
        const vaddr anchor = read_u32(rdram, text_state::anchor);
        float scale = read_f32(rdram, text_state::scale);
        write_u16(rdram, r + tr::x, read_u16(rdram, text_state::pen_x));
        if (anchor != 0) {
            flags |= text_flag::centre;
            write_u16(rdram, r + tr::y, read_u16(rdram, text_state::anchor_dy));
            if (read_s8(rdram, td::human_count) >= 2) scale *= 2.0f;
        } else {
            write_u16(rdram, r + tr::y, read_u16(rdram, text_state::pen_y));
        }
        write_u32(rdram, r + tr::anchor, anchor);
        write_u8(rdram, r + tr::flags, flags);
        write_f32(rdram, r + tr::scale, scale);
        copy_colour(rdram, text_state::rgba, r + tr::rgba);
        copy_colour(rdram, text_state::second_rgba, r + tr::second_rgba);
        write_u32(rdram, text_state::queue_tail, r);
        if (picture != 0) {
            for (uint32_t i = 0; i < 3; i++) write_u8(rdram, r + tr::rgba + i, 0xFF);
        } else {
            write_u16(rdram, text_state::pen_y, static_cast<uint16_t>(read_u16(rdram, text_state::pen_y) + ts::line_height));
        }
    }
    write_u32(rdram, text_state::anchor, 0);
}

// (x, y, flags, format, then the words the format names)
// contract: 4 words ... -> none
RECOMP_FUNC void print_text(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, text_state::flags, static_cast<uint8_t>(ctx->r6));
    write_u16(rdram, text_state::pen_x, static_cast<uint16_t>(ctx->r4));
    write_u16(rdram, text_state::pen_y, static_cast<uint16_t>(ctx->r5));
    const vaddr format = U32(ctx->r7);
    with_argument_copy(rdram, ctx, 4, [&](vaddr array) { queue_format(rdram, ctx, format, array); });
}

// (format, then the words the format names)
// contract: 1 word ... -> none
RECOMP_FUNC void print_text_cont(uint8_t* rdram, recomp_context* ctx) {
    const vaddr format = U32(ctx->r4);
    with_argument_copy(rdram, ctx, 1, [&](vaddr array) { queue_format(rdram, ctx, format, array); });
}

RECOMP_FUNC void text_set_flags(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, text_state::flags, static_cast<uint8_t>(ctx->r4));
}

RECOMP_FUNC void text_set_pen(uint8_t* rdram, recomp_context* ctx) {
    write_u16(rdram, text_state::pen_x, static_cast<uint16_t>(ctx->r4));
    write_u16(rdram, text_state::pen_y, static_cast<uint16_t>(ctx->r5));
}

RECOMP_FUNC void text_colour(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, text_state::rgba, dl::color_word(U32(ctx->r4) & 0xFF, U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)));
}

RECOMP_FUNC void text_set_anchor(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, text_state::flags, read_u8(rdram, text_state::flags) | text_flag::centre);
    write_u16(rdram, text_state::anchor_dy, static_cast<uint16_t>(ctx->r5));
    write_u32(rdram, text_state::anchor, U32(ctx->r4));
}

RECOMP_FUNC void text_set_scale(uint8_t* rdram, recomp_context* ctx) {
    write_f32(rdram, text_state::scale, ctx->f12.fl);
}

RECOMP_FUNC void text_flush(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, ts::flush_count, U32(read_s32(rdram, ts::flush_count) + 1));
    RecordDrawer out(rdram, ctx, U32(ctx->r4));
    if (vaddr r = read_u32(rdram, ts::queue_head)) {
        out.put(dl::call_display_list(td::setup_dl));
        out.put(dl::other_mode(0x002C3F, 0x00504240));
        while (r != 0) {
            const vaddr next = read_u32(rdram, r + tr::next);
            if (read_u8(rdram, r + tr::picture) == 0) {
                out.text(r);
            } else {
                out.picture(r);
            }
            heap::free(rdram, ctx, r);
            r = next;
        }
        out.put(dl::pipe_sync());
    }
    reset_state(rdram);
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void text_init(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, ts::queue_head, 0);
    fn::text_flush(rdram, ctx, nullptr);
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(text_init, 0x15042D50, 0x28),
    GAME_FUNC(text_set_flags, 0x15042D78, 0x1C),
    GAME_FUNC(print_text, 0x15042D94, 0xA8),
    GAME_FUNC(print_text_cont, 0x15042E3C, 0x90),
    GAME_FUNC(func_15042ECC, 0x15042ECC, 0x3F0),
    GAME_FUNC(text_set_scale, 0x150432BC, 0x10),
    GAME_FUNC(text_set_anchor, 0x150432CC, 0x30),
    GAME_FUNC(text_set_pen, 0x150432FC, 0x30),
    GAME_FUNC(text_colour, 0x1504332C, 0x58),
    GAME_FUNC(text_flush, 0x15043384, 0x67C),
};
} // namespace

extern const FunctionTable text_queue_functions = functions;

} // namespace game
