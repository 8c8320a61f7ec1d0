/*
 * Creates, advances and draws textured sprite quads, class16 model objects and class94 screen
 * sprites. The creators allocate a listed object through object_create, copy the caller's record
 * into it behind the list links, and hand back its address, or 0, in r2. The updaters run an
 * optional hook and, for the two sprite sorts, step a frame position held in 1/256 frames by
 * frame_ticks. The drawers take a display-list position in r4 and the object in r5, and return the
 * advanced position in r2, so the calls can be chained. Parity of the frame picks which of a model
 * object's matrices is written.
 */
#include "game/behaviours/common/render_state_cache.h"
#include "game/gfx/viewports.h"
#include "game/kernel/scheduler.h"
#include "game/kernel/standard_library.h"
#include "game/modes/frame_lists.h"
#include "game/modes/object_lists.h"
#include "sprite_kit.h"
#include "game/kit.h"
#include "game/hud/sprites.h"
#include "game/modes/sprite_objects.h"
#include "game/hud/matrices.h"

namespace game {

using namespace sprite_kit;
using namespace sprite_data;

namespace {

// Cuts the tag to its low byte and passes 1 as the last argument, which object_create hands to the
// heap as the allocation policy. The result is 0 when the class or group is out of range or the
// heap has no room, so callers test it before copying.
vaddr create_object(uint8_t* rdram, recomp_context* ctx, uint32_t cls, uint32_t group, uint32_t size, uint32_t mode,
                    uint32_t tag) {
    return U32(fn::object_create(rdram, ctx, cls, group, size, mode, tag & 0xFF, 1u));
}

// The table holds one 32-bit header address per sprite number, hence the factor 4.
vaddr sprite_header_at(uint8_t* rdram, uint32_t sprite) { return read_u32(rdram, sprite_table + 4 * sprite); }

} // namespace

// Fills in texture coordinates, colour and flag of each vertex and resets the animation. The
// block's sprite number and flags are inputs, so they must be set before this call. Vertex
// positions are left as they are.
RECOMP_FUNC void sprite_quad_init(uint8_t* rdram, recomp_context* ctx) {
    namespace q = sprite_quad_block;
    const vaddr block = U32(ctx->r4);
    // Each component keeps only its low byte. Argument index 4 is the first one passed on the
    // stack.
    const uint8_t rgba[4] = {static_cast<uint8_t>(ctx->r5), static_cast<uint8_t>(ctx->r6), static_cast<uint8_t>(ctx->r7),
                             static_cast<uint8_t>(arg_word(rdram, ctx, 4))};
    const vaddr header = sprite_header_at(rdram, load(rdram, block, q::sprite));
    // Texture coordinates in 10.5 with a 256-texel bias.
    int16_t s0 = 0x2000, t0 = 0x2000;
    // A 32-texel width gives (32 + 256) * 32 = 9216, which is 1024 above the 0x2000 start: 32
    // texels of 32 steps. The sum fits the signed 16-bit field up to a width of 767; the height
    // below follows the same rule.
    int16_t s1 = static_cast<int16_t>((read_u16(rdram, header + header_width) + 256) * 32);
    int16_t t1 = static_cast<int16_t>((read_u16(rdram, header + header_height) + 256) * 32);
    const uint16_t flags = load(rdram, block, q::flags);
    // Swapping the two ends mirrors the image while the vertices stay where they are.
    if (flags & q::mirror_t) std::swap(t0, t1);
    if (flags & q::mirror_s) std::swap(s0, s1);
    // The index v % 4 below repeats these four corners for each further set of four vertices.
    const int16_t corners[4][2] = {{s1, t1}, {s0, t1}, {s0, t0}, {s1, t0}};
    for (uint32_t v = 0; v < q::vertex_count; v++) {
        const vaddr vertex = block + dl_vertex::size * v;
        write_u16(rdram, vertex + q::vertex_flag, 0);
        write_u16(rdram, vertex + q::vertex_s, static_cast<uint16_t>(corners[v % 4][0]));
        write_u16(rdram, vertex + q::vertex_t, static_cast<uint16_t>(corners[v % 4][1]));
        write_bytes(rdram, vertex + q::vertex_rgba, rgba, 4);
    }
    // Position 0 is the first frame; -1 would make sprite_quad_update destroy the object.
    store(rdram, block, q::frame_pos, 0);
    store(rdram, block, q::angles[0], 0);
    store(rdram, block, q::angles[1], 0);
}

// The block is copied whole, so it has to be prepared, by sprite_quad_init for instance, before
// this call. Later changes to the caller's block do not reach the object.
RECOMP_FUNC void sprite_object_create(uint8_t* rdram, recomp_context* ctx) {
    namespace q = sprite_quad_block;
    const vaddr block = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5);
    const uint32_t group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 32);
    const vaddr object = create_object(rdram, ctx, q::cls, group, q::object_size, 1, tag);
    if (object != 0) fn::bcopy(rdram, ctx, ptr(block), into(object + q::in_object), q::size);
    ctx->r2 = reg_of(object);
}

// Advances the frame position, settles what happens at either end of the animation, runs the kind
// hook, then destroys the object if the position ended up as -1.
RECOMP_FUNC void sprite_quad_update(uint8_t* rdram, recomp_context* ctx) {
    namespace q = sprite_quad_block;
    const vaddr object = U32(ctx->r4);
    const vaddr block = object + q::in_object;
    StackFrame frame(rdram, ctx, 24);
    // At speed 0 the position is not touched, but the hook and the check for -1 at the end still
    // run.
    int32_t speed = load(rdram, block, q::frame_speed);
    if (speed != 0) {
        const uint16_t flags = load(rdram, block, q::flags);
        // The last valid position: 4 frames give 4 * 256 - 1 = 1023, so position / 256 stays
        // within 0 to 3. Zero frames give -1, which the first branch below catches before anything
        // divides by it.
        const int32_t last =
            static_cast<int32_t>(frame_count(rdram, sprite_header_at(rdram, load(rdram, block, q::sprite)))) * 256 - 1;
        int32_t position = load(rdram, block, q::frame_pos) + speed * read_s32(rdram, frame_ticks);
        const bool past_end = position > last, before_start = position < 0;
        if (last < 1) {
            position = (flags & q::end_at_either_end) ? -1 : 0;  // no frames to animate
        } else if (past_end || before_start) {
            // Ping-pong is tested first, so it wins when the ending flag is set too. With last =
            // 1023, position 1100 reflects to 1023 - 77 = 946 and position -30 to 30; the speed
            // changes sign so the next step moves away from the end.
            if (flags & q::ping_pong) {
                position = past_end ? last - position % last : -position % last;
                speed = -speed;
            } else if (flags & q::end_at_either_end) {
                // This marks the sprite as finished; the object itself is destroyed only after its
                // hook has run.
                position = -1;
            } else {
                position = past_end ? wrap_past_end(position, last) : wrap_before_start(position, last);
            }
        }
        // Both values are stored before the hook runs, so the hook sees this frame's position and
        // a speed already reversed by ping-pong.
        store(rdram, block, q::frame_pos, position);
        store(rdram, block, q::frame_speed, speed);
    }
    // Kind 0 is a real table index here; -1 is the value for no hook. The event hooks of the other
    // classes use 0 for none.
    const int8_t kind = load(rdram, block, q::kind);
    if (kind != -1) run_hook(rdram, ctx, object_kind_hooks, kind, object);
    // The position is loaded again because the hook may have changed it, which lets a hook end the
    // sprite by storing -1. Destruction comes last, as nothing may use the object after it.
    if (load(rdram, block, q::frame_pos) == -1) fn::object_destroy(rdram, ctx, into(object));
}

// A record without a model display list creates nothing and returns 0, before any allocation is
// made.
RECOMP_FUNC void object_create_class16(uint8_t* rdram, recomp_context* ctx) {
    namespace m = model_object;
    const vaddr record = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5);
    const uint32_t group = U32(ctx->r6);
    ctx->r2 = 0;
    // The field offset counts from the start of an object, but the record is not in one yet, so
    // the record's own offset is taken off.
    if (read_u32(rdram, record + (m::model_dl - m::record)) == 0) return;
    StackFrame frame(rdram, ctx, 32);
    const vaddr object = create_object(rdram, ctx, m::cls, group, m::size, 1, tag);
    if (object != 0) fn::bcopy(rdram, ctx, ptr(record), into(object + m::record), m::record_size);
    // The piece or 0: a builder whose piece found no room gives its asset
    // use back.
    ctx->r2 = reg_of(object);
}

// The event hook is this class's whole update; hook 0 means none, and then nothing happens.
RECOMP_FUNC void object_class16_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    if (const uint8_t hook = load(rdram, object, model_object::event_hook)) {
        StackFrame frame(rdram, ctx, 24);
        run_hook(rdram, ctx, object_event_hooks, hook, object);
    }
}

// Builds this frame's matrix, sets the render state and then calls the model's own display list.
// The state has to precede the call because the model is drawn with it.
RECOMP_FUNC void object_class16_draw(uint8_t* rdram, recomp_context* ctx) {
    namespace m = model_object;
    const RecordField<uint8_t> no_pipe_sync{0x4B};
    const vaddr dl = U32(ctx->r4);
    const vaddr object = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x50);
    // Two 64-byte matrices alternate with frame parity, so writing this frame's matrix does not
    // disturb the one the previous frame's list points to.
    const vaddr matrix = object + m::matrices + 64 * (read_u8(rdram, frame_parity) & 1);
    auto f = [&](RecordField<float> field) { return load(rdram, object, field); };
    fn::mtx_fixed_rot_scale_trans(rdram, ctx, into(matrix), f(m::angles[0]), f(m::angles[1]), f(m::angles[2]),
                                  f(m::scale[0]), f(m::scale[1]), f(m::scale[2]), f(m::translation[0]),
                                  f(m::translation[1]), f(m::translation[2]));
    const uint8_t alpha = load(rdram, object, m::alpha);
    FrameListWriter out(rdram, dl);
    out.put(dl::pipe_sync());
    out.put(0xFA000000, alpha);  // primitive colour (0, 0, 0, alpha)
    // The colour went straight into the list, so the cached copy is brought in line by hand;
    // otherwise the cache would describe a colour that is no longer set.
    for (uint32_t i = 0; i < 3; i++) store(rdram, render_state_cache::base, render_state_cache::prim_color[i], 0);
    store(rdram, render_state_cache::base, render_state_cache::prim_color[3], alpha);
    out.put(0xFB000000, 0);  // environment colour
    // The scroll is ORed into the low bits of the word, so it must fit the 12-bit T field; a
    // larger value would reach the S bits above it.
    out.put(0xF2002000 | load(rdram, object, m::texture_scroll), 0x0007E0FE);  // tile 0, T scrolled
    // Render modes other than 1 draw as mode 2.
    const uint32_t low = load(rdram, object, m::render_mode) == 1 ? 0x00552230 : 0x00504A50;
    // The list already opens with a pipe sync, and the flag byte passed by address is 0;
    // object_class94_draw emits no sync of its own and passes 1.
    frame.set(rdram, no_pipe_sync, 0);
    // The state call writes commands itself and returns the position behind them. A new writer
    // starts there; going on with the first one would overwrite those commands.
    FrameListWriter rest(rdram, U32(fn::rs_set_othermode(rdram, ctx, into(out.position()), 0x0008ACA0u, low,
                                                         into(frame.at(no_pipe_sync)))));
    // With any other value, the combine mode in force at this point is left for the model.
    if (load(rdram, object, m::fixed_combine) == 1) rest.put(0xFC123824, 0xFF73FFFF);
    // Loading without a push replaces the current matrix, so no pop is needed after the model.
    rest.put(dl::matrix(dl::mtx_load | dl::mtx_no_push, matrix));
    // With zero low bits this command is a call that returns, so commands written after the
    // returned position still run.
    rest.put(0xDE000000, load(rdram, object, m::model_dl));
    ctx->r2 = reg_of(rest.position());
}

// Unlike the other creators it takes no group: these objects go into group 0. The copy starts at
// the payload because object_create has already linked the object, and copying over the links
// would break the list.
RECOMP_FUNC void object_create_class94(uint8_t* rdram, recomp_context* ctx) {
    namespace ss = screen_sprite;
    const vaddr source = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 32);
    const vaddr object = create_object(rdram, ctx, ss::cls, 0, ss::size, 0, tag);
    if (object != 0) fn::bcopy(rdram, ctx, ptr(source), into(object + listed_object::payload), ss::template_size);
    ctx->r2 = reg_of(object);
}

RECOMP_FUNC void object_create_class94_untagged(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    ctx->r2 = reg_of(fn::object_create_class94(rdram, ctx, ptr(U32(ctx->r4)), uint32_t{listed_object::untagged}));
}

// Runs the event hook, loops the animation and counts down the lifetime. Position and lifetime are
// read after the hook, so changes it makes to them count in the same update.
RECOMP_FUNC void object_class94_update(uint8_t* rdram, recomp_context* ctx) {
    namespace ss = screen_sprite;
    const vaddr object = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, frame_ticks);
    StackFrame frame(rdram, ctx, 24);
    if (const int8_t hook = load(rdram, object, ss::event_hook)) run_hook(rdram, ctx, object_event_hooks, hook, object);
    // With 4 frames the length is 1024, so position 1100 becomes 76. One correction is enough only
    // while a single step is shorter than the whole animation.
    const int32_t frames = load(rdram, object, ss::frame_count) * 256;
    int32_t position = load(rdram, object, ss::frame_pos) + load(rdram, object, ss::frame_speed) * ticks;
    if (position >= frames) position -= frames;
    else if (position < 0) position += frames;
    store(rdram, object, ss::frame_pos, position);
    const int32_t lifetime = load(rdram, object, ss::lifetime);
    // A lifetime of 0 means the sprite has no time limit.
    if (lifetime == 0) return;
    // Lifetime 3 with 2 ticks leaves 1; the next 2 ticks give -1 and destroy the object. Reaching
    // exactly 0 destroys it too, so a countdown never stores the 0 that stands for no limit.
    if (lifetime - ticks <= 0) {
        fn::object_destroy(rdram, ctx, into(object));
    } else {
        store(rdram, object, ss::lifetime, lifetime - ticks);
    }
}

// Sets combine mode, colour and other modes, optionally loads the texture, then draws the scaled
// sprite. The frame passed on is the position shifted down by 8, so 704 selects frame 2.
RECOMP_FUNC void object_class94_draw(uint8_t* rdram, recomp_context* ctx) {
    namespace ss = screen_sprite;
    vaddr dl = U32(ctx->r4);
    const vaddr object = U32(ctx->r5);
    const int16_t scale_x = load(rdram, object, ss::scale_x);
    const int16_t scale_y = load(rdram, object, ss::scale_y);
    // Set early so that a sprite with a zero scale returns the list position unchanged and adds no
    // commands.
    ctx->r2 = reg_of(dl);
    if (scale_x == 0 || scale_y == 0) return;
    StackFrame frame(rdram, ctx, frame_size);
    const uint8_t flags = load(rdram, object, ss::flags);
    // Both render-state calls below get the address of this one byte, so the second sees whatever
    // the first left in it.
    frame.set(rdram, pipe_sync_flag, 1);
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), uint32_t{load(rdram, object, ss::combine_mode)},
                                into(frame.at(pipe_sync_flag))));
    {
        FrameListWriter out(rdram, dl);
        uint32_t rgba = 0;  // the colour bytes are not word-aligned
        for (uint32_t i = 0; i < 4; i++) rgba = rgba << 8 | load(rdram, object, ss::prim[i]);
        out.put(0xFA000100, rgba);  // min level 1
        dl = out.position();
    }
    if (flags & ss::load_texture) {
        // The offset is an eighth of extra_a, rounded down: 64 gives 256 >> 5 = 8. The same field
        // is also passed to the final drawing call.
        const uint32_t offset = (flags & ss::load_offset) ? (load(rdram, object, ss::extra_a) * 4) >> 5 : 0;
        dl = U32(fn::sprite_draw(rdram, ctx, into(dl), ptr(load(rdram, object, ss::image_ref)), 0u, nullptr, 0x100u, 1u,
                                 offset, 2u, 3u));
    }
    // The object's flag bits are regrouped into the bit values 1, 2 and 4 that the drawing call is
    // given.
    const uint32_t drawing_flags = ((flags & ss::shrink) ? 1 : 0) | ((flags & ss::mirror_s) ? 2 : 0) |
                                   ((flags & ss::mirror_t) ? 4 : 0);
    if (flags & ss::prim_depth) {
        FrameListWriter out(rdram, dl);
        out.put(0xEE000000, 0x795A0000);
        dl = out.position();
    }
    const uint32_t high = (load(rdram, object, ss::blend) == 2 ? 0x00100000 : 0) |
                          read_u32(rdram, othermode_high_bits) | 0x2CA0;
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), high,
                                  othermode_low(rdram, load(rdram, object, ss::othermode_entry)),
                                  into(frame.at(pipe_sync_flag))));
    // The drawing takes the 4.12 scales as the integers themselves, in float
    // (4096.0 is 1.0).
    ctx->r2 = reg_of(fn::sprite_draw_transformed(rdram, ctx, into(dl), ptr(load(rdram, object, ss::header)),
                                                 static_cast<float>(scale_x), static_cast<float>(scale_y),
                                                 read_f32(rdram, object + ss::screen_x),
                                                 read_f32(rdram, object + ss::screen_y),
                                                 uint32_t{load(rdram, object, ss::width)},
                                                 uint32_t{load(rdram, object, ss::height)}, drawing_flags,
                                                 static_cast<uint32_t>(load(rdram, object, ss::extra_a)),
                                                 static_cast<uint32_t>(load(rdram, object, ss::extra_b)),
                                                 static_cast<uint32_t>(load(rdram, object, ss::frame_pos) >> 8)));
}

namespace {
// Entries run in ascending address order, which differs from the order of the definitions above.
const GameFunction functions[] = {
    GAME_FUNC(sprite_quad_init, 0x1516865C, 0),
    GAME_FUNC(sprite_object_create, 0x15168800, 0),
    GAME_FUNC(sprite_quad_update, 0x15168870, 0),
    GAME_FUNC(object_class16_update, 0x15168BAC, 0),
    GAME_FUNC(object_create_class16, 0x15168BE4, 0),
    GAME_FUNC(object_class16_draw, 0x15168C4C, 0),
    GAME_FUNC(object_create_class94, 0x15169900, 0),
    GAME_FUNC(object_create_class94_untagged, 0x15169968, 0),
    GAME_FUNC(object_class94_update, 0x15169988, 0),
    GAME_FUNC(object_class94_draw, 0x15169A48, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern makes the table visible to
// other files.
extern const FunctionTable builtin_object_functions = functions;

} // namespace game
