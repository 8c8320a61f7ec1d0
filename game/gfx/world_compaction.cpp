/*
 * Copies a display list while leaving out triangle commands whose triangles are all hidden, along
 * with state changes that only those commands needed. Compaction::run reads one 8-byte command at
 * a time and holds state commands back; triangles() has flush() write them once a visible triangle
 * needs them. The working state comes from registers and the stack frame and goes back there, so
 * the entry points can start the loop at different steps. compact_from_start clears the slots
 * before the first command, and compact_end closes the frame and returns the output position.
 */
#include <initializer_list>

#include "game/gfx/display_list.h"
#include "game/gfx/display_list_reader.h"
#include "game/gfx/world_walk.h"
#include "game/modes/frame_lists.h"
#include "game/kit.h"
#include "world_walk_engine.h"

namespace game {

using namespace routine_frame;
using namespace world_walk_frame;

namespace {

namespace op {
constexpr uint8_t texture = 0xD7, load_sync = 0xE6, pipe_sync = 0xE7, other_mode = 0xEF, load_palette = 0xF0,
                  tile_size = 0xF2, load_block = 0xF3, set_tile = 0xF5, combine = 0xFC, texture_image = 0xFD;
} // namespace op

using Command = uint64_t;  // word 0 on top, as one 64-bit store holds it

// The opcode ends up in the top byte: command_of(0xE7000000, 0) is 0xE700000000000000. The cast
// has to come before the shift, since shifting a 32-bit value by 32 is undefined.
Command command_of(uint32_t w0, uint32_t w1) { return static_cast<Command>(w0) << 32 | w1; }

// One pass over a source list. load() fills it from registers and from the frame, so r29 must
// already point at the open frame. Zero in a held slot means nothing is waiting; zero in a last
// slot means nothing of that kind has been written yet.
struct Compaction {
    uint8_t* rdram;
    vaddr frame;       // sp
    vaddr src;         // s0
    FrameListWriter out;  // a1: stops at the frame list's end
    // True from a block load until the next triangle command; a texture image met in between is
    // taken as the palette's.
    bool mark;         // s4
    // Kinds of state waiting for a visible triangle, as compact_flag bits; at zero, triangles()
    // skips the flush.
    uint32_t flags;    // s5
    // The next visibility byte, one per triangle in list order, and the end of those bytes.
    vaddr vis, vis_end;  // s6, s7
    uint32_t w0, w1;   // t0, t1

    // Except for next and end, each step handles the command at src and then moves on by 8 bytes.
    // dispatch() does not return emit_current; compact_emit_current starts there.
    enum class At { next, emit_current, emit_loaded, four, one, two, vertex, load_block, other_mode, combine,
                    texture_image, set_tile, tile_size, texture, load_palette, end };

    // The held and last written state live in the routine's frame; a run
    // works on a copy and puts it back when it stops.
    Command held_[held_slots];
    Command last_[last_slots];

    static Compaction load(uint8_t* rdram, const recomp_context* ctx) {
        Compaction c{rdram, U32(ctx->r29), U32(ctx->r16), FrameListWriter(rdram, U32(ctx->r5)), ctx->r20 != 0,
                     U32(ctx->r21), U32(ctx->r22), U32(ctx->r23), U32(ctx->r8), U32(ctx->r9), {}, {}};
        for (uint32_t i = 0; i < held_slots; i++) c.held_[i] = read_u64(rdram, c.frame + held + 8 * i);
        for (uint32_t i = 0; i < last_slots; i++) c.last_[i] = read_u64(rdram, c.frame + last + 8 * i);
        return c;
    }
    void store(recomp_context* ctx) const {
        ctx->r16 = reg_of(src), ctx->r5 = reg_of(out.position()), ctx->r20 = mark ? 1 : 0, ctx->r21 = flags;
        ctx->r22 = reg_of(vis), ctx->r23 = reg_of(vis_end);
        store_state();
    }
    // Kept apart from store() so that dl_state_flush can put the slots back without writing the
    // source and visibility registers.
    void store_state() const {
        for (uint32_t i = 0; i < held_slots; i++) write_u64(rdram, frame + held + 8 * i, held_[i]);
        for (uint32_t i = 0; i < last_slots; i++) write_u64(rdram, frame + last + 8 * i, last_[i]);
    }

    Command held_at(uint32_t slot) const { return held_[slot]; }
    void hold(uint32_t slot, Command c) { held_[slot] = c; }
    Command last_at(uint32_t slot) const { return last_[slot]; }
    void set_last(uint32_t slot, Command c) { last_[slot] = c; }

    void write(Command c) { out.put(static_cast<uint32_t>(c >> 32), static_cast<uint32_t>(c)); }
    // Writes a held command and remembers it as the last of its kind.
    void write_held(uint32_t slot, int32_t last_slot) {
        const Command c = held_at(slot);
        if (c == 0) return;
        write(c);
        // A negative last_slot marks kinds that are not checked for repeats, such as block loads
        // and vertices.
        if (last_slot >= 0) set_last(static_cast<uint32_t>(last_slot), c);
    }

    // Writes the held state in a fixed order, whatever order the source list had. Afterwards the
    // held slots are empty, but the last slots stay, so repeats are still found in later batches.
    void flush() {
        // When new vertices are the only flagged change, no pipe sync is written; any other flag
        // puts one ahead of the state.
        if (flags & ~compact_flag::vertex) write(command_of(0xE7000000, 0));
        write_held(held_other_mode, last_other_mode);
        write_held(held_texture, last_texture);
        write_held(held_combine, last_combine);
        write_held(held_texel_image, last_texture_image);
        for (uint32_t tile = 0; tile < 8; tile++) {
            write_held(held_set_tile + tile, static_cast<int32_t>(last_set_tile + tile));
            write_held(held_tile_size + tile, static_cast<int32_t>(last_tile_size + tile));
        }
        write_held(held_block_load, -1);
        // Palette and texel images share one last slot. The palette image is written second, so
        // the slot ends up with the image the output list has set at that point.
        write_held(held_palette_image, last_texture_image);
        if (held_at(held_palette_load) != 0) {
            write(command_of(0xE6000000, 0));
            write_held(held_palette_load, -1);
        }
        write_held(held_vertex, -1);
        for (Command& c : held_) c = 0;
        flags = 0;
    }

    // Holds a command of a kind that is dropped when it repeats the last
    // one written.
    void hold_unless_repeated(uint32_t slot, uint32_t last_slot, uint32_t flag) {
        const Command c = command_of(w0, w1);
        const bool repeated = c == last_at(last_slot);
        hold(slot, repeated ? 0 : c);
        flags = repeated ? flags & ~flag : flags | flag;
    }

    // Keeps or drops a triangle command as a whole: with visibility bytes 0, 0, 1, 0 a
    // four-triangle command is written complete. vis moves on by n even when nothing is drawn,
    // which keeps it in step with the source list. If all are hidden, the held state stays
    // waiting.
    void triangles(uint32_t n) {
        // Cleared for hidden commands too, so the next texture image counts as texels again.
        mark = false;
        bool visible = false;
        // Triangles past the end of the visibility bytes count as hidden.
        for (uint32_t i = 0; i < n; i++, vis++) visible |= vis < vis_end && read_u8(rdram, vis) == 1;
        if (!visible) return;
        if (flags != 0) flush();
        write(command_of(w0, w1));
    }

    // Opcodes not listed here are copied at once, ahead of any state still held.
    static At dispatch(uint8_t opcode) {
        if (dl_read::four_triangles(opcode)) return At::four;
        switch (opcode) {
        case dl_read::op::triangle: return At::one;
        case dl_read::op::two_triangles: return At::two;
        case dl_read::op::vertex: return At::vertex;
        case op::load_block: return At::load_block;
        case op::other_mode: return At::other_mode;
        case op::combine: return At::combine;
        case op::texture_image: return At::texture_image;
        case op::set_tile: return At::set_tile;
        case op::tile_size: return At::tile_size;
        case op::texture: return At::texture;
        case op::load_palette: return At::load_palette;
        case dl_read::op::end: return At::end;
        default: return At::emit_loaded;
        }
    }

    // Runs until an end command or until src leaves RAM. The end command is not copied, so the
    // caller can go on writing at the output position.
    void run(At at) {
        while (at != At::end) {
            // Matters only in the two tile cases, where w1 is the current command's: 0x07014050
            // gives tile 7.
            const uint32_t tile = (w1 >> 24) & 7;
            switch (at) {
            case At::next: {
                if (!in_ram(src, 8)) {
                    at = At::end;
                    continue;
                }
                w0 = read_u32(rdram, src), w1 = read_u32(rdram, src + 4);
                const uint8_t opcode = static_cast<uint8_t>(w0 >> 24);
                // The list's own syncs never reach the output: the flush
                // writes those its state needs.
                if (opcode == op::pipe_sync || opcode == op::load_sync) {
                    src += 8;
                    continue;
                }
                // src still points at this command and moves on only after its case has run.
                at = dispatch(opcode);
                continue;
            }
            case At::emit_current: write(read_u64(rdram, src)); break;
            case At::emit_loaded: write(command_of(w0, w1)); break;
            case At::four: triangles(4); break;
            case At::one: triangles(1); break;
            case At::two: triangles(2); break;
            case At::vertex:
                hold(held_vertex, command_of(w0, w1));
                flags |= compact_flag::vertex;
                break;
            case At::set_tile:
            case At::tile_size: {
                const bool set = at == At::set_tile;
                const Command c = command_of(w0, w1);
                const uint32_t last_slot = (set ? last_set_tile : last_tile_size) + tile;
                hold((set ? held_set_tile : held_tile_size) + tile, c == last_at(last_slot) ? 0 : c);
                // One flag covers all sixteen tile slots, so a repeated command must not clear it:
                // another slot may still be waiting.
                flags |= compact_flag::tiles;
                break;
            }
            case At::load_block:
                hold(held_block_load, command_of(w0, w1));
                mark = true;
                // Drops a palette load still held from before this block load; one that belongs
                // with the block comes after it.
                hold(held_palette_load, 0);
                flags |= compact_flag::block_load;
                break;
            case At::other_mode: hold_unless_repeated(held_other_mode, last_other_mode, compact_flag::other_mode); break;
            case At::combine: hold_unless_repeated(held_combine, last_combine, compact_flag::combine); break;
            case At::texture: hold_unless_repeated(held_texture, last_texture, compact_flag::texture); break;
            case At::texture_image: {
                const Command c = command_of(w0, w1);
                // The palette image is not compared with the last image written, because a held
                // texel image may go out between the two. Neither image raises a flag, so it waits
                // for a flush that another command causes.
                if (mark) hold(held_palette_image, c);
                else hold(held_texel_image, c == last_at(last_texture_image) ? 0 : c);
                break;
            }
            case At::load_palette: hold(held_palette_load, command_of(w0, w1)); break;
            case At::end: continue;
            }
            src += 8;
            at = At::next;
        }
    }
};

// Shared body of the entry points. store() has to come before compact_end, which closes the frame
// that the slots live in.
void compaction_entry(uint8_t* rdram, recomp_context* ctx, Compaction::At at) {
    Compaction c = Compaction::load(rdram, ctx);
    c.run(at);
    c.store(ctx);
    fn::compact_end(rdram, ctx);
}

} // namespace

// Expects an open frame, the source list in r16, the output position in r5 and the visibility
// range in r22 and r23. The slots are cleared in the frame because load() copies them from there.
void world_walk_engine::compact_from_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sp = U32(ctx->r29);
    for (uint32_t i = 0; i < held_slots; i++) write_u64(rdram, sp + held + 8 * i, 0);
    for (uint32_t i = 0; i < last_slots; i++) write_u64(rdram, sp + last + 8 * i, 0);
    ctx->r20 = 0;
    ctx->r21 = 0;
    fn::compact_next_command(rdram, ctx);
}

RECOMP_FUNC void compact_next_command(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::next); }
RECOMP_FUNC void compact_emit_current(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::emit_current); }
RECOMP_FUNC void compact_emit_loaded(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::emit_loaded); }
RECOMP_FUNC void compact_four_triangles(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::four); }
RECOMP_FUNC void compact_one_triangle(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::one); }
RECOMP_FUNC void compact_two_triangles(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::two); }
RECOMP_FUNC void compact_vertex(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::vertex); }
RECOMP_FUNC void compact_load_block(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::load_block); }
RECOMP_FUNC void compact_other_mode(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::other_mode); }
RECOMP_FUNC void compact_combine(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::combine); }
RECOMP_FUNC void compact_texture_image(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::texture_image); }
RECOMP_FUNC void compact_set_tile(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::set_tile); }
RECOMP_FUNC void compact_tile_size(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::tile_size); }
RECOMP_FUNC void compact_texture(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::texture); }
RECOMP_FUNC void compact_load_palette(uint8_t* rdram, recomp_context* ctx) { compaction_entry(rdram, ctx, Compaction::At::load_palette); }

// The output position is taken from r5 before the frame is closed, then returned in r2.
RECOMP_FUNC void compact_end(uint8_t* rdram, recomp_context* ctx) {
    const gpr out = ctx->r5;
    close(rdram, ctx, world_walk_engine::frame);
    ctx->r2 = out;
}

// Runs a flush on its own. Only the output position and the cleared flags go back to registers;
// the source, mark and visibility registers keep their values.
RECOMP_FUNC void dl_state_flush(uint8_t* rdram, recomp_context* ctx) {
    Compaction c = Compaction::load(rdram, ctx);
    c.flush();
    c.store_state();
    ctx->r5 = reg_of(c.out.position());
    ctx->r21 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(compact_two_triangles, 0x150A5708, 0),
    GAME_FUNC(compact_one_triangle, 0x150A5740, 0),
    GAME_FUNC(compact_four_triangles, 0x150A576C, 0),
    GAME_FUNC(compact_emit_current, 0x150A5790, 0),
    GAME_FUNC(compact_emit_loaded, 0x150A5798, 0),
    GAME_FUNC(compact_next_command, 0x150A579C, 0),
    GAME_FUNC(dl_state_flush, 0x150A5828, 0),
    GAME_FUNC(compact_vertex, 0x150A593C, 0),
    GAME_FUNC(compact_load_block, 0x150A5948, 0),
    GAME_FUNC(compact_other_mode, 0x150A595C, 0),
    GAME_FUNC(compact_combine, 0x150A5978, 0),
    GAME_FUNC(compact_texture_image, 0x150A5994, 0),
    GAME_FUNC(compact_set_tile, 0x150A59B8, 0),
    GAME_FUNC(compact_tile_size, 0x150A59EC, 0),
    GAME_FUNC(compact_texture, 0x150A5A20, 0),
    GAME_FUNC(compact_load_palette, 0x150A5A40, 0),
    GAME_FUNC(compact_end, 0x150A5A48, 0),
};
} // namespace

extern const FunctionTable world_compaction_functions = functions;

} // namespace game
