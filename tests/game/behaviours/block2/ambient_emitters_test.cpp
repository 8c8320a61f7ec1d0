// Block 3's ambient emitters: every emitter under the one credit rule, then
// each one's own choices (regions by weight, hidden volumes, vents nobody
// sees, helix lives and fades, the crossing gate, floor lights over a gap,
// falling pieces on a zeroed floor block) and the bad input that must make
// nothing.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "ambient_fixture.h"
#include "game/collision/world.h"
#include "game/collision/point_queries.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/camera/camera_record.h"
#include "game/gfx/matrix.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/vectors.h"
#include "game/behaviours/common/entities.h"
#include "game/effects/decals.h"
#include "game/effects/emitters.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/gfx/dbobj.h"
#include "game/hud/floor_contact.h"
#include "game/lights/light_controllers.h"
#include "support/library_copies.h"

namespace ambient_emitters_test {

using game::vaddr;
namespace so = game::simple_object;

// Scratch addresses in the game's memory, 0x1000 apart so that a record planted at one does not
// run into the next. The tests lay out game structures there by hand. 0x8059E000, just past the
// volume, stands for the camera record throughout, and several tests keep loose vectors at
// 0x8059F000.
constexpr vaddr eye = 0x80598000, dbobj = 0x80599000, leaf = 0x8059A000, items = 0x8059B000;
constexpr vaddr regions = 0x8059C000, volume = 0x8059D000;

// The fixture leaves the game in a state where an emitter with enough credit can produce
// something: creators are recorded, the region list holds one entry, preset 0 has one item and
// nothing is hidden. A test then changes just the record or fake it is about, so a missing item
// points at that change and not at the setup.
class Emitters : public AmbientEffects {
protected:
    // The base setup has to run first, because the writes below go to the memory and the fakes it
    // prepares. The values are defaults: tests overwrite the eye, the limits, the regions and the
    // preset, and replace fakes by calling fake again for the same routine.
    void SetUp() override {
        AmbientEffects::SetUp();
        // These creators are replaced by recording ones, so that made_by can count their calls and
        // template_of can return the block each call was given. 0x80 lies above the highest
        // template offset read back for them, the word at +0x78; the light below needs just 8, as
        // its template is read no further than its sixth byte.
        for (vaddr c : {game::fn::effect_from_template_std.address, game::fn::effect_from_template.address, game::fn::particle_spawn_simple.address, game::fn::particle_spawn.address}) {
            creator(c, 0x80);
        }
        creator(game::fn::light_at_position.address, 8);
        // The fake answers with the address of the eye vector, not with its value, so a test moves
        // the camera by writing new coordinates at that address without touching the fake.
        neighbours.fake(game::fn::camera_eye_position, eye);
        game::write_vec3(rdram, eye, {0.0f, 0.0f, 0.0f});
        // The region's point comes back through the pointer argument, so the fake has to write it
        // there. The fixed point (10, 0, 10) is at squared distance 10 x 10 + 10 x 10 = 200 from
        // the eye at the origin, far below the limits planted further down, and so passes the
        // distance test.
        neighbours.fake(game::fn::func_1514470C, [this](uint8_t* r, recomp_context* c) {
            game::write_vec3(r, neighbours.last(game::fn::func_1514470C).address("point"), {10.0f, 0.0f, 10.0f});
        });
        // With no value or action given, this fake writes nothing to the outputs. Tests that only
        // count pieces can live with that; a test that checks where a piece starts has to install
        // its own version.
        neighbours.fake(game::fn::entity_random_point);
        neighbours.fake(game::fn::object_hidden_in_all_views, 0);
        write_f32(0x800A138C, 1.0e9f);  // the region emitters' distance limits
        write_f32(0x800A13C4, 1.0e9f);
        // A region record holds its entity at +0, its weight at +8 and the next record at +12. The
        // weight sum is a separate global that the emitters read as it stands, so whoever changes
        // a weight or links a region must write the sum too, or the weighted choice and the growth
        // of the credit no longer agree with the list.
        write_u32(game::emitter_regions::head, regions);
        write_f32(regions + 8, 1.0f);
        write_f32(game::emitter_regions::weight_sum, 1.0f);
        // Vent 0 on a DbObject over a leaf both views see.
        write_u16(leaf + 2, 3);
        // The crossing preset 0: one item.
        write_u8(game::crossing_emitter::presets, 1);
        // A preset is a count byte, then at +4 a pointer to two-byte items whose second byte is
        // the sprite, then at +8 a pointer to one float per item that scales its size. The floats
        // sit 0x10 past the items, which leaves room for eight items before the two tables meet.
        write_u32(game::crossing_emitter::presets + 4, items);
        write_u32(game::crossing_emitter::presets + 8, items + 0x10);
        write_f32(items + 0x10, 1.0f);
        write_u32(game::camera_records, 0x8059E000);
    }
    // An emitter of tag 0x21 in group 1, as every item it makes must be.
    vaddr emitter(uint32_t payload = 0x48) {
        // The update number is -1, so listed_with_update does not count the emitter itself among
        // the pieces it made. The tests call the update routine directly and do not depend on the
        // object's own number. The payload starts at +0x28, and 0x48 bytes reach +0x70, past the
        // last field used here, the floor light's colour bytes at +0x64.
        const vaddr o = spawn(300, -1, -1, -1, 0, 0, payload, 1);
        // Rates, spreads, credit and pointers have to start at 0, since the tests write just the
        // fields they care about. A leftover value in a rate field would add credit and change the
        // number of items made.
        for (uint32_t i = 0; i < payload; i += 4) write_u32(o + 0x28 + i, 0);
        return o;
    }
    // The objects listed with this update, each checked to be in the
    // emitter's group and of its tag.
    uint32_t listed_with_update(int8_t update) {
        // Both groups are walked, although the pieces belong in group 1: a piece put into group 0
        // by mistake is still counted and then fails the group check, where a walk of group 1
        // alone would report it as not made.
        uint32_t n = 0;
        for (uint32_t group = 0; group < 2; group++) {
            for (vaddr o = read_u32(game::object_list_head(group, so::object_class)); o != 0; o = read_u32(o + game::listed_object::next)) {
                // The filter is the object's update number. Objects from earlier rows stay in the
                // lists, so the result is a running total, and callers that make pieces more than
                // once must compare it before and after.
                if (game::load(rdram, o, so::update) != update) continue;
                n++;
                EXPECT_EQ(group, 1u) << "made in the emitter's group";
                EXPECT_EQ(read_u8(o + 0x0C), 0x21) << "with the emitter's tag";
            }
        }
        return n;
    }
    // Every recorded call from `from` on whose routine takes a tag and a
    // group was handed the emitter's (they travel in the words before them
    // too, where a swap would put them), and every light these words.
    void expect_handed_on(size_t from, const char* light) {
        // The starting index limits the check to the calls of one update. Earlier rows leave calls
        // in the same record, and those could carry a light with another row's words.
        for (size_t i = from; i < neighbours.calls().size(); i++) {
            const test::NeighbourCall& c = neighbours.calls()[i];
            // A routine with no declared shape has no named arguments to look at, so its calls are
            // passed over here and not treated as failures.
            const game::RoutineShape* shape = game::declared_routine(c.vram);
            if (shape == nullptr) continue;
            // The added blank lets the search strings end in a blank even when the word is the
            // last one. Without it " group=1 " would miss a group at the end of the line, and
            // leaving the blank out of the search would let group=10 pass for group=1.
            const std::string words = test::DeclaredCall(*shape, c).describe() + " ";
            if (c.vram == game::fn::light_at_position.address) {
                // A null light means that this emitter should make none, so a light from such a
                // row fails here. The assertion returns from this helper alone; the calling test
                // goes on to its remaining checks.
                ASSERT_NE(light, nullptr) << words;
                EXPECT_NE(words.find(light), std::string::npos) << words;
            }
            // Routines that take no tag have nothing to hand on. For the others the tag must be
            // 33, which is 0x21 in decimal, directly followed by group 1, so swapped arguments
            // would give tag=1 group=33 and fail.
            if (words.find(" tag=") == std::string::npos) continue;
            EXPECT_NE(words.find(" tag=33 group=1 "), std::string::npos) << words;
        }
    }
};

// One emitter under the common test. The credit sits at a different offset in different payloads,
// so the row names it. prepare plants what the emitter needs before it will make something, and
// made returns a running count, which the test turns into a difference.
struct EmitterRow {
    const char* name;
    recomp_func_t* update;
    uint32_t credit;  // offset of the credit in the object
    std::function<void(vaddr)> prepare;
    std::function<uint32_t()> made;
    const char* light = nullptr;  // the words every light it makes is handed
};

TEST_F(Emitters, EveryEmitterTakesOneItemPerWholeUnitAboveOne) {
    // The two helpers build counters for the table. Both capture their argument by value, because
    // the returned function runs long after the helper's own parameter is gone.
    const auto by = [this](vaddr creator) { return [this, creator] { return static_cast<uint32_t>(made_by(creator)); }; };
    const auto listed = [this](int8_t update) { return [this, update] { return listed_with_update(update); }; };
    const auto none = [](vaddr) {};
    // Items that are simple objects are counted in the object lists by their update number (52, 55
    // and 90); the rest are counted by calls to a creator. The region spark is counted by its
    // light because one burst makes a single light but also a glow and several particles, so
    // counting particles would give a multiple of the credit spent.
    const EmitterRow rows[] = {
        {"region a", game::region_emitter_update_a, 0x30, none, listed(52)},
        {"region b", game::region_emitter_update_b, 0x30, none, listed(55)},
        {"puff cloud", game::puff_cloud_emitter_update, 0x3C, none, by(game::fn::effect_from_template_std.address)},
        {"falling pieces", game::falling_piece_emitter_update, 0x3C, none, by(game::fn::particle_spawn_simple.address)},
        {"flash cloud", game::flash_cloud_emitter_update, 0x34, none, by(game::fn::effect_from_template.address)},
        {"volume", game::volume_emitter_update, 0x34, none, listed(90)},
        {"point", game::point_emitter_update, 0x34, none, by(game::fn::effect_from_template.address)},
        {"region sparks", game::region_spark_emitter_update, 0x3C, none, by(game::fn::light_at_position.address),
         " strength=70 red=255 green=255 blue=255 group_mask=255 off=0 size=0 "},
        {"vent", game::vent_emitter_update, 0x34,
         [this](vaddr o) {
             // The emitter reads both pointers from its payload. The leaf's view mask was set to 3
             // in the setup, so views 0 and 1 see the vent; without a visible leaf the credit
             // would drain and no puff would appear.
             write_u32(o + 0x2C, dbobj);
             write_u32(o + 0x30, leaf);
         },
         by(game::fn::effect_from_template_std.address)},
        {"floor lights", game::floor_light_emitter_update, 0x58,
         [this](vaddr o) {
             // With the payload at zero both ends of the path would lie at the origin, and a path
             // without length launches no light. Moving the second start to x = 100 gives a length
             // of 100, and the speed has to be nonzero for the same reason.
             write_f32(o + 0x30, 100.0f);  // the second segment starts elsewhere
             write_f32(o + 0x5C, 2.0f);    // speed
             write_bytes(o + 0x64, {10, 20, 30, 90});  // red, green, blue, strength
         },
         by(game::fn::light_at_position.address), " strength=90 red=10 green=20 blue=30 group_mask=255 off=0 "},
        {"view crossing", game::view_crossing_emitter_update, 0x2C,
         [this](vaddr o) {
             write_u32(o + 0x28, 0x8059E000);
             // 0xFF is the value for an emitter without a gate. The zero left by emitter() would
             // select gate routine 0, and the row would then test the gate as well as the credit.
             write_u8(o + 0x30, 0xFF);  // no gate
         },
         by(game::fn::particle_spawn.address)},
    };
    struct Credit {
        float start;
        uint32_t items;
        float left;
    };
    // An item is made while the credit is strictly above 1.0. 1.0 therefore makes nothing and
    // stays, 2.5 goes to 1.5 and then 0.5 for two items, and 4.25 passes 3.25, 2.25 and 1.25 to
    // reach 0.25 with four. The row at exactly 1.0 tells "above" from "at least".
    const Credit credits[] = {{1.0f, 0, 1.0f}, {2.5f, 2, 0.5f}, {0.5f, 0, 0.5f}, {4.25f, 4, 0.25f}};
    for (const EmitterRow& r : rows) {
        for (const Credit& c : credits) {
            SCOPED_TRACE(std::string(r.name) + " from " + std::to_string(c.start));
            const vaddr o = emitter();
            r.prepare(o);
            // Every rate is 0: only the credit given counts.
            write_f32(o + r.credit, c.start);
            // Both baselines are taken after prepare and before the update, since items and calls
            // of the previous rows are still recorded. destroy removes the emitter but not what it
            // made.
            const uint32_t before = r.made();
            const size_t calls_before = neighbours.calls().size();
            call(r.update, o);
            EXPECT_EQ(r.made() - before, c.items);
            expect_handed_on(calls_before, r.light);
            EXPECT_FLOAT_EQ(read_f32(o + r.credit), c.left);
            destroy(o);
        }
    }
}

// Each emitter's credit grows by its own rate times the frame time, from a
// drawn unit and its own base, spread and scale (all distinct, so a dropped
// factor, a swapped base and spread or another grouping shows); the growth
// stays below one unit, so nothing is made and nothing more is drawn.
TEST_F(Emitters, EachEmitterGrowsItsCreditByItsOwnRate) {
    // Both factors are powers of two, so they add no rounding of their own. With them the five
    // growths are about 0.34, 0.70, 0.30, 0.24 and 0.45, below the unit that would start making
    // items and drawing for them.
    constexpr float u = 0.25f, t = 0.5f;
    const struct {
        const char* name;
        recomp_func_t* update;
        uint32_t credit;
        std::function<void(vaddr)> prepare;
        float grown;
    } rows[] = {
        {"volume", game::volume_emitter_update, 0x34,
         [this](vaddr o) {
             write_f32(0x800A1570, 0.3f);
             write_f32(0x800A1574, 0.6f);
             write_f32(o + 0x2C, 1.5f);
         },
         (0.3f + u * 0.6f) * 1.5f * t},
        {"point", game::point_emitter_update, 0x34,
         [this](vaddr) {
             write_f32(0x800A1578, 200.0f);
             write_f32(0x800A157C, 0.001f);
         },
         (1352.0f + u * 200.0f) * 0.001f * t},
        {"region sparks", game::region_spark_emitter_update, 0x3C,
         [this](vaddr o) {
             write_f32(o + 0x2C, 0.4f);  // rate
             write_f32(o + 0x30, 0.8f);  // spread
             // A value that must not count towards the rate. If the routine read the wrong field,
             // the growth would change from (0.4 + 0.25 x 0.8) x 0.5 = 0.3 to something else.
             write_f32(o + 0x34, 3.0f);  // the spark scale, not a rate
         },
         (0.4f + u * 0.8f) * t},
        {"vent", game::vent_emitter_update, 0x34,
         [this](vaddr o) {
             write_f32(0x800A1014, 0.002f);
             write_u32(o + 0x2C, dbobj);
             write_u32(o + 0x30, leaf);
         },
         (u * 159.0f + 204.0f) * 0.002f * t},
        {"view crossing", game::view_crossing_emitter_update, 0x2C,
         [this](vaddr o) {
             write_f32(0x800A1A98, 0.6f);
             write_f32(0x800A1A9C, 1.2f);
             write_u32(o + 0x28, 0x8059E000);
             write_u8(o + 0x30, 0xFF);  // no gate
         },
         (0.6f + u * 1.2f) * t},
    };
    write_f32(frame_time, t);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const vaddr o = emitter();
        r.prepare(o);
        // The draw log is cleared for each row, so that the order checked below covers one update.
        // In that log R stands for a scripted unit draw and U for a 32-bit integer draw, in the
        // order the routine asked for them.
        draws->clear();
        draws->script_unit({u});
        call(r.update, o);
        EXPECT_EQ(draws->order(), "R") << "one rate draw, nothing made";
        // This comparison is exact. The expected value is computed in single precision with the
        // same grouping as the routine, so changing the order of the multiplications, even where
        // the algebra is equal, may differ in the last bit and fail.
        EXPECT_EQ(read_f32(o + r.credit), r.grown);
        destroy(o);
    }
}

TEST_F(Emitters, ALongFrameEmitsSeveralEachWithItsOwnDraws) {
    const vaddr o = emitter();
    // The growth is 0.5 x 6.0 = 3.0 with the rate draw at 0. The credit then goes 3.0, 2.0, 1.0
    // and stops, because 1.0 is not above 1.0: two pieces, with one whole unit kept for a later
    // frame.
    write_f32(0x800A1368, 0.5f);  // the flash cloud's rate base
    write_f32(frame_time, 6.0f);
    draws->script_unit({0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f});
    call(game::flash_cloud_emitter_update, o);
    ASSERT_EQ(made_by(game::fn::effect_from_template.address), 2u) << "3.0 gives two and keeps 1.0";
    EXPECT_FLOAT_EQ(read_f32(o + 0x34), 1.0f);
    // One draw for the rate, then ten per piece, four of them units. The nine scripted units are
    // therefore used up exactly: 0.0 for the rate, 0.1 to 0.4 for the first piece and 0.5 to 0.8
    // for the second.
    EXPECT_EQ(draws->order(), "R" "UURRRUUUUR" "UURRRUUUUR");
    // The last unit of a piece sets its size, so the two are 0.4 x 71 + 80 = 108.4 and 0.8 x 71 +
    // 80 = 136.8. Equal sizes would mean that one set of draws was shared by the whole frame.
    EXPECT_NE(template_u32(template_of(game::fn::effect_from_template.address, 0), 0x28),
              template_u32(template_of(game::fn::effect_from_template.address, 1), 0x28)) << "sizes drawn per piece";
}

TEST_F(Emitters, RegionsByWeight) {
    // Two linked regions: the first with weight 2 and the volume as its entity, the second 16
    // bytes on with weight 3 and the volume plus 0x40. The sum of 5 is written by hand to match
    // them.
    write_u32(regions, volume);
    write_f32(regions + 8, 2.0f);
    write_u32(regions + 12, regions + 16);
    write_u32(regions + 16, volume + 0x40);
    write_f32(regions + 24, 3.0f);
    write_f32(game::emitter_regions::weight_sum, 5.0f);
    const vaddr o = emitter();
    struct Row {
        float walk;
        vaddr picked;
    };
    // A walk equal to a weight stays on that region; past the last it stays on the last.
    const Row rows[] = {{0.4f, volume}, {0.5f, volume + 0x40}, {0.99f, volume + 0x40}};
    for (const Row& r : rows) {
        neighbours.clear_calls();
        write_f32(o + 0x30, 1.5f);
        // The first unit is the rate draw, which comes before the walk even though the planted
        // rates are 0. Leaving it out would hand the walk value to the rate and shift the choice
        // of region.
        draws->script_unit({0.0f, r.walk});
        call(game::region_emitter_update_a, o);
        const auto scatter = neighbours.calls_to(game::fn::func_1514470C);
        ASSERT_EQ(scatter.size(), 1u);
        EXPECT_EQ(scatter[0].address("entity"), r.picked) << r.walk;
    }
    // A weight sum of 0 never gains credit.
    write_f32(game::emitter_regions::weight_sum, 0.0f);
    // The base rate of 100 would make many items in a single frame. It is multiplied by the weight
    // sum, so a sum of 0 turns the whole growth into 0, and the routine goes no further to look
    // for a region.
    game::store(rdram, o, game::rate_emitter::rate_base, 100.0f);
    write_f32(o + 0x30, 0.0f);
    neighbours.clear_calls();
    call(game::region_emitter_update_b, o);
    EXPECT_EQ(read_f32(o + 0x30), 0.0f);
    EXPECT_EQ(neighbours.count(game::fn::func_1514470C), 0u);
}

// Drawn rates grow the credit by the frame's time: the region emitters'
// base plus a drawn part of their spread, by the regions' weight sum; the
// point emitter's 1352 plus a drawn part of the game's spread, by its scale.
TEST_F(Emitters, DrawnRatesGrowTheCreditByTheFrame) {
    namespace re = game::rate_emitter;
    // With these values the growth is (0.25 + 0.375 x 0.5) x 1.5 x 0.75 = 0.4921875, which single
    // precision holds exactly, so the comparison can be exact. It also stays below one unit, and
    // the credit is not reduced before it is read.
    write_f32(frame_time, 1.5f);
    write_f32(game::emitter_regions::weight_sum, 0.75f);
    for (recomp_func_t* update : {game::region_emitter_update_a, game::region_emitter_update_b}) {
        const vaddr o = emitter();
        game::store(rdram, o, re::rate_base, 0.25f);
        game::store(rdram, o, re::rate_spread, 0.5f);
        draws->script_unit({0.375f});
        call(update, o);
        EXPECT_EQ(game::load(rdram, o, re::credit), (0.25f + 0.375f * 0.5f) * 1.5f * 0.75f);
        destroy(o);
    }
    const vaddr o = emitter();
    write_f32(0x800A1578, 16.0f);
    write_f32(0x800A157C, 1.0f / 2048);
    draws->script_unit({0.5f});
    call(game::point_emitter_update, o);
    // (1352 + 8) / 2048 x 1.5 = 0.99609375, just under the threshold. The credit is left whole and
    // the count of effects below has to be 0.
    EXPECT_EQ(read_f32(o + 0x34), (1352.0f + 0.5f * 16.0f) / 2048 * 1.5f);
    EXPECT_EQ(made_by(game::fn::effect_from_template.address), 0u);
}

TEST_F(Emitters, AHiddenVolumeNeitherGrowsNorBurstsLater) {
    const vaddr o = emitter();
    // A base of 1.0 times the volume's rate of 1.0 over a frame of 6.0 would give 6 units per
    // call, or 30 over the five calls. The credit must still be 0 afterwards, so that a volume
    // coming into view does not release a burst saved up while it was hidden.
    write_f32(0x800A1570, 1.0f);
    game::store(rdram, o, game::volume_emitter::rate, 1.0f);
    neighbours.fake(game::fn::object_hidden_in_all_views, 1);
    write_f32(frame_time, 6.0f);
    for (int i = 0; i < 5; i++) call(game::volume_emitter_update, o);
    EXPECT_EQ(read_f32(o + 0x34), 0.0f);
    EXPECT_EQ(listed_with_update(90), 0u);
    neighbours.fake(game::fn::object_hidden_in_all_views, 0);
    // Each output gets a different number, so the start position checked later shows which output
    // feeds which coordinate. The top is written too, with 3.0, and must not appear in the piece.
    neighbours.fake(game::fn::entity_random_point, [this](uint8_t* r, recomp_context*) {
        const auto received = neighbours.last(game::fn::entity_random_point);
        const std::pair<const char*, float> point[] = {{"x", 1.0f}, {"z", 2.0f}, {"top", 3.0f}, {"bottom", 4.0f}};
        for (const auto& [name, value] : point) game::write_f32(r, received.address(name), value);
    });
    // A frame of 1.5 gives 1.5 units once the volume is visible: one piece and 0.5 left over. Had
    // the hidden calls counted, the number of pieces would be far larger than one.
    write_f32(frame_time, 1.5f);
    draws->clear();
    // The draw is larger than 131 on purpose. It is reduced to its remainder, 138 mod 131 = 7,
    // before the base of 80 is added; a routine that skipped the reduction would give 218 instead
    // of 87.
    draws->script_u32({131 + 7});  // the piece's timer: 80 + 7
    call(game::volume_emitter_update, o);
    EXPECT_EQ(draws->order(), "RU") << "the rate, then the piece's timer";
    EXPECT_EQ(listed_with_update(90), 1u) << "one frame's worth, no backlog";
    // The piece starts at the point's x and z, at the volume's bottom.
    vaddr piece = read_u32(game::object_list_head(1, so::object_class));
    while (piece != 0 && game::load(rdram, piece, so::update) != 90) piece = read_u32(piece + game::listed_object::next);
    ASSERT_NE(piece, 0u);
    EXPECT_EQ((std::array<float, 3>{f32(piece + 0x28), f32(piece + 0x2C), f32(piece + 0x30)}), (std::array<float, 3>{1.0f, 4.0f, 2.0f}));
    EXPECT_EQ(game::load(rdram, piece, so::timer), 87);
    EXPECT_EQ((std::vector<int>{game::load(rdram, piece, so::expire), game::load(rdram, piece, so::draw),
                                game::load(rdram, piece, so::flags), game::load(rdram, piece, so::kind)}),
              (std::vector<int>{-1, -1, 1, 0})) << "no expire or third routine; the timer runs";
}

TEST_F(Emitters, AnUnseenVentDrainsItsCreditWithoutPuffs) {
    const vaddr o = emitter();
    write_u32(o + 0x2C, dbobj);
    write_u32(o + 0x30, leaf);
    // The word at +2 of a leaf is a mask with one bit per view. 4 has bit 2 set and shares no bit
    // with views 0 and 1, so the vent counts as unseen although its leaf exists.
    write_u16(leaf + 2, 4);  // only view 2, with views 0 and 1 active
    write_f32(o + 0x34, 3.5f);
    call(game::vent_emitter_update, o);
    EXPECT_EQ(made_by(game::fn::effect_from_template_std.address), 0u);
    EXPECT_FLOAT_EQ(read_f32(o + 0x34), 0.5f) << "drained while above 1.0: nothing kept back";
    // A null leaf has to be handled before its mask is read. The credit of 2.5 would be enough for
    // a puff if the missing leaf were taken as visible.
    write_u32(o + 0x30, 0);
    write_f32(o + 0x34, 2.5f);
    call(game::vent_emitter_update, o);
    EXPECT_EQ(made_by(game::fn::effect_from_template_std.address), 0u) << "no leaf: unseen";
    // A vent number past the table or a missing DbObject makes nothing.
    neighbours.fake(game::fn::dbobj_find, 0);
    // Vent number 2 is refused for being past the table, and vent 0 has a valid number but no
    // object to be found. In both cases the result is 0 and no object of update 31 is left in the
    // lists.
    EXPECT_EQ(call(game::vent_object_spawn, 2u, 255u, 1u), 0u);
    EXPECT_EQ(call(game::vent_object_spawn, 0u, 255u, 1u), 0u);
    EXPECT_EQ(listed_with_update(31), 0u);
}

// A vent's emitter names its DbObject of the vent's id and the leaf of the
// collision tree under it, with no credit yet.
TEST_F(Emitters, AVentEmitterIsMadeOverItsObjectsLeaf) {
    const vaddr object = 0x8059C000, region = 0x8059C100;
    // The ids are one byte each, indexed by the vent number, so vent 1 takes the byte at +1. Using
    // number 1 rather than 0 shows that the index is applied.
    write_u8(game::vent::ids + 1, 23);
    write_u16(object + 0x10, static_cast<uint16_t>(-300));
    write_u16(object + 0x14, 450);
    neighbours.fake(game::fn::dbobj_find, game::reg_of(object));
    neighbours.fake(game::fn::col_select_set);
    neighbours.fake(game::fn::coltree_find_region, game::reg_of(region));
    const vaddr v = U32(call(game::vent_object_spawn, 1u, 0x21u, 1u));
    ASSERT_NE(v, 0u);
    EXPECT_EQ(neighbours.last(game::fn::dbobj_find).u32("id"), 23u);
    EXPECT_EQ(neighbours.last(game::fn::col_select_set).u32("set"), 0u);
    // The object's coordinates are signed 16-bit values and must be widened with their sign. -300
    // is stored as 0xFED4; read as unsigned it would reach the search as 65236 and look for a leaf
    // in the wrong place.
    EXPECT_EQ(neighbours.last(game::fn::coltree_find_region).words({"x", "z"}),
              (std::vector<uint32_t>{static_cast<uint32_t>(-300), 450}));
    EXPECT_EQ(game::load(rdram, v, so::update), 31);
    EXPECT_EQ(game::load(rdram, v, so::kind), 31);
    EXPECT_EQ(read_u8(v + game::listed_object::tag), 0x21u);
    EXPECT_EQ(game::load(rdram, v, game::vent::number), 1u);
    EXPECT_EQ(game::load(rdram, v, game::vent::object), object);
    EXPECT_EQ(game::load(rdram, v, game::vent::leaf), region);
    // The new emitter has to clear its own credit. A leftover value above 1.0 would make puffs on
    // the first update, before the vent's rate had added anything.
    EXPECT_EQ(game::load(rdram, v, game::vent::credit), 0.0f);
}

// A seen vent's puff: from vent 1's nozzle, along its axis, in its draw
// order, with the vent's own constants.
TEST_F(Emitters, AVentPuffLeavesTheNozzleAlongItsAxis) {
    write_f32(0x800A1018, 7.0f);   // copied into each puff
    write_f32(0x800A101C, 1.5f);   // template +0x24
    write_f32(0x800A1020, 10.0f);  // base size
    write_f32(0x800A1024, 0.01f);  // speed scale
    // Both tables hold three floats per vent, so vent 1 starts 12 bytes in. The axis is the second
    // point minus the nozzle; its length is 13, far enough from 1 for the velocity check below to
    // notice a normalised axis.
    game::write_vec3(rdram, game::vent::nozzles + 12, {1.0f, 2.0f, 3.0f});
    game::write_vec3(rdram, game::vent::second_points + 12, {4.0f, -2.0f, 15.0f});  // axis (3, -4, 12)
    // The DbObject stands off the origin: its position moves the nozzle.
    write_u16(dbobj + 0x10, 100);
    write_u16(dbobj + 0x12, static_cast<uint16_t>(-50));
    write_u16(dbobj + 0x14, 30);
    const vaddr o = emitter();
    write_u8(o + 0x28, 1);
    write_u32(o + 0x2C, dbobj);
    write_u32(o + 0x30, leaf);
    write_f32(o + 0x34, 1.5f);
    draws->clear();
    // The three integers go to the two flag bits and the lifetime, in that order. An even first
    // draw sets 0x80, an odd second one sets 0x40, and the 16 leads to the lifetime of 66. The
    // units are the rate at 0, then the size and the speed.
    draws->script_u32({0, 1, 16});
    draws->script_unit({0.0f, 0.5f, 0.5f});
    test::watch_library_copies(neighbours);
    neighbours.clear_calls();
    call(game::vent_emitter_update, o);
    EXPECT_EQ(draws->order(), "R" "UUURR");
    // Recorded creators hand out objects 0x400 bytes apart from made_base, and next_made counts
    // them, so next_made - 1 is the newest. An effect's extra data starts at +0xA8 of its object;
    // the four bytes must arrive there by a library copy from the game's data.
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(made_base + 0x400 * (next_made - 1) + 0xA8, 0x800A1018, 4)})
        << "the game-data float goes in with memcpy";
    ASSERT_EQ(made_by(game::fn::effect_from_template_std.address), 1u);
    const auto& t = template_of(game::fn::effect_from_template_std.address, 0);
    EXPECT_EQ(template_u16(t, 0x08), 0x4403u);
    EXPECT_EQ(template_u16(t, 0x0A), 66u);
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + 0x14, t.begin() + 0x1E),
              (std::vector<uint8_t>{221, 211, 205, 255, 87, 85, 90, 255, 255, 41}));
    EXPECT_EQ((std::vector<uint32_t>{template_u16(t, 0x1E), template_u16(t, 0x20), template_u16(t, 0x22)}),
              (std::vector<uint32_t>{33, 7, 39}));
    EXPECT_EQ(template_f32(t, 0x24), 1.5f);
    EXPECT_FLOAT_EQ(template_f32(t, 0x28), 0.5f * 165.0f + 10.0f);
    EXPECT_FLOAT_EQ(template_f32(t, 0x2C), 0.5f * 165.0f + 10.0f);
    EXPECT_NEAR(template_f32(t, 0x30), 101.0f, 1e-4f);
    EXPECT_NEAR(template_f32(t, 0x34), -48.0f, 1e-4f);
    EXPECT_NEAR(template_f32(t, 0x38), 33.0f, 1e-4f);
    // The speed factor is (97.5 + 356) x 0.01 = 4.535. It multiplies the raw axis (3, -4, 12),
    // giving about (13.6, -18.1, 54.4); the actual speed is therefore 13 times the factor, and a
    // vent with a longer axis throws its puffs faster.
    const float k = (0.5f * 195.0f + 356.0f) * 0.01f;
    EXPECT_NEAR(template_f32(t, 0x48), 3.0f * k, 1e-3f) << "the axis, not normalised";
    EXPECT_NEAR(template_f32(t, 0x4C), -4.0f * k, 1e-3f);
    EXPECT_NEAR(template_f32(t, 0x50), 12.0f * k, 1e-3f);
    EXPECT_EQ(template_u32(t, 0x58), 0x0001CE45u) << "0x80 from the first draw, 0x40 from the second";
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + 0x60, t.begin() + 0x66), (std::vector<uint8_t>{6, 8, 16, 255, 255, 0}));
    const auto c = neighbours.calls_to(game::fn::effect_from_template_std).back();
    EXPECT_EQ(c.u32("kind"), 1u);
    EXPECT_EQ(c.u32("payload"), 4u);
    EXPECT_EQ(read_f32(made_base + 0x400 * (next_made - 1) + 0xA8), 7.0f);
}

TEST_F(Emitters, HelixLifeIsThePathTimesTheFactorAndFadesByDistance) {
    constexpr vaddr a = 0x8059F000, b = 0x8059F010;
    game::write_vec3(rdram, a, {0.0f, 0.0f, 0.0f});
    // The distance from start to end is 50 by the 3-4-5 triangle. The life is that distance times
    // the time factor, while the velocity is the unit direction times the speed. The path is
    // covered in full within the life when speed times factor is 1, as here with 2.0 and 0.5.
    game::write_vec3(rdram, b, {30.0f, 40.0f, 0.0f});
    call(game::helix_particle_spawn, a, b, 9u, game::float_bits(2.0f), game::float_bits(0.5f), game::float_bits(8.0f), 1u,
         0u, 255u, 1u);
    ASSERT_EQ(made_by(game::fn::particle_spawn.address), 1u);
    // Lit by light sets 3, in the caller's list (tag 255, group 1), with the helix block.
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn)[0].words({"light_sets", "light_word", "contact", "payload", "tag", "group"}),
              (std::vector<uint32_t>{3, 255, 0, game::helix::block_size, 255, 1}));
    const vaddr p = made_base;
    EXPECT_FLOAT_EQ(read_f32(p + 0x170), 25.0f) << "50 x 0.5";
    EXPECT_EQ(read_u8(p + 0x194), game::helix::fade);
    const auto& t = template_of(game::fn::particle_spawn.address, 0);
    EXPECT_FLOAT_EQ(template_f32(t, 0x34), 1.2f) << "the unit direction times the speed";
    EXPECT_EQ(t[0x61], 22);
    // Start and end coincide, so there is no direction to divide by the length for. The spawn has
    // to give up before it creates a particle, which is why the count stays at the one made above.
    call(game::helix_particle_spawn, a, a, 9u, game::float_bits(2.0f), game::float_bits(0.5f), game::float_bits(8.0f), 0u,
         0u, 255u, 1u);
    EXPECT_EQ(made_by(game::fn::particle_spawn.address), 1u) << "start and end equal: nothing";
    // These two constants are doubles, so they are written as 64-bit patterns. The fade takes the
    // distance beyond 500 times both of them: 900 gives 400 x 0.375 = 150, 1200 gives 262.5 and is
    // held at 255, and 500 or nearer gives 0.
    write_u64(0x800A1A88, std::bit_cast<uint64_t>(0.75));
    write_u64(0x800A1A90, std::bit_cast<uint64_t>(0.5));
    // The camera distance is the whole one in three dimensions (900 and 1200
    // across all three axes), through vec3_length: the fade and the sound
    // test it against their distances.
    const game::Vec3 offsets[] = {{499.0f, 0.0f, 0.0f}, {500.0f, 0.0f, 0.0f}, {300.0f, 600.0f, 600.0f},
                                  {400.0f, 800.0f, 800.0f}, {5000.0f, 0.0f, 0.0f}};
    const uint8_t alphas[] = {0, 0, 150, 255, 255};  // 400 x 0.75 x 0.5
    std::vector<game::Vec3> measured;
    // The fake notes the vector and then runs the real routine, so the returned length is genuine.
    // This proves both that the particle measures its offset from the eye and, by the count of
    // one, that a single measurement serves the fade and the sound.
    neighbours.fake(game::fn::vec3_length, [&](uint8_t* r, recomp_context* c) {
        measured.push_back(game::read_vec3(r, neighbours.last(game::fn::vec3_length).address("v")));
        game::vec3_length(r, c);
    });
    for (size_t i = 0; i < 5; i++) {
        game::write_vec3(rdram, p + 0x38, offsets[i]);
        measured.clear();
        EXPECT_EQ(call(game::helix_particle_fade_sound, p), 1u);
        EXPECT_EQ(read_u8(p + 0x70), alphas[i]) << i;
        ASSERT_EQ(measured.size(), 1u) << i;
        EXPECT_EQ(measured[0].y, offsets[i].y) << "the particle less the eye";
    }
    // The particle turns at its radius round the path's point, in the path's plane.
    namespace hx = game::helix;
    game::store(rdram, p, hx::angle, 0.0f);
    game::store(rdram, p, hx::radius, 3.0f);
    // The path runs out with the life.
    write_f32(frame_time, 24.0f);
    EXPECT_EQ(call(game::helix_particle_update, p), 1u);
    const game::Vec3 at = game::read_vec3(rdram, p + hx::position), on = game::read_vec3(rdram, p + hx::path);
    // Whatever the angle and plane, the offset from the path point must have the length of the
    // radius. This check would fail if the two plane factors or the sine and cosine were mixed up
    // in a way that changed the length.
    EXPECT_NEAR(std::hypot(at.x - on.x, at.y - on.y, at.z - on.z), 3.0f, 1e-4f);
    EXPECT_EQ(call(game::helix_particle_update, p), 0u);
}

// The spawn's drawn fields, in its order: the helix block's angle, rate
// (negated by an odd draw), radius and plane angle (its cosine, then its
// sine), then the template's three rotations and two spin rates.
TEST_F(Emitters, HelixSpawnDrawsItsBlockThenItsTemplate) {
    constexpr vaddr a = 0x8059F000, b = 0x8059F010;
    game::write_vec3(rdram, a, {1.0f, 2.0f, 3.0f});
    game::write_vec3(rdram, b, {4.0f, 6.0f, 15.0f});  // 13 away
    // Most of these constants come as a spread followed by its base, and they differ from each
    // other, so exchanging two of them changes a checked field. The list continues through the
    // angle spread, the plane spread and the two spin rates without a gap.
    const float k[] = {6.0f, 2.0f, 0.75f, 4.0f, 10.0f, 1.0f, 20.0f, 3.0f};  // 0x800A1A64 .. 0x800A1A80
    for (uint32_t i = 0; i < 8; i++) write_f32(0x800A1A64 + 4 * i, k[i]);
    for (uint32_t sign : {1u, 2u}) {
        SCOPED_TRACE(sign);
        const size_t n = made_by(game::fn::particle_spawn.address);
        draws->clear();
        // Nine units in the order they are consumed: angle, rate, radius, plane angle, three
        // rotations, two spins. The integer for the sign falls between the rate and the radius;
        // since no two units are equal, taking one out of turn changes at least two fields.
        draws->script_unit({0.5f, 0.25f, 0.75f, 0.125f, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f});
        draws->script_u32({sign});
        call(game::helix_particle_spawn, a, b, 9u, game::float_bits(2.0f), game::float_bits(0.5f),
             game::float_bits(8.0f), 0u, 0x10203u, 0x21u, 1u);
        EXPECT_EQ(draws->order(), "RRURRRRRRR");
        ASSERT_EQ(made_by(game::fn::particle_spawn.address), n + 1);
        namespace hx = game::helix;
        const vaddr p = made_base + 0x400 * (next_made - 1);
        EXPECT_EQ(game::load(rdram, p, hx::life), 13.0f * 0.5f);
        EXPECT_EQ(game::read_vec3(rdram, p + hx::path).z, 3.0f) << "the path starts at the start";
        EXPECT_EQ(game::load(rdram, p, hx::angle), 0.5f * 6.0f);
        // The size of the rate is 0.25 x 2.0 + 0.75 = 1.25. Draw 1 is odd and gives -1.25, draw 2
        // is even and gives 1.25, so helices circle in both directions.
        EXPECT_EQ(game::load(rdram, p, hx::rate), (0.25f * 2.0f + 0.75f) * (sign & 1 ? -1.0f : 1.0f));
        EXPECT_EQ(game::load(rdram, p, hx::radius), 0.75f * 21.0f + 13.0f);
        EXPECT_NEAR(game::load(rdram, p, hx::plane_cos), std::cos(0.125f * 4.0f), 1e-5f);
        EXPECT_NEAR(game::load(rdram, p, hx::plane_sin), std::sin(0.125f * 4.0f), 1e-5f);
        EXPECT_EQ(game::load(rdram, p, hx::flags), hx::with_sound);
        const auto& t = template_of(game::fn::particle_spawn.address, n);
        EXPECT_EQ((std::vector<float>{template_f32(t, 0x10), template_f32(t, 0x14), template_f32(t, 0x18)}),
                  (std::vector<float>{0.1f * 360.0f, 0.2f * 360.0f, 0.3f * 360.0f}));
        EXPECT_EQ(template_f32(t, 0x40), 0.4f * 10.0f + 1.0f);
        EXPECT_EQ(template_f32(t, 0x44), 0.0f);
        EXPECT_EQ(template_f32(t, 0x48), 0.6f * 20.0f + 3.0f);
        EXPECT_EQ((std::vector<float>{template_f32(t, 0x28), template_f32(t, 0x2C), template_f32(t, 0x30)}),
                  (std::vector<float>{1.0f, 2.0f, 3.0f}));
        EXPECT_FLOAT_EQ(template_f32(t, 0x3C), 12.0f / 13.0f * 2.0f);
        // The caller passes 0x10203 but just its low 16 bits are kept as the sound id. The upper
        // half of the word is where the playing sound's handle goes later, so it has to start at 0
        // to mean that nothing has been started.
        EXPECT_EQ(template_u32(t, 0x78), 0x0203u) << "the sound id, no handle yet";
    }
}

// The helix around its path in the plane the block names, the sound that
// starts within 200 of the camera and then follows, and the two messages.
TEST_F(Emitters, HelixCirclesItsPathAndItsSoundFollowsUntilMuted) {
    namespace hx = game::helix;
    constexpr vaddr p = 0x805A0000;
    const auto vec = [this](vaddr at) { return std::array<float, 3>{f32(at), f32(at + 4), f32(at + 8)}; };
    // The particle is built by hand here instead of being spawned. Clearing it first makes the
    // flags 0, so neither fade nor sound is active until the test turns it on.
    for (vaddr a = p; a < p + 0x1A0; a += 4) write_u32(a, 0);
    game::store(rdram, p, hx::life, 10.0f);
    game::store(rdram, p, hx::angle, std::numbers::pi_v<float> / 2);
    game::store(rdram, p, hx::rate, 0.25f);
    game::store(rdram, p, hx::radius, 10.0f);
    // The pair (0.6, 0.8) is the cosine and sine of a plane angle with exact unit length. The part
    // of the radius across the path goes to x times the cosine and to z times minus the sine; the
    // rest goes up along y.
    game::store(rdram, p, hx::plane_cos, 0.6f);
    game::store(rdram, p, hx::plane_sin, 0.8f);
    game::write_vec3(rdram, p + hx::velocity, {1.0f, 2.0f, 3.0f});
    game::write_vec3(rdram, p + hx::spin, {10.0f, 0.0f, -5.0f});
    game::write_vec3(rdram, p + hx::rotation, {1.0f, 2.0f, 3.0f});
    write_f32(frame_time, 2.0f);
    // The path point is moved first, to velocity x 2 = (2, 4, 6), and the circle is added round it
    // using the angle as it was before this frame. At a quarter turn that gives (8, 4, -2), and
    // then the angle advances by 0.25 x 2.
    EXPECT_EQ(call(game::helix_particle_update, p), 1u);
    EXPECT_FLOAT_EQ(game::load(rdram, p, hx::life), 8.0f);
    EXPECT_EQ(vec(p + hx::path), (std::array<float, 3>{2.0f, 4.0f, 6.0f}));
    // A quarter turn round: the whole radius across the path, none up.
    const std::array<float, 3> at = vec(p + hx::position), want{2.0f + 10.0f * 0.6f, 4.0f, 6.0f - 10.0f * 0.8f};
    for (int i = 0; i < 3; i++) EXPECT_NEAR(at[i], want[i], 1e-3f) << i;
    EXPECT_FLOAT_EQ(game::load(rdram, p, hx::angle), std::numbers::pi_v<float> / 2 + 0.5f);
    EXPECT_EQ(vec(p + hx::rotation), (std::array<float, 3>{21.0f, 2.0f, -7.0f}));

    neighbours.fake(game::fn::sound_play_3d, 0x12u);
    neighbours.fake(game::fn::sound_update_pan);
    neighbours.fake(game::fn::object_destroy);
    game::store(rdram, p, hx::flags, hx::with_sound);
    game::store(rdram, p, hx::sound, 0x2B7u);
    // At 250 the particle is outside the range in which its sound may start. The distance is
    // tested again on later calls, so a helix that begins far off can still become audible when it
    // comes near.
    game::write_vec3(rdram, p + hx::position, {250.0f, 0.0f, 0.0f});
    call(game::helix_particle_fade_sound, p);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d), 0u) << "250 from the eye: not yet";
    game::write_vec3(rdram, p + hx::position, {150.7f, -20.2f, 3.9f});
    // The volume is 0x4000 plus the low 14 bits of a draw: 0x12345 gives 0x2345 and so 0x6345. The
    // coordinates lose their fractions toward zero, which makes -20.2 into -20 and not -21.
    draws->script_u32({0x12345});
    call(game::helix_particle_fade_sound, p);
    const auto start = neighbours.calls_to(game::fn::sound_play_3d);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].words({"id", "volume", "pitch", "fx", "spare", "x", "y", "z", "near", "far"}),
              (std::vector<uint32_t>{0x2B7, 0x4000 + (0x12345 & 0x3FFF), 0, 0, 0xFFFFFFFF, 150,
                                     static_cast<uint32_t>(-20), 3, 10000, 20000}));
    // The handle 0x12 is stored above the id 0x2B7 in the same word. The next call finds a handle
    // there and moves the sound instead of starting a second one; the call that starts the sound
    // does not also set the pan.
    EXPECT_EQ(game::load(rdram, p, hx::sound), 0x001202B7u);
    call(game::helix_particle_fade_sound, p);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d), 1u) << "started once";
    const auto pan = neighbours.calls_to(game::fn::sound_update_pan);
    ASSERT_EQ(pan.size(), 1u);
    EXPECT_EQ(pan[0].words({"handle", "x", "y", "z"}), (std::vector<uint32_t>{0x12, 150, static_cast<uint32_t>(-20), 3}));
    EXPECT_EQ(game::load(rdram, p, hx::alpha), 0u) << "no fade flag: alpha untouched";

    write_u8(p + 0x71, hx::motion_routine);
    // Message 78 stops the particle's motion by clearing its routine byte, and adds the fade and
    // mute flags while keeping the sound flag. Once muted, the fade routine no longer repositions
    // the sound, so the pan count stays at one.
    call(game::helix_particle_message, p, 0u, 78u);
    EXPECT_EQ(read_u8(p + 0x71), 0u);
    EXPECT_EQ(game::load(rdram, p, hx::flags), hx::with_sound | hx::fade | hx::muted);
    call(game::helix_particle_fade_sound, p);
    EXPECT_EQ(neighbours.count(game::fn::sound_update_pan), 1u) << "muted: the sound is left alone";
    // 77 lies next to the two handled messages and has to be ignored; 79 destroys the particle.
    // Sending the neighbour first shows that the object is not destroyed for some other number.
    call(game::helix_particle_message, p, 0u, 77u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
    call(game::helix_particle_message, p, 0u, 79u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
}

TEST_F(Emitters, TheGateAnswersOncePerOpenAndBadCrossingDataMakesNothing) {
    EXPECT_EQ(call(game::crossing_gate_take), 0u);
    call(game::crossing_gate_open, 0u, 0u);
    // Taking the gate returns 1 and shuts it again in the same step, so the second call gets 0.
    // One opening therefore serves one taker, whoever asks first.
    EXPECT_EQ(call(game::crossing_gate_take), 1u);
    EXPECT_EQ(call(game::crossing_gate_take), 0u);
    const vaddr o = emitter();
    write_u32(o + 0x28, 0x8059E000);
    struct Row {
        const char* what;
        uint8_t gate, preset, count;
    };
    // Each row breaks one field and keeps the others valid. A credit of 5.0 would be enough for
    // four crossings, and the empty draw log shows that the routine turns back before even the
    // rate is drawn, so bad data does not shift the random sequence for others.
    const Row rows[] = {{"preset past the table", 0xFF, 2, 1}, {"empty preset", 0xFF, 0, 0}, {"gate past the table", 7, 0, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(o + 0x30, r.gate);
        write_u8(o + 0x31, r.preset);
        // The count byte belongs to preset 0, which the setup filled with one item. Writing it in
        // each row restores the 1 after the row that empties the preset.
        write_u8(game::crossing_emitter::presets, r.count);
        write_f32(o + 0x2C, 5.0f);
        draws->clear();
        call(game::view_crossing_emitter_update, o);
        EXPECT_EQ(made_by(game::fn::particle_spawn.address), 0u);
        EXPECT_EQ(draws->order(), "");
    }
}

// The emitter is a simple object of update 86 holding its camera, a zero
// credit, its gate and preset; its gate routine holds each pass back until
// the gate is opened, and lets one pass through per opening.
TEST_F(Emitters, TheCrossingEmitterIsMadeWithItsGateAndWaitsOnIt) {
    neighbours.fake(game::fn::helix_particle_spawn);
    const vaddr camera = 0x8059E000;
    // The fake lets the fixture make a real object of 12 payload bytes and returns its address in
    // r2, the result register. The create routine can then fill in the payload, and the words it
    // asked for are checked from the recorded call.
    neighbours.fake(game::fn::spawn_simple_object, [&](uint8_t*, recomp_context* cx) {
        cx->r2 = game::reg_of(spawn(300, -1, -1, -1, 0, 0, 12, 1));
    });
    // Gate 0x100 and preset 0x201 have bits above the low byte. The payload keeps one byte for
    // each, so they are stored as 0 and 1; the stored gate 0 selects entry 0 of the routine table
    // filled below.
    call(game::view_crossing_emitter_create, camera, 0x100u, 0x201u, 0x21u, 1u);
    ASSERT_EQ(neighbours.count(game::fn::spawn_simple_object), 1u);
    EXPECT_EQ(neighbours.last(game::fn::spawn_simple_object)
                  .words({"timer", "expire", "update", "draw", "flags", "kind", "payload_size", "tag", "group"}),
              (std::vector<uint32_t>{300, 0xFFFFFFFFu, 86, 0xFFFFFFFFu, 0, 0, 12, 0x21, 1}));
    vaddr o = 0;
    for (vaddr g : {0u, 1u}) {
        for (vaddr x = read_u32(game::object_list_head(g, so::object_class)); x != 0; x = read_u32(x + game::listed_object::next)) o = x;
    }
    ASSERT_NE(o, 0u);
    EXPECT_EQ(game::load(rdram, o, game::crossing_emitter::camera), camera);
    EXPECT_EQ(game::load(rdram, o, game::crossing_emitter::credit), 0.0f);
    EXPECT_EQ(game::load(rdram, o, game::crossing_emitter::gate), 0) << "the gate's low byte";
    EXPECT_EQ(game::load(rdram, o, game::crossing_emitter::preset), 1u) << "the preset's low byte";

    // Preset 1 has not been filled, so the emitter is switched to preset 0 before it runs.
    // Otherwise the missing preset, and not the gate, could be the reason that no helix appears.
    write_u8(o + 0x31, 0);
    write_u32(game::crossing_emitter::gate_routines, game::fn::crossing_gate_take.address);
    write_f32(0x800A1A98, 2.0f);
    write_u8(game::crossing_emitter::crossing_gate, 0);
    call(game::view_crossing_emitter_update, o);
    EXPECT_EQ(neighbours.count(game::fn::helix_particle_spawn), 0u) << "the gate is shut";
    call(game::crossing_gate_open, 0u, 0u);
    // One opening lets one update through. The number of helices in that update depends on the
    // credit, so the test asks for more than none and then checks that the next update adds
    // nothing to it.
    call(game::view_crossing_emitter_update, o);
    EXPECT_GT(neighbours.count(game::fn::helix_particle_spawn), 0u) << "opened: one pass";
    const size_t made = neighbours.count(game::fn::helix_particle_spawn);
    call(game::view_crossing_emitter_update, o);
    EXPECT_EQ(neighbours.count(game::fn::helix_particle_spawn), made) << "taken: shut again";
}

// A crossing runs between two points 21 byte angles either side of the
// camera's heading, at the drawn radius round the eye: x takes the sine,
// z the cosine.
TEST_F(Emitters, ACrossingRunsBetweenPointsEitherSideOfTheHeading) {
    const vaddr o = emitter();
    write_u32(o + 0x28, 0x8059E000);
    write_u8(o + 0x30, 0xFF);
    write_f32(o + 0x2C, 1.5f);
    game::write_vec3(rdram, eye, {1000.0f, 50.0f, -2000.0f});
    write_u8(items + 1, 7);  // item 0's sprite
    // The end points are read while the spawn is being called, through the pointers it receives.
    // The vector then holds the ends of the latest crossing, and its size of two shows that a
    // crossing happened.
    std::vector<game::Vec3> ends;
    neighbours.fake(game::fn::helix_particle_spawn, [&](uint8_t* r, recomp_context*) {
        const auto received = neighbours.last(game::fn::helix_particle_spawn);
        ends = {game::read_vec3(r, received.address("start")), game::read_vec3(r, received.address("end"))};
        EXPECT_EQ(received.words({"sprite", "fade", "sound"}), (std::vector<uint32_t>{7, 0, 0}));
    });
    // Rate, then each point's radius and height; the order kept, item 0.
    draws->script_unit({0.0f, 0.0f, 0.5f, 0.0f, 0.25f});
    draws->script_u32({0, 0});
    call(game::view_crossing_emitter_update, o);
    ASSERT_EQ(ends.size(), 2u);
    // A full turn has 256 byte angles, so 21 of them are 21 x pi / 128, about 29.5 degrees. With a
    // heading of 0 the ends lie about 125 to either side of the eye and 221 ahead in z.
    const double turn = 21 * std::numbers::pi / 128, across = 254 * std::sin(turn), ahead = 254 * std::cos(turn);
    const struct { double x, y, z; } want[] = {{1000 + across, 50 - 27, -2000 + ahead}, {1000 - across, 50 - 80, -2000 + ahead}};
    for (size_t i = 0; i < 2; i++) {
        EXPECT_NEAR(ends[i].x, want[i].x, 0.01) << i;
        EXPECT_NEAR(ends[i].y, want[i].y, 0.01) << i;
        EXPECT_NEAR(ends[i].z, want[i].z, 0.01) << i;
    }
}

// A crossing helix runs between two points 21 steps either side of the
// camera's back-facing angle, swapped by a draw, with the preset's look.
TEST_F(Emitters, ACrossingHelixRunsBetweenTheTwoSidesOfTheView) {
    constexpr vaddr camera = 0x8059E000;
    write_u8(camera + 0x23D, 0);
    // Scaled by 256 / 360 the -180 degrees become -128 byte angles, half a turn, and the
    // back-facing direction adds the other half to arrive at 0. With the angle at 0 the two ends
    // mirror each other in x alone, which the last checks rely on.
    write_f32(camera + 0x380, -180.0f);  // the crossing angle A is 0
    write_f32(0x800A1AA0, 256.0f / 360.0f);
    write_f32(0x800A1AA4, 100.0f);
    write_f32(0x800A1AA8, 4.0f);
    write_u8(game::crossing_emitter::presets, 2);
    write_bytes(items, {0, 0x31, 0, 0x33});
    write_f32(items + 0x10, 1.0f);
    write_f32(items + 0x14, 0.5f);
    std::vector<std::array<float, 3>> ends;
    neighbours.fake(game::fn::helix_particle_spawn, [this, &ends](uint8_t*, recomp_context*) {
        const auto c = neighbours.last(game::fn::helix_particle_spawn);
        for (const char* name : {"start", "end"}) {
            const vaddr at = c.address(name);
            ends.push_back({f32(at), f32(at + 4), f32(at + 8)});
        }
    });
    const vaddr o = emitter();
    write_u32(o + 0x28, camera);
    write_u8(o + 0x30, 0xFF);  // no gate
    write_f32(o + 0x2C, 1.5f);
    draws->clear();
    // The units are the rate, then radius and height of the first point, radius and height of the
    // second, and two more once the integers have decided swap and item. The heights differ, 0.5
    // against 1.0, and so reveal which point became the start.
    draws->script_unit({0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f});
    draws->script_u32({1, 3});  // swapped; item 3 % 2 = 1
    call(game::view_crossing_emitter_update, o);
    EXPECT_EQ(draws->order(), "R" "RRRR" "UURR");
    const auto calls = neighbours.calls_to(game::fn::helix_particle_spawn);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].u32("sprite"), 0x33u);
    // Speed 10 and time factor 0.1 multiply to 1, so the helix lives just long enough to reach the
    // far end. The size is (0.5 x 4 + 4) x 0.5 = 3, where the last factor is the one belonging to
    // item 1.
    EXPECT_EQ(calls[0].f32("speed"), 10.0f);
    EXPECT_FLOAT_EQ(calls[0].f32("time_factor"), 0.1f);
    EXPECT_FLOAT_EQ(calls[0].f32("size"), (0.5f * 4.0f + 4.0f) * 0.5f);
    EXPECT_EQ(calls[0].u32("fade") | calls[0].u32("sound"), 0u);
    ASSERT_EQ(ends.size(), 2u);
    // Swapped: the start is the second point (angle A - 21), the end the first.
    const std::array<float, 3> start = ends[0], end = ends[1];
    EXPECT_FLOAT_EQ(end[1], 0.5f * 212.0f - 133.0f);
    EXPECT_FLOAT_EQ(start[1], 1.0f * 212.0f - 133.0f);
    EXPECT_NEAR(std::hypot(end[0], end[2]), 0.5f * 100.0f + 254.0f, 0.05f);
    EXPECT_NEAR(std::hypot(start[0], start[2]), 0.5f * 100.0f + 254.0f, 0.05f);
    EXPECT_NEAR(end[0], -start[0], 0.05f) << "mirrored about the crossing angle";
    EXPECT_NEAR(end[2], start[2], 0.05f);
    // If both ends had x = 0 the mirror check above would pass without proving anything. With a
    // radius of 304 the expected offset is about 150, well over this bound.
    EXPECT_GT(std::fabs(end[0]), 10.0f);
}

// The ambient sound of surfaces 3 and 4: its timer runs by the frame's
// ticks (not in a cutscene) and, run out, plays sound 15 and starts again.
TEST_F(Emitters, SurfaceSoundPlaysOnKindsThreeAndFourWhenItsTimerRunsOut) {
    // The surface kind is taken from the low bits of this word. The rows put other bits above it,
    // as in 0x43 for kind 3, to show that these are ignored.
    constexpr vaddr surface = 0x800CC2D0 + 0x184, timer = game::crossing_emitter::surface_sound_timer;
    neighbours.fake(game::fn::sound_play);
    write_u32(frame_ticks, 2);
    struct Row {
        const char* what;
        uint32_t surface_word;
        uint8_t cutscene, before, after;
        bool plays;
    } rows[] = {
        {"kind 5: nothing", 0x25, 0, 10, 10, false},
        {"kind 3 counts down", 0x43, 0, 10, 8, false},
        {"kind 4 in a cutscene stands still", 0x04, 1, 10, 10, false},
        {"run out: plays and starts again", 0x03, 0, 2, 192 + 5, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        write_u32(surface, r.surface_word);
        write_u8(0x800C35EA, r.cutscene);
        write_u8(timer, r.before);
        if (r.plays) draws->script_u32({0x45, 0x47});  // timer 192 + 5, pan 32 + 7
        // The log of earlier draws is emptied here while the two integers just queued stay
        // available; the expected timer of 197 and pan of 39 come from them. Rows that play
        // nothing must leave the log empty.
        draws->clear();
        call(game::surface_ambient_sound_update, 0u);
        EXPECT_EQ(draws->order(), r.plays ? "UU" : "");
        EXPECT_EQ(read_u8(timer), r.after);
        const auto plays = neighbours.calls_to(game::fn::sound_play);
        ASSERT_EQ(plays.size(), r.plays ? 1u : 0u);
        if (r.plays) {
            EXPECT_EQ(plays[0].words({"id", "volume", "pan", "pitch", "fx"}), (std::vector<uint32_t>{15, 18000, 39, 0, 0}));
        }
    }
}

// A floor light's launch: the draws in their order (rate, speed, one per
// point, the direction), the start and direction by the last draw's low bit,
// and the 64-byte slide block the controller receives.
TEST_F(Emitters, AFloorLightStartsAtOneEndAndSlidesTowardTheOther) {
    constexpr vaddr controller = 0x805A2000;
    write_f32(0x800A1460, 9999.5f);  // the contact's starting height
    std::vector<uint32_t> position;
    std::vector<uint8_t> light_template;
    // The position and template are copied during the call, while the caller's blocks still hold
    // them. The fake also returns the controller's address, since the emitter writes its slide
    // block into the object it gets back.
    neighbours.fake(game::fn::light_at_position, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::light_at_position);
        const vaddr at = received.address("position"), t = received.address("templ");
        position = {game::read_u32(r, at), game::read_u32(r, at + 4), game::read_u32(r, at + 8)};
        light_template.clear();
        for (uint32_t i = 0; i < 6; i++) light_template.push_back(game::read_u8(r, t + i));
        c->r2 = controller;
    });
    // A = (100, -50) + 0.5 x (40, 20) = (120, -40); B = (405, 300) + 0.25 x
    // (-60, 80) = (390, 320): d = (270, 360), length 450; speed 0.25 x 2 + 3.
    const float d[2] = {270.0f / 450.0f, 360.0f / 450.0f}, speed = 3.5f;
    const struct {
        uint32_t direction_draw;
        float x, z, sign;
    } rows[] = {{0x80000003, 120.0f, -40.0f, 1.0f}, {0x7FFFFFFE, 390.0f, 320.0f, -1.0f}};
    // An odd draw starts at A and runs toward B, an even one does the reverse. Both numbers have
    // the bit next to the lowest set, so a test of that bit would send both rows the same way.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.x);
        const vaddr o = emitter();
        const vaddr p = o + 0x28;
        for (auto [at, v] : {std::pair{0x00u, 100.0f}, {0x04u, -50.0f}, {0x08u, 405.0f}, {0x0Cu, 300.0f},
                             {0x10u, 40.0f}, {0x14u, 20.0f}, {0x18u, -60.0f}, {0x1Cu, 80.0f}, {0x20u, 75.5f},
                             {0x24u, -120.0f}, {0x30u, 1.5f}, {0x34u, 3.0f}, {0x38u, 2.0f}}) {
            write_f32(p + at, v);
        }
        write_bytes(p + 0x3C, {10, 20, 30, 90});
        // The block is filled with a pattern before the launch. The zeros checked at its end
        // therefore have to be written by the emitter and cannot be memory that happened to be
        // clear.
        for (uint32_t i = 0; i < 64; i += 4) write_u32(controller + 0x18 + i, 0xA5A5A5A5);
        draws->clear();
        draws->script_unit({0.0f, 0.25f, 0.5f, 0.25f});
        draws->script_u32({r.direction_draw});
        call(game::floor_light_emitter_update, o);
        EXPECT_EQ(draws->order(), "RRRRU");
        EXPECT_FLOAT_EQ(read_f32(o + 0x58), 0.5f);
        ASSERT_EQ(position.size(), 3u);
        EXPECT_EQ(position, (std::vector<uint32_t>{static_cast<uint32_t>(static_cast<int32_t>(r.x)), 75,
                                                   static_cast<uint32_t>(static_cast<int32_t>(r.z))}))
            << "the start, at the emitter's height truncated";
        // Six bytes were copied but just the first five are compared. The duration is a big-endian
        // half-word: 0x01, 0x2C is 300.
        light_template.resize(5);
        EXPECT_EQ(light_template, (std::vector<uint8_t>{2, 19, 0x01, 0x2C, 0})) << "flag 2, state 19, 300 ticks, kind 0";
        EXPECT_EQ(neighbours.last(game::fn::light_at_position)
                      .words({"strength", "red", "green", "blue", "group_mask", "off", "size", "tag", "group"}),
                  (std::vector<uint32_t>{90, 10, 20, 30, 255, 0, 64, 0x21, 1}));
        const vaddr b = controller + 0x18;
        EXPECT_EQ((std::vector<float>{f32(b), f32(b + 4), f32(b + 8), f32(b + 12), f32(b + 16), f32(b + 20)}),
                  (std::vector<float>{r.x, r.z, r.sign * d[0] * speed, r.sign * d[1] * speed, 75.5f, -120.0f}));
        EXPECT_FLOAT_EQ(f32(b + 0x18), 450.0f / speed) << "the travel time";
        EXPECT_EQ(f32(b + 0x1C), 9999.5f);
        EXPECT_EQ(read_u32(b + 0x34) | read_u32(b + 0x3C), 0u);
        EXPECT_EQ(read_u8(b + 0x38) | read_u8(b + 0x39), 0u);
        destroy(o);
    }
}

TEST_F(Emitters, AFloorLightWithoutSpeedOrLengthIsNotLaunched) {
    const struct {
        const char* what;
        float speed, second_start_x, second_vector_z;
        const char* draws;
        std::vector<float> units;
    } rows[] = {
        {"speed 0: no points drawn", 0.0f, 405.0f, 80.0f, "RR", {0.0f, 0.0f}},
        {"A and B coincide: no direction drawn", 3.0f, 120.0f, 0.0f, "RRRR", {0.0f, 0.0f, 0.5f, 0.25f}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr o = emitter();
        const vaddr p = o + 0x28;
        write_f32(p + 0x00, 100.0f);
        write_f32(p + 0x04, -50.0f);
        write_f32(p + 0x08, r.second_start_x);
        write_f32(p + 0x0C, -40.0f);
        write_f32(p + 0x10, 40.0f);
        write_f32(p + 0x14, 20.0f);
        write_f32(p + 0x1C, r.second_vector_z);
        write_f32(p + 0x30, 1.5f);
        write_f32(p + 0x34, r.speed);
        draws->clear();
        for (float u : r.units) draws->script_unit({u});
        call(game::floor_light_emitter_update, o);
        EXPECT_EQ(draws->order(), r.draws);
        // No scripted unit may be left over. One that remained would be taken by the next row and
        // shift its values, and it would also mean that the routine stopped earlier than expected.
        EXPECT_EQ(draws->unused(), 0u);
        EXPECT_EQ(made_by(game::fn::light_at_position.address), 0u);
        EXPECT_FLOAT_EQ(read_f32(o + 0x58), 0.5f) << "the unit is spent all the same";
        destroy(o);
    }
}

TEST_F(Emitters, FloorLightsKeepTheirHeightOverAGap) {
    constexpr vaddr controller = 0x805A0000, light = 0x805A1000;
    write_u32(controller + 0x14, light);
    namespace fs = game::floor_slide;
    // One call moves the light by its velocity times the frame time, here (10 + 2, -20 - 3.5), and
    // takes the same time from the remaining 1.5. The light itself stores 16-bit coordinates,
    // while the controller keeps the fractions, so slow lights still advance.
    game::store(rdram, controller, fs::x, 10.0f);
    game::store(rdram, controller, fs::vx, 2.0f);
    game::store(rdram, controller, fs::z, -20.0f);
    game::store(rdram, controller, fs::vz, -3.5f);
    game::store(rdram, controller, fs::y, 55.0f);
    game::store(rdram, controller, fs::lowest, -80.0f);
    game::store(rdram, controller, fs::time, 1.5f);
    neighbours.fake(game::fn::floor_find_cached, 0);
    EXPECT_EQ(call(game::floor_light_slide, controller), 1u);
    EXPECT_EQ(read_u16(light + 0x0E), 12);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light + 0x12)), -23) << "z truncated toward zero";
    // When the search finds no floor the light stays at the height kept in the controller. Writing
    // 0 or the lowest limit instead would make it jump as it crosses a gap.
    EXPECT_EQ(read_u16(light + 0x10), 55) << "no floor: the start height";
    const test::DeclaredCall search = neighbours.last(game::fn::floor_find_cached);
    const vaddr from = search.address("point");
    EXPECT_EQ((std::vector<float>{f32(from), f32(from + 4), f32(from + 8)}), (std::vector<float>{12.0f, 55.0f, -23.5f}));
    EXPECT_EQ(search.u32("exclude"), 0u);
    EXPECT_EQ(search.f32("limit"), -80.0f);
    EXPECT_EQ(search.address("contact"), controller + 0x34);
    // This time a floor is found: the fake writes its height, 7, into the contact and returns 1.
    // The travel time runs out in the same call, and the light is still placed at the new height
    // before the 0 ends it.
    neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
        game::write_f32(r, neighbours.last(game::fn::floor_find_cached).address("contact"), 7.0f);
        c->r2 = 1;
    });
    EXPECT_EQ(call(game::floor_light_slide, controller), 0u) << "the travel time is used up";
    EXPECT_EQ(read_u16(light + 0x10), 7);
}

TEST_F(Emitters, AFallingPieceEndsBelowZeroWithoutAMarkOnItsZeroedBlock) {
    const vaddr o = emitter();
    write_f32(o + 0x3C, 1.5f);
    // The piece starts 50 away from the emitter, its yaw and pitch the
    // drawn units times the scale: here yaw 0 and a pitch of a quarter turn.
    write_f32(0x800A13E4, std::numbers::pi_v<float>);
    // Eleven units are used, one for the rate and ten for the piece. The last three are yaw, pitch
    // and distance: 0, 0.5 x pi for a quarter turn, and 1.0 for the full distance of 50. The
    // absolute value below leaves open which vertical direction that is.
    draws->script_unit({0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.5f, 1.0f});
    call(game::falling_piece_emitter_update, o);
    ASSERT_EQ(made_by(game::fn::particle_spawn_simple.address), 1u);
    {
        const auto& t = template_of(game::fn::particle_spawn_simple.address, 0);
        EXPECT_NEAR(template_f32(t, 0x28), 0.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(template_f32(t, 0x2C)), 50.0f, 1e-3f) << "straight up or down";
        EXPECT_NEAR(template_f32(t, 0x30), 0.0f, 1e-3f);
        EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn_simple)[0].words({"light_sets", "light_word", "payload"}),
                  (std::vector<uint32_t>{3, 255, 28})) << "with a floor block";
    }
    const vaddr piece = made_base;
    // The 28 bytes of floor data lie at +0x170, after the particle's own fields. They must be
    // cleared at creation because landing reads the surface kind from them; stale data there could
    // leave a mark for a surface that was never touched.
    for (uint32_t i = 0; i < 28; i += 4) EXPECT_EQ(read_u32(piece + 0x170 + i), 0u) << "the floor block is zeroed";
    neighbours.fake(game::fn::particle_integrate, 1);
    neighbours.fake(game::fn::decal_on_surface_at);
    write_f32(piece + 0x3C, 1.0f);
    EXPECT_EQ(call(game::falling_piece_land, piece), 1u);
    // A height below zero ends the piece with result 0. The surface kind in the block is still 0,
    // so nothing is drawn on the ground; a piece that finds no floor just disappears.
    write_f32(piece + 0x3C, -1.0f);
    EXPECT_EQ(call(game::falling_piece_land, piece), 0u);
    EXPECT_EQ(neighbours.count(game::fn::decal_on_surface_at), 0u);
    write_u32(piece + 0x174, 10);  // a surface of kind 10 marks its landing
    write_f32(piece + 0x38, 30.0f);
    write_f32(piece + 0x40, -40.0f);
    // The mark inherits the piece's tag from +0x0C and its group from +0x01. Using group 2 and tag
    // 0x21 makes a fixed or exchanged pair visible in the words of the call.
    write_u8(piece + 0x0C, 0x21);
    write_u8(piece + 0x01, 2);
    draws->script_unit({0.5f});
    draws->script_u32({0x47});
    EXPECT_EQ(call(game::falling_piece_land, piece), 0u);
    EXPECT_EQ(neighbours.count(game::fn::decal_on_surface_at), 1u);
    // A mark of size 30 turned by the draw, on the floor under the piece, in
    // the piece's list.
    const test::DeclaredCall mark = neighbours.calls_to(game::fn::decal_on_surface_at)[0];
    EXPECT_EQ(mark.address("packed"), piece + 0x178);
    EXPECT_EQ(mark.words({"motion", "end", "angle", "flip", "tail", "tag", "group"}), (std::vector<uint32_t>{0, 0, 0x47, 0, 0, 0x21, 2}));
    EXPECT_EQ((std::vector<float>{mark.f32("x"), mark.f32("y"), mark.f32("z"), mark.f32("half_width"), mark.f32("half_length")}),
              (std::vector<float>{30, 5, -40, 30, 30}));
}


// What each point emitter makes of one unit of credit: its piece's fields
// from planted constants and scripted draws, in the emitter's draw order.
TEST_F(Emitters, EachPointEmitterBuildsItsPieceFromItsDraws) {
    const auto bytes = [](const std::vector<uint8_t>& t, uint32_t at, size_t n) {
        return std::vector<uint8_t>(t.begin() + at, t.begin() + at + n);
    };
    // The address of the newest object's extra data, worked out at the time of the call. It has to
    // be asked for after the update, as next_made moves on with each object created.
    const auto tail_of_last = [this](uint32_t at) { return made_base + 0x400 * (next_made - 1) + 0xA8 + at; };
    const game::Vec3 point{100.0f, 20.0f, -30.0f};

    {
        SCOPED_TRACE("puff cloud");
        const float k[7] = {7.5f, 0.5f, 2.0f, 1.0f, 3.0f, 4.0f, 2.0f};  // 0x800A1390 .. 0x800A13A8
        for (uint32_t i = 0; i < 7; i++) write_f32(0x800A1390 + 4 * i, k[i]);
        write_f32(0x800A13AC, 0.5f);
        const vaddr o = emitter();
        game::write_vec3(rdram, o + 0x28, point);
        write_f32(o + 0x3C, 1.5f);
        draws->clear();
        draws->script_u32({5, 18, 1, 0});
        // The first unit is the rate, the next two give +0x24 and the size, then come yaw, pitch
        // and reach, and last the rise. For example +0x24 is (0.5 x 2 + 1) x 3 = 6 and the size is
        // 0.5 x 59 + 80 = 109.5.
        draws->script_unit({0.0f, 0.5f, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f});
        call(game::puff_cloud_emitter_update, o);
        EXPECT_EQ(draws->order(), "R" "UURRUURRRR");
        ASSERT_EQ(made_by(game::fn::effect_from_template_std.address), 1u);
        const auto& t = template_of(game::fn::effect_from_template_std.address, 0);
        EXPECT_EQ(template_u16(t, 0x08), 0x0E01u);
        EXPECT_EQ(template_u16(t, 0x0A), 45u);
        EXPECT_EQ(template_u16(t, 0x22), 45u);
        EXPECT_EQ(bytes(t, 0x14, 10), (std::vector<uint8_t>{15, 17, 5, 255, 68, 60, 39, 118, 255, 22}));
        EXPECT_EQ(template_u16(t, 0x1E), 30u);
        EXPECT_EQ(template_u16(t, 0x20), 8u);
        EXPECT_FLOAT_EQ(template_f32(t, 0x24), (0.5f * 2.0f + 1.0f) * 3.0f);
        EXPECT_FLOAT_EQ(template_f32(t, 0x28), 0.5f * 59.0f + 80.0f);
        EXPECT_FLOAT_EQ(template_f32(t, 0x2C), 0.5f * 59.0f + 80.0f);
        // The point plus dir_from_angles_rad(a x 0.5, b x 0.5, c x 20).
        const float yaw = 0.25f * 0.5f, pitch = 0.5f * 0.5f, reach = 0.75f * 20.0f;
        EXPECT_NEAR(template_f32(t, 0x30), 100.0f + reach * std::cos(pitch) * std::sin(yaw), 1e-3f);
        EXPECT_NEAR(template_f32(t, 0x34), 20.0f - reach * std::sin(pitch), 1e-3f);
        EXPECT_NEAR(template_f32(t, 0x38), -30.0f + reach * std::cos(pitch) * std::cos(yaw), 1e-3f);
        EXPECT_FLOAT_EQ(template_f32(t, 0x4C), (0.5f * 4.0f + 2.0f) * 0.5f);
        EXPECT_EQ(template_u32(t, 0x58), 0x00801E85u);
        EXPECT_EQ(bytes(t, 0x60, 4), (std::vector<uint8_t>{3, 3, 26, 255}));
        const auto c = neighbours.calls_to(game::fn::effect_from_template_std).back();
        EXPECT_EQ(c.u32("kind"), 0u);
        EXPECT_EQ(c.u32("payload"), 4u);
        EXPECT_EQ(read_f32(tail_of_last(0)), 7.5f);
        destroy(o);
    }
    {
        SCOPED_TRACE("falling piece");
        write_u8(0x800A12F0, 9);
        write_f32(0x800A12F4, 3.0f);  // with 0x800A13CC's 0.5, a product other than 1
        const float k[7] = {10.0f, 0.5f, 100.0f, 4.0f, 6.0f, 1.0f, 3.0f};  // 0x800A13C8 .. 0x800A13E0
        for (uint32_t i = 0; i < 7; i++) write_f32(0x800A13C8 + 4 * i, k[i]);
        const vaddr o = emitter();
        game::write_vec3(rdram, o + 0x28, point);
        write_f32(o + 0x3C, 1.5f);
        draws->clear();
        draws->script_u32({0, 0});
        // The last three units are 0, so the piece starts exactly at the emitter's point and x and
        // z can be compared without tolerance. The 0.25, 0.5 and 0.75 become rotations of 90, 180
        // and 270 degrees, and the remaining halves feed the size, the spins and the fall.
        draws->script_unit({0.0f, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f});
        call(game::falling_piece_emitter_update, o);
        EXPECT_EQ(draws->order(), "R" "URRRRRURRRRR");
        ASSERT_EQ(made_by(game::fn::particle_spawn_simple.address), 1u);
        const auto& t = template_of(game::fn::particle_spawn_simple.address, 0);
        EXPECT_EQ(template_f32(t, 0x04), 1.0f);
        EXPECT_FLOAT_EQ(template_f32(t, 0x08), (0.5f * 100.0f + 400.0f) * 3.0f * 0.5f);
        EXPECT_FLOAT_EQ(template_f32(t, 0x0C), (0.5f * 100.0f + 400.0f) * 3.0f * 0.5f);
        EXPECT_EQ((std::vector<float>{template_f32(t, 0x10), template_f32(t, 0x14), template_f32(t, 0x18)}),
                  (std::vector<float>{90.0f, 180.0f, 270.0f}));
        EXPECT_EQ(template_f32(t, 0x28), 100.0f);
        EXPECT_EQ(template_f32(t, 0x30), -30.0f);
        EXPECT_FLOAT_EQ(template_f32(t, 0x40), (0.5f * 10.0f + 1.0f) * 0.5f);
        EXPECT_EQ(template_f32(t, 0x44), 0.0f);
        EXPECT_FLOAT_EQ(template_f32(t, 0x48), (0.5f * 10.0f + 3.0f) * 0.5f);
        EXPECT_FLOAT_EQ(template_f32(t, 0x4C), (0.5f * 4.0f + 6.0f) * 0.5f);
        EXPECT_EQ(template_u32(t, 0x50), 0x49E8u);
        EXPECT_EQ(template_u16(t, 0x54), 100u);
        EXPECT_EQ(template_u16(t, 0x56), 9u);
        EXPECT_EQ(bytes(t, 0x60, 2), (std::vector<uint8_t>{255, 8}));
        EXPECT_EQ(template_u16(t, 0x72), 1u);
        EXPECT_EQ(template_u16(t, 0x74), 255u);
        const auto c = neighbours.calls_to(game::fn::particle_spawn_simple).back();
        EXPECT_EQ(c.words({"light_sets", "light_word", "payload"}), (std::vector<uint32_t>{3, 255, 28}));
        destroy(o);
    }
    // One row for each of the two emitters that share a draw order but not their constants. The
    // vaddr fields name the game-data floats to plant; a tail_float of 0 means that this emitter
    // copies no extra float, which also selects the expected amplitudes.
    struct Flash {
        const char* name;
        recomp_func_t* update;
        vaddr add_to_24, scale_54, tail_float;
        uint16_t bits08, life;
        std::vector<uint8_t> colours, modes;
        int16_t fade[3];
        float size, field54;
        uint32_t flags, tail_bytes;
    } rows[] = {
        {"flash cloud", game::flash_cloud_emitter_update, 0x800A1370, 0x800A1374, 0, 0x5103, 141 + 25,
         {36, 34, 17, 255, 123, 147, 170, 150, 255, 108}, {8, 6, 25, 255, 255, 0}, {115, 2, 115}, 0.125f * 71.0f + 80.0f,
         (0.75f * 40.0f + 68.0f) * 3.0f, 0x0080DE47, 0x00000705},
        {"point", game::point_emitter_update, 0x800A1584, 0x800A158C, 0x800A1580, 0x5103, 80 + 25,
         {71, 194, 0, 255, 192, 73, 0, 150, 255, 108}, {8, 6, 22, 255, 255, 0}, {70, 3, 70}, 92.0f + 80.0f * 0.125f,
         10.0f + 0.75f * 3.0f, 0x0080DE47, 0x00000705},
    };
    write_f32(0x800A1588, 10.0f);  // the point emitter's +0x54 base
    for (const Flash& r : rows) {
        SCOPED_TRACE(r.name);
        write_f32(r.add_to_24, 1.25f);
        write_f32(r.scale_54, 3.0f);
        if (r.tail_float != 0) write_f32(r.tail_float, 2.5f);
        const vaddr o = emitter();
        game::write_vec3(rdram, o + 0x28, point);
        write_f32(o + 0x34, 1.5f);
        const size_t before = made_by(game::fn::effect_from_template.address);
        draws->clear();
        draws->script_u32({3, 1, 0, 1, 50, 25});
        // Rate first, then the two amplitudes (0.5 and 0.25), +0x54 from 0.75 and the size from
        // 0.125. For the point emitter that is 10 + 0.75 x 3 = 12.25 and 92 + 80 x 0.125 = 102.
        draws->script_unit({0.0f, 0.5f, 0.25f, 0.75f, 0.125f});  // distinct, so a reordered draw shows
        call(r.update, o);
        EXPECT_EQ(draws->order(), "R" "UURRRUUUUR");
        ASSERT_EQ(made_by(game::fn::effect_from_template.address), before + 1);
        const auto& t = template_of(game::fn::effect_from_template.address, before);
        EXPECT_EQ(template_u16(t, 0x08), r.bits08);
        EXPECT_EQ(template_u16(t, 0x0A), r.life);
        EXPECT_EQ(bytes(t, 0x14, 10), r.colours);
        EXPECT_EQ((std::vector<uint32_t>{template_u16(t, 0x1E), template_u16(t, 0x20), template_u16(t, 0x22)}),
                  (std::vector<uint32_t>{uint32_t(r.fade[0]), uint32_t(r.fade[1]), uint32_t(r.fade[2])}));
        EXPECT_EQ(template_f32(t, 0x24), 1.25f);
        EXPECT_FLOAT_EQ(template_f32(t, 0x28), r.size);
        EXPECT_FLOAT_EQ(template_f32(t, 0x2C), r.size);
        EXPECT_EQ(template_f32(t, 0x34), 20.0f);
        EXPECT_FLOAT_EQ(template_f32(t, 0x54), r.field54);
        EXPECT_EQ(template_u32(t, 0x58), r.flags) << "0x40 from the second bit draw";
        EXPECT_EQ(bytes(t, 0x60, 6), r.modes);
        EXPECT_EQ(read_u32(tail_of_last(0)), r.tail_bytes) << "phases 0, speeds 4 + 3 and 4 + 1";
        EXPECT_FLOAT_EQ(read_f32(tail_of_last(4)), (r.tail_float != 0 ? 11.0f : 13.0f) * 0.5f);
        EXPECT_FLOAT_EQ(read_f32(tail_of_last(8)), (r.tail_float != 0 ? 11.0f : 13.0f) * 0.25f);
        if (r.tail_float != 0) { EXPECT_EQ(read_f32(tail_of_last(12)), 2.5f); }
        destroy(o);
    }
}

// A region's spark bursts at the region's point, thrown along the drawn
// direction at 600 x U x the emitters' speed.
TEST_F(Emitters, ARegionSparkBurstsAtItsPointWithTheDrawnVelocity) {
    const vaddr o = emitter(0x48);
    write_f32(o + 0x3C, 1.5f);      // the credit of one spark
    write_f32(o + 0x34, 0.75f);     // the spark's scale base
    write_f32(o + 0x38, 2.0f);      // and its spread
    write_f32(0x800A140C, 0.01f);   // the emitters' speed
    // Pitch is measured so that negative values point upward: 64 - 96 = -32, and 32 of 256 is an
    // eighth of a turn. The speed is 0.5 x 600 x 0.01 = 3, so its upward part is 3 x 0.707, about
    // 2.12.
    draws->script_u32({0, 96});     // yaw 0, pitch 64 - 96: an eighth of a turn upward
    draws->script_unit({0.0f, 0.25f, 0.5f, 0.5f});  // rate, scale, speed, the glow's size
    call(game::region_spark_emitter_update, o);
    ASSERT_GE(made_by(game::fn::effect_from_template_std.address), 1u);
    const auto& glow = template_of(game::fn::effect_from_template_std.address, 0);
    EXPECT_EQ((std::vector<float>{template_f32(glow, 0x30), template_f32(glow, 0x34), template_f32(glow, 0x38)}),
              (std::vector<float>{10.0f, 0.0f, 10.0f}));
    const float speed = std::hypot(template_f32(glow, 0x48), template_f32(glow, 0x4C), template_f32(glow, 0x50));
    EXPECT_NEAR(speed, 0.5f * 600.0f * 0.01f, 1e-4f);
    EXPECT_NEAR(template_f32(glow, 0x4C), speed * std::numbers::sqrt2_v<float> / 2, 1e-4f) << "upward";
    // The scale passed to the burst is 0.25 x 2.0 + 0.75 = 1.25, and the glow's own size of 1112
    // is multiplied by it to 1390. This is how the test sees a value that is not stored in the
    // emitter.
    EXPECT_FLOAT_EQ(template_f32(glow, 0x28), (608.0f * 0.5f + 808.0f) * (0.25f * 2.0f + 0.75f)) << "the drawn scale";
}

// One spark: the glow, five particles thrown upward and the light, every
// draw in its place.
TEST_F(Emitters, LitSparkBurstGlowParticlesAndLight) {
    const float k[7] = {2.0f, 0.75f, 4.0f, 3.0f, 5.0f, 0.5f, 0.25f};  // 0x800A13F0 .. 0x800A1408
    for (uint32_t i = 0; i < 7; i++) write_f32(0x800A13F0 + 4 * i, k[i]);
    constexpr vaddr x = 0x8059F000, v = 0x8059F010;
    game::write_vec3(rdram, x, {1.5f, -2.5f, 3.0f});
    game::write_vec3(rdram, v, {4.0f, 5.0f, 6.0f});
    draws->clear();
    // n = 20, the first flag bit set, the second clear, five particles.
    draws->script_u32({0, 1, 2, 0});
    draws->script_unit({0.5f, 0.25f});
    for (int i = 0; i < 5; i++) {
        draws->script_u32({40, 75, 64, 16});  // lifetime 69, byte 255, a quarter turn, 16 steps upward
        draws->script_unit({0.75f, 0.5f, 0.25f, 1.0f, 0.0f});
    }
    draws->script_u32({12, 30});  // light duration 20, range 100
    call(game::lit_spark_burst, x, v, game::float_bits(2.0f), 7u, 1u);
    EXPECT_EQ(draws->unused(), 0u);
    std::string order = "URRUUU";
    for (int i = 0; i < 5; i++) order += "UUUURRRRR";
    // The full order is compared in one string: six draws for the glow, nine for each particle,
    // two for the light. Together with the empty script above it proves that no part borrowed a
    // draw from another.
    EXPECT_EQ(draws->order(), order + "UU");

    ASSERT_EQ(made_by(game::fn::effect_from_template_std.address), 1u);
    const auto& glow = template_of(game::fn::effect_from_template_std.address, 0);
    EXPECT_EQ(template_u16(glow, 0x08), 0x2001u);
    for (uint32_t at : {0x0Au, 0x1Eu, 0x22u}) EXPECT_EQ(template_u16(glow, at), 20u) << at;
    // The fade step is the full alpha of 255 divided by the 20 ticks of life without remainder. 12
    // x 20 = 240, so the glow is nearly but not wholly faded when its life ends.
    EXPECT_EQ(template_u16(glow, 0x20), 12u) << "255 / 20";
    EXPECT_EQ(std::vector<uint8_t>(glow.begin() + 0x14, glow.begin() + 0x1E),
              (std::vector<uint8_t>{47, 0, 0, 255, 255, 142, 19, 255, 255, 22}));
    EXPECT_FLOAT_EQ(template_f32(glow, 0x24), (18.0f * 0.25f + 1016.0f) * 2.0f);
    EXPECT_FLOAT_EQ(template_f32(glow, 0x28), (608.0f * 0.5f + 808.0f) * 2.0f);
    EXPECT_FLOAT_EQ(template_f32(glow, 0x2C), (608.0f * 0.5f + 808.0f) * 2.0f);
    EXPECT_EQ(template_f32(glow, 0x30), 1.5f);
    EXPECT_EQ(template_f32(glow, 0x38), 3.0f);
    EXPECT_EQ(template_f32(glow, 0x48), 4.0f);
    EXPECT_EQ(template_f32(glow, 0x50), 6.0f);
    EXPECT_EQ(template_u32(glow, 0x58), 0x00800E45u) << "bit 6 from the first draw";
    EXPECT_EQ(template_u32(glow, 0x60), 0x0303FFFFu);
    const auto glow_call = neighbours.calls_to(game::fn::effect_from_template_std).at(0);
    EXPECT_EQ(glow_call.u32("tag"), 7u);
    EXPECT_EQ(glow_call.u32("group"), 1u);

    ASSERT_EQ(made_by(game::fn::particle_spawn_simple.address), 5u);
    // The fifth particle is inspected because a draw taken out of place in an earlier one would
    // have shifted its values. All five are scripted alike, so its fields stand for the others.
    const auto& piece = template_of(game::fn::particle_spawn_simple.address, 4);
    EXPECT_EQ(template_f32(piece, 0x04), 0.75f);
    EXPECT_EQ(template_f32(piece, 0x28), 1.5f);
    EXPECT_EQ(template_f32(piece, 0x2C), -2.5f);
    const float vx = template_f32(piece, 0x34), vy = template_f32(piece, 0x38), vz = template_f32(piece, 0x3C);
    const float speed = (0.75f * 5.0f + 3.0f) * 0.5f;
    EXPECT_NEAR(std::sqrt(vx * vx + vy * vy + vz * vz), speed, 1e-3f);
    // 16 of 256 steps is pi / 8, so the upward part is 3.375 x 0.383, about 1.29. The total speed
    // is checked separately above, which leaves the direction as the thing tested here.
    EXPECT_NEAR(vy, speed * std::sin(std::numbers::pi_v<float> / 8), 1e-3f) << "pitch -16: upward";
    EXPECT_FLOAT_EQ(template_f32(piece, 0x08), (0.5f * 4.0f + 1016.0f) * 0.25f * 2.0f);
    EXPECT_FLOAT_EQ(template_f32(piece, 0x0C), (0.5f * 4.0f + 1016.0f) * 0.25f * 2.0f);
    EXPECT_FLOAT_EQ(template_f32(piece, 0x4C), (0.25f * 99.0f - 206.0f) * 0.5f);
    EXPECT_FLOAT_EQ(template_f32(piece, 0x40), 52.0f);
    EXPECT_FLOAT_EQ(template_f32(piece, 0x48), -49.0f);
    EXPECT_EQ(template_u32(piece, 0x50), 0x21E8u);
    EXPECT_EQ(template_u16(piece, 0x54), 69u);
    EXPECT_EQ(template_u16(piece, 0x56), 27u);
    EXPECT_EQ(piece[0x60], 255);
    EXPECT_EQ(piece[0x61], 1);
    EXPECT_EQ(piece[0x6A], 2);
    EXPECT_EQ(template_u16(piece, 0x72), 20u);
    EXPECT_EQ(template_u16(piece, 0x74), 12u);
    const auto piece_call = neighbours.calls_to(game::fn::particle_spawn_simple).at(4);
    EXPECT_EQ(piece_call.u32("light_sets"), 3u);
    EXPECT_EQ(piece_call.u32("light_word"), 255u);
    EXPECT_EQ(piece_call.u32("payload"), 0u);

    const auto& light = template_of(game::fn::light_at_position.address, made_by(game::fn::light_at_position.address) - 1);
    EXPECT_EQ(template_u32(light, 0), 0x03FF0014u) << "duration 8 + 12";
    EXPECT_EQ(light[4], 0);
    const auto light_call = neighbours.calls_to(game::fn::light_at_position).back();
    EXPECT_EQ(light_call.u32("strength"), 100u);
    // The light takes whole numbers for its position, so the burst converts the floats: 1.5
    // becomes 1 and -2.5 becomes -2. Rounding down would give -3 for the second.
    const vaddr at = light_call.address("position");
    EXPECT_EQ((std::vector<int32_t>{game::read_s32(rdram, at), game::read_s32(rdram, at + 4), game::read_s32(rdram, at + 8)}),
              (std::vector<int32_t>{1, -2, 3})) << "toward zero";
    EXPECT_EQ(light_call.u32("group_mask"), 255u);
    EXPECT_EQ(light_call.u32("off"), 0u);
    EXPECT_EQ(light_call.u32("size"), 0u);
}

TEST_F(Emitters, JointPuffsAndTheWaveStreak) {
    creator(game::fn::joint_effect_create.address, 48);
    creator(game::fn::effect_class41_create.address, 60);
    creator(game::fn::effect_from_template_g255.address, 0x70);
    write_u8(char_a + 0x3B, 7);
    struct Row {
        int16_t lifetime;
        uint32_t life, flags;
    };
    // A lifetime of -1 asks for the default of 300 and leaves bit 0x04 of the flags clear; a given
    // lifetime such as 45 is used as it is and sets that bit.
    for (const Row& r : {Row{-1, 300, 0x0A}, Row{45, 45, 0x0E}}) {
        call(game::type_spawn_joint_effect, char_a, static_cast<uint32_t>(r.lifetime), 0x21u, 1u);
        const auto& t = template_of(game::fn::joint_effect_create.address, made_by(game::fn::joint_effect_create.address) - 1);
        EXPECT_EQ(template_u16(t, 0x28), r.life) << r.lifetime;
        EXPECT_EQ(t[0x2A], r.flags);
        EXPECT_EQ(t[0x2B], 7) << "emit routine 7";
        EXPECT_EQ(template_u32(t, 0x0C), char_a);
        EXPECT_EQ(t[0x08], 7);
    }
    const auto tags = neighbours.calls_to(game::fn::joint_effect_create);
    EXPECT_EQ(tags.back().u32("tag"), 255u) << "tag 255 and group 0, whatever the caller gives";
    EXPECT_EQ(tags.back().u32("group"), 0u);
    // A joint that does not move leaves puffs without horizontal speed.
    write_f32(0x800A143C, 3.0f);
    // The first two float arguments travel in the registers f12 and f14 under this calling
    // convention, while the later ones are passed as words. The test sets both forms, so the
    // routine finds its x and y where it looks for them.
    ctx.f12.fl = 1.0f;
    ctx.f14.fl = 2.0f;
    call(game::trail_puff_emit, game::float_bits(1.0f), game::float_bits(2.0f), game::float_bits(3.0f), game::float_bits(0.0f),
         game::float_bits(0.0f), game::float_bits(0.0f), 0u);
    const auto& puff = template_of(game::fn::effect_from_template_g255.address, 0);
    EXPECT_EQ(template_f32(puff, 0x30), 1.0f);
    EXPECT_EQ(template_f32(puff, 0x38), 3.0f);
    EXPECT_EQ(template_f32(puff, 0x48), 0.0f);
    EXPECT_EQ(template_f32(puff, 0x50), 0.0f);
    EXPECT_FLOAT_EQ(read_f32(made_base + 0x400 * (next_made - 1) + 0xA8 + 0x24), 1000.0f);

    // The wave: the centre at phase 0, centre + amplitude a quarter on.
    const vaddr streak = U32(call(game::type_spawn_class41_b, char_a, 60u, 0x21u, 1u));
    ASSERT_NE(streak, 0u);
    // The phase holds the byte angle in its upper half and a fraction below. A step of 0x11111 per
    // tick makes a full turn of 0x1000000 in 240 ticks.
    EXPECT_EQ(read_u32(streak + 0x84), 0x00011111u);
    write_f32(streak + 0x88, 10.0f);
    write_f32(streak + 0x8C, 4.0f);
    write_u32(frame_ticks, 3);
    const float at_byte[3][2] = {{0, 10.0f}, {64, 14.0f}, {128, 10.0f}};
    for (const auto& b : at_byte) {
        write_u32(streak + 0x80, static_cast<uint32_t>(b[0]) << 16);
        call(game::wave_value, streak);
        // The value is computed from the phase before it advances: centre 10 at byte 0, 10 + 4 at
        // byte 64, and 10 again at byte 128. Three ticks then add 0x33333 to the phase, so the
        // next frame sees the new angle.
        EXPECT_NEAR(ctx.f0.fl, b[1], 1e-3f) << b[0];
        EXPECT_EQ(read_u32(streak + 0x80), (static_cast<uint32_t>(b[0]) << 16) + 3 * 0x11111u) << "the step times the ticks";
    }
    EXPECT_EQ(call(game::wave_phase_reset, streak), 1u);
    EXPECT_EQ(read_u32(streak + 0x80), 0u);
    // With the value at 0 the pieces all appear at A and stay.
    constexpr vaddr a = 0x8059F000, b = 0x8059F010;
    game::write_vec3(rdram, a, {5.0f, 6.0f, 7.0f});
    game::write_vec3(rdram, b, {50.0f, 60.0f, 70.0f});
    // The wave's value multiplies the line from A to B to give the velocity, and the position is A
    // plus that velocity times the time given. A value of 0 removes both terms, so 0.7 has no
    // effect.
    write_f32(streak + 0x74, 0.0f);
    const size_t before = made_by(game::fn::effect_from_template_g255.address);
    call(game::streak_piece_emit, a, b, 0u, 0u, game::float_bits(0.7f), streak);
    const auto& piece = template_of(game::fn::effect_from_template_g255.address, before);
    EXPECT_EQ(template_f32(piece, 0x30), 5.0f);
    EXPECT_EQ(template_f32(piece, 0x38), 7.0f);
    EXPECT_EQ(template_f32(piece, 0x48), 0.0f);
}

// A region point near the camera eye (its squared distance below the
// variant's own limit, every axis counting) makes a point emitter holding
// the point and the variant's rates; one at the limit makes nothing and
// still spends its unit.
TEST_F(Emitters, RegionPointsNearTheEyeMakePointEmittersAtTheLimitOnlySpend) {
    // The eye is moved off the origin so that the distance must be taken from it. The offset (3,
    // -4, 12) gives 9 + 16 + 144 = 169; leaving out an axis would give less and let the rows at
    // the limit pass as near.
    game::write_vec3(rdram, eye, {100.0f, 200.0f, -50.0f});
    const game::Vec3 at{103.0f, 196.0f, -38.0f};  // (3, -4, 12) from the eye: 169
    neighbours.fake(game::fn::func_1514470C, [this, at](uint8_t* r, recomp_context*) {
        game::write_vec3(r, neighbours.last(game::fn::func_1514470C).address("point"), at);
    });
    const std::pair<vaddr, float> rates[] = {
        {0x800A1384, 2.25f}, {0x800A1388, 3.5f}, {0x800A13B8, 4.75f}, {0x800A13BC, 5.5f}, {0x800A13C0, 6.25f}};
    for (const auto& [address, value] : rates) write_f32(address, value);
    // Payloads in the order they lie from +0x28: the point, two rates and a credit of 0. Variant b
    // adds a further float and then zeros, which the new emitter has to write so that its pieces
    // start from a known state.
    const std::vector<float> payload_a = {103.0f, 196.0f, -38.0f, 3.5f, 2.25f, 0.0f};
    const std::vector<float> payload_b = {103.0f, 196.0f, -38.0f, 6.25f, 5.5f, 0.0f, 4.75f, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Row {
        const char* name;
        recomp_func_t* update;
        vaddr limit, other_limit;
        int8_t handler;
        float limit_value;
        std::vector<float> payload;  // empty: nothing made
    } const rows[] = {
        {"a near", game::region_emitter_update_a, 0x800A138C, 0x800A13C4, 52, 170.0f, payload_a},
        {"a at its limit", game::region_emitter_update_a, 0x800A138C, 0x800A13C4, 52, 169.0f, {}},
        {"b near", game::region_emitter_update_b, 0x800A13C4, 0x800A138C, 55, 170.0f, payload_b},
        {"b at its limit", game::region_emitter_update_b, 0x800A13C4, 0x800A138C, 55, 169.0f, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const bool near = !r.payload.empty();
        write_f32(r.limit, r.limit_value);
        // The other variant's limit is set to the opposite outcome, too small when this point is
        // near and huge when it is not. A routine that read the wrong limit would therefore fail
        // in each row.
        write_f32(r.other_limit, near ? 100.0f : 1.0e9f);  // the other variant's limit would decide otherwise
        const vaddr o = emitter();
        write_f32(o + 0x30, 1.5f);
        draws->clear();
        draws->script_unit({0.0f, 0.5f});
        // The lifetime is scripted just for the rows that reach it. In a row that makes nothing
        // the value would stay queued and be used by a later one. The timer is 5 plus 20 mod 13,
        // which is 12.
        if (near) draws->script_u32({20});
        call(r.update, o);
        EXPECT_FLOAT_EQ(read_f32(o + 0x30), 0.5f) << "the unit is spent either way";
        vaddr made = 0;
        for (vaddr m = read_u32(game::object_list_head(1, so::object_class)); m != 0; m = read_u32(m + game::listed_object::next)) {
            if (m != o && game::load(rdram, m, so::update) == r.handler) made = m;
        }
        if (!near) {
            EXPECT_EQ(made, 0u);
            EXPECT_EQ(draws->order(), "RR") << "no lifetime drawn";
            destroy(o);
            continue;
        }
        EXPECT_EQ(draws->order(), "RRU");
        ASSERT_NE(made, 0u);
        EXPECT_EQ(game::load(rdram, made, so::timer), 5 + 20 % 13);
        EXPECT_EQ((std::vector<int>{game::load(rdram, made, so::expire), game::load(rdram, made, so::draw),
                                    game::load(rdram, made, so::flags), game::load(rdram, made, so::kind)}),
                  (std::vector<int>{-1, -1, 1, 0}));
        std::vector<float> payload;
        for (uint32_t i = 0; i < r.payload.size(); i++) payload.push_back(f32(made + 0x28 + 4 * i));
        EXPECT_EQ(payload, r.payload);
        destroy(made);
        destroy(o);
    }
}

// The wobble of a flash-cloud effect hands its tail's amplitudes, phases and
// speeds (+0xAC, +0xA8, +0xAA) to the two-axis wobble and goes on.
TEST_F(Emitters, FlashCloudWobbleRunsTheTwoAxisWobbleOnItsTail) {
    constexpr vaddr e = 0x80597000;
    write_bytes(e + 0xA8, {250, 200, 8, 3});
    write_f32(e + 0xAC, 2.5f);
    write_f32(e + 0xB0, -4.0f);
    write_u32(frame_ticks, 4);
    // The sines from the game's byte-angle cosine a quarter turn earlier.
    const auto sine = [this](uint32_t phase) {
        call(game::cos_byte_angle, (phase - 64) & 0xFF);
        return ctx.f0.fl;
    };
    // Both sines are taken before the wobble runs, at the phases it starts from. The routine uses
    // the old phase for this frame's motion and then advances it: 250 + 32 wraps to 26, and 200 +
    // 12 is 212.
    const float sine_250 = sine(250), sine_200 = sine(200);
    EXPECT_EQ(call(game::flash_cloud_wobble, e, 0u), 1u);
    EXPECT_FLOAT_EQ(f32(e + 0x4C), 2.5f * sine_250);
    EXPECT_FLOAT_EQ(f32(e + 0x54), -4.0f * sine_200);
    EXPECT_EQ(read_u8(e + 0xA8), (250 + 8 * 4) & 0xFF) << "a speed of 8 at 4 ticks: 32 steps, wrapping";
    EXPECT_EQ(read_u8(e + 0xA9), 200 + 3 * 4);
    EXPECT_EQ(read_u16(e + 0xAA), 0x0803u) << "the speeds stay";
}

// A trail puff and a streak piece from their draws, in the routines' order:
// the mirror bits, lifetime, alpha and size first, then the tail's bytes and
// floats, then the spin; the puff drifts against the joint's x and z motion,
// the piece sits on the line at t and moves along it by the wave's value.
TEST_F(Emitters, JointPuffAndStreakPieceTakeTheirLooksFromTheirDraws) {
    creator(game::fn::effect_class41_create.address, 60);
    creator(game::fn::effect_from_template_g255.address, 0x70);
    // Game data 0x800A1418 .. 0x800A1458, each float its own.
    for (uint32_t i = 0; i < 17; i++) write_f32(0x800A1418 + 4 * i, 1.5f + 0.25f * static_cast<float>(i));
    const auto data = [this](vaddr a) { return f32(a); };
    const vaddr streak = U32(call(game::type_spawn_class41_b, char_a, 60u, 0x21u, 1u));
    ASSERT_NE(streak, 0u);
    write_f32(streak + 0x74, 0.5f);
    constexpr vaddr a = 0x8059F000, b = 0x8059F010;
    const game::Vec3 from{5.0f, 6.0f, 7.0f}, to{50.0f, 66.0f, 31.0f};
    game::write_vec3(rdram, a, from);
    game::write_vec3(rdram, b, to);
    const float t_due = 0.7f;
    // Half the line is (22.5, 30, 12) because the wave's value is 0.5. The piece starts 0.7 of a
    // time unit along that velocity, at about (20.75, 27, 15.4), so pieces due within a frame are
    // spaced out instead of appearing together at A.
    const game::Vec3 v{(to.x - from.x) * 0.5f, (to.y - from.y) * 0.5f, (to.z - from.z) * 0.5f};

    struct Row {
        const char* name;
        std::function<void()> emit;
        uint32_t life_base;
        float size_spread, size_base;
        uint16_t fade[2];
        vaddr tail_a, tail_c;  // the first of the pairs (+0x08, +0x0C) and (+0x1C, +0x20)
        float step_c, step_d, last;
        float spin_spread, spin_base;
        vaddr spin;
        uint32_t flags;
        game::Vec3 position, velocity;
    } const rows[] = {
        {"trail puff",
         [this] {
             ctx.f12.fl = 1.0f;
             ctx.f14.fl = 2.0f;
             call(game::trail_puff_emit, game::float_bits(1.0f), game::float_bits(2.0f), game::float_bits(3.0f),
                  game::float_bits(4.0f), game::float_bits(5.0f), game::float_bits(-6.0f), 0u);
         },
         106, 62.0f, 41.0f, {30, 8}, 0x800A1440, 0x800A1448, 4.0f, 0.25f, 1000.0f, 60.0f, 21.0f, 0x800A1458, 0x3247,
         {1.0f, 2.0f, 3.0f}, {-4.0f * data(0x800A143C), 0.0f, 6.0f * data(0x800A143C)}},
        {"streak piece", [&] { call(game::streak_piece_emit, a, b, 0u, 0u, game::float_bits(t_due), streak); }, 50, 39.0f,
         31.0f, {20, 12}, 0x800A141C, 0x800A1424, 3.5f, data(0x800A1418), 0.0f, 70.0f, 73.0f, 0x800A1434, 0x1247,
         {from.x + v.x * t_due, from.y + v.y * t_due, from.z + v.z * t_due}, v},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const size_t before = made_by(game::fn::effect_from_template_g255.address);
        draws->clear();
        // The integers are two flag bits, the lifetime, the alpha, then two pairs of speeds. The 6
        // in the first pair exceeds its modulus of 5 and becomes 1, so 4 + 1 = 5 ends up in the
        // low byte; the second pair, 3 and 4, gives 7 and 8.
        draws->script_u32({1, 0, 30, 77, 2, 6, 3, 4});
        draws->script_unit({0.5f, 0.25f, 0.75f, 0.5f, 0.25f, 0.5f});
        r.emit();
        EXPECT_EQ(draws->order(), "UUUUR" "UURR" "UURR" "R");
        EXPECT_EQ(draws->unused(), 0u);
        ASSERT_EQ(made_by(game::fn::effect_from_template_g255.address), before + 1);
        EXPECT_EQ(neighbours.calls_to(game::fn::effect_from_template_g255).back().words({"kind", "payload"}),
                  (std::vector<uint32_t>{2, 40}));
        const auto& t = template_of(game::fn::effect_from_template_g255.address, before);
        // The size enters the template and also multiplies four floats of the tail, so larger
        // puffs wobble more widely. With the 0.5 drawn it is 72 for the trail puff and 50.5 for
        // the streak piece.
        const float s = r.size_spread * 0.5f + r.size_base;
        EXPECT_EQ(template_u32(t, 0x00), 0x00200005u);
        EXPECT_EQ(template_u16(t, 0x08), 0x0C01u);
        EXPECT_EQ(template_u16(t, 0x0A), r.life_base + 30) << "base + 30 mod 51";
        EXPECT_EQ((std::vector<uint32_t>{t[0x1B], t[0x1C], t[0x1D]}), (std::vector<uint32_t>{177, 255, 47}));
        EXPECT_EQ((std::vector<uint32_t>{template_u16(t, 0x1E), template_u16(t, 0x20)}),
                  (std::vector<uint32_t>{r.fade[0], r.fade[1]}));
        EXPECT_EQ(template_f32(t, 0x28), s);
        EXPECT_EQ(template_f32(t, 0x2C), s);
        EXPECT_EQ((std::vector<float>{template_f32(t, 0x30), template_f32(t, 0x34), template_f32(t, 0x38)}),
                  (std::vector<float>{r.position.x, r.position.y, r.position.z}));
        EXPECT_EQ((std::vector<float>{template_f32(t, 0x48), template_f32(t, 0x4C), template_f32(t, 0x50)}),
                  (std::vector<float>{r.velocity.x, r.velocity.y, r.velocity.z}));
        EXPECT_EQ(template_f32(t, 0x54), (r.spin_spread * 0.5f + r.spin_base) * data(r.spin));
        EXPECT_EQ(template_u32(t, 0x58), r.flags) << "0x40 from the first bit draw";
        EXPECT_EQ(template_u32(t, 0x60), 0x050504FFu);
        const vaddr tail = made_base + 0x400 * (next_made - 1) + 0xA8;
        EXPECT_EQ(f32(tail + 0x00), s);
        EXPECT_EQ(read_u32(tail + 0x04), 0x00000605u) << "bytes 0, 0, 4 + 2, 4 + 6 mod 5";
        EXPECT_EQ(f32(tail + 0x08), (0.25f * 0.25f + data(r.tail_a)) * s);
        EXPECT_EQ(f32(tail + 0x0C), (0.25f * 0.75f + data(r.tail_a + 4)) * s);
        EXPECT_EQ(f32(tail + 0x10), r.step_c);
        EXPECT_EQ(f32(tail + 0x14), r.step_d);
        EXPECT_EQ(read_u32(tail + 0x18), 0x00000708u);
        EXPECT_EQ(f32(tail + 0x1C), (0.5f * data(r.tail_c) + data(r.tail_c + 4)) * s);
        EXPECT_EQ(f32(tail + 0x20), (0.25f * data(r.tail_c + 8) + data(r.tail_c + 12)) * s);
        EXPECT_EQ(f32(tail + 0x24), r.last);
    }
}

} // namespace ambient_emitters_test
