#pragma once
// Room 52's switch and emitters, the shot sparks and the framed sounds on
// the real heap, object lists and entity initialisers, with the generator
// scripted and the other subsystems' routines recording: each fake keeps
// the records it was handed as they were at the call.
#include <array>
#include <vector>

#include "declared_words.h"
#include "entity_setup_fixture.h"
#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/block4/power_emitters.h"
#include "game/behaviours/common/entity_handler_objects.h"

class BlockFourEmitters : public LevelEntitySetup {
protected:
    static constexpr vaddr broadcast_at = 0x151494E0, hidden_at = 0x151464B8, polar_at = 0x15143874,
                           floor_at = 0x15046C80, arc_create_at = 0x15105CE0, chain_at = 0x15106F98,
                           play_at = 0x1000FA64, stop_owner_at = 0x1000FD38, hold_at = 0x1000EF40,
                           sphere_at = 0x1508B20C, footprint_at = 0x151432BC, lit_piece_at = 0x1515C2F0,
                           decal_at = 0x15102920, flash_at = 0x151C329C, spray_at = 0x15151D6C;
    static constexpr vaddr characters = 0x800CC2D0;
    static constexpr uint32_t char_size = 812;

    struct Event {
        uint32_t code;
        std::array<uint32_t, 3> words;
        std::string text;  // the 9 bytes a named switch points at
    };
    struct Recorded {
        std::vector<uint32_t> args;
        std::vector<uint8_t> block;  // the record the first argument points at
        std::vector<uint8_t> block2;
        std::array<uint8_t, 48> ranges{};
        uint32_t u32(uint32_t at) const { return be(block, at); }
        uint16_t u16(uint32_t at) const { return static_cast<uint16_t>(block[at] << 8 | block[at + 1]); }
        float f32(uint32_t at) const { return std::bit_cast<float>(u32(at)); }
        uint32_t u32b(uint32_t at) const { return be(block2, at); }
        float f32b(uint32_t at) const { return std::bit_cast<float>(u32b(at)); }
        static uint32_t be(const std::vector<uint8_t>& b, uint32_t at) {
            return uint32_t{b[at]} << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
        }
    };

    void SetUp() override {
        LevelEntitySetup::SetUp();
        namespace sd = game::simple_object_data;
        write_u32(sd::event_classes, game::simple_object::object_class);
        write_u32(sd::event_classes + 4, game::simple_object::object_class_b);
        write_u32(sd::kind_message + 4 * 45, 0x15104FF8);
        write_u32(sd::kind_message + 4 * 46, 0x15105548);
        write_u32(sd::kind_message + 4 * 47, 0x15105848);
        write_u32(sd::update_handlers + 4 * 60, 0x15104C44);
        write_u32(sd::update_handlers + 4 * 61, 0x151050B0);
        write_u32(sd::update_handlers + 4 * 68, 0x15105BC8);
        write_u32(0x800BE9A4, std::bit_cast<uint32_t>(1.0f));  // frame_time
        neighbours.fake(broadcast_at, [this](uint8_t* r, recomp_context* c) {
            Event e{U32(c->r5) & 0xFF, {}, {}};
            const vaddr data = U32(c->r4);
            if (data != 0) {
                for (uint32_t i = 0; i < 3; i++) e.words[i] = read_u32(data + 4 * i);
                if (e.code == 53) {
                    for (uint32_t i = 0; i < 9; i++) e.text += static_cast<char>(read_u8(e.words[1] + i));
                }
            }
            events.push_back(e);
            if (forward_events) game::broadcast_event(r, c);
        });
        neighbours.fake(hidden_at, [this](uint8_t*, recomp_context* c) { c->r2 = all_hidden; });
        // x = the radius, z = the angle: each strike's pieces tell where they came from.
        neighbours.fake(polar_at, [this](uint8_t*, recomp_context* c) {
            write_u32(U32(c->r6), U32(c->r5));
            write_f32(U32(c->r7), static_cast<float>(U32(c->r4)));
        });
        neighbours.fake(floor_at, [this](uint8_t*, recomp_context* c) {
            if (floor_found) write_f32(U32(c->r7), floor_height);
            c->r2 = floor_found;
        });
        neighbours.fake(arc_create_at, [this](uint8_t* r, recomp_context* c) { record(r, c, arcs, 80, 0, 0); });
        neighbours.fake(chain_at, [this](uint8_t* r, recomp_context* c) {
            record(r, c, chains, 12, 1, 12);
            game::read_bytes(r, chains.back().args[3], chains.back().ranges.data(), 48);
        });
        neighbours.fake(lit_piece_at, [this](uint8_t* r, recomp_context* c) { record(r, c, sparks, 28, 2, 60); });
        neighbours.fake(spray_at, [this](uint8_t* r, recomp_context* c) {
            record(r, c, sprays, 0x58, 1, 4);
            sprays.back().args.push_back(read_u32(sprays.back().args[2]));  // [16]: the size list
        });
        neighbours.fake(footprint_at, [this](uint8_t*, recomp_context* c) {
            footprint_draws.push_back(draws->order().size());
            write_f32(U32(c->r5), -7.0f);
            write_f32(U32(c->r6), 9.0f);
        });
        for (vaddr quiet : {play_at, stop_owner_at, sphere_at, decal_at, flash_at}) neighbours.fake(quiet);
        namespace pd = game::power_data;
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
        for (unsigned i = 0; i < 16; i++) rec.args.push_back(test::declared_word(neighbours.calls().back(), i));
        rec.block.resize(size);
        game::read_bytes(r, rec.args[0], rec.block.data(), size);
        if (size2 != 0) {
            rec.block2.resize(size2);
            game::read_bytes(r, rec.args[second], rec.block2.data(), size2);
        }
        into.push_back(rec);
        c->r2 = 0;
    }

    vaddr character(uint32_t n) { return characters + char_size * n; }
    // The first n argument words of a recorded call.
    static std::vector<uint32_t> words_of(const test::NeighbourCall& c, unsigned n) {
        std::vector<uint32_t> out(c.args, c.args + std::min(n, 4u));
        for (unsigned i = 4; i < n; i++) out.push_back(c.stack[i - 4]);
        return out;
    }
    std::array<float, 3> vec3_at(vaddr at) { return {read_f32(at), read_f32(at + 4), read_f32(at + 8)}; }

    // The eruption's neighbours: the bursts' descriptors and the rumble's
    // recorded, the falloff answering 0.25.
    static constexpr vaddr ring_at = 0x151541B8, burst_at = 0x1514FCE8, shake_at = 0x15164F0C,
                           rumble_at = 0x151D8868, falloff_at = 0x15165BB0, scroll_at = 0x150ED638;
    void fake_site_routines() {
        neighbours.fake(burst_at, [this](uint8_t* r, recomp_context* c) { record(r, c, bursts, 0x5C, 0, 0); });
        neighbours.fake(rumble_at, [this](uint8_t* r, recomp_context* c) {
            rumble.resize(8);
            game::read_bytes(r, U32(c->r4), rumble.data(), 8);
        });
        for (vaddr quiet : {ring_at, shake_at, scroll_at}) neighbours.fake(quiet);
        neighbours.fake(falloff_at, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.25f; });
    }
    std::vector<Recorded> bursts;
    std::vector<uint8_t> rumble;

    // Kind 45 at (100, 50, -200), radius 40, height 30, over its entity.
    vaddr ground_emitter(uint8_t entity_state = 1) {
        const vaddr e = entity(1, {100, 50, -200}, {40, 30, 0}, game::level_entity::upright_cylinder);
        call(game::entity_box_object_60, e);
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
            write_vec(o + re::corners + 12 * k, {100.0f * k, 0.0f, 0.0f});
            write_vec(o + re::edges + 12 * k, {0.0f, 0.0f, 10.0f * (k + 1)});
        }
        return o;
    }
    vaddr spark_emitter(float scale = 1.0f) {
        const vaddr e = entity(3, {10, 20, 30}, {5, 5, 5});
        call(game::entity_area_object_68, e);
        const vaddr o = only_object(0);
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
