// Object and effect commands: set pieces, effects and light changes on
// objects and characters of the current room. Most codes pass words on to
// one effect routine; a moving path object's handle goes back to the script
// as a command word for the path-object dispatchers.
#include "game/scripting/object_commands.h"

#include <array>

#include "game/characters/character_record.h"
#include "game/hud/floor_contact.h"
#include "dispatch_kit.h"
#include "game/kit.h"
#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/trigger_marker.h"
#include "game/audio/music_handlers.h"
#include "game/behaviours/block1/owner_objects.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block4/aim_dots.h"
#include "game/characters/character_services.h"
#include "game/effects/debris_class.h"
#include "game/emitters/char_effect_stream.h"
#include "game/fire_effects/impact_effects.h"
#include "game/lights/light_controllers.h"
#include "game/behaviours/block1/preset_emitters.h"
#include "game/behaviours/block1/script_entity_burst.h"
#include "game/behaviours/block2/death_explosion.h"
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/behaviours/block3/owner_effects.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/behaviours/block4/burn_sprites.h"
#include "game/behaviours/block4/entity_stream.h"
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/debris_effects/falling_streams.h"
#include "game/debris_effects/image_passes.h"
#include "game/framework/weather.h"

namespace game {

using namespace object_commands;

namespace {

using dispatch::Block;
using dispatch::light_message;
using dispatch::placed_character;
using dispatch::Cut;
using dispatch::Forward;

// Carries out one script command per call: the entry point passes the code and its argument block
// to command, whose result goes back in r2. Codes that must look up a character, build a point in
// game memory or pack a handle have a case in the switch. The rest fall to a table built at
// compile time, whose entries plain fills in and dispatch::forward carries out. Codes for a
// character that isn't there do nothing and answer 0, and so does a code with no entry.
template <typename Routine>
consteval Forward plain(const Routine& routine, uint8_t words = 0, Cut cut = Cut::word, bool pair = false) {
    return {routine, words, false, false, cut, pair};
}

// Codes that only pass words on; the others are worked out below.
constexpr auto forwards = [] {
    // The array starts zeroed, so a code not listed here has routine 0, which the default case of
    // command tests before forwarding.
    std::array<Forward, code_count> t{};
    // This entry is reached through its own case in command, because the script must get 1 back
    // instead of 0.
    t[1] = plain(fn::class11_spawn_b, 1);
    t[3] = plain(fn::weather_request, 1);
    t[15] = plain(fn::tremor_event);
    t[18] = plain(fn::broadcast_event_code23, 1);
    t[19] = plain(fn::scroll_overlay_create, 1, Cut::half);
    t[20] = plain(fn::vent_object_spawn, 1, Cut::byte, true);
    t[23] = plain(fn::dbobj_light_create, 1, Cut::byte, true);
    t[27] = plain(fn::site_eruption_command);
    t[43] = plain(fn::light_group_toggle_b);
    t[44] = plain(fn::light_groups_toggle_event_b);
    t[48] = plain(fn::handler_object_script, 0, Cut::word, true);
    t[49] = plain(fn::light_groups_toggle_event);
    t[51] = plain(fn::script_entity_burst, 0, Cut::word, true);
    return t;
}();

// Codes 32, 42, 46 and 47: an effect routine takes the character of w1 and
// the pair (0xFF, 1).
void character_effect(uint8_t* rdram, recomp_context* ctx, uint32_t code, const Block& b) {
    // The low twelve bits are the character's id, so 0x3005 means 5. When no character is placed,
    // the command ends without an effect.
    const vaddr c = placed_character(rdram, ctx, b.u(1) & 0xFFF);
    if (c == 0) return;
    switch (code) {
    case 32: fn::char_death_explosion(rdram, ctx, into(c), 0xFFu, 1u); return;
    case 42: fn::char_burn_command(rdram, ctx, into(c), 0xFFu, 1u); return;
    case 46: fn::script_char_ring_tint(rdram, ctx, ptr(c), 0xFFu, 1u); return;
    // The default stands for code 47 and relies on command sending only 32, 42, 46 and 47 here. A
    // further code needs its own case, or it would set off this burst.
    default: fn::char_breakup_burst(rdram, ctx, ptr(c), 0xFFu, 1u); return;
    }
}

// The handle moves up six bits to make room for the code below it: handle 3 gives 192 combined
// with path_handle_code. A zero handle stays 0 instead of becoming a bare code, so a script can
// tell that nothing was started. The handle's top six bits are lost in the shift.
int32_t path_handle(gpr h) { return U32(h) != 0 ? S32((U32(h) << 6) | path_handle_code) : 0; }

// Code 34: a floor impact below (w1, fixed height, w2) when a floor is found.
void floor_impact(uint8_t* rdram, recomp_context* ctx, const Block& b) {
    // One frame holds three things in turn: the point at 0, the direction at 12 and the contact
    // record at 24. A change to one size must move the offsets after it.
    StackFrame frame(rdram, ctx, 12 + 12 + floor_contact::size);
    const vaddr p = frame.at(0), down = frame.at(12), contact = frame.at(24);
    write_f32(rdram, p, b.f(1));
    // The script gives only the two horizontal coordinates; the search starts from a height kept
    // in game memory.
    write_f32(rdram, p + 4, read_f32(rdram, burst_floor_y));
    write_f32(rdram, p + 8, b.f(2));
    write_f32(rdram, down, 0.0f);
    // The unit vector pointing down is for the burst, not for the floor search.
    write_f32(rdram, down + 4, -1.0f);
    write_f32(rdram, down + 8, 0.0f);
    const float depth = read_f32(rdram, burst_floor_depth);
    // The record's height starts at the same depth that is given to the search, and the other
    // fields set here start at zero. A successful search leaves the floor's height in its place.
    store(rdram, contact, floor_contact::height, depth);
    store(rdram, contact, floor_contact::surface, 0u);
    store(rdram, contact, floor_contact::flags, uint8_t{0});
    store(rdram, contact, floor_contact::source, uint8_t{0});
    store(rdram, contact, floor_contact::object, 0u);
    // Only an answer of 1 counts as a floor; any other ends the command with no burst.
    if (fn::floor_find_cached(rdram, ctx, ptr(p), 0u, depth, into(contact)) != 1) return;
    // Moves the point down to the floor that was found. Without this the burst would be placed at
    // the height where the search started.
    write_f32(rdram, p + 4, load(rdram, contact, floor_contact::height));
    fn::impact_burst_surface(rdram, ctx, ptr(contact + floor_contact::triangle.offset), ptr(p), ptr(down), 1u, 0xFFu,
                             1u);
}

// Only codes 1, 4, 5 and 6 can answer with something other than 0: code 1 gives 1, and the others
// give a path handle.
int32_t command(uint8_t* rdram, recomp_context* ctx, uint32_t code, const Block& b) {
    // Guards the table index used in the default case; the unsigned comparison also turns away
    // negative codes.
    if (code >= code_count) return 0;
    switch (code) {
    case 32:
    case 42:
    case 46:
    case 47: character_effect(rdram, ctx, code, b); return 0;
    case 0:
        if (const vaddr c = placed_character(rdram, ctx, b.u(1) & 0xFFF)) {
            fn::owner_asset6_object_create(rdram, ctx, ptr(c), b.half(2), 0xFFu, 1u);
        }
        return 0;
    case 1: dispatch::forward(rdram, ctx, forwards[code], code, 0, b); return 1;
    case 2: write_u8(rdram, setpiece_switch_flag, 1); return 0;
    case 4:
        return path_handle(fn::strafe_start_line(rdram, ctx, b.u(1), b.u(2), b.u(3), b.u(4), b.u(5), b.u(6), b.u(7),
                                                 b.u(8)));
    case 5: {
        const vaddr c = placed_character(rdram, ctx, b.u(4) & 0xFFF);
        // A missing character answers 0, the same as a path object that didn't start.
        if (c == 0) return 0;
        return path_handle(fn::strafe_start_homing(rdram, ctx, b.w(1), b.w(2), b.w(3), ptr(c), b.u(5), b.f(7)));
    }
    case 6:
        // Code 5 passes one character's address, while this one passes the start of the character
        // records.
        return path_handle(fn::strafe_start_homing_sound(rdram, ctx, b.w(1), b.w(2), b.w(3), b.w(4), b.w(5), b.w(6),
                                                         ptr(character_data::character_records), b.u(7), b.f(8)));
    case 7:
        // 999 selects a free point given as floats in words 2 to 4; any other value names a fixed
        // point by its low byte. The whole word must be tested first, since 999 cut to a byte is
        // 231 and would pass for a fixed point.
        if (b.w(1) == 999) {
            StackFrame frame(rdram, ctx, 12);
            for (uint32_t k = 0; k < 3; k++) write_f32(rdram, frame.at(4 * k), b.f(2 + k));
            fn::point_explosion_effect(rdram, ctx, ptr(frame.at(0)), 0xFFu, 1u);
        } else {
            fn::fixed_point_burst(rdram, ctx, b.byte(1), 0xFFu, 1u);
        }
        return 0;
    case 16:
        fn::sound_post_request(rdram, ctx, 0x10u, 0u);
        light_message(rdram, ctx, 0x16, 0x1F);
        return 0;
    case 22:
        light_message(rdram, ctx, 0x23, 0x27);
        light_message(rdram, ctx, 0x24, 0x27);
        return 0;
    case 24: {
        // The kind table holds one byte: any other entry names nothing.
        if (b.w(2) != 0) return 0;
        // The id here is a byte given to char_lookup, not the twelve-bit id that placed_character
        // takes for the other codes.
        const vaddr c = U32(fn::char_lookup(rdram, ctx, b.byte(1)));
        if (c == 0) return 0;
        const uint32_t none = 0xFFFFFFFF;
        // The kind is read from game memory on each call, so the effect follows whatever that byte
        // holds at the time.
        fn::char_effect_attach(rdram, ctx, ptr(c), uint32_t{read_u8(rdram, attach_kinds)}, b.half(3), none, none, none, 0u,
                               0u, 0xFFu, 1u);
        return 0;
    }
    case 33: {
        const vaddr c = placed_character(rdram, ctx, b.u(1) & 0xFFF);
        if (c == 0) return 0;
        StackFrame frame(rdram, ctx, 12);
        write_f32(rdram, frame.at(0), read_f32(rdram, c + 0x14));
        // Raises the burst 50 units above the character's own height: 120 gives 170. The copy in
        // the frame is changed, so the character stays where it is.
        write_f32(rdram, frame.at(4), read_f32(rdram, c + 0x18) + 50.0f);
        write_f32(rdram, frame.at(8), read_f32(rdram, c + 0x1C));
        fn::group5_setpiece_burst(rdram, ctx, ptr(frame.at(0)), ptr(c), 1u, 0xFFu, 1u);
        return 0;
    }
    case 34: floor_impact(rdram, ctx, b); return 0;
    case 35:
        if (const vaddr c = placed_character(rdram, ctx, b.u(1) & 0xFFF)) {
            fn::char_debris_effects(rdram, ctx, ptr(c), 1u, 1u, 1u, 1u, 0u, 0xFFu, 1u);
        }
        return 0;
    case 36:
        if (const vaddr c = placed_character(rdram, ctx, b.u(1) & 0xFFF)) {
            // The dot must be created first, as its address is what gets attached to the
            // character.
            const uint32_t o = U32(fn::aim_dot_create_command(rdram, ctx, ptr(c)));
            fn::char_attachment_add(rdram, ctx, into(o), into(c), 0x1Bu);
        }
        return 0;
    // The id is passed on as a number; no character is looked up here, so the command goes ahead
    // whether or not one is placed.
    case 37: fn::trigger_marker_show(rdram, ctx, b.u(1) & 0xFFF, 0x78u, b.f(2)); return 0;
    default:
        // The forwarded routine's result is dropped, so a routine whose answer matters to the
        // script needs its own case.
        if (forwards[code].routine != 0) dispatch::forward(rdram, ctx, forwards[code], code, 0, b);
        return 0;
    }
}

} // namespace

RECOMP_FUNC void script_command_objects(uint8_t* rdram, recomp_context* ctx) {
    // There is no sub-code in this family, so the block comes from r5, where the match commands
    // have theirs in r6, and forward is given 0 in the sub-code's place.
    ctx->r2 = command(rdram, ctx, U32(ctx->r4), Block::from_first_argument(rdram, U32(ctx->r5)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(script_command_objects, 0x1509D180, 0),
};
} // namespace

extern const FunctionTable object_command_functions = functions;

} // namespace game
