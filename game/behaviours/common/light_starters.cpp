// The light starters and light behaviour handlers of the starter table. Each
// entry is a row: the creator it calls and the arguments it passes after the
// light, or one of a few forms that take a value from a game-data byte table
// by the index they were reached with, or fill the controller's block after.
#include <array>
#include <utility>

#include "game/behaviours/common/entity_lights.h"
#include "game/behaviours/common/room_setups.h"
#include "game/behaviours/common/room_start.h"
#include "game/frame.h"
#include "game/lights/light_controllers.h"
#include "game/behaviours/block1/level_objects.h"
#include "game/gfx/dbobj.h"
#include "game/behaviours/block4/hanging_lamp.h"
#include "game/emitters/effect_table.h"
#include "game/spray_effects/swing_lamps.h"

namespace game {

using namespace entity_light_data;

namespace {

enum class Form : uint8_t {
    plain,          // creator(light, args...)
    index_arg,      // as plain, with args[slot] = index - base
    byte_arg,       // creator(light, byte table[index - base], args...)
    template_id,    // light_controller_create({flags, -1, 300, table[index - base]}, light, 0, 255, 1)
    cycle,          // the cycle controller with its pattern, id and tail byte by index
    colour_slot,    // a colour slot, then a mode-16 controller holding it
    glow,           // a flash controller with a glow particle
    follow_row,     // follows a DbObject of the room's id row
    follow_find,    // follows a DbObject found by id
};

// Up to seven argument words after the light.
struct A {
    uint32_t w[7] = {};
    uint32_t n = 0;
};

struct Row {
    vaddr at;
    const char* name;
    uint32_t size;
    Form form;
    vaddr creator;
    A args;
    vaddr table = 0;
    int32_t base = 0;
    uint32_t slot = 0;  // index_arg: which argument; colour_slot: the peak; template_id: the flags
};

constexpr uint32_t T = 0xFF, G = 1;  // tag and group of every object made here
constexpr A tag_group{{T, G}, 2};
constexpr A c(uint32_t b, uint32_t set, uint32_t id) { return {{b, set, id, T, G}, 5}; }
// kind_a and kind_e: (pattern, id, flags, life, behaviour).
constexpr A a(uint32_t set, uint32_t id, uint32_t flags = 0, uint32_t behaviour = 2) { return {{set, id, flags, 300, behaviour, T, G}, 7}; }
// kind_b: (pattern, id, life, flags, ignored).
constexpr A b(uint32_t set, uint32_t id) { return {{set, id, 300, 0, 0, T, G}, 7}; }
// kind_f: (pattern, id, flags, behaviour, life).
constexpr A f(uint32_t set, uint32_t id) { return {{set, id, 0, 0xFFFFFFFF, 300, T, G}, 7}; }

constexpr vaddr kind_a = fn::light_controller_kind_a.address, kind_b = fn::light_controller_kind_b.address, kind_c = fn::light_controller_kind_c.address;
constexpr vaddr kind_e = fn::light_controller_kind_e.address;

constexpr Row rows[] = {
    // Starters (arguments as their creators take them).
    {0x15009600, "light_starter_9600", 40, Form::plain, fn::light_controller_kind_l.address, tag_group},
    {0x15009628, "light_starter_9628", 116, Form::template_id, fn::light_controller_create.address, {}, plain_ids_a, 3, 0},
    {0x150096C4, "light_starter_96C4", 124, Form::template_id, fn::light_controller_create.address, {}, plain_ids_b, 8, 0},
    {0x15009870, "light_starter_9870", 36, Form::plain, fn::lamp_create.address, {}},
    {0x15009894, "light_starter_9894", 60, Form::plain, kind_c, c(1, 0, 14)},
    {0x150098F8, "light_starter_98F8", 76, Form::plain, fn::light_controller_kind_f.address, f(1, 22)},
    {0x15009990, "light_starter_9990", 168, Form::cycle, fn::light_controller_cycle_create.address, {}},
    {0x15009AA0, "light_starter_9AA0", 76, Form::plain, kind_e, a(1, 0, 2, 13)},
    {0x15009AEC, "light_starter_9AEC", 76, Form::plain, kind_a, a(2, 6)},
    {0x15009B38, "light_starter_9B38", 76, Form::plain, kind_a, a(20, 6)},
    {0x15009D6C, "light_starter_9D6C", 68, Form::plain, kind_b, b(2, 5)},
    {0x15009DB0, "light_starter_9DB0", 76, Form::plain, kind_a, a(4, 6)},
    {0x15009DFC, "light_starter_9DFC", 76, Form::plain, kind_a, a(5, 6)},
    {0x15009E48, "light_starter_9E48", 60, Form::plain, kind_c, c(1, 1, 14)},
    {0x15009EC8, "light_starter_9EC8", 44, Form::plain, fn::light_controller_plain_create.address, {{32, T, G}, 3}},
    {0x15009F74, "light_starter_9F74", 180, Form::colour_slot, fn::light_controller_kind_d.address, {{1, 0x3DCCCCCD, 100, 100, 100, 255, 100}, 7}, 0, 100, 60},
    {0x1500A148, "light_starter_A148", 76, Form::plain, kind_a, a(10, 6)},
    {0x1500A194, "light_starter_A194", 76, Form::plain, kind_a, a(11, 38)},
    {0x1500A21C, "light_starter_A21C", 68, Form::plain, kind_b, b(7, 5)},
    {0x1500A260, "light_starter_A260", 76, Form::plain, kind_e, a(2, 0, 2, 13)},
    {0x1500A2AC, "light_starter_A2AC", 72, Form::byte_arg, fn::swing_lamp_spawn.address, tag_group, scatter_kinds, 51},
    {0x1500A33C, "light_starter_A33C", 68, Form::plain, kind_b, b(8, 5)},
    {0x1500A380, "light_starter_A380", 68, Form::plain, kind_b, b(9, 40)},
    {0x1500A3C4, "light_starter_A3C4", 76, Form::plain, kind_a, a(15, 6)},
    {0x1500A454, "light_starter_A454", 60, Form::plain, kind_c, c(0, 5, 14)},
    {0x1500A518, "light_starter_A518", 68, Form::plain, kind_b, b(13, 41)},
    {0x1500A55C, "light_starter_A55C", 76, Form::plain, fn::light_controller_kind_f.address, f(1, 22)},
    {0x1500A6D8, "light_starter_A6D8", 196, Form::follow_row, fn::light_controller_create.address, {}, follow_ids, 73},
    {0x1500A79C, "light_starter_A79C", 76, Form::plain, kind_a, a(22, 6)},
    {0x1500A904, "light_starter_A904", 72, Form::index_arg, kind_c, c(1, 0, 14), 0, 80, 1},
    // Light behaviour handlers.
    {0x150095D8, "func_150095D8", 0, Form::plain, fn::light_controller_kind_i.address, tag_group},
    {0x1500969C, "func_1500969C", 0, Form::plain, fn::light_controller_on_dbobj.address, tag_group},
    {0x15009740, "func_15009740", 0, Form::plain, fn::light_controller_kind_j.address, tag_group},
    {0x150097A4, "func_150097A4", 0, Form::plain, fn::light_controller_kind_g.address, tag_group},
    {0x150098D0, "func_150098D0", 0, Form::plain, fn::light_controller_kind_k.address, tag_group},
    {0x15009768, "func_15009768", 0, Form::plain, kind_c, c(0, 0, 14)},
    {0x15009EF4, "func_15009EF4", 0, Form::plain, kind_c, c(1, 3, 35)},
    {0x1500A1E0, "func_1500A1E0", 0, Form::plain, kind_c, c(1, 4, 14)},
    {0x1500A8C8, "func_1500A8C8", 0, Form::plain, kind_c, c(0, 6, 14)},
    {0x15009D28, "func_15009D28", 0, Form::plain, kind_b, b(1, 5)},
    {0x15009E84, "func_15009E84", 0, Form::plain, kind_b, b(3, 5)},
    {0x15009F30, "func_15009F30", 0, Form::plain, kind_b, b(4, 36)},
    {0x1500A028, "func_1500A028", 0, Form::plain, kind_b, b(5, 5)},
    {0x1500A06C, "func_1500A06C", 0, Form::plain, kind_b, b(6, 5)},
    {0x1500A410, "func_1500A410", 0, Form::plain, kind_b, b(10, 5)},
    {0x1500A490, "func_1500A490", 0, Form::plain, kind_b, b(11, 5)},
    {0x1500A4D4, "func_1500A4D4", 0, Form::plain, kind_b, b(12, 41)},
    {0x15009944, "func_15009944", 0, Form::plain, kind_a, a(1, 6)},
    {0x15009B84, "func_15009B84", 0, Form::plain, kind_a, a(3, 6)},
    {0x1500A0B0, "func_1500A0B0", 0, Form::plain, kind_a, a(7, 6)},
    {0x1500A0FC, "func_1500A0FC", 0, Form::plain, kind_a, a(9, 6)},
    {0x1500A5A8, "func_1500A5A8", 0, Form::plain, kind_a, a(17, 6)},
    {0x1500A5F4, "func_1500A5F4", 0, Form::plain, kind_a, a(18, 6)},
    {0x1500A640, "func_1500A640", 0, Form::plain, kind_a, a(19, 6)},
    {0x1500A68C, "func_1500A68C", 0, Form::plain, kind_a, a(21, 6)},
    {0x15009818, "func_15009818", 0, Form::plain, fn::swing_lamp_spawn.address, {{0, T, G}, 3}},
    {0x15009844, "func_15009844", 0, Form::plain, fn::swing_lamp_spawn.address, {{1, T, G}, 3}},
    {0x150097CC, "func_150097CC", 0, Form::glow, kind_c, c(0, 2, 14)},
    {0x15009A38, "func_15009A38", 0, Form::template_id, fn::light_controller_create.address, {}, end_kinds, 0, 2},
    {0x15009BD0, "func_15009BD0", 0, Form::colour_slot, fn::light_controller_kind_d.address, {{0, 0, 0, 0, 0, 220, 220}, 7}, 0, 255, 90},
    {0x15009C7C, "func_15009C7C", 0, Form::colour_slot, fn::light_controller_kind_d.address, {{0, 0, 0, 0, 0, 220, 220}, 7}, 0, 255, 50},
    {0x1500A2F4, "func_1500A2F4", 0, Form::byte_arg, fn::light_controller_kind_h.address, tag_group, glow_ids, 56},
    {0x1500A7E8, "func_1500A7E8", 0, Form::follow_find, fn::light_controller_create.address, {}, follow_find_ids, 80},
};

gpr call_words(uint8_t* rdram, recomp_context* ctx, vaddr target, const uint32_t* words, size_t count) {
    return call_function(rdram, ctx, LOOKUP_FUNC(target), words, count);
}

// The light, then the row's arguments.
size_t with_light(uint32_t (&out)[8], vaddr light, const A& args) {
    out[0] = light;
    for (uint32_t i = 0; i < args.n; i++) out[1 + i] = args.w[i];
    return 1 + args.n;
}

uint8_t table_byte(uint8_t* rdram, const Row& row, uint32_t index) {
    return read_u8(rdram, row.table + static_cast<uint32_t>(static_cast<int32_t>(index) - row.base));
}

vaddr create_with_template(uint8_t* rdram, recomp_context* ctx, const LightControllerTemplate& t, vaddr light,
                           uint32_t block_size) {
    StackFrame frame(ctx, 8);
    const vaddr tp = frame.at(0);
    write_u8(rdram, tp, t.flags);
    write_u8(rdram, tp + 1, static_cast<uint8_t>(t.kind));
    write_u16(rdram, tp + 2, static_cast<uint16_t>(t.lifetime));
    write_u8(rdram, tp + 4, t.type);
    write_u8(rdram, tp + 5, 0);
    return U32(fn::light_controller_create(rdram, ctx, ptr(tp), ptr(light), block_size, T, G));
}

// A controller following a DbObject: (-400, 4) or what the fill routine
// gives, the object and its position.
void follow(uint8_t* rdram, recomp_context* ctx, vaddr light, const uint8_t (&block)[24]) {
    const vaddr controller = create_with_template(rdram, ctx, {0, 23, 300, 0}, light, 24);
    if (controller != 0) write_bytes(rdram, controller + light_controller::block, block, 24);
}

void run(uint8_t* rdram, recomp_context* ctx, const Row& row) {
    const vaddr light = U32(ctx->r4);
    const uint32_t index = U32(ctx->r5);
    uint32_t words[8];
    switch (row.form) {
    case Form::plain: {
        call_words(rdram, ctx, row.creator, words, with_light(words, light, row.args));
        return;
    }
    case Form::index_arg: {
        const size_t n = with_light(words, light, row.args);
        words[1 + row.slot] = index - static_cast<uint32_t>(row.base);
        call_words(rdram, ctx, row.creator, words, n);
        return;
    }
    case Form::byte_arg: {
        A args{{table_byte(rdram, row, index)}, row.args.n + 1};
        for (uint32_t i = 0; i < row.args.n; i++) args.w[1 + i] = row.args.w[i];
        call_words(rdram, ctx, row.creator, words, with_light(words, light, args));
        return;
    }
    case Form::template_id:
        create_with_template(rdram, ctx, {static_cast<uint8_t>(row.slot), -1, 300, table_byte(rdram, row, index)}, light, 0);
        return;
    case Form::cycle: {
        const vaddr controller = U32(call_address(rdram, ctx, row.creator, light, read_u8(rdram, cycle_patterns + index),
                                                  read_u8(rdram, cycle_ids + index), 2u, 300u, 12u, 0xFFFFFFFFu, 0u,
                                                  0xFFFFFFFFu, 1u, 1u, T, G));
        if (controller != 0) write_u8(rdram, controller + cycle_tail, read_u8(rdram, cycle_tails + index));
        return;
    }
    case Form::colour_slot: {
        // The slot stays taken when the controller cannot be made.
        uint32_t slot_args[8];
        for (uint32_t i = 0; i < 7; i++) slot_args[i] = row.args.w[i];
        slot_args[7] = static_cast<uint32_t>(row.base);
        const int32_t slot = S32(call_words(rdram, ctx, fn::effect_table_add.address, slot_args, 8));
        const vaddr controller = U32(call_address(rdram, ctx, row.creator, light, 2u, 16u, 300u, 0u, 12u, T, G));
        if (controller == 0) return;
        const vaddr block = controller + light_controller::block;
        write_u32(rdram, block, static_cast<uint32_t>(slot));
        write_f32(rdram, block + 4, 0.0f);
        write_f32(rdram, block + 8, static_cast<float>(row.slot));
        return;
    }
    case Form::glow: {
        const vaddr controller = U32(call_words(rdram, ctx, row.creator, words, with_light(words, light, row.args)));
        if (controller != 0) fn::controller_glow_particle_spawn(rdram, ctx, ptr(controller));
        return;
    }
    case Form::follow_row: {
        const uint32_t r = read_u32(rdram, room_start_data::current_room) == follow_room ? 1 : 0;
        const uint32_t id = read_u8(rdram, row.table + 3 * r + index - static_cast<uint32_t>(row.base));
        uint8_t block[24];
        {
            StackFrame frame(ctx, 24);
            if (fn::dbobj_follow_block_fill(rdram, ctx, id, into(frame.at(0))) == 0) return;
            read_bytes(rdram, frame.at(0), block, 24);
        }
        follow(rdram, ctx, light, block);
        return;
    }
    case Form::follow_find: {
        const vaddr object = U32(fn::dbobj_find(rdram, ctx, static_cast<uint32_t>(table_byte(rdram, row, index))));
        if (object == 0) return;
        LightBlock b;
        b.f32(-400.0f).f32(4.0f).word(object);
        for (uint32_t k = 0; k < 3; k++) b.f32(static_cast<float>(read_s16(rdram, object + 0x10 + 2 * k)));
        const vaddr controller = create_with_template(rdram, ctx, {0, 23, 300, 0}, light, 24);
        if (controller != 0) b.copy_to(rdram, controller + light_controller::block);
        return;
    }
    }
}

template <size_t N>
RECOMP_FUNC void starter_entry(uint8_t* rdram, recomp_context* ctx) {
    run(rdram, ctx, rows[N]);
}

// Every starter takes what the light-start table's caller hands it.
constexpr Routine<0, void(Ptr light, uint32_t index)> starter{"light_starter", "void(Ptr light, uint32_t index)",
                                                               __FILE__, __LINE__};

template <size_t... N>
constexpr std::array<RoutineShape, sizeof...(N)> shapes(std::index_sequence<N...>) {
    return {shape_at(starter.shape, rows[N].name, rows[N].at)...};
}

constexpr auto starter_shapes = shapes(std::make_index_sequence<std::size(rows)>{});

template <size_t... N>
constexpr std::array<GameFunction, sizeof...(N)> entries(std::index_sequence<N...>) {
    return {GameFunction{rows[N].name, rows[N].at, rows[N].size, &starter_entry<N>, &starter_shapes[N]}...};
}

constexpr auto functions = entries(std::make_index_sequence<std::size(rows)>{});

} // namespace

extern const FunctionTable light_starter_functions = functions;

} // namespace game
