#pragma once
// Drops that form on a character's body and fall off: the class-32 drip
// emitter bound to one character (up to 60 drops held on skeleton points,
// with a small waiting object standing in while the character has no joint
// matrices), the simple-object kind-15 emitter (eleven body points, at most
// one per character), and the drip follower that lets templated drops fall
// from one point of the body and splash on the floor below.
#include "game/effects/template_effects.h"
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The 12-byte request a caller hands the class-32 emitter, copied to +0x10.
namespace drip_request {
inline constexpr uint32_t size = 12;
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr RecordField<uint8_t> owner_id{0x04};
inline constexpr RecordField<int16_t> lifetime{0x06};
inline constexpr RecordField<uint8_t> flags{0x08}, kind{0x0A};
inline constexpr uint8_t timed = 0x01;
} // namespace drip_request

// The class-32 emitter.
namespace char_drip_emitter {
inline constexpr uint8_t object_class = 32;
inline constexpr uint32_t request = 0x10, base_size = 0x300;
inline constexpr RecordField<uint32_t> owner{0x10};
inline constexpr RecordField<uint8_t> owner_id{0x14};
inline constexpr RecordField<int16_t> lifetime{0x16};
inline constexpr RecordField<uint8_t> flags{0x18}, kind{0x1A};
inline constexpr RecordField<float> accumulator{0x1C};
inline constexpr RecordField<int32_t> live{0x20};
inline constexpr RecordField<uint32_t> slot_array{0x24}, caller_tail{0x28};
inline constexpr RecordField<uint8_t> variant{0x2C};
inline constexpr uint32_t slots = 0x30, slot_count = 60;
// The waiting object: a simple object of kind 8 with the request at +0x28.
inline constexpr uint8_t wait_kind = 8, wait_routine = 13;
inline constexpr uint32_t wait_request = 0x28;
} // namespace char_drip_emitter

// A held drop's slot (12 bytes) in either emitter.
namespace drip_slot {
inline constexpr uint32_t size = 12;
inline constexpr RecordField<uint32_t> sprite{0x00};
inline constexpr RecordField<int32_t> hold{0x04};
inline constexpr RecordField<uint32_t> link{0x08};
} // namespace drip_slot

// Game data of the class-32 emitter.
namespace drip_emitter_data {
inline constexpr vaddr kinds = 0x8008FA70;           // 24-byte DripEmitterKind records
inline constexpr vaddr sprite_records = 0x800A9D40;  // 20-byte DripSpriteRecord records
inline constexpr vaddr variant_sprites = 0x800AB310, variant_upright = 0x800AB404;  // bytes by variant
inline constexpr vaddr drag = 0x800A8014;                  // float: drag and tilt gain of new drops
inline constexpr vaddr broadcast_classes = 0x800A8010;     // the one extra class of the pair broadcast
inline constexpr uint32_t kind_size = 24, record_size = 20, point_size = 16;
} // namespace drip_emitter_data

namespace drip_kind {
inline constexpr RecordField<uint8_t> look{0x00};
inline constexpr RecordField<int32_t> points{0x04};
inline constexpr RecordField<uint32_t> point_list{0x08};
inline constexpr RecordField<float> rate{0x0C};
inline constexpr RecordField<int32_t> live_limit{0x10};
inline constexpr RecordField<int16_t> hold_base{0x14}, hold_range{0x16};
} // namespace drip_kind

namespace drip_record {
inline constexpr RecordField<int16_t> life_base{0x00}, life_range{0x02};
inline constexpr RecordField<float> width{0x04}, height{0x08}, width_amp{0x0C}, height_amp{0x10};
} // namespace drip_record

// The kind-15 emitter: a simple object whose payload starts at +0x28.
namespace kind15_drip_emitter {
inline constexpr uint8_t kind = 15, update_routine = 19;
inline constexpr uint32_t payload_size = 152;
inline constexpr RecordField<uint32_t> owner{0x28};
inline constexpr RecordField<uint8_t> owner_id{0x2C};
inline constexpr RecordField<int32_t> clinging{0x30};
inline constexpr uint32_t slots = 0x34, slot_count = 11;
inline constexpr RecordField<float> accumulator{0xB8};
inline constexpr RecordField<uint8_t> look{0xBC};
} // namespace kind15_drip_emitter

namespace kind15_drip_data {
inline constexpr vaddr body_points = 0x800AA12C, body_points_type54 = 0x800AA1DC;  // 16-byte rows
inline constexpr vaddr debris_classes = 0x800A3FE6;                                  // byte per 16-byte class record
inline constexpr vaddr sprites = 0x800AB310;                                         // by look flag
inline constexpr vaddr rate_a = 0x800AA2E0, rate_b = 0x800AA2E4;
inline constexpr vaddr fall_base = 0x800AA2E8, fall_scale = 0x800AA2EC;
inline constexpr uint32_t tail_size = 40;
inline constexpr uint8_t no_emitter_class = 99;
} // namespace kind15_drip_data

// The drip follower: a simple object of kind 29 with a 104-byte payload.
namespace drip_follower {
inline constexpr uint8_t kind = 29, update_routine = 29;
inline constexpr uint32_t payload_size = 104;
inline constexpr RecordField<uint32_t> owner{0x28};
inline constexpr RecordField<uint8_t> owner_id{0x2C};
inline constexpr uint32_t offset = 0x30;
inline constexpr RecordField<uint32_t> joint_offset{0x3C};
inline constexpr RecordField<float> accumulator{0x40}, rate_base{0x44}, rate_range{0x48};
inline constexpr uint32_t contact = 0x4C;
inline constexpr RecordField<float> speed_base{0x70}, speed_range{0x74};
inline constexpr RecordField<int16_t> life_base{0x78}, life_range{0x7A};
inline constexpr RecordField<uint8_t> alpha_base{0x7C}, alpha_range{0x7D};
inline constexpr RecordField<float> size_base{0x80}, size_range{0x84}, floor_test{0x88};
inline constexpr RecordField<uint8_t> drop_kind{0x8C};
} // namespace drip_follower

// Per-variant parameters of the follower (v = 0..3) and the drops' constants.
namespace drip_follower_data {
inline constexpr vaddr offsets = 0x800A8030, joints = 0x800A8060, rate_base = 0x800A8064, rate_range = 0x800A8074;
inline constexpr vaddr speed_base = 0x800A8084, speed_range = 0x800A8094, life_base = 0x800A80A4, life_range = 0x800A80AC;
inline constexpr vaddr size_base = 0x800A80B4, size_range = 0x800A80C4, floor_test = 0x800A80D4, drop_kind = 0x800A80E4;
inline constexpr vaddr out_of_world_floor = 0x800A80E8, no_floor = 0x800A80EC, untested_floor = 0x800A80F0;
inline constexpr vaddr amp_a = 0x800A80F4, amp_b = 0x800A80F8, mark_size = 0x800A80FC;
inline constexpr vaddr k0 = 0x800A8100, k1 = 0x800A8104, k2 = 0x800A8108, k3 = 0x800A810C, k4 = 0x800A8110;
inline constexpr vaddr chunk_speed = 0x800A8114, chunk_size = 0x800A8118;
} // namespace drip_follower_data

// The class-82 drop's tail at +0xA8 and the template fields it reads.
namespace drip_drop {
inline constexpr uint32_t tail = 0xA8, tail_size = 40;
inline constexpr RecordField<float> size{0xA8};
inline constexpr uint32_t phases = 0xAC, speeds = 0xAE;
inline constexpr RecordField<float> amp_a{0xB0}, amp_b{0xB4}, floor_height{0xB8};
inline constexpr uint32_t floor_triangle = 0xBC;  // 18 bytes
inline constexpr RecordField<uint8_t> kind{0xCE};
inline constexpr RecordField<uint8_t> alpha{0x2B};
inline constexpr RecordField<float> width{0x38}, height{0x3C}, y{0x44};
inline constexpr RecordField<float> x{0x40}, z{0x48};
} // namespace drip_drop

// Class 32.
GAME_ROUTINE(char_drip_emitter_create, 0x15190770, PtrOrNull(Ptr spec, uint32_t extra, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_drip_emitter_update, 0x15190898, void(Out emitter));
GAME_ROUTINE(char_drip_emitter_release_all, 0x15191400, void(Out emitter));
GAME_ROUTINE(char_drip_emitter_destroy_retire, 0x15190840, void(Out emitter));
GAME_ROUTINE(char_drip_emitter_destroy_free, 0x1519086C, void(Out emitter));
GAME_ROUTINE(char_drip_emitter_message, 0x15191980, void(Out emitter, Ptr data, uint8_t message));
GAME_ROUTINE(char_drip_emitter_wait_update, 0x151918BC, void(Out object));
GAME_ROUTINE(char_drip_emitter_wait_message, 0x15191A84, void(Out object, Ptr data, uint8_t message));
GAME_ROUTINE(broadcast_event_pair, 0x15191B8C, void(Ptr data, uint8_t message));

// Kind 15.
GAME_ROUTINE(char_drip_emitter_spawn, 0x151B09BC, PtrOrNull(Ptr character, PtrOrNull second, int16_t life, uint8_t tag, uint32_t group));
GAME_ROUTINE(drip_emitter_update, 0x151B0B88, void(Out emitter));
GAME_ROUTINE(drip_emitter_release_all, 0x151B1918, void(Out emitter));
GAME_ROUTINE(drip_emitter_message, 0x151B19A4, void(Out emitter, Ptr data, uint8_t message));
GAME_ROUTINE(drip_emitter_destroy, 0x151B1A58, void(Out emitter));
GAME_ROUTINE(drip_emitter_free, 0x151B1A84, void(Out emitter));

// The follower.
GAME_ROUTINE(func_151925C4, 0x151925C4, PtrOrNull(PtrOrNull character, int16_t lifetime, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_drip_follower_create, 0x15191BE0, PtrOrNull(PtrOrNull character, Ptr offset, uint8_t joint, float rate_base, float rate_range, int16_t lifetime, float speed_base, float speed_range, int16_t life_base, int16_t life_range, uint8_t alpha_base, uint8_t alpha_range, float size_base, float size_range, float floor_test, uint8_t drop_kind, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_drip_follower_update, 0x15191D54, void(Out object));
GAME_ROUTINE(drip_drop_spawn, 0x1519203C, PtrOrNull(Ptr position, Ptr direction, float speed, int16_t lifetime, uint8_t alpha, uint8_t alpha_b, float size, uint8_t not_read_a, float floor, Ptr triangle, uint8_t kind, uint8_t tag, uint32_t group));
GAME_ROUTINE(drip_drop_routine, 0x1519257C, uint32_t(Out effect, Ptr previous));  // -> keep
GAME_ROUTINE(drip_drop_wobble, 0x15192308, uint32_t(Out effect));  // -> 1
GAME_ROUTINE(drip_drop_floor_hit, 0x15192358, uint32_t(Ptr effect));  // -> 0 at the floor
GAME_ROUTINE(func_1519277C, 0x1519277C, void(Out object, Ptr data, uint8_t message));

} // namespace game
