// Joint streams and joint trails on the real heap, object lists, lit and
// handler objects, joint points and attachment lists: creation from table
// rows, emission along the joint's path, the point rings, the hooks and
// messages, the re-attacher and the pair of trails 3 and 4, and the landed
// callers reaching them through the function tables.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "game/collision/height_queries.h"
#include "game/emitters/ambient_sets.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/debris_effects/rumble.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/sphere_visibility.h"
#include "game/modes/object_lists.h"
#include "game/hud/angles.h"
#include "game/type_effects/joint_effects.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/joint_matrices.h"
#include "support/object_classes.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "support/guarded_scratch.h"
#include "support/cursor_fakes.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/joints.h"
#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/listeners.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/char_behaviours/joint_cues.h"
#include "game/characters/attacks.h"
#include "game/collision/segment_test.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/emitters/attached_emitter.h"
#include "game/lights/light_controllers.h"
#include "game/modes/scene_player.h"
#include "game/modes/sprite_objects.h"
#include "game/scripting/bot_board.h"
#include "game/behaviours/common/vectors.h"
#include "support/length_spy.h"
#include "support/vertex_gap.h"

namespace joint_stream_test {

using game::vaddr;
namespace cr = game::character_record;
namespace js = game::joint_stream;
namespace je = game::joint_stream_entry;
namespace jp = game::joint_stream_point;
namespace jd = game::joint_stream_data;
namespace jt = game::joint_trail;
namespace te = game::joint_trail_entry;
namespace tp = game::joint_trail_point_field;
namespace td = game::joint_trail_data;
namespace tw = game::trail_watch;
namespace lo = game::lit_object;
namespace so = game::simple_object;
namespace ocd = game::object_class_descriptor;

// Runs the joint stream, trail, chain, spray and spark routines against emulated game memory and
// checks the bytes they leave there. A fixture first installs the class and kind handler tables,
// two characters with joint matrices and neutral table rows; a test then plants the fields it
// cares about, calls a routine and reads back the object, its tail and its point ring. Routines
// outside the subject are replaced by fakes that record or copy their arguments. The derived
// fixtures add a view, a chain or a spray, so the base SetUp has to run before theirs. The frame
// clock words and the object lists are shared state that tests change in place.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_time_inverse = 0x800BE9A8;
// Character records are laid out as an array, 812 bytes apart. Attack calls name a launcher by
// slot number rather than by pointer, which is why a later check expects launcher 2 for the
// character below.
constexpr vaddr records = 0x800CC2D0;
// Slots 2 and 3 of the record array. Slot 0 is left free here because the player-touch test builds
// its own character there.
constexpr vaddr character = records + 812 * 2, other = records + 812 * 3;
// Two sets of joint matrices. A set takes four matrices of 64 bytes, 256 in all, so the gap of
// 0x400 keeps moving one character's joint from touching the other's.
constexpr vaddr joints = 0x80500000, other_joints = 0x80500400;

// Base fixture for the whole document. It holds the builders for characters and table rows, short
// readers for the ring fields of an object, and list walkers that find objects by class, kind or
// trail number. Tests rely on the neutral defaults set here and overwrite just the values under
// test.
class JointEffects : public test::GameFixture {
protected:
    // The geometry-mode commands (word pairs) ahead of the band's first vertex load.
    std::vector<std::pair<uint32_t, uint32_t>> geometry_modes(vaddr from, vaddr to) {
        // Walks a display list in steps of 8 because a command is two words. Commands whose top
        // byte is 0xD9 change the geometry mode: the first word carries the bits to keep and the
        // second the bits to set. The walk stops at the first vertex load, so mode changes after
        // the band has begun are not reported.
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (vaddr c = from; c < to && read_u32(c) != 0x01004008u; c += 8) {
            if (read_u32(c) >> 24 == 0xD9) out.emplace_back(read_u32(c), read_u32(c + 4));
        }
        return out;
    }
    // The order matters: the heap has to exist before an object can be made, and the handler
    // tables have to be filled before a test creates, messages or destroys one. The last lines
    // plant the characters and rows that the stream and trail helpers use by default.
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x60000);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // The three clock words describe one frame and have to agree: lives and delays fall by the
        // whole ticks, motion and growth use the float time, and speeds are a move times the
        // inverse. A test that stretches the frame sets those its routine reads, for example 2
        // ticks, 2.0 and 0.5.
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        write_f32(frame_time_inverse, 1.0f);
        // Messages of the lit-object broadcast reach lit and handler objects.
        const vaddr d34 = game::object_class_descriptor_of(lo::object_class);
        // Messages and destroys reach an object through its class descriptor, and from there
        // through the table entry of its kind. Without these two words a broadcast or an
        // object_destroy on a lit object would not arrive at the kind handlers planted below.
        write_u32(d34 + ocd::message, game::fn::lit_object_message.address);
        write_u32(d34 + ocd::destroy, game::fn::lit_object_kind_destroy.address);
        test::bind_class_routines(rdram, so::object_class, test::simple_object_class_routines);
        // A broadcast walks the classes listed here, lit objects first and then the simple handler
        // objects. Tests that send a message to streams, trails or timers depend on both entries.
        write_u32(game::lit_object_data::event_classes, lo::object_class);
        write_u32(game::lit_object_data::event_classes + 4, so::object_class);
        // Gives each lit kind the plain retire and no message handler, so that an object of an
        // unrelated kind ignores broadcasts. The specific kinds are written after the loop; placed
        // before it, they would be overwritten.
        for (uint32_t k = 0; k < game::lit_object_data::kind_count; k++) {
            write_u32(game::lit_object_data::kind_destroy + 4 * k, game::fn::lit_object_destroy_retire.address);
            write_u32(game::lit_object_data::kind_message + 4 * k, 0);
        }
        // Kind 3 is the stream and kind 4 the trail. Streams get the stopping form of the owner
        // message; tests of the destroying form call that routine by address or replace this entry
        // for their own kind.
        write_u32(game::lit_object_data::kind_message + 4 * 3, game::fn::stream_owner_message_stop.address);
        write_u32(game::lit_object_data::kind_message + 4 * 4, game::fn::joint_trail_message.address);
        write_u32(game::lit_object_data::kind_destroy + 4 * 4, game::fn::joint_trail_destroy_retire.address);
        // The same pattern for the handler objects: plain retire and free and no message for all
        // kinds, followed by the special entries for the pair's end timer and its delay watcher.
        for (uint32_t k = 0; k < game::simple_object_data::kind_count; k++) {
            write_u32(game::simple_object_data::kind_destroy + 4 * k, game::fn::simple_object_destroy_retire.address);
            write_u32(game::simple_object_data::kind_free + 4 * k, game::fn::simple_object_destroy_free.address);
            write_u32(game::simple_object_data::kind_message + 4 * k, 0);
        }
        // The end timer and the delay watcher react to broadcasts, and the watcher's destroy also
        // clears the global watcher pointer. A test that wants to see the message routine do that
        // clearing itself has to swap the destroy entry for a plain one first.
        write_u32(game::simple_object_data::kind_message + 4 * td::end_kind, game::fn::trail_pair_end_message.address);
        write_u32(game::simple_object_data::kind_message + 4 * td::delay_kind, game::fn::streak_watcher_message.address);
        write_u32(game::simple_object_data::kind_destroy + 4 * td::delay_kind, game::fn::sequence_watch_destroy.address);
        // The watcher pointer is a single global. It has to start at 0, because starting a delay
        // while it is set keeps the existing watcher instead of making another.
        write_u32(td::trail_pair_delay, 0);
        // The ids 5 and 9 differ so that a match by id byte can be told from a match by record
        // pointer. Joint 1 sits at x 100 and x 400, far enough apart that a value taken from the
        // wrong character shows at once.
        make_character(character, 5, joints, {100.0f, 50.0f, 0.0f});
        make_character(other, 9, other_joints, {400.0f, 50.0f, 0.0f});
        // The spark spawner is replaced in the function table, so the ageing tests can count its
        // calls and read the point index. The spawner's own test calls the routine directly and is
        // not affected by this fake.
        neighbours.fake(game::fn::joint_stream_spark_spawn);
        // Row 1 is the stream row the helper uses by default, while all trail rows are filled
        // because tests make trails 0, 2, 3 and 4 and the pair code picks its own numbers.
        stream_row(1, {});
        for (uint32_t n = 0; n < td::table_rows; n++) trail_row(n, {});
    }

    // Clears the whole 812-byte record first, so any optional pointer such as the player state,
    // the view record or the attachment list starts at null. A test that needs one of them plants
    // it afterwards.
    void make_character(vaddr c, uint8_t id, vaddr m, game::Vec3 joint1) {
        for (uint32_t i = 0; i < 812; i += 4) write_u32(c + i, 0);
        write_u32(c + cr::class_word, 7);
        write_u8(c + cr::id, id);
        write_u32(c + cr::joints, m);
        // All four joints start at the origin; the next line then moves joint 1, the joint both
        // kinds of table row name. A routine that read another joint would put its points near the
        // origin instead.
        for (uint32_t j = 0; j < 4; j++) test::write_float_matrix(rdram, m + 64 * j, test::translation_matrix(0, 0, 0));
        move_joint(c, joint1);
    }
    // Writes matrix 1, which lies 64 bytes into the set. It finds the set through the record, so
    // it must not be called while a test has the joints pointer cleared to 0.
    void move_joint(vaddr c, game::Vec3 p) {
        test::write_float_matrix(rdram, read_u32(c + cr::joints) + 64, test::translation_matrix(p.x, p.y, p.z));
    }

    // Stream settings a test may vary. The default rate of 3.5 makes three points in a frame and
    // leaves half a point owed, which exposes rounding or a lost carry; gravity and growth are 0
    // so that points stay where they were laid.
    struct StreamRow {
        float rate = 3.5f, gravity = 0.0f, size = 4.0f, growth = 0.0f;
        uint32_t capacity = 8;
        int8_t spread_fn = -1;
        uint8_t life = 50, delay = 0, loss = 1;
        // Hook numbers, with -1 for none. The tests show four of the places: 1 selects the
        // emitter, 2 the second destroy hook, 3 the start hook and 5 the first destroy hook. A
        // number is an index into that hook's own function table.
        int8_t hooks[7] = {-1, -1, -1, -1, -1, -1, -1};
        uint16_t flags = 0;
    };
    // Zeroes the row before filling it, so a field left out of StreamRow, such as the chunk and
    // particle rates, reads as 0 and makes nothing. Calling it again for the same row replaces the
    // row completely, but streams already made keep what was copied into their tails.
    void stream_row(uint32_t n, const StreamRow& r) {
        const vaddr e = jd::table + je::row_size * n;
        for (uint32_t i = 0; i < je::row_size; i += 4) write_u32(e + i, 0);
        write_u16(e + je::lifetime, 100);
        write_f32(e + je::gravity, r.gravity);
        write_f32(e + je::rate, r.rate);
        write_u8(e + je::grey, 90);
        // The bit above the low byte is set on purpose. A ring of 8 then appears only if creation
        // takes the low byte; using the whole word would give 264.
        write_u32(e + je::capacity, 0x100 | r.capacity);
        write_u8(e + je::joint, 1);
        // Point B lies 10 above point A, which sits on the joint itself. B minus A is therefore
        // (0, 10, 0), and the launch speed from the spread shows up in y alone.
        write_f32(e + je::offset_b[1], 10.0f);
        write_u8(e + je::spread_fn, static_cast<uint8_t>(r.spread_fn));
        write_u8(e + je::life_loss, r.loss);
        write_u8(e + je::life, r.life);
        write_u8(e + je::delay, r.delay);
        write_f32(e + je::growth, r.growth);
        write_f32(e + je::size, r.size);
        // The signed hook numbers are stored as bytes, so -1 becomes 0xFF.
        for (uint32_t i = 0; i < 7; i++) write_u8(e + je::hooks[i], static_cast<uint8_t>(r.hooks[i]));
        write_u16(e + je::flags, r.flags);
        write_u8(e + je::spark_below, 0);
        // The first two bytes are the count and the step of the fade at the old end: three points,
        // 85 apart, give alphas 0, 85 and 170 before the rest stay at 255. The last two belong to
        // the fade at the new end and are 0 here.
        write_bytes(e + je::ramp, {3, 85, 0, 0});
    }

    // Trail settings a test may vary. Drag 1 and follow 1 are the neutral values: points keep
    // their speed and the head lands exactly on the joint point. The rate of 2.5 gives two points
    // and leaves 0.5 owed.
    struct TrailRow {
        float rate = 2.5f, gravity = 0.0f, size = 3.0f, growth = 0.0f, drag = 1.0f, follow = 1.0f;
        uint32_t capacity = 8;
        int16_t life = 40, delay = 0, loss = 1, phase_step = 4, phase_range = 0;
    };
    // Zeroes and refills one trail row. Unlike the stream row, its life, delay and loss are 16-bit
    // values, so they are written as halfwords.
    void trail_row(uint32_t n, const TrailRow& r) {
        const vaddr e = td::table + te::row_size * n;
        for (uint32_t i = 0; i < te::row_size; i += 4) write_u32(e + i, 0);
        write_f32(e + te::gravity, r.gravity);
        write_f32(e + te::rate, r.rate);
        write_u8(e + te::draw_byte, 6);
        write_u32(e + te::capacity, r.capacity);
        write_u8(e + te::joint, 1);
        // The trail's point lies 2 above joint 1. With the joint at y 50, a height of 52 proves
        // that the offset was applied, and 50 that it was lost.
        write_f32(e + te::offset[1], 2.0f);
        write_u16(e + te::life, static_cast<uint16_t>(r.life));
        write_u16(e + te::delay, static_cast<uint16_t>(r.delay));
        write_u16(e + te::life_loss, static_cast<uint16_t>(r.loss));
        write_f32(e + te::size, r.size);
        write_f32(e + te::growth, r.growth);
        write_f32(e + te::drag, r.drag);
        write_f32(e + te::follow, r.follow);
        write_u16(e + te::phase_step, static_cast<uint16_t>(r.phase_step));
        write_u16(e + te::phase_range, static_cast<uint16_t>(r.phase_range));
        write_bytes(e + te::draw_bytes, {1, 2, 3, 4});
    }

    // Makes a stream in group 0 and returns its address, or 0 when creation refuses. Tests that
    // need another group or a nonzero last argument call the create routine themselves.
    vaddr stream(uint32_t n = 1, vaddr c = character) {
        return U32(call(game::joint_stream_create, c, n, 255u, 0u));
    }
    // Makes a trail with a lifetime of 300, tag 255 and group 0. The timed argument decides
    // whether the flag for counting that lifetime down is set. The result is 0 when creation
    // refuses.
    vaddr trail(uint32_t n = 0, vaddr c = character, bool timed = false) {
        return U32(call(game::joint_trail_create, c, n, 300u, timed ? 1u : 0u, 255u, 0u));
    }
    vaddr tail(vaddr o) { return read_u32(o + lo::tail); }
    // Address of ring slot i, counted by slot and not by age: slot 0 is the oldest point only
    // while first_part is 0. Streams and trails use 36-byte points; chains and sprays use 40, so
    // callers working on those have to pass the size.
    vaddr point(vaddr o, int i, uint32_t size = 36) { return read_u32(o + lo::parts) + size * U32(i); }
    int count(vaddr o) { return read_u8(o + lo::live); }
    // Slot of the oldest point. The new end of the ring is the slot that the next point will take,
    // so the newest point sits one slot before it, wrapping at the capacity.
    int oldest(vaddr o) { return static_cast<int8_t>(read_u8(o + lo::first_part)); }
    int next(vaddr o) { return static_cast<int8_t>(read_u8(o + lo::end_part)); }
    game::Vec3 vec(vaddr at) { return game::read_vec3(rdram, at); }
    // Collects a snapshot of one class list. Callers can destroy objects while looping over the
    // result, because the links have already been followed; walking the live list during a destroy
    // would read the next pointer of an object that has gone.
    std::vector<vaddr> objects(uint32_t cls, uint32_t group = 0) {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + game::listed_object::next)) {
            out.push_back(o);
        }
        return out;
    }
    // Checks the kind before it reads the trail number. Streams and chains share the object class
    // but lay out their tails differently, so the number field is meaningful for kind 4 alone.
    std::vector<vaddr> trails_numbered(uint8_t n, uint32_t group = 0) {
        std::vector<vaddr> out;
        for (vaddr o : objects(lo::object_class, group)) {
            if (read_u32(o + lo::kind) == 4u && read_u8(tail(o) + jt::number) == n) out.push_back(o);
        }
        return out;
    }
    // Handler objects of one kind in a group. The tests use it to find re-attachers, delay
    // watchers and end timers, which they otherwise have no pointer to.
    std::vector<vaddr> handlers_of_kind(uint8_t kind, uint32_t group = 0) {
        std::vector<vaddr> out;
        for (vaddr o : objects(so::object_class, group)) {
            if (read_u8(o + so::kind) == kind) out.push_back(o);
        }
        return out;
    }
    // Tells a live object by its class byte. After a destroy the byte no longer holds the lit
    // class, so an old address can still be asked whether its object is there.
    bool alive(vaddr o) { return read_u8(o + game::listed_object::class_no) == lo::object_class; }
    // Stream points with these lives (oldest first) at x = 10 * index.
    void fill_stream(vaddr s, std::initializer_list<int16_t> lives) {
        // Fills slots from 0 with points at rest, oldest first. The sparked byte is set, so the
        // ageing step does not spark them unless a test clears it. The number of lives has to stay
        // below the ring's capacity, because one slot is kept free; the default of 8 allows seven.
        int i = 0;
        for (int16_t life : lives) {
            const vaddr p = point(s, i);
            game::write_vec3(rdram, p + jp::pos, {10.0f * i, 50.0f, 0.0f});
            game::write_vec3(rdram, p + jp::vel, {0.0f, 0.0f, 0.0f});
            write_f32(p + jp::size, 2.0f);
            write_u16(p + jp::life, static_cast<uint16_t>(life));
            write_u8(p + jp::delay, 0);
            write_u8(p + jp::sparked, 1);
            i++;
        }
        write_u8(s + lo::live, static_cast<uint8_t>(i));
        write_u8(s + lo::first_part, 0);
        write_u8(s + lo::end_part, static_cast<uint8_t>(i));
    }

    // Scripted random draws. It needs the fake registry, so it is built in SetUp and not with the
    // fixture. Tests hand it values in the order the routine will ask for them and may read back
    // the order of the kinds of draw.
    std::optional<test::RandomDraws> draws;
};

// ---- Streams ----

TEST_F(JointEffects, AStreamIsMadeFromItsRowAtTheJointPoints) {
    StreamRow r;
    r.hooks[3] = 0;  // the start hook plays the stream's sound
    stream_row(1, r);
    // Hook number 0 selects the first entry of the start table. The faked sound call returns 77,
    // and finding 77 in the tail shows that the hook's result was kept as the sound handle.
    write_u32(jd::start_fns, game::fn::sound_426_play.address);
    neighbours.fake(game::fn::sound_play, 77);
    const vaddr s = U32(call(game::joint_stream_create, character, 1u, 255u, 1u));
    ASSERT_NE(s, 0u);
    EXPECT_EQ(read_u8(s), lo::object_class);
    EXPECT_EQ(read_u8(s + game::listed_object::group), 1u);
    EXPECT_EQ(read_u32(s + lo::lights), 0u) << "an unlit stream";
    EXPECT_EQ(read_u32(s + lo::kind), 3u);
    EXPECT_EQ(read_u8(s + lo::part_count), 8u) << "the capacity word's low byte";
    EXPECT_EQ(static_cast<int16_t>(read_u16(s + lo::timer)), 100);
    // These three are the numbers of the object's update and draw routines. Stopping a stream is
    // later seen as the second of them becoming 0, so its nonzero start value is what makes that
    // check mean something.
    EXPECT_EQ((std::vector<uint8_t>{read_u8(s + lo::first), read_u8(s + lo::second), read_u8(s + lo::draw)}),
              (std::vector<uint8_t>{2, 2, 2}));
    const vaddr t = tail(s);
    EXPECT_EQ(read_u32(t + js::character), character);
    EXPECT_EQ(read_u8(t + js::character_id), 5u);
    EXPECT_EQ(read_u8(t + js::state), js::fade_oldest);
    EXPECT_EQ(read_u16(t + js::sound), 77u);
    ASSERT_EQ(neighbours.count(game::fn::sound_play), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play)[0].words({"id", "volume", "pan", "pitch", "fx"}),
              (std::vector<uint32_t>{426, 32767, 64, 0, 0}));
    EXPECT_EQ(vec(s + lo::position).x, 100.0f);
    EXPECT_EQ(vec(t + js::last_a).y, 50.0f);
    EXPECT_EQ(vec(t + js::last_b).y, 60.0f) << "point B sits at its offset from the joint";
    EXPECT_EQ(read_f32(t + js::spread), 0.0f);
    EXPECT_EQ(read_f32(t + js::spread_target), 0.0f) << "set even without a spread function";
    EXPECT_EQ(read_u8(t + js::old_step), 85u);
}

// A null character, a row number past the end and missing joint matrices are all refused with 0.
// The first row number out of range is the row count itself, since rows are counted from 0. The
// empty list at the end shows that no half-made object is left behind.
TEST_F(JointEffects, StreamCreationRefusals) {
    EXPECT_EQ(stream(1, 0), 0u);
    EXPECT_EQ(stream(jd::table_rows), 0u) << "past the table";
    write_u32(character + cr::joints, 0);
    EXPECT_EQ(stream(), 0u) << "no joint matrices";
    EXPECT_TRUE(objects(lo::object_class).empty());
}

// A point is made only while more than one is owed. At a rate of 1.0 the first frame owes exactly
// 1.0, so nothing is laid; the debt is kept for the next frame, and the age carry is left as it
// was because no path was walked.
TEST_F(JointEffects, EmissionAtOrBelowOneEmitsNothingAndKeepsItsCarry) {
    StreamRow r;
    r.rate = 1.0f;
    stream_row(1, r);
    const vaddr s = stream();
    write_f32(tail(s) + js::age_carry, 0.25f);
    EXPECT_EQ(call(game::joint_stream_emit, s), 1u);
    EXPECT_EQ(count(s), 0);
    EXPECT_EQ(read_f32(tail(s) + js::owed), 1.0f);
    EXPECT_EQ(read_f32(tail(s) + js::age_carry), 0.25f);
}

// Lays three points along a move of 35 with 3.5 owed, so neighbours sit 10 apart at x 100, 110 and
// 120. The oldest has lived the full age of 1.25 and the later ones 1.25 / 3.5 less each time.
// Position, speed, spread and size are all derived from that same share.
TEST_F(JointEffects, ThreePointsAreLaidAlongThePathWithTheirAges) {
    StreamRow r;
    r.spread_fn = 0;
    r.gravity = -1.0f;
    r.growth = 2.0f;
    stream_row(1, r);
    write_u32(jd::spread_fns, game::fn::stream_value_const_a.address);
    write_f32(jd::const_a, 0.5f);
    const vaddr s = stream();
    // The spread was 0.5 when the stream was made; it now eases towards 0.75
    // by a share of the difference per point.
    write_f32(jd::const_a, 0.75f);
    // The joint moves from x 100 to x 135 between creation and emission. The path starts at the
    // point remembered in the tail, not at the joint's new place.
    move_joint(character, {135.0f, 50.0f, 0.0f});
    draws->script_u32({0, 5, 2});
    write_f32(tail(s) + js::age_carry, 0.25f);  // the frame's age is the carry plus the frame time
    EXPECT_EQ(call(game::joint_stream_emit, s), 1u);
    ASSERT_EQ(count(s), 3);
    EXPECT_FLOAT_EQ(read_f32(tail(s) + js::owed), 0.5f);
    // k is the share of the frame's path that one point covers, and step is the age lost from one
    // point to the next: 1.25 / 3.5, about 0.357. The ages come out near 1.25, 0.893 and 0.536.
    const float k = 1.0f / 3.5f, step = 1.25f * k;
    EXPECT_EQ(read_f32(tail(s) + js::spread_target), 0.75f);
    EXPECT_FLOAT_EQ(read_f32(tail(s) + js::spread), 0.5f + 3.0f * 0.25f * k);
    for (int i = 0; i < 3; i++) {
        const vaddr p = point(s, i);
        const float age = 1.25f - step * static_cast<float>(i);
        const float spread = 0.5f + 0.25f * k * static_cast<float>(i);
        // For the first point the spread is 0.5, so the launch speed is 10 x 0.5 = 5 and gravity
        // takes 1.25 off it, leaving 3.75. The point is then moved on by its own age: 50 + 3.75 x
        // 1.25 = 54.6875.
        const float vy = 10.0f * spread - age;  // (B - A) x the spread, then gravity for its age
        EXPECT_FLOAT_EQ(read_f32(p + jp::pos), 100.0f + 35.0f * k * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(read_f32(p + jp::vel + 4), vy) << i;
        EXPECT_FLOAT_EQ(read_f32(p + jp::pos + 4), 50.0f + vy * age) << i;
        EXPECT_EQ(read_u8(p + jp::alpha), 255u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(p + jp::life)), 50);
        // Grown for the whole frame's age at first, back toward the base size by a share per point.
        EXPECT_FLOAT_EQ(read_f32(p + jp::size), (4.0f + 2.0f * 1.25f) - 2.5f * k * static_cast<float>(i)) << i;
    }
    // A point takes the current phase, and the phase then advances by 3 plus a draw. With draws 0
    // and 5 the phases are 0, then 0 + 3 + 0 = 3, then 3 + 3 + 5 = 11; the third draw changes only
    // the phase kept for the next point.
    EXPECT_EQ((std::vector<uint8_t>{read_u8(point(s, 0) + jp::phase), read_u8(point(s, 1) + jp::phase),
                                    read_u8(point(s, 2) + jp::phase)}),
              (std::vector<uint8_t>{0, 3, 11}));
    // The unused part of the age is carried over, so the next frame's first point continues the
    // spacing. Three steps of 0.357 out of 1.25 leave about 0.179, and the remembered point A has
    // advanced to x 130 rather than all the way to 135.
    EXPECT_FLOAT_EQ(read_f32(tail(s) + js::age_carry), 1.25f - 3.0f * step);
    EXPECT_FLOAT_EQ(vec(tail(s) + js::last_a).x, 100.0f + 3.0f * 35.0f * k);
}

// The ring keeps one slot free so that a full ring can be told from an empty one. The first
// emission fills slots 0 to 2; the second writes slots 3, 0 and 1, pushing out the oldest each
// time, which leaves the next slot at 2 and the oldest at 3.
TEST_F(JointEffects, AFullStreamRingDropsItsOldest) {
    StreamRow r;
    r.capacity = 4;
    stream_row(1, r);
    const vaddr s = stream();
    call(game::joint_stream_emit, s);
    EXPECT_EQ(count(s), 3);
    call(game::joint_stream_emit, s);  // 0.5 + 3.5: three more
    EXPECT_EQ(count(s), 3) << "capacity 4 holds 3";
    EXPECT_EQ(next(s), 2);
    EXPECT_EQ(oldest(s), 3);
}

// The result 0 is how an emitter reports that it cannot go on. The ageing step passes that on as
// the end of the stream, so a stream needs its character's joints on each frame it emits.
TEST_F(JointEffects, AStreamWhoseCharacterLostItsJointsStopsEmitting) {
    const vaddr s = stream();
    write_u32(character + cr::joints, 0);
    EXPECT_EQ(call(game::joint_stream_emit, s), 0u);
    EXPECT_EQ(count(s), 0);
}

// Both forms of destroy run the same two hooks before handing over to the lit object's own retire
// or free. The hooks have to come first, while the object and its tail are still intact.
TEST_F(JointEffects, DestroyingAStreamRunsHookAThenHookBThenTheLitObjectsOwn) {
    StreamRow r;
    // The two hooks use different indices, 1 in table B and 0 in table A, so reading one hook's
    // number against the other's table would not call the expected routine.
    r.hooks[2] = 1;  // destroy B
    r.hooks[5] = 0;  // destroy A
    stream_row(1, r);
    write_u32(jd::destroy_a_fns, game::fn::stream_value_const_a.address);
    write_u32(jd::destroy_b_fns + 4, game::fn::stream_value_const_b.address);
    std::vector<std::string> order;
    // The recorded text holds the object address from the first argument register, which proves
    // that the hook is handed the stream itself.
    neighbours.fake(game::fn::stream_value_const_a, [&](uint8_t*, recomp_context* cx) {
        order.push_back("A " + std::to_string(U32(cx->r4)));
    });
    neighbours.fake(game::fn::stream_value_const_b, [&](uint8_t*, recomp_context* cx) {
        order.push_back("B " + std::to_string(U32(cx->r4)));
    });
    neighbours.fake(game::fn::lit_object_destroy_retire,
                    [&](uint8_t*, recomp_context* cx) { order.push_back("retire " + std::to_string(U32(cx->r4))); });
    neighbours.fake(game::fn::lit_object_destroy_free,
                    [&](uint8_t*, recomp_context* cx) { order.push_back("free " + std::to_string(U32(cx->r4))); });
    const vaddr s = stream();
    ASSERT_NE(s, 0u);
    const std::string at = std::to_string(s);
    call(game::joint_stream_destroy_retire, s);
    EXPECT_EQ(order, (std::vector<std::string>{"A " + at, "B " + at, "retire " + at}));
    order.clear();
    call(game::joint_stream_destroy_free, s);
    EXPECT_EQ(order, (std::vector<std::string>{"A " + at, "B " + at, "free " + at}));
    order.clear();
    // Both real endings are faked, so the object is still whole after two destroys and can be used
    // a third time. With both hook bytes at 0xFF only the ending itself remains.
    write_u8(tail(s) + js::destroy_a, 0xFF);
    write_u8(tail(s) + js::destroy_b, 0xFF);
    call(game::joint_stream_destroy_free, s);
    EXPECT_EQ(order, (std::vector<std::string>{"free " + at})) << "no hooks named";
}

// The routine takes no object. It scales the midpoint of a fixed range by a float from game data
// and returns the product in the float result register.
TEST_F(JointEffects, TheMiddleSpreadIsTheRangesMidpointTimesItsScale) {
    write_f32(jd::spread_scale, 0.5f);
    call(game::joint_stream_spread_mid);
    EXPECT_EQ(ctx.f0.fl, 125.0f) << "250 x 0.5";
}

// Ageing walks from the newest point to the oldest and takes the loss times the ticks, here 1, off
// each life. The 10 becomes 9; the 0 becomes -1, is put back to 0 and ends the walk. The points
// with 3 and 8 are dropped without being looked at, so lives need not be in order for the cut to
// work.
TEST_F(JointEffects, AgeingEndsItsWalkAtTheFirstNegativeLife) {
    const vaddr s = stream();
    fill_stream(s, {8, 3, 0, 10});  // the newest is 10
    // Switches both fades off, so the alphas play no part in this test.
    write_u8(tail(s) + js::state, 0);
    EXPECT_EQ(call(game::joint_stream_particles_step, s), 1u);
    EXPECT_EQ(count(s), 2);
    EXPECT_EQ(oldest(s), 2);
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(s, 2) + jp::life)), 0);
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(s, 3) + jp::life)), 9);
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(s, 1) + jp::life)), 3) << "the walk ended before it";
    // The oldest point is now slot 2, planted at x 20.
    EXPECT_EQ(read_f32(s + lo::light_position), 20.0f) << "the light follows the oldest point";
}

// Three rules of one ageing step: the old end fades in, a point sparks once when its life falls
// below the threshold, and a delay is spent before life is.
TEST_F(JointEffects, AgeingRampsTheOldestAlphasAndSparksOnce) {
    const vaddr s = stream();
    fill_stream(s, {30, 30, 30, 30, 30});
    // With the threshold at 40, all five points, at life 30, would qualify. Slot 4 is the one
    // whose sparked byte is cleared, so a single spawn with index 4 shows that the byte is what
    // prevents repeats.
    write_u8(tail(s) + js::spark_below, 40);
    write_u8(point(s, 4) + jp::sparked, 0);
    write_u8(point(s, 1) + jp::delay, 3);
    call(game::joint_stream_particles_step, s);
    std::vector<uint32_t> alphas;
    for (int i = 0; i < 5; i++) alphas.push_back(read_u8(point(s, i) + jp::alpha));
    // Counted from the oldest, the first three points get 0, 1 and 2 times the step of 85; beyond
    // the count the alpha is 255.
    EXPECT_EQ(alphas, (std::vector<uint32_t>{0, 85, 170, 255, 255}));
    ASSERT_EQ(neighbours.count(game::fn::joint_stream_spark_spawn), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::joint_stream_spark_spawn)[0].u32("index"), 4u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(point(s, 1) + jp::delay)), 2) << "a delayed point ages by its delay";
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(s, 1) + jp::life)), 30);
}

// The first particle whose life runs out ends the walk: everything older
// goes at once and it stays as the oldest with life 0, the tail fade is
// switched off; the head fade scales the newest alphas by k x step.
TEST_F(JointEffects, ARunOutParticleCutsTheOlderOnesAndTheHeadFades) {
    const vaddr s = stream();
    fill_stream(s, {5, 5, 30, 30, 30});
    const vaddr t = tail(s);
    // A loss of 10 takes the three newest from 30 to 20 and the next one from 5 to -5. That point
    // is put back to 0 and becomes the oldest, while slot 0 keeps its 5 because the walk never
    // reached it.
    write_u8(t + js::life_loss, 10);
    write_u32(frame_ticks, 1);
    write_u8(t + js::spark_below, 0);
    // Both fades start on, so the test can see that losing points by age switches off the fade at
    // the old end and leaves the one at the new end working.
    write_u8(t + js::state, static_cast<uint8_t>(js::fade_oldest | js::fade_newest));
    write_u8(t + js::new_count, 2);
    write_u8(t + js::new_step, 128);
    EXPECT_EQ(call(game::joint_stream_particles_step, s), 1u);
    EXPECT_EQ(count(s), 4);
    EXPECT_EQ(oldest(s), 1);
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(s, 1) + jp::life)), 0) << "kept as the oldest with life 0";
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(s, 0) + jp::life)), 5) << "the walk ended before it";
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(s, 2) + jp::life)), 20);
    EXPECT_EQ(read_u8(t + js::state) & js::fade_oldest, 0u);
    std::vector<uint32_t> alphas;
    for (int i = 1; i < 5; i++) alphas.push_back(read_u8(point(s, i) + jp::alpha));
    // The newest point is scaled by 0 x 128 and the one before it by 1 x 128, out of 256: 255 x
    // 128 / 256 gives 127. The two older points keep 255.
    EXPECT_EQ(alphas, (std::vector<uint32_t>{255, 255, 255 * 128 / 256, 0})) << "no tail ramp; the newest two fade";
}

// The registered-object switches find the owner's id among the six listed
// ids and set or clear byte +0x14 of the object registered at that place.
TEST_F(JointEffects, TheRegisteredObjectOfTheOwnersIdIsSwitched) {
    const vaddr s = stream();
    const vaddr objects = 0x80694000;
    const uint8_t own = read_u8(character + cr::id);
    // Six ids from one above the owner's, so none matches at first. Byte +0x14 is planted as 7, a
    // value neither switch writes, which makes an untouched object recognisable.
    for (uint32_t i = 0; i < 6; i++) {
        write_u8(jd::registered_ids + i, static_cast<uint8_t>(own + 1 + i));
        write_u32(jd::registered_objects + 4 * i, objects + 0x20 * i);
        write_u8(objects + 0x20 * i + 0x14, 7);
    }
    call(game::char_registered_flag_set, s);
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_u8(objects + 0x20 * i + 0x14), 7u) << "an id not listed: nothing";
    // The id goes into place 2, which selects the object 0x40 bytes on. Setting writes 1 there and
    // clearing writes 0.
    write_u8(jd::registered_ids + 2, own);
    call(game::char_registered_flag_set, s);
    EXPECT_EQ(read_u8(objects + 0x40 + 0x14), 1u);
    EXPECT_EQ(read_u8(objects + 0x20 + 0x14), 7u) << "only the object at the id's place";
    call(game::char_registered_flag_clear, s);
    EXPECT_EQ(read_u8(objects + 0x40 + 0x14), 0u);
}

// The step returns 0 to end a stream, and there are two ways to get there: the emitter hook
// answers 0, or the stream was stopped and has run down. The first call, with joints in place,
// shows the same setup going on normally.
TEST_F(JointEffects, AgeingEndsAStoppedStreamAndOneWhoseEmitterEnds) {
    StreamRow r;
    r.hooks[1] = 0;  // the emitter slot holds the stream emitter
    stream_row(1, r);
    write_u32(jd::emitter_fns, game::fn::joint_stream_emit.address);
    const vaddr s = stream();
    fill_stream(s, {30, 30});
    EXPECT_EQ(call(game::joint_stream_particles_step, s), 1u);
    write_u32(character + cr::joints, 0);
    EXPECT_EQ(call(game::joint_stream_particles_step, s), 0u) << "the emitter found no joints";
    // The joints have to come back before the second half, or the emitter would still answer 0 and
    // the stop could not be told apart from it.
    write_u32(character + cr::joints, joints);
    fill_stream(s, {30});
    // Stopping clears the second routine and sets state bits 1 and 4. With one point left, a
    // stopped stream has no band to draw, and the step answers 0.
    call(game::joint_stream_stop, s);
    EXPECT_EQ(call(game::joint_stream_particles_step, s), 0u);
    EXPECT_EQ(read_u8(s + lo::second), 0u);
    EXPECT_EQ(read_u8(tail(s) + js::state) & 5u, 5u);
}

// A body standing in the stream cuts it: the newest point found inside becomes the oldest and all
// before it go. The stream's own character and one marked as held are passed over.
TEST_F(JointEffects, BodiesOfOtherCharactersCutTheStream) {
    const vaddr s = stream();
    fill_stream(s, {30, 30, 30, 30});  // x 0, 10, 20, 30
    write_f32(jd::cut_margin, 0.0f);
    // Both characters stand on the same spot, around the point at x 10. The halfwords give the
    // body a radius of 4 and a height of 20, so slot 1 is the point that lies inside.
    for (vaddr c : {character, other}) {
        game::write_vec3(rdram, c + cr::pos, {10.0f, 50.0f, 0.0f});
        write_u16(c + 0xE4, 4);
        write_u16(c + 0xE6, 20);
        write_u16(c + 0xE8, 0);
    }
    // A nonzero byte +0x65 marks the character as held. Clearing it is the single change between
    // the two calls, so it alone decides the cut.
    write_u8(other + 0x65, 1);
    call(game::joint_stream_cut, s);
    EXPECT_EQ(count(s), 4) << "the stream's own character and a held one do not cut";
    write_u8(other + 0x65, 0);
    EXPECT_EQ(call(game::joint_stream_cut, s), 1u);
    EXPECT_EQ(count(s), 3);
    EXPECT_EQ(oldest(s), 1);

    // Measured from the body's base (y0 = 5 above its feet), the height is
    // squeezed by (1 + r / h) x 0.5 = 0.6 and the margin widens r^2 to 17:
    // the newest point (7 above the base, 17.64) stays, the next (1 above,
    // 4 aside, 16.36) is the first inside.
    fill_stream(s, {30, 30, 30, 30});
    write_f32(jd::cut_margin, 1.0f);
    write_u16(other + 0xE8, 5);
    // The two oldest points are put well to the side, at x 30. If the test of the newest point
    // wrongly succeeded, the ring would keep one point; if the next one failed, it would keep
    // four.
    const game::Vec3 at[] = {{30.0f, 55.0f, 0.0f}, {30.0f, 55.0f, 0.0f}, {10.0f, 56.0f, 4.0f}, {10.0f, 62.0f, 0.0f}};
    for (int i = 0; i < 4; i++) game::write_vec3(rdram, point(s, i) + jp::pos, at[i]);
    call(game::joint_stream_cut, s);
    EXPECT_EQ(count(s), 2);
    EXPECT_EQ(oldest(s), 2);
}

// The search for the newest touching point goes back from the new end. Slot 3 at x 30 is 15 from
// the player, beyond the radius of 12; slot 2 at x 20 is 5 away, so it stays as the oldest and a
// single hit is made however many points touch.
TEST_F(JointEffects, TouchingThePlayerHitsOnceAndDropsTheOlderPoints) {
    // The player is the character in slot 0 of the record array, so it has to be built in that
    // place and not just anywhere in memory.
    const vaddr player = records;
    make_character(player, 1, 0x80500800, {0, 0, 0});
    game::write_vec3(rdram, player + cr::pos, {15.0f, 50.0f, 0.0f});
    write_u16(player + 0xE4, 12);
    write_u16(player + 0xE6, 20);
    write_u16(player + 0x7A, 0x1234);
    neighbours.fake(game::fn::char_hit_from_object);
    neighbours.fake(game::fn::func_1518D1C0);
    const vaddr s = stream();
    fill_stream(s, {30, 30, 30, 30});  // 0, 10, 20 are inside
    EXPECT_EQ(call(game::joint_stream_touch_player, s), 1u);
    ASSERT_EQ(neighbours.count(game::fn::char_hit_from_object), 1u);
    const auto hit = neighbours.calls_to(game::fn::char_hit_from_object)[0];
    // The third word comes from halfword +0x7A of the player's record, planted above.
    EXPECT_EQ((test::declared_words(hit, 0, 4)), (std::vector<uint32_t>{player, 0x00060006, 0x1234, 2}));
    ASSERT_EQ(neighbours.count(game::fn::func_1518D1C0), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::func_1518D1C0)[0].words({"kind", "duration", "purge", "tag"}),
              (std::vector<uint32_t>{11, 0, 1, 255}));
    EXPECT_EQ(count(s), 2) << "the newest touching point stays";
    EXPECT_EQ(oldest(s), 2);
}

// A message names a character by record pointer at +0 and id byte at +4, and either match is
// enough. The table pairs a code with both, then says whether the stream should be stopped,
// destroyed or left alone.
TEST_F(JointEffects, OwnerMessagesStopDestroyAndHandOver) {
    const vaddr data = 0x80600000;
    // In the case by id the pointer names the other character while the id is 5, so the match can
    // come from the id alone. In the last case neither fits and nothing may happen.
    struct Case {
        const char* name;
        vaddr routine;
        uint32_t code;
        vaddr who;
        uint8_t id;
        bool stops, destroys;
    } cases[] = {
        {"stop on 8 by record", game::fn::stream_owner_message_stop.address, 8, character, 0, true, false},
        {"stop on 8 by id", game::fn::stream_owner_message_stop.address, 8, other, 5, true, false},
        {"stop ignores 38", game::fn::stream_owner_message_stop.address, 38, character, 5, false, false},
        {"stop on 0", game::fn::stream_owner_message_stop.address, 0, character, 0, true, false},
        {"destroy on 38", game::fn::stream_owner_message_destroy.address, 38, character, 5, false, true},
        {"destroy ignores 8", game::fn::stream_owner_message_destroy.address, 8, character, 5, false, false},
        {"another character", game::fn::stream_owner_message_stop.address, 8, other, 9, false, false},
    };
    for (const Case& c : cases) {
        const vaddr s = stream();
        write_u32(data, c.who);
        write_u8(data + 4, c.id);
        // The routine is reached by its address, as the game's handler table would reach it. Each
        // case makes a fresh stream, so an earlier stop or destroy cannot affect it.
        game::call_address(rdram, &ctx, c.routine, s, data, c.code);
        EXPECT_EQ(read_u8(s + lo::second) == 0, c.stops) << c.name;
        EXPECT_EQ(!alive(s), c.destroys) << c.name;
    }
    // Code 45 exchanges owners and uses another layout: two record pointers at +0 and +4, then
    // their id bytes at +8 and +9. Both forms of the handler understand it, which is why one half
    // calls the stopping form and the other the destroying form.
    const vaddr s = stream();
    write_u32(data, 0x800CC000);
    write_u32(data + 4, other);
    write_u8(data + 8, 1);
    write_u8(data + 9, 9);
    call(game::stream_owner_message_stop, s, data, 45u);
    EXPECT_EQ(read_u32(tail(s) + js::character), character) << "45 naming neither owner";
    // Now the first pointer is the stream's owner, so the stream passes to the second one and
    // takes the id from +9. Pointer and id have to change together, as later messages match on
    // either.
    write_u32(data, character);
    call(game::stream_owner_message_destroy, s, data, 45u);
    EXPECT_EQ(read_u32(tail(s) + js::character), other);
    EXPECT_EQ(read_u8(tail(s) + js::character_id), 9u);
}

// Goes through the real broadcast: class list, class descriptor, kind table, handler. The two
// streams differ in their owner, so the one that keeps its second routine shows that the handler
// filters by character.
TEST_F(JointEffects, MessageEightReachesTheCharactersStreams) {
    const vaddr mine = stream(), theirs = stream(1, other);
    call(game::msg_send_type2_code8, 0u);
    EXPECT_NE(read_u8(mine + lo::second), 0u) << "a null character sends nothing";
    call(game::msg_send_type2_code8, character);
    EXPECT_EQ(read_u8(mine + lo::second), 0u);
    EXPECT_NE(read_u8(theirs + lo::second), 0u);
}

// Following and stopping a sound both need a handle and at least one point, since the point gives
// the place. An empty ring therefore makes no call even though handle 12 is set.
TEST_F(JointEffects, TheSoundFollowsTheOldestPointOnlyWithPointsAndASound) {
    neighbours.fake(game::fn::sound_update_position);
    neighbours.fake(game::fn::sound_stop);
    const vaddr s = stream();
    write_u16(tail(s) + js::sound, 12);
    call(game::joint_stream_sound_follow, s);
    call(game::joint_stream_sound_stop, s);
    EXPECT_EQ(neighbours.count(game::fn::sound_update_position) + neighbours.count(game::fn::sound_stop), 0u) << "no points";
    fill_stream(s, {30, 30});
    // The height of 50.7 is handed over as 50: coordinates go to the sound routine as whole
    // numbers, cut toward zero. The last two words checked are the distances 500 and 5000.
    write_f32(point(s, 0) + 4, 50.7f);
    call(game::joint_stream_sound_follow, s);
    ASSERT_EQ(neighbours.count(game::fn::sound_update_position), 1u);
    const auto c = neighbours.calls_to(game::fn::sound_update_position)[0];
    EXPECT_EQ(c.u32("handle"), 12u);
    EXPECT_EQ((test::declared_words(c, 5, 10)), (std::vector<uint32_t>{0, 50, 0, 500, 5000}));
    call(game::joint_stream_sound_stop, s);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 1u);
}

// Each point laid adds the two rates to their own accumulators, and a chunk or particle is thrown
// while more than 1.0 is owed. The comparison is strict, which is why 1.0 is kept and turns into
// an additional particle on the next point.
TEST_F(JointEffects, TheEmitterFlingsChunksAndParticlesByTheirRates) {
    neighbours.fake(game::fn::lit_model_chunk_create, 0);
    neighbours.fake(game::fn::object_create_from_template56, 0);
    std::vector<uint32_t> options;
    // This second fake replaces the first for the same routine. It reads the render block during
    // the call, because the block is handed over by pointer and may not last once the caller goes
    // on.
    neighbours.fake(game::fn::lit_model_chunk_create, [&](uint8_t* rd, recomp_context* cx) {
        const vaddr o = neighbours.last(game::fn::lit_model_chunk_create).address("render");
        for (uint32_t i = 0; i < 0x20; i += 4) options.push_back(game::read_u32(rd, o + i));
        cx->r2 = 0;
    });
    const vaddr s = stream();
    write_u8(s + game::listed_object::group.offset, 3);  // the particles go out in the stream's group
    write_f32(tail(s) + js::chunk_rate, 0.6f);
    write_f32(tail(s) + js::particle_rate, 1.5f);
    call(game::joint_stream_emit, s);  // three points
    EXPECT_EQ(neighbours.count(game::fn::lit_model_chunk_create), 1u) << "0.6, 1.2 makes one, 0.8";
    EXPECT_EQ(neighbours.count(game::fn::object_create_from_template56), 4u) << "1.5 makes one, 2.0 one (1.0 stays), 2.5 two";
    EXPECT_FLOAT_EQ(read_f32(tail(s) + js::chunk_owed), 0.8f);
    EXPECT_FLOAT_EQ(read_f32(tail(s) + js::particle_owed), 0.5f);
    ASSERT_EQ(options.size(), 8u);
    EXPECT_EQ(std::vector<uint32_t>(options.begin(), options.begin() + 7),
              (std::vector<uint32_t>{0, 1, 0x00160600, 3, 16, 128, 32}));
    EXPECT_EQ(options[7] >> 16, 0x0009u) << "bytes 0 and 9";
    EXPECT_EQ(neighbours.calls_to(game::fn::lit_model_chunk_create)[0].words(
                  {"extra", "first_routine", "second_routine", "end_routine", "floor_routine", "water_routine", "setting_f",
                   "lights", "light_word"}),
              (std::vector<uint32_t>{0, 1, 0, 0, 0, 0, 0, 0, 0}))
        << "chunk routine 1 only, unlit";
    const auto p = neighbours.calls_to(game::fn::object_create_from_template56)[0];
    EXPECT_EQ(p.words({"use_alt_class", "extra", "end_hook", "tag", "group"}),
              (std::vector<uint32_t>{0, 0, 0xFFFFFFFFu, 255, 3}));
}

// Calls the two sub-emitters one by one with scripted draws and planted rows, then copies the
// descriptors out of the call and checks them field by field. B is handed in, while the launch
// place is the stream's own position at (100, 50, 0).
TEST_F(JointEffects, TheSubEmittersFillTheirChunkAndParticleDescriptorsFromTheirRows) {
    const vaddr s = stream();
    const vaddr t = tail(s);
    const vaddr b = 0x80600000;
    game::write_vec3(rdram, b, {1.0f, 2.0f, 3.0f});
    // A quarter table of ones leaves only the quadrants' signs: angle 64 gives -1, angles 0 and 192 give 1, so
    // angles a = 64 and b = 0 put the sphere point at B + (R, -R, -R); the velocity is (point - head) x f.
    for (uint32_t i = 0; i <= 64; i++) write_f32(game::byte_cos_table + 4 * i, 1.0f);
    // With R = 10 the sphere point is (11, -8, -7). Less the head that is (-89, -58, -7), and the
    // factor of 2 gives a velocity of (-178, -116, -14).
    const game::Vec3 v = {2.0f * (1.0f + 10.0f - 100.0f), 2.0f * (2.0f - 10.0f - 50.0f), 2.0f * (3.0f - 10.0f - 0.0f)};

    // Chunk rows are 36 bytes long, so this is row 1, matching the kind written into the tail on
    // the next line.
    const vaddr chunk = jd::chunk_table + 36;
    write_u8(t + js::chunk_kind, 1);
    // Owing 1.5 makes exactly one chunk and leaves 0.5.
    write_f32(tail(s) + js::chunk_owed, 1.5f);
    write_f32(chunk + 0x00, 10.0f);
    write_f32(chunk + 0x04, 1.0f);
    write_f32(chunk + 0x08, 2.0f);  // f = 1 + 0.5 x 2
    write_f32(chunk + 0x0C, 0.5f);
    write_f32(chunk + 0x10, 2.0f);
    write_f32(chunk + 0x14, 7.0f);
    write_f32(chunk + 0x18, 4.0f);
    // Whole-number pairs are a base and a range that includes its end: the draw is taken modulo
    // the range plus one. A base of 20 with range 9 gives 20 to 29, and the draw 13 gives 20 + 13
    // % 10 = 23.
    write_u16(chunk + 0x1C, 20);
    write_u16(chunk + 0x1E, 9);
    write_u16(chunk + 0x20, 3);
    write_u16(chunk + 0x22, 4);
    std::vector<uint8_t> header(32), motion(32);
    neighbours.fake(game::fn::lit_model_chunk_create, [&](uint8_t* rd, recomp_context*) {
        const auto c = neighbours.last(game::fn::lit_model_chunk_create);
        for (uint32_t i = 0; i < 32; i++) header[i] = game::read_u8(rd, c.address("descriptor") + i);
        for (uint32_t i = 0; i < 32; i++) motion[i] = game::read_u8(rd, c.address("header") + i);
    });
    // The script has to match the routine's own order of asking, checked right after the call. A
    // changed order would hand the same numbers to other fields, and all later random results in
    // the game would shift with it.
    draws->script_unit({0.5f, 0.25f, 0.5f});
    draws->script_u32({64, 0, 6, 13});
    call(game::joint_stream_chunks, s, b);
    EXPECT_EQ(draws->order(), "RUUUURR") << "factor, two angles, byte, halfword, two floats";
    ASSERT_EQ(neighbours.count(game::fn::lit_model_chunk_create), 1u);
    // The captured bytes are written back into emulated memory, so the fields can be read with the
    // game's byte order instead of being assembled by hand.
    const vaddr h = 0x80601000, m = 0x80601100;
    game::write_bytes(rdram, h, header.data(), 32);
    game::write_bytes(rdram, m, motion.data(), 32);
    EXPECT_EQ(vec(h).x, 100.0f) << "at the head";
    EXPECT_EQ(read_u16(h + 0x0C), 23u) << "20 + 13 mod 10";
    EXPECT_EQ(read_u16(h + 0x0E), 1u);
    EXPECT_EQ(read_u8(h + 0x15), 4u) << "3 + 6 mod 5";
    EXPECT_EQ(read_f32(m + 0x00), 1.0f) << "0.5 + 0.25 x 2";
    EXPECT_EQ(read_f32(m + 0x04), v.x);
    EXPECT_EQ(read_f32(m + 0x08), v.y);
    EXPECT_EQ(read_f32(m + 0x0C), v.z);
    EXPECT_EQ(read_f32(m + 0x10), 9.0f) << "7 + 0.5 x 4";
    EXPECT_EQ((std::vector<uint8_t>(motion.begin() + 0x18, motion.begin() + 0x1C)),
              (std::vector<uint8_t>{40, 10, 255, 130}));
    EXPECT_FLOAT_EQ(read_f32(t + js::chunk_owed), 0.5f);

    // Particle rows are 24 bytes long, so this is row 2. Its 1.25 owed gives one particle and
    // leaves 0.25.
    const vaddr part = jd::particle_table + 24 * 2;
    write_u8(t + js::particle_kind, 2);
    write_f32(t + js::particle_owed, 1.25f);
    write_f32(part + 0x00, 10.0f);
    write_f32(part + 0x04, 1.0f);
    write_f32(part + 0x08, 2.0f);
    write_u16(part + 0x0C, 30);
    write_u16(part + 0x0E, 7);
    write_u16(part + 0x10, 5);
    write_u16(part + 0x12, 2);
    write_u16(part + 0x14, 60);
    write_u16(part + 0x16, 99);
    std::vector<uint8_t> tmpl(56);
    neighbours.fake(game::fn::object_create_from_template56, [&](uint8_t* rd, recomp_context*) {
        const auto c = neighbours.last(game::fn::object_create_from_template56);
        for (uint32_t i = 0; i < 56; i++) tmpl[i] = game::read_u8(rd, c.address("source") + i);
    });
    // Forgets the chunk's draws, so that the order string below describes the particle alone.
    draws->clear();
    draws->script_unit({0.5f});
    draws->script_u32({64, 0, 11, 4, 42});
    call(game::joint_stream_particles, s, b);
    EXPECT_EQ(draws->order(), "RUUUUU") << "factor, two angles, then one draw per pair";
    ASSERT_EQ(neighbours.count(game::fn::object_create_from_template56), 1u);
    const vaddr q = 0x80601200;
    game::write_bytes(rdram, q, tmpl.data(), 56);
    EXPECT_EQ(read_u32(q + 0x00), jd::particle_model);
    EXPECT_EQ((std::vector<int16_t>{game::read_s16(rdram, q + 0x10), game::read_s16(rdram, q + 0x12),
                                    game::read_s16(rdram, q + 0x14)}),
              (std::vector<int16_t>{100, 50, 0}))
        << "the head";
    // The template stores the velocity as whole numbers, so the floats are cut to -178, -116 and
    // -14. The y part is not between x and z but at +0x20.
    EXPECT_EQ((std::vector<int16_t>{game::read_s16(rdram, q + 0x16), game::read_s16(rdram, q + 0x20),
                                    game::read_s16(rdram, q + 0x18)}),
              (std::vector<int16_t>{static_cast<int16_t>(v.x), static_cast<int16_t>(v.y), static_cast<int16_t>(v.z)}))
        << "the velocity's x, y, z at +0x16, +0x20, +0x18";
    EXPECT_EQ(read_u32(q + 0x1C), 0x000000FFu);
    EXPECT_EQ(read_u16(q + 0x22), 33u) << "30 + 11 mod 8";
    EXPECT_EQ(read_u8(q + 0x2A), 6u) << "5 + 4 mod 3";
    // The single draw of 42 is added to 60 for both halfwords. A second draw would move the two
    // values apart, and the order string would be one letter longer.
    EXPECT_EQ(read_u16(q + 0x24), 102u) << "60 + 42, one draw for both";
    EXPECT_EQ(read_u16(q + 0x26), 102u);
    EXPECT_EQ(read_u16(q + 0x28), 300u);
    EXPECT_EQ(read_u32(q + 0x2C), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(q + 0x30) >> 8, 0u);
    EXPECT_EQ(read_u16(q + 0x34), 18u);
    EXPECT_FLOAT_EQ(read_f32(t + js::particle_owed), 0.25f);
}

// The routine answers 0, meaning the stream should end, when its owner has no player state or when
// that state's byte +0x58 is 0. Otherwise it goes on to turn nearby objects of the listed classes
// into falling ones.
TEST_F(JointEffects, ConvertingObjectsNeedsAPlayerOwnerThatKeepsTheStream) {
    const vaddr s = stream();
    EXPECT_EQ(call(game::joint_stream_convert_objects, s), 0u) << "no player state";
    const vaddr state = 0x80640000;
    write_u32(character + 0x31C, state);
    write_u8(state + 0x58, 0);
    // When the state refuses, bit 0x0100 of this halfword is cleared and the low bits stay: 0x0103
    // becomes 0x0003.
    write_u16(character + 0x2F8, 0x0103);
    EXPECT_EQ(call(game::joint_stream_convert_objects, s), 0u);
    EXPECT_EQ(read_u16(character + 0x2F8), 0x0003u);
    write_u8(state + 0x58, 1);
    write_bytes(jd::convert_classes, {60, 61, 62});
    EXPECT_EQ(call(game::joint_stream_convert_objects, s), 1u);

    // Objects of those classes within a point's size (and 30 more) take the
    // falling settings of class 24, the others stay.
    neighbours.fake(game::fn::ambient_asset_slot_load);
    neighbours.fake(game::fn::col_height_nearest, -77);
    write_u32(jd::slot5_geometry, 0x80650000);
    // Plants two points by hand: slot 0 at x 100 with size 10, too far off to matter, and slot 1
    // at the origin with size 5, which does the converting.
    write_u8(s + lo::live, 2);
    write_u8(s + lo::end_part, 2);
    game::write_vec3(rdram, point(s, 0) + jp::pos.offset, {100.0f, 0.0f, 0.0f});
    game::store(rdram, point(s, 0), jp::size, 10.0f);
    game::write_vec3(rdram, point(s, 1) + jp::pos.offset, {0.0f, 0.0f, 0.0f});
    game::store(rdram, point(s, 1), jp::size, 5.0f);
    // Makes a real object of a class and sets its position afterwards, because the conversion
    // reads the place from the object itself.
    const auto made = [&](uint32_t cls, game::Vec3 at) {
        const vaddr o = U32(call(game::object_create, cls, 0u, 0x100u, 1u, 255u, 1u));
        game::write_vec3(rdram, o + 0x98, at);
        return o;
    };
    // The reach is compared in squares: the size squared plus 900 gives 925. The near object is at
    // 896.86 and is taken; the far one is at 930.25 and is not, although it would be inside a
    // radius of 5 + 30. The third stands on the point but has a class outside the list.
    const vaddr near = made(61, {3.5f, 4.5f, 29.4f}), far = made(62, {0.0f, 0.0f, 30.5f}), other = made(63, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(call(game::joint_stream_convert_objects, s), 1u);
    EXPECT_EQ(read_u8(near + game::listed_object::class_no.offset), 24u) << "3.5^2 + 4.5^2 + 29.4^2 < 5^2 + 900 < 30.5^2";
    EXPECT_EQ(read_u8(far + game::listed_object::class_no.offset), 62u);
    EXPECT_EQ(read_u8(other + game::listed_object::class_no.offset), 63u) << "not a class the stream converts";
    EXPECT_EQ((std::vector<uint32_t>{read_u8(near + 0xED), read_u16(near + 0x92), read_u32(near + 0x94), read_u8(near + 0x91)}),
              (std::vector<uint32_t>{5, 9, 0x80650000, 4}));
    EXPECT_EQ((std::vector<float>{read_f32(near + 0xB8), read_f32(near + 0xA8), read_f32(near + 0xB4), read_f32(near + 0xC8)}),
              (std::vector<float>{40.0f, 40.0f, 0.0f, -77.0f}));
    // The ground height is looked up at the object's position cut to whole numbers, and the faked
    // answer of -77 is what appears in the object's last float above.
    EXPECT_EQ(neighbours.last(game::fn::col_height_nearest).words({"x", "y", "z"}), (std::vector<uint32_t>{3, 4, 29}));
    EXPECT_EQ(neighbours.last(game::fn::ambient_asset_slot_load).u32("n"), 5u);
}

// ---- Drawing and sparks ----

class JointStreamDrawing : public JointEffects {
protected:
    // Adds a view to the base fixture. The eye stands 1000 above the origin, so a band along x is
    // widened along z and the expected vertices can be worked out by hand. The parity byte chooses
    // which half of the two-frame vertex block is written.
    void SetUp() override {
        JointEffects::SetUp();
        write_u32(camera_records, cameras);
        game::write_vec3(rdram, cameras + 0x2F8, {0.0f, 1000.0f, 0.0f});
        write_u8(0x800BE9C0, 0);  // frame parity
    }
    // Points along x at y 50 with these phases (oldest first), life 256.
    void phased(vaddr s, const std::vector<uint8_t>& phases) {
        // A life of 256 makes the vertex alpha, (alpha x life) >> 8, come out equal to the point's
        // alpha of 200. The phase is the value that becomes the texture coordinate.
        for (size_t i = 0; i < phases.size(); i++) {
            const vaddr p = point(s, static_cast<int>(i));
            game::write_vec3(rdram, p + jp::pos, {10.0f * static_cast<float>(i), 50.0f, 0.0f});
            write_f32(p + jp::size, 2.0f);
            write_u16(p + jp::life, 256);
            write_u8(p + jp::alpha, 200);
            write_u8(p + jp::phase, phases[i]);
        }
        write_u8(s + lo::live, static_cast<uint8_t>(phases.size()));
        write_u8(s + lo::first_part, 0);
        write_u8(s + lo::end_part, static_cast<uint8_t>(phases.size()));
    }
    // The vertex loads of the band (the render state commands come first).
    std::vector<vaddr> loads(vaddr from, vaddr to) {
        // A quad begins with a vertex load, whose second word is the address of its first vertex.
        // The number of entries is therefore the number of quads, and the addresses give access to
        // the vertices.
        std::vector<vaddr> out;
        for (vaddr c = from; c < to; c += 8) {
            if (read_u32(c) == 0x01004008u) out.push_back(read_u32(c + 4));
        }
        return out;
    }
    // Draws for view 0 and returns the list's new end. A return equal to the start means that
    // nothing was added, which is how the tests recognise a refused draw.
    vaddr draw(vaddr s) { return U32(call(game::joint_stream_draw, s, list, 0u)); }
    // A vertex is 16 bytes: position in the first three halfwords, s at +8, t at +10 and colour
    // with alpha in the last word.
    int16_t s_at(vaddr v) { return static_cast<int16_t>(read_u16(v + 8)); }

    static constexpr vaddr camera_records = 0x800DBFF0, cameras = 0x80610000, list = 0x80620000;
};

// A band needs two ends, so two points make one quad, a live head adds one from the head to the
// newest point, and a single point without a live head leaves the list alone.
TEST_F(JointStreamDrawing, TwoPointsMakeOneQuadOrTwoFromTheLiveHead) {
    const vaddr s = stream();
    phased(s, {0, 4});
    const vaddr end = draw(s);
    const auto one = loads(list, end);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(geometry_modes(list, end), (std::vector<std::pair<uint32_t, uint32_t>>{{0xD9E9F9FFu, 0u}, {0xD9FFFFFFu, 1u}}))
        << "0x00160600 cleared, then 0x1 set";
    EXPECT_EQ((std::vector<uint32_t>{read_u32(end - 16), read_u32(end - 12), read_u32(end - 8), read_u32(end - 4)}),
              (std::vector<uint32_t>{0x05000204u, 0, 0x05020604u, 0}))
        << "the quad's two triangles end the list";
    // s is the phase plus 256, times 64. The front pair belongs to the newest point with phase 4,
    // so it is 260 x 64 = 16640.
    EXPECT_EQ(s_at(one[0]), (4 + 256) * 64);
    EXPECT_EQ(read_u8(one[0] + 15), (200 * 256) >> 8);
    EXPECT_EQ(read_u16(one[0] + 10), 0x47C0u);
    EXPECT_EQ(read_u16(one[0] + 16 + 10), 0x4000u);
    write_u16(s + lo::flags, js::live_head);
    EXPECT_EQ(loads(list, draw(s)).size(), 2u) << "head to newest, then newest to oldest";
    phased(s, {0});
    EXPECT_EQ(draw(s), list) << "one point draws nothing";
}

// Looks at the widths and the colour of the band. The three widths 2, 3 and 4 all differ, so each
// vertex shows whose width it took.
TEST_F(JointStreamDrawing, TheBandFacesTheEyeAtEachPointsWidthInItsGrey) {
    const vaddr s = stream();
    phased(s, {0, 4});
    write_f32(point(s, 1) + jp::size, 3.0f);  // the newest; the oldest keeps 2, the row's base size is 4
    const auto z_of = [&](vaddr v) { return static_cast<int16_t>(read_u16(v + 4)); };
    const auto x_of = [&](vaddr v) { return static_cast<int16_t>(read_u16(v + 0)); };
    // Along +x under an eye straight above, (F - S) x (P - eye) points to -z.
    const vaddr end = draw(s);
    auto v = loads(list, end);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ((std::vector<int16_t>{x_of(v[0]), z_of(v[0]), z_of(v[0] + 16), x_of(v[0] + 32), z_of(v[0] + 32),
                                    z_of(v[0] + 48)}),
              (std::vector<int16_t>{10, -2, 2, 0, -2, 2}))
        << "the front at the newest point takes the next point's width";
    bool grey = false;
    std::vector<uint32_t> tiles;
    // Searches the list for the environment colour, which is the row's grey of 90, or 0x5A, in all
    // three channels, and collects the tile commands on the same walk.
    for (vaddr c = list; c < end; c += 8) {
        grey |= read_u32(c) == 0xFB000000u && read_u32(c + 4) == 0x5A5A5AFFu;
        if (read_u32(c) >> 24 == 0xF2) tiles.push_back(read_u32(c));
    }
    EXPECT_TRUE(grey) << "the environment colour is the row's grey level, opaque";
    EXPECT_EQ(tiles, (std::vector<uint32_t>{0xF2400400u})) << "the band's tile from texel (256, 256) of frame 0";

    write_u16(s + lo::flags, js::live_head);
    v = loads(list, draw(s));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ((std::vector<int16_t>{x_of(v[0]), z_of(v[0]), z_of(v[0] + 16), x_of(v[0] + 32), z_of(v[0] + 32)}),
              (std::vector<int16_t>{100, -4, 4, 10, -3}))
        << "from the head at the base size, then the newest point at its own";
    EXPECT_EQ(z_of(v[1] + 32), -2) << "the oldest at its own";
}

// Phases grow from old to new, so an old 250 before a newer 5 means the counter wrapped. Seen from
// the new end, s runs 266 x 64, then 261 x 64 = 16704; the plain value for 250 would jump up to
// 32384. Taking a turn of 0x4000 off gives 16000, and the texture runs on smoothly.
TEST_F(JointStreamDrawing, APhaseWrapAddsTwoVerticesWithSLowered) {
    const vaddr s = stream();
    phased(s, {250, 5, 10});  // the oldest wrapped
    const auto v = loads(list, draw(s));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1], v[0] + 2 * 16);
    EXPECT_EQ(s_at(v[1] + 2 * 16), (250 + 256) * 64 - 0x4000) << "this quad ends a turn lower";
    EXPECT_EQ(s_at(v[1] + 3 * 16), (250 + 256) * 64 - 0x4000);
    // A further quad must not start from the lowered value, so the pair is stored a second time
    // with its plain s at the same position.
    EXPECT_EQ(s_at(v[1] + 4 * 16), (250 + 256) * 64) << "the copy starts the next turn";
    EXPECT_EQ(read_u16(v[1] + 4 * 16), read_u16(v[1] + 2 * 16)) << "the copies share the position";
}

// With 200 points the band has 200 pairs, and two further vertices for each of the 100 wraps would
// bring it to 600. One half of the block has room for 412, so the bound on the last vertex of each
// quad is what this test is for.
TEST_F(JointStreamDrawing, ARingOf200PointsStaysInItsBlock) {
    StreamRow r;
    r.capacity = 201;
    stream_row(1, r);
    const vaddr s = stream();
    std::vector<uint8_t> phases;
    for (int i = 0; i < 200; i++) phases.push_back(i % 2 ? 0 : 200);  // a wrap every other point
    phased(s, phases);
    const vaddr end = draw(s);
    const auto v = loads(list, end);
    EXPECT_EQ(v.size(), 199u);
    // The ring size is 201 and the block allows ten vertices beyond two per slot: 412 x 16 = 6592
    // bytes for one frame's half.
    const uint32_t size = (201 * 2 + 10) * 16;
    const vaddr half = read_u32(s + lo::scratch_slots) + size;  // parity 0 draws into the second half
    for (vaddr at : v) {
        EXPECT_GE(at, half);
        EXPECT_LE(at + 4 * 16, half + size);
    }
}

// A slanted band seen from off every axis: each point's side is its size
// long, measured across all three axes by vec3_length (a side of length 0
// is none, so the length itself is tested).
TEST_F(JointStreamDrawing, TheSidesOfASlantedBandAreTheirSizeLong) {
    const vaddr s = stream();
    phased(s, {0, 4});
    game::write_vec3(rdram, point(s, 0) + jp::pos, {0.0f, 10.0f, -5.0f});
    game::write_vec3(rdram, point(s, 1) + jp::pos, {40.0f, 30.0f, 20.0f});
    write_f32(point(s, 0) + jp::size, 30.0f);
    write_f32(point(s, 1) + jp::size, 30.0f);
    // The spy passes the call on to the real length routine and records the vectors it was given,
    // so the geometry stays real while the vector being measured can be inspected.
    const test::LengthSpy lengths(neighbours, game::fn::vec3_length, game::vec3_length);
    const std::vector<vaddr> drawn = loads(list, draw(s));
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(lengths.seen().size(), 2u) << "the front pair's side and the back pair's";
    for (const game::Vec3& c : lengths.seen()) {
        // The segment from the old to the new point is (40, 20, 25). A zero dot product shows that
        // the side is at right angles to it in all three axes.
        EXPECT_FLOAT_EQ(40.0f * c.x + 20.0f * c.y + 25.0f * c.z, 0.0f) << "across the segment";
    }
    // Vertices are whole numbers, so cutting the coordinates can change the measured half width by
    // a little; hence the tolerance of 1.
    EXPECT_NEAR(test::half_gap(rdram, drawn[0], drawn[0] + 16), 30.0f, 1.0f) << "the front pair";
    EXPECT_NEAR(test::half_gap(rdram, drawn[0] + 32, drawn[0] + 48), 30.0f, 1.0f) << "the back pair";
}

// Two points in one place have no direction, so no side can be derived. The quad is still drawn,
// but its vertices collapse onto the point at height 50 instead of taking values from a division
// by a zero length.
TEST_F(JointStreamDrawing, CoincidentPointsGiveAZeroSide) {
    const vaddr s = stream();
    phased(s, {0, 0});
    game::write_vec3(rdram, point(s, 1) + jp::pos, {0.0f, 50.0f, 0.0f});
    const auto v = loads(list, draw(s));
    ASSERT_EQ(v.size(), 1u);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(static_cast<int16_t>(read_u16(v[0] + 16 * i + 2)), 50);
}

TEST_F(JointStreamDrawing, TrailBandsFadeTheirEndsAndWrapTheirColumns) {
    const vaddr tr = trail();
    // Lays a trail along x with the given texture columns, oldest first, and resets the ring so
    // that slot 0 is the oldest. Calling it again replaces the trail for the next part of the
    // test.
    auto lay = [&](const std::vector<uint8_t>& columns) {
        for (size_t i = 0; i < columns.size(); i++) {
            const vaddr p = point(tr, static_cast<int>(i));
            game::write_vec3(rdram, p + tp::pos, {10.0f * static_cast<float>(i), 50.0f, 0.0f});
            write_f32(p + tp::size, 2.0f);
            write_u16(p + tp::life, 256);
            write_u8(p + tp::alpha, 255);
            write_u8(p + tp::phase, columns[i]);
        }
        write_u8(tr + lo::live, static_cast<uint8_t>(columns.size()));
        write_u8(tr + lo::first_part, 0);
        write_u8(tr + lo::end_part, static_cast<uint8_t>(columns.size()));
    };
    write_u32(0x80090B60 + 12 * 31, 0x80650000);  // the trail sprite's frame table
    // The trail band does not face the eye: it lies across the view's yaw. A cosine of 1 and a
    // sine of 0 widen it along x alone, so the newest point at x 10 with width 2 has its outer
    // vertex at 12.
    write_f32(0x800DD1E8, 1.0f);  // view 0 looks along its yaw 0
    write_f32(0x800DD1D8, 0.0f);
    write_u8(tail(tr) + jt::state, 0);
    lay({0, 4});
    write_u16(tr + lo::flags, 0);
    write_u8(tail(tr) + jt::draw_byte, 0x5A);
    const vaddr first_end = U32(call(game::func_1519D9F4, tr, list, 0u));
    EXPECT_EQ(loads(list, first_end).size(), 1u);
    std::vector<uint32_t> envs;
    for (vaddr c = list; c < first_end; c += 8) {
        if (read_u32(c) == 0xFB000000u) envs.push_back(read_u32(c + 4));
    }
    EXPECT_EQ(envs, (std::vector<uint32_t>{0x5A5A5AFFu})) << "the trail's grey, opaque";
    EXPECT_EQ(geometry_modes(list, first_end), (std::vector<std::pair<uint32_t, uint32_t>>{{0xD9E9F9FFu, 0u}, {0xD9FFFFFFu, 1u}}))
        << "0x00160600 cleared, then 0x1 set";
    // Drawing twice within one frame has to reuse the same block. A second request per draw would
    // use up the frame's scratch and return other addresses.
    const auto first_loads = loads(list, first_end);
    EXPECT_EQ(loads(list, U32(call(game::func_1519D9F4, tr, list, 0u))), first_loads)
        << "the same frame draws into the block its scratch slot keeps";
    write_u16(tr + lo::flags, jt::live_head);
    EXPECT_EQ(loads(list, U32(call(game::func_1519D9F4, tr, list, 0u))).size(), 2u);
    write_u16(tr + lo::flags, 0);
    // The trail's s is the column times 64 without the stream's additional 256. The newest column
    // of 4 gives 256, and the wrapped 250 gives 16000 - 16384 = -384, with the plain 16000 in the
    // copy.
    lay({250, 4});
    const auto v = loads(list, U32(call(game::func_1519D9F4, tr, list, 0u)));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(s_at(v[0]), 4 * 64);
    EXPECT_EQ(s_at(v[0] + 2 * 16), 250 * 64 - 0x4000) << "the older end of the wrapped quad";
    EXPECT_EQ(s_at(v[0] + 4 * 16), 250 * 64) << "the copy";
    EXPECT_EQ(static_cast<int16_t>(read_u16(v[0])), 12) << "the newest point outer: x + cos x width";
    // A fade length of 0 ramps the whole ring in from a transparent oldest point.
    lay({0, 4, 8, 12});
    write_u8(tail(tr) + jt::state, jt::soft_start);
    write_bytes(tail(tr) + jt::draw_bytes[0], {0, 60, 0, 0});
    call(game::func_1519D9F4, tr, list, 0u);
    std::vector<uint32_t> scales;
    // The ramp is stored in the points by the draw itself, not just applied to the vertices, so it
    // is read back from the ring: steps of 60 from the oldest.
    for (int i = 0; i < 4; i++) scales.push_back(read_u8(point(tr, i) + tp::alpha));
    EXPECT_EQ(scales, (std::vector<uint32_t>{0, 60, 120, 180}));
}

// The head fade scales the stored alpha bytes from the newest point back, so
// a streak that lays no new points dims further with every draw.
TEST_F(JointStreamDrawing, TheTrailHeadFadeScalesFromTheNewestAndCompounds) {
    // Four points at full alpha with a fade of three points and step 100. Counting back from the
    // newest, the factors are 0, 100 and 200 out of 256; the oldest lies beyond the count and
    // stays at 255.
    const vaddr tr = trail();
    for (int i = 0; i < 4; i++) {
        const vaddr p = point(tr, i);
        game::write_vec3(rdram, p + tp::pos, {10.0f * static_cast<float>(i), 50.0f, 0.0f});
        write_f32(p + tp::size, 2.0f);
        write_u16(p + tp::life, 256);
        write_u8(p + tp::alpha, 255);
        write_u8(p + tp::phase, static_cast<uint8_t>(4 * i));
    }
    write_u8(tr + lo::live, 4);
    write_u8(tr + lo::first_part, 0);
    write_u8(tr + lo::end_part, 4);
    write_u32(0x80090B60 + 12 * 31, 0x80650000);
    write_u16(tr + lo::flags, 0);
    write_u8(tail(tr) + jt::state, jt::fade_newest);
    write_bytes(tail(tr) + jt::draw_bytes[0], {0, 0, 3, 100});
    auto scales = [&] {
        std::vector<uint32_t> out;
        for (int i = 0; i < 4; i++) out.push_back(read_u8(point(tr, i) + tp::alpha));
        return out;
    };
    call(game::func_1519D9F4, tr, list, 0u);
    EXPECT_EQ(scales(), (std::vector<uint32_t>{255, 255 * 200 >> 8, 255 * 100 >> 8, 0})) << "three points from the newest";
    call(game::func_1519D9F4, tr, list, 0u);
    // The factors are applied to what the first draw stored: 199 x 200 >> 8 is 155 and 99 x 100 >>
    // 8 is 38. The number of draws therefore changes the look of a trail that gets no new points.
    EXPECT_EQ(scales(), (std::vector<uint32_t>{255, (255 * 200 >> 8) * 200 >> 8, (255 * 100 >> 8) * 100 >> 8, 0}))
        << "a second draw scales them again";
}

// A streak band lies across its view's yaw (view 1 at cosine 0.8 and sine
// 0.6): each pair sits its point's width off the point along (c, 0, -s) and
// back, with s = column x 64, t 1984 outside and 0 inside, and alpha
// (scale x alpha word) >> 8. The state calls hand their own words in their
// order, and a tail fade of length 2 ramps the two oldest points only.
TEST_F(JointStreamDrawing, AStreakBandLiesAcrossItsViewsYawWithItsOwnAlphaAndState) {
    // The five state calls are faked but still return the list position they were given, so the
    // band continues at the right place and their arguments can be read from the record.
    test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_env_color, game::fn::rs_set_combine,
                                game::fn::rs_set_geometry_mode, game::fn::rs_set_othermode);
    const vaddr tr = trail();
    struct Laid {
        game::Vec3 pos;
        float width;
        int16_t word;
        uint8_t scale, column;
    };
    // Positions, widths, lives, alphas and columns differ from point to point, so a vertex that
    // takes a value from its neighbour is noticed.
    const Laid laid[3] = {{{12.0f, 40.0f, -8.0f}, 5.0f, 200, 180, 20},
                          {{30.0f, 44.0f, 6.0f}, 10.0f, 100, 90, 24},
                          {{52.0f, 47.0f, 15.0f}, 7.0f, 150, 250, 28}};  // oldest first
    for (int i = 0; i < 3; i++) {
        const vaddr p = point(tr, i);
        game::write_vec3(rdram, p + tp::pos, laid[i].pos);
        write_f32(p + tp::size, laid[i].width);
        write_u16(p + tp::life, static_cast<uint16_t>(laid[i].word));
        write_u8(p + tp::alpha, laid[i].scale);
        write_u8(p + tp::phase, laid[i].column);
    }
    write_u8(tr + lo::live, 3);
    write_u8(tr + lo::first_part, 0);
    write_u8(tr + lo::end_part, 3);
    write_u16(tr + lo::flags, 0);
    write_u8(tail(tr) + jt::draw_byte, 0x5A);
    write_u8(tail(tr) + jt::state, jt::soft_start);
    write_bytes(tail(tr) + jt::draw_bytes[0], {2, 100, 0, 0});
    constexpr float c = 0.8f, sn = 0.6f;
    // View 1 gets its own yaw, while view 0 is given the opposite one, sine 1 and cosine 0.
    // Reading the wrong view's entry would turn the band by a visible angle.
    write_f32(0x800DD1E8 + 4, c);
    write_f32(0x800DD1D8 + 4, sn);
    write_f32(0x800DD1E8, 0.0f);  // view 0's yaw, not to be read
    write_f32(0x800DD1D8, 1.0f);
    write_u32(0x800D2C9C, 0x8000);

    const vaddr end = U32(call(game::func_1519D9F4, tr, list, 1u));
    const auto v = loads(list, end);
    ASSERT_EQ(v.size(), 2u);
    // Neighbouring quads share a pair, so the second starts one pair, 32 bytes, after the first.
    // This holds because no column wraps here.
    EXPECT_EQ(v[1], v[0] + 32);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(point(tr, 0) + tp::alpha), read_u8(point(tr, 1) + tp::alpha),
                                     read_u8(point(tr, 2) + tp::alpha)}),
              (std::vector<uint32_t>{0, 100, 250}))
        << "the tail fade stops after its length";
    const uint8_t scales[3] = {0, 100, 250};
    for (int pair = 0; pair < 3; pair++) {
        const Laid& q = laid[2 - pair];  // newest first
        // For the newest pair that is 250 x 150 >> 8 = 146, for the middle one 100 x 100 >> 8 =
        // 39, and 0 for the oldest. The factor is the alpha after the fade, not the planted one.
        const auto alpha = static_cast<uint8_t>((int32_t{scales[2 - pair]} * q.word) >> 8);
        const auto whole = [](float f) { return static_cast<int16_t>(std::trunc(f)); };
        const vaddr outer = v[0] + 32 * pair, inner = outer + 16;
        SCOPED_TRACE(pair);
        // The newest point at (52, 47, 15) with width 7 has its outer vertex at x 52 + 0.8 x 7 =
        // 57.6 and z 15 - 0.6 x 7 = 10.8, stored as 57 and 10. The inner vertex takes the opposite
        // signs.
        EXPECT_EQ((std::vector<int16_t>{static_cast<int16_t>(read_u16(outer)), static_cast<int16_t>(read_u16(outer + 2)),
                                        static_cast<int16_t>(read_u16(outer + 4)), s_at(outer),
                                        static_cast<int16_t>(read_u16(outer + 10))}),
                  (std::vector<int16_t>{whole(q.pos.x + c * q.width), whole(q.pos.y), whole(q.pos.z - sn * q.width),
                                        static_cast<int16_t>(q.column * 64), 1984}))
            << "outer";
        EXPECT_EQ((std::vector<int16_t>{static_cast<int16_t>(read_u16(inner)), static_cast<int16_t>(read_u16(inner + 2)),
                                        static_cast<int16_t>(read_u16(inner + 4)), s_at(inner),
                                        static_cast<int16_t>(read_u16(inner + 10))}),
                  (std::vector<int16_t>{whole(q.pos.x - c * q.width), whole(q.pos.y), whole(q.pos.z + sn * q.width),
                                        static_cast<int16_t>(q.column * 64), 0}))
            << "inner";
        EXPECT_EQ(read_u32(outer + 12), 0xFFFFFF00u | alpha);
        EXPECT_EQ(read_u32(inner + 12), 0xFFFFFF00u | alpha);
    }

    const std::vector<uint32_t> state = {game::fn::rs_set_texture.address, game::fn::rs_set_env_color.address,
                                         game::fn::rs_set_combine.address, game::fn::rs_set_geometry_mode.address,
                                         game::fn::rs_set_othermode.address};
    std::vector<uint32_t> order;
    // Filters all recorded calls down to the five state routines, so the scratch request or any
    // other neighbour does not disturb the comparison of their order.
    for (const test::NeighbourCall& n : neighbours.calls()) {
        if (std::find(state.begin(), state.end(), n.vram) != state.end()) order.push_back(n.vram);
    }
    EXPECT_EQ(order, state) << "texture, environment colour, combiner, geometry, other modes";
    const auto texture = neighbours.last(game::fn::rs_set_texture);
    EXPECT_EQ(texture.address("sprite_header"), 0x80090CD4u) << "entry 31 of the sprite table";
    EXPECT_EQ(test::declared_words(texture, 2, 8), (std::vector<uint32_t>{0, 0, 0, 0, 31, 0}));
    EXPECT_EQ(texture.u32("retention"), 3u);
    EXPECT_EQ(test::declared_words(neighbours.last(game::fn::rs_set_env_color), 1, 5),
              (std::vector<uint32_t>{0x5A, 0x5A, 0x5A, 255}));
    EXPECT_EQ(neighbours.last(game::fn::rs_set_combine).u32("mode"), 6u);
    EXPECT_EQ(neighbours.last(game::fn::rs_set_geometry_mode).words({"set", "clear"}),
              (std::vector<uint32_t>{1, 0x00160600}));
    // The high word joins the value planted in game memory above with the band's own bits, so the
    // current filter setting is kept.
    EXPECT_EQ(neighbours.last(game::fn::rs_set_othermode).words({"high", "low"}),
              (std::vector<uint32_t>{0x8000 | 0x00082CA0u, 0x005049D8u}));
    // Checks that each state call was given the position the one before it returned, starting at
    // the head of the list. A lost return value would let two calls write over each other.
    test::expect_cursor_kept(neighbours, list, game::fn::rs_set_texture, game::fn::rs_set_env_color,
                             game::fn::rs_set_combine, game::fn::rs_set_geometry_mode, game::fn::rs_set_othermode);
}

// A refused scratch request draws nothing: the list goes on where it was,
// not at the 0 the request leaves in v0 (the rest of the view's list would
// be written at address 0).
TEST_F(JointStreamDrawing, WithoutScratchStreamsAndTrailBandsLeaveTheListWhereItWas) {
    // From here on requests for frame scratch fail. Both objects have enough points to draw, so
    // the unchanged list can only come from the refusal.
    test::refuse_frame_scratch(neighbours);
    const vaddr s = stream();
    phased(s, {0, 4});
    EXPECT_EQ(draw(s), list);
    const vaddr tr = trail();
    write_u8(tr + lo::live, 2);
    write_u8(tr + lo::first_part, 0);
    write_u8(tr + lo::end_part, 2);
    EXPECT_EQ(U32(call(game::func_1519D9F4, tr, list, 0u)), list);
}

// The rate is added to an accumulator, and a spark is made while more than 1.0 is owed. The first
// call goes from 2.5 to 0.5 with two sparks, the second from 3.0 to 1.0 with two, the third from
// 3.5 to 0.5 with three, so the running total is 2, 4 and 7.
TEST_F(JointStreamDrawing, SparkRateTwoAndAHalfGivesTwoTwoAndThree) {
    const vaddr s = stream();
    phased(s, {0, 0, 0});
    write_f32(tail(s) + js::spark_rate, 2.5f);
    neighbours.fake(game::fn::sprite_effect_create_std, 0);
    std::vector<size_t> made;
    for (int call_no = 0; call_no < 3; call_no++) {
        call(game::joint_stream_spark_spawn, s, 0u);  // the real spawner; the ageing tests fake it
        made.push_back(neighbours.count(game::fn::sprite_effect_create_std));
    }
    EXPECT_EQ(made, (std::vector<size_t>{2, 4, 7}));
    EXPECT_EQ(read_u8(point(s, 0) + jp::sparked), 1u);
    const auto c = neighbours.calls_to(game::fn::sprite_effect_create_std)[0];
    EXPECT_EQ((std::vector<uint32_t>{c.u32("motion"), c.u32("motion2"), c.u32("end"), c.u32("builder"), c.u32("tail")}),
              (std::vector<uint32_t>{10, 11, 0, 9, 92}))
        << "no end routine: a sprite's selector 0 is none";
    // Sparks are placed between a point and its younger neighbour. Slot 2 is the newest and has
    // none, so it makes nothing even though the accumulator would allow it.
    neighbours.clear_calls();
    call(game::joint_stream_spark_spawn, s, 2u);
    EXPECT_EQ(neighbours.count(game::fn::sprite_effect_create_std), 0u) << "the newest point has no younger neighbour";
}

TEST_F(JointStreamDrawing, SparksFadeMoveAndMakeTheirVertices) {
    // The spark routines need only a block of memory with the right fields, so a plain zeroed area
    // takes the place of an object from the heap.
    const vaddr k = 0x80630000;
    namespace sk = game::stream_spark;
    for (uint32_t i = 0; i < 0x170; i += 4) write_u32(k + i, 0);
    write_f32(k + sk::half_width, 4.0f);
    write_u16(k + sk::fade_below, 8);
    write_u16(k + sk::fade_step, 32);
    // Below the start life the alpha is the life times the step: 7 x 32 = 224, and 0 for a life of
    // 0. The planted 99 shows that the byte is rewritten.
    for (auto [life, alpha] : {std::pair{7, 224}, std::pair{0, 0}}) {
        write_u8(k + sk::alpha, 99);
        write_u16(k + sk::life, static_cast<uint16_t>(life));
        call(game::spark_damp_fade, k);
        EXPECT_EQ(read_u8(k + sk::alpha), static_cast<uint32_t>(alpha)) << life;
    }
    // Drag 1 and no gravity leave the speed alone, so two moves of 3 along z end at 6.
    write_f32(k + sk::drag_a, 1.0f);
    write_f32(k + sk::drag_b, 1.0f);
    game::write_vec3(rdram, k + sk::vel_a, {1.0f, 2.0f, 3.0f});
    call(game::stream_spark_move, k);
    call(game::stream_spark_move, k);
    EXPECT_EQ(read_f32(k + sk::end_a + 8), 6.0f) << "a straight line at constant speed";
    for (uint32_t i = 0; i < 64; i += 4) write_u32(k + sk::vertex_template + i, 0x11111111u * (i / 4 + 1));
    // A fraction of 0 puts the streak's second end on its first. There is then no direction and no
    // side, and all four vertices land on z 6.
    write_f32(k + sk::fraction, 0.0f);
    const vaddr v = U32(call(game::stream_spark_vertices, k, 0u));
    ASSERT_NE(v, 0u);
    const vaddr both = read_u32(k + sk::scratch_slots);
    // Both frame halves are filled from the 64-byte template on the first request. Template word n
    // holds n + 1 in all its digits, so offset 12 reads 4s and offset 64 + 8 reads 3s.
    EXPECT_EQ(read_u32(both + 12), 0x44444444u) << "the first half from the template";
    EXPECT_EQ(read_u32(both + 64 + 8), 0x33333333u) << "the second half from the template";
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16 * i + 4)), 6) << i;
    EXPECT_EQ(read_u32(v + 12), 0x44444444u) << "colours stay as the template has them";
}

// Drag is applied once per update whatever the frame time, and to x and z only. For end A, x goes
// from 4 to 2 and z from 8 to 4, while y goes from 1 to 1 - 3 x 2 = -5 without any drag. The end
// then moves by the new speed times 2.
TEST_F(JointStreamDrawing, StreamSparksDragOncePerUpdateAndStreakToTheirFraction) {
    const vaddr k = 0x80630000;
    namespace sk = game::stream_spark;
    for (uint32_t i = 0; i < 0x170; i += 4) write_u32(k + i, 0);
    write_f32(frame_time, 2.0f);
    write_f32(k + sk::gravity, -3.0f);
    write_f32(k + sk::drag_a, 0.5f);
    write_f32(k + sk::drag_b, 0.25f);
    game::write_vec3(rdram, k + sk::vel_a, {4.0f, 1.0f, 8.0f});
    game::write_vec3(rdram, k + sk::vel_b, {10.0f, 0.0f, -2.0f});
    game::write_vec3(rdram, k + sk::end_b, {100.0f, 0.0f, 0.0f});
    EXPECT_EQ(call(game::stream_spark_move, k), 1u);
    const auto floats = [&](vaddr at) { return std::vector<float>{read_f32(at), read_f32(at + 4), read_f32(at + 8)}; };
    EXPECT_EQ(floats(k + sk::vel_a), (std::vector<float>{2.0f, -5.0f, 4.0f})) << "drag once, gravity x t";
    EXPECT_EQ(floats(k + sk::end_a), (std::vector<float>{4.0f, -10.0f, 8.0f})) << "moved by the new speed";
    EXPECT_EQ(floats(k + sk::vel_b), (std::vector<float>{2.5f, -6.0f, -0.5f}));
    EXPECT_EQ(floats(k + sk::end_b), (std::vector<float>{105.0f, -12.0f, -1.0f}));

    // Moves the ends so that the streak runs along x from 0 to 20. With a fraction of 0.5 it is
    // drawn to x 10, and the half width of 4 goes to either side in z under the eye above.
    game::write_vec3(rdram, k + sk::end_a, {0.0f, 0.0f, 0.0f});
    game::write_vec3(rdram, k + sk::end_b, {20.0f, 0.0f, 0.0f});
    write_f32(k + sk::fraction, 0.5f);
    write_f32(k + sk::half_width, 4.0f);
    for (uint32_t i = 0; i < 64; i += 4) write_u32(k + sk::vertex_template + i, 0x11111111u * (i / 4 + 1));
    const vaddr v = U32(call(game::stream_spark_vertices, k, 0u));
    ASSERT_NE(v, 0u);
    std::vector<int16_t> xz;
    for (uint32_t i = 0; i < 4; i++) {
        xz.push_back(static_cast<int16_t>(read_u16(v + 16 * i)));
        xz.push_back(static_cast<int16_t>(read_u16(v + 16 * i + 4)));
    }
    // From A to the middle of A..B, each end's side across the streak under an eye straight above.
    EXPECT_EQ(xz, (std::vector<int16_t>{0, -4, 0, 4, 10, 4, 10, -4}));
    // Plants a mark in a colour word. The second call in the same frame returns the same block and
    // leaves the mark, so the template is not copied again and whatever changed the colours in
    // between is kept.
    write_u32(v + 12, 0xABCDEF01u);
    EXPECT_EQ(U32(call(game::stream_spark_vertices, k, 0u)), v);
    EXPECT_EQ(read_u32(v + 12), 0xABCDEF01u) << "a later call only rewrites positions";
}

// These sparks differ from the stream's: drag counts once per tick and applies to y as well. With
// 2 ticks, x goes 4 x 0.5 x 0.5 = 1, and y gets gravity -1 x 2 = -2 first and then drag, giving
// -0.5. The order is visible, since drag before gravity would leave -2.
TEST_F(JointStreamDrawing, ChainSparksDragOncePerTickOnTheExactParabola) {
    const vaddr k = 0x80630000;
    namespace sk = game::stream_spark;
    namespace cs = game::chain_spark;
    for (uint32_t i = 0; i < 0x140; i += 4) write_u32(k + i, 0);
    game::write_vec3(rdram, k + cs::vel_a, {4.0f, 0.0f, 0.0f});
    write_f32(k + cs::gravity, -1.0f);
    write_f32(k + cs::drag_a, 0.5f);
    write_f32(k + cs::drag_b, 1.0f);
    write_u32(frame_ticks, 2);
    write_f32(frame_time, 2.0f);
    write_f32(frame_time_inverse, 0.5f);
    EXPECT_EQ(call(game::chain_spark_move, k), 1u);
    auto vec = [&](vaddr a) { return std::vector<float>{read_f32(a), read_f32(a + 4), read_f32(a + 8)}; };
    EXPECT_EQ(vec(k + cs::vel_a), (std::vector<float>{1.0f, -0.5f, 0.0f})) << "gravity once, then drag twice";
    // The acceleration is the change of speed times the inverse frame time: (1 - 4) x 0.5 = -1.5.
    // The move is then 4 x 2 - 1.5 x 4 / 2 = 5. The three clock words have to agree for this to
    // come out.
    EXPECT_EQ(vec(k + sk::end_a), (std::vector<float>{5.0f, -0.5f, 0.0f})) << "u t + a t^2 / 2";
    EXPECT_EQ(vec(k + cs::vel_b), (std::vector<float>{0.0f, -2.0f, 0.0f}));
    EXPECT_EQ(vec(k + sk::end_b), (std::vector<float>{0.0f, -2.0f, 0.0f}));

    // Half width and fraction shrink together by 0.5 per tick, so two ticks take them to a
    // quarter: 8 becomes 2 and 4 becomes 1.
    write_f32(k + cs::shrink, 0.5f);
    write_f32(k + sk::half_width, 8.0f);
    write_f32(k + sk::fraction, 4.0f);
    write_u16(k + cs::fade_below, 8);
    write_u16(k + cs::fade_step, 32);
    write_u16(k + sk::life, 20);
    write_u8(k + sk::alpha, 255);
    EXPECT_EQ(call(game::chain_spark_fade, k), 1u);
    EXPECT_EQ(read_f32(k + sk::half_width), 2.0f) << "shrunk once per tick";
    EXPECT_EQ(read_f32(k + sk::fraction), 1.0f);
    EXPECT_EQ(read_u8(k + sk::alpha), 255u) << "life 20 is above the fade start";
    struct Case { int16_t life; uint8_t alpha, expected; };
    // The fade starts strictly below life 8. At 7 it allows 7 x 32 = 224 and can only lower the
    // alpha, so a spark already at 100 stays at 100. A negative life gives 0 instead of wrapping
    // round in the byte.
    for (const Case c : {Case{8, 255, 255}, Case{7, 255, 224}, Case{7, 100, 100}, Case{-1, 50, 0}}) {
        write_u16(k + sk::life, static_cast<uint16_t>(c.life));
        write_u8(k + sk::alpha, c.alpha);
        call(game::chain_spark_fade, k);
        EXPECT_EQ(read_u8(k + sk::alpha), c.expected) << c.life << " " << int{c.alpha};
    }
}

TEST_F(JointStreamDrawing, ChainSparkVerticesFaceTheEyeAlongTheScaledStreak) {
    const vaddr k = 0x80630000;
    namespace sk = game::stream_spark;
    for (uint32_t i = 0; i < 0x140; i += 4) write_u32(k + i, 0);
    for (uint32_t i = 0; i < 64; i += 4) write_u32(k + sk::vertex_template + i, 0x11111111u * (i / 4 + 1));
    // The eye lies in the plane y = 0 in front of the streak, so the sides have to point along y.
    // The streak runs along x to half of 100.
    game::write_vec3(rdram, cameras + 0x2F8, {25.0f, 0.0f, 100.0f});
    game::write_vec3(rdram, k + sk::end_b, {100.0f, 0.0f, 0.0f});
    write_f32(k + sk::fraction, 0.5f);
    write_f32(k + sk::half_width, 4.0f);
    const vaddr v = U32(call(game::chain_spark_vertices, k, 0u));
    ASSERT_NE(v, 0u);
    const vaddr both = read_u32(k + sk::scratch_slots);
    EXPECT_EQ(read_u32(both + 64 + 12), 0x44444444u) << "both halves from the template";
    std::vector<std::vector<int16_t>> got;
    for (uint32_t i = 0; i < 4; i++) {
        got.push_back({static_cast<int16_t>(read_u16(v + 16 * i)), static_cast<int16_t>(read_u16(v + 16 * i + 2)),
                       static_cast<int16_t>(read_u16(v + 16 * i + 4)), static_cast<int16_t>(read_u16(v + 16 * i + 6))});
    }
    EXPECT_EQ(got, (std::vector<std::vector<int16_t>>{{0, 4, 0, 0}, {0, -4, 0, 0}, {50, -4, 0, 0}, {50, 4, 0, 0}}))
        << "half the way to the second end, sides across the line of sight";
    EXPECT_EQ(read_u32(v + 12), 0x44444444u) << "colours stay as the template has them";
}

// ---- Trails ----

TEST_F(JointEffects, ATrailIsMadeAtItsJointPoint) {
    // The timed argument appears as a flag beside the live head flag and the one saying that the
    // head has been placed. Without joints at creation the placed flag would be missing, as the
    // next test shows.
    const vaddr tr = trail(0, character, true);
    ASSERT_NE(tr, 0u);
    EXPECT_EQ(read_u32(tr + lo::kind), 4u);
    EXPECT_EQ(read_u16(tr + lo::flags), jt::timed | jt::live_head | jt::placed);
    EXPECT_EQ(vec(tr + lo::position).y, 52.0f);
    const vaddr t = tail(tr);
    EXPECT_EQ(vec(t + jt::last).y, 52.0f);
    EXPECT_EQ(read_u8(t + jt::state), jt::soft_start);
    EXPECT_EQ(read_u8(t + jt::number), 0u);
    EXPECT_EQ(read_u8(t + jt::draw_bytes[3]), 4u);
    EXPECT_EQ(trail(td::table_rows), 0u) << "past the table";
    EXPECT_EQ(trail(0, 0), 0u);
}

// Unlike a stream, a trail may be made while its character has no joints. It then waits: emission
// answers 1, lays nothing and adds nothing to what is owed.
TEST_F(JointEffects, TwoAndAHalfGiveTwoPointsAndTheFirstFrameInheritsNoSpeed) {
    write_u32(character + cr::joints, 0);
    const vaddr tr = trail();
    EXPECT_EQ(read_u16(tr + lo::flags), jt::live_head) << "no joints: the head waits";
    EXPECT_EQ(call(game::joint_trail_emit, tr), 1u);
    EXPECT_EQ(count(tr), 0);
    write_u32(character + cr::joints, joints);
    EXPECT_EQ(call(game::joint_trail_emit, tr), 1u);
    // The first frame with joints only places the head and lays its points there with speed 0.
    // Taking the way from the unplaced head to the joint as a move would fling them off.
    EXPECT_EQ(read_u16(tr + lo::flags) & jt::placed, jt::placed);
    EXPECT_EQ(count(tr), 2);
    EXPECT_FLOAT_EQ(read_f32(tail(tr) + jt::owed), 0.5f);
    EXPECT_EQ(read_f32(point(tr, 0) + tp::vel), 0.0f);
    // A move of 6 in one frame, times the inverse frame time of 1, is the speed 6 that the new
    // points inherit.
    move_joint(character, {106.0f, 50.0f, 0.0f});
    call(game::joint_trail_emit, tr);
    EXPECT_EQ(count(tr), 4) << "0.5 + 2.5 gives two more";
    EXPECT_FLOAT_EQ(read_f32(point(tr, 3) + tp::vel), 6.0f) << "the head's speed";
    EXPECT_EQ(read_f32(point(tr, 3) + tp::vel + 4), 0.0f);
}

// A trail divides its path by the number of points owed before emission, including the fraction it
// will keep. With 3 owed and two points laid, the path ends two thirds of the way along, and the
// last third is left for the next frame.
TEST_F(JointEffects, TheTrailsPathStepIsTheHeadsMoveDividedByTheOwedPoints) {
    TrailRow r;
    r.rate = 2.0f;
    trail_row(0, r);
    move_joint(character, {0.0f, 50.0f, 0.0f});
    const vaddr tr = trail();
    call(game::joint_trail_emit, tr);  // 2 owed: one point, 1.0 kept
    move_joint(character, {10.0f, 50.0f, 0.0f});
    call(game::joint_trail_emit, tr);  // 3 owed: two points a third of the move apart
    EXPECT_EQ(count(tr), 3);
    const float third = 10.0f / 3.0f;  // a division, not a product with 1/3, which rounds apart
    // Compared bit for bit on purpose. Adding the third twice repeats what the routine does, so a
    // multiplication by a rounded 1/3 would be caught.
    EXPECT_EQ(read_f32(tail(tr) + jt::last), third + third);
}

// Two points owed over a half-frame with an age carried from the last one:
// the head follows the joint half-way, the points start grown for their own
// age and fall for it, and the phase steps by its step and a draw.
TEST_F(JointEffects, TrailPointsStartGrownAndFallenForTheirOwnAges) {
    TrailRow r;
    r.rate = 5.0f;
    r.gravity = -3.0f;
    r.growth = 4.0f;
    r.follow = 0.5f;
    r.phase_range = 5;
    trail_row(0, r);
    const vaddr tr = trail();  // the head at (100, 52, 0)
    // A half-length frame: 5 x 0.5 makes 2.5 owed, and the inverse of 2 turns the head's move of 5
    // into a speed of 10. The frame's age is the carried 0.25 plus 0.5.
    write_f32(frame_time, 0.5f);
    write_f32(frame_time_inverse, 2.0f);
    write_f32(tail(tr) + jt::age_carry, 0.25f);
    move_joint(character, {110.0f, 50.0f, 0.0f});
    draws->script_u32({7, 11});
    EXPECT_EQ(call(game::joint_trail_emit, tr), 1u);
    EXPECT_EQ(vec(tr + lo::position).x, 105.0f) << "old head + (joint point - old head) x the follow factor";
    ASSERT_EQ(count(tr), 2);
    EXPECT_FLOAT_EQ(read_f32(tail(tr) + jt::owed), 0.5f);
    // Ages 0.75 and 0.45 (steps of age / 2.5); sizes 3 + 4 x 0.75, less 4 x 0.75 / 2.5.
    const struct {
        float age, start_x, size;
        uint8_t phase;
    } expected[] = {{0.75f, 100.0f, 6.0f, 0}, {0.45f, 102.0f, 4.8f, 4 + 7 % 6}};
    for (int i = 0; i < 2; i++) {
        const vaddr p = point(tr, i);
        const auto& e = expected[i];
        EXPECT_FLOAT_EQ(read_f32(p + tp::vel), 10.0f) << i << ": the head's x move times the frame time's inverse";
        EXPECT_FLOAT_EQ(read_f32(p + tp::vel + 4), -3.0f * e.age) << i;
        // Points are laid and then moved on for their own age. The first is at 100 + 10 x 0.75 =
        // 107.5, and in height 52 - 3 x 0.75 x 0.75, since the fall uses the speed it has already
        // gained.
        EXPECT_NEAR(read_f32(p + tp::pos), e.start_x + 10.0f * e.age, 1e-4f) << i;
        EXPECT_NEAR(read_f32(p + tp::pos + 4), 52.0f - 3.0f * e.age * e.age, 1e-4f) << i;
        EXPECT_FLOAT_EQ(read_f32(p + tp::size), e.size) << i;
        EXPECT_EQ(read_u8(p + tp::phase), e.phase) << i;
    }
    // The phase kept for the next point has taken both draws: 5 + 4 + 5 = 14.
    EXPECT_EQ(read_u8(tail(tr) + jt::phase), 4 + 7 % 6 + 4 + 11 % 6);
    EXPECT_FLOAT_EQ(vec(tail(tr) + jt::last).x, 104.0f);
    // Two steps of 0.75 / 2.5 = 0.3 leave 0.15 of the age for the next frame.
    EXPECT_FLOAT_EQ(read_f32(tail(tr) + jt::age_carry), 0.15f);
}

// A rate of 10 asks for nine points in one frame, three times what the ring can hold. The older
// ones are pushed out as the new ones come, and the count stops at three.
TEST_F(JointEffects, ATrailRingHoldsOneLessThanItsCapacity) {
    TrailRow r;
    r.capacity = 4;
    r.rate = 10.0f;
    trail_row(0, r);
    const vaddr tr = trail();
    call(game::joint_trail_emit, tr);
    EXPECT_EQ(count(tr), 3);
}

// Points already laid are shifted by the character's own move since the last frame, here 5 in x,
// so the trail stays with the body.
TEST_F(JointEffects, TrailPointsRideWithTheCharacterAndAge) {
    const vaddr tr = trail();
    call(game::joint_trail_emit, tr);
    const float x0 = read_f32(point(tr, 0) + tp::pos);
    write_f32(character + cr::pos[0], 5.0f);
    call(game::joint_trail_emit, tr);
    EXPECT_FLOAT_EQ(read_f32(point(tr, 0) + tp::pos), x0 + 5.0f);
    // A life of 0 goes to -1 in the ageing and is put back to 0. The point becomes the oldest,
    // slot 0 is dropped, and since points have now been lost by age the soft start is switched
    // off.
    write_u16(point(tr, 1) + tp::life, 0);
    EXPECT_EQ(call(game::joint_trail_age, tr), 1u);
    EXPECT_EQ(oldest(tr), 1);
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(tr, 1) + tp::life)), 0);
    EXPECT_EQ(read_u8(tail(tr) + jt::state) & jt::soft_start, 0u);
}

// One ageing step of 2 ticks. x and z speeds are halved once, not once per tick, and y takes the
// gravity of -2 x 2 without drag: 1 becomes -3. The points then move by the new speed times 2.
TEST_F(JointEffects, TrailAgeingDragsOnceFallsByFrameTimeAndSpendsTheDelayFirst) {
    TrailRow r;
    r.gravity = -2.0f;
    r.drag = 0.5f;
    r.growth = 0.25f;
    r.loss = 3;
    trail_row(0, r);
    const vaddr tr = trail();
    call(game::joint_trail_emit, tr);
    ASSERT_EQ(count(tr), 2);
    write_f32(frame_time, 2.0f);
    write_u32(frame_ticks, 2);
    struct Seed {
        game::Vec3 pos, vel;
        int16_t delay;
    };
    // Replaces the values left by the emission. The first point has a delay of 1 and the second
    // none, so one frame shows both branches.
    const Seed seeds[2] = {{{0, 0, 0}, {4, 1, 8}, 1}, {{10, 0, 0}, {2, 0, 2}, 0}};
    for (int i = 0; i < 2; i++) {
        const vaddr p = point(tr, i);
        game::write_vec3(rdram, p + tp::pos, seeds[i].pos);
        game::write_vec3(rdram, p + tp::vel, seeds[i].vel);
        write_u16(p + tp::delay, static_cast<uint16_t>(seeds[i].delay));
        write_u16(p + tp::life, 40);
        write_f32(p + tp::size, 3.0f);
        write_u8(p + tp::alpha, 7);
    }
    EXPECT_EQ(call(game::joint_trail_age, tr), 1u);
    const auto floats = [&](vaddr at) { return std::vector<float>{read_f32(at), read_f32(at + 4), read_f32(at + 8)}; };
    const vaddr p0 = point(tr, 0), p1 = point(tr, 1);
    EXPECT_EQ(floats(p0 + tp::vel), (std::vector<float>{2.0f, -3.0f, 4.0f})) << "drag once, gravity x t";
    EXPECT_EQ(floats(p0 + tp::pos), (std::vector<float>{4.0f, -6.0f, 8.0f})) << "moved by the new speed";
    EXPECT_EQ(floats(p1 + tp::pos), (std::vector<float>{12.0f, -8.0f, 2.0f}));
    // The delay may run below 0: 1 - 2 = -1. The excess tick is not taken off the life, which
    // starts to fall on the next step.
    EXPECT_EQ(static_cast<int16_t>(read_u16(p0 + tp::delay)), -1) << "the delay falls by the ticks";
    EXPECT_EQ(static_cast<int16_t>(read_u16(p0 + tp::life)), 40) << "while the delay runs the life stays";
    // The life falls by 2 ticks x 3 = 6. Size grows by the rate times the float time, 0.25 x 2,
    // for delayed points as well.
    EXPECT_EQ(static_cast<int16_t>(read_u16(p1 + tp::life)), 34) << "ticks x loss";
    EXPECT_EQ(read_f32(p0 + tp::size), 3.5f);
    EXPECT_EQ(read_u8(p0 + tp::alpha), 255u);
    EXPECT_EQ(floats(tr + lo::light_position), (std::vector<float>{4.0f, -6.0f, 8.0f})) << "the oldest point";
}

// The anchor lies t of the way from the start to the joint point (the
// offset through the matrix of the tail's joint), start + (J - start) x t
// as written; without joint matrices the result is left alone.
TEST_F(JointEffects, TheJointAnchorLiesTOfTheWayFromTheStartToTheJointPoint) {
    const vaddr t = 0x80640000, out = 0x80640100, j = 0x80640200;
    for (uint32_t i = 0; i < jt::tail_size; i += 4) write_u32(t + i, 0);
    write_u32(t + jt::character, character);
    write_u8(t + jt::joint, 2);
    // The offset has three different nonzero parts and the matrix turns about the y axis, so
    // leaving out the rotation, or using the matrix of another joint, changes the result.
    game::write_vec3(rdram, t + jt::offset, {3.5f, -6.25f, 11.0f});
    test::write_float_matrix(rdram, joints + 64 * 2,
                             {0.6f, 0.0f, -0.8f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.8f, 0.0f, 0.6f, 0.0f, 30.5f, -12.25f, 7.75f, 1.0f});
    game::fn::joint_point_to_world(rdram, &ctx, game::ptr(t + jt::offset), game::into(j), game::ptr(joints + 64 * 2));
    const game::Vec3 joint = vec(j), start{-13.9f, 71.3f, -2.7f};
    const float f = 0.7f;
    EXPECT_EQ(call(game::joint_anchor_lerp, t, out, game::float_bits(start.x), game::float_bits(start.y),
                   game::float_bits(start.z), game::float_bits(f)),
              1u);
    const float want[3] = {start.x + (joint.x - start.x) * f, start.y + (joint.y - start.y) * f,
                           start.z + (joint.z - start.z) * f};
    const float blend[3] = {(1.0f - f) * start.x + f * joint.x, (1.0f - f) * start.y + f * joint.y,
                            (1.0f - f) * start.z + f * joint.z};
    EXPECT_EQ((std::vector<float>{read_f32(out), read_f32(out + 4), read_f32(out + 8)}),
              (std::vector<float>(want, want + 3)));
    // The two ways to write the interpolation agree in exact arithmetic but round differently.
    // This guard makes sure the chosen numbers do tell them apart, as otherwise the exact
    // comparison would prove nothing.
    for (int i = 0; i < 3; i++) ASSERT_NE(want[i], blend[i]) << "the fixture tells the forms apart on axis " << i;
    EXPECT_NE(joint.x, 30.5f + 3.5f) << "the matrix turns the offset";
    game::write_vec3(rdram, out, {1.0f, 2.0f, 3.0f});
    write_u32(character + cr::joints, 0);
    EXPECT_EQ(call(game::joint_anchor_lerp, t, out, game::float_bits(start.x), game::float_bits(start.y),
                   game::float_bits(start.z), game::float_bits(f)),
              0u);
    EXPECT_EQ((std::vector<float>{read_f32(out), read_f32(out + 4), read_f32(out + 8)}), (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

// A starter whose joints are back makes its streak with the starter's own
// timer as lifetime, its counting bit as the timed flag, its tag and group,
// and links the streak to the character under kind 16 only when the
// starter had a node of its own there.
TEST_F(JointEffects, AStarterMakesItsStreakWithItsOwnTimerFlagTagAndGroup) {
    // Runs the starter once without an attachment node of its own and once with one. Whether the
    // new streak gets a node depends on that alone.
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered);
        const vaddr w = U32(game::fn::spawn_simple_object_nq(rdram, &ctx, 123, -1, td::reattach_update, 1,
                                                             td::reattach_kind, 12, 0x44, 1u));
        ASSERT_NE(w, 0u);
        // The starter's payload: the character by pointer and id, and the number of the trail it
        // is to make.
        write_u32(w + tw::character, character);
        write_u8(w + tw::character_id, 5);
        write_u32(w + tw::word, 2);
        // Registered with the real routine under kind 17, which has to happen before the fake goes
        // in on the next line. The streak is linked under kind 16, so the kind is not simply
        // copied.
        if (registered) game::fn::char_attachment_add(rdram, &ctx, game::into(w), game::into(character), 17);
        neighbours.fake(game::fn::char_attachment_add, 0u);
        neighbours.clear_calls();
        call(game::streak_starter_update, w);
        std::vector<vaddr> made;
        for (vaddr o : objects(lo::object_class, 1)) {
            if (read_u32(o + lo::kind) == 4u && read_u8(tail(o) + jt::number) == 2) made.push_back(o);
        }
        ASSERT_EQ(made.size(), 1u);
        const vaddr s = made[0];
        EXPECT_EQ(static_cast<int16_t>(read_u16(s + lo::timer)), 123) << "the starter's timer";
        EXPECT_EQ(read_u16(s + lo::flags) & jt::timed, jt::timed) << "the starter counts down";
        EXPECT_EQ(read_u8(s + game::listed_object::tag.offset), 0x44u);
        EXPECT_EQ(read_u8(s + game::listed_object::group.offset), 1u);
        const auto links = neighbours.calls_to(game::fn::char_attachment_add);
        ASSERT_EQ(links.size(), registered ? 1u : 0u);
        if (registered) {
            EXPECT_EQ((std::vector<uint32_t>{links[0].address("owner"), links[0].address("character"), links[0].u32("kind")}),
                      (std::vector<uint32_t>{s, character, 16}));
        }
        EXPECT_EQ(static_cast<int16_t>(read_u16(w + so::timer)), -1) << "it ends itself";
        neighbours.clear_calls();
        // Puts a fake in place that passes on to the real routine, so the next turn of the loop
        // can register its starter. The objects are then destroyed, so the search by trail number
        // finds one streak again.
        neighbours.fake(game::fn::char_attachment_add, [](uint8_t* rd, recomp_context* cx) { game::char_attachment_add(rd, cx); });
        game::fn::object_destroy(rdram, &ctx, game::into(s));
        game::fn::object_destroy(rdram, &ctx, game::into(w));
    }
}

// A trail that loses its joints does not fail: it stops itself and leaves a handler object that
// waits for the joints. The handler takes over the character, the trail number and the lifetime,
// and gets an attachment node only if the trail had one.
TEST_F(JointEffects, LostJointsStopTheTrailAndLeaveAReattacher) {
    for (bool registered : {false, true}) {
        const vaddr tr = trail(2);
        call(game::joint_trail_emit, tr);
        if (registered) game::fn::char_attachment_add(rdram, &ctx, game::into(tr), game::into(character), 5);
        write_u32(character + cr::joints, 0);
        EXPECT_EQ(call(game::joint_trail_emit, tr), 1u);
        EXPECT_EQ(read_u8(tr + lo::second), 0u);
        EXPECT_EQ(read_u8(tail(tr) + jt::state) & 5u, 5u);
        const auto waiting = handlers_of_kind(td::reattach_kind);
        ASSERT_EQ(waiting.size(), 1u);
        const vaddr w = waiting[0];
        EXPECT_EQ(read_u32(w + tw::character), character);
        EXPECT_EQ(read_u32(w + tw::word), 2u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(w + so::timer)), 300);
        // It runs the re-attach update and has no expiry or draw; it is tied to no scene.
        EXPECT_EQ(game::load(rdram, w, so::update), static_cast<int8_t>(td::reattach_update));
        EXPECT_EQ(game::load(rdram, w, so::expire), -1);
        EXPECT_EQ(game::load(rdram, w, so::draw), -1);
        EXPECT_EQ(read_u8(w + game::listed_object::tag.offset), 255u);
        EXPECT_EQ(read_u8(w + game::listed_object::group.offset), 0u);
        const bool has_node = game::fn::attachment_list_find(rdram, &ctx, game::ptr(read_u32(character + cr::effect_list)), w, nullptr) != 0;
        EXPECT_EQ(has_node, registered);
        // The re-attacher waits for the joints, then makes trail 2 again.
        call(game::streak_starter_update, w);
        EXPECT_EQ(trails_numbered(2).size(), 1u);
        write_u32(character + cr::joints, joints);
        write_u8(w + game::listed_object::tag.offset, 0x33);
        call(game::streak_starter_update, w);
        const auto made = trails_numbered(2);
        ASSERT_EQ(made.size(), 2u);
        // The stopped trail is still listed beside the new one, so the new one is picked out by
        // comparing addresses. The order of the list is not relied on.
        const vaddr again = made[0] == tr ? made[1] : made[0];
        EXPECT_EQ(read_u8(again + game::listed_object::tag.offset), 0x33u) << "the re-attacher's tag";
        EXPECT_EQ(static_cast<int16_t>(read_u16(w + so::timer)), -1) << "it ends itself";
        // Clears both lists for the second turn, which counts handlers and trails from zero.
        for (vaddr o : objects(lo::object_class)) game::fn::object_destroy(rdram, &ctx, game::into(o));
        for (vaddr o : objects(so::object_class)) game::fn::object_destroy(rdram, &ctx, game::into(o));
    }
}

// Refused objects leave nothing behind: no trail, no starter for a trail
// that lost its joints (it still stops), no watcher.
TEST_F(JointEffects, RefusedObjectsLeaveNothingBehind) {
    const vaddr tr = trail(2);
    ASSERT_NE(tr, 0u);
    // Both creation routines now answer 0, as they would when no object can be had. The trail was
    // made before this, so its stop can still be observed.
    neighbours.fake(game::fn::lit_object_create, 0);
    neighbours.fake(game::fn::spawn_simple_object_nq, 0);
    EXPECT_EQ(trail(3), 0u);
    EXPECT_EQ(objects(lo::object_class), std::vector<vaddr>{tr});
    write_u32(character + cr::joints, 0);
    EXPECT_EQ(call(game::joint_trail_emit, tr), 1u);
    EXPECT_EQ(read_u8(tail(tr) + jt::state) & 5u, 5u) << "stopped all the same";
    write_u32(td::trail_pair_delay, 0);
    call(game::trail_pair_delay_start, character);
    // The pointer must stay 0 when no watcher could be made; a leftover value would block later
    // starts as though a watcher were running.
    EXPECT_EQ(read_u32(td::trail_pair_delay), 0u);
    EXPECT_TRUE(objects(so::object_class).empty());
}

// Stopping by number ignores the owner, which separates it from code 7 further down, where the
// character decides and the number does not.
TEST_F(JointEffects, MessageSixStopsTrailsOfThatNumberOfEveryCharacter) {
    const vaddr a = trail(3), b = trail(3, other), c = trail(4);
    call(game::streak_stop_kind, 3u);
    EXPECT_EQ(read_u8(a + lo::second), 0u);
    EXPECT_EQ(read_u8(b + lo::second), 0u);
    EXPECT_NE(read_u8(c + lo::second), 0u);
    const vaddr data = 0x80600000;
    write_u32(data, 0x800CC000);
    write_u32(data + 4, 0x800CC100);
    call(game::joint_trail_message, c, data, 45u);
    EXPECT_EQ(read_u32(tail(c) + jt::character), character) << "45 naming neither owner";
    write_u32(data, other);
    // The pointer names the other character and the id is 0, so code 7 is ignored. With the id
    // changed to 5 it matches, although the pointer is still wrong.
    write_u8(data + 4, 0);
    call(game::joint_trail_message, c, data, 7u);
    EXPECT_NE(read_u8(c + lo::second), 0u);
    write_u8(data + 4, 5);
    call(game::joint_trail_message, c, data, 7u);
    EXPECT_EQ(read_u8(c + lo::second), 0u) << "7 by id byte";
}

// Trail 2 belongs to the same character, so its untouched second routine shows that the pair is
// chosen by number.
TEST_F(JointEffects, ThePairStopStopsTrailsThreeAndFourOnly) {
    const vaddr three = trail(3), four = trail(4), two = trail(2);
    call(game::streak_stop_pair);
    EXPECT_EQ(read_u8(three + lo::second), 0u);
    EXPECT_EQ(read_u8(four + lo::second), 0u);
    EXPECT_NE(read_u8(two + lo::second), 0u);
}

// ---- The pair ----

TEST_F(JointEffects, LeavingTheHeldAnimationStartsThePairOnlyPast200) {
    // The same sequence with 200 and with 201 ticks in all. The held part takes all but one of
    // them, and the last tick falls in the frame where the animation changes; it still counts. The
    // limit is strict, so 200 starts nothing.
    for (int32_t reached : {200, 201}) {
        call(game::trail_pair_delay_start, character);
        const vaddr w = read_u32(td::trail_pair_delay);
        ASSERT_NE(w, 0u);
        // A second start while the first watcher runs must not replace it, as that would restart
        // its count and leave the old object without a pointer to it.
        call(game::trail_pair_delay_start, character);
        EXPECT_EQ(read_u32(td::trail_pair_delay), w) << "one watcher";
        EXPECT_EQ(handlers_of_kind(td::delay_kind).size(), 1u);
        write_u16(character + cr::anim_id, td::held_animation);
        write_u32(frame_ticks, static_cast<uint32_t>(reached - 1));
        call(game::streak_watcher_update, w);
        EXPECT_EQ(read_u32(td::trail_pair_delay), w) << "counting while held";
        write_u16(character + cr::anim_id, 3);
        write_u32(frame_ticks, 1);
        call(game::streak_watcher_update, w);
        // The watcher goes either way once the animation ends: the pointer is cleared and its
        // timer is set to -1, which marks it to be ended.
        EXPECT_EQ(read_u32(td::trail_pair_delay), 0u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(w + so::timer)), -1);
        const bool started = reached > 200;
        EXPECT_EQ(trails_numbered(3).size(), started ? 1u : 0u) << reached;
        EXPECT_EQ(trails_numbered(4).size(), started ? 1u : 0u) << reached;
        EXPECT_EQ(handlers_of_kind(td::end_kind).size(), started ? 1u : 0u) << reached;
        // Removes the old watcher before the next turn, where the count of watchers is expected to
        // be one again.
        game::fn::object_destroy(rdram, &ctx, game::into(w));
    }
}

TEST_F(JointEffects, ThePairsTimersAndTrailsCarryTheirOwnWords) {
    call(game::trail_pair_delay_start, character);
    const vaddr w = read_u32(td::trail_pair_delay);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(w + so::timer)), 300);
    EXPECT_EQ(game::load(rdram, w, so::update), static_cast<int8_t>(td::delay_update));
    EXPECT_EQ(game::load(rdram, w, so::expire), -1);
    EXPECT_EQ(read_u8(w + so::flags) & so::counts_down, 0u) << "the wait does not count down";
    EXPECT_EQ(read_u8(w + game::listed_object::tag.offset), 255u);
    EXPECT_EQ(read_u32(w + tw::character), character);
    EXPECT_EQ(read_u8(w + tw::character_id), 5u);
    EXPECT_EQ(read_u32(w + tw::word), 0u);
    // Ends the watcher so that only the pair's own objects are left for the checks by kind and
    // number that follow.
    game::fn::object_destroy(rdram, &ctx, game::into(w));

    // The pair and its end timer go to the group handed, with its tag.
    call(game::trail_pair_start, character, 123u, 0x5Au, 1u);
    EXPECT_TRUE(handlers_of_kind(td::end_kind).empty()) << "nothing in group 0";
    const auto ends = handlers_of_kind(td::end_kind, 1);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(ends[0] + so::timer)), 123) << "the pair's lifetime";
    EXPECT_EQ(game::load(rdram, ends[0], so::expire), static_cast<int8_t>(td::end_expire));
    EXPECT_EQ(game::load(rdram, ends[0], so::update), -1);
    EXPECT_EQ(read_u8(ends[0] + so::flags) & so::counts_down, so::counts_down);
    EXPECT_EQ(read_u8(ends[0] + game::listed_object::tag.offset), 0x5Au);
    EXPECT_EQ(read_u8(ends[0] + game::listed_object::group.offset), 1u);
    // Each trail is looked for in group 0 as well as in group 1, so a trail made in the default
    // group would be found out.
    for (uint8_t n : {3, 4}) {
        EXPECT_TRUE(trails_numbered(n).empty()) << int{n};
        const auto made = trails_numbered(n, 1);
        ASSERT_EQ(made.size(), 1u) << int{n};
        EXPECT_EQ(static_cast<int16_t>(read_u16(made[0] + lo::timer)), 300) << "the trails keep 300 whatever the pair's";
        EXPECT_EQ(read_u16(made[0] + lo::flags) & jt::timed, 0u) << "not timed";
        EXPECT_EQ(read_u8(made[0] + game::listed_object::tag.offset), 0x5Au);
        EXPECT_EQ(read_u8(made[0] + game::listed_object::group.offset), 1u);
    }
}

// Starting a pair first cancels the one running, whoever it belongs to. That leaves two trails of
// number 3, since a stopped trail stays listed until it has run down, and just one end timer.
TEST_F(JointEffects, CancellingStopsEveryPairAndMessageZeroEndsTheEndTimers) {
    call(game::trail_pair_start, character, 300u, 255u, 0u);
    call(game::trail_pair_start, other, 300u, 255u, 0u);
    EXPECT_EQ(handlers_of_kind(td::end_kind).size(), 1u) << "a start cancels the running pair";
    const auto threes = trails_numbered(3);
    ASSERT_EQ(threes.size(), 2u);
    int stopped = 0;
    for (vaddr o : threes) stopped += read_u8(o + lo::second) == 0;
    EXPECT_EQ(stopped, 1);
    const vaddr data = 0x80600000;
    // The message names a record and an id that fit neither character. The end timer goes all the
    // same, because its handler looks at the code alone.
    write_u32(data, 0x800CC000);
    write_u8(data + 4, 0xEE);
    game::call_address(rdram, &ctx, game::fn::broadcast_event_b.address, data, 0u);
    EXPECT_EQ(handlers_of_kind(td::end_kind).size(), 0u) << "any message 0";
    call(game::trail_pair_start, character, 300u, 255u, 0u);
    call(game::trail_pair_cancel);
    EXPECT_EQ(handlers_of_kind(td::end_kind).size(), 0u);
    for (vaddr o : trails_numbered(4)) EXPECT_EQ(read_u8(o + lo::second), 0u);
}

// The watcher is matched by the id byte although the pointer names the other character. The second
// half uses a handler of another kind that checks on its own whether its character is still there.
TEST_F(JointEffects, AWatchedCharacterGoingAwayEndsTheWatchers) {
    call(game::trail_pair_delay_start, character);
    const vaddr w = read_u32(td::trail_pair_delay);
    const vaddr data = 0x80600000;
    write_u32(data, other);
    write_u8(data + 4, 5);
    call(game::streak_watcher_message, w, data, 0u);
    EXPECT_EQ(read_u32(td::trail_pair_delay), 0u) << "matched by id byte";
    write_u32(0x80600100, character);
    write_u8(0x80600104, 5);
    const vaddr bound = U32(game::fn::spawn_simple_object_nq(rdram, &ctx, 10, -1, 0, 0, 7, 12, 255, 0u));
    write_u32(bound + tw::character, character);
    write_u8(bound + tw::character_id, 5);
    call(game::func_1519CD64, bound);
    EXPECT_NE(static_cast<int16_t>(read_u16(bound + so::timer)), -1);
    // The byte at +4 of the record is the character's type. With 255 the record no longer holds a
    // character, and the handler sets its timer to -1 so that it ends.
    write_u8(character + 0x04, 255);
    call(game::func_1519CD64, bound);
    EXPECT_EQ(static_cast<int16_t>(read_u16(bound + so::timer)), -1) << "type 255 is gone";
}

// The global is given an address that has nothing to do with this object. It is cleared even so,
// since the routine does not compare before it clears.
TEST_F(JointEffects, TheWatchersDestroyClearsThePairDelayWhateverItNames) {
    const vaddr w = U32(game::fn::spawn_simple_object_nq(rdram, &ctx, 10, -1, 0, 0, 4, 12, 255, 0u));
    write_u32(td::trail_pair_delay, 0x80123450);
    call(game::sequence_watch_destroy, w);
    EXPECT_EQ(read_u32(td::trail_pair_delay), 0u);
}

// The attachment owner's destroy takes its nodes off the character in its
// payload (only those it owns) and frees it; the pair-delay timer's
// destroy retires it.
TEST_F(JointEffects, TheOwnerAndTimerDestroysTakeTheirNodesAndTheirForms) {
    std::vector<std::string> ended;
    // The faked endings only write down their form and the object. The memory stays as it was, so
    // the same object can be passed to two destroy routines.
    neighbours.fake(game::fn::simple_object_destroy_free,
                    [&](uint8_t*, recomp_context* cx) { ended.push_back("free " + std::to_string(U32(cx->r4))); });
    neighbours.fake(game::fn::simple_object_destroy_retire,
                    [&](uint8_t*, recomp_context* cx) { ended.push_back("retire " + std::to_string(U32(cx->r4))); });
    const vaddr w = U32(game::fn::spawn_simple_object_nq(rdram, &ctx, 10, -1, 0, 0, 2, 12, 255, 0u));
    ASSERT_NE(w, 0u);
    write_u32(w + tw::character, character);
    constexpr vaddr someone_else = 0x80123450;
    // Two nodes with the same kind and the same character but different owners, so the removal has
    // to go by owner.
    game::fn::char_attachment_add(rdram, &ctx, game::into(w), game::into(character), 5);
    game::fn::char_attachment_add(rdram, &ctx, game::into(someone_else), game::into(character), 5);
    const auto has_node = [&](vaddr owner) {
        return game::fn::attachment_list_find(rdram, &ctx, game::ptr(read_u32(character + cr::effect_list)), owner, nullptr) != 0;
    };
    ASSERT_TRUE(has_node(w));
    call(game::attach_owner_destroy, w);
    EXPECT_FALSE(has_node(w));
    EXPECT_TRUE(has_node(someone_else)) << "another owner's node stays";
    call(game::sequence_watch_destroy, w);
    EXPECT_EQ(ended, (std::vector<std::string>{"free " + std::to_string(w), "retire " + std::to_string(w)}));
}

// The starter's destroy and the trail's free take their nodes off the
// character; the watcher's free clears the watcher pointer, whatever it names.
TEST_F(JointEffects, TheStarterAndTrailEndsTakeTheirNodesAndTheWatchersFreeClearsThePointer) {
    // Three routines in one test, told apart by the recorded text: the starter is retired, the
    // trail freed through the lit object's routine and the watcher freed as a simple object.
    std::vector<std::string> ended;
    const auto record = [&](const char* what) {
        return [&ended, what](uint8_t*, recomp_context* cx) { ended.push_back(what + std::to_string(U32(cx->r4))); };
    };
    neighbours.fake(game::fn::simple_object_destroy_free, record("free "));
    neighbours.fake(game::fn::simple_object_destroy_retire, record("retire "));
    neighbours.fake(game::fn::lit_object_destroy_free, record("lit free "));
    const auto has_node = [&](vaddr owner) {
        return game::fn::attachment_list_find(rdram, &ctx, game::ptr(read_u32(character + cr::effect_list)), owner, nullptr) != 0;
    };
    const vaddr w = U32(game::fn::spawn_simple_object_nq(rdram, &ctx, 10, -1, 0, 0, td::reattach_kind, 12, 255, 0u));
    ASSERT_NE(w, 0u);
    write_u32(w + tw::character, character);
    const vaddr tr = trail(2);
    ASSERT_NE(tr, 0u);
    for (vaddr o : {w, tr}) game::fn::char_attachment_add(rdram, &ctx, game::into(o), game::into(character), 5);
    // The trail's node is still there after the starter's destroy, although both hang on the same
    // character. The trail's own free then takes it.
    call(game::streak_starter_destroy, w);
    EXPECT_FALSE(has_node(w));
    EXPECT_TRUE(has_node(tr));
    call(game::joint_trail_destroy_free, tr);
    EXPECT_FALSE(has_node(tr));
    write_u32(td::trail_pair_delay, 0x80123450);
    call(game::streak_watcher_free, w);
    EXPECT_EQ(read_u32(td::trail_pair_delay), 0u);
    EXPECT_EQ(ended, (std::vector<std::string>{"retire " + std::to_string(w), "lit free " + std::to_string(tr),
                                               "free " + std::to_string(w)}));
}

// Both handlers follow their character through an exchange, either way
// round, and end on its code 0; only the watcher's end clears the watcher
// pointer.
TEST_F(JointEffects, StarterAndWatcherFollowExchangesAndEndWithTheirCharacter) {
    struct Case {
        const char* name;
        recomp_func_t* message;
        uint8_t kind;
        bool clears_pointer;
    } cases[] = {{"starter", game::streak_starter_message, td::reattach_kind, false},
                 {"watcher", game::streak_watcher_message, td::delay_kind, true}};
    // The watcher's own destroy clears the pointer too: a plain one here, so
    // what is seen is the message routine's clearing.
    write_u32(game::simple_object_data::kind_destroy + 4 * td::delay_kind, game::fn::simple_object_destroy_retire.address);
    const vaddr data = 0x80600000;
    // Fills a message of code 45: the two records, then their id bytes. The ids stay at 5 and 9
    // even in the case that names neither, so a match by id instead of by pointer would be
    // noticed.
    const auto exchange = [&](vaddr a, vaddr b) {
        write_u32(data, a);
        write_u32(data + 4, b);
        write_u8(data + 8, 5);
        write_u8(data + 9, 9);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vaddr w = U32(game::fn::spawn_simple_object_nq(rdram, &ctx, 10, -1, 0, 0, c.kind, 12, 255, 0u));
        ASSERT_NE(w, 0u);
        write_u32(w + tw::character, character);
        write_u8(w + tw::character_id, 5);
        exchange(character, other);
        call(c.message, w, data, 45u);
        EXPECT_EQ(read_u32(w + tw::character), other);
        EXPECT_EQ(read_u8(w + tw::character_id), 9u) << "B's id byte";
        exchange(0x800CC000, 0x800CC100);
        call(c.message, w, data, 45u);
        EXPECT_EQ(read_u32(w + tw::character), other) << "neither A nor B";
        // The id is made wrong on purpose. The exchange still works and writes the right one, so
        // the match came from the pointer.
        write_u8(w + tw::character_id, 0x33);
        exchange(character, other);
        call(c.message, w, data, 45u);
        EXPECT_EQ(read_u32(w + tw::character), character) << "it was B: it becomes A";
        EXPECT_EQ(read_u8(w + tw::character_id), 5u) << "A's id byte";

        write_u32(td::trail_pair_delay, 0x80123450);
        write_u32(data, character);
        // The id fits nobody, so code 0 has to match through the pointer. Code 7, sent first with
        // the same data, must leave the object alone.
        write_u8(data + 4, 0xEE);
        call(c.message, w, data, 7u);
        EXPECT_EQ(handlers_of_kind(c.kind), std::vector<vaddr>{w}) << "another code";
        call(c.message, w, data, 0u);
        EXPECT_TRUE(handlers_of_kind(c.kind).empty()) << "code 0 by pointer";
        // Only the watcher owns the global pointer; a starter that cleared it would let a second
        // watcher be started beside one still running.
        EXPECT_EQ(read_u32(td::trail_pair_delay), c.clears_pointer ? 0u : 0x80123450u);
    }
}

// The fourth value kept is a size: half the sum of the two floats at +0x38 and +0x3C times a
// factor from game data, (4 + 8) / 2 x 0.5 = 3.
TEST_F(JointEffects, AnEndingEffectBurstsLitPiecesAtItsPosition) {
    std::vector<float> where;
    std::vector<uint32_t> counts;
    neighbours.fake(game::fn::lit_piece_burst, [&](uint8_t* rd, recomp_context* cx) {
        const vaddr d = neighbours.last(game::fn::lit_piece_burst).address("burst");
        for (uint32_t i = 0; i < 3; i++) where.push_back(game::read_f32(rd, d + 8 + 4 * i));
        counts = {game::read_u32(rd, d), game::read_u32(rd, d + 4), game::read_u32(rd, d + 0x5C)};
        where.push_back(game::read_f32(rd, d + 0x14));
    });
    const vaddr e = 0x80660000;
    for (uint32_t i = 0; i < 0x80; i += 4) write_u32(e + i, 0);
    write_u8(e + 0x0C, 7);
    game::write_vec3(rdram, e + 0x40, {1.0f, 2.0f, 3.0f});
    game::write_vec3(rdram, e + 0x4C, {10.0f, 20.0f, 30.0f});
    write_f32(e + 0x38, 4.0f);
    write_f32(e + 0x3C, 8.0f);
    write_f32(0x800A8D3C, 0.5f);
    for (bool offset : {false, true}) {
        where.clear();
        // Bit 0x1000 adds the second vector to the position. The other case sets all twelve bits
        // below it, so testing a wrong bit would show as an added offset.
        write_u32(e + 0x68, offset ? 0x1000u : 0x0FFFu);
        call(game::effect_end_piece_burst, e);
        const float k = offset ? 1.0f : 0.0f;
        EXPECT_EQ(where, (std::vector<float>{1.0f + 10 * k, 2.0f + 20 * k, 3.0f + 30 * k, 3.0f})) << offset;
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{10, 15, 0x00200005}));
    EXPECT_EQ(neighbours.calls_to(game::fn::lit_piece_burst)[0].u32("tag"), 7u);
}

// The end burst's descriptor: the two size-scaled values and the third
// game-data float, then its constants as the lit-piece burst reads them;
// the burst goes out with the effect's tag and group.
TEST_F(JointEffects, TheEndBurstsDescriptorScalesBySizeAndHoldsItsConstants) {
    constexpr vaddr kept = 0x80670000;
    // Copies all 116 bytes of the descriptor to a fixed place during the call, so that the checks
    // can read it after the caller has gone on.
    neighbours.fake(game::fn::lit_piece_burst, [&](uint8_t* rd, recomp_context*) {
        const vaddr d = neighbours.last(game::fn::lit_piece_burst).address("burst");
        for (uint32_t i = 0; i < 116; i += 4) game::write_u32(rd, kept + i, game::read_u32(rd, d + i));
    });
    const vaddr e = 0x80660000;
    for (uint32_t i = 0; i < 0x80; i += 4) write_u32(e + i, 0);
    write_u8(e + 0x0C, 7);
    write_u8(e + 0x01, 1);
    write_f32(e + 0x38, 3.0f);
    write_f32(e + 0x3C, 8.0f);
    write_f32(0x800A8D3C, 0.5f);
    write_f32(0x800A8D40, 0.25f);
    write_f32(0x800A8D44, 7.0f);
    call(game::effect_end_piece_burst, e);
    const auto calls = neighbours.calls_to(game::fn::lit_piece_burst);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{calls[0].u32("tag"), calls[0].u32("group")}), (std::vector<uint32_t>{7, 1}));
    // The mean of 3 and 8 is 5.5, which gives 5.5 x 0.5 = 2.75 and 5.5 x 0.25 = 1.375. The third
    // float of game data is copied without scaling.
    EXPECT_EQ((std::vector<float>{read_f32(kept + 0x14), read_f32(kept + 0x18), read_f32(kept + 0x1C), read_f32(kept + 0x20),
                                  read_f32(kept + 0x24), read_f32(kept + 0x28), read_f32(kept + 0x6C)}),
              (std::vector<float>{2.75f, 1.375f, 7.0f, 0.0f, 8.0f, 8.0f, 1.0f}))
        << "m = (3 + 8) / 2 times the first two floats";
    EXPECT_EQ((std::vector<uint32_t>{read_u16(kept + 0x2C), read_u16(kept + 0x2E), read_u16(kept + 0x30), read_u16(kept + 0x32),
                                     read_u32(kept + 0x34), read_u32(kept + 0x38), read_u16(kept + 0x3C), read_u16(kept + 0x3E),
                                     read_u16(kept + 0x40), read_u32(kept + 0x60), read_u16(kept + 0x64), read_u16(kept + 0x66),
                                     read_u16(kept + 0x68), read_u8(kept + 0x6A)}),
              (std::vector<uint32_t>{0, 255, 0xFFC0, 86, 3, 2, 15, 30, 1, 0x00060600u, 15, 17, 1, 0}));
    std::vector<uint32_t> bytes;
    for (uint32_t at = 0x42; at < 0x5C; at++) bytes.push_back(read_u8(kept + at));
    EXPECT_EQ(bytes, (std::vector<uint32_t>{4, 2, 3, 255, 200, 200, 255, 0, 55, 55, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 1,
                                            36, 0, 0, 0}));
    EXPECT_EQ((std::vector<uint32_t>{read_u8(kept + 0x70), read_u8(kept + 0x71), read_u8(kept + 0x72), read_u8(kept + 0x73)}),
              (std::vector<uint32_t>{0xFF, 0, 0xFF, 0xFF}));
}

// ---- Chain upkeep ----

class JointChainUpkeep : public JointEffects {
protected:
    // Builds a chain directly through the lit object's create routine, with a 344-byte tail,
    // 40-byte points and a ring of 8. This goes round the spray code, so the upkeep tests start
    // from a known, mostly zero tail.
    vaddr chain(vaddr c = character) {
        const vaddr desc = 0x80670000;
        for (uint32_t i = 0; i < 28; i += 4) write_u32(desc + i, 0);
        write_u16(desc + 0x0C, 300);
        write_u16(desc + 0x0E, 0x1A);
        write_u32(desc + 0x10, 14);
        write_u8(desc + 0x15, 8);
        const vaddr o = U32(game::call_address(rdram, &ctx, game::fn::lit_object_create.address, desc, 344u, 40u, 12u, 12u, 12u, 0u, 0u, 0u, 255u, 0u));
        const vaddr t = tail(o);
        for (uint32_t i = 0; i < 344; i += 4) write_u32(t + i, 0);
        write_u32(t, c);
        write_u8(t + 4, read_u8(c + cr::id));
        // These bytes are hook numbers, where 0 is a valid index. Left at 0 they would call the
        // first entry of their tables, so they are set to 0xFF for none.
        for (uint32_t off : {0x34u, 0x35u, 0x36u, 0x37u, 0x38u, 0x39u, 0x48u}) write_u8(t + off, 0xFF);
        return o;
    }
    // A chain whose two points (oldest at x 0, newest at x 10) lie 10 apart
    // along its 20, the head at x 20, its attacks recorded.
    vaddr attacking_chain() {
        // The attack routine is faked, so the tests see just where and with which number an attack
        // would be made. The segment lengths and the total are planted, because the shaping pass
        // that normally works them out is not run.
        neighbours.fake(game::fn::area_attack_at);
        const vaddr o = chain();
        two_points(o);
        game::write_vec3(rdram, o + lo::position, {20.0f, 0.0f, 0.0f});
        write_f32(point(o, 1, 40) + 0x1C, 10.0f);
        write_f32(point(o, 0, 40) + 0x1C, 10.0f);
        write_f32(tail(o) + 0x14C, 20.0f);
        return o;
    }
    // Two points 10 apart, flying at (1, 4, 0) with a half width of 2. The third vector part and
    // all other point fields stay as creation left them.
    void two_points(vaddr o) {
        for (int i = 0; i < 2; i++) {
            const vaddr p = point(o, i, 40);
            game::write_vec3(rdram, p, {10.0f * static_cast<float>(i), 0.0f, 0.0f});
            game::write_vec3(rdram, p + 12, {1.0f, 4.0f, 0.0f});
            write_f32(p + 0x18, 2.0f);
        }
        write_u8(o + lo::live, 2);
        write_u8(o + lo::first_part, 0);
        write_u8(o + lo::end_part, 2);
    }
};

// A chain placed out of every view, or refused its scratch, draws nothing:
// the list goes on where it was, not at the 0 that the visibility test or
// the scratch request leaves in v0.
TEST_F(JointChainUpkeep, AChainOutOfViewOrWithoutScratchLeavesTheListWhereItWas) {
    constexpr vaddr list = 0x80620000;
    const vaddr o = chain();
    two_points(o);
    write_u32(0x800BE628, 0x80600000);  // the viewport records
    // With this flag the chain is tested against the view before it is drawn, and the fake answers
    // that it is out of view. The flag is cleared for the second half, so that the scratch request
    // is reached.
    write_u8(tail(o) + game::joint_chain::flags.offset, game::joint_chain::placed_unseen);
    neighbours.fake(game::fn::sphere_in_view, 0u);
    EXPECT_EQ(U32(call(game::joint_chain_draw, o, list, 0u)), list);
    write_u8(tail(o) + game::joint_chain::flags.offset, 0);
    test::refuse_frame_scratch(neighbours);
    EXPECT_EQ(U32(call(game::joint_chain_draw, o, list, 0u)), list);
}

// Chain points follow the exact parabola instead of moving by the new speed. With t = 2 and g =
// -2, y is 4 x 2 - 4 = 4 while the speed has fallen to 0; moving by the new speed would leave y at
// 0.
TEST_F(JointChainUpkeep, PointsFlyOnExactParabolasAndTheFlagsClear) {
    const vaddr o = chain();
    two_points(o);
    write_f32(tail(o) + 0x20, -2.0f);
    write_f32(tail(o) + 0x30, 0.5f);
    // Bits 0x01 and 0x10 are set for one frame by other passes and cleared here; 0x04 is a lasting
    // option and has to survive.
    write_u8(tail(o) + 0x150, 0x11 | 0x04);
    write_f32(frame_time, 2.0f);
    EXPECT_EQ(call(game::joint_chain_update, o), 1u);
    const vaddr p = point(o, 0, 40);
    EXPECT_EQ(read_f32(p), 2.0f);
    EXPECT_EQ(read_f32(p + 4), 4.0f * 2.0f + 0.5f * -2.0f * 4.0f) << "u.y t + g t^2 / 2";
    EXPECT_EQ(read_f32(p + 16), 0.0f) << "v.y + g t";
    // The half width grows by its rate times the time: 2 + 0.5 x 2.
    EXPECT_EQ(read_f32(p + 0x18), 3.0f);
    EXPECT_EQ(read_u8(tail(o) + 0x150), 0x04u);
    EXPECT_EQ(read_f32(o + lo::light_position), 2.0f);
}

// Two reasons for the update to answer 0: too few points left to form a chain, and a keep-alive
// hook that refuses.
TEST_F(JointChainUpkeep, AShortChainOrARefusingKeepAliveEndsIt) {
    const vaddr o = chain();
    two_points(o);
    write_u8(o + lo::live, 1);
    write_u8(o + lo::first_part, 1);
    EXPECT_EQ(call(game::joint_chain_update, o), 0u) << "flag 0x8 with one point";
    two_points(o);
    // An address with no game routine behind it; a fake is registered there and then put into slot
    // 0 of the hook table, which the tail's byte +0x48 selects.
    constexpr vaddr refuse = 0x15FFFF00;
    neighbours.fake(refuse, 0);
    write_u32(game::joint_chain_data::keep_alive_fns, refuse);
    write_u8(tail(o) + 0x48, 0);
    EXPECT_EQ(call(game::joint_chain_update, o), 0u);
    // The hook is asked before anything else happens, so a refused chain keeps its points where
    // they were.
    EXPECT_EQ(read_f32(point(o, 0, 40)), 0.0f) << "nothing moved";
}

TEST_F(JointChainUpkeep, TheLinkedLightFollowsTheOldestPoint) {
    const vaddr o = chain();
    two_points(o);
    const vaddr controller = 0x80680000, light = 0x80680100;
    write_u32(controller + 0x14, light);
    write_u32(tail(o) + 0x148, controller);
    game::write_vec3(rdram, point(o, 0, 40), {-7.9f, 3.2f, 100.5f});
    // A frame time of 0 keeps the points still, so the light can be compared with the planted
    // place. The light stores whole numbers, cut toward zero: -7.9 becomes -7, not -8.
    write_f32(frame_time, 0.0f);
    call(game::joint_chain_update, o);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light + 0x0E)), -7);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light + 0x10)), 3);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light + 0x12)), 100);
}

// The spacing is a share of the chain's length: 0.25 x 20 = 5. That would leave room for four
// attacks, but a segment makes one at most, so the two segments give two.
TEST_F(JointChainUpkeep, AttacksAreSpacedAlongTheChainOnePerSegment) {
    const vaddr o = attacking_chain();
    write_u16(character + 0x76, 0x4000);
    call(game::joint_chain_attack_a, o);
    const auto hits = neighbours.calls_to(game::fn::area_attack_at);
    ASSERT_EQ(hits.size(), 2u) << "two equal segments at 0.25";
    EXPECT_EQ(hits[0].f32("x"), 20.0f) << "the first at the head";
    EXPECT_EQ(hits[1].f32("x"), 15.0f) << "a quarter of the length on, along the second segment";
    EXPECT_EQ((std::vector<uint32_t>{hits[0].u32("number"), hits[0].u32("launcher"), hits[0].u32("heading")}),
              (std::vector<uint32_t>{28, 2, 0x4000}));
    neighbours.clear_calls();
    // The first segment now has no length, as when the head stands on the newest point. The place
    // within a segment is a division by its length, so this case has to take the point itself.
    write_f32(point(o, 1, 40) + 0x1C, 0.0f);  // the newest point sits at the head's distance 0
    write_f32(tail(o) + 0x14C, 10.0f);
    call(game::joint_chain_attack_along, o, game::float_bits(0.5f), 29u);
    const auto flat = neighbours.calls_to(game::fn::area_attack_at);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].f32("x"), 10.0f) << "an attack in a zero-length segment is made at the point";
    EXPECT_EQ(flat[1].f32("x"), 5.0f);
}

// Half of 20 is 10, so the second attack is 10 from the head, which is the newest point. The
// routine's own result is 0.
TEST_F(JointChainUpkeep, AttackBSpacesHalfTheLengthWithKind29) {
    const vaddr o = attacking_chain();
    EXPECT_EQ(call(game::joint_spray_attacks_half, o), 0u);
    const auto hits = neighbours.calls_to(game::fn::area_attack_at);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].f32("x"), 20.0f);
    EXPECT_EQ(hits[1].f32("x"), 10.0f) << "half the length on: the second point";
    EXPECT_EQ(hits[1].u32("number"), 29u);
}

TEST_F(JointChainUpkeep, TheSprayLightGetsItsBlockAndOwnerOnlyWithAController) {
    const vaddr o = chain();
    const vaddr controller = 0x80680000, at = 0x80681000;
    // Fills the controller with a pattern, so that words the routine does not write can be told
    // from those it sets to 0.
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(controller + i, 0xAAAAAAAA);
    write_f32(0x800A8AF8, 0.75f);
    game::write_vec3(rdram, at, {-7.9f, 3.2f, 100.5f});
    std::vector<uint8_t> templ;
    std::vector<int32_t> position;
    vaddr made = controller;
    // The template and the position are handed by pointer and are read during the call. The
    // returned controller comes from a variable, so the last part can let the light fail.
    neighbours.fake(game::fn::light_at_position, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::light_at_position);
        for (uint32_t i = 0; i < 5; i++) templ.push_back(game::read_u8(rd, received.address("templ") + i));
        for (uint32_t i = 0; i < 3; i++) position.push_back(game::read_s32(rd, received.address("position") + 4 * i));
        cx->r2 = game::reg_of(made);
    });
    EXPECT_EQ(U32(call(game::joint_spray_light_create, o, at, 0x3Cu, 0xFFu, 0xEBu, 0x52u, 7u, 3u)), controller);
    const auto calls = neighbours.calls_to(game::fn::light_at_position);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(templ, (std::vector<uint8_t>{2, 2, 0x01, 0x2C, 34})) << "untimed, routine 2, life 300, channel 34";
    EXPECT_EQ(position, (std::vector<int32_t>{-7, 3, 100}));
    EXPECT_EQ((std::vector<uint32_t>{calls[0].u32("strength"), calls[0].u32("red")}), (std::vector<uint32_t>{0x3C, 0xFF}));
    EXPECT_EQ(test::declared_words(calls[0], 4, 11), (std::vector<uint32_t>{0xEB, 0x52, 255, 0, 36, 7, 3}));
    // The light's settings block, eight floats from +0x18 on. The sixth is the argument 7 turned
    // into a float, and the seventh is the value planted in game data. The word after the block
    // links the controller back to the chain.
    const float block[8] = {35.0f, 5.0f, 110.0f, 1.0f, 0.0f, 7.0f, 0.75f, 127.0f};
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(read_f32(controller + 0x18 + 4 * i), block[i]) << i;
    EXPECT_EQ(read_u32(controller + 0x38), o);
    EXPECT_EQ(read_u32(controller + 0x14), 0xAAAAAAAAu) << "nothing before the block";
    made = 0;
    EXPECT_EQ(call(game::joint_spray_light_create, o, at, 0u, 0u, 0u, 0u, 0u, 0u), 0u) << "no light, no block";
}

// Fixture for the shaping pass, with a chain of three points in a straight line from a head at the
// origin. The newest is at x 10 and the oldest at x 30, so the total is 30 and a distance from the
// head is simply an x value. Speeds of 1, 2 and 3 along z tell which point a spark took its speed
// from.
class JointChainShape : public JointChainUpkeep {
protected:
    void SetUp() override {
        JointChainUpkeep::SetUp();
        o = chain();
        t = tail(o);
        // The live head at the origin, then points at x 10, 20, 30 (oldest).
        game::write_vec3(rdram, o + lo::position, {0.0f, 0.0f, 0.0f});
        for (int i = 0; i < 3; i++) {
            const vaddr p = point(o, 2 - i, 40);
            game::write_vec3(rdram, p, {10.0f * static_cast<float>(i + 1), 0.0f, 0.0f});
            game::write_vec3(rdram, p + 12, {0.0f, 0.0f, static_cast<float>(i + 1)});
            write_f32(p + 0x18, 1.0f);
        }
        write_u8(o + lo::live, 3);
        write_u8(o + lo::first_part, 0);
        write_u8(o + lo::end_part, 3);
        // Neutral settings: the limit equals the chain's length, so nothing is cut, and the fade
        // begins at the full length, so it has no effect. A test changes one of them at a time.
        write_f32(t + 0x28, 30.0f);
        write_u8(t + 0x3A, 200);
        write_f32(t + 0x140, 200.0f);
        write_f32(t + 0x3C, 1.0f);
        write_f32(0x800A8AE8, 16384.0f);
        // Sparks are refused by default, so the tests of trimming and texture do not depend on
        // them.
        neighbours.fake(game::fn::sprite_effect_create, 0);
    }
    uint32_t shape() { return U32(call(game::joint_chain_shape, o)); }
    float x_of(int i) { return read_f32(point(o, i, 40)); }
    vaddr o = 0, t = 0;
};

// The pass adds up segment lengths from the head and cuts where the limit is crossed. At 25 the
// oldest point moves from 30 to 25, which leaves a segment of 5. At 15 the middle point moves to
// 15 and becomes the oldest, and the one beyond it is dropped.
TEST_F(JointChainShape, TheChainIsTrimmedToItsLimitAtTheCrossingPoint) {
    struct Case {
        float limit;
        int count, oldest;
        float oldest_x, oldest_segment;
    };
    for (const Case c : {Case{30.0f, 3, 0, 30.0f, 10.0f}, Case{25.0f, 3, 0, 25.0f, 5.0f}, Case{15.0f, 2, 1, 15.0f, 5.0f}}) {
        // Runs the fixture's setup again for a fresh chain, because the previous case has already
        // moved or dropped points.
        SetUp();
        write_f32(t + 0x28, c.limit);
        EXPECT_EQ(shape(), 1u);
        EXPECT_EQ(read_u8(o + lo::live), static_cast<uint32_t>(c.count)) << c.limit;
        EXPECT_EQ(read_u8(o + lo::first_part), static_cast<uint32_t>(c.oldest)) << c.limit;
        EXPECT_FLOAT_EQ(x_of(c.oldest), c.oldest_x) << c.limit;
        EXPECT_FLOAT_EQ(read_f32(point(o, c.oldest, 40) + 0x1C), c.oldest_segment) << c.limit;
        EXPECT_EQ(read_f32(t + 0x14C), c.limit) << "exactly " << c.limit << " long";
    }
}

// Segment lengths are taken across all three axes by vec3_length (a length
// of 0 moves no point at the cut, so the length itself is tested): a
// slanted newest segment of (6, 8, -24) is 26 long.
TEST_F(JointChainShape, SegmentLengthsAreMeasuredAcrossAllThreeAxes) {
    game::write_vec3(rdram, point(o, 2, 40), {6.0f, 8.0f, -24.0f});
    const test::LengthSpy lengths(neighbours, game::fn::vec3_length, game::vec3_length);
    shape();
    EXPECT_FLOAT_EQ(read_f32(point(o, 2, 40) + 0x1C), 26.0f);
    ASSERT_FALSE(lengths.seen().empty());
    const game::Vec3 first = lengths.seen()[0];
    EXPECT_EQ(std::vector<float>({first.x, first.y, first.z}), std::vector<float>({6.0f, 8.0f, -24.0f}))
        << "the newest point less the head";
}

// The pass looks for a wall on the line from above the character to the head. The distance found
// can shorten the limit of 30 but not raise it.
TEST_F(JointChainShape, AWallCloserThanTheLimitClipsItAFartherOneDoesNot) {
    write_u8(t + 0x150, 0x04);
    // The start is 48 above the character's feet: -40 + 48 = 8. The line handed over is the head
    // at the origin less that start, so its signs are the reverse.
    game::write_vec3(rdram, character + cr::pos, {7.0f, -40.0f, -5.0f});
    float wall = 100.0f;
    neighbours.fake(game::fn::col_segment_test, [&](uint8_t* rd, recomp_context* cx) {
        game::write_f32(rd, neighbours.last(game::fn::col_segment_test).address("out_distance"), wall);
        cx->r2 = 1;
    });
    shape();
    EXPECT_EQ(read_f32(t + 0x14C), 30.0f) << "a wall beyond the maximum does not lengthen it";
    const auto calls = neighbours.calls_to(game::fn::col_segment_test);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ((std::vector<float>{calls[0].f32("x"), calls[0].f32("y"), calls[0].f32("z")}),
              (std::vector<float>{7.0f, 8.0f, -5.0f}))
        << "from 48 above the character";
    EXPECT_EQ((std::vector<float>{calls[0].f32("dx"), calls[0].f32("dy"), calls[0].f32("dz")}),
              (std::vector<float>{-7.0f, -8.0f, 5.0f}))
        << "toward the live head at the origin";
    // The same chain again, now with a wall at 12. The point at 20 is pulled in to 12, and the one
    // at 30 is dropped, so two remain.
    wall = 12.0f;
    shape();
    EXPECT_EQ(read_f32(t + 0x14C), 12.0f);
    EXPECT_EQ(read_u8(o + lo::live), 2u);
}

TEST_F(JointChainShape, TheFarEndFadesAndTextureCoordinatesStayInRange) {
    // The fade starts at half the length, 15 of 30. The newest point at 10 keeps the full 200, the
    // one at 20 gets 200 x 10 / 15 = 133 and the one at 30 gets 0.
    write_f32(t + 0x3C, 0.5f);
    write_f32(0x800A8AE8, 1000.0f);
    write_f32(t + 0x40, 5000.0f);
    write_f32(t + 0x44, 100.0f);
    write_f32(t + 0x144, -16384.0f);
    shape();
    EXPECT_EQ((std::vector<uint32_t>{read_u8(point(o, 2, 40) + 0x20), read_u8(point(o, 1, 40) + 0x20),
                                     read_u8(point(o, 0, 40) + 0x20)}),
              (std::vector<uint32_t>{200, 133, 0}))
        << "full up to half the length, then falling to 0 at the end";
    for (int i = 0; i < 3; i++) {
        const float s = read_f32(point(o, i, 40) + 0x24);
        EXPECT_TRUE(s >= -16384.0f && s <= 1000.0f) << s;
    }
    EXPECT_FLOAT_EQ(read_f32(t + 0x144), -16384.0f + 5000.0f);
    // A scroll that is not a number, or far too large, must come back into range by itself.
    // Otherwise it would spoil the coordinate of each point, frame after frame, as the scroll is
    // carried on.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), 1.0e30f}) {
        write_f32(t + 0x144, bad);
        shape();
        const float s = read_f32(t + 0x144);
        EXPECT_TRUE(s >= -16384.0f && s <= 1000.0f) << bad << " became " << s;
    }
}

// The scroll and every point's coordinate are wrapped by the game's range
// wrap (upper end first, the bottom of the range as a word), so a routine put
// in its place decides them: each coordinate is the wrap of the wrapped
// scroll plus the running length times the rate.
TEST_F(JointChainShape, TheScrollAndCoordinatesGoThroughTheRangeWrap) {
    struct Asked { float value, upper, lower; };
    std::vector<Asked> asked;
    // The fake answers 100, 200, 300 and 400 in turn. Since the coordinates build on the first
    // answer, it can be seen that they use the wrapped scroll and not the raw one. The lower bound
    // arrives as the bits of a float in an integer register.
    neighbours.fake(game::fn::wrap_float_range, [&](uint8_t*, recomp_context* c) {
        asked.push_back({c->f12.fl, c->f14.fl, game::bits_float(c->r6)});
        c->f0.fl = 100.0f * static_cast<float>(asked.size());
    });
    write_f32(0x800A8AE8, 1000.0f);
    write_f32(t + 0x40, 50.0f);
    write_f32(t + 0x44, 2.0f);
    write_f32(t + 0x144, -300.0f);
    shape();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ((std::vector<float>{asked[0].value, asked[0].upper, asked[0].lower}),
              (std::vector<float>{-250.0f, 1000.0f, -16384.0f})) << "the scroll after one frame's step";
    EXPECT_EQ(read_f32(t + 0x144), 100.0f);
    for (int i = 1; i < 4; i++) {
        // From the wrapped 100, with lengths 10, 20 and 30 and a rate of 2, the values asked about
        // are 120, 140 and 160.
        EXPECT_EQ(asked[i].value, 100.0f + 2.0f * 10.0f * static_cast<float>(i)) << i;
        EXPECT_EQ(asked[i].upper, 1000.0f) << i;
        EXPECT_EQ(read_f32(point(o, 3 - i, 40) + 0x24), 100.0f * static_cast<float>(i + 1)) << "newest first, " << i;
    }
}

// Sparks mean that the chain has reached its full length, so the pass compares the length with the
// limit first. While it is too short, even the accumulator stays at 0, and no sparks are saved up.
TEST_F(JointChainShape, SparksLeaveTheChosenPlaceOnlyAtFullLength) {
    std::vector<std::vector<float>> ends;
    const vaddr made = 0x80690000;
    neighbours.fake(game::fn::sprite_effect_create, [&](uint8_t* rd, recomp_context* cx) {
        const vaddr tp = neighbours.last(game::fn::sprite_effect_create).address("source");
        ends.push_back({game::read_f32(rd, tp + 0x1C), game::read_f32(rd, tp + 0x28), game::read_f32(rd, tp + 0x34)});
        cx->r2 = game::reg_of(made);
    });
    // A rate of 1.5 makes one spark and leaves 0.5. A fraction of 0 at +0x84 chooses the near end
    // of the chain.
    write_f32(t + 0x4C, 1.5f);
    write_f32(t + 0x68, 2.0f);  // velocity scale
    write_f32(t + 0x84, 0.0f);  // at the newest point
    write_f32(t + 0x28, 40.0f);
    shape();
    EXPECT_TRUE(ends.empty()) << "below its limit";
    EXPECT_EQ(read_f32(t + 0x134), 0.0f);
    write_f32(t + 0x28, 30.0f);
    draws->script_u32({0, 0, 0, 0, 0, 0, 0});
    shape();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FLOAT_EQ(read_f32(t + 0x134), 0.5f);
    EXPECT_EQ(ends[0][0], ends[0][1]) << "both ends start together at the newest point";
    EXPECT_FLOAT_EQ(ends[0][2], 1.0f);
    const auto calls = neighbours.calls_to(game::fn::sprite_effect_create);
    EXPECT_EQ((std::vector<uint32_t>{calls[0].address("colours"), calls[0].u32("motion"), calls[0].u32("motion2"),
                                     calls[0].u32("end"), calls[0].u32("builder"), calls[0].u32("flip"), calls[0].u32("tail")}),
              (std::vector<uint32_t>{0x800A4AA0, 31, 34, 0, 26, 2, 44}));
    // The two ends of a spark take the speeds of the two oldest points, 2 and 3 along z, times the
    // velocity scale of 2.
    EXPECT_EQ(read_f32(made + 0x110 + 8), 4.0f) << "the second-oldest point's velocity, scaled";
    EXPECT_EQ(read_f32(made + 0x11C + 8), 6.0f) << "the oldest point's velocity, scaled";
    // With the accumulator back at 0 and a rate of 1.0, exactly 1.0 is owed. The comparison is
    // strict, so no spark is made.
    write_f32(t + 0x134, 0.0f);
    write_f32(t + 0x4C, 1.0f);
    ends.clear();
    shape();
    EXPECT_TRUE(ends.empty()) << "an accumulator of exactly 1.0 makes none";
    write_u8(t + 0x150, 0x30);
    write_f32(t + 0x134, 5.0f);
    shape();
    EXPECT_TRUE(ends.empty()) << "hidden in state 15";
}

// Sparks made by the chain pass: each one's template is kept as it was
// handed over, and the direction routine answers a planted offset.
class JointChainSparks : public JointChainShape {
protected:
    static constexpr vaddr made = 0x80690000, kept = 0x806A0000;
    // Replaces the refusing fake with one that keeps all 88 bytes of the template and returns a
    // block the routine can go on to fill. The direction routine answers a fixed offset, so the
    // sines and cosines do not enter into the results.
    void SetUp() override {
        JointChainShape::SetUp();
        neighbours.fake(game::fn::sprite_effect_create, [this](uint8_t* rd, recomp_context* cx) {
            const vaddr from = neighbours.last(game::fn::sprite_effect_create).address("source");
            for (uint32_t i = 0; i < 88; i += 4) game::write_u32(rd, kept + i, game::read_u32(rd, from + i));
            cx->r2 = game::reg_of(made);
        });
        neighbours.fake(game::fn::dir_from_angles, [this](uint8_t* rd, recomp_context*) {
            const auto c = neighbours.last(game::fn::dir_from_angles);
            game::write_vec3(rd, c.address("out"), offset);
        });
        write_f32(t + 0x4C, 1.5f);  // one spark, half of one carried
    }
    std::vector<float> vec(vaddr at) { return {read_f32(at), read_f32(at + 4), read_f32(at + 8)}; }
    game::Vec3 offset{0.25f, 0.5f, 0.75f};
};

// Part way along the chain a spark leaves the point between the two points
// the place falls between, as wide as the chain there and streaked along
// that segment; its own values come from its draws, in their order.
TEST_F(JointChainSparks, ASparkPartWayAlongTakesThePlaceBetweenItsPointsAndItsOwnDraws) {
    // The two neighbours of the chosen place have half widths 2 and 4, so a spark half way between
    // them is placed with 3. The place itself is 0.5 x 30 = 15 from the head.
    write_f32(point(o, 2, 40) + 0x18, 2.0f);  // newest
    write_f32(point(o, 1, 40) + 0x18, 4.0f);
    write_f32(t + 0x84, 0.5f);  // 15 from the head: half way from the middle point to the newest
    // A value is a base plus a draw times a range. Width and length are interleaved: bases 1 and
    // 3, then ranges 2 and 4, so draws 0.5 and 0.25 give 2 and 4. Speed and gravity follow as
    // pairs: 2 + 0.5 x 2 = 3 and -1 + 0.75 x 4 = 2. The last two are the drags.
    const float factors[] = {1.0f, 3.0f, 2.0f, 4.0f, 2.0f, 2.0f, -1.0f, 4.0f, 0.9f, 0.8f};  // +0x58..+0x7C
    for (uint32_t i = 0; i < 10; i++) write_f32(t + 0x58 + 4 * i, factors[i]);
    write_f32(t + 0x8C, 0.125f);
    write_u16(t + 0x54, 20);
    write_u16(t + 0x56, 6);
    write_u16(t + 0x80, 12);
    write_u16(t + 0x82, 21);
    write_u8(t + 0x88, 100);
    write_u8(t + 0x89, 80);
    write_f32(0x800A8AEC, 0.5f);  // width unit
    write_f32(0x800A8AF0, 2.0f);  // length unit
    write_u8(o + game::listed_object::tag, 7);
    write_u8(o + 0x01, 3);
    // A pattern in the kept block shows which template words were really written, and whether the
    // unused ones were cleared to 0.
    for (uint32_t i = 0; i < 88; i += 4) write_u32(kept + i, 0xAAAAAAAAu);
    draws->clear();
    draws->script_unit({0.0f, 0.5f, 0.25f, 0.5f, 0.75f});
    draws->script_u32({2, 10, 0x1AB, 0x85, 200, 3});
    shape();
    EXPECT_EQ(draws->order(), "RRRRRUUUUUU") << "the rate, then wf lf vs g, sprite life yaw pitch alpha flip";
    const auto calls = neighbours.calls_to(game::fn::sprite_effect_create);
    ASSERT_EQ(calls.size(), 1u);
    const auto dir = neighbours.calls_to(game::fn::dir_from_angles);
    // The yaw 0x1AB is cut to its low byte, 0xAB. The pitch 0x85 loses its top bit and becomes 5,
    // and 5 - 63 = -58 is 0xC6 as a byte.
    ASSERT_EQ(dir.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{dir[0].u32("yaw"), dir[0].u32("pitch")}), (std::vector<uint32_t>{0xAB, 0xC6}))
        << "yaw & 0xFF; pitch (& 0x7F) - 63";
    EXPECT_EQ(dir[0].f32("length"), 3.0f) << "the half width between the two points' 4 and 2";
    EXPECT_EQ(vec(kept + 0x1C), (std::vector<float>{15.25f, 0.5f, 0.75f})) << "the place plus the offset";
    // The second end lies one whole segment further toward the old end: 15.25 + 10. The offset
    // counts once for both ends.
    EXPECT_EQ(vec(kept + 0x28), (std::vector<float>{25.25f, 0.5f, 0.75f})) << "then on by the middle point less the newest";
    // The ranges include their ends: the life is 20 + 10 % 7 = 23, and the alpha 100 + 200 % 81 =
    // 138.
    EXPECT_EQ((std::vector<uint32_t>{read_u8(kept), read_u8(kept + 1), read_u16(kept + 2), read_u16(kept + 4),
                                     read_u32(kept + 8), read_u32(kept + 0x0C), read_u32(kept + 0x10), read_u32(kept + 0x40),
                                     read_u8(kept + 0x44), read_u8(kept + 0x45), read_u8(kept + 0x46), read_u8(kept + 0x47)}),
              (std::vector<uint32_t>{20, 0, 0x2203, 23, 0, 0, 0xFFFFFFFFu, 0x40CC05E1u, 138, 255, 0, 7}))
        << "an even draw is sprite 20; life 20 + 10 % 7; alpha 100 + 200 % 81";
    EXPECT_EQ((std::vector<float>{read_f32(kept + 0x14), read_f32(kept + 0x18), read_f32(kept + 0x34), read_f32(kept + 0x38),
                                  read_f32(kept + 0x3C)}),
              (std::vector<float>{1.0f, 8.0f, 1.0f, 0.0f, 1.0f}))
        << "width 2 x 0.5, length 4 x 2";
    for (uint32_t at = 0x48; at < 88; at += 4) EXPECT_EQ(read_u32(kept + at), 0u) << at;
    EXPECT_EQ((std::vector<uint32_t>{calls[0].u32("flip"), calls[0].u32("lights"), calls[0].u32("light_parameter"),
                                     calls[0].u32("tag"), calls[0].u32("group")}),
              (std::vector<uint32_t>{3, 0, 0, 7, 3}));
    namespace cs = game::chain_spark;
    // The second-oldest point moves at 2 along z and the oldest at 3, so the scale of 3 gives 6
    // and 9.
    EXPECT_EQ(vec(made + cs::vel_a), (std::vector<float>{0.0f, 0.0f, 6.0f})) << "the second-oldest point's, times 3";
    EXPECT_EQ(vec(made + cs::vel_b), (std::vector<float>{0.0f, 0.0f, 9.0f})) << "the oldest point's, times 3";
    EXPECT_EQ((std::vector<float>{read_f32(made + cs::gravity.offset), read_f32(made + cs::drag_a.offset),
                                  read_f32(made + cs::drag_b.offset), read_f32(made + cs::shrink.offset)}),
              (std::vector<float>{2.0f, 0.9f, 0.8f, 0.125f}));
    EXPECT_EQ((std::vector<uint32_t>{read_u16(made + cs::fade_below.offset), read_u16(made + cs::fade_step.offset)}),
              (std::vector<uint32_t>{12, 21}));
}

// A place beyond the chain's far end (a fraction above 1) is the oldest
// point, as wide as it and streaked along its segment, never a point
// carried on past the chain.
TEST_F(JointChainSparks, APlaceBeyondTheFarEndIsTheOldestPoint) {
    // No offset this time, so the place can be read directly. The fraction of 1.5 asks for 45 from
    // the head on a chain 30 long.
    offset = {0.0f, 0.0f, 0.0f};
    write_f32(point(o, 0, 40) + 0x18, 1.0f);
    write_f32(t + 0x84, 1.5f);
    shape();
    ASSERT_EQ(neighbours.count(game::fn::sprite_effect_create), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::dir_from_angles)[0].f32("length"), 1.0f);
    EXPECT_EQ(vec(kept + 0x1C), (std::vector<float>{30.0f, 0.0f, 0.0f}));
    // The streak continues along the last segment's direction, from 30 to 40, although the spark
    // itself starts on the oldest point.
    EXPECT_EQ(vec(kept + 0x28), (std::vector<float>{40.0f, 0.0f, 0.0f}));
}

// Flag 0x02 asks for the danger sphere. Its centre is the middle between the head at 0 and the
// oldest point at 30, and the radius of 15 just reaches both.
TEST_F(JointChainShape, TheSequenceSphereSpansHeadToOldest) {
    neighbours.fake(game::fn::danger_sphere_add);
    write_u8(t + 0x150, 0x02);
    shape();
    const auto calls = neighbours.calls_to(game::fn::danger_sphere_add);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ((std::vector<float>{calls[0].f32("x"), calls[0].f32("radius")}), (std::vector<float>{15.0f, 15.0f}));
}

class JointChainDrawing : public JointChainShape {
protected:
    static constexpr vaddr camera_records = 0x800DBFF0, cameras = 0x80610000, list = 0x80620000;
    void SetUp() override {
        JointChainShape::SetUp();
        write_u32(camera_records, cameras);
        // The eye is in front of the chain at its middle and level with it, so the band is widened
        // along y and its half widths can be read straight from the vertices.
        game::write_vec3(rdram, cameras + 0x2F8, {15.0f, 0.0f, 100.0f});
        write_u8(0x800BE9C0, 0);
        write_u32(0x80090B60 + 12 * 107, 0x80611000);  // the chain texture's frames
        // The coordinates rise from 100 at the newest point to 300 at the oldest. That is the
        // normal direction, so no wrap vertices appear unless a test plants a lower value.
        for (int i = 0; i < 3; i++) write_f32(point(o, i, 40) + 0x24, 100.0f * static_cast<float>(3 - i));  // rising to the oldest
    }
    vaddr draw() { return U32(call(game::joint_chain_draw, o, list, 0u)); }
    std::vector<vaddr> loads(vaddr to) {
        std::vector<vaddr> out;
        for (vaddr c = list; c < to; c += 8) {
            if (read_u32(c) == 0x01004008u) out.push_back(read_u32(c + 4));
        }
        return out;
    }
    int16_t s_at(vaddr v) { return static_cast<int16_t>(read_u16(v + 8)); }
};

// Bit 0x02 of the flags is the live head, and it is the single difference between 0x1A and 0x18.
// With it the band also runs from the head to the newest point.
TEST_F(JointChainDrawing, TwoPointsMakeTwoQuadsFromALiveHeadAndOneWithout) {
    // Two points starting at slot 1, so the ring consists of slots 1 and 2 and the first slot is
    // left out.
    write_u8(o + lo::live, 2);
    write_u8(o + lo::first_part, 1);
    write_u16(o + lo::flags, 0x1A);
    const vaddr first = draw();
    EXPECT_EQ(loads(first).size(), 2u);
    EXPECT_EQ(geometry_modes(list, first), (std::vector<std::pair<uint32_t, uint32_t>>{{0xD9E0F9FFu, 0u}, {0xD9FFFFFFu, 0x00200005u}}))
        << "0x001F0600 cleared, then 0x00200005 set";
    const auto first_loads = loads(first);
    EXPECT_EQ(loads(draw()), first_loads) << "the same frame draws into the block its scratch slot keeps";
    write_u16(o + lo::flags, 0x18);
    const vaddr after = draw();
    const auto one = loads(after);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{read_u32(after - 16), read_u32(after - 12), read_u32(after - 8), read_u32(after - 4)}),
              (std::vector<uint32_t>{0x05000204u, 0, 0x05020604u, 0}))
        << "the list ends with the quad's two triangles";
    // Across the line of sight: the band's plus side lies below, the minus side above.
    EXPECT_EQ((std::vector<int16_t>{static_cast<int16_t>(read_u16(one[0])), static_cast<int16_t>(read_u16(one[0] + 2)),
                                    static_cast<int16_t>(read_u16(one[0] + 18))}),
              (std::vector<int16_t>{10, -1, 1}));
    EXPECT_EQ(read_u16(one[0] + 10), 0x47C0u);
    EXPECT_EQ(read_u16(one[0] + 26), 0x4000u);
}

// The chain's other modes: the low word is the two planted chain modes
// together, the high word the texture filter's with the chain's own bits.
TEST_F(JointChainDrawing, TheOtherModesJoinTheChainsTwoModeWords) {
    write_u32(0x800A4AE0, 0x00000010);  // chain mode a
    write_u32(0x800A4AE4, 0x00504800);  // chain mode b
    write_u8(o + lo::live, 2);
    write_u8(o + lo::first_part, 1);
    write_u16(o + lo::flags, 0x1A);
    const vaddr end = draw();
    // Collects the low words of all commands that set the other modes. A single entry with both
    // planted words joined shows that the mode is set once and that neither word is dropped.
    std::vector<uint32_t> lows;
    for (vaddr c = list; c < end; c += 8) {
        if (read_u8(c) == 0xEF) lows.push_back(read_u32(c + 4));
    }
    EXPECT_EQ(lows, std::vector<uint32_t>{0x00504810u});
}

// Seen from the head the coordinate should rise, so 50 after 100 means that the scroll wrapped.
// The pair is stored as 50 - 32768 for the quad that ends there and again as 50 for the quad that
// starts there; the second quad therefore begins two pairs on.
TEST_F(JointChainDrawing, AWrapAddsTwoVerticesWithSLowered) {
    write_f32(point(o, 1, 40) + 0x24, 50.0f);  // below the newest point's 100
    write_u16(o + lo::flags, 0x18);
    const auto q = loads(draw());
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(s_at(q[0] + 32), static_cast<int16_t>(50 - 0x8000)) << "the named pair a turn lower";
    EXPECT_EQ(s_at(q[1]), 50) << "the unchanged copies start the next quad";
    EXPECT_EQ(q[1], q[0] + 64) << "after the copies";
}

// The block holds 8 x 32 + 160 bytes, 13 pairs. Seven points after the live
// head, the first five each lowering s (a wrap's copies take a pair): the
// seventh point's pair is the block's last, and still drawn.
TEST_F(JointChainDrawing, APairEndingExactlyAtTheBlocksEndIsStillDrawn) {
    // The test depends on this ring size, since the block's size follows from it. A change in the
    // fixture should fail here and not in the sums below.
    ASSERT_EQ(read_u8(o + lo::part_count.offset), 8u);
    // With the head's 1000 in front, the values fall five times, down to 500, and then rise twice.
    // Eight pairs plus five copies make the thirteen.
    const float tc[7] = {900, 800, 700, 600, 500, 600, 700};
    for (int i = 0; i < 7; i++) {
        const vaddr p = point(o, 6 - i, 40);
        game::write_vec3(rdram, p, {10.0f * static_cast<float>(i + 1), 0.0f, 0.0f});
        write_f32(p + 0x18, 1.0f);
        write_u8(p + 0x20, 200);
        write_f32(p + 0x24, tc[i]);
    }
    write_u8(o + lo::live, 7);
    write_u8(o + lo::first_part, 0);
    write_u8(o + lo::end_part, 7);
    write_f32(t + 0x144, 1000.0f);
    write_u16(o + lo::flags, 0x1A);
    const auto q = loads(draw());
    ASSERT_EQ(q.size(), 7u);
    EXPECT_EQ(q[6], q[0] + 11 * 32) << "the last quad ends at the block's end";
}

// Hiding needs three things together: option 0x20, state bit 0x10 and a count byte of 0 for single
// player. The two later calls take away one condition each, and the band is back with its three
// quads.
TEST_F(JointChainDrawing, OptionTwentyHidesItInStateFifteenInSinglePlayerOnly) {
    write_u8(t + 0x150, 0x30);
    write_u8(0x800BE616, 0);
    EXPECT_EQ(draw(), list);
    write_u8(0x800BE616, 1);
    EXPECT_EQ(loads(draw()).size(), 3u);
    write_u8(t + 0x150, 0x10);
    write_u8(0x800BE616, 0);
    EXPECT_EQ(loads(draw()).size(), 3u) << "without option 0x20 state 15 hides nothing";
}

// Each pair takes its own end's half width, scroll and alpha: the head pair
// the tail's, every point its own. All lie on the x axis seen from across
// it, so a pair's plus side sits its half width below the axis.
TEST_F(JointChainDrawing, EachPairTakesItsOwnEndsWidthScrollAndAlpha) {
    write_f32(t + game::joint_chain::head_width.offset, 3.0f);
    // The fractions are there to show the rounding: -16383.75 becomes -16383. A scroll of 40000.5
    // becomes 40000, which does not fit a signed halfword and is stored as 40000 - 65536 = -25536.
    write_f32(t + game::joint_chain::fresh_scroll.offset, -16383.75f);
    write_u8(t + 0x3A, 200);
    struct Planted { int index; float width, scroll; uint8_t alpha; };
    for (const Planted p : {Planted{2, 2.0f, 100.25f, 11}, Planted{1, 4.0f, 200.0f, 22}, Planted{0, 5.0f, 40000.5f, 33}}) {
        write_f32(point(o, p.index, 40) + 0x18, p.width);
        write_f32(point(o, p.index, 40) + 0x24, p.scroll);
        write_u8(point(o, p.index, 40) + 0x20, p.alpha);
    }
    write_u16(o + lo::flags, 0x1A);
    const auto q = loads(draw());
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[1], q[0] + 32) << "neighbouring quads share their middle pair";
    std::vector<std::vector<int32_t>> got;
    // Reads four pairs in one run from the first vertex, which works because the coordinates rise
    // and no copies lie between them. Colour and alpha are taken apart, so white can be checked
    // separately.
    for (uint32_t i = 0; i < 8; i++) {
        const vaddr v = q[0] + 16 * i;
        got.push_back({static_cast<int16_t>(read_u16(v)), static_cast<int16_t>(read_u16(v + 2)), s_at(v),
                       read_u16(v + 10), static_cast<int32_t>(read_u32(v + 12) & 0xFF), static_cast<int32_t>(read_u32(v + 12) >> 8)});
    }
    const int32_t white = 0xFFFFFF;
    EXPECT_EQ(got, (std::vector<std::vector<int32_t>>{
                       {0, -3, -16383, 0x47C0, 200, white}, {0, 3, -16383, 0x4000, 200, white},
                       {10, -2, 100, 0x47C0, 11, white}, {10, 2, 100, 0x4000, 11, white},
                       {20, -4, 200, 0x47C0, 22, white}, {20, 4, 200, 0x4000, 22, white},
                       {30, -5, -25536, 0x47C0, 33, white}, {30, 5, -25536, 0x4000, 33, white}}))
        << "s truncates toward zero and keeps its low 16 bits";
}

// A chain placed without joint matrices is tested against the view as one
// sphere from its newest to its oldest point, in the viewport drawn.
TEST_F(JointChainDrawing, AChainPlacedUnseenIsTestedAsTheSphereOfItsEnds) {
    neighbours.fake(game::fn::sphere_in_view, 0u);
    write_u32(0x800BE628, 0x80600000);  // the viewport records
    write_f32(0x800A8AF4, 777.0f);
    write_u8(t + 0x150, game::joint_chain::placed_unseen);
    write_f32(t + game::joint_chain::head_width.offset, 3.0f);
    // The ends are (10, 5, 2) and (30, -3, 8). Their middle is (20, 1, 5), the level distance is
    // the root of 20 x 20 + 6 x 6, and the height is 8 plus two head widths of 3, which makes 14.
    // The middle point lies far away, so using it would show.
    game::write_vec3(rdram, point(o, 2, 40), {10.0f, 5.0f, 2.0f});   // newest
    game::write_vec3(rdram, point(o, 1, 40), {90.0f, 90.0f, 90.0f});  // no part of the sphere
    game::write_vec3(rdram, point(o, 0, 40), {30.0f, -3.0f, 8.0f});   // oldest
    EXPECT_EQ(U32(call(game::joint_chain_draw, o, list, 1u)), list);
    const auto calls = neighbours.calls_to(game::fn::sphere_in_view);
    ASSERT_EQ(calls.size(), 1u);
    // View 1 uses the second entry of both tables: viewport records are 384 bytes long and
    // matrices 64.
    EXPECT_EQ((std::vector<uint32_t>{calls[0].address("viewport"), calls[0].address("matrix")}),
              (std::vector<uint32_t>{0x80600000 + 384, 0x800D9C10 + 64}));
    EXPECT_EQ((std::vector<float>{calls[0].f32("x"), calls[0].f32("y"), calls[0].f32("z"), calls[0].f32("radius"),
                                  calls[0].f32("vertical_radius"), calls[0].f32("far")}),
              (std::vector<float>{20.0f, 1.0f, 5.0f, std::sqrt(436.0f), 14.0f, 777.0f}))
        << "the midpoint, the level distance, the height plus two head widths";
}

TEST_F(JointChainUpkeep, DestroyingAChainRunsHookAThenHookBThenEndsItsLightAndItself) {
    namespace cd = game::joint_chain_data;
    std::vector<std::string> order;
    const auto record = [&](const char* what) {
        return [&order, what](uint8_t*, recomp_context* cx) { order.push_back(what + std::to_string(U32(cx->r4))); };
    };
    neighbours.fake(game::fn::stream_value_const_a, record("A "));
    neighbours.fake(game::fn::stream_value_const_b, record("B "));
    neighbours.fake(game::fn::object_destroy, record("light "));
    neighbours.fake(game::fn::lit_object_destroy_retire, record("retire "));
    neighbours.fake(game::fn::lit_object_destroy_free, record("free "));
    // The hooks use entry 1 in one table and entry 0 in the other, so mixing up the tables or the
    // two tail bytes would change the recorded order.
    write_u32(cd::destroy_a_fns + 4, game::fn::stream_value_const_a.address);
    write_u32(cd::destroy_b_fns, game::fn::stream_value_const_b.address);
    const vaddr o = chain(), controller = 0x80640000;
    write_u8(tail(o) + 0x39, 1);  // the first destroy hook
    write_u8(tail(o) + 0x36, 0);  // the second
    // The chain holds its light by this link. The light has to be ended while the chain still
    // exists, since its own destroy writes back into the chain; with the link at 0 that step is
    // left out.
    write_u32(tail(o) + 0x148, controller);
    const std::string at = std::to_string(o);
    call(game::joint_chain_destroy_retire, o);
    EXPECT_EQ(order, (std::vector<std::string>{"A " + at, "B " + at, "light " + std::to_string(controller), "retire " + at}));
    order.clear();
    write_u32(tail(o) + 0x148, 0);
    call(game::joint_chain_destroy_free, o);
    EXPECT_EQ(order, (std::vector<std::string>{"A " + at, "B " + at, "free " + at})) << "no light linked";
}

TEST_F(JointChainUpkeep, HooksHoldTheAnimationFlagTheOwnerAndCarryTheSound) {
    const vaddr o = chain();
    const vaddr t = tail(o);
    // The chain may continue while the character plays one of the two animations kept here. The
    // number 0xFFFF checks that the comparison treats the halfword as unsigned.
    write_u32(t + 0x158, 0xFFFF);
    write_u32(t + 0x15C, 0xFFFF);
    write_u16(character + cr::anim_id, 0xFFFF);
    EXPECT_EQ(call(game::joint_chain_anim_hold, o), 1u);
    write_u16(character + cr::anim_id, 3);
    EXPECT_EQ(call(game::joint_chain_anim_hold, o), 0u);
    const vaddr registered = 0x80690000;
    write_u8(registered + 0x14, 7);
    // The id list for this switch. Id 5 is missing, so the first call changes nothing; id 6 stands
    // in place 4, and the object pointer is planted in the same place of the second table.
    write_bytes(0x800A8A9C, {1, 2, 3, 4, 6, 8});
    write_u32(0x800E0900 + 4 * 4, registered);
    call(game::joint_chain_owner_flag_set, o);
    EXPECT_EQ(read_u8(registered + 0x14), 7u) << "id 5 is in no slot";
    write_u8(character + cr::id, 6);
    call(game::joint_chain_owner_flag_set, o);
    EXPECT_EQ(read_u8(registered + 0x14), 1u);
    call(game::char_registered_flag_clear_b, o);
    EXPECT_EQ(read_u8(registered + 0x14), 0u);
    neighbours.fake(game::fn::sound_update_position);
    write_u16(t + 0x130, 9);
    call(game::joint_chain_sound_follow, o);
    EXPECT_EQ(neighbours.count(game::fn::sound_update_position), 0u) << "no points";
    two_points(o);
    call(game::joint_chain_sound_follow, o);
    EXPECT_EQ(neighbours.count(game::fn::sound_update_position), 1u);
    const vaddr controller = 0x80680000;
    // The controller knows its chain through +0x38, and the chain knows the controller through
    // +0x148. Detaching starts from the controller and clears the chain's side, so the chain will
    // not try to end a light that has gone.
    write_u32(controller + 0x38, o);
    write_u32(t + 0x148, controller);
    call(game::joint_chain_light_detach, controller);
    EXPECT_EQ(read_u32(t + 0x148), 0u);
}

// The registry is searched in order and only the first slot holding the
// character's id counts, even when that slot holds no object.
TEST_F(JointChainUpkeep, TheRegisteredFlagClearsOnlyTheFirstSlotOfTheId) {
    const vaddr o = chain();  // its character's id is 5
    constexpr vaddr first = 0x80690000, later = 0x80690100;
    struct Case {
        const char* what;
        vaddr slot1;
        uint32_t first_after, later_after;
    };
    for (const Case& c : {Case{"both slots hold objects", first, 0, 7}, Case{"the first slot is empty", 0, 7, 7}}) {
        SCOPED_TRACE(c.what);
        // The id stands in places 1 and 3. In the second case place 1 has no object, and the
        // search must still stop there instead of going on to place 3.
        write_bytes(0x800A8A9C, {1, 5, 3, 5, 6, 8});
        for (uint32_t n = 0; n < 6; n++) write_u32(0x800E0900 + 4 * n, 0);
        write_u32(0x800E0900 + 4 * 1, c.slot1);
        write_u32(0x800E0900 + 4 * 3, later);
        write_u8(first + 0x14, 7);
        write_u8(later + 0x14, 7);
        call(game::char_registered_flag_clear_b, o);
        EXPECT_EQ(read_u8(first + 0x14), c.first_after);
        EXPECT_EQ(read_u8(later + 0x14), c.later_after);
    }
}

// The chain's sound: started at the centre and full volume, moved to the
// oldest point each update, stopped with the chain; a chain without a
// handle (or without points) calls nothing.
TEST_F(JointChainUpkeep, TheChainSoundStartsFollowsTheOldestPointAndStops) {
    neighbours.fake(game::fn::sound_play, 0x1234u);
    neighbours.fake(game::fn::sound_update_position);
    neighbours.fake(game::fn::sound_stop);
    EXPECT_EQ(U32(call(game::joint_chain_sound_start)), 0x1234u);
    ASSERT_EQ(neighbours.count(game::fn::sound_play), 1u);
    EXPECT_EQ(test::declared_words(neighbours.calls_to(game::fn::sound_play)[0], 0, 5),
              (std::vector<uint32_t>{426, 32767, 64, 0, 0}));
    const vaddr o = chain();
    two_points(o);
    // The oldest point has a fractional and a negative coordinate, so the cut toward zero can be
    // checked: -7.9 becomes -7.
    game::write_vec3(rdram, point(o, 0, 40), {-7.9f, 3.5f, 100.2f});  // the oldest
    // Handle 0 means that no sound was started. Both calls have points to work with here, so the
    // silence is due to the handle alone.
    call(game::joint_chain_sound_follow, o);
    call(game::joint_chain_sound_stop, o);
    EXPECT_EQ(neighbours.count(game::fn::sound_update_position) + neighbours.count(game::fn::sound_stop), 0u)
        << "handle 0: no sound";
    write_u16(tail(o) + 0x130, 9);
    call(game::joint_chain_sound_follow, o);
    const auto moved = neighbours.calls_to(game::fn::sound_update_position);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(test::declared_words(moved[0], 0, 10), (std::vector<uint32_t>{9, 32767, 0, 0, 0, U32(-7), 3, 100, 500, 5000}));
    call(game::joint_chain_sound_stop, o);
    const auto stopped = neighbours.calls_to(game::fn::sound_stop);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].u32("handle"), 9u);
}

// Attack hook c spaces kind-29 attacks a fifth of the chain apart.
TEST_F(JointChainUpkeep, AttackCSpacesAFifthOfTheLengthWithKind29) {
    // A fifth of 20 is 4, so the second attack is made at 16. As with the other attack hooks, each
    // of the two segments makes one.
    const vaddr o = attacking_chain();
    EXPECT_EQ(call(game::joint_chain_attack_c, o), 0u);
    const auto hits = neighbours.calls_to(game::fn::area_attack_at);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ((std::vector<float>{hits[0].f32("x"), hits[1].f32("x")}), (std::vector<float>{20.0f, 16.0f}))
        << "at the head, then 4 from it measured along the second segment's line";
    EXPECT_EQ(hits[1].u32("number"), 29u);
}

// Ending the chain's light first unlinks it from its chain, then ends the
// controller in the chosen form.
TEST_F(JointChainUpkeep, TheChainLightsDestroyHandlersUnlinkThenEndTheController) {
    const vaddr o = chain(), controller = 0x80680000;
    write_u32(controller + 0x38, o);
    std::vector<std::string> order;
    const auto record = [&](const char* form) {
        // Records the chain's link at the moment the controller is ended. A value of 0 there
        // proves the order: unlinked first, ended second.
        return [&order, this, o, form](uint8_t*, recomp_context* cx) {
            order.push_back(std::string(form) + " " + std::to_string(U32(cx->r4)) + " link " +
                            std::to_string(read_u32(tail(o) + 0x148)));
        };
    };
    neighbours.fake(game::fn::light_controller_destroy_retire, record("retire"));
    neighbours.fake(game::fn::light_controller_destroy_free, record("free"));
    write_u32(tail(o) + 0x148, controller);
    call(game::joint_chain_light_destroy_retire, controller);
    // The link is planted again because the first call cleared it. Without this the second check
    // would pass even if the free form did no unlinking.
    write_u32(tail(o) + 0x148, controller);
    call(game::joint_chain_light_destroy_free, controller);
    const std::string c = " " + std::to_string(controller) + " link 0";
    EXPECT_EQ(order, (std::vector<std::string>{"retire" + c, "free" + c}));
}

// Fixture for chains made through the spray's own create routine, from a parameter block of 284
// bytes. The block names the slots, the character with its id and joint, the offsets of the two
// emission points, hook numbers and options, and three blocks of settings that go into the tail.
class JointSprays : public JointEffects {
protected:
    static constexpr vaddr params = 0x80670000;
    void SetUp() override {
        JointEffects::SetUp();
        for (uint32_t i = 0; i < 284; i += 4) write_u32(params + i, 0);
        // The low byte is the number of slots; the byte above is set to show that it is ignored.
        // Six slots hold five points.
        write_u32(params, 0x0106);  // six slots
        write_u32(params + 4, character);
        write_u8(params + 8, 5);
        write_u8(params + 9, 1);
        game::write_vec3(rdram, params + 0x0C, {1.0f, 2.0f, 3.0f});
        game::write_vec3(rdram, params + 0x18, {0.0f, 0.0f, 0.0f});
        write_u8(params + 0x38, 0xFF);
        write_u8(params + 0x3B, 0xFF);
        write_u8(params + 0x3E, 77);
        // Each byte from +0x58 on holds its own offset. Finding a value in the tail then tells
        // which parameter byte was copied there.
        for (uint32_t i = 0x58; i < 0x11C; i++) write_u8(params + i, static_cast<uint8_t>(i));
        neighbours.fake(game::fn::light_at_position, 0);
    }
    vaddr make(uint32_t extra = 0) { return U32(call(game::char_joint_lit_model, extra, params, 9u, 0u)); }
};

// The tail keeps the settings 0x0C bytes earlier than the parameter block does, so the byte at
// +0x4C is the one from +0x58. The places tested are the first and last bytes of the three blocks.
TEST_F(JointSprays, TheTailHoldsTheBlockAtItsOffsetsAndTheJointPoints) {
    const vaddr o = make(8);
    ASSERT_NE(o, 0u);
    EXPECT_EQ(read_u32(o + lo::kind), 14u);
    EXPECT_EQ(read_u8(o + lo::part_count), 6u) << "the low byte of the slot word";
    EXPECT_EQ(read_u8(o + game::listed_object::tag), 9u);
    EXPECT_EQ(read_u32(o + lo::lights), 0u) << "an unlit chain";
    EXPECT_EQ(read_u32(o + lo::light_param), 0u);
    const vaddr t = tail(o);
    EXPECT_EQ(read_u32(t), character);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(t + 4), read_u8(t + 5), read_u8(t + 0x3A)}), (std::vector<uint32_t>{5, 1, 77}));
    for (uint32_t at : {0x4Cu, 0x8Fu, 0x90u, 0xD3u, 0xD4u, 0x10Fu}) {
        EXPECT_EQ(read_u8(t + at), (at + 0x0C) & 0xFF) << "the three blocks from +0x58 on, at " << std::hex << at;
    }
    // Joint 1 sits at (100, 50, 0): point A carries its offset, B none.
    EXPECT_EQ(read_f32(t + 0x110), 101.0f);
    EXPECT_EQ(read_f32(t + 0x118), 3.0f);
    EXPECT_EQ(read_f32(t + 0x11C), 100.0f);
    EXPECT_EQ(read_f32(o + lo::position), 101.0f) << "the object starts at point A";
    // The alpha of 77 from the parameters is kept twice, as a byte and here as a float. The scroll
    // beside it starts at the lower end of its range.
    EXPECT_EQ(read_f32(t + 0x140), 77.0f);
    EXPECT_EQ(read_f32(t + 0x144), -16384.0f);
    EXPECT_EQ((std::vector<uint32_t>{read_u32(t + 0x128), read_u32(t + 0x12C), read_u16(t + 0x130), read_u32(t + 0x134),
                                     read_u32(t + 0x138), read_u32(t + 0x13C), read_u32(t + 0x148), read_u32(t + 0x14C),
                                     read_u8(t + 0x150), read_u32(t + 0x154)}),
              std::vector<uint32_t>(10, 0))
        << "accumulators, light link, flags and the extra bytes start at 0";
    EXPECT_EQ(neighbours.count(game::fn::light_at_position), 0u) << "no light without option bit 0";
}

// Both refusals have to come before or undo the creation, since the object list is checked for
// leftovers. The joints are restored in between so that the missing owner is the only reason for
// the second.
TEST_F(JointSprays, RefusalsLeaveNothingMade) {
    write_u32(character + cr::joints, 0);
    EXPECT_EQ(make(), 0u) << "no joint matrices";
    write_u32(character + cr::joints, joints);
    write_u32(params + 4, 0);
    EXPECT_EQ(make(), 0u) << "no owner";
    EXPECT_TRUE(objects(lo::object_class).empty());
}

TEST_F(JointSprays, OptionsBecomeFlagsAndTheHooksRunValueInitLight) {
    constexpr vaddr value_fn = 0x15FFFE00, init_fn = 0x15FFFE40;
    // Records which hook ran and its first argument. The order matters, because the light comes
    // last and the hooks already receive the finished object.
    std::vector<std::pair<char, uint32_t>> order;
    neighbours.fake(value_fn, [&](uint8_t*, recomp_context* cx) {
        order.push_back({'v', U32(cx->r4)});
        cx->r2 = 0x12345;
    });
    neighbours.fake(init_fn, [&](uint8_t*, recomp_context* cx) { order.push_back({'i', U32(cx->r4)}); });
    const vaddr controller = 0x80680000;
    neighbours.fake(game::fn::light_at_position, [&](uint8_t*, recomp_context* cx) {
        order.push_back({'l', 0});
        cx->r2 = game::reg_of(controller);
    });
    write_u32(0x8008F8B8 + 4 * 2, value_fn);
    write_u32(0x8008F8A4 + 4 * 1, init_fn);
    write_u8(params + 0x3B, 2);
    write_u8(params + 0x38, 1);
    // All five option bits are set. Bit 0 asks for a light and is not kept as a flag; bits 1 to 3
    // give 0x0E, and bit 4 becomes 0x20, which adds up to 0x2E.
    write_u8(params + 0x54, 0x1F);
    write_bytes(params + 0x50, {60, 255, 235, 82});
    const vaddr o = make();
    ASSERT_NE(o, 0u);
    const vaddr t = tail(o);
    EXPECT_EQ(read_u8(t + 0x150), 0x2Eu) << "bits 1, 2, 3 stay, bit 4 becomes 0x20";
    EXPECT_EQ(read_u16(t + 0x130), 0x2345u) << "the value hook's 16-bit result";
    EXPECT_EQ(order, (std::vector<std::pair<char, uint32_t>>{{'v', o}, {'i', o}, {'l', 0}}))
        << "the value hook gets the spray in a0";
    EXPECT_EQ(read_u32(t + 0x148), controller);
    const auto light = neighbours.calls_to(game::fn::light_at_position);
    ASSERT_EQ(light.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{light[0].u32("strength"), light[0].u32("red"), light[0].u32("green"), light[0].u32("blue")}),
              (std::vector<uint32_t>{60, 255, 235, 82}));
    EXPECT_EQ(read_u32(controller + 0x38), o);
}

// This start takes its parameters from built-in data and only the character, the tag and two
// animation numbers from the handler object. The checks sample values from the beginning, middle
// and end of the block, so a shifted copy would be noticed.
TEST_F(JointSprays, TheBuiltInChainIsMadeForTheHandlersCharacterAndHoldsItsAnimations) {
    const vaddr h = 0x80690000;
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(h + i, 0);
    write_u8(h + 0x01, 0);
    write_u8(h + game::listed_object::tag, 6);
    write_u32(h + 0x28, character);
    write_u32(h + 0x30, 41);
    write_u32(h + 0x34, 42);
    write_f32(0x800A8B04, -3.5f);   // vertical acceleration
    write_f32(0x800A8B00, 0.625f);  // twice in the last block
    write_u8(character + cr::id, 8);
    const vaddr o = U32(call(game::joint_chain_start_builtin, h));
    ASSERT_NE(o, 0u);
    EXPECT_EQ(read_u8(o + lo::part_count), 15u);
    EXPECT_EQ(read_u8(o + game::listed_object::tag), 6u);
    const vaddr t = tail(o);
    EXPECT_EQ(read_u32(t), character);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(t + 4), read_u8(t + 5), read_u8(t + 0x34), read_u8(t + 0x3A)}),
              (std::vector<uint32_t>{8, 9, 0xFF, 200}));
    EXPECT_EQ(read_f32(t + 0x0C), -147.0f);
    EXPECT_EQ(read_f32(t + 0x20), -3.5f) << "a float of game data";
    EXPECT_EQ(read_f32(t + 0x40), -234.0f);
    EXPECT_EQ(read_u16(t + 0x80), 12u) << "spark fade start";
    EXPECT_EQ(read_f32(t + 0xE0), 0.625f);
    EXPECT_EQ(read_u16(t + 0x10E), 11u) << "the last halfword";
    EXPECT_EQ(read_u8(t + 0x150), 0x0Eu) << "options 0x0F: the light is made, the rest become flags";
    EXPECT_EQ(neighbours.count(game::fn::light_at_position), 1u);
    EXPECT_EQ((std::vector<uint32_t>{read_u32(t + 0x158), read_u32(t + 0x15C)}), (std::vector<uint32_t>{41, 42}));
    // The two numbers from the handler are the animations during which the chain lives on. 42 is
    // the second of them and keeps it; 43 is neither and ends it.
    write_u16(character + cr::anim_id, 42);
    EXPECT_EQ(call(game::joint_chain_anim_hold, o), 1u);
    write_u16(character + cr::anim_id, 43);
    EXPECT_EQ(call(game::joint_chain_anim_hold, o), 0u);
    write_u32(h + 0x28, 0);
    EXPECT_EQ(call(game::joint_chain_start_builtin, h), 0u) << "no character";
}

// Fixture for the spray's update. The settings are zeroed again, so the pattern from the base does
// not act as rates, then a rate of 3.5 and a growth of 1 are set. Chunks and puffs are faked as
// refused, and the spray is made last, because creation copies the block.
class JointSprayUpkeep : public JointSprays {
protected:
    void SetUp() override {
        JointSprays::SetUp();
        for (uint32_t i = 0x58; i < 0x11C; i++) write_u8(params + i, 0);
        write_f32(params + 0x28, 3.5f);  // rate
        write_f32(params + 0x38 - 4, 1.0f);  // growth
        neighbours.fake(game::fn::lit_model_chunk_create, 0);
        neighbours.fake(game::fn::effect_from_template, 0);
        spray = make();
        t = tail(spray);
    }
    // Sets how many chunks and puffs are owed per update. Both rates lie at +0x0C of their
    // settings blocks in the tail, so they can be changed after creation.
    void rates(float chunks, float puffs) {
        write_f32(t + 0x90 + 0x0C, chunks);
        write_f32(t + 0xD4 + 0x0C, puffs);
    }
    uint32_t update() { return U32(call(game::joint_spray_update, spray)); }
    vaddr spray = 0, t = 0;
};

// Three points are laid between the old and the new place of the joint, which moved by 30. Their
// ages are 1, 1 - 1/3.5 and 1 - 2/3.5; with a growth of 1 and a start size of 0, the size equals
// the age.
TEST_F(JointSprayUpkeep, ThreeAndAHalfMakeThreeParticlesWithEvenlySpacedAges) {
    move_joint(character, {130.0f, 50.0f, 0.0f});
    EXPECT_EQ(update(), 1u);
    EXPECT_EQ(read_u8(spray + lo::live), 3u);
    EXPECT_EQ(read_u8(spray + lo::end_part), 3u);
    EXPECT_FLOAT_EQ(read_f32(t + 0x12C), 0.5f);
    const vaddr parts = read_u32(spray + lo::parts);
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(read_f32(parts + 40 * i + 0x18), 1.0f - static_cast<float>(i) / 3.5f) << "size grows by its age";
        EXPECT_EQ(read_f32(parts + 40 * i + 0x24), -16384.0f);
    }
    // The first point starts at the old point A, x 101, and flies by B - A, which is -1 in x, for
    // its age of 1.
    EXPECT_FLOAT_EQ(read_f32(parts), 100.0f) << "from the last point A along B - A for a whole frame";
    EXPECT_FLOAT_EQ(read_f32(t + 0x128), 1.0f - 3.0f / 3.5f) << "the carry";
    EXPECT_FLOAT_EQ(read_f32(t + 0x110), 101.0f + 3.0f * 30.0f / 3.5f) << "the emission points stepped three times";
    EXPECT_EQ(read_f32(spray + lo::position), 131.0f);
    // Now a rate of 0.25 on top of 0.5 owed. The 0.75 is kept and nothing is laid, and the
    // emission points must not move on either, or the next points would leave a gap.
    write_f32(t + 0x24, 0.25f);
    write_f32(t + 0x12C, 0.5f);
    update();
    EXPECT_EQ(read_u8(spray + lo::live), 3u) << "0.75 emits nothing";
    EXPECT_FLOAT_EQ(read_f32(t + 0x12C), 0.75f);
    EXPECT_FLOAT_EQ(read_f32(t + 0x110), 101.0f + 3.0f * 30.0f / 3.5f) << "and keeps its emission points";
}

// The emission points step by their move divided by the accumulator: from
// x = 11 to 131 over 3.5, 120 / 3.5 and 120 x (1 / 3.5) differ in the last
// bit, and so do the points after three steps.
TEST_F(JointSprayUpkeep, EmissionPointsStepByTheirMoveOverTheAccumulator) {
    move_joint(character, {130.0f, 50.0f, 0.0f});
    // The old point A is moved to x 11 so that the path becomes 120 long, a length at which
    // dividing and multiplying by the inverse round differently.
    write_f32(t + 0x110, 11.0f);
    update();
    ASSERT_EQ(read_f32(spray + lo::position), 131.0f);
    const float step = (131.0f - 11.0f) / 3.5f;
    EXPECT_EQ(read_f32(t + 0x110), 11.0f + step + step + step);
}

// A rate of 8.5 lays eight points into six slots: slots 0 to 5 and then 0 and 1. The next is slot
// 2, and with five held the oldest is slot 3.
TEST_F(JointSprayUpkeep, AFullRingDropsItsOldest) {
    write_f32(t + 0x24, 8.5f);
    update();
    EXPECT_EQ(read_u8(spray + lo::live), 5u) << "six slots hold five";
    EXPECT_EQ(read_u8(spray + lo::first_part), 3u);
    EXPECT_EQ(read_u8(spray + lo::end_part), 2u);
}

// Particles flow in all three cases, but chunks and puffs are thrown only with joints present and
// the owner visible. The state flags tell why they were left out: 0x10 for an owner who is not
// visible, 0x01 for missing joints.
TEST_F(JointSprayUpkeep, ChunksAndPuffsNeedJointsAndAVisibleOwner) {
    struct Case {
        bool joints;
        uint8_t visibility;
        size_t thrown;
        uint8_t flags;
    };
    // Without joints the spray is aimed instead. The faked aim of 1000 along z, times the planted
    // factor of 0.01, puts B 10 beyond A.
    neighbours.fake(game::fn::aim_offset_ahead, [this](uint8_t* rd, recomp_context* cx) {
        game::write_vec3(rd, neighbours.last(game::fn::aim_offset_ahead).address("out"), {0.0f, 0.0f, 1000.0f});
    });
    write_f32(0x800A8AE0, 0.01f);
    game::write_vec3(rdram, character + cr::pos, {10.0f, 0.0f, 20.0f});
    for (const Case c : {Case{true, 0x00, 2, 0x00}, Case{true, 0x2F, 0, 0x10}, Case{false, 0x00, 0, 0x01}}) {
        neighbours.clear_calls();
        write_u32(character + cr::joints, c.joints ? joints : 0u);
        write_u8(character + 0x74, c.visibility);
        // Empties the ring and the accumulators, so each case starts alike and lays exactly three
        // particles.
        write_u8(spray + lo::live, 0);
        write_u8(spray + lo::first_part, 0);
        write_u8(spray + lo::end_part, 0);
        write_f32(t + 0x12C, 0.0f);
        rates(2.5f, 2.5f);
        write_f32(t + 0x138, 0.0f);
        write_f32(t + 0x13C, 0.0f);
        // Aimed, the last emitted points are where A and B now are: A 33
        // above the owner, B the aim (0, 0, 1000) x 0.01 beyond it. They
        // stay there.
        const std::vector<float> aimed_a{10.0f, 33.0f, 20.0f}, aimed_b{10.0f, 33.0f, 30.0f};
        if (!c.joints) {
            // The old emission points are set to where the aimed ones will be. The path then has
            // no length, and an unchanged B after the update shows that the aimed points agree
            // with the expected ones.
            for (uint32_t i = 0; i < 3; i++) {
                write_f32(t + 0x110 + 4 * i, aimed_a[i]);
                write_f32(t + 0x11C + 4 * i, aimed_b[i]);
            }
        }
        EXPECT_EQ(update(), 1u);
        if (!c.joints) {
            EXPECT_EQ((std::vector<float>{read_f32(t + 0x11C), read_f32(t + 0x120), read_f32(t + 0x124)}), aimed_b);
        }
        EXPECT_EQ(neighbours.count(game::fn::lit_model_chunk_create), c.thrown) << c.joints << int{c.visibility};
        EXPECT_EQ(neighbours.count(game::fn::effect_from_template), c.thrown);
        EXPECT_EQ(read_u8(t + 0x150) & 0x11u, c.flags);
        EXPECT_EQ(read_u8(spray + lo::live), 3u) << "particles flow all the same";
    }
    EXPECT_EQ(read_f32(spray + lo::position + 4), 33.0f) << "aimed: point A above the owner";
    EXPECT_EQ(neighbours.count(game::fn::aim_offset_ahead), 1u) << "aimed: B follows the owner's aim";
}

TEST_F(JointSprayUpkeep, ChunksAndPuffsAreMadeFromPointAWithTheirFixedWords) {
    std::vector<uint32_t> chunk, puff;
    std::array<float, 3> chunk_velocity{}, puff_velocity{};
    // Each launched inside a cone of radius 10 at speed 1.
    write_f32(t + 0x90 + 0x30, 10.0f);
    write_f32(t + 0x90 + 0x28, 1.0f);
    write_f32(t + 0xD4 + 0x2C, 10.0f);
    write_f32(t + 0xD4 + 0x24, 1.0f);
    test::plant_game_maths(rdram);
    draws->script_unit({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    draws->script_u32({16, 16, 16, 16, 16, 16, 16, 16, 16, 16});
    // Reads the descriptors during the call. The velocity, the flags and the handler numbers are
    // spread over three blocks and the direct arguments, so they are gathered into one list for a
    // single comparison.
    neighbours.fake(game::fn::lit_model_chunk_create, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::lit_model_chunk_create);
        const vaddr d = received.address("descriptor"), render = received.address("render");
        for (uint32_t i = 0; i < 3; i++) chunk_velocity[i] = game::read_f32(rd, received.address("header") + 4 + 4 * i);
        chunk = {game::read_u16(rd, d + 0x0E),
                 game::read_u32(rd, d + 0x10),
                 game::read_u8(rd, d + 0x14),
                 game::read_u8(rd, received.address("header") + 0x18),
                 game::read_u32(rd, render + 4),
                 game::read_u8(rd, render + 0x1D),
                 received.u32("first_routine"),
                 received.u32("tag")};
        cx->r2 = 0;
    });
    neighbours.fake(game::fn::effect_from_template, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::effect_from_template);
        const vaddr tp = received.address("source");
        for (uint32_t i = 0; i < 3; i++) puff_velocity[i] = game::read_f32(rd, tp + 0x48 + 4 * i);
        puff = {game::read_u16(rd, tp + 8), game::read_u32(rd, tp + 0x58), game::read_u8(rd, tp + 0x1D),
                game::read_u8(rd, tp + 0x62), received.u32("kind"), received.u32("payload"), received.u32("group"),
                game::read_u32(rd, tp + 0x68), game::read_u32(rd, tp + 0x6C)};
        cx->r2 = 0;
    });
    write_u8(spray + game::listed_object::group, 3);
    // Owing 1.5 of both makes one chunk and one puff, so the captured values come from a single
    // call each.
    rates(1.5f, 1.5f);
    update();
    EXPECT_EQ(chunk, (std::vector<uint32_t>{0x15, 1, 0xFF, 104, 0x00200005, 7, 1, 9}))
        << "flags, kind, no third handler, motion byte, render word, chunk handler 1, the spray's tag";
    EXPECT_EQ(puff, (std::vector<uint32_t>{8707, 0xC207, 40, 0xFF, 1, 0, 3, 0, 0}))
        << "no payload, the spray's group; the template's last words, the screen size bounds, cleared";
    // Along B - A (-1, -2, -3) plus 5 at byte angle 16 round it, on the
    // line's own basis: the first vector by the cosine, the second by the sine.
    for (const auto& v : {chunk_velocity, puff_velocity}) {
        EXPECT_NEAR(v[0], -5.565853f, 1e-4f);
        EXPECT_NEAR(v[1], -2.626074f, 1e-4f);
        EXPECT_NEAR(v[2], -1.060666f, 1e-4f);
    }
}

// Counts the ticks of use in a byte and adds one to the player's counter when more than 60 have
// gathered. 60 + 3 = 63 raises it from 4 to 5 and starts again at 0, not at the 3 left over.
TEST_F(JointSprayUpkeep, TheOwnerGoingEndsItAndTheUsageCounterCountsPast60) {
    write_f32(t + 0x24, 0.0f);
    const vaddr player = 0x80690000;
    write_u16(player + 0x1AA, 4);
    write_u32(character + cr::player_state, player);
    write_u8(t + 0x151, 60);
    write_u32(frame_ticks, 3);
    update();
    EXPECT_EQ(read_u16(player + 0x1AA), 5u);
    EXPECT_EQ(read_u8(t + 0x151), 0u) << "the excess is lost";
    update();
    EXPECT_EQ(read_u8(t + 0x151), 3u);
    // The spray checks both the id and the record, since a slot can be filled with another
    // character after the first has gone.
    write_u8(character + cr::id, 6);
    EXPECT_EQ(update(), 0u) << "another character in the slot";
    write_u8(character + cr::id, 5);
    write_u32(character, 0);
    EXPECT_EQ(update(), 0u) << "an empty record";
}

// With its rumble flag and a view record, the spray rumbles that view's
// controller each time its countdown runs below 0, then waits 120..140 ticks.
TEST_F(JointSprayUpkeep, TheRumbleWaitsOutItsCountdownOnTheOwnersController) {
    write_f32(t + 0x24, 0.0f);
    std::vector<std::array<uint8_t, 8>> made;
    std::vector<std::vector<uint32_t>> sizes_and_groups;
    // Keeps the 8 bytes of the rumble descriptor with the size, tag and group it was sent with.
    // Duration and strength are random, so the checks further down use ranges.
    neighbours.fake(game::fn::rumble_start, [&](uint8_t* rd, recomp_context*) {
        std::array<uint8_t, 8> d{};
        const auto received = neighbours.last(game::fn::rumble_start);
        game::read_bytes(rd, received.address("descriptor"), d.data(), d.size());
        made.push_back(d);
        sizes_and_groups.push_back(received.words({"block_size", "tag", "group"}));
    });
    write_u8(spray + game::listed_object::group, 3);
    const vaddr view = 0x80692000;
    for (uint32_t i = 0; i < 0x240; i += 4) write_u32(view + i, 0);
    write_u8(view + 0x23D, 2);
    write_u32(frame_ticks, 3);
    write_u16(t + 0x152, 5);
    update();
    EXPECT_TRUE(made.empty()) << "no rumble flag";
    write_u8(t + 0x150, static_cast<uint8_t>(read_u8(t + 0x150) | 0x08));
    update();
    EXPECT_TRUE(made.empty()) << "no view record";
    write_u32(character + cr::camera, view);
    // Sets the countdown again, so the two calls before, without flag or view, cannot have
    // shortened it. With 3 ticks a frame it goes from 5 to 2 and then below 0, which starts the
    // rumble.
    write_u16(t + 0x152, 5);
    update();
    EXPECT_TRUE(made.empty()) << "5 - 3 is not below 0";
    EXPECT_EQ(read_u16(t + 0x152), 2u);
    update();
    ASSERT_EQ(made.size(), 1u);
    const auto& d = made[0];
    EXPECT_EQ(d[0], 1u) << "timed";
    const int duration = static_cast<int16_t>(d[2] << 8 | d[3]);
    EXPECT_GE(duration, 20);
    EXPECT_LE(duration, 40);
    EXPECT_GE(d[4], 2u);
    EXPECT_LE(d[4], 8u);
    // The controller number 2 from the view record is turned into a bit, so the descriptor holds
    // 4.
    EXPECT_EQ(d[5], 1u << 2) << "the view's controller";
    EXPECT_EQ(static_cast<int8_t>(d[6]), -1);
    EXPECT_EQ(sizes_and_groups.at(0), (std::vector<uint32_t>{0, 9, 3})) << "the spray's tag and group";
    const int wait = static_cast<int16_t>(read_u16(t + 0x152));
    EXPECT_GE(wait, 120);
    EXPECT_LE(wait, 140);
}

// ---- The landed callers ----

class JointEffectsWiring : public JointEffects {};

// Enters through the function table at the cue's address, as the game would. The cue takes the
// current character from a global, which has to be planted, and uses stream row 6, which the base
// fixture leaves unset.
TEST_F(JointEffectsWiring, TheCueMakesStreamSixOnTheCurrentCharacter) {
    stream_row(6, {});
    write_u32(0x800D154C, character);
    game::call_address(rdram, &ctx, 0x1506FCC8, character, 0u, 0u, 0u);
    const auto made = objects(lo::object_class);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(read_u32(made[0] + lo::kind), 3u);
    EXPECT_EQ(read_u32(tail(made[0]) + js::character), character);
    EXPECT_EQ(read_u8(made[0] + game::listed_object::tag), 255u);
}

// The cue carries its own parameter block for joint 12, so the test needs no row. The values come
// from several places in the block, which shows that it was copied as a whole and in the right
// position.
TEST_F(JointEffectsWiring, TheJoint12CueMakesASprayHoldingItsBlock) {
    neighbours.fake(game::fn::light_at_position, 0);
    write_u32(0x800D154C, character);
    game::call_address(rdram, &ctx, game::fn::func_1506F1A8.address, character, 0u, 0u, 0u);
    const auto made = objects(lo::object_class);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(read_u32(made[0] + lo::kind), 14u);
    EXPECT_EQ(read_u8(made[0] + lo::part_count), 15u);
    const vaddr t = tail(made[0]);
    EXPECT_EQ(read_u32(t), character);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(t + 4), read_u8(t + 5), read_u8(t + 0x3A)}), (std::vector<uint32_t>{5, 12, 200}));
    EXPECT_EQ(read_f32(t + 0x28), 1200.0f);
    EXPECT_EQ(read_f32(t + 0x40), -187.0f);
    EXPECT_EQ(read_u16(t + 0x54), 30u);
    EXPECT_EQ(read_u32(t + 0xA4), 4u);
    EXPECT_EQ(read_u16(t + 0x10C), 20u);
    EXPECT_EQ(read_f32(t + 0x140), 200.0f);
    EXPECT_EQ(neighbours.count(game::fn::light_at_position), 1u) << "its options ask for a light";
}

// Builds a scene record with command number 54 at +2 and runs it through the scene player. The
// trail gets number 0 from the record's argument and its tag from the scene; the lifetime of 300
// is the command's own.
TEST_F(JointEffectsWiring, SceneCommand54MakesTrailZero) {
    const vaddr record = 0x80600000;
    write_u8(record, 5);
    write_u16(record + 2, 54);
    write_u32(record + 4, 0);
    game::call_address(rdram, &ctx, game::fn::func_1502460C.address, record, 0u, 0u, 0u, 2u, character, 0u, 0u, 7u, 0u);
    const auto made = trails_numbered(0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(read_u8(made[0] + game::listed_object::tag), 7u) << "the scene's tag";
    EXPECT_EQ(static_cast<int16_t>(read_u16(made[0] + lo::timer)), 300);
}

TEST_F(JointEffectsWiring, TheCueEndsTheCurrentCharactersChains) {
    // The base fixture has no handlers for kind 14, so the destroying message and the chain's own
    // destroy are added here. Without them the broadcast would pass the chains by.
    write_u32(game::lit_object_data::kind_message + 4 * 14, game::fn::stream_owner_message_destroy.address);
    write_u32(game::lit_object_data::kind_destroy + 4 * 14, game::fn::joint_chain_destroy_retire.address);
    const vaddr desc = 0x80670000;
    auto make = [&](vaddr c) {
        for (uint32_t i = 0; i < 28; i += 4) write_u32(desc + i, 0);
        write_u32(desc + 0x10, 14);
        write_u8(desc + 0x15, 8);
        const vaddr o = U32(game::call_address(rdram, &ctx, game::fn::lit_object_create.address, desc, 344u, 40u, 12u, 12u, 12u, 0u, 0u, 0u, 255u, 0u));
        // Fills the tail with ones, which sets all hook numbers to none at once. The owner, the id
        // and the light link then need real values; a link left as ones would be taken for a light
        // to be ended.
        for (uint32_t i = 0; i < 344; i += 4) write_u32(tail(o) + i, 0xFFFFFFFFu);
        write_u32(tail(o), c);
        write_u8(tail(o) + 4, read_u8(c + cr::id));
        write_u32(tail(o) + 0x148, 0);
        return o;
    };
    const vaddr mine = make(character), theirs = make(other);
    write_u32(0x800D154C, character);
    game::call_address(rdram, &ctx, 0x15070C18, character, 0u, 0u, 0u);
    EXPECT_FALSE(alive(mine));
    EXPECT_TRUE(alive(theirs));
}

} // namespace joint_stream_test
