// The counted cache of small numbered models and the model instances that
// pose them with animations of their own.
#include "game/chardraw/model_assets.h"

#include <algorithm>
#include <cstdio>

#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/chardraw/pose.h"
#include "game/framework/asset_tree.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "game/modes/dl_relocate.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/emitters/effect_assets.h"
#include "game/gfx/skeletal_pose.h"

namespace game {

using namespace model_cache;
namespace mi = model_instance;

namespace {

constexpr uint32_t model_asset_dir = 9;
constexpr uint32_t texture_retention = 0x3E;

void write_if(uint8_t* rdram, vaddr out, uint32_t value) {
    if (out != 0) write_u32(rdram, out, value);
}

// The display-list table and every list it names lie in the asset.
bool lists_fit(uint8_t* rdram, uint32_t n, vaddr asset) {
    const vaddr end = loaded_block_end(rdram, asset);
    const vaddr table = read_u32(rdram, asset);
    const uint32_t bytes = read_u32(rdram, asset + 4);
    // The bounds of table are tested before end - table is taken, since that unsigned difference
    // would wrap for a table past the end.
    bool fits = table >= asset && table <= end && bytes <= end - table;
    // At this point the entries are still offsets from the asset, hence the comparison with its
    // size; once model_asset_load has turned them into addresses this test no longer applies. The
    // loop stops at the first bad entry and does not start if the table itself does not fit.
    for (uint32_t i = 0; fits && i < bytes / 4; i++) fits = read_u32(rdram, table + 4 * i) < end - asset;
    if (!fits) std::fprintf(stderr, "[game] model %u: its display lists lie outside the asset; not loaded\n", n);
    return fits;
}

// may_fail means that the allocation can return 0, so each caller has to test for it.
heap::Request instance_block(uint32_t size) {
    return {size, heap::Owner::level, heap::Align::mode2, heap::Direction::lowest, heap::Policy::may_fail};
}

} // namespace

// Returns 0 in r2 on success and 1 on failure, when no output is written and the user count is
// unchanged. The first user loads the asset and prepares it in place; later users share the same
// copy. The table, count and data addresses must be valid, while the others may be 0.
RECOMP_FUNC void model_asset_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    const vaddr table_out = U32(ctx->r5), count_out = U32(ctx->r6), data_out = U32(ctx->r7);
    const vaddr extra_out = arg_word(rdram, ctx, 4);
    const vaddr joints_out = arg_word(rdram, ctx, 5);
    const vaddr joint_count_out = arg_word(rdram, ctx, 6);
    ctx->r2 = 1;
    if (n >= model_count) {
        std::fprintf(stderr, "[game] model number %u is beyond the model cache; not loaded\n", n);
        return;
    }
    const uint8_t users = read_u8(rdram, model_asset_refcounts + n);
    if (users >= max_users) {
        // One more would wrap the count and free the model under its users.
        std::fprintf(stderr, "[game] model %u already has %u users; another is refused\n", n, max_users);
        return;
    }
    StackFrame frame(rdram, ctx, 0x28);
    vaddr asset = 0;
    if (users == 0) {
        asset = U32(fn::asset_download(rdram, ctx, nullptr, 0u, nullptr, 2u, model_asset_dir, n));
        if (asset == 0) {
            // Set again because the calls in between use r2 for their own results.
            ctx->r2 = 1;
            return;
        }
        if (!lists_fit(rdram, n, asset)) {
            heap::free(rdram, ctx, asset);
            ctx->r2 = 1;
            return;
        }
        const vaddr table = read_u32(rdram, asset);
        // Adds the asset's address to each offset and stores it back, so this may run only once
        // per loaded copy: an offset of 0x40 becomes asset + 0x40, and a second pass would add the
        // address twice. That is why it sits in the branch for the first user.
        for (uint32_t i = 0; i < read_u32(rdram, asset + 4) / 4; i++) {
            const vaddr list = read_u32(rdram, table + 4 * i) + asset;
            write_u32(rdram, table + 4 * i, list);
            fn::gfx_dl_load_textures(rdram, ctx, into(list), 0u, 1u, texture_retention,
                                     into(model_asset_texture_lists + 4 * n));
            fn::gfx_dl_relocate(rdram, ctx, into(list), asset);
        }
        write_u32(rdram, model_asset_pointers + 4 * n, asset);
    } else {
        asset = read_u32(rdram, model_asset_pointers + 4 * n);
    }
    write_u32(rdram, table_out, read_u32(rdram, asset));
    write_u8(rdram, count_out, static_cast<uint8_t>(read_u32(rdram, asset + 4) / 4));
    // Raised only after everything has succeeded, so a failed load leaves the count at 0 and the
    // next call tries again.
    write_u8(rdram, model_asset_refcounts + n, users + 1);
    write_u32(rdram, data_out, asset + data_start);
    write_if(rdram, extra_out, read_u32(rdram, asset + 0x10));
    // The joint count is written only together with the joints. Their size is given in bytes at 16
    // per joint, so 0x50 means 5 joints.
    if (joints_out != 0) {
        write_u32(rdram, joints_out, read_u32(rdram, asset + 0x08));
        write_if(rdram, joint_count_out, read_u32(rdram, asset + 0x0C) / 16);
    }
    ctx->r2 = 0;
}

// Builds an instance in steps: the block, a user of the model, two matrix buffers, then the first
// animation. Each failure undoes the steps before it and returns 1 in r2.
RECOMP_FUNC void model_instance_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4), type = U32(ctx->r5);
    const vaddr table_out = U32(ctx->r6), count_out = U32(ctx->r7);
    const vaddr data_out = arg_word(rdram, ctx, 4), extra_out = arg_word(rdram, ctx, 5);
    const vaddr instance_out = arg_word(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr joint_count = frame.at(0x2C);
    const vaddr inst = heap::alloc(rdram, ctx, instance_block(mi::size));
    // Written at once, with 0 if the block could not be had. For later failures r2 is the answer
    // to go by, not this address.
    write_u32(rdram, instance_out, inst);
    ctx->r2 = 1;
    if (inst == 0) return;
    fn::bzero(rdram, ctx, into(inst), 64);
    // These have to follow the bzero, which clears the start of the block they lie in.
    write_u8(rdram, inst + anim_state::prev_frame_bytes, 1);
    write_u8(rdram, inst + anim_state::header_frame_bytes, 1);
    // model_asset_load stores the joint count as a whole word, so it goes through a stack slot and
    // is then narrowed to the instance's byte.
    write_u32(rdram, joint_count, 0);
    if (fn::model_asset_load(rdram, ctx, n, into(table_out), into(count_out), into(data_out), into(extra_out),
                             into(inst + mi::skeleton), into(joint_count)) != 0) {
        heap::free(rdram, ctx, inst);
        ctx->r2 = 1;
        return;
    }
    const uint8_t joints = static_cast<uint8_t>(read_u32(rdram, joint_count));
    store(rdram, inst, mi::joint_count, joints);
    store(rdram, inst, mi::anim_type, type);
    store(rdram, inst, mi::pose_ready, 0);
    // One buffer per frame parity: model_instance_update_pose writes one while the frame before
    // may still be drawn from the other.
    const vaddr a = heap::alloc(rdram, ctx, instance_block(joints * pose_data::matrix_size));
    const vaddr b = heap::alloc(rdram, ctx, instance_block(joints * pose_data::matrix_size));
    store(rdram, inst, mi::joint_matrices[0], a);
    store(rdram, inst, mi::joint_matrices[1], b);
    // Both requests are made before either is tested, so one may have succeeded alone and has to
    // be freed by itself.
    if (a == 0 || b == 0) {
        if (a != 0) heap::free(rdram, ctx, a);
        if (b != 0) heap::free(rdram, ctx, b);
        heap::free(rdram, ctx, inst);
        // The model's user goes with the instance it was taken for.
        fn::effect_asset_release(rdram, ctx, n);
        ctx->r2 = 1;
        return;
    }
    // Restarts at animation 0 with speed 1 and no blend. It comes last because it reads the
    // anim_type stored above.
    fn::model_instance_set_animation(rdram, ctx, into(inst), 1u, 0u, 1.0f, 0.0f, 0u);
    ctx->r2 = 0;
}

// The instance itself serves as the animation state, as its block begins with those fields. The
// type given at creation is passed along with the index.
RECOMP_FUNC void model_instance_set_animation(uint8_t* rdram, recomp_context* ctx) {
    const vaddr inst = U32(ctx->r4);
    const uint32_t restart = U32(ctx->r5), index = U32(ctx->r6);
    const float speed = bits_float(ctx->r7), blend = arg_float(rdram, ctx, 4);
    const uint32_t once = arg_word(rdram, ctx, 5);
    fn::anim_state_start(rdram, ctx, nullptr, nullptr, into(inst), 0u, restart, index, U32(load(rdram, inst, mi::anim_type)),
                         speed, blend, 0.0f, 0.0f, once);
}

// Poses the skeleton into this frame's buffer and then moves the animation on. Without a root
// matrix for this parity, or without memory for the keys, the pose is skipped but the time still
// advances, so the animation does not fall behind.
RECOMP_FUNC void model_instance_update_pose(uint8_t* rdram, recomp_context* ctx) {
    const vaddr inst = U32(ctx->r4);
    const uint32_t parity = read_u8(rdram, frame_parity) & 1;
    const vaddr root = load(rdram, inst, mi::root_matrix[parity]);
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr cursor = frame.at(0x20), offsets = frame.at(0x24);
    vaddr work = 0;
    if (root != 0) {
        // Normally the fixed size is enough; an animation whose keys need more gets a buffer of
        // that size.
        const uint32_t bytes = std::max(mi::work_buffer, anim_key_bytes(rdram, inst));
        work = heap::alloc(rdram, ctx, instance_block(bytes));
    }
    if (work != 0) {
        const vaddr matrices = load(rdram, inst, mi::joint_matrices[parity]);
        const uint32_t joints = load(rdram, inst, mi::joint_count);
        fn::anim_keys_fetch(rdram, ctx, into(inst), nullptr, into(work));
        // The pose call takes the address of a cursor, so matrices is kept apart for the
        // conversion that follows.
        write_u32(rdram, cursor, matrices);
        // A list holding nothing but its end mark: no joint is offset.
        write_u16(rdram, offsets, pose_data::offsets_end);
        fn::skel_pose_matrices(rdram, ctx, into(cursor), ptr(root), ptr(inst), ptr(load(rdram, inst, mi::skeleton)), joints, ptr(offsets), nullptr, 0u);
        // Converts in place, so the buffer no longer holds floats afterwards and has to be posed
        // afresh each time.
        fn::mtx_to_fixed_many(rdram, ctx, into(matrices), joints);
        // Set after the first complete pose and not cleared here, so a later skipped pose leaves
        // it at 1.
        store(rdram, inst, mi::pose_ready, 1);
    }
    // Runs after posing, so the matrices show the time before this step.
    fn::char_animation_advance(rdram, ctx, into(inst), read_f32(rdram, character_frame::frame_time), nullptr, 0u);
    if (work != 0) heap::free(rdram, ctx, work);
}

// Hands over the matrices before the instance, since their addresses are read from it. The user
// count taken at creation is not lowered here.
RECOMP_FUNC void model_instance_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr inst = U32(ctx->r4);
    // The frame being drawn may still read the matrices: the heap's sweep
    // frees them later.
    for (uint32_t p = 0; p < 2; p++) {
        if (const vaddr m = load(rdram, inst, mi::joint_matrices[p])) heap::set_tag(rdram, ctx, m, heap::Owner::three_frames);
    }
    heap::free(rdram, ctx, inst);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(model_asset_load, 0x1502FE10, 0),
    GAME_FUNC(model_instance_update_pose, 0x1503F4B0, 0),
    GAME_FUNC(model_instance_set_animation, 0x1503F5B8, 0),
    GAME_FUNC(model_instance_create, 0x1503F62C, 0),
    GAME_FUNC(model_instance_free, 0x1503F7B8, 0),
};
} // namespace

extern const FunctionTable model_asset_functions = functions;

} // namespace game
