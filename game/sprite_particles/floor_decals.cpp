// Floor decal objects: creation laid flat or fitted to the floor, the
// update's timer and frame animation, and the draw through the render-state
// cache.
#include "game/sprite_particles/floor_decals.h"

#include "emitter_args.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/gfx/display_list.h"
#include "game/hud/sprites.h"
#include "game/sprite_particles/emitter_particles.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"

namespace game {

namespace {

namespace fd = floor_decal;
namespace df = decal_flags;
namespace rsc = render_state_cache;
using sprite_particles::trunc16;

constexpr uint32_t heap_owner_level = 1, align_mode1 = 1;

// Looks up the sprite header through a table of 4-byte guest pointers indexed by the decal's
// sprite number.
vaddr header_of(uint8_t* rdram, vaddr decal) {
    return read_u32(rdram, emitter_particle_data::sprite_table + 4 * load(rdram, decal, fd::sprite));
}

// The image word has two meanings: below first_frame_table it is an image value itself, and from
// there up it is the address of a table with one image word per frame.
bool frame_table(uint8_t* rdram, vaddr header) {
    return read_u32(rdram, header + sprite_header::image) >= sprite_header::first_frame_table;
}

void set_vertex(uint8_t* rdram, vaddr decal, uint32_t corner, int32_t x, int32_t y, int32_t z) {
    const vaddr v = decal + fd::vertices + dl_vertex::size * corner;
    write_u16(rdram, v + fd::vx, static_cast<uint16_t>(x));
    write_u16(rdram, v + fd::vy, static_cast<uint16_t>(y));
    write_u16(rdram, v + fd::vz, static_cast<uint16_t>(z));
}

void set_st(uint8_t* rdram, vaddr decal, uint32_t corner, int32_t s, int32_t t) {
    const vaddr v = decal + fd::vertices + dl_vertex::size * corner;
    write_u16(rdram, v + fd::vs, static_cast<uint16_t>(s));
    write_u16(rdram, v + fd::vt, static_cast<uint16_t>(t));
}

void destroy(uint8_t* rdram, recomp_context* ctx, vaddr decal) { fn::object_destroy(rdram, ctx, into(decal)); }

// The other-mode low word and cycle bits by render kind 1..4.
constexpr uint32_t kind_low[5] = {0, 0x00504DD8, 0x00504B50, 0x0C184DD8, 0x0C184B50};
// Added to the high mode word for kinds 3 and 4, the ones used for format 5 sprites.
constexpr uint32_t two_cycle = 0x00100000;

// One colour-combine command, looked up by kind. Kinds sit in the upper four bits so they can
// share a byte with the render kind 1 to 4.
struct Combine {
    uint32_t kind, w0, w1;
};
constexpr Combine combines[] = {
    {0x10, 0xFC30B261, 0xFF67FFFF}, {0x20, 0xFCFFB3FF, 0xFF64FE7F}, {0x30, 0xFCFF97FF, 0xFF2DFEFF},
    {0x40, 0xFCFFFFFF, 0xFFFCF279}, {0x50, 0xFCFFB5FF, 0xFFFCFE38}, {0x60, 0xFC30B5FF, 0xFFFFFE38},
};

// The texture_only flag wins over format and colour. Formats 0 and 5 have separate modes for a
// zero and a nonzero colour; other formats use 0x30 whatever the colour. Each value returned has a
// row in combines.
uint32_t combine_kind(uint8_t flags, uint8_t format, uint16_t colour) {
    if (flags & df::texture_only) return 0x40;
    if (format == 0) return colour != 0 ? 0x10 : 0x20;
    if (format == 5) return colour != 0 ? 0x60 : 0x50;
    return 0x30;
}

} // namespace

// Allocates a decal and fills its fields, but leaves vertex positions and texture coordinates to
// the caller, who must set them before the decal is drawn. Returns 0 when object_create gives no
// object.
RECOMP_FUNC void floor_decal_object_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t timer = U32(ctx->r4), colour = U32(ctx->r5), sprite = U32(ctx->r6), flags = U32(ctx->r7);
    const uint32_t speed = arg_word(rdram, ctx, 4), select = arg_word(rdram, ctx, 5);
    const uint32_t tag = arg_word(rdram, ctx, 6), group = arg_word(rdram, ctx, 7);
    StackFrame frame(rdram, ctx, 24);
    const vaddr d = U32(fn::object_create(rdram, ctx, select != 0 ? fd::class_alt : fd::class_plain, group, fd::size,
                                          align_mode1, tag & 0xFF, heap_owner_level));
    if (d != 0) {
        store(rdram, d, fd::timer, timer);
        store(rdram, d, fd::colour, colour);
        store(rdram, d, fd::sprite, sprite);
        store(rdram, d, fd::flags, flags);
        store(rdram, d, fd::frame_speed, speed);
        store(rdram, d, fd::frame_position, 0);
        for (uint32_t i = 0; i < 4; i++) write_u16(rdram, d + fd::vertices + dl_vertex::size * i + fd::vflag, 0);
    }
    ctx->r2 = reg_of(d);
}

RECOMP_FUNC void floor_decal_create(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = arg_float(rdram, ctx, 2);
    // Indices match argument numbers. The first three arguments are the floats x, y and z, so a[0]
    // to a[2] stay unset and must not be read.
    uint32_t a[14];
    for (unsigned i = 3; i < 14; i++) a[i] = arg_word(rdram, ctx, i);
    const uint32_t timer = a[3], colour = a[4], sprite = a[5], offset = a[7], size = a[8], flags = a[9];
    // The angle arrives as a raw word; its bits are taken as a float, not converted from an
    // integer.
    const float angle = bits_float(a[6]);
    StackFrame frame(rdram, ctx, 24);
    const vaddr d = U32(fn::floor_decal_object_create(rdram, ctx, timer, colour, sprite, flags, a[10], a[11], a[12],
                                                      a[13]));
    if (d == 0) return;
    const vaddr header = header_of(rdram, d);
    const uint32_t width = read_u16(rdram, header + sprite_header::width);
    // A flat decal is a level square at the given y, with no floor probe and no use of angle or
    // offset. Here size is half a side, so 100 makes a square 200 wide, whereas a fitted decal
    // takes size as the distance from centre to corner.
    if (flags & df::flat) {
        const float h = static_cast<float>(static_cast<int32_t>(size));
        const int32_t corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const int32_t w = static_cast<int32_t>(width), ht = read_u16(rdram, header + sprite_header::height);
        for (uint32_t i = 0; i < 4; i++) {
            set_vertex(rdram, d, i, trunc16(x + corners[i][0] * h), trunc16(y), trunc16(z + corners[i][1] * h));
            // Coordinates are in 1/32 texel and start 256 texels in, the same 8192 the fitted path
            // adds. A sprite 32 wide runs from 8192 to 9216.
            set_st(rdram, d, i, 32 * (256 + (corners[i][0] > 0 ? w : 0)), 32 * (256 + (corners[i][1] > 0 ? ht : 0)));
        }
        return;
    }
    // Without a usable floor the vertices were never filled, so the new object is given up again.
    if (fn::floor_decal_fit_floor(rdram, ctx, into(d + fd::vertices), x, y, z, angle, offset, size, width) == 0) {
        destroy(rdram, ctx, d);
    }
}

// The variant for a caller that already has the floor triangle: it skips the probe, uses x, y, z
// as the centre and fixes the angle at 0. A failed fit destroys the object as in
// floor_decal_create.
RECOMP_FUNC void floor_decal_create_b(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = arg_float(rdram, ctx, 2);
    uint32_t a[13];
    for (unsigned i = 3; i < 13; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr triangle = a[3];
    StackFrame frame(rdram, ctx, 24);
    const vaddr d = U32(fn::floor_decal_object_create(rdram, ctx, a[4], a[5], a[6], a[8], a[9], a[10], a[11], a[12]));
    if (d == 0) return;
    const uint32_t width = read_u16(rdram, header_of(rdram, d) + sprite_header::width);
    if (fn::floor_decal_fit_triangle(rdram, ctx, into(d + fd::vertices), ptr(triangle), x, y, z, 0.0f, a[7], width) ==
        0) {
        destroy(rdram, ctx, d);
    }
}

// The timer doubles as the state. Positive values are a living decal, 0 starts the ending, values
// below -1 count up towards destruction, and -1 means nothing more is done.
RECOMP_FUNC void floor_decal_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const int32_t timer = load(rdram, d, fd::timer);
    // An ending decal goes from -3 to -2 on one update, then to -1 on the next, when it is
    // destroyed. The draw skips timers below 2, so it is hidden meanwhile.
    if (timer < -1) {
        store(rdram, d, fd::timer, timer + 1);
        if (timer + 1 == -1) destroy(rdram, ctx, d);
        return;
    }
    if (timer == 0) {
        store(rdram, d, fd::timer, -3);
        return;
    }
    if (timer == -1) return;
    const uint8_t flags = load(rdram, d, fd::flags);
    // A one-shot decal keeps its timer and ends with its animation. Its starting timer must still
    // be at least 2 or it won't be drawn.
    if (!(flags & df::one_shot)) {
        const int32_t ticks = read_s32(rdram, emitter_particle_data::frame_ticks);
        // Stops at 0 because negative values have their own meaning: timer 2 with 5 ticks must
        // become 0, not -3, which would skip a step of the ending.
        store(rdram, d, fd::timer, timer > ticks ? timer - ticks : 0);
    }
    // The position counts in 1/256 of a frame and advances per update, not per tick: speed 128
    // shows a new frame every second update.
    const int16_t position = static_cast<int16_t>(load(rdram, d, fd::frame_position) + load(rdram, d, fd::frame_speed));
    store(rdram, d, fd::frame_position, position);
    const vaddr header = header_of(rdram, d);
    int32_t frames = read_u8(rdram, header + sprite_header::anim);
    // A frame table needs an entry to hold on: a count of 0 is taken as 1,
    // so the draw never reads the word before the table.
    if (frames == 0 && frame_table(rdram, header)) frames = 1;
    // With 4 frames, position 1023 is still in frame 3, while 1024 has passed the end.
    if (position / 256 < frames) return;
    if (flags & df::one_shot) {
        store(rdram, d, fd::timer, -3);
    } else {
        // Parks the animation at the start of its last frame, 768 for 4 frames, until the timer
        // runs out. Later updates step past it and are set back here again.
        store(rdram, d, fd::frame_position, (frames - 1) * 256);
    }
}

// The third word its draw pass hands it is not read.
// contract: 3 words -> v0
RECOMP_FUNC void func_151720C4(uint8_t* rdram, recomp_context* ctx) {
    // Draws one decal and returns the advanced display list position in r2. Texture, render mode,
    // combine mode and colour are compared with the render-state cache, so that a run of similar
    // decals repeats few commands.
    vaddr dl = U32(ctx->r4);
    const vaddr d = U32(ctx->r5);
    // Set at the start so the early return below hands back the list unchanged.
    ctx->r2 = reg_of(dl);
    const int32_t timer = load(rdram, d, fd::timer);
    if (timer < 2) return;
    const RecordField<uint8_t> pending_slot{0x18};
    // The descriptor that sprite_draw receives starts just above the pending byte, and the frame
    // size is worked out from this offset.
    constexpr uint32_t descriptor_slot = 0x1C;
    StackFrame frame(rdram, ctx, descriptor_slot + billboard_params::size);
    // Nonzero while a pipe sync is still owed before a state change. It lives in guest memory, not
    // in a C++ local, because rs_set_othermode is given its address.
    frame.set(rdram, pending_slot, 1);
    const vaddr pending = frame.at(pending_slot);
    // Puts a sync if one is owed. With clear false the flag stays set, so the combine and colour
    // steps can each put their own.
    auto sync_if_pending = [&](DisplayListWriter& out, bool clear) {
        if (read_u8(rdram, pending) == 0) return;
        out.put(dl::pipe_sync());
        if (clear) write_u8(rdram, pending, 0);
    };

    const vaddr header = header_of(rdram, d);
    const int16_t position = load(rdram, d, fd::frame_position);
    const uint32_t image_word = read_u32(rdram, header + sprite_header::image);
    // For a plain image the frame number is part of the cache key: position 0x0280 gives frame 2.
    uint32_t image = image_word, key = static_cast<uint32_t>(position >> 8);
    if (frame_table(rdram, header)) {
        image = read_u32(rdram, image_word + 4 * key);
        // The table entry already tells frames apart by image, so the frame half of the key is
        // fixed at 0.
        key = 0;
    }
    // The texture is loaded again only if image or frame differs from the last one cached. The
    // cache is updated along with the load; changing one without the other would leave later
    // sprites with the wrong texture.
    if (image != load(rdram, rsc::base, rsc::sprite_image) || key != load(rdram, rsc::base, rsc::sprite_frame)) {
        dl = U32(fn::sprite_draw(rdram, ctx, into(dl), ptr(header), static_cast<uint32_t>(position),
                                 into(frame.at(descriptor_slot)), 0u, 0u, 0u, 2u, 3u));
        store(rdram, rsc::base, rsc::sprite_image, image);
        store(rdram, rsc::base, rsc::sprite_frame, key);
    }

    const uint8_t flags = load(rdram, d, fd::flags);
    const uint8_t format = read_u8(rdram, header + sprite_header::format);
    // Gives 1 to 4, the index into kind_low: overlay adds 1 and format 5 adds 2, so an overlay of
    // format 5 is kind 4.
    const uint32_t kind = ((flags & df::overlay) ? 2 : 1) + (format == 5 ? 2 : 0);
    // The cached state holds the render kind in its low four bits and the combine kind in the next
    // four.
    const uint32_t mode = static_cast<uint16_t>(load(rdram, rsc::base, rsc::sprite_state));
    if (kind != (mode & 0xF)) {
        DisplayListWriter out(rdram, dl);
        sync_if_pending(out, true);
        out.put(0xE2001E01, 0);
        out.put(0xD9EEFFFF, 0);
        dl = out.position();
    }
    const uint32_t high = 0x00082CB0 | (kind > 2 ? two_cycle : 0) | read_u32(rdram, sprite_tlut_mode);
    // Called for each drawn decal, even when the kind is unchanged, because the high word also
    // depends on the current sprite_tlut_mode. The returned list position replaces dl.
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), high, kind_low[kind], into(pending)));

    const uint16_t colour = load(rdram, d, fd::colour);
    const uint32_t combine = combine_kind(flags, format, colour);
    if (combine != (mode & 0xF0)) {
        DisplayListWriter out(rdram, dl);
        sync_if_pending(out, false);
        for (const Combine& c : combines) {
            if (c.kind == combine) out.put(c.w0, c.w1);
        }
        dl = out.position();
    }
    // Both halves are saved together, for example kind 4 with combine 0x60 as 0x64. The
    // comparisons above used the copy in mode, taken before this store.
    store(rdram, rsc::base, rsc::sprite_state, kind | combine);

    // Unpacks a 16-bit colour with 5 bits per channel, ignoring the lowest bit: 0xF801 gives 248,
    // 0, 0. Alpha fades over the last 25 timer steps, with timer 10 giving 100 and 26 or more
    // giving 255.
    const int32_t rgba[4] = {(colour >> 8) & 0xF8, (colour >> 3) & 0xF8, (colour << 2) & 0xF8,
                             timer < 26 ? timer * 10 : 255};
    bool differs = false;
    for (uint32_t i = 0; i < 4; i++) differs |= load(rdram, rsc::base, rsc::prim_color[i]) != rgba[i];
    DisplayListWriter out(rdram, dl);
    if (differs) {
        for (uint32_t i = 0; i < 4; i++) store(rdram, rsc::base, rsc::prim_color[i], rgba[i]);
        sync_if_pending(out, false);
        out.put(0xFA000100, (uint32_t(rgba[0]) << 24) | (uint32_t(rgba[1]) << 16) | (uint32_t(rgba[2]) << 8) |
                                 (uint32_t(rgba[3]) & 0xFF));
    }
    // The list refers to the four vertices inside the decal object and doesn't copy them, so they
    // must stay intact until the list has been run.
    out.put(0x01004008, d + fd::vertices);
    // Vertex numbers are stored doubled, so the two commands draw triangles 0, 1, 2 and 0, 2, 3.
    // This relies on the corners being stored in order around the square.
    out.put(0x05000204, 0);
    out.put(0x05000406, 0);
    ctx->r2 = reg_of(out.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(floor_decal_object_create, 0x15171CA0, 0),
    GAME_FUNC(floor_decal_create, 0x15171D4C, 0),
    GAME_FUNC(floor_decal_create_b, 0x15171F04, 0),
    GAME_FUNC(floor_decal_update, 0x15171FC0, 0),
    GAME_FUNC(func_151720C4, 0x151720C4, 0),
};
} // namespace

extern const FunctionTable floor_decal_functions = functions;

} // namespace game
