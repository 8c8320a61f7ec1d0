/*
 * Routines under test run on guest memory, and what they hand to their neighbours is caught by
 * fakes that copy the bytes behind the pointers into vectors. SetUp fills the handler tables and
 * tuning values those routines read, then installs the fakes. A test makes an emitter with one of
 * the helpers, calls or messages it, and compares the copies by offset. The answers for visibility
 * and floor are plain members read at each call, so a test can change them between calls. A
 * derived fixture must run this SetUp before adding its own fakes.
 */
#pragma once
// Room 52's switch and emitters, the shot sparks and the framed sounds on
// the real heap, object lists and entity initialisers, with the generator
// scripted and the other subsystems' routines recording: each fake keeps
// the records it was handed as they were at the call.
#include <array>
#include <vector>

#include "declared_words.h"
#include "entity_setup_fixture.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/tank.h"
#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/block4/power_emitters.h"
#include "game/behaviours/block4/shot_marks.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/entity_handler_objects.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/rumble.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/floor_contact.h"
#include "game/lights/view_shake.h"
#include "game/scripting/bot_board.h"

class BlockFourEmitters : public LevelEntitySetup {
protected:
    static constexpr vaddr characters = 0x800CC2D0;
    // Bytes from one character to the next, so character(4) is 0x800CC2D0 + 3248 = 0x800CCF80.
    static constexpr uint32_t char_size = 812;

    // One broadcast as it was sent. The words stay 0 when it carried no data, and the text is
    // filled for code 53 only.
    struct Event {
        uint32_t code;
        std::array<uint32_t, 3> words;
        std::string text;  // the 9 bytes a named switch points at
    };
    // A copy is needed because such records often lie in the calling routine's stack frame, which
    // is reused once it returns. The accessors take byte offsets into the copy and do not check
    // them, so an offset must fit the size given to record.
    struct Recorded {
        test::DeclaredWords args;
        std::vector<uint32_t> sizes;  // a spray's size list
        std::vector<uint8_t> block;  // the record the first argument points at
        std::vector<uint8_t> block2;
        std::array<uint8_t, 48> ranges{};
        uint32_t u32(uint32_t at) const { return be(block, at); }
        uint16_t u16(uint32_t at) const { return static_cast<uint16_t>(block[at] << 8 | block[at + 1]); }
        float f32(uint32_t at) const { return std::bit_cast<float>(u32(at)); }
        uint32_t u32b(uint32_t at) const { return be(block2, at); }
        float f32b(uint32_t at) const { return std::bit_cast<float>(u32b(at)); }
        // Guest memory is big-endian, so the first byte is the highest: 24 EC 00 08 reads as
        // 0x24EC0008.
        static uint32_t be(const std::vector<uint8_t>& b, uint32_t at) {
            return uint32_t{b[at]} << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
        }
    };

    void SetUp() override {
        LevelEntitySetup::SetUp();
        namespace sd = game::simple_object_data;
        // The broadcaster and the object dispatch look their targets up in these game data tables.
        // A kind without an entry here has no handler to reach in the test.
        write_u32(sd::event_classes, game::simple_object::object_class);
        write_u32(sd::event_classes + 4, game::simple_object::object_class_b);
        write_u32(sd::kind_message + 4 * 45, 0x15104FF8);
        write_u32(sd::kind_message + 4 * 46, 0x15105548);
        write_u32(sd::kind_message + 4 * 47, 0x15105848);
        write_u32(sd::update_handlers + 4 * 60, 0x15104C44);
        write_u32(sd::update_handlers + 4 * 61, 0x151050B0);
        write_u32(sd::update_handlers + 4 * 68, 0x15105BC8);
        // One tick for each frame, so rates count directly as amounts for one update.
        write_u32(0x800BE9A4, std::bit_cast<uint32_t>(1.0f));  // frame_time
        neighbours.fake(game::fn::broadcast_event, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall call = neighbours.last(game::fn::broadcast_event);
            // Only the low byte of the message word is the code.
            Event e{call.u32("message") & 0xFF, {}, {}};
            const vaddr data = call.address("data");
            if (data != 0) {
                for (uint32_t i = 0; i < 3; i++) e.words[i] = read_u32(data + 4 * i);
                // For code 53 the second data word is itself an address, and nine bytes are read
                // from there whatever they hold.
                if (e.code == 53) {
                    for (uint32_t i = 0; i < 9; i++) e.text += static_cast<char>(read_u8(e.words[1] + i));
                }
            }
            // The event is stored before it is forwarded, so events sent by its receivers come
            // after it in the list.
            events.push_back(e);
            if (forward_events) game::broadcast_event(r, c);
        });
        neighbours.fake(game::fn::object_hidden_in_all_views,
                        [this](uint8_t*, recomp_context* c) { c->r2 = all_hidden; });
        // x = the radius, z = the angle: each strike's pieces tell where they came from.
        neighbours.fake(game::fn::polar_to_xz, [this](uint8_t*, recomp_context*) {
            const test::DeclaredCall call = neighbours.last(game::fn::polar_to_xz);
            write_f32(call.address("x"), call.f32("radius"));
            write_f32(call.address("z"), static_cast<float>(call.u32("angle")));
        });
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t*, recomp_context* c) {
            // Without a floor the contact is left as the caller had it, and only the answer of 0
            // tells. A routine that ignores the answer would go on with an old height.
            if (floor_found) write_f32(neighbours.last(game::fn::floor_find_cached).address("contact"), floor_height);
            c->r2 = floor_found;
        });
        neighbours.fake(game::fn::arc_create, [this](uint8_t* r, recomp_context* c) { record(r, c, arcs, 80, 0, 0); });
        neighbours.fake(game::fn::arc_chain_create, [this](uint8_t* r, recomp_context* c) {
            record(r, c, chains, 12, 1, 12);
            // A chain has a third record of 48 bytes behind its fourth argument, more than record
            // can take. It is added to the entry just pushed, so record must run first.
            game::read_bytes(r, chains.back().args[3], chains.back().ranges.data(), 48);
        });
        neighbours.fake(game::fn::lit_piece_spawn,
                        [this](uint8_t* r, recomp_context* c) { record(r, c, sparks, 28, 2, 60); });
        neighbours.fake(game::fn::surface_particle_spray, [this](uint8_t* r, recomp_context* c) {
            record(r, c, sprays, 0x58, 1, 4);
            // The size list is likewise read here, while its address still holds the caller's
            // values.
            sprays.back().sizes.push_back(read_u32(sprays.back().args[2]));  // the size list's first entry
        });
        neighbours.fake(game::fn::entity_random_point, [this](uint8_t*, recomp_context*) {
            // Stores how many draws had been made before the point was asked for, which lets a
            // test pin the point's place within the draw order.
            footprint_draws.push_back(draws->order().size());
            const test::DeclaredCall call = neighbours.last(game::fn::entity_random_point);
            write_f32(call.address("x"), -7.0f);
            write_f32(call.address("z"), 9.0f);
        });
        neighbours.fake_all(game::fn::sound_play_at_position, game::fn::sound_stop_positional_by_owner,
                            game::fn::danger_sphere_add, game::fn::surface_kind_decal, game::fn::flash_burst_spawn);
        namespace pd = game::power_data;
        // These values are exact in binary, so sums and products made from them can be compared
        // without a tolerance.
        write_f32(pd::strike_rate, 0.5f);
        write_f32(pd::strike_rate_range, 1.0f);
        write_f32(pd::bolt_rate, 0.5f);
        write_f32(pd::bolt_rate_range, 1.0f);
        write_f32(pd::bolt_spread, 0.375f);
        write_f32(pd::floor_start_height, -1.0f);
    }

    // The record the first argument (and the further one at argument index
    // `second`) points at, sizes in bytes; 0 records none.
    void record(uint8_t* r, recomp_context* c, std::vector<Recorded>& into, uint32_t size, unsigned second,
                uint32_t size2) {
        Recorded rec;
        // Takes the newest entry of the call log, which is the call now being answered. It would
        // be the wrong one if the fake had called another recorded routine first.
        rec.args = test::declared_args(neighbours.calls().back());
        rec.block.resize(size);
        game::read_bytes(r, rec.args[0], rec.block.data(), size);
        if (size2 != 0) {
            rec.block2.resize(size2);
            game::read_bytes(r, rec.args[second], rec.block2.data(), size2);
        }
        into.push_back(rec);
        // Leaves 0 as the answer, so a fake that has to return an object sets r2 after calling
        // this.
        c->r2 = 0;
    }

    vaddr character(uint32_t n) { return characters + char_size * n; }
    // The first n argument words of a recorded call, where its routine's
    // declaration puts them.
    static std::vector<uint32_t> words_of(const test::DeclaredCall& c, unsigned n) {
        return test::declared_words(c.raw(), n);
    }
    // Reads memory as it is now, unlike vec below, which reads a copy made at the call.
    std::array<float, 3> vec3_at(vaddr at) { return {read_f32(at), read_f32(at + 4), read_f32(at + 8)}; }

    // The eruption's neighbours: the bursts' descriptors and the rumble's
    // recorded, the falloff answering 0.25.
    void fake_site_routines() {
        neighbours.fake(game::fn::burst_spawn_ranged,
                        [this](uint8_t* r, recomp_context* c) { record(r, c, bursts, 0x5C, 0, 0); });
        neighbours.fake(game::fn::rumble_start, [this](uint8_t* r, recomp_context*) {
            // Only the last rumble is kept, as each call overwrites the eight bytes.
            rumble.resize(8);
            game::read_bytes(r, neighbours.last(game::fn::rumble_start).address("descriptor"), rumble.data(), 8);
        });
        neighbours.fake_all(game::fn::particle_ring_spawn, game::fn::func_15164F0C, game::fn::tank_tread_scroll);
        neighbours.fake(game::fn::distance_falloff, 0.25f);
    }
    std::vector<Recorded> bursts;
    std::vector<uint8_t> rumble;

    // Kind 45 at (100, 50, -200), radius 40, height 30, over its entity.
    vaddr ground_emitter(uint8_t entity_state = 1) {
        const vaddr e = entity(1, {100, 50, -200}, {40, 30, 0}, game::level_entity::upright_cylinder);
        call(game::entity_box_object_60, e);
        // The state is written after the object exists, so the creation itself still runs with the
        // state the entity was given at first.
        write_u8(e + game::level_entity::state, entity_state);
        return only_object(0);
    }
    // Kind 46 with corner k at (100k, 0, 0) and edge k (0, 0, 10(k + 1)).
    vaddr plate_emitter() {
        const vaddr e = entity(2, {0, 0, 0}, {50, 0, 50});
        call(game::entity_quad_object_61, e);
        const vaddr o = only_object(0);
        namespace re = game::rect_arc_emitter;
        for (uint32_t k = 0; k < 4; k++) {
            // Replaces the corners and edges the creation worked out from the entity. Plate corner
            // 2 becomes (200, 0, 0) with edge (0, 0, 30), so x tells which corner a piece came
            // from and the edge lengths differ too.
            write_vec(o + re::corners + 12 * k, {100.0f * k, 0.0f, 0.0f});
            write_vec(o + re::edges + 12 * k, {0.0f, 0.0f, 10.0f * (k + 1)});
        }
        return o;
    }
    vaddr spark_emitter(float scale = 1.0f) {
        const vaddr e = entity(3, {10, 20, 30}, {5, 6, 7});
        call(game::entity_area_object_68, e);
        const vaddr o = only_object(0);
        // Overrides the scale after creation, so it does not depend on the entity's size.
        game::store(rdram, o, game::spark_emitter::scale, scale);
        return o;
    }
    void write_vec(vaddr at, std::array<float, 3> v) {
        for (uint32_t i = 0; i < 3; i++) write_f32(at + 4 * i, v[i]);
    }
    std::array<float, 3> vec(const Recorded& r, uint32_t at) { return {r.f32(at), r.f32(at + 4), r.f32(at + 8)}; }
    void message(vaddr o, vaddr data, uint32_t code) { call(game::simple_object_message, o, data, code); }

    std::vector<Event> events;
    std::vector<Recorded> arcs, chains, sparks, sprays;
    std::vector<size_t> footprint_draws;
    bool forward_events = false;
    uint32_t all_hidden = 0, floor_found = 1;
    float floor_height = 5.0f;
};
