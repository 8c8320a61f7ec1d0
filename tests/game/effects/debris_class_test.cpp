// The debris class of every type, and the break-up effects a character
// gets by flag.
#include <gtest/gtest.h>

#include <map>

#include "emitter_fixture.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/effects/break_pieces.h"
#include "game/effects/debris_class.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/floor_contact.h"
#include "game/spray_effects/area_emitters.h"

namespace {

using game::vaddr;
namespace dd = game::debris_class_data;
namespace rs = game::ray_splats;
namespace cr = game::character_record;

// Looks up the debris class of a character by its type and checks which break-up effects follow
// from the class, its mode and the flags passed in. The effect routines are faked and recorded,
// and the two that receive small blocks of memory have them copied during the call. Class data is
// planted with a different value per class, so an argument shows which table entry it came from.
// Tests set the type through effects() and then compare the recorded calls, their order and their
// arguments.
class DebrisClass : public test::EmitterFixture {
protected:
    static constexpr vaddr sprite_lists = 0x80640000;

    void SetUp() override {
        EmitterFixture::SetUp();
        neighbours.fake_all(game::fn::class_piece_burst, game::fn::small_piece_burst, game::fn::debris_spark_burst,
                            game::fn::floor_contact_from_object);
        // The centre reaches the later effects through the caller's memory, so finding (1, 2, 3)
        // in one of their arguments shows it came from the bounds.
        neighbours.fake(game::fn::char_bounds, [this](uint8_t*, recomp_context*) {
            write_point(neighbours.calls_to(game::fn::char_bounds).back().address("centre"), {1, 2, 3});
        });
        // The burst descriptor is copied while the call is running, because the caller's block
        // need not survive until the test looks at it.
        neighbours.fake(game::fn::splat_below_point, [this](uint8_t*, recomp_context*) {
            const vaddr d = neighbours.calls_to(game::fn::splat_below_point).back().address("burst");
            for (uint32_t i = 0; i < rs::size; i++) descriptor[i] = read_u8(d + i);
        });
        neighbours.fake(game::fn::scatter_on_floor, [this](uint8_t*, recomp_context*) {
            // The argument is an address, and the byte it points to is what the tests compare.
            scatter_flag = read_u8(neighbours.calls_to(game::fn::scatter_on_floor).back().u32("word"));
        });
        // Sets up the 20 classes, 0 to 19, with mode 0. Class 4, for example, gets 14 pieces and
        // the sprite list at 0x80640400.
        for (uint32_t c = 0; c < 20; c++) {
            write_u32(dd::piece_counts + 4 * c, 10 + c);
            write_u32(dd::burst_bytes + 4 * c, 0x1230 + c);  // its low byte apart from the class
            write_u32(dd::piece_sprites + 4 * c, sprite_lists + 0x100 * c);
            write_u8(dd::info_of(uint8_t(c)) + dd::info_mode.offset, 0);
        }
        write_f32(dd::splat_ray_length, 640.0f);
        game::store(rdram, character, cr::scale_x, 1.0f);
        game::store(rdram, character, cr::scale_y, 2.0f);
    }
    // The third flag asks for the class pieces and the fourth for the spray, while the first two
    // bring the splats and the floor scatter. The type is stored on the fixture's character even
    // when who is 0, so that case tests the null character alone.
    void effects(uint8_t type, std::array<uint32_t, 5> flags, uint32_t fewer = 0, vaddr who = character) {
        game::store(rdram, character, cr::type, type);
        call(game::char_debris_effects, who, flags[0], flags[1], flags[2], flags[3], fewer, 21u, 1u);
    }
    std::vector<uint32_t> callees() {
        std::vector<uint32_t> v;
        for (const auto& c : neighbours.calls()) {
            // Random draws are recorded as calls too. They are dropped here so that a list of
            // effects can be compared exactly, and are counted separately.
            if (c.vram != game::fn::rand_u32.address) v.push_back(c.vram);
        }
        return v;
    }

    std::array<uint8_t, rs::size> descriptor{};
    // Starts at a value that is neither 0 nor 1, so a scatter that did not happen cannot pass for
    // a dry or a wet one.
    uint8_t scatter_flag = 0xEE;
};

TEST_F(DebrisClass, ClassOfEveryType) {
    const std::map<uint8_t, uint8_t> listed = {
        {0, 0},    {1, 0},    {2, 0},    {3, 0},    {4, 0},    {17, 1},   {20, 1},   {59, 1},   {90, 2},
        {95, 2},   {116, 2},  {117, 2},  {122, 2},  {88, 3},   {91, 3},   {128, 3},  {22, 4},   {136, 4},
        {144, 4},  {156, 5},  {157, 6},  {150, 7},  {160, 8},  {159, 9},  {71, 10},  {52, 11},  {152, 12},
        {16, 13},  {56, 13},  {145, 13}, {135, 14}, {176, 14}, {177, 15}, {180, 16}, {112, 17}, {178, 17},
        {171, 18}, {154, 19},
    };
    // The counter is wider than the type byte, because a uint8_t could not reach 256 and the loop
    // would not end. Types missing from the list must answer 99, which stands for no class.
    for (uint32_t type = 0; type < 256; type++) {
        game::store(rdram, character, cr::type, uint8_t(type));
        const auto it = listed.find(uint8_t(type));
        EXPECT_EQ(call(game::func_15134070, character), it != listed.end() ? it->second : 99u) << type;
    }
}

// Two things lower a count by 2: the fewer argument, and the types 136 and 144 within class 4.
// They do not add up, as type 136 with fewer set still gets 12 of the 14 pieces, not 10.
TEST_F(DebrisClass, PieceCounts) {
    struct Case {
        uint8_t type;
        uint32_t fewer, count;
        uint8_t c;
    } cases[] = {
        {22, 0, 14, 4}, {136, 0, 12, 4}, {144, 0, 12, 4}, {22, 1, 12, 4}, {136, 1, 12, 4}, {52, 0, 21, 11},
        {52, 1, 19, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " fewer " << c.fewer);
        neighbours.clear_calls();
        effects(c.type, {0, 0, 1, 0}, c.fewer);
        const auto burst = neighbours.calls_to(game::fn::class_piece_burst).at(0);
        EXPECT_EQ(point_at(burst.address("centre")), (test::Point{1, 2, 3}));
        EXPECT_EQ(burst.address("sprites"), sprite_lists + 0x100u * c.c);  // from its first entry
        EXPECT_EQ(burst.address("size_factors"), dd::piece_size_factors);
        EXPECT_EQ(burst.u32("count"), c.count);
        EXPECT_EQ(burst.f32("scale"), 1.5f);
        EXPECT_EQ(burst.u32("cls"), c.c);
        // For class 4 the word is 0x1234, so the landing must be 0x34. Passing on the whole word,
        // or the class itself, would fail.
        EXPECT_EQ(burst.u32("landing"), 0x30u + c.c);  // the burst word's low byte
        EXPECT_EQ(burst.address("character"), character);
        EXPECT_EQ(burst.u32("tag"), 21u);
        EXPECT_EQ(burst.u32("group"), 1u);
    }
}

// Compares complete call lists, so both a surplus effect and a changed order fail. The bounds are
// taken before the class is known and the floor contact only once there is one, which is why type
// 21 stops after a single call.
TEST_F(DebrisClass, FlagsChooseTheParts) {
    const std::vector<uint32_t> everything = {game::fn::char_bounds.address,
                                              game::fn::floor_contact_from_object.address,
                                              game::fn::class_piece_burst.address, game::fn::splat_below_point.address,
                                              game::fn::scatter_on_floor.address, game::fn::small_piece_burst.address};
    struct Case {
        const char* name;
        vaddr who;
        uint8_t type;
        std::array<uint32_t, 5> flags;
        uint8_t mode;
        std::vector<uint32_t> calls;
        // Integer draws expected. The one draw in the full case is the scatter's count, so cases
        // without a scatter leave the random sequence untouched.
        size_t draws;
    } cases[] = {
        {"no character", 0, 22, {1, 1, 1, 1}, 0, {}, 0},
        {"no class", character, 21, {1, 1, 1, 1}, 0, {game::fn::char_bounds.address}, 0},
        {"all flags off", character, 22, {0, 0, 0, 0}, 0, {game::fn::char_bounds.address,
                                                           game::fn::floor_contact_from_object.address}, 0},
        {"everything", character, 22, {1, 1, 1, 1}, 0, everything, 1},
        {"pieces only by mode", character, 22, {1, 1, 1, 1}, 2,
         {game::fn::char_bounds.address, game::fn::floor_contact_from_object.address,
          game::fn::class_piece_burst.address}, 0},
        {"spraying class", character, 90, {0, 0, 0, 1}, 0,
         {game::fn::char_bounds.address, game::fn::floor_contact_from_object.address,
          game::fn::debris_spark_burst.address}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        draws().clear();
        // Goes to class 4, the class of type 22. The spraying case uses type 90 of class 2, whose
        // mode stays 0 from SetUp.
        write_u8(dd::info_of(4) + dd::info_mode.offset, c.mode);
        effects(c.type, c.flags, 0, c.who);
        EXPECT_EQ(callees(), c.calls);
        EXPECT_EQ(draws().u32_draws(), c.draws);
        EXPECT_EQ(draws().unit_draws(), 0u);
    }
    // The last case sprays: from the bounds' centre over the floor contact.
    const auto sparks = neighbours.calls_to(game::fn::debris_spark_burst).at(0);
    EXPECT_EQ(sparks.words({"position", "floor", "tag", "group"}),
              (std::vector<uint32_t>{neighbours.calls_to(game::fn::char_bounds).at(0).address("centre"),
                                     neighbours.calls_to(game::fn::floor_contact_from_object).at(0).address("contact"),
                                     21, 1}));
}

TEST_F(DebrisClass, SplatRaysAndScatterMarkWetClasses) {
    // Types 22, 90 and 171 belong to classes 4, 2 and 18. The last two must mark both the splat
    // descriptor and the scatter word with 1.
    for (auto [type, wet] : {std::pair{uint8_t{22}, 0}, std::pair{uint8_t{90}, 1}, std::pair{uint8_t{171}, 1}}) {
        SCOPED_TRACE(int(type));
        neighbours.clear_calls();
        // 11 % 6 is 5, so the scatter gets 23 pieces. A draw above 5 makes the remainder matter.
        draws().script_u32({11});  // 18 + 11 % 6
        effects(type, {1, 1, 0, 0});
        EXPECT_EQ(descriptor[rs::kind.offset], wet);
        EXPECT_EQ(scatter_flag, wet);
        const auto scatter = neighbours.calls_to(game::fn::scatter_on_floor).at(0);
        EXPECT_EQ(point_at(scatter.address("centre")), (test::Point{1, 2, 3}));
        // The centre's height of 2 less 300, which is -298.
        EXPECT_EQ(game::float_bits(scatter.f32("bottom")), game::float_bits(2.0f - 300.0f));
        EXPECT_EQ(game::float_bits(scatter.f32("radius")), game::float_bits(300.0f));
        EXPECT_EQ(scatter.u32("count"), 23u);
        EXPECT_EQ(scatter.u32("handler"), 0u);
        EXPECT_EQ(scatter.u32("tag"), 21u);
        EXPECT_EQ(scatter.u32("group"), 1u);
        EXPECT_EQ(scatter.address("contact"),
                  neighbours.calls_to(game::fn::floor_contact_from_object).at(0).address("contact"))
            << "the character's floor contact";
        const auto splat = neighbours.calls_to(game::fn::splat_below_point).at(0);
        EXPECT_EQ((std::vector<uint32_t>{splat.u32("tag"), splat.u32("group")}), (std::vector<uint32_t>{21, 1}));
    }
    // Joins two bytes with the high one first, as the big-endian descriptor stores them. The bytes
    // are from the last case of the loop, type 171.
    const auto byte_pair = [&](uint32_t o) { return uint32_t{descriptor[o]} << 8 | descriptor[o + 1]; };
    // Puts bytes 0 to 3 together as one 32-bit value. The shift binds tighter than the OR, so the
    // first pair becomes the upper half.
    EXPECT_EQ(byte_pair(2) | byte_pair(0) << 16, 12u);
    EXPECT_EQ(byte_pair(6), 3u);
    EXPECT_EQ(byte_pair(rs::yaw_range.offset), 255u);
    // A signed halfword of -64.
    EXPECT_EQ(byte_pair(rs::pitch.offset), 0xFFC0u);
    EXPECT_EQ(byte_pair(rs::pitch_range.offset), 69u);
    // Only the upper half of the float is compared. 640.0 is 0x44200000, whose lower half is zero,
    // and the other floats checked this way have zero lower halves too.
    EXPECT_EQ(byte_pair(rs::length.offset), 0x4420u);  // 640.0
    EXPECT_EQ(byte_pair(rs::size_base.offset), 0x41C8u);  // 25.0
    EXPECT_EQ(byte_pair(rs::size_range.offset), 0x4120u);  // 10.0
    EXPECT_EQ(byte_pair(rs::life.offset), 150u);
    EXPECT_EQ(byte_pair(rs::life_range.offset), 100u);
    EXPECT_EQ(byte_pair(rs::point), 0x3F80u);      // x 1.0
    EXPECT_EQ(byte_pair(rs::point + 4), 0x4000u);  // y 2.0
    EXPECT_EQ(byte_pair(rs::point + 8), 0x4040u);  // z 3.0
}

// Classes 2 and 15 spray sparks over the floor contact; every other class,
// class 18 among them though it marks surfaces as 2 and 15 do, gets the
// small piece burst.
TEST_F(DebrisClass, SprayBySparksOrPieces) {
    // The four types stand for classes 2, 15, 18 and 4 in that order.
    for (auto [type, sparks] : {std::pair{uint8_t{90}, true}, std::pair{uint8_t{177}, true},
                                std::pair{uint8_t{171}, false}, std::pair{uint8_t{22}, false}}) {
        SCOPED_TRACE(int(type));
        neighbours.clear_calls();
        effects(type, {0, 0, 0, 1});
        const vaddr centre = neighbours.calls_to(game::fn::char_bounds).at(0).address("centre");
        const vaddr contact = neighbours.calls_to(game::fn::floor_contact_from_object).at(0).address("contact");
        // The two bursts exclude each other, so both counts are checked: one must be 1 and the
        // other 0.
        ASSERT_EQ(neighbours.count(game::fn::debris_spark_burst), sparks ? 1u : 0u);
        ASSERT_EQ(neighbours.count(game::fn::small_piece_burst), sparks ? 0u : 1u);
        if (sparks) {
            EXPECT_EQ(neighbours.calls_to(game::fn::debris_spark_burst).at(0).words({"position", "floor", "tag", "group"}),
                      (std::vector<uint32_t>{centre, contact, 21, 1}));
        } else {
            EXPECT_EQ(neighbours.calls_to(game::fn::small_piece_burst).at(0).words({"point", "tag", "group"}),
                      (std::vector<uint32_t>{centre, 21, 1}));
        }
    }
}

} // namespace
