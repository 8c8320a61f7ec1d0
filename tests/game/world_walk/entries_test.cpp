// Entry contracts of the world walk's hand-written routines: the documented
// registers in, the documented results out, every register outside the
// routine's clobber set unchanged, and each routine's interface entry giving
// what its internal entries give when the routine is entered part-way with
// the registers it documents.
#include <cstring>
#include <set>
#include <string>

#include "game/gfx/cone_filter.h"
#include "game/gfx/dynamic_gather.h"
#include "game/gfx/projector_gathers.h"
#include "game/gfx/visibility_table.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/heap.h"
#include "support/game_heap.h"
#include "world_fixture.h"

namespace entries_test {

using namespace world_test;
namespace dl = game::dl;

// The values are MIPS register numbers, so they index the snapshot arrays directly: s0 is 16, t8
// is 24 and ra is 31.
enum : int { at = 1, v0 = 2, v1 = 3, a0 = 4, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7, s0, s1, s2, s3, s4, s5, s6, s7,
             t8, t9, k0, k1, gp, sp, s8, ra };

// The MIPS convention's caller-saved registers: a routine may change them.
const std::set<int> caller_saved = {at, v0, v1, a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, k0, k1};
// What remains protected are the even registers from f20 to f30, the same six that open_frame
// stores. For example f21 may change and f22 may not.
std::set<int> caller_saved_floats() {
    std::set<int> out;
    for (int f = 0; f < 32; f++) {
        if (f < 20 || f % 2 == 1) out.insert(f);
    }
    return out;
}

struct Registers {
    gpr r[32];
    uint64_t f[32];
};

// Indexes from the first register, which relies on the context holding r0 to r31 and f0 to f31 in
// unbroken runs. Floats are taken as raw 64-bit patterns, so a change in either half shows and a
// NaN still equals itself.
Registers snapshot(const recomp_context& ctx) {
    Registers out;
    for (int i = 0; i < 32; i++) out.r[i] = (&ctx.r0)[i], out.f[i] = (&ctx.f0)[i].u64;
    return out;
}

// Registers that changed though the routine may not change them.
std::vector<std::string> broken(const Registers& before, const Registers& after, const std::set<int>& gprs,
                                const std::set<int>& fprs) {
    // An empty result means the contract held. Otherwise the names, such as "r16" or "f20", tell
    // which register was lost.
    std::vector<std::string> out;
    for (int i = 0; i < 32; i++) {
        if (!gprs.count(i) && before.r[i] != after.r[i]) out.push_back("r" + std::to_string(i));
        if (!fprs.count(i) && before.f[i] != after.f[i]) out.push_back("f" + std::to_string(i));
    }
    return out;
}

// A hand-written routine's frame as its interface entry leaves it.
struct FrameLayout {
    // Offsets are from the lowered sp. An f_at of zero means that the routine saves no float
    // registers.
    uint32_t size, s_at, ra_at, f_at;
};
// Eight 8-byte s registers from 0x10 end at 0x50, where ra goes. Six floats from 0x58 end at 0x88,
// which is the whole gather frame. The walk frame continues from there with 44 doublewords of
// command state, up to 0x1E8.
constexpr FrameLayout table_frame{0x58, 0x10, 0x50, 0};
constexpr FrameLayout walk_frame{0x1E8, 0x10, 0x50, 0x58};
constexpr FrameLayout gather_frame{0x88, 0x10, 0x50, 0x58};

class WorldWalkEntries : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The visibility table build and the code tree build allocate memory, so these tests need
        // a running heap.
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
    }

    // Every register a distinct value; sp at the fixture's stack.
    void sentinels() {
        // The stack pointer is put back at the end because the routines and the tests store
        // through it. Register 0 is skipped, as it reads as zero on MIPS.
        const gpr sp_value = ctx.r29;
        for (int i = 1; i < 32; i++) (&ctx.r0)[i] = game::reg_of(0x8A000000u + 0x10101u * static_cast<uint32_t>(i));
        // Both 32-bit halves differ from register to register, for example 0x3F80000200000002 in
        // f2, so a restore of only half a register or from the wrong slot is caught.
        for (int i = 0; i < 32; i++) (&ctx.f0)[i].u64 = 0x3F80000000000000ull + 0x100000001ull * static_cast<uint64_t>(i);
        ctx.r29 = sp_value;
    }

    // Opens the routine's frame as its interface entry would and stores the
    // registers it saves there; returns the registers expected at its exit.
    Registers open_frame(const FrameLayout& f) {
        // The snapshot comes before sp is lowered, because the routine's exit code must undo the
        // frame as well. A test may then load s registers and f20 and up freely: the values
        // expected at the exit are those saved in the frame.
        const Registers at_entry = snapshot(ctx);
        ctx.r29 = SUB32(ctx.r29, f.size);
        const vaddr base = U32(ctx.r29);
        // Saves s0 to s7 only. s8 is not stored, so an entered routine must leave it as it is.
        for (int i = 0; i < 8; i++) write_u64(base + f.s_at + 8 * i, static_cast<uint64_t>(at_entry.r[s0 + i]));
        write_u64(base + f.ra_at, static_cast<uint64_t>(at_entry.r[ra]));
        for (int i = 0; f.f_at != 0 && i < 6; i++) write_u64(base + f.f_at + 8 * i, at_entry.f[20 + 2 * i]);
        return at_entry;
    }

    // Calls the entry directly (no helper frame): the routine itself must
    // put sp back.
    void enter(recomp_func_t* entry) { entry(rdram, &ctx); }

    // Compares against the context as it stands, so it must come before anything else changes a
    // register, such as a heap call or new sentinels.
    void expect_kept(const Registers& before, std::set<int> gprs, std::set<int> fprs, const char* what) {
        EXPECT_EQ(broken(before, snapshot(ctx), gprs, fprs), std::vector<std::string>{}) << what;
    }
};

// The region tree, world list and view of one walk.
Box walk_tree() {
    // A root and four leaves, one in each quarter. The view looks towards negative z, so the
    // leaves at z -2048 are in sight, giving triangles 0, 1 and 3, and the other two are not.
    return inner(0, 0, 4096, {leaf(-2048, -2048, 2048, {0, 1}), leaf(-2048, 2048, 2048, {2}), leaf(2048, -2048, 2048, {3}),
                              leaf(2048, 2048, 2048, {4})});
}
// The two-triangle command is triangles 0 and 1, and the single ones after it are 2, 3 and 4,
// matching the numbers in walk_tree's leaves.
std::vector<DlCommand> walk_list() {
    return {dl::vertex(3, 0, 0x80100000), dl::combine(0x1, 0x2), dl::two_triangles(0, 1, 2, 0, 2, 1),
            dl::geometry_mode(0xFFFFFF, 0), dl::triangle(0, 1, 2), dl::triangle(0, 1, 2), dl::triangle(0, 1, 2)};
}

TEST_F(WorldWalkEntries, WorldDlBuildVisible) {
    const std::vector<vaddr> nodes = tree(walk_tree());
    put_list(source_at, walk_list());
    sentinels();
    ctx.r4 = game::reg_of(source_at), ctx.r5 = game::reg_of(output_at), ctx.r6 = game::reg_of(matrix_at);
    // The sixth argument. The first four travel in registers and the caller's stack has home slots
    // for them, so the fifth is at sp + 0x10 and this one at sp + 0x14.
    write_u32(U32(ctx.r29) + 0x14, 1);
    // Taken after the arguments are set, since the comparison at the exit must start from the
    // values the routine was given.
    const Registers before = snapshot(ctx);
    enter(game::world_dl_build_visible);
    const vaddr end = U32(ctx.r2);
    expect_kept(before, caller_saved, caller_saved_floats(), "interface");
    const std::vector<uint32_t> seen_triangles = visible();
    // A copy of the finished list, which the two part-way entries below must reproduce byte for
    // byte.
    std::vector<uint8_t> words(end - output_at);
    game::read_bytes(rdram, output_at, words.data(), words.size());
    // An assertion that stops the test, because the later stages only compare with this result and
    // would prove nothing if it were wrong.
    ASSERT_EQ(seen_triangles, (std::vector<uint32_t>{0, 1, 3}));

    // The walk entered at its loop head with the documented registers.
    for (const vaddr n : nodes) write_u16(n + tn::y_max, 100);
    sentinels();
    const Registers exit = open_frame(walk_frame);
    // Source, output, tree and the 64 bytes of visibility, start and end, go into the registers
    // that the skipped entry code would have filled.
    ctx.r16 = game::reg_of(source_at), ctx.r5 = game::reg_of(output_at), ctx.r18 = 1, ctx.r19 = game::reg_of(tree_at);
    ctx.r20 = 1, ctx.r21 = 0, ctx.r22 = game::reg_of(visibility_at), ctx.r23 = game::reg_of(visibility_at + 64);
    // The view matrix is the identity, one register for each element: f20, f22, f24 and f26 hold
    // the x row, f1, f3, f5 and f7 the y row, and f2, f4, f6 and f8 the z row.
    ctx.f20.fl = 1, ctx.f22.fl = 0, ctx.f24.fl = 0, ctx.f26.fl = 0, ctx.f1.fl = 0, ctx.f3.fl = 1, ctx.f5.fl = 0, ctx.f7.fl = 0;
    ctx.f2.fl = 0, ctx.f4.fl = 0, ctx.f6.fl = 1, ctx.f8.fl = 0, ctx.f28.fl = -1, ctx.f27.fl = -1, ctx.f29.fl = -10000;
    // Without this the marks of the first walk would still be there, and the check of the visible
    // triangles could pass even if this walk marked nothing.
    for (vaddr a = visibility_at; a < visibility_at + 64; a++) write_u8(a, 0);
    enter(game::region_walk_node);
    EXPECT_EQ(U32(ctx.r2), end);
    expect_kept(exit, caller_saved, caller_saved_floats(), "walk entry");
    EXPECT_EQ(visible(), seen_triangles);
    std::vector<uint8_t> again(end - output_at);
    game::read_bytes(rdram, output_at, again.data(), again.size());
    EXPECT_EQ(again, words);
    EXPECT_TRUE(seen(nodes[3], 1));

    // The compaction entered at its loop head with the same visibility.
    for (vaddr a = output_at; a < end; a += 4) write_u32(a, 0);
    sentinels();
    const Registers exit2 = open_frame(walk_frame);
    // Clears the 24 doublewords of held state at 0x88 and the 20 of last written state at 0x148.
    // The skipped entry code would not do it here, and leftovers could be flushed as commands or
    // make a new one look like a repeat.
    for (uint32_t i = 0; i < (24 + 20) * 8; i += 8) write_u64(U32(ctx.r29) + 0x88 + i, 0);
    // The visibility bytes are deliberately left as the walk entry marked them: they are this
    // stage's input.
    ctx.r16 = game::reg_of(source_at), ctx.r5 = game::reg_of(output_at), ctx.r20 = 0, ctx.r21 = 0;
    ctx.r22 = game::reg_of(visibility_at), ctx.r23 = game::reg_of(visibility_at + 64);
    enter(game::compact_next_command);
    EXPECT_EQ(U32(ctx.r2), end);
    expect_kept(exit2, caller_saved, caller_saved_floats(), "compaction entry");
    game::read_bytes(rdram, output_at, again.data(), again.size());
    EXPECT_EQ(again, words);
}

TEST_F(WorldWalkEntries, RegisterInterfaceSubroutines) {
    // view_corner_outcode: t0-t2 in, t3 out; it may change f9-f14, f16, f18,
    // f30 and at.
    sentinels();
    ctx.f20.fl = 1, ctx.f22.fl = 0, ctx.f24.fl = 0, ctx.f26.fl = 0, ctx.f1.fl = 0, ctx.f3.fl = 1, ctx.f5.fl = 0, ctx.f7.fl = 0;
    ctx.f2.fl = 0, ctx.f4.fl = 0, ctx.f6.fl = 1, ctx.f8.fl = 0, ctx.f28.fl = -1, ctx.f27.fl = -1, ctx.f29.fl = -10000, ctx.f0.fl = 0;
    // With the identity view the corner stays at x -200, z -100, further to the side than it is
    // deep. Just one bit, 0x08, may be set; a corner inside would give none.
    ctx.r8 = -200, ctx.r9 = 0, ctx.r10 = -100;
    Registers before = snapshot(ctx);
    enter(game::view_corner_outcode);
    EXPECT_EQ(U32(ctx.r11), 0x08u);
    expect_kept(before, {t3, at}, {9, 10, 11, 12, 13, 14, 16, 18, 30}, "view_corner_outcode");

    // projector_vertex_code: t4 in; f13-f15 and t3 out, t3 and-ed into s2;
    // it may change f0-f3, f10, f11, t0, t1 and at.
    sentinels();
    const vaddr vertex = 0x80370000;
    // Stored as signed 16-bit coordinates. The corner is 300 to the side at a depth of 100, while
    // its height of 5 and its depth are within limits, so a single bit is expected.
    write_u16(vertex, static_cast<uint16_t>(-300)), write_u16(vertex + 2, 5), write_u16(vertex + 4, static_cast<uint16_t>(-100));
    const float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 12; i++) (&ctx.f20)[i].fl = m[i];
    ctx.f16.fl = 1, ctx.f17.fl = 1, ctx.f18.fl = -1, ctx.f19.fl = -1000;
    // All low bits start set in s2, so after the and it must equal the vertex's own code, 0x02.
    // Starting from zero would hide a wrong code.
    ctx.r12 = game::reg_of(vertex), ctx.r18 = 0xFF;
    before = snapshot(ctx);
    enter(game::projector_vertex_code);
    EXPECT_EQ(U32(ctx.r11), 0x02u);
    EXPECT_EQ(U32(ctx.r18), 0x02u);
    EXPECT_EQ(ctx.f13.fl, -300.0f);
    EXPECT_EQ(ctx.f14.fl, 5.0f);
    EXPECT_EQ(ctx.f15.fl, -100.0f);
    expect_kept(before, {t3, s2, t0, t1, at}, {0, 1, 2, 3, 10, 11, 13, 14, 15}, "projector_vertex_code");

    // dl_state_flush: writes the frame's held state at a1 and advances it,
    // clears the held state and s5.
    sentinels();
    // The flush works in the walk's frame, so only the room is made. Nothing is saved in it,
    // because the flush is a subroutine that does not close the frame.
    ctx.r29 = SUB32(ctx.r29, 0x1E8);
    const vaddr frame = U32(ctx.r29);
    for (uint32_t i = 0; i < (24 + 20) * 8; i += 8) write_u64(frame + 0x88 + i, 0);
    const DlCommand combine = dl::combine(0x12, 0x34), vertices = dl::vertex(3, 0, 0x80100000);
    // A command is held as one doubleword, with its first word in the high half.
    write_u64(frame + 0x88 + 8 * game::world_walk_frame::held_combine, uint64_t{combine.w0} << 32 | combine.w1);
    write_u64(frame + 0x88 + 8 * game::world_walk_frame::held_vertex, uint64_t{vertices.w0} << 32 | vertices.w1);
    // The flags in s5 have to agree with the filled slots: one bit for the combine and one for the
    // vertex load.
    ctx.r5 = game::reg_of(output_at), ctx.r21 = game::compact_flag::combine | game::compact_flag::vertex;
    before = snapshot(ctx);
    enter(game::dl_state_flush);
    // Three commands of 8 bytes: the sync that precedes the combine, the combine and the vertex
    // load.
    EXPECT_EQ(U32(ctx.r5), output_at + 24);
    EXPECT_EQ(ctx.r21, 0);
    EXPECT_EQ(test::display_list_texts(rdram, output_at, output_at + 24), texts({dl::pipe_sync(), combine, vertices}));
    EXPECT_EQ(read_u64(frame + 0x88 + 8 * game::world_walk_frame::held_combine), 0u);
    // The flushed combine moves to the last written state, which is what lets a later equal one be
    // recognised.
    EXPECT_EQ(read_u64(frame + 0x148 + 8 * game::world_walk_frame::last_combine), uint64_t{combine.w0} << 32 | combine.w1);
    expect_kept(before, {a1, s5, at, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9}, {}, "dl_state_flush");
}

TEST_F(WorldWalkEntries, VisibilityTableBuild) {
    const vaddr table = 0x80380000, stream = 0x80390000;
    // The table is one word followed by 256 pairs of code and code length, 8 bytes for each
    // symbol. Unused symbols keep length zero.
    for (uint32_t i = 0; i < 4 + 256 * 8; i += 4) write_u32(table + i, 0);
    write_u32(table, 0x100);
    const char* codes[4] = {"0", "10", "110", "111"};
    for (uint32_t s = 0; s < 4; s++) {
        // The length is stored beside the value because the number alone is ambiguous: "0" is 0 in
        // one bit, and "110" is 6 in three bits.
        write_u32(table + 4 + 8 * s, static_cast<uint32_t>(std::stoul(codes[s], nullptr, 2)));
        write_u32(table + 8 + 8 * s, static_cast<uint32_t>(std::strlen(codes[s])));
    }
    write_bytes(stream, {0x5B, 0xE4, 0x99, 0x17, 0x00, 0x00});

    sentinels();
    ctx.r4 = 3, ctx.r5 = 4, ctx.r6 = game::reg_of(stream), ctx.r7 = game::reg_of(table);
    Registers before = snapshot(ctx);
    enter(game::visibility_table_build);
    expect_kept(before, caller_saved, caller_saved_floats(), "interface");
    // Both pointers are read now because the later calls replace the tree's. The copies of the
    // rows and the tree are the reference for the part-way entries.
    const vaddr rows = read_u32(game::visibility_rows), tree_block = read_u32(game::visibility_code_tree);
    std::vector<uint16_t> index;
    for (uint32_t i = 0; i < 8; i++) index.push_back(read_u16(rows + 2 * i));
    std::vector<uint16_t> tree_words;
    // Four codes make four leaves and three inner nodes, so seven nodes of three halfwords
    // describe the whole tree.
    for (uint32_t i = 0; i < 7 * 3; i++) tree_words.push_back(read_u16(tree_block + 2 * i));

    // code_tree_build: a3 in, returns through s4 (= ra at entry); it may
    // change s0-s4 and what the heap call changes.
    sentinels();
    ctx.r7 = game::reg_of(table);
    before = snapshot(ctx);
    enter(game::code_tree_build);
    // The routine calls the heap, which overwrites ra, so its return address is kept in s4 and
    // must still be there at the end.
    EXPECT_EQ(ctx.r20, before.r[ra]);
    std::set<int> tree_clobbers = caller_saved;
    tree_clobbers.insert({s0, s1, s2, s3, s4});
    expect_kept(before, tree_clobbers, caller_saved_floats(), "code_tree_build");
    const vaddr second_tree = read_u32(game::visibility_code_tree);
    for (uint32_t i = 0; i < tree_words.size(); i++) EXPECT_EQ(read_u16(second_tree + 2 * i), tree_words[i]) << i;

    // The tree build entered at its first symbol, with an empty tree.
    for (uint32_t i = 0; i < 0x100; i += 2) write_u16(second_tree + i, 0);
    write_u16(second_tree, 0xFFFF);
    sentinels();
    ctx.r7 = game::reg_of(table), ctx.r16 = game::reg_of(table + 4), ctx.r17 = 0;
    // The next free node starts 6 bytes in, right after the root, and t6 marks the end of the
    // 0x100 bytes.
    ctx.r13 = game::reg_of(second_tree + 6), ctx.r14 = game::reg_of(second_tree + 0x100);
    enter(game::code_tree_build_symbol);
    for (uint32_t i = 0; i < tree_words.size(); i++) EXPECT_EQ(read_u16(second_tree + 2 * i), tree_words[i]) << i;

    // The index pass entered at its first row, the frame open.
    const vaddr second_rows = game::heap::alloc(rdram, &ctx, {16, game::heap::Owner::level});
    sentinels();
    const Registers exit = open_frame(table_frame);
    // The frame is 0x58 bytes, so this address is the caller's sp + 0, the first home slot. It
    // must be written after open_frame has lowered sp.
    write_u32(U32(ctx.r29) + 0x58, 3);  // symbols per row in the caller's home slot of a0
    ctx.r16 = game::reg_of(second_rows), ctx.r17 = 4, ctx.r19 = game::reg_of(0xFFFFFFFF), ctx.r21 = 0;
    enter(game::visibility_table_build_row);
    expect_kept(exit, caller_saved, caller_saved_floats(), "row entry");
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(read_u16(second_rows + 2 * i), index[i]) << i;
}

TEST_F(WorldWalkEntries, ConeFilter) {
    const vaddr vertices = 0x80380000;
    const int16_t v[3][3] = {{0, 0, -100}, {10, 0, -100}, {0, 10, -100}};
    for (uint32_t i = 0; i < 3; i++) {
        for (uint32_t k = 0; k < 3; k++) write_u16(vertices + 16 * i + 2 * k, static_cast<uint16_t>(v[i][k]));
    }
    // The corners lie in front of the viewer, so the triangle passes and the load before it stays.
    // The last block load has no triangle after it but is kept too, giving four commands.
    put_list(source_at, {dl::load_block(7, 100), dl::vertex(3, 0, vertices), dl::triangle(0, 1, 2), dl::load_block(7, 100)});
    sentinels();
    ctx.r4 = game::reg_of(source_at), ctx.r5 = game::reg_of(output_at), ctx.r6 = game::reg_of(matrix_at);
    write_u32(U32(ctx.r29) + 0x14, 0);
    Registers before = snapshot(ctx);
    enter(game::dl_copy_cull_triangles);
    const vaddr end = U32(ctx.r2);
    expect_kept(before, caller_saved, caller_saved_floats(), "interface");
    const auto expected = test::display_list_texts(rdram, output_at, end);
    ASSERT_EQ(expected.size(), 4u);

    sentinels();
    const Registers exit = open_frame(gather_frame);
    ctx.r16 = game::reg_of(source_at), ctx.r5 = game::reg_of(output_at), ctx.r17 = 0, ctx.r18 = 0;
    // Only the x and z rows are loaded, again as the identity, and f28 holds the cone factor.
    ctx.f20.fl = 1, ctx.f22.fl = 0, ctx.f24.fl = 0, ctx.f26.fl = 0, ctx.f2.fl = 0, ctx.f4.fl = 0, ctx.f6.fl = 1, ctx.f8.fl = 0;
    ctx.f28.fl = 1;
    enter(game::cull_next_command);
    EXPECT_EQ(U32(ctx.r2), end);
    expect_kept(exit, caller_saved, caller_saved_floats(), "loop head");
    EXPECT_EQ(test::display_list_texts(rdram, output_at, end), expected);
}

TEST_F(WorldWalkEntries, ProjectorGathers) {
    namespace pj = game::projector;
    const vaddr table = 0x80380000, bounds = 0x80381000, corners = 0x80382000, mask = 0x80383000, out = 0x80384000;
    const int16_t v[3][3] = {{0, 0, -100}, {10, 0, -100}, {0, 10, -100}};
    // Forty triangles share the same three corners, so which ones are gathered depends on the mask
    // alone. Each table entry is three vertex addresses, 12 bytes.
    for (uint32_t t = 0; t < 40; t++) {
        for (uint32_t k = 0; k < 3; k++) {
            for (uint32_t j = 0; j < 3; j++) write_u16(corners + 16 * k + 2 * j, static_cast<uint16_t>(v[k][j]));
            write_u32(table + 12 * t + 4 * k, corners + 16 * k);
        }
        // As signed halfwords this reads -100, -100, 10, 10, which encloses the corners and
        // overlaps the box set below.
        write_u64(bounds + 8 * t, 0x00000000000A000Aull | (uint64_t{0xFF9CFF9C} << 32));
    }
    write_u32(pj::triangles, table), write_u32(game::col_xz_bounds, bounds), write_u32(game::col_triangle_count, 40);
    write_f32(pj::scale_x, 1), write_f32(pj::scale_y, 1), write_f32(pj::near_z, -1), write_f32(pj::far_z, -1000);
    const int32_t box[4] = {-500, 500, -1000, 0};
    for (uint32_t i = 0; i < 4; i++) write_u32(pj::box + 4 * i, static_cast<uint32_t>(box[i]));
    // The lowest bit is the word's first triangle: 0x5 selects 0 and 2, and 0x80 in the second
    // word selects 32 + 7 = 39, the last of the forty.
    write_u32(mask, 0x5), write_u32(mask + 4, 0x80);
    write_u32(pj::mask_end, mask + 8);

    sentinels();
    ctx.r4 = game::reg_of(mask), ctx.r5 = game::reg_of(out), ctx.r6 = game::reg_of(matrix_at), ctx.r7 = game::reg_of(out + 0x1000);
    Registers before = snapshot(ctx);
    enter(game::projector_gather_world);
    // Each gathered triangle takes 60 bytes, so 180 means all three were written.
    EXPECT_EQ(U32(ctx.r2), out + 180);
    expect_kept(before, caller_saved, caller_saved_floats(), "world interface");

    // From the second word on, the projector in the registers it documents.
    sentinels();
    const Registers exit = open_frame(gather_frame);
    const float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 12; i++) (&ctx.f20)[i].fl = m[i];
    ctx.f16.fl = 1, ctx.f17.fl = 1, ctx.f18.fl = -1, ctx.f19.fl = -1000;
    // Starts at the second mask word with s5 at 32, the number of that word's first triangle. Only
    // triangle 39 is left, hence 60 bytes.
    ctx.r16 = game::reg_of(mask + 4), ctx.r17 = game::reg_of(out), ctx.r19 = game::reg_of(out + 0x1000), ctx.r21 = 32;
    enter(game::projector_world_next_word);
    EXPECT_EQ(U32(ctx.r2), out + 60);
    EXPECT_EQ(read_u32(out + 12), corners);
    expect_kept(exit, caller_saved, caller_saved_floats(), "next word");

    // The object gather, and the same entered at its second listed object.
    namespace d = game::dbobj;
    const vaddr objects = 0x80385000, buffers = 0x80386000, list = 0x80387000;
    write_u32(game::dbobjs, objects), write_u32(game::dbobj_count, 2), write_u32(game::dbobj_vertex_buffers, buffers);
    for (uint32_t i = 0; i < 2; i++) {
        // Object i owns triangles 2i and 2i + 1, so the two objects use four different table
        // entries.
        write_u16(objects + d::size * i + d::set2_first, static_cast<uint16_t>(2 * i));
        write_u16(objects + d::size * i + d::set2_triangles, 2);
        write_u32(buffers + 4 * i, corners);
    }
    for (uint32_t t = 0; t < 4; t++) {
        // For objects the table holds byte offsets into the object's vertex buffer, not addresses:
        // corner k is found at corners + 16k. This overwrites the first four world triangles, so
        // the world checks have to come first.
        for (uint32_t k = 0; k < 3; k++) write_u32(table + 12 * t + 4 * k, 16 * k);
    }
    write_u16(list, 0), write_u16(list + 2, 1);
    write_u32(pj::object_count, 2);
    sentinels();
    ctx.r4 = game::reg_of(list), ctx.r5 = game::reg_of(out), ctx.r6 = game::reg_of(matrix_at), ctx.r7 = game::reg_of(out + 0x1000);
    before = snapshot(ctx);
    enter(game::projector_gather_objects);
    // Two objects with two triangles each, at 60 bytes a triangle.
    EXPECT_EQ(U32(ctx.r2), out + 240);
    expect_kept(before, caller_saved, caller_saved_floats(), "objects interface");

    sentinels();
    const Registers exit2 = open_frame(gather_frame);
    for (int i = 0; i < 12; i++) (&ctx.f20)[i].fl = m[i];
    ctx.f16.fl = 1, ctx.f17.fl = 1, ctx.f18.fl = -1, ctx.f19.fl = -1000;
    // Points at the second id in the list with s6 at 1, so a single object remains and 120 bytes
    // are expected.
    ctx.r16 = game::reg_of(list + 2), ctx.r17 = game::reg_of(out), ctx.r19 = game::reg_of(out + 0x1000), ctx.r22 = 1;
    enter(game::projector_objects_next_object);
    EXPECT_EQ(U32(ctx.r2), out + 120);
    EXPECT_EQ(read_u32(out + 12), corners);
    expect_kept(exit2, caller_saved, caller_saved_floats(), "next object");
}

TEST_F(WorldWalkEntries, DynamicGather) {
    namespace d = game::dbobj;
    const vaddr objects = 0x80380000, count_b = 0x80381000;
    write_u32(game::dbobjs, objects), write_u32(game::dbobj_count, 4);
    for (uint32_t i = 0; i < 4; i++) {
        write_u16(objects + d::size * i + d::radius, 50), write_u16(objects + d::size * i + d::half_height, 50);
        // Object 2 is the only one for the second list, so the first list should end up with
        // objects 0, 1 and 3.
        write_u8(objects + d::size * i + d::collision_flags, i == 2 ? 0x40 : 0);
    }
    sentinels();
    ctx.r4 = 0, ctx.r5 = 0, ctx.r6 = game::reg_of(count_b), ctx.r7 = 0;
    const vaddr stack = U32(ctx.r29);
    // The fifth to eighth arguments, at sp + 0x10 to sp + 0x1C: the high x and z, then the low and
    // high y.
    for (const auto& [i, w] : {std::pair{4u, 0u}, {5u, 0u}, {6u, static_cast<uint32_t>(-10000)}, {7u, 20000u}}) write_u32(stack + 4 * i, w);
    Registers before = snapshot(ctx);
    enter(game::col_gather_dynamic_impl);
    EXPECT_EQ(ctx.r2, 3);
    EXPECT_EQ(read_u32(count_b), 1u);
    expect_kept(before, caller_saved, caller_saved_floats(), "interface");

    // The scan entered at its second object: the lists counted so far come
    // in t2 and t3.
    sentinels();
    ctx.r4 = 0, ctx.r5 = 0, ctx.r6 = game::reg_of(count_b), ctx.r7 = 0;
    // The same four limits, now in t4 to t7, where the scan expects them after the interface entry
    // has read them from the stack.
    ctx.r12 = 0, ctx.r13 = 0, ctx.r14 = -10000, ctx.r15 = 20000;
    // Resumes at object 1 of 4 with one id already counted in the first list, as if object 0 had
    // been found. The total must still be 3, and object 3 must land in the third place.
    ctx.r8 = 1, ctx.r9 = game::reg_of(objects + d::size), ctx.r10 = 1, ctx.r11 = 0, ctx.r24 = 4;
    before = snapshot(ctx);
    enter(game::col_gather_dynamic_next);
    EXPECT_EQ(ctx.r2, 3);
    EXPECT_EQ(read_u32(count_b), 1u);
    EXPECT_EQ(read_u16(game::dynamic_ids_a + 4), 3u);
    expect_kept(before, caller_saved, caller_saved_floats(), "next");
}

TEST_F(WorldWalkEntries, RegionVisibilityDecode) {
    const std::vector<vaddr> nodes = tree(walk_tree());
    const vaddr table = 0x80380000, stream = 0x80390000;
    write_u32(table, 0x1000);
    // Each code is the symbol itself in 8 bits, so the stream's bytes are the decoded rows
    // unchanged.
    for (uint32_t s = 0; s < 256; s++) write_u32(table + 4 + 8 * s, s), write_u32(table + 8 + 8 * s, 8);
    write_bytes(stream, {0x15, 0x0A});
    call(game::visibility_table_build, 1u, 2u, stream, table);
    write_u16(game::collision_build::set0_leaves, 2), write_u16(game::collision_build::visibility_row_bytes, 1);
    // Halfword entry 2 selects row 1, and the call below passes 2. Row 1 is the byte 0x0A, whose
    // bits 1 and 3 mark nodes 1 and 3. Row 0, 0x15, would mark nodes 0, 2 and 4 instead, so using
    // the wrong row is noticed.
    write_u16(game::camera_regions + 4, 1);
    sentinels();
    ctx.r4 = 2;
    Registers before = snapshot(ctx);
    enter(game::region_visibility_decode);
    expect_kept(before, caller_saved, caller_saved_floats(), "interface");
    std::vector<int> bits;
    // The visibility flag is bit 2 of the same halfword that holds the node's lower height.
    for (const vaddr n : nodes) bits.push_back((read_u16(n + tn::y_min_vis) >> 2) & 1);
    EXPECT_EQ(bits, (std::vector<int>{0, 1, 0, 1, 0}));

    // Entered at the third node with the rest of the symbol in t2.
    for (const vaddr n : nodes) write_u16(n + tn::y_min_vis, static_cast<uint16_t>(-104));
    sentinels();
    ctx.r4 = 2, ctx.r8 = game::reg_of(nodes[2]), ctx.r9 = 2, ctx.r10 = 0x0A, ctx.r15 = 0;
    enter(game::region_visibility_node);
    bits.clear();
    for (const vaddr n : nodes) bits.push_back((read_u16(n + tn::y_min_vis) >> 2) & 1);
    // Node 1 stays unmarked this time because the decode began after it. Node 3 is still reached
    // and marked.
    EXPECT_EQ(bits, (std::vector<int>{0, 0, 0, 1, 0}));
}

} // namespace entries_test
