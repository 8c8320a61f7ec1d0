#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "framework_fixture.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/characters/character_record.h"
#include "game/framework/level_objects.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/hud/matrices.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "support/matrix_constants.h"

namespace dbobj_test {

using namespace framework_test;
namespace db = game::dbobj;
namespace cr = game::character_record;

constexpr vaddr table = 0x80640000;
constexpr vaddr masks = 0x80641000;
constexpr vaddr buffers = 0x80641100;
constexpr vaddr timers = 0x80641200;
constexpr vaddr matrix = 0x80641300;
constexpr vaddr scratch = 0x80641400;

// A rotation about an axis through the origin, as the HUD maths builds it.
void rotate_axis(uint8_t* rdram, const test::DeclaredCall& call) {
    const vaddr m = call.address("m");
    const float a = call.f32("angle") * std::numbers::pi_v<float> / 180;
    float x = call.f32("x"), y = call.f32("y"), z = call.f32("z");
    const float len = std::sqrt(x * x + y * y + z * z);
    x /= len, y /= len, z /= len;
    const float s = std::sin(a), co = std::cos(a), t = 1 - co;
    const float r[16] = {t * x * x + co,     t * x * y + s * z, t * x * z - s * y, 0,
                         t * x * y - s * z, t * y * y + co,     t * y * z + s * x, 0,
                         t * x * z + s * y, t * y * z - s * x, t * z * z + co,     0,
                         0,                  0,                  0,                  1};
    for (uint32_t i = 0; i < 16; i++) game::write_f32(rdram, m + 4 * i, r[i]);
}

class DbObjects : public FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        test::plant_matrix_constants(rdram);
        neighbours.fake(game::fn::mtx_rotate_axis_f, [this](uint8_t* mem, recomp_context*) {
            rotate_axis(mem, neighbours.last(game::fn::mtx_rotate_axis_f));
        });
        write_u32(game::dbobjs, table);
        write_u32(game::dbobj_contact_masks, masks);
        write_u32(game::dbobj_vertex_buffers, buffers);
        write_u32(game::dbobj_buffer_timers, timers);
        set_count(4);
    }

    void set_count(uint32_t n) { write_u32(game::dbobj_count, n); }
    static vaddr object(uint32_t i) { return table + db::size * i; }

    std::array<float, 3> transform(vaddr m, float x, float y, float z) {
        call(game::mtx_xform_point, m, game::float_bits(x), game::float_bits(y), game::float_bits(z), scratch, scratch + 4,
             scratch + 8);
        return {read_f32(scratch), read_f32(scratch + 4), read_f32(scratch + 8)};
    }
};

TEST_F(DbObjects, FindByIdTakesTheLowestIndex) {
    write_u8(object(1) + db::id, 7);
    write_u8(object(3) + db::id, 7);
    write_u8(object(2) + db::id, 0);
    struct Case {
        uint32_t id;
        vaddr found;
    };
    for (const Case c : {Case{7, object(1)}, Case{0x107, object(1)}, Case{0, 0}, Case{0x100, 0}, Case{9, 0}}) {
        EXPECT_EQ(U32(call(game::dbobj_find, c.id)), c.found) << c.id;
    }
    set_count(1);
    EXPECT_EQ(call(game::dbobj_find, 7u), 0u);
}

// Free ids: mode 0 counts up from 1 over the second list, mode 1 down from
// 255 - F over the whole table; with every candidate taken each gives its bound.
TEST_F(DbObjects, FreeIdsAndTheirBoundsWhenAllAreTaken) {
    using game::level_objects::first_list_count;
    constexpr vaddr big = 0x80680000;  // room for 258 records
    write_u32(game::dbobjs, big);
    const auto id_of = [](uint32_t i) { return big + db::size * i + db::id; };
    struct Case {
        uint32_t mode, first, from, n, missing, id;
    };
    const Case cases[] = {
        {0, 3, 3, 255, 0, 255},   // 1..255 taken in the second list
        {0, 3, 3, 255, 200, 200},
        {0, 3, 0, 3, 0, 1},       // ids of the first list do not count
        {1, 5, 0, 250, 0, 250},   // 1..250 taken: the top
        {1, 5, 0, 250, 7, 7},
        {1, 5, 0, 249, 0, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n + 1000 * c.mode + 100 * c.missing);
        write_u8(first_list_count, static_cast<uint8_t>(c.first));
        set_count(c.from + c.n);
        for (uint32_t i = 0; i < c.from; i++) write_u8(id_of(i), 0);
        for (uint32_t k = 0; k < c.n; k++) write_u8(id_of(c.from + k), static_cast<uint8_t>(k + 1 == c.missing ? 0 : k + 1));
        EXPECT_EQ(call(game::dbobj_free_id, c.mode), c.id);
    }
}

TEST_F(DbObjects, TheSelectedObjectsListAndVerticesAreCached) {
    using namespace game::level_objects;
    constexpr vaddr big = 0x80680000;  // 256 records, each with its own list
    write_u32(game::dbobjs, big);
    for (uint32_t i = 0; i < 0x100; i++) write_u32(big + db::size * i + db::display_list, 0x80660000 + i);
    write_u32(big + db::size + db::source_vertices, 0x80651000);
    for (const uint8_t index : {0xFF, 9}) {  // none, and past the table
        write_u8(selected, index);
        write_u32(selected_list, 0x1234);
        call(game::dbobj_selected_cache);
        EXPECT_EQ(read_u32(selected_list), 0x1234u);
    }
    write_u8(selected, 1);
    call(game::dbobj_selected_cache);
    EXPECT_EQ(read_u32(selected_list), 0x80660001u);
    EXPECT_EQ(read_u32(selected_vertices), 0x80651000u);
}

TEST_F(DbObjects, MatrixScalesTurnsThenMoves) {
    const vaddr o = object(0);
    write_u16(o + db::pos, 10);
    write_u16(o + db::pos + 2, 20);
    write_u16(o + db::pos + 4, 30);
    write_f32(o + db::height_offset, 5.0f);
    for (uint32_t k = 0; k < 3; k++) write_f32(o + db::scale + 4 * k, 2.0f + static_cast<float>(k));
    call(game::dbobj_build_matrix, matrix, o);
    const auto moved = transform(matrix, 1, 1, 1);
    const float at[3] = {12, 28, 34};
    for (uint32_t k = 0; k < 3; k++) EXPECT_NEAR(moved[k], at[k], 1e-4f) << k;

    // The turn is about x, then z, then y, each by its own angle.
    write_f32(o + db::angles + 0, 90.0f);
    write_f32(o + db::angles + 8, 30.0f);
    write_f32(o + db::angles + 4, 60.0f);
    for (uint32_t k = 0; k < 3; k++) write_f32(o + db::scale + 4 * k, 1.0f);
    write_u16(o + db::pos, 0);
    write_u16(o + db::pos + 2, 0);
    write_u16(o + db::pos + 4, 0);
    write_f32(o + db::height_offset, 0.0f);
    call(game::dbobj_build_matrix, matrix, o);
    call(game::mtx_from_angles, scratch + 0x40, game::float_bits(90.0f), 0u, 0u);
    const auto x_turned = transform(scratch + 0x40, 1, 2, 3);
    call(game::mtx_from_angles, scratch + 0x40, 0u, 0u, game::float_bits(30.0f));
    const auto xz_turned = transform(scratch + 0x40, x_turned[0], x_turned[1], x_turned[2]);
    call(game::mtx_from_angles, scratch + 0x40, 0u, game::float_bits(60.0f), 0u);
    const auto expected = transform(scratch + 0x40, xz_turned[0], xz_turned[1], xz_turned[2]);
    const auto got = transform(matrix, 1, 2, 3);
    for (uint32_t k = 0; k < 3; k++) EXPECT_NEAR(got[k], expected[k], 1e-4f) << k;
}

TEST_F(DbObjects, TouchedByNeedsTheValidBit) {
    write_u32(masks + 4, (1u << 3) | (1u << 9));
    struct Case {
        uint8_t flags;
        int32_t slot;
        uint32_t touched, first;
    };
    for (const Case c : {Case{0x80, -1, 1, 3}, Case{0x80, 3, 1, 3}, Case{0x80, 4, 0, 3}, Case{0x80, 9, 1, 3},
                         Case{0x00, -1, 0, 0}, Case{0x00, 3, 0, 0}}) {
        write_u8(object(1) + db::collision_flags, c.flags);
        EXPECT_EQ(call(game::dbobj_touched_by, object(1), static_cast<uint32_t>(c.slot)), c.touched) << c.slot;
        EXPECT_EQ(call(game::dbobj_first_toucher, object(1)), c.first);
    }
    write_u8(object(2) + db::collision_flags, 0x80);
    EXPECT_EQ(call(game::dbobj_first_toucher, object(2)), 0u);  // valid but empty
}

TEST_F(DbObjects, ContactsRunRoutinesAndCarryRiders) {
    constexpr vaddr contact_routine = 0x15200000;  // an object's own, held in its record
    neighbours.fake(contact_routine);
    // Object 0: routine for players only, carries; touched by slot 2 (a
    // player), slot 5 (not) and slot 26 (never examined).
    write_u32(object(0) + db::contact_routine, contact_routine);
    write_u8(object(0) + db::collision_flags, 0x80 | 0x04 | 0x08 | 0x01);
    write_u32(masks, (1u << 2) | (1u << 5) | (1u << 26));
    // Object 1: routine for everyone, carries.
    write_u32(object(1) + db::contact_routine, contact_routine);
    write_u8(object(1) + db::contact_any, 1);
    write_u8(object(1) + db::collision_flags, 0x80 | 0x04);
    write_u16(object(1) + db::pos_change, 8);
    write_u32(masks + 4, 1u << 5);
    // Object 2: untouched keeps its bits.
    write_u8(object(2) + db::collision_flags, 0x8C);
    for (uint32_t s = 0; s < 25; s++) write_u8(game::character_of_slot(s) + cr::player, s == 2 ? 0 : 0xFF);
    write_f32(game::character_of_slot(5) + cr::pos, 100.0f);

    call(game::dbobj_contacts_process);

    const auto routine_args = neighbours.calls_to(contact_routine);
    ASSERT_EQ(routine_args.size(), 2u);
    EXPECT_EQ(routine_args[0].args[0], object(0));
    EXPECT_EQ(routine_args[1].args[0], object(1));
    EXPECT_EQ(read_u32(masks), 1u << 26);
    EXPECT_EQ(read_u32(masks + 4), 0u);
    EXPECT_EQ(read_u8(object(0) + db::collision_flags), 0x01u);
    EXPECT_EQ(read_u8(object(1) + db::collision_flags), 0x00u);
    EXPECT_EQ(read_u8(object(2) + db::collision_flags), 0x8Cu);
    // Object 0 does not carry (bit 3); object 1 carries slot 5 by its motion.
    EXPECT_EQ(read_f32(game::character_of_slot(5) + cr::pos), 108.0f);
}

TEST_F(DbObjects, RidersTurnWithTheObject) {
    const vaddr rider = game::character_of_slot(4);
    write_f32(game::degrees_to_yaw_steps, 65536.0f / 360.0f);
    struct Case {
        uint16_t heading;
        float turn;
        uint8_t ledge;
        uint16_t standing;
        uint16_t heading_after, yaw_after;
    };
    for (const Case c : {Case{0x1000, 90.0f, 0, 0, 0x5000, 0x1111}, Case{0x0100, -90.0f, 0, 0, 0xFFFF, 0x1111},
                         Case{0xF000, 90.0f, 0, 0, 0x3000, 0x1111}, Case{0x1000, 90.0f, 1, 2, 0x5000, 0x5000},
                         Case{0x1000, 90.0f, 1, 3, 0x5000, 0x1111}}) {
        write_u16(rider + cr::heading, c.heading);
        write_u16(rider + cr::yaw, 0x1111);
        write_u8(rider + cr::ledge_state, c.ledge);
        write_u16(game::char_standing_dbobj + 2 * 4, c.standing);
        write_f32(object(1) + db::angle_change + 4, c.turn);
        call(game::dbobj_carry_character, rider, 1u);
        EXPECT_EQ(read_u16(rider + cr::heading), c.heading_after) << c.heading << " " << c.turn;
        EXPECT_EQ(read_u16(rider + cr::yaw), c.yaw_after) << c.heading << " " << c.turn;
    }
    // No rider, or an object past the table: nothing moves.
    write_u16(rider + cr::heading, 7);
    call(game::dbobj_carry_character, 0u, 1u);
    call(game::dbobj_carry_character, rider, 4u);
    EXPECT_EQ(read_u16(rider + cr::heading), 7u);
}

TEST_F(DbObjects, ThePointAtTheCentreMovesOnlyByThePositionChange) {
    const vaddr o = object(2);
    write_u16(o + db::pos, 100);
    write_u16(o + db::pos + 2, 50);
    write_u16(o + db::pos + 4, static_cast<uint16_t>(-20));
    write_u16(o + db::pos_change, 3);
    write_u16(o + db::pos_change + 2, static_cast<uint16_t>(-4));
    write_u16(o + db::pos_change + 4, 5);
    for (uint32_t k = 0; k < 3; k++) {
        write_f32(o + db::angles + 4 * k, 30.0f + 10 * k);
        write_f32(o + db::angle_change + 4 * k, 7.0f * (k + 1));
    }
    const vaddr point = scratch + 0x40;
    write_f32(point, 100.0f);
    write_f32(point + 4, 50.0f);
    write_f32(point + 8, -20.0f);
    call(game::dbobj_carry_point, 2u, point, point + 4, point + 8);
    EXPECT_FLOAT_EQ(read_f32(point), 103.0f);
    EXPECT_FLOAT_EQ(read_f32(point + 4), 46.0f);
    EXPECT_FLOAT_EQ(read_f32(point + 8), -15.0f);

    // A point off the centre turns with the object's y change.
    for (uint32_t k = 0; k < 3; k++) {
        write_f32(o + db::angles + 4 * k, 0.0f);
        write_f32(o + db::angle_change + 4 * k, 0.0f);
        write_u16(o + db::pos_change + 2 * k, 0);
    }
    write_f32(o + db::angle_change + 4, 90.0f);
    write_f32(point, 110.0f);
    write_f32(point + 4, 50.0f);
    write_f32(point + 8, -20.0f);
    call(game::dbobj_carry_point, 2u, point, point + 4, point + 8);
    EXPECT_NEAR(read_f32(point), 100.0f, 1e-4f);
    EXPECT_NEAR(read_f32(point + 8), -30.0f, 1e-4f);

    // Changes about x and z turn the point about x first, then z: x's turn
    // leaves an offset along x where it is, z's then swings it up or down.
    write_f32(o + db::angle_change + 4, 0.0f);
    write_f32(o + db::angle_change, 90.0f);
    write_f32(o + db::angle_change + 8, 90.0f);
    write_f32(point, 110.0f);
    write_f32(point + 4, 50.0f);
    write_f32(point + 8, -20.0f);
    call(game::dbobj_carry_point, 2u, point, point + 4, point + 8);
    EXPECT_NEAR(read_f32(point), 100.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(read_f32(point + 4) - 50.0f), 10.0f, 1e-3f);
    EXPECT_NEAR(read_f32(point + 8), -20.0f, 1e-3f);

    // A y change turns last: the offset z's turn swung up or down lies on
    // the y axis, so a last turn about y leaves it there.
    write_f32(o + db::angle_change + 4, 90.0f);
    write_f32(point, 110.0f);
    write_f32(point + 4, 50.0f);
    write_f32(point + 8, -20.0f);
    call(game::dbobj_carry_point, 2u, point, point + 4, point + 8);
    EXPECT_NEAR(read_f32(point), 100.0f, 1e-3f);
    EXPECT_NEAR(read_f32(point + 4), 60.0f, 1e-3f);
    EXPECT_NEAR(read_f32(point + 8), -20.0f, 1e-3f);

    // Standing turned 90 about x, the object's own y axis lies along z, so
    // its y change swings an x offset up or down, not across.
    write_f32(o + db::angles, 90.0f);
    write_f32(o + db::angle_change, 0.0f);
    write_f32(o + db::angle_change + 8, 0.0f);
    write_f32(point, 110.0f);
    write_f32(point + 4, 50.0f);
    write_f32(point + 8, -20.0f);
    call(game::dbobj_carry_point, 2u, point, point + 4, point + 8);
    EXPECT_NEAR(read_f32(point), 100.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(read_f32(point + 4) - 50.0f), 10.0f, 1e-3f);
    EXPECT_NEAR(read_f32(point + 8), -20.0f, 1e-3f);
}

// The position change and the turn's shift are summed before they reach the
// point (x + (A + B), not (x + A) + B), at a point where the two differ. The
// quarter turn about y is exact, so the turn moves d = (dx, 0, dz) to (dz, 0, -dx).
TEST_F(DbObjects, ThePositionChangeAndTheTurnAddAsOneShift) {
    neighbours.fake(game::fn::mtx_rotate_axis_f, [this](uint8_t* mem, recomp_context*) {
        const auto call = neighbours.last(game::fn::mtx_rotate_axis_f);
        rotate_axis(mem, call);
        for (uint32_t i = 0; i < 16; i++) {
            const vaddr e = call.address("m") + 4 * i;
            game::write_f32(mem, e, std::round(game::read_f32(mem, e)));
        }
    });
    const vaddr o = object(3);
    write_u16(o + db::pos, 100);
    write_u16(o + db::pos + 2, 50);
    write_u16(o + db::pos + 4, static_cast<uint16_t>(-20));
    write_u16(o + db::pos_change, 3);
    write_u16(o + db::pos_change + 2, static_cast<uint16_t>(-4));
    write_u16(o + db::pos_change + 4, 5);
    write_f32(o + db::angle_change + 4, 90.0f);
    const vaddr point = scratch + 0x40;
    const float px = 125.260185f, pz = 0.769998789f;
    write_f32(point, px);
    write_f32(point + 4, 50.0f);
    write_f32(point + 8, pz);
    call(game::dbobj_carry_point, 3u, point, point + 4, point + 8);
    const float dx = px - 100.0f, dz = pz + 20.0f;
    EXPECT_EQ(read_f32(point), px + (3.0f + (dz - dx))) << "123.769997, not 123.770004";
    EXPECT_EQ(read_f32(point + 4), 46.0f);
    EXPECT_EQ(read_f32(point + 8), pz + (5.0f + (-dx - dz))) << "-40.2601814, not -40.2601852";
}

TEST_F(DbObjects, VertexBuffersAreFreedWhenTheirTimeHasCome) {
    struct Case {
        uint8_t flags, state, kind, timer;
        bool owned;      // the buffer is a heap block of the object's
        bool kept;       // the word still names it afterwards
        uint8_t timer_after;
    };
    const std::vector<Case> cases = {
        {0x01, 0x00, 0, 0, false, false, 0},  // another's buffer, not held: forgotten
        {0x01, 0x80, 0, 0, false, true, 0},   // another's buffer, held: kept
        {0x00, 0x00, 0, 0, true, false, 0},   // freed at once
        {0x00, 0x00, 3, 2, true, true, 1},    // matrix kind 3 waits for its timer
        {0x00, 0x80, 0, 0, true, false, 0},   // held, timer run out
    };
    set_count(static_cast<uint32_t>(cases.size()));
    std::vector<vaddr> blocks;
    for (uint32_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        const vaddr o = object(i);
        write_u8(o + db::flags, c.flags);
        write_u8(o + db::state, c.state);
        write_u8(o + db::matrix_kind, c.kind);
        write_u8(timers + i, c.timer);
        const vaddr b = c.owned ? game::heap::alloc(rdram, &ctx, {64, game::heap::Owner::level}) : 0x80650000 + 0x100 * i;
        blocks.push_back(b);
        write_u32(buffers + 4 * i, b);
    }
    call(game::dbobj_vertex_buffers_release);
    for (uint32_t i = 0; i < cases.size(); i++) {
        EXPECT_EQ(read_u32(buffers + 4 * i), cases[i].kept ? blocks[i] : 0u) << i;
        EXPECT_EQ(read_u8(timers + i), cases[i].timer_after) << i;
        if (cases[i].owned) {
            EXPECT_EQ(read_u32(blocks[i] - 4) >> 24, cases[i].kept ? 1u : 0u) << i;
        }
    }
}

TEST_F(DbObjects, ClearingTheLastOfRemovedObjectsShortensTheTable) {
    neighbours.fake(game::fn::object_destroy);
    set_count(6);
    write_u32(game::dbobj_group_count, 2);
    write_u8(object(3) + db::flags, db::removed);
    write_u8(object(4) + db::flags, db::removed);
    write_u32(object(5) + db::shadow_object, 0x80655000);
    call(game::dbobj_clear, 5u);
    EXPECT_EQ(read_u32(game::dbobj_count), 3u);
    EXPECT_EQ(read_u32(game::dbobj_group_count), 0u);
    EXPECT_EQ(read_u8(object(5) + db::no_collision), 1u);
    EXPECT_EQ(read_u32(object(5) + db::shadow_object), 0u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_destroy).at(0).address("object"), 0x80655000u);

    // An object inside the table stays in it; an index past it still trims.
    call(game::dbobj_clear, 1u);
    EXPECT_EQ(read_u32(game::dbobj_count), 3u);
    EXPECT_EQ(read_u8(object(1) + db::flags), db::removed);
    write_u8(object(2) + db::flags, db::removed);
    call(game::dbobj_clear, 200u);
    EXPECT_EQ(read_u32(game::dbobj_count), 1u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
}

class ObjectSounds : public DbObjects {
protected:
    void SetUp() override {
        DbObjects::SetUp();
        neighbours.fake_all(game::fn::sound_stop, game::fn::sound_stop_deferred);
        neighbours.fake(game::fn::sound_handle_sound_id,
                        [this](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(state); });
        neighbours.fake(game::fn::sound_play_3d_impl, 0x31u);
        neighbours.fake(game::fn::sound_play_at_position, 0x42u);
        o = object(1);
        write_u16(o + db::pos, 10);
        write_u16(o + db::pos + 2, static_cast<uint16_t>(-20));
        write_u16(o + db::pos + 4, 30);
    }

    void update(uint16_t handle, int32_t id, uint32_t flags) {
        neighbours.clear_calls();
        write_u16(o + db::sound, handle);
        call(game::object_sound_update, o, static_cast<uint32_t>(id), 0x18000u, 0xFFFF0200u, 0x300u, flags);
    }

    uint32_t state = 0;
    vaddr o = 0;
};

TEST_F(ObjectSounds, StartsKeepsAndStops) {
    // No handle and a stop: nothing.
    update(0, -1, 0);
    EXPECT_TRUE(neighbours.calls().empty());
    // Still playing the same sound with flag 1: nothing.
    state = 77;
    update(0x25, 77, 1);
    EXPECT_EQ(neighbours.calls().size(), 1u);
    EXPECT_EQ(read_u16(o + db::sound), 0x25u);
    // A stop ends the sound.
    update(0x25, -1, 0);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop).at(0).u32("handle"), 0x25u);
    EXPECT_EQ(read_u16(o + db::sound), 0u);
    // One-shot: played at the object, reusing the handle, and forgotten.
    update(0x25, 77, 4);
    // The object's point and the two distances (near 0x200, far 0x300) in their places.
    EXPECT_EQ(test::declared_words(neighbours.calls_to(game::fn::sound_play_3d_impl).at(0), 0, 11),
              (std::vector<uint32_t>{0x25, 77, 0x8000, 0, 0, 0xFFFFFFFF, 10, 0xFFFFFFEC, 30, 0x200, 0x300}));
    EXPECT_EQ(read_u16(o + db::sound), 0u);
    // One-shot with flag 8: a new sound, the handle kept.
    update(0x25, 77, 4 | 8);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play_3d_impl).at(0).u32("handle"), 0u);
    EXPECT_EQ(read_u16(o + db::sound), 0x25u);
    // Flag 2: the old sound released, a new one started.
    update(0x25, 77, 2);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop_deferred).at(0).u32("handle"), 0x25u);
    EXPECT_EQ(test::declared_words(neighbours.calls_to(game::fn::sound_play_3d_impl).at(0), 0, 11),
              (std::vector<uint32_t>{0, 77, 0x8000, 0, 0, 0xFFFFFFFF, 10, 0xFFFFFFEC, 30, 0x200, 0x300}));
    EXPECT_EQ(read_u16(o + db::sound), 0x31u);
    // Otherwise a positioned sound that follows the object.
    update(0, 77, 0);
    const auto follow = neighbours.calls_to(game::fn::sound_play_at_position).at(0);
    EXPECT_EQ(test::declared_words(follow, 0, 8),
              (std::vector<uint32_t>{77, 10, 0xFFFFFFEC, 30, 0x18000, 0x300, 0x200, game::fn::dbobj_sound_follow.address}))
        << "the positioned sound takes the whole volume word";
    EXPECT_EQ(read_u16(o + db::sound), 0x42u);
}

TEST_F(DbObjects, FollowedSoundTakesTheObjectsPosition) {
    constexpr vaddr slot = 0x80656000;
    constexpr vaddr word = 0x80656100;
    write_u16(object(0) + db::pos, 5);
    write_u16(object(0) + db::pos + 4, 7);
    struct Case {
        vaddr object;
        uint32_t word, flag;
        uint32_t result, flag_after;
        bool copied;
    };
    for (const Case c : {Case{0, 0, 0, 1, 0, false}, Case{object(0), 1, 1, 0, 1, true}, Case{object(0), 0, 1, 1, 1, false},
                         Case{object(0), 0, 0, 0, 1, true}}) {
        write_u32(slot + 0x18, c.object);
        write_u32(slot + 0x1C, c.flag);
        write_u32(word, c.word);
        write_u16(slot + 2, 0xEEEE);
        EXPECT_EQ(call(game::dbobj_sound_follow, slot, 0u, word, 0u), c.result);
        EXPECT_EQ(read_u32(slot + 0x1C), c.flag_after);
        EXPECT_EQ(read_u16(slot + 2), c.copied ? 5u : 0xEEEEu);
    }
    // Retuning names the follow routine, the object and flag word 0.
    neighbours.fake(game::fn::sound_positional_set_by_owner);
    call(game::dbobj_sounds_retune, object(0), 100u, 200u);
    const auto r = neighbours.calls_to(game::fn::sound_positional_set_by_owner).at(0);
    EXPECT_EQ(test::declared_words(r, 0, 5), (std::vector<uint32_t>{game::fn::dbobj_sound_follow.address, object(0), 0, 100, 200}));
}

TEST_F(DbObjects, CollisionCheckOfThreeRoomsStopsOnABadVertex) {
    constexpr vaddr triangles = 0x80657000;
    for (uint32_t i = 0; i < 6; i++) write_u32(triangles + 4 * i, 0x80100000 + 16 * i);
    write_u32(0x800DBDD8, triangles);
    write_u32(0x800DBE18, 2);
    write_u32(game::current_room, 5);
    write_u32(triangles + 20, 0x00100000);
    call(game::col_triangles_check, 1u, 2u, 3u);  // not one of the three rooms
    EXPECT_EQ(read_u32(0x800DBF9C), 0u);
    write_u32(game::current_room, 0x36);
    const auto stop = stop_of([&] { call(game::col_triangles_check, 1u, 2u, 3u); });
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(read_u32(game::run_phase), game::fatal_word(game::FatalCode::GFX_LIST_CHECK));
    write_u32(triangles + 20, 0x80100002);  // not word aligned
    EXPECT_TRUE(stop_of([&] { call(game::col_triangles_check, 1u, 2u, 3u); }).has_value());
    write_u32(triangles + 20, 0x80100000);
    call(game::col_triangles_check, 1u, 2u, 3u);
    EXPECT_EQ(read_u32(0x800DBF9C), 1u);
    EXPECT_EQ(read_u32(0x800DBFA4), 3u);
}

} // namespace dbobj_test
