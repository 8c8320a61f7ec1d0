// The landed callers reaching the streams with every routine between them
// real: an entity's listener, the start event, the stream's stages run by
// the lit-object class, and the level trigger of kind 10.
#include "game/scripting/entity_volumes.h"
#include "ribbon_objects_fixture.h"
#include "game/characters/attacks.h"

namespace ribbon_objects_test::wiring {

namespace sl = game::stream_column_listener;
namespace sdd = game::stream_column_data;

constexpr vaddr entity = 0x80620000, low_character = 0x800CC2D0 + 812 * 6;

class DebrisRibbonsWiringColumn : public RibbonObjects {};

TEST_F(DebrisRibbonsWiringColumn, AColumnStartedByTheStartEventIsHitThroughTriggerKind10) {
    for (uint32_t i = 0; i < 0x34; i += 4) write_u32(entity + i, 0);
    write_u16(entity + 0x02, 20);     // floor height
    write_u16(entity + 0x06, 16);     // size
    write_u16(entity + 0x08, 160);    // the stream starts at 180
    write_u8(entity + 0x17, 10);      // trigger kind 10
    write_u32(entity + 0x18, 1);      // channel
    const vaddr listener = U32(call(game::handler_object_30, entity, 255u, 1u));
    ASSERT_NE(listener, 0u);
    call(game::broadcast_event_code23, 1u);
    const vaddr stream = read_u32(listener + sl::stream.offset);
    ASSERT_NE(stream, 0u);
    write_f32(sdd::rate, 1.5f);
    for (int frame = 0; frame < 3; frame++) call(game::lit_object_update, stream);
    ASSERT_GE(count(stream), 2);

    // Centre 175, half height 10: the stream's oldest point at 180 is within reach.
    for (vaddr c : {character, low_character}) {
        if (c == low_character) make_character(c, 3);
        write_f32(c + cr::pos.offset + 4, c == character ? 170.0f : 0.0f);
        write_u16(c + cr::bounds_b_height.offset, 10);
        write_u16(c + cr::bounds_b_centre.offset, 5);
        call(game::func_150A25D4, entity, c, 0u, 0u);
    }
    const auto hits = neighbours.calls_to(game::fn::char_hit_from_object);
    ASSERT_EQ(hits.size(), 1u) << "only the character reaching into it";
    EXPECT_EQ((std::vector<uint32_t>{hits[0].address("target"), hits[0].u32("flags"), hits[0].u32("yaw"), hits[0].u32("owner")}),
              (std::vector<uint32_t>{character, 0x60019, 0, 0xFFFFFFFF}));
}

} // namespace ribbon_objects_test::wiring
