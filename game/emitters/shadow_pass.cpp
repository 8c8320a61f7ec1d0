// The character shadow pass of view 0 and the silhouette render of one
// shadow. Per caster and light: the silhouette into the shared texture, then
// the receivers clipped to the light's frustum as fans of the microcode's
// four-triangle command, in vertex loads of at most 16. The receiver-vertex
// budget follows the load from frame to frame; held at its ceiling, the
// shadows get shorter.
#include <algorithm>

#include "game/emitters/shadows.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/modes/frame_lists.h"
#include "game/characters/character_services.h"
#include "game/characters/visibility.h"
#include "game/chardraw/model_emission.h"
#include "game/chardraw/type_assets.h"
#include "game/gfx/view_setup.h"

namespace game {

namespace {

namespace sh = shadow;
namespace sd = shadow_data;

inline constexpr vaddr character_records = 0x800CC2D0;
inline constexpr uint32_t caster_slots = 25;
inline constexpr vaddr level_info = 0x800B0DF0;  // word: the level's info header

namespace rec {
// The owner byte holds a slot number plus one, with 0 for nobody, as split_of's comparison shows.
inline constexpr uint32_t used = 0x00, type = 0x04, state = 0x05, x = 0x14, z = 0x1C, owner = 0x65, flags = 0x66;
inline constexpr uint32_t hidden_views = 0x74, animation = 0x84, linked = 0x124, silhouette_drawn = 0x123;
inline constexpr uint32_t player = 0x127, detail = 0x1C8, joints = 0x1D4, list = 0x2C8, player_state = 0x31C;
} // namespace rec

inline constexpr uint16_t hidden_animation = 728;
inline constexpr uint8_t carried_type = 98;   // casts even while carried
inline constexpr uint8_t linked_type = 83;    // splits like the player it is linked to
inline constexpr uint8_t no_player = 0xFF;

// Room the pass keeps in the list: for one shadow's silhouette and receiver
// set-up, for one piece (a vertex load and its fan), and for the restore
// that ends the pass.
inline constexpr uint32_t shadow_room = 96;
inline constexpr uint32_t piece_room = 8;
inline constexpr uint32_t closing_room = 32;

vaddr record_of(uint32_t slot) { return character_records + character_record::size * slot; }

// Commands written in place: every write is preceded by a room check.
struct ListOut {
    uint8_t* rdram;
    vaddr at;
    void put(uint32_t w0, uint32_t w1) {
        write_u32(rdram, at, w0);
        write_u32(rdram, at + 4, w1);
        at += 8;
    }
};

// The last address the pass may write to: the command limit of the frame
// list, and the end of the buffer the cursor is in.
vaddr list_room_end(uint8_t* rdram, vaddr cursor) {
    // A limit of zero or less leaves the end at 0, so fits refuses from the start and the pass
    // writes no shadows.
    const int32_t limit = read_s32(rdram, frame_data::dl_command_limit);
    vaddr end = limit > 0 ? frame_list_start(rdram) + 8u * static_cast<uint32_t>(limit) : 0;
    if (const vaddr buffer = frame_list_end(rdram, cursor); buffer != 0) end = std::min(end, buffer);
    return end;
}

// The first test guards the subtraction, which would wrap to a huge room if the cursor were past
// the end. With 1024 bytes left, 128 commands fit, exactly shadow_room plus closing_room.
bool fits(vaddr cursor, vaddr end, uint32_t commands) { return cursor < end && (end - cursor) / 8 >= commands; }

// The count sits at bit 12 and the end index, doubled, in the low byte: 16 vertices give
// 0x01010020. The vertices land from index 0, which the fan indices rely on.
uint32_t vertex_load(uint32_t n) { return 0x01000000u | (n & 0xFF) << 12 | (n & 0x7F) << 1; }

bool casts(uint8_t* rdram, vaddr r, uint32_t c, uint32_t view) {
    if (read_u32(rdram, r + rec::used) == 0 || read_u32(rdram, r + rec::joints) == 0) return false;
    if (read_u8(rdram, r + rec::hidden_views) & (1u << view)) return false;
    if (read_u8(rdram, r + rec::state) != 0) return false;
    if (!(read_u8(rdram, r + rec::flags) & 0x10)) return false;
    if (read_u16(rdram, r + rec::animation) == hidden_animation) return false;
    if (const vaddr ps = read_u32(rdram, r + rec::player_state); ps != 0)
        if (read_u8(rdram, ps + 0x95) != 0 || read_u8(rdram, ps + 0x98) != 0) return false;
    // The mask is a single byte, so only the first eight slots can be switched off by it.
    if (c < 8 && (read_u8(rdram, sh::char_mask) & (1u << c))) return false;
    return read_u8(rdram, r + rec::owner) == 0 || read_u8(rdram, r + rec::type) == carried_type;
}

// Chooses the clipper's split mode: for players whose detail is below 2, and for a linked_type
// caster whose linked record is a player owned by this very slot.
bool split_of(uint8_t* rdram, vaddr r, uint32_t c) {
    if (read_u8(rdram, r + rec::player) != no_player && read_u8(rdram, r + rec::detail) < 2) return true;
    if (read_u8(rdram, r + rec::type) != linked_type) return false;
    const uint8_t other = read_u8(rdram, r + rec::linked);
    // The index comes from a record byte, so it is checked before it selects another record.
    if (other >= caster_slots) return false;
    const vaddr o = record_of(other);
    return read_u8(rdram, o + rec::player) != no_player && read_u8(rdram, o + rec::owner) == c + 1;
}

// Starts from the count the last pass stored. With limits 600, 180 and 90, a stored 630 becomes
// 600 and the depth shrinks, 300 changes nothing, 120 lets the depth drift back to the level's
// target, and 40 does the same and is raised to 90.
void adapt_budget(uint8_t* rdram) {
    int32_t b = read_s32(rdram, sh::vertex_budget);
    float depth = read_f32(rdram, sh::depth);
    if (read_s32(rdram, sh::budget_max) < b) {
        b = read_s32(rdram, sh::budget_max);
        depth *= read_f32(rdram, sd::depth_shrink);
    } else {
        const vaddr info = read_u32(rdram, level_info);
        uint16_t target = 400;
        if (in_ram(info, 0x20)) {
            // A level without a depth of its own gets 400 written into its header, so later passes
            // read the same target.
            if (read_u16(rdram, info + 0x1E) == 0) write_u16(rdram, info + 0x1E, 400);
            target = read_u16(rdram, info + 0x1E);
        }
        if (b < read_s32(rdram, sh::budget_relax))
            depth += (static_cast<float>(target) - depth) * read_f32(rdram, sd::depth_relax);
        if (b < read_s32(rdram, sh::budget_min)) b = read_s32(rdram, sh::budget_min);
    }
    write_f32(rdram, sh::depth, depth);
    write_u32(rdram, sh::vertex_budget, U32(b));
}

// The receiver set-up of one shadow.
void receiver_setup(ListOut& out, uint8_t* rdram, uint32_t view) {
    const vaddr tex = read_u32(rdram, sh::texture);
    const uint32_t words[][2] = {
        {0xDE000000, sd::receiver_setup_list}, {0xDC080008, sh::viewport_copies + 16 * view},
        {0xEF082C3F, 0x005049D8}, {0xFD900000, tex}, {0xF5900000, 0x07080200}, {0xE6000000, 0},
        {0xF3000000, 0x077FF100}, {0xE7000000, 0}, {0xF5881000, 0x00080200}, {0xF2000000, 0x000FC0FC},
    };
    for (const auto& w : words) out.put(w[0], w[1]);
}

// What one pass carries from caster to caster. The vertex count and the slot number run on across
// casters, so the budget and the slot limit hold for the pass as a whole.
struct PassState {
    vaddr receivers, vertices;
    int32_t budget;
    uint32_t shadows = 0;  // S: drawn, and the next shadow slot
    int32_t used = 0;      // U
    bool out_of_room = false;
};

// The receivers of one shadow: clipped pieces as fans, in vertex loads of
// at most 16 vertices; the load that opens a batch is filled in once the
// batch is known.
vaddr draw_receivers(uint8_t* rdram, recomp_context* ctx, PassState& ps, vaddr cursor, vaddr room_end, uint32_t n,
                     bool split, vaddr& vertex_cursor) {
    ListOut out{rdram, cursor};
    StackFrame frame(rdram, ctx, 0x20 + 20);
    const vaddr counts = frame.at(0x20);
    // The load has to come before the fans that use its vertices, but its count is known only when
    // the batch closes, so an empty command holds its place.
    vaddr placeholder = out.at;
    out.put(0, 0);
    uint32_t batch = 0;
    vaddr batch_start = vertex_cursor;
    // Only whole triangles are taken: n = 7 gives two and leaves a vertex over. The budget is
    // tested between triangles, so the last one can run past it, into the slack added to the
    // vertex block.
    for (uint32_t t = 0; 3 * t + 2 < n && ps.used < ps.budget; t++) {
        if (!fits(out.at, room_end, 4 * piece_room + closing_room)) {
            ps.out_of_room = true;
            break;
        }
        // A triangle is three 20-byte vertices. The clipper writes its output straight to its
        // final place in the vertex block and reports up to four pieces.
        fn::shadow_triangle_clip(rdram, ctx, ptr(ps.receivers + 60 * t), 3u, sh::clip_capacity, into(vertex_cursor),
                                 into(counts), split ? 1u : 0u);
        for (uint32_t i = 0; i < 4; i++) {
            // The five counts are running positions, and a piece lies between two neighbours: 0,
            // 4, 7, 7, 7 means pieces of 4, 3, 0 and 0 vertices. A falling pair counts as empty.
            const uint32_t from = read_u32(rdram, counts + 4 * i), to = read_u32(rdram, counts + 4 * i + 4);
            const uint32_t m = to >= from ? std::min<uint32_t>(to - from, sh::clip_capacity) : 0;
            batch += m;
            vertex_cursor += dl_vertex::size * m;
            ps.used += static_cast<int32_t>(m);
            // The piece that overflows the batch starts the next one. With 13 vertices held and a
            // piece of 5, the old load is closed at 13 and the new batch opens with those 5.
            if (batch > 16) {
                write_u32(rdram, placeholder, vertex_load(batch - m));
                write_u32(rdram, placeholder + 4, batch_start);
                // The cursor has already passed this piece, so the new batch starts that many
                // vertices back.
                batch_start = vertex_cursor - dl_vertex::size * m;
                placeholder = out.at;
                out.put(0, 0);
                batch = m;
            }
            // Indices count from the start of the current load, so this must come after any change
            // of batch.
            out.at = shadow_fan_write(rdram, out.at, batch - m, m);
        }
    }
    if (batch > 0) {
        write_u32(rdram, placeholder, vertex_load(batch));
        write_u32(rdram, placeholder + 4, batch_start);
    } else {
        // With no vertices there are no fans either, so stepping back removes just the empty
        // placeholder.
        out.at = placeholder;
    }
    out.put(0xE7000000, 0);
    return out.at;
}

vaddr pass_body(uint8_t* rdram, recomp_context* ctx, vaddr cursor, uint32_t view) {
    // Other views leave before adapt_budget, so the budget and depth move once per pass of view 0.
    if (view != 0) return cursor;
    adapt_budget(rdram);
    PassState ps{};
    ps.budget = read_s32(rdram, sh::vertex_budget);
    if (ps.budget <= 0) return cursor;
    const uint32_t budget = U32(ps.budget);
    // The display list reads the vertices after the pass: they outlive the
    // frame's graphics task by the heap's ageing.
    using heap::Owner;
    const auto request = [](uint32_t size, Owner owner) {
        return heap::Request{size, owner, heap::Align::mode1, heap::Direction::lowest, heap::Policy::refuse_when_low};
    };
    // Both sizes follow the budget. The vertex block is not freed on success because the list
    // still points into it, whereas the receiver block is needed only during the pass.
    ps.vertices = heap::alloc(rdram, ctx, request(budget * dl_vertex::size + sh::vertex_slack, Owner::two_frames));
    if (ps.vertices == 0) return cursor;
    ps.receivers = heap::alloc(rdram, ctx, request(budget * sh::clip_vertex_size, Owner::one_frame));
    if (ps.receivers == 0) {
        heap::free(rdram, ctx, ps.vertices);
        return cursor;
    }
    const uint32_t parity = read_u8(rdram, frame_parity) & 1u;
    const vaddr record_viewport = read_u32(rdram, viewports) + viewport_record::size * (read_u32(rdram, current_viewport) & 0xFFFF) +
                                  viewport_record::rsp_viewports + 16 * parity;
    const vaddr copy = sh::viewport_copies + 16 * view;
    if (in_ram(record_viewport, 16)) fn::memcpy(rdram, ctx, into(copy), ptr(record_viewport), 16u);
    // Scales the copy's halfword in 1024ths, with 64-bit room for the product. A bias of 1016
    // turns 511 into 507, and 1024 would leave it as it is. The record's own viewport is
    // untouched.
    const int64_t biased = (int64_t{read_s16(rdram, copy + 0xC)} * read_s32(rdram, sh::depth_bias)) >> 10;
    write_u16(rdram, copy + 0xC, static_cast<uint16_t>(low32(biased)));

    const vaddr entry = cursor;
    const vaddr room_end = list_room_end(rdram, cursor);
    // Two 20-byte vertices short of the block's end, so a 60-byte triangle that starts below the
    // mark still fits. A budget of 90 gives 1800 bytes and a mark at 1760; the last start below
    // it, 1740, ends at 1800.
    const vaddr gather_end = ps.receivers + budget * sh::clip_vertex_size - 40;
    vaddr vertex_cursor = ps.vertices;
    StackFrame frame(rdram, ctx, 0x20 + 16);
    const vaddr ex = frame.at(0x20), ey = frame.at(0x24), ez = frame.at(0x28), index = frame.at(0x2C);
    const int32_t per_char = read_s32(rdram, sh::per_char_max);
    for (uint32_t c = 0; c < caster_slots && !ps.out_of_room; c++) {
        const vaddr r = record_of(c);
        if (!casts(rdram, r, c, view)) continue;
        uint32_t type = read_u8(rdram, r + rec::type);
        // The record's current list entry overrides its stored type, and that type must be loaded
        // before its model can be drawn.
        if (read_u8(rdram, r + rec::list) != 0) {
            type = U32(fn::char_list_current(rdram, ctx, ptr(r), into(index))) & 0xFF;
            fn::char_type_ensure_loaded(rdram, ctx, into(r), type, read_u32(rdram, index), 0u);
        }
        if (read_u32(rdram, sd::silhouette_parts + 4 * (type & 0xFF)) == 0) continue;
        // Also fills the three extents, which are valid only when the result is not zero.
        if (fn::shadow_caster_extents(rdram, ctx, c, view, into(ex), into(ey), into(ez)) == 0) continue;
        float key = 0.0f;
        // Runs through the caster's lights from near to far, since the result of one light setup
        // is the search key of the next.
        for (int32_t k = 0; k < per_char && ps.shadows < sh::max_shadows && ps.used < ps.budget; k++) {
            // Checked before the light setup, so a shadow that cannot be written does not move its
            // slot's light.
            if (!fits(cursor, room_end, shadow_room + closing_room)) {
                ps.out_of_room = true;
                break;
            }
            const uint32_t s = ps.shadows;
            fn::shadow_light_setup(rdram, ctx, c, s, read_f32(rdram, ex), read_f32(rdram, ey), read_f32(rdram, ez), key);
            // The distance comes back in the float register, so it must be read before another
            // call can overwrite it. Zero means no further light, or one that was refused.
            key = ctx->f0.fl;
            if (key == 0.0f) break;
            const int32_t x0 = trunc_w_s(read_f32(rdram, r + rec::x)), z0 = trunc_w_s(read_f32(rdram, r + rec::z));
            const vaddr look = sh::look_at + 64 * s;
            uint32_t n = U32(fn::shadow_receivers_static(rdram, ctx, U32(x0), U32(z0), U32(sh::receiver_half),
                                                         into(ps.receivers), ptr(look), gather_end));
            // Takes the static count and returns the total, so the two kinds of receiver share one
            // array and the static ones must be gathered first.
            n = U32(fn::shadow_receivers_dynamic(rdram, ctx, U32(x0), U32(z0), U32(sh::receiver_half), into(ps.receivers),
                                                 ptr(look), gather_end, n));
            // Gathering stops at its end; a count from elsewhere is cut there.
            n = std::min(n, budget);
            // Nothing is in the light's reach, so the slot is not used up and the next light of
            // this caster tries the same one.
            if (n == 0) continue;
            // All shadows share one texture, so the receivers of this shadow must be in the list
            // before the next silhouette is drawn over it.
            cursor = U32(fn::shadow_silhouette_draw(rdram, ctx, into(cursor), c, s, view));
            // The model adds a number of commands not known beforehand, so the room is measured
            // again.
            if (!fits(cursor, room_end, 12 + closing_room)) {
                ps.out_of_room = true;
                break;
            }
            ListOut out{rdram, cursor};
            receiver_setup(out, rdram, view);
            cursor = draw_receivers(rdram, ctx, ps, out.at, room_end, n, split_of(rdram, r, c), vertex_cursor);
            ps.shadows++;
        }
    }
    // The receivers were drawn with the biased viewport copy; this puts the record's own back for
    // whatever follows in the list.
    if (ps.shadows > 0) {
        cursor = U32(fn::gfx_viewport_begin(rdram, ctx, into(cursor), view));
        FrameListWriter dl(rdram, cursor);
        dl.put(0xDC080008, record_viewport);
        cursor = dl.position();
    }
    // A pass that used up its budget asks for 48 more next time, and one that did not falls back
    // to what it used. At a ceiling of 600, using 603 stores 651, which adapt_budget cuts to 600
    // while shortening the shadows.
    write_u32(rdram, sh::vertex_budget, U32(ps.used < ps.budget ? ps.used : ps.used + 48));
    // The masks hold for one pass and must be set again for the next. The early returns above
    // leave them in place.
    write_u8(rdram, sh::char_mask, 0);
    write_u8(rdram, sh::shallow_mask, 0);
    heap::free(rdram, ctx, ps.receivers);
    // Handing back the entry cursor drops everything the pass wrote, so an overlong list loses its
    // shadows rather than running on.
    return frame_list_beyond_limit(rdram, cursor) ? entry : cursor;
}

} // namespace

// Triangulates vertices a to a + m - 1 as a fan around a, working down from the last triangle (a,
// v, v + 1). Nine vertices make seven triangles and three commands, of four, two and one. Fewer
// than three vertices write nothing.
vaddr shadow_fan_write(uint8_t* rdram, vaddr cursor, uint32_t a, uint32_t m) {
    ListOut out{rdram, cursor};
    if (m < 3) return cursor;
    int32_t t = static_cast<int32_t>(m) - 2;
    uint32_t v = a + m - 2;
    const auto f5 = [](uint32_t i) { return i & 0x1F; };
    const auto f8 = [](uint32_t i) { return (2 * i) & 0xFF; };
    while (t > 0) {
        if (t >= 4) {
            // Packs (a, v-3, v-2), (a, v-2, v-1), (a, v-1, v) and (a, v, v+1) in five-bit indices.
            // One index straddles the words: the upper three bits of v-2 end this one and its low
            // two bits open the next. For a = 0 and v = 4 the fan covers vertices 0 to 5.
            const uint32_t w0 = 1u << 28 | f5(a) << 23 | f5(v - 3) << 18 | ((v - 2) >> 2 & 7) << 15 | f5(a) << 10 |
                                f5(v - 2) << 5 | f5(v - 1);
            const uint32_t w1 = ((v - 2) & 3) << 30 | f5(a) << 25 | f5(v) << 20 | f5(v + 1) << 15 | f5(a) << 10 |
                                f5(v - 1) << 5 | f5(v);
            out.put(w0, w1);
            t -= 4;
            v -= 4;
        } else if (t >= 2) {
            // The smaller commands take doubled indices in whole bytes, unlike the five-bit form
            // above.
            out.put(0x06000000u | f8(a) << 16 | f8(v) << 8 | f8(v + 1), f8(a) << 16 | f8(v - 1) << 8 | f8(v));
            t -= 2;
            v -= 2;
        } else {
            out.put(0x05000000u | f8(a) << 16 | f8(v) << 8 | f8(v + 1), 0);
            t -= 1;
            v -= 1;
        }
    }
    return out.at;
}

// Needs the slot's projection and perspective value from shadow_light_setup in the same frame,
// since the parity picks the matrix. Returns the advanced cursor in r2.
RECOMP_FUNC void shadow_silhouette_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr cursor = U32(ctx->r4);
    const uint32_t slot = U32(ctx->r5), s = std::min<uint32_t>(U32(ctx->r6), sh::max_shadows - 1), view = U32(ctx->r7);
    const vaddr r = record_of(slot);
    const vaddr tex = read_u32(rdram, sh::texture);
    const uint32_t parity = read_u8(rdram, frame_parity) & 1u;
    FrameListWriter head(rdram, cursor);
    const uint32_t setup[][2] = {
        {0xE7000000, 0}, {0xFF48003F, tex}, {0xDE000000, sd::silhouette_setup_list},
        {0xDB0E0000, read_u16(rdram, sh::persp_norms + 2 * s)}, {0xDC080008, sd::silhouette_viewport},
        {0xDA380007, sh::projections + 64 * (2 * s + parity)}, {0xDA380003, sd::identity_modelview},
    };
    for (const auto& w : setup) head.put(w[0], w[1]);
    vaddr at_cursor = head.position();
    {
        // The inner scope gives the stack space back as soon as the model is drawn, before the
        // rest of the list is written.
        StackFrame frame(rdram, ctx, 0x20 + 12);
        const vaddr zeros = frame.at(0x20);
        for (uint32_t i = 0; i < 3; i++) write_u32(rdram, zeros + 4 * i, 0);
        const uint32_t alpha = U32(fn::char_view_alpha(rdram, ctx, ptr(r), view));
        at_cursor = U32(fn::char_draw_model(rdram, ctx, into(at_cursor), slot, view, ptr(read_u32(rdram, r + rec::joints)), alpha,
                                            ptr(zeros), 3u, 1u));
    }
    FrameListWriter dl(rdram, at_cursor);
    dl.put(0xD7000002, 0xFFFFFFFF);
    dl.put(0xE7000000, 0);
    // Characters that are not players count one level higher, so at detail 0 a player's silhouette
    // gets two blur rounds and another character's gets one. From a sum of 2 the blur is left out.
    const uint32_t detail = read_u8(rdram, r + rec::detail) + (read_u8(rdram, r + rec::player) == no_player ? 1 : 0);
    const uint32_t blur[][2] = {
        {0xFD900000, tex}, {0xF5900000, 0x07018060}, {0xE6000000, 0}, {0xF3000000, 0x077FF100},
        {0xE7000000, 0}, {0xF5881000, 0x00018060}, {0xF2000000, 0x000FC0FC}, {0xE40FC0FC, 0},
        {0xE1000000, 0x00100010}, {0xF1000000, 0x04000400},
    };
    if (detail < 2) {
        dl.put(0xFCFFFFFF, 0xFFFCF87C);
        dl.put(0xFA000000, 0xFFFFFFFF);
        dl.put(0xEF003C3F, 0x0F0A4000);
        for (const auto& w : blur) dl.put(w[0], w[1]);
        if (detail == 0) {
            dl.put(0xE7000000, 0);
            for (const auto& w : blur) dl.put(w[0], w[1]);
        }
        dl.put(0xE7000000, 0);
    }
    dl.put(0xD9FFFFFF, 0x00200001);
    vaddr out = dl.position();
    // The head of this list pointed drawing at the shadow texture with its own viewport, so
    // framebuffer, scissor and viewport are restored before the receivers are drawn.
    out = U32(fn::gfx_set_framebuffer(rdram, ctx, into(out)));
    out = U32(fn::gfx_set_scissor(rdram, ctx, into(out), read_u32(rdram, current_viewport) & 0xFFFF, 0u, 0u, 0u, 0u));
    out = U32(fn::gfx_viewport_begin(rdram, ctx, into(out), view));
    write_u8(rdram, r + rec::silhouette_drawn, 1);
    ctx->r2 = reg_of(out);
}

RECOMP_FUNC void shadow_pass_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr result;
    {
        // The console frame the matrix-group hooks see: the cursor in a0
        // (read back) and the view in a1.
        StackFrame frame(rdram, ctx, 0x78);
        const uint32_t view = U32(ctx->r5);
        hooks::tag_effect_matrix_push(rdram, ctx);
        // The cursor is read from r4 only after the push, so commands added by the hook are kept;
        // the view was taken before it.
        result = pass_body(rdram, ctx, U32(ctx->r4), view);
    }
    ctx->r2 = reg_of(result);
    // Pairs with the push above. The early returns of pass_body all come back through here, so the
    // group is closed even when nothing was drawn. The cursor goes into r2 first, where the hook
    // can see it.
    hooks::tag_effect_matrix_pop(rdram, ctx);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(shadow_pass_draw, 0x15186794, 2844),
    GAME_FUNC(shadow_silhouette_draw, 0x15184FA4, 1200),
};
} // namespace

extern const FunctionTable shadow_pass_functions = functions;

} // namespace game
