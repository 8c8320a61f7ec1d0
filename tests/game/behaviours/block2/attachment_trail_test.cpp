// The thrust attachment's trail and ground spray on the real heap, object
// lists and lit and handler object classes, with sounds, sprites, the
// kind-22 vector and the puff creator recording: creation from the
// attachment set-up, the ring and its trim, the strip in a guarded scratch
// half, the sounds' ramps, the thrust levels and the spray's rate.
#include <bit>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "declared_words.h"
#include "game/behaviours/block2/attachment_trail.h"
#include "game/behaviours/block2/ground_spray.h"
#include "game/behaviours/common/joints.h"
#include "game/audio/positioned_sounds.h"
#include "game/chardraw/attachments.h"
#include "game/characters/character_record.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/screen_globals.h"
#include "object_family_fixture.h"
#include "support/attachment_nodes.h"
#include "support/game_maths.h"
#include "support/guarded_scratch.h"
#include "support/random_draws.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/halos.h"
#include "support/library_copies.h"

namespace attachment_trail_test {

using game::vaddr;
using game::Vec3;
namespace lo = game::lit_object;
namespace ld = game::lit_object_data;
namespace so = game::simple_object;
namespace sd = game::simple_object_data;
namespace tl = game::attach_trail_tail;
namespace tp = game::attach_trail_point;
namespace td = game::attach_trail_data;
namespace gs = game::ground_spray;
namespace gd = game::ground_spray_data;
namespace cr = game::character_record;
namespace et = game::effect_template;

// Tests a trail object and a spray object that follow one character record, mostly by planting
// memory, calling one routine and reading back memory and recorded calls. The base fixture enters
// the objects' routines in the class tables, so creation, messages and destruction are dispatched
// to the code under test, while sounds, sprites and puffs end in fakes. The trail keeps a ring of
// points that update extends, trim shortens and draw turns into vertices; its tail block holds the
// owner and thrust level, which the sound callback reads too. Further fixtures build on this
// set-up for drawing, sounds and the spray.
constexpr vaddr owner = game::character_data::character_records;  // slot 0
constexpr vaddr attachment = 0x80530000, eye = 0x80531000, slot = 0x80532000, cells = 0x80532100;
constexpr vaddr kind22_node = 0x80533000, kind22_tracker = 0x80533100, pads = 0x80534000, pad = 0x80534100, player = 0x80535000;
constexpr vaddr block = 0x80580000, dl = 0x80600000;
// A point costs three 16-byte vertices, 48 bytes, so 25 points take 1200 of the 1440 bytes in one
// half.
constexpr uint32_t view = 1, half = 25 * 48 + 240;

class AttachmentTrail : public HandlerObjects {
protected:
    void SetUp() override {
        HandlerObjects::SetUp();
        test::plant_game_maths(rdram);
        // The object classes look a kind's routines up by index in these tables, four bytes an
        // entry. Without its entry, the matching update, draw, message or release would not reach
        // the routine being tested.
        write_u32(ld::update_b + 4 * td::update_callback, 0x150D3A68);
        write_u32(ld::update_c + 4 * td::trim_callback, 0x150D3FD4);
        write_u32(ld::draw_routines + 4 * td::draw_callback, 0x150D4300);
        write_u32(ld::kind_destroy + 4 * td::kind, 0x150D4BD4);
        write_u32(ld::kind_free + 4 * td::kind, 0x150D4C00);
        write_u32(ld::kind_message + 4 * td::kind, 0x150D49C0);
        write_u32(sd::update_handlers + 4 * gs::update_handler, 0x150D54C8);
        write_u32(sd::kind_destroy + 4 * gs::kind, 0x150D5A2C);
        write_u32(sd::kind_free + 4 * gs::kind, 0x150D5A4C);
        write_u32(sd::kind_message + 4 * gs::kind, 0x150D596C);
        neighbours.fake(game::fn::char_find_attachment, attachment);
        neighbours.fake(game::fn::sound_play_at_position);
        neighbours.fake(game::fn::sound_stop_positional_by_owner);
        neighbours.fake(game::fn::sound_stop);
        neighbours.fake(game::fn::halo_create);
        // Reads the position while the call runs, so each puff is kept even if the caller fills
        // the same template again for the next one.
        neighbours.fake(game::fn::effect_from_template, [this](uint8_t* r, recomp_context* c) {
            const vaddr t = neighbours.last(game::fn::effect_from_template).address("source");
            puffs.push_back(game::read_vec3(r, t + et::position));
        });
        test::fake_list_writers(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                game::fn::rs_set_combine, game::fn::rs_set_env_color, game::fn::rs_set_othermode);
        neighbours.fake(game::fn::camera_eye_position, eye);
        game::write_vec3(rdram, eye, {0, 0, 0});
        draws.emplace(neighbours);
        // A non-zero first word marks the character slot as taken, and 7 is the id the trail
        // remembers. Update ends the trail when the word becomes 0 or the id changes.
        write_u32(owner, 1);
        write_u8(owner + cr::id.offset, 7);
        write_u8(td::player_count, 1);
        write_f32(td::width_easing, 0.25f);
        write_f32(td::length_scale, 1.0f / 60.0f);
        // Entry 0 of the pad pointer table serves character slot 0, which is the owner in these
        // tests.
        write_u32(td::pad_records, pads);
        write_u32(pads, pad);
    }

    vaddr first_of(uint32_t cls, uint32_t group) { return read_u32(game::object_list_head(group, cls)); }
    // Goes through the real creator and reads the head of group 0's list, so it returns 0 when
    // nothing was made. A trail left from an earlier pass of a loop would sit in the same list, so
    // the looping tests end theirs before making another.
    vaddr make_trail() {
        call(game::char_attachment_lit_sound, owner, 0x21u, 0u);
        return first_of(lo::object_class, 0);
    }
    vaddr tail_of(vaddr trail) { return read_u32(trail + lo::tail.offset); }
    int live(vaddr trail) { return static_cast<int8_t>(read_u8(trail + lo::live.offset)); }
    // Takes a slot of the ring, not an age. Slot 0 holds the oldest point after plant(), but once
    // the ring has wrapped the oldest is wherever first_part says.
    vaddr point(vaddr trail, uint32_t i) { return read_u32(trail + lo::parts.offset) + tp::size * i; }
    void move_owner(const Vec3& to) { game::write_vec3(rdram, owner + cr::pos.offset, to); }
    uint32_t update(vaddr trail) { return U32(call(game::attach_trail_update, trail)); }

    // Points oldest first from slot 0, with their segment lengths and half widths.
    void plant(vaddr trail, const std::vector<std::pair<Vec3, float>>& points, float half_width = 5.0f) {
        game::store(rdram, trail, lo::live, static_cast<int8_t>(points.size()));
        game::store(rdram, trail, lo::first_part, 0);
        // The end is the slot after the newest point and wraps: 4 points give 4, while 25 points
        // give 0.
        game::store(rdram, trail, lo::end_part, static_cast<int8_t>(points.size() % td::capacity));
        for (uint32_t i = 0; i < points.size(); i++) {
            game::write_vec3(rdram, point(trail, i), points[i].first);
            // A point's segment is its distance from the next older point, so the oldest one is
            // planted with 0.
            game::store(rdram, point(trail, i), tp::segment, points[i].second);
            game::store(rdram, point(trail, i), tp::half_width, half_width);
        }
    }
    std::vector<uint32_t> sounds_started() {
        std::vector<uint32_t> ids;
        for (const auto& c : neighbours.calls_to(game::fn::sound_play_at_position)) ids.push_back(c.u32("id"));
        return ids;
    }

    std::vector<Vec3> puffs;
    std::optional<test::RandomDraws> draws;
};

// Creation.

TEST_F(AttachmentTrail, TheAttachmentSetUpStartsTrailAndSpray) {
    // No fake between the set-up and the two creators.
    write_u8(attachment + 0x01, 93);
    // Has to come before the set-up call, since the copies and clears made during creation are
    // what the list below compares.
    test::watch_library_copies(neighbours);
    call(game::func_15031A50, attachment, owner);
    const vaddr trail = first_of(lo::object_class, 1);
    ASSERT_NE(trail, 0u);
    const vaddr spray_made = first_of(so::object_class, 1);
    // The trail's descriptor, its tail image (its last, unused word left out)
    // and the spray's payload go in with memcpy, each after its creator's own
    // clear.
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_copy(trail + 0x10, test::on_stack, 28),
                                        test::library_clear(trail + 0x84, 16),
                                        test::library_copy(tail_of(trail), test::on_stack, tl::size - 4),
                                        test::library_clear(spray_made + 0x14, 16),
                                        test::library_copy(spray_made + gs::owner.offset, test::on_stack, gs::payload_size)}));
    EXPECT_EQ(game::load(rdram, trail, lo::kind), td::kind);
    EXPECT_EQ(game::load(rdram, trail, lo::part_count), td::capacity);
    EXPECT_EQ(read_u32(tail_of(trail)), owner);
    EXPECT_EQ(game::load(rdram, tail_of(trail), tl::level), 1);
    EXPECT_EQ(game::load(rdram, tail_of(trail), tl::attachment), attachment);
    // No joints yet: the points come from the position, and are valid.
    EXPECT_EQ(game::load(rdram, trail, lo::flags), 0x0016);
    EXPECT_EQ(sounds_started(), (std::vector<uint32_t>{1459, 1460, 1468}));
    const auto sprites = neighbours.calls_to(game::fn::halo_create);
    ASSERT_EQ(sprites.size(), 2u);
    // 96 and 104 bytes are 24 and 26 words. The second sprite's data block is longer by two words
    // at its end, which start as 0 and 1.0.
    EXPECT_EQ(sprites[0].u32("tail_size"), 96u);
    EXPECT_EQ(sprites[0].words({"motion", "motion2", "end", "flip", "gate", "tag", "group"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 0xFFFFFFFF, 255, 1}));
    EXPECT_EQ(sprites[1].u32("tail_size"), 104u);
    EXPECT_EQ(sprites[1].u32("motion2"), uint32_t{td::flame_callback});
    const vaddr spray = first_of(so::object_class, 1);
    ASSERT_NE(spray, 0u);
    EXPECT_EQ(game::load(rdram, spray, so::kind), gs::kind);
    EXPECT_EQ(game::load(rdram, spray, gs::owner), owner);
    EXPECT_EQ(game::load(rdram, spray, gs::id), 7);
}

// The two beam sprites from the position (no joints): each template spans
// base to tip with its own frame, draw word and mode, each data block its
// own head values and game-data floats; sprite 2's frame is the low byte of
// the frame word its draw picks, and its flicker words are set again once
// it is made.
TEST_F(AttachmentTrail, TheBeamSpritesTakeTheirTemplatesAndDataBlocks) {
    constexpr vaddr sprite_a = 0x80536000, sprite_b = 0x80537000;
    const float floats[7] = {1.25f, 2.5f, 3.75f, 5.5f, 6.25f, 7.5f, 8.75f};  // 0x800A09E8 .. 0x800A0A00
    // The first data block uses floats 0 to 3 and the second floats 4 to 6, each repeating its
    // first one. All seven differ, so a float read from the wrong place shows.
    for (uint32_t i = 0; i < 7; i++) write_f32(td::sprite_a_floats + 4 * i, floats[i]);
    // The words differ in their low byte: 0x00, 0x11, 0x22 and 0x33. The scripted draw of 6 lands
    // on word 2, since 6 % 4 = 2, and that gives 0x22.
    for (uint32_t i = 0; i < 4; i++) write_u32(td::frame_words + 4 * i, 0x12345600u + 0x11 * i);
    // A filler pattern. The fake creator copies no data block into the sprite, so the 0 and 1.0
    // read back at the end can only come from writes made after creation.
    write_u32(sprite_b + 0x170, 0xAAAAAAAA);
    write_u32(sprite_b + 0x174, 0xAAAAAAAA);
    std::vector<std::vector<uint32_t>> templates, blocks;
    // Copies both inputs while the creator is being called: 22 words for the template, and as many
    // words of the data block as the size passed with it says.
    neighbours.fake(game::fn::halo_create, [&](uint8_t* r, recomp_context* c) {
        const auto made = neighbours.last(game::fn::halo_create);
        std::vector<uint32_t> t, d;
        for (uint32_t i = 0; i < 22; i++) t.push_back(game::read_u32(r, made.address("sprite_template") + 4 * i));
        for (uint32_t i = 0; i < made.u32("tail_size") / 4; i++) d.push_back(game::read_u32(r, made.address("tail_source") + 4 * i));
        templates.push_back(t);
        blocks.push_back(d);
        c->r2 = game::reg_of(templates.size() == 1 ? sprite_a : sprite_b);
    });
    move_owner({5, 6, 7});
    draws->script_u32({6});  // frame word 2
    const vaddr trail = make_trail();
    ASSERT_EQ(templates.size(), 2u);
    const auto bits = [](float f) { return game::float_bits(f); };
    // With the owner at (5, 6, 7) the base lies at y = 106 and the tip at y = 606: the beam begins
    // 100 above the position and is 500 long.
    const auto beam = [&](uint32_t head, uint32_t modes) {
        return std::vector<uint32_t>{head,      0x012C0000, 0,         0,         0xFFFFFFFF, bits(100), bits(100),
                                     bits(5),   bits(106),  bits(7),   bits(5),   bits(606),  bits(7),   bits(1),
                                     bits(1),   bits(1),    0x00CD2006, modes,    0,          0xFF000000, 0, 0};
    };
    EXPECT_EQ(templates[0], beam(0x15035503, 0xFFFF0006));
    EXPECT_EQ(templates[1], beam(0x22032203, 0xFFFF0007)) << "frame word 2's low byte";
    std::vector<uint32_t> tail_words(8, 0xFFFFFFFF);
    // Nine head words, eight words of all ones and seven fixed words make 24, the first sprite's
    // 96 bytes. An extra of 2 appends 0 and 1.0 for the second sprite's 104.
    const auto block = [&](std::vector<uint32_t> head, uint32_t extra) {
        head.insert(head.end(), tail_words.begin(), tail_words.end());
        for (uint32_t w : {0u, bits(1), 0u, 0u, 0u, 0x00FF0000u, 0u}) head.push_back(w);
        for (uint32_t i = 0; i < extra; i++) head.push_back(i == 0 ? 0u : bits(1));
        return head;
    };
    EXPECT_EQ(blocks[0], block({bits(200), bits(40), bits(40), bits(40), bits(1.25f), bits(1.25f), bits(2.5f), bits(3.75f),
                                bits(5.5f)},
                               0));
    EXPECT_EQ(blocks[1], block({bits(45), bits(45), bits(25.5f), bits(25.5f), bits(6.25f), bits(6.25f), bits(1), bits(7.5f),
                                bits(8.75f)},
                               2));
    EXPECT_EQ((std::vector<uint32_t>{read_u32(sprite_b + 0x170), read_u32(sprite_b + 0x174)}), (std::vector<uint32_t>{0, bits(1)}));
    EXPECT_EQ(game::load(rdram, tail_of(trail), tl::sprite_a), sprite_a);
    EXPECT_EQ(game::load(rdram, tail_of(trail), tl::sprite_b), sprite_b);
}

TEST_F(AttachmentTrail, WithoutTheAttachmentNothingIsMade) {
    // Creation depends on this lookup: an answer of 0 has to stop it before the first sound
    // starts, as no trail would exist to stop that sound later.
    neighbours.fake(game::fn::char_find_attachment, 0);
    EXPECT_EQ(make_trail(), 0u);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 0u);
}

TEST_F(AttachmentTrail, ThePlayerCountAndCameraChooseTheSounds) {
    struct Case {
        int8_t players;
        uint32_t camera;
        std::vector<uint32_t> ids;
    };
    // Sound 1459 drops out at five players and 1468 at seven, though a non-zero camera word on the
    // owner keeps 1468. Sound 1460 is in each row.
    const Case cases[] = {{4, 0, {1459, 1460, 1468}}, {5, 0, {1460, 1468}}, {6, 0, {1460, 1468}},
                          {7, 0, {1460}},             {7, 0x80536000, {1460, 1468}}};
    move_owner({-120.7f, 45.2f, 300.9f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players);
        // The call log outlives a case, so without this the ids started for earlier trails would
        // be counted again.
        neighbours.clear_calls();
        write_u8(td::player_count, static_cast<uint8_t>(c.players));
        game::store(rdram, owner, cr::camera, c.camera);
        const vaddr trail = make_trail();
        EXPECT_EQ(sounds_started(), c.ids);
        // Each sound is keyed by the trail's tail and its own id, and plays
        // at the owner's truncated position.
        for (const auto& call : neighbours.calls_to(game::fn::sound_play_at_position)) {
            EXPECT_EQ(call.words({"x", "y", "z", "volume", "far", "near", "flags", "pitch"}),
                      (std::vector<uint32_t>{static_cast<uint32_t>(-120), 45, 300, 1000, 1000, 200, 12, 0}));
            EXPECT_EQ(call.u32("callback"), 0x150D5124u);
            EXPECT_EQ(call.u32("data1"), tail_of(trail));
            EXPECT_EQ(call.u32("data2"), call.u32("id"));
        }
        destroy(trail);
    }
}

// The ring.

TEST_F(AttachmentTrail, TheRingHoldsAtMost24Points) {
    const vaddr trail = make_trail();
    // Each frame the base point steps (3, 4, 12): 13 long.
    for (int i = 1; i <= 30; i++) {
        // Thirty points go into 25 slots, so the indices wrap and the oldest points are dropped on
        // the way.
        move_owner({3.0f * i, 4.0f * i, 12.0f * i});
        EXPECT_EQ(update(trail), 1u);
    }
    EXPECT_EQ(live(trail), 24);
    const int first = static_cast<int8_t>(read_u8(trail + lo::first_part.offset));
    const int end = static_cast<int8_t>(read_u8(trail + lo::end_part.offset));
    // The end is one past the newest point, hence the modulo. With an end of 5 and a first of 6,
    // (5 - 6 + 25) % 25 = 24 points are held, and the newest is in slot (5 + 24) % 25 = 4.
    EXPECT_EQ((end - first + 25) % 25, 24);
    // The newest point is the base point, 13 from the one before.
    const vaddr newest = point(trail, static_cast<uint32_t>((end + 24) % 25));
    EXPECT_EQ(game::read_vec3(rdram, newest).x, 90.0f);
    EXPECT_EQ(game::load(rdram, newest, tp::segment), 13.0f);
}

TEST_F(AttachmentTrail, AFrameWithoutTicksAddsNoPointButEasesTheWidth) {
    const vaddr trail = make_trail();
    game::store(rdram, tail_of(trail), tl::target_half_width, 50.0f);
    // Zero ticks in this frame. Update still answers 1, so the object lives on, and the width
    // takes one easing step.
    write_u32(0x800BE9E4, 0);
    EXPECT_EQ(update(trail), 1u);
    EXPECT_EQ(live(trail), 0);
    EXPECT_EQ(game::load(rdram, tail_of(trail), tl::half_width), 27.5f) << "20 + (50 - 20) x 0.25";
}

TEST_F(AttachmentTrail, AnEmptiedOrTakenSlotEndsTheTrail) {
    const vaddr trail = make_trail();
    write_u8(owner + cr::id.offset, 8);
    EXPECT_EQ(update(trail), 0u);
    // Puts the remembered id back, so that the cleared first word alone causes the second ending.
    write_u8(owner + cr::id.offset, 7);
    write_u32(owner, 0);
    EXPECT_EQ(update(trail), 0u);
}

// With joint matrices the points come from the attachment: found, the two
// beams span base to tip and are drawn (flag 0x02, 0x04 cleared for a new
// aim); not found, the beams hide, no point is added and the object forgets
// its last position, so the next found point starts with a zero segment.
// From the position alone (no joints) the beams hide but the point is added.
TEST_F(AttachmentTrail, TheBeamsFollowTheAttachmentPointsAndHideWithoutThem) {
    constexpr vaddr sprite_a = 0x80536000, sprite_b = 0x80537000, sprite_flags = 0x58;
    const vaddr sprites[2] = {sprite_a, sprite_b};
    uint32_t made = 0;
    // The counter hands out the two sprites in creation order, sprite_a first, and would start
    // over for a second trail.
    neighbours.fake(game::fn::halo_create,
                    [&](uint8_t*, recomp_context* c) { c->r2 = static_cast<int32_t>(sprites[made++ % 2]); });
    bool found = true;
    Vec3 base{10, 0, 0}, tip{10, 500, 0};
    std::vector<uint32_t> locals;
    neighbours.fake(game::fn::char_attachment_world_positions, [&](uint8_t*, recomp_context* c) {
        const auto call = neighbours.last(game::fn::char_attachment_world_positions);
        // Read inside the fake, because the pointer arrays belong to the caller and need not
        // outlast the call.
        locals = {read_u32(call.address("offsets")), read_u32(call.address("offsets") + 4)};
        c->r2 = found ? 1 : 0;
        // A failed lookup leaves the outputs unwritten, so the caller has to go by the answer and
        // not by what the vectors hold.
        if (!found) return;
        game::write_vec3(rdram, read_u32(call.address("outputs")), base);
        game::write_vec3(rdram, read_u32(call.address("outputs") + 4), tip);
    });
    // A non-zero joint pointer sends the trail to the attachment lookup; with 0 it would use the
    // owner's position.
    write_u32(owner + cr::joints.offset, 0x80538000);
    const vaddr trail = make_trail();
    ASSERT_EQ(made, 2u);
    // The two attachment-local points of game data through matrix 0.
    const auto placed = neighbours.last(game::fn::char_attachment_world_positions);
    EXPECT_EQ(placed.words({"character", "attachment", "joint", "count"}), (std::vector<uint32_t>{owner, attachment, 0, 2}));
    EXPECT_EQ(locals, (std::vector<uint32_t>{td::local_base, td::local_tip}));
    // Bit 0x100 belongs to neither change and has to survive: showing a beam turns 0x104 into
    // 0x102, and hiding it afterwards leaves 0x100.
    for (vaddr s : sprites) write_u32(s + sprite_flags, 0x104);
    const auto flags = [&] { return std::vector<uint32_t>{read_u32(sprite_a + sprite_flags), read_u32(sprite_b + sprite_flags)}; };

    base = {20, 0, 0};
    tip = {20, 500, 7};
    EXPECT_EQ(update(trail), 1u);
    EXPECT_EQ(flags(), (std::vector<uint32_t>{0x102, 0x102}));
    const auto xyz = [](const Vec3& v) { return std::vector<float>{v.x, v.y, v.z}; };
    for (vaddr s : sprites) {
        EXPECT_EQ(xyz(game::read_vec3(rdram, s + 0x34)), xyz(base));
        EXPECT_EQ(xyz(game::read_vec3(rdram, s + 0x40)), xyz(tip));
    }
    EXPECT_EQ(live(trail), 1);
    // Creation saw the base at x = 10 and this update sees it at x = 20, so the first stored
    // segment is 10 long.
    EXPECT_EQ(game::load(rdram, point(trail, 0), tp::segment), 10.0f);

    found = false;
    EXPECT_EQ(update(trail), 1u);
    EXPECT_EQ(flags(), (std::vector<uint32_t>{0x100, 0x100}));
    EXPECT_EQ(live(trail), 1) << "no point without the attachment's position";
    EXPECT_EQ(game::load(rdram, trail, lo::flags) & td::points_valid, 0u);

    found = true;
    base = {50, 0, 0};
    EXPECT_EQ(update(trail), 1u);
    EXPECT_EQ(live(trail), 2);
    // Measured from the last known base at x = 20 this segment would be 30. The cleared validity
    // flag makes it 0, so the gap adds nothing to the trail's length.
    EXPECT_EQ(game::load(rdram, point(trail, 1), tp::segment), 0.0f) << "the first point after a gap";
    EXPECT_EQ(flags(), (std::vector<uint32_t>{0x102, 0x102}));

    write_u32(owner + cr::joints.offset, 0);
    EXPECT_EQ(update(trail), 1u);
    EXPECT_EQ(flags(), (std::vector<uint32_t>{0x100, 0x100}));
    EXPECT_EQ(live(trail), 3);
}

TEST_F(AttachmentTrail, TheTrimCutsInsideTheCrossingSegmentAndTapers) {
    const vaddr trail = make_trail();
    // The owner carries a kind-22 tracker moving at |(0, 24, 32)| = 40:
    // (40 - 10) / 60 x 600 = 300. The limit falls 100 into the 250 segment:
    // f = 0.4 of it is cut, 0.6 kept.
    test::plant_drift(rdram, owner, kind22_node, kind22_tracker, {0, 24, 32});
    // The width at the head, which falls in a straight line to 0 at the limit: 150 from the head
    // gives 30 x (1 - 150 / 300) = 15, and 300 from the head gives 0.
    game::store(rdram, tail_of(trail), tl::half_width, 30.0f);
    // Counted from the newest point the segments are 150 and 250, 400 in all against a limit of
    // 300. The limit falls in the older segment, so the count stays 3 and only the oldest point
    // moves.
    plant(trail, {{{0, 0, 0}, 0}, {{0, 0, 250}, 250}, {{0, 0, 400}, 150}});
    EXPECT_EQ(call(game::attach_trail_trim, trail), 1u);
    EXPECT_EQ(live(trail), 3);
    EXPECT_NEAR(game::read_vec3(rdram, point(trail, 0)).z, 100.0f, 1e-3f) << "0.4 of the way back to the crossing point";
    EXPECT_NEAR(game::load(rdram, point(trail, 1), tp::segment), 150.0f, 1e-3f) << "250 x (1 - 0.4)";
    EXPECT_NEAR(game::load(rdram, point(trail, 2), tp::half_width), 30.0f, 1e-4f);
    EXPECT_NEAR(game::load(rdram, point(trail, 1), tp::half_width), 15.0f, 1e-4f);
    EXPECT_NEAR(game::load(rdram, point(trail, 0), tp::half_width), 0.0f, 1e-4f);
}

TEST_F(AttachmentTrail, ASlowOwnerCollapsesTheTrailToTwoPointsAtTheHead) {
    const vaddr trail = make_trail();
    // No tracker is planted, so the speed and with it the permitted length come to 0. The newest
    // segment is then the one that crosses the limit and is cut whole: point 2 moves onto point 3
    // at z = 30, and points 0 and 1 are dropped, which leaves slot 2 as the first.
    plant(trail, {{{0, 0, 0}, 0}, {{0, 0, 10}, 10}, {{0, 0, 20}, 10}, {{0, 0, 30}, 10}});
    call(game::attach_trail_trim, trail);
    EXPECT_EQ(live(trail), 2);
    EXPECT_EQ(static_cast<int8_t>(read_u8(trail + lo::first_part.offset)), 2);
    EXPECT_EQ(game::read_vec3(rdram, point(trail, 2)).z, 30.0f);
    EXPECT_EQ(game::load(rdram, point(trail, 3), tp::segment), 0.0f);
    EXPECT_EQ(game::load(rdram, point(trail, 3), tp::half_width), 0.0f) << "a total of 0 gives no width";
}

// In a cutscene the trail keeps its full 600 whatever the owner's speed,
// unless the camera holds it, which collapses it as a still owner would.
TEST_F(AttachmentTrail, InACutsceneTheCameraHoldDecidesTheLength) {
    const vaddr cameras = 0x80580000;
    write_u32(td::camera_records, cameras);
    write_u8(td::cutscene_flag, 1);
    // Both passes plant the same 30 long trail with no tracker. A hold word of 0 keeps all four
    // points, as 30 is well under 600; a hold word of 4 brings the length to 0 and leaves two.
    for (const uint32_t hold : {0u, 4u}) {
        const vaddr trail = make_trail();
        write_u32(cameras + 0x5F0, hold);
        plant(trail, {{{0, 0, 0}, 0}, {{0, 0, 10}, 10}, {{0, 0, 20}, 10}, {{0, 0, 30}, 10}});
        call(game::attach_trail_trim, trail);
        EXPECT_EQ(live(trail), hold != 0 ? 2 : 4) << hold;
        destroy(trail);
    }
}

// An owner with joints whose attachment gives no points starts its trail
// at the origin, the points not marked valid; the free form stops the
// trail's sounds as the destroy does.
TEST_F(AttachmentTrail, NoAttachmentPointsAndTheFreeForm) {
    // Set before creation, so that the creator itself meets the failed lookup rather than a later
    // update.
    write_u32(owner + cr::joints.offset, 0x80590000);
    neighbours.fake(game::fn::char_attachment_world_positions, 0u);
    const vaddr trail = make_trail();
    ASSERT_NE(trail, 0u);
    EXPECT_EQ(game::read_vec3(rdram, trail + 0x10).y, 0.0f);
    EXPECT_EQ(read_u16(trail + 0x1E) & td::points_valid, 0u);
    // Forgets the calls made during creation, so the stops listed below belong to the free alone.
    neighbours.clear_calls();
    call(game::object_free, trail);
    std::vector<uint32_t> ids;
    for (const auto& c : neighbours.calls_to(game::fn::sound_stop_positional_by_owner)) ids.push_back(c.u32("data2"));
    EXPECT_EQ(ids, (std::vector<uint32_t>{1459, 1460, 1468}));
}

// Thrust.

TEST_F(AttachmentTrail, TheStickChoosesTheThrustLevel) {
    game::store(rdram, owner, cr::player_state, player);
    const vaddr trail = make_trail();
    // The flame's target scale: the game's full and idle scales, 1 between.
    constexpr vaddr flame = 0x80538000;
    // Points the tail at a block the test can read; update writes the target scale to +0x174 of
    // whatever sprite the tail names.
    game::store(rdram, tail_of(trail), tl::sprite_b, flame);
    write_f32(td::full_thrust_scale, 1.5f);
    write_f32(td::idle_scale, 0.75f);
    struct Case {
        int8_t stick;
        uint8_t level;
        float target, scale;
    };
    // The limits themselves belong to the middle level: 20 and -20 give 1, and it takes 21 or -21
    // to reach 0 or 2. A lower level number means more thrust.
    const Case cases[] = {{21, 0, 50.0f, 1.5f}, {20, 1, 20.0f, 1.0f}, {-20, 1, 20.0f, 1.0f}, {-21, 2, 10.0f, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stick);
        // The stick is a signed byte: -21 is stored as 0xEB and has to be read back as negative,
        // or it would count as full thrust.
        write_u8(pad + 3, static_cast<uint8_t>(c.stick));
        update(trail);
        EXPECT_EQ(game::load(rdram, tail_of(trail), tl::level), c.level);
        EXPECT_EQ(game::load(rdram, tail_of(trail), tl::target_half_width), c.target);
        EXPECT_EQ(read_f32(flame + 0x174), c.scale);
    }
}

// With the player's thrust flag the owner's speed (+0x44) decides: above 6
// full, above 3 middle, else idle. Otherwise a slot's own pad entry's stick,
// and slots 4 and up always the middle level.
TEST_F(AttachmentTrail, TheThrustFlagReadsTheSpeedAndEachSlotItsOwnPad) {
    game::store(rdram, owner, cr::player_state, player);
    write_u8(player + 0x84, 1);
    const vaddr trail = make_trail();
    const struct {
        float speed;
        uint8_t level;
    } speeds[] = {{7.0f, 0}, {6.0f, 1}, {3.5f, 1}, {3.0f, 2}};
    // The boundary speeds fall to the weaker side: 6.0 gives level 1 and 3.0 gives level 2.
    for (const auto& r : speeds) {
        write_f32(owner + 0x44, r.speed);
        update(trail);
        EXPECT_EQ(game::load(rdram, tail_of(trail), tl::level), r.level) << r.speed;
    }
    write_u8(player + 0x84, 0);
    constexpr vaddr pad_c = pad + 0x10, pad_f = pad + 0x20;
    // Pad 0 asks for idle, the pads of slots 2 and 5 for full thrust. Slot 2 reaching level 0
    // shows that it reads its own pad and not pad 0; slot 5 ending at level 1 shows that its pad
    // is left out of account.
    write_u8(pad + 3, static_cast<uint8_t>(-30));
    write_u32(pads + 8, pad_c);
    write_u8(pad_c + 3, 30);
    write_u32(pads + 20, pad_f);
    write_u8(pad_f + 3, 30);
    const struct {
        uint32_t slot;
        uint8_t level;
    } slots[] = {{2, 0}, {5, 1}};
    for (const auto& r : slots) {
        const vaddr record = owner + cr::size * r.slot;
        // The tail is about to name this record as its owner, so it needs a taken slot and the
        // remembered id 7. Otherwise the update would end the trail.
        write_u32(record, 1);
        write_u8(record + cr::id.offset, 7);
        game::store(rdram, record, cr::player_state, player);
        game::store(rdram, tail_of(trail), tl::owner, record);
        // Starts from a level that neither slot expects, so an update that left the level alone
        // would be noticed.
        game::store(rdram, tail_of(trail), tl::level, uint8_t{2});
        update(trail);
        EXPECT_EQ(game::load(rdram, tail_of(trail), tl::level), r.level) << r.slot;
    }
}

// The burst takes the carrier's drift from its kind-22 tracker, found by the
// real lookup: the vector's address, never the lookup's 1.
TEST_F(AttachmentTrail, EnteringFullThrustThrowsOneBurst) {
    test::plant_drift(rdram, owner, kind22_node, kind22_tracker, {3, 0, 4});
    game::store(rdram, owner, cr::player_state, player);
    write_u8(player + 0x84, 1);
    write_f32(owner + 0x44, 7.0f);
    const vaddr trail = make_trail();
    // Discards the draws made while the trail was created, so the order string below starts with
    // the burst.
    draws->clear();
    draws->script_u32({0});  // ten puffs
    update(trail);
    EXPECT_EQ(neighbours.count(game::fn::effect_from_template), 10u);
    // U is an integer draw and R a unit draw. After the count, one flame takes eleven: R, three U,
    // R, two U, two R, two U. A change in this order would shift the values that later draws
    // receive, even where each single formula stayed the same.
    EXPECT_EQ(draws->order().substr(0, 12), "URUUURUURRUU") << "count, then the first puff's draws";
    ASSERT_FALSE(puffs.empty());
    const Vec3 head = game::read_vec3(rdram, trail + lo::position);
    for (const Vec3& p : puffs) EXPECT_EQ((std::vector<float>{p.x, p.y, p.z}), (std::vector<float>{head.x, head.y, head.z})) << "at the trail's head";
    // A burst belongs to the change into level 0, not to the level itself. The level is already 0
    // here, so the total stays at ten.
    update(trail);
    EXPECT_EQ(neighbours.count(game::fn::effect_from_template), 10u) << "already at full thrust";
}

// A burst's first flame from scripted draws, through the real direction
// routine: a facing of -8192 at scale 2 gives base yaw
// (-16384 >> 8) + 64 = 0 (32 without the scale), so u1 = 0 and u2 = 64 aim
// it along +z at length
// 0.5 x 10 + 5; the push back k = 0.5 x 2 + 1 takes k x (v.x, v.z) off it
// and leaves y alone.
TEST_F(AttachmentTrail, AThrustFlameTakesEachDrawWhereItBelongs) {
    constexpr vaddr at = 0x80539000, motion = 0x80539010;
    game::write_vec3(rdram, at, {1, 2, 3});
    game::write_vec3(rdram, motion, {3, 9, 4});
    game::write_vec3(rdram, td::default_motion, {7, 8, 9});
    write_f32(td::facing_to_steps, 2.0f);
    write_f32(td::push_range, 2.0f);
    write_f32(td::push_base, 1.0f);
    write_f32(td::rise_range, 4.0f);
    write_f32(td::rise_base, 0.5f);
    write_u32(td::frame_words + 8, 0x1234ABCD);
    std::vector<uint8_t> first;
    neighbours.fake(game::fn::effect_from_template, [&](uint8_t* r, recomp_context* c) {
        // Keeps the first of the ten flames, the one whose draws are scripted below.
        if (!first.empty()) return;
        const vaddr t = neighbours.last(game::fn::effect_from_template).address("source");
        for (uint32_t i = 0; i < et::size; i++) first.push_back(game::read_u8(r, t + i));
    });
    // In order: the count, the frame word, the timer, the alpha, u1 and u2 for the direction, and
    // the two draws that decide flag bits.
    draws->script_u32({0, 2, 20, 200, 0, 64, 1, 2});
    // The first three are equal, so only the last one, 0.25 for the vertical acceleration, can be
    // told apart by its place.
    draws->script_unit({0.5f, 0.5f, 0.5f, 0.25f});
    // The facing travels in an integer argument, so its float bits are passed, not a converted
    // number.
    call(game::attach_trail_thrust_burst, at, motion, game::float_bits(-8192.0f), 0x21u, 1u);
    EXPECT_EQ(neighbours.count(game::fn::effect_from_template), 10u);
    for (const auto& flame : neighbours.calls_to(game::fn::effect_from_template)) {
        EXPECT_EQ(flame.words({"kind", "payload", "tag", "group"}), (std::vector<uint32_t>{1, 0, 0x21, 1}));
    }
    ASSERT_EQ(first.size(), size_t{et::size});
    // Rebuilds big-endian words from the bytes saved in the fake.
    const auto word = [&](uint32_t o) { return uint32_t{first[o]} << 24 | first[o + 1] << 16 | first[o + 2] << 8 | first[o + 3]; };
    const auto f32 = [&](uint32_t o) { return std::bit_cast<float>(word(o)); };
    const auto xyz = [&](uint32_t o) { return std::vector<float>{f32(o), f32(o + 4), f32(o + 8)}; };
    EXPECT_EQ(first[et::animation.offset], 0xCD) << "frame word 2's low byte";
    EXPECT_EQ(word(et::timer.offset) >> 16, 29u) << "20 % 18 + 27";
    EXPECT_EQ(first[et::colour_b_alpha.offset], 144) << "200 % 156 + 100";
    EXPECT_EQ(f32(et::width.offset), 315.5f);
    EXPECT_EQ(f32(et::height.offset), 315.5f);
    EXPECT_EQ(xyz(et::position), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(xyz(et::draw_offset), (std::vector<float>{7, 8, 9}));
    // The flame starts along +z at length 10 and k is 2, so x = 0 - 2 x 3 = -6 and z = 10 - 2 x 4
    // = 2.
    EXPECT_EQ(f32(et::velocity), -6.0f);
    EXPECT_NEAR(f32(et::velocity + 4), 0.0f, 1e-6f) << "the push back leaves y alone (the table's sine of 0 is not quite 0)";
    EXPECT_EQ(f32(et::velocity + 8), 2.0f);
    EXPECT_EQ(f32(et::vertical_acceleration.offset), 1.5f) << "0.25 x 4 + 0.5";
    EXPECT_EQ(word(et::flags.offset), 0x0004C287u) << "0x80 for the odd draw, no 0x40 for the even";
}

// Messages and release.

TEST_F(AttachmentTrail, RemovalMessagesTellTheTrailFromTheSpray) {
    struct Case {
        uint8_t message;
        bool trail_ends, spray_ends;
    };
    // Message 46 ends the trail and has to leave the spray, message 47 the reverse. Messages 0 and
    // 3 end both, and 68 ends neither although it names the same owner.
    const Case cases[] = {{46, true, false}, {47, false, true}, {0, true, true}, {3, true, true}, {68, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.message});
        const vaddr trail = make_trail();
        call(game::char_draw_handler_object, owner, 0x21u, 0u);
        const vaddr spray = first_of(so::object_class, 0);
        // Names the owner by its record address. The id byte that follows is 0 and does not match
        // the remembered 7, so the match rests on the address.
        write_u32(message_data, owner);
        write_u8(message_data + 4, 0);
        call(game::lit_object_message, trail, message_data, uint32_t{c.message});
        call(game::simple_object_message, spray, message_data, uint32_t{c.message});
        EXPECT_EQ(listed(lo::object_class, trail), !c.trail_ends);
        EXPECT_EQ(listed(so::object_class, spray), !c.spray_ends);
        // Whatever outlived its message is removed here, because the next pass takes the list
        // heads as its new objects.
        if (!c.trail_ends) destroy(trail);
        if (!c.spray_ends) destroy(spray);
    }
}

TEST_F(AttachmentTrail, AHandOverMovesTheTrailToTheOtherRecord) {
    const vaddr trail = make_trail();
    // Message 45 carries two records at +0 and +4 and their ids at +8 and +9. The trail's owner is
    // the second record, so the trail goes to the first, char_b, and takes the id 9 from +8.
    write_u32(message_data, char_b);
    write_u32(message_data + 4, owner);
    write_u8(message_data + 8, 9);
    write_u8(message_data + 9, 7);
    call(game::attach_trail_message, trail, message_data, 45u);
    EXPECT_EQ(game::load(rdram, tail_of(trail), tl::owner), char_b);
    EXPECT_EQ(game::load(rdram, tail_of(trail), tl::id), 9);
    // The hand-over looks the attachment up again, this time on the new record, because the one
    // found at creation was the old owner's.
    EXPECT_EQ(neighbours.calls_to(game::fn::char_find_attachment).back().address("character"), char_b);
}

// The other way round: the owner is A, so it takes B's record and B's id
// (+9); and a removal naming only the owner's id byte (+4) ends the trail.
TEST_F(AttachmentTrail, AHandOverFromAAndARemovalByIdAlone) {
    const vaddr trail = make_trail();
    write_u32(message_data, owner);
    write_u32(message_data + 4, char_b);
    write_u8(message_data + 8, 7);
    write_u8(message_data + 9, 9);
    call(game::attach_trail_message, trail, message_data, 45u);
    EXPECT_EQ(game::load(rdram, tail_of(trail), tl::owner), char_b);
    EXPECT_EQ(game::load(rdram, tail_of(trail), tl::id), 9);
    // The record named here is not the trail's owner any more; only the id byte 9 agrees, and that
    // has to be enough.
    write_u32(message_data, char_a);
    write_u8(message_data + 4, 9);
    call(game::attach_trail_message, trail, message_data, 46u);
    EXPECT_FALSE(listed(lo::object_class, trail));
}

TEST_F(AttachmentTrail, TheEndStopsItsSounds) {
    const vaddr trail = make_trail();
    // Positioned sounds are found again by the callback and data words they were started with, so
    // the stops have to repeat the callback address and the three ids used at creation.
    destroy(trail);
    std::vector<uint32_t> ids;
    for (const auto& c : neighbours.calls_to(game::fn::sound_stop_positional_by_owner)) {
        EXPECT_EQ(c.u32("callback"), 0x150D5124u);
        ids.push_back(c.u32("data2"));
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{1459, 1460, 1468}));
}

// The strip.

class AttachmentTrailDraw : public AttachmentTrail {
protected:
    // Prepares a trail that the draw will accept. The order matters: the trail is made while the
    // owner has no joints, so creation uses the position and needs no attachment lookup, and only
    // then does the owner get the joints that drawing requires. The guarded scratch comes last
    // because it is attached to slots inside the trail object.
    vaddr ready(const std::vector<std::pair<Vec3, float>>& points, float half_width = 5.0f) {
        const vaddr trail = make_trail();
        game::store(rdram, owner, cr::joints, 0x80537000u);
        plant(trail, points, half_width);
        write_u8(game::frame_parity, 0);
        scratch.emplace(rdram, trail + lo::scratch_slots, view, block, half, 0);
        return trail;
    }
    vaddr draw(vaddr trail) { return U32(call(game::attach_trail_draw, trail, dl, view)); }
    // Unpacks a 16-byte vertex: x, y and z at 0, 2 and 4, the texture s and t at 8 and 10, and the
    // colour word at 12. The halfword at 6 is left out of the comparison.
    std::vector<int> vertex(vaddr v) {
        return {static_cast<int16_t>(read_u16(v)), static_cast<int16_t>(read_u16(v + 2)),
                static_cast<int16_t>(read_u16(v + 4)), static_cast<int16_t>(read_u16(v + 8)),
                static_cast<int16_t>(read_u16(v + 10)), static_cast<int>(read_u32(v + 12))};
    }
    std::optional<test::GuardedScratch> scratch;
};

TEST_F(AttachmentTrailDraw, ThreePointsMakeTwoSegmentsOfThreeVerticesAPoint) {
    const vaddr trail = ready({{{0, 0, -100}, 0}, {{10, 0, -100}, 10}, {{20, 0, -100}, 10}});
    const vaddr end = draw(trail);
    // A segment takes one vertex load and two double-triangle commands, 3 x 8 = 24 bytes, so two
    // segments end at dl + 48. The faked state writers add nothing to the list.
    ASSERT_EQ(end, dl + 48);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0).words({"set", "clear"}),
              (std::vector<uint32_t>{0x00200005, 0x001F0600}));
    const vaddr groups = scratch->current();
    // 0x0100600C loads six vertices, two points' worth. The second load starts 48 bytes on, at the
    // middle point, so neighbouring segments share that point's three vertices. Triangle indices
    // are stored doubled: 0x06000206 holds the triangle 0, 1, 3. Four triangles cover a segment,
    // two on each side of the centre line.
    const uint32_t expected[12] = {0x0100600C, groups,      0x06000206, 0x00020806, 0x0604020A, 0x0002080A,
                                   0x0100600C, groups + 48, 0x06000206, 0x00020806, 0x0604020A, 0x0002080A};
    for (uint32_t i = 0; i < 12; i++) EXPECT_EQ(read_u32(dl + 4 * i), expected[i]) << i;
    // Newest first, each side straight up from the camera's line.
    const std::vector<std::vector<int>> vertices = {
        {20, 5, -100, 5, 0, 0}, {20, 0, -100, 4090, 0, 0}, {20, -5, -100, 8100, 0, 0},
        {10, 5, -100, 5, 0, 0}, {10, 0, -100, 4090, 0, 0}, {10, -5, -100, 8100, 0, 0},
        {0, 5, -100, 5, 0, 0},  {0, 0, -100, 4090, 0, 0},  {0, -5, -100, 8100, 0, 0}};
    // A point's three vertices are side, centre and opposite side, and s runs 5, 4090, 8100 across
    // them while t stays 0.
    for (uint32_t i = 0; i < vertices.size(); i++) EXPECT_EQ(vertex(groups + 16 * i), vertices[i]) << i;
    EXPECT_TRUE(scratch->intact());
}

// A bent trail with a half width of its own at each point: the newest takes
// its side across (newest - second newest), the others across (the point
// drawn before - this one), each scaled to its own half width. The render
// state: the trail's texture, white, combine 0x55 and the other modes of
// game data, one pipe-sync flag of 1 for all but the geometry mode.
TEST_F(AttachmentTrailDraw, EachPointTakesItsOwnSideAndTheRenderStateItsWords) {
    write_u32(td::sprite_tlut_mode, 0x8000);
    write_u32(td::render_mode_a, 0x0C180000);
    write_u32(td::render_mode_b, 0x00000050);
    const vaddr trail = ready({{{0, 0, -100}, 0}, {{10, 0, -100}, 10}, {{20, 10, -100}, 14}});
    const float widths[3] = {2.0f, 3.0f, 6.0f};
    for (uint32_t i = 0; i < 3; i++) game::store(rdram, point(trail, i), tp::half_width, widths[i]);
    draw(trail);
    const vaddr groups = scratch->current();
    // The newest point's half width of 6 across a 45 degree direction is about 4.2 on each axis,
    // cut to 4: (20, 10) spreads to (16, 14) and (24, 6). The middle point's 3 gives about 2.1,
    // cut to 2. The oldest point's direction runs along x, so its 2 goes wholly into y.
    const std::vector<std::vector<int>> positions = {{16, 14, -100}, {20, 10, -100}, {24, 6, -100},
                                                     {8, 2, -100},   {10, 0, -100},  {12, -2, -100},
                                                     {0, 2, -100},   {0, 0, -100},   {0, -2, -100}};
    for (uint32_t i = 0; i < positions.size(); i++) {
        const std::vector<int> v = vertex(groups + 16 * i);
        EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + 3), positions[i]) << i;
    }
    const auto tex = neighbours.calls_to(game::fn::rs_set_texture).at(0);
    EXPECT_EQ(tex.words({"sprite_header", "frame", "clamp_mode", "s_offset", "t_offset", "selector", "source_kind", "descriptor",
                         "retention"}),
              (std::vector<uint32_t>{td::texture, 0, 0, 0, 0, 120, 0, 0, 62}));
    // The flag is passed by address, and the comparison at the end expects this same address in
    // the other three calls.
    const vaddr sync = tex.address("flag");
    EXPECT_EQ(read_u8(sync), 1);
    const auto env = neighbours.calls_to(game::fn::rs_set_env_color).at(0);
    EXPECT_EQ(env.words({"r", "g", "b", "a"}), (std::vector<uint32_t>{255, 255, 255, 255}));
    const auto combine = neighbours.calls_to(game::fn::rs_set_combine).at(0);
    EXPECT_EQ(combine.u32("mode"), 0x55u);
    const auto mode = neighbours.calls_to(game::fn::rs_set_othermode).at(0);
    // The high word includes the planted 0x8000, and the low word joins the two planted modes:
    // 0x0C180000 | 0x50 = 0x0C180050.
    EXPECT_EQ(mode.words({"high", "low"}), (std::vector<uint32_t>{0x0008ACA0, 0x0C180050}));
    EXPECT_EQ((std::vector<uint32_t>{env.address("flag"), combine.address("flag"), mode.address("flag")}),
              (std::vector<uint32_t>{sync, sync, sync}));
}

TEST_F(AttachmentTrailDraw, TheSidesAreAddedInWholeUnits) {
    // The points lie 0.6 above the eye, which tilts the side slightly out of the vertical, so a
    // half width of 5.5 gives only about 5.49 in y.
    const vaddr trail = ready({{{10, 0.6f, -100}, 0}, {{20, 0.6f, -100}, 10}}, 5.5f);
    draw(trail);
    EXPECT_EQ(vertex(scratch->current())[1], 5) << "trunc(0.6) + trunc(5.49), not trunc(6.09)";
}

TEST_F(AttachmentTrailDraw, AFullRingStaysInItsHalf) {
    std::vector<std::pair<Vec3, float>> points;
    // Fills all 25 slots, one point more than the 24 that update leaves in the ring: 25 x 48 =
    // 1200 bytes of vertices, and 24 segments of 24 command bytes each.
    for (int i = 0; i < 25; i++) points.push_back({{10.0f * i, 0, -100}, 10});
    const vaddr trail = ready(points);
    EXPECT_EQ(draw(trail), dl + 24 * 24);
    EXPECT_TRUE(scratch->intact());
}

TEST_F(AttachmentTrailDraw, HiddenOrUnposedOwnersDrawNothing) {
    const vaddr trail = ready({{{0, 0, -100}, 0}, {{10, 0, -100}, 10}});
    // Joints and points are in order at this moment, so 0x0F at +0x74 alone stops the drawing. The
    // second draw clears bit 0x08 of it and takes the joints away instead.
    write_u8(owner + 0x74, 0x0F);
    EXPECT_EQ(draw(trail), dl);
    write_u8(owner + 0x74, 0x07);
    game::store(rdram, owner, cr::joints, 0u);
    EXPECT_EQ(draw(trail), dl);
}

TEST_F(AttachmentTrailDraw, ARefusedScratchDrawsNothingAndHandsBackTheList) {
    const vaddr trail = ready({{{0, 0, -100}, 0}, {{10, 0, -100}, 10}});
    // No scratch this frame.
    neighbours.fake(game::fn::frame_scratch_get, [this](uint8_t* r, recomp_context*) {
        game::write_u32(r, neighbours.last(game::fn::frame_scratch_get).address("result"), 0);
    });
    EXPECT_EQ(draw(trail), dl);
}

// The sounds.

class TrailSounds : public AttachmentTrail {
protected:
    // The callback receives volume, pitch and id by address and changes them in place, so each
    // needs a memory cell the test can read afterwards.
    static constexpr vaddr volume = cells, pitch = cells + 4, id_cell = cells + 8;
    struct Frame {
        int32_t slot_volume, effective, pitch;
        uint16_t id;
    };
    // Runs the sound callback once on a hand-made slot, with the tail in data1 and the sound id in
    // data2, as creation passes them. The slot's own volume v is the one that ramps; effective is
    // a separate volume handed in by address. The slot's handle and the id cell are not reset, so
    // two runs in a row behave like two frames of the same sound.
    Frame run(int32_t id, uint8_t level, float speed, int32_t v, int32_t p, int32_t effective = 1000, int32_t ticks = 1) {
        namespace ps = game::audio::positioned_sound;
        game::store(rdram, slot, ps::data1, tail);
        game::store(rdram, slot, ps::data2, static_cast<uint32_t>(id));
        game::store(rdram, slot, ps::volume, v);
        game::store(rdram, tail, tl::owner, owner);
        game::store(rdram, tail, tl::level, level);
        write_f32(owner + 0x28, speed);
        write_u32(0x800BE9E4, static_cast<uint32_t>(ticks));
        write_u32(volume, static_cast<uint32_t>(effective));
        write_u32(pitch, static_cast<uint32_t>(p));
        EXPECT_EQ(call(game::attach_trail_sound_update, slot, 0u, volume, 0u, pitch, 0u, id_cell), 0u);
        return {game::load(rdram, slot, ps::volume), static_cast<int32_t>(read_u32(volume)),
                static_cast<int32_t>(read_u32(pitch)), read_u16(id_cell)};
    }
    // A bare block used as the tail, with no trail created for it; run() fills in the owner and
    // the level.
    static constexpr vaddr tail = 0x80538000;
};

TEST_F(TrailSounds, VolumesRampTowardsTheLevelsTargets) {
    struct Case {
        int32_t id;
        uint8_t level;
        float speed;
        int32_t from, to;
    };
    // A ramp moves 256 in a one-tick update. For 1459 at level 0 the target is speed x 25: 19
    // gives 475, which is under 500 and becomes 0, so 1000 - 256 = 744, while 20 gives 500, which
    // is taken directly. In the last row 600 - 256 = 344 falls below 500 and becomes 0.
    const Case cases[] = {
        {1459, 0, 19.0f, 1000, 744},    // 475 is cut to 0: ramps down
        {1459, 0, 20.0f, 1000, 500},    // 500 at once
        {1459, 1, 20.0f, 1000, 1256},   // 7500 ahead
        {1460, 0, 0.0f, 0, 16000},      // at once
        {1460, 2, 0.0f, 12000, 11744},  // one player: falls silent
        {1468, 1, 0.0f, 3000, 2744},
        {1000, 1, 0.0f, 600, 0},        // no target: below 500 is silence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id * 10 + c.level);
        EXPECT_EQ(run(c.id, c.level, c.speed, c.from, 0).slot_volume, c.to);
    }
}

TEST_F(TrailSounds, PitchRisesBy256AndFallsBy8PerTick) {
    // The target in these four calls is 400. From 0 one step reaches 256; from 300 a full step
    // would pass the target, so the pitch stops at 400; from 1000 it falls by 8 to 992, or by 16
    // to 984 when two ticks have passed.
    EXPECT_EQ(run(1459, 0, 20.0f, 1000, 0).pitch, 256);
    EXPECT_EQ(run(1459, 0, 20.0f, 1000, 300).pitch, 400);
    EXPECT_EQ(run(1459, 0, 20.0f, 1000, 1000).pitch, 992);
    EXPECT_EQ(run(1459, 0, 20.0f, 1000, 1000, 1000, 2).pitch, 984);
}

// At level 2 sound 1459's pitch target is trunc(speed x 5), at most 1000.
TEST_F(TrailSounds, TheIdlePitchOfTheFirstSoundFollowsTheSpeed) {
    struct Case {
        float speed;
        int32_t from, to;
    };
    // 30.3 x 5 = 151.5 is cut to 151, which lies within one step of 256 from 0. 300 x 5 = 1500 is
    // limited to 1000, and 900 + 256 would pass that, so the pitch stops there.
    const Case cases[] = {{30.3f, 0, 151}, {300.0f, 900, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed + static_cast<float>(c.from));
        EXPECT_EQ(run(1459, 2, c.speed, 1000, c.from).pitch, c.to);
    }
}

TEST_F(TrailSounds, TheSlotFollowsTheOwnerTruncatedTowardsZero) {
    namespace ps = game::audio::positioned_sound;
    // Negative fractions tell truncation from rounding down: -12.7 has to become -12 and not -13,
    // and -0.5 has to become 0 and not -1.
    move_owner({-12.7f, 300.9f, -0.5f});
    run(1460, 1, 0.0f, 12000, 0);
    EXPECT_EQ((std::vector<int>{game::load(rdram, slot, ps::x), game::load(rdram, slot, ps::y), game::load(rdram, slot, ps::z)}),
              (std::vector<int>{-12, 300, 0}));
}

TEST_F(TrailSounds, CutscenesHalveBothVolumes) {
    write_u8(td::cutscene_flag, 1);
    // The slot's 12000 comes out as 6000. The odd 801 shows that the halving is in whole numbers:
    // 400, with the remainder dropped.
    const Frame f = run(1460, 1, 0.0f, 12000, 0, 801);
    EXPECT_EQ(f.slot_volume, 6000);
    EXPECT_EQ(f.effective, 400);
}

TEST_F(TrailSounds, SilenceStopsTheChannelAndAudibleRestarts) {
    namespace ps = game::audio::positioned_sound;
    // Handle 5 and an id cell of 1460 describe a sound that is already playing, which an effective
    // volume of 0 has to end.
    game::store(rdram, slot, ps::handle, uint16_t{5});
    write_u16(id_cell, 1460);
    run(1460, 1, 0.0f, 12000, 0, 0);
    ASSERT_EQ(neighbours.count(game::fn::sound_stop), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop)[0].u32("handle"), 5u);
    EXPECT_EQ(game::load(rdram, slot, ps::handle), 0);
    EXPECT_EQ(read_u16(id_cell), 0);
    // Audible again with no id playing: the slot starts it anew.
    const Frame f = run(1460, 1, 0.0f, 12000, 0, 900);
    // The first run left 0 in the id cell, and that makes this one a restart: the cell and the
    // slot both get 1460 again.
    EXPECT_EQ(f.id, 1460);
    EXPECT_EQ(game::load(rdram, slot, ps::id), 1460);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 1u) << "handle 0 stops nothing";
}

TEST_F(AttachmentTrail, TheFlameFlickersAndEases) {
    constexpr vaddr sprite = 0x80539000;
    write_f32(td::flame_easing, 0.25f);
    write_u32(td::frame_words + 8, 0x1234);
    // One tick is left and two pass, so the flicker runs out. The draw of 2 picks frame word 2,
    // whose low byte is 0x34, and the draw of 5 leads to a new count of 8.
    write_u16(sprite + 0x170, 1);
    // Eased towards the target at +0x174 once per call, whatever the ticks: 1 + (2 - 1) x 0.25 =
    // 1.25. A second step for the second tick would have given 1.4375.
    write_f32(sprite + 0x158, 1.0f);
    write_f32(sprite + 0x174, 2.0f);
    write_u32(0x800BE9E4, 2);
    draws->script_u32({2, 5});
    EXPECT_EQ(call(game::attach_trail_flame_update, sprite), 1u);
    EXPECT_EQ(read_u8(sprite + 0x18), 0x34);
    EXPECT_EQ(read_u16(sprite + 0x170), 8);
    EXPECT_EQ(read_f32(sprite + 0x158), 1.25f);
    write_u32(0x800BE9E4, 0);
    call(game::attach_trail_flame_update, sprite);
    EXPECT_EQ(read_u16(sprite + 0x170), 8) << "no ticks, no flicker";
}

// The ground spray.

class GroundSpray : public AttachmentTrail {
protected:
    // Makes the spray directly, without the attachment set-up, in group 1, which is also the group
    // its puffs are expected to carry.
    vaddr make_spray() {
        call(game::char_draw_handler_object, owner, 0x21u, 1u);
        return first_of(so::object_class, 1);
    }
    // The spray judges the speed at +0x28, not the one at +0x44 that the thrust level uses. This
    // also sets the frame time to 1, so a test that wants another value has to write it
    // afterwards.
    void set_owner(float speed, uint32_t surface) {
        write_f32(owner + 0x28, speed);
        game::store(rdram, owner, cr::floor_word, surface);
        game::store(rdram, owner, cr::floor_y, -40.0f);
        // The owner's height of 0 differs from the floor's -40, so puffs at y = -40 show that they
        // start on the floor.
        move_owner({1000, 0, 2000});
        write_f32(0x800BE9A4, 1.0f);
    }
};

TEST_F(GroundSpray, TheRateReleasesOnePuffPerWholeUnit) {
    const vaddr spray = make_spray();
    // The surface number is 14. The added 0x20 shows that this higher bit of the floor word does
    // not take part in the comparison.
    set_owner(2.0f, 0x20 | 14);
    write_f32(gd::rate_base, 6.4f);
    write_f32(0x800BE9A4, 0.5f);  // half a frame
    // Facing 0: along +z. Rate (6.4 + 0.4) x 0.5, then side 1 at the middle
    // of the spread.
    draws->script_unit({0.4f, 0.5f, 0.0f});
    draws->script_u32({1});
    call(game::char_ground_spray_update, spray);
    // (6.4 + 0.4) x 0.5 = 3.4: three puffs leave now and the remaining 0.4 is carried over to the
    // next frame.
    EXPECT_EQ(puffs.size(), 3u);
    EXPECT_NEAR(game::load(rdram, spray, gs::accumulator), 0.4f, 1e-5f);
    EXPECT_EQ(draws->order().substr(0, 10), "RURRUURRUU") << "rate, then the first puff's draws";
    // Side 1 is 35 to the right of x = 1000. Half of the spread cancels the start behind the
    // owner, -90 + 0.5 x 180 = 0, so z stays at 2000.
    EXPECT_EQ(puffs[0].x, 1035.0f);
    EXPECT_EQ(puffs[0].y, -40.0f);
    EXPECT_EQ(puffs[0].z, 2000.0f);
    // Each a plain effect in the spray's own list (tag 0x21, group 1).
    for (const test::DeclaredCall& puff : neighbours.calls_to(game::fn::effect_from_template)) {
        EXPECT_EQ(puff.words({"kind", "contact", "payload", "tag", "group"}), (std::vector<uint32_t>{1, 0, 0, 0x21, 1}));
    }
}

// One puff per side from scripted draws, a slanted facing (the turn hands
// back sx 0.5, sz 0.75) with the default motion vector (3, 0, 5): the side
// picks its speed base and the sign, x and z take their own push factor,
// and each draw lands in its field.
TEST_F(GroundSpray, EachSideThrowsItsPuffWithItsOwnSpeed) {
    game::write_vec3(rdram, gd::default_motion, {3, 0, 5});
    write_f32(gd::facing_to_radians, 0.25f);
    // Replaces the turn with two unequal parts, so using one where the other belongs changes the
    // expected numbers.
    neighbours.fake(game::fn::polar_to_xz_rad, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(game::fn::polar_to_xz_rad);
        game::write_f32(r, received.address("x"), 0.5f);
        game::write_f32(r, received.address("z"), 0.75f);
    });
    // A base rate of 0.6 plus the first unit draw of 0.5 makes 1.1 at frame time 1, just enough
    // for a single puff in each case.
    const std::pair<vaddr, float> constants[] = {{gd::rate_base, 0.6f}, {gd::speed_range, 2.0f},
                                                 {gd::speed_right, 10.0f}, {gd::speed_left, 20.0f},
                                                 {gd::push_x, 1.0f}, {gd::rise, 0.5f}, {gd::push_z, 3.0f},
                                                 {gd::fall_range, 4.0f}, {gd::fall_base, 0.5f}};
    for (const auto& [at, value] : constants) write_f32(at, value);
    std::vector<uint8_t> puff;
    neighbours.fake(game::fn::effect_from_template, [&](uint8_t* r, recomp_context*) {
        const vaddr t = neighbours.last(game::fn::effect_from_template).address("source");
        puff.clear();
        for (uint32_t i = 0; i < et::size; i++) puff.push_back(game::read_u8(r, t + i));
    });
    const auto word = [&](uint32_t o) { return uint32_t{puff[o]} << 24 | puff[o + 1] << 16 | puff[o + 2] << 8 | puff[o + 3]; };
    const auto f32 = [&](uint32_t o) { return std::bit_cast<float>(word(o)); };
    const auto xyz = [&](uint32_t o) { return std::vector<float>{f32(o), f32(o + 4), f32(o + 8)}; };
    struct Case {
        uint32_t side;
        std::vector<float> position, velocity;
    };
    // 35 to the side, a quarter of the way along the 180 from 90 behind;
    // m = 0.5 x 2 + 10 (right) or + 20 (left, negated across).
    const Case cases[] = {{1, {1003.75f, -40, 1948.75f}, {8.25f - 3, 5.5f, -5.5f - 15}},
                          {0, {951.25f, -40, 1983.75f}, {-15.75f - 3, 10.5f, 10.5f - 15}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        const vaddr spray = make_spray();
        set_owner(2.0f, 14);
        write_f32(owner + cr::facing.offset, 30.0f);
        // The first draw completes the rate, the second places the puff along the spread, and the
        // last sets the vertical acceleration.
        draws->script_unit({0.5f, 0.25f, 0.5f, 0.5f, 0.25f});
        // In order: the side, the timer, the alpha, and an odd and an even draw for the flag bits.
        draws->script_u32({c.side, 12, 80, 1, 2});
        call(game::char_ground_spray_update, spray);
        ASSERT_EQ(puff.size(), size_t{et::size});
        const test::DeclaredCall turn = neighbours.last(game::fn::polar_to_xz_rad);
        EXPECT_EQ((std::vector<float>{turn.f32("angle"), turn.f32("radius")}), (std::vector<float>{7.5f, 1.0f}))
            << "the facing times its factor, radius 1";
        EXPECT_EQ(xyz(et::position), c.position);
        EXPECT_EQ(xyz(et::velocity), c.velocity);
        EXPECT_EQ(word(et::timer.offset) >> 16, 33u) << "12 % 10 + 31";
        EXPECT_EQ(puff[et::colour_b_alpha.offset], 184) << "80 % 76 + 180";
        EXPECT_EQ(f32(et::width.offset), 293.0f);
        EXPECT_EQ(f32(et::height.offset), 293.0f);
        EXPECT_EQ(f32(et::vertical_acceleration.offset), 1.5f) << "0.25 x 4 + 0.5";
        EXPECT_EQ(word(et::flags.offset), 0x0084C287u);
        EXPECT_EQ(puff[et::animation.offset], 40);
        destroy(spray);
    }
}

TEST_F(GroundSpray, FastOwnersOtherSurfacesAndAWholeUnitReleaseNothing) {
    struct Case {
        float speed;
        uint32_t surface;
        float rate;
    };
    // Each row fails one condition. The speed has to be below 8, the surface has to be 14, and the
    // sum has to exceed 1: 0.5 + 0.5 = 1 exactly still releases nothing. The first two rows reach
    // 3.5 and would release puffs if speed or surface allowed it.
    const Case cases[] = {{8.0f, 14, 3.0f}, {7.9f, 15, 3.0f}, {7.9f, 14, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed + static_cast<float>(c.surface));
        const vaddr spray = make_spray();
        set_owner(c.speed, c.surface);
        write_f32(gd::rate_base, c.rate);
        draws->script_unit({0.5f});
        call(game::char_ground_spray_update, spray);
        EXPECT_EQ(puffs.size(), 0u);
        destroy(spray);
    }
}

TEST_F(GroundSpray, AGoneOwnerEndsTheEmitter) {
    const vaddr spray = make_spray();
    write_u8(owner + cr::id.offset, 3);
    call(game::char_ground_spray_update, spray);
    // Id 3 no longer matches the remembered 7, and the update ends the emitter by setting its
    // timer to -1.
    EXPECT_EQ(game::load(rdram, spray, so::timer), -1);
}

} // namespace attachment_trail_test
