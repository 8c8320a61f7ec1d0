// The room ambient: requests by priority, zones, shade and balance, the
// colour of a point lit by the chosen lights, and the easing actions.
#include <array>

#include "light_fixture.h"

namespace {

using game::vaddr;
namespace lg = game::light_globals;

using Rgb = std::array<uint8_t, 3>;

// Runs the room's ambient, zone, point-light and easing routines on planted memory and compares
// the bytes they leave. A test plants globals, zone lists or lights, calls a routine through the
// fixture and reads the colour back as red, green, blue from three consecutive bytes. The ambient
// colour and its priority are shared by the requests, the lookups and the easing actions, so a
// test that needs a priority 0 request granted clears the priority first. The last test replaces
// neighbouring routines with fakes and checks the arguments handed to them.
class LightAmbient : public test::LightFixture {
protected:
    static constexpr vaddr out = 0x80430000;
    static constexpr vaddr entities = 0x80440000;  // 64 bytes apart
    static constexpr vaddr nodes = 0x80450000;     // 8 bytes apart

    void set_rgb(vaddr at, Rgb c) {
        for (uint32_t i = 0; i < 3; i++) write_u8(at + i, c[i]);
    }
    Rgb rgb(vaddr at) { return {read_u8(at), read_u8(at + 1), read_u8(at + 2)}; }

    // The three leading zeros are the point's x, y and z. They stay the same in every case, since
    // whether a zone holds the point is decided by the entity addresses in zones_holding_point and
    // not by geometry.
    Rgb object_ambient(uint32_t mask, uint32_t shade, uint32_t flags) {
        call(game::light_object_ambient, 0u, 0u, 0u, mask, out, shade, flags);
        return rgb(out);
    }

    struct Zone {
        uint8_t disabled;
        uint8_t kind;
        uint32_t colour_word, tint_word;
        bool holds_point;
    };
    // Builds a zone list in the given order (the first is the head).
    void zones(vaddr list, std::vector<Zone> zs) {
        // A node is a next pointer followed by an entity pointer. Its next is zeroed before the
        // node is linked in, so the list ends correctly after the last zone, and an empty vector
        // leaves just a zero head.
        write_u32(list, 0);
        vaddr link = list;
        for (uint32_t i = 0; i < zs.size(); i++) {
            // Both lists can exist at once, so balance entries are shifted by 0x800 (32 entities)
            // and 0x80 (16 nodes). An ambient list of more than 16 zones would run into the
            // balance nodes.
            const vaddr e = entities + 64 * i + (list == lg::balance_zone_list ? 0x800 : 0);
            const vaddr node = nodes + 8 * i + (list == lg::balance_zone_list ? 0x80 : 0);
            write_u8(e + 0x14, zs[i].disabled);
            write_u8(e + 0x15, static_cast<uint8_t>(zs[i].kind << 2));
            write_u32(e + 0x18, zs[i].colour_word);
            write_u32(e + 0x1C, zs[i].tint_word);
            if (zs[i].holds_point) zones_holding_point.insert(e);
            write_u32(node, 0);
            write_u32(node + 4, e);
            write_u32(link, node);
            link = node;
        }
    }
};

TEST_F(LightAmbient, RequestsByPriority) {
    const auto request = [&](uint8_t v, uint8_t p) { call(game::ambient_color_request, v, v, v, p); };
    write_u8(lg::ambient_priority, 0);
    // 10 at priority 3 beats the cleared 0, 200 at priority 2 is refused, and 30 at priority 3 is
    // taken, so a request needs at least the stored priority, not more than it.
    request(10, 3);
    request(200, 2);
    EXPECT_EQ(rgb(lg::ambient_color), (Rgb{10, 10, 10}));
    request(30, 3);
    EXPECT_EQ(rgb(lg::ambient_color), (Rgb{30, 30, 30})) << "equal priorities: the last wins";
    write_u8(lg::ambient_priority, 0);  // the frame's reset
    request(40, 0);
    EXPECT_EQ(rgb(lg::ambient_color), (Rgb{40, 40, 40}));
    EXPECT_EQ(read_u32(lg::ambient_set_flag), 1u);
}

TEST_F(LightAmbient, ShadeBalanceAndZones) {
    set_rgb(lg::ambient_color, {200, 150, 100});
    // Shade scales by (128 - shade) / 128 and truncates: 0x40 halves the colour, 0x60 leaves a
    // quarter, so 150 gives 37.5 and is stored as 37.
    EXPECT_EQ(object_ambient(0, 0x40, 0), (Rgb{100, 75, 50}));
    EXPECT_EQ(object_ambient(0, 0x60, 0), (Rgb{50, 37, 25}));
    set_rgb(lg::balance_fill_tint, {100, 50, 25});
    set_rgb(lg::balance_ambient_tint, {255, 128, 64});
    write_u8(lg::balance_fill_lift, 128);
    write_u8(lg::balance_ambient_lift, 64);
    EXPECT_EQ(object_ambient(0, 0, 0x10), (Rgb{255, 122, 48}));

    struct Case {
        const char* name;
        std::vector<Zone> list;
        uint32_t mask, shade;
        Rgb expected;
    };
    // The low byte of a zone's colour word is red, so 0x00010203 reads back as {3, 2, 1}. The top
    // byte holds the off bit (0x80) and the group bits: with mask 4, group 2 is passed over and
    // group 4 is taken. When no zone qualifies, the room's {200, 150, 100} comes back.
    const Case cases[] = {
        {"the head of two overlapping zones decides", {{0, 15, 0x00010203, 0, true}, {0, 15, 0x00040506, 0, true}}, 0, 0,
         {3, 2, 1}},
        {"a zone not holding the point is passed over", {{0, 15, 0x00010203, 0, false}, {0, 15, 0x00040506, 0, true}}, 0,
         0, {6, 5, 4}},
        {"a disabled zone is passed over", {{1, 15, 0x00010203, 0, true}}, 0, 0, {200, 150, 100}},
        {"a switched-off zone is passed over", {{0, 15, 0x80010203, 0, true}}, 0, 0, {200, 150, 100}},
        {"group bits must meet the mask", {{0, 15, 0x02010203, 0, true}, {0, 15, 0x04040506, 0, true}}, 4, 0, {6, 5, 4}},
        {"shade does not apply inside a zone", {{0, 15, 0x00808080, 0, true}}, 0, 0x60, {128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases reuse the same entity addresses, so a zone left in the set by the previous case
        // would wrongly hold the point in this one.
        zones_holding_point.clear();
        zones(lg::ambient_zone_list, c.list);
        EXPECT_EQ(object_ambient(c.mask, c.shade, 0), c.expected);
    }

    // The balance lookup ignores groups and the off bit: the zone's words give
    // tints and lifts (fill lift from the tint word's top byte).
    zones_holding_point.clear();
    zones(lg::ambient_zone_list, {});
    // The top byte 0x80 would switch an ambient zone off. Here it is plain data and comes out as
    // the second lift, at out + 9.
    zones(lg::balance_zone_list, {{0, 24, 0x80102030, 0x20405060, true}});
    call(game::light_zone_balance, 0u, 0u, 0u, 0u, out, out + 4, out + 8, out + 9);
    EXPECT_EQ(rgb(out), (Rgb{0x30, 0x20, 0x10})) << "fill tint from +0x18";
    EXPECT_EQ(rgb(out + 4), (Rgb{0x60, 0x50, 0x40})) << "ambient tint from +0x1C";
    EXPECT_EQ(read_u8(out + 8), 0x20);
    EXPECT_EQ(read_u8(out + 9), 0x80);
}

TEST_F(LightAmbient, PointColourFromTheChosenLights) {
    set_rgb(lg::ambient_color, {20, 30, 40});
    const auto l = plant_lights({{100, 0, 0, 10, 2, 255, 0, 0}, {0, 30, 40, 10, 2, 0, 255, 0}, {0, 0, 70, 10, 2, 0, 0, 255}});
    write_u8(lg::scene_light_count, 0x85);
    for (uint32_t i = 0; i < 3; i++) write_u32(lg::chosen_lights + 4 * i, l[i]);
    write_u32(lg::chosen_lights + 12, 0);
    call(game::light_point_colour, 0u, 0u, 0u, static_cast<uint32_t>(-300), 0u, out, 0u, 0u);
    // Each light has one pure channel, so its share can be read off: 72 - 20 = 52 red, 74 - 30 =
    // 44 green, 78 - 40 = 38 blue. The squared distances from (0, 0, -300) are 100000, 116500 and
    // 136900, so the nearest light adds most. The zero in the fourth slot adds nothing.
    EXPECT_EQ(rgb(out), (Rgb{72, 74, 78}));

    // A light at the point counts fully; one of strength 0 there is 0/0,
    // which converts to a defined byte instead of a host fault.
    write_u8(lg::scene_light_count, 2);
    write_u32(lg::chosen_lights, l[0]);
    call(game::light_point_colour, 0u, 100u, 0u, 0u, 0u, out, 0u, 0u);
    EXPECT_EQ(rgb(out), (Rgb{255, 30, 40}));
    game::store(rdram, l[0], game::light_record::strength, 0);
    call(game::light_point_colour, 0u, 100u, 0u, 0u, 0u, out, 0u, 0u);
    // The expected byte is computed with the same NaN conversion instead of being written as a
    // literal, so the test follows whatever value that conversion defines.
    EXPECT_EQ(rgb(out)[0], static_cast<uint8_t>(trunc_w_s(__builtin_nanf(""))));
}

TEST_F(LightAmbient, EasingActionsHalveTheDistance) {
    write_f32(lg::ambient_ease, 105.0f);
    write_f32(lg::ambient_ease + 4, 96.0f);
    write_f32(lg::ambient_ease + 8, 98.0f);
    set_rgb(lg::ambient_color, {105, 7, 8});
    std::vector<int> reds;
    for (int i = 0; i < 4; i++) {
        write_u8(lg::ambient_priority, 0);
        call(game::entity_action_ambient_dim, 0u, 0u);
        reds.push_back(read_u8(lg::ambient_color));
    }
    // The red float runs 105, 101, 99, 98, 97.5 towards 97, and the request truncates it. The
    // float keeps the fraction between calls; easing from the stored byte would lose it.
    EXPECT_EQ(reds, (std::vector<int>{101, 99, 98, 97}));
    EXPECT_EQ(read_u8(lg::ambient_color + 1), 7) << "a channel at its target requests the current byte";

    // The pulse reads the sine of its phase, then advances it. From phase 0.5
    // (s = 0.4794) the targets are (141.64, 143.04, 38.47); each channel's
    // float goes halfway there and is requested truncated.
    write_f32(lg::ambient_pulse_phase, 0.5f);
    write_f32(lg::ambient_pulse_rate, 0.5f);
    write_f32(0x800BE9A4, 2.0f);
    const float ease[3] = {100.0f, 50.0f, 10.0f};
    for (uint32_t c = 0; c < 3; c++) write_f32(lg::ambient_ease + 4 * c, ease[c]);
    write_u8(lg::ambient_priority, 0);
    call(game::entity_action_ambient_pulse, 0u, 0u);
    // 0.5 + 0.5 x 2 (rate x frame time) gives 1.5. The eased values below come from the sine of
    // the old 0.5, so advancing the phase first would break them.
    EXPECT_FLOAT_EQ(read_f32(lg::ambient_pulse_phase), 1.5f);
    EXPECT_FLOAT_EQ(read_f32(lg::ambient_ease), 120.821526f);
    EXPECT_FLOAT_EQ(read_f32(lg::ambient_ease + 4), 96.5196075f);
    EXPECT_FLOAT_EQ(read_f32(lg::ambient_ease + 8), 24.2325325f);
    EXPECT_EQ(rgb(lg::ambient_color), (Rgb{120, 96, 24}));
}

// The ambient, the balance, the point colour and the easing actions reach
// the zone lookup, each other and the request through their entries.
TEST_F(LightAmbient, TheRoutinesReachTheirNeighboursThroughTheirEntries) {
    write_u32(lg::ambient_zone_list, nodes);
    write_u32(lg::balance_zone_list, nodes + 0x80);
    // A lookup that finds nothing keeps the routine going to its second search, so one call
    // records both: the ambient list with the caller's mask 5, then the balance list with mask 0.
    neighbours.fake(game::fn::light_zone_find, 0u);
    set_rgb(lg::ambient_color, {200, 150, 100});
    call(game::light_object_ambient, 1u, 2u, 3u, 5u, out, 0u, 0x10u);
    const auto finds = neighbours.calls_to(game::fn::light_zone_find);
    ASSERT_EQ(finds.size(), 2u);
    EXPECT_EQ((std::vector<uint32_t>{finds[0].u32("mask"), finds[0].address("first"), finds[1].u32("mask"), finds[1].address("first")}),
              (std::vector<uint32_t>{5, nodes, 0, nodes + 0x80}));
    for (const auto& find : finds) EXPECT_EQ(find.words({"x", "y", "z"}), (std::vector<uint32_t>{1, 2, 3}));
    neighbours.fake(game::fn::light_zone_balance);
    call(game::light_object_ambient, 1u, 2u, 3u, 5u, out, 0u, 0x10u);
    const test::DeclaredCall balance = neighbours.last(game::fn::light_zone_balance);
    EXPECT_EQ((std::vector<uint32_t>{balance.u32("x"), balance.u32("y"), balance.u32("z")}), (std::vector<uint32_t>{1, 2, 3}));

    neighbours.fake(game::fn::light_object_ambient, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall c = neighbours.last(game::fn::light_object_ambient);
        set_rgb(c.address("out"), {7, 8, 9});
    });
    // With no scene lights nothing is added, so the {7, 8, 9} written by the fake ambient must
    // come out unchanged.
    write_u8(lg::scene_light_count, 0);
    call(game::light_point_colour, 0u, 1u, 2u, 3u, 6u, out, 0x40u, 0x10u);
    EXPECT_EQ(rgb(out), (Rgb{7, 8, 9}));
    const test::DeclaredCall asked = neighbours.last(game::fn::light_object_ambient);
    EXPECT_EQ((std::vector<uint32_t>{asked.u32("x"), asked.u32("y"), asked.u32("z"), asked.u32("mask"), asked.u32("shade"),
                                     asked.u32("flags")}),
              (std::vector<uint32_t>{1, 2, 3, 6, 0x40, 0x10}));

    neighbours.fake(game::fn::ambient_color_request);
    write_f32(lg::ambient_ease, 105.0f);
    call(game::entity_action_ambient_dim, 0u, 0u);
    const test::DeclaredCall request = neighbours.last(game::fn::ambient_color_request);
    EXPECT_EQ((std::vector<uint32_t>{request.u32("red"), request.u32("priority")}), (std::vector<uint32_t>{101, 0}));
    // The fake grants nothing, so an unchanged global shows that the action does not write the
    // colour itself.
    EXPECT_EQ(rgb(lg::ambient_color), (Rgb{200, 150, 100})) << "the request is the entry's to grant";
}

} // namespace
