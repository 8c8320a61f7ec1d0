// Room ambient effect sets: a kind picks a fixed recipe of ambient slots to
// load and objects to make around the set's position; the set index is the
// only thing kept, as an in-use flag its objects watch.
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/emitters/ambient_sets.h"
#include "game/frame.h"
#include "game/framework/particle_clusters.h"
#include "game/framework/ambient_flyers.h"
#include "game/framework/tumbling_pieces.h"

namespace game {

namespace {

using namespace ambient_data;
namespace cr = character_record;

constexpr uint32_t view_count = 4;
constexpr uint32_t player_flag = 0x57;  // PlayerState byte the sets test
constexpr int32_t none = -1;

// The arguments as the entity code passes them, sizes already times 16.
struct Set {
    uint32_t x, y, z, count, kind, camera, size1, size2, size3, extra;
    uint32_t index;
    vaddr followed;
};

float set_size(uint8_t* rdram, uint32_t k) { return read_f32(rdram, set_size_floats + 4 * k); }

vaddr followed_character(uint8_t* rdram, uint32_t camera) {
    if (camera >= view_count || read_u32(rdram, camera_records) == 0) return 0;
    const vaddr record = camera_of_view(rdram, camera);
    return load(rdram, record, camera_record::followed);
}

void load_slot(uint8_t* rdram, recomp_context* ctx, uint32_t n) { fn::ambient_asset_slot_load(rdram, ctx, n); }

// A kind's words for the general creator, in the flyers' terms; the size
// base is the index of one of the recipes' floats.
struct Row {
    uint32_t outer, height_spread, inner, flags, first_class, classes, first_slot, slot_mask, mode, size_base;
    float size_range;
};

void objects(uint8_t* rdram, recomp_context* ctx, const Set& s, const Row& r) {
    fn::flyer_spawn(rdram, ctx, s.count, s.index, s.x, s.y, s.z, r.outer, s.camera, r.height_spread, r.inner, r.flags,
                    r.first_class, r.classes, r.first_slot, r.slot_mask, r.mode, set_size(rdram, r.size_base),
                    r.size_range, s.extra);
}

void scatter(uint8_t* rdram, recomp_context* ctx, const Set& s, uint32_t aloft, uint32_t size_float_index) {
    fn::flyer_scatter_spawn(rdram, ctx, s.count, s.index, s.x, s.y, s.z, low32(4 * int64_t{S32(s.size1)}), s.camera, aloft,
                            set_size(rdram, size_float_index), 0.5f);
}

void cluster(uint8_t* rdram, recomp_context* ctx, const Set& s, vaddr anchor) {
    fn::particle_cluster_spawn(rdram, ctx, s.count & 0xFF, ptr(anchor), 0xFEu, s.x, s.y, s.z, 0u, 0x7FFFu, 0xFFu, 1u, 0u);
}

// The framework's chunk burst round the followed character's point, sized
// by the character (it makes nothing for a size below 12).
void floor_chunks(uint8_t* rdram, recomp_context* ctx, const Set& s) {
    const auto whole = [&](uint32_t i) { return trunc_w_s(load(rdram, s.followed, cr::pos[i])); };
    fn::chunk_burst(rdram, ctx, load(rdram, s.followed, cr::speed), whole(0), whole(1), whole(2), S32(s.count));
}

// Runs the kind's recipe; false when the kind gives -1 without reserving.
bool recipe(uint8_t* rdram, recomp_context* ctx, const Set& s) {
    switch (s.kind) {
    case 0: cluster(rdram, ctx, s, 0); break;
    case 1: cluster(rdram, ctx, s, first_character_position); break;
    case 2:
        fn::ambient_asset_slot_load_next_bare(rdram, ctx, 0u);
        objects(rdram, ctx, s, {63, 30, 0, 0x00030003, 10, 0, 0, 1, 2, 0, 0.5f});
        break;
    case 3:
        if (fn::char_player_flag_test(rdram, ctx, ptr(s.followed)) == 0) return false;
        fn::flyer_flock_spawn(rdram, ctx, s.count, s.index, s.x, s.y, s.z, s.camera, set_size(rdram, 1), 0.5f,
                              s.extra);
        break;
    case 4:
        fn::ambient_asset_slot_load_bare(rdram,ctx,7u,10u);
        scatter(rdram, ctx, s, 0, 2);
        break;
    case 5:
    case 11:
        for (uint32_t n = 2; n <= 5; n++) load_slot(rdram, ctx, n);
        objects(rdram, ctx, s, {s.size1, s.size2, s.size3, 77, 21, 3, 2, 0xFFFFFFFF, s.kind == 5 ? 0u : 2u,
                                s.kind == 5 ? 4u : 5u, 0.5f});
        break;
    case 6:
        fn::ambient_asset_slot_load_next_full(rdram,ctx,8u);
        objects(rdram, ctx, s, {s.size1, s.size2, s.size3, 125, 68, 2, 8, 0xFFFFFFFF, 2, 6, 0.5f});
        break;
    case 7:
        load_slot(rdram, ctx, 6);
        objects(rdram, ctx, s, {s.size1, s.size2, s.size3, 77, 20, 0, 6, 0, 2, 7, set_size(rdram, 8)});
        break;
    case 8: return false;
    case 9:
        if (s.followed == 0) return false;
        floor_chunks(rdram, ctx, s);
        break;
    case 10:
        load_slot(rdram, ctx, 7);
        scatter(rdram, ctx, s, 1, 3);
        break;
    default: break;
    }
    return true;
}

} // namespace

RECOMP_FUNC void func_15183290(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[11];
    for (uint32_t i = 0; i < 11; i++) a[i] = arg_word(rdram, ctx, i);
    ctx->r2 = reg_of(static_cast<uint32_t>(none));
    uint32_t index = 0;
    while (index < set_count && read_u8(rdram, ambient_set_in_use + index) != 0) index++;
    if (index == set_count) return;
    const auto times16 = [](uint32_t v) { return static_cast<uint32_t>(low32(16 * int64_t{S32(v)})); };
    const Set s{a[0], a[1], a[2], a[3], a[4], a[6], times16(a[7]), times16(a[8]), times16(a[9]), a[10], index,
                followed_character(rdram, a[6])};
    const bool started = recipe(rdram, ctx, s);
    if (started && s.kind != 9) write_u8(rdram, ambient_set_in_use + index, 1);
    ctx->r2 = reg_of(started ? index : static_cast<uint32_t>(none));
}

RECOMP_FUNC void char_player_flag_test(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    // A camera that follows no character has no player flag to test.
    const vaddr player = character != 0 ? load(rdram, character, cr::player_state) : 0;
    ctx->r2 = player != 0 && read_u8(rdram, player + player_flag) != 0 ? 1 : 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_15183290, 0x15183290, 1568),
    GAME_FUNC(char_player_flag_test, 0x15184118, 56),
};
} // namespace

extern const FunctionTable ambient_set_functions = functions;

} // namespace game
