/*
 * Builds a small emulated world in which lit and handler objects can be created, updated, drawn
 * and destroyed through dispatch tables in emulated memory. SetUp starts the heap, binds both
 * object classes, fills the destroy, free and message tables with a default for every kind, and
 * then writes the rows the streams, ribbons and trails use. That order matters, because the loops
 * over all kinds would wipe out the specific rows if they ran later. The helpers at the end read
 * results back: whether an object is still listed, what its part counters say and which words a
 * draw wrote.
 */
#pragma once
// The ribbons' world for tests: the real heap, object lists, lit and handler
// objects with the game-data tables that pick the streams', wavy ribbons' and
// ground trails' stages, draws, messages and destroy forms; a character with
// joint matrices; render-state routines that record and hand the cursor back.
#include <vector>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/falling_streams.h"
#include "game/debris_effects/ground_trails.h"
#include "game/debris_effects/wavy_ribbons.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/joint_matrices.h"
#include "support/object_classes.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/attacks.h"
#include "game/debris_effects/bound_groups.h"

namespace ribbon_objects_test {

using game::vaddr;
namespace lo = game::lit_object;
namespace ld = game::lit_object_data;
namespace so = game::simple_object;
namespace sd = game::simple_object_data;
namespace cr = game::character_record;
namespace ocd = game::object_class_descriptor;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_parity = 0x800BE9C0;
// The character is record 4 of an array with 812-byte records, so it lies at 0x800CC2D0 + 3248 =
// 0x800CCF80. The same 812 is the length make_character clears.
constexpr vaddr character = 0x800CC2D0 + 812 * 4, joints = 0x80500000;
constexpr vaddr rs_routines[] = {game::fn::rs_set_texture.address, game::fn::rs_set_combine.address, game::fn::rs_set_geometry_mode.address, game::fn::rs_set_othermode.address, game::fn::rs_set_env_color.address};
// The ground trail's destroy forms (another family's) unlink it first.
constexpr vaddr list = 0x80600000, scratch_block = 0x80610000;

class RibbonObjects : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x60000);
        test::plant_game_maths(rdram);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // One tick and a frame time of 1.0 mean that an amount scaled by either comes out as its
        // plain per-tick value, which keeps expected numbers in the tests simple.
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        write_u8(frame_parity, 1);
        test::bind_class_routines(rdram, lo::object_class, test::lit_object_class_routines);
        test::bind_class_routines(rdram, so::object_class, test::simple_object_class_routines);
        // Both broadcasts reach lit and handler objects.
        for (vaddr classes : {ld::event_classes, sd::event_classes}) {
            // Each class list has two entries, the lit class in the first word and the handler
            // class in the word after it.
            write_u32(classes, lo::object_class);
            write_u32(classes + 4, so::object_class);
        }
        // Every kind gets the plain retire and free routines and no message routine, so an object
        // of a kind no test configures can still be destroyed through the tables.
        for (uint32_t k = 0; k < ld::kind_count; k++) {
            write_u32(ld::kind_destroy + 4 * k, game::fn::lit_object_destroy_retire.address);
            write_u32(ld::kind_free + 4 * k, game::fn::lit_object_destroy_free.address);
            write_u32(ld::kind_message + 4 * k, 0);
        }
        for (uint32_t k = 0; k < sd::kind_count; k++) {
            write_u32(sd::kind_destroy + 4 * k, game::fn::simple_object_destroy_retire.address);
            write_u32(sd::kind_free + 4 * k, game::fn::simple_object_destroy_free.address);
            write_u32(sd::kind_message + 4 * k, 0);
        }
        // The streams.
        write_u32(ld::update_a + 4 * 9, game::fn::stream_fall_step.address);
        write_u32(ld::update_b + 4 * 9, game::fn::stream_emit_step.address);
        write_u32(ld::update_c + 4 * 7, game::fn::column_fade_ramp.address);
        write_u32(ld::draw_routines + 4 * 9, game::fn::func_151CDE20.address);
        write_u32(ld::kind_destroy + 4 * 11, game::fn::column_destroy_retire.address);
        write_u32(ld::kind_free + 4 * 11, game::fn::column_destroy_free.address);
        write_u32(sd::kind_message + 4 * 30, game::fn::column_entity_message.address);
        // The wavy ribbons.
        write_u32(ld::update_b + 4 * 15, game::fn::wavy_ribbon_record_step.address);
        write_u32(ld::update_c + 4 * 3, game::fn::wavy_ribbon_trim_wave_step.address);
        write_u32(ld::draw_routines + 4 * 15, game::fn::func_151CF380.address);
        write_u32(ld::kind_message + 4 * 17, game::fn::func_151CF844.address);
        // The ground trails and their followers.
        write_u32(sd::update_handlers + 4 * 95, game::fn::ground_trail_controller_update.address);
        write_u32(sd::kind_destroy + 4 * 72, game::fn::ground_trail_controller_destroy_retire.address);
        write_u32(sd::kind_free + 4 * 72, game::fn::ground_trail_controller_destroy_free.address);
        write_u32(ld::update_b + 4 * 17, game::fn::ground_trail_update.address);
        write_u32(ld::update_c + 4 * 6, game::fn::ground_trail_shape_step.address);
        write_u32(ld::draw_routines + 4 * 18, game::fn::ground_trail_draw.address);
        write_u32(ld::kind_destroy + 4 * 19, game::fn::ground_trail_destroy_retire.address);
        neighbours.fake(game::fn::ground_trail_destroy_retire, [](uint8_t* rd, recomp_context* cx) {
            // The trail's address is copied out of r4 before the first call. r4 is an argument
            // register that a called routine may overwrite, so reading it again for the second
            // call could pass on something else.
            const vaddr t = U32(cx->r4);
            game::call(rd, cx, game::ground_trail_unlink_follower, t);
            game::call(rd, cx, game::lit_object_destroy_retire, t);
        });
        // Each render-state fake returns the list cursor it was handed, so the draw under test
        // carries on at the same address and words() shows just what the draw itself wrote.
        for (vaddr r : rs_routines) neighbours.fake(r, [](uint8_t*, recomp_context* cx) { cx->r2 = cx->r4; });
        neighbours.fake(game::fn::char_hit_from_object);
        make_character(character, 9);
    }

    // Clears the whole record before setting its fields, so calling it again on the same address
    // leaves nothing from the earlier character. All characters made here share the one joints
    // block, so moving a joint for one moves it for the others.
    void make_character(vaddr c, uint8_t id) {
        for (uint32_t i = 0; i < 812; i += 4) write_u32(c + i, 0);
        write_u32(c + cr::class_word.offset, 7);
        write_u8(c + cr::id.offset, id);
        write_u32(c + cr::joints.offset, joints);
        // Four joints, 64 bytes apart, start as matrices with no translation. Joint numbers from 4
        // up are not written here.
        for (uint32_t j = 0; j < 4; j++) test::write_float_matrix(rdram, joints + 64 * j, test::translation_matrix(0, 0, 0));
        write_f32(c + cr::scale_x.offset, 1.0f);
    }

    // Walks the list heads of groups 0 and 1 for the class, following the link at +8 until it is
    // 0. An object in another group or under another class counts as not listed.
    bool listed(vaddr o, uint32_t cls) {
        for (uint32_t g = 0; g < 2; g++) {
            for (vaddr p = read_u32(game::object_list_head(g, cls)); p != 0; p = read_u32(p + 8)) {
                if (p == o) return true;
            }
        }
        return false;
    }
    vaddr payload(vaddr lit) { return read_u32(lit + lo::tail.offset); }
    // The counters are signed bytes, so 0xFF reads as -1 rather than 255.
    int count(vaddr lit) { return static_cast<int8_t>(read_u8(lit + lo::live.offset)); }
    int oldest(vaddr lit) { return static_cast<int8_t>(read_u8(lit + lo::first_part.offset)); }
    int next(vaddr lit) { return static_cast<int8_t>(read_u8(lit + lo::end_part.offset)); }
    // The parts pointer is read afresh on each call and i is not range-checked. With size 0x20,
    // part 3 lies 0x60 bytes past the pointer.
    vaddr point(vaddr lit, int i, uint32_t size) { return read_u32(lit + lo::parts.offset) + size * static_cast<uint32_t>(i); }
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
    std::vector<float> vec(vaddr a) {
        const game::Vec3 v = game::read_vec3(rdram, a);
        return {v.x, v.y, v.z};
    }

    // Display-list words from list to end.
    std::vector<uint32_t> words(vaddr end) {
        // The end is exclusive, so an end equal to list gives an empty vector, which is how a draw
        // that wrote nothing appears.
        std::vector<uint32_t> w;
        for (vaddr a = list; a < end; a += 4) w.push_back(read_u32(a));
        return w;
    }
};

} // namespace ribbon_objects_test
