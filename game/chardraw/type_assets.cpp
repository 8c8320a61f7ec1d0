// Loading a character type's model, info record and textures, the entry the
// drawing calls before a character is drawn, and the small readers of the
// loaded model. The model asset is outside data: its sections must lie in
// its block, and every walk over its display lists stops at the block's end.
#include "game/chardraw/type_assets.h"

#include <cstdio>

#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/framework/asset_tree.h"
#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/kernel/heap.h"
#include "game/modes/dl_relocate.h"
#include "game/kit.h"
#include "game/framework/char_type_meshes.h"

namespace game {

using namespace type_assets;
namespace cr = character_record;

namespace {

// Directory numbers handed to asset_download; the character type goes in beside them as the last
// argument.
constexpr uint32_t model_asset_dir = 1;
constexpr uint32_t info_asset_dir = 17;
// Compared with the top byte of a command's first word; walk_list stops there.
constexpr uint32_t end_opcode = 0xDF;
constexpr uint32_t texture_retention = 62;
// The one type whose texture coordinates char_type_uv_backup copies; for other types that step
// returns 0 at once.
constexpr uint32_t uv_type = 36;
// At 4 bytes per vertex the backup takes 94 * 4 = 376 bytes.
constexpr uint32_t uv_vertices = 94;
constexpr uint32_t placement_tables_flag = 0x4000;  // placement word +0x18: the type needs triangle tables

// Bounds a type before it indexes the per-type tables; the entry points have already cut it to 8
// bits.
bool is_type(uint32_t type) { return type < type_count; }

// One entry of the table at the start of a model block: where the section begins, 0 if the model
// has none, and its length in bytes.
struct Section {
    vaddr at;
    uint32_t size;
};
// Entries are 8 bytes, address first, so section 3 has its address at block + 24 and its size at
// block + 28.
Section section_of(uint8_t* rdram, vaddr block, uint32_t n) {
    return {read_u32(rdram, block + 8 * n), read_u32(rdram, block + 8 * n + 4)};
}
// The model table holds the address just past the header, so the header size is taken off again.
// An unloaded type stays 0 instead of turning into a huge address.
vaddr block_of(uint8_t* rdram, uint32_t type) {
    const vaddr model = type_word(rdram, char_type_models, type);
    return model == 0 ? 0 : model - model_header;
}

// Every section of a downloaded model lies inside its block, and so does
// every display list its two list tables name by offset.
bool model_fits(uint8_t* rdram, uint32_t type, vaddr block) {
    // One past the last byte of the block; every bound below is measured against it.
    const vaddr end = loaded_block_end(rdram, block);
    for (uint32_t n = 0; n < model_sections; n++) {
        const Section s = section_of(rdram, block, n);
        if (s.at == 0) continue;
        // The test on s.at comes before the subtraction, so end - s.at cannot wrap. Comparing the
        // size with the room left also avoids s.at + s.size, which could overflow and look small.
        // An empty section exactly at the end passes.
        if (s.at < block + model_header || s.at > end || s.size > end - s.at) {
            std::fprintf(stderr, "[game] character type %u: model section %u lies outside its asset; not loaded\n", type, n);
            return false;
        }
        // The console cannot read a word at an odd address: such a model
        // would stop the game there, so it is not loaded.
        if ((s.at & 3) != 0) {
            std::fprintf(stderr, "[game] character type %u: model section %u is misaligned; not loaded\n", type, n);
            return false;
        }
    }
    // Sections 1 and 5 are the two tables whose entries char_type_load_model relocates. The loop
    // above has already placed both inside the block, so their entries can be read here.
    for (const uint32_t n : {1u, 5u}) {
        const Section table = section_of(rdram, block, n);
        for (uint32_t i = 0; table.at != 0 && i < table.size / 4; i++) {
            const uint32_t offset = read_u32(rdram, table.at + 4 * i);
            // Offsets count from the start of the block and must be multiples of 8, the size of a
            // command. In a block of 0x2000 bytes 0x1FF8 passes, while 0x2000 and 0x1FFC fail.
            // Zero entries and those with a bit of 0x0F000000 set are not judged here; walk_list
            // checks the final address itself.
            if (offset != 0 && (offset & 0x0F000000) == 0 && (offset >= end - block || (offset & 7) != 0)) {
                std::fprintf(stderr, "[game] character type %u: display list %u lies outside its asset or is misaligned; not loaded\n", type, i);
                return false;
            }
        }
    }
    return true;
}

// The commands of a loaded display list up to its end command, within the
// block that holds it.
template <typename Visit>
void walk_list(uint8_t* rdram, vaddr list, Visit visit) {
    // An address outside memory or off the 8-byte grid counts as an empty list, so visit is not
    // called at all.
    if (list < ram_start || list >= ram_end || (list & 7) != 0) return;
    const vaddr end = loaded_block_end(rdram, list);
    // Requiring c + 8 <= end means both words of a command lie in the block, so visit may also use
    // the word at c + 4.
    for (vaddr c = list; c + 8 <= end; c += 8) {
        const uint32_t w0 = read_u32(rdram, c);
        // The end command itself is not passed to visit.
        if (w0 >> 24 == end_opcode) return;
        visit(c, w0);
    }
}

// Each entry of a display-list table; count entries of 4 bytes.
template <typename Visit>
void each_list(uint8_t* rdram, Section table, Visit visit) {
    // Visit gets the address of the entry, not its value, so that it can rewrite the entry in
    // place. Leftover bytes are ignored: a size of 10 gives two entries.
    for (uint32_t i = 0; i < table.size / 4; i++) visit(table.at + 4 * i);
}

// Zeroing the entry after the free makes a second call harmless and lets the step that fills it
// run again.
void free_word(uint8_t* rdram, recomp_context* ctx, vaddr table, uint32_t type) {
    if (const vaddr block = type_word(rdram, table, type)) {
        heap::free(rdram, ctx, block);
        write_u32(rdram, table + 4 * type, 0);
    }
}

// Patches the loaded textures' addresses into the type's display lists.
void patch_texture_addresses(uint8_t* rdram, recomp_context* ctx, uint32_t type) {
    // Both callers come here only after char_type_load_textures has returned 0, so the texture
    // records already hold loaded addresses.
    const vaddr table = type_word(rdram, char_type_display_lists, type);
    const uint32_t count = type_half(rdram, char_type_display_list_counts, type);
    for (uint32_t i = 0; i < count && table != 0; i++) {
        fn::gfx_dl_load_textures(rdram, ctx, into(read_u32(rdram, table + 4 * i)), 0u, 0u, texture_retention, nullptr);
    }
}

// Either the placement or bit 0 of the flags can ask for the tables. A character without a
// placement passes 0, which is tested before the word is read.
bool wants_tables(uint8_t* rdram, vaddr placement, uint32_t flags) {
    return (placement != 0 && (read_u32(rdram, placement + 0x18) & placement_tables_flag) != 0) || (flags & 1) != 0;
}

// Every table the model load filled for a type, so nothing keeps pointing
// into a freed model block.
constexpr vaddr model_word_tables[] = {char_type_models, char_type_vertex_groups, char_type_display_lists,
                                       char_type_skeletons, char_type_textures, char_type_model_section4,
                                       char_type_display_lists_alt};
// These tables hold 16-bit entries, so they are kept apart from the word tables: forget_model
// steps by 2 bytes per type here and by 4 there.
constexpr vaddr model_count_tables[] = {char_type_vertex_group_counts, char_type_display_list_counts,
                                        char_type_joint_counts, char_type_texture_counts, char_type_vertex_counts,
                                        char_type_triangle_counts};

// Clearing the model entry is also what allows a new load, since char_type_load_model returns
// early while it is nonzero. The tables emptied through free_word are not listed because that
// helper zeroes its own entry.
void forget_model(uint8_t* rdram, uint32_t type) {
    for (vaddr t : model_word_tables) write_u32(rdram, t + 4 * type, 0);
    for (vaddr t : model_count_tables) write_u16(rdram, t + 2 * type, 0);
}

} // namespace

RECOMP_FUNC void model_dl_relocate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const uint32_t base = U32(ctx->r5);
    if (list == 0) return;
    walk_list(rdram, list, [&](vaddr c, uint32_t w0) {
        const uint32_t op = w0 >> 24;
        // Two command forms have their second word relocated: top byte 0x01 on its own, and top
        // byte 0xDC only when the low byte of the first word is 0x0E. Other commands are left as
        // they are.
        if (op == 0x01 || (op == 0xDC && (w0 & 0xFF) == 0x0E)) fn::model_word_relocate(rdram, ctx, into(c + 4), base);
    });
}

// Downloads and checks the block, fills the per-type tables from its sections, relocates the
// display lists, then runs the dependent loads in order. The result in r2 is 0 on success; after a
// failure the model's own allocations are undone and its table entries cleared.
RECOMP_FUNC void char_type_load_model(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF;
    const vaddr placement = U32(ctx->r6);
    const uint32_t load_textures = U32(ctx->r7);
    const uint32_t flags = arg_word(rdram, ctx, 4) & 0xFF;
    ctx->r2 = 0;
    // A model that is already loaded is left alone, even if its textures were never loaded;
    // char_type_ensure_loaded handles that case.
    if (!is_type(type) || type_word(rdram, char_type_models, type) != 0) return;
    StackFrame frame(rdram, ctx, 0x38);
    const vaddr block =
        U32(fn::asset_download(rdram, ctx, nullptr, model_sections, nullptr, 2u, model_asset_dir, type));
    if (block == 0) {
        ctx->r2 = type_load::model_failed;
        return;
    }
    // This check precedes the first table write, so a rejected model needs nothing undone beyond
    // freeing its block.
    if (!model_fits(rdram, type, block)) {
        heap::free(rdram, ctx, block);
        ctx->r2 = type_load::model_failed;
        return;
    }
    Section s[model_sections];
    for (uint32_t n = 0; n < model_sections; n++) s[n] = section_of(rdram, block, n);
    // The vertices have no section entry of their own: they start right behind the header.
    const vaddr first_vertex = block + model_header;
    write_u32(rdram, char_type_models + 4 * type, first_vertex);
    const vaddr section_tables[] = {char_type_vertex_groups, char_type_display_lists, char_type_skeletons,
                                    char_type_textures, char_type_model_section4, char_type_display_lists_alt};
    // The order of section_tables must match sections 0 to 5. Section 6 gets no table;
    // char_type_joint_byte finds it through the block header.
    for (uint32_t n = 0; n < 6; n++) write_u32(rdram, section_tables[n] + 4 * type, s[n].at);
    write_u16(rdram, char_type_vertex_group_counts + 2 * type, static_cast<uint16_t>(s[0].size / 4));
    // The vertices run up to the next section, which is section 1 when there is no section 0. If
    // neither lies above the first vertex, the count is 0.
    const vaddr vertices_end = s[0].at != 0 ? s[0].at : s[1].at;
    write_u16(rdram, char_type_vertex_counts + 2 * type,
              static_cast<uint16_t>(vertices_end > first_vertex ? (vertices_end - first_vertex) / dl_vertex::size : 0));
    write_u16(rdram, char_type_display_list_counts + 2 * type, static_cast<uint16_t>(s[1].size / 4));
    // Each entry is relocated first and then read back, because the walk over the list's commands
    // needs the final address, not the offset.
    for (const Section& table : {s[1], s[5]}) {
        each_list(rdram, table, [&](vaddr entry) {
            fn::model_word_relocate(rdram, ctx, into(entry), block);
            fn::model_dl_relocate(rdram, ctx, ptr(read_u32(rdram, entry)), block);
        });
    }
    // Must be stored before the texture load, which takes its loop count from this table.
    write_u16(rdram, char_type_texture_counts + 2 * type, static_cast<uint16_t>(s[3].size / texture_record_size));
    write_u16(rdram, char_type_joint_counts + 2 * type, static_cast<uint16_t>(s[2].size / skeleton_joint_size));

    uint32_t failed = 0;
    if (load_textures != 0) {
        failed |= U32(fn::char_type_load_textures(rdram, ctx, type));
        if (failed == 0) patch_texture_addresses(rdram, ctx, type);
    }
    // From here on a step runs only while failed is still 0, so the returned value comes from the
    // first step that failed.
    if (failed == 0) {
        fn::char_type_count_triangles(rdram, ctx, type);
        failed |= U32(fn::char_type_uv_backup(rdram, ctx, type));
    }
    if (failed == 0 && wants_tables(rdram, placement, flags) &&
        fn::char_type_mesh_tables_build(rdram, ctx, type) != 0) {
        failed |= type_load::tables_failed;
    }
    if (failed == 0) failed |= U32(fn::char_type_load_info(rdram, ctx, type, 0u));
    if (failed == 0) failed |= U32(fn::char_type_load_anims(rdram, ctx, type, 0u));

    if (failed != 0) {
        // The info record and the animation table stay: other types may
        // share them, and they load on their own.
        free_word(rdram, ctx, char_type_uv_backups, type);
        // Has to come before the block is freed and the tables cleared: it reads the texture
        // records inside the block and their count from the table.
        fn::char_type_release_textures(rdram, ctx, type);
        free_word(rdram, ctx, char_type_tri_tables, type);
        free_word(rdram, ctx, char_type_tri_records, type);
        heap::free(rdram, ctx, block);
        forget_model(rdram, type);
    }
    ctx->r2 = failed;
}

// Makes a character's type ready for drawing: a missing model is loaded whole, while a loaded one
// only gets the parts an earlier load left out. The character's own model copy comes last.
RECOMP_FUNC void char_type_ensure_loaded(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t type = U32(ctx->r5) & 0xFF;
    const uint32_t index = U32(ctx->r6);
    const uint32_t load_textures = U32(ctx->r7);
    const vaddr placement = load(rdram, c, cr::placement_rec);
    const uint8_t load_arg = load(rdram, c, cr::sub_flags);
    uint32_t result = 0;
    if (!is_type(type) || type_word(rdram, char_type_models, type) == 0) {
        result = U32(fn::char_type_load_model(rdram, ctx, type, 0u, ptr(placement), load_textures, U32(load_arg)));
    } else {
        // The model may have been loaded for a character that did not need the tables, so they are
        // added when the first one that does arrives.
        if (wants_tables(rdram, placement, load_arg) && type_word(rdram, char_type_tri_tables, type) == 0) {
            fn::char_type_mesh_tables_build(rdram, ctx, type);
        }
        const vaddr records = type_word(rdram, char_type_textures, type);
        // The first record speaks for the whole set, since char_type_load_textures writes a result
        // into every record. The count is tested first, so an empty set reads no record.
        if (load_textures != 0 && type_half(rdram, char_type_texture_counts, type) != 0 &&
            read_u32(rdram, records) < loaded_texture) {
            result = U32(fn::char_type_load_textures(rdram, ctx, type));
            if (result == 0) patch_texture_addresses(rdram, ctx, type);
        }
    }
    // The copy is allocated only once the type is ready; otherwise the load's failure value is
    // returned.
    if (result == 0) result = U32(fn::char_model_copy_alloc(rdram, ctx, into(c), index));
    ctx->r2 = result;
}

RECOMP_FUNC void char_type_load_info(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF;
    ctx->r2 = 0;
    // An info record that is already present is kept, so repeated calls cost nothing and return 0.
    if (!is_type(type) || type_word(rdram, char_type_infos, type) != 0) return;
    const vaddr block = U32(fn::asset_download(rdram, ctx, nullptr, 2u, nullptr, 2u, info_asset_dir, type));
    vaddr info = block != 0 ? read_u32(rdram, block) : 0;
    // The first word of the block must point back into the block. A zero word fails too, being
    // below block, and the block is then freed.
    if (block != 0 && (info < block || info >= loaded_block_end(rdram, block))) {
        std::fprintf(stderr, "[game] character type %u: the info asset has no record inside it\n", type);
        heap::free(rdram, ctx, block);
        info = 0;
    }
    // The table keeps the record's address, not the block's. After a failure it holds 0, so a
    // later call tries again.
    write_u32(rdram, char_type_infos + 4 * type, info);
    ctx->r2 = info == 0 ? type_load::info_failed : 0;
}

RECOMP_FUNC void char_type_load_textures(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF;
    const vaddr records = type_word(rdram, char_type_textures, type);
    const uint32_t count = type_half(rdram, char_type_texture_counts, type);
    uint32_t failed = 0;
    // One failed texture does not end the loop. Each record's first word receives either an
    // address or the failure marker, which char_type_release_textures relies on; the asset number
    // at +4 stays untouched.
    for (uint32_t i = 0; i < count; i++) {
        const vaddr r = records + texture_record_size * i;
        const uint32_t address = U32(fn::asset_load_inflate(rdram, ctx, read_u32(rdram, r + 4), nullptr,
                                                            texture_retention, 1u));
        write_u32(rdram, r, address);
        if (address == failed_texture) failed |= type_load::texture_failed;
    }
    ctx->r2 = failed;
}

RECOMP_FUNC void char_type_release_textures(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF;
    const vaddr records = type_word(rdram, char_type_textures, type);
    const uint32_t count = type_half(rdram, char_type_texture_counts, type);
    for (uint32_t i = 0; i < count; i++) {
        const vaddr r = records + texture_record_size * i;
        const uint32_t address = read_u32(rdram, r), number = read_u32(rdram, r + 4);
        // Only loaded textures are released. A model load that skipped its textures can still be
        // undone through here, so a first word equal to the asset number is passed over, as is the
        // failure marker.
        if (address != failed_texture && address != number) fn::texture_release_now(rdram, ctx, number);
    }
}

RECOMP_FUNC void char_type_joint_byte(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF;
    const uint32_t n = U32(ctx->r5);
    const vaddr block = is_type(type) ? block_of(rdram, type) : 0;
    const Section s6 = block != 0 ? section_of(rdram, block, 6) : Section{0, 0};
    // Returns 255 when there is no such byte. With a size of 12, n = 11 reads the last byte and n
    // = 12 gives 255. For n = 0xFFFFFFFF the sum n + 1 wraps to 0 and would pass the size test,
    // hence the separate check.
    ctx->r2 = s6.at == 0 || s6.size < n + 1 || n + 1 == 0 ? 255 : read_u8(rdram, s6.at + n);
}

RECOMP_FUNC void char_type_uv_backup(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF;
    ctx->r2 = 0;
    // An existing copy is never replaced, so the coordinates saved first are the ones kept.
    if (type != uv_type || type_word(rdram, char_type_uv_backups, type) != 0) return;
    const vaddr model = type_word(rdram, char_type_models, type);
    const vaddr groups = type_word(rdram, char_type_vertex_groups, type);
    // The first word of the vertex groups is the index of the starting vertex; without groups the
    // copy starts at vertex 0.
    const vaddr first = model + dl_vertex::size * (groups != 0 ? read_u32(rdram, groups) : 0);
    // The first test rejects an index so large that the address wrapped round below the model; the
    // second keeps all 94 vertices inside the block.
    if (first < model || first + dl_vertex::size * uv_vertices > loaded_block_end(rdram, model)) {
        std::fprintf(stderr, "[game] character type %u: its coordinate vertices lie outside the model\n", type);
        ctx->r2 = 1;
        return;
    }
    // The allocation may fail; that is reported as 1, which makes char_type_load_model undo the
    // load.
    const vaddr copy = heap::alloc(rdram, ctx, {4 * uv_vertices, heap::Owner::level, heap::Align::mode0,
                                               heap::Direction::lowest, heap::Policy::may_fail});
    if (copy == 0) {
        ctx->r2 = 1;
        return;
    }
    for (uint32_t i = 0; i < uv_vertices; i++) {
        // Takes the two 16-bit values at +8 and +10 of each vertex and packs them side by side, so
        // vertex i lies at copy + 4 * i.
        write_u16(rdram, copy + 4 * i, read_u16(rdram, first + dl_vertex::size * i + 8));
        write_u16(rdram, copy + 4 * i + 2, read_u16(rdram, first + dl_vertex::size * i + 10));
    }
    write_u32(rdram, char_type_uv_backups + 4 * type, copy);
    ctx->r2 = 0;
}

RECOMP_FUNC void char_type_count_triangles(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF;
    const vaddr table = type_word(rdram, char_type_display_lists, type);
    uint32_t count = 0;
    if (table != 0 && type_half(rdram, char_type_display_list_counts, type) != 0) {
        // Only the first list of the table is counted.
        walk_list(rdram, read_u32(rdram, table), [&](vaddr, uint32_t w0) {
            const uint32_t op = w0 >> 24;
            // A command adds one, two or four triangles by its top byte: a list with 0x05, 0x06
            // and 0x10 comes to 1 + 2 + 4 = 7.
            count += op == 0x05 ? 1 : op == 0x06 ? 2 : op >= 0x10 && op <= 0x1F ? 4 : 0;
        });
    }
    // Written even when there is no list, so the entry then becomes 0; the count is cut to 16
    // bits.
    write_u16(rdram, char_type_triangle_counts + 2 * type, static_cast<uint16_t>(count));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_type_load_model, 0x1503CF20, 0),
    GAME_FUNC(model_dl_relocate, 0x1503D368, 0),
    GAME_FUNC(char_type_load_info, 0x1503D774, 0),
    GAME_FUNC(char_type_uv_backup, 0x1503D804, 0),
    GAME_FUNC(char_type_count_triangles, 0x1503D984, 0),
    GAME_FUNC(char_type_joint_byte, 0x1503DA3C, 0),
    GAME_FUNC(char_type_ensure_loaded, 0x1503DA9C, 0),
    GAME_FUNC(char_type_load_textures, 0x1503DC3C, 0),
    GAME_FUNC(char_type_release_textures, 0x1503DD1C, 0),
};
} // namespace

// A const object at namespace scope is private to its source file by default; extern lets other
// files link to this table.
extern const FunctionTable type_asset_functions = functions;

} // namespace game
