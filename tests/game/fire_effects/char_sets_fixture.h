/*
 * Prepares console memory so that the character-bound effects can be created, updated, drawn, told
 * of events and ended through the same pointer tables the game uses. The tables are filled once in
 * SetUp; after that a test calls a creator, finds the new objects by walking the game's lists, and
 * reads what the faked neighbours recorded. A derived fixture must run this SetUp first and add
 * its own fakes afterwards. The message builders share one block of memory, so a message has to be
 * delivered before the next is built.
 */
#pragma once
// A console for the character-bound effect sets: the game's routines
// entered, the real heap and object lists, the class descriptors and
// handler tables the sets' objects end and answer messages through, the
// game's generator with scripted draws, and a character in slot 2.
#include <optional>
#include <vector>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/effects/emitters.h"
#include "game/effects/sprite_effects.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/object_classes.h"
#include "support/random_draws.h"

namespace test {

class CharSetsFixture : public GameFixture {
protected:
    using vaddr = game::vaddr;
    // Fixed addresses of the frame's timing values, which tests rewrite to stretch a frame or
    // choose its parity.
    static constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_parity = 0x800BE9C0;
    // Character records are 812 bytes apart, so slot 2 starts 1624 bytes after slot 0, at
    // 0x800CC928.
    static constexpr vaddr character = 0x800CC2D0 + 812 * 2, other = 0x800CC2D0 + 812 * 3;
    static constexpr vaddr player = 0x800CC2D0;  // slot 0
    static constexpr vaddr message = 0x80600000, scratch = 0x80601000;
    // The two ids differ so that a test can tell an owner matched by id from one matched by
    // address.
    static constexpr uint8_t id = 5, other_id = 9;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // The base set-up comes before this, since the heap is built in its memory and with its
        // context, and the heap must exist before a test creates an object.
        start_game_heap(rdram, &ctx, neighbours, 0x60000);
        plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // One tick and a time of 1.0 make the default frame a single step, so a count of frames is
        // also a count of ticks unless a test changes it.
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        // The three records are cleared before two of them are filled. Slot 0 stays all zero until
        // a test makes a character there.
        for (vaddr c : {character, other, player}) {
            for (uint32_t i = 0; i < 812; i += 4) write_u32(c + i, 0);
        }
        make_character(character, id, {100.0f, 0.0f, 0.0f});
        make_character(other, other_id, {-100.0f, 0.0f, 0.0f});
        bind_classes();
    }

    // Writes just these five fields. A test that has changed another field, such as the joints,
    // has to put it back itself.
    void make_character(vaddr c, uint8_t n, const game::Vec3& p) {
        namespace cr = game::character_record;
        write_u32(c + cr::class_word.offset, 7);
        write_u8(c + cr::type.offset, 10);
        write_u8(c + cr::id.offset, n);
        write_u8(c + cr::life.offset, 6);
        game::write_vec3(rdram, c + cr::pos.offset, p);
    }
    void place(vaddr c, const game::Vec3& p) { game::write_vec3(rdram, c + game::character_record::pos.offset, p); }

    // The message blocks of codes 0 and 45.
    vaddr gone(vaddr c, uint8_t n) {
        // Holds the character's address and then its id in the byte at +4. The whole word is
        // cleared first, so the three bytes after the id are 0 whatever the block held before.
        write_u32(message, c);
        write_u32(message + 4, 0);
        write_u8(message + 4, n);
        return message;
    }
    vaddr swap(vaddr a, uint8_t ia, vaddr b, uint8_t ib) {
        // Two addresses come first, then the two ids as single bytes at +8 and +9, in the same
        // order as the characters.
        write_u32(message, a);
        write_u32(message + 4, b);
        write_u8(message + 8, ia);
        write_u8(message + 9, ib);
        return message;
    }

    // The field supplies the offset inside the class's descriptor, so one helper serves update,
    // draw, message, destroy and free.
    void bind(uint32_t cls, game::RecordField<uint32_t> slot, vaddr routine) {
        write_u32(game::object_class_descriptor_of(cls) + slot.offset, routine);
    }

    // The class routines of the objects the sets make, and the sets' own
    // entries of the game's handler tables.
    void bind_classes() {
        namespace ocd = game::object_class_descriptor;
        namespace sd = game::sprite_data;
        namespace so = game::simple_object_data;
        namespace ld = game::lit_object_data;
        // Lit objects (34): the class routines, kind 12 the trail.
        bind(34, ocd::update, game::fn::lit_object_update.address);
        bind(34, ocd::draw, game::fn::lit_object_draw.address);
        bind(34, ocd::message, game::fn::lit_object_message.address);
        bind(34, ocd::destroy, game::fn::lit_object_kind_destroy.address);
        // Each kind gets the retiring routine, so a lit object can be ended whatever its kind. The
        // loop covers the whole table, up to kind_count.
        for (uint32_t k = 0; k < ld::kind_count; k++) write_u32(ld::kind_destroy + 4 * k, game::fn::lit_object_destroy_retire.address);
        // Update and draw routines are indexed by their own number, 10, while the message table
        // goes by kind, 12. The two must not be mixed up when entries are added.
        write_u32(ld::update_a + 4 * 10, game::fn::trail_age_update.address);
        write_u32(ld::update_b + 4 * 10, game::fn::trail_emit_update.address);
        write_u32(ld::draw_routines + 4 * 10, game::fn::trail_draw.address);
        write_u32(ld::kind_message + 4 * 12, game::fn::trail_message.address);
        // Tracked emitters (42): emitter 4 the spray piece, keep-alive 0.
        bind(42, ocd::update, game::fn::tracked_emitter_update.address);
        bind(42, ocd::message, game::fn::tracked_emitter_message.address);
        write_u32(game::emitter_data::tracked_emit_routines + 4 * 4, game::fn::spray_piece_from_point.address);
        write_u32(game::emitter_data::tracked_conditions, game::fn::trail_spray_keep_alive.address);
        // Handler objects (35): kind 51 the twin beams.
        test::bind_class_routines(rdram, 35, test::simple_object_class_routines);
        // The update handler has its own number, 64; the message, destroy and free tables go by
        // kind, 51.
        write_u32(so::update_handlers + 4 * 64, game::fn::char_beams_update.address);
        write_u32(so::kind_message + 4 * 51, game::fn::char_beams_message.address);
        write_u32(so::kind_destroy + 4 * 51, game::fn::char_beams_destroy_retire.address);
        write_u32(so::kind_free + 4 * 51, game::fn::char_beams_destroy_free.address);
        // The two classes listed here are the handler objects and the sprites, the ones whose
        // kinds and behaviours have message routines bound for the beams.
        write_u32(so::event_classes, 35);
        write_u32(so::event_classes + 4, 86);
        // Sprites (86): streaks behaviour 8, glows behaviour 3.
        bind(86, ocd::update, game::fn::sprite_effect_update.address);
        bind(86, ocd::draw, game::fn::sprite_effect_draw.address);
        bind(86, ocd::message, game::fn::func_1513DF9C.address);
        bind(86, ocd::destroy, game::fn::sprite_effect_kind_destroy.address);
        bind(86, ocd::free, game::fn::sprite_effect_kind_free.address);
        write_u32(sd::motion2_handlers + 4 * 37, game::fn::beam_streak_flicker.address);
        write_u32(sd::motion2_handlers + 4 * 42, game::fn::beam_glow_update.address);
        write_u32(sd::vertex_builders + 4 * 29, game::fn::beam_streak_draw_hook.address);
        // Table a holds the destroy routines and table b the free routines, both indexed by
        // behaviour. The message table further down has its own numbering: 6 for the streaks and 4
        // for the glows.
        write_u32(sd::behaviour_table_a + 4 * 8, game::fn::beam_streak_destroy_retire.address);
        write_u32(sd::behaviour_table_b + 4 * 8, game::fn::beam_streak_destroy_free.address);
        write_u32(sd::behaviour_table_a + 4 * 3, game::fn::beam_glow_destroy_retire.address);
        write_u32(sd::behaviour_table_b + 4 * 3, game::fn::beam_glow_destroy_free.address);
        write_u32(sd::behaviour_messages + 4 * 6, game::fn::beam_streak_message.address);
        write_u32(sd::behaviour_messages + 4 * 4, game::fn::beam_glow_message.address);
    }

    // Copies the addresses into a vector, so a test can go on to call routines that unlink objects
    // without upsetting its own loop.
    std::vector<vaddr> listed(uint32_t cls, uint32_t group = 1) {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + game::listed_object::next)) {
            out.push_back(o);
        }
        return out;
    }
    // Returns 0 when the list is empty and also when it holds more than one object, so a nonzero
    // result proves that exactly one was made.
    vaddr only(uint32_t cls, uint32_t group = 1) {
        const auto all = listed(cls, group);
        return all.size() == 1 ? all[0] : 0;
    }

    std::vector<NeighbourCall> calls_to(vaddr a) const { return neighbours.calls_to(a); }
    // Follows the MIPS calling convention: the first four words are in registers and the rest on
    // the stack, so argument 4 is stack[0].
    static uint32_t word(const NeighbourCall& c, unsigned n) { return n < 4 ? c.args[n] : c.stack[n - 4]; }
    // Reads the argument's bits as a float, without converting the number: the word 0x3F800000
    // comes back as 1.0.
    static float fword(const NeighbourCall& c, unsigned n) { return game::bits_float(word(c, n)); }

    // Empty until SetUp builds it over the neighbours, so a derived fixture may script draws only
    // after calling the base SetUp.
    std::optional<RandomDraws> draws;
};

} // namespace test
