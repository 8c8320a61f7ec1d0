/*
 * Creates, moves, fades, animates and draws two kinds of list object that begin as a copy of a
 * template. A creator copies the template in behind the list fields, the update steps the object
 * and destroys it when its animation or lifetime is over, and the draw turns it into a billboard.
 * A draw passes the display list address through each render-state setter and returns the new one
 * in r2, so no result on the way may be dropped. Hooks steer an object by changing its fields,
 * above all the lifetime, which is read again after they run.
 */
#include <cmath>

#include "game/camera/camera_record.h"
#include "game/kernel/scheduler.h"
#include "game/kernel/standard_library.h"
#include "game/modes/frame_lists.h"
#include "game/modes/object_lists.h"
#include "sprite_kit.h"
#include "game/kit.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/hud/sprites.h"

namespace game {

using namespace sprite_kit;
using namespace sprite_data;

namespace {

// Cuts the tag to its low byte. The creators treat a result of 0 as no object made and must test
// for it before they copy the template.
vaddr create_object(uint8_t* rdram, recomp_context* ctx, uint32_t cls, uint32_t group, uint32_t size, uint32_t mode,
                    uint32_t tag) {
    return U32(fn::object_create(rdram, ctx, cls, group, size, mode, tag & 0xFF, 1u));
}

// The image word of the frame at an 8.8 position: the header's own word, or
// the frame's entry of the header's frame table.
uint32_t image_word(uint8_t* rdram, vaddr header, int16_t position, bool may_be_single) {
    const uint32_t word = read_u32(rdram, header + header_image);
    // A value below the threshold is the image itself, not the address of a table. Otherwise the
    // whole part of the position picks the entry: position 0x0250 is frame 2, the word at offset
    // 8.
    if (may_be_single && word < frame_table_threshold) return word;
    return read_u32(rdram, word + 4 * static_cast<uint32_t>(position >> 8));
}

// Widens the 8.8 position to 16 fraction bits, so 0x0180, frame one and a half, becomes 0x18000.
// The caller must have set the pipe-sync flag in the same frame, whose address is handed on here.
vaddr set_texture(uint8_t* rdram, recomp_context* ctx, const StackFrame& frame, vaddr dl, vaddr header,
                  int16_t position, uint32_t image) {
    return U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(header), static_cast<uint32_t>(position) << 8, 2u, 0x100u,
                                  0x100u, image, 5u, into(frame.at(billboard_at)), into(frame.at(pipe_sync_flag)), 3u));
}

vaddr set_othermode(uint8_t* rdram, recomp_context* ctx, const StackFrame& frame, vaddr dl, uint32_t high,
                    uint32_t entry) {
    return U32(fn::rs_set_othermode(rdram, ctx, into(dl), high, othermode_low(rdram, entry),
                                    into(frame.at(pipe_sync_flag))));
}

} // namespace

RECOMP_FUNC void object_create_from_template24(uint8_t* rdram, recomp_context* ctx) {
    namespace t = template24_object;
    const vaddr source = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5);
    const uint32_t group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 32);
    const vaddr object = create_object(rdram, ctx, t::cls, group, t::size, 0, tag);
    if (object == 0) return;
    fn::bcopy(rdram, ctx, ptr(source), into(object + listed_object::payload), t::template_size);
    // Set after the copy so that the object starts opaque whatever the copy wrote.
    store(rdram, object, t::alpha, 255);
}

// Steps a template24 object once per call, without scaling by elapsed ticks. The event hook runs
// before the fields are loaded, so its changes count in the same call.
RECOMP_FUNC void template24_update(uint8_t* rdram, recomp_context* ctx) {
    namespace t = template24_object;
    const vaddr object = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    if (const uint8_t hook = load(rdram, object, t::event_hook)) run_hook(rdram, ctx, object_event_hooks, hook, object);
    const int32_t frames = static_cast<int32_t>(frame_count(rdram, load(rdram, object, t::header)));
    const int32_t fade = load(rdram, object, t::fade);
    const int32_t alpha = load(rdram, object, t::alpha);
    int32_t position = load(rdram, object, t::frame_pos);
    const int32_t step = load(rdram, object, t::frame_step);
    // A positive fade works from the first call on. With alpha 255 and fade 100 the object goes to
    // 155, then 55; on the third call 100 is no longer below 55 and the position jumps past the
    // last frame.
    if (fade > 0) {
        if (fade < alpha) store(rdram, object, t::alpha, alpha - fade);
        else position = frames * 256;  // faded out: the animation is over
    } else if (fade < 0 && position / 256 >= frames - 1 && -fade < alpha) {
        // On the last frame: fade while the step is taken back, so the frame holds.
        store(rdram, object, t::alpha, alpha + fade);
        position -= step;
    }
    position = static_cast<int16_t>(position + step);
    store(rdram, object, t::frame_pos, position);
    if (position / 256 >= frames) fn::object_destroy(rdram, ctx, into(object));
}

RECOMP_FUNC void template24_draw(uint8_t* rdram, recomp_context* ctx) {
    namespace t = template24_object;
    namespace bb = billboard_params;
    vaddr dl = U32(ctx->r4);
    const vaddr object = U32(ctx->r5);
    StackFrame frame(rdram, ctx, frame_size);
    const vaddr header = load(rdram, object, t::header);
    const int16_t position = load(rdram, object, t::frame_pos);
    frame.set(rdram, pipe_sync_flag, 1);
    // Passes false because these headers are read through their frame table in every case; a small
    // header word is not taken as a single image.
    dl = set_texture(rdram, ctx, frame, dl, header, position, image_word(rdram, header, position, false));
    const vaddr b = frame.at(billboard_at);
    for (uint32_t i = 0; i < 3; i++) store(rdram, b, bb::pos[i], load(rdram, object, t::pos[i]));
    store(rdram, b, bb::width, load(rdram, object, t::width));
    store(rdram, b, bb::height, load(rdram, object, t::height));
    store(rdram, b, bb::alpha, load(rdram, object, t::alpha));
    store(rdram, b, bb::flip, 0);
    // The game's code would take entry 9 for a fade byte of 255, which a
    // signed byte never holds: every template object draws with entry 3.
    dl = set_othermode(rdram, ctx, frame, dl, 0x00002C00, 3);
    ctx->r2 = reg_of(fn::sprite_draw_at_world(rdram, ctx, into(dl), into(b)));
}

// Makes an object from a template with extra bytes behind it, in the class chosen by the second
// argument. Returns the object in r2, or 0 if none could be made.
RECOMP_FUNC void object_create_from_template56(uint8_t* rdram, recomp_context* ctx) {
    namespace s = sprite_object;
    const vaddr source = U32(ctx->r4);
    const bool use_alt_class = U32(ctx->r5) != 0;
    const uint32_t extra = U32(ctx->r6);
    const int8_t end_hook = static_cast<int8_t>(ctx->r7);
    const uint32_t tag = arg_word(rdram, ctx, 4);
    const uint32_t group = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 32);
    const vaddr object = create_object(rdram, ctx, use_alt_class ? s::alt_cls : s::cls, group, s::size + extra, 0, tag);
    ctx->r2 = 0;
    if (object == 0) return;
    fn::bcopy(rdram, ctx, ptr(source), into(object + listed_object::payload), s::template_size);
    // Comes after the template copy so that the argument decides the hook. The value -1 stands for
    // no hook in template56_update.
    store(rdram, object, s::end_hook, end_hook);
    ctx->r2 = reg_of(object);
}

// Runs the lifetime, the fade and the kind hook first, then motion and animation if the lifetime
// is not 0. Whatever ends the object sets ended, and the end hook and removal follow at the
// bottom.
RECOMP_FUNC void template56_update(uint8_t* rdram, recomp_context* ctx) {
    namespace s = sprite_object;
    const vaddr object = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, frame_ticks);
    StackFrame frame(rdram, ctx, 24);
    bool ended = false;
    int32_t lifetime = load(rdram, object, s::lifetime);
    if (lifetime != s::unlimited) {
        lifetime -= ticks;
        // With 3 left and 5 ticks gone the object has ended, and a hook that raises the lifetime
        // again cannot undo that. Reaching exactly 0 leaves ended unset, so the kind hook can
        // still extend the life before the test below.
        if (lifetime < 0) {
            lifetime = 0;
            ended = true;
        }
        store(rdram, object, s::lifetime, lifetime);
    }
    const int32_t fade = load(rdram, object, s::fade);
    // The fade is taken off once per call, not per tick. Alpha 255 with fade 64 goes 191, 127, 63
    // and then ends the object. Storing lifetime 0 ends even one of unlimited life and skips its
    // motion.
    if (fade > 0) {
        const int32_t alpha = load(rdram, object, s::prim[3]);
        if (fade < alpha) {
            store(rdram, object, s::prim[3], alpha - fade);
        } else {
            store(rdram, object, s::lifetime, 0);
            ended = true;
        }
    }
    const int8_t kind = load(rdram, object, s::kind);
    if (kind != -1) run_hook(rdram, ctx, object_kind_hooks, kind, object);

    // Read from the object again, not from the local copy, because the fade or the kind hook may
    // have changed it.
    if (load(rdram, object, s::lifetime) == 0) {
        ended = true;
    } else {
        // Gravity is added once per call, before the move, so the new speed already applies to
        // this step. The move itself is scaled by the ticks.
        store(rdram, object, s::speed_y, load(rdram, object, s::speed_y) + load(rdram, object, s::gravity));
        const struct {
            RecordField<int16_t> coordinate;
            RecordField<uint8_t> fraction;
            RecordField<int16_t> speed;
        } axes[] = {{s::pos[1], s::fraction_y, s::speed_y}, {s::pos[0], s::fraction_x, s::speed_x},
                    {s::pos[2], s::fraction_z, s::speed_z}};
        for (const auto& axis : axes) {
            // Joins the coordinate and its fraction into one number with 8 fraction bits.
            // Coordinate 10, fraction 200 and speed 100 over 1 tick make 2860, stored as 11 and
            // 44. A negative sum works too: -1 is stored as -1 and 255, which join to -1 again.
            const int32_t v = load(rdram, object, axis.coordinate) * 256 + load(rdram, object, axis.fraction) +
                              load(rdram, object, axis.speed) * ticks;
            store(rdram, object, axis.coordinate, v >> 8);
            store(rdram, object, axis.fraction, v & 0xFF);
        }

        int32_t speed = load(rdram, object, s::frame_speed);
        if (speed != 0) {
            uint16_t flags = load(rdram, object, s::flags);
            // The last position inside the last frame: 1023 for 4 frames.
            const int32_t last = static_cast<int32_t>(frame_count(rdram, load(rdram, object, s::header))) * 256 - 1;
            int32_t position = load(rdram, object, s::frame_pos) + speed * ticks;
            if (last < 1) {
                // A header without frames has nothing to animate (the game's
                // loops would never end): the sprite stays on its first frame.
                position = 0;
            } else if (position > last) {
                if (flags & s::end_past_last) {
                    store(rdram, object, s::lifetime, 0);
                    ended = true;
                } else {
                    // Marks that the animation has passed its end, for looping and ping-pong
                    // sprites alike. Passing the start does not set it.
                    flags |= s::wrapped;
                    if (flags & s::ping_pong) {
                        // Reflects the overshoot and turns round. With last 1023, position 1100 is
                        // 77 too far and becomes 946. A plain loop would go to 77 instead.
                        position = last - position % last;
                        speed = -speed;
                    } else {
                        position = wrap_past_end(position, last);
                    }
                }
            } else if (position < 0) {
                if (flags & s::end_before_first) {
                    store(rdram, object, s::lifetime, 0);
                    ended = true;
                } else if (flags & s::ping_pong) {
                    // Below the start, -50 is reflected to 50 and the speed turns positive. A
                    // plain loop goes to 973 when last is 1023.
                    position = -position % last;
                    speed = -speed;
                } else {
                    position = wrap_before_start(position, last);
                }
            }
            store(rdram, object, s::frame_pos, position);
            store(rdram, object, s::frame_speed, speed);
            store(rdram, object, s::flags, flags);
        }
    }

    if (!ended) return;
    // The end hook runs while the object still exists, so it can read its fields; the removal must
    // stay behind it.
    const int8_t end_hook = load(rdram, object, s::end_hook);
    if (end_hook != -1) run_hook(rdram, ctx, object_event_hooks, end_hook, object);
    fn::object_destroy(rdram, ctx, into(object));
}

// Draws a sprite for one view. Negative width and height fields are not sizes but ask for a size
// worked out from that view's camera, so one object can differ in shape between views.
RECOMP_FUNC void sprite_object_draw(uint8_t* rdram, recomp_context* ctx) {
    namespace s = sprite_object;
    namespace bb = billboard_params;
    vaddr dl = U32(ctx->r4);
    const vaddr object = U32(ctx->r5);
    const uint32_t view = U32(static_cast<int16_t>(ctx->r6));
    StackFrame frame(rdram, ctx, frame_size);
    const uint16_t flags = load(rdram, object, s::flags);
    const vaddr header = load(rdram, object, s::header);
    const int16_t position = load(rdram, object, s::frame_pos);
    const vaddr b = frame.at(billboard_at);
    store(rdram, b, bb::flip, ((flags & s::mirror_s) ? 1 : 0) | ((flags & s::mirror_t) ? 2 : 0));
    frame.set(rdram, pipe_sync_flag, 1);
    dl = set_texture(rdram, ctx, frame, dl, header, position, image_word(rdram, header, position, true));
    for (uint32_t i = 0; i < 3; i++) store(rdram, b, bb::pos[i], load(rdram, object, s::pos[i]));

    const vaddr camera = camera_of_view(rdram, view);
    const int16_t width_field = load(rdram, object, s::width);
    int32_t width = width_field;
    if (width < 0) {
        // Edge-on width: the sprite's own yaw against the view's, folded to 0..90 degrees.
        const float a = load(rdram, camera, camera_record::view_yaw) +
                        static_cast<float>(load(rdram, object, s::own_yaw)) * 1.40625f;
        // A yaw of 300 degrees folds to 120 and then to 60, the angle between the two planes. One
        // unit of the sprite's own yaw is 360 / 256 degrees, so 64 units are a quarter turn.
        float f = std::fabs(a);
        while (f >= 360.0f) f -= 360.0f;
        if (f >= 180.0f) f -= 180.0f;
        if (f >= 90.0f) f = 180.0f - f;
        width = TRUNC_W_S(static_cast<float>(width) * f * read_f32(rdram, edge_width_factor));
        // Keeps a sprite whose folded angle is near 0 from shrinking to nothing.
        if (width < 1024) width = 1024;
    }
    int32_t height = load(rdram, object, s::height);
    if (height < 0) {
        const float pitch = std::fabs(load(rdram, camera, camera_record::pitch));
        // At pitch 0 the height is the field without its sign. As pitch times factor grows to 1 it
        // moves evenly to the width field: height -2000 and width 3000 go from 2000 to 3000. The
        // field is used, not the width computed above, and a negative one counts as 0.
        height = TRUNC_W_S(pitch * static_cast<float>(std::max<int32_t>(width_field, 0) + height) *
                               read_f32(rdram, pitch_height_factor) -
                           static_cast<float>(height));
    }
    store(rdram, b, bb::width, width);
    store(rdram, b, bb::height, height);

    const uint32_t high_bits = read_u32(rdram, othermode_high_bits) | 0x2CA0;
    // Takes the display list by reference, so each call appends to the list as the setter before
    // it left it.
    auto combine = [&](uint32_t mode) {
        return U32(fn::rs_set_combine(rdram, ctx, into(dl), mode, into(frame.at(pipe_sync_flag))));
    };
    // The object's own render mode goes before the header's format, and the alternative blend
    // matters just for headers of format 5 without an own mode. A new case has to respect this
    // order.
    if (flags & s::own_render_mode) {
        dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 5u, 0u));
        dl = combine(load(rdram, object, s::combine_mode));
        dl = set_othermode(rdram, ctx, frame, dl, ((flags & s::extra_high_bits) ? 0x00100000 : 0) | high_bits,
                           load(rdram, object, s::othermode_entry));
    } else if (read_u8(rdram, header + header_format) != 5) {
        dl = combine(13);
        dl = set_othermode(rdram, ctx, frame, dl, high_bits, 3);
    } else if (flags & s::alt_blend) {
        dl = combine(13);
        dl = set_othermode(rdram, ctx, frame, dl, high_bits, 18);
    } else {
        dl = combine(15);
        dl = set_othermode(rdram, ctx, frame, dl, high_bits | 0x00100000, 17);
    }
    // The fourth component is the alpha that template56_update and the hold-fade hook lower, so
    // this call is what brings their fades to the screen.
    dl = U32(fn::rs_set_prim_color(rdram, ctx, into(dl), 1u, 0u, uint32_t{load(rdram, object, s::prim[0])},
                                   uint32_t{load(rdram, object, s::prim[1])}, uint32_t{load(rdram, object, s::prim[2])},
                                   uint32_t{load(rdram, object, s::prim[3])}, into(frame.at(pipe_sync_flag))));
    uint32_t env[3] = {0, 0, 0};
    // The object's own environment colour wins over the two headers that have a fixed one. For all
    // other sprites the colour stays black.
    if (flags & s::use_env) {
        for (uint32_t i = 0; i < 3; i++) env[i] = load(rdram, object, s::env[i]);
    } else if (header == blue_env_header) {
        env[0] = env[1] = 0x80, env[2] = 0xFF;
    } else if (header == white_env_header) {
        env[0] = env[1] = env[2] = 0xFF;
    }
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), env[0], env[1], env[2], 0u, into(frame.at(pipe_sync_flag))));
    ctx->r2 = reg_of(fn::sprite_draw_at_world(rdram, ctx, into(dl), into(b)));
}

// Holds a sprite for a number of calls and then fades it out, taking the object in r4 as hooks do.
// With hold 2, alpha 200 and step 80 two calls wait, two lower alpha to 120 and 40, and the fifth
// sets lifetime 0. The step must be above 0 for the fade to finish.
RECOMP_FUNC void template56_hold_fade_hook(uint8_t* rdram, recomp_context* ctx) {
    namespace s = sprite_object;
    const vaddr object = U32(ctx->r4);
    const uint32_t hold = load(rdram, object, s::hold_count);
    const int32_t step = load(rdram, object, s::fade_out_step);
    const int32_t alpha = load(rdram, object, s::prim[3]);
    if (hold != 0) {
        store(rdram, object, s::hold_count, hold - 1);
        // Renewed on each call so that the countdown in template56_update does not end the object
        // during the hold or the fade.
        store(rdram, object, s::lifetime, 30);
    } else if (step < alpha) {
        store(rdram, object, s::prim[3], alpha - step);
        store(rdram, object, s::lifetime, 30);
    } else {
        store(rdram, object, s::lifetime, 0);
    }
}

namespace {
// The scene start code has an array of the same name; the unnamed namespace keeps the two apart
// when the program is linked.
const GameFunction functions[] = {
    GAME_FUNC(object_create_from_template24, 0x15167AD8, 0),
    GAME_FUNC(template24_update, 0x15167B44, 0),
    GAME_FUNC(template24_draw, 0x15167C58, 0),
    GAME_FUNC(object_create_from_template56, 0x15167D84, 0),
    GAME_FUNC(template56_update, 0x15167E0C, 0),
    GAME_FUNC(sprite_object_draw, 0x15168118, 0),
    GAME_FUNC(template56_hold_fade_hook, 0x15168B44, 0),
};
} // namespace

extern const FunctionTable sprite_template_functions = functions;

} // namespace game
