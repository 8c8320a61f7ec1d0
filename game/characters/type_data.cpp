// Giving up a character type's shared data: the info record and animation
// table once no character uses them, the model and its textures after the
// type's hold time ran out.
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/kernel/heap.h"
#include "game/kit.h"

namespace game {

using namespace character_life_data;
namespace cr = character_record;

namespace {

// Owner tag 3: the heap ages the block out two frames on, not this call.
inline constexpr heap::Owner handed_to_release = heap::Owner::two_frames;
// A texture reference whose first word is below this value is not released.
inline constexpr uint32_t loaded_texture = 0x10000000;

vaddr model_of(uint8_t* rdram, uint32_t type) { return read_u32(rdram, type_models + 4 * type); }
vaddr info_of(uint8_t* rdram, uint32_t type) { return read_u32(rdram, character_data::char_type_info + 4 * type); }
vaddr table_of(uint8_t* rdram, uint32_t type) { return read_u32(rdram, character_data::char_anim_tables + 4 * type); }
// The variants field points to a list of type numbers, one byte each. The index is not checked, so
// it must be below the character's variant_count.
uint8_t entry_of(uint8_t* rdram, vaddr ch, uint32_t i) { return read_u8(rdram, load(rdram, ch, cr::variants) + i); }

// Takes the address of the word holding the pointer, not the block itself. Zeroing the word makes
// a repeated call do nothing.
void free_and_clear(uint8_t* rdram, recomp_context* ctx, vaddr word) {
    if (const vaddr block = read_u32(rdram, word)) {
        heap::free(rdram, ctx, block);
        write_u32(rdram, word, 0);
    }
}

} // namespace

// Works through each type in the character's variant list and gives up what no other character
// needs. The model itself stays; char_type_assets_collect frees it later.
RECOMP_FUNC void char_type_data_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t type = load(rdram, c, cr::type);
    if (type == cr::no_type || model_of(rdram, type) == 0) return;
    StackFrame frame(rdram, ctx, 0x30);
    fn::char_model_copies_release(rdram, ctx, into(c));

    const uint32_t entries = load(rdram, c, cr::variant_count);
    for (uint32_t n = 0; n < entries; n++) {
        const uint8_t e = entry_of(rdram, c, n);
        // Read afresh for each entry: one whose table was given up earlier in this loop now reads
        // zero, so the same block is not tagged twice.
        const vaddr e_table = table_of(rdram, e), e_info = info_of(rdram, e);
        bool table_unused = true, info_unused = true, textures_unused = true;
        for (uint32_t slot = 0; slot < character_data::searched_slots; slot++) {
            const vaddr other = character_of_slot(slot);
            // The character itself is left out, so its data counts as unused even while its record
            // is still filled in.
            if (other == c || load(rdram, other, cr::class_word) == 0) continue;
            if (load(rdram, other, cr::type) == cr::no_type || load(rdram, other, cr::sub_kind) == 2) continue;
            for (uint32_t k = 0; k < load(rdram, other, cr::variant_count); k++) {
                const uint8_t v = entry_of(rdram, other, k);
                if (v == e) textures_unused = false;
                // Pointers are compared, not type numbers, because different types can share one
                // table. The zero test keeps two types without a table from counting as a match.
                if (table_of(rdram, v) != 0 && table_of(rdram, v) == e_table) table_unused = false;
                if (info_of(rdram, v) != 0 && info_of(rdram, v) == e_info) info_unused = false;
            }
        }
        if (table_unused && e_table != 0) {
            // The stored pointer lies info_header bytes into the block, while the heap is given
            // the address where the block starts.
            heap::set_tag(rdram, ctx, e_table - info_header, handed_to_release);
            // Types sharing the table lose it too.
            for (uint32_t t = 0; t < type_count; t++) {
                if (table_of(rdram, t) == e_table) write_u32(rdram, character_data::char_anim_tables + 4 * t, 0);
            }
        }
        if (info_unused && e_info != 0) {
            heap::set_tag(rdram, ctx, e_info - info_header, handed_to_release);
            write_u32(rdram, character_data::char_type_info + 4 * e, 0);
        }
        if (textures_unused && model_of(rdram, e) != 0) {
            // The character's own type's texture blocks go with it.
            if (read_u32(rdram, texture_blocks + 4 * type) != 0) {
                // Both words are zeroed once freed, so a later variant that reaches this point
                // finds nothing left to free.
                free_and_clear(rdram, ctx, texture_blocks + 4 * type);
                free_and_clear(rdram, ctx, texture_blocks_b + 4 * type);
            }
            free_and_clear(rdram, ctx, texture_blocks_c + 4 * type);
        }
    }
}

// Counts down each type's hold by one per call and frees the model on the call that finds it at 1.
// A hold of 3 therefore lasts through two calls and ends in the third.
RECOMP_FUNC void char_type_assets_collect(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x30);
    for (uint32_t t = 0; t < type_count; t++) {
        const uint8_t hold = read_u8(rdram, hold_counts + t);
        if (hold == hold_for_room || hold == 0) continue;
        const vaddr model = model_of(rdram, t);
        // While the type still has a texture block the model is kept, yet the count drops to 0 all
        // the same, so later calls skip the type until a new hold is set.
        if (hold == 1 && model != 0 && read_u32(rdram, texture_blocks + 4 * t) == 0) {
            for (uint32_t slot = 0; slot < character_data::searched_slots; slot++) {
                const vaddr c = character_of_slot(slot);
                if (load(rdram, c, cr::class_word) == 0) continue;
                for (uint32_t i = 0; i < load(rdram, c, cr::variant_count); i++) {
                    for (uint32_t w = 0; w < 2; w++) {
                        // Each variant has two model words. Those naming this model are cleared
                        // before the block is freed, so that no character keeps a pointer into
                        // released memory.
                        if (load(rdram, c, cr::models[2 * i + w]) == model) store(rdram, c, cr::models[2 * i + w], 0u);
                    }
                    if (entry_of(rdram, c, i) == t) fn::char_model_copy_release(rdram, ctx, into(c), i);
                }
            }
            const vaddr refs = read_u32(rdram, texture_refs + 4 * t);
            const uint32_t count = read_u16(rdram, texture_ref_counts + 2 * t);
            for (uint32_t k = 0; k < count; k++) {
                // References are 12 bytes each: the first word tells whether the texture is
                // loaded, the second is what the release call takes.
                if (read_u32(rdram, refs + 12 * k) >= loaded_texture) {
                    fn::char_asset_release(rdram, ctx, read_u32(rdram, refs + 12 * k + 4));
                }
            }
            heap::free(rdram, ctx, model - model_header);
            write_u8(rdram, model_use_counts + t, 0);
            // With this word zero, char_type_data_release returns at once for characters of this
            // type.
            write_u32(rdram, type_models + 4 * t, 0);
        }
        write_u8(rdram, hold_counts + t, hold - 1);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_type_data_release, 0x15084558, 0),
    GAME_FUNC(char_type_assets_collect, 0x15084A18, 0),
};
} // namespace

extern const FunctionTable type_data_functions = functions;

} // namespace game
