// Object and effect commands: set pieces, effects and light changes on
// objects and characters of the current room. Most codes pass words on to
// one effect routine; a moving path object's handle goes back to the script
// as a command word for the path-object dispatchers.
#include "game/scripting/object_commands.h"

#include <array>

#include "game/characters/character_record.h"
#include "game/hud/floor_contact.h"
#include "dispatch_kit.h"
#include "game/scripting/external_routines.h"
#include "game/kit.h"

namespace game {

using namespace object_commands;
namespace at = scripting_at;

namespace {

using dispatch::Block;
using dispatch::light_message;
using dispatch::placed_character;
using dispatch::Cut;
using dispatch::Forward;

constexpr Forward plain(vaddr routine, uint8_t words = 0, Cut cut = Cut::word, bool pair = false) {
    return {routine, words, false, false, cut, pair};
}

// Codes that only pass words on; the others are worked out below.
constexpr auto forwards = [] {
    std::array<Forward, code_count> t{};
    t[1] = plain(at::class11_spawn_b, 1);
    t[3] = plain(at::weather_request, 1);
    t[15] = plain(at::tremor_event);
    t[18] = plain(at::broadcast_event_code23, 1);
    t[19] = plain(at::scroll_overlay_create, 1, Cut::half);
    t[20] = plain(at::vent_object_spawn, 1, Cut::byte, true);
    t[23] = plain(at::dbobj_light_effect, 1, Cut::byte, true);
    t[27] = plain(at::site_eruption_command);
    t[43] = plain(at::light_group_toggle_b);
    t[44] = plain(at::light_groups_toggle_event_b);
    t[48] = plain(at::handler_object_script, 0, Cut::word, true);
    t[49] = plain(at::light_groups_toggle_event);
    t[51] = plain(at::script_entity_burst, 0, Cut::word, true);
    return t;
}();

// Codes whose effect routine takes the character of w1 and the pair (0xFF, 1).
vaddr character_effect(uint32_t code) {
    switch (code) {
    case 32: return at::char_death_explosion;
    case 42: return at::char_burn_command;
    case 46: return at::script_char_ring_tint;
    case 47: return at::char_breakup_burst;
    default: return 0;
    }
}

int32_t path_handle(gpr h) { return U32(h) != 0 ? S32((U32(h) << 6) | path_handle_code) : 0; }

// Code 34: a floor impact below (w1, fixed height, w2) when a floor is found.
void floor_impact(uint8_t* rdram, recomp_context* ctx, const Block& b) {
    StackFrame frame(ctx, 12 + 12 + floor_contact::size);
    const vaddr p = frame.at(0), down = frame.at(12), contact = frame.at(24);
    write_f32(rdram, p, b.f(1));
    write_f32(rdram, p + 4, read_f32(rdram, burst_floor_y));
    write_f32(rdram, p + 8, b.f(2));
    write_f32(rdram, down, 0.0f);
    write_f32(rdram, down + 4, -1.0f);
    write_f32(rdram, down + 8, 0.0f);
    const float depth = read_f32(rdram, burst_floor_depth);
    store(rdram, contact, floor_contact::height, depth);
    store(rdram, contact, floor_contact::surface, 0u);
    store(rdram, contact, floor_contact::flags, uint8_t{0});
    store(rdram, contact, floor_contact::source, uint8_t{0});
    store(rdram, contact, floor_contact::object, 0u);
    if (call_address(rdram, ctx, at::floor_find_cached, p, 0u, float_bits(depth), contact) != 1) return;
    write_f32(rdram, p + 4, load(rdram, contact, floor_contact::height));
    call_address(rdram, ctx, at::impact_burst_surface, contact + floor_contact::triangle.offset, p, down, 1u, 0xFFu, 1u);
}

int32_t command(uint8_t* rdram, recomp_context* ctx, uint32_t code, const Block& b) {
    if (code >= code_count) return 0;
    if (const vaddr effect = character_effect(code)) {
        if (const vaddr c = placed_character(rdram, ctx, b.u(1) & 0xFFF)) call_address(rdram, ctx, effect, c, 0xFFu, 1u);
        return 0;
    }
    switch (code) {
    case 0:
        if (const vaddr c = placed_character(rdram, ctx, b.u(1) & 0xFFF)) {
            call_address(rdram, ctx, at::owner_asset6_object_create, c, b.half(2), 0xFFu, 1u);
        }
        return 0;
    case 1: dispatch::forward(rdram, ctx, forwards[code], code, 0, b); return 1;
    case 2: write_u8(rdram, setpiece_switch_flag, 1); return 0;
    case 4:
        return path_handle(call_address(rdram, ctx, at::strafe_start_line, b.u(1), b.u(2), b.u(3), b.u(4), b.u(5), b.u(6),
                                        b.u(7), b.u(8)));
    case 5: {
        const vaddr c = placed_character(rdram, ctx, b.u(4) & 0xFFF);
        if (c == 0) return 0;
        return path_handle(call_address(rdram, ctx, at::strafe_start_homing, b.u(1), b.u(2), b.u(3), c, b.u(5),
                                        float_bits(b.f(7))));
    }
    case 6:
        return path_handle(call_address(rdram, ctx, at::strafe_start_homing_sound, b.u(1), b.u(2), b.u(3), b.u(4),
                                        b.u(5), b.u(6), character_data::character_records, b.u(7), float_bits(b.f(8))));
    case 7:
        if (b.w(1) == 999) {
            StackFrame frame(ctx, 12);
            for (uint32_t k = 0; k < 3; k++) write_f32(rdram, frame.at(4 * k), b.f(2 + k));
            call_address(rdram, ctx, at::point_explosion_effect, frame.at(0), 0xFFu, 1u);
        } else {
            call_address(rdram, ctx, at::fixed_point_burst, b.byte(1), 0xFFu, 1u);
        }
        return 0;
    case 16:
        call_address(rdram, ctx, at::sound_post_request, 0x10u, 0u);
        light_message(rdram, ctx, 0x16, 0x1F);
        return 0;
    case 22:
        light_message(rdram, ctx, 0x23, 0x27);
        light_message(rdram, ctx, 0x24, 0x27);
        return 0;
    case 24: {
        // The kind table holds one byte: any other entry names nothing.
        if (b.w(2) != 0) return 0;
        const vaddr c = U32(call_address(rdram, ctx, at::char_lookup, b.byte(1)));
        if (c == 0) return 0;
        const uint32_t none = 0xFFFFFFFF;
        call_address(rdram, ctx, at::char_effect_attach, c, uint32_t{read_u8(rdram, attach_kinds)}, b.half(3), none, none,
                     none, 0u, 0u, 0xFFu, 1u);
        return 0;
    }
    case 33: {
        const vaddr c = placed_character(rdram, ctx, b.u(1) & 0xFFF);
        if (c == 0) return 0;
        StackFrame frame(ctx, 12);
        write_f32(rdram, frame.at(0), read_f32(rdram, c + 0x14));
        write_f32(rdram, frame.at(4), read_f32(rdram, c + 0x18) + 50.0f);
        write_f32(rdram, frame.at(8), read_f32(rdram, c + 0x1C));
        call_address(rdram, ctx, at::group5_setpiece_burst, frame.at(0), c, 1u, 0xFFu, 1u);
        return 0;
    }
    case 34: floor_impact(rdram, ctx, b); return 0;
    case 35:
        if (const vaddr c = placed_character(rdram, ctx, b.u(1) & 0xFFF)) {
            call_address(rdram, ctx, at::char_debris_effects, c, 1u, 1u, 1u, 1u, 0u, 0xFFu, 1u);
        }
        return 0;
    case 36:
        if (const vaddr c = placed_character(rdram, ctx, b.u(1) & 0xFFF)) {
            const uint32_t o = U32(call_address(rdram, ctx, at::aim_dot_create_command, c));
            call_address(rdram, ctx, at::char_attachment_add, o, c, 0x1Bu);
        }
        return 0;
    case 37: call_address(rdram, ctx, at::trigger_marker_show, b.u(1) & 0xFFF, 0x78u, float_bits(b.f(2))); return 0;
    default:
        if (forwards[code].routine != 0) dispatch::forward(rdram, ctx, forwards[code], code, 0, b);
        return 0;
    }
}

} // namespace

RECOMP_FUNC void script_command_objects(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = command(rdram, ctx, U32(ctx->r4), Block::from_first_argument(rdram, U32(ctx->r5)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(script_command_objects, 0x1509D180, 0),
};
} // namespace

extern const FunctionTable object_command_functions = functions;

} // namespace game
