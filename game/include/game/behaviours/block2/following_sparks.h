#pragma once
// A burst of sparks and one glow that stay with a character: their anchor
// moves to a point above the character every frame; the sparks fly out
// from it and slow down, the glow grows with the root of its age while its
// alpha falls with the square.
#include "game/record_view.h"

namespace game {

namespace spark_follow {
inline constexpr uint32_t tail = 0xA8, size = 12;
inline constexpr RecordField<uint32_t> owner{tail + 0x00};
inline constexpr RecordField<uint8_t> id{tail + 0x04};
inline constexpr RecordField<float> damping{tail + 0x08};
} // namespace spark_follow

namespace glow_follow {
inline constexpr uint32_t tail = 0xA8, size = 28;
inline constexpr RecordField<uint32_t> owner{tail + 0x00};
inline constexpr RecordField<uint8_t> id{tail + 0x04};
inline constexpr RecordField<float> age{tail + 0x08}, duration{tail + 0x0C}, size_factor{tail + 0x10};
inline constexpr RecordField<float> start_alpha{tail + 0x14}, alpha_rate{tail + 0x18};
} // namespace glow_follow

// Fields of the templated effect these follow (the template is copied to +0x10).
namespace following_effect {
inline constexpr RecordField<float> width{0x38}, height{0x3C};
inline constexpr RecordField<uint8_t> alpha{0x2B};
inline constexpr uint32_t anchor = 0x40, offset = 0x4C, velocity = 0x58;
inline constexpr RecordField<float> rise{0x64};
} // namespace following_effect

namespace following_spark_data {
inline constexpr float anchor_height = 60.0f;
inline constexpr uint8_t spark_update = 30, glow_update = 31, spark_kind = 8, glow_kind = 9;
// Game data.
inline constexpr vaddr damping = 0x800A0ACC, spark_resize = 0x800A0AD0, glow_size = 0x800A0AD4;
inline constexpr vaddr default_offset = 0x800A5480;
} // namespace following_spark_data

// 15 to 25 sparks and the glow.
GAME_ROUTINE(char_spark_glow_burst, 0x150D6730, void(Ptr character, uint8_t tag, uint32_t group));
// 60 above the character.
GAME_ROUTINE(spark_glow_anchor, 0x150D6C98, void(Ptr character, OutTo<float[3]> point));
// Update callbacks -> 0 ends the effect; message handlers.
GAME_ROUTINE(spark_follow_update, 0x150D6CC4, uint32_t(Out effect, uint32_t not_read_a));
GAME_ROUTINE(glow_follow_update, 0x150D6F0C, uint32_t(Out effect, uint32_t not_read_a));
GAME_ROUTINE(spark_message, 0x150D6E60, void(Out effect, Ptr data, uint8_t message));
GAME_ROUTINE(glow_message, 0x150D7068, void(Out effect, Ptr data, uint8_t message));

} // namespace game
