// Hit effects by type and state, and the break-apart of a character: its
// break point, the sound with the ribbon that owns it, the start burst of
// chunks, and the piece generator of its debris class.
#include "game/effects/break_apart.h"

#include <optional>

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/debris_class.h"
#include "game/effects/emitters.h"
#include "game/frame.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/attach_effects/bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/common/joints.h"
#include "game/effects/break_pieces.h"
#include "game/effects/hit_splatter.h"
#include "game/fire_effects/impact_effects.h"
#include "emitter_kit.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ba = break_apart_data;
namespace cb = chunk_burst;
namespace re = ribbon_emitter;
namespace dd = debris_class_data;

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }
// The mode sits in the class's info record, so c must be a real class. break_apart_start turns
// away the none class before it reaches any code that looks here.
uint8_t mode_of(uint8_t* rdram, uint8_t c) { return load(rdram, dd::info_of(c), dd::info_mode); }
bool joints_usable(uint8_t* rdram, vaddr character) { return !emitter_kit::pose_missing(rdram, character); }

bool any_of(uint8_t type, std::initializer_list<uint8_t> types) {
    for (uint8_t t : types) {
        if (t == type) return true;
    }
    return false;
}

// The hit kind of a character, or none.
std::optional<uint32_t> hit_kind(uint8_t* rdram, recomp_context* ctx, vaddr character, vaddr from, uint32_t tag,
                                 uint32_t group) {
    // Without a character the plain splatter is chosen, and this must come first because the tests
    // below read the character's fields.
    if (character == 0) return 0;
    // A character without a pose, or with no life left, gets no hit effect whatever its type.
    if (!joints_usable(rdram, character) || load(rdram, character, cr::life) == 0) return std::nullopt;
    const uint8_t type = load(rdram, character, cr::type), reaction = load(rdram, character, cr::hit_immunity);
    // The ordinary gate: a kind passes only when both the immunity and the action hold are zero.
    // The type groups that return without calling it ignore both fields.
    const auto plain = [&](uint32_t kind) -> std::optional<uint32_t> {
        if (reaction != 0 || load(rdram, character, cr::action_hold) != 0) return std::nullopt;
        return kind;
    };
    if (any_of(type, {5, 173, 174, 175})) return 3;
    if (any_of(type, {40, 119, 138, 140})) {
        // An even chance: an odd draw gives no effect, an even one gives kind 2.
        return (draw_u32(rdram, ctx) & 1) != 0 ? std::nullopt : std::optional<uint32_t>{2};
    }
    // One draw in four passes, the one whose two low bits are both zero.
    if (type == 66) return (draw_u32(rdram, ctx) & 3) != 0 ? std::nullopt : std::optional<uint32_t>{2};
    if (any_of(type, {91, 112, 166, 178, 180})) {
        // This choice has an effect of its own: the burst is spawned here, and the caller adds the
        // flash for kind 2. Asking for the kind twice would spawn the burst twice.
        fn::particle_burst_wrap(rdram, ctx, ptr(from), tag, group);
        return 2;
    }
    if (any_of(type, {90, 95, 116, 117, 122, 141, 177})) {
        // An immunity of 255 lets one draw in 32 through and skips the action hold test. Any other
        // value goes through the gate, so 0 with no hold gives kind 1 and 3 gives nothing.
        if (reaction == 255) return (draw_u32(rdram, ctx) & 0x1F) == 0 ? std::optional<uint32_t>{1} : std::nullopt;
        return plain(1);
    }
    return plain(0);
}

// Steps 1 to 6 of a break-apart; the break point and the class when the
// pieces are to come.
struct Broken {
    // The two addresses point into the caller's stack frame, so a Broken is valid only while that
    // frame is open.
    uint8_t c;
    vaddr point, contact;
};
std::optional<Broken> break_apart_start(uint8_t* rdram, recomp_context* ctx, vaddr character, vaddr point,
                                        vaddr contact, uint32_t tag, uint32_t group) {
    // The class decides everything that follows. A character of class none gets no sound, burst or
    // pieces.
    const auto c = static_cast<uint8_t>(fn::func_15134070(rdram, ctx, ptr(character)));
    if (c == debris_class::none) return std::nullopt;
    // On failure the point has not been written, so nothing that reads it may run. The sound does
    // not need it and is played either way.
    const bool ok = (fn::break_apart_point(rdram, ctx, ptr(character), uint32_t{c}, into(point)) & 0xFF) != 0;
    fn::break_apart_sound_effect(rdram, ctx, ptr(character), c, 1u);
    if (!ok) return std::nullopt;
    // The contact record must be filled before the burst, which takes it, and the caller passes
    // the same record on to the pieces.
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(character));
    fn::break_apart_debris_burst(rdram, ctx, ptr(point), uint32_t{c}, ptr(contact), tag, group);
    return Broken{c, point, contact};
}

// The class's piece generator, and the argument some of them take before
// the floor contact.
struct Generator {
    // An extra value becomes the third argument and pushes the contact, tag and group one place
    // on. It must be present exactly for the generators that unpack their arguments with
    // call_with_extra, or those would be read from the wrong places.
    vaddr routine;
    std::optional<uint32_t> extra;
};
std::optional<Generator> generator_of(uint8_t c) {
    switch (c) {
    case 0: case 7: return Generator{fn::break_pieces_four.address, {}};
    case 1: case 12: case 13: return Generator{fn::break_pieces_three.address, {}};
    // The scale travels as the bit pattern of a float in an integer argument, and
    // break_pieces_scaled turns it back.
    case 2: return Generator{fn::break_pieces_scaled.address, float_bits(1.0f)};
    case 15: return Generator{fn::break_pieces_scaled.address, float_bits(ba::smaller_pieces)};
    // The value 1 asks for the additional thrown piece; classes 5 and 6 use the same generator
    // without it.
    case 3: return Generator{fn::break_pieces_four_extra.address, 1u};
    case 5: case 6: return Generator{fn::break_pieces_four_extra.address, 0u};
    case 4: return Generator{fn::break_pieces_burst_only.address, {}};
    // The number selects a set of table entries: class 8 uses the first pair and class 9 the
    // second.
    case 8: return Generator{fn::break_pieces_two_sets.address, 0u};
    case 9: return Generator{fn::break_pieces_two_sets.address, 1u};
    case 16: return Generator{fn::break_pieces_two.address, {}};
    // A class without a generator, such as 10, has already had its start effects and simply gets
    // no pieces.
    default: return std::nullopt;
    }
}

} // namespace

// Spawns the effect of a hit. The character in r4 may be 0; r5, r6 and r7 hold the from, to and
// direction vectors, and the tag and group come from the stack.
RECOMP_FUNC void func_15137610(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4), from = U32(ctx->r5), to = U32(ctx->r6), direction = U32(ctx->r7);
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    const std::optional<uint32_t> kind = hit_kind(rdram, ctx, character, from, tag, group);
    // This tests whether a kind is present, not its value, so kind 0 goes on to the splatter.
    if (!kind) return;
    switch (*kind) {
    case 0: case 3:
        fn::hit_splatter(rdram, ctx, ptr(from), ptr(to), ptr(direction), *kind == 3 ? 1u : 0u, tag, group);
        break;
    case 1: fn::hit_effect_chunks(rdram, ctx, ptr(from), ptr(to), ptr(direction), 1u, 1u, 1u, tag, group); break;
    // hit_kind yields only 0 to 3, so this branch stands for kind 2.
    default: fn::flash_burst_spawn(rdram, ctx, ptr(from), tag, group); break;
    }
}

// The full break-apart, with pieces chosen by class: shared start effects first, then the class's
// own generator. Compare char_break_apart_simple, which uses one generator for every class.
RECOMP_FUNC void func_15138C80(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // The first 12 bytes hold the break point and the rest the floor contact. The frame has to
    // stay open until the generator returns, since both are passed by address.
    StackFrame frame(rdram, ctx, 12 + floor_contact::size);
    const auto broken = break_apart_start(rdram, ctx, character, frame.at(0), frame.at(12), tag, group);
    if (!broken) return;
    // Class 17 has no entry in generator_of and ends in a particle burst at the break point, so it
    // is caught before the lookup.
    if (broken->c == 17) {
        fn::particle_burst_wrap(rdram, ctx, ptr(broken->point), tag, group);
        return;
    }
    const std::optional<Generator> g = generator_of(broken->c);
    if (!g) return;
    if (g->extra) {
        call_address(rdram, ctx, g->routine, character, broken->point, *g->extra, broken->contact, tag, group);
    } else {
        call_address(rdram, ctx, g->routine, character, broken->point, broken->contact, tag, group);
    }
}

// Shares the start with func_15138C80 but has no special case for class 17 and no lookup, so any
// class that gets a break point reaches the generic generator.
RECOMP_FUNC void char_break_apart_simple(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 12 + floor_contact::size);
    const auto broken = break_apart_start(rdram, ctx, character, frame.at(0), frame.at(12), tag, group);
    if (!broken) return;
    // The class takes the third argument place, as the extra value does for the generators that
    // have one.
    fn::break_pieces_generic(rdram, ctx, ptr(character), ptr(broken->point), uint32_t{broken->c}, ptr(broken->contact), tag,
                             group);
}

// Puts the class's own offset through the break joint's matrix and writes the world position to
// the address in r6. Without a pose it returns 0 and leaves the output untouched, so callers must
// check the result.
RECOMP_FUNC void break_apart_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4), out = U32(ctx->r6);
    const auto c = static_cast<uint8_t>(ctx->r5);
    ctx->r2 = 0;
    if (!joints_usable(rdram, character)) return;
    fn::joint_point_to_world(rdram, ctx, ptr(dd::info_of(c) + dd::info_offset), into(out),
                             ptr(emitter_kit::joint_matrix(rdram, character, ba::break_joint)));
    ctx->r2 = 1;
}

// Plays the positioned sound and then creates a ribbon that holds its handle. The low byte of r6
// chooses whether the ribbon rides the break joint or joint 1.
RECOMP_FUNC void break_apart_sound_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const auto c = static_cast<uint8_t>(ctx->r5);
    const bool on_break_joint = (ctx->r6 & 0xFF) != 0;
    const uint8_t mode = mode_of(rdram, c);
    if (mode == dd::mode_pieces_only) return;
    // Each coordinate is cut toward zero and reduced to 16 bits: -3.7 becomes -3, passed as
    // 0xFFFD.
    const auto coordinate = [&](uint32_t i) {
        return U32(trunc_w_s(read_f32(rdram, character + cr::pos.offset + 4 * i))) & 0xFFFF;
    };
    const auto sound = static_cast<uint16_t>(
        fn::sound_play_at_position(rdram, ctx, uint32_t{ba::sound_id}, coordinate(0), coordinate(1), coordinate(2),
                                   24000u, 600u, 300u, fn::sound_cb_timed_fade.address, 120u, 0u, 0u, 0u));
    int16_t life = 600;
    // Classes 8 and 9 get a shorter ribbon: 120 if any of the flag bits 1 to 3 is set, otherwise
    // 240. Flags of 4 give 120, flags of 1 give 240.
    if (c == 8 || c == 9) life = (load(rdram, character, cr::part_flags) & 0xE) != 0 ? 120 : 240;

    StackFrame frame(rdram, ctx, re::template_size);
    // The template has no object header, so its address is moved back by the body offset to let
    // object field offsets land inside it. Only body fields may be stored through as_object.
    const vaddr t = frame.at(0), as_object = t - re::body;
    // Clearing first gives every field not set below a value of zero, among them the x and z of
    // point_b.
    zero_words(rdram, t, re::template_size / 4);
    store(rdram, as_object, re::owner_id, load(rdram, character, cr::id));
    store(rdram, as_object, re::owner, character);
    store(rdram, as_object, re::joint, uint8_t{on_break_joint ? ba::break_joint : uint8_t{1}});
    write_f32(rdram, as_object + re::point_b + 4, 20.0f);
    store(rdram, as_object, re::flags, re::timed);
    store(rdram, as_object, re::on_period, int16_t{40});
    store(rdram, as_object, re::off_period, int16_t{16});
    store(rdram, as_object, re::life, life);
    store(rdram, as_object, re::sound, sound);
    store(rdram, as_object, re::restart, int8_t{5});
    // Mode 0 selects emit entry 5; the other modes that get this far select 6.
    store(rdram, as_object, re::emit, static_cast<int8_t>(mode == 0 ? 5 : 6));
    store(rdram, as_object, re::value_routine, int8_t{-1});
    store(rdram, as_object, re::rate, 1.0f);
    store(rdram, as_object, re::condition, int8_t{-1});
    // A refused ribbon leaves the sound to its own timed fade.
    fn::effect_class41_create(rdram, ctx, ptr(t), 0u);
}

// Throws the opening chunks from the break point. Takes the point in r4, the class in r5, the
// floor contact in r6, the tag in r7 and the group on the stack.
RECOMP_FUNC void break_apart_debris_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4), contact = U32(ctx->r6);
    const auto c = static_cast<uint8_t>(ctx->r5);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    const uint8_t mode = mode_of(rdram, c);
    // The same test as in break_apart_sound_effect, so a class of this mode has neither sound nor
    // chunks.
    if (mode == dd::mode_pieces_only) return;
    StackFrame frame(rdram, ctx, 8 + cb::size);
    const vaddr angles = frame.at(0), d = frame.at(8);
    const int16_t ranges[4] = {0, 255, -63, 78};
    // The values are stored as 16-bit words, so -63 is written as 0xFFC1.
    for (uint32_t i = 0; i < 4; i++) write_u16(rdram, angles + 2 * i, static_cast<uint16_t>(ranges[i]));
    // The record must be cleared before the stores below, which do not claim to cover it all.
    zero_words(rdram, d, cb::size / 4);
    copy_words(rdram, d + cb::point, point, 3);
    store(rdram, d, cb::parameter, k(rdram, ba::chunk_parameter));
    store(rdram, d, cb::parameter_range, k(rdram, ba::chunk_parameter_range));
    store(rdram, d, cb::gravity, k(rdram, ba::chunk_gravity));
    store(rdram, d, cb::gravity_range, k(rdram, ba::chunk_gravity_range));
    store(rdram, d, cb::speed, 4.0f);
    store(rdram, d, cb::speed_range, 9.0f);
    // Most values come as a base with a range beside it, such as 18 and 7 for the count. Pairing
    // field and value keeps the 16-bit stores in one loop.
    const std::pair<RecordField<int16_t>, int16_t> counts[] = {
        {cb::count, 18}, {cb::count_range, 7}, {cb::parts, 3},   {cb::parts_range, 3},  {cb::timer, 20},
        {cb::timer_range, 30}, {cb::alpha, 155}, {cb::alpha_range, 100}, {cb::fade_start, 16}, {cb::fade_rate, 15},
    };
    for (const auto& [field, value] : counts) store(rdram, d, field, value);
    // Only mode 1 gives kind 1; every other mode that reaches this line gives 0.
    store(rdram, d, cb::kind, uint8_t{mode == 1 ? uint8_t{1} : uint8_t{0}});
    store(rdram, d, cb::floor_test, k(rdram, ba::chunk_floor_test));
    fn::debris_burst_from_ranges(rdram, ctx, ptr(angles), ptr(d), ptr(contact), tag, group);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_15137610, 0x15137610, 0),
    GAME_FUNC(break_apart_point, 0x151380B4, 0),
    GAME_FUNC(break_apart_sound_effect, 0x15138120, 0),
    GAME_FUNC(break_apart_debris_burst, 0x151382E0, 0),
    GAME_FUNC(char_break_apart_simple, 0x15138BC0, 0),
    GAME_FUNC(func_15138C80, 0x15138C80, 0),
};
} // namespace

extern const FunctionTable break_apart_functions = functions;

} // namespace game
