// Timed screen pictures. The spans live in the sprite's callback words and
// never change; the callbacks derive alpha and zoom from the time left the
// class-94 update counts down.
#include "game/behaviours/block4/timed_pictures.h"

#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "game/tables.h"

namespace game {

namespace {

namespace ss = screen_sprite;
namespace tp = timed_picture;

constexpr uint32_t span_word = 10000;  // the template's +0x10 word, as the game sets it

struct Look {
    vaddr picture;
    int16_t scale;
    uint16_t width, height;
    int8_t callback;
    uint8_t render, flags;
};

// The first dispatcher's four preset looks; any variant past 2 takes the last.
constexpr Look looks[] = {
    {0x800917F8, 0x1000, 160, 192, tp::span_alpha_callback, 24, 32},
    {0x80091930, 0, 270, 124, tp::zoom_fade_callback, 8, 16},
    {0x80091948, 0, 240, 186, tp::zoom_fade_callback, 8, 16},
    {0x8009193C, 0, 270, 124, tp::zoom_fade_callback, 8, 16},
};

constexpr vaddr second_picture = 0x800917EC;
constexpr vaddr second_picture_y = 0x800A26A0;  // float, game data

// Writes the fields both creations share; the template was zeroed first.
void common(uint8_t* rdram, vaddr o, uint16_t total, float x, float y, int16_t sx, int16_t sy, uint16_t w, uint16_t h,
            int8_t callback, uint8_t render, uint8_t flags) {
    write_u32(rdram, o + 0x20, span_word);
    store(rdram, o, ss::lifetime, static_cast<int16_t>(total));
    store(rdram, o, ss::screen_x, x);
    store(rdram, o, ss::screen_y, y);
    store(rdram, o, ss::scale_x, sx);
    store(rdram, o, ss::scale_y, sy);
    store(rdram, o, ss::width, w);
    store(rdram, o, ss::height, h);
    store(rdram, o, ss::event_hook, callback);
    store(rdram, o, ss::frame_count, uint8_t{1});
    for (uint32_t i = 0; i < 3; i++) store(rdram, o, ss::prim[i], uint8_t{255});
    store(rdram, o, ss::othermode_entry, render);
    store(rdram, o, ss::combine_mode, uint8_t{17});
    store(rdram, o, ss::flags, flags);
}

// Runs with a zeroed template on the stack; `o` addresses it by object offsets.
template <typename Fill>
void spawn(uint8_t* rdram, recomp_context* ctx, Fill fill) {
    StackFrame frame(rdram, ctx, ss::template_size);
    const vaddr t = frame.at(0);
    for (uint32_t i = 0; i < ss::template_size; i += 4) write_u32(rdram, t + i, 0);
    fill(t - listed_object::payload);
    fn::object_create_class94_untagged(rdram, ctx, ptr(t));
}

} // namespace

RECOMP_FUNC void class94_effect_spawn(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t a = static_cast<uint16_t>(ctx->r4), b = static_cast<uint16_t>(ctx->r5), c = static_cast<uint16_t>(ctx->r6);
    const int8_t variant = static_cast<int8_t>(ctx->r7);
    const Look& look = looks[variant >= 0 && variant <= 2 ? variant : 3];
    const uint16_t total = static_cast<uint16_t>(a + b + c);
    spawn(rdram, ctx, [&](vaddr o) {
        store(rdram, o, ss::header, look.picture);
        write_u16(rdram, o + tp::fade_in, a);
        write_u16(rdram, o + tp::hold, b);
        write_u16(rdram, o + tp::fade_out, c);
        write_u16(rdram, o + tp::total, total);
        common(rdram, o, total, 146.0f, 100.0f, look.scale, look.scale, look.width, look.height, look.callback, look.render,
               look.flags);
    });
}

RECOMP_FUNC void class94_effect_spawn_b(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t a = static_cast<uint16_t>(ctx->r4), b = static_cast<uint16_t>(ctx->r5), c = static_cast<uint16_t>(ctx->r6);
    const uint16_t total = static_cast<uint16_t>(a + b + c);
    spawn(rdram, ctx, [&](vaddr o) {
        store(rdram, o, ss::header, second_picture);
        write_u16(rdram, o + tp::fade_in, a);
        write_u16(rdram, o + tp::hold, b);
        write_u16(rdram, o + tp::fade_out, c);
        write_u16(rdram, o + tp::total, total);
        common(rdram, o, total, 228.0f, read_f32(rdram, second_picture_y), 6396, 6674, 64, 32, tp::span_alpha_callback, 7,
               0);
    });
}

RECOMP_FUNC void class94_span_alpha(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const int32_t fade_in = read_s16(rdram, o + tp::fade_in), hold = read_u16(rdram, o + tp::hold);
    const int32_t fade_out = read_s16(rdram, o + tp::fade_out), total = read_u16(rdram, o + tp::total);
    const int32_t left = load(rdram, o, ss::lifetime);
    int32_t alpha;
    if (total - fade_in < left) {
        alpha = fade_in == 0 ? 255 : (total - left) * 255 / fade_in;
    } else if (total - fade_in - hold < left) {
        alpha = 255;
    } else {
        alpha = fade_out == 0 ? 0 : left * 255 / fade_out;  // no fade-out span: gone at once
    }
    store(rdram, o, ss::prim[3], static_cast<uint8_t>(alpha));
}

RECOMP_FUNC void class94_zoom_fade_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // 1.0 less a 1/1024 per tick left: the picture grows to full size as its time ends.
    const int16_t scale = static_cast<int16_t>(0x1000 - 4 * load(rdram, o, ss::lifetime));
    store(rdram, o, ss::scale_x, scale);
    store(rdram, o, ss::scale_y, scale);
    fn::class94_span_alpha(rdram, ctx, into(o));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(class94_effect_spawn, 0x150F5420, 368),
    GAME_FUNC(class94_zoom_fade_update, 0x150F5590, 56),
    GAME_FUNC(class94_span_alpha, 0x150F55C8, 196),
    GAME_FUNC(class94_effect_spawn_b, 0x1510A930, 240),
};
} // namespace

extern const FunctionTable timed_picture_functions = functions;

} // namespace game
