// The light starters and light behaviour handlers of the starter table. Each
// entry is a row: the creator it calls with the words it passes after the
// light, or one of a few forms that take a value from a game-data byte table
// by the index they were reached with, or fill the controller's block after.
#include <array>
#include <utility>
#include <variant>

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

constexpr uint8_t T = 0xFF;  // tag and group of every object made here
constexpr uint32_t G = 1;

// Each creator a row calls, with the words it hands after the light.
struct TagGroup {  // creator(light, tag, group)
    // The creator is held as data, so one type serves all the rows whose routines take just a
    // light, a tag and a group.
    RoutineOf<PtrOrNull(Ptr light, uint8_t tag, uint32_t group)> creator;
    vaddr start(uint8_t* rdram, recomp_context* ctx, vaddr light) const { return creator(rdram, ctx, ptr(light), T, G); }
};
// Gives back 0 even though a lamp was asked for, so code that goes on to use a controller, such as
// the glow form, does nothing further with it. Swing behaves the same way.
struct Lamp {
    vaddr start(uint8_t* rdram, recomp_context* ctx, vaddr light) const {
        fn::lamp_create(rdram, ctx, ptr(light));
        return 0;
    }
};
struct Swing {
    uint8_t preset;
    vaddr start(uint8_t* rdram, recomp_context* ctx, vaddr light) const {
        fn::swing_lamp_spawn(rdram, ctx, ptr(light), preset, T, G);
        return 0;
    }
    // Returns a changed copy because the rows are constant. Having this member is also what makes
    // a type usable with the table_byte form, which looks for it at compile time.
    Swing with_byte(uint8_t b) const { return {b}; }
};
// Rows fill these structs by position, so changing the order of the fields would change the
// meaning of rows that still compile. Flash{1, 3, 35} is sound 1, preset 3, type 35.
struct Flash {
    uint8_t sound;
    uint32_t preset;
    uint8_t type;
    vaddr start(uint8_t* rdram, recomp_context* ctx, vaddr light) const {
        return fn::light_controller_kind_c(rdram, ctx, ptr(light), sound, preset, type, T, G);
    }
};
// Only the preset and type vary from row to row; the 0, -1 and 300 handed on are the same for all
// of them.
struct Colour {  // no flags, no kind of its own
    uint32_t preset;
    uint8_t type;
    vaddr start(uint8_t* rdram, recomp_context* ctx, vaddr light) const {
        return fn::light_controller_kind_f(rdram, ctx, ptr(light), preset, type, uint8_t{0}, int8_t{-1}, int16_t{300}, T, G);
    }
};
struct Flicker {  // the random flicker, not timed
    uint32_t preset;
    uint8_t type;
    vaddr start(uint8_t* rdram, recomp_context* ctx, vaddr light) const {
        return fn::light_controller_kind_a(rdram, ctx, ptr(light), preset, type, uint8_t{0}, int16_t{300}, int8_t{2}, T, G);
    }
};
struct Burst {  // type 0, owning its light, the burst flashes
    uint8_t variant;
    vaddr start(uint8_t* rdram, recomp_context* ctx, vaddr light) const {
        return fn::light_controller_kind_e(rdram, ctx, ptr(light), variant, uint8_t{0}, uint8_t{2}, int16_t{300}, int8_t{13},
                                           T, G);
    }
};
// Both fields are bytes, so the compiler would not notice them swapped: Pulse{2, 5} is variant 2
// with type 5.
struct Pulse {
    uint8_t variant, type;
    vaddr start(uint8_t* rdram, recomp_context* ctx, vaddr light) const {
        return fn::light_controller_kind_b(rdram, ctx, ptr(light), variant, type, int16_t{300}, uint8_t{0}, 0u, T, G);
    }
};
struct Plain {
    uint8_t type;
    vaddr start(uint8_t* rdram, recomp_context* ctx, vaddr light) const {
        return fn::light_controller_plain_create(rdram, ctx, ptr(light), type, T, G);
    }
};
// Its one row has the table_byte form, so the 0 written there is replaced by a byte from glow_ids
// before the creator sees it.
struct GlowId {
    uint8_t id;
    vaddr start(uint8_t* rdram, recomp_context* ctx, vaddr light) const {
        return fn::light_controller_kind_h(rdram, ctx, ptr(light), id, T, G);
    }
    GlowId with_byte(uint8_t b) const { return {b}; }
};
// An effect-table colour entry, then a mode-16 controller holding its slot,
// a base of 0 and the scale.
struct ColourSlot {
    // There is no start member here: the colour_slot form reads the fields itself. mode, speed and
    // the two colours go to the effect table, while scale goes into the controller's block.
    uint32_t mode;
    float speed;
    uint8_t from[3], to[3];
    float scale;
};
struct TemplateId {  // the template's flags; its type comes from the row's table
    uint8_t flags;
};
using Start = std::variant<std::monostate, TagGroup, Lamp, Swing, Flash, Colour, Flicker, Burst, Pulse, Plain, GlowId,
                           ColourSlot, TemplateId>;

// The form decides how run reads a row, and so what its start must hold: index_preset needs a
// Flash, template_id a TemplateId and colour_slot a ColourSlot. std::get throws if the row holds
// anything else.
enum class Form : uint8_t {
    plain,         // the start as the row gives it
    index_preset,  // a flash whose preset is index - base
    table_byte,    // the start with the byte table[index - base]
    template_id,   // light_controller_create({flags, -1, 300, table[index - base]}, light, 0, 255, 1)
    cycle,         // the cycle controller with its pattern, id and tail byte by index
    colour_slot,   // a colour slot, then a mode-16 controller holding it
    glow,          // a flash controller with a glow particle
    follow_row,    // follows a DbObject of the room's id row
    follow_find,   // follows a DbObject found by id
};

// at, name and size go into the function table, and the rest steers run. table and base can stay 0
// for forms that do not use them; cycle, for one, reads fixed tables by the bare index.
struct Row {
    vaddr at;
    const char* name;
    uint32_t size;
    Form form;
    Start start;
    vaddr table = 0;
    int32_t base = 0;
};

constexpr TagGroup tag_group(const RoutineOf<PtrOrNull(Ptr, uint8_t, uint32_t)>& creator) { return {creator}; }

// A new row needs no other edit, because the entry functions, shapes and table below are generated
// from the length of this array. Rows may repeat the same start, as the two with Colour{1, 22} do,
// since a row stands for one address.
constexpr Row rows[] = {
    // Starters.
    {0x15009600, "light_starter_9600", 40, Form::plain, tag_group(fn::light_controller_kind_l)},
    {0x15009628, "light_starter_9628", 116, Form::template_id, TemplateId{0}, plain_ids_a, 3},
    {0x150096C4, "light_starter_96C4", 124, Form::template_id, TemplateId{0}, plain_ids_b, 8},
    {0x15009870, "light_starter_9870", 36, Form::plain, Lamp{}},
    {0x15009894, "light_starter_9894", 60, Form::plain, Flash{1, 0, 14}},
    {0x150098F8, "light_starter_98F8", 76, Form::plain, Colour{1, 22}},
    {0x15009990, "light_starter_9990", 168, Form::cycle, {}},
    {0x15009AA0, "light_starter_9AA0", 76, Form::plain, Burst{1}},
    {0x15009AEC, "light_starter_9AEC", 76, Form::plain, Flicker{2, 6}},
    {0x15009B38, "light_starter_9B38", 76, Form::plain, Flicker{20, 6}},
    {0x15009D6C, "light_starter_9D6C", 68, Form::plain, Pulse{2, 5}},
    {0x15009DB0, "light_starter_9DB0", 76, Form::plain, Flicker{4, 6}},
    {0x15009DFC, "light_starter_9DFC", 76, Form::plain, Flicker{5, 6}},
    {0x15009E48, "light_starter_9E48", 60, Form::plain, Flash{1, 1, 14}},
    {0x15009EC8, "light_starter_9EC8", 44, Form::plain, Plain{32}},
    {0x15009F74, "light_starter_9F74", 180, Form::colour_slot, ColourSlot{1, 0.1f, {100, 100, 100}, {255, 100, 100}, 60.0f}},
    {0x1500A148, "light_starter_A148", 76, Form::plain, Flicker{10, 6}},
    {0x1500A194, "light_starter_A194", 76, Form::plain, Flicker{11, 38}},
    {0x1500A21C, "light_starter_A21C", 68, Form::plain, Pulse{7, 5}},
    {0x1500A260, "light_starter_A260", 76, Form::plain, Burst{2}},
    {0x1500A2AC, "light_starter_A2AC", 72, Form::table_byte, Swing{0}, scatter_kinds, 51},
    {0x1500A33C, "light_starter_A33C", 68, Form::plain, Pulse{8, 5}},
    {0x1500A380, "light_starter_A380", 68, Form::plain, Pulse{9, 40}},
    {0x1500A3C4, "light_starter_A3C4", 76, Form::plain, Flicker{15, 6}},
    {0x1500A454, "light_starter_A454", 60, Form::plain, Flash{0, 5, 14}},
    {0x1500A518, "light_starter_A518", 68, Form::plain, Pulse{13, 41}},
    {0x1500A55C, "light_starter_A55C", 76, Form::plain, Colour{1, 22}},
    {0x1500A6D8, "light_starter_A6D8", 196, Form::follow_row, {}, follow_ids, 73},
    {0x1500A79C, "light_starter_A79C", 76, Form::plain, Flicker{22, 6}},
    {0x1500A904, "light_starter_A904", 72, Form::index_preset, Flash{1, 0, 14}, 0, 80},
    // Light behaviour handlers.
    {0x150095D8, "func_150095D8", 0, Form::plain, tag_group(fn::light_controller_kind_i)},
    {0x1500969C, "func_1500969C", 0, Form::plain, tag_group(fn::light_controller_on_dbobj)},
    {0x15009740, "func_15009740", 0, Form::plain, tag_group(fn::light_controller_kind_j)},
    {0x150097A4, "func_150097A4", 0, Form::plain, tag_group(fn::light_controller_kind_g)},
    {0x150098D0, "func_150098D0", 0, Form::plain, tag_group(fn::light_controller_kind_k)},
    {0x15009768, "func_15009768", 0, Form::plain, Flash{0, 0, 14}},
    {0x15009EF4, "func_15009EF4", 0, Form::plain, Flash{1, 3, 35}},
    {0x1500A1E0, "func_1500A1E0", 0, Form::plain, Flash{1, 4, 14}},
    {0x1500A8C8, "func_1500A8C8", 0, Form::plain, Flash{0, 6, 14}},
    {0x15009D28, "func_15009D28", 0, Form::plain, Pulse{1, 5}},
    {0x15009E84, "func_15009E84", 0, Form::plain, Pulse{3, 5}},
    {0x15009F30, "func_15009F30", 0, Form::plain, Pulse{4, 36}},
    {0x1500A028, "func_1500A028", 0, Form::plain, Pulse{5, 5}},
    {0x1500A06C, "func_1500A06C", 0, Form::plain, Pulse{6, 5}},
    {0x1500A410, "func_1500A410", 0, Form::plain, Pulse{10, 5}},
    {0x1500A490, "func_1500A490", 0, Form::plain, Pulse{11, 5}},
    {0x1500A4D4, "func_1500A4D4", 0, Form::plain, Pulse{12, 41}},
    {0x15009944, "func_15009944", 0, Form::plain, Flicker{1, 6}},
    {0x15009B84, "func_15009B84", 0, Form::plain, Flicker{3, 6}},
    {0x1500A0B0, "func_1500A0B0", 0, Form::plain, Flicker{7, 6}},
    {0x1500A0FC, "func_1500A0FC", 0, Form::plain, Flicker{9, 6}},
    {0x1500A5A8, "func_1500A5A8", 0, Form::plain, Flicker{17, 6}},
    {0x1500A5F4, "func_1500A5F4", 0, Form::plain, Flicker{18, 6}},
    {0x1500A640, "func_1500A640", 0, Form::plain, Flicker{19, 6}},
    {0x1500A68C, "func_1500A68C", 0, Form::plain, Flicker{21, 6}},
    {0x15009818, "func_15009818", 0, Form::plain, Swing{0}},
    {0x15009844, "func_15009844", 0, Form::plain, Swing{1}},
    {0x150097CC, "func_150097CC", 0, Form::glow, Flash{0, 2, 14}},
    {0x15009A38, "func_15009A38", 0, Form::template_id, TemplateId{2}, end_kinds, 0},
    {0x15009BD0, "func_15009BD0", 0, Form::colour_slot, ColourSlot{0, 0.0f, {0, 0, 0}, {220, 220, 255}, 90.0f}},
    {0x15009C7C, "func_15009C7C", 0, Form::colour_slot, ColourSlot{0, 0.0f, {0, 0, 0}, {220, 220, 255}, 50.0f}},
    {0x1500A2F4, "func_1500A2F4", 0, Form::table_byte, GlowId{0}, glow_ids, 56},
    {0x1500A7E8, "func_1500A7E8", 0, Form::follow_find, {}, follow_find_ids, 80},
};

// Alternatives without a start member, namely the empty one, ColourSlot and TemplateId, give 0
// instead of failing to compile. The cost is that a row pairing one of them with the plain form
// would create nothing and report nothing.
vaddr start(uint8_t* rdram, recomp_context* ctx, const Start& s, vaddr light) {
    return std::visit(
        [&](const auto& creator) -> vaddr {
            if constexpr (requires { creator.start(rdram, ctx, light); }) {
                return creator.start(rdram, ctx, light);
            } else {
                return 0;
            }
        },
        s);
}

uint8_t table_byte(uint8_t* rdram, const Row& row, uint32_t index) {
    // With base 3, index 5 reads byte 2 of the table. The index is not compared with a length, so
    // a row's table must cover all the indexes the row is reached with, and none may lie below its
    // base.
    return read_u8(rdram, row.table + static_cast<uint32_t>(static_cast<int32_t>(index) - row.base));
}

// A controller following a DbObject: (-400, 4) or what the fill routine
// gives, the object and its position.
void follow(uint8_t* rdram, recomp_context* ctx, vaddr light, const LightBlock& block) {
    // The 24 equals the length of the block copied below: two floats, the object's address and
    // three position floats, four bytes apiece. A change to the block's layout has to be matched
    // here and in the follow_row form, which copies 24 bytes.
    const vaddr controller = create_light_controller(rdram, ctx, {0, 23, 300, 0}, light, 24, T, G);
    if (controller != 0) block.copy_to(rdram, controller + light_controller::block);
}

void run(uint8_t* rdram, recomp_context* ctx, const Row& row) {
    // The index arrives for every row, but plain, colour_slot and glow rows leave it unused.
    const vaddr light = U32(ctx->r4);
    const uint32_t index = U32(ctx->r5);
    switch (row.form) {
    case Form::plain:
        start(rdram, ctx, row.start, light);
        return;
    case Form::index_preset: {
        // Works on a copy, as the row itself is constant. With base 80, index 83 gives preset 3.
        Flash flash = std::get<Flash>(row.start);
        flash.preset = index - static_cast<uint32_t>(row.base);
        flash.start(rdram, ctx, light);
        return;
    }
    case Form::table_byte: {
        const uint8_t b = table_byte(rdram, row, index);
        std::visit(
            [&](const auto& creator) {
                // Swing and GlowId accept a byte; for any other start this compiles to nothing and
                // no object is made.
                if constexpr (requires { creator.with_byte(b); }) creator.with_byte(b).start(rdram, ctx, light);
            },
            row.start);
        return;
    }
    case Form::template_id:
        create_light_controller(rdram, ctx, {std::get<TemplateId>(row.start).flags, -1, 300, table_byte(rdram, row, index)},
                                light, 0, T, G);
        return;
    case Form::cycle: {
        // The pattern, id and tail tables run in parallel, so position n in all three describes
        // one light. The tail byte is not among the creator's arguments, which is why it is
        // written into the controller afterwards, and only if there is one.
        const vaddr controller = fn::light_controller_cycle_create(
            rdram, ctx, ptr(light), uint32_t{read_u8(rdram, cycle_patterns + index)}, read_u8(rdram, cycle_ids + index),
            uint8_t{2}, int16_t{300}, int8_t{12}, int8_t{-1}, int8_t{0}, int8_t{-1}, int8_t{1}, 1u, T, G);
        if (controller != 0) write_u8(rdram, controller + cycle_tail, read_u8(rdram, cycle_tails + index));
        return;
    }
    case Form::colour_slot: {
        // The slot stays taken when the controller cannot be made.
        const ColourSlot& c = std::get<ColourSlot>(row.start);
        // The effect table entry has to be made first, because its number is the first word of the
        // controller's block.
        const int32_t slot =
            fn::effect_table_add(rdram, ctx, c.mode, c.speed, c.from[0], c.from[1], c.from[2], c.to[0], c.to[1], c.to[2]);
        // The 12 matches the three words written below: the slot at 0, the base at 4 and the scale
        // at 8.
        const vaddr controller = fn::light_controller_kind_d(rdram, ctx, ptr(light), uint8_t{2}, int8_t{16}, int16_t{300},
                                                             uint8_t{0}, 12u, T, G);
        if (controller == 0) return;
        const vaddr block = controller + light_controller::block;
        write_u32(rdram, block, static_cast<uint32_t>(slot));
        write_f32(rdram, block + 4, 0.0f);
        write_f32(rdram, block + 8, c.scale);
        return;
    }
    case Form::glow: {
        // The row's start must be one that returns its controller. A Lamp or Swing here would give
        // 0 and get no particle.
        const vaddr controller = start(rdram, ctx, row.start, light);
        if (controller != 0) fn::controller_glow_particle_spawn(rdram, ctx, ptr(controller));
        return;
    }
    case Form::follow_row: {
        // The table holds three ids per row, row 1 for follow_room and row 0 for any other room.
        // With base 73, index 75 in follow_room reads byte 3 + 75 - 73 = 5.
        const uint32_t r = read_u32(rdram, room_start_data::current_room) == follow_room ? 1 : 0;
        const uint32_t id = read_u8(rdram, row.table + 3 * r + index - static_cast<uint32_t>(row.base));
        LightBlock block;
        {
            // The block is copied into host memory inside this scope, because the guest frame it
            // was filled in ends here, before the controller is created.
            StackFrame frame(rdram, ctx, 24);
            if (fn::dbobj_follow_block_fill(rdram, ctx, id, into(frame.at(0))) == 0) return;
            for (uint32_t i = 0; i < 24; i++) block.byte(read_u8(rdram, frame.at(i)));
        }
        follow(rdram, ctx, light, block);
        return;
    }
    case Form::follow_find: {
        const vaddr object = fn::dbobj_find(rdram, ctx, table_byte(rdram, row, index));
        // Without the object there is nothing to follow, so no controller is made.
        if (object == 0) return;
        LightBlock b;
        b.f32(-400.0f).f32(4.0f).word(object);
        // The object keeps its position as signed halfwords at 0x10, 0x12 and 0x14, while the
        // block wants floats.
        for (uint32_t k = 0; k < 3; k++) b.f32(static_cast<float>(read_s16(rdram, object + 0x10 + 2 * k)));
        follow(rdram, ctx, light, b);
        return;
    }
    }
}

// A table entry is a bare function pointer with no room for row data, so the row number is a
// template argument. starter_entry<0> is a function of its own that runs rows[0].
template <size_t N>
RECOMP_FUNC void starter_entry(uint8_t* rdram, recomp_context* ctx) {
    run(rdram, ctx, rows[N]);
}

// Every starter takes what the light-start table's caller hands it.
constexpr Routine<0, void(Ptr light, uint32_t index)> starter{"light_starter", "void(Ptr light, uint32_t index)",
                                                               __FILE__, __LINE__};

// All rows share the starter's signature but need their own name and address in it. The pack
// expands in order, so shape N belongs to row N.
template <size_t... N>
constexpr std::array<RoutineShape, sizeof...(N)> shapes(std::index_sequence<N...>) {
    return {shape_at(starter.shape, rows[N].name, rows[N].at)...};
}

// Needs to be a named object with static storage, since the table entries below keep pointers into
// it.
constexpr auto starter_shapes = shapes(std::make_index_sequence<std::size(rows)>{});

// One index picks the name, address, size, function and shape, so the five cannot get out of step.
template <size_t... N>
constexpr std::array<GameFunction, sizeof...(N)> entries(std::index_sequence<N...>) {
    return {GameFunction{rows[N].name, rows[N].at, rows[N].size, &starter_entry<N>, &starter_shapes[N]}...};
}

constexpr auto functions = entries(std::make_index_sequence<std::size(rows)>{});

} // namespace

// A const at namespace scope has internal linkage by default; extern is what lets other files link
// to the table.
extern const FunctionTable light_starter_functions = functions;

} // namespace game
