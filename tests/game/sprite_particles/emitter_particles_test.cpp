// Emitter particles: creation from their 31 arguments, the update's 8.8
// vertical step and the end of a finished particle, the timed entry expired
// on every way a particle ends, and the draw as exact display-list words
// through the real render-state cache.
#include <vector>

#include "game/behaviours/common/render_state_cache.h"
#include "game/hud/sprites.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "game/hud/timed_zones.h"
#include "sprite_particle_fixture.h"

namespace {

using game::vaddr;
namespace ep = game::emitter_particle;
using Words = std::vector<uint32_t>;

// Adds a timed entry to the fixture's particle. Particle and entry are tied by an address held in
// the particle, while the entry itself points back at the particle's position and size. The tests
// here watch that both sides are let go together.
class EmitterParticles : public test::SpriteParticleFixture {
protected:
    static constexpr vaddr entry = 0x80610000;  // a timed entry

    // Makes a blank entry and links the particle to it. A lifetime of -1 is what creation gives
    // the entry, so it stands for no end of its own, and 0 marks it as expired.
    void plant_entry(int16_t lifetime) {
        for (uint32_t i = 0; i < 32; i += 4) write_u32(entry + i, 0);
        write_u16(entry + 4, static_cast<uint16_t>(lifetime));
        set(ep::timed_entry, entry);
    }
    int16_t entry_lifetime() { return static_cast<int16_t>(read_u16(entry + 4)); }
};

TEST_F(EmitterParticles, CreateStoresEachArgumentAndTheTimedEntry) {
    struct Case {
        const char* name;
        uint32_t class_flag, action;
        gpr made;
        uint8_t expected_class;
    };
    // The class flag picks 0x67 over 0x12, and a nonzero action asks for a timed entry. The last
    // row asks for one too but gets no block, so it shows that a failed allocation stops
    // everything that would follow.
    const Case cases[] = {
        {"class 0x67 with a timed entry", 1, 7, particle, 0x67},
        {"class 0x12 without one", 0, 0, particle, 0x12},
        {"no heap block: nothing", 0, 7, 0, 0x12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 0xAA fill makes fields that must be written as zero, such as the y fraction and an
        // unused entry link, differ from fields that were never touched.
        for (uint32_t i = 0; i < ep::size; i++) write_u8(particle + i, 0xAA);
        neighbours.clear_calls();
        neighbours.fake(game::fn::object_create, c.made);
        neighbours.fake(game::fn::timed_block_create, entry);
        // Each argument starts as 0x40 plus its index, so a stored value names the argument it
        // came from: 0x57 in the width is argument 23. The ones set by hand afterwards need a sign
        // or choose a path.
        uint32_t args[31];
        for (uint32_t i = 0; i < 31; i++) args[i] = 0x40 + i;
        args[0] = 0xFFFFFF9C;  // x = -100
        args[26] = 0xFFFFFF00; // vertical speed -256
        args[27] = c.class_flag;
        args[28] = c.action;
        args[29] = 0x5A;
        args[30] = 1;
        game::call_function(rdram, &ctx, game::emitter_particle_create, args, 31);

        const auto made = neighbours.calls_to(game::fn::object_create);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ((Words{made[0].u32("cls"), made[0].u32("group"), made[0].u32("size"), made[0].u32("alignment"),
                         made[0].u32("tag"), made[0].u32("request")}),
                  (Words{c.expected_class, 1, 52, 0, 0x5A, 1}));
        // A zero address from object_create must not be written through. The block still holds its
        // fill, and no timed entry is made that would have no owner.
        if (c.made == 0) {
            EXPECT_EQ(neighbours.count(game::fn::timed_block_create), 0u);
            EXPECT_EQ(read_u32(particle), 0xAAAAAAAAu);
            continue;
        }
        EXPECT_EQ(get(ep::position[0]), -100);
        EXPECT_EQ(get(ep::position[1]), 0x41);
        EXPECT_EQ(get(ep::position[2]), 0x42);
        // Arguments 3 to 12 land in ten successive bytes from 0x1A, and 13 to 22 in the ten from
        // 0x26. The gap between the two runs holds other fields, among them the timer at 0x24.
        for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(read_u8(particle + 0x1A + i), 0x43 + i) << "byte " << i;
        for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(read_u8(particle + 0x26 + i), 0x4D + i) << "behaviour byte " << i;
        EXPECT_EQ(get(ep::width), 0x57);
        EXPECT_EQ(get(ep::height), 0x58);
        EXPECT_EQ(get(ep::timer), 0x59);
        EXPECT_EQ(get(ep::speed_y), -256);
        EXPECT_EQ(get(ep::y_fraction), 0);
        const auto timed = neighbours.calls_to(game::fn::timed_block_create);
        if (c.action == 0) {
            EXPECT_TRUE(timed.empty());
            EXPECT_EQ(get(ep::timed_entry), 0u);
            continue;
        }
        ASSERT_EQ(timed.size(), 1u);
        // The entry receives addresses inside the particle, not copies of the values, so it
        // follows the particle as it moves. This is also why it must be expired before the block
        // is given up.
        const test::DeclaredCall& t = timed[0];
        EXPECT_EQ(static_cast<int16_t>(t.u32("timer")), -1);
        EXPECT_EQ((Words{t.u32("delay"), t.u32("effect"), t.u32("half_length"), t.u32("half_width"), t.u32("half_height"),
                         t.u32("yaw"), t.address("linked_position"), t.address("linked_size")}),
                  (Words{0, 7, 20, 20, 20, 0, particle + 0x0E, particle + 0x14}));
        EXPECT_EQ(get(ep::timed_entry), entry);
    }
}

TEST_F(EmitterParticles, UpdateStepsYInEightEightFixedPoint) {
    struct Case {
        const char* name;
        int16_t speed;
        int32_t ticks;
        std::vector<int16_t> ys;  // after each update
    };
    // The speed is added in 256ths and the remainder is kept between updates. At 128 the sums are
    // 0.5, 1, 1.5 and 2, shown as 0, 1, 1, 2; at three ticks they are 1.5, 3 and 4.5. A speed of
    // -1 gives -1/256, which rounds down to -1 and stays there for the next steps.
    const Case cases[] = {
        {"256: one a tick", 256, 1, {1, 2, 3}},
        {"128: one every second tick", 128, 1, {0, 1, 1, 2}},
        {"-1: down at once, toward minus infinity", -1, 1, {-1, -1, -1}},
        {"128 at three ticks", 128, 3, {1, 3, 4}},
    };
    plant_behaviour(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Position and fraction are both reset along with the ticks, since a fraction left by the
        // case before would shift when the first whole step comes.
        set_ticks(c.ticks);
        set(ep::position[1], 0);
        set(ep::y_fraction, 0);
        set(ep::speed_y, c.speed);
        std::vector<int16_t> ys;
        for (size_t i = 0; i < c.ys.size(); i++) {
            call(game::emitter_particle_update, particle);
            ys.push_back(get(ep::position[1]));
        }
        EXPECT_EQ(ys, c.ys);
    }
}

// The timer counts down by ticks, stopping at 0, before the behaviour runs:
// the behaviour, handed the particle, sees the counted timer.
TEST_F(EmitterParticles, TimerCountsDownBeforeTheBehaviour) {
    // 2 - 3 has to stop at 0, as a byte would wrap to 255 and give the particle a new long life.
    // 200 - 6 = 194 shows that the timer is read unsigned, and a timer already at 0 stays there.
    struct Case {
        uint8_t timer;
        int32_t ticks;
        uint8_t after;
    };
    const vaddr behaviour = plant_behaviour(0, 0);
    std::vector<uint32_t> seen;  // the particle handed, then the timer it read
    // Reads the timer while the behaviour is running, so the recorded value shows the order of the
    // two steps and not just the final state. The zero return keeps the particle alive.
    neighbours.fake(behaviour, [&seen](uint8_t* r, recomp_context* c) {
        seen = {U32(c->r4), game::read_u8(r, U32(c->r4) + 0x24)};
        c->r2 = 0;
    });
    for (const Case c : {Case{5, 3, 2}, Case{2, 3, 0}, Case{3, 3, 0}, Case{200, 6, 194}, Case{0, 4, 0}}) {
        SCOPED_TRACE(testing::Message() << int{c.timer} << " at " << c.ticks << " ticks");
        set_ticks(c.ticks);
        set(ep::timer, c.timer);
        call(game::emitter_particle_update, particle);
        EXPECT_EQ(get(ep::timer), c.after);
        EXPECT_EQ(seen, (std::vector<uint32_t>{particle, c.after}));
    }
}

TEST_F(EmitterParticles, FinishedParticleExpiresItsEntryAndEndsBeforeMoving) {
    // The real destroy would expire the entry as well. With it faked, the expiry checked below can
    // only be the update's own work.
    neighbours.fake(game::fn::object_destroy);
    plant_entry(-1);
    set(ep::speed_y, 256);
    set(ep::kind, 2);
    plant_behaviour(2, 0);
    call(game::emitter_particle_update, particle);
    EXPECT_EQ(entry_lifetime(), -1) << "a living particle keeps its entry";
    EXPECT_EQ(get(ep::position[1]), 1);

    // From here the behaviour answers 1, which means finished. The speed of 256 would have moved y
    // to 2, so a y still at 1 shows that the update returned before its vertical step.
    plant_behaviour(2, 1);
    call(game::emitter_particle_update, particle);
    EXPECT_EQ(entry_lifetime(), 0);
    EXPECT_EQ(get(ep::timed_entry), 0u);
    EXPECT_EQ(get(ep::position[1]), 1) << "no vertical move after the end";
    const auto destroyed = neighbours.calls_to(game::fn::object_destroy);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].address("object"), particle);
}

// The class's destroy is the object system's default, so any end of a
// particle must still expire its entry, or the entry keeps writing into the
// freed block.
TEST_F(EmitterParticles, EveryEndOfAParticleExpiresItsEntry) {
    // The rows cover both classes a particle can be created in, and two ways to end that do not
    // pass through the update. The object system's own functions run here unfaked.
    struct Case {
        const char* name;
        uint8_t cls;
        bool by_message;
    };
    const Case cases[] = {
        {"object_destroy from elsewhere", ep::class_plain, false},
        {"message 15 naming its tag", ep::class_plain, true},
        {"class 0x67", ep::class_alt, false},
    };
    const vaddr data = 0x80620000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list head leaves the particle as the only object of its class, so neither the
        // broadcast nor the unlinking can reach objects from an earlier case.
        write_u32(game::object_list_head(0, c.cls), 0);
        game::store(rdram, particle, game::listed_object::group, 0);
        game::store(rdram, particle, game::listed_object::tag, 9);
        call(game::object_link, particle, c.cls);
        plant_entry(-1);
        if (c.by_message) {
            // The first data byte is the tag the message looks for, matching the 9 stored in the
            // particle.
            write_u8(data, 9);
            call(game::object_broadcast_class, c.cls, data, 15);
        } else {
            call(game::object_destroy, particle);
        }
        // The block's first byte changes to the retired class, which confirms that the object
        // really ended by either route.
        EXPECT_EQ(read_u8(particle), game::object_data::retired_class);
        EXPECT_EQ(entry_lifetime(), 0);
        EXPECT_EQ(get(ep::timed_entry), 0u);
        // A later end of the same block leaves the released entry alone.
        write_u16(entry + 4, 0x7777);
        // The same block is linked and destroyed a second time. Its entry link was cleared by the
        // first end, so the 0x7777 must survive; a link left behind would zero the lifetime of an
        // entry that may by then belong to something else.
        write_u32(game::object_list_head(0, c.cls), 0);
        call(game::object_link, particle, c.cls);
        call(game::object_destroy, particle);
        EXPECT_EQ(read_u16(entry + 4), 0x7777);
    }
}

// Runs the draw against the real render-state cache and fakes only the texture load and the sprite
// draw. Both fakes write marker words into the display list and answer its new end, so the
// captured list shows the order of all steps and whether each one continued where the last had
// stopped.
class EmitterParticleDraw : public EmitterParticles {
protected:
    static constexpr vaddr list = 0x80680000, headers = 0x80630000, drawn_marker = 0x12340000;
    static constexpr uint32_t texture_words[2] = {0xFD7E0001, 0x7E7E0002};

    void SetUp() override {
        EmitterParticles::SetUp();
        // The cache remembers what was last sent, so without a reset the first draw could leave
        // out commands because of earlier state.
        game::render_state_cache_reset(rdram);
        // Sprite numbers 3 and 4 get headers 16 bytes apart that differ in format, 0 and 5.
        // Changing the particle's sprite number is then enough to change the format.
        for (uint32_t i = 0; i < 2; i++) {
            write_u32(game::emitter_particle_data::sprite_table + 4 * (3 + i), headers + 16 * i);
            write_u8(headers + 16 * i + game::sprite_header::format, i == 0 ? 0 : 5);
        }
        // The texture load leaves two words of its own, so the draw must go on
        // from the end it answers.
        neighbours.fake(game::fn::rs_set_texture, [this](uint8_t* r, recomp_context* c) {
            const vaddr cursor = neighbours.last(game::fn::rs_set_texture).address("cursor");
            game::write_u32(r, cursor, texture_words[0]);
            game::write_u32(r, cursor + 4, texture_words[1]);
            c->r2 = cursor + 8;
        });
        neighbours.fake(game::fn::sprite_draw_at_world, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::sprite_draw_at_world);
            const vaddr record = received.address("instance");
            // The record is copied during the call, as it belongs to the caller and need not
            // outlast the draw.
            for (uint32_t i = 0; i < 20; i++) drawn_record.push_back(game::read_u8(r, record + i));
            game::write_u32(r, received.address("dl"), drawn_marker);
            game::write_u32(r, received.address("dl") + 4, 0);
            c->r2 = received.address("dl") + 8;
        });
        set(ep::sprite, 3);
        set(ep::frame, 2);
        set(ep::width, 0x0102);
        set(ep::height, 0x0304);
        set(ep::alpha, 0x80);
        for (uint32_t i = 0; i < 3; i++) {
            set(ep::position[i], 10 * (i + 1));
            set(ep::colour[i], 0x11 * (i + 1));
            set(ep::env_colour[i], i + 1);
        }
    }

    // Every draw starts again at the same list address, while the cache is kept between calls.
    // What comes back is just what this draw added, which makes left-out commands visible.
    Words draw() {
        drawn_record.clear();
        const vaddr end = U32(call(game::emitter_particle_draw, list, particle, 0));
        Words words;
        for (vaddr a = list; a < end; a += 4) words.push_back(read_u32(a));
        return words;
    }

    std::vector<uint8_t> drawn_record;
};

TEST_F(EmitterParticleDraw, LikeParticlesSendTheirStateOnce) {
    const uint32_t t0 = texture_words[0], t1 = texture_words[1];
    // One pipe sync comes before the three state changes and serves them all: the combiner (0xFC),
    // the other modes (0xEF) and the environment colour (0xFB). The colour word holds 1, 2, 3 with
    // a zero last byte.
    const Words first = {t0, t1, 0xE7000000, 0, 0xFC30B261, 0x5566FF7F, 0xEF002C0F, 0x005049DC,
                         0xFB000000, 0x01020300, drawn_marker, 0};
    EXPECT_EQ(draw(), first);
    EXPECT_EQ(draw(), (Words{t0, t1, drawn_marker, 0})) << "a like particle repeats nothing";

    // Only the environment's blue, then only its green, differs: that colour
    // alone is sent, after a pipe sync of its own.
    set(ep::env_colour[2], 9);
    EXPECT_EQ(draw(), (Words{t0, t1, 0xE7000000, 0, 0xFB000000, 0x01020900, drawn_marker, 0}));
    set(ep::env_colour[1], 0x33);
    EXPECT_EQ(draw(), (Words{t0, t1, 0xE7000000, 0, 0xFB000000, 0x01330900, drawn_marker, 0}));
    set(ep::env_colour[1], 2);
    set(ep::env_colour[2], 3);

    // Another format and environment colour: two cycles, the palette mode.
    set(ep::sprite, 4);
    set(ep::env_colour[0], 0xF0);
    write_u32(game::sprite_tlut_mode, game::sprite_tlut_palette);
    // All three states change at once, again behind a single sync. Against the first draw the
    // upper mode word gains two bits, 0x00100000 and 0x8000, for the second cycle and the palette.
    EXPECT_EQ(draw(), (Words{t0, t1, 0xE7000000, 0, 0xFC30B5FF, 0x5FFEFE38, 0xEF10AC0F, 0x005049DC, 0xFB000000,
                             0xF0020300, drawn_marker, 0}));

    // The pass resets the cache before each class: the first draws all.
    set(ep::sprite, 3);
    set(ep::env_colour[0], 1);
    // The palette mode is an input to the mode words, so it has to go back to 0 together with the
    // sprite and colour before the list can equal the first one again.
    write_u32(game::sprite_tlut_mode, 0);
    game::render_state_cache_reset(rdram);
    EXPECT_EQ(draw(), first);
}

TEST_F(EmitterParticleDraw, DrawRecordAndTextureLoad) {
    // Starts from the opposite value, so the 0 read afterwards must have been written by the draw.
    write_u8(game::sprite_tint_off, 1);
    draw();
    EXPECT_EQ(read_u8(game::sprite_tint_off), 0);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(read_u8(game::sprite_tint + i), 0x11 * (i + 1));
    // Halfwords in big-endian order: position 10, 20, 30, then width 0x0102 and height 0x0304,
    // then alpha 0x80. Bytes 11, 12, 14 and 15 are taken from the captured record itself, so the
    // comparison puts no demand on them; the rest are fixed.
    const std::vector<uint8_t> record = {0, 10, 0, 20, 0, 30, 1, 2, 3, 4, 0x80, drawn_record[11], drawn_record[12],
                                         0, drawn_record[14], drawn_record[15], 0x80, 0x0D, 0x2C, 0x90};
    EXPECT_EQ(drawn_record, record);

    const auto loads = neighbours.calls_to(game::fn::rs_set_texture);
    ASSERT_EQ(loads.size(), 1u);
    const test::DeclaredCall& l = loads[0];
    // The frame number 2 is passed on in 8.8 form as 0x200, and sprite number 3 has been looked up
    // in the table to give the first header.
    EXPECT_EQ((Words{l.address("sprite_header"), l.u32("frame"), l.u32("clamp_mode"), l.u32("s_offset"),
                     l.u32("t_offset"), l.u32("selector"), l.u32("retention")}),
              (Words{headers, 0x200, 2, 256, 256, 0, 3}));
    EXPECT_EQ(l.u32("source_kind"), 6u);
    EXPECT_EQ(read_u8(l.address("flag")), 0) << "the pending-sync flag the setters get is clear";
    // Load and draw must share one record: the load gets its address as the descriptor, and the
    // same address then goes to the sprite draw.
    EXPECT_EQ(l.address("descriptor"), neighbours.last(game::fn::sprite_draw_at_world).address("instance"))
        << "the texture's descriptor goes into the record that is drawn";
}

} // namespace
