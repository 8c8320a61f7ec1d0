/*
 * Draws one sprite as a quad turned by view 0's yaw, sending most texture and mode commands only
 * where they differ from the render state cache. Draw::run takes the steps in order, and each
 * entry point starts at one step and falls through the rest. vertices() fills this frame's buffer
 * and geometry() draws from the same one. The cache outlives a single quad, so other code that
 * changes these render states has to keep it in step.
 */
#include "game/gfx/world_sprite_quads.h"

#include "game/behaviours/common/render_state_cache.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/modes/frame_lists.h"
#include "game/screen_globals.h"
#include "game/hud/sprites.h"
#include "game/hud/angles.h"

namespace game {

namespace q = sprite_quad;
namespace rs = render_state_cache;

namespace {

constexpr uint32_t camera_flags = 0x5F0;
// The image word is compared as signed: 0x10000400 means a table of frames, while 0x80001000 is
// negative and counts as a single image.
constexpr int32_t frame_table_threshold = 0x10000000;

// The id is what the cache stores for a mode; 0 is left for the default.
struct CombineMode {
    uint16_t flag;
    int16_t id;
    DlCommand combine;
};
// In the order the flags are tested; the default has no flag.
constexpr CombineMode combine_modes[] = {
    {q::combine_1, 1, {0xFC121824, 0xFF33FFFF}}, {q::combine_2, 2, {0xFCFFFFFF, 0xFFFCF279}},
    {q::combine_4, 4, {0xFC123224, 0xFF67FFFF}}, {q::combine_5, 5, {0xFCFFB3FF, 0xFF667F3F}},
    {q::combine_6, 6, {0xFC1235FF, 0xFFFFFE38}},
};
constexpr DlCommand default_combine{0xFCFF99FF, 0xFF327F3F};
constexpr DlCommand two_cycle_mode{0xEF182C0F, 0x0C184B50};

enum class Step { start, vertices, prim, geometry };

struct Draw {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr at, object;
    uint32_t view;
    // Set once this quad's commands include a sync, so later state changes add no second one.
    bool synced;

    vaddr quad() const { return object + q::payload; }
    uint16_t flags() const { return read_u16(rdram, quad() + q::flags); }

    void put(DlCommand c) {
        FrameListWriter dl(rdram, at);
        dl.put(c);
        at = dl.position();
    }
    void sync_once() {
        if (!synced) put(dl::pipe_sync());
        synced = true;
    }

    // The frame is in 1/256 steps: 0x0350 is frame 3. With a table, that frame's word identifies
    // the picture by itself, so the cached frame number is 0; with a single image, the word and
    // the frame number are both needed. A full match sends nothing.
    void texture() {
        const uint32_t kind = read_u8(rdram, quad() + q::kind);
        const vaddr header = read_u32(rdram, sprite_headers + 4 * kind);
        const int32_t frame = read_s16(rdram, quad() + q::frame);
        const uint32_t f = static_cast<uint32_t>(frame >> 8) & 0xFF;
        const uint32_t image = read_u32(rdram, header);
        const bool table = static_cast<int32_t>(image) >= frame_table_threshold;
        const uint32_t key = table ? read_u32(rdram, image + 4 * f) : image;
        const uint32_t frame_key = table ? 0 : f;
        if (key == read_u32(rdram, rs::base + rs::sprite_image) && frame_key == read_u32(rdram, rs::base + rs::sprite_frame)) {
            return;
        }
        write_u32(rdram, rs::base + rs::sprite_image, key);
        write_u32(rdram, rs::base + rs::sprite_frame, frame_key);
        // (list, header, the frame in 1/256 frames (the drawer picks the table's
        // word itself), no descriptor word, position 0 0, then the drawer's three
        // values 0, 2, 3 as its other callers pass them).
        at = U32(fn::sprite_draw(rdram, ctx, into(at), ptr(header), frame, nullptr, 0u, 0u, 0u, 2u, 3u));
        synced = true;
    }

    // Builds the corners around the origin, tilts them, then rounds and adds the position. They go
    // round the edge, two bottom and then two top, and geometry() relies on that order.
    void vertices() {
        const float w = static_cast<float>(read_s16(rdram, quad() + q::half_width));
        const float h = static_cast<float>(read_s16(rdram, quad() + q::half_height));
        const float s = read_f32(rdram, view0_yaw_sin), c = read_f32(rdram, view0_yaw_sin + 4);
        const uint16_t fl = flags();
        // With a half height of 16 the quad spans 0 to 32 for the bottom flag, -32 to 0 for the
        // top flag and -16 to 16 for neither; bottom wins if both are set.
        const float yb = (fl & q::bottom) != 0 ? 0.0f : (fl & q::top) != 0 ? -2.0f * h : -h;
        const float yt = (fl & q::bottom) != 0 ? 2.0f * h : (fl & q::top) != 0 ? 0.0f : h;
        float corner[4][3] = {{w * c, yb, -w * s}, {-w * c, yb, w * s}, {-w * c, yt, w * s}, {w * c, yt, -w * s}};
        // Only the high byte counts: 0x4000 gives angle 0x40, and anything below 0x100 is no tilt.
        // Tilt a turns y and z first, then tilt b turns x and the new y, so swapping them would
        // change the result.
        const uint32_t a = read_u16(rdram, quad() + q::tilt_a) >> 8, b = read_u16(rdram, quad() + q::tilt_b) >> 8;
        if (a != 0) {
            const float sa = fn::byte_angle_sinf(rdram, ctx, a), ca = fn::byte_angle_cosf(rdram, ctx, a);
            for (auto& p : corner) {
                const float y = p[1] * ca + p[2] * sa, z = p[2] * ca - p[1] * sa;
                p[1] = y;
                p[2] = z;
            }
        }
        if (b != 0) {
            const float sb = fn::byte_angle_sinf(rdram, ctx, b), cb = fn::byte_angle_cosf(rdram, ctx, b);
            for (auto& p : corner) {
                const float y = p[1] * cb + p[0] * sb, x = p[0] * cb - p[1] * sb;
                p[1] = y;
                p[0] = x;
            }
        }
        // Two sets of four 16-byte vertices, picked by frame parity, so writing this frame's
        // corners leaves alone those the previous frame's list points at.
        const vaddr buffer = quad() + q::vertices + 0x40 * (read_u8(rdram, frame_parity) & 1);
        for (uint32_t i = 0; i < 4; i++) {
            for (uint32_t k = 0; k < 3; k++) {
                const int32_t v = cvt_w_s(corner[i][k]) + read_s16(rdram, quad() + q::pos + 2 * k);
                write_u16(rdram, buffer + 16 * i + 2 * k, static_cast<uint16_t>(v));
            }
            // Only the first 8 bytes of each vertex are written; the other 8 stay as they are.
            write_u16(rdram, buffer + 16 * i + 6, 0);
        }
    }

    // The first matching flag wins. A listed mode is skipped when the cache already holds its id;
    // the default is sent each time and leaves 0 in the cache.
    void combine() {
        const uint16_t fl = flags();
        const CombineMode* mode = nullptr;
        for (const CombineMode& m : combine_modes) {
            if ((fl & m.flag) != 0) {
                mode = &m;
                break;
            }
        }
        const vaddr cached = rs::base + rs::combine_key;
        if (mode != nullptr && read_s16(rdram, cached) == mode->id) return;
        write_u16(rdram, cached, static_cast<uint16_t>(mode != nullptr ? mode->id : 0));
        sync_once();
        // This mode brings its own other-mode command, which is why other_mode() sends nothing for
        // id 3.
        if (mode != nullptr && mode->id == 6) put(two_cycle_mode);
        put(mode != nullptr ? mode->combine : default_combine);
    }

    // The cache entry is 16 bits wide, so a value outside 0 to 255 matches no alpha and forces the
    // command out. Quads without uses_alpha leave colour and cache as they are.
    void prim() {
        if ((flags() & q::uses_alpha) == 0) return;
        const uint8_t alpha = read_u8(rdram, quad() + q::alpha);
        const vaddr cached = rs::base + rs::prim_color[3];
        if (read_s16(rdram, cached) == alpha) return;
        write_u16(rdram, cached, alpha);
        put(dl::prim_color(0, 0, alpha));
    }

    void other_mode() {
        const uint16_t fl = flags();
        const int16_t id = (fl & q::other_mode_1) != 0 ? 1 : (fl & q::combine_6) != 0 ? 3 : 2;
        const vaddr cached = rs::base + rs::sprite_state;
        if (read_s16(rdram, cached) == id) return;
        write_u16(rdram, cached, static_cast<uint16_t>(id));
        // The id was stored although nothing is sent here, so a later quad that needs id 1 or 2
        // sees a difference and sends its mode.
        if (id == 3) return;
        sync_once();
        const uint32_t tlut = read_u32(rdram, sprite_tlut_mode);
        put({0xEF082C0F | tlut, id == 1 ? 0x0F0A3238u : 0x00504B50u});
    }

    void geometry() {
        const vaddr buffer = quad() + q::vertices + 0x40 * (read_u8(rdram, frame_parity) & 1);
        // The buffer address is turned into its uncached form: 0x80123450 becomes 0xA0123450.
        put({0x01004008, (buffer & 0x1FFFFFFF) | 0xA0000000});
        put({0x05000402, 0});
        put({0x05000604, 0});
    }

    void run(Step from) {
        switch (from) {
            case Step::start:
                // A quad hidden by its camera leaves both the list and the cache as they were.
                if ((flags() & q::hidden_by_camera) != 0 &&
                    (read_u32(rdram, camera_of_view(rdram, view) + camera_flags) & 1) != 0) {
                    return;
                }
                texture();
                [[fallthrough]];
            case Step::vertices:
                vertices();
                combine();
                [[fallthrough]];
            case Step::prim:
                prim();
                other_mode();
                [[fallthrough]];
            case Step::geometry: geometry();
        }
    }
};

// r8 carries the synced flag between steps. It is ignored at the start, where this quad has sent
// no sync yet.
void run_entry(uint8_t* rdram, recomp_context* ctx, Step from) {
    Draw d{rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6) & 3, from != Step::start && U32(ctx->r8) != 0};
    d.run(from);
    ctx->r4 = reg_of(d.at);
    ctx->r8 = d.synced ? 1 : 0;
    ctx->r2 = reg_of(d.at);
}

} // namespace

RECOMP_FUNC void sprite_quad_draw(uint8_t* rdram, recomp_context* ctx) { run_entry(rdram, ctx, Step::start); }
RECOMP_FUNC void sprite_quad_vertices(uint8_t* rdram, recomp_context* ctx) { run_entry(rdram, ctx, Step::vertices); }
RECOMP_FUNC void sprite_quad_prim(uint8_t* rdram, recomp_context* ctx) { run_entry(rdram, ctx, Step::prim); }
RECOMP_FUNC void sprite_quad_geometry(uint8_t* rdram, recomp_context* ctx) { run_entry(rdram, ctx, Step::geometry); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sprite_quad_draw, 0x150A6860, 0),
    GAME_FUNC(sprite_quad_vertices, 0x150A6A5C, 0),
    GAME_FUNC(sprite_quad_prim, 0x150A6E3C, 0),
    GAME_FUNC(sprite_quad_geometry, 0x150A6F2C, 0),
};
} // namespace

extern const FunctionTable world_sprite_quad_functions = functions;

} // namespace game
