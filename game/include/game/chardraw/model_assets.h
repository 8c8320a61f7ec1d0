#pragma once
// Small numbered models that are not character types (props, attached
// items, the air meter): a counted cache that downloads and prepares a
// model on its first user only, and model instances, heap records that play
// a model's animations with an AnimState of their own and pose it once a
// frame into two parity buffers.
#include "game/record_view.h"

namespace game {

namespace model_cache {
inline constexpr vaddr model_asset_refcounts = 0x800DF7D0;      // byte per model: users; 0 not loaded
inline constexpr vaddr model_asset_texture_lists = 0x800DF9B8;  // word per model
inline constexpr vaddr model_asset_pointers = 0x800E0148;       // word per model: the downloaded asset
inline constexpr uint32_t model_count = 484;                    // the texture lists end at the pointers
inline constexpr uint32_t max_users = 255;
inline constexpr uint32_t data_start = 0x18;
} // namespace model_cache

#define GAME_MODEL_INSTANCE_FIELDS(X)                                              \
    X(root_matrix, 0x3E0, uint32_t, 2)     /* per parity: float root; 0 no pose */ \
    X(joint_matrices, 0x3E8, uint32_t, 2)  /* per parity: joint_count x 64 */      \
    X(skeleton, 0x3F0, uint32_t, 1)                                                \
    X(joint_count, 0x3F4, uint8_t, 1)                                              \
    X(anim_type, 0x3F5, uint8_t, 1)       /* the type whose animations it plays */ \
    X(pose_ready, 0x3F6, uint8_t, 1)

// A ModelInstance begins with an AnimState (992 bytes).
namespace model_instance {
inline constexpr uint32_t size = 1016;
inline constexpr uint32_t work_buffer = 800;
GAME_MODEL_INSTANCE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_MODEL_INSTANCE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace model_instance

// -> 0, or 1 with nothing written.
GAME_ROUTINE(model_asset_load, 0x1502FE10, uint32_t(uint32_t n, OutTo<vaddr> table, OutTo<uint8_t> count, OutTo<vaddr> data, OutOrNull extra, OutOrNull joints, OutToOrNull<uint32_t> joint_count));

// -> 0, or 1.
GAME_ROUTINE(model_instance_create, 0x1503F62C, uint32_t(uint32_t n, uint8_t type, Out table, Out count, OutTo<vaddr> data, OutOrNull extra, Out instance));
GAME_ROUTINE(model_instance_set_animation, 0x1503F5B8, void(Out instance, uint32_t restart, uint32_t index, float speed, float blend, uint32_t once));
GAME_ROUTINE(model_instance_update_pose, 0x1503F4B0, void(Out instance));
GAME_ROUTINE(model_instance_free, 0x1503F7B8, void(Ptr instance));

} // namespace game
