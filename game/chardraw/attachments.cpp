// The attachment list: creating records from attach descriptors, acquiring
// their models, looking them up, and freeing them.
#include "game/chardraw/attachments.h"

#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/chardraw/model_assets.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/emitters/effect_assets.h"

namespace game {

using namespace attachment_data;
namespace ca = char_attachment;
namespace cr = character_record;

namespace {

// These requests may fail, so each caller has to handle address 0. Records and offsets use mode0
// alignment; matrices and vertex copies use mode2.
heap::Request block(uint32_t size, heap::Align align) {
    return {size, heap::Owner::level, align, heap::Direction::lowest, heap::Policy::may_fail};
}

vaddr list_head(uint8_t* rdram) { return read_u32(rdram, char_attachment_list); }

// Blocks a display list of this or the last frame may still read are
// re-tagged to live until the heap's sweep; mode 1 frees at once.
void hand_back(uint8_t* rdram, recomp_context* ctx, vaddr b, uint32_t mode) {
    // Accepting 0 lets the free pass on fields that were never filled.
    if (b == 0) return;
    if (mode == 0) {
        heap::set_tag(rdram, ctx, b, heap::Owner::three_frames);
    } else {
        heap::free(rdram, ctx, b);
    }
}

void free_record(uint8_t* rdram, recomp_context* ctx, vaddr r, uint32_t mode) {
    fn::char_attachment_free(rdram, ctx, ptr(r), mode);
}

// The n-th record of the owner id and set, newest first, or 0.
vaddr find(uint8_t* rdram, uint8_t id, uint32_t set, uint32_t n) {
    for (vaddr r = list_head(rdram); r != 0; r = load(rdram, r, ca::next)) {
        if (load(rdram, r, ca::owner_id) != id || load(rdram, r, ca::set) != set) continue;
        if (n == 0) return r;
        n--;
    }
    return 0;
}

} // namespace

namespace {

// Returns the new record, or 0 when the character has no id, the attachment is a refused
// duplicate, or memory or the model could not be had. The caller cannot tell these cases apart.
vaddr create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t model = static_cast<uint8_t>(ctx->r5), joint = static_cast<uint8_t>(ctx->r6);
    const uint8_t flags = static_cast<uint8_t>(ctx->r7);
    const uint8_t byte4 = static_cast<uint8_t>(arg_word(rdram, ctx, 4));
    const uint8_t matrix_mode = static_cast<uint8_t>(arg_word(rdram, ctx, 5));
    const uint16_t lifetime = static_cast<uint16_t>(arg_word(rdram, ctx, 6));
    const uint8_t set = static_cast<uint8_t>(arg_word(rdram, ctx, 7));
    const uint8_t handler = static_cast<uint8_t>(arg_word(rdram, ctx, 8));
    const vaddr filter = arg_word(rdram, ctx, 9);
    const int8_t instance_anims = static_cast<int8_t>(arg_word(rdram, ctx, 10));
    const uint16_t parent_set = static_cast<uint16_t>(arg_word(rdram, ctx, 11));
    const uint16_t parent_joint = static_cast<uint16_t>(arg_word(rdram, ctx, 12));
    const uint8_t id = load(rdram, c, cr::id);
    if (id == 0) return 0;
    // Without the duplicates flag, one owner cannot get the same model in the same set twice. The
    // same model in another set is still accepted.
    if ((flags & attachment_flags::duplicates) == 0) {
        for (vaddr r = list_head(rdram); r != 0; r = load(rdram, r, ca::next)) {
            if (load(rdram, r, ca::owner_id) == id && load(rdram, r, ca::set) == set && load(rdram, r, ca::model) == model) {
                return 0;
            }
        }
    }
    const vaddr r = heap::alloc(rdram, ctx, block(ca::size, heap::Align::mode0));
    if (r == 0) return 0;
    // The record is linked before it is filled and before its model is loaded, so a later failure
    // can go through the ordinary free, which unlinks it.
    const vaddr head = list_head(rdram);
    if (head != 0) store(rdram, head, ca::prev, r);
    store(rdram, r, ca::next, head);
    store(rdram, r, ca::prev, 0u);
    write_u32(rdram, char_attachment_list, r);

    store(rdram, r, ca::owner_id, id);
    store(rdram, r, ca::model, model);
    store(rdram, r, ca::joint, joint);
    store(rdram, r, ca::alpha, 255);
    store(rdram, r, ca::flags, flags);
    // Stays 0 until the first update, and drawing skips the record until then.
    store(rdram, r, ca::updated, 0);
    store(rdram, r, ca::set, set);
    store(rdram, r, ca::handler, handler);
    store(rdram, r, ca::own_vertices, 0);
    store(rdram, r, ca::loaded, 0);
    // Without a filter the entries become 0, which switches the animation test in the update off.
    for (uint32_t i = 0; i < 3; i++) store(rdram, r, ca::anim_filter[i], filter != 0 ? read_u16(rdram, filter + 2 * i) : 0);
    store(rdram, r, ca::hidden_lists, 0);
    store(rdram, r, ca::list_count, 0);
    store(rdram, r, ca::desc_byte4, byte4);
    store(rdram, r, ca::matrix_mode, matrix_mode);
    store(rdram, r, ca::instance_anims, instance_anims);
    store(rdram, r, ca::texture_a, 0);
    store(rdram, r, ca::texture_b, 0);
    // A requested lifetime of 0 means no limit. Stored as it is, it would have the record removed
    // at its next update.
    store(rdram, r, ca::lifetime, lifetime == 0 ? unlimited : lifetime);
    store(rdram, r, ca::parent_set, parent_set);
    store(rdram, r, ca::parent_joint, parent_joint);
    store(rdram, r, ca::spin, 0);
    // The free and the model load take a nonzero value here as a real address, so these fields
    // must be 0 before either can run.
    for (const RecordField<uint32_t> f : {ca::lists, ca::vertices[0], ca::vertices[1], ca::model_extra, ca::matrix_buffer,
                                          ca::offset, ca::instance, ca::mirror_matrices[0], ca::mirror_matrices[1]}) {
        store(rdram, r, f, 0u);
    }
    store(rdram, r, ca::handler_word, 0);
    store(rdram, r, ca::handler_word2, 0);
    store(rdram, r, ca::scale, 1.0f);

    bool failed = false;
    // Only these records get a frame matrix of their own. The others are drawn with their
    // instance's matrices, a parent's or the joint's.
    if (matrix_mode == scaled_matrix_mode || (flags & attachment_flags::matrix_buffer) != 0) {
        const vaddr m = heap::alloc(rdram, ctx, block(matrix_buffer_bytes, heap::Align::mode2));
        store(rdram, r, ca::matrix_buffer, m);
        failed = m == 0;
    }
    if (!failed) failed = fn::char_attachment_load_model(rdram, ctx, into(r), ptr(c)) != 0;
    if (failed) {
        // No display list has seen this record yet, so mode 1 can free its blocks at once. It also
        // skips func_15031C14, just as this path never reaches func_15031A50 below.
        free_record(rdram, ctx, r, 1);
        return 0;
    }
    fn::func_15031A50(rdram, ctx, into(r), into(c));
    return r;
}

// 0 when the model was acquired (or already was), 1 when it failed.
uint32_t load_model(uint8_t* rdram, recomp_context* ctx, vaddr r, vaddr owner) {
    // A nonzero list address marks a model already acquired, so a second call does not load it or
    // take its memory again.
    if (load(rdram, r, ca::lists) != 0) return 0;

    StackFrame frame(rdram, ctx, 0x38);
    const vaddr data_out = frame.at(0x30);
    write_u32(rdram, data_out, 0);
    const uint32_t model = load(rdram, r, ca::model);
    const int8_t anims = load(rdram, r, ca::instance_anims);
    gpr failed;
    // -1 asks for the plain model. Any other value creates an instance, whose address goes into
    // the record and makes the update drive its pose. The field is signed, so that -1 survives the
    // byte.
    if (anims == -1) {
        failed = fn::model_asset_load(rdram, ctx, model, into(r + ca::lists), into(r + ca::list_count),
                                      into(data_out), into(r + ca::model_extra), nullptr, nullptr);
    } else {
        failed = fn::model_instance_create(rdram, ctx, model, U32(static_cast<int32_t>(anims)), into(r + ca::lists),
                                           into(r + ca::list_count), into(data_out), into(r + ca::model_extra),
                                           into(r + ca::instance));
    }
    // The loaded mark is still 0 here, so the free will not release a model that was never
    // acquired.
    if (failed != 0) return 1;
    // The model is held from here on: a failed copy below leaves it to
    // the free to give back.
    store(rdram, r, ca::loaded, 1);
    const vaddr data = read_u32(rdram, data_out);
    // The data block runs up to the start of the lists, so their distance is its size: lists 0x400
    // bytes after the data give 0x400 bytes to copy.
    const uint32_t bytes = load(rdram, r, ca::lists) - data;
    // The vertices are copied only if the record does not ask for shared ones, the owner's two
    // lighting bits equal exactly 8, and the model has its extra data. An owner with both bits set
    // uses the shared vertices.
    const bool private_copy = (load(rdram, r, ca::flags) & attachment_flags::shared_vertices) == 0 &&
                              (load(rdram, owner, cr::draw_flags) & 0x0C) == 8 && load(rdram, r, ca::model_extra) != 0;
    if (private_copy) {
        const vaddr a = heap::alloc(rdram, ctx, block(bytes, heap::Align::mode2));
        if (a == 0) return 1;
        const vaddr b = heap::alloc(rdram, ctx, block(bytes, heap::Align::mode2));
        if (b == 0) {
            // The first copy is not in the record yet, so the free could not find it and it has to
            // be given back here.
            heap::free(rdram, ctx, a);
            return 1;
        }
        fn::bcopy(rdram, ctx, ptr(data), into(a), bytes);
        fn::bcopy(rdram, ctx, ptr(data), into(b), bytes);
        // One copy for each frame parity; draw_one points segment 1 at the current one. The
        // own_vertices mark tells the free that these blocks belong to the record.
        store(rdram, r, ca::vertices[0], a);
        store(rdram, r, ca::vertices[1], b);
        store(rdram, r, ca::own_vertices, 1);
    } else {
        // Both parities point at the model's own data. The mark stays 0, so the free leaves that
        // memory to the asset release.
        store(rdram, r, ca::vertices[0], data);
        store(rdram, r, ca::vertices[1], data);
    }
    return 0;
}

} // namespace

RECOMP_FUNC void char_attachment_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = create(rdram, ctx);
    ctx->r2 = reg_of(r);
}

RECOMP_FUNC void char_attachment_load_model(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t result = load_model(rdram, ctx, U32(ctx->r4), U32(ctx->r5));
    ctx->r2 = result;
}

RECOMP_FUNC void char_attachment_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const uint32_t mode = U32(ctx->r5);
    // Runs first, while the record is still linked and its fields are intact.
    if (mode == 0) fn::func_15031C14(rdram, ctx, ptr(r));
    // Tests the mark and not the pointers, because a failed vertex copy leaves a model that is
    // held but has no copies. That model still has to be released here.
    if (load(rdram, r, ca::loaded) != 0) {
        if (load(rdram, r, ca::own_vertices) != 0) {
            hand_back(rdram, ctx, load(rdram, r, ca::vertices[0]), mode);
            hand_back(rdram, ctx, load(rdram, r, ca::vertices[1]), mode);
        }
        if (const vaddr inst = load(rdram, r, ca::instance)) fn::model_instance_free(rdram, ctx, ptr(inst));
        fn::effect_asset_release(rdram, ctx, U32(load(rdram, r, ca::model)));
    }
    hand_back(rdram, ctx, load(rdram, r, ca::matrix_buffer), mode);
    // Freed at once in either mode: the offset is read when the frame matrix is computed, and no
    // display list points to it.
    if (const vaddr o = load(rdram, r, ca::offset)) heap::free(rdram, ctx, o);
    hand_back(rdram, ctx, load(rdram, r, ca::mirror_matrices[0]), mode);
    hand_back(rdram, ctx, load(rdram, r, ca::mirror_matrices[1]), mode);

    const vaddr next = load(rdram, r, ca::next), prev = load(rdram, r, ca::prev);
    // Unlinking covers each position: freeing the head moves the list start to the next record,
    // whose back link becomes 0, and freeing the only record leaves the list empty.
    if (list_head(rdram) == r) write_u32(rdram, char_attachment_list, next);
    if (prev != 0) store(rdram, prev, ca::next, next);
    if (next != 0) store(rdram, next, ca::prev, prev);
    heap::free(rdram, ctx, r);
}

RECOMP_FUNC void char_remove_attachment_nth(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t id = load(rdram, U32(ctx->r4), cr::id);
    const uint32_t set = U32(ctx->r5) & 0xFF;
    uint32_t n = U32(ctx->r6) & 0xFF;
    uint32_t removed = 0;
    if (id != 0) {
        for (vaddr r = list_head(rdram); r != 0;) {
            const vaddr next = load(rdram, r, ca::next);
            if (load(rdram, r, ca::owner_id) == id && load(rdram, r, ca::set) == set) {
                // With all_of_set the counter is never lowered, so each match is freed. Otherwise
                // n counts the matches to pass over: n = 2 skips two, frees the third and stops.
                // The result is 1 if anything was freed.
                if (n == all_of_set || n == 0) {
                    free_record(rdram, ctx, r, 0);
                    removed = 1;
                    if (n == 0) break;
                } else {
                    n--;
                }
            }
            r = next;
        }
    }
    ctx->r2 = removed;
}

RECOMP_FUNC void char_remove_attachments(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t removed = fn::char_remove_attachment_nth(rdram, ctx, ptr(U32(ctx->r4)), U32(ctx->r5), all_of_set);
    ctx->r2 = reg_of(removed);
}

RECOMP_FUNC void char_remove_all_attachments(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t id = load(rdram, U32(ctx->r4), cr::id);
    uint32_t removed = 0;
    if (id != 0) {
        for (vaddr r = list_head(rdram); r != 0;) {
            // The link has to be read before the free, which gives the record's memory back.
            const vaddr next = load(rdram, r, ca::next);
            if (load(rdram, r, ca::owner_id) == id) {
                free_record(rdram, ctx, r, 0);
                removed = 1;
            }
            r = next;
        }
    }
    ctx->r2 = removed;
}

RECOMP_FUNC void char_find_attachment(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t id = load(rdram, U32(ctx->r4), cr::id);
    // Id 0 finds nothing. Set and index are cut to a byte, as in the removal.
    ctx->r2 = id == 0 ? 0 : reg_of(find(rdram, id, U32(ctx->r5) & 0xFF, U32(ctx->r6) & 0xFF));
}

RECOMP_FUNC void char_first_attachment(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t id = load(rdram, U32(ctx->r4), cr::id);
    vaddr r = list_head(rdram);
    while (r != 0 && load(rdram, r, ca::owner_id) != id) r = load(rdram, r, ca::next);
    ctx->r2 = reg_of(r);
}

RECOMP_FUNC void attachment_find_in_set(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t set = U32(ctx->r4) & 0xFF;
    const vaddr c = U32(ctx->r5);
    // Remembers the newest record of the set from any owner, but the search goes on, since one
    // belonging to `c` further down the list is preferred. With `c` 0 this fallback is the result.
    vaddr anyone = 0;
    for (vaddr r = list_head(rdram); r != 0; r = load(rdram, r, ca::next)) {
        if (load(rdram, r, ca::set) != set) continue;
        if (c != 0 && load(rdram, r, ca::owner_id) == load(rdram, c, cr::id)) {
            ctx->r2 = reg_of(r);
            return;
        }
        if (anyone == 0) anyone = r;
    }
    ctx->r2 = reg_of(anyone);
}

RECOMP_FUNC void char_attachments_collect(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t id = load(rdram, U32(ctx->r4), cr::id);
    const vaddr out = U32(ctx->r5);
    uint32_t count = 0;
    for (vaddr r = list_head(rdram); r != 0; r = load(rdram, r, ca::next)) {
        // Nothing here bounds the count, so the caller's array must have room for all of the
        // owner's records. They are written newest first.
        if (load(rdram, r, ca::owner_id) == id) write_u32(rdram, out + 4 * count++, r);
    }
    ctx->r2 = count;
}

RECOMP_FUNC void char_attachment_set_opacity(uint8_t* rdram, recomp_context* ctx) {
    // Taken before the lookup, because the call may overwrite the argument registers. An alpha of
    // 0 makes the draw passes skip the record without removing it.
    const uint8_t alpha = static_cast<uint8_t>(ctx->r6);
    const vaddr r = U32(fn::char_find_attachment(rdram, ctx, ptr(U32(ctx->r4)), U32(ctx->r5), U32(ctx->r7)));
    if (r != 0) store(rdram, r, ca::alpha, alpha);
}

RECOMP_FUNC void attachments_swap_owner(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t a = static_cast<uint8_t>(ctx->r4), b = static_cast<uint8_t>(ctx->r5);
    for (vaddr r = list_head(rdram); r != 0; r = load(rdram, r, ca::next)) {
        const uint8_t id = load(rdram, r, ca::owner_id);
        if (id == a) {
            store(rdram, r, ca::owner_id, b);
        } else if (id == b) {
            store(rdram, r, ca::owner_id, a);
        }
    }
}

RECOMP_FUNC void char_attachment_set_offset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    uint32_t values[6];
    // All six words are read before the allocation, which may overwrite the registers some of them
    // arrive in. They are float bit patterns and are stored unconverted: translation first, then
    // angles.
    for (uint32_t i = 0; i < 6; i++) values[i] = arg_word(rdram, ctx, 1 + i);
    const vaddr o = heap::alloc(rdram, ctx, block(offset_bytes, heap::Align::mode0));
    // On failure the record keeps whatever offset it had.
    if (o == 0) return;
    store(rdram, r, ca::offset, o);
    for (uint32_t i = 0; i < 6; i++) write_u32(rdram, o + 4 * i, values[i]);
    // The offset acts only through the frame matrix, and update_record computes that only for a
    // record with a matrix buffer. If this allocation fails the field stays 0 and the offset has
    // no effect.
    if (load(rdram, r, ca::matrix_buffer) == 0) {
        store(rdram, r, ca::matrix_buffer, heap::alloc(rdram, ctx, block(matrix_buffer_bytes, heap::Align::mode2)));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_attachment_load_model, 0x1502FFD8, 0),
    GAME_FUNC(char_attachment_free, 0x15030158, 0),
    GAME_FUNC(char_remove_attachments, 0x150302F0, 0),
    GAME_FUNC(char_remove_attachment_nth, 0x15030310, 0),
    GAME_FUNC(char_remove_all_attachments, 0x150303E4, 0),
    GAME_FUNC(char_attachment_create, 0x15030AF4, 0),
    GAME_FUNC(char_attachment_set_offset, 0x15030D54, 0),
    GAME_FUNC(char_attachment_set_opacity, 0x1503192C, 0),
    GAME_FUNC(char_find_attachment, 0x1503195C, 0),
    GAME_FUNC(attachment_find_in_set, 0x150319CC, 0),
    GAME_FUNC(char_attachments_collect, 0x15033E28, 0),
    GAME_FUNC(char_first_attachment, 0x15033E84, 0),
    GAME_FUNC(attachments_swap_owner, 0x15033EC4, 0),
};
} // namespace

// `extern` gives the const table external linkage, which it would not have by default.
extern const FunctionTable attachment_functions = functions;

} // namespace game
